/*
 * Prepares isolated test storage. TestDatabase copies the empty database file into a temporary
 * directory and keeps a connection open on it. TestServer builds connection parameters for an
 * external server from environment variables. TestEnvironment, for its lifetime, points the
 * config, data and temp variables at a temporary tree and installs scripted dialogs plus shell and
 * sound recording.
 */
#include "support/TestDatabase.h"

#include "platform/Clock.h"
#include "platform/Paths.h"
#include "platform/Shell.h"
#include "platform/Sound.h"

#include <QDir>
#include <QFile>
#include <QTest>
#include <stdexcept>

namespace {
QString emptyDatabaseFile()
{
    const QString path = Paths::emptyDatabase();
    // Every copy starts from this file, so a missing file fails construction with an exception
    // rather than opening nothing.
    if (!QFile::exists(path)) throw std::runtime_error(("empty database missing: " + path).toStdString());
    return path;
}
} // namespace

TestDatabase::TestDatabase() : m_dir(std::make_unique<QTemporaryDir>())
{
    m_dirPath = m_dir->path();
    m_path = m_dirPath + QStringLiteral("/Tamlo_SQL.FDB");
    if (!QFile::copy(emptyDatabaseFile(), m_path)) throw std::runtime_error("cannot copy the empty database");
    // Owner read and write is set explicitly because the copy takes over the source file's
    // permissions.
    QFile::setPermissions(m_path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    m_conn = std::make_unique<Connection>();
    m_conn->open(params());
}

TestDatabase::~TestDatabase()
{
    m_conn->close();
}

ConnectParams TestDatabase::params() const
{
    ConnectParams p;
    p.database = m_path;
    p.user = QStringLiteral("SYSDBA");
    p.lockTimeout = 2;
    return p;
}

void TestDatabase::reopen()
{
    m_conn->close();
    m_conn->open(params());
}

bool TestServer::available()
{
    // Server tests run only when a port is configured; port() reads 0 when the variable is not a
    // number.
    return !qEnvironmentVariableIsEmpty("TAMLO_TEST_FB_PORT");
}

int TestServer::port()
{
    return qEnvironmentVariableIntValue("TAMLO_TEST_FB_PORT");
}

QString TestServer::password()
{
    return qEnvironmentVariable("TAMLO_TEST_FB_PASSWORD");
}

ConnectParams TestServer::aliasParams()
{
    ConnectParams p;
    p.hostname = qEnvironmentVariable("TAMLO_TEST_FB_HOST", QStringLiteral("127.0.0.1"));
    p.port = port();
    p.database = QStringLiteral("tamlo_sql");
    p.user = qEnvironmentVariable("TAMLO_TEST_FB_USER", QStringLiteral("SYSDBA"));
    p.password = password();
    p.lockTimeout = 2;
    return p;
}

ConnectParams TestServer::freshDatabase(const QString& name)
{
    const QString dir = qEnvironmentVariable("TAMLO_TEST_FB_DIR");
    const QString path = dir + '/' + name + QStringLiteral(".fdb");
    // The old file is removed first because copying onto an existing file fails.
    QFile::remove(path);
    if (!QFile::copy(emptyDatabaseFile(), path))
        throw std::runtime_error("cannot copy the empty database to the server folder");
    QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    ConnectParams p = aliasParams();
    p.database = path;
    return p;
}

TestEnvironment::TestEnvironment()
{
    QDir root(m_root.path());
    root.mkpath(QStringLiteral("config"));
    root.mkpath(QStringLiteral("data"));
    root.mkpath(QStringLiteral("temp"));
    qputenv("TAMLO_CONFIG_DIR", QFile::encodeName(configDir()));
    qputenv("TAMLO_DATA_DIR", QFile::encodeName(dataDir()));
    qputenv("TAMLO_TEMP_DIR", QFile::encodeName(tempDir()));
    auto dialogs = std::make_unique<ScriptedDialogs>();
    // The raw pointer stays valid only while Dialogs owns the instance, which the destructor
    // resets.
    m_dialogs = dialogs.get();
    Dialogs::setInstance(std::move(dialogs));
    Shell::setRecording(true);
    Shell::clearRecorded();
    Sound::setRecording(true);
    Sound::clearRecorded();
}

TestEnvironment::~TestEnvironment()
{
    Dialogs::setInstance(nullptr);
    Clock::reset();
    // The variables are removed so they no longer point into the temporary tree that is deleted
    // with this object.
    qunsetenv("TAMLO_CONFIG_DIR");
    qunsetenv("TAMLO_DATA_DIR");
    qunsetenv("TAMLO_TEMP_DIR");
}

QString TestEnvironment::configDir() const
{
    return m_root.path() + QStringLiteral("/config");
}

QString TestEnvironment::dataDir() const
{
    return m_root.path() + QStringLiteral("/data");
}

QString TestEnvironment::tempDir() const
{
    return m_root.path() + QStringLiteral("/temp");
}
