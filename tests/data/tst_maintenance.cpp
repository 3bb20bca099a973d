/*
 * Tests the library's maintenance features from the outside: how backups are named, backup and
 * restore on the embedded engine and on a test server, refusal while another attachment is open,
 * repair, picture shrinking and compaction, update scripts, the client switch, the SQL file
 * command and moving a library to a server. Each test builds its own data module, drives it
 * through its public calls and checks what it leaves behind. It looks at table row counts, files,
 * the recorded dialog messages, recorded shell calls and registry values. The helpers in the
 * anonymous namespace set up environment variables, machine settings and damaged files, and put
 * the environment back when they go out of scope.
 */
#include "data/compaction.h"
#include "data/dmTamlo.h"
#include "data/maintenance.h"
#include "data/maintenancecommands.h"
#include "data/profiles.h"
#include "data/servermove.h"
#include "platform/Clock.h"
#include "platform/Paths.h"
#include "platform/RegistryStore.h"
#include "platform/Shell.h"
#include "support/SampleLibrary.h"
#include "support/TestDataModule.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>
#include <QUuid>
#include <sys/stat.h>

namespace {

using Rows = QMap<QString, qint64>;

// Writes to the machine scope, not the user scope. The sync makes the value visible to a data
// module that reads the store right afterwards.
void writeMachineSetting(const QString& name, const QString& value)
{
    RegistryStore machine(RegistryStore::Scope::Machine);
    machine.writeString(RegistryStore::baseKey(), name, value);
    machine.sync();
}

// A picture with noise, so that its JPEG is well above the size limit.
QByteArray noisyJpeg(int w, int h)
{
    QImage img(w, h, QImage::Format_RGB32);
    // The fixed seed gives every run the same picture. The random red channel keeps JPEG from
    // compressing it well, so its size stays above Compaction::kMinBytes.
    QRandomGenerator rng(7);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            img.setPixel(x, y, qRgb(rng.bounded(256), (x * 3) % 256, (y * 5) % 256));
    QByteArray out;
    QBuffer buf(&out);
    buf.open(QIODevice::WriteOnly);
    img.save(&buf, "JPEG", 90);
    return out;
}

// A backup whose bytes are cut or spoiled.
void damagedCopy(const QString& from, const QString& to, bool truncate)
{
    QFile in(from);
    QVERIFY(in.open(QIODevice::ReadOnly));
    QByteArray bytes = in.readAll();
    if (truncate) {
        bytes.truncate(bytes.size() / 2);
    } else {
        // Spoils a run of up to 4000 bytes that starts a third of the way in, and stops at the end
        // of the data. For a 30000 byte file this changes bytes 10000 to 13999. The file keeps its
        // length, so the restore has to notice the bad content itself.
        for (qsizetype i = bytes.size() / 3; i < bytes.size() / 3 + 4000 && i < bytes.size(); ++i)
            bytes[i] = char(0xA5 ^ bytes[i] ^ (i & 0xff));
    }
    QFile out(to);
    QVERIFY(out.open(QIODevice::WriteOnly));
    out.write(bytes);
}

// A fake mail program that the shell records (xdg-email in PATH).
struct FakeMailProgram
{
    QTemporaryDir dir;
    // Members are set up in declaration order, so the old PATH is read before the constructor body
    // replaces it.
    QByteArray oldPath = qgetenv("PATH");
    FakeMailProgram()
    {
        QFile f(dir.filePath("xdg-email"));
        f.open(QIODevice::WriteOnly);
        f.write("#!/bin/sh\nexit 0\n");
        f.close();
        // The script must be executable by its owner, or the shell would not find it in PATH.
        f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        // PATH holds only the fake folder and the two system folders, so xdg-email resolves to the
        // script, which exits 0 without sending anything.
        qputenv("PATH", QFile::encodeName(dir.path()) + ":/usr/bin:/bin");
    }
    ~FakeMailProgram() { qputenv("PATH", oldPath); }
};

// Points the program folder to a folder of the test's own while it lives.
struct ProgramDir
{
    QTemporaryDir dir;
    // Read before the constructor body changes the variable; the destructor writes it back.
    QByteArray old = qgetenv("TAMLO_PROGRAM_DIR");
    ProgramDir() { qputenv("TAMLO_PROGRAM_DIR", QFile::encodeName(dir.path())); }
    ~ProgramDir() { qputenv("TAMLO_PROGRAM_DIR", old); }
    void write(const QString& name, const QByteArray& text)
    {
        QFile f(dir.filePath(name));
        f.open(QIODevice::WriteOnly);
        f.write(text);
    }
};

// A data module on a fresh database of the test server, with the server's
// logins as the machine settings.
struct ServerDataModule
{
    TestEnvironment env;
    std::unique_ptr<Tdmtamlo_sql> dm;
    ConnectParams params;
    explicit ServerDataModule(const QString& name)
    {
        // Every test gets a new database under its own name on the test server, so no state
        // carries over between server tests.
        params = TestServer::freshDatabase(name);
        writeMachineSetting("AdminPassword", TestServer::password());
        writeMachineSetting("ProductPassword", TestServer::password());
        {
            Connection seed;
            seed.open(params);
            SampleLibrary::seed(seed);
        }
        dm = std::make_unique<Tdmtamlo_sql>();
        // The lambda keeps a copy of the parameters rather than a reference to the member, so it
        // does not depend on where this struct lives.
        const ConnectParams p = params;
        dm->readServerData = [p](TDBServerData& d) {
            d.Servertype = QStringLiteral("network");
            d.Hostname = p.hostname;
            d.Port = p.port;
            d.Alias = p.database;
            d.DBName = p.database;
            d.ServerOS = QStringLiteral("Linux");
            return true;
        };
        dm->DataModuleCreate();
        // The server runs on this machine: its backup folder is the exchange folder too.
        const QString dir = qEnvironmentVariable("TAMLO_TEST_FB_DIR");
        // The same folder is set as both backupdir and backupdir_share, because the server writes
        // into a folder this machine can also read.
        dm->ZConnection1->execute("update settings set backupdir = :D, backupdir_share = :D", {{"D", dir}});
        // Clears the dialog log so that a test sees only messages raised by its own calls.
        env.dialogs().clear();
    }
};

} // namespace

class TestMaintenance : public QObject
{
    Q_OBJECT

    static Rows rowsOf(Connection& conn) { return ServerMove::tableRowCounts(conn); }

    static int books(Tdmtamlo_sql& dm)
    {
        return dm.ZConnection1->scalar("select count(*) from books").toInt();
    }

private Q_SLOTS:
    // --- names ---

    void dailyNamesRotateThroughTheWeek_data()
    {
        QTest::addColumn<QDate>("day");
        QTest::addColumn<QString>("name");
        const QStringList names{"Montag",  "Dienstag", "Mittwoch", "Donnerstag",
                                "Freitag", "Samstag",  "Sonntag"};
        // Seven days in a row, starting on a Monday, each paired with its weekday name between
        // "Daily_" and the database file name.
        for (int i = 0; i < 7; ++i)
            QTest::newRow(qPrintable(names[i]))
                << QDate(2024, 3, 11).addDays(i) << "Daily_" + names[i] + "_Tamlo_SQL.FDB.FBK";
    }
    void dailyNamesRotateThroughTheWeek()
    {
        QFETCH(QDate, day);
        QFETCH(QString, name);
        // A Unix path and a Windows path with the same file name must give the same result, so
        // only the weekday and the file name go into it.
        QCOMPARE(Maintenance::dailyBackupName(day, "/var/lib/tamlo/Tamlo_SQL.FDB"), name);
        QCOMPARE(Maintenance::dailyBackupName(day, "C:\\ProgramData\\Tamlo_SQL\\Tamlo_SQL.FDB"), name);
    }

    void manualNameIsTheDate()
    {
        // The name is the year, month and day digits followed by _TAMLO_SQL.FBK, with no weekday.
        QCOMPARE(Maintenance::manualBackupName(QDate(2024, 3, 15)), QStringLiteral("20240315_TAMLO_SQL.FBK"));
    }

    // --- backup and restore on the embedded engine ---

    void backupAndRestoreKeepEveryRow()
    {
        // A table past 10,000 rows: the restore protocol counts it in steps.
        TestDataModule t([](Connection& c) {
            SampleLibrary::seed(c);
            // Inserts 10050 rows into images in a single execute block, enough to pass the 10,000
            // row mark.
            c.execute("execute block as declare i int = 0; begin while (i < 10050) do begin "
                      "insert into images (isbn) values ('x' || :i); i = i + 1; end end");
        });
        // Fixing the clock makes the manual backup name known in advance.
        Clock::setFixed(QDateTime(QDate(2024, 3, 15), QTime(10, 0)));
        QTemporaryDir target;
        const Rows before = rowsOf(t.conn());
        QVERIFY(before.value("BOOKS") > 0);

        QVERIFY(t.dm->Backup(target.path(), QString(), false, false, true));
        const QString file = target.filePath("20240315_TAMLO_SQL.FBK");
        QVERIFY(QFile::exists(file));
        // 0x0077 covers the group and other permission bits of QFileDevice, so an empty result
        // means only the owner may read or write the backup.
        QCOMPARE(QFileInfo(file).permissions() & 0x0077, QFileDevice::Permissions{}); // owner only
        QCOMPARE(t.messages(), QStringList{"Die Datensicherung wurde in der Datei " + file + " erstellt"});
        QVERIFY(t.conn().isOpen());

        t.conn().execute("delete from protocol");
        t.dialogs().clear();
        // A successful restore keeps the old database file beside it with a _BACKUP suffix and
        // writes restore.log.
        QVERIFY(t.dm->Restore(target.path(), "20240315_TAMLO_SQL.FBK", false, false));
        QCOMPARE(t.messages(), QStringList{"Die Datensicherung wurde zurückgelesen"});
        QVERIFY(t.conn().isOpen());
        // The whole map of row counts must match the one taken before the backup, including the
        // table of 10050 images.
        QCOMPARE(rowsOf(t.conn()), before);
        QVERIFY(QFile::exists(t.db.path() + "_BACKUP"));
        QVERIFY(QFile::exists(Maintenance::logPath("restore.log")));
    }

    void badBackupIsRefusedAndTheLibraryStays_data()
    {
        QTest::addColumn<bool>("truncate");
        QTest::newRow("truncated") << true;
        QTest::newRow("corrupt") << false;
    }
    void badBackupIsRefusedAndTheLibraryStays()
    {
        QFETCH(bool, truncate);
        TestDataModule t([](Connection& c) { SampleLibrary::seed(c); });
        QTemporaryDir target;
        QVERIFY(t.dm->Backup(target.path(), QString(), false, false, true));
        const QString good = target.filePath(Maintenance::manualBackupName(Clock::today()));
        // Damages a copy of a good backup, so the cause of the failure lies in the file itself.
        damagedCopy(good, target.filePath("bad.fbk"), truncate);
        t.conn().execute("delete from protocol");
        const Rows now = rowsOf(t.conn());
        t.dialogs().clear();
        Shell::clearRecorded();

        // The restore must fail, show exactly one message, leave the connection open, leave every
        // row count unchanged and ask the shell to open restore.log.
        QVERIFY(!t.dm->Restore(target.path(), "bad.fbk", false, false));
        QVERIFY(!t.messages().contains("Die Datensicherung wurde zurückgelesen"));
        QCOMPARE(t.messages().size(), 1);
        QVERIFY(t.conn().isOpen());
        QCOMPARE(rowsOf(t.conn()), now);
        QVERIFY(Shell::recorded().contains("open " + Maintenance::logPath("restore.log")));
    }

    void secondAttachmentRefusesMaintenance_data()
    {
        QTest::addColumn<QString>("operation");
        QTest::newRow("backup") << "backup";
        QTest::newRow("restore") << "restore";
        QTest::newRow("repair") << "repair";
    }
    void secondAttachmentRefusesMaintenance()
    {
        QFETCH(QString, operation);
        TestDataModule t([](Connection& c) { SampleLibrary::seed(c); });
        QTemporaryDir target;
        QVERIFY(t.dm->Backup(target.path(), QString(), false, false, true));
        const QString name = Maintenance::manualBackupName(Clock::today());
        // A second attachment to the same database file stays open for the rest of the test, and
        // its presence is what each operation must detect.
        Connection other;
        other.open(t.db.params());
        t.conn().execute("delete from protocol");
        const Rows now = rowsOf(t.conn());
        t.dialogs().clear();
        bool ok = true;
        if (operation == "backup") ok = t.dm->Backup(target.path(), QString(), false, false, true);
        if (operation == "restore") ok = t.dm->Restore(target.path(), name, false, false);
        if (operation == "repair") ok = t.dm->Repair(QString());
        QVERIFY(!ok);
        // Each refused operation shows exactly one message, the shared "other clients" text, and
        // leaves the data as it was.
        QCOMPARE(t.messages(), QStringList{Maintenance::otherClientsMessage()});
        QVERIFY(t.conn().isOpen());
        QCOMPARE(rowsOf(t.conn()), now);
        // The daily backup says nothing.
        t.dialogs().clear();
        // The daily backup is refused for the same reason but shows no message at all.
        QVERIFY(!t.dm->DailyBackup());
        QVERIFY(t.messages().isEmpty());
    }

    void dailyBackupLiesBesideTheDatabaseAndIsCopied()
    {
        TestDataModule t;
        Clock::setFixed(QDateTime(QDate(2024, 3, 11), QTime(18, 0))); // a Monday
        QTemporaryDir copies;
        // Points backupdir at a temporary folder so the copy can be found and checked.
        t.conn().execute("update settings set backupdir = :D", {{"D", copies.path()}});
        QVERIFY(t.dm->DailyBackup());
        const QString name = "Daily_Montag_Tamlo_SQL.FDB.FBK";
        // The daily file is written into the folder of the database file itself and then copied
        // into backupdir, both under the Monday name.
        QVERIFY(QFile::exists(QFileInfo(t.db.path()).absolutePath() + "/" + name));
        QVERIFY(QFile::exists(copies.filePath(name)));
        QVERIFY(t.messages().isEmpty());
        QVERIFY(t.conn().isOpen());
    }

    void repairReportsAHealthyDatabase()
    {
        TestDataModule t([](Connection& c) { SampleLibrary::seed(c); });
        QVERIFY(t.dm->Repair(QString()));
        QCOMPARE(t.messages(), QStringList{"Die Reparatur wurde ausgeführt"});
        QFile log(Maintenance::logPath("repair.log"));
        QVERIFY(log.open(QIODevice::ReadOnly));
        // The log must contain the line that reports no errors, and the shell must be asked to
        // open that log.
        QVERIFY(QString::fromUtf8(log.readAll()).contains("Reparaturlog. Es wurden keine Fehler gefunden."));
        QVERIFY(Shell::recorded().contains("open " + log.fileName()));
        QVERIFY(t.conn().isOpen());
    }

    // --- pictures ---

    void picturesAreShrunkToTheListWidth_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("height");
        QTest::addColumn<int>("expectedWidth");
        QTest::addColumn<int>("expectedHeight");
        // The height keeps the aspect ratio: 600 * 120 / 800 = 90 and 500 * 120 / 333 = 180.2,
        // which ends up as 180. A picture 100 wide is already narrower than 120 and keeps its
        // size.
        QTest::newRow("800x600") << 800 << 600 << 120 << 90;
        QTest::newRow("333x500") << 333 << 500 << 120 << 180;
        QTest::newRow("100 wide stays") << 100 << 150 << 100 << 150;
    }
    void picturesAreShrunkToTheListWidth()
    {
        QFETCH(int, width);
        QFETCH(int, height);
        QFETCH(int, expectedWidth);
        QFETCH(int, expectedHeight);
        TestDataModule t;
        const QByteArray original = noisyJpeg(width, height);
        QVERIFY(original.size() > Compaction::kMinBytes);
        t.conn().execute("insert into images (isbn, image) values ('978-3-16', :IMG)", {{"IMG", original}});
        const QStringList log = Compaction::shrinkPictures(t.conn());
        // A run without problems returns an empty list.
        QVERIFY(log.isEmpty());
        const QByteArray stored = t.scalar("select image from images where isbn = '978-3-16'").toByteArray();
        QImage img;
        QVERIFY(img.loadFromData(stored));
        QCOMPARE(img.size(), QSize(expectedWidth, expectedHeight));
        // A picture that is not wider than the target must be stored with its original bytes, not
        // re-encoded.
        if (width <= Compaction::kTargetWidth) QCOMPARE(stored, original);
    }

    void compactionShrinksAndRewritesTheDatabase()
    {
        TestDataModule t([](Connection& c) { SampleLibrary::seed(c); });
        t.conn().execute("insert into images (isbn, image) values ('978-3-17', :IMG)",
                         {{"IMG", noisyJpeg(800, 600)}});
        const Rows before = rowsOf(t.conn());
        QStringList status;
        // Records each status text, so the test can check that compaction went through both the
        // backup step and the restore step.
        t.dm->showStatus = [&status](const QString& s) { status << s; };
        Compaction::compactDatabase(*t.dm);
        QVERIFY(t.conn().isOpen());
        QImage img;
        QVERIFY(img.loadFromData(t.scalar("select image from images where isbn = '978-3-17'").toByteArray()));
        // The 800 by 600 picture comes back 120 by 90, as in the table of the test above.
        QCOMPARE(img.size(), QSize(120, 90));
        QCOMPARE(rowsOf(t.conn()).value("BOOKS"), before.value("BOOKS"));
        QVERIFY(status.contains("Datensicherung wird erstellt..."));
        QVERIFY(status.contains("Wiederherstellung aus der Datensicherung läuft..."));
        QVERIFY(QFile::exists(Maintenance::logPath("Images.log")));
        QVERIFY(t.messages().contains("Die Datensicherung wurde zurückgelesen"));
    }

    // --- update scripts ---

    void updateScriptRunsOnceAndRaisesTheVersion()
    {
        TestDataModule t;
        ProgramDir prog;
        // VersInfo.txt gives the version the program expects, and SQL_UPDATE.SQL is the script
        // Reindex runs to get there.
        prog.write("VersInfo.txt", "9.5\n");
        prog.write("SQL_UPDATE.SQL", "insert into mediatypes (id, keyname) values (901, 'Skript');\n"
                                     "update settings set database_version = 9.5;\n");
        const double version = t.scalar("select database_version from settings").toDouble();
        t.dm->Reindex(false);
        QVERIFY2(t.messages().size() == 1, qPrintable(t.messages().join("|")));
        // The single message names the old version and the new one, each written with two
        // decimals.
        QVERIFY(t.messages().first().contains(QString::number(version, 'f', 2)));
        QVERIFY(t.messages().first().contains("9.50"));
        QCOMPARE(t.scalar("select count(*) from mediatypes where id = 901").toInt(), 1);
        QCOMPARE(t.scalar("select database_version from settings").toDouble(), 9.5);
        t.dialogs().clear();
        // A second Reindex shows nothing and adds no second row, so the script ran only once.
        t.dm->Reindex(false);
        QVERIFY(t.messages().isEmpty());
        QCOMPARE(t.scalar("select count(*) from mediatypes where id = 901").toInt(), 1);
    }

    void withoutScriptNothingHappens()
    {
        TestDataModule t;
        ProgramDir prog;
        prog.write("VersInfo.txt", "9.5\n");
        const double version = t.scalar("select database_version from settings").toDouble();
        // Without an update script nothing is run, and the version stays where it was even though
        // VersInfo.txt names a higher one.
        t.dm->Reindex(false);
        QVERIFY(t.messages().isEmpty());
        QCOMPARE(t.scalar("select database_version from settings").toDouble(), version);
    }

    void failedUpdateScriptIsMailedToTheMaker()
    {
        TestDataModule t;
        t.conn().execute("update settings set libraryname = 'Schulbücherei Lindenau', email = 'b@schule.de'");
        writeMachineSetting("SupportAddress", "hilfe@example.org");
        // The fake mail program is put in place before Reindex, so the mail call is recorded and
        // not really sent.
        FakeMailProgram mail;
        Shell::clearRecorded();
        ProgramDir prog;
        prog.write("VersInfo.txt", "9.5\n");
        // The script refers to a table that does not exist, so the engine fails on it.
        prog.write("SQL_UPDATE.SQL", "update no_such_table set x = 1;\n");
        t.dm->Reindex(false);
        QVERIFY(t.messages().size() >= 2);
        // The second message reports the failed update; the test does not check the first one.
        QVERIFY(t.messages().at(1).startsWith("Beim Update ist ein Fehler aufgetreten."));
        const QStringList calls = Shell::recorded().filter("xdg-email");
        QVERIFY(!calls.isEmpty());
        QVERIFY(calls.first().contains("--subject Fehler bei SQL-Update der Datenbank"));
        QVERIFY(calls.first().contains("mailto:hilfe@example.org"));
        // The mail call names the support address from the machine settings and carries the
        // engine's error text, which spells the table name in capitals.
        QVERIFY(calls.first().contains("NO_SUCH_TABLE"));
        QVERIFY(t.conn().isOpen());
    }

    // The engine comes from the system's packages: the wanted client set is
    // only recorded for the next start.
    void clientSwitchIsRecordedForTheNextStart_data()
    {
        QTest::addColumn<QString>("version");
        QTest::newRow("fb40") << "fb40";
        QTest::newRow("fb25") << "fb25";
    }
    void clientSwitchIsRecordedForTheNextStart()
    {
        QFETCH(QString, version);
        TestDataModule t;
        // The wanted client set is kept in the data module field and in the user scope of the
        // registry, where the next start can read it.
        t.dm->CheckAndChangeDBVersion(version);
        QCOMPARE(t.dm->fWantedClientSet, version);
        QCOMPARE(RegistryStore(RegistryStore::Scope::User)
                     .readString(RegistryStore::baseKey(), QStringLiteral("WantedClientSet")),
                 version);
    }

    // --- the SQL file command ---

    void sqlFileRunsAllOrNothing()
    {
        TestDataModule t;
        QTemporaryDir dir;
        const QString good = dir.filePath("good.sql");
        const QString bad = dir.filePath("bad.sql");
        QFile g(good), b(bad);
        QVERIFY(g.open(QIODevice::WriteOnly) && b.open(QIODevice::WriteOnly));
        // Statements in these files end with a caret.
        g.write("insert into mediatypes (id, keyname) values (902, 'Datei')^\n");
        b.write(
            "insert into mediatypes (id, keyname) values (903, 'Halb')^\ninsert into nothing values (1)^\n");
        g.close();
        b.close();
        QCOMPARE(MaintenanceCommands::runSqlFile(*t.dm, good),
                 QStringLiteral("Die SQL-Datei wurde erfolgreich ausgeführt"));
        QCOMPARE(t.scalar("select count(*) from mediatypes where id = 902").toInt(), 1);
        QVERIFY(MaintenanceCommands::runSqlFile(*t.dm, bad).contains("NOTHING"));
        // Row 903 is absent after the failure, so the valid first statement was not kept either.
        QCOMPARE(t.scalar("select count(*) from mediatypes where id = 903").toInt(), 0);

        // Answering No to the confirmation stops the command after that one dialog.
        t.dialogs().queueAnswer(Dialogs::Button::No);
        MaintenanceCommands::SqlDateiAusfuehren(*t.dm);
        QCOMPARE(t.dialogs().log().size(), 1);
        t.dialogs().queueAnswer(Dialogs::Button::Yes);
        // Answering Yes and then choosing no file ends with the message that no SQL file was
        // chosen.
        t.dialogs().queueFile(QString());
        MaintenanceCommands::SqlDateiAusfuehren(*t.dm);
        QCOMPARE(t.messages().last(), QStringLiteral("Es wurde keine SQL-Datei ausgewählt"));
    }

    // --- the test server ---

    void serverBackupAndRestoreKeepEveryRow()
    {
        // Server tests run only when a test server is configured; otherwise they are skipped.
        if (!TestServer::available()) QSKIP("no test server (TAMLO_TEST_FB_PORT)");
        ServerDataModule s("maint_roundtrip");
        Tdmtamlo_sql& dm = *s.dm;
        QVERIFY(dm.ZConnection1->isOpen());
        const QString serverDir = qEnvironmentVariable("TAMLO_TEST_FB_DIR");
        QTemporaryDir local;
        const Rows before = rowsOf(*dm.ZConnection1);
        // The backup is made in the server's folder and must also appear in the local folder.
        QVERIFY(dm.Backup(local.path(), serverDir, false, false, true));
        const QString name = Maintenance::manualBackupName(Clock::today());
        QVERIFY(QFile::exists(local.filePath(name)));
        dm.ZConnection1->execute("delete from protocol");
        s.env.dialogs().clear();
        // The restore reads the backup by name from the server's folder.
        QVERIFY(dm.Restore(serverDir, name, false, false));
        QCOMPARE(s.env.dialogs().messages(), QStringList{"Die Datensicherung wurde zurückgelesen"});
        QCOMPARE(rowsOf(*dm.ZConnection1), before);
    }

    void wrongProductPasswordFallsBackToTheAdministrator()
    {
        if (!TestServer::available()) QSKIP("no test server (TAMLO_TEST_FB_PORT)");
        ServerDataModule s("maint_accounts");
        // With a wrong product password the backup must still succeed through the administrator
        // account.
        writeMachineSetting("ProductPassword", "falsch");
        QTemporaryDir local;
        QVERIFY(s.dm->Backup(local.path(), qEnvironmentVariable("TAMLO_TEST_FB_DIR"), false, false, true));
        QVERIFY(QFile::exists(local.filePath(Maintenance::manualBackupName(Clock::today()))));
        // Neither account: the account message with the engine's text.
        writeMachineSetting("AdminPassword", "auchfalsch");
        s.env.dialogs().clear();
        // With both passwords wrong the backup fails, and its first message explains the special
        // login and includes the database's own error text.
        QVERIFY(!s.dm->Backup(local.path(), qEnvironmentVariable("TAMLO_TEST_FB_DIR"), false, false, false));
        QVERIFY(!s.env.dialogs().messages().isEmpty());
        QVERIFY(s.env.dialogs().messages().first().startsWith(
            "Für die Datensicherung ist eine besondere Anmeldung"));
        QVERIFY(s.env.dialogs().messages().first().contains("Fehlermeldung der Datenbank:"));
    }

    void libraryMovesToTheServer()
    {
        if (!TestServer::available()) QSKIP("no test server (TAMLO_TEST_FB_PORT)");
        TestDataModule t([](Connection& c) { SampleLibrary::seed(c); });
        writeMachineSetting("AdminPassword", TestServer::password());
        writeMachineSetting("ProductPassword", TestServer::password());
        {
            ProfileStore store;
            // Writes an embedded profile that points at the test database file, and syncs it so
            // that ReadServerData can load it.
            QVERIFY(writeProfileValues(store.reg(), ProfileStore::profileKey("Einzelplatz"),
                                       {false, "Einzelplatz", {}, 3050, 1, {}, {}, t.db.path()}));
            store.reg().sync();
        }
        Tdmtamlo_sql& dm = *t.dm;
        dm.serverData.ProfileName = "Einzelplatz";
        // From here the data module takes its connection settings from the stored profile instead
        // of a fixed lambda.
        dm.readServerData = [&dm](TDBServerData& d) { return ReadServerData(d, dm); };
        dm.OpenDB();
        QVERIFY(dm.ZConnection1->isOpen());
        const Rows before = rowsOf(*dm.ZConnection1);

        ServerMove::Target target;
        target.hostname = "127.0.0.1";
        target.port = TestServer::port();
        // A new file name on each run keeps separate runs from meeting an old moved database.
        const QString path = qEnvironmentVariable("TAMLO_TEST_FB_DIR") + "/moved_" +
                             QUuid::createUuid().toString(QUuid::WithoutBraces) + ".fdb";
        target.database = path;
        target.profileName = "Server";

        // The server refuses the login: nothing changes.
        writeMachineSetting("AdminPassword", "falsch");
        // With a wrong administrator password the move fails and changes nothing: the module stays
        // embedded and open, the rows are the same and no Server profile is written.
        ServerMove::Outcome failed = ServerMove::moveToServer(dm, target);
        QVERIFY(!failed.ok);
        QVERIFY(failed.message.startsWith("Die Datenbank konnte nicht auf den Server übertragen werden."));
        QCOMPARE(dm.serverData.Servertype, QStringLiteral("embedded"));
        QVERIFY(dm.ZConnection1->isOpen());
        QCOMPARE(rowsOf(*dm.ZConnection1), before);
        QVERIFY(!ProfileStore().profiles().contains("Server"));

        writeMachineSetting("AdminPassword", TestServer::password());
        QStringList steps;
        const ServerMove::Outcome moved =
            ServerMove::moveToServer(dm, target, [&steps](const QString& s) { steps << s; });
        QVERIFY2(moved.ok, qPrintable(moved.message));
        QCOMPARE(moved.rows, before);
        QCOMPARE(dm.serverData.Servertype, QStringLiteral("network"));
        QCOMPARE(dm.ZConnection1->params().hostname, QStringLiteral("127.0.0.1"));
        QCOMPARE(rowsOf(*dm.ZConnection1), before);
        // After the move the Server profile is the default one for the next start.
        QCOMPARE(ProfileStore().startDefault(), QStringLiteral("Server"));
        QCOMPARE(steps.size(), 4);
        // The embedded file is still there, with its rows.
        dm.CloseDB();
        Connection old;
        old.open(t.db.params());
        QCOMPARE(rowsOf(old), before);
    }
};

// Creates the application object and runs every private slot of the class as a test case,
// data-driven ones once per row.
QTEST_MAIN(TestMaintenance)
#include "tst_maintenance.moc"
