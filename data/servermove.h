#pragma once

#include <QMap>
#include <QString>
#include <functional>

class Connection;
class Tdmtamlo_sql;

// Moving the library of an embedded database file to a Firebird server, so
// that several workstations share it.
namespace ServerMove {

struct Target
{
    QString profileName; // the multi-user profile written for it
    QString hostname;
    int port = 3050;
    QString database; // alias or path on the server
    QString serverOS = QStringLiteral("Linux");
    bool replace = false; // an existing database of that name is replaced
};

struct Outcome
{
    bool ok = false;
    QString message;            // German, for the librarian
    QMap<QString, qint64> rows; // rows of every table, as found on both sides
};

// The rows of every table of the database (views and system tables left out).
QMap<QString, qint64> tableRowCounts(Connection& conn);

// German reason why the target cannot be used, empty when it can.
QString checkTarget(const Tdmtamlo_sql& dm, const Target& target);

// Backs the embedded file up through the service manager, restores it on the
// server (the backup goes through the service connection), compares every
// table's rows, writes the profile and opens it. The embedded file is never
// changed; on any failure the data module stays on it (reopened) and the
// outcome says why. progress gets each step's text.
Outcome moveToServer(Tdmtamlo_sql& dm, const Target& target,
                     const std::function<void(const QString&)>& progress = {});

} // namespace ServerMove
