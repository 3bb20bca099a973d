// The lending window of the real program on a real X server (Xvfb) with a
// window manager (openbox), driven by real key events (xdotool, XTest) as a
// barcode scanner drives it. The offscreen platform activates a window at
// once; a real display activates it later, and only there does a first scan
// that goes to the wrong control show. Skipped when Xvfb, openbox or xdotool
// are not installed.
#include "app/startup.h"
#include "platform/Connection.h"
#include "platform/Paths.h"
#include "support/TestDatabase.h"
#include "support/XDisplay.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QtTest>

namespace {

const QString kReaderCard = QStringLiteral("2000002000013");
const QString kFreeMedium = QStringLiteral("2000001000017");
const QString kLentMedium = QStringLiteral("2000001000024");

// Anna Müller (reader 1); medium 1 on the shelf, medium 2 lent to her. No
// tips window, school data that is not outdated and a barcode counter in
// step, so that the program starts straight into its main window.
void seed(Connection& c)
{
    Transaction t = c.beginTransaction();
    t.execute("insert into readers (ID, BARCODE, LASTNAME, FIRSTNAME, CLASS, CLASS_SUFFIX, ACTIVE) values "
              "(1, :B, 'Müller', 'Anna', 5, 'a', 1)",
              {{"B", kReaderCard}});
    t.execute("insert into books (ID, BARCODE, TITLE, MEDIATYPE) values (1, :B, 'Die kleine Hexe', 1)",
              {{"B", kFreeMedium}});
    t.execute("insert into books (ID, BARCODE, TITLE, MEDIATYPE, READERID, DATE_OUT, DATE_BACK) values "
              "(2, :B, 'Momo', 1, 1, current_date - 3, current_date + 11)",
              {{"B", kLentMedium}});
    t.execute("insert into protocol (ID, BOOKID, READERID, DATE_OUT, DATE_BACK_EXPECTED, STATUS) values "
              "(1, 2, 1, current_date - 3, current_date + 11, 1)");
    t.execute("update settings set SHOWTIPS = 0, SCHOOLPERIODEND = current_date + 300, "
              "SCHOOLBOOKRETURNDATE = current_date + 290");
    t.commit();
    // BARCODE_GEN beyond the codes in use: no counter message at start
    for (const char* gen : {"READERS_GEN", "BOOKS_GEN", "PROTOCOL_GEN", "BARCODE_GEN"})
        c.setGenerator(gen, 100);
}

QString programFile()
{
    return QDir(QCoreApplication::applicationDirPath()).absoluteFilePath(QStringLiteral("../tamlo_sql"));
}

} // namespace

class TestRealDisplay : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase()
    {
        const QString missing = XDisplay::missingTools();
        if (!missing.isEmpty()) QSKIP(qPrintable(missing));
        if (!QFile::exists(programFile())) QSKIP("the program is not built");
    }

    void firstScanAfterOpening_data()
    {
        QTest::addColumn<int>("tabs");          // Tab presses from "Ausleihe" to the button
        QTest::addColumn<QString>("window");    // its title
        QTest::addColumn<QStringList>("scans"); // what the scanner sends
        QTest::addColumn<int>("book");
        QTest::addColumn<int>("openLoans"); // of the medium afterwards
        QTest::addColumn<int>("returns");   // loans of the medium returned today
        QTest::newRow("Ausleihe: reader card, then the medium")
            << 0 << "Ausleihe" << QStringList{kReaderCard, kFreeMedium} << 1 << 1 << 0;
        QTest::newRow("Rückgabe: the medium") << 3 << "Rückgabe" << QStringList{kLentMedium} << 2 << 0 << 1;
    }

    // The program opened from its main window by keys, as a librarian with a
    // scanner in the hand does; the scans are booked, none is lost.
    void firstScanAfterOpening()
    {
        QFETCH(int, tabs);
        QFETCH(QString, window);
        QFETCH(QStringList, scans);
        QFETCH(int, book);
        QFETCH(int, openLoans);
        QFETCH(int, returns);

        TestEnvironment env;
        const QString database = env.dataDir() + QStringLiteral("/Tamlo_SQL.FDB");
        QVERIFY(QFile::copy(Paths::emptyDatabase(), database));
        QFile::setPermissions(database, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        ConnectParams params;
        params.database = database;
        params.user = QStringLiteral("SYSDBA");
        {
            Connection c;
            c.open(params);
            seed(c);
            c.close();
        }

        XDisplay x;
        QString why;
        if (!x.start(&why)) QFAIL(qPrintable(why));

        QProcess program;
        program.setProcessEnvironment(x.environment());
        program.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        program.start(programFile(), {});
        QVERIFY2(program.waitForStarted(10000), qPrintable(program.errorString()));
        auto stopProgram = qScopeGuard([&program] { XDisplay::stop(program); });

        // The main window (not the splash before it) with the focus on "Ausleihe".
        QVERIFY2(x.waitForActive(Startup::mainTitle()), qPrintable(x.activeTitle()));
        for (int i = 0; i < tabs; ++i)
            QVERIFY(x.xdotool({QStringLiteral("key"), QStringLiteral("Tab")}));
        QVERIFY(x.xdotool({QStringLiteral("key"), QStringLiteral("space")}));
        QVERIFY2(x.waitForActive(window), qPrintable(x.activeTitle()));

        for (const QString& code : scans)
            QVERIFY(x.scan(code));
        // Esc closes the window once the keys before it have been handled,
        // the bookings among them.
        QVERIFY(x.xdotool({QStringLiteral("key"), QStringLiteral("Escape")}));
        QVERIFY2(x.waitForActive(Startup::mainTitle()), qPrintable(x.activeTitle()));
        XDisplay::stop(program);

        Connection c;
        c.open(params);
        QCOMPARE(c.scalar("select count(*) from protocol where BOOKID = :B and READERID = 1 and "
                          "DATE_BACK is null",
                          {{"B", book}})
                     .toInt(),
                 openLoans);
        QCOMPARE(c.scalar("select count(*) from protocol where BOOKID = :B and READERID = 1 and "
                          "DATE_BACK = current_date",
                          {{"B", book}})
                     .toInt(),
                 returns);
        QCOMPARE(c.scalar("select READERID from books where ID = :B", {{"B", book}}).toInt(),
                 openLoans ? 1 : 0);
        c.close();
    }
};

QTEST_MAIN(TestRealDisplay)
#include "tst_realdisplay.moc"
