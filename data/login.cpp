/*
 * Implements the user login. It looks up a reader or group by name and password digest, takes the
 * session's rights from the group's r_* columns, recognises users through the operating-system
 * account and its directory groups, and changes or confirms passwords. Every lookup binds the
 * upper-cased name through searchParam and searchValue, and compares stored digests made by
 * passwordDigest. checkLogin drives the flow: directory-group recognition first, then open access
 * when no password is set up at all, otherwise the login dialog through the caller's hooks.
 * getUserRights writes into the data module's session, which later hooks such as applyRights read.
 */
#include "data/login.h"

#include "data/dmTamlo.h"
#include "data/osaccount.h"
#include "data/profiles.h"
#include "data/sqltext.h"
#include "platform/Dataset.h"
#include "platform/Dialogs.h"

#include <QStringList>
#include <algorithm>
#include <openssl/evp.h>

// Login names and passwords reach SQL only as bound parameters: a typed name
// must never change what a statement does. Names are cast to a long text: a
// name longer than the column (or one that grows in upper case, "ß") simply
// matches nobody, and an over-long one is bound as null.

namespace {
QVariant upperName(const QString& name)
{
    // Upper-cased before binding, because every query compares against upper(username).
    return searchValue(name.toUpper());
}

// Built once; each name comparison in this file appends it after "upper(...)=".
const QString kUserNameParam = searchParam(QStringLiteral("USERNAME"));

bool isSet(const QVariant& value)
{
    // A null and an empty setting both count as unset.
    return !value.isNull() && !value.toString().isEmpty();
}
} // namespace

QString passwordDigest(const QString& password)
{
    // Each character outside ASCII is replaced by '?' before hashing, so only the ASCII characters
    // and the positions of the others shape the digest. The result is the MD5 digest as 32
    // lower-case hex characters, the form the Password column is compared with.
    QByteArray ascii;
    ascii.reserve(password.size());
    for (const char32_t c : password.toUcs4())
        ascii.append(c < 0x80 ? char(c) : '?');
    unsigned char md[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    // EVP_Digest returns 1 on success; any other result throws rather than returning a digest that
    // could match nothing.
    if (EVP_Digest(ascii.constData(), size_t(ascii.size()), md, &length, EVP_md5(), nullptr) != 1)
        throw std::runtime_error("MD5 digest not available");
    return QString::fromLatin1(QByteArray(reinterpret_cast<const char*>(md), int(length)).toHex());
}

void grantAllRights(Tdmtamlo_sql& dm)
{
    dm.session.leserecht = dm.session.schreibrecht = dm.session.ausleihrecht = dm.session.aendernRecht =
        dm.session.adminRecht = dm.session.superAdminRecht = true;
}

bool isLoggedInByName(const Tdmtamlo_sql& dm)
{
    // Group-only logins set userId 0, so only a named reader with a positive id passes.
    return !dm.session.userName.isEmpty() && dm.session.userId > 0;
}

// With aGroup given, the rights come from that group alone, with user "AD-User" and reader id 0.
// Otherwise the reader is joined to its group by name and, with ValidatePW, by password digest.
// Exactly one row sets all six rights (a column value of 1 grants a right) plus the name and id,
// and returns true.
bool Tdmtamlo_sql::getUserRights(const QString& AUserName, const QString& APassword, bool ValidatePW,
                                 const QString& aGroup)
{
    QString sql;
    SqlParams params;
    if (!aGroup.isEmpty()) {
        sql = QStringLiteral("Select g.*,'AD-User' as Username, 0 as readerid from groups g where "
                             "upper(g.Groupname)=:GROUPNAME");
        params.insert(QStringLiteral("GROUPNAME"), upperName(aGroup));
    } else {
        sql = QStringLiteral("Select g.*, r.username, r.id as readerid from groups g, readers r\n"
                             "where g.id = r.usergroup AND\n"
                             "r.username is not null AND\n"
                             "upper(r.username)=") +
              kUserNameParam;
        params.insert(QStringLiteral("USERNAME"), upperName(AUserName));
        if (ValidatePW) {
            sql += QStringLiteral("\nAND r.Password=:PASSWORD");
            params.insert(QStringLiteral("PASSWORD"), passwordDigest(APassword));
        }
    }
    const ResultSet rows = ZConnection1->select(sql, params);
    // Several rows show this warning and then fall through to the no-match branch, because only
    // exactly one row is accepted.
    if (rows.size() > 1)
        Dialogs::instance().warning(
            QStringLiteral("Dieser Username ist mehrfach vergeben. Bitte Daten prüfen und bereinigen."));
    if (rows.size() == 1) {
        auto right = [&rows](const char* column) {
            return rows.value(0, QLatin1String(column)).toInt() == 1;
        };
        session.leserecht = right("r_read");
        session.schreibrecht = right("r_write");
        session.ausleihrecht = right("r_rental");
        session.adminRecht = right("r_admin");
        session.superAdminRecht = right("r_Superadmin");
        session.aendernRecht = right("r_edit");
        session.userName = rows.value(0, QStringLiteral("username")).toString().toUpper();
        session.userId = rows.value(0, QStringLiteral("readerid")).toInt();
        return true;
    }
    const int admins =
        ZConnection1
            ->scalar(QStringLiteral("Select count(*) as anzahl from readers\n"
                                    "where password is not null\n"
                                    "and usergroup in (select id from groups where r_admin=1 or "
                                    "r_superadmin=1)"))
            .toInt();
    // No match still gives full rights when no reader of an admin or superadmin group has a
    // password, so a fresh database can be used before any administrator exists.
    if (admins != 0) {
        Dialogs::instance().warning(QStringLiteral("Ungültiger Benutzername oder Passwort"));
        return false;
    }
    grantAllRights(*this);
    return true;
}

bool Tdmtamlo_sql::ResetAdminPasswords()
{
    // Both or neither: a half-done reset must not be reported as a failure
    // while it already cleared the readers' passwords.
    try {
        // An exception from either statement leaves the transaction uncommitted and returns false.
        Transaction t = ZConnection1->beginTransaction();
        t.execute(
            QStringLiteral("Update readers set password = null where usergroup in (select id from groups "
                           "where r_admin=1 or r_superadmin=1)"));
        t.execute(QStringLiteral("Update Settings set SimplePassword=null"));
        t.commit();
        return true;
    } catch (const DbError&) {
        return false;
    }
}

// Returns true only when the account is recognised through a directory group. A reader whose
// username matches the OS account gets its group's rights and its own id, which returns false
// right away. An unknown account becomes the default user with id 0, and its directory groups are
// then matched against groups.AD_GROUP.
bool CheckWindowsLogin(Tdmtamlo_sql& dm, OsAccount& account)
{
    Connection& db = *dm.ZConnection1;
    const QString user = account.userName();
    // An empty account name skips the query and is treated as unknown.
    const ResultSet readers =
        user.isEmpty()
            ? ResultSet{}
            : db.select(QStringLiteral("select * from readers where upper(username)=") + kUserNameParam,
                        {{QStringLiteral("USERNAME"), upperName(user)}});
    if (readers.isEmpty()) {
        dm.session.userName = defaultUserName();
        dm.session.userId = 0;
    } else {
        dm.session.userName = user;
        const int readerId = readers.value(0, QStringLiteral("ID")).toInt();
        const QVariant group = readers.value(0, QStringLiteral("USERGROUP"));
        const QString groupName = db.scalar(QStringLiteral("Select groupname from groups where id = :ID"),
                                            {{QStringLiteral("ID"), group}})
                                      .toString();
        dm.getUserRights(QString(), QString(), false, groupName);
        // The reader keeps the login name (the rights query names a group
        // user), so that the password change finds the reader.
        dm.session.userName = readers.value(0, QStringLiteral("USERNAME")).toString().toUpper();
        dm.session.userId = readerId;
    }
    if (dm.session.userId != 0) return false;

    bool readable = false;
    const QString groupList = account.groupNames(&readable);
    // When the account's group list cannot be read, directory recognition is not tried.
    if (!readable) return false;
    bool matched = false;
    const ResultSet groups =
        db.select(QStringLiteral("select ID, GROUPNAME, AD_GROUP from groups order by ID"));
    // Every matching group is applied in ID order, and each getUserRights call overwrites all six
    // flags, so when several groups match, the last successful one's rights remain.
    for (int i = 0; i < groups.size(); ++i) {
        if (!isInDirectoryGroup(groupList, groups.value(i, QStringLiteral("AD_GROUP")).toString())) continue;
        if (dm.getUserRights(QString(), QString(), false,
                             groups.value(i, QStringLiteral("GROUPNAME")).toString()))
            matched = true;
    }
    return matched;
}

bool isInDirectoryGroup(const QString& groupList, const QString& adGroup)
{
    // Whole names only: "admin" must not recognise "nichtadmin-gaeste".
    const QString wanted = adGroup.trimmed();
    // An empty directory group names no group at all.
    if (wanted.isEmpty()) return false;
    // Example: groupList "Lehrer, Admin " with adGroup "admin" splits into "Lehrer" and " Admin ",
    // and the trimmed case-insensitive compare matches the second.
    const QStringList names = groupList.split(QLatin1Char(','));
    return std::any_of(names.begin(), names.end(), [&wanted](const QString& name) {
        return name.trimmed().compare(wanted, Qt::CaseInsensitive) == 0;
    });
}

void checkLogin(Tdmtamlo_sql& dm, OsAccount& account, const LoginHooks& hooks)
{
    Connection& db = *dm.ZConnection1;
    // Every hook is optional: an empty std::function is skipped.
    auto call = [](const std::function<void()>& hook) {
        if (hook) hook();
    };
    const QVariant simplePassword = db.scalar(QStringLiteral("Select SimplePassword from settings"));

    int directoryGroups = 0;
    try {
        directoryGroups =
            db.scalar(QStringLiteral("select count (*) as anzahl from groups g where AD_GROUP is not "
                                     "null and char_length(AD_GROUP)>0"))
                .toInt();
    } catch (const DbError&) {
        // A schema older than the directory groups: bring it up to date.
        dm.Reindex(true);
        // The retry counts without the length condition, so there a group whose AD_GROUP holds an
        // empty text also counts.
        directoryGroups = dm.ZConnection1
                              ->scalar(QStringLiteral(
                                  "select count (*) as anzahl from groups g where AD_GROUP is not null"))
                              .toInt();
    }

    // Directory recognition is tried only when at least one group names a directory group; on
    // success the rights are applied and no login dialog appears.
    if (directoryGroups > 0) {
        if (hooks.showStatus)
            hooks.showStatus(QStringLiteral("Prüfe Benutzerrechte  ber WINDOWS-Anmeldung..."));
        const bool recognised = CheckWindowsLogin(dm, account);
        call(hooks.hideStatus);
        if (recognised) {
            call(hooks.applyRights);
            return;
        }
    }

    const int superAdmins =
        dm.ZConnection1
            ->scalar(QStringLiteral("select count (*) as anzahl from readers r, groups g where "
                                    "r.usergroup = g.id and g.r_superadmin=1 and r.password is "
                                    "not null"))
            .toInt();
    // Open access only when there is neither a simple password nor a superadmin with a password.
    if (!isSet(simplePassword) && superAdmins == 0) {
        grantAllRights(dm);
        call(hooks.applyRights);
        return;
    }
    // The default user of an unrecognised workstation has not logged in: it
    // must not keep the rights everybody has before the login.
    if (dm.session.userName.isEmpty() || dm.session.userName == defaultUserName()) {
        call(hooks.showLoginDialog);
        call(hooks.activate);
    }
    // Runs on every path with whatever the session then holds: the dialog's result, or the
    // recognised reader's rights when no dialog was needed.
    call(hooks.applyRights);
}

void loginAgain(const LoginHooks& hooks)
{
    // Always in the order dialog, rights, activate; checkLogin instead activates before applying
    // the rights.
    if (hooks.showLoginDialog) hooks.showLoginDialog();
    if (hooks.applyRights) hooks.applyRights();
    if (hooks.activate) hooks.activate();
}

bool isRecoveryLogin(const QString& userName, const QString& password)
{
    const QString maintenanceUser = readAdminSetting(QStringLiteral("MaintenanceUser"), QString());
    const QString recoveryPassword = readAdminSetting(QStringLiteral("RecoveryPassword"), QString());
    // An unset maintenance user or recovery password turns the recovery login off.
    if (maintenanceUser.isEmpty() || recoveryPassword.isEmpty()) return false;
    return userName == maintenanceUser && password == recoveryPassword;
}

int countCurrentPassword(Tdmtamlo_sql& dm, const QString& userName, const QString& currentPassword)
{
    const ResultSet rows =
        dm.ZConnection1->select(QStringLiteral("Select r.username, r.id as readerid from readers r\n"
                                               "where r.username is not null AND\n"
                                               "upper(r.username)=") +
                                    kUserNameParam + QStringLiteral("\nAND r.Password=:PASSWORD"),
                                {{QStringLiteral("USERNAME"), upperName(userName)},
                                 {QStringLiteral("PASSWORD"), passwordDigest(currentPassword)}});
    // Counts the readers whose name and current password digest both match; above 1, the name is
    // given to several readers with that password.
    return rows.size();
}

bool changePassword(Tdmtamlo_sql& dm, const QString& userName, const QString& currentPassword,
                    const QString& newPassword)
{
    // Matches by upper-cased name and current digest, so a wrong current password changes nothing
    // and returns false; every reader that matches gets the new digest.
    const int changed =
        dm.ZConnection1->execute(QStringLiteral("UPDATE readers\n"
                                                "SET Password=:NEWPASSWORD\n"
                                                "where username is not null AND\n"
                                                "upper(username)=") +
                                     kUserNameParam + QStringLiteral("\nAND Password=:PASSWORD"),
                                 {{QStringLiteral("NEWPASSWORD"), passwordDigest(newPassword)},
                                  {QStringLiteral("USERNAME"), upperName(userName)},
                                  {QStringLiteral("PASSWORD"), passwordDigest(currentPassword)}});
    return changed > 0;
}

bool askAndSetPassword(Dataset* dataset, const QString& typed, const QString& field, bool askWhenEmpty)
{
    // Puts the dataset into edit mode. An empty entry with askWhenEmpty false clears the field and
    // returns false; otherwise the user must type the password again, and only a matching repeat
    // stores its digest and returns true.
    if (!dataset) return false;
    if (!dataset->isEditing()) dataset->edit();
    if (typed.isEmpty() && !askWhenEmpty) {
        dataset->setValue(field, QVariant());
        return false;
    }
    bool ok = false;
    const QString again = Dialogs::instance().inputText(
        QStringLiteral("Passwortprüfung"),
        QStringLiteral("Bitte das Passwort zur Kontrolle nochmals eingeben"), QString(), &ok, true);
    if (ok && again == typed) {
        dataset->setValue(field, passwordDigest(typed));
        return true;
    }
    // The login compares digests: the field keeps what was stored before.
    // A cancelled box counts as a differing entry.
    dataset->setValue(field, dataset->oldValue(field));
    Dialogs::instance().warning(QStringLiteral(
        "Passwort und Kontrolleingabe stimmen nicht überein. Bitte geben Sie beides erneut ein."));
    return false;
}

bool checkUniqueUsername(Tdmtamlo_sql& dm, const QString& userName, int readerId)
{
    // An empty name is always allowed. Only active readers other than readerId count, compared in
    // upper case: "lib01" for reader 7 conflicts with an active reader 9 named "LIB01", but not
    // with reader 7 itself.
    if (userName.isEmpty()) return true;
    const int others =
        dm.ZConnection1
            ->scalar(QStringLiteral("Select count (*) as anzahl from readers where upper(username) = ") +
                         kUserNameParam + QStringLiteral(" and id != :id and active=1"),
                     {{QStringLiteral("USERNAME"), upperName(userName)}, {QStringLiteral("id"), readerId}})
            .toInt();
    if (others == 0) return true;
    Dialogs::instance().showMessage(QStringLiteral("Der gewählte Benutzername ist bereits für einen anderen "
                                                   "Anwender belegt.\n\rBitte wählen Sie einen anderen "
                                                   "Benutzernamen."));
    return false;
}
