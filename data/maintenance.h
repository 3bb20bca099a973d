#pragma once

#include "platform/DbError.h"

#include <QDate>
#include <QString>
#include <QStringList>
#include <functional>

class Tdmtamlo_sql;
class FbService;

// Backup, restore, repair and the names and accounts they use. The
// operations themselves are members of the data module (maintenance.cpp);
// what they decide without a database lives here so that it is tested alone.
namespace Maintenance {

// "20240315_TAMLO_SQL.FBK".
QString manualBackupName(const QDate& day);
// The weekday as a German librarian reads it, whatever the system's locale:
// "Montag" .. "Sonntag".
QString germanWeekday(const QDate& day);
// "Daily_Montag_Tamlo_SQL.FDB.FBK" for the database file's name.
QString dailyBackupName(const QDate& day, const QString& databaseFile);
// "\" for a server that runs Windows (any case), "/" otherwise.
QString serverSeparator(const QString& serverOS);
// folder + separator unless it already ends with one; empty stays empty.
QString withSeparator(const QString& folder, const QString& separator);

// The protocol files in the temporary folder.
QString logPath(const QString& fileName);
// Writes the lines (joined with line breaks) to the file; false when it failed.
bool saveProtocol(const QStringList& lines, const QString& fileName);

// True when the engine refused the account itself (wrong login, missing
// rights), so that another account is worth a try.
bool isAccountRefusal(const DbError& e);

// An engine login of the installation's configuration.
struct Account
{
    QString user;
    QString password;
};
// The product account first, then the administrator login of the machine
// settings; never a password of our own.
QList<Account> accounts(const Tdmtamlo_sql& dm);

// Runs op with each account in turn until one is not refused. Returns
// normally when one ran; throws AccountsRefused (with the last engine error)
// when every account was refused; any other DbError passes through at once.
struct AccountsRefused
{
    DbError last;
};
void runWithAccounts(const QList<Account>& list, const std::function<void(const Account&)>& op);

// "Für die Datensicherung ist eine besondere Anmeldung ..." for host and database.
QString accountMessage(const QString& hostname, const QString& database);
// The message when other clients are attached.
QString otherClientsMessage();

// Copies a file through a temporary name beside the target, so that no half
// copy is left behind; the copy gets the owner's rights only. An existing
// target is replaced. Copying a file onto itself does nothing.
bool copyReplacing(const QString& from, const QString& to, QString* error = nullptr);

} // namespace Maintenance
