// Every standard template renders on a small library: no error, the texts a
// librarian expects, umlauts intact, and the barcodes on label sheets and
// reader cards read back as the codes they stand for. With
// TAMLO_TEST_SHOTS=<folder> the pages are also saved as PNG to look at.
#include "platform/Paths.h"
#include "platform/report/Report.h"
#include "platform/report/ReportDocument.h"
#include "platform/report/ReportOutput.h"
#include "platform/report/ReportTemplate.h"
#include "reports/printdata.h"
#include "reports/receipts.h"
#include "support/SampleLibrary.h"
#include "support/TestDatabase.h"

#include <QDir>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

namespace {

using namespace PrintData;

// A template with what the program hands it (the print window's job).
struct Case
{
    // A file name under the program's templates folder.
    QString file;
    // The variables and the dataset statement, as the print window would build them.
    PrintJob job;
    QString before = {}; // a statement run first
};

// The job is taken by value, so the caller's job keeps its variables.
PrintJob withVariables(PrintJob job, const Variables& more)
{
    job.variables += more;
    return job;
}

// A job with only a dataset statement, for cases that need exact rows.
PrintJob rows(const QString& sql)
{
    PrintJob job;
    job.sql = sql;
    return job;
}

} // namespace

// Registers Case so that it can be a column type in QTest data tables.
Q_DECLARE_METATYPE(Case)

namespace {

QString templatePath(const QString& file)
{
    return Paths::programDir() + QStringLiteral("/templates/") + file;
}

// Joins the texts of every page in page order, one per line, so a check sees the whole document at
// once.
QString allText(const report::Document& doc)
{
    QStringList texts;
    for (int p = 0; p < doc.pageCount(); ++p)
        for (const auto& t : doc.pageTexts(p))
            texts << t.text;
    return texts.join(QLatin1Char('\n'));
}

// Saves the image as png and reads it with zbarimg; --raw prints one code per line, and the sort
// makes the comparison independent of reading order. Waits at most 60 seconds.
QStringList decode(const QImage& image, const QString& png)
{
    image.save(png);
    QProcess zbar;
    zbar.start(QStringLiteral("zbarimg"), {QStringLiteral("--raw"), QStringLiteral("-q"), png});
    zbar.waitForFinished(60000);
    QStringList codes = QString::fromUtf8(zbar.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
    codes.sort();
    return codes;
}

// Reads the first column of every row as text, sorted in the same way as decode's result.
QStringList column(Connection& c, const QString& sql)
{
    QStringList values;
    const ResultSet rows = c.select(sql);
    for (int i = 0; i < rows.size(); ++i)
        values << rows.value(i, 0).toString();
    values.sort();
    return values;
}

} // namespace

class TestTemplates : public QObject
{
    Q_OBJECT

    std::unique_ptr<TestEnvironment> m_env;
    std::unique_ptr<TestDatabase> m_db;
    // Holds the PDFs and PNGs of one run; they are removed with the test object.
    QTemporaryDir m_dir;

    // Runs c.before first, then gives the template the connection and the variables, and binds the
    // job's statement as frxDBDataset1 only when it has one; layoutAll lays out every page before
    // pages and texts are counted.
    std::shared_ptr<report::Document> render(const Case& c)
    {
        if (!c.before.isEmpty()) m_db->conn().execute(c.before);
        report::Report r(report::Template::load(templatePath(c.file)));
        r.setConnection(&m_db->conn());
        for (const auto& [name, value] : c.job.variables)
            r.setVariable(name, value);
        if (!c.job.sql.isEmpty())
            r.setDataset("frxDBDataset1",
                         report::cursorSource(m_db->conn().openCursor(c.job.sql, c.job.params)));
        auto doc = r.prepare();
        doc->layoutAll();
        return doc;
    }

    // Does nothing unless TAMLO_TEST_SHOTS is set; then it writes a PDF and PNGs of at most the
    // first three pages at 110 dots per inch.
    void keepShots(report::Document& doc, const QString& file)
    {
        const QString shots = qEnvironmentVariable("TAMLO_TEST_SHOTS");
        if (shots.isEmpty()) return;
        QDir().mkpath(shots);
        report::exportPdf(doc, QDir(shots).filePath(file + ".pdf"));
        for (int p = 0; p < qMin(doc.pageCount(), 3); ++p)
            report::renderPage(doc, p, 110)
                .save(QDir(shots).filePath(QString("%1-%2.png").arg(file).arg(p + 1)));
    }

private Q_SLOTS:
    // Runs once for all tests: seeds the sample library, creates 40 barcode labels, and clears
    // print_label for books with an id below 25, which the media-label rows and their barcode
    // check rely on.
    void initTestCase()
    {
        m_env = std::make_unique<TestEnvironment>();
        m_db = std::make_unique<TestDatabase>();
        SampleLibrary::seed(m_db->conn());
        m_db->conn().callProcedure("P_CREATE_BARCODE_LABELS", {{"P_COUNT", 40}, {"P_USERID", 1}});
        m_db->conn().execute("update books set print_label = 0 where id < 25");
    }

    void rendersWithExpectedTexts_data()
    {
        QTest::addColumn<Case>("c");
        QTest::addColumn<QStringList>("expected");
        QTest::addColumn<int>("pages");
        const QString lib = QStringLiteral("Bücherei der Grundschule Am Rosenhügel");
        const QString collation; // the test database has no German collation
        LendOptions lend;
        lend.onlyOverdue = false;
        InventoryOptions bySubject;
        InventoryOptions fillIn;
        fillIn.fillInList = true;
        fillIn.group = InventoryOptions::NoGroup;
        IdCardOptions cards;
        // Only the first of the eight flags is true; the others are value-initialised to false.
        std::array<bool, 8> damaged{true};
        QTest::newRow("Ausleihliste")
            << Case{"Lend.fr3", lendList(lend)}
            << QStringList{"Ausleihliste", lib, "Klasse 3A", "Müller, Jürgen", "Räuber Hotzenplotz"} << 1;
        QTest::newRow("Inventarliste nach Fach")
            << Case{"Inv_List.fr3", inventoryList(bySubject, collation, {}, {})}
            << QStringList{"Inventarliste", "Schulfach: Mathematik", "Medien insgesamt: 30",
                           "Pünktchen und Anton"}
            << 1;
        QTest::newRow("Inventarliste zum Ausfüllen")
            << Case{"Inv_List.fr3", inventoryList(fillIn, collation, {}, {})}
            << QStringList{"vorhanden", "Medien insgesamt: 30"} << 1;
        QTest::newRow("Leserliste") << Case{"Readers.fr3", readerList(ReaderListOptions{}, collation)}
                                    << QStringList{"Leserliste", "Klasse 4b", "Öztürk, Ayşe",
                                                   "Leser insgesamt: 4"}
                                    << 1;
        QTest::newRow("Bibliotheksausweise")
            << Case{"IDCards.fr3", idCards(cards, true, collation)}
            << QStringList{"Jürgen Müller", "Klasse 4b", "Bibliotheksausweis", lib} << 3;
        QTest::newRow("Barcodeaufkleber")
            << Case{"SimpleLabel.fr3", simpleLabels(1)} << QStringList{lib} << 1;
        QTest::newRow("Buchdaten-Etiketten")
            << Case{"MediaLabel_Multi.fr3", mediaLabels(1)} << QStringList{"Ronja Räubertochter", "KÄS"} << 1;
        // This template has no dataset; the statement first puts book 1's barcode into the lowest
        // printcodes row.
        QTest::newRow("Buchdaten-Etikett Bondrucker")
            << Case{"MediaLabel.fr3", PrintJob{},
                    "update printcodes set barcode = f_book_barcode(1) where id = (select min(id) from "
                    "printcodes)"}
            << QStringList{"Die unendliche Geschichte"} << 1;
        QTest::newRow("Statistik")
            << Case{"Stats.fr3", statistics(QDate::currentDate().addDays(-365), QDate::currentDate())}
            << QStringList{"Ausleihstatistik", "Zeitraum:", "Die am häufigsten ausgeliehenen Titel"} << 2;
        QTest::newRow("Mahnungen") << Case{"Reminder.fr3", reminders()}
                                   << QStringList{"Mahnung", "Guten Tag Lukas Schäfer,", "Mahngebühr gesamt"}
                                   << 3;
        QTest::newRow("Ersatz") << Case{"Replacement.fr3", replacement(damaged, collation)}
                                << QStringList{"Ersatz für beschädigte oder verlorene Medien", "Gesamtbetrag",
                                               "Öztürk"}
                                << 2;
        QTest::newRow("Lehrmittel Klasse")
            << Case{"SB_Class.fr3", schoolbooks({}, {}, {}, collation)}
            << QStringList{"Lehrmittel-Leihschein", "Klasse 3a", "Mathematik Klasse 3"} << 2;
        QTest::newRow("Lehrmittel Schüler")
            << Case{"SB_Reader.fr3", withVariables({}, Receipts::variables(1))}
            << QStringList{"Lehrmittel-Leihschein", "Jürgen Müller", "Mathematik Klasse 3"} << 1;
        QTest::newRow("Beleg") << Case{"Receipt.fr3", withVariables({}, Receipts::variables(1))}
                               << QStringList{"Ausleihbeleg", "Die unendliche Geschichte",
                                              "Medien ausgeliehen"}
                               << 1;
        QTest::newRow("Zählliste") << Case{"Inv_Count.fr3", PrintJob{}}
                                   << QStringList{"Inventar-Zählliste", "CD / Hörbuch", "Summe"} << 1;
    }
    // A render error becomes a test failure with its message; FEHLER or U+FFFD anywhere in the
    // text fails the case, and the PDF must be larger than 1000 bytes.
    void rendersWithExpectedTexts()
    {
        QFETCH(Case, c);
        QFETCH(QStringList, expected);
        QFETCH(int, pages);
        std::shared_ptr<report::Document> doc;
        try {
            doc = render(c);
        } catch (const std::exception& e) {
            QFAIL(e.what());
        }
        QCOMPARE(doc->pageCount(), pages);
        const QString text = allText(*doc);
        for (const QString& e : expected)
            QVERIFY2(text.contains(e), qPrintable(e + " fehlt in\n" + text.left(3000)));
        QVERIFY(!text.contains("FEHLER"));
        QVERIFY(!text.contains(QChar(0xFFFD))); // no broken umlauts
        const QString pdf = m_dir.filePath(c.file + ".pdf");
        QVERIFY(report::exportPdf(*doc, pdf));
        QVERIFY(QFileInfo(pdf).size() > 1000);
        keepShots(*doc, c.file);
    }

    // Each card shows its own reader's photo, a reader without one the
    // library's logo: the photo is read again for every card.
    void cardsShowTheirReadersPhoto()
    {
        // Readers 1 and 2 come from the picture view, and IDCARDS.Type is passed as the quoted
        // string 'Picture'.
        auto doc = render(
            Case{"IDCards.fr3", withVariables(rows("select BARCODE, LASTNAME, FIRSTNAME, CLASSNAME "
                                                   "from v_IDCards_picture where id in (1, 2) order by id"),
                                              {{"IDCARDS.Type", "'Picture'"}})});
        const QImage page = report::renderPage(*doc, 0, 100);
        // Pixels per millimetre at 100 dots per inch; the offsets below are in millimetres.
        const double px = 100 / 25.4;
        // near the top left corner of the picture box of the first and the second card
        const QColor first = page.pixelColor(int((20 + 6) * px), int((13.5 + 15) * px));
        // The second card lies 85 mm to the right of the first, at the same height.
        const QColor second = page.pixelColor(int((20 + 85 + 6) * px), int((13.5 + 15) * px));
        QCOMPARE(first.name(), QColor("#1565c0").name());  // Jürgen's photo
        QCOMPARE(second.name(), QColor("#2e7d32").name()); // Ayşe has none: the logo
    }

    void barcodesReadBack_data()
    {
        QTest::addColumn<Case>("c");
        // The sorted values of this statement must equal the sorted codes read from page 1.
        QTest::addColumn<QString>("codes"); // the statement of the codes on page 1
        QTest::newRow("Barcodeaufkleber")
            << Case{"SimpleLabel.fr3", simpleLabels(1)} << "select barcode from printcodes";
        QTest::newRow("Buchdaten-Etiketten") << Case{"MediaLabel_Multi.fr3", mediaLabels(1)}
                                             << "select barcode from books where print_label = 1";
        IdCardOptions alphabetical;
        alphabetical.grouped = false;
        QTest::newRow("Bibliotheksausweise")
            << Case{"IDCards.fr3", idCards(alphabetical, false, {})} << "select barcode from readers";
    }
    void barcodesReadBack()
    {
        QFETCH(Case, c);
        QFETCH(QString, codes);
        // Skipped rather than failed where zbarimg is not installed.
        if (QStandardPaths::findExecutable("zbarimg").isEmpty()) QSKIP("zbarimg fehlt");
        auto doc = render(c);
        // Rendered at 300 dots per inch so the bars are wide enough to read.
        const QStringList read = decode(report::renderPage(*doc, 0, 300), m_dir.filePath(c.file + ".png"));
        QCOMPARE(read, column(m_db->conn(), codes));
    }
};

QTEST_MAIN(TestTemplates)
#include "tst_templates.moc"
