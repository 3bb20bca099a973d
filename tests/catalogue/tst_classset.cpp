/*
 * Tests the class-set feature in two ways: ClassSet's static code checks, and full runs started
 * with the media window's btnClassSet button, using book 1 as the template. ClassSetRun seeds the
 * library plus two books and writes the label type into settings. It opens the catalogue on book
 * 1, and its run() queues a handler that fills the modal class-set window and clicks create. The
 * copies are then read back as the barcodes of books above ID 100. systemCode builds every code
 * from a running number, so expected ranges can be written as loops. The printing test replaces
 * ReportRun::testOutput with a hook that decodes the rendered labels with zbarimg.
 */
#include "catalogue/classset.h"
#include "catalogue/frmClassSet.h"
#include "mediawindowsteps.h"
#include "platform/report/Report.h"
#include "platform/report/ReportDocument.h"
#include "platform/report/ReportOutput.h"
#include "reports/uiReportRun.h"

#include <QDir>
#include <QGroupBox>
#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QSpinBox>
#include <QStandardPaths>
#include <QTemporaryDir>

// A class set made from a catalogued school book, from the media window's
// button to the copies in the database (and their labels).
namespace {

using namespace MediaWindowSteps;

void keepShot(QWidget* w, const QString& name)
{
    // Screenshots are saved only when TAMLO_TEST_SHOTS names a folder. Otherwise the call does
    // nothing.
    const QString shots = qEnvironmentVariable("TAMLO_TEST_SHOTS");
    if (shots.isEmpty()) return;
    QDir().mkpath(shots);
    w->grab().save(QDir(shots).filePath(name + ".png"));
}

QString systemCode(int running)
{
    // The running number is padded to five digits after 2000001, giving 12 digits: 10 becomes
    // 200000100010. The 12-digit row of controlCodeAndStartCode expects exactly that string to be
    // refused. BerechnePruefziffer's result is the code that gets stored and compared.
    return Tdmtamlo_sql::BerechnePruefziffer(
        QStringLiteral("2000001%1").arg(running, 5, 10, QLatin1Char('0')));
}

// The template: a complete school book (ID 1) labelled with running number
// 10, another medium (ID 2) with running number 40.
void seedTemplate(Connection& c)
{
    // Reuses the library seed, so authors 2 and 3 exist and the generators stand at 100.
    seedLibrary(c);
    // Book 1 carries the fields the class set copies. incompleteTemplateOpensNoWindow clears
    // SUBJECT to make the run refuse.
    c.execute("insert into books (ID, TITLE, BARCODE, ISSCHOOLBOOK, SB_USECLASS, SB_CLASS_FROM, SB_CLASS_TO, "
              "SUBJECT, MEDIATYPE, AUTHORID) values (1, 'Mathe 5', :B, 1, 1, 5, 6, 'Mathematik', 1, 3)",
              {{"B", systemCode(10)}});
    c.execute("insert into books (ID, TITLE, BARCODE, MEDIATYPE) values (2, 'Atlas', :B, 1)",
              {{"B", systemCode(40)}});
    // Links author 2 to book 1 in R_BO_AU, and every copy must inherit that link.
    c.execute("insert into R_BO_AU (MASTERID, SLAVEID) values (1, 2)");
}

struct ClassSetRun
{
    Catalogue c{seedTemplate};

    explicit ClassSetRun(int labelType)
    {
        // Written before open(). Type 0 leads to the Simple result message and type 1 to the
        // BookData one.
        c.t.conn().execute("update settings set BOOKLABEL_TYPE = :T", {{"T", QString::number(labelType)}});
        c.open();
        QVERIFY(c.books()->locate("ID", 1));
    }
    // Clicks "Klassensatz erstellen" in the media window; the class-set
    // window gets the start code (when given) and the count.
    void run(const QString& code, int count, const QString& shot = {})
    {
        // The handler runs when the class-set window is opened modally and must return that
        // window's result.
        c.t.dialogs().queueModal([this, code, count, shot](QWidget* w) {
            auto* cs = qobject_cast<TfrmClassSet*>(w);
            cs->show();
            cs->edCount->setValue(count);
            if (!code.isNull()) {
                cs->edBarcode->setText(code);
                // Calling edBarcodeExit directly applies the code the same way leaving the field
                // would.
                cs->edBarcodeExit();
            }
            // Read before create, so it holds what the window computed for this count.
            controlCode = cs->lblLastCode->text();
            if (!shot.isEmpty()) keepShot(cs, shot);
            // Create is clicked only when the code field is filled or disabled. With an empty,
            // enabled field, the window is left unconfirmed.
            if (!cs->edBarcode->text().isEmpty() || !cs->edBarcode->isEnabled()) cs->btnCreate->click();
            // Records whether create left the window visible, as it does after a refusal.
            stayedOpen = cs->isVisible();
            cs->hide();
            return cs->result();
        });
        c.get<QPushButton>("btnClassSet")->click();
    }
    QStringList copies()
    {
        QStringList codes;
        // Copies get IDs from 101, so the template, the Atlas and the library's books 11 to 13 are
        // excluded. Ordering by barcode lets the result be compared with a loop.
        const ResultSet r = c.t.conn().select("select BARCODE from books where ID > 100 order by BARCODE");
        for (int i = 0; i < r.size(); ++i)
            codes << r.value(i, 0).toString();
        return codes;
    }
    QString controlCode;
    bool stayedOpen = false;
};

QStringList decodeAll(report::Document& doc, const QString& folder)
{
    QStringList codes;
    // Each page is saved as labelN.png in folder and read by zbarimg. Its --raw output has one
    // code per line, and the sorted result can be compared with copies().
    doc.layoutAll();
    for (int p = 0; p < doc.pageCount(); ++p) {
        const QString png = QDir(folder).filePath(QStringLiteral("label%1.png").arg(p));
        report::renderPage(doc, p, 300).save(png);
        QProcess zbar;
        zbar.start(QStringLiteral("zbarimg"), {QStringLiteral("--raw"), QStringLiteral("-q"), png});
        // Waits up to a minute for each page.
        zbar.waitForFinished(60000);
        codes << QString::fromUtf8(zbar.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
    }
    codes.sort();
    return codes;
}

} // namespace

class TestClassSet : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void controlCodeAndStartCode_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<int>("count");
        QTest::addColumn<QString>("control");
        QTest::addColumn<bool>("valid");
        // From running number 10, 25 media end at running number 34 (10 + 25 - 1). A single medium
        // gives an empty control code.
        QTest::newRow("running 10, 25 media") << systemCode(10) << 25 << "200000100034X" << true;
        QTest::newRow("one medium") << systemCode(10) << 1 << "" << true;
        // Another code beginning with 20 is accepted. A 12-digit string, an ISBN and a code
        // containing letters are refused.
        QTest::newRow("other 20 code") << "2012345678903" << 3 << "" << true;
        QTest::newRow("12 digits") << "200000100010" << 3 << "" << false;
        QTest::newRow("ISBN") << "9783161484100" << 3 << "" << false;
        QTest::newRow("letters") << "20000010001AX" << 3 << "" << false;
    }
    void controlCodeAndStartCode()
    {
        QFETCH(QString, code);
        QFETCH(int, count);
        QTEST(ClassSet::controlCode(code, count), "control");
        QTEST(ClassSet::isValidStartCode(code), "valid");
    }

    void simpleLabelsContinueFromTheStuckLabel()
    {
        // Label type 0 with no code typed, so the run starts from the template's own code.
        ClassSetRun r(0);
        r.run(QString(), 25, "classset_simple");
        QCOMPARE(r.controlCode, QStringLiteral("200000100034X"));
        QStringList expected;
        // The template keeps 10 and counts as one of the 25, so the 24 copies run from 11 to 34.
        for (int n = 11; n <= 34; ++n)
            expected << systemCode(n);
        QCOMPARE(r.copies(), expected);
        QCOMPARE(r.c.t.messages(), QStringList{ClassSet::resultMessage(25, systemCode(10), systemCode(34),
                                                                       ClassSet::LabelMethod::Simple)});
        QVERIFY(r.c.t.messages().first().contains("letzter Barcode:   " + systemCode(34)));
        // the template keeps its code; the copies carry its data and co-author
        QCOMPARE(r.c.scalar("select BARCODE from books where ID = 1").toString(), systemCode(10));
        QCOMPARE(r.c.scalar("select count(*) from books where ID > 100 and TITLE = 'Mathe 5' and SUBJECT = "
                            "'Mathematik' and SB_CLASS_TO = 6 and AUTHORID = 3")
                     .toInt(),
                 24);
        // Each copy also receives the template's R_BO_AU link to author 2.
        QCOMPARE(r.c.scalar("select count(*) from R_BO_AU where MASTERID > 100 and SLAVEID = 2").toInt(), 24);
        // A successful create closes the window.
        QVERIFY(!r.stayedOpen);
    }

    void templateWithoutLabelTakesTheScannedCode()
    {
        ClassSetRun r(0);
        r.c.t.conn().execute("update books set BARCODE = null where ID = 1");
        // Refreshed so the catalogue sees the template without a barcode.
        r.c.books()->refresh();
        r.run(systemCode(50), 3);
        QCOMPARE(r.c.t.messages().first(), ClassSet::templateWithoutLabel());
        QCOMPARE(r.c.scalar("select BARCODE from books where ID = 1").toString(), systemCode(50));
        // The scanned 50 goes to the template, and the two copies take 51 and 52.
        QCOMPARE(r.copies(), (QStringList{systemCode(51), systemCode(52)}));
    }

    void takenRangeOrBadCodeIsRefused_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("message");
        // Atlas has running number 40
        QTest::newRow("range taken") << systemCode(30) << ClassSet::rangeTaken();
        // 25 codes starting at 30 would run to 54 and cross the Atlas's 40. The second row is
        // refused before any range is checked.
        QTest::newRow("not EAN13") << "12345" << ClassSet::invalidStartCode();
    }
    void takenRangeOrBadCodeIsRefused()
    {
        QFETCH(QString, code);
        ClassSetRun r(0);
        r.run(code, 25);
        QTEST(r.c.t.messages().value(0), "message");
        QVERIFY(r.copies().isEmpty());
        QCOMPARE(r.c.scalar("select BARCODE from books where ID = 1").toString(), systemCode(10));
        // A refusal also empties the code field.
        QCOMPARE(r.c.w->classSetWindow()->edBarcode->text(), QString());
    }

    void countOneCreatesNoCopy()
    {
        ClassSetRun r(0);
        r.run(QString(), 1);
        QVERIFY(r.copies().isEmpty());
        // A count of 1 means the template alone, so the first and last codes are both 10.
        QCOMPARE(r.c.t.messages(), QStringList{ClassSet::resultMessage(1, systemCode(10), systemCode(10),
                                                                       ClassSet::LabelMethod::Simple)});
    }

    void bookDataLabelsGetNewCodesAndArePrinted()
    {
        // Skipped where zbarimg is not installed, because the labels are checked by decoding them.
        if (QStandardPaths::findExecutable("zbarimg").isEmpty()) QSKIP("zbarimg fehlt");
        QTemporaryDir dir;
        QStringList printed;
        int prints = 0;
        ReportRun::Mode mode = ReportRun::Mode::Preview;
        // Replaces the real output: it counts the calls, keeps the mode and decodes the prepared
        // report.
        ReportRun::testOutput = [&](report::Report& report, ReportRun::Mode m) {
            ++prints;
            mode = m;
            printed = decodeAll(*report.prepare(), dir.path());
        };
        ClassSetRun r(1);
        bool fieldEditable = true;
        // A handler of its own, which records whether the code field is enabled before clicking
        // create.
        r.c.t.dialogs().queueModal([&](QWidget* w) {
            auto* cs = qobject_cast<TfrmClassSet*>(w);
            fieldEditable = cs->edBarcode->isEnabled();
            cs->edCount->setValue(4);
            cs->btnCreate->click();
            return cs->result();
        });
        r.c.get<QPushButton>("btnClassSet")->click();
        // Cleared right after the run, because the hook holds references to this test's locals.
        ReportRun::testOutput = nullptr;
        QVERIFY(!fieldEditable);
        const QStringList copies = r.copies();
        // Four media means the template plus three copies, each with a new code instead of 10.
        QCOMPARE(copies.size(), 3);
        QVERIFY(!copies.contains(systemCode(10)));
        // this workstation's queue holds the new codes, and they went to the printer as EAN-13
        const ResultSet queue =
            r.c.t.conn().select("select BARCODE from printcodes where workplace is not distinct from "
                                "rdb$get_context('USER_SESSION', 'TAMLO_WORKPLACE') order by BARCODE");
        QCOMPARE(queue.size(), 3);
        QCOMPARE(prints, 1);
        QCOMPARE(mode, ReportRun::Mode::PrintDirect);
        // The decoded labels equal the stored codes, both sorted.
        QCOMPARE(printed, copies);
        QCOMPARE(r.c.t.messages(), QStringList{ClassSet::resultMessage(4, copies.first(), copies.last(),
                                                                       ClassSet::LabelMethod::BookData)});
    }

    void incompleteTemplateOpensNoWindow()
    {
        ClassSetRun r(0);
        r.c.t.conn().execute("update books set SUBJECT = null where ID = 1");
        r.c.books()->refresh();
        // the window shows the record afresh when it comes back to it
        QVERIFY(r.c.books()->locate("ID", 2));
        QVERIFY(r.c.books()->locate("ID", 1));
        // The button checks the template first and refuses it with a message.
        r.c.get<QPushButton>("btnClassSet")->click();
        QCOMPARE(r.c.t.messages(), QStringList{ClassSet::incompleteTemplate()});
        QVERIFY(r.copies().isEmpty());
    }

    void helpToggles()
    {
        Catalogue c(seedTemplate);
        // The window is created without going through the media window's button, so FormShow is
        // called by hand before show.
        TfrmClassSet& w = *c.create().classSetWindow();
        c.books()->open();
        QVERIFY(c.books()->locate("ID", 1));
        w.FormShow();
        w.show();
        // The height before help is shown, kept to prove that showing help makes the window
        // taller.
        const int small = w.height();
        // Each call toggles the help: the first shows it and renames the button, the second hides
        // it again.
        w.btnHelpClick();
        QCOMPARE(w.btnHelp->text(), QStringLiteral("Hilfe ausblenden"));
        QVERIFY(w.gbHelp->isVisible());
        QVERIFY(w.height() > small);
        QVERIFY(child<QLabel>(&w, "lblHelp2")->text().startsWith("1) Massenduck:"));
        QVERIFY(child<QLabel>(&w, "lblHelp3")->text().startsWith("2) Einzeldruck:"));
        keepShot(&w, "classset_help");
        w.btnHelpClick();
        QCOMPARE(w.btnHelp->text(), QStringLiteral("Hilfe anzeigen"));
        QVERIFY(!w.gbHelp->isVisible());
    }
};

QTEST_MAIN(TestClassSet)
#include "tst_classset.moc"
