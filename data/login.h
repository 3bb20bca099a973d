#pragma once

#include <QString>
#include <functional>

class Dataset;
class OsAccount;
class Tdmtamlo_sql;

// What the login needs of the main window (the data module never includes a
// window header): its ApplyRights, its activation handler, its status bar
// and the modal login dialog.
struct LoginHooks
{
    std::function<void()> applyRights;
    std::function<void()> activate;
    std::function<void(QString)> showStatus;
    std::function<void()> hideStatus;
    std::function<void()> showLoginDialog;
};

// The stored form of a password: MD5 of its 7-bit ASCII bytes (characters
// outside ASCII become "?"), as 32 lower-case hexadecimal digits. Stored
// databases rely on exactly this form.
QString passwordDigest(const QString& password);

void grantAllRights(Tdmtamlo_sql& dm);

// The user name the windows show while nobody logged in with a name: a
// workstation not recognised by its account.
inline QString defaultUserName()
{
    return QStringLiteral("default");
}
// A reader logged in under a login name (the password change needs one).
bool isLoggedInByName(const Tdmtamlo_sql& dm);

// Recognises the OS account: a reader whose login name is the account's
// name, or a user group whose directory group is among the account's groups.
// True only for a directory-group match.
bool CheckWindowsLogin(Tdmtamlo_sql& dm, OsAccount& account);

// Whether the account's group list ("Lehrer,Domänen-Benutzer", as
// OsAccount::groupNames gives it) holds the directory group adGroup as a
// whole name, in any case. An empty adGroup is no group.
bool isInDirectoryGroup(const QString& groupList, const QString& adGroup);

// The start-up login check.
void checkLogin(Tdmtamlo_sql& dm, OsAccount& account, const LoginHooks& hooks);
// Main menu "L&ogin": the dialog again, then the rights and the activation.
void loginAgain(const LoginHooks& hooks);

// The maintenance name and recovery password that clear all administrator
// passwords from the login dialog (installation settings "MaintenanceUser",
// "RecoveryPassword"; recovery is off while either is empty).
bool isRecoveryLogin(const QString& userName, const QString& password);

// Password change of the logged-in user: the number of readers with that
// login name and current password; changePassword stores the new digest.
int countCurrentPassword(Tdmtamlo_sql& dm, const QString& userName, const QString& currentPassword);
bool changePassword(Tdmtamlo_sql& dm, const QString& userName, const QString& currentPassword,
                    const QString& newPassword);

// A password field left after typing (readers window, settings window): asks
// for the password again ("Passwortprüfung"); equal entries store the digest
// in the dataset's field, anything else leaves the stored value as it was, so
// that the field never holds a password in clear. askWhenEmpty=false (the
// installation password): an empty entry clears the field without asking.
// The dataset is put into edit mode when needed. True when a digest was stored.
bool askAndSetPassword(Dataset* dataset, const QString& typed,
                       const QString& field = QStringLiteral("PASSWORD"), bool askWhenEmpty = true);

// A login name must be unique among active readers (case-insensitively, as
// the login compares). False after the message; readerId 0 for a new reader.
bool checkUniqueUsername(Tdmtamlo_sql& dm, const QString& userName, int readerId);
