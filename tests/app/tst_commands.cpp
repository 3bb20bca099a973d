/*
 * Runs the main window's commands (school-year change, duplicate marking, loan reconciliation,
 * scale and skin choices) against a fresh embedded database, with no window. Each test builds a
 * Module, seeds readers, books, loans and settings through Library, runs one command, then
 * compares its return value, the messages the test dialogs collected and the rows read back
 * through the module's connection. The dialogs also supply the Yes or No answers queued before a
 * command asks. refusal and question rebuild the expected texts, so any change in the commands'
 * wording fails these comparisons.
 */
#include "app/commands.h"
#include "data/dmTamlo.h"
#include "db/LibraryFixture.h"
#include "platform/Paths.h"
#include "platform/RegistryStore.h"
#include "platform/Shell.h"
#include "support/TestDatabase.h"

#include <QFile>
#include <QTest>

// The main window's own commands and stored choices, without the window.
class TestCommands : public QObject
{
    Q_OBJECT

    // A data module on a fresh database; prepare runs on the database first.
    struct Module
    {
        // Declared first, so it is built before the database and data module and destroyed after
        // them; the dialogs whose messages and answers the tests use come from it.
        TestEnvironment env;
        TestDatabase db;
        Tdmtamlo_sql dm;

        // The test database's own connection is closed first. readServerData then reports an
        // embedded server at db.path(), so DataModuleCreate opens that same file. The result is
        // false when DataModuleCreate set fTermination. The hook captures this, so the Module must
        // stay where it is once open has run.
        bool open()
        {
            db.conn().close();
            dm.readServerData = [this](TDBServerData& d) {
                d.Servertype = QStringLiteral("embedded");
                d.DBName = db.path();
                return true;
            };
            dm.DataModuleCreate();
            return !dm.fTermination;
        }
        // The connection the data module opened; seeding and checks go through it, so they see the
        // same rows the commands read and write.
        Connection& conn() { return *dm.ZConnection1; }
    };

    // Expected refusal text with the number of former pupils' loans filled in. It must match the
    // command's text character for character, including the "\n\r" pairs.
    static QString refusal(int count)
    {
        return QStringLiteral(
                   "Es liegen noch %1 Ausleihen für ehemalige Schüler vor. Der Schuljahreswechsel kann erst "
                   "nach R "
                   "ckbuchung dieser Medien erfolgen.\n\rDie betroffenen Medien werden Ihnen nun "
                   "angezeigt.\n\rPrüfen "
                   "Sie  den Status dieser Bücher und buchen sie als zurückgegeben und gegebenenfalls als "
                   "Verlust.\n\r\n\rWenn Sie die Medien nicht sofort bearbeiten können, erstellen Sie sich "
                   "eine "
                   "Liste über Datei->Drucken->ausgeliehene Medien und\n\rprüfen dort am Ende der Liste alle "
                   "Ausleihen von Schülern oberhalb Ihrer höchsten Klassenstufe.")
            .arg(count);
    }
    // Expected confirmation question, asked before the change is carried out.
    static QString question()
    {
        return QStringLiteral(
            "Der Schuljahreswechsel führt folgende Aktionen aus:\n\r - Alle Schüler werden um eine Klasse "
            "versetzt\n\r - Alle Schüler die die höchste Klassenstufe überschritten haben werden "
            "gelöscht\n\r\n\rSchüler die nicht in die nächste Klassenstufer versetzt werden sollen, müssen "
            "VORHER "
            "von Ihnen um eine Klasse herabgesetzt werden.\n\r\n\rHaben Sie alle nicht versetzten Schüler "
            "zurückgestuft und soll der Schuljahreswechsel nun ausgeführt werden?");
    }

private Q_SLOTS:
    // Only media lent to inactive readers more than two grades above the
    // highest stop the change; everything else leads to the question.
    void schoolYearChangeChecksFormerPupils_data()
    {
        QTest::addColumn<int>("grade");
        QTest::addColumn<int>("active");
        QTest::addColumn<bool>("lent");
        QTest::addColumn<bool>("refused");
        // With MAXCLASS 10, grade 13 is three above the highest grade and grade 12 only two. So
        // only the inactive grade-13 reader with a loan expects the refusal; the three other rows
        // each drop one condition.
        QTest::newRow("inactive, grade max+3, lent") << 13 << 0 << true << true;
        QTest::newRow("inactive, grade max+2, lent") << 12 << 0 << true << false;
        QTest::newRow("active, grade max+3, lent") << 13 << 1 << true << false;
        QTest::newRow("inactive, grade max+3, nothing lent") << 13 << 0 << false << false;
    }
    void schoolYearChangeChecksFormerPupils()
    {
        QFETCH(int, grade);
        QFETCH(int, active);
        QFETCH(bool, lent);
        QFETCH(bool, refused);
        Module m;
        QVERIFY(m.open());
        Library lib(m.conn());
        // MAXCLASS 10 is the highest grade from which the grade thresholds in the rows count.
        lib.setSettings({{"MAXCLASS", 10}});
        const int former = lib.reader(grade, QStringLiteral("Ehemalig"));
        lib.update(QStringLiteral("readers"), former, {{"ACTIVE", active}});
        // A pupil in grade 4 is a bystander whose grade must stay unchanged whichever way the
        // command ends.
        const int pupil = lib.reader(4, QStringLiteral("Schüler"));
        const int book = lib.book();
        // A non-negative R_STATUS is taken as a successful loan; a failed QCOMPARE here ends the
        // test at once.
        if (lent) QCOMPARE(lib.lend(book, former).value("R_STATUS").toInt() >= 0, true);

        int shown = 0;
        // When the change is not refused the command asks its question, and the queued No makes it
        // cancel. On refusal nothing is queued, since the command stops before asking.
        if (!refused) m.env.dialogs().queueAnswer(Dialogs::Button::No);
        // The callback counts requests to show the affected media: once on refusal, never
        // otherwise.
        const auto result = Commands::Schuljahreswechsel(m.dm, [&shown] { ++shown; });

        const QStringList messages = m.env.dialogs().messages();
        if (refused) {
            QCOMPARE(result, Commands::SchoolYearChange::Refused);
            QCOMPARE(messages, QStringList{refusal(1)});
            QCOMPARE(shown, 1);
        } else {
            QCOMPARE(result, Commands::SchoolYearChange::Cancelled);
            // After No, the command reports the cancellation as a second message.
            QCOMPARE(messages, (QStringList{question(), QStringLiteral("Aktion vom Anwender abgebrochen")}));
            QCOMPARE(shown, 0);
        }
        // Neither way changes a grade.
        QCOMPARE(m.conn().scalar("select class from readers where id=:ID", {{"ID", pupil}}).toInt(), 4);
        QCOMPARE(m.conn().scalar("select class from readers where id=:ID", {{"ID", former}}).toInt(), grade);
    }

    // With MAXCLASS 10, Yes moves the grade-4 reader to grade 5 and makes the grade-10 reader
    // inactive.
    void schoolYearChangeRunsOnYes()
    {
        Module m;
        QVERIFY(m.open());
        Library lib(m.conn());
        lib.setSettings({{"MAXCLASS", 10}});
        const int pupil = lib.reader(4, QStringLiteral("Klein"));
        const int leaving = lib.reader(10, QStringLiteral("Groß"));
        m.dm.qryReaders->refresh();
        QVERIFY(m.dm.qryReaders->locate("ID", leaving)); // read before the change

        m.env.dialogs().queueAnswer(Dialogs::Button::Yes);
        // An empty callback is passed, as nothing here leads to a refusal.
        QCOMPARE(Commands::Schuljahreswechsel(m.dm, {}), Commands::SchoolYearChange::Done);

        QCOMPARE(m.env.dialogs().messages(),
                 (QStringList{question(), QStringLiteral("Der Schuljahreswechsel wurde ausgeführt")}));
        QCOMPARE(m.conn().scalar("select class from readers where id=:ID", {{"ID", pupil}}).toInt(), 5);
        QCOMPARE(m.conn().scalar("select active from readers where id=:ID", {{"ID", leaving}}).toInt(), 0);
        // The shared readers list was read again: the leaver is gone from it.
        QVERIFY(m.dm.qryReaders->isActive());
        QVERIFY(!m.dm.qryReaders->locate("ID", leaving));
        QVERIFY(m.dm.qryReaders->locate("ID", pupil));
        QCOMPARE(m.dm.qryReaders->toInt("CLASS"), 5);
    }

    // Ten books: two share one code, three share another, one code is unique, two are empty
    // strings and two are null. The five expected marks are 2 + 3, so empty and null barcodes are
    // not counted as duplicates of each other.
    void duplicateMarking()
    {
        Module m;
        QVERIFY(m.open());
        Library lib(m.conn());
        const QList<QVariant> barcodes{QStringLiteral("2000001000014"),
                                       QStringLiteral("2000001000014"),
                                       QStringLiteral("2000001000021"),
                                       QStringLiteral("9783161484100"),
                                       QStringLiteral("9783161484100"),
                                       QStringLiteral("9783161484100"),
                                       QString(""),
                                       QString(""),
                                       QVariant(),
                                       QVariant()};
        QList<int> ids;
        for (const QVariant& code : barcodes)
            ids << lib.book({{"BARCODE", code}});
        // An old mark on a unique barcode goes away.
        lib.update(QStringLiteral("books"), ids[2], {{"PMARK", 1}});

        // The return value is the number of books marked, which the message repeats.
        QCOMPARE(Commands::DublettenKennzeichnen(m.dm), 5);

        QCOMPARE(m.env.dialogs().messages(),
                 QStringList{QStringLiteral(
                     "Es wurden 5 Dubletten markiert. \n\rUm die Dubletten direkt zu bearbeiten schalten Sie "
                     "in der "
                     "Ansicht <Medien> das Häkchen \"nur markierte\" ein.\n\rUm die Dubletten zu drucken "
                     "wählen Sie "
                     "unter Datei -> Drucken die Inventurliste und dort die Markierung \"nur Dubletten\".")});
        // Expected PMARK per book, in the order of barcodes; the unique code at index 2 loses its
        // old mark.
        const QList<int> expected{1, 1, 0, 1, 1, 1, 0, 0, 0, 0};
        for (int i = 0; i < ids.size(); ++i)
            QCOMPARE(m.conn().scalar("select PMARK from books where id=:ID", {{"ID", ids[i]}}).toInt(),
                     expected[i]);
    }

    void reconciliationWritesTheLog_data()
    {
        QTest::addColumn<bool>("broken");
        QTest::addColumn<QStringList>("lines");
        QTest::newRow("medium marked lent without a loan")
            << true
            << QStringList{QStringLiteral("Medium 2000001000014 \"Emil\": keine offene Ausleihe im "
                                          "Protokoll, Leser Meier, Max entfernt")};
        QTest::newRow("all in order")
            << false
            << QStringList{
                   QStringLiteral("Protokoll und Medien stimmen überein. Es war keine Korrektur nötig.")};
    }
    void reconciliationWritesTheLog()
    {
        QFETCH(bool, broken);
        QFETCH(QStringList, lines);
        Module m;
        QVERIFY(m.open());
        Library lib(m.conn());
        const int reader = lib.reader(0, QStringLiteral("Meier"));
        const int book =
            lib.book({{"BARCODE", QStringLiteral("2000001000014")}, {"TITLE", QStringLiteral("Emil")}});
        // READERID is set directly, not through a loan, so the book looks lent with no open loan
        // in the protocol.
        if (broken) lib.update(QStringLiteral("books"), book, {{"READERID", reader}});
        // The log file is first filled with three old lines. Reading back only the new lines shows
        // that the command replaces the file instead of appending to it.
        const QString path = Paths::tempDir() + QStringLiteral("/BUCHABGLEICH.LOG");
        {
            QFile old(path);
            QVERIFY(old.open(QIODevice::WriteOnly));
            old.write("alter Inhalt einer früheren Prüfung\nzweite Zeile\ndritte Zeile\n");
        }

        // The command returns the log's path; Shell::recorded then shows it asked the shell to
        // open that file exactly once.
        QCOMPARE(Commands::BuchAbgleich(m.dm), path);

        QFile log(path);
        QVERIFY(log.open(QIODevice::ReadOnly | QIODevice::Text));
        // SkipEmptyParts drops the empty piece after the final newline.
        QCOMPARE(QString::fromUtf8(log.readAll()).split('\n', Qt::SkipEmptyParts), lines);
        QCOMPARE(Shell::recorded(), QStringList{QStringLiteral("open ") + path});
        // In both rows the book ends without a reader.
        QVERIFY(m.conn().scalar("select readerid from books where id=:ID", {{"ID", book}}).isNull());
    }

    void scaleMode_data()
    {
        QTest::addColumn<QVariant>("stored");
        QTest::addColumn<int>("mode");
        QTest::addColumn<double>("factor");
        // A missing value, 0, a non-number and an unlisted percentage such as 130 all give mode 0
        // with factor 1.25; 100, 125 and 150 keep their own percentage, divided by 100 for the
        // factor.
        QTest::newRow("no value") << QVariant() << 0 << 1.25;
        QTest::newRow("automatic") << QVariant(0) << 0 << 1.25;
        QTest::newRow("100") << QVariant(100) << 100 << 1.0;
        QTest::newRow("125") << QVariant(125) << 125 << 1.25;
        QTest::newRow("150") << QVariant(150) << 150 << 1.5;
        QTest::newRow("not a number") << QVariant(QStringLiteral("groß")) << 0 << 1.25;
        QTest::newRow("unknown percentage") << QVariant(130) << 0 << 1.25;
    }
    void scaleMode()
    {
        QFETCH(QVariant, stored);
        QFETCH(int, mode);
        QFETCH(double, factor);
        TestEnvironment env;
        // Written only when the row has a value, so "no value" reads a setting that is absent.
        // Every value is stored as a string, 0 as "0".
        if (stored.isValid()) {
            RegistryStore reg(RegistryStore::Scope::User);
            reg.writeString(RegistryStore::baseKey(), QStringLiteral("ScaleMode"), stored.toString());
            reg.sync();
        }
        QCOMPARE(Commands::readScaleMode(), mode);
        // The factor is derived from the mode that was read, so a wrongly read mode also shows up
        // in the factor.
        QCOMPARE(Commands::scaleFactor(Commands::readScaleMode()), factor);
    }

    // settings.SKIN without a user; a logged-in user's own index when set.
    void storedSkinIndex_data()
    {
        QTest::addColumn<bool>("loggedIn");
        QTest::addColumn<QVariant>("readerSkin");
        QTest::addColumn<int>("index");
        // settings.SKIN is 3 and the reader's own skin 4; a reader whose SKIN is null falls back
        // to 3.
        QTest::newRow("nobody logged in") << false << QVariant(4) << 3;
        QTest::newRow("user with own skin") << true << QVariant(4) << 4;
        QTest::newRow("user who never chose") << true << QVariant() << 3;
    }
    void storedSkinIndex()
    {
        QFETCH(bool, loggedIn);
        QFETCH(QVariant, readerSkin);
        QFETCH(int, index);
        Module m;
        QVERIFY(m.open());
        Library lib(m.conn());
        lib.setSettings({{"SKIN", 3}});
        const int user = lib.reader();
        lib.update(QStringLiteral("readers"), user, {{"SKIN", readerSkin}});
        // A userId of 0 means nobody is logged in.
        m.dm.session.userId = loggedIn ? user : 0;
        QCOMPARE(Commands::storedSkinIndex(m.dm), index);
    }

    void saveSkinWritesSettingsAndTheUsersRow_data()
    {
        QTest::addColumn<bool>("loggedIn");
        QTest::newRow("nobody logged in") << false;
        QTest::newRow("user logged in") << true;
    }
    // SaveSkin always writes the settings row of mandant 1 and, only when someone is logged in,
    // that user's reader row. The second reader's SKIN staying null shows that no other reader row
    // is touched.
    void saveSkinWritesSettingsAndTheUsersRow()
    {
        QFETCH(bool, loggedIn);
        Module m;
        QVERIFY(m.open());
        Library lib(m.conn());
        const int user = lib.reader();
        const int other = lib.reader();
        m.dm.session.userId = loggedIn ? user : 0;
        Commands::SaveSkin(m.dm, 5);
        QCOMPARE(m.conn().scalar("select skin from settings where mandant=1").toInt(), 5);
        const QVariant own = m.conn().scalar("select skin from readers where id=:ID", {{"ID", user}});
        QCOMPARE(own.isNull(), !loggedIn);
        if (loggedIn) QCOMPARE(own.toInt(), 5);
        QVERIFY(m.conn().scalar("select skin from readers where id=:ID", {{"ID", other}}).isNull());
    }
};

// GUI-less main, as these commands are tested without a window.
QTEST_GUILESS_MAIN(TestCommands)
#include "tst_commands.moc"
