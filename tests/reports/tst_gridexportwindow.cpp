// The grid export window as the librarian uses it, on a grid the way the
// windows show their lists (hidden and moved columns, a cursor somewhere in
// the list), and the "&Export" command of every list window that has one.
#include "catalogue/frmAuthors.h"
#include "catalogue/frmMedia.h"
#include "catalogue/frmPublishers.h"
#include "circulation/frmLend.h"
#include "data/dmTamlo.h"
#include "gridexportfiles.h"
#include "platform/Dataset.h"
#include "platform/DatasetModel.h"
#include "platform/Shell.h"
#include "platform/uiListGrid.h"
#include "readers/frmReaders.h"
#include "reports/frmGridExport.h"
#include "support/TestDataModule.h"
#include "support/WidgetLookup.h"

#include <QAction>
#include <QDir>
#include <QGroupBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStandardItemModel>
#include <QStandardPaths>
#include <QTableView>
#include <QTemporaryDir>
#include <QToolButton>
#include <QtTest>

using namespace GridExportFiles;

namespace {

// Tests the grid export dialog by pointing its theGrid at a table view, setting a file name,
// clicking OK or Cancel, and then checking the written file, the messages shown and what Shell
// recorded as opened. AuthorGrid builds a seeded test database, a dataset over the authors, a
// model with German titles and a list grid made by ListGrid::create. It then clears Shell's
// record, so each test compares only its own "open" entries. Expected CSV bytes are built with
// cp1252, so a comparison fails on any byte that differs from the file. The data-driven tests at
// the end open each list window, queue a handler for the modal export dialog and trigger the
// window's mnExport action.
const QString kNoFileName = QStringLiteral("Sie müssen zuerst eine Ausgabedatei angeben");

// Inserts three authors, one publisher, one reader, one book by Ende lent to that reader and one
// matching protocol row, then sets each generator to 100, above the seeded IDs.
void seedLibrary(Connection& c)
{
    // The remarks are bound as a parameter and hold double quotes; the CSV tests expect them
    // written inside the quoted field without doubling.
    c.execute("insert into authors (ID, LASTNAME, FIRSTNAME, INFO) values (1, 'Lindgren', 'Astrid', :I)",
              {{"I", QStringLiteral("schrieb \"Pippi\"")}});
    c.execute("insert into authors (ID, LASTNAME, FIRSTNAME) values (2, 'Preußler', 'Otfried')");
    c.execute("insert into authors (ID, LASTNAME, FIRSTNAME) values (3, 'Ende', 'Michael')");
    c.execute("insert into publishers (ID, NAME, CITY) values (1, 'Oetinger', 'Hamburg')");
    c.execute("insert into readers (ID, LASTNAME, FIRSTNAME, CLASS, CLASS_SUFFIX, ACTIVE) "
              "values (1, 'Müller', 'Anna', 5, 'a', 1)");
    c.execute("insert into books (ID, TITLE, BARCODE, AUTHORID, PUBLISHERID, READERID) values "
              "(1, 'Momo', '2000001000038', 3, 1, 1)");
    // The book went out three days ago and is due back in eleven days, both relative to the
    // database's current date.
    c.execute("insert into protocol (ID, BOOKID, READERID, DATE_OUT, DATE_BACK_EXPECTED, STATUS) "
              "values (1, 1, 1, current_date - 3, current_date + 11, 1)");
    for (const char* gen : {"AUTHORS_GEN", "PUBLISHERS_GEN", "READERS_GEN", "BOOKS_GEN", "PROTOCOL_GEN"})
        c.setGenerator(gen, 100);
}

// The authors in a list grid as the windows build theirs: number, name,
// first name, remarks.
struct AuthorGrid
{
    // Declaration order matters: the dataset needs the module's connection and the model needs the
    // dataset, and C++ builds members in this order. Members are destroyed in reverse order, so
    // the grid and the folder go before the model and the dataset.
    TestDataModule m{seedLibrary};
    Dataset ds{m.dm->ZConnection1};
    DatasetModel model{&ds};
    // The grid is created without a parent, so this pointer is its only owner.
    std::unique_ptr<QTableView> grid;
    // The temporary folder and every file the export writes into it are removed when the fixture
    // ends.
    QTemporaryDir dir;

    AuthorGrid()
    {
        // Logical columns are 0 ID, 1 LASTNAME, 2 FIRSTNAME and 3 INFO; the tests hide and move
        // columns by these indexes.
        ds.setSQL(QStringLiteral("select ID, LASTNAME, FIRSTNAME, INFO from authors order by ID"));
        model.setColumns(
            {{"ID", "Nr."}, {"LASTNAME", "Name"}, {"FIRSTNAME", "Vorname"}, {"INFO", "Bemerkungen"}});
        ds.open();
        grid.reset(ListGrid::create(nullptr, QStringLiteral("dbgAuthors"), &model, &ds));
        // Tests compare Shell::recorded() with an exact list, so anything recorded during setup
        // must be dropped here.
        Shell::clearRecorded();
    }
    QString path(const QString& name) const { return dir.filePath(name); }
};

// Builds the default name the dialog is expected to fill in when shown: the desktop folder if it
// exists, otherwise the home folder, plus "/Tamlo_EXPORT". The caller appends the format's
// extension.
QString desktopExport()
{
    const QString desktop = QStandardPaths::writableLocation(QStandardPaths::DesktopLocation);
    return (QDir(desktop).exists() ? desktop : QDir::homePath()) + QStringLiteral("/Tamlo_EXPORT");
}

// Encodes a UTF-8 literal as Windows-1252 through the same GridExport function under test. qFatal
// aborts the whole run if a character has no Windows-1252 form, so a literal like "ß" can never
// quietly become a wrong expectation.
QByteArray cp1252(const char* utf8)
{
    QByteArray out;
    if (!GridExport::toWindows1252(QString::fromUtf8(utf8), &out)) qFatal("not in Windows-1252");
    return out;
}

} // namespace

class TestGridExportWindow : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // The name column moved in front, the first names hidden: the file
    // follows the grid, not the query.
    void csvFollowsTheGrid()
    {
        AuthorGrid g;
        // Hiding logical column 2 and moving logical 1 to the front makes the visible order Name,
        // Nr., Bemerkungen.
        g.grid->setColumnHidden(2, true);
        g.grid->horizontalHeader()->moveSection(1, 0);
        TfrmGridExport w;
        w.theGrid = g.grid.get();
        w.show();
        // The name is given without an extension; the file written is autoren.CSV.
        w.fnEdit->setText(g.path(QStringLiteral("autoren")));
        w.btnOK->click();
        QCOMPARE(w.result(), int(QDialog::Accepted));
        QVERIFY(!w.isVisible());
        const QString file = g.path(QStringLiteral("autoren.CSV"));
        // Each field is quoted and separated by semicolons, each line ends in CRLF, and each line,
        // titles included, ends with an extra empty field "". The header is followed by three
        // records in the dataset's ID order.
        QCOMPARE(readFile(file), cp1252("\"Name\";\"Nr.\";\"Bemerkungen\";\"\"\r\n"
                                        "\"Lindgren\";\"1\";\"schrieb \"Pippi\"\";\"\"\r\n"
                                        "\"Preußler\";\"2\";\"\";\"\"\r\n"
                                        "\"Ende\";\"3\";\"\";\"\"\r\n"));
        QCOMPARE(Shell::recorded(), QStringList{"open " + file});
        // Rows count from zero, so row 2 is the third and last author; the export leaves the
        // cursor there.
        QCOMPARE(g.ds.currentRow(), 2); // on the last record
        QVERIFY(g.m.messages().isEmpty());
    }

    // The workbook: each title above its own values, the sheet "Tamlo-Export"
    // when the caller named none.
    void workbookFollowsTheGrid()
    {
        AuthorGrid g;
        g.grid->setColumnHidden(2, true);
        g.grid->horizontalHeader()->moveSection(1, 0);
        TfrmGridExport w;
        w.theGrid = g.grid.get();
        // A ".txt" name is set before showing; choosing XLS below replaces that extension with
        // ".XLSX".
        w.fnEdit->setText(g.path(QStringLiteral("autoren.txt")));
        w.show();
        w.rbXLS->click();
        QCOMPARE(w.fnEdit->text(), g.path(QStringLiteral("autoren.XLSX")));
        w.btnOK->click();
        const QString file = g.path(QStringLiteral("autoren.XLSX"));
        const Workbook wb(file);
        QVERIFY(wb.isValid());
        QCOMPARE(wb.sheetNames(), QStringList{"Tamlo-Export"});
        QCOMPARE(w.TabName, QStringLiteral("Tamlo-Export"));
        const QStringList titles{"Name", "Nr.", "Bemerkungen"};
        // columnName(c + 1) turns the 1-based column number into its letter, so the titles are
        // checked in A1, B1 and C1.
        for (int c = 0; c < titles.size(); ++c)
            QCOMPARE(wb.text(GridExport::columnName(c + 1) + "1"), titles.at(c));
        // Unlike the CSV, the workbook's title row has exactly the three visible columns and no
        // trailing empty cell.
        QCOMPARE(wb.cellsInRow(1), 3);
        // Row 1 holds the titles, so row 3 is the second author: Preußler, with ID 2 stored as a
        // number formatted "#".
        QCOMPARE(wb.text("A3"), QStringLiteral("Preußler"));
        QCOMPARE(wb.number("B3"), 2.0);
        QCOMPARE(wb.format("B3"), QStringLiteral("#"));
        // Row 2 is Lindgren, whose remarks keep their quotes as plain text.
        QCOMPARE(wb.text("C2"), QStringLiteral("schrieb \"Pippi\""));
        QCOMPARE(Shell::recorded(), QStringList{"open " + file});
    }

    void activationAndFormats()
    {
        AuthorGrid g;
        TfrmGridExport w;
        w.theGrid = g.grid.get();
        QCOMPARE(w.objectName(), QStringLiteral("frmGridExport"));
        QCOMPARE(w.sRadioGroup1->title(), QStringLiteral("Ausgabeformat"));
        QCOMPARE(w.rbCSV->text(), QStringLiteral("CSV  (Textdatei, Semikolon als Trennzeichen)"));
        QCOMPARE(w.rbXLS->text(), QStringLiteral("XLS  (Excel)"));
        QCOMPARE(w.btnCancel->text(), QStringLiteral("abbrechen"));
        w.show();
        QCOMPARE(w.fnEdit->text(), desktopExport() + ".CSV");
        // Index 0 is the CSV choice, which is selected when the dialog opens.
        QCOMPARE(w.itemIndex(), 0);
        w.rbXLS->click();
        QCOMPARE(w.extension(), QStringLiteral(".XLSX"));
        QCOMPARE(w.fnEdit->text(), desktopExport() + ".XLSX");
        w.rbCSV->click();
        QCOMPARE(w.fnEdit->text(), desktopExport() + ".CSV");
        // a name typed without an extension gets the format's when editing ends
        w.fnEdit->setText("/home/a.b/liste");
        Q_EMIT w.fnEdit->editingFinished();
        QCOMPARE(w.fnEdit->text(), QStringLiteral("/home/a.b/liste.CSV"));
        w.rbXLS->click();
        QCOMPARE(w.fnEdit->text(), QStringLiteral("/home/a.b/liste.XLSX"));
    }

    void givenNameKeptOnActivation()
    {
        AuthorGrid g;
        TfrmGridExport w;
        // A lower-case ".csv" that was given is kept but written as ".CSV" once the dialog is
        // shown.
        w.fnEdit->setText(g.path(QStringLiteral("meine.liste.csv")));
        w.show();
        QCOMPARE(w.fnEdit->text(), g.path(QStringLiteral("meine.liste.CSV")));
    }

    // Each row gives the format picked, the name returned by the file picker and the name expected
    // in the field afterwards.
    void browse_data()
    {
        QTest::addColumn<bool>("workbook");
        QTest::addColumn<QString>("chosen");
        QTest::addColumn<QString>("field");
        QTest::newRow("text, no extension") << false << "auswahl"
                                            << "auswahl.CSV";
        QTest::newRow("workbook, no extension") << true << "auswahl"
                                                << "auswahl.XLSX";
        QTest::newRow("an extension of its own stays") << false << "auswahl.txt"
                                                       << "auswahl.txt";
    }
    void browse()
    {
        QFETCH(bool, workbook);
        QFETCH(QString, chosen);
        QFETCH(QString, field);
        AuthorGrid g;
        TfrmGridExport w;
        w.theGrid = g.grid.get();
        w.show();
        if (workbook) w.rbXLS->click();
        // The queued name answers the next file picker. An empty name, as queued below, stands for
        // the picker being cancelled.
        g.m.dialogs().queueFile(g.path(chosen));
        w.btnBrowse->click();
        QCOMPARE(w.fnEdit->text(), g.path(field));
        // The picker asked for must be a save dialog.
        QCOMPARE(g.m.dialogs().log().last().kind, QStringLiteral("save"));
        QVERIFY(g.m.dialogs().allAnswersUsed());
        // cancelling the picker leaves the name
        g.m.dialogs().queueFile(QString());
        w.btnBrowse->click();
        QCOMPARE(w.fnEdit->text(), g.path(field));
    }

    void emptyFileName()
    {
        AuthorGrid g;
        TfrmGridExport w;
        w.theGrid = g.grid.get();
        w.show();
        // With an empty name, OK shows one message, closes the dialog and opens nothing.
        w.fnEdit->clear();
        w.btnOK->click();
        QCOMPARE(g.m.messages(), QStringList{kNoFileName});
        QVERIFY(!w.isVisible());
        QVERIFY(Shell::recorded().isEmpty());
    }

    void cancelWritesNothing()
    {
        AuthorGrid g;
        TfrmGridExport w;
        w.theGrid = g.grid.get();
        w.fnEdit->setText(g.path(QStringLiteral("nicht.CSV")));
        w.show();
        w.btnCancel->click();
        QCOMPARE(w.result(), int(QDialog::Rejected));
        // Cancel must leave the temporary folder without any file.
        QVERIFY(QDir(g.dir.path()).isEmpty());
        QVERIFY(Shell::recorded().isEmpty());
    }

    // A folder that cannot be written: the librarian is told as for any
    // error no step caught, and nothing is opened.
    void unwritableFolder()
    {
        AuthorGrid g;
        TfrmGridExport w;
        w.theGrid = g.grid.get();
        // The subfolder "fehlt" is never created, so the file cannot be written.
        w.fnEdit->setText(g.path(QStringLiteral("fehlt/liste.CSV")));
        w.show();
        w.btnOK->click();
        QVERIFY(!w.isVisible());
        QCOMPARE(g.m.messages().size(), 1);
        QVERIFY2(g.m.messages().at(0).contains(QStringLiteral("konnte nicht geschrieben werden")),
                 qPrintable(g.m.messages().at(0)));
        QVERIFY(Shell::recorded().isEmpty());
    }

    // The grid stands on its 10th record with one block read.
    void everyRecordFromTheFirst()
    {
        AuthorGrid g;
        // The block inserts authors 10 to 1500, which is 1491 rows. With the three seeded authors
        // that makes 1494 records.
        g.m.conn().executeScript(
            QStringLiteral("set term ^ ;"
                           "execute block as declare i int = 10; begin while (i <= 1500) do begin "
                           "insert into authors (ID, LASTNAME) values (:i, 'Autor ' || lpad(:i, 4, '0')); i "
                           "= i + 1; end end^"
                           "set term ; ^"));
        // Both the dataset and the model read 30 rows at a time. Reopening applies that block
        // size, so after moveTo(9) only the first block is loaded.
        g.ds.setFetchBlock(30);
        g.model.setFetchBlock(30);
        g.ds.close();
        g.ds.open();
        QVERIFY(g.ds.moveTo(9));
        QVERIFY(!g.ds.isComplete());
        TfrmGridExport w;
        w.theGrid = g.grid.get();
        w.fnEdit->setText(g.path(QStringLiteral("alle")));
        w.show();
        w.btnOK->click();
        const QList<QByteArray> lines = readFile(g.path(QStringLiteral("alle.CSV"))).split('\n');
        // Splitting on '\n' gives the title line, 1494 records and one empty piece after the final
        // line break: 1 + 3 + 1491 + 1 = 1496.
        QCOMPARE(lines.size(), 1 + 3 + 1491 + 1);
        QVERIFY(lines.at(1).startsWith("\"1\";\"Lindgren\";"));
        QVERIFY(lines.at(1494).startsWith("\"1500\";\"Autor 1500\";"));
        // The cursor ends on the last record, row 1493, and the grid's model now reports all 1494
        // rows.
        QCOMPARE(g.ds.currentRow(), 1493);
        QCOMPARE(g.grid->model()->rowCount(), 1494);
    }

    // A grid over a model of its own (no dataset behind it): what its cells
    // show, as text.
    void gridOverAnotherModel()
    {
        TestEnvironment env;
        // A plain item model with no dataset behind it. Hiding column 1 leaves Klasse and Notiz,
        // and the CSV still gets the trailing empty field on each line.
        QStandardItemModel model(2, 3);
        model.setHorizontalHeaderLabels({"Klasse", "Anzahl", "Notiz"});
        const char* cells[2][3] = {{"5a", "28", "Raum \"Süd\""}, {"6b", "31", ""}};
        for (int r = 0; r < 2; ++r)
            for (int c = 0; c < 3; ++c)
                model.setItem(r, c, new QStandardItem(QString::fromUtf8(cells[r][c])));
        QTableView grid;
        grid.setModel(&model);
        grid.setColumnHidden(1, true);
        QTemporaryDir dir;
        TfrmGridExport w;
        w.theGrid = &grid;
        w.fnEdit->setText(dir.filePath(QStringLiteral("klassen")));
        w.show();
        w.btnOK->click();
        QCOMPARE(readFile(dir.filePath(QStringLiteral("klassen.CSV"))),
                 cp1252("\"Klasse\";\"Notiz\";\"\"\r\n\"5a\";\"Raum \"Süd\"\";\"\"\r\n\"6b\";\"\";\"\"\r\n"));
    }

    // ------------------------------------------------------------ "&Export" of the list windows

    void exportCommands_data()
    {
        // Each row gives the window, the object name of its grid, the sheet name the window hands
        // to the dialog, and the first visible title. An empty title means the title is not
        // checked.
        QTest::addColumn<QString>("window");
        QTest::addColumn<QString>("grid");
        QTest::addColumn<QString>("tabName");
        QTest::addColumn<QString>("firstTitle");
        QTest::newRow("media") << "media"
                               << "grdBooks"
                               << "Export Medientabelle"
                               << "Zeile";
        QTest::newRow("readers") << "readers"
                                 << "dbgReaders"
                                 << "Export Lesertabelle"
                                 << "";
        QTest::newRow("authors") << "authors"
                                 << "DBGrid1"
                                 << "Export Autoren"
                                 << "";
        QTest::newRow("publishers") << "publishers"
                                    << "DBGrid1"
                                    << "Export Verlage"
                                    << "";
        QTest::newRow("lending") << "lending"
                                 << "dbgProtocol"
                                 << ""
                                 << "Inventarnr.";
    }
    void exportCommands()
    {
        QFETCH(QString, window);
        QFETCH(QString, grid);
        QFETCH(QString, tabName);
        QFETCH(QString, firstTitle);
        TestDataModule m(seedLibrary);
        m.dm->session.userId = 3;
        std::unique_ptr<QWidget> w;
        if (window == "media")
            w = std::make_unique<TfrmMedia>(*m.dm);
        else if (window == "readers")
            w = std::make_unique<TfrmReaders>(*m.dm);
        else if (window == "authors")
            w = std::make_unique<TfrmAuthors>(*m.dm);
        else if (window == "publishers")
            w = std::make_unique<TfrmPublishers>(*m.dm);
        else
            w = std::make_unique<TfrmLend>(*m.dm);
        w->show();
        // Waiting for the window to be exposed ensures it is on screen before its grid is looked
        // up and its action triggered.
        QVERIFY(QTest::qWaitForWindowExposed(w.get()));
        auto* theGrid = child<QTableView>(w.get(), grid);
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("liste.CSV"));
        QString shownName, shownTab;
        QTableView* shownGrid = nullptr;
        m.dialogs().clear();
        // The handler stands in for the modal run. Any other dialog is rejected. For the export
        // dialog, it records the name, grid and sheet name the window set, then fills in the file
        // and clicks OK, and it returns the dialog's own result.
        m.dialogs().queueModal([&](QWidget* modal) {
            auto* e = qobject_cast<TfrmGridExport*>(modal);
            if (!e) return int(QDialog::Rejected);
            shownName = e->objectName();
            shownGrid = e->theGrid;
            shownTab = e->TabName;
            e->show();
            e->fnEdit->setText(file);
            e->btnOK->click();
            return e->result();
        });
        QAction* mnExport = child<QAction>(w.get(), QStringLiteral("mnExport"));
        QVERIFY(mnExport->isEnabled());
        mnExport->trigger();
        // allAnswersUsed proves the handler actually ran, so the recorded values below come from
        // the export dialog.
        QVERIFY(m.dialogs().allAnswersUsed());
        QCOMPARE(shownName, QStringLiteral("frmGridExport"));
        QCOMPARE(shownGrid, theGrid);
        QCOMPARE(shownTab, tabName);
        // the file holds that grid: its visible titles, a line per record
        const QString text = QString::fromLatin1(readFile(file));
        // Skipping empty parts drops the piece after the final CRLF, which leaves the titles line
        // plus one line per record.
        const QStringList lines = text.split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
        QVERIFY(!lines.isEmpty());
        // The title is taken from the logical column shown first, so the check follows any columns
        // the window moved or hid.
        const QString title0 = theGrid->model()
                                   ->headerData(theGrid->horizontalHeader()->logicalIndex(0), Qt::Horizontal)
                                   .toString();
        QVERIFY2(lines.at(0).startsWith("\"" + title0 + "\";"), qPrintable(lines.at(0)));
        if (!firstTitle.isEmpty()) QCOMPARE(title0, firstTitle);
        // The model's row count is read after the export, so it covers every record the export
        // loaded.
        QCOMPARE(lines.size(), 1 + theGrid->model()->rowCount());
        QCOMPARE(Shell::recorded(), QStringList{"open " + file});
    }
};

QTEST_MAIN(TestGridExportWindow)
#include "tst_gridexportwindow.moc"
