/*
 * Tests the data module's DataModuleCreate and CloseDB against real embedded database files. Each
 * test replaces readServerData so that the module reads a prepared profile instead of the profile
 * store. The file is prepared through TestDatabase's connection, which is closed before the module
 * opens the same file. Outcomes are read from the module's flags (fTermination, fSelectDB,
 * fForceTermination), from the messages TestEnvironment's dialogs collected, and from the database
 * afterwards.
 */
#include "data/dmTamlo.h"
#include "platform/Paths.h"
#include "platform/RegistryStore.h"
#include "support/TestDatabase.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

// The data module's start: OpenDB's branches and messages, the barcode
// counter synchronisation, the schema update and CloseDB.
class TestDataModule : public QObject
{
    Q_OBJECT

    static TDBServerData embedded(const QString& file)
    {
        // Builds a profile for the embedded server that opens the given file; the other fields
        // keep TDBServerData's defaults.
        TDBServerData d;
        d.Servertype = QStringLiteral("embedded");
        d.DBName = file;
        d.ServerOS = QStringLiteral("LINUX");
        return d;
    }

    // A data module that reads the given profile instead of the profile store.
    static void useProfile(Tdmtamlo_sql& dm, const TDBServerData& data)
    {
        // The lambda holds its own copy of data, so the profile stays valid after the caller's
        // temporary is gone; returning true reports that a profile was found.
        dm.readServerData = [data](TDBServerData& out) {
            out = data;
            return true;
        };
    }

private Q_SLOTS:
    void opensEveryDatasetAndFillsTheState()
    {
        TestEnvironment env;
        TestDatabase db;
        // A null COUNTRYCODE exercises the module's default, and the collation and RES_TIME values
        // reappear as module fields below.
        db.conn().execute(
            QStringLiteral("update settings set COUNTRYCODE = null, USECOLLATION = 'UNICODE_CI_AI', "
                           "RES_TIME = 7"));
        db.conn().close();
        Tdmtamlo_sql dm;
        useProfile(dm, embedded(db.path()));
        dm.DataModuleCreate();
        QVERIFY2(!dm.fTermination, qPrintable(env.dialogs().messages().join('|')));
        QVERIFY(env.dialogs().messages().isEmpty());
        for (Dataset* ds : {dm.qrySettings, dm.qryAuthors, dm.qryReaders, dm.qryPublishers, dm.qryGroups,
                            dm.qryBooks, dm.qryMediatypes})
            QVERIFY2(ds->isActive(), qPrintable(ds->objectName()));
        QCOMPARE(dm.qrySettings->toInt("ID"), 1);
        QCOMPARE(dm.serverData.DBName, db.path());
        QCOMPARE(dm.serverData.Servertype, QStringLiteral("embedded"));
        // A null country code becomes DE.
        QCOMPARE(dm.fCountryCode, QStringLiteral("DE"));
        // The stored collation name becomes a clause made of COLLATE followed by the name.
        QCOMPARE(dm.fCollation, QStringLiteral("COLLATE UNICODE_CI_AI"));
        QCOMPARE(dm.fReservationDays, 7);
        QVERIFY(dm.session.adminRecht && dm.session.superAdminRecht && dm.session.leserecht);
        QCOMPARE(dm.fMandant, 1);
        QCOMPARE(dm.fLanguage, 1031);
        QVERIFY(dm.fMinDBVersion > 0); // VersInfo.txt was read

        // CloseDB closes the connection and every dataset checked here.
        dm.CloseDB();
        QVERIFY(!dm.ZConnection1->isOpen());
        QVERIFY(!dm.qryBooks->isActive());
        QVERIFY(!dm.qrySettings->isActive());
    }

    void barcodeCounter_data()
    {
        QTest::addColumn<QStringList>("barcodes");
        QTest::addColumn<int>("counter");
        QTest::addColumn<QString>("message");
        QTest::addColumn<int>("counterAfter");
        // A barcode outside the media prefix is not counted, so the counter stays at 17 without a
        // message.
        QTest::newRow("no media barcodes") << QStringList{"9783161484100"} << 17 << QString() << 17;
        // The largest stored media code, 2000001000427, has running number 42, which is above the
        // counter's 17. So the counter is raised to 42, and the message shows both values as
        // prefix plus padded number, with an x in place of the check digit.
        QTest::newRow("stored maximum ahead")
            << QStringList{"2000001000014", "2000001000427"} << 17
            << QStringLiteral("Barcode-Zähler für Bücher wurde angepasst. Vorher: 200000100017x  -> nachher "
                              "200000100042x")
            << 42;
        // The counter is only raised, never lowered to the stored maximum.
        QTest::newRow("counter ahead") << QStringList{"2000001000427"} << 50 << QString() << 50;
        QTest::newRow("counter equal") << QStringList{"2000001000427"} << 42 << QString() << 42;
    }
    void barcodeCounter()
    {
        QFETCH(QStringList, barcodes);
        QFETCH(int, counter);
        QFETCH(QString, message);
        QFETCH(int, counterAfter);
        TestEnvironment env;
        TestDatabase db;
        for (const QString& code : barcodes)
            db.conn().execute(QStringLiteral("insert into books (TITLE, BARCODE) values ('Titel', :B)"),
                              {{"B", code}});
        // Set on the test connection before the module opens the file, so the synchronisation on
        // opening sees these values.
        db.conn().setGenerator(QStringLiteral("BARCODE_GEN"), counter);
        db.conn().close();

        Tdmtamlo_sql dm;
        useProfile(dm, embedded(db.path()));
        dm.DataModuleCreate();
        QVERIFY(!dm.fTermination);
        const QStringList shown = env.dialogs().messages();
        if (message.isEmpty())
            QVERIFY2(shown.isEmpty(), qPrintable(shown.join('|')));
        else
            QCOMPARE(shown, QStringList{message});
        QCOMPARE(dm.ZConnection1->generatorValue(QStringLiteral("BARCODE_GEN")), counterAfter);
    }

    void noProfileEndsQuietly()
    {
        TestEnvironment env;
        Tdmtamlo_sql dm;
        // A profile reader returning false means there is no profile, so the module ends without a
        // message and without opening the connection.
        dm.readServerData = [](TDBServerData&) { return false; };
        dm.DataModuleCreate();
        QVERIFY(dm.fTermination);
        QVERIFY(!dm.ZConnection1->isOpen());
        QVERIFY(env.dialogs().messages().isEmpty());
    }

    void missingDatabaseShowsBothMessages()
    {
        TestEnvironment env;
        Tdmtamlo_sql dm;
        // The folder does not exist, so opening fails.
        useProfile(dm, embedded(env.dataDir() + QStringLiteral("/anderswo/fehlt.fdb")));
        dm.DataModuleCreate();
        QVERIFY2(dm.fTermination, qPrintable(env.dialogs().messages().join('|')));
        // fSelectDB 1 asks for the connection-parameters window next.
        QCOMPARE(dm.fSelectDB, 1); // the connection-parameters window follows
        const QStringList shown = env.dialogs().messages();
        QCOMPARE(shown.size(), 2);
        QVERIFY(shown[1].startsWith(QStringLiteral(
            "Die Datenbank wurde nicht im Standardordner gefunden.\n\rBitte wählen Sie im nächten Dialog die "
            "Datenbank Tamlo_SQL.FDB selbst aus\n\r")));
        // The second box gives its own instructions and then repeats the first box, which holds
        // the error.
        QVERIFY(shown[1].endsWith(shown[0]));
        // A missing file at a path other than the default is not created.
        QVERIFY(!QFile::exists(env.dataDir() + QStringLiteral("/anderswo/fehlt.fdb")));
    }

    void firstRunCreatesTheDefaultDatabase()
    {
        TestEnvironment env;
        // The default database must not exist yet, so that the module creates it and sets
        // FirstRun.
        QVERIFY(!QFile::exists(Paths::defaultDatabase()));
        Tdmtamlo_sql dm;
        useProfile(dm, embedded(Paths::defaultDatabase()));
        dm.DataModuleCreate();
        QVERIFY2(!dm.fTermination, qPrintable(env.dialogs().messages().join('|')));
        QVERIFY(QFile::exists(Paths::defaultDatabase()));
        QVERIFY(dm.FirstRun);
        // The new database comes with at least five media types.
        QVERIFY(dm.qryMediatypes->recordCount() >= 5);
    }

    void newerOnDiskStructureRecordsTheClientSet_data()
    {
        QTest::addColumn<quint16>("ods");
        QTest::addColumn<QString>("clientSet");
        // Each row name gives the on-disk structure version its value stands for, paired with the
        // client set the module must record for it.
        QTest::newRow("ODS 13 of Firebird 4") << quint16(0x800D) << QStringLiteral("fb40");
        QTest::newRow("ODS 11 of Firebird 2.5") << quint16(0x800B) << QStringLiteral("fb25");
    }
    void newerOnDiskStructureRecordsTheClientSet()
    {
        QFETCH(quint16, ods);
        QFETCH(QString, clientSet);
        TestEnvironment env;
        TestDatabase db;
        db.conn().close();
        // The header page keeps the on-disk structure version at byte 18.
        QFile f(db.path());
        QVERIFY(f.open(QIODevice::ReadWrite));
        QVERIFY(f.seek(18));
        // Written low byte first, so the value is stored little-endian in the header.
        const char bytes[2] = {char(ods & 0xff), char(ods >> 8)};
        f.write(bytes, 2);
        f.close();

        Tdmtamlo_sql dm;
        useProfile(dm, embedded(db.path()));
        dm.DataModuleCreate();
        const QStringList shown = env.dialogs().messages();
        // The boxes come in this order: the open error, the notice that the file is newer, and the
        // notice that the program must end after the change.
        QCOMPARE(shown.size(), 3);
        QVERIFY2(shown[0].contains(QStringLiteral("unsupported on")), qPrintable(shown[0]));
        QVERIFY(shown[1].startsWith(QStringLiteral("Die Version Ihrer Datanbank-Datei ist neuer")));
        QVERIFY(shown[2].startsWith(QStringLiteral("Tamlo muss nach der Anpassung beendet")));
        // The module does not stop at once; fForceTermination marks it to end later instead.
        QVERIFY(!dm.fTermination);
        QVERIFY(dm.fForceTermination);
        QCOMPARE(dm.fWantedClientSet, clientSet);
        RegistryStore user(RegistryStore::Scope::User);
        // The wanted client set is also stored in the user scope of the registry store, so it
        // outlasts this process.
        QCOMPARE(user.readString(RegistryStore::baseKey(), QStringLiteral("WantedClientSet")), clientSet);
    }

    void connectParamsOfAProfile_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("alias");
        QTest::addColumn<QString>("dbName");
        QTest::addColumn<int>("port");
        QTest::addColumn<QString>("database");
        QTest::addColumn<int>("portUsed");
        // For a network profile an alias takes precedence over DBName, and the profile's port is
        // used.
        QTest::newRow("network by alias") << "network"
                                          << "bib"
                                          << "" << 3051 << "bib" << 3051;
        QTest::newRow("network empty alias") << "network"
                                             << ""
                                             << "/srv/db/x.fdb" << 3050 << "/srv/db/x.fdb" << 3050;
        // With neither alias nor file the database name tamlo_sql is used, and port 0 becomes
        // 3050.
        QTest::newRow("network nothing") << "network"
                                         << ""
                                         << "" << 0 << "tamlo_sql" << 3050;
        // An embedded profile uses the file path, ignores the alias, and uses port 0 whatever the
        // profile holds.
        QTest::newRow("embedded file") << "embedded"
                                       << "ignored"
                                       << "/home/bib/Tamlo_SQL.FDB" << 3050 << "/home/bib/Tamlo_SQL.FDB" << 0;
    }
    void connectParamsOfAProfile()
    {
        QFETCH(QString, type);
        QFETCH(QString, alias);
        QFETCH(QString, dbName);
        QFETCH(int, port);
        QFETCH(QString, database);
        QFETCH(int, portUsed);
        TDBServerData d;
        d.Servertype = type;
        d.Alias = alias;
        d.DBName = dbName;
        d.Port = port;
        d.Hostname = type == QLatin1String("network") ? QStringLiteral("server") : QString();
        const ConnectParams p =
            Tdmtamlo_sql::connectParamsFor(d, QStringLiteral("SYSDBA"), QStringLiteral("pw"));
        QCOMPARE(p.database, database);
        QCOMPARE(p.port, portUsed);
        QCOMPARE(p.hostname, d.Hostname);
    }

    void schemaUpdateRunsWhenTheProgramNeedsANewerVersion()
    {
        TestEnvironment env;
        TestDatabase db;
        // Older than the 3.5 that the program folder's VersInfo.txt will demand, so the update
        // must run.
        db.conn().execute(QStringLiteral("update settings set DATABASE_VERSION = 3.4"));
        db.conn().close();
        // A program folder of its own with the version file and an update script.
        QTemporaryDir prog;
        QFile::copy(Paths::emptyDatabase(), prog.filePath(QStringLiteral("Tamlo_SQL.FDB")));
        auto write = [&](const QString& name, const QByteArray& text) {
            QFile f(prog.filePath(name));
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(text);
        };
        write(QStringLiteral("VersInfo.txt"), "3.5\n");
        // SET TERM switches the statement terminator to ^, so the semicolons inside the procedure
        // body stay within one statement; it then switches back for the final version update.
        write(QStringLiteral("SQL_UPDATE.SQL"),
              "SET TERM ^ ;\n"
              "CREATE OR ALTER PROCEDURE TMP_UPDATE_DB as\nbegin\n"
              "  insert into tips (TEXT, DISPLAYED) values ('Neu nach dem Update', 0);\nend^\n"
              "SET TERM ; ^\n"
              "update settings set DATABASE_VERSION = 3.5 where Mandant = 1;\n");
        write(QStringLiteral("SQL_UPDATE2.SQL"), "-- nothing yet\n");
        // The old value is kept and restored right after DataModuleCreate, before any check can
        // end the test.
        const QByteArray oldProg = qgetenv("TAMLO_PROGRAM_DIR");
        qputenv("TAMLO_PROGRAM_DIR", QFile::encodeName(prog.path()));

        Tdmtamlo_sql dm;
        useProfile(dm, embedded(db.path()));
        dm.DataModuleCreate();
        qputenv("TAMLO_PROGRAM_DIR", oldProg);

        QVERIFY2(!dm.fTermination, qPrintable(env.dialogs().messages().join('|')));
        const QStringList shown = env.dialogs().messages();
        QCOMPARE(shown.size(), 1);
        // Versions are shown with two decimals, so 3.4 appears as 3.40.
        QCOMPARE(shown[0],
                 QStringLiteral("Tamlo hat nach einem Programmupdate eine Datenbank mit einer zu geringen "
                                "Datenbankversion gefunden\n\rIhre Datenbankversion:      3.40\n\rBenötigte "
                                "Datenbankversion: 3.50\n\rDas Update der Datenbank wird nun durchgeführt."));
        QCOMPARE(dm.ZConnection1->scalar(QStringLiteral("select DATABASE_VERSION from settings")).toDouble(),
                 3.5);
        // The procedure body the script gave ran exactly once.
        QCOMPARE(dm.ZConnection1
                     ->scalar(QStringLiteral("select count(*) from tips where TEXT = 'Neu nach dem Update'"))
                     .toInt(),
                 1);
        // The datasets are open, so opening continues after the script has run.
        QVERIFY(dm.qryBooks->isActive());
    }

    void secondProcessOnTheSameFileIsToldInGerman()
    {
        TestEnvironment env;
        TestDatabase db;
        db.conn().close();
        Connection::prepareEnvironment();
        // isql holds the embedded file open while it waits for input.
        QProcess holder;
        holder.start(QStringLiteral("isql-fb"),
                     {QStringLiteral("-q"), QStringLiteral("-user"), QStringLiteral("SYSDBA"), db.path()});
        QVERIFY(holder.waitForStarted());
        holder.write("select count(*) from settings;\n");
        // Waiting for isql's answer makes sure it holds the file before the module tries to open
        // it.
        QVERIFY(holder.waitForReadyRead(10000));

        Tdmtamlo_sql dm;
        useProfile(dm, embedded(db.path()));
        dm.DataModuleCreate();
        // isql is told to quit and is waited for, so the file is released before the test's
        // objects are destroyed.
        holder.write("quit;\n");
        holder.closeWriteChannel();
        holder.waitForFinished(10000);

        QVERIFY(dm.fTermination);
        // A file in use by another process does not lead to the connection-parameters window,
        // unlike a missing file.
        QCOMPARE(dm.fSelectDB, 0);
        const QStringList shown = env.dialogs().messages();
        QCOMPARE(shown.size(), 1);
        QVERIFY2(shown[0].contains(QStringLiteral("wird bereits von einem anderen Programm")),
                 qPrintable(shown[0]));
    }
};

QTEST_GUILESS_MAIN(TestDataModule)
#include "tst_datamodule.moc"
