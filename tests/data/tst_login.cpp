/*
 * Tests the login logic of the data module: the password digest, the start-up check that picks
 * between no login, recognising the OS account and showing the login dialog, getUserRights and the
 * rights flags it sets, resetting administrator passwords, the recovery login from machine
 * settings, the password confirmation helper, login-name uniqueness and the OS account queries.
 * Most tests build a throwaway database through Library and seed readers, group mappings and
 * settings with direct SQL. They then close the test connection and open the data module on the
 * same file. Results are read from dm.session through rightsOf, from the scripted dialogs of
 * TestEnvironment, and from HookLog, which records in order the main-window callbacks checkLogin
 * made.
 */
#include "data/dmTamlo.h"
#include "data/login.h"
#include "data/osaccount.h"
#include "platform/Dataset.h"
#include "platform/RegistryStore.h"
#include "support/TestDatabase.h"

#include <QRandomGenerator>
#include <QtTest>

#include <grp.h>
#include <pwd.h>
#include <unistd.h>

namespace {

// Seeded groups: 1 Schüler (read), 2 Lehrer (read, rental), 3 SUPERADMIN (all),
// 4 Bibliothekar (all but super-administrate).
enum Group
{
    // The values are the seeded IDs of the groups table. They are written as USERGROUP and used as
    // the ID in setDirectoryGroup, so they must stay in step with the seed data.
    Schueler = 1,
    Lehrer = 2,
    SuperAdmin = 3,
    Bibliothekar = 4
};

// Builds the session's rights as words in one fixed order, so expected strings such as kAll and
// kLehrer must list them in that order. A Lehrer session with only the read and rental flags set
// yields "read rental", and a session with no flags yields an empty string.
QString rightsOf(const Tdmtamlo_sql& dm)
{
    QStringList r;
    if (dm.session.leserecht) r << "read";
    if (dm.session.schreibrecht) r << "write";
    if (dm.session.ausleihrecht) r << "rental";
    if (dm.session.aendernRecht) r << "edit";
    if (dm.session.adminRecht) r << "admin";
    if (dm.session.superAdminRecht) r << "superadmin";
    return r.join(' ');
}

// kAll is every flag in rightsOf order. kInvalid is the single message a refused getUserRights
// call shows.
const QString kAll = QStringLiteral("read write rental edit admin superadmin");
const QString kLehrer = QStringLiteral("read rental");
const QString kInvalid = QStringLiteral("Ungültiger Benutzername oder Passwort");

// Clears every flag so that the rights seen afterwards come only from the call under test and not
// from what open() left behind.
void setNoRights(Tdmtamlo_sql& dm)
{
    dm.session.leserecht = dm.session.schreibrecht = dm.session.ausleihrecht = dm.session.aendernRecht =
        dm.session.adminRecht = dm.session.superAdminRecht = false;
}

// A fresh database with readers added through addReader before open().
struct Library
{
    TestEnvironment env;
    TestDatabase db;
    // Members are destroyed in reverse order, so dm goes first, before the database and
    // environment it was opened on.
    std::unique_ptr<Tdmtamlo_sql> dm;

    // password: clear text (stored as its digest) or null.
    int addReader(const QString& name, const QVariant& login, const QVariant& password, int group,
                  int active = 1)
    {
        // A null password stays SQL NULL, while an empty string is stored as its digest. The
        // getUserRights rows "Leser" and "Leer" depend on that difference.
        const QVariant stored =
            password.isNull() ? QVariant() : QVariant(passwordDigest(password.toString()));
        // The returning clause gives the new reader's ID, which tests keep to compare against
        // session.userId or to read the stored password later.
        return db.conn()
            .scalar(QStringLiteral("insert into readers (LASTNAME, USERNAME, PASSWORD, USERGROUP, ACTIVE) "
                                   "values (:N, :U, :P, :G, :A) returning ID"),
                    {{"N", name}, {"U", login}, {"P", stored}, {"G", group}, {"A", active}})
            .toInt();
    }
    // Maps a group ID to a directory group name. Once any group has a mapping, the start-up check
    // tries to recognise the OS account.
    void setDirectoryGroup(int group, const QString& adGroup)
    {
        db.conn().execute(QStringLiteral("update groups set AD_GROUP = :A where ID = :ID"),
                          {{"A", adGroup}, {"ID", group}});
    }
    // The statement has no where clause, so it sets the installation password on every settings
    // row.
    void setSimplePassword(const QString& clear)
    {
        db.conn().execute(QStringLiteral("update settings set SIMPLEPASSWORD = :P"),
                          {{"P", passwordDigest(clear)}});
    }
    // The test connection is closed before the data module opens the same file. All seeding
    // through db.conn() must therefore happen before open(), and later reads go through
    // dm->ZConnection1.
    void open()
    {
        db.conn().close();
        dm = std::make_unique<Tdmtamlo_sql>();
        const QString path = db.path();
        // The data module asks this hook where its database is. Returning true with the embedded
        // type and the test file's path skips any configured server.
        dm->readServerData = [path](TDBServerData& d) {
            d.Servertype = QStringLiteral("embedded");
            d.DBName = path;
            return true;
        };
        dm->DataModuleCreate();
        // If the data module ended start-up, the failure prints the dialogs it showed, which
        // usually say why.
        QVERIFY2(!dm->fTermination, qPrintable(env.dialogs().messages().join('|')));
        // Clears start-up messages so that message checks in the test see only what the call under
        // test showed.
        env.dialogs().clear();
    }
    // Reads through the data module's connection, because the test connection is closed by then.
    QVariant storedPassword(int readerId)
    {
        return dm->ZConnection1->scalar(QStringLiteral("select PASSWORD from readers where ID = :ID"),
                                        {{"ID", readerId}});
    }
};

// Records what checkLogin asked of the main window.
struct HookLog
{
    // Each hook appends one entry in call order. showStatus stores its text after a "status:"
    // prefix, so the status text itself is compared.
    QStringList calls;
    LoginHooks hooks()
    {
        LoginHooks h;
        h.applyRights = [this] { calls << "applyRights"; };
        h.activate = [this] { calls << "activate"; };
        h.showStatus = [this](const QString& text) { calls << "status:" + text; };
        h.hideStatus = [this] { calls << "hideStatus"; };
        h.showLoginDialog = [this] { calls << "dialog"; };
        return h;
    }
};

// Writes a machine-scope setting under the base key and syncs it, so that isRecoveryLogin reads it
// at once. The QVERIFY checks return only from this helper.
void writeMachineSetting(const QString& name, const QString& value)
{
    RegistryStore machine(RegistryStore::Scope::Machine);
    QVERIFY(machine.writeString(RegistryStore::baseKey(), name, value));
    QVERIFY(machine.sync());
}

} // namespace

class TestLogin : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // The expected digests are fixed hex literals rather than values computed here, so any change
    // in how text is encoded before hashing changes the result and fails a row.
    void passwordDigest_data()
    {
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("digest");
        QTest::newRow("empty") << QString() << "d41d8cd98f00b204e9800998ecf8427e";
        QTest::newRow("ascii") << "abc"
                               << "900150983cd24fb0d6963f7d28e17f72";
        // Stored databases hashed 7-bit ASCII: an umlaut became "?".
        QTest::newRow("umlaut") << QStringLiteral("Müller") << "9af2ba3aade015f131b21d0f8e094cae";
        // A character outside the BMP is two UTF-16 units, but the row expects it to become a
        // single "?", not two.
        QTest::newRow("character outside the BMP is one ?")
            << QStringLiteral("\U0001F600") << "d1457b72c3fb323a2671125aef3eab5d";
    }
    void passwordDigest()
    {
        QFETCH(QString, password);
        QFETCH(QString, digest);
        // The slot is itself named passwordDigest, so the free function must be named with :: or
        // the member would hide it.
        QCOMPARE(::passwordDigest(password), digest);
    }

    // --- the start-up check ---

    void freshDatabaseNeedsNoLogin()
    {
        // Neither reader has a password and there is no installation password, so no login is
        // required.
        Library lib;
        lib.addReader("Leser", "leser", QVariant(), Schueler);
        lib.addReader("Admin ohne Passwort", "admin", QVariant(), SuperAdmin);
        lib.open();
        setNoRights(*lib.dm);
        // Inside this class an unqualified checkLogin would find the slot of that name, which is
        // why the free function is called as ::checkLogin.
        HookLog log;
        FixedOsAccount os;
        ::checkLogin(*lib.dm, os, log.hooks());
        // With nothing to protect, checkLogin only applies rights, grants all of them and shows
        // neither status nor dialog.
        QCOMPARE(log.calls, QStringList{"applyRights"});
        QCOMPARE(rightsOf(*lib.dm), kAll);
        QVERIFY(lib.env.dialogs().messages().isEmpty());
    }

    // The rows show the expected order of decisions. An administrator password or an installation
    // password makes a login necessary. Without any directory group mapping, the dialog follows
    // directly. With a mapping, a status is shown and the OS account is tried, first as a reader's
    // login name and then through its groups. If both fail, or the groups cannot be read, the
    // session becomes "default" and the dialog follows.
    void checkLogin_data()
    {
        QTest::addColumn<bool>("simplePassword");
        QTest::addColumn<bool>("adminPassword");
        QTest::addColumn<QString>("adGroupOfLehrer"); // AD_GROUP of the group Lehrer
        QTest::addColumn<QString>("osUser");
        QTest::addColumn<QString>("osGroups");
        QTest::addColumn<bool>("groupsReadable");
        QTest::addColumn<QStringList>("calls");
        QTest::addColumn<QString>("rights"); // empty: not checked (the dialog decides)
        QTest::addColumn<QString>("username");

        const QString status = QStringLiteral("status:Prüfe Benutzerrechte  ber WINDOWS-Anmeldung...");
        // The dialog hook runs first, then the window is activated, then rights are applied.
        const QStringList dialog{"dialog", "activate", "applyRights"};
        // Without any directory group mapping, no status is shown and the dialog comes directly.
        QTest::newRow("administrator with password") << false << true << QString() << "lehrer1" << QString()
                                                     << true << dialog << QString() << QString();
        // The installation password alone makes a login necessary, even though no reader has a
        // password.
        QTest::newRow("installation password only")
            << true << false << QString() << "x" << QString() << true << dialog << QString() << QString();
        // The mapping "irgendeine" matches none of the account's groups and serves only to start
        // the account check. The OS user "Lehrer1" matches the teacher's login name, so that
        // reader's rights apply and the session name is upper-cased.
        QTest::newRow("OS user is a login name")
            << false << true << "irgendeine"
            << "Lehrer1"
            << "users" << true << QStringList{status, "hideStatus", "applyRights"} << kLehrer << "LEHRER1";
        // A group match gives the group's rights and the fixed session name "AD-USER". The match
        // is whole-name and case-insensitive.
        QTest::newRow("directory group lehrer")
            << false << true << "lehrer"
            << "mmuster" << QStringLiteral("Lehrer,Domänen-Benutzer") << true
            << QStringList{status, "hideStatus", "applyRights"} << kLehrer << "AD-USER";
        // No login name or group matches, so the status is hidden, the session is named "default"
        // and the dialog follows.
        QTest::newRow("unrecognised workstation logs in")
            << false << true << "lehrer"
            << "gast"
            << "users,audio" << true << (QStringList{status, "hideStatus"} + dialog) << QString()
            << "default";
        // The account's groups would match, but they cannot be read, so this row behaves like an
        // unrecognised workstation.
        QTest::newRow("directory not reachable")
            << false << true << "lehrer"
            << "mmuster"
            << "Lehrer" << false << (QStringList{status, "hideStatus"} + dialog) << QString() << "default";
        // With no password anywhere, all rights are granted even though the account matched
        // nothing. The session is still named "default".
        QTest::newRow("no passwords but directory groups: all rights")
            << false << false << "lehrer"
            << "gast"
            << "users" << true << QStringList{status, "hideStatus", "applyRights"} << kAll << "default";
    }
    void checkLogin()
    {
        QFETCH(bool, simplePassword);
        QFETCH(bool, adminPassword);
        QFETCH(QString, adGroupOfLehrer);
        QFETCH(QString, osUser);
        QFETCH(QString, osGroups);
        QFETCH(bool, groupsReadable);
        QFETCH(QStringList, calls);
        QFETCH(QString, rights);
        QFETCH(QString, username);

        Library lib;
        // Only the administrator's password varies by row. The teacher always has one, so that
        // rows without an administrator password test the installation password or directory
        // rules.
        lib.addReader("Admin", "Admin", adminPassword ? QVariant("geheim") : QVariant(), SuperAdmin);
        const int teacher = lib.addReader("Lehrerin", "Lehrer1", "lehrerpw", Lehrer);
        if (simplePassword) lib.setSimplePassword("schule");
        if (!adGroupOfLehrer.isEmpty()) lib.setDirectoryGroup(Lehrer, adGroupOfLehrer);
        lib.open();

        FixedOsAccount os;
        os.user = osUser;
        os.groups = osGroups;
        os.groupsReadable = groupsReadable;
        HookLog log;
        ::checkLogin(*lib.dm, os, log.hooks());
        QCOMPARE(log.calls, calls);
        if (!rights.isEmpty()) QCOMPARE(rightsOf(*lib.dm), rights);
        QCOMPARE(lib.dm->session.userName, username);
        // Only recognition by login name ties the session to a reader. Group matches, "default"
        // and rows that leave it to the dialog all expect userId 0.
        if (username == "LEHRER1")
            QCOMPARE(lib.dm->session.userId, teacher);
        else
            QCOMPARE(lib.dm->session.userId, 0);
        // The hooks stand in for the main window, so no row may show a message box.
        QVERIFY2(lib.env.dialogs().messages().isEmpty(), qPrintable(lib.env.dialogs().messages().join('|')));
    }

    // Groups 2 and 4 both match the account, case-insensitively for "Buecherei-Team". The expected
    // rights are group 4's alone, which lack only superadmin, not a union of the two groups. Group
    // 1's mapping matches nothing and adds nothing.
    void lastMatchingDirectoryGroupWins()
    {
        Library lib;
        lib.addReader("Admin", "Admin", "geheim", SuperAdmin);
        lib.setDirectoryGroup(Lehrer, "lehrer");
        lib.setDirectoryGroup(Bibliothekar, "BUECHEREI-TEAM");
        lib.setDirectoryGroup(Schueler, "schueler"); // not among the account's groups
        lib.open();
        FixedOsAccount os;
        os.user = "mmuster";
        os.groups = "Lehrer,Buecherei-Team";
        QVERIFY(CheckWindowsLogin(*lib.dm, os));
        QCOMPARE(rightsOf(*lib.dm), QStringLiteral("read write rental edit admin"));
    }

    // A directory group is one whole name of the account's list, in any case.
    void directoryGroupMatch_data()
    {
        QTest::addColumn<QString>("adGroup");
        QTest::addColumn<QString>("osGroups");
        QTest::addColumn<bool>("recognised");
        QTest::newRow("name inside another group's name") << "admin"
                                                          << "nichtadmin-gaeste" << false;
        QTest::newRow("inside a later group's name") << "admin"
                                                     << "users,nichtadmin-gaeste" << false;
        QTest::newRow("beginning of a group's name") << "admin"
                                                     << "admins,users" << false;
        QTest::newRow("beginning of the list") << "lehrer"
                                               << "lehrer-team,users" << false;
        QTest::newRow("longer than every group") << "lehrer-team"
                                                 << "lehrer" << false;
        QTest::newRow("across a comma") << "lehrer,users"
                                        << "lehrer,users" << false;
        QTest::newRow("no groups at all") << "lehrer"
                                          << "" << false;
        QTest::newRow("whole name, other case")
            << "lehrer" << QStringLiteral("Lehrer,Domänen-Benutzer") << true;
        QTest::newRow("second name, umlauts in another case")
            << QStringLiteral("domänen-benutzer") << QStringLiteral("Lehrer,DOMÄNEN-BENUTZER") << true;
        // Blanks inside a group name are part of the name.
        QTest::newRow("name with a blank")
            << QStringLiteral("Domänen Benutzer") << QStringLiteral("users,Domänen Benutzer") << true;
        // A blank after the comma is not part of the following name.
        QTest::newRow("blank after the comma") << "Lehrer"
                                               << "users, lehrer" << true;
        QTest::newRow("the only group") << "admin"
                                        << "Admin" << true;
    }
    // Checks recognition through CheckWindowsLogin and through isInDirectoryGroup directly, so the
    // two have to agree on every row.
    void directoryGroupMatch()
    {
        QFETCH(QString, adGroup);
        QFETCH(QString, osGroups);
        QFETCH(bool, recognised);
        Library lib;
        lib.addReader("Admin", "Admin", "geheim", SuperAdmin);
        lib.setDirectoryGroup(Lehrer, adGroup);
        lib.open();
        setNoRights(*lib.dm);
        FixedOsAccount os;
        os.user = "mmuster";
        os.groups = osGroups;
        QCOMPARE(CheckWindowsLogin(*lib.dm, os), recognised);
        // setNoRights cleared the flags, so an unrecognised account must leave them all unset. A
        // match must set exactly group 2's rights.
        QCOMPARE(rightsOf(*lib.dm), recognised ? kLehrer : QString());
        QCOMPARE(isInDirectoryGroup(osGroups, adGroup), recognised);
    }

    // Drops the AD_GROUP column before the data module opens. By the time checkLogin has returned,
    // the column has to exist again, and an empty database still needs no login.
    void schemaWithoutDirectoryGroupsIsUpdated()
    {
        Library lib;
        lib.db.conn().execute(QStringLiteral("alter table GROUPS drop AD_GROUP"));
        lib.open();
        setNoRights(*lib.dm);
        HookLog log;
        FixedOsAccount os;
        ::checkLogin(*lib.dm, os, log.hooks());
        // Counts the column in the database's system catalogue. The count must be exactly 1, not 0
        // or a duplicate.
        const int column = lib.dm->ZConnection1
                               ->scalar(QStringLiteral("select count(*) from rdb$relation_fields where "
                                                       "rdb$relation_name = 'GROUPS' and rdb$field_name = "
                                                       "'AD_GROUP'"))
                               .toInt();
        QCOMPARE(column, 1);
        QCOMPARE(log.calls, QStringList{"applyRights"});
        QCOMPARE(rightsOf(*lib.dm), kAll);
    }

    // --- getUserRights ---

    void getUserRights_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("password");
        QTest::addColumn<bool>("validate");
        QTest::addColumn<bool>("result");
        QTest::addColumn<QString>("username"); // after the call
        QTest::addColumn<QString>("rights");

        const QString none;
        QTest::newRow("right password") << "Bib"
                                        << "geheim" << true << true << "BIB"
                                        << "read write rental edit admin";
        QTest::newRow("login name in lower case") << "bib"
                                                  << "geheim" << true << true << "BIB"
                                                  << "read write rental edit admin";
        QTest::newRow("wrong password") << "Bib"
                                        << "falsch" << true << false << none << none;
        // With the password check off, a wrong password still logs in as the named reader.
        QTest::newRow("password not checked") << "Bib"
                                              << "falsch" << false << true << "BIB"
                                              << "read write rental edit admin";
        QTest::newRow("unknown name") << "niemand"
                                      << "geheim" << true << false << none << none;
        // A reader whose password is NULL cannot log in with an empty password. Only an empty
        // password stored as its digest matches one.
        QTest::newRow("empty password of a reader without one") << "Leser"
                                                                << "" << true << false << none << none;
        QTest::newRow("empty password stored as its digest") << "Leer"
                                                             << "" << true << true << "LEER" << kLehrer;
        // These rows expect quotes in the name or password to be taken as literal text, so none of
        // them may find a reader.
        QTest::newRow("injection in the name") << "x' or '1'='1"
                                               << "geheim" << true << false << none << none;
        QTest::newRow("injection after a real name") << "Bib' or '1'='1"
                                                     << "x" << true << false << none << none;
        QTest::newRow("injection in the password") << "Bib"
                                                   << "x' or '1'='1" << true << false << none << none;
        // An 80-character name must fail with only the usual message and no other error shown.
        QTest::newRow("name longer than the column")
            << QString(80, 'B') << "geheim" << true << false << none << none;
    }
    void getUserRights()
    {
        QFETCH(QString, name);
        QFETCH(QString, password);
        QFETCH(bool, validate);
        QFETCH(bool, result);
        QFETCH(QString, username);
        QFETCH(QString, rights);

        Library lib;
        const int bib = lib.addReader("Bibliothekarin", "Bib", "geheim", Bibliothekar);
        lib.addReader("Leser", "Leser", QVariant(), Schueler);
        lib.addReader("Leer", "Leer", "", Lehrer);
        lib.open();
        setNoRights(*lib.dm);
        // A null group name makes this a plain login by name and password.
        QCOMPARE(lib.dm->getUserRights(name, password, validate, QString()), result);
        QCOMPARE(lib.dm->session.userName, username);
        QCOMPARE(rightsOf(*lib.dm), rights);
        if (result && username == "BIB") QCOMPARE(lib.dm->session.userId, bib);
        // Every refusal shows exactly one kInvalid, and a success shows nothing.
        QCOMPARE(lib.env.dialogs().messages(), result ? QStringList() : QStringList{kInvalid});
    }

    // A password on a reader without administrator rights does not protect the system. Any name
    // and password are accepted with all rights and without a message.
    void noAdministratorPasswordGrantsAllRights()
    {
        Library lib;
        lib.addReader("Lehrerin", "Lehrer1", "lehrerpw", Lehrer); // a password, but no administrator
        lib.open();
        setNoRights(*lib.dm);
        QVERIFY(lib.dm->getUserRights("niemand", "x", true, QString()));
        QCOMPARE(rightsOf(*lib.dm), kAll);
        QVERIFY(lib.env.dialogs().messages().isEmpty());
    }

    // The two login names differ only in case, so the case-insensitive lookup finds two readers.
    // The call refuses, first with the duplicate warning and then with kInvalid, and sets no
    // rights.
    void duplicateLoginNameIsRefused()
    {
        Library lib;
        lib.addReader("Admin", "Admin", "geheim", SuperAdmin);
        lib.addReader("Anna A", "anna", "pw", Lehrer);
        lib.addReader("Anna B", "ANNA", "pw", Bibliothekar);
        lib.open();
        setNoRights(*lib.dm);
        QVERIFY(!lib.dm->getUserRights("Anna", "pw", true, QString()));
        QCOMPARE(lib.env.dialogs().messages(),
                 (QStringList{"Dieser Username ist mehrfach vergeben. Bitte Daten prüfen und bereinigen.",
                              kInvalid}));
        QCOMPARE(rightsOf(*lib.dm), QString());
    }

    // Name and password are null and unchecked, and "lehrer" selects group 2, although no
    // directory group is configured here. The session takes the group's rights, the name "AD-USER"
    // and userId 0, because no reader is involved.
    void groupRights()
    {
        Library lib;
        lib.addReader("Admin", "Admin", "geheim", SuperAdmin);
        lib.open();
        setNoRights(*lib.dm);
        QVERIFY(lib.dm->getUserRights(QString(), QString(), false, "lehrer"));
        QCOMPARE(rightsOf(*lib.dm), kLehrer);
        QCOMPARE(lib.dm->session.userName, QStringLiteral("AD-USER"));
        QCOMPARE(lib.dm->session.userId, 0);
    }

    // The Admin and Bibliothekar readers lose their passwords and become NULL. The teacher keeps
    // the digest, and the installation password is cleared as well.
    void resetAdminPasswords()
    {
        Library lib;
        const int admin = lib.addReader("Admin", "Admin", "geheim", SuperAdmin);
        const int bib = lib.addReader("Bibliothekarin", "Bib", "geheim", Bibliothekar);
        const int teacher = lib.addReader("Lehrerin", "Lehrer1", "lehrerpw", Lehrer);
        lib.setSimplePassword("schule");
        lib.open();
        QVERIFY(lib.dm->ResetAdminPasswords());
        QVERIFY(lib.storedPassword(admin).isNull());
        QVERIFY(lib.storedPassword(bib).isNull());
        QCOMPARE(lib.storedPassword(teacher).toString(), ::passwordDigest("lehrerpw"));
        QVERIFY(lib.dm->ZConnection1->scalar("select SIMPLEPASSWORD from settings").isNull());
    }

    // --- recovery settings ---

    void recoveryLogin_data()
    {
        QTest::addColumn<QString>("maintenanceUser");
        QTest::addColumn<QString>("recoveryPassword");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("password");
        QTest::addColumn<bool>("recovery");
        QTest::newRow("both match") << "Wartung"
                                    << "Kennwrt"
                                    << "Wartung"
                                    << "Kennwrt" << true;
        QTest::newRow("name case differs") << "Wartung"
                                           << "Kennwrt"
                                           << "wartung"
                                           << "Kennwrt" << false;
        QTest::newRow("password case differs") << "Wartung"
                                               << "Kennwrt"
                                               << "Wartung"
                                               << "kennwrt" << false;
        QTest::newRow("not configured, empty entries") << ""
                                                       << ""
                                                       << ""
                                                       << "" << false;
        QTest::newRow("no password configured") << "Wartung"
                                                << ""
                                                << "Wartung"
                                                << "" << false;
        QTest::newRow("no name configured") << ""
                                            << "Kennwrt"
                                            << ""
                                            << "Kennwrt" << false;
    }
    void recoveryLogin()
    {
        QFETCH(QString, maintenanceUser);
        QFETCH(QString, recoveryPassword);
        QFETCH(QString, name);
        QFETCH(QString, password);
        QFETCH(bool, recovery);
        // Each row creates its own environment before writing. The rows that leave a setting
        // unconfigured expect no value from earlier rows to remain.
        TestEnvironment env;
        if (!maintenanceUser.isEmpty()) writeMachineSetting("MaintenanceUser", maintenanceUser);
        if (!recoveryPassword.isEmpty()) writeMachineSetting("RecoveryPassword", recoveryPassword);
        QCOMPARE(isRecoveryLogin(name, password), recovery);
    }

    // --- password fields of the readers and settings windows ---

    void askAndSetPassword_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("again"); // "<cancel>": the box is cancelled
        QTest::addColumn<bool>("askWhenEmpty");
        QTest::addColumn<bool>("stored");
        QTest::addColumn<QVariant>("password"); // the column after posting
        QTest::addColumn<QStringList>("messages");

        // This is the row's current digest. Every refused row expects it back after posting, so on
        // refusal the helper must restore the field, which held the typed clear text, to the old
        // value.
        const QVariant before = ::passwordDigest("alt");
        const QString differ =
            "Passwort und Kontrolleingabe stimmen nicht überein. Bitte geben Sie beides erneut ein.";
        QTest::newRow("confirmed") << "neu123"
                                   << "neu123" << true << true << QVariant(::passwordDigest("neu123"))
                                   << QStringList();
        QTest::newRow("entries differ") << "neu123"
                                        << "neu124" << true << false << before << QStringList{differ};
        // Cancelling the box counts as a mismatch and shows the same message.
        QTest::newRow("box cancelled") << "neu123"
                                       << "<cancel>" << true << false << before << QStringList{differ};
        // An empty password that is confirmed is stored as its digest, not as NULL.
        QTest::newRow("empty confirmed")
            << ""
            << "" << true << true << QVariant(::passwordDigest("")) << QStringList();
        // With askWhenEmpty false, an empty entry asks nothing and returns false, yet the column
        // ends up NULL.
        QTest::newRow("installation password emptied") << ""
                                                       << "" << false << false << QVariant() << QStringList();
    }
    void askAndSetPassword()
    {
        QFETCH(QString, typed);
        QFETCH(QString, again);
        QFETCH(bool, askWhenEmpty);
        QFETCH(bool, stored);
        QFETCH(QVariant, password);
        QFETCH(QStringList, messages);

        TestEnvironment env;
        TestDatabase db;
        const int id = db.conn()
                           .scalar("insert into readers (LASTNAME, USERNAME, PASSWORD) values ('L', 'l', :P) "
                                   "returning ID",
                                   {{"P", ::passwordDigest("alt")}})
                           .toInt();
        Dataset readers(&db.conn());
        readers.setSQL("select * from readers where ID = :ID");
        readers.setParam("ID", id);
        readers.setUpdateTable("READERS");
        readers.open();
        readers.edit();
        readers.setValue("PASSWORD", typed); // what the bound field holds while typing
        // The box is shown unless the entry is empty and askWhenEmpty is false. The same condition
        // decides whether an answer is queued.
        const bool asks = !(typed.isEmpty() && !askWhenEmpty);
        if (asks) {
            if (again == "<cancel>")
                env.dialogs().queueInput(QString(), false);
            else
                env.dialogs().queueInput(again);
        }
        QCOMPARE(::askAndSetPassword(&readers, typed, "PASSWORD", askWhenEmpty), stored);
        // The post must succeed in every row, so a refusal leaves the record valid rather than
        // rejected.
        QVERIFY(readers.post());
        const QVariant column = db.conn().scalar("select PASSWORD from readers where ID = :ID", {{"ID", id}});
        QCOMPARE(column.isNull(), password.isNull());
        if (!password.isNull()) QCOMPARE(column.toString(), password.toString());
        QCOMPARE(env.dialogs().messages(), messages);
        // Each queued answer must be consumed, so the box is shown exactly when asks is true.
        QVERIFY(env.dialogs().allAnswersUsed());
        if (asks) {
            // When asked, the first logged dialog must be the confirmation box with this caption
            // and text.
            const auto& entry = env.dialogs().log().first();
            QCOMPARE(entry.caption, QStringLiteral("Passwortprüfung"));
            QCOMPARE(entry.text, QStringLiteral("Bitte das Passwort zur Kontrolle nochmals eingeben"));
        }
    }

    // id 0 stands for a new record. Otherwise the check excludes the record with that id, so a
    // reader keeping its own name is accepted.
    void uniqueUsername_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("ownRecord"); // checking the record that holds the name
        QTest::addColumn<bool>("newRecord");
        QTest::addColumn<bool>("unique");
        QTest::newRow("name of another active reader") << "Anna" << false << false << false;
        QTest::newRow("other case") << "ANNA" << false << false << false;
        QTest::newRow("new reader with a taken name") << "anna" << false << true << false;
        QTest::newRow("own name") << "anna" << true << false << true;
        // Only active readers count, so a name held only by the inactive Bert is free.
        QTest::newRow("only an inactive reader has it") << "bert" << false << false << true;
        QTest::newRow("free name") << "clara" << false << true << true;
        QTest::newRow("injection") << "x' or '1'='1" << false << true << true;
        // An empty name is always accepted, even though no reader has one.
        QTest::newRow("empty") << "" << false << false << true;
    }
    void uniqueUsername()
    {
        QFETCH(QString, typed);
        QFETCH(bool, ownRecord);
        QFETCH(bool, newRecord);
        QFETCH(bool, unique);
        Library lib;
        const int anna = lib.addReader("Anna", "anna", QVariant(), Lehrer);
        lib.addReader("Bert", "bert", QVariant(), Lehrer, 0);
        const int other = lib.addReader("Carl", "carl", QVariant(), Lehrer);
        lib.open();
        // Rows that are neither new nor own check from Carl's record, so Anna's name counts as
        // another reader's.
        const int id = newRecord ? 0 : ownRecord ? anna : other;
        QCOMPARE(checkUniqueUsername(*lib.dm, typed, id), unique);
        // The refusal message contains "\n\r" in that order, and the comparison depends on it.
        QCOMPARE(lib.env.dialogs().messages(),
                 unique ? QStringList()
                        : QStringList{"Der gewählte Benutzername ist bereits für einen anderen Anwender "
                                      "belegt.\n\rBitte wählen Sie einen anderen Benutzernamen."});
    }

    // --- the OS account ---

    void administrator_data()
    {
        QTest::addColumn<uint>("uid");
        QTest::addColumn<QStringList>("groups");
        QTest::addColumn<bool>("administrator");
        // uid 0 is an administrator whatever its groups.
        QTest::newRow("root") << 0u << QStringList{"root"} << true;
        QTest::newRow("sudo") << 1000u << QStringList{"users", "sudo"} << true;
        QTest::newRow("wheel") << 1000u << QStringList{"wheel"} << true;
        QTest::newRow("admin") << 1000u << QStringList{"admin"} << true;
        // Only whole group names count, so "sudoers-light" and "adm" do not make an administrator.
        QTest::newRow("ordinary user") << 1000u << QStringList{"users", "sudoers-light", "adm"} << false;
    }
    void administrator()
    {
        QFETCH(uint, uid);
        QFETCH(QStringList, groups);
        QFETCH(bool, administrator);
        QCOMPARE(OsAccount::isAdministrator(uid, groups), administrator);
    }

    // Compares the account with the system's own records for the running user. The primary group
    // must appear in the comma list, and removeDuplicates must remove none, so the list holds each
    // group once.
    void systemAccountNamesItsGroups()
    {
        SystemOsAccount account;
        const passwd* pw = getpwuid(getuid());
        QVERIFY(pw);
        QCOMPARE(account.userName(), QString::fromLocal8Bit(pw->pw_name));
        bool ok = false;
        QStringList groups = account.groupNames(&ok).split(',');
        QVERIFY(ok);
        const group* primary = getgrgid(pw->pw_gid);
        QVERIFY(primary);
        QVERIFY2(groups.contains(QString::fromLocal8Bit(primary->gr_name)), qPrintable(groups.join(',')));
        QCOMPARE(groups.removeDuplicates(), 0);
        // An empty password never counts as the account's own; a wrong one is
        // refused by PAM.
        QVERIFY(!account.checkPassword(QString()));
        // A random number in the text keeps it from being the account's real password by chance.
        QVERIFY(!account.checkPassword(
            QStringLiteral("kein-Kennwort-%1").arg(QRandomGenerator::global()->generate())));
    }
};

// No widgets are used here, so the test runs without a GUI application.
QTEST_GUILESS_MAIN(TestLogin)
#include "tst_login.moc"
