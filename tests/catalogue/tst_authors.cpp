/*
 * Drives the authors window and the new-author dialog offscreen against a freshly seeded database,
 * then checks the screen, the dataset and the tables. Each test builds its own Library, whose seed
 * writes seven authors, three books and generators standing at 100, so the first row a test
 * creates gets ID 101. A window is shown and activated before any key is sent, because shortcuts
 * and focus checks go through QApplication's focus widget. Row IDs are read with ids() in list
 * order and compared with kAllInOrder. init fixes the clock and cleanup releases it, so stored
 * creation dates can be compared exactly.
 */
#include "catalogue/frmAuthors.h"
#include "catalogue/frmNewAuthor.h"
#include "data/dmTamlo.h"
#include "platform/Clock.h"
#include "platform/Dataset.h"
#include "recordwindowsteps.h"
#include "support/TestDataModule.h"
#include "support/WidgetLookup.h"

#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>
#include <QToolButton>
#include <QtTest>

// The authors window and the new-author dialog, driven offscreen.
namespace {

using namespace RecordWindowSteps;

// Expected message texts, compared verbatim with lib.messages(). Any change to the window's
// wording has to be copied here.
const QString kEmptyRecord = QStringLiteral("Ein leerer Datensatz kann nicht gespeichert werden.\n\rBitte "
                                            "füllen Sie mindestens das Feld Name / Titel aus.");
const QString kDeleteQuestion = QStringLiteral("Datensatz löschen?");
// Stored as author 1's INFO and longer than 50 characters, so remarkIsCutTo50Characters can see
// the cut.
const QString kLongInfo = QStringLiteral("Schwedische Kinderbuchautorin; Bücher über Pippi, Ronja, Michel "
                                         "und die Kinder aus Bullerbü");

// Authors in the list's order (last name, first name); Lindner has no first name.
void seedLibrary(Connection& c)
{
    // Each entry is ID, last name and first name as UTF-8 text. A nullptr first name is written as
    // SQL null, not as an empty string, and the duplicate search treats null differently.
    const char* authors[][3] = {
        {"1", "Lindgren", "Astrid"}, {"2", "Funke", "Cornelia"},  {"3", "Preußler", "Otfried"},
        {"4", "Müller", "Jörg"},     {"5", "O'Brien", "Patrick"}, {"6", "Lindner", nullptr},
        {"7", "Ende", "Michael"},
    };
    for (const auto& a : authors)
        c.execute("insert into authors (ID, LASTNAME, FIRSTNAME) values (:ID, :L, :F)",
                  {{"ID", QString::fromUtf8(a[0]).toInt()},
                   {"L", QString::fromUtf8(a[1])},
                   {"F", a[2] ? QVariant(QString::fromUtf8(a[2])) : QVariant()}});
    c.execute("update authors set INFO = :I where ID = 1", {{"I", kLongInfo}});
    // Books 11 and 12 belong to author 1 with publisher 1, and book 13 belongs to author 2 without
    // a publisher. These links are what make the delete test refuse author 1.
    c.execute("insert into publishers (ID, NAME, CITY) values (1, 'Oetinger', 'Hamburg')");
    c.execute("insert into books (ID, TITLE, BARCODE, AUTHORID, PUBLISHERID) values "
              "(11, 'Pippi Langstrumpf', '2000001000011', 1, 1)");
    c.execute("insert into books (ID, TITLE, BARCODE, AUTHORID, PUBLISHERID) values "
              "(12, 'Ronja Räubertochter', '2000001000028', 1, 1)");
    c.execute(
        "insert into books (ID, TITLE, BARCODE, AUTHORID) values (13, 'Tintenherz', '2000001000035', 2)");
    // Every generator starts at 100, so the first row a test inserts gets 101.
    for (const char* gen : {"AUTHORS_GEN", "PUBLISHERS_GEN", "BOOKS_GEN"})
        c.setGenerator(gen, 100);
}

// Author IDs in list order by last name: Ende 7, Funke 2, Lindgren 1, Lindner 6, Müller 4, O'Brien
// 5, Preußler 3. Lindgren sits at index 2, so from there Page Down lands on 6 and Page Up on 2.
const QList<int> kAllInOrder{7, 2, 1, 6, 4, 5, 3};

// Seeds a fresh database for each test and sets session.userId to 3, which createThroughTheWindow
// expects in CREATEUSER and UPDATEUSER.
struct Library : TestDataModule
{
    Library() : TestDataModule(seedLibrary) { dm->session.userId = 3; }
};

// A key as the librarian presses it: to whatever has the focus.
void press(QWidget* window, Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    // Falls back to the window when nothing has focus, so the key always has a receiver.
    QWidget* target = QApplication::focusWidget();
    QTest::keyClick(target ? target : window, key, modifiers);
}

QToolButton* navButton(QWidget* w, const char* name)
{
    return child<QToolButton>(w, name);
}

} // namespace

class TestAuthors : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // With a fixed clock, CREATEDATE can be compared to the exact day. cleanup restores the real
    // clock so no later test sees the fixed one.
    void init() { Clock::setFixed(QDateTime(QDate(2024, 3, 5), QTime(9, 30))); }
    void cleanup() { Clock::reset(); }

    // ------------------------------------------------------------ search

    void search_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QList<int>>("found");
        // Matching uses the last name only, ignores case and accepts any part of it. "lind" finds
        // Lindgren (1) before Lindner (6), in list order.
        QTest::newRow("part of the last name in lower case") << "lind" << QList<int>{1, 6};
        QTest::newRow("umlaut in another case") << "MÜ" << QList<int>{4};
        QTest::newRow("apostrophe") << "o'b" << QList<int>{5};
        // The typed text is matched literally, so % finds nothing rather than every author.
        QTest::newRow("percent is no wildcard") << "%" << QList<int>{};
        QTest::newRow("first names are not searched") << "astrid" << QList<int>{};
    }
    void search()
    {
        QFETCH(QString, text);
        QFETCH(QList<int>, found);
        Library lib;
        TfrmAuthors w(*lib.dm);
        QVERIFY(showActive(&w));
        // Showing the window sets fActiveMask to its name.
        QCOMPARE(lib.dm->fActiveMask, QStringLiteral("frmAuthors"));
        // Before any search, the whole list is open in last-name order.
        QCOMPARE(ids(lib.dm->qryAuthors), kAllInOrder);
        child<QLineEdit>(&w, "edSearch")->setText(text);
        // Setting the text filters the list at once, without Return. The result is compared in
        // order.
        QCOMPARE(ids(lib.dm->qryAuthors), found);
        // Closing leaves the media window's drop-down list whole again.
        child<QPushButton>(&w, "btnCancel")->click();
        QVERIFY(!w.isVisible());
        QVERIFY(child<QLineEdit>(&w, "edSearch")->text().isEmpty());
        // Sorted, because only the restored list's members are checked, not its order.
        QCOMPARE(sorted(ids(lib.dm->qryAuthors)), sorted(kAllInOrder));
        // No dialog may appear anywhere along the way.
        QVERIFY(lib.messages().isEmpty());
    }

    // ------------------------------------------------------------ create, edit, delete

    void createThroughTheWindow()
    {
        Library lib;
        TfrmAuthors w(*lib.dm);
        QVERIFY(showActive(&w));
        auto* pages = child<QTabWidget>(&w, "PageControl1");
        // The test starts on the table page to prove that Ctrl+Insert switches to the details page
        // and puts the focus on the last name.
        pages->setCurrentWidget(child<QWidget>(&w, "tsTable"));
        press(&w, Qt::Key_Insert, Qt::ControlModifier);
        QCOMPARE(lib.dm->qryAuthors->state(), Dataset::Insert);
        QCOMPARE(pages->currentWidget(), child<QWidget>(&w, "tsDetails"));
        auto* edLastname = child<QLineEdit>(&w, "edLastname");
        QCOMPARE(QApplication::focusWidget(), edLastname);
        QTest::keyClicks(edLastname, "O'Connor");
        QTest::keyClicks(child<QLineEdit>(&w, "edFirstname"), "Flannery");
        // Space toggles the check box, so CHECKED must be stored as 1.
        QTest::keyClick(child<QCheckBox>(&w, "cbChecked"), Qt::Key_Space);
        child<QPushButton>(&w, "btnSave")->click();

        QVERIFY(!w.isVisible());
        // Saving closes the window and sets bUseThisRecord, which a caller reads to take the
        // current row.
        QVERIFY(w.bUseThisRecord);
        // Only rows above the seeded IDs are read, so exactly the new author is expected.
        const ResultSet rows = lib.conn().select(
            "select ID, LASTNAME, FIRSTNAME, CHECKED, CREATEDATE, CREATEUSER, UPDATEUSER from authors "
            "where ID > 7");
        QCOMPARE(rows.size(), 1);
        QCOMPARE(rows.value(0, "ID").toInt(), 101);
        QCOMPARE(rows.value(0, "LASTNAME").toString(), QStringLiteral("O'Connor"));
        QCOMPARE(rows.value(0, "FIRSTNAME").toString(), QStringLiteral("Flannery"));
        QCOMPARE(rows.value(0, "CHECKED").toInt(), 1);
        // CREATEDATE is the fixed clock's day. Both user columns hold the Library's userId 3.
        QCOMPARE(rows.value(0, "CREATEDATE").toDate(), QDate(2024, 3, 5));
        QCOMPARE(rows.value(0, "CREATEUSER").toInt(), 3);
        QCOMPARE(rows.value(0, "UPDATEUSER").toInt(), 3);
        // The new author is the current row (what a picker reads).
        QCOMPARE(lib.dm->qryAuthors->toInt("ID"), 101);
        QVERIFY(lib.messages().isEmpty());
    }

    void editThroughTheNavigator()
    {
        Library lib;
        // A different user from the seed's, so UPDATEUSER 9 proves the edit is stamped with the
        // current session user.
        lib.dm->session.userId = 9;
        TfrmAuthors w(*lib.dm);
        QVERIFY(showActive(&w));
        QVERIFY(lib.dm->qryAuthors->locate("ID", 2));
        auto* nbPost = navButton(&w, "nbPost");
        // Post stays disabled while the row is only being browsed.
        QVERIFY(!nbPost->isEnabled());
        auto* edFirstname = child<QLineEdit>(&w, "edFirstname");
        QCOMPARE(edFirstname->text(), QStringLiteral("Cornelia"));
        edFirstname->setFocus();
        // Moves the cursor to the end without selecting, so the typed text is appended to
        // "Cornelia".
        edFirstname->end(false);
        QTest::keyClicks(edFirstname, " Caroline");
        // Typing alone puts the dataset into Edit and enables Post.
        QCOMPARE(lib.dm->qryAuthors->state(), Dataset::Edit);
        QVERIFY(nbPost->isEnabled());
        nbPost->click();
        // Post writes the row to the table and returns the dataset to Browse.
        QCOMPARE(lib.dm->qryAuthors->state(), Dataset::Browse);
        QCOMPARE(lib.scalar("select FIRSTNAME from authors where ID = 2").toString(),
                 QStringLiteral("Cornelia Caroline"));
        QCOMPARE(lib.scalar("select UPDATEUSER from authors where ID = 2").toInt(), 9);
        // Cancel keeps the stored row.
        QTest::keyClicks(edFirstname, "X");
        navButton(&w, "nbCancel")->click();
        // Cancel drops the unsaved X from both the field and the dataset.
        QCOMPARE(edFirstname->text(), QStringLiteral("Cornelia Caroline"));
        QCOMPARE(lib.scalar("select FIRSTNAME from authors where ID = 2").toString(),
                 QStringLiteral("Cornelia Caroline"));
    }

    void editInTheTable()
    {
        Library lib;
        TfrmAuthors w(*lib.dm);
        QVERIFY(showActive(&w));
        child<QTabWidget>(&w, "PageControl1")->setCurrentWidget(child<QWidget>(&w, "tsTable"));
        auto* grid = child<QTableView>(&w, "DBGrid1");
        // Ende (7) comes first in kAllInOrder, so row is 0.
        const int row = kAllInOrder.indexOf(7);
        const QModelIndex cell = grid->model()->index(row, 2); // Vorname
        // Name cells are editable and the ID column is not.
        QVERIFY(grid->model()->flags(cell) & Qt::ItemIsEditable);
        QVERIFY(!(grid->model()->flags(grid->model()->index(row, 0)) & Qt::ItemIsEditable)); // ID
        grid->setCurrentIndex(cell);
        // edit opens a line-edit delegate that takes the focus, which is how the test finds the
        // editor.
        grid->edit(cell);
        auto* editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
        QVERIFY(editor);
        editor->selectAll();
        QTest::keyClicks(editor, "Andreas");
        QTest::keyClick(editor, Qt::Key_Return); // the delegate commits from the event loop
        // Waits until the commit has reached the dataset. The details page's edFirstname then
        // shows the same row's new value.
        QTRY_COMPARE(lib.dm->qryAuthors->state(), Dataset::Edit);
        QCOMPARE(lib.dm->qryAuthors->toInt("ID"), 7);
        QCOMPARE(child<QLineEdit>(&w, "edFirstname")->text(), QStringLiteral("Andreas"));
        // btnSave posts a change made in the grid the same way as one made in the details page.
        child<QPushButton>(&w, "btnSave")->click();
        QCOMPARE(lib.scalar("select FIRSTNAME from authors where ID = 7").toString(),
                 QStringLiteral("Andreas"));
    }

    void emptyAuthorIsRefused()
    {
        Library lib;
        TfrmAuthors w(*lib.dm);
        QVERIFY(showActive(&w));
        // Opens an empty insert row with nothing typed into it.
        press(&w, Qt::Key_Insert, Qt::ControlModifier);
        child<QPushButton>(&w, "btnSave")->click();
        // The refusal is only a message: the window stays open and the row stays in Insert.
        QCOMPARE(lib.messages(), QStringList{kEmptyRecord});
        QVERIFY(w.isVisible());
        QCOMPARE(lib.dm->qryAuthors->state(), Dataset::Insert);
        // The navigator refuses it the same way.
        navButton(&w, "nbPost")->click();
        QCOMPARE(lib.messages(), (QStringList{kEmptyRecord, kEmptyRecord}));
        QCOMPARE(lib.dm->qryAuthors->state(), Dataset::Insert);
        // Cancel discards the insert: the window closes, nothing is picked, and there are still
        // seven authors.
        child<QPushButton>(&w, "btnCancel")->click();
        QVERIFY(!w.isVisible());
        QVERIFY(!w.bUseThisRecord);
        QCOMPARE(lib.dm->qryAuthors->state(), Dataset::Browse);
        QCOMPARE(lib.scalar("select count(*) from authors").toInt(), 7);
        QCOMPARE(ids(lib.dm->qryAuthors).size(), 7);
    }

    void ctrlDeleteAsksFirst_data()
    {
        // answer holds a Dialogs::Button as int. refusal is the second message expected, and it is
        // empty when the delete is done or cancelled.
        QTest::addColumn<int>("author");
        QTest::addColumn<int>("answer");
        QTest::addColumn<bool>("deleted");
        QTest::addColumn<QString>("refusal");
        QTest::newRow("confirmed") << 7 << int(Dialogs::Button::Ok) << true << QString();
        QTest::newRow("cancelled") << 7 << int(Dialogs::Button::Cancel) << false << QString();
        QTest::newRow("author with media")
            << 1 << int(Dialogs::Button::Ok) << false
            << QStringLiteral("Der Autor Astrid Lindgren kann nicht gelöscht werden, da er noch Medien "
                              "zugeordnet hat!");
        // Lindner owns no book. The test's R_BO_AU row linking book 13 to author 6 is enough for a
        // refusal. The expected text has two spaces where the empty first name would be.
        QTest::newRow("co-author only")
            << 6 << int(Dialogs::Button::Ok) << false
            << QStringLiteral("Der Autor  Lindner kann nicht gelöscht werden, da er noch Medien zugeordnet "
                              "hat!");
    }
    void ctrlDeleteAsksFirst()
    {
        QFETCH(int, author);
        QFETCH(int, answer);
        QFETCH(bool, deleted);
        QFETCH(QString, refusal);
        Library lib;
        // Added in every row, but only the co-author row depends on it.
        lib.conn().execute("insert into R_BO_AU (ID, MASTERID, SLAVEID) values (1, 13, 6)");
        TfrmAuthors w(*lib.dm);
        QVERIFY(showActive(&w));
        QVERIFY(lib.dm->qryAuthors->locate("ID", author));
        // The answer is queued before the key is pressed, because the question appears while the
        // key is being handled.
        lib.dialogs().queueAnswer(Dialogs::Button(answer));
        press(&w, Qt::Key_Delete, Qt::ControlModifier);
        // The queued answer must have been taken, and no other dialog may have appeared.
        QVERIFY(lib.dialogs().allAnswersUsed());
        QVERIFY(lib.dialogs().unexpected().isEmpty());
        QStringList expected{kDeleteQuestion};
        // The question always comes first. A refusal follows it only when Ok was given for an
        // author who still has media.
        if (!refusal.isEmpty()) expected << refusal;
        QCOMPARE(lib.messages(), expected);
        QCOMPARE(lib.scalar("select count(*) from authors where ID = :ID", {{"ID", author}}).toInt(),
                 deleted ? 0 : 1);
        // The open list must agree with the table, so a deleted author disappears without the list
        // being reopened.
        QCOMPARE(ids(lib.dm->qryAuthors).contains(author), !deleted);
        // Deleting never closes the window.
        QVERIFY(w.isVisible());
    }

    // ------------------------------------------------------------ keys

    void keys_data()
    {
        QTest::addColumn<QString>("target");
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<int>("author"); // current author afterwards; the list starts on Lindgren
        // From Lindgren at index 2, Page Down gives Lindner (6) and Page Up gives Funke (2). With
        // Ctrl they give the last author (3) and the first (7).
        QTest::newRow("Page Down: next") << "edLastname" << int(Qt::Key_PageDown) << 0 << 6;
        QTest::newRow("Page Up: prior") << "edLastname" << int(Qt::Key_PageUp) << 0 << 2;
        QTest::newRow("Ctrl+Page Down: last")
            << "edLastname" << int(Qt::Key_PageDown) << int(Qt::ControlModifier) << 3;
        QTest::newRow("Ctrl+Page Up: first")
            << "edLastname" << int(Qt::Key_PageUp) << int(Qt::ControlModifier) << 7;
        // The same keys move the record from the memo and from the grid as well, not only from
        // line edits.
        QTest::newRow("in the memo too") << "mmInfo" << int(Qt::Key_PageDown) << 0 << 6;
        QTest::newRow("in the table too")
            << "DBGrid1" << int(Qt::Key_PageUp) << int(Qt::ControlModifier) << 7;
        // Shift and Alt combinations do nothing, so the current author stays Lindgren (1).
        QTest::newRow("Shift+Page Down: nothing")
            << "edLastname" << int(Qt::Key_PageDown) << int(Qt::ShiftModifier) << 1;
        QTest::newRow("Alt+Page Up: nothing")
            << "edLastname" << int(Qt::Key_PageUp) << int(Qt::AltModifier) << 1;
    }
    void keys()
    {
        QFETCH(QString, target);
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(int, author);
        Library lib;
        TfrmAuthors w(*lib.dm);
        // Located before showing, so the window opens on Lindgren.
        QVERIFY(lib.dm->qryAuthors->locate("ID", 1));
        QVERIFY(showActive(&w));
        // The grid sits on the table page, which must be current before the grid can take the
        // focus.
        if (target == "DBGrid1")
            child<QTabWidget>(&w, "PageControl1")->setCurrentWidget(child<QWidget>(&w, "tsTable"));
        QWidget* field = w.findChild<QWidget*>(target);
        QVERIFY(field);
        field->setFocus();
        // Sent straight to the field, not through press, so each row tests that field's own key
        // handling.
        QTest::keyClick(field, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
        QCOMPARE(lib.dm->qryAuthors->toInt("ID"), author);
    }

    // A post refused on the way stops the move: the row stays in edit.
    void movingOnFromAnEmptiedAuthor()
    {
        Library lib;
        TfrmAuthors w(*lib.dm);
        QVERIFY(lib.dm->qryAuthors->locate("ID", 6));
        QVERIFY(showActive(&w));
        auto* edLastname = child<QLineEdit>(&w, "edLastname");
        edLastname->selectAll();
        // Emptying the last name leaves the row in Edit with no name.
        QTest::keyClick(edLastname, Qt::Key_Backspace);
        // Moving to the next row first tries to post. The refusal keeps the cursor on 6, the row
        // in Edit and the stored name unchanged.
        press(&w, Qt::Key_PageDown);
        QCOMPARE(lib.messages(), QStringList{kEmptyRecord});
        QCOMPARE(lib.dm->qryAuthors->state(), Dataset::Edit);
        QCOMPARE(lib.dm->qryAuthors->toInt("ID"), 6);
        QCOMPARE(lib.scalar("select LASTNAME from authors where ID = 6").toString(),
                 QStringLiteral("Lindner"));
    }

    // ------------------------------------------------------------ picker

    void pickerMode()
    {
        Library lib;
        TfrmAuthors w(*lib.dm);
        auto* btnSave = child<QPushButton>(&w, "btnSave");

        // bSelectAuthor is set before showing, because btnSave's caption is chosen when the window
        // appears.
        w.bSelectAuthor = true;
        QVERIFY(showActive(&w));
        QCOMPARE(btnSave->text(), QStringLiteral("Autor übernehmen"));
        QVERIFY(lib.dm->qryAuthors->locate("ID", 3));
        btnSave->click();
        QVERIFY(w.bUseThisRecord);
        // Picking clears bSelectAuthor, so the next opening is an ordinary one.
        QVERIFY(!w.bSelectAuthor);
        QCOMPARE(lib.dm->qryAuthors->toInt("ID"), 3);

        // Opened again from the main window: the ordinary caption.
        QVERIFY(showActive(&w));
        QCOMPARE(btnSave->text(), QStringLiteral("Speichern und beenden"));
        // Escape closes the window like Cancel and leaves bUseThisRecord false.
        QTest::keyClick(&w, Qt::Key_Escape);
        QVERIFY(!w.isVisible());
        QVERIFY(!w.bUseThisRecord);

        // Picked out of a search: the whole list comes back, still on the pick.
        w.bSelectAuthor = true;
        QVERIFY(showActive(&w));
        // The search narrows the list to Lindgren and Lindner, and Page Down moves from 1 to 6.
        child<QLineEdit>(&w, "edSearch")->setText(QStringLiteral("lind"));
        press(&w, Qt::Key_PageDown);
        QCOMPARE(lib.dm->qryAuthors->toInt("ID"), 6);
        btnSave->click();
        QVERIFY(w.bUseThisRecord);
        // Saving lifts the filter but keeps 6 as the current row, which is what the caller reads.
        QCOMPARE(ids(lib.dm->qryAuthors).size(), 7);
        QCOMPARE(lib.dm->qryAuthors->toInt("ID"), 6);

        // A picker left with "Abbrechen" picks nothing.
        w.bSelectAuthor = true;
        QVERIFY(showActive(&w));
        QCOMPARE(btnSave->text(), QStringLiteral("Autor übernehmen"));
        child<QPushButton>(&w, "btnCancel")->click();
        QVERIFY(!w.bUseThisRecord);
        QVERIFY(!w.bSelectAuthor);
    }

    // ------------------------------------------------------------ the author's media

    void mediaOfTheCurrentAuthor()
    {
        Library lib;
        TfrmAuthors w(*lib.dm);
        QList<int> shown;
        // showMedium is the hook a double click calls with the book's ID. Here it only records the
        // ID.
        w.showMedium = [&](int id) { shown << id; };
        QVERIFY(lib.dm->qryAuthors->locate("ID", 1));
        QVERIFY(showActive(&w));
        auto* pages = child<QTabWidget>(&w, "PageControl1");
        auto* grid = child<QTableView>(&w, "DBGrid2");
        auto* model = grid->model();
        Dataset* books = w.findChild<Dataset*>("qryBooks");
        QVERIFY(books);
        // The book list stays closed until its page is shown.
        QVERIFY(!books->isActive());

        pages->setCurrentWidget(child<QWidget>(&w, "tsBooks"));
        // Showing tsBooks loads Lindgren's books 11 and 12. They are sorted because their order is
        // not checked.
        QCOMPARE(sorted(ids(books)), (QList<int>{11, 12}));
        QCOMPARE(model->rowCount(), 2);
        // Moving to another author reloads the list: Funke has only book 13.
        press(&w, Qt::Key_PageUp); // Funke
        QCOMPARE(ids(books), QList<int>{13});
        press(&w, Qt::Key_PageDown);
        QCOMPARE(sorted(ids(books)), (QList<int>{11, 12}));

        // The grid row is looked up in the dataset's order, which is the order the grid shows.
        const int row = ids(books).indexOf(12);
        doubleClickRow(grid, row);
        // The double click passes book 12's ID to showMedium.
        QCOMPARE(shown, QList<int>{12});

        pages->setCurrentWidget(child<QWidget>(&w, "tsTable"));
        // Leaving the books page closes its list again.
        QVERIFY(!books->isActive());
        QCOMPARE(lib.dm->qryAuthors->toInt("ID"), 1); // the table's cursor takes the current row

        // The page shown last comes back with the window, its list open.
        pages->setCurrentWidget(child<QWidget>(&w, "tsBooks"));
        // Closing the window also closes the list. The page index is then reset by hand, so the
        // window itself must bring tsBooks back when shown again.
        child<QPushButton>(&w, "btnCancel")->click();
        QVERIFY(!books->isActive());
        pages->setCurrentIndex(0);
        QVERIFY(showActive(&w));
        QCOMPARE(pages->currentWidget(), child<QWidget>(&w, "tsBooks"));
        QCOMPARE(sorted(ids(books)), (QList<int>{11, 12}));
    }

    void doubleClickWithoutMediaWindow()
    {
        Library lib;
        TfrmAuthors w(*lib.dm);
        QVERIFY(lib.dm->qryAuthors->locate("ID", 1));
        QVERIFY(showActive(&w));
        child<QTabWidget>(&w, "PageControl1")->setCurrentWidget(child<QWidget>(&w, "tsBooks"));
        auto* grid = child<QTableView>(&w, "DBGrid2");
        // showMedium is left unset here, so the double click does nothing: the window stays open
        // and no dialog appears.
        doubleClickRow(grid, 0);
        QVERIFY(w.isVisible());
        QVERIFY(lib.dialogs().log().isEmpty());
    }

    // ------------------------------------------------------------ rights

    void rights_data()
    {
        QTest::addColumn<bool>("write");
        QTest::addColumn<bool>("edit");
        // The write column goes to session.schreibrecht and the edit column to
        // session.aendernRecht.
        QTest::newRow("all rights") << true << true;
        QTest::newRow("no write right") << false << true;
        QTest::newRow("write without edit right") << true << false;
    }
    void rights()
    {
        QFETCH(bool, write);
        QFETCH(bool, edit);
        Library lib;
        lib.dm->session.schreibrecht = write;
        lib.dm->session.aendernRecht = edit;
        TfrmAuthors w(*lib.dm);
        QVERIFY(lib.dm->qryAuthors->locate("ID", 7));
        QVERIFY(showActive(&w));

        auto* edLastname = child<QLineEdit>(&w, "edLastname");
        // All four detail fields follow the write right alone.
        for (const char* name : {"edLastname", "edFirstname", "cbChecked", "mmInfo"})
            QCOMPARE(child<QWidget>(&w, name)->isEnabled(), write);
        QCOMPARE(edLastname->font().bold(), !write); // read-only shows bold
        QCOMPARE(navButton(&w, "nbInsert")->isEnabled(), write);
        QCOMPARE(navButton(&w, "nbDelete")->isEnabled(), write);
        QCOMPARE(child<QPushButton>(&w, "btnSave")->isEnabled(), write);
        auto* grid = child<QTableView>(&w, "DBGrid1");
        // Cells in grid column 1 are editable only with the write right.
        QCOMPARE(bool(grid->model()->flags(grid->model()->index(0, 1)) & Qt::ItemIsEditable), write);

        // The keys follow the buttons: nothing is asked, nothing deleted.
        if (!write) {
            edLastname->setFocus();
            // Sent to the window with the last name focused. Both shortcuts must do nothing
            // without the write right.
            QTest::keyClick(&w, Qt::Key_Delete, Qt::ControlModifier);
            QTest::keyClick(&w, Qt::Key_Insert, Qt::ControlModifier);
            QVERIFY(lib.dialogs().log().isEmpty());
            QCOMPARE(lib.scalar("select count(*) from authors").toInt(), 7);
            QCOMPARE(lib.dm->qryAuthors->state(), Dataset::Browse);
            return;
        }
        // Post and cancel need the edit right, while a row is being edited.
        QVERIFY(!navButton(&w, "nbPost")->isEnabled());
        edLastname->end(false);
        // Appending x to Ende puts the row into Edit, so from here Post and Cancel follow the edit
        // right.
        QTest::keyClicks(edLastname, "x");
        QCOMPARE(lib.dm->qryAuthors->state(), Dataset::Edit);
        QCOMPARE(navButton(&w, "nbPost")->isEnabled(), edit);
        QCOMPARE(navButton(&w, "nbCancel")->isEnabled(), edit);
        // The save button still saves what the write right allowed.
        child<QPushButton>(&w, "btnSave")->click();
        // Even without the edit right, btnSave stores "Endex".
        QCOMPARE(lib.scalar("select LASTNAME from authors where ID = 7").toString(), QStringLiteral("Endex"));
    }

    // ------------------------------------------------------------ new-author dialog

    void duplicates_data()
    {
        QTest::addColumn<QString>("lastName");
        QTest::addColumn<QString>("firstName");
        QTest::addColumn<QList<int>>("listed");
        // Results are compared sorted. An author whose first name is null is never listed, so
        // "lind" finds Lindgren but not Lindner, and two empty fields list every author except 6.
        QTest::newRow("part of the name in lower case; no first name never matches") << "lind"
                                                                                     << "" << QList<int>{1};
        QTest::newRow("both parts in any case") << "LINDg"
                                                << "aSTR" << QList<int>{1};
        QTest::newRow("umlaut in lower case") << "mül"
                                              << "" << QList<int>{4};
        QTest::newRow("first name alone") << ""
                                          << "michael" << QList<int>{7};
        QTest::newRow("both empty: every author with a first name") << ""
                                                                    << "" << QList<int>{1, 2, 3, 4, 5, 7};
        QTest::newRow("apostrophe") << "o'b"
                                    << "" << QList<int>{5};
        // % and _ are matched literally, so M_ller does not find Müller.
        QTest::newRow("percent is no wildcard") << "%"
                                                << "" << QList<int>{};
        QTest::newRow("underscore is no wildcard") << "M_ller"
                                                   << "" << QList<int>{};
    }
    void duplicates()
    {
        QFETCH(QString, lastName);
        QFETCH(QString, firstName);
        QFETCH(QList<int>, listed);
        Library lib;
        TfrmNewAuthor d(*lib.dm);
        QVERIFY(showActive(&d));
        QCOMPARE(lib.dm->fActiveMask, QStringLiteral("frmNewAuthor"));
        auto* edLastname = child<QLineEdit>(&d, "edLastname");
        auto* edFirstname = child<QLineEdit>(&d, "edFirstname");
        QCOMPARE(QApplication::focusWidget(), edLastname);
        // The duplicate list stays unopened until a field is left.
        QVERIFY(!d.duplicates()->isActive());
        typeText(edLastname, lastName);
        QTest::keyClick(edLastname, Qt::Key_Tab); // leaving the field reloads the list
        QCOMPARE(QApplication::focusWidget(), edFirstname);
        typeText(edFirstname, firstName);
        QTest::keyClick(edFirstname, Qt::Key_Tab);
        // The list is checked, sorted, only after the first-name field has been left as well.
        QCOMPARE(sorted(ids(d.duplicates())), listed);
        // The search neither closes the dialog nor shows a message.
        QVERIFY(d.isVisible());
        QVERIFY(lib.messages().isEmpty());
    }

    void remarkIsCutTo50Characters()
    {
        Library lib;
        TfrmNewAuthor d(*lib.dm);
        QVERIFY(showActive(&d));
        QTest::keyClicks(child<QLineEdit>(&d, "edLastname"), "lindgren");
        // Leaving the field starts the search, and "lindgren" matches only author 1.
        QTest::keyClick(child<QLineEdit>(&d, "edLastname"), Qt::Key_Tab);
        auto* grid = child<QTableView>(&d, "DBGrid1");
        QCOMPARE(grid->model()->rowCount(), 1);
        QCOMPARE(grid->model()->headerData(2, Qt::Horizontal).toString(), QStringLiteral("Bemerkungen"));
        // Column 2 shows INFO cut to its first 50 characters.
        QCOMPARE(grid->model()->index(0, 2).data().toString(), kLongInfo.left(50));
    }

    void createNewAuthor_data()
    {
        QTest::addColumn<QString>("lastName");
        QTest::addColumn<QString>("firstName");
        // Quotes must reach the table exactly as typed.
        QTest::newRow("quotes stored as typed") << "O'Hara"
                                                << "Scarlett \"Katie\"";
        QTest::newRow("umlauts") << "Nöstlinger"
                                 << "Christine";
        // Even with both fields empty, a new author is created.
        QTest::newRow("nothing typed: an author without name") << ""
                                                               << "";
    }
    void createNewAuthor()
    {
        QFETCH(QString, lastName);
        QFETCH(QString, firstName);
        Library lib;
        TfrmNewAuthor d(*lib.dm);
        QVERIFY(showActive(&d));
        typeText(child<QLineEdit>(&d, "edLastname"), lastName);
        typeText(child<QLineEdit>(&d, "edFirstname"), firstName);
        // btnNew inserts the typed names and closes the dialog with useThisRecord set to 1.
        child<QPushButton>(&d, "btnNew")->click();
        QVERIFY(!d.isVisible());
        QCOMPARE(d.useThisRecord, 1);
        QCOMPARE(d.chosenId(), std::optional<int>(101)); // the generator's next value
        const ResultSet rows = lib.conn().select("select LASTNAME, FIRSTNAME from authors where ID = 101");
        QCOMPARE(rows.size(), 1);
        QCOMPARE(rows.value(0, "LASTNAME").toString(), lastName);
        // An empty last name is stored as an empty string, not as null.
        QVERIFY(!rows.value(0, "LASTNAME").isNull());
        QCOMPARE(rows.value(0, "FIRSTNAME").toString(), firstName);
        // The seven seeded authors plus the new one.
        QCOMPARE(lib.scalar("select count(*) from authors").toInt(), 8);
    }

    void pickFromTheList_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("button") << "button";
        QTest::newRow("double click") << "double click";
    }
    void pickFromTheList()
    {
        QFETCH(QString, how);
        Library lib;
        TfrmNewAuthor d(*lib.dm);
        QVERIFY(showActive(&d));
        // "e" lists every author whose last name contains it, and Preußler is among them.
        QTest::keyClicks(child<QLineEdit>(&d, "edLastname"), "e");
        QTest::keyClick(child<QLineEdit>(&d, "edLastname"), Qt::Key_Tab);
        auto* grid = child<QTableView>(&d, "DBGrid1");
        const QList<int> listed = ids(d.duplicates());
        const int row = listed.indexOf(3); // Preußler
        QVERIFY(row >= 0);
        // Either path must pick author 3 and create nothing: a click that selects the row followed
        // by btnUse, or a double click alone.
        if (how == "button") {
            QTest::mouseClick(grid->viewport(), Qt::LeftButton, {},
                              grid->visualRect(grid->model()->index(row, 0)).center());
            child<QPushButton>(&d, "btnUse")->click();
        } else {
            doubleClickRow(grid, row);
        }
        QVERIFY(!d.isVisible());
        QCOMPARE(d.useThisRecord, 1);
        QCOMPARE(d.chosenId(), std::optional<int>(3));
        QCOMPARE(lib.scalar("select count(*) from authors").toInt(), 7);
    }

    void cancelAndShowAgain()
    {
        Library lib;
        TfrmNewAuthor d(*lib.dm);
        QVERIFY(showActive(&d));
        // Nothing listed yet: "use from list" has nothing to use.
        child<QPushButton>(&d, "btnUse")->click();
        QVERIFY(d.isVisible());
        QCOMPARE(d.useThisRecord, 0);

        QTest::keyClicks(child<QLineEdit>(&d, "edLastname"), "funke");
        QTest::keyClick(child<QLineEdit>(&d, "edLastname"), Qt::Key_Tab);
        // The first name is typed without leaving the field. Cancel then chooses nothing and
        // writes no author.
        QTest::keyClicks(child<QLineEdit>(&d, "edFirstname"), "cor");
        child<QPushButton>(&d, "btnCancel")->click();
        QVERIFY(!d.isVisible());
        QCOMPARE(d.useThisRecord, 0);
        QCOMPARE(d.chosenId(), std::nullopt);
        QCOMPARE(lib.scalar("select count(*) from authors").toInt(), 7);

        // The next showing starts empty.
        QVERIFY(showActive(&d));
        QVERIFY(child<QLineEdit>(&d, "edLastname")->text().isEmpty());
        QVERIFY(child<QLineEdit>(&d, "edFirstname")->text().isEmpty());
        QVERIFY(!d.duplicates()->isActive());
        QCOMPARE(QApplication::focusWidget(), child<QLineEdit>(&d, "edLastname"));
        // Escape on a fresh showing also leaves useThisRecord at 0.
        QTest::keyClick(&d, Qt::Key_Escape);
        QCOMPARE(d.useThisRecord, 0);
    }
};

QTEST_MAIN(TestAuthors)
#include "tst_authors.moc"
