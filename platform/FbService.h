#pragma once

#include "platform/Connection.h"
#include "platform/DbError.h"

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
// - restore with replace fails with "could not drop database ... (database
//   might be in use)" and repair with "secondary server attachments cannot
//   validate databases" while any Connection is attached: close it first;
// - a database held open by another process is refused to every service
//   ("Database already opened with engine instance, incompatible with
//   current"), as it is refused to a second Connection.
//
// A restore from a truncated backup file makes gbak ask for the next volume on
// the process's terminal (/dev/tty, else stdin). Without one it gives up and
// the engine reports success; restore() notices the missing end of the
// protocol and throws. A program started from a terminal waits for input there.
class FbService
{
public:
    using LineCallback = std::function<void(const QString&)>;

    explicit FbService(const ServiceParams& params);

    // Called between reads of the service's output, at least about once a
    // second while a service runs, so a window can stay alive.
    void setIdleHook(std::function<void()> hook) { m_idle = std::move(hook); }

    // Verbose gbak backup into backupFile (replaced when it exists).
    void backup(const QString& database, const QString& backupFile, const LineCallback& onLine = {});
    // Verbose restore. Without replace an existing database file is an error.
    // With replace the old database is dropped as soon as the backup file
    // opens, before its content is checked: a file that is no backup, or one
    // that breaks off, leaves no database or an incomplete one (keep a copy).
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

    ServiceParams m_params;
    std::function<void()> m_idle;
};
