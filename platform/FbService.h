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
    static ServiceParams fromConnection(const ConnectParams& params, const QString& user, const QString& password);
};

// Backup, restore, validation, repair and sweep through Firebird's service
// manager. Every call attaches, runs one service to its end and detaches; it
// throws DbError (the engine's codes and full text) when the service cannot be
// reached, the login is refused or the service reports an error.
//
// Database and backup paths are as the engine sees them: for a server they are
// paths on the server, written by the server's own user.
//
// Embedded engine and open connections (tried on Firebird 3):
// - backup and online validation run while a Connection of this process is
//   attached to the database;
// - restore with replace and repair need the database to themselves: with a
//   Connection of this process attached they fail with "database ... shutdown"
//   / "in use" errors, so close it first;
// - another process that holds the embedded file open keeps every service of
//   this process out of it (the engine refuses the file as it refuses a second
//   Connection).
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
    void restore(const QString& backupFile, const QString& database, bool replace,
                 const LineCallback& onLine = {});
    // Validates the whole database (records and pages) and mends what it finds.
    // Needs the database to itself. The service reports lines only for errors.
    void repair(const QString& database, const LineCallback& onLine = {});
    // Online validation: checks pages, records and indices without changing
    // anything, while other connections may stay attached.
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
