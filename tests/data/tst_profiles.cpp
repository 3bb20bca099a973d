#include "data/dmTamlo.h"
#include "data/netprobe.h"
#include "data/profiles.h"
#include "platform/ErrorLog.h"
#include "platform/Paths.h"
#include "platform/RegistryStore.h"
#include "platform/Shell.h"
#include "support/TestDatabase.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QSettings>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QtTest>
#include <grp.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Row marker meaning no fake selector window is installed, so ReadServerData must decide without
// asking and the selector count must stay at zero.
const QString kNoWindow = QStringLiteral("<no window>");
// Answer that makes the fake window act as closed: fSelectDB stays 0 and the selector returns
// false.
const QString kClosed = QStringLiteral("<closed>");

// Profiles as an administrator writes them by hand.
const char* kTwoProfiles =
    "[Software\\Orvik\\Tamlo\\A]\nservertype=embedded\nDBName=/db/a.fdb\n"
    "[Software\\Orvik\\Tamlo\\B]\nservertype=network\nhostname=srv\nAlias=bib_b\nPort=3051\n";

// Gives an empty array when the file cannot be opened, so a missing file and an empty one compare
// equal; tests use it to compare contents byte for byte before and after a call.
QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void writeFile(const QString& path, const QByteArray& content)
{
    // Creates the parent folders first, because the environment's user and machine files may sit
    // in folders that do not exist yet.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    // A failed QVERIFY returns from this helper only; the calling test is already marked failed
    // but keeps running.
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(content);
}

// Uses the path RegistryStore computes, so the tests write exactly the file the code under test
// reads.
QString userFile()
{
    return RegistryStore::filePath(RegistryStore::Scope::User);
}

QString machineFile()
{
    return RegistryStore::filePath(RegistryStore::Scope::Machine);
}

// Mode and group of a file as stat reports them; the default value {-1, 0} is what accessOf
// returns for a missing file.
struct FileAccess
{
    int mode = -1; // permission bits, -1 when the file is missing
    gid_t group = 0;
};

FileAccess accessOf(const QString& path)
{
    struct stat st;
    // On any stat failure the default FileAccess comes back, so mode is -1.
    if (::stat(QFile::encodeName(path).constData(), &st) != 0) return {};
    // Masking with 07777 keeps the permission, setuid, setgid and sticky bits and drops the
    // file-type bits, so the result compares directly with literals such as 0640.
    return {int(st.st_mode & 07777), st.st_gid};
}

// The group a new machine file gets: the library's group, else the writer's.
gid_t newMachineFileGroup()
{
    // The group name goes through toLocal8Bit because getgrnam takes a C string; when no such
    // group exists the process's effective group is expected instead.
    const QByteArray name = RegistryStore::machineGroup().toLocal8Bit();
    const struct group* g = ::getgrnam(name.constData());
    return g ? g->gr_gid : ::getegid();
}

// A port on 127.0.0.1 that nobody listens on.
int closedPort()
{
    QTcpServer server;
    // Port 0 lets the system pick a free port; once the server is closed, nobody listens there and
    // a connection to it is refused.
    server.listen(QHostAddress::LocalHost, 0);
    const int port = server.serverPort();
    server.close();
    return port;
}

// An executable file standing in for a program.
QString fakeProgram(const QString& dir, const QString& name)
{
    // Writes a shell script that exits 0 and gives it owner-only read, write and execute bits, so
    // executable checks on it succeed without doing anything.
    const QString path = dir + QLatin1Char('/') + name;
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write("#!/bin/sh\nexit 0\n");
    f.close();
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return path;
}

} // namespace

// Qt Test class: each private slot is one test. A slot whose name ends in _data supplies the rows
// for the slot of the same name, and init and cleanup run around every row.
class TestProfiles : public QObject
{
    Q_OBJECT

    std::unique_ptr<TestEnvironment> env;
    // Data module handed to ReadServerData and testAndSaveDBParams; tests set its arguments and
    // serverData.ProfileName and inspect ZConnection1 through it.
    std::unique_ptr<Tdmtamlo_sql> dm;
    // Counts how often the fake window ran; init resets it, so each row starts at zero.
    int selectorCalls = 0;

    // Scripted dialogs of the current environment; only usable while env is set, i.e. between init
    // and cleanup.
    ScriptedDialogs& dialogs() { return env->dialogs(); }
    // Makes ReadServerData's window answer: a profile name, "" (started with
    // an empty list) or kClosed.
    void fakeWindow(const QString& answer)
    {
        // The lambda captures answer by value and this by pointer. It sets fSelectDB to 0 first,
        // so a closed window leaves it at 0; any other answer, including an empty one, sets it to
        // 1 and becomes the chosen profile name.
        setProfileSelector([this, answer](Tdmtamlo_sql& module, QString& chosen) {
            ++selectorCalls;
            module.fSelectDB = 0;
            if (answer == kClosed) return false;
            module.fSelectDB = 1;
            chosen = answer;
            return true;
        });
    }

private Q_SLOTS:
    void init()
    {
        // Every row gets a new environment and data module, and both hooks are cleared so a fake
        // window or admin program from an earlier row cannot leak in.
        env = std::make_unique<TestEnvironment>();
        dm = std::make_unique<Tdmtamlo_sql>();
        selectorCalls = 0;
        setProfileSelector(nullptr);
        setAdminSaveProgram({});
    }

    void cleanup()
    {
        // Fails with all unscripted dialog texts joined by '|'. This runs before the module and
        // environment are destroyed, because dialogs() needs env.
        QVERIFY2(dialogs().unexpected().isEmpty(), qPrintable(dialogs().unexpected().join(QLatin1Char('|'))));
        // The module is destroyed before the environment, and the hooks are cleared before the
        // environment goes too.
        dm.reset();
        setProfileSelector(nullptr);
        setAdminSaveProgram({});
        env.reset();
    }

    // --- the registry stand-in ---

    void registryNamesAreCaseInsensitive()
    {
        // Case-insensitivity across writes, reads and slash styles.
        RegistryStore reg(RegistryStore::Scope::User);
        const QString key = QStringLiteral("Software\\Orvik\\Tamlo\\Schüler");
        QVERIFY(reg.writeString(key, QStringLiteral("Hostname"), QStringLiteral("alt")));
        // Same key in another case and with forward slashes, and the value name in another case:
        // this must overwrite the first value, so the later "neu" wins.
        QVERIFY(reg.writeString(QStringLiteral("software/orvik/tamlo/SCHÜLER"), QStringLiteral("hostname"),
                                QStringLiteral("neu")));
        QVERIFY(reg.writeInteger(key, QStringLiteral("Port"), 3051));

        // A second store reads the file again, so the checks see what was persisted, not cached
        // state.
        RegistryStore again(RegistryStore::Scope::User);
        QCOMPARE(again.readString(key, QStringLiteral("HOSTNAME")), QStringLiteral("neu"));
        bool ok = false;
        QCOMPARE(again.readInteger(key, QStringLiteral("port"), &ok), 3051);
        QVERIFY(ok);
        // The sub-key keeps the spelling of its first write, "Schüler", even though it was later
        // written as "SCHÜLER".
        QCOMPARE(again.subKeys(QStringLiteral("Software/Orvik/Tamlo")),
                 QStringList{QStringLiteral("Schüler")});
        QSettings raw(userFile(), QSettings::IniFormat);
        // The raw file must hold exactly two keys, hostname and Port; a case-sensitive store would
        // have left both Hostname and hostname.
        QCOMPARE(raw.allKeys().size(), 2); // one hostname, not two
    }

    void registryKeepsEmptyKeysAndDeletesTrees()
    {
        RegistryStore reg(RegistryStore::Scope::User);
        // A key with no values must survive a reopen, so the store has to record empty keys in the
        // file.
        QVERIFY(reg.createKey(QStringLiteral("Software/Orvik/Tamlo/Leer")));
        QVERIFY(reg.writeString(QStringLiteral("Software/Orvik/Tamlo/Voll/Unter"), QStringLiteral("x"),
                                QStringLiteral("1")));
        {
            RegistryStore again(RegistryStore::Scope::User);
            QVERIFY(again.keyExists(QStringLiteral("Software/Orvik/Tamlo/Leer")));
            QCOMPARE(again.subKeys(QStringLiteral("Software/Orvik/Tamlo")),
                     (QStringList{QStringLiteral("Leer"), QStringLiteral("Voll")}));
            // Deleting "voll" in lower case must remove the whole Voll tree, including Unter.
            QVERIFY(again.deleteKey(QStringLiteral("Software/Orvik/Tamlo/voll")));
        }
        RegistryStore after(RegistryStore::Scope::User);
        QVERIFY(!after.keyExists(QStringLiteral("Software/Orvik/Tamlo/Voll/Unter")));
        QCOMPARE(after.subKeys(QStringLiteral("Software/Orvik/Tamlo")), QStringList{QStringLiteral("Leer")});
    }

    void registryRefusesAnUnreadableFile()
    {
        // A folder where the file belongs makes the store neither readable nor writable; the
        // failed write must not replace the folder.
        QDir().mkpath(userFile()); // a folder where the file should be
        RegistryStore reg(RegistryStore::Scope::User);
        QVERIFY(!reg.isReadable());
        QVERIFY(!reg.isWritable());
        QVERIFY(!reg.writeString(QStringLiteral("Software/Orvik/Tamlo"), QStringLiteral("x"),
                                 QStringLiteral("1")));
        QVERIFY(QFileInfo(userFile()).isDir());
    }

    // The machine file holds passwords: a write keeps its mode and group, a
    // new file is readable by the owner and the library's group only.
    void machineFileKeepsItsAccess_data()
    {
        // -1 means no machine file exists before the write.
        QTest::addColumn<int>("mode"); // -1: no file yet
        QTest::addColumn<bool>("otherGroup");
        QTest::addColumn<int>("expectedMode");
        QTest::newRow("new file") << -1 << false << 0640;
        QTest::newRow("0600 stays") << 0600 << false << 0600;
        QTest::newRow("0640 stays") << 0640 << false << 0640;
        QTest::newRow("0660 with its group") << 0660 << true << 0660;
    }

    void machineFileKeepsItsAccess()
    {
        QFETCH(int, mode);
        QFETCH(bool, otherGroup);
        QFETCH(int, expectedMode);
        // Any group will do for root; others can only hand a file to their own groups.
        gid_t group = ::getegid();
        if (otherGroup) {
            if (::geteuid() != 0) QSKIP("only root can give the file a group of its choice");
            group = 4242;
        }
        // An existing file gets its group and mode set before the store touches it, so the test
        // can check that both survive.
        if (mode >= 0) {
            writeFile(machineFile(), "[Software\\Orvik\\Tamlo]\nAdminUser=SYSDBA\n");
            QCOMPARE(::chown(QFile::encodeName(machineFile()).constData(), uid_t(-1), group), 0);
            QCOMPARE(::chmod(QFile::encodeName(machineFile()).constData(), mode_t(mode)), 0);
        } else {
            // For a new file the expected group is the library's group, or the process's own when
            // that group does not exist.
            group = newMachineFileGroup();
        }
        RegistryStore reg(RegistryStore::Scope::Machine);
        QVERIFY(reg.writeString(QStringLiteral("Software/Orvik/Tamlo"), QStringLiteral("AdminPassword"),
                                QStringLiteral("geheim")));
        // Both a value write and a key creation go through the store, so both write paths must
        // keep mode and group.
        QVERIFY(reg.createKey(QStringLiteral("Software/Orvik/Tamlo/Neu")));
        const FileAccess after = accessOf(machineFile());
        QCOMPARE(after.mode, expectedMode);
        QCOMPARE(after.group, group);
        // A fresh machine store must read the password back after the rewrite.
        QCOMPARE(RegistryStore(RegistryStore::Scope::Machine)
                     .readString(QStringLiteral("Software/Orvik/Tamlo"), QStringLiteral("AdminPassword")),
                 QStringLiteral("geheim"));
    }

    void pathsFollowTheEnvironment()
    {
        // The default database lies inside the environment's data folder, so tests never touch a
        // real installation.
        QCOMPARE(Paths::defaultDatabase(), env->dataDir() + QStringLiteral("/Tamlo_SQL.FDB"));
        QVERIFY(QFileInfo(Paths::commonData()).isDir());
        // One lock folder for every process of the user, whatever the temp folder.
        QVERIFY(!Paths::firebirdLockDir().startsWith(env->tempDir()));
        QVERIFY(QFileInfo(Paths::firebirdLockDir()).isDir());
    }

    // --- choosing the profile ---

    void readServerDataChoosesTheProfile_data()
    {
        QTest::addColumn<QByteArray>("ini");
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("window"); // what the window answers, or kNoWindow
        QTest::addColumn<bool>("ok");
        QTest::addColumn<QString>("profile");
        QTest::addColumn<QString>("database"); // DBName (embedded) or Alias (network)

        // Rows cover the order of sources: the base key, a single profile, StartDefault, the
        // PROFILEMANAGER switch and the selector window.
        const QByteArray two(kTwoProfiles);
        const QByteArray twoDefaultB = two + "[Software\\Orvik\\Tamlo]\nStartDefault=B\n";
        const QByteArray one = "[Software\\Orvik\\Tamlo\\A]\nservertype=embedded\nDBName=/db/a.fdb\n";
        // Placeholder resolved in the test body, after init has set up the environment that Paths
        // depends on.
        const QString defaultDb = QStringLiteral("<default>");
        const QStringList manager{QStringLiteral("PROFILEMANAGER")};

        QTest::newRow("nothing stored: embedded default")
            << QByteArray() << QStringList() << kNoWindow << true << QString() << defaultDb;
        QTest::newRow("base key values")
            << QByteArray("[Software\\Orvik\\Tamlo]\nservertype=network\nhostname=srv\nAlias=basis\n")
            << QStringList() << kNoWindow << true << QString() << QStringLiteral("basis");
        QTest::newRow("one profile") << one << QStringList() << kNoWindow << true << QStringLiteral("A")
                                     << QStringLiteral("/db/a.fdb");
        QTest::newRow("one profile, PROFILEMANAGER")
            << one << manager << kNoWindow << true << QStringLiteral("A") << QStringLiteral("/db/a.fdb");
        QTest::newRow("two, StartDefault") << twoDefaultB << QStringList() << kNoWindow << true
                                           << QStringLiteral("B") << QStringLiteral("bib_b");
        // PROFILEMANAGER overrides StartDefault and forces the window even though a default is
        // stored.
        QTest::newRow("two, StartDefault, PROFILEMANAGER")
            << twoDefaultB << manager << QStringLiteral("A") << true << QStringLiteral("A")
            << QStringLiteral("/db/a.fdb");
        // The switch is matched without regard to case.
        QTest::newRow("two, lower-case profilemanager")
            << twoDefaultB << QStringList{QStringLiteral("profilemanager")} << QStringLiteral("A") << true
            << QStringLiteral("A") << QStringLiteral("/db/a.fdb");
        QTest::newRow("two, no default") << two << QStringList() << QStringLiteral("B") << true
                                         << QStringLiteral("B") << QStringLiteral("bib_b");
        // A StartDefault naming a profile that no longer exists falls back to asking, not to an
        // error.
        QTest::newRow("StartDefault names a deleted profile")
            << two + "[Software\\Orvik\\Tamlo]\nStartDefault=Weg\n"
            << QStringList() << QStringLiteral("A") << true << QStringLiteral("A")
            << QStringLiteral("/db/a.fdb");
        // An empty answer from a window started with an empty list means the embedded default
        // database.
        QTest::newRow("none, PROFILEMANAGER, started with empty list")
            << QByteArray() << manager << QString() << true << QString() << defaultDb;
        // A closed window makes ReadServerData fail and leaves the module's profile name empty.
        QTest::newRow("two, window closed")
            << two << QStringList() << kClosed << false << QString() << QString();
    }

    void readServerDataChoosesTheProfile()
    {
        QFETCH(QByteArray, ini);
        QFETCH(QStringList, args);
        QFETCH(QString, window);
        QFETCH(bool, ok);
        QFETCH(QString, profile);
        QFETCH(QString, database);
        // An empty ini means no file is written at all, so the "nothing stored" row runs against a
        // missing file.
        if (!ini.isEmpty()) writeFile(userFile(), ini);
        if (window != kNoWindow) fakeWindow(window);
        dm->arguments = args;

        TDBServerData data;
        QCOMPARE(ReadServerData(data, *dm), ok);
        // The window must run exactly once when the row expects it and never otherwise.
        QCOMPARE(selectorCalls, window == kNoWindow ? 0 : 1);
        // Checked before the early return, so a failed read must also leave the module's profile
        // name as the row states.
        QCOMPARE(dm->serverData.ProfileName, profile);
        if (!ok) return;
        QCOMPARE(data.ProfileName, profile);
        if (database == QLatin1String("<default>")) database = Paths::defaultDatabase();
        // The database is in DBName for embedded servers and in Alias for network servers.
        QCOMPARE(data.Servertype == QLatin1String("embedded") ? data.DBName : data.Alias, database);
    }

    void readServerDataUsesTheKnownProfile()
    {
        writeFile(userFile(), kTwoProfiles);
        dm->arguments = {QStringLiteral("PROFILEMANAGER")};
        // A profile name already in the module takes precedence over PROFILEMANAGER, so no window
        // is shown.
        dm->serverData.ProfileName = QStringLiteral("B");
        TDBServerData data;
        QVERIFY(ReadServerData(data, *dm));
        QCOMPARE(data.Hostname, QStringLiteral("srv"));
        QCOMPARE(selectorCalls, 0);

        // Deleted meanwhile: no silent switch to another database.
        dm->serverData.ProfileName = QStringLiteral("C");
        QVERIFY(!ReadServerData(data, *dm));
    }

    void readServerDataDefaults_data()
    {
        // Each row stores its values under profile P; the columns are what ReadServerData must
        // produce from them.
        QTest::addColumn<QByteArray>("values");
        QTest::addColumn<QString>("servertype");
        QTest::addColumn<QString>("hostname");
        QTest::addColumn<QString>("dbName");
        QTest::addColumn<QString>("alias");
        QTest::addColumn<int>("port");
        QTest::addColumn<QString>("serverOS");

        const QString def = QStringLiteral("<default>");
        // A port of 0, a negative port or one that is not a number all fall back to 3050; serverOS
        // defaults to WINDOWS.
        QTest::newRow("network, port 0") << QByteArray("servertype=network\nAlias=x\nPort=0\n") << "network"
                                         << ""
                                         << ""
                                         << "x" << 3050 << "WINDOWS";
        QTest::newRow("network, negative port")
            << QByteArray("servertype=network\nAlias=x\nPort=-7\n") << "network"
            << ""
            << ""
            << "x" << 3050 << "WINDOWS";
        QTest::newRow("network, port not a number")
            << QByteArray("servertype=network\nAlias=x\nPort=abc\n") << "network"
            << ""
            << ""
            << "x" << 3050 << "WINDOWS";
        QTest::newRow("network, own port")
            << QByteArray("servertype=network\nAlias=x\nPort=3052\nserverOS=LINUX\n") << "network"
            << ""
            << ""
            << "x" << 3052 << "LINUX";
        // A network profile without Alias takes DBName as alias as well.
        QTest::newRow("network, empty alias takes DBName")
            << QByteArray("servertype=network\nDBName=/srv/t.fdb\n") << "network"
            << ""
            << "/srv/t.fdb"
            << "/srv/t.fdb" << 3050 << "WINDOWS";
        // An embedded profile without DBName gets the default database, and a profile without
        // servertype is treated as embedded.
        QTest::newRow("embedded without file") << QByteArray("servertype=embedded\n") << "embedded"
                                               << "" << def << "" << 3050 << "WINDOWS";
        QTest::newRow("no server type") << QByteArray("hostname=\n") << "embedded"
                                        << "" << def << "" << 3050 << "WINDOWS";
        // Value names are matched without regard to case.
        QTest::newRow("names in another case")
            << QByteArray("SERVERTYPE=network\nHOSTNAME=srv\nALIAS=bib\nport=3053\nServerOS=LINUX\n")
            << "network"
            << "srv"
            << ""
            << "bib" << 3053 << "LINUX";
    }

    void readServerDataDefaults()
    {
        QFETCH(QByteArray, values);
        QFETCH(QString, servertype);
        QFETCH(QString, hostname);
        QFETCH(QString, dbName);
        QFETCH(QString, alias);
        QFETCH(int, port);
        QFETCH(QString, serverOS);
        writeFile(userFile(), "[Software\\Orvik\\Tamlo\\P]\n" + values);

        TDBServerData data;
        QVERIFY(ReadServerData(data, *dm));
        QCOMPARE(data.ProfileName, QStringLiteral("P"));
        QCOMPARE(data.Servertype, servertype);
        QCOMPARE(data.Hostname, hostname);
        QCOMPARE(data.DBName, dbName == QLatin1String("<default>") ? Paths::defaultDatabase() : dbName);
        QCOMPARE(data.Alias, alias);
        QCOMPARE(data.Port, port);
        QCOMPARE(data.ServerOS, serverOS);
        // useICS is stored in none of the rows yet must be true, so the reader defaults it to
        // true.
        QVERIFY(data.useICS);
    }

    void machineScopeWinsWhenItHoldsTheBaseKey()
    {
        writeFile(userFile(), "[Software\\Orvik\\Tamlo]\nservertype=embedded\nDBName=/user.fdb\n");
        // A machine file that exists but lacks the base key must not take over from the user
        // scope.
        writeFile(machineFile(), "[Other]\nx=1\n"); // the file exists, the key does not
        TDBServerData data;
        QVERIFY(ReadServerData(data, *dm));
        QCOMPARE(data.DBName, QStringLiteral("/user.fdb"));
        // ProfileStore is built anew for each check, so it reflects the current files.
        QVERIFY(!ProfileStore().isLocalMachine());

        // Once the machine file holds the base key it wins over the user file, and the store
        // reports the local-machine scope.
        writeFile(machineFile(), "[Software\\Orvik\\Tamlo]\nservertype=embedded\nDBName=/machine.fdb\n");
        QVERIFY(ReadServerData(data, *dm));
        QCOMPARE(data.DBName, QStringLiteral("/machine.fdb"));
        QVERIFY(ProfileStore().isLocalMachine());
    }

    // --- a configuration that cannot be read ---

    void unreadableConfiguration_data()
    {
        QTest::addColumn<bool>("machine");
        // true puts a folder where the file belongs; false writes a file with broken content.
        QTest::addColumn<bool>("folder"); // a folder instead of the file, else a broken file
        QTest::newRow("user file is a folder") << false << true;
        QTest::newRow("machine file is a folder") << true << true;
        QTest::newRow("machine file is broken") << true << false;
        QTest::newRow("user file is broken") << false << false;
    }

    void unreadableConfiguration()
    {
        QFETCH(bool, machine);
        QFETCH(bool, folder);
        const QString file = machine ? machineFile() : userFile();
        // Content the INI reader must reject; it is compared afterwards to prove that saving did
        // not overwrite it.
        const QByteArray broken("[a\n\x01\x02=\n[[[ ]]\nfoo\n=bar\n");
        if (folder)
            QDir().mkpath(file);
        else
            writeFile(file, broken);

        TDBServerData data;
        QVERIFY(!ReadServerData(data, *dm));

        // Saving into an unreadable scope must refuse with one "Kein Zugriff auf " message and
        // start no program.
        const SaveOutcome outcome =
            SaveServerData(false, QStringLiteral("P"), QString(), 3050, -1, QStringLiteral("Windows"),
                           QString(), QStringLiteral("/x.fdb"));
        QCOMPARE(outcome, SaveOutcome::NotSaved);
        QCOMPARE(dialogs().messages().size(), 1);
        QVERIFY(dialogs().messages().first().startsWith(QStringLiteral("Kein Zugriff auf ")));
        if (!folder) QCOMPARE(readAll(file), broken); // nothing overwritten
        QVERIFY(Shell::recorded().isEmpty());
    }

    // --- saving ---

    void saveUnchangedWritesNothing_data()
    {
        // Rows: differences only in the case of server OS or host count as unchanged, while
        // another port or host counts as a change.
        QTest::addColumn<bool>("network");
        QTest::addColumn<int>("port");
        QTest::addColumn<QString>("serverOS");
        QTest::addColumn<QString>("host");
        QTest::addColumn<bool>("changed");
        QTest::newRow("same values") << true << 3051 << "Linux"
                                     << "srv" << false;
        QTest::newRow("server OS in another case") << true << 3051 << "LINUX"
                                                   << "srv" << false;
        QTest::newRow("host in another case") << true << 3051 << "Linux"
                                              << "SRV" << false;
        QTest::newRow("network, other port") << true << 3052 << "Linux"
                                             << "srv" << true;
        QTest::newRow("other host") << true << 3051 << "Linux"
                                    << "srv2" << true;
    }

    void saveUnchangedWritesNothing()
    {
        QFETCH(bool, network);
        QFETCH(int, port);
        QFETCH(QString, serverOS);
        QFETCH(QString, host);
        QFETCH(bool, changed);
        const QByteArray stored("[Software\\Orvik\\Tamlo\\P]\nservertype=network\nhostname=srv\nAlias=bib\n"
                                "Port=3051\nserverOS=Linux\nuseICS=true\n");
        // Each row runs against the user scope and the machine scope in turn, each with a fresh
        // environment.
        for (bool inMachine : {false, true}) {
            env.reset(); // one environment at a time: the old one unsets the variables
            env = std::make_unique<TestEnvironment>();
            // An admin program exists, so the machine scope reaches the administrator question,
            // which this test answers with No.
            const QString program = fakeProgram(env->tempDir(), QStringLiteral("AdminSaveDbSettings"));
            setAdminSaveProgram(program);
            const QString file = inMachine ? machineFile() : userFile();
            writeFile(file, stored);
            // The modification time proves the file was not rewritten at all, not merely rewritten
            // with the same bytes.
            const QDateTime before = QFileInfo(file).lastModified();
            if (changed && inMachine)
                dialogs().queueAnswer(Dialogs::Button::No); // the administrator question

            const SaveOutcome outcome = SaveServerData(network, QStringLiteral("P"), host, port, -1, serverOS,
                                                       QStringLiteral("bib"), {});
            // Unchanged values must produce no dialog and no error log.
            if (!changed) {
                QCOMPARE(outcome, SaveOutcome::Unchanged);
                QVERIFY(dialogs().messages().isEmpty());
                QVERIFY(!QFile::exists(ErrorLog::path()));
            } else {
                // The user scope is written at once; in the machine scope the declined question
                // yields NotSaved, with the question as the only message.
                QCOMPARE(outcome, inMachine ? SaveOutcome::NotSaved : SaveOutcome::Written);
                if (!inMachine) // the user's profile is written at once
                    QVERIFY(readAll(file) != stored);
                else
                    QCOMPARE(dialogs().messages().size(), 1);
                // Clears the recorded dialogs so the next pass and cleanup start with none.
                dialogs().clear();
            }
            // Unchanged values, or a declined machine save, must leave the file byte-identical and
            // untouched.
            if (!changed || inMachine) {
                QCOMPARE(readAll(file), stored);
                QCOMPARE(QFileInfo(file).lastModified(), before);
            }
            QVERIFY(Shell::recorded().isEmpty());
        }
    }

    // For embedded servers the port is ignored: stored 3050 against passed 5052 still counts as
    // unchanged. The empty profile name means the base key.
    void saveEmbeddedIgnoresThePort()
    {
        writeFile(userFile(), "[Software\\Orvik\\Tamlo]\nservertype=embedded\nhostname=\nDBName=/x.fdb\n"
                              "Port=3050\nserverOS=Windows\nuseICS=true\n");
        // 5052 is what the window passes for an empty port field.
        QCOMPARE(
            SaveServerData(false, {}, {}, 5052, -1, QStringLiteral("Windows"), {}, QStringLiteral("/x.fdb")),
            SaveOutcome::Unchanged);
    }

    void saveAsksBeforeCreatingAProfile_data()
    {
        QTest::addColumn<bool>("yes");
        QTest::newRow("yes: the new profile") << true;
        QTest::newRow("no: the base key") << false;
    }

    void saveAsksBeforeCreatingAProfile()
    {
        QFETCH(bool, yes);
        // Lehrer does not exist yet, so SaveServerData asks first. Yes creates the profile key and
        // shows the copy notice; No writes the values to the base key, and both count as Written.
        dialogs().queueAnswer(yes ? Dialogs::Button::Yes : Dialogs::Button::No);
        const SaveOutcome outcome =
            SaveServerData(true, QStringLiteral("Lehrer"), QStringLiteral("srv"), 3051, -1,
                           QStringLiteral("Linux"), QStringLiteral("lehrer"), QString());
        QCOMPARE(outcome, SaveOutcome::Written);

        QStringList expected{QStringLiteral(
            "Sind Sie sicher, dass ein neues Profil mit dem Namen Lehrer angelegt werden soll?")};
        if (yes)
            expected << QStringLiteral(
                "Das neue Profil wurde angelegt.\n\rBitte stellen Sie sicher, dass die im Profil angegebene "
                "Datenbank nur in diesem Profil verwendet wird.\n\rTamlo erstellt nicht automatisch eine "
                "Kopie der "
                "Datenbank.\n\rDiese müssen Sie entweder vor der Erstellung eines Profils erzeugen und dann "
                "bei der "
                "Erstellung des Profils verwenden\n\roder nach der Erstellung des Profils erzeugen und dann "
                "nochmals "
                "das Profil anpassen.");
        QCOMPARE(dialogs().messages(), expected);

        RegistryStore reg(RegistryStore::Scope::User);
        const QString key =
            yes ? QStringLiteral("Software/Orvik/Tamlo/Lehrer") : QStringLiteral("Software/Orvik/Tamlo");
        QCOMPARE(reg.keyExists(QStringLiteral("Software/Orvik/Tamlo/Lehrer")), yes);
        QCOMPARE(reg.readString(key, QStringLiteral("servertype")), QStringLiteral("network"));
        QCOMPARE(reg.readString(key, QStringLiteral("Alias")), QStringLiteral("lehrer"));
        QCOMPARE(reg.readInteger(key, QStringLiteral("Port")), 3051);

        // The error log records the scope and root key of every save, and logs "Erstelle neues
        // Profil" only when a profile is created.
        const QString log = QString::fromUtf8(readAll(ErrorLog::path()));
        QVERIFY(log.contains(
            QStringLiteral("Save to HKEY_CURRENT_USER\nProfileName:Lehrer\nuseLocalMachine=false\n"
                           "reg.RootKey=HKEY_CURRENT_USER\n")));
        QCOMPARE(log.contains(QStringLiteral("Erstelle neues Profil")), yes);
    }

    void saveWritesWhatTheReaderReads()
    {
        // Overwrites an embedded profile with network values; useICS -1 must keep the stored
        // false, and the port is stored as the text "3051".
        writeFile(userFile(),
                  "[Software\\Orvik\\Tamlo\\P]\nservertype=embedded\nDBName=/alt.fdb\nuseICS=false\n");
        QCOMPARE(SaveServerData(true, QStringLiteral("P"), QStringLiteral("srv"), 3051, -1,
                                QStringLiteral("Linux"), QStringLiteral("bib"), QString()),
                 SaveOutcome::Written);
        QSettings raw(userFile(), QSettings::IniFormat);
        raw.beginGroup(QStringLiteral("Software/Orvik/Tamlo/P"));
        QCOMPARE(raw.value(QStringLiteral("servertype")).toString(), QStringLiteral("network"));
        QCOMPARE(raw.value(QStringLiteral("Port")).toString(), QStringLiteral("3051"));
        QCOMPARE(raw.value(QStringLiteral("useICS")).toString(), QStringLiteral("false")); // -1 keeps it

        // The module names P, so ReadServerData reads P without asking.
        dm->serverData.ProfileName = QStringLiteral("P");
        TDBServerData data;
        QVERIFY(ReadServerData(data, *dm));
        QCOMPARE(data.Servertype, QStringLiteral("network"));
        QCOMPARE(data.Hostname, QStringLiteral("srv"));
        QCOMPARE(data.Alias, QStringLiteral("bib"));
        QCOMPARE(data.Port, 3051);
        QCOMPARE(data.ServerOS, QStringLiteral("Linux"));

        // Back to embedded: the host is emptied, useICS 1 writes true.
        QCOMPARE(SaveServerData(false, QStringLiteral("P"), QString(), 3050, 1, QStringLiteral("Windows"),
                                QString(), QStringLiteral("/neu.fdb")),
                 SaveOutcome::Written);
        QVERIFY(ReadServerData(data, *dm));
        QCOMPARE(data.Servertype, QStringLiteral("embedded"));
        QCOMPARE(data.Hostname, QString());
        QCOMPARE(data.DBName, QStringLiteral("/neu.fdb"));
        QVERIFY(RegistryStore(RegistryStore::Scope::User)
                    .readBool(QStringLiteral("Software/Orvik/Tamlo/P"), QStringLiteral("useICS")));
    }

    // --- the machine scope: handed to AdminSaveDbSettings ---

    void machineScopeIsHandedOver_data()
    {
        QTest::addColumn<bool>("programThere");
        QTest::addColumn<bool>("pkexecThere");
        // -1 means no question is expected, because a missing program stops the save before
        // asking.
        QTest::addColumn<int>("answer"); // -1: no question
        QTest::addColumn<int>("outcome");
        QTest::newRow("confirmed, pkexec")
            << true << true << int(Dialogs::Button::Yes) << int(SaveOutcome::HandedOver);
        QTest::newRow("declined") << true << true << int(Dialogs::Button::No) << int(SaveOutcome::NotSaved);
        QTest::newRow("confirmed, no pkexec")
            << true << false << int(Dialogs::Button::Yes) << int(SaveOutcome::NotSaved);
        QTest::newRow("program missing") << false << true << -1 << int(SaveOutcome::NotSaved);
    }

    void machineScopeIsHandedOver()
    {
        QFETCH(bool, programThere);
        QFETCH(bool, pkexecThere);
        QFETCH(int, answer);
        QFETCH(int, outcome);
        const QByteArray stored("[Software\\Orvik\\Tamlo\\P]\nservertype=network\nhostname=srv\nAlias=bib\n");
        writeFile(machineFile(), stored);
        // The temporary folder becomes the only PATH entry, so pkexec is found only when a fake
        // one is created there.
        QTemporaryDir bin;
        const QString pkexec = pkexecThere ? fakeProgram(bin.path(), QStringLiteral("pkexec")) : QString();
        const QString program = env->tempDir() + QStringLiteral("/AdminSaveDbSettings");
        if (programThere) fakeProgram(env->tempDir(), QStringLiteral("AdminSaveDbSettings"));
        setAdminSaveProgram(program);
        const QByteArray oldPath = qgetenv("PATH");
        qputenv("PATH", QFile::encodeName(bin.path()));
        if (answer >= 0) dialogs().queueAnswer(Dialogs::Button(answer));

        const SaveOutcome result =
            SaveServerData(true, QStringLiteral("P"), QStringLiteral("neu host"), 3050, -1,
                           QStringLiteral("Linux"), QStringLiteral("bib"), QString());
        // PATH is restored before any check, because a failing QCOMPARE returns from the test at
        // once.
        qputenv("PATH", oldPath);

        QCOMPARE(int(result), outcome);
        // In the machine scope the process itself writes nothing: the machine file is unchanged
        // and no user file appears, whatever the outcome.
        QCOMPARE(readAll(machineFile()), stored);
        QVERIFY(!QFile::exists(userFile()));
        const QString log = QString::fromUtf8(readAll(ErrorLog::path()));
        if (!programThere) {
            QCOMPARE(
                dialogs().messages(),
                QStringList{QStringLiteral("Ein benötigtes Programm zur Speicherung der Änderungen ist nicht "
                                           "vorhanden (AdminSaveDBSettings.exe)")});
            QVERIFY(log.contains(QStringLiteral("AdminSaveDbSettings fehlt")));
            QVERIFY(Shell::recorded().isEmpty());
            return;
        }
        // Switches handed to the admin program: servertype 1 for network, an empty DBFileName,
        // useICS -1 for "keep", and the key path with forward slashes; the log line ends with a
        // lone "/".
        const QString switches = QStringLiteral("/servertype=1 /profilename=P /Hostname=neu host /Port=3050 "
                                                "/DBFileName= /Alias=bib /ServerOs=Linux /useICS=-1 "
                                                "/sKeypath=Software/Orvik/Tamlo");
        QVERIFY(log.contains(QStringLiteral("Save to HKEY_LOCAL_MACHINE\n ") + switches +
                             QStringLiteral(" /\nreg.RootKey=HKEY_LOCAL_MACHINE\n")));
        // Whenever the program exists, the first dialog is the administrator confirmation.
        const ScriptedDialogs::Entry question = dialogs().log().first();
        QCOMPARE(question.kind, QStringLiteral("question"));
        QCOMPARE(question.caption, QStringLiteral("Bestätigung"));
        QVERIFY(question.text.endsWith(
            QStringLiteral("Soll das Speichern der Daten als Administrator erfolgen?")));
        if (SaveOutcome(outcome) == SaveOutcome::HandedOver) {
            // Only a confirmed save with pkexec present starts a command, recorded as "start",
            // then pkexec, the program and the switches.
            QCOMPARE(Shell::recorded(), QStringList{QStringLiteral("start ") + pkexec + QLatin1Char(' ') +
                                                    program + QLatin1Char(' ') + switches});
        } else {
            QVERIFY(Shell::recorded().isEmpty());
        }
        // Without pkexec a second message gives a sudo command line, with the program path and
        // each switch containing a blank in single quotes.
        if (answer == int(Dialogs::Button::Yes) && !pkexecThere) {
            QCOMPARE(dialogs().messages().size(), 2);
            QVERIFY(dialogs().messages().last().contains(QStringLiteral("sudo '") + program +
                                                         QStringLiteral("' ")));
            QVERIFY(dialogs().messages().last().contains(QStringLiteral("'/Hostname=neu host'")));
        }
    }

    void adminSwitchesRoundTrip()
    {
        ProfileValues v;
        v.network = true;
        // Values with quotes, an apostrophe, '=' and blanks check that building and parsing the
        // switches agree on every field.
        v.profileName = QStringLiteral("Schüler's \"Bib\"");
        v.hostname = QStringLiteral("srv.schule");
        v.port = 3052;
        v.useICS = 1;
        v.serverOS = QStringLiteral("Linux");
        v.alias = QStringLiteral("a=b c");
        v.dbFile = QStringLiteral("/var/lib/x y.fdb");
        const QStringList args = adminSaveArguments(v, QStringLiteral("Software/Orvik/Tamlo"));
        ProfileValues back;
        QString keyPath;
        // The parser expects a trailing "/" after the switches, as the launched command line
        // carries one.
        QVERIFY(parseAdminSaveArguments(args + QStringList{QStringLiteral("/")}, back, keyPath));
        QCOMPARE(back.network, v.network);
        QCOMPARE(back.profileName, v.profileName);
        QCOMPARE(back.hostname, v.hostname);
        QCOMPARE(back.port, v.port);
        QCOMPARE(back.useICS, v.useICS);
        QCOMPARE(back.serverOS, v.serverOS);
        QCOMPARE(back.alias, v.alias);
        QCOMPARE(back.dbFile, v.dbFile);
        QCOMPARE(keyPath, QStringLiteral("Software/Orvik/Tamlo"));

        QString error;
        // Without the last switch, /sKeypath=, parsing fails and the error names the missing
        // switch.
        QVERIFY(!parseAdminSaveArguments(args.mid(0, args.size() - 1), back, keyPath, &error));
        QVERIFY(error.contains(QStringLiteral("/sKeypath=")));
        QStringList badType = args;
        // Only servertype values produced by adminSaveArguments are accepted; 2 is refused.
        badType[0] = QStringLiteral("/servertype=2");
        QVERIFY(!parseAdminSaveArguments(badType, back, keyPath, &error));
        // An extra argument that is not one of the switches makes parsing fail.
        QVERIFY(
            !parseAdminSaveArguments(args + QStringList{QStringLiteral("rm -rf")}, back, keyPath, &error));
    }

    void adminProgramWritesTheMachineScope()
    {
        // The real program is expected one folder above the test binary; without it the test is
        // skipped.
        const QString program =
            QCoreApplication::applicationDirPath() + QStringLiteral("/../AdminSaveDbSettings");
        if (!QFileInfo(program).isExecutable()) QSKIP("AdminSaveDbSettings is not built");
        ProfileValues v;
        v.network = true;
        v.profileName = QStringLiteral("Schüler");
        v.hostname = QStringLiteral("srv");
        v.port = 3051;
        v.serverOS = QStringLiteral("Linux");
        v.alias = QStringLiteral("bib");
        auto run = [&](const QString& keyPath) {
            QProcess p;
            p.start(program, adminSaveArguments(v, keyPath));
            p.waitForFinished(10000);
            // An abnormal exit, such as a crash, counts as -1, so only a normal exit code 0 passes
            // as success.
            return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
        };
        // A key path outside Software/Orvik/Tamlo is refused, and no machine file is created.
        QVERIFY(run(QStringLiteral("Software/Evil")) != 0);
        QVERIFY(!QFile::exists(machineFile()));

        // Backslashes and a trailing backslash in the key path are accepted.
        QCOMPARE(run(QStringLiteral("Software\\Orvik\\Tamlo\\")), 0);
        QVERIFY(ProfileStore().isLocalMachine());
        TDBServerData data;
        QVERIFY(ReadServerData(data, *dm));
        QCOMPARE(dm->serverData.ProfileName, QStringLiteral("Schüler"));
        QCOMPARE(data.Servertype, QStringLiteral("network"));
        QCOMPARE(data.Alias, QStringLiteral("bib"));
        QCOMPARE(data.Port, 3051);
        // useICS is read back as true from the machine scope.
        QVERIFY(RegistryStore(RegistryStore::Scope::Machine)
                    .readBool(QStringLiteral("Software/Orvik/Tamlo/Schüler"), QStringLiteral("useICS")));
        // Created for the owner and the library's group, kept as the
        // administrator set it on the next save.
        QCOMPARE(accessOf(machineFile()).mode, 0640);
        QCOMPARE(accessOf(machineFile()).group, newMachineFileGroup());
        // After the administrator narrows the file to 0600, the next save must keep 0600 instead
        // of restoring 0640.
        QVERIFY(QFile::setPermissions(machineFile(), QFile::ReadOwner | QFile::WriteOwner));
        v.alias = QStringLiteral("bib2");
        QCOMPARE(run(QStringLiteral("Software\\Orvik\\Tamlo\\")), 0);
        QCOMPARE(accessOf(machineFile()).mode, 0600);
    }

    void adminSettingsPreferTheMachineScope()
    {
        // With nothing stored the given default comes back; a user value beats the default; a
        // machine value beats the user value.
        QCOMPARE(readAdminSetting(QStringLiteral("AdminUser"), QStringLiteral("SYSDBA")),
                 QStringLiteral("SYSDBA"));
        writeFile(userFile(), "[Software\\Orvik\\Tamlo]\nAdminUser=user_admin\nProductUser=TAMLO2\n");
        QCOMPARE(readAdminSetting(QStringLiteral("AdminUser"), QStringLiteral("SYSDBA")),
                 QStringLiteral("user_admin"));
        writeFile(machineFile(), "[Software\\Orvik\\Tamlo]\nAdminUser=machine_admin\n");
        QCOMPARE(readAdminSetting(QStringLiteral("AdminUser"), QStringLiteral("SYSDBA")),
                 QStringLiteral("machine_admin"));
        // A value missing in the machine scope falls back to the user scope, so ProductUser still
        // yields TAMLO2.
        QCOMPARE(readAdminSetting(QStringLiteral("ProductUser"), QStringLiteral("TAMLO")),
                 QStringLiteral("TAMLO2"));
    }

    // --- "Verbindung testen und speichern" without the window ---

    void portField_data()
    {
        QTest::addColumn<QString>("text");
        // 0 marks a refused text; an empty field means 3050, and blanks around a number are
        // ignored.
        QTest::addColumn<int>("port"); // 0: refused
        QTest::newRow("empty") << "" << 3050;
        QTest::newRow("number") << "3051" << 3051;
        QTest::newRow("blanks") << " 3052 " << 3052;
        QTest::newRow("zero") << "0" << 0;
        QTest::newRow("letters") << "abc" << 0;
        QTest::newRow("digits and letters") << "30x0" << 0;
        QTest::newRow("too large") << "70000" << 0;
        QTest::newRow("negative") << "-1" << 0;
    }

    void portField()
    {
        QFETCH(QString, text);
        QFETCH(int, port);
        QString message;
        const std::optional<int> parsed = parsePortField(text, &message);
        QCOMPARE(parsed.value_or(0), port);
        // A message is produced exactly when the text is refused.
        QCOMPARE(message.isEmpty(), port != 0);
    }

    void badPortStopsBeforeConnecting_data()
    {
        QTest::addColumn<QString>("port");
        QTest::newRow("letters") << "abc";
        QTest::newRow("zero") << "0";
    }

    void badPortStopsBeforeConnecting()
    {
        QFETCH(QString, port);
        TestDatabase db;
        // An open connection beforehand shows that a bad port stops the test before the current
        // connection is touched.
        dm->ZConnection1->open(db.params());
        DBParams p;
        p.network = true;
        p.server = QStringLiteral("127.0.0.1");
        p.alias = QStringLiteral("tamlo_sql");
        p.port = port;
        p.serverOS = QStringLiteral("Linux");
        QCOMPARE(testAndSaveDBParams(*dm, p), DBTestOutcome::InvalidInput);
        QCOMPARE(dialogs().messages().size(), 1);
        // The single message quotes the port text exactly as entered.
        QVERIFY(dialogs().messages().first().contains(QStringLiteral("\"") + port + QStringLiteral("\"")));
        QVERIFY(dm->ZConnection1->isOpen()); // not even disconnected
        // Invalid input saves nothing, so no user file appears.
        QVERIFY(!QFile::exists(userFile()));
    }

    void diagnosis_data()
    {
        QTest::addColumn<QString>("host");
        QTest::addColumn<bool>("listen");
        QTest::addColumn<QString>("error");
        QTest::addColumn<long>("code");
        // expected is a regular expression anchored at both ends; the literal text is escaped and
        // PORT is replaced by the actual port number in the test body.
        QTest::addColumn<QString>("expected"); // a pattern; PORT stands for the port

        const QString head =
            QRegularExpression::escape(QStringLiteral("Der Test Ihrer Einstellungen ermittelte folgende "
                                                      "Ergebnisse:\n\r\n\rFür den angegebenen Servernamen "
                                                      "wurde folgende IP ermittelt: "));
        // The ping line allows any millisecond count, since the round-trip time varies.
        const QString answer = QStringLiteral("response from host 127\\.0\\.0\\.1 in \\d+ millisec\\.\n\r");
        QTest::newRow("closed port on 127.0.0.1")
            << "127.0.0.1" << false << "Unable to complete network request" << long(DbError::NetworkError)
            << head + answer +
                   QStringLiteral(
                       "Der Port PORT für die Serververbindung konnte nicht geöffnet werden\\.\n\r");
        QTest::newRow("open port, file missing on the server")
            << "127.0.0.1" << true << "I/O error during \"open\" operation for file \"/srv/x.fdb\""
            << long(DbError::IoError)
            << head + answer +
                   QStringLiteral("Der Port PORT für die Serververbindung konnte geöffnet werden\\.\n\r") +
                   QRegularExpression::escape(QStringLiteral(
                       "Bitte prüfen Sie, ob die Datenbankdatei auf dem Server vorhanden ist und der Alias "
                       "korrekt "
                       "eingstellt ist.\n\rBitte prüfen Sie auf dem Server die in aliases.conf eingetragene "
                       "Zeile für "
                       "den Zugriff auf die Tamlo_SQL-Datenbank.\n\rDer Aliasname in aliasas.conf muss mit "
                       "dem in "
                       "Tamlo eingegebene Alias \"tamlo_sql\" übereinstimmen und der Dateiename für die "
                       "Datenbankdatei muss auf eine Tamlo_SQL - Datenbank auf dem Server zeigen."));
        // An unresolvable name gives "Servername unbekannt" and no ping line, and ip must come
        // back empty.
        QTest::newRow("unknown server name")
            << "nohost.invalid" << false << "Unable to complete network request"
            << long(DbError::NetworkError)
            << head + QStringLiteral(
                          "Servername unbekannt\n\rDer Port PORT für die Serververbindung konnte nicht "
                          "geöffnet werden\\.\n\r");
    }

    void diagnosis()
    {
        QFETCH(QString, host);
        QFETCH(bool, listen);
        QFETCH(QString, error);
        QFETCH(long, code);
        QFETCH(QString, expected);
        // Declared outside the branch, so the server keeps listening until the test ends.
        QTcpServer server;
        int port = closedPort();
        if (listen) {
            QVERIFY(server.listen(QHostAddress::LocalHost, 0));
            port = server.serverPort();
        }
        QString ip = QStringLiteral("unset");
        diagnoseConnectionFailure(DbError(error, code, 0, {}, {code}), host, QString::number(port),
                                  QStringLiteral("tamlo_sql"), &ip);

        const QStringList shown = dialogs().messages();
        // Two messages: first the database error text unchanged, then the diagnosis.
        QCOMPARE(shown.size(), 2);
        QCOMPARE(shown.first(), error);
        const QRegularExpression re(QLatin1Char('^') +
                                    expected.replace(QStringLiteral("PORT"), QString::number(port)) +
                                    QLatin1Char('$'));
        QVERIFY2(re.match(shown.last()).hasMatch(), qPrintable(shown.last()));
        QCOMPARE(ip, host == QLatin1String("127.0.0.1") ? host : QString());
    }

    void pingAnswers_data()
    {
        QTest::addColumn<QString>("output");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("answered");
        // The reply time 12.6 ms is rounded to 13; the address in the text comes from the reply
        // line.
        QTest::newRow("reply") << "64 bytes from 10.0.0.5: icmp_seq=1 ttl=64 time=12.6 ms\n"
                               << 0 << "response from host 10.0.0.5 in 13 millisec." << true;
        // Exit code 1 with no reply line yields "Timed out.".
        QTest::newRow("no reply") << "1 packets transmitted, 0 received, 100% packet loss, time 0ms\n"
                                  << 1 << "Timed out." << false;
        QTest::newRow("network unreachable")
            << "From 10.0.0.1 icmp_seq=1 Destination Net Unreachable\n"
            << 1 << "Host 10.0.0.1 reports destination network unreachable." << false;
        QTest::newRow("ttl exceeded") << "From 10.0.0.1 icmp_seq=1 Time to live exceeded\n"
                                      << 1 << "Hope 1 10.0.0.1: TTL expired." << false;
    }

    void pingAnswers()
    {
        QFETCH(QString, output);
        QFETCH(int, exitCode);
        QFETCH(QString, text);
        QFETCH(bool, answered);
        const NetProbe::EchoResult r =
            NetProbe::parsePingOutput(output, exitCode, QStringLiteral("10.0.0.5"));
        QCOMPARE(r.text, text);
        QCOMPARE(r.answered, answered);
    }

    void failedConnectionSavesNothing()
    {
        DBParams p;
        p.network = true;
        p.server = QStringLiteral("127.0.0.1");
        p.alias = QStringLiteral("tamlo_sql");
        // A port nobody listens on makes the connection fail on the network level.
        p.port = QString::number(closedPort());
        p.serverOS = QStringLiteral("Linux");
        p.profileName = QStringLiteral("Netz");
        QString ip;
        // A failed connection gives Failed, fills ip with the resolved address, shows the error
        // and the diagnosis, writes no profile and leaves the connection closed.
        QCOMPARE(testAndSaveDBParams(*dm, p, &ip), DBTestOutcome::Failed);
        QCOMPARE(ip, QStringLiteral("127.0.0.1"));
        const QStringList shown = dialogs().messages();
        QCOMPARE(shown.size(), 2);
        QVERIFY(!shown.first().isEmpty());
        QVERIFY(
            shown.last().contains(QStringLiteral("Der Port ") + p.port +
                                  QStringLiteral(" für die Serververbindung konnte nicht geöffnet werden.")));
        QVERIFY(!QFile::exists(userFile()));
        QVERIFY(!dm->ZConnection1->isOpen());
    }

    void successfulTestSavesTheProfile()
    {
        TestDatabase db;
        DBParams p;
        p.network = false;
        p.dbFile = db.path();
        p.serverOS = QStringLiteral("Windows");
        // Blanks around the profile name are trimmed: the question and the stored profile both use
        // "Schule".
        p.profileName = QStringLiteral(" Schule ");
        // Yes answers the question about creating the new profile, which follows the success
        // message.
        dialogs().queueAnswer(Dialogs::Button::Yes);
        QCOMPARE(testAndSaveDBParams(*dm, p), DBTestOutcome::Saved);
        // After a successful test the connection stays open with the tested settings.
        QVERIFY(dm->ZConnection1->isOpen());
        const QStringList shown = dialogs().messages();
        QCOMPARE(shown.value(0),
                 QStringLiteral("Die Datenbank konnte mit den gewählten Einstellungen geöffnet werden."));
        QCOMPARE(shown.value(1),
                 QStringLiteral(
                     "Sind Sie sicher, dass ein neues Profil mit dem Namen Schule angelegt werden soll?"));

        TDBServerData data;
        // Reading back with the module's profile name set by the save gives the embedded type and
        // the test database's path.
        QVERIFY(ReadServerData(data, *dm));
        QCOMPARE(dm->serverData.ProfileName, QStringLiteral("Schule"));
        QCOMPARE(data.Servertype, QStringLiteral("embedded"));
        QCOMPARE(data.DBName, db.path());
    }
};

// QTEST_MAIN creates the application object and runs every test slot; the moc include is needed
// because the Q_OBJECT class is defined in this .cpp file.
QTEST_MAIN(TestProfiles)
#include "tst_profiles.moc"
