// A librarian's day with the real program on a real X server (Xvfb) and a
// window manager (openbox), driven only by real key events (xdotool, XTest):
// the first start of a new installation, two media catalogued, two readers
// registered, both media lent by scanner, one returned, the other reserved
// and found again by the quick search; after the program ended, the database
// file holds the day, and the next start shows it. Each step leaves a
// screenshot in the build folder (tests/app/librariansday/NN-step.png).
// Skipped when Xvfb, openbox or xdotool are not installed.
#include "app/startup.h"
#include "platform/Connection.h"
#include "support/TestDatabase.h"
#include "support/XDisplay.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>
#include <memory>

// Waits until the window titled so is active and holds the keys; fails with
// the windows that are there instead.
#define WAIT_FOR(title) QVERIFY2(m_x.waitForActive(title), qPrintable(m_x.activeTitle()))

namespace {

// The shipped database numbers from 1: the codes the program gives the first
// two media and the first two readers it creates.
const QString kMaerchen = QStringLiteral("2000001000014");
const QString kDrache = QStringLiteral("2000001000021");
const QString kMuellerCard = QStringLiteral("2000002000013");
const QString kSchroederCard = QStringLiteral("2000002000020");

const QString kTips = QStringLiteral("Tips & Tricks");
const QString kMedia = QStringLiteral("Medien");
const QString kReaders = QStringLiteral("Leser und Anwender");
const QString kNewAuthor = QStringLiteral("neuer Autor");
const QString kLending = QStringLiteral("Ausleihe");
const QString kReturn = QStringLiteral("Rückgabe");
const QString kReaderSearch = QStringLiteral("Leser Suchen");

QString programFile()
{
    return QDir(QCoreApplication::applicationDirPath()).absoluteFilePath(QStringLiteral("../tamlo_sql"));
}

QString shotDir()
{
    return QDir(QCoreApplication::applicationDirPath()).absoluteFilePath(QStringLiteral("app/librariansday"));
}

} // namespace

class TestLibrariansDay : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<TestEnvironment> m_env;
    QTemporaryDir m_home;
    XDisplay m_x;
    QProcess m_program;
    bool m_broken = false;

    QString database() const { return m_env->dataDir() + QStringLiteral("/Tamlo_SQL.FDB"); }

    bool startProgram()
    {
        QProcessEnvironment env = m_x.environment();
        // nothing of the day lands in the real home folder
        env.insert(QStringLiteral("HOME"), m_home.path());
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_home.path());
        env.insert(QStringLiteral("TAMLO_DOCUMENTS_DIR"), m_home.path() + QStringLiteral("/Dokumente"));
        m_program.setProcessEnvironment(env);
        m_program.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_program.start(programFile(), {});
        return m_program.waitForStarted(10000);
    }

    // Closes the program through its menu, as the librarian ends the day.
    bool endProgram()
    {
        if (!m_x.key(QStringLiteral("alt+d b"))) return false;
        return m_program.waitForFinished(60000) && m_program.exitStatus() == QProcess::NormalExit &&
               m_program.exitCode() == 0;
    }

    // The screen once the keys before have been painted; a picture for the
    // build's artefacts, not a check.
    void shot(const QString& name)
    {
        QTest::qWait(400);
        m_x.screenshot(shotDir() + QLatin1Char('/') + name + QStringLiteral(".png"));
    }

    bool key(const QString& keys) { return m_x.key(keys); }
    bool type(const QString& text) { return m_x.type(text); }

private Q_SLOTS:
    void initTestCase()
    {
        const QString missing = XDisplay::missingTools();
        if (!missing.isEmpty()) QSKIP(qPrintable(missing));
        if (!QFile::exists(programFile())) QSKIP("the program is not built");
        QVERIFY(m_home.isValid());
        m_env = std::make_unique<TestEnvironment>();
        QDir(shotDir()).removeRecursively();
        QVERIFY(QDir().mkpath(shotDir()));
        QString why;
        if (!m_x.start(&why)) QFAIL(qPrintable(why));
    }

    void cleanupTestCase()
    {
        XDisplay::stop(m_program);
        m_env.reset();
    }

    // The day goes on only as long as each step did what it should.
    void init()
    {
        if (m_broken) QSKIP("an earlier step of the day failed");
        m_broken = true;
    }

    void cleanup()
    {
        if (!QTest::currentTestFailed())
            m_broken = false;
        else // what the screen showed when the step failed
            shot(QStringLiteral("failed-") + QLatin1String(QTest::currentTestFunction()));
    }

    // A new installation: no database yet; the program makes the library
    // from the shipped empty one and greets with its tips.
    void firstStartMakesTheLibrary()
    {
        QVERIFY(!QFile::exists(database()));
        QVERIFY2(startProgram(), qPrintable(m_program.errorString()));
        WAIT_FOR(kTips);
        shot(QStringLiteral("01-first-start"));
        QVERIFY(key(QStringLiteral("Return")));
        WAIT_FOR(Startup::mainTitle());
        QVERIFY(QFile::exists(database()));
        shot(QStringLiteral("02-main-window"));
    }

    // Media window: a new medium gets a barcode of the program's own, its
    // title, a new author (through the field's menu) and its media type;
    // "Speichern und Neu" goes on to the next, "Speichern und Schließen" ends.
    void catalogueTwoMedia()
    {
        QVERIFY(key(QStringLiteral("alt+d m")));
        WAIT_FOR(kMedia);
        QVERIFY(key(QStringLiteral("alt+n")));
        // the barcode field's menu: "Barcode erzeugen" is its last entry
        QVERIFY(key(QStringLiteral("Menu Up Return")));
        QVERIFY(key(QStringLiteral("Tab Tab Tab")));
        QVERIFY(type(QStringLiteral("Das Märchen vom Glück")));
        QVERIFY(key(QStringLiteral("Tab Tab Menu n")));
        WAIT_FOR(kNewAuthor);
        QVERIFY(type(QStringLiteral("Weiß")));
        QVERIFY(key(QStringLiteral("Tab")));
        QVERIFY(type(QStringLiteral("Jörg")));
        shot(QStringLiteral("03-new-author"));
        // past the list of possible duplicates to "Autor neu anlegen und verwenden"
        QVERIFY(key(QStringLiteral("Tab Tab space")));
        WAIT_FOR(kMedia);
        // from the author to the media type: "Buch"
        QVERIFY(key(QStringLiteral("Tab Tab B")));
        shot(QStringLiteral("04-first-medium"));
        QVERIFY(key(QStringLiteral("alt+u")));

        QVERIFY(key(QStringLiteral("Menu Up Return")));
        QVERIFY(key(QStringLiteral("Tab Tab Tab")));
        QVERIFY(type(QStringLiteral("Der kleine Drache")));
        QVERIFY(key(QStringLiteral("Tab Tab Tab Tab B")));
        shot(QStringLiteral("05-second-medium"));
        QVERIFY(key(QStringLiteral("alt+s")));
        WAIT_FOR(Startup::mainTitle());
    }

    // Readers window: Ctrl+Insert starts a reader, the card's barcode comes
    // from the program; name, first name and class typed.
    void registerTwoReaders()
    {
        QVERIFY(key(QStringLiteral("alt+d l")));
        WAIT_FOR(kReaders);
        QVERIFY(key(QStringLiteral("ctrl+Insert")));
        const struct
        {
            const char* lastName;
            const char* firstName;
            const char* suffix;
            const char* save;
        } readers[] = {{"Müller", "Jürgen", "a", "alt+u"}, {"Schröder", "Lena", "b", "alt+b"}};
        int n = 6;
        for (const auto& r : readers) {
            QVERIFY(type(QString::fromUtf8(r.lastName)));
            QVERIFY(key(QStringLiteral("Tab")));
            QVERIFY(type(QString::fromUtf8(r.firstName)));
            // past salutation, sex, birth date, card, reader number and class
            // prefix to the class; then the class's suffix
            QVERIFY(key(QStringLiteral("Tab Tab Tab Tab Tab Tab Tab 5 Tab")));
            QVERIFY(type(QString::fromUtf8(r.suffix)));
            shot(QStringLiteral("%1-reader").arg(n++, 2, 10, QLatin1Char('0')));
            QVERIFY(key(QString::fromLatin1(r.save)));
        }
        WAIT_FOR(Startup::mainTitle());
    }

    // Lending window from the main window's "Ausleihe" (it has the focus):
    // the reader's card, then both media, as fast as a scanner types.
    void lendBothMedia()
    {
        QVERIFY(key(QStringLiteral("space")));
        WAIT_FOR(kLending);
        for (const QString& code : {kMuellerCard, kMaerchen, kDrache})
            QVERIFY(m_x.scan(code));
        shot(QStringLiteral("08-lent"));
        QVERIFY(key(QStringLiteral("Escape")));
        WAIT_FOR(Startup::mainTitle());
    }

    // "Der kleine Drache" comes back through the main window's "Rückgabe";
    // the other is found by the quick search and reserved for Lena Schröder,
    // who is picked by name in the reader search.
    void returnOneReserveTheOther()
    {
        QVERIFY(key(QStringLiteral("Tab Tab Tab space")));
        WAIT_FOR(kReturn);
        QVERIFY(m_x.scan(kDrache));
        shot(QStringLiteral("09-returned"));
        QVERIFY(key(QStringLiteral("Escape")));
        WAIT_FOR(Startup::mainTitle());

        QVERIFY(key(QStringLiteral("alt+d m")));
        WAIT_FOR(kMedia);
        QVERIFY(type(QStringLiteral("Märchen")));
        shot(QStringLiteral("10-quick-search"));
        QVERIFY(key(QStringLiteral("alt+r")));
        WAIT_FOR(kReaderSearch);
        QVERIFY(key(QStringLiteral("Tab")));
        QVERIFY(type(QStringLiteral("Schröder")));
        QVERIFY(key(QStringLiteral("Return")));
        WAIT_FOR(kMedia);
        shot(QStringLiteral("11-reserved"));
        QVERIFY(key(QStringLiteral("Escape")));
        WAIT_FOR(Startup::mainTitle());
    }

    // The program ends normally; the database file alone holds the day.
    void theDatabaseHoldsTheDay()
    {
        QVERIFY(endProgram());

        ConnectParams params;
        params.database = database();
        params.user = QStringLiteral("SYSDBA");
        Connection c;
        c.open(params);
        auto closeDb = qScopeGuard([&c] { c.close(); });
        const ResultSet readers = c.select(
            "select ID, LASTNAME, FIRSTNAME, CLASS, CLASS_SUFFIX, ACTIVE from readers where BARCODE = "
            ":B1 or BARCODE = :B2 order by BARCODE",
            {{"B1", kMuellerCard}, {"B2", kSchroederCard}});
        QCOMPARE(readers.size(), 2);
        const int mueller = readers.value(0, 0).toInt();
        const int schroeder = readers.value(1, 0).toInt();
        QCOMPARE(readers.value(0, 1).toString(), QStringLiteral("Müller"));
        QCOMPARE(readers.value(0, 2).toString(), QStringLiteral("Jürgen"));
        QCOMPARE(readers.value(1, 1).toString(), QStringLiteral("Schröder"));
        QCOMPARE(readers.value(1, 2).toString(), QStringLiteral("Lena"));
        for (int row : {0, 1}) {
            QCOMPARE(readers.value(row, 3).toInt(), 5);
            QCOMPARE(readers.value(row, 5).toInt(), 1);
        }
        QCOMPARE(readers.value(0, 4).toString(), QStringLiteral("a"));
        QCOMPARE(readers.value(1, 4).toString(), QStringLiteral("b"));

        const ResultSet media =
            c.select("select b.ID, b.TITLE, a.LASTNAME, a.FIRSTNAME, b.MEDIATYPE, b.READERID, "
                     "b.RESERVED_READERID, b.RESERVED_FROM, b.BARCODE from books b "
                     "left join authors a on a.ID = b.AUTHORID order by b.BARCODE");
        QCOMPARE(media.size(), 2);
        const int maerchen = media.value(0, 0).toInt();
        const int drache = media.value(1, 0).toInt();
        QCOMPARE(media.value(0, 8).toString(), kMaerchen);
        QCOMPARE(media.value(1, 8).toString(), kDrache);
        QCOMPARE(media.value(0, 1).toString(), QStringLiteral("Das Märchen vom Glück"));
        QCOMPARE(media.value(0, 2).toString(), QStringLiteral("Weiß"));
        QCOMPARE(media.value(0, 3).toString(), QStringLiteral("Jörg"));
        QCOMPARE(media.value(1, 1).toString(), QStringLiteral("Der kleine Drache"));
        QVERIFY(media.value(1, 2).isNull());
        QCOMPARE(media.value(0, 4).toInt(), 1); // "Buch"
        QCOMPARE(media.value(1, 4).toInt(), 1);
        // the fairy tale is out with Jürgen and reserved for Lena from today;
        // the dragon is back on the shelf
        QCOMPARE(media.value(0, 5).toInt(), mueller);
        QCOMPARE(media.value(0, 6).toInt(), schroeder);
        QCOMPARE(media.value(0, 7).toDate(), c.scalar("select current_date from rdb$database").toDate());
        QCOMPARE(media.value(1, 5).toInt(), 0);
        QCOMPARE(media.value(1, 6).toInt(), 0);

        const ResultSet loans =
            c.select("select BOOKID, READERID, STATUS, DATE_OUT, DATE_BACK from protocol order by BOOKID");
        QCOMPARE(loans.size(), 2);
        const QDate today = c.scalar("select current_date from rdb$database").toDate();
        QCOMPARE(loans.value(0, 0).toInt(), maerchen);
        QCOMPARE(loans.value(0, 1).toInt(), mueller);
        QCOMPARE(loans.value(0, 2).toInt(), 1);
        QCOMPARE(loans.value(0, 3).toDate(), today);
        QVERIFY(loans.value(0, 4).isNull());
        QCOMPARE(loans.value(1, 0).toInt(), drache);
        QCOMPARE(loans.value(1, 1).toInt(), mueller);
        QCOMPARE(loans.value(1, 2).toInt(), 2);
        QCOMPARE(loans.value(1, 3).toDate(), today);
        QCOMPARE(loans.value(1, 4).toDate(), today);
    }

    // The next morning: the program opens the same library and shows the
    // fairy tale lent and reserved, and Jürgen with his loan and his return.
    void theNextStartShowsTheDay()
    {
        QVERIFY2(startProgram(), qPrintable(m_program.errorString()));
        WAIT_FOR(kTips);
        QVERIFY(key(QStringLiteral("Return")));
        WAIT_FOR(Startup::mainTitle());
        QVERIFY(key(QStringLiteral("alt+d m")));
        WAIT_FOR(kMedia);
        QVERIFY(type(QStringLiteral("Märchen")));
        shot(QStringLiteral("12-next-day-medium"));
        QVERIFY(key(QStringLiteral("Escape")));
        WAIT_FOR(Startup::mainTitle());
        QVERIFY(key(QStringLiteral("alt+d l")));
        WAIT_FOR(kReaders);
        shot(QStringLiteral("13-next-day-reader"));
        QVERIFY(key(QStringLiteral("Escape")));
        WAIT_FOR(Startup::mainTitle());
        QVERIFY(endProgram());
    }
};

QTEST_MAIN(TestLibrariansDay)
#include "tst_librariansday.moc"
