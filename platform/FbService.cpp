#include "platform/FbService.h"
#include "platform/FbStatus.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QHostInfo>
#include <QList>
#include <QPair>
#include <QRegularExpression>
#include <firebird/Interface.h>
#include <ibase.h>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace Firebird;
using FbStatus::master;
using FbStatus::Status;
using FbStatus::toDbError;

namespace {

// Owns an attached service and detaches it on every path.
class Attached
{
public:
    explicit Attached(const ServiceParams& params)
    {
        Status st;
        IXpbBuilder* spb = nullptr;
        m_provider = master()->getDispatcher();
        try {
            spb = master()->getUtilInterface()->getXpbBuilder(&st, IXpbBuilder::SPB_ATTACH, nullptr, 0);
            spb->insertString(&st, isc_spb_user_name, params.user.toUtf8().constData());
            if (!params.password.isEmpty())
                spb->insertString(&st, isc_spb_password, params.password.toUtf8().constData());
            // Paths in the start items are UTF-8 whatever the system's charset.
            spb->insertTag(&st, isc_spb_utf8_filename);
            const QByteArray name = params.serviceManager().toUtf8();
            m_svc = m_provider->attachServiceManager(&st, name.constData(), spb->getBufferLength(&st),
                                                     spb->getBuffer(&st));
            spb->dispose();
        } catch (const FbException& e) {
            if (spb) spb->dispose();
            DbError err = toDbError(e.getStatus());
            release();
            throw err;
        }
    }
    ~Attached() { release(); }
    Attached(const Attached&) = delete;
    Attached& operator=(const Attached&) = delete;

    IService* operator->() const { return m_svc; }
    IService* get() const { return m_svc; }

private:
    void release()
    {
        if (m_svc) {
            try {
                Status st;
                m_svc->detach(&st);
            } catch (const FbException&) {
                m_svc->release();
            }
            m_svc = nullptr;
        }
        if (m_provider) {
            m_provider->release();
            m_provider = nullptr;
        }
    }

    IProvider* m_provider = nullptr;
    IService* m_svc = nullptr;
};

quint16 readShort(const unsigned char* p)
{
    return quint16(isc_vax_integer(reinterpret_cast<const char*>(p), 2));
}

QString outputLine(const QByteArray& bytes)
{
    QString line = QString::fromUtf8(bytes);
    while (!line.isEmpty() && line.back().isSpace())
        line.chop(1);
    return line;
}

// gfix reports what a mending validation found as an error status that starts
// with "Summary of validation errors" (facility 3, message 24).
constexpr long kValidationSummary = 335740952;

// Lines that only a complete gbak run prints. gbak ends a restore from a
// truncated file without an error status (it asks a terminal for the next
// volume, finds none and quits), so the missing line is the only sign.
const char* const kBackupDone = "closing file, committing, and finishing";
const char* const kRestoreDone = "finishing, closing, and going home";

// The largest piece of the backup handed to the service per query (the send
// buffer's length is 16 bits).
constexpr qint64 kStdinChunk = 32768;

// Backups hold reader data and password digests: owner only.
constexpr mode_t kBackupMode = S_IRUSR | S_IWUSR;

bool isLocalHost(const QString& host)
{
    const QString h = host.trimmed();
    return h.isEmpty() || h.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0 ||
           h == QLatin1String("127.0.0.1") || h == QLatin1String("::1") ||
           h.compare(QHostInfo::localHostName(), Qt::CaseInsensitive) == 0;
}

QString systemError(int err)
{
    return QString::fromLocal8Bit(std::strerror(err));
}

// Which tables the restore protocol says it filled, and with how many rows.
class RestoreCount
{
public:
    void take(const QString& line)
    {
        static const QRegularExpression table(
            QStringLiteral("^(?:gbak:)?\\s*restoring data for table (.+?)\\s*$"));
        static const QRegularExpression rows(QStringLiteral("^(?:gbak:)?\\s*(\\d+) records restored\\s*$"));
        if (const auto m = table.match(line); m.hasMatch()) {
            m_current = m.captured(1);
            m_rows.insert(m_current, 0);
        } else if (const auto m = rows.match(line); m.hasMatch() && !m_current.isEmpty()) {
            // A verbose restore reports every 10,000 rows of a large table
            // on the way; the last count before the next table is its total.
            m_rows.insert(m_current, m.captured(1).toLongLong());
        }
    }
    const QHash<QString, qint64>& rows() const { return m_rows; }

private:
    QString m_current;
    QHash<QString, qint64> m_rows;
};

// The output of a started service, read one line per query; the time-out
// lets the idle hook run while the engine works on a big table without saying
// anything. A service that reads its input asks for the next piece in the
// answer; an empty piece is the end of the input, which gbak reports as an
// error when it expected more (it never asks a terminal for another volume).
class ServiceOutput
{
public:
    using LineCallback = std::function<void(const QString&)>;

    ServiceOutput(IService* svc, QIODevice* input, std::function<void()> idle, LineCallback onLine)
        : m_svc(svc), m_input(input), m_idle(std::move(idle)), m_onLine(std::move(onLine))
    {
    }

    // Until the service has nothing more to say.
    void readToEnd()
    {
        const unsigned char lineOnly[] = {isc_info_svc_line};
        const unsigned char lineAndInput[] = {isc_info_svc_line, isc_info_svc_stdin};
        const unsigned char* receive = m_input ? lineAndInput : lineOnly;
        const unsigned receiveLength = m_input ? sizeof lineAndInput : sizeof lineOnly;
        unsigned char buf[16384];
        for (;;) {
            if (m_idle) m_idle();
            const QByteArray send = nextQuery();
            Status st;
            m_svc->query(&st, unsigned(send.size()), reinterpret_cast<const unsigned char*>(send.constData()),
                         receiveLength, receive, sizeof buf, buf);
            if (!take(buf, buf + sizeof buf)) break;
        }
        if (!m_partial.isEmpty()) m_onLine(outputLine(m_partial));
    }

private:
    // The time-out, and the piece of input the service asked for last.
    QByteArray nextQuery()
    {
        const unsigned char timeout[] = {isc_info_svc_timeout, 4, 0, 1, 0, 0, 0};
        QByteArray send(reinterpret_cast<const char*>(timeout), sizeof timeout);
        if (m_requested > 0) {
            const QByteArray piece = m_input->read(qMin(m_requested, kStdinChunk));
            send.append(char(isc_info_svc_line));
            send.append(char(piece.size() & 0xff));
            send.append(char((piece.size() >> 8) & 0xff));
            send.append(piece);
            m_requested = 0;
        }
        return send;
    }

    // Takes the items of one answer; whether the service has more to say.
    bool take(const unsigned char* p, const unsigned char* const end)
    {
        bool more = false;
        while (p < end && *p != isc_info_end) {
            const unsigned char item = *p++;
            if (item == isc_info_svc_line) {
                if (p + 2 > end) break;
                const quint16 len = readShort(p);
                p += 2;
                if (len > 0) {
                    more = true;
                    m_partial.append(reinterpret_cast<const char*>(p), qMin<qsizetype>(len, end - p));
                }
                p += len;
                if (len > 0 && (p >= end || *p != isc_info_truncated)) {
                    m_onLine(outputLine(m_partial));
                    m_partial.clear();
                }
            } else if (item == isc_info_svc_stdin) {
                if (p + 4 > end) break;
                m_requested = isc_vax_integer(reinterpret_cast<const char*>(p), 4);
                p += 4;
                if (m_requested > 0) more = true;
            } else if (item == isc_info_truncated || item == isc_info_svc_timeout ||
                       item == isc_info_data_not_ready) {
                more = true;
            } else {
                break; // unknown item: its length is unknown too
            }
        }
        return more;
    }

    IService* m_svc;
    QIODevice* m_input;
    std::function<void()> m_idle;
    LineCallback m_onLine;
    QByteArray m_partial; // a line that came in pieces so far
    qint64 m_requested = 0;
};

QString quotedName(QString name)
{
    name.replace(QLatin1Char('"'), QLatin1String("\"\""));
    return QLatin1Char('"') + name + QLatin1Char('"');
}

// A free name next to the target, on the same file system so that the swap is
// a rename.
QString sideFile(const QString& database)
{
    const QFileInfo fi(database);
    for (int i = 0;; ++i) {
        const QString name =
            fi.absolutePath() +
            QStringLiteral("/.%1.wiederherstellung-%2-%3").arg(fi.fileName()).arg(::getpid()).arg(i);
        if (!QFileInfo::exists(name)) return name;
    }
}

// A database on the service's server, with the service's login.
ConnectParams databaseOn(const ServiceParams& service, const QString& database)
{
    ConnectParams p;
    p.hostname = service.hostname;
    p.port = service.port;
    p.database = database;
    p.user = service.user;
    p.password = service.password;
    return p;
}

// The path of a database on its server: the path it is named by, or what an
// alias stands for (asked of the database itself).
QString pathOnServer(const ConnectParams& database)
{
    if (database.database.contains(QLatin1Char('/')) || database.database.contains(QLatin1Char('\\')))
        return database.database;
    Connection conn;
    conn.open(database);
    return conn.scalar(QStringLiteral("select mon$database_name from mon$database")).toString().trimmed();
}

// Whether there is a database: it opens, or another process holds it.
bool databaseExists(const ConnectParams& database)
{
    try {
        Connection probe;
        probe.open(database);
    } catch (const DbError& e) {
        return e.hasCode(isc_instance_conflict) || e.isLockConflict();
    }
    return true;
}

// Drops a database the service created on a server (its files are out of reach
// here). Quiet: it is the clean-up after a failure that is already reported.
void dropQuietly(const ConnectParams& params)
{
    try {
        Connection side;
        side.open(params);
        side.dropDatabase();
    } catch (const DbError&) {
    }
}

} // namespace

// ---------------------------------------------------------------- ServiceParams

QString ServiceParams::serviceManager() const
{
    if (hostname.trimmed().isEmpty()) return QStringLiteral("service_mgr");
    const int p = port > 0 ? port : 3050;
    return QStringLiteral("inet://%1:%2/service_mgr").arg(hostname.trimmed()).arg(p);
}

ServiceParams ServiceParams::fromConnection(const ConnectParams& params, const QString& user,
                                            const QString& password)
{
    ServiceParams s;
    s.hostname = params.hostname;
    s.port = params.port;
    s.user = user;
    s.password = password;
    return s;
}

// ---------------------------------------------------------------- FbService

// What a service is started with.
struct FbService::Spb
{
    unsigned char action = 0;
    QList<QPair<unsigned char, QString>> strings;
    unsigned options = 0;
    bool hasOptions = false;
    bool verbose = false;
    // A line that must come for the run to count as complete.
    const char* doneLine = nullptr;
    // Fed to the service as its standard input ("stdin" as the backup file).
    QIODevice* input = nullptr;
    QString doneFile; // the file named when the run breaks off

    void startOn(IService* svc) const;
    // The error of a run that ended without its done line.
    DbError brokenOff() const;
};

void FbService::Spb::startOn(IService* svc) const
{
    Status st;
    IXpbBuilder* spb = master()->getUtilInterface()->getXpbBuilder(&st, IXpbBuilder::SPB_START, nullptr, 0);
    try {
        spb->insertTag(&st, action);
        for (const auto& [tag, value] : strings)
            spb->insertString(&st, tag, value.toUtf8().constData());
        if (hasOptions) spb->insertInt(&st, isc_spb_options, int(options));
        if (verbose) spb->insertTag(&st, isc_spb_verbose);
        svc->start(&st, spb->getBufferLength(&st), spb->getBuffer(&st));
        spb->dispose();
    } catch (...) {
        spb->dispose();
        throw;
    }
}

DbError FbService::Spb::brokenOff() const
{
    const QString file = input ? doneFile : strings.value(action == isc_action_svc_backup ? 1 : 0).second;
    if (action == isc_action_svc_restore)
        return DbError(
            QStringLiteral("Die Wiederherstellung aus \"%1\" brach vorzeitig ab: die Datensicherung ist "
                           "unvollständig oder beschädigt. Die Zieldatenbank ist unvollständig.")
                .arg(file),
            isc_gbak_unexp_eof, 0, {}, {isc_gbak_unexp_eof});
    return DbError(QStringLiteral("Die Datensicherung nach \"%1\" brach vorzeitig ab.").arg(file));
}

FbService::FbService(const ServiceParams& params) : m_params(params)
{
    // The embedded engine reads FIREBIRD_LOCK at its first attachment.
    Connection::prepareEnvironment();
}

void FbService::run(const Spb& start, const LineCallback& onLine)
{
    bool done = !start.doneLine;
    const auto emitLine = [&](const QString& line) {
        if (!done && line.contains(QLatin1String(start.doneLine))) done = true;
        if (onLine) onLine(line);
    };
    Attached svc(m_params);
    try {
        start.startOn(svc.get());
        ServiceOutput(svc.get(), start.input, m_idle, emitLine).readToEnd();
    } catch (const FbException& e) {
        DbError err = toDbError(e.getStatus());
        if (start.action == isc_action_svc_repair && err.gdsCode() == kValidationSummary) {
            // Errors found (and mended): that is the repair's result, not its failure.
            for (QString line : err.message().split('\n')) {
                if (line.startsWith('-')) line.remove(0, 1);
                line = line.simplified();
                if (!line.isEmpty() && onLine) onLine(line);
            }
            return;
        }
        throw err;
    }
    if (!done) throw start.brokenOff();
}

void FbService::backup(const QString& database, const QString& backupFile, const LineCallback& onLine)
{
    Spb s;
    s.action = isc_action_svc_backup;
    s.strings = {{isc_spb_dbname, database}, {isc_spb_bkp_file, backupFile}};
    s.verbose = true;
    s.doneLine = kBackupDone;
    const QByteArray name = QFile::encodeName(backupFile);
    const bool embedded = m_params.hostname.trimmed().isEmpty();
    bool created = false;
    if (embedded) {
        // gbak truncates an existing file and keeps its mode: the file is
        // there with the owner's rights only before the first byte is written.
        created = !QFileInfo::exists(backupFile);
        const int fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_CLOEXEC, kBackupMode);
        if (fd >= 0) {
            ::fchmod(fd, kBackupMode);
            ::close(fd);
        } else {
            created = false; // gbak says what is wrong with the path
        }
    }
    try {
        run(s, onLine);
    } catch (...) {
        if (created) QFile::remove(backupFile);
        throw;
    }
    // A server writes the file as its own user with its own umask; where the
    // file lies on this machine and belongs to us, it is closed here too.
    if (embedded || isLocalHost(m_params.hostname)) ::chmod(name.constData(), kBackupMode);
}

void FbService::restore(const QString& backupFile, const QString& database, bool replace,
                        const LineCallback& onLine)
{
    if (!m_params.hostname.trimmed().isEmpty()) {
        restoreOnServer(backupFile, database, replace, onLine);
        return;
    }
    const auto failed = [&](const DbError& e) {
        return DbError(
            QStringLiteral("Die Wiederherstellung aus \"%1\" ist fehlgeschlagen. Die Datenbank \"%2\" "
                           "ist unverändert.\n\nMeldung der Datenbank:\n%3")
                .arg(backupFile, database, e.message()),
            e.gdsCode(), e.sqlCode(), e.sqlState(), e.codes());
    };
    if (!replace && QFileInfo::exists(database))
        throw failed(DbError(QStringLiteral("Die Datenbank \"%1\" gibt es bereits.").arg(database),
                             isc_gbak_db_exists, 0, {}, {isc_gbak_db_exists}));
    QFile input(backupFile);
    if (!input.open(QIODevice::ReadOnly))
        throw failed(DbError(QStringLiteral("Die Datensicherung \"%1\" kann nicht gelesen werden: %2")
                                 .arg(backupFile, input.errorString()),
                             isc_gbak_open_bkup_error, 0, {}, {isc_gbak_open_bkup_error}));

    // Restored beside the target, checked, then renamed over it: the old
    // database stays as it is until the new one is known to be complete.
    const QString side = sideFile(database);
    try {
        Spb s;
        s.action = isc_action_svc_restore;
        s.strings = {{isc_spb_bkp_file, QStringLiteral("stdin")}, {isc_spb_dbname, side}};
        s.options = isc_spb_res_create;
        s.hasOptions = true;
        s.verbose = true;
        s.doneLine = kRestoreDone;
        s.input = &input;
        s.doneFile = backupFile;
        RestoreCount count;
        run(s, [&](const QString& line) {
            count.take(line);
            if (onLine) onLine(line);
        });
        checkRestored(side, count.rows());
        const QByteArray target = QFile::encodeName(database);
        struct stat old;
        if (::stat(target.constData(), &old) == 0) {
            ensureUnused(database);
            ::chmod(QFile::encodeName(side).constData(), old.st_mode & 07777);
        }
        if (::rename(QFile::encodeName(side).constData(), target.constData()) != 0)
            throw DbError(
                QStringLiteral("Die wiederhergestellte Datenbank kann nicht nach \"%1\" gebracht werden: %2")
                    .arg(database, systemError(errno)));
    } catch (const DbError& e) {
        QFile::remove(side);
        throw failed(e);
    }
}

void FbService::restoreOnServer(const QString& backupFile, const QString& database, bool replace,
                                const LineCallback& onLine)
{
    const auto failed = [&](const DbError& e, const QString& state) {
        return DbError(QStringLiteral("Die Wiederherstellung aus \"%1\" ist fehlgeschlagen. %2\n\n"
                                      "Meldung der Datenbank:\n%3")
                           .arg(backupFile, state, e.message()),
                       e.gdsCode(), e.sqlCode(), e.sqlState(), e.codes());
    };
    const QString unchanged = QStringLiteral("Die Datenbank \"%1\" ist unverändert.").arg(database);
    const ConnectParams target = databaseOn(m_params, database);

    QString path;
    try {
        path = pathOnServer(target);
    } catch (const DbError& e) {
        throw failed(e, unchanged);
    }
    const QChar sep = path.contains(QLatin1Char('/')) ? QLatin1Char('/') : QLatin1Char('\\');
    const int cut = path.lastIndexOf(sep);
    ConnectParams side = target;
    side.database =
        path.left(cut + 1) + QLatin1Char('.') + path.mid(cut + 1) +
        QStringLiteral(".wiederherstellung-%1-%2").arg(::getpid()).arg(QDateTime::currentMSecsSinceEpoch());

    // A backup file this process can read is handed to the service itself,
    // so that a file that breaks off ends the restore with an error.
    QFile input(backupFile);
    const bool stream = (m_streamLocal || isLocalHost(m_params.hostname)) && input.open(QIODevice::ReadOnly);
    const auto restoreInto = [&](const QString& db, bool replaceIt, const LineCallback& lines) {
        if (stream) input.seek(0);
        Spb s;
        s.action = isc_action_svc_restore;
        s.strings = {{isc_spb_bkp_file, stream ? QStringLiteral("stdin") : backupFile}, {isc_spb_dbname, db}};
        s.options = replaceIt ? isc_spb_res_replace : isc_spb_res_create;
        s.hasOptions = true;
        s.verbose = true;
        s.doneLine = kRestoreDone;
        s.input = stream ? &input : nullptr;
        s.doneFile = backupFile;
        run(s, lines);
    };

    // First beside the target, checked; a server's file cannot be renamed from
    // here, so the checked backup is then restored over the target, which the
    // engine drops only once the backup opens.
    try {
        RestoreCount count;
        restoreInto(side.database, false, [&](const QString& line) {
            count.take(line);
            if (onLine) onLine(line);
        });
        checkRestored(side.database, count.rows());
    } catch (const DbError& e) {
        dropQuietly(side);
        throw failed(e, unchanged);
    }
    try {
        if (!replace) {
            if (databaseExists(target))
                throw DbError(QStringLiteral("Die Datenbank \"%1\" gibt es bereits.").arg(database),
                              isc_gbak_db_exists, 0, {}, {isc_gbak_db_exists});
        } else {
            ensureUnused(database);
        }
    } catch (const DbError& e) {
        dropQuietly(side);
        throw failed(e, unchanged);
    }
    try {
        restoreInto(database, replace, {});
    } catch (const DbError& e) {
        throw failed(e, QStringLiteral("Eine geprüfte Wiederherstellung liegt auf dem Server in \"%1\".")
                            .arg(side.database));
    }
    dropQuietly(side);
}

void FbService::checkRestored(const QString& database, const QHash<QString, qint64>& rows) const
{
    const ConnectParams p = databaseOn(m_params, database);
    Connection conn;
    conn.open(p);
    if (rows.isEmpty() && conn.scalar(QStringLiteral("select count(*) from rdb$relations "
                                                     "where coalesce(rdb$system_flag, 0) = 0"))
                                  .toLongLong() > 0)
        throw DbError(QStringLiteral("Die Wiederherstellung hat keine Daten zurückgelesen."));
    for (auto it = rows.cbegin(); it != rows.cend(); ++it) {
        const qint64 found =
            conn.scalar(QStringLiteral("select count(*) from %1").arg(quotedName(it.key()))).toLongLong();
        if (found != it.value())
            throw DbError(QStringLiteral("Die Tabelle %1 hat nach der Wiederherstellung %2 statt %3 Zeilen.")
                              .arg(it.key())
                              .arg(found)
                              .arg(it.value()));
    }
}

void FbService::ensureUnused(const QString& database) const
{
    const ConnectParams p = databaseOn(m_params, database);
    const QString inUse = QStringLiteral("Die Datenbank \"%1\" ist noch geöffnet. Bitte beenden Sie alle "
                                         "Verbindungen zu ihr vor der Wiederherstellung.")
                              .arg(database);
    Connection conn;
    try {
        conn.open(p);
    } catch (const DbError& e) {
        // Another process holds it; anything else (a damaged file, no
        // database at all) is what the restore is there to replace.
        if (e.hasCode(isc_instance_conflict) || e.isLockConflict())
            throw DbError(inUse + QStringLiteral("\n\n") + e.message(), isc_obj_in_use, 0, {},
                          QList<long>{isc_obj_in_use} + e.codes());
        return;
    }
    const qint64 others = conn.scalar(QStringLiteral("select count(*) from mon$attachments "
                                                     "where mon$attachment_id <> current_connection "
                                                     "and mon$system_flag = 0"))
                              .toLongLong();
    conn.close();
    if (others > 0) throw DbError(inUse, isc_obj_in_use, 0, {}, {isc_obj_in_use});
}

void FbService::repair(const QString& database, const LineCallback& onLine)
{
    Spb s;
    s.action = isc_action_svc_repair;
    s.strings = {{isc_spb_dbname, database}};
    s.options = isc_spb_rpr_mend_db | isc_spb_rpr_full;
    s.hasOptions = true;
    run(s, onLine);
}

void FbService::validate(const QString& database, const LineCallback& onLine)
{
    Spb s;
    s.action = isc_action_svc_validate;
    s.strings = {{isc_spb_dbname, database}};
    run(s, onLine);
}

void FbService::sweep(const QString& database)
{
    Spb s;
    s.action = isc_action_svc_repair;
    s.strings = {{isc_spb_dbname, database}};
    s.options = isc_spb_rpr_sweep_db;
    s.hasOptions = true;
    run(s, {});
}

QString FbService::serverVersion()
{
    Attached svc(m_params);
    const unsigned char receive[] = {isc_info_svc_server_version};
    unsigned char buf[1024];
    try {
        Status st;
        svc->query(&st, 0, nullptr, sizeof receive, receive, sizeof buf, buf);
    } catch (const FbException& e) {
        throw toDbError(e.getStatus());
    }
    if (buf[0] != isc_info_svc_server_version) return {};
    const quint16 len = readShort(buf + 1);
    return QString::fromUtf8(reinterpret_cast<const char*>(buf + 3), qMin<int>(len, int(sizeof buf) - 3));
}
