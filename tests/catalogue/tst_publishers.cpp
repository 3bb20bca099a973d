/*
 * Drives the publishers window and the new-publisher dialog offscreen, each test against its own
 * freshly seeded data module. Every test builds a Library (seedLibrary's five publishers, three
 * authors and six books, with session user 3). It shows the form with showActive, acts through key
 * presses, clicks and typed text, then checks the query rows, the database tables, the queued
 * dialog answers and the collected messages. init fixes the clock before each test and cleanup
 * restores it, so stored create dates are predictable. Each data-driven test pairs a _data slot
 * that adds rows with a slot that QFETCHes them.
 */
#include "catalogue/frmNewPublisher.h"
#include "catalogue/frmPublishers.h"
#include "data/dmTamlo.h"
#include "platform/Clock.h"
#include "platform/Dataset.h"
#include "recordwindowsteps.h"
#include "support/TestDataModule.h"
#include "support/WidgetLookup.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>
#include <QToolButton>
#include <QtTest>

// The publishers window and the new-publisher dialog, driven offscreen.
// What they share with the authors window (keys, navigator, picker frame) is
// tested there.
namespace {

using namespace RecordWindowSteps;

// Compared verbatim with the collected messages, so the line-break characters must stay exactly as
// they are.
const QString kEmptyRecord = QStringLiteral("Ein leerer Datensatz kann nicht gespeichert werden.\n\rBitte "
                                            "füllen Sie mindestens das Feld Name / Titel aus.");

// Dressler has no city.
void seedLibrary(Connection& c)
{
    // Ids 1 to 5; sorted by name they run Carlsen 2, Dressler 4, Löwe 5, Oetinger 1, Thienemann 3,
    // the order the search test expects once the filter is cleared. Only 1 and 2 share a city,
    // which the city-filter row of the duplicates test relies on.
    c.execute("insert into publishers (ID, NAME, CITY) values (1, 'Oetinger', 'Hamburg')");
    c.execute("insert into publishers (ID, NAME, CITY) values (2, 'Carlsen', 'Hamburg')");
    c.execute("insert into publishers (ID, NAME, CITY) values (3, 'Thienemann', 'Stuttgart')");
    c.execute("insert into publishers (ID, NAME, CITY) values (4, 'Dressler', null)");
    c.execute("insert into publishers (ID, NAME, CITY) values (5, 'Löwe', 'Bindlach')");
    c.execute("insert into authors (ID, LASTNAME, FIRSTNAME) values (1, 'Lindgren', 'Astrid')");
    c.execute("insert into authors (ID, LASTNAME, FIRSTNAME) values (2, 'Preußler', 'Otfried')");
    c.execute("insert into authors (ID, LASTNAME, FIRSTNAME) values (3, 'Ende', 'Michael')");
    // Each row holds ID, title, author id and publisher id as text, converted to int below.
    // Publisher 1 holds 11 and 12, so it is in use. Publisher 3 holds 13 to 15 by authors 2, 3 and
    // 3. Publisher 2 holds only 16, by author 1. Publishers 4 and 5 have no books.
    const char* books[][4] = {
        {"11", "Pippi Langstrumpf", "1", "1"},
        {"12", "Ronja Räubertochter", "1", "1"},
        {"13", "Die kleine Hexe", "2", "3"},
        {"14", "Jim Knopf", "3", "3"},
        {"15", "Momo", "3", "3"},
        {"16", "Karlsson vom Dach", "1", "2"},
    };
    for (const auto& b : books)
        c.execute("insert into books (ID, TITLE, AUTHORID, PUBLISHERID) values (:ID, :T, :A, :P)",
                  {{"ID", QString::fromUtf8(b[0]).toInt()},
                   {"T", QString::fromUtf8(b[1])},
                   {"A", QString::fromUtf8(b[2]).toInt()},
                   {"P", QString::fromUtf8(b[3]).toInt()}});
    // The tests expect the first record inserted after seeding at ID 101.
    for (const char* gen : {"AUTHORS_GEN", "PUBLISHERS_GEN", "BOOKS_GEN"})
        c.setGenerator(gen, 100);
}

struct Library : TestDataModule
{
    // The user id is what createAndDelete later reads back as CREATEUSER.
    Library() : TestDataModule(seedLibrary) { dm->session.userId = 3; }
};

} // namespace

class TestPublishers : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Fixes the moment whose day createAndDelete compares with the stored CREATEDATE; cleanup
    // undoes it so other tests see the real clock.
    void init() { Clock::setFixed(QDateTime(QDate(2024, 3, 5), QTime(9, 30))); }
    void cleanup() { Clock::reset(); }

    // ------------------------------------------------------------ the window

    void search_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QList<int>>("found");
        // The search matches any part of the name, ignoring case: "ti" occurs only in Oetinger (ID
        // 1).
        QTest::newRow("part of the name in lower case") << "ti" << QList<int>{1};
        QTest::newRow("umlaut in another case") << "LÖ" << QList<int>{5};
        // The city column is not searched: "hamburg" finds nothing, although publishers 1 and 2
        // are in Hamburg.
        QTest::newRow("cities are not searched") << "hamburg" << QList<int>{};
        // A quote in the search text must give an empty result and no error message; the last
        // check of the test sees that no message appeared.
        QTest::newRow("apostrophe finds nothing, breaks nothing") << "o'" << QList<int>{};
    }
    void search()
    {
        QFETCH(QString, text);
        QFETCH(QList<int>, found);
        Library lib;
        TfrmPublishers w(*lib.dm);
        QVERIFY(showActive(&w));
        // showActive makes the window record its name as the active mask.
        QCOMPARE(lib.dm->fActiveMask, QStringLiteral("frmPublishers"));
        auto* edSearch = child<QLineEdit>(&w, "edSearch");
        QCOMPARE(QApplication::focusWidget(), edSearch);
        typeText(edSearch, text);
        QCOMPARE(ids(lib.dm->qryPublishers), found);
        // Saving closes the window, clears the search field and reloads the full list in name
        // order.
        child<QPushButton>(&w, "btnSave")->click();
        QVERIFY(!w.isVisible());
        QVERIFY(edSearch->text().isEmpty());
        QCOMPARE(ids(lib.dm->qryPublishers), (QList<int>{2, 4, 5, 1, 3})); // by name
        QVERIFY(lib.messages().isEmpty());
    }

    void createAndDelete()
    {
        Library lib;
        TfrmPublishers w(*lib.dm);
        QVERIFY(showActive(&w));
        // Ctrl+Insert, sent to whatever has focus after showing, starts a new record and moves
        // focus to the name field.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Insert, Qt::ControlModifier);
        auto* edName = child<QLineEdit>(&w, "edName");
        QCOMPARE(QApplication::focusWidget(), edName);
        QTest::keyClicks(edName, "Beltz & Gelberg");
        QTest::keyClicks(child<QLineEdit>(&w, "edZip"), "69469");
        QTest::keyClicks(child<QLineEdit>(&w, "edCity"), "Weinheim");
        QTest::keyClicks(child<QLineEdit>(&w, "edEmail"), "info@beltz.de");
        child<QToolButton>(&w, "nbPost")->click();
        // With the generator at 100 the new row is 101; its create user and date come from the
        // session and the fixed clock.
        const ResultSet rows = lib.conn().select(
            "select NAME, ZIP, CITY, EMAIL, CREATEUSER, CREATEDATE from publishers where ID = 101");
        QCOMPARE(rows.size(), 1);
        QCOMPARE(rows.value(0, "NAME").toString(), QStringLiteral("Beltz & Gelberg"));
        QCOMPARE(rows.value(0, "ZIP").toString(), QStringLiteral("69469"));
        QCOMPARE(rows.value(0, "CITY").toString(), QStringLiteral("Weinheim"));
        QCOMPARE(rows.value(0, "EMAIL").toString(), QStringLiteral("info@beltz.de"));
        QCOMPARE(rows.value(0, "CREATEUSER").toInt(), 3);
        QCOMPARE(rows.value(0, "CREATEDATE").toDate(), QDate(2024, 3, 5));

        // Queues the answer to the delete confirmation; allAnswersUsed afterwards proves the
        // question was asked and answered.
        lib.dialogs().queueAnswer(Dialogs::Button::Ok);
        QTest::keyClick(edName, Qt::Key_Delete, Qt::ControlModifier);
        QVERIFY(lib.dialogs().allAnswersUsed());
        QCOMPARE(lib.messages(), QStringList{QStringLiteral("Datensatz löschen?")});
        QCOMPARE(lib.scalar("select count(*) from publishers where ID = 101").toInt(), 0);
    }

    void emptyNameIsRefused()
    {
        Library lib;
        TfrmPublishers w(*lib.dm);
        // Dressler is chosen because it has no city, so the final check can see that the typed
        // city was discarded.
        QVERIFY(lib.dm->qryPublishers->locate("ID", 4));
        QVERIFY(showActive(&w));
        auto* edName = child<QLineEdit>(&w, "edName");
        edName->selectAll();
        QTest::keyClick(edName, Qt::Key_Backspace);
        QTest::keyClicks(child<QLineEdit>(&w, "edCity"), "Hamburg");
        // A save with an empty name is refused: one message, the window stays open and the dataset
        // stays in Edit state.
        child<QPushButton>(&w, "btnSave")->click();
        QCOMPARE(lib.messages(), QStringList{kEmptyRecord});
        QVERIFY(w.isVisible());
        QCOMPARE(lib.dm->qryPublishers->state(), Dataset::Edit);
        // Cancel throws away both edits, so name and city in the table are as seeded.
        child<QPushButton>(&w, "btnCancel")->click();
        QCOMPARE(lib.scalar("select NAME from publishers where ID = 4").toString(),
                 QStringLiteral("Dressler"));
        QVERIFY(lib.scalar("select CITY from publishers where ID = 4").isNull());
    }

    void publisherInUseIsKept()
    {
        Library lib;
        TfrmPublishers w(*lib.dm);
        QVERIFY(lib.dm->qryPublishers->locate("ID", 1));
        QVERIFY(showActive(&w));
        lib.dialogs().queueAnswer(Dialogs::Button::Ok);
        // Oetinger still has books 11 and 12, so after the confirmation the delete is refused with
        // a message naming publisher and city. The row stays and remains current.
        child<QToolButton>(&w, "nbDelete")->click();
        QCOMPARE(
            lib.messages(),
            (QStringList{QStringLiteral("Datensatz löschen?"),
                         QStringLiteral("Der Verlag Oetinger, Hamburg kann nicht gelöscht werden, da er noch "
                                        "Medien zugeordnet hat!")}));
        QCOMPARE(lib.scalar("select count(*) from publishers where ID = 1").toInt(), 1);
        QCOMPARE(lib.dm->qryPublishers->toInt("ID"), 1);
    }

    void mediaAndAuthorsOfThePublisher()
    {
        Library lib;
        TfrmPublishers w(*lib.dm);
        QList<int> media, authors;
        // The hooks are replaced by lambdas that only record the ids they receive.
        w.showMedium = [&](int id) { media << id; };
        w.showAuthor = [&](int id) { authors << id; };
        QVERIFY(lib.dm->qryPublishers->locate("ID", 3)); // Thienemann
        QVERIFY(showActive(&w));
        auto* pages = child<QTabWidget>(&w, "PageControl1");
        // The detail queries are found by object name and open only while their tab is shown.
        Dataset* books = w.findChild<Dataset*>("qryBooks");
        Dataset* writers = w.findChild<Dataset*>("qryAuthors");
        QVERIFY(books && writers);

        pages->setCurrentWidget(child<QWidget>(&w, "tsBooks"));
        QCOMPARE(sorted(ids(books)), (QList<int>{13, 14, 15}));
        QVERIFY(!writers->isActive());
        pages->setCurrentWidget(child<QWidget>(&w, "tsAuthors"));
        QVERIFY(!books->isActive());
        // Ende wrote two of Thienemann's three books, yet is listed once.
        QCOMPARE(sorted(ids(writers)), (QList<int>{2, 3})); // Ende only once
        // The list follows the current publisher.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_PageDown);
        // Thienemann is last by name, so PageDown leaves the cursor where it was.
        QCOMPARE(lib.dm->qryPublishers->toInt("ID"), 3); // Thienemann is the last by name
        // Ctrl+PageUp jumps to the first publisher by name, Carlsen, whose only book 16 is by
        // author 1.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_PageUp, Qt::ControlModifier); // Carlsen
        QCOMPARE(ids(writers), QList<int>{1});

        // A double-click on a grid row hands that row's id to the matching hook: author 1 here,
        // book 16 on the books tab.
        doubleClickRow(child<QTableView>(&w, "DBGrid3"), 0);
        QCOMPARE(authors, QList<int>{1});
        pages->setCurrentWidget(child<QWidget>(&w, "tsBooks"));
        doubleClickRow(child<QTableView>(&w, "DBGrid2"), 0);
        QCOMPARE(media, QList<int>{16});

        // The details tab closes both detail queries.
        pages->setCurrentWidget(child<QWidget>(&w, "tsDetails"));
        QVERIFY(!books->isActive());
        QVERIFY(!writers->isActive());
    }

    void writeRight_data()
    {
        QTest::addColumn<bool>("write");
        QTest::newRow("with") << true;
        QTest::newRow("without") << false;
    }
    // The write right is set before the window is built and shown. Without it every edit field is
    // disabled and bold, and insert, delete and save are disabled; with it all are enabled in
    // normal weight.
    void writeRight()
    {
        QFETCH(bool, write);
        Library lib;
        lib.dm->session.schreibrecht = write;
        TfrmPublishers w(*lib.dm);
        QVERIFY(showActive(&w));
        for (const char* name :
             {"edName", "edZip", "edCity", "edStreet", "edPostcode", "edPhone", "edFax", "edEmail"}) {
            QCOMPARE(child<QLineEdit>(&w, name)->isEnabled(), write);
            QCOMPARE(child<QLineEdit>(&w, name)->font().bold(), !write);
        }
        QCOMPARE(child<QToolButton>(&w, "nbInsert")->isEnabled(), write);
        QCOMPARE(child<QToolButton>(&w, "nbDelete")->isEnabled(), write);
        QCOMPARE(child<QPushButton>(&w, "btnSave")->isEnabled(), write);
        // The search still works for a reader of the list.
        QVERIFY(child<QLineEdit>(&w, "edSearch")->isEnabled());
    }

    // ------------------------------------------------------------ new-publisher dialog

    void duplicates_data()
    {
        // In each row, name and city are typed, and then the duplicates list is reloaded by
        // leaving the name field.
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("city");
        QTest::addColumn<QList<int>>("listed");
        QTest::newRow("part of the name in lower case") << "carl"
                                                        << "" << QList<int>{2};
        // Dressler matches "dress" by name but has no city, and publishers without a city are left
        // out of the list.
        QTest::newRow("a publisher without city is never listed") << "dress"
                                                                  << "" << QList<int>{};
        QTest::newRow("umlaut") << "lö"
                                << "" << QList<int>{5};
        // An empty name with a city prefix in another case filters by city alone, giving the two
        // Hamburg publishers.
        QTest::newRow("city typed first") << ""
                                          << "HAMB" << QList<int>{1, 2};
        QTest::newRow("apostrophe") << "o'"
                                    << "" << QList<int>{};
    }
    void duplicates()
    {
        QFETCH(QString, name);
        QFETCH(QString, city);
        QFETCH(QList<int>, listed);
        Library lib;
        TfrmNewPublisher d(*lib.dm);
        QVERIFY(showActive(&d));
        QCOMPARE(lib.dm->fActiveMask, QStringLiteral("frmNewPublisher"));
        auto* edName = child<QLineEdit>(&d, "edName");
        auto* edCity = child<QLineEdit>(&d, "edCity");
        QCOMPARE(QApplication::focusWidget(), edName);
        // Leaving the empty name field lists every publisher with a city;
        // leaving the city field reloads nothing.
        QTest::keyClick(edName, Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), edCity);
        // Leaving the empty name lists the four publishers that have a city (all but Dressler, 4).
        QCOMPARE(sorted(ids(d.duplicates())), (QList<int>{1, 2, 3, 5}));
        typeText(edCity, city);
        QTest::keyClick(edCity, Qt::Key_Tab);
        // Leaving the city field does not reload: the list is unchanged whatever city was typed.
        QCOMPARE(sorted(ids(d.duplicates())), (QList<int>{1, 2, 3, 5}));
        edName->setFocus();
        typeText(edName, name);
        QTest::keyClick(edName, Qt::Key_Tab);
        // Leaving the name field reloads using both the typed name and the city.
        QCOMPARE(sorted(ids(d.duplicates())), listed);
        QVERIFY(lib.messages().isEmpty());
    }

    void createNewPublisher()
    {
        Library lib;
        TfrmNewPublisher d(*lib.dm);
        QVERIFY(showActive(&d));
        // Apostrophes in the name must reach the table unchanged.
        QTest::keyClicks(child<QLineEdit>(&d, "edName"), "Verlag 'Freies Geistesleben'");
        typeText(child<QLineEdit>(&d, "edCity"), QStringLiteral("Göttingen"));
        // btnNew inserts the record, closes the dialog, sets useThisRecord to 1 and reports the
        // new id 101.
        child<QPushButton>(&d, "btnNew")->click();
        QVERIFY(!d.isVisible());
        QCOMPARE(d.useThisRecord, 1);
        QCOMPARE(d.chosenId(), std::optional<int>(101));
        const ResultSet rows = lib.conn().select("select NAME, CITY from publishers where ID = 101");
        QCOMPARE(rows.size(), 1);
        QCOMPARE(rows.value(0, "NAME").toString(), QStringLiteral("Verlag 'Freies Geistesleben'"));
        QCOMPARE(rows.value(0, "CITY").toString(), QStringLiteral("Göttingen"));
    }

    void pickAndCancel()
    {
        Library lib;
        TfrmNewPublisher d(*lib.dm);
        QVERIFY(showActive(&d));
        // The button caption is compared character for character.
        QCOMPARE(child<QPushButton>(&d, "btnUse")->text(), QStringLiteral("Verlagaus Liste verwenden"));
        QTest::keyClicks(child<QLineEdit>(&d, "edName"), "thiene");
        QTest::keyClick(child<QLineEdit>(&d, "edName"), Qt::Key_Tab);
        // Choosing a listed publisher closes the dialog with that id (Thienemann, 3) without
        // inserting anything.
        doubleClickRow(child<QTableView>(&d, "DBGrid1"), 0);
        QVERIFY(!d.isVisible());
        QCOMPARE(d.useThisRecord, 1);
        QCOMPARE(d.chosenId(), std::optional<int>(3));

        // Showing the dialog again resets it: empty name, duplicates query closed, useThisRecord
        // back to 0.
        QVERIFY(showActive(&d));
        QVERIFY(child<QLineEdit>(&d, "edName")->text().isEmpty());
        QVERIFY(!d.duplicates()->isActive());
        QCOMPARE(d.useThisRecord, 0);
        QTest::keyClicks(child<QLineEdit>(&d, "edName"), "carl");
        // Cancel leaves useThisRecord at 0 and no chosen id, and no publisher is added: the count
        // stays at the five seeded.
        child<QPushButton>(&d, "btnCancel")->click();
        QCOMPARE(d.useThisRecord, 0);
        QCOMPARE(d.chosenId(), std::nullopt);
        QCOMPARE(lib.scalar("select count(*) from publishers").toInt(), 5);
    }
};

// QTEST_MAIN creates a full QApplication, which these widget tests need.
QTEST_MAIN(TestPublishers)
#include "tst_publishers.moc"
