// The printouts started outside the print window: the lending window's
// receipt and the media window's single label, each run on the sample
// library and looked at as the printer would get it.
#include "catalogue/frmMedia.h"
#include "circulation/frmLend.h"
#include "platform/Dataset.h"
#include "platform/report/Report.h"
#include "platform/report/ReportDocument.h"
#include "platform/report/uiReportPreview.h"
#include "reports/frmPrint.h"
#include "reports/receipts.h"
#include "reports/uiReportRun.h"
#include "support/SampleLibrary.h"
#include "support/TestDataModule.h"
#include "support/WidgetLookup.h"

#include <QAction>
#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QToolButton>
#include <QtTest>

// Checks the printouts started from the lending and media windows, plus the print window's wizard
// as far as the preview. Each test seeds the sample library through TestDataModule, builds a real
// window and drives it. Captured hooks ReportRun's test output so that, instead of reaching a
// printer, a report is prepared and laid out, and its mode, page count and joined page texts are
// kept. Tests then compare the output with the messages the data module collected and with the
// printcodes and books rows left in the database.
Q_DECLARE_METATYPE(ReportRun::Mode)

namespace {

// What reached the printer (or preview, or designer).
struct Captured
{
    // Number of reports that reached output while this object was alive.
    int calls = 0;
    ReportRun::Mode mode = ReportRun::Mode::Print;
    QString text;
    int pages = 0;

    // Installs the hook at construction, so it must exist before the window that prints is driven.
    Captured()
    {
        ReportRun::testOutput = [this](report::Report& r, ReportRun::Mode m) {
            ++calls;
            mode = m;
            auto doc = r.prepare();
            // Lays out the whole document, so pages and text cover every page and not only the
            // first.
            doc->layoutAll();
            pages = doc->pageCount();
            QStringList texts;
            for (int p = 0; p < pages; ++p)
                for (const auto& t : doc->pageTexts(p))
                    texts << t.text;
            text = texts.join('\n');
        };
    }
    // Clears the hook so a later report cannot call into a destroyed object.
    ~Captured() { ReportRun::testOutput = nullptr; }
};

// With TAMLO_TEST_SHOTS=<folder> the windows are saved as PNG to look at.
void keepShot(QWidget* w, const QString& name)
{
    const QString shots = qEnvironmentVariable("TAMLO_TEST_SHOTS");
    // A no-op unless the environment variable names a folder.
    if (shots.isEmpty()) return;
    QDir().mkpath(shots);
    w->grab().save(QDir(shots).filePath(name + ".png"));
}

} // namespace

class TestPrinting : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void receiptByReader_data()
    {
        QTest::addColumn<int>("reader");
        QTest::addColumn<int>("printType");
        QTest::addColumn<ReportRun::Mode>("mode");
        QTest::addColumn<QString>("heading");
        QTest::addColumn<QString>("listed");
        QTest::addColumn<QString>("notListed");
        // reader 4 has "Das kleine Gespenst" and no school book; reader 1 has
        // the school book "Mathematik Klasse 3"
        QTest::newRow("receipt printed") << 4 << 0 << ReportRun::Mode::Print << "Ausleihbeleg"
                                         << "Das kleine Gespenst"
                                         << "Momo";
        QTest::newRow("receipt preview") << 4 << 1 << ReportRun::Mode::Preview << "Ausleihbeleg"
                                         << "Das kleine Gespenst"
                                         << "Mathematik Klasse 3";
        // Reader 1 holds a schoolbook, so the schoolbook form is printed instead of the plain
        // receipt.
        QTest::newRow("school-book form") << 1 << 0 << ReportRun::Mode::Print << "Lehrmittel-Leihschein"
                                          << "Mathematik Klasse 3"
                                          << "Das kleine Gespenst";
        QTest::newRow("designer") << 1 << 2 << ReportRun::Mode::Design << "Lehrmittel-Leihschein"
                                  << "Jürgen Müller"
                                  << "Ayşe";
    }
    void receiptByReader()
    {
        QFETCH(int, reader);
        QFETCH(int, printType);
        QFETCH(ReportRun::Mode, mode);
        QFETCH(QString, heading);
        QFETCH(QString, listed);
        QFETCH(QString, notListed);
        TestDataModule t(SampleLibrary::seed);
        // Checks the seed assumption the rows depend on: only reader 1 has schoolbooks.
        QCOMPARE(Receipts::schoolbookCount(t.conn(), reader) > 0, reader == 1);
        Captured out;
        TfrmLend w(*t.dm);
        w.fReaderID = reader;
        w.PrintBeleg(printType);
        // A successful print leaves no message behind.
        QCOMPARE(t.messages(), QStringList());
        QCOMPARE(out.calls, 1);
        QCOMPARE(out.mode, mode);
        QVERIFY2(out.text.contains(heading), qPrintable(out.text));
        QVERIFY(out.text.contains(listed));
        QVERIFY(!out.text.contains(notListed));
    }

    // "Beleg" itself prints; its menu offers the three ways.
    void receiptButtonAndMenu()
    {
        TestDataModule t(SampleLibrary::seed);
        Captured out;
        TfrmLend w(*t.dm);
        w.fReaderID = 4;
        auto* btnBeleg = child<QToolButton>(&w, "btnBeleg");
        QVERIFY(btnBeleg->isEnabled());
        btnBeleg->click();
        QCOMPARE(out.calls, 1);
        QCOMPARE(out.mode, ReportRun::Mode::Print);
        child<QAction>(&w, "mnPreview")->trigger();
        QCOMPARE(out.calls, 2);
        QCOMPARE(out.mode, ReportRun::Mode::Preview);
    }

    // A template that does not parse is named with its line, not a crash.
    void brokenReceiptTemplate()
    {
        QTemporaryDir dir;
        QFile f(dir.filePath("Beleg.fr3"));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("<report>\n<band type=\"masterData\" height=\"x\"/>\n</report>");
        f.close();
        TestDataModule t([&](Connection& c) {
            SampleLibrary::seed(c);
            // Points the receipt setting at the broken file before the window reads it.
            c.execute("update settings set rep_receipt = :F", {{"F", f.fileName()}});
        });
        Captured out;
        TfrmLend w(*t.dm);
        w.fReaderID = 4;
        w.PrintBeleg(0);
        QCOMPARE(out.calls, 0);
        QCOMPARE(t.messages().size(), 1);
        QVERIFY2(t.messages().first().startsWith("Exception-Anzeige: "), qPrintable(t.messages().first()));
        QVERIFY(t.messages().first().contains("Zeile 2"));
    }

    // The librarian's way through the print window: the inventory list in
    // the preview shows the sample library's media on its first page.
    void wizardToPreview()
    {
        TestDataModule t(SampleLibrary::seed);
        TfrmPrint w(*t.dm);
        w.resize(760, 620);
        w.show();
        auto* lblStep = child<QLabel>(&w, "lblStep");
        auto* btnNext = child<QPushButton>(&w, "btnNext");
        QVERIFY(lblStep->text().startsWith("Schritt 1:"));
        // Next stays disabled until a printout is chosen.
        QVERIFY(!btnNext->isEnabled());
        child<QRadioButton>(&w, "rbInventory")->click();
        keepShot(&w, "print-step1");
        btnNext->click();
        QVERIFY(lblStep->text().startsWith("Schritt 2:"));
        keepShot(&w, "print-step2");
        btnNext->click();
        QVERIFY(lblStep->text().startsWith("Schritt 3:"));
        QCOMPARE(btnNext->text(), QString("Fertigstellen"));
        child<QRadioButton>(&w, "rbPreview")->click();
        keepShot(&w, "print-step3");

        // the real preview window, shown modally through the dialogs
        bool shown = false;
        // Answers the next modal window: anything other than the report preview is rejected, and
        // the preview is checked on its first page and then accepted.
        t.dialogs().queueModal([&](QWidget* window) {
            auto* preview = qobject_cast<report::TfrmReportPreview*>(window);
            if (!preview) return int(QDialog::Rejected);
            preview->resize(900, 1000);
            preview->show();
            // Lets the shown preview handle its events before its page label is read.
            QTest::qWait(50);
            shown = child<QLabel>(preview, "lblPage")->text().contains("Seite 1");
            keepShot(preview, "print-preview");
            return int(QDialog::Accepted);
        });
        btnNext->click();
        QVERIFY(shown);
        QCOMPARE(t.messages(), QStringList());
        QCOMPARE(w.currentJob().key, QString("REP_INV_LIST"));
        // After the preview closes, the wizard stays on its last step, so the same printout can be
        // run again.
        QVERIFY(lblStep->text().startsWith("Schritt 3:")); // ready to print the same again
    }

    void singleLabel_data()
    {
        QTest::addColumn<int>("labelType");
        QTest::addColumn<bool>("printed");
        // Label type 1 is book-data labels, which can be printed for a single medium; type 0
        // cannot.
        QTest::newRow("book-data labels") << 1 << true;
        QTest::newRow("simple labels") << 0 << false;
    }
    void singleLabel()
    {
        QFETCH(int, labelType);
        QFETCH(bool, printed);
        TestDataModule t([&](Connection& c) {
            SampleLibrary::seed(c);
            c.execute("update settings set booklabel_type = :T", {{"T", QString::number(labelType)}});
            // The seed's attachment fills the queue with 40 codes that have no workplace, so the
            // test can show they are left alone.
            c.callProcedure("P_CREATE_BARCODE_LABELS", {{"P_COUNT", 40}, {"P_USERID", 1}});
        });
        Captured out;
        TfrmMedia w(*t.dm);
        w.show();
        // Book 26 is seeded with its label flag set.
        QVERIFY(t.dm->qryBooks->locate("ID", 26));
        const QString barcode = t.dm->qryBooks->text("BARCODE");
        child<QPushButton>(&w, "btnPrintLabel")->click();
        QCOMPARE(out.calls, printed ? 1 : 0);
        if (printed) {
            // Printed straight to the printer, on exactly one page.
            QCOMPARE(out.mode, ReportRun::Mode::PrintDirect); // straight to the receipt printer
            QCOMPARE(out.pages, 1);
            QVERIFY(out.text.contains("Die Brüder Löwenherz"));
            // this workstation's queue holds just this medium; the queue filled
            // by another attachment (the seed's) is not touched
            QCOMPARE(t.scalar("select list(barcode) from printcodes where workplace is not distinct from "
                              "rdb$get_context('USER_SESSION', 'TAMLO_WORKPLACE')")
                         .toString(),
                     barcode);
            // The 40 codes queued by the seed keep their null workplace.
            QCOMPARE(t.scalar("select count(*) from printcodes where workplace is null").toInt(), 40);
            // Printing clears the label flag in the table and in the current dataset row, and the
            // dataset stays on book 26.
            QCOMPARE(t.scalar("select print_label from books where id = 26").toInt(), 0);
            QCOMPARE(t.dm->qryBooks->value("ID").toInt(), 26); // still on the medium
            QCOMPARE(t.dm->qryBooks->value("PRINT_LABEL").toInt(), 0);
        } else {
            // For simple labels only a message appears; the queue and the book's flag are left
            // unchanged.
            QCOMPARE(t.messages().size(), 1);
            QVERIFY(t.messages().first().startsWith("Das Drucken von Etiketten zu einem einzelnen Buch"));
            QCOMPARE(t.scalar("select count(*) from printcodes").toInt(), 40);
            QCOMPARE(t.scalar("select print_label from books where id = 26").toInt(), 1);
        }
    }
};

QTEST_MAIN(TestPrinting)
#include "tst_printing.moc"
