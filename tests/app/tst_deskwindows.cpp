/*
 * Checks how DeskWindows, once connected to the main window, opens the media, authors, publishers,
 * readers and lending windows, and how these windows open one another. Each test builds a Desk on
 * a data module seeded with two authors, a publisher, an active reader, a former pupil who still
 * has a book, and two books. Every modal showing goes to a handler queued on the test dialogs. The
 * handler receives the window, may show it, act on it and close it, and returns the modal result,
 * so the test can tell which window opened, on which row and in which mode.
 */
#include "app/menu.h"
#include "app/uiDeskWindows.h"
#include "catalogue/frmAuthors.h"
#include "catalogue/frmMedia.h"
#include "catalogue/frmPublishers.h"
#include "circulation/frmLend.h"
#include "readers/frmReaders.h"
#include "support/TestDataModule.h"

#include <QAction>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

// The catalogue and readers windows reached from the main window and from
// each other.
class TestDeskWindows : public QObject
{
    Q_OBJECT

    static void seed(Connection& c)
    {
        c.execute("insert into authors (ID, LASTNAME, FIRSTNAME) values (1, 'Funke', 'Cornelia')");
        c.execute("insert into authors (ID, LASTNAME, FIRSTNAME) values (2, 'Ende', 'Michael')");
        c.execute("insert into publishers (ID, NAME, CITY) values (1, 'Thienemann', 'Stuttgart')");
        c.execute("insert into readers (ID, LASTNAME, FIRSTNAME, ACTIVE, CLASS, CLASS_SUFFIX) "
                  "values (1, 'Özdemir', 'Aylin', 1, 5, 'a')");
        // a pupil who left the school long ago and still has a book
        c.execute(
            "insert into readers (ID, LASTNAME, FIRSTNAME, ACTIVE, CLASS) values (2, 'Alt', 'Max', 0, 20)");
        // Book 1 has an author and a publisher and is not lent; book 2 is lent to reader 2, the
        // inactive grade-20 pupil.
        c.execute("insert into books (ID, TITLE, AUTHORID, PUBLISHERID) values (1, 'Tintenherz', 1, 1)");
        c.execute("insert into books (ID, TITLE, AUTHORID, READERID, DATE_OUT) "
                  "values (2, 'Momo', 2, 2, '2015-09-01')");
        // Generators are set to 100, above the seeded IDs 1 and 2.
        for (const char* gen : {"BOOKS_GEN", "AUTHORS_GEN", "PUBLISHERS_GEN", "READERS_GEN"})
            c.setGenerator(gen, 100);
    }

    // Members are built in declaration order, so main and desk get the seeded data module.
    // connectTo makes the main window's buttons and menu entries reach DeskWindows.
    struct Desk
    {
        TestDataModule m{seed};
        TfrmMain main{*m.dm};
        DeskWindows desk{*m.dm};
        Desk() { desk.connectTo(main); }
    };

private Q_SLOTS:
    void mainWindowOpensEachWindow_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("entry");
        QTest::addColumn<QString>("window");
        // Each row gives a button, its menu entry and the object name of the window both must
        // open.
        QTest::newRow("Medien") << "btnMedien"
                                << "mnMedien"
                                << "frmMedia";
        QTest::newRow("Autoren") << "btnAutoren"
                                 << "mnAutoren"
                                 << "frmAuthors";
        QTest::newRow("Verlage") << "btnVerlage"
                                 << "mnVerlage"
                                 << "frmPublishers";
        QTest::newRow("Leser") << "btnLeser"
                               << "mnLeser"
                               << "frmReaders";
        // Lending and return have no menu entry, and both buttons open the lending window.
        QTest::newRow("Ausleihe") << "btnAusleihe" << QString() << "frmLend";
        QTest::newRow("Rückgabe") << "btnRueckgabe" << QString() << "frmLend";
    }
    void mainWindowOpensEachWindow()
    {
        QFETCH(QString, button);
        QFETCH(QString, entry);
        QFETCH(QString, window);
        Desk d;
        QStringList shown;
        // One handler for each of the two openings a row makes.
        for (int i = 0; i < 2; ++i)
            d.m.dialogs().queueModal([&shown](QWidget* w) {
                shown << w->objectName();
                return 0;
            });
        auto* btn = d.main.findChild<QPushButton*>(button);
        QVERIFY(btn && btn->isEnabled());
        QTest::mouseClick(btn, Qt::LeftButton);
        // Without a menu entry the button is clicked a second time, so every row opens its window
        // twice.
        if (entry.isEmpty())
            QTest::mouseClick(btn, Qt::LeftButton);
        else
            d.main.findChild<QAction*>(entry)->trigger();
        QCOMPARE(shown, (QStringList{window, window}));
    }

    // The programme in use decides which matching window the menu opens.
    void readPromotionOpensItsMatchingWindow_data()
    {
        QTest::addColumn<int>("promotion");
        QTest::addColumn<QString>("entry");
        QTest::addColumn<QString>("other");
        QTest::addColumn<QString>("window");
        QTest::newRow("Antolin") << 1 << "mnAntolinabgleich"
                                 << "mnLepionabgleich"
                                 << "frmAntolin";
        QTest::newRow("Lepion") << 0 << "mnLepionabgleich"
                                << "mnAntolinabgleich"
                                << "frmLepion";
    }
    void readPromotionOpensItsMatchingWindow()
    {
        QFETCH(int, promotion);
        QFETCH(QString, entry);
        QFETCH(QString, other);
        QFETCH(QString, window);
        Desk d;
        // READPROMOTION 1 selects Antolin and 0 Lepion. ApplyRights has to run after the update,
        // because it sets which of the two entries is enabled.
        d.m.conn().execute("update settings set READPROMOTION = :P", {{"P", promotion}});
        d.main.ApplyRights();
        QString shown;
        d.m.dialogs().queueModal([&shown](QWidget* w) {
            shown = w->objectName();
            return 0;
        });
        QVERIFY(!d.main.findChild<QAction*>(other)->isEnabled());
        QAction* action = d.main.findChild<QAction*>(entry);
        QVERIFY(action->isEnabled());
        action->trigger();
        QCOMPARE(shown, window);
    }

    // The school-year change shows the media still out with former pupils.
    void classOverflowListShowsTheMediaOfLeavers()
    {
        Desk d;
        QList<int> ids;
        QString text;
        // The handler shows the media window, reads its search field and walks qryBooks. Only book
        // 2, lent to the inactive grade-20 reader, should be listed; book 1 is not lent.
        d.m.dialogs().queueModal([&](QWidget* w) {
            auto* media = qobject_cast<TfrmMedia*>(w);
            w->show();
            text = media->findChild<QLineEdit*>("edSearch")->text();
            Dataset* books = d.m.dm->qryBooks;
            for (books->first(); !books->eof(); books->next())
                ids << books->toInt("ID");
            w->close();
            return 0;
        });
        d.main.showMediaWithSearch("#CLASSOVERFLOW#");
        QCOMPARE(text, QStringLiteral("#CLASSOVERFLOW#"));
        QCOMPARE(ids, QList<int>{2});
    }

    // The picker hands back the author; the next plain showing is no picker.
    void pickerModeHoldsForOneShowing()
    {
        Desk d;
        QString caption;
        // The handler moves to author 2, clicks the save button while in picker mode and returns
        // 1, so pickAuthor reports success and leaves qryAuthors on that author.
        d.m.dialogs().queueModal([&](QWidget* w) {
            w->show();
            d.m.dm->qryAuthors->locate("ID", 2);
            auto* save = w->findChild<QPushButton*>("btnSave");
            caption = save->text();
            QTest::mouseClick(save, Qt::LeftButton);
            return 1;
        });
        QVERIFY(d.desk.pickAuthor());
        QCOMPARE(caption, QStringLiteral("Autor übernehmen"));
        QCOMPARE(d.m.dm->qryAuthors->toInt("ID"), 2);
        d.m.dialogs().queueModal([&](QWidget* w) {
            w->show();
            caption = w->findChild<QPushButton*>("btnSave")->text();
            w->close();
            return 0;
        });
        // A plain showAuthors then has the normal caption, so picker mode lasted one showing only.
        d.desk.showAuthors();
        QCOMPARE(caption, QStringLiteral("Speichern und beenden"));
    }

    // An author of a publisher, a medium of a reader: the other window opens
    // on that row.
    void windowsOpenEachOtherOnTheRow()
    {
        Desk d;
        int authorShown = 0, bookShown = 0;
        d.m.dialogs().queueModal([&](QWidget* w) {
            authorShown = d.m.dm->qryAuthors->toInt("ID");
            return 0;
        });
        // The handlers read the current row when the window opens, proving the dataset was moved
        // to ID 2 before the showing.
        d.desk.publishers()->showAuthor(2);
        QCOMPARE(authorShown, 2);
        d.m.dialogs().queueModal([&](QWidget* w) {
            bookShown = d.m.dm->qryBooks->toInt("ID");
            return 0;
        });
        d.desk.readers()->showMedium(2);
        QCOMPARE(bookShown, 2);
        // Every queued handler was consumed, so each call opened exactly one window.
        QVERIFY(d.m.dialogs().allAnswersUsed());
    }

    // "Zurückgeben" in the readers window books the return through the
    // lending window without showing it.
    void readersWindowReturnsThroughTheLendingWindow()
    {
        Desk d;
        // Book 1 is put on loan to reader 1 by calling the stored procedure directly, with no
        // window involved.
        d.m.conn().callProcedure("P_PROTOCOL", {{"P_IOTYPE", QStringLiteral("O")},
                                                {"P_READERID", 1},
                                                {"P_BOOKID", 1},
                                                {"P_USERID", 0},
                                                {"P_MANDANT", 1}});
        // returnMedium is a callable on the readers window; it must be set before it can be
        // called.
        QVERIFY(d.desk.readers()->returnMedium);
        QVERIFY(d.desk.readers()->returnMedium(1));
        QVERIFY(d.m.scalar("select READERID from books where ID = 1").isNull());
        QCOMPARE(d.m.scalar("select count(*) from protocol where BOOKID = 1 and DATE_BACK is null").toInt(),
                 0);
        // The return went through the lending window without showing it.
        QVERIFY(!d.desk.lend()->isVisible());
    }
};

// A full GUI main, since these tests build, show and click real windows.
QTEST_MAIN(TestDeskWindows)
#include "tst_deskwindows.moc"
