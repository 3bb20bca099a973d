/*
 * Tests the reader search statement and the small modal dialogs for picking a reader, a medium or
 * a date, each against a fresh database. Every test builds a Library, which inserts reader rows
 * and opens the data module's connection. The test then either runs the built statement directly
 * through idsFound, or shows a dialog with showActive and drives it with simulated keys and
 * clicks. Nested list dialogs are answered through the environment's scripted dialog queue, whose
 * log and messages also reveal whether any dialog or message appeared. Outcomes are read from the
 * dialogs' public fields such as OK, ReaderID, selectedMedium, bCancelSelection and result.
 */
#include "data/datasets.h"
#include "data/dmTamlo.h"
#include "platform/Dataset.h"
#include "readers/fCalendarDialog.h"
#include "readers/fSearchReader.h"
#include "readers/fSelectReader.h"
#include "readers/fmrSelectMedium.h"
#include "readers/readersearch.h"
#include "support/TestDatabase.h"
#include "support/WidgetLookup.h"

#include <QApplication>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QtTest>

namespace {

// One row for the readers table; the UTF-8 literals are converted to QString in Library, and
// active is stored as given, with 0 marking an inactive reader.
struct Reader
{
    int id;
    const char* barcode;
    const char* lastName;
    const char* firstName;
    const char* email;
    int active;
};

// Readers of a small school library; Dieter has left (inactive).
const QList<Reader> kReaders{
    {1, "2000002000013", "Meier", "Anna", "Anna.Meier@Schule.de", 1},
    {2, "2000002000020", "Meierhof", "Bernd", "b.meierhof@schule.de", 1},
    {3, "2000002000037", "O'Brien", "Clara", "clara@example.org", 1},
    {4, "2000002000044", "Müller", "Dieter", "dieter@example.org", 0},
    {5, "2000002000051", "Großmann", "Eva", "eva@example.org", 1},
};

// A data module on a fresh database with the given readers.
struct Library
{
    // Members are constructed in declaration order, so env and db exist before dm is built, and dm
    // is destroyed first.
    TestEnvironment env;
    TestDatabase db;
    // The data module the dialogs work on; its connection is opened only at the end of the
    // constructor.
    Tdmtamlo_sql dm;

    // Every reader gets the same fixed zip, city and street, which infoText and kNobody reproduce;
    // the default is kReaders, and an empty list gives a database without readers.
    explicit Library(const QList<Reader>& readers = kReaders)
    {
        for (const Reader& r : readers)
            db.conn().execute(
                QStringLiteral("insert into readers (ID, BARCODE, LASTNAME, FIRSTNAME, EMAIL, ACTIVE, "
                               "ZIP, CITY, STREET) values (:ID, :B, :L, :F, :E, :A, '12345', "
                               "'Lindenau', 'Schulweg 1')"),
                {{"ID", r.id},
                 {"B", QString::fromUtf8(r.barcode)},
                 {"L", QString::fromUtf8(r.lastName)},
                 {"F", QString::fromUtf8(r.firstName)},
                 {"E", QString::fromUtf8(r.email)},
                 {"A", r.active}});
        // The dialogs read through this connection, while idsFound and the inserts use db.conn()
        // on the same database.
        dm.ZConnection1->open(db.params());
    }

    ScriptedDialogs& dialogs() { return env.dialogs(); }
};

// Runs the statement built from criteria with its parameters and returns the ID column sorted
// ascending, so comparisons do not depend on row order; no hits gives an empty list.
QList<int> idsFound(Connection& conn, const ReaderSearchCriteria& criteria)
{
    const ReaderSearchQuery q = buildReaderSearch(criteria);
    const ResultSet rows = conn.select(q.sql, q.params);
    QList<int> ids;
    for (int i = 0; i < rows.size(); ++i)
        ids << rows.value(i, "ID").toInt();
    std::sort(ids.begin(), ids.end());
    return ids;
}

// Returns false if the window system does not report the widget active in time; tests fail on
// that, since key clicks and focus checks need an active window.
bool showActive(QWidget* w)
{
    w->show();
    w->activateWindow();
    return QTest::qWaitForWindowActive(w);
}

// Expected text of the dialog's reader label, with "\n\r" between lines and the fixed address
// Library inserts; the last and first names are joined by a comma without a space.
QString infoText(const Reader& r)
{
    return QStringLiteral("Barcode: %1\n\rName:    %2,%3\n\rOrt:     12345 Lindenau\n\rStraße:  Schulweg "
                          "1\n\rEMail:   %4")
        .arg(QString::fromUtf8(r.barcode), QString::fromUtf8(r.lastName), QString::fromUtf8(r.firstName),
             QString::fromUtf8(r.email));
}

// The same layout with every field empty, as expected when no reader is found; the place line
// keeps the space between the empty zip and city.
const QString kNobody = QStringLiteral("Barcode: \n\rName:    ,\n\rOrt:      \n\rStraße:  \n\rEMail:   ");

} // namespace

// The reader search and the small selection dialogs that several windows use.
class TestSelection : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // --- the search statement ---

    void readerSearch_data()
    {
        // The four search criteria, then the IDs the statement must return, sorted.
        QTest::addColumn<QString>("barcode");
        QTest::addColumn<QString>("lastName");
        QTest::addColumn<QString>("firstName");
        QTest::addColumn<QString>("email");
        QTest::addColumn<QList<int>>("ids");
        QTest::newRow("barcode exact") << "2000002000013"
                                       << ""
                                       << ""
                                       << "" << QList<int>{1};
        // A barcode matches only as a whole: dropping the last digit finds nothing, and a value
        // longer than any stored barcode is not cut down to match.
        QTest::newRow("barcode part finds nothing") << "200000200001"
                                                    << ""
                                                    << ""
                                                    << "" << QList<int>{};
        QTest::newRow("barcode longer than the column") << "2000002000013999999"
                                                        << ""
                                                        << ""
                                                        << "" << QList<int>{};
        // Name criteria match case-insensitively as fragments anywhere in the field; "eIe" lies
        // inside the last names of readers 1 and 2.
        QTest::newRow("name fragment in any case") << ""
                                                   << "eIe"
                                                   << ""
                                                   << "" << QList<int>{1, 2};
        QTest::newRow("first name") << ""
                                    << ""
                                    << "bern"
                                    << "" << QList<int>{2};
        // Filled criteria combine: the last-name fragment matches readers 1 and 2, and the first
        // name narrows that to 1.
        QTest::newRow("name and first name") << ""
                                             << "meier"
                                             << "anna"
                                             << "" << QList<int>{1};
        QTest::newRow("e-mail in any case") << ""
                                            << ""
                                            << ""
                                            << "anna.meier@SCHULE.DE" << QList<int>{1};
        // E-mail is compared without case but as a whole value, so a tail of reader 2's address
        // finds nothing.
        QTest::newRow("e-mail is whole") << ""
                                         << ""
                                         << ""
                                         << "meier@schule.de" << QList<int>{};
        // An apostrophe in the input must not break the statement; the fragment finds reader 3.
        QTest::newRow("apostrophe") << ""
                                    << "o'bri"
                                    << ""
                                    << "" << QList<int>{3};
        // Case folding also covers non-ASCII letters, and the ACTIVE flag is not filtered:
        // inactive reader 4 is found.
        QTest::newRow("umlaut, inactive reader found") << ""
                                                       << "MÜL"
                                                       << ""
                                                       << "" << QList<int>{4};
        QTest::newRow("sharp s") << ""
                                 << "groß"
                                 << ""
                                 << "" << QList<int>{5};
        // Wildcard characters typed by the user match only themselves, so "%" finds no one and
        // "M_ier" does not match readers 1 or 2.
        QTest::newRow("percent matches itself") << ""
                                                << "%"
                                                << ""
                                                << "" << QList<int>{};
        QTest::newRow("underscore matches itself") << ""
                                                   << "M_ier"
                                                   << ""
                                                   << "" << QList<int>{};
        // With every criterion empty no filter applies and all five readers come back.
        QTest::newRow("nothing filled: every reader") << ""
                                                      << ""
                                                      << ""
                                                      << "" << QList<int>{1, 2, 3, 4, 5};
    }
    // Each data row gets its own Library, so rows share no database state; criteria are passed as
    // barcode, last name, first name, e-mail.
    void readerSearch()
    {
        QFETCH(QString, barcode);
        QFETCH(QString, lastName);
        QFETCH(QString, firstName);
        QFETCH(QString, email);
        QFETCH(QList<int>, ids);
        Library lib;
        QCOMPARE(idsFound(lib.db.conn(), {barcode, lastName, firstName, email}), ids);
    }

    // --- TfrmSearchReader ---

    // The scanner types the card's code and Enter: the reader is taken at once.
    void scannedCardIsTakenAtOnce()
    {
        Library lib;
        TfrmSearchReader dialog(lib.dm);
        QVERIFY(showActive(&dialog));
        // Showing the dialog is expected to record its object name as the data module's active
        // mask.
        QCOMPARE(lib.dm.fActiveMask, QStringLiteral("frmSearchReader"));
        auto* edBarcode = child<QLineEdit>(&dialog, "edBarcode");
        // The barcode field must hold the focus on opening, so scanner input lands there without a
        // click.
        QCOMPARE(QApplication::focusWidget(), edBarcode);
        QTest::keyClicks(edBarcode, "2000002000037");
        QTest::keyClick(edBarcode, Qt::Key_Return);
        QVERIFY(!dialog.isVisible());
        QCOMPARE(dialog.QDialog::result(), int(QDialog::Accepted));
        QCOMPARE(dialog.OK, 1);
        QCOMPARE(dialog.ReaderID, 3);
        QCOMPARE(child<QLabel>(&dialog, "lblLeser")->text(), infoText(kReaders[2]));
        // An empty log shows the single hit was taken without opening a list or message.
        QVERIFY(lib.dialogs().log().isEmpty());
    }

    // Tab out of a filled barcode field starts the search as well and takes the single hit.
    void leavingTheBarcodeFieldSearches()
    {
        Library lib;
        TfrmSearchReader dialog(lib.dm);
        QVERIFY(showActive(&dialog));
        auto* edBarcode = child<QLineEdit>(&dialog, "edBarcode");
        QTest::keyClicks(edBarcode, "2000002000020");
        QTest::keyClick(edBarcode, Qt::Key_Tab);
        QCOMPARE(dialog.OK, 1);
        QCOMPARE(dialog.ReaderID, 2);
    }

    void emailFindsTheReaderInAnyCase()
    {
        Library lib;
        TfrmSearchReader dialog(lib.dm);
        QVERIFY(showActive(&dialog));
        // setText skips key events; only the keypad Enter starts the search, and the e-mail
        // matches despite different case.
        child<QLineEdit>(&dialog, "edEmail")->setText(QStringLiteral("B.MEIERHOF@schule.DE"));
        QTest::keyClick(child<QLineEdit>(&dialog, "edEmail"), Qt::Key_Enter);
        QCOMPARE(dialog.OK, 1);
        QCOMPARE(dialog.ReaderID, 2);
    }

    void noCriteriaWithOneReaderTakesIt()
    {
        // With one reader in the database and no criteria, the only hit is taken at once; that
        // reader is the inactive one.
        Library lib({kReaders[3]});
        TfrmSearchReader dialog(lib.dm);
        QVERIFY(showActive(&dialog));
        child<QPushButton>(&dialog, "btnSearch")->click();
        QCOMPARE(dialog.OK, 1);
        QCOMPARE(dialog.ReaderID, 4);
    }

    void noMatchLeavesTheDialogOpen()
    {
        Library lib;
        TfrmSearchReader dialog(lib.dm);
        QVERIFY(showActive(&dialog));
        // A failed search keeps the dialog open, disables taking over, shows the empty label and
        // leaves OK and ReaderID at 0.
        child<QLineEdit>(&dialog, "edLastName")->setText(QStringLiteral("Niemand"));
        child<QPushButton>(&dialog, "btnSearch")->click();
        QVERIFY(dialog.isVisible());
        QVERIFY(!child<QPushButton>(&dialog, "btnTakeOver")->isEnabled());
        QCOMPARE(child<QLabel>(&dialog, "lblLeser")->text(), kNobody);
        QCOMPARE(dialog.OK, 0);
        QCOMPARE(dialog.ReaderID, 0);

        // The librarian corrects the name and searches again.
        child<QLineEdit>(&dialog, "edLastName")->setText(QStringLiteral("brien"));
        // A second search in the same dialog still works after a miss and takes reader 3.
        child<QPushButton>(&dialog, "btnSearch")->click();
        QCOMPARE(dialog.ReaderID, 3);
        QCOMPARE(dialog.OK, 1);
    }

    void severalReadersOpenTheList_data()
    {
        QTest::addColumn<bool>("choose");
        QTest::newRow("second row chosen with Down and Enter") << true;
        QTest::newRow("list cancelled") << false;
    }
    void severalReadersOpenTheList()
    {
        QFETCH(bool, choose);
        Library lib;
        TfrmSearchReader dialog(lib.dm);
        QVERIFY(showActive(&dialog));
        // A stale ID set before the search; the cancelled case expects it unchanged, so dismissing
        // the list must not clear ReaderID.
        dialog.ReaderID = 42; // from an earlier search
        int offered = 0;
        int chosenId = 0;
        // Answers the next modal dialog: returns -1 if it is not the reader list or cannot be
        // activated, else the list's own result code. chosenId is read from the dataset's current
        // record after Down and before Return, so the check holds whichever of the two hits comes
        // first.
        lib.dialogs().queueModal([&](QWidget* w) {
            auto* list = qobject_cast<TfrmSelectReader*>(w);
            if (!list || !showActive(list)) return -1;
            offered = list->dataSet()->recordCount();
            auto* grid = child<QTableView>(list, "DBGrid1");
            if (choose) {
                QTest::keyClick(grid, Qt::Key_Down);
                chosenId = list->dataSet()->toInt("ID");
                QTest::keyClick(grid, Qt::Key_Return);
            } else {
                QTest::keyClick(grid, Qt::Key_Escape);
            }
            return list->QDialog::result();
        });
        child<QLineEdit>(&dialog, "edLastName")->setText(QStringLiteral("meier"));
        QTest::keyClick(child<QLineEdit>(&dialog, "edLastName"), Qt::Key_Return);

        // All answers used proves the list was actually opened; the fragment "meier" matches
        // readers 1 and 2, hence two offered rows.
        QVERIFY(lib.dialogs().allAnswersUsed());
        QCOMPARE(offered, 2);
        if (choose) {
            QVERIFY(chosenId == 1 || chosenId == 2);
            QCOMPARE(dialog.ReaderID, chosenId);
            QCOMPARE(dialog.OK, 1);
            QVERIFY(!dialog.isVisible());
            // IDs run 1 to 5 in kReaders order, so chosenId - 1 is the matching index.
            QCOMPARE(child<QLabel>(&dialog, "lblLeser")->text(), infoText(kReaders[chosenId - 1]));
        } else {
            QCOMPARE(dialog.ReaderID, 42);
            QCOMPARE(dialog.OK, 0);
            QVERIFY(dialog.isVisible());
            QVERIFY(!child<QPushButton>(&dialog, "btnTakeOver")->isEnabled());
        }
    }

    // Escape closes without accepting; the empty log shows no search and no list happened on the
    // way out.
    void escapeCancels()
    {
        Library lib;
        TfrmSearchReader dialog(lib.dm);
        QVERIFY(showActive(&dialog));
        QTest::keyClicks(child<QLineEdit>(&dialog, "edLastName"), "zzz");
        QTest::keyClick(child<QLineEdit>(&dialog, "edLastName"), Qt::Key_Escape);
        QVERIFY(!dialog.isVisible());
        QCOMPARE(dialog.OK, 0);
        QCOMPARE(dialog.ReaderID, 0);
        QVERIFY(lib.dialogs().log().isEmpty()); // no search on the way out
    }

    // Clicking "abbrechen" moves the focus out of a filled barcode field:
    // that must not take a reader on the way.
    void cancelWithAFilledBarcode()
    {
        // MouseFocusReason mimics the focus move a real mouse press makes before the click, which
        // would also leave the filled barcode field.
        Library lib;
        TfrmSearchReader dialog(lib.dm);
        QVERIFY(showActive(&dialog));
        QTest::keyClicks(child<QLineEdit>(&dialog, "edBarcode"), "2000002000013");
        auto* cancel = child<QPushButton>(&dialog, "btnCancel");
        cancel->setFocus(Qt::MouseFocusReason);
        cancel->click();
        QCOMPARE(dialog.OK, 0);
        QCOMPARE(dialog.ReaderID, 0);
    }

    void databaseErrorKeepsTheDialogOpen()
    {
        Library lib;
        TfrmSearchReader dialog(lib.dm);
        QVERIFY(showActive(&dialog));
        // With the connection closed the search fails; unlike cancelling a list, the failure is
        // expected to reset the preset ID to 0, keep the dialog open and report exactly one
        // message.
        dialog.ReaderID = 42;
        lib.dm.ZConnection1->close();
        child<QLineEdit>(&dialog, "edLastName")->setText(QStringLiteral("meier"));
        child<QPushButton>(&dialog, "btnSearch")->click();
        QCOMPARE(dialog.ReaderID, 0);
        QCOMPARE(dialog.OK, 0);
        QVERIFY(dialog.isVisible());
        QCOMPARE(lib.dialogs().messages().size(), 1);
    }

    // --- TfrmSelectReader and TfmrSelectMedium ---

    void selectionDialogs_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("how");
        // kind picks the dialog, how picks the way it is closed.
        QTest::addColumn<int>("row"); // the row chosen; -1 = cancelled
        // Each of the five ways is run for both dialogs, ten rows in all.
        for (const char* kind : {"reader", "medium"}) {
            QTest::addRow("%s: OK without moving", kind) << kind << "ok" << 1;
            QTest::addRow("%s: Down and Enter", kind) << kind << "down+enter" << 2;
            QTest::addRow("%s: double-click", kind) << kind << "double-click" << 0;
            QTest::addRow("%s: Escape", kind) << kind << "escape" << -1;
            QTest::addRow("%s: Abbrechen", kind) << kind << "cancel" << -1;
        }
    }
    void selectionDialogs()
    {
        QFETCH(QString, kind);
        QFETCH(QString, how);
        QFETCH(int, row);
        Library lib;
        // Books get IDs 10, 20 and 30, so row r holds ID 10 * (r + 1), the value checked for the
        // medium dialog at the end.
        for (int i = 1; i <= 3; ++i)
            lib.db.conn().execute(
                QStringLiteral(
                    "insert into books (ID, TITLE, BARCODE, INVENTORYNO) values (:ID, :T, :B, :I)"),
                {{"ID", 10 * i},
                 {"T", QStringLiteral("Titel %1").arg(i)},
                 {"B", QStringLiteral("200000100000%1").arg(i)},
                 {"I", QStringLiteral("S%1").arg(i)}});

        // bCancelSelection is read through the concrete type, hence a lambda per kind; list is the
        // dataset the grid shows.
        std::unique_ptr<QDialog> dialog;
        Dataset* list = nullptr;
        std::function<bool()> cancelled;
        if (kind == QLatin1String("reader")) {
            auto* readers = new Dataset(lib.dm.ZConnection1, &lib.dm, QStringLiteral("qryLeser"));
            // Only the first three readers, so both kinds show three rows.
            readers->setSQL(QStringLiteral("select * from readers where id <= 3 order by id"));
            readers->open();
            auto* d = new TfrmSelectReader(lib.dm);
            d->setDataSet(readers);
            cancelled = [d] { return d->bCancelSelection; };
            dialog.reset(d);
            list = readers;
        } else {
            // The lending window leaves its hits in the scratch query.
            lib.dm.qryGeneric->setSQL(SharedSql::booksBase() + QStringLiteral(" order by ID"));
            auto* d = new TfmrSelectMedium(lib.dm);
            lib.dm.qryGeneric->open();
            cancelled = [d] { return d->bCancelSelection; };
            dialog.reset(d);
            list = lib.dm.qryGeneric;
        }
        // The current record is put on the second row before showing; the grid must start there,
        // so "ok" yields row 1 and Down then Return yields row 2.
        list->moveTo(1);
        QVERIFY(showActive(dialog.get()));
        auto* grid = child<QTableView>(dialog.get(), "DBGrid1");
        QCOMPARE(grid->model()->rowCount(), 3);
        QCOMPARE(grid->currentIndex().row(), 1);
        QCOMPARE(lib.dm.fActiveMask, dialog->objectName());

        if (how == QLatin1String("ok")) {
            child<QPushButton>(dialog.get(), "btnOK")->click();
        } else if (how == QLatin1String("down+enter")) {
            grid->setFocus();
            QTest::keyClick(grid, Qt::Key_Down);
            QTest::keyClick(grid, Qt::Key_Return);
        } else if (how == QLatin1String("double-click")) {
            // Targets row 0, column 1, so a double-click is expected to move the selection there
            // and accept.
            const QPoint at = grid->visualRect(grid->model()->index(0, 1)).center();
            // QTest's double-click on a view needs the press of a first click.
            QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, at);
            QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, at);
        } else if (how == QLatin1String("escape")) {
            QTest::keyClick(grid, Qt::Key_Escape);
        } else {
            child<QPushButton>(dialog.get(), "btnCancel")->click();
        }

        // Every way closes the dialog; only the cancelling ones set bCancelSelection and Rejected.
        QVERIFY(!dialog->isVisible());
        QCOMPARE(cancelled(), row < 0);
        QCOMPARE(dialog->result(), row < 0 ? int(QDialog::Rejected) : int(QDialog::Accepted));
        // An accepted dialog leaves the dataset on the chosen row; the medium dialog also copies
        // its ID, e.g. row 2 gives 30.
        if (row >= 0) QCOMPARE(list->currentRow(), row);
        if (auto* medium = qobject_cast<TfmrSelectMedium*>(dialog.get()); medium && row >= 0)
            QCOMPARE(medium->selectedMedium, 10 * (row + 1));
    }

    void mediumListFocusAndMissingColumns()
    {
        Library lib;
        // Two books with the same title and no barcode, told apart only by ID.
        lib.db.conn().execute(
            QStringLiteral("insert into books (ID, TITLE, INVENTORYNO) values (7, 'Momo', 'S7')"));
        lib.db.conn().execute(
            QStringLiteral("insert into books (ID, TITLE, INVENTORYNO) values (8, 'Momo', 'S8')"));
        TfmrSelectMedium dialog(lib.dm);
        QCOMPARE(dialog.windowTitle(), QStringLiteral("Titel auswählen"));
        // A hit list without author and borrower columns.
        lib.dm.qryGeneric->setSQL(QStringLiteral("select ID, TITLE, BARCODE from books order by ID"));
        // The hit list selects no inventory number, author or borrower.
        lib.dm.qryGeneric->open();
        QVERIFY(showActive(&dialog));
        auto* grid = child<QTableView>(&dialog, "DBGrid1");
        // The grid must take the focus on showing, so arrow keys work at once.
        QCOMPARE(QApplication::focusWidget(), grid);
        QStringList captions;
        for (int c = 0; c < grid->model()->columnCount(); ++c)
            captions << grid->model()->headerData(c, Qt::Horizontal).toString();
        // The grid keeps its fixed captioned columns even when the query lacks them, and adds the
        // query's BARCODE field under its raw name.
        QCOMPARE(captions, (QStringList{"Titel", "Inv.-Nummer", "BARCODE", "Autor", "ausgeliehen an"}));
        QCOMPARE(grid->model()->index(1, 0).data().toString(), QStringLiteral("Momo"));
        // A captioned column with no field behind it shows an empty cell.
        QCOMPARE(grid->model()->index(1, 1).data().toString(), QString());
        QTest::keyClick(grid, Qt::Key_Down);
        QTest::keyClick(grid, Qt::Key_Return);
        // Down then Return picks the second book, so selectedMedium is 8, and the dialog is not
        // marked cancelled.
        QCOMPARE(dialog.selectedMedium, 8);
        QVERIFY(!dialog.bCancelSelection);
    }

    // --- TfrmCalendarDialog ---

    void calendar_data()
    {
        // The key pressed in the date edit and the expected result: 1 taken, 0 cancelled.
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("result");
        QTest::newRow("Enter takes the date") << int(Qt::Key_Return) << 1;
        QTest::newRow("Escape cancels") << int(Qt::Key_Escape) << 0;
    }
    void calendar()
    {
        QFETCH(int, key);
        QFETCH(int, result);
        // The calendar needs no readers.
        Library lib(QList<Reader>{});
        TfrmCalendarDialog dialog(lib.dm);
        // The date is preset before showing and checked after closing, so neither key may change
        // it; it is shown as day.month.year.
        dialog.sDateEdit1->setDate(QDate(2024, 12, 24));
        QVERIFY(showActive(&dialog));
        QCOMPARE(lib.dm.fActiveMask, QStringLiteral("frmCalendarDialog"));
        QCOMPARE(dialog.windowTitle(), QStringLiteral("Datum auswählen"));
        // The height is fixed, while the width follows the label text's pixel advance in the
        // label's font plus 100.
        QCOMPARE(dialog.height(), 200);
        auto* label = dialog.findChild<QLabel*>();
        QCOMPARE(label->text(), QStringLiteral("bitte wählen Sie das gewünschte Datum aus"));
        QCOMPARE(dialog.width(), label->fontMetrics().horizontalAdvance(label->text()) + 100);
        QCOMPARE(QApplication::focusWidget(), dialog.sDateEdit1);
        QTest::keyClick(dialog.sDateEdit1, Qt::Key(key));
        QVERIFY(!dialog.isVisible());
        QCOMPARE(dialog.result, result);
        QCOMPARE(dialog.sDateEdit1->text(), QStringLiteral("24.12.2024"));
    }

    // The same dialog is shown twice: OK sets result to 1, then Cancel on the reopened dialog
    // overwrites it with 0.
    void calendarButtons()
    {
        Library lib(QList<Reader>{});
        TfrmCalendarDialog dialog(lib.dm);
        QVERIFY(showActive(&dialog));
        child<QPushButton>(&dialog, "btnOK")->click();
        QCOMPARE(dialog.result, 1);
        QVERIFY(showActive(&dialog));
        child<QPushButton>(&dialog, "btnCancel")->click();
        QCOMPARE(dialog.result, 0);
    }
};

// Creates the QApplication the widgets need and runs every private slot as a test, feeding each
// one from its matching _data slot.
QTEST_MAIN(TestSelection)
#include "tst_selection.moc"
