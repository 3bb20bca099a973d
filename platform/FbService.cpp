#include "platform/FbService.h"
#include "platform/FbStatus.h"

#include <QList>
#include <QPair>
#include <firebird/Interface.h>
#include <ibase.h>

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
};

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
    Status st;
    try {
        IXpbBuilder* spb =
            master()->getUtilInterface()->getXpbBuilder(&st, IXpbBuilder::SPB_START, nullptr, 0);
        try {
            spb->insertTag(&st, start.action);
            for (const auto& [tag, value] : start.strings)
                spb->insertString(&st, tag, value.toUtf8().constData());
            if (start.hasOptions) spb->insertInt(&st, isc_spb_options, int(start.options));
            if (start.verbose) spb->insertTag(&st, isc_spb_verbose);
            svc->start(&st, spb->getBufferLength(&st), spb->getBuffer(&st));
            spb->dispose();
        } catch (...) {
            spb->dispose();
            throw;
        }

        // One line per query; the time-out lets the idle hook run while the
        // engine works on a big table without saying anything.
        const unsigned char send[] = {isc_info_svc_timeout, 4, 0, 1, 0, 0, 0};
        const unsigned char receive[] = {isc_info_svc_line};
        unsigned char buf[16384];
        QByteArray partial;
        for (;;) {
            if (m_idle) m_idle();
            svc->query(&st, sizeof send, send, sizeof receive, receive, sizeof buf, buf);
            bool more = false;
            const unsigned char* p = buf;
            const unsigned char* const end = buf + sizeof buf;
            while (p < end && *p != isc_info_end) {
                const unsigned char item = *p++;
                if (item == isc_info_svc_line) {
                    if (p + 2 > end) break;
                    const quint16 len = readShort(p);
                    p += 2;
                    if (len > 0) {
                        more = true;
                        partial.append(reinterpret_cast<const char*>(p), qMin<qsizetype>(len, end - p));
                    }
                    p += len;
                    if (len > 0 && (p >= end || *p != isc_info_truncated)) {
                        emitLine(outputLine(partial));
                        partial.clear();
                    }
                } else if (item == isc_info_truncated || item == isc_info_svc_timeout ||
                           item == isc_info_data_not_ready) {
                    more = true;
                } else {
                    break; // unknown item: its length is unknown too
                }
            }
            if (!more) break;
        }
        if (!partial.isEmpty()) emitLine(outputLine(partial));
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
    if (!done) {
        const QString file = start.strings.value(start.action == isc_action_svc_backup ? 1 : 0).second;
        if (start.action == isc_action_svc_restore)
            throw DbError(
                QStringLiteral("Die Wiederherstellung aus \"%1\" brach vorzeitig ab: die Datensicherung ist "
                               "unvollständig oder beschädigt. Die Zieldatenbank ist unvollständig.")
                    .arg(file),
                isc_gbak_unexp_eof, 0, {}, {isc_gbak_unexp_eof});
        throw DbError(QStringLiteral("Die Datensicherung nach \"%1\" brach vorzeitig ab.").arg(file));
    }
}

void FbService::backup(const QString& database, const QString& backupFile, const LineCallback& onLine)
{
    Spb s;
    s.action = isc_action_svc_backup;
    s.strings = {{isc_spb_dbname, database}, {isc_spb_bkp_file, backupFile}};
    s.verbose = true;
    s.doneLine = kBackupDone;
    run(s, onLine);
}

void FbService::restore(const QString& backupFile, const QString& database, bool replace,
                        const LineCallback& onLine)
{
    Spb s;
    s.action = isc_action_svc_restore;
    s.strings = {{isc_spb_bkp_file, backupFile}, {isc_spb_dbname, database}};
    s.options = replace ? isc_spb_res_replace : isc_spb_res_create;
    s.hasOptions = true;
    s.verbose = true;
    s.doneLine = kRestoreDone;
    run(s, onLine);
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
