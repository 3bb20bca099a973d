/*
 * Runs a throwaway Firebird server on loopback, inside its own temporary folder. start() works in
 * a fixed order. It picks a free port, writes firebird.conf and databases.conf with that port, and
 * links the installed plugin and message files into the folder. Next it creates a private security
 * database with isql-fb and gives SYSDBA and TAMLO one random password. Last it launches the
 * server and polls its port. Every child process gets serverEnvironment(), which points FIREBIRD
 * and FIREBIRD_LOCK at that folder. stop() is also run by the destructor; it ends the server by
 * signal and wipes the password.
 */
#include "bench/fbserver.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QRandomGenerator>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>

#include <csignal>
#include <sys/prctl.h>

namespace Bench {

namespace {

// These are fixed paths of an installed Firebird 3.0. isql-fb is started by name and is looked up
// through PATH.
const QString kFbRoot = QStringLiteral("/usr/lib/x86_64-linux-gnu/firebird/3.0");
const QString kSecuritySql = QStringLiteral("/usr/share/firebird/3.0/security.sql");
const QString kServer = QStringLiteral("/usr/sbin/firebird");
const QString kIsql = QStringLiteral("isql-fb");

// The first port from 3051 on that nobody listens on (0: none).
int freePort()
{
    // Each probe listens on loopback and closes when it goes out of scope, so the port returned
    // was free when it was checked.
    for (int p = 3051; p <= 3150; ++p) {
        QTcpServer probe;
        if (probe.listen(QHostAddress::LocalHost, quint16(p))) return p;
    }
    return 0;
}

QString randomPassword()
{
    QString s;
    // Makes 12 random bytes, each written as two lowercase hex digits, which gives a 24-character
    // password. For example, byte 10 becomes "0a".
    for (int i = 0; i < 12; ++i)
        s += QStringLiteral("%1").arg(QRandomGenerator::system()->bounded(256), 2, 16, QLatin1Char('0'));
    return s;
}

bool writeFile(const QString& path, const QByteArray& text)
{
    QFile f(path);
    // Succeeds only when the file opened and every byte was written. A short write counts as
    // failure.
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(text) == text.size();
}

} // namespace

FbServer::FbServer() : m_dir(QDir::tempPath() + QStringLiteral("/tamlo_fbserver.XXXXXX")) {}

FbServer::~FbServer()
{
    stop();
}

QString FbServer::address() const
{
    return QStringLiteral("%1/%2").arg(host()).arg(m_port);
}

QString FbServer::dataDir() const
{
    return m_dir.path() + QStringLiteral("/data");
}

bool FbServer::isRunning() const
{
    return m_server && m_server->state() == QProcess::Running;
}

QProcessEnvironment FbServer::serverEnvironment() const
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // FIREBIRD makes the engine and tools read their configuration from the private folder.
    // FIREBIRD_LOCK keeps their lock files there as well.
    env.insert(QStringLiteral("FIREBIRD"), m_dir.path());
    env.insert(QStringLiteral("FIREBIRD_LOCK"), m_dir.path() + QStringLiteral("/lock"));
    return env;
}

bool FbServer::writeConfig(QString* error)
{
    const QString srv = m_dir.path();
    QDir().mkpath(srv + QStringLiteral("/lock"));
    QDir().mkpath(dataDir());
    // Only entries the installation has are linked. A missing entry is skipped, and the result of
    // QFile::link is not checked.
    for (const char* name : {"plugins", "intl", "lib", "UDF", "firebird.msg", "plugins.conf"}) {
        const QString target = kFbRoot + QLatin1Char('/') + QLatin1String(name);
        if (QFileInfo::exists(target)) QFile::link(target, srv + QLatin1Char('/') + QLatin1String(name));
    }
    // Private in every step: never the system's security database, which a
    // running Firebird service may hold open.
    const QString conf = QStringLiteral("RemoteServicePort = %1\nRemoteBindAddress = 127.0.0.1\n"
                                        "UdfAccess = None\nSecurityDatabase = %2/security3.fdb\n")
                             .arg(m_port)
                             .arg(srv);
    // Maps the alias security.db to the private security database as well.
    const QString aliases = QStringLiteral("security.db = %1/security3.fdb\n").arg(srv);
    if (writeFile(srv + QStringLiteral("/firebird.conf"), conf.toUtf8()) &&
        writeFile(srv + QStringLiteral("/databases.conf"), aliases.toUtf8()))
        return true;
    *error = QStringLiteral("cannot write the configuration into %1").arg(srv);
    return false;
}

bool FbServer::runIsql(const QStringList& args, const QByteArray& input, QString* error)
{
    QProcess isql;
    isql.setProcessEnvironment(serverEnvironment());
    isql.start(kIsql, args);
    if (!isql.waitForStarted(10000)) {
        *error = QStringLiteral("%1 did not start").arg(kIsql);
        return false;
    }
    // Closing the write channel gives isql the end of its input, so it runs the script and exits
    // instead of waiting.
    isql.write(input);
    isql.closeWriteChannel();
    // Success needs a normal exit with code 0 within 60 s. Otherwise the error carries isql's
    // trimmed stderr.
    if (isql.waitForFinished(60000) && isql.exitStatus() == QProcess::NormalExit && isql.exitCode() == 0)
        return true;
    // isql's output never holds the password (it does not echo its input).
    *error =
        QStringLiteral("%1 failed: %2").arg(kIsql, QString::fromUtf8(isql.readAllStandardError()).trimmed());
    return false;
}

bool FbServer::waitUntilListening(QString* error)
{
    QElapsedTimer t;
    t.start();
    // Tries to connect roughly every 300 ms (a 200 ms connect timeout plus a 100 ms pause) for up
    // to 10 s. A server process that has already exited ends the wait early, and the error then
    // includes whatever it printed.
    while (t.elapsed() < 10000) {
        QTcpSocket probe;
        probe.connectToHost(QHostAddress::LocalHost, quint16(m_port));
        if (probe.waitForConnected(200)) return true;
        if (!isRunning()) break;
        QThread::msleep(100);
    }
    *error = QStringLiteral("the Firebird server did not listen on port %1: %2")
                 .arg(m_port)
                 .arg(m_server ? QString::fromUtf8(m_server->readAll()).trimmed() : QString());
    return false;
}

bool FbServer::start(QString* error)
{
    if (!m_dir.isValid()) {
        *error = QStringLiteral("no temporary folder for the server");
        return false;
    }
    // The port has to be known before writeConfig, which writes it into firebird.conf.
    m_port = freePort();
    if (m_port == 0) {
        *error = QStringLiteral("no free port between 3051 and 3150");
        return false;
    }
    if (!writeConfig(error)) return false;
    const QString security = m_dir.path() + QStringLiteral("/security3.fdb");
    // The first isql run creates the security database and fills it from the installed
    // security.sql, as SYSDBA with no password given.
    const QByteArray create =
        QStringLiteral("create database '%1';\ninput %2;\ncommit;\n").arg(security, kSecuritySql).toUtf8();
    if (!runIsql({QStringLiteral("-q"), QStringLiteral("-user"), QStringLiteral("SYSDBA")}, create, error))
        return false;
    // The password is made only after the security database exists. Both users get the same one,
    // through the Srp plugin.
    m_password = randomPassword();
    const QByteArray users = QStringLiteral("create or alter user SYSDBA password '%1' using plugin Srp;\n"
                                            "create or alter user TAMLO password '%1' using plugin Srp;\n"
                                            "commit;\n")
                                 .arg(m_password)
                                 .toUtf8();
    // The second isql run opens the new security database by its file path.
    if (!runIsql({QStringLiteral("-q"), QStringLiteral("-user"), QStringLiteral("SYSDBA"), security}, users,
                 error))
        return false;

    m_server = std::make_unique<QProcess>();
    m_server->setProcessEnvironment(serverEnvironment());
    // Merged channels keep the server's output in one buffer, which waitUntilListening reports on
    // failure.
    m_server->setProcessChannelMode(QProcess::MergedChannels);
    // The server goes with the bench, also when the bench is killed.
    m_server->setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGTERM); });
    // The server gets no arguments. Its settings come from the environment and the private
    // firebird.conf.
    m_server->start(kServer, {});
    if (!m_server->waitForStarted(10000)) {
        *error = QStringLiteral("%1 did not start").arg(kServer);
        return false;
    }
    return waitUntilListening(error);
}

void FbServer::stop()
{
    // Only a server that is still running gets signalled. Before start() or after an earlier
    // stop(), this only resets the pointer and clears the password.
    if (m_server && m_server->state() != QProcess::NotRunning) {
        const qint64 pid = m_server->processId();
        // Sends SIGTERM first and gives it 5 s. If the server has not finished by then, SIGKILL
        // follows, with another 5 s.
        if (pid > 0) ::kill(pid_t(pid), SIGTERM);
        if (!m_server->waitForFinished(5000)) {
            if (pid > 0) ::kill(pid_t(pid), SIGKILL);
            m_server->waitForFinished(5000);
        }
    }
    m_server.reset();
    // Overwrites the characters of this string before clearing it.
    m_password.fill(QLatin1Char('0'));
    m_password.clear();
}

} // namespace Bench
