#pragma once

#include "platform/Connection.h"
#include "platform/DbError.h"

#include <QHash>
#include <QString>
#include <functional>

// Where and as whom the service manager is reached.
struct ServiceParams
{
    QString hostname; // empty = the embedded engine of this process
    int port = 0;     // 0 = the default port 3050
    QString user = QStringLiteral("SYSDBA");
    QString password;

    // "service_mgr" (embedded) or "inet://host:port/service_mgr".
    QString serviceManager() const;
    // Host and port of a database connection, with another account.
    static ServiceParams fromConnection(const ConnectParams& params, const QString& user,
                                        const QString& password);
};

// Backup, restore, validation, repair and sweep through Firebird's service
// manager. Every call attaches, runs one service to its end and detaches; it
// throws DbError (the engine's codes and full text) when the service cannot be
// reached, the login is refused or the service reports an error. Falling back
// to another account is the caller's business.
//
// Database and backup paths are as the engine sees them: for a server they are
// paths on the server, written by the server's own user.
//
// What the engine does with open connections (Firebird 3, embedded):
// - backup, online validation and sweep run while a Connection of this process
//   is attached to the database;
// - restore with replace is refused (isc_obj_in_use) and repair fails with
//   "secondary server attachments cannot validate databases" while any
//   Connection is attached: close it first;
// - a database held open by another process is refused to every service
//   ("Database already opened with engine instance, incompatible with
//   current"), as it is refused to a second Connection.
//
// Backup files hold reader data and password digests: on the embedded engine
// they are written with the owner's rights only (0600). A server writes them
// as its own user with its own umask; they are closed the same way when they
// lie on this machine, else the server's backup folder must guard them.
//
// A restore reads the backup through the service's input (on a server when the
// file is readable here), so a file that breaks off ends it with the engine's
// error; it never waits for a terminal to name the next volume.
class FbService
{
public:
    using LineCallback = std::function<void(const QString&)>;

    explicit FbService(const ServiceParams& params);

    // Called between reads of the service's output, at least about once a
    // second while a service runs, so a window can stay alive.
    void setIdleHook(std::function<void()> hook) { m_idle = std::move(hook); }
    // A restore on a server reads a backup file that this process can read
    // through the service connection, also from a remote server (the file is
    // then one of this workstation, not of the server). Without it only a
    // server on this machine is fed that way.
    void setStreamLocalBackups(bool on) { m_streamLocal = on; }

    // Verbose gbak backup into backupFile (replaced when it exists).
    void backup(const QString& database, const QString& backupFile, const LineCallback& onLine = {});
    // Verbose restore into a new database beside the target, checked (the
    // protocol ends as a complete run does, the new database opens and each
    // table has the rows the protocol counted) and only then put in the
    // target's place: renamed over it on the embedded engine (the file keeps
    // the old one's mode); on a server, where files cannot be renamed from
    // here, the checked backup is restored over the target. Without replace
    // an existing database is an error; with replace a target that is still
    // in use is refused. On failure the new database is removed, the target
    // is untouched, and the DbError's text says so in German with the
    // engine's text below it.
    void restore(const QString& backupFile, const QString& database, bool replace,
                 const LineCallback& onLine = {});
    // Validates the whole database (records and pages) and mends what it finds
    // (gfix -mend -full). Needs the database to itself. A healthy database gives
    // no lines; otherwise the lines are the engine's summary ("Summary of
    // validation errors", "Number of record level errors : 1", ...; Firebird 3
    // now and then drops the count lines).
    void repair(const QString& database, const LineCallback& onLine = {});
    // Online validation: checks pages, records and indices without changing
    // anything, while other connections may stay attached. Errors come as lines
    // ("Error: ...", "Relation 128 (T) : 1 ERRORS found"), not as DbError.
    void validate(const QString& database, const LineCallback& onLine = {});
    void sweep(const QString& database);
    // The server's version text, e.g. "LI-V3.0.11.33703 Firebird 3.0".
    QString serverVersion();

private:
    struct Spb;
    void run(const Spb& start, const LineCallback& onLine);
    void restoreOnServer(const QString& backupFile, const QString& database, bool replace,
                         const LineCallback& onLine);
    // Throws when the restored database does not open or lacks rows.
    void checkRestored(const QString& database, const QHash<QString, qint64>& rows) const;
    // Throws when another connection still uses the database.
    void ensureUnused(const QString& database) const;

    ServiceParams m_params;
    std::function<void()> m_idle;
    bool m_streamLocal = false;
};
