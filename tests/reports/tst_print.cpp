// The print window driven offscreen: the wizard's steps, the data and
// variables each printout hands its template, the simple labels' counter,
// the follow-up questions, own reports and a real print to PDF. The output
// goes through the window's test hook instead of a printer.
#include "data/dmTamlo.h"
#include "data/settings.h"
#include "platform/Dataset.h"
#include "platform/report/Report.h"
#include "platform/report/ReportDocument.h"
#include "platform/report/ReportOutput.h"
#include "platform/report/uiReportDesigner.h"
#include "platform/report/uiReportPreview.h"
#include "platform/uiDBNavigator.h"
#include "reports/frmPrint.h"
#include "reports/uiPrintPages.h"
#include "support/SeedRows.h"
#include "support/TestDataModule.h"
#include "support/WidgetLookup.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QtTest>

using Mode = TfrmPrint::OutputMode;
using PrintData::Printout;
// Registers the output mode with Qt's meta-type system, so `QTest::addColumn<Mode>` and
// `QFETCH(Mode, …)` can carry it in the data rows of `simpleLabelCounter` and
// `replacementDelisting`.
Q_DECLARE_METATYPE(TfrmPrint::OutputMode)

namespace {

// The expected captions of `lblStep` for steps 1 to 3 are compared exactly, with their "\n\r"
// breaks and inner spaces, so any change to the window's captions must be repeated here.
const QString kStep1 = QStringLiteral("Schritt 1:\n\rAuswahl der Druckvorlage");
const QString kStep2 = QStringLiteral("Schritt 2:\n\rAuswahl der Daten \n\rund Festlegen der Druckvarianten");
const QString kStep3 = QStringLiteral("Schritt 3:\n\rAusgabe der Daten \n\roder Bearbeiten der Vorlage");

// A list of the handed rows: one line per row with the given field.
QByteArray listTemplate(const QString& field)
{
    // Builds a template whose `masterData` band prints one text per handed row of `frxDBDataset1`,
    // so `texts()` returns that field for each row in output order; for example,
    // `listTemplate("TITLE")` gives one title per medium on the list.
    return QStringLiteral(R"(<report page="A4"><dataset name="frxDBDataset1"/>
        <band type="masterData" dataset="frxDBDataset1" height="5">
        <text x="0" y="0" w="100" h="5">[frxDBDataset1.%1]</text></band></report>)")
        .arg(field)
        .toUtf8();
}

// Simple labels: 40 codes a sheet, read by the template itself.
const QByteArray kLabelTemplate = R"(<report page="A4">
    <dataset name="codes" sql="select barcode from printcodes order by barcode"/>
    <labels columns="4" rows="10" width="52.5" height="29.7"/>
    <band type="masterData" dataset="codes" height="29.7">
    <text x="2" y="2" w="48" h="5">[codes.BARCODE]</text></band></report>)";

// The template has one title band with the fixed text "Bericht" and no dataset; it is used where a
// printout only has to load and run, and as the stored copy of an own report.
const QByteArray kPlainTemplate = R"(<report page="A4"><band type="reportTitle" height="10">
    <text x="0" y="0" w="100" h="5">Bericht</text></band></report>)";

// Readers Anna 5a (marked), Ben 5b; media 1 on the shelf, 2 lent to Anna
// and overdue, 3 lent to Ben and overdue (free yes/no 2 ticked: damaged).
void seedLibrary(Connection& c, const QString& templates)
{
    // `REP_PATH` points the window at the temporary folder where the fixture writes the templates,
    // and `BOOKLABEL_TYPE` '0' makes simple labels the default; tests that need book-data labels
    // set '1' afterwards.
    c.execute("update settings set REP_PATH = :P, BOOKLABEL_TYPE = '0'", {{"P", templates}});
    // A null `QVariant` that inserts SQL NULL into the loan columns of the medium on the shelf.
    const QVariant none;
    SeedRows{"readers",
             {"ID", "LASTNAME", "FIRSTNAME", "CLASS", "CLASS_SUFFIX", "ACTIVE", "B_CHECKED", "BARCODE"},
             {{1, "Adler", "Anna", 5, "a", 1, 1, "R1"}, {2, "Berg", "Ben", 5, "b", 1, 0, "R2"}}}
        .insertInto(c);
    // The dates are relative to today, so media 2 and 3 stay overdue, due 3 and 2 days ago, on any
    // day the test runs.
    const QDate today = QDate::currentDate();
    // Two rows have `PRINT_LABEL` set and only medium 3 has `FREEBOOLEAN2` set;
    // `followUpQuestions` counts on 2, and the replacement list counts on "Mond" alone. The ID,
    // barcode and title orders all differ, so the inventory's title sort is visible.
    SeedRows{"books",
             {"ID", "TITLE", "MEDIATYPE", "BARCODE", "READERID", "DATE_OUT", "DATE_BACK", "FREEBOOLEAN2",
              "PRINT_LABEL"},
             {{1, "Zebra", 1, "300", none, none, none, 0, 1},
              {2, "Apfel", 1, "200", 1, today.addDays(-20), today.addDays(-3), 0, 1},
              {3, "Mond", 1, "100", 2, today.addDays(-20), today.addDays(-2), 1, 0}}}
        .insertInto(c);
}

// The window runs against a seeded data module, with its output replaced by a hook that records
// the mode and lays out the prepared document. Member order matters: `templates` is built before
// `t`, whose seed lambda reads its path, and `frm` is destroyed before `t`, whose data module the
// window holds by reference.
struct PrintFixture
{
    // The temporary folder and everything written into it are removed when the fixture goes out of
    // scope.
    QTemporaryDir templates;
    std::unique_ptr<TestDataModule> t;
    std::unique_ptr<TfrmPrint> frm;
    // What the hook saw.
    QList<Mode> modes;
    // The last prepared and laid-out document is replaced on every output and stays null until the
    // first one.
    std::shared_ptr<report::Document> doc;
    // Holds whether the program's connection was open while the output ran; `idCardsVariables`
    // checks it.
    bool connectionOpen = false;
    // An optional per-test callback that runs inside the hook after layout, while the window is
    // still in its output. Tests use it to count codes mid-print, to signal a print from the
    // preview, to export a PDF or to simulate a designer save.
    std::function<void(TfrmPrint&, Mode)> duringOutput;

    PrintFixture()
    {
        // The seed lambda captures `this` to reach `templates.path()`, which is valid because
        // `templates` is constructed first.
        t = std::make_unique<TestDataModule>([this](Connection& c) { seedLibrary(c, templates.path()); });
        // The five list templates print `TITLE`, except `Readers.fr3`, which prints `LASTNAME`.
        // The `QString` comparison checks contents, not the `char` pointer.
        for (const char* file :
             {"Lend.fr3", "Readers.fr3", "Inv_List.fr3", "Replacement.fr3", "SB_Class.fr3"})
            write(file, listTemplate(QString::fromLatin1(file) == "Readers.fr3" ? "LASTNAME" : "TITLE"));
        // ID cards list last names, so printing only marked readers yields "Adler".
        write("IDCards.fr3", listTemplate("LASTNAME"));
        write("SimpleLabel.fr3", kLabelTemplate);
        // These printouts are only checked for running, not for their contents.
        for (const char* file : {"MediaLabel_Multi.fr3", "Stats.fr3", "Reminder.fr3"})
            write(file, kPlainTemplate);
        frm = std::make_unique<TfrmPrint>(*t->dm);
        // The hook stands in for printer, preview and designer: it records each mode, notes the
        // connection state, then prepares and lays out the report so page texts and page count can
        // be read. `realPreview` and `realDesignerSave` replace `frm` with a window without this
        // hook, so the real output path runs there.
        frm->runReport = [this](report::Report& r, Mode m) {
            modes << m;
            connectionOpen = t->dm->ZConnection1->isOpen();
            doc = r.prepare();
            doc->layoutAll();
            if (duringOutput) duringOutput(*frm, m);
        };
    }
    void write(const QString& name, const QByteArray& bytes)
    {
        QFile f(templates.path() + "/" + name);
        // `qFatal` aborts the whole test run instead of failing one test, since every later check
        // would depend on the missing template.
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) qFatal("cannot write %s", qPrintable(name));
        f.write(bytes);
    }
    ScriptedDialogs& dialogs() { return t->dialogs(); }
    QVariant scalar(const QString& sql) { return t->scalar(sql); }
    template <class T> T* c(const QString& name) { return child<T>(frm.get(), name); }
    // Step 1 with the printout, step 2, step 3 with the mode, then "Fertigstellen".
    void print(Printout p, Mode m, const std::function<void()>& options = {})
    {
        // `FormActivate` first returns the wizard to step 1, so `print` can run several times on
        // one fixture, as in `followUpQuestions`.
        frm->FormActivate();
        frm->setPrintout(p);
        frm->btnNextClick();
        if (options) options();
        // Printouts without an options page, such as book-data labels, already land on Confirm
        // after the first click; only the others need the second step. A failing `QCOMPARE` here
        // returns from `print` only, and the caller goes on.
        if (frm->status == TfrmPrint::Status::Data) frm->btnNextClick();
        QCOMPARE(frm->status, TfrmPrint::Status::Confirm);
        frm->setOutputMode(m);
        // Finishing through the real button rather than `btnNextClick` exercises the button's
        // connection as a user click would.
        c<QPushButton>("btnNext")->click();
    }
    QStringList texts(int page = 0)
    {
        QStringList out;
        // Collects the text of each text object on the page in document order; it needs `doc`, so
        // it is only valid after at least one output.
        for (const auto& pt : doc->pageTexts(page))
            out << pt.text;
        return out;
    }
};

} // namespace

// QTest runs the private slots in declaration order, feeding each `_data` slot's rows to the slot
// of the same name, each with a fresh fixture.
class TestPrint : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void wizardSteps();
    void bookDataLabelsSkipTheOptions_data();
    void bookDataLabelsSkipTheOptions();
    void optionDefaults();
    void lendListForAClass();
    void inventoryWithoutFilter();
    void idCardsVariables();
    void simpleLabelCounter_data();
    void simpleLabelCounter();
    void counterWarning();
    void followUpQuestions_data();
    void followUpQuestions();
    void replacementDelisting_data();
    void replacementDelisting();
    void printLabelPage();
    void ownReportMissing();
    void ownReportsList();
    void designerSaveIsStored();
    void brokenTemplate();
    void labelsToPdf();
    void realPreview_data();
    void realPreview();
    void realDesignerSave();
};

// Walks steps 1, 2 and 3 and back again, checking captions, enabled buttons and the shown page; no
// step triggers output.
void TestPrint::wizardSteps()
{
    PrintFixture f;
    TfrmPrint& w = *f.frm;
    QCOMPARE(w.windowTitle(), QStringLiteral("Drucken"));
    auto* title = f.c<QLabel>("lblStep");
    auto* back = f.c<QPushButton>("btnBack");
    auto* next = f.c<QPushButton>("btnNext");
    auto* stack = f.c<QStackedWidget>("pcPages");
    QCOMPARE(title->text(), kStep1);
    QVERIFY(!back->isEnabled());
    QVERIFY(!next->isEnabled());
    // The start caption "weiter " with its trailing space differs from "Weiter >>", shown after
    // going back from step 3; both are checked exactly.
    QCOMPARE(next->text(), QStringLiteral("weiter "));
    QCOMPARE(f.c<QPushButton>("btnCancel")->text(), QStringLiteral("Abbrechen"));
    QCOMPARE(f.c<QRadioButton>("rbLend")->text(), QStringLiteral("ausgeliehene Medien"));
    QCOMPARE(f.c<QLabel>("lblOwnReports")->text(),
             QStringLiteral(
                 "Hier können Sie eigene Berichte hinterlegen. Bei Auswahl \r\ndieser Option  gelangen Sie "
                 "zur Auswahl weiterer Berichte."));

    f.c<QRadioButton>("rbLend")->click();
    QVERIFY(next->isEnabled());
    next->click();
    QCOMPARE(w.status, TfrmPrint::Status::Data);
    QCOMPARE(title->text(), kStep2);
    QCOMPARE(stack->currentWidget()->objectName(), QStringLiteral("pnlLend"));
    QVERIFY(back->isEnabled());
    // Even though Vorschau is picked before step 3, entering step 3 shows Drucken preselected
    // again.
    f.c<QRadioButton>("rbPreview")->setChecked(true);
    next->click();
    QCOMPARE(w.status, TfrmPrint::Status::Confirm);
    QCOMPARE(title->text(), kStep3);
    QCOMPARE(next->text(), QStringLiteral("Fertigstellen"));
    QVERIFY2(f.c<QRadioButton>("rbPrint")->isChecked(), "Drucken is preselected");
    // The start-cell box stays hidden for the lend list; label printouts show it, as
    // `bookDataLabelsSkipTheOptions` checks.
    QVERIFY(!f.c<QSpinBox>("seLabelStart")->isVisibleTo(&w));

    back->click();
    QCOMPARE(w.status, TfrmPrint::Status::Data);
    QCOMPARE(title->text(), kStep2);
    QCOMPARE(next->text(), QStringLiteral("Weiter >>"));
    back->click();
    QCOMPARE(w.status, TfrmPrint::Status::Template);
    QCOMPARE(title->text(), kStep1);
    QVERIFY(!back->isEnabled());
    // Activation starts over.
    f.c<QRadioButton>("rbReaders")->click();
    next->click();
    QCOMPARE(stack->currentWidget()->objectName(), QStringLiteral("pnlReaders"));
    // Activation from step 2 resets both the status and the shown page to the start.
    w.FormActivate();
    QCOMPARE(w.status, TfrmPrint::Status::Template);
    QCOMPARE(stack->currentWidget()->objectName(), QStringLiteral("pnlStart"));
    QVERIFY(f.modes.isEmpty());
}

void TestPrint::bookDataLabelsSkipTheOptions_data()
{
    QTest::addColumn<QString>("labelType");
    QTest::addColumn<bool>("skips");
    QTest::addColumn<int>("maxStart");
    // Simple labels keep their options page and allow a start cell up to 40, one 4×10 sheet;
    // book-data labels jump from step 1 straight to step 3 with a maximum of 21.
    QTest::newRow("simple labels") << "0" << false << 40;
    QTest::newRow("book-data labels") << "1" << true << 21;
}

void TestPrint::bookDataLabelsSkipTheOptions()
{
    QFETCH(QString, labelType);
    QFETCH(bool, skips);
    QFETCH(int, maxStart);
    PrintFixture f;
    // The label type is changed after the window is built; the test relies on the window reading
    // it when stepping on.
    f.t->conn().execute("update settings set BOOKLABEL_TYPE = :T", {{"T", labelType}});
    f.c<QRadioButton>("rbLabels")->click();
    f.frm->btnNextClick();
    QCOMPARE(f.frm->status, skips ? TfrmPrint::Status::Confirm : TfrmPrint::Status::Data);
    if (!skips) {
        QCOMPARE(f.c<QStackedWidget>("pcPages")->currentWidget()->objectName(), QStringLiteral("pnlLabels"));
        f.frm->btnNextClick();
    }
    QCOMPARE(f.c<QLabel>("lblStep")->text(), kStep3);
    QVERIFY(f.c<QSpinBox>("seLabelStart")->isVisibleTo(f.frm.get()));
    QCOMPARE(f.c<QSpinBox>("seLabelStart")->maximum(), maxStart);
    QCOMPARE(f.c<QSpinBox>("seLabelStart")->value(), 1);
    // Back returns to the step it came from: step 1 when the options were skipped.
    f.frm->btnBackClick();
    QCOMPARE(f.frm->status, skips ? TfrmPrint::Status::Template : TfrmPrint::Status::Data);
}

void TestPrint::optionDefaults()
{
    PrintFixture f;
    // These are the defaults of a freshly built window, read without stepping through the wizard.
    QVERIFY(f.c<QCheckBox>("cbOverdue")->isChecked());
    QVERIFY(!f.c<QLineEdit>("edClass")->isEnabled());
    f.c<QCheckBox>("cbClassOnly")->click();
    QVERIFY(f.c<QLineEdit>("edClass")->isEnabled());
    QVERIFY(f.c<QRadioButton>("rbAllMedia")->isChecked());
    QVERIFY(f.c<QRadioButton>("rbResultList")->isChecked());
    QVERIFY(f.c<QRadioButton>("rbSortInventoryNo")->isChecked());
    QVERIFY(f.c<QRadioButton>("rbGroupSubject")->isChecked());
    QVERIFY(f.c<QRadioButton>("rbInStock")->isChecked());
    QVERIFY(f.c<QRadioButton>("rbClassAlphabetical")->isChecked());
    QVERIFY(f.c<QRadioButton>("rbActiveReaders")->isChecked());
    QVERIFY(f.c<QCheckBox>("cbGroupByClass")->isChecked());
    QVERIFY(f.c<QCheckBox>("cbPageBreak")->isChecked());
    QVERIFY(!f.c<QCheckBox>("cbOnlyMarkedReaders")->isChecked());
    QCOMPARE(f.c<QLabel>("lblLabelCount")->text(), QStringLiteral("Anzahl Aufkleber: 40"));
    // The label count is sheets times 40 cells: 3 sheets give 120.
    f.c<QSpinBox>("seLabelPages")->setValue(3);
    QCOMPARE(f.c<QLabel>("lblLabelCount")->text(), QStringLiteral("Anzahl Aufkleber: 120"));
    // Shown each time: the last year, the captions of the free yes/no fields.
    TSettings settings(f.t->dm->qrySettings);
    settings.setFbName(2, "beschädigt");
    QVERIFY(settings.post());
    f.frm->setPrintout(Printout::Statistics);
    f.frm->btnNextClick();
    QCOMPARE(f.c<QDateEdit>("deUntil")->date(), QDate::currentDate());
    // The statistics range is filled when step 2 is shown: the 365 days up to today.
    QCOMPARE(f.c<QDateEdit>("deFrom")->date(), QDate::currentDate().addDays(-365));
    // Activation is needed to get back to step 1 before another printout can be chosen.
    f.frm->FormActivate();
    f.frm->setPrintout(Printout::Replacement);
    f.frm->btnNextClick();
    QCOMPARE(f.c<QCheckBox>("cbFB2")->text(), QStringLiteral("beschädigt"));
}

void TestPrint::lendListForAClass()
{
    PrintFixture f;
    // With the overdue filter off and class 5 with suffix "a", only Anna's loan "Apfel" remains;
    // Ben's "Mond" drops out by class. The job's `CLASS` parameter joins class and suffix as "5A".
    f.print(Printout::Lend, Mode::Print, [&] {
        f.c<QCheckBox>("cbOverdue")->setChecked(false);
        f.c<QCheckBox>("cbClassOnly")->setChecked(true);
        f.c<QLineEdit>("edClass")->setText("5");
        f.c<QLineEdit>("edSuffix")->setText("a");
    });
    QCOMPARE(f.modes, QList<Mode>{Mode::Print});
    QCOMPARE(f.frm->currentReport, QStringLiteral("REP_LEND"));
    QCOMPARE(f.frm->currentJob().params.value("CLASS"), QVariant("5A"));
    QCOMPARE(f.texts(), QStringList{"Apfel"});
    // The template is found under `REP_PATH` by the printout's file name.
    QCOMPARE(f.frm->currentTemplate().fileName, f.templates.path() + "/Lend.fr3");
    // The wizard stays on step 3: the same printout again.
    QCOMPARE(f.frm->status, TfrmPrint::Status::Confirm);
    // Clicking again on step 3 prints the same printout once more without going through the
    // wizard, and asks nothing.
    f.c<QPushButton>("btnNext")->click();
    QCOMPARE(f.modes.size(), 2);
    QVERIFY(f.dialogs().messages().isEmpty());
}

void TestPrint::inventoryWithoutFilter()
{
    PrintFixture f;
    // With the Alle-ausgeschieden choice, title sort and no grouping, the job SQL carries no
    // `WHERE 1=1` and all three media come out sorted by title.
    f.print(Printout::Inventory, Mode::Preview, [&] {
        f.c<QRadioButton>("rbAllDelisted")->setChecked(true);
        f.c<QRadioButton>("rbSortTitle")->setChecked(true);
        f.c<QRadioButton>("rbGroupNone")->setChecked(true);
    });
    QVERIFY(!f.frm->currentJob().sql.contains("WHERE 1=1"));
    QCOMPARE(f.texts(), (QStringList{"Apfel", "Mond", "Zebra"}));
    // Job variables hold template expressions, so strings are stored quoted. Free field 1 has no
    // caption set and carries its default caption; the database path is given to the report itself
    // and so is absent from the job.
    QCOMPARE(f.frm->currentJob().variable("Freefieldname.FB1"), QVariant("'Frei J/N 1'"));
    QCOMPARE(f.frm->currentJob().variable("Grouping.Type"), QVariant("'NONE'"));
    QCOMPARE(f.frm->currentJob().variable("Database.Path"), QVariant()); // passed to the report, not the job
    QCOMPARE(f.modes, QList<Mode>{Mode::Preview});
}

void TestPrint::idCardsVariables()
{
    // The reader-picture setting selects the `v_IDCards_picture` view and the 'Picture' type. Each
    // print of marked readers asks the mark question, and the two No answers keep Anna marked, so
    // the second print still finds her.
    PrintFixture f;
    TSettings settings(f.t->dm->qrySettings);
    settings.setIdcardPicture(TSettings::IdCardReaderPicture);
    QVERIFY(settings.post());
    f.dialogs().queueAnswer(Dialogs::Button::No);
    f.print(Printout::IdCards, Mode::Print, [&] {
        f.c<QCheckBox>("cbOnlyMarkedReaders")->setChecked(true);
        f.c<QCheckBox>("cbPageBreak")->setChecked(false);
    });
    // step 3 holds the start cell; set it and print again
    f.c<QSpinBox>("seLabelStart")->setValue(4);
    f.dialogs().queueAnswer(Dialogs::Button::No);
    f.c<QPushButton>("btnNext")->click();
    const PrintData::PrintJob& job = f.frm->currentJob();
    QCOMPARE(job.key, QStringLiteral("REP_IDCards"));
    QVERIFY(job.sql.contains("v_IDCards_picture"));
    QCOMPARE(job.variable("IDCARDS.Type"), QVariant("'Picture'"));
    QCOMPARE(job.variable("IDCARDS.Checked"), QVariant(true));
    QCOMPARE(job.variable("IDCARDS.Grouping"), QVariant(false));
    QCOMPARE(job.variable("Label.Start"), QVariant(4));
    QCOMPARE(f.texts(), QStringList{"Adler"});
    // The program's connection was open while the output ran.
    QVERIFY2(f.connectionOpen, "own data: the program's connection stays open");
}

void TestPrint::simpleLabelCounter_data()
{
    // The counter advance is kept only when labels were really printed, either directly or by the
    // preview reporting a print; a closed preview and the designer set it back.
    QTest::addColumn<Mode>("mode");
    QTest::addColumn<bool>("printedFromPreview");
    QTest::addColumn<bool>("kept");
    QTest::newRow("preview closed without printing") << Mode::Preview << false << false;
    QTest::newRow("printed from the preview") << Mode::Preview << true << true;
    QTest::newRow("printed directly") << Mode::Print << false << true;
    QTest::newRow("designer") << Mode::Design << false << false;
}

void TestPrint::simpleLabelCounter()
{
    QFETCH(Mode, mode);
    QFETCH(bool, printedFromPreview);
    QFETCH(bool, kept);
    PrintFixture f;
    // From 700, 3 sheets of 40 put 120 codes into `printcodes` before output. `barcode_gen_val`
    // keeps the start value 700, and afterwards the generator stands at 700 + 120 = 820 if kept or
    // 700 if rolled back.
    f.t->conn().setGenerator("BARCODE_GEN", 700);
    int codesDuringOutput = 0;
    f.duringOutput = [&](TfrmPrint& w, Mode) {
        codesDuringOutput = f.scalar("select count(*) from printcodes").toInt();
        // Calling `reportPrinted` inside the hook stands in for the preview's print signal
        // arriving before the output returns.
        if (printedFromPreview) w.reportPrinted();
    };
    f.print(Printout::Labels, mode, [&] { f.c<QSpinBox>("seLabelPages")->setValue(3); });
    QCOMPARE(codesDuringOutput, 120);
    QCOMPARE(f.frm->barcode_gen_val, qint64(700));
    QCOMPARE(f.frm->currentReport, QStringLiteral("REP_SIMPLELABEL"));
    QCOMPARE(f.doc->pageCount(), 3);
    QCOMPARE(f.t->conn().generatorValue("BARCODE_GEN"), kept ? qint64(820) : qint64(700));
    QVERIFY(f.dialogs().messages().isEmpty());
}

void TestPrint::counterWarning()
{
    PrintFixture f;
    // A start of 90500 triggers the counter warning, yet printing goes on: one default sheet draws
    // 40 codes, leaving 90540.
    f.t->conn().setGenerator("BARCODE_GEN", 90500);
    f.print(Printout::Labels, Mode::Print);
    QCOMPARE(
        f.dialogs().messages(),
        QStringList{
            "Der Zähler für Barcodes hat den Wert 90500 erreicht. Der größte mögliche Wert ist 99999.\n\r"
            "Bitte setzen Sie sich rechtzeitig mit Orvik in Verbindung, bevor der Zähler den Wert von "
            "99999 erreicht."});
    // The window does not stop there.
    QCOMPARE(f.modes.size(), 1);
    QCOMPARE(f.t->conn().generatorValue("BARCODE_GEN"), qint64(90540));
    // A template that cannot be loaded prints nothing: the codes come again.
    QFile::remove(f.templates.path() + "/SimpleLabel.fr3");
    f.dialogs().clear();
    f.c<QPushButton>("btnNext")->click();
    QCOMPARE(f.modes.size(), 1);
    QCOMPARE(f.dialogs().messages().size(), 2);
    QVERIFY(f.dialogs().messages()[1].startsWith("Exception-Anzeige: "));
    QCOMPARE(f.t->conn().generatorValue("BARCODE_GEN"), qint64(90540));
}

void TestPrint::followUpQuestions_data()
{
    QTest::addColumn<int>("printout");
    QTest::addColumn<QString>("question");
    QTest::addColumn<bool>("yes");
    QTest::addColumn<QString>("count");
    QTest::addColumn<int>("before");
    QTest::addColumn<int>("after");
    // The printout is stored as `int` because only `Mode` is registered as a meta type here; the
    // rows convert it back with `Printout(printout)`. Before printing, 1 reader is marked and 2
    // books await labels; Ja clears the marks and Nein keeps them.
    const QString readers = "Soll die Markierung nun bei allen Lesern entfernt werden?";
    const QString books = "Soll die Markierung nun bei allen Büchern entfernt werden?";
    const QString marked = "select count(*) from readers where b_checked = 1";
    const QString labels = "select count(*) from books where print_label = 1";
    QTest::newRow("reader cards, Ja") << int(Printout::IdCards) << readers << true << marked << 1 << 0;
    QTest::newRow("reader cards, Nein") << int(Printout::IdCards) << readers << false << marked << 1 << 1;
    QTest::newRow("book-data labels, Ja") << int(Printout::Labels) << books << true << labels << 2 << 0;
    QTest::newRow("book-data labels, Nein") << int(Printout::Labels) << books << false << labels << 2 << 2;
}

void TestPrint::followUpQuestions()
{
    QFETCH(int, printout);
    QFETCH(QString, question);
    QFETCH(bool, yes);
    QFETCH(QString, count);
    QFETCH(int, before);
    QFETCH(int, after);
    PrintFixture f;
    // Book-data labels make the Labels printout ask about the books' marks.
    f.t->conn().execute("update settings set BOOKLABEL_TYPE = '1'");
    QCOMPARE(f.scalar(count).toInt(), before);
    f.dialogs().queueAnswer(yes ? Dialogs::Button::Yes : Dialogs::Button::No);
    f.print(Printout(printout), Mode::Preview, [&] {
        if (Printout(printout) == Printout::IdCards) f.c<QCheckBox>("cbOnlyMarkedReaders")->setChecked(true);
    });
    QCOMPARE(f.dialogs().messages(), QStringList{question});
    QCOMPARE(f.scalar(count).toInt(), after);
    QCOMPARE(f.modes.size(), 1);
    // Cards for all readers: nothing to ask.
    if (Printout(printout) == Printout::IdCards) {
        f.dialogs().clear();
        f.print(Printout::IdCards, Mode::Print,
                [&] { f.c<QCheckBox>("cbOnlyMarkedReaders")->setChecked(false); });
        QVERIFY(f.dialogs().messages().isEmpty());
    }
}

void TestPrint::replacementDelisting_data()
{
    QTest::addColumn<Mode>("mode");
    // The value -1 means no answer is queued and no question is expected.
    QTest::addColumn<int>("answer"); // -1: no question
    QTest::addColumn<int>("delisted");
    QTest::newRow("preview: no question") << Mode::Preview << -1 << 0;
    QTest::newRow("print, Ja") << Mode::Print << int(Dialogs::Button::Yes) << 1;
    QTest::newRow("print, Nein") << Mode::Print << int(Dialogs::Button::No) << 0;
}

void TestPrint::replacementDelisting()
{
    QFETCH(Mode, mode);
    QFETCH(int, answer);
    QFETCH(int, delisted);
    PrintFixture f;
    // The stored `int` is cast back to the dialog button that gets queued.
    if (answer >= 0) f.dialogs().queueAnswer(Dialogs::Button(answer));
    // Ticking free field 2 limits the list to medium 3, "Mond". Only a print, not a preview, asks
    // about delisting, and Ja delists that medium with today's date.
    f.print(Printout::Replacement, mode, [&] { f.c<QCheckBox>("cbFB2")->setChecked(true); });
    QCOMPARE(f.texts(), QStringList{"Mond"});
    QCOMPARE(f.dialogs().messages().size(), answer >= 0 ? 1 : 0);
    if (answer >= 0)
        QCOMPARE(f.dialogs().messages().first(), QStringLiteral("Sollen die Medien, für die Ersatz-Rechungen "
                                                                "gedruckt wurden, nun ausgelistet werden?"));
    QCOMPARE(f.scalar("select count(*) from books where delisted is not null").toInt(), delisted);
    if (delisted) QCOMPARE(f.scalar("select id from books where delisted = current_date").toInt(), 3);
}

void TestPrint::printLabelPage()
{
    PrintFixture f;
    f.t->conn().execute("update settings set BOOKLABEL_TYPE = '1'");
    const QString ask =
        "Es ist aktuell eine exakt auf eine oder mehrere Seiten passende Anzahl Bücher zum Drucken "
        "markiert.\n\rSollen die Etiketten jetzt gedruckt werden?\n\rHinweis: es erfolgt zunächst "
        "eine Anzeige als Vorschau, auch dort können Sie ggf. den Druck noch abbrechen.";
    f.dialogs().queueAnswer(Dialogs::Button::No);
    // The page printout asks first; answering Nein leaves no output.
    f.frm->PrintLabelPage(true);
    QVERIFY(f.modes.isEmpty());
    QCOMPARE(f.dialogs().messages(), QStringList{ask});
    f.dialogs().clear();
    // Ja starts a preview of the multi-label report, and the mark question that follows is
    // answered Nein, so the marks remain for the next call.
    f.dialogs().queueAnswer(Dialogs::Button::Yes);
    f.dialogs().queueAnswer(Dialogs::Button::No);
    f.frm->PrintLabelPage(true);
    QCOMPARE(f.modes, QList<Mode>{Mode::Preview});
    QCOMPARE(f.frm->currentReport, QStringLiteral("REP_MediaLabel_Multi"));
    QCOMPARE(f.dialogs().messages(),
             (QStringList{ask, "Soll die Markierung nun bei allen Büchern entfernt werden?"}));
    // Without asking first.
    f.dialogs().clear();
    f.dialogs().queueAnswer(Dialogs::Button::No);
    // With `false` the first question is skipped; only the mark question comes, answered by the
    // one queued Nein.
    f.frm->PrintLabelPage(false);
    QCOMPARE(f.modes.size(), 2);
}

void TestPrint::ownReportMissing()
{
    PrintFixture f;
    // An own report whose file path does not exist.
    f.t->conn().execute("insert into reports (INTERNALNAME, DESCRIPTION, FILEPATH, FILENAME, MANDANT) "
                        "values ('Jahresbericht', 'Bericht des Jahres', '/nirgends', 'Jahr.fr3', 1)");
    // The load fails with a not-found message and then the exception display, and there is no
    // output.
    f.print(Printout::OwnReports, Mode::Preview);
    const QStringList m = f.dialogs().messages();
    QCOMPARE(m.size(), 2);
    QCOMPARE(m[0], QStringLiteral("Die angegebene Berichtsvorlage /nirgends/Jahr.fr3 wurde nicht gefunden."));
    QVERIFY2(m[1].startsWith("Exception-Anzeige: "), qPrintable(m[1]));
    QVERIFY(f.modes.isEmpty());
    // A stored copy is still found by the file name.
    f.dialogs().clear();
    // With the template stored in `REPORT` and `TYPE` 'DB', the next click on step 3 still reports
    // the missing file once, then prints the stored copy under the report's internal name.
    f.t->conn().execute("update reports set REPORT = :R, TYPE = 'DB' where INTERNALNAME = 'Jahresbericht'",
                        {{"R", kPlainTemplate}});
    f.c<QPushButton>("btnNext")->click();
    QCOMPARE(f.dialogs().messages(),
             QStringList{"Die angegebene Berichtsvorlage /nirgends/Jahr.fr3 wurde nicht gefunden."});
    QCOMPARE(f.modes.size(), 1);
    QCOMPARE(f.texts(), QStringList{"Bericht"});
    QCOMPARE(f.frm->currentReport, QStringLiteral("Jahresbericht"));
}

void TestPrint::ownReportsList()
{
    PrintFixture f;
    f.frm->setPrintout(Printout::OwnReports);
    f.frm->btnNextClick();
    // The own-reports dataset is open once step 2 shows for that printout.
    Dataset* ds = f.frm->ownReports();
    QVERIFY(ds->isActive());
    QCOMPARE(f.c<QStackedWidget>("pcPages")->currentWidget()->objectName(), QStringLiteral("pnlOwnReports"));
    // Add a row through the navigator and the fields.
    auto* nav = f.c<QWidget>("navReports");
    QVERIFY(nav);
    // Insert, typing into the bound edits and post write a new row to `reports`.
    f.frm->pages().navReports->trigger(TDBNavigator::nbInsert);
    QTest::keyClicks(f.c<QLineEdit>("edRepName"), "Klassenliste");
    QTest::keyClicks(f.c<QLineEdit>("edRepFilename"), "Klassen.fr3");
    f.frm->pages().navReports->trigger(TDBNavigator::nbPost);
    QCOMPARE(f.scalar("select FILENAME from reports where INTERNALNAME = 'Klassenliste'").toString(),
             QStringLiteral("Klassen.fr3"));
    // The template file only has to exist by output time; it is written after the row is posted.
    f.write("Klassen.fr3", kPlainTemplate);
    // Own reports have no further options, so one click reaches step 3, where the mode is set and
    // the second click prints.
    f.frm->btnNextClick();
    f.frm->setOutputMode(Mode::Print);
    f.frm->btnNextClick();
    QCOMPARE(f.frm->currentReport, QStringLiteral("Klassenliste"));
    QCOMPARE(f.modes.size(), 1);
    // Delete it again (the navigator asks).
    f.dialogs().queueAnswer(Dialogs::Button::Ok);
    f.frm->pages().navReports->trigger(TDBNavigator::nbDelete);
    QCOMPARE(f.scalar("select count(*) from reports").toInt(), 0);
}

void TestPrint::designerSaveIsStored()
{
    PrintFixture f;
    const QString saved = f.templates.path() + "/Lend_neu.fr3";
    // The hook simulates a designer save: it writes a new file and reports it with `reportSaved`
    // while the design output is still running.
    f.duringOutput = [&](TfrmPrint& w, Mode m) {
        QCOMPARE(m, Mode::Design);
        QFile out(saved);
        QVERIFY(out.open(QIODevice::WriteOnly));
        out.write(kPlainTemplate);
        out.close();
        w.reportSaved(saved);
    };
    f.print(Printout::Lend, Mode::Design);
    // After the save the window stores the template in `reports` as type 'DB', with the file name
    // only, without its folder, and the file's bytes, then clears `SaveReport`.
    QVERIFY(!f.frm->SaveReport);
    const ResultSet rs = f.t->conn().select("select * from reports where upper(internalname) = 'REP_LEND'");
    QCOMPARE(rs.size(), 1);
    QCOMPARE(rs.value(0, "TYPE").toString(), QStringLiteral("DB"));
    QCOMPARE(rs.value(0, "FILENAME").toString(), QStringLiteral("Lend_neu.fr3"));
    QCOMPARE(rs.value(0, "REPORT").toByteArray(), kPlainTemplate);
}

void TestPrint::brokenTemplate()
{
    PrintFixture f;
    // An unknown band type makes the template fail to load: one exception display beginning "Die
    // Druckvorlage", and no output.
    f.write("Readers.fr3", "<report><band type=\"nonsense\"/></report>");
    f.print(Printout::Readers, Mode::Print);
    QCOMPARE(f.dialogs().messages().size(), 1);
    QVERIFY2(f.dialogs().messages()[0].startsWith("Exception-Anzeige: Die Druckvorlage"),
             qPrintable(f.dialogs().messages()[0]));
    QVERIFY(f.modes.isEmpty());
}

void TestPrint::labelsToPdf()
{
    PrintFixture f;
    const QString pdf = f.templates.path() + "/labels.pdf";
    // The PDF is exported inside the hook, while the laid-out document is current.
    f.duringOutput = [&](TfrmPrint&, Mode) { QVERIFY(report::exportPdf(*f.doc, pdf)); };
    f.t->conn().setGenerator("BARCODE_GEN", 0);
    f.print(Printout::Labels, Mode::Print, [&] { f.c<QSpinBox>("seLabelPages")->setValue(2); });
    // A partly used sheet: start at cell 5, so 80 codes take 3 sheets.
    f.c<QSpinBox>("seLabelStart")->setValue(5);
    f.c<QPushButton>("btnNext")->click();
    QCOMPARE(f.doc->pageCount(), 3);
    QCOMPARE(f.texts(0).size(), 36);
    QCOMPARE(f.texts(2).size(), 4);
    // The label template orders by barcode, so the first text on page 1 is the smallest code.
    const QString first = f.scalar("select min(barcode) from printcodes").toString();
    QCOMPARE(f.texts(0).first(), first);
    QVERIFY(QFile::exists(pdf));
    QProcess pdfinfo;
    // Rendering only page 3 at 20 dpi with `pdftoppm`, which must be on the PATH, shows that the
    // PDF has a third page and can be read; the output file is named page-3.png.
    pdfinfo.start("pdftoppm", {"-r", "20", "-png", "-f", "3", "-l", "3", pdf, f.templates.path() + "/page"});
    QVERIFY(pdfinfo.waitForFinished(30000));
    QCOMPARE(pdfinfo.exitCode(), 0);
    QVERIFY(QFile::exists(f.templates.path() + "/page-3.png"));
}

void TestPrint::realPreview_data()
{
    QTest::addColumn<bool>("printedThere");
    QTest::newRow("closed without printing") << false;
    QTest::newRow("printed from the preview") << true;
}

void TestPrint::realPreview()
{
    QFETCH(bool, printedThere);
    PrintFixture f;
    // The real output: the preview window, handed to the script instead of exec().
    f.frm = std::make_unique<TfrmPrint>(*f.t->dm);
    f.t->conn().setGenerator("BARCODE_GEN", 10);
    int pages = 0;
    f.dialogs().queueModal([&](QWidget* w) {
        auto* preview = qobject_cast<report::TfrmReportPreview*>(w);
        if (!preview) qFatal("not the preview: %s", qPrintable(w->objectName()));
        preview->document().layoutAll();
        // Two sheets give 2 pages and 80 codes: from 10, the generator ends at 90 if printed there
        // and at 10 otherwise.
        pages = preview->document().pageCount();
        if (printedThere) Q_EMIT preview->printed();
        return int(QDialog::Rejected);
    });
    f.print(Printout::Labels, Mode::Preview, [&] { f.c<QSpinBox>("seLabelPages")->setValue(2); });
    // Every queued answer was used, so the preview really opened.
    QVERIFY(f.dialogs().allAnswersUsed());
    QCOMPARE(pages, 2);
    QCOMPARE(f.t->conn().generatorValue("BARCODE_GEN"), printedThere ? qint64(90) : qint64(10));
}

void TestPrint::realDesignerSave()
{
    PrintFixture f;
    // A window without the hook opens the real designer; the queued file answers its save-as
    // dialog.
    f.frm = std::make_unique<TfrmPrint>(*f.t->dm);
    const QString saved = f.templates.path() + "/Lend_bearbeitet.fr3";
    QString shownSource;
    f.dialogs().queueFile(saved);
    f.dialogs().queueModal([&](QWidget* w) {
        auto* designer = qobject_cast<report::TfrmReportDesigner*>(w);
        if (!designer) qFatal("not the designer: %s", qPrintable(w->objectName()));
        shownSource = designer->source();
        // After reparsing, the designer's preview must show the print's data; otherwise the run
        // aborts with the designer's status text.
        designer->reparse();
        // the preview shows the print's data
        if (!designer->previewDocument() || designer->previewDocument()->pageTexts(0).isEmpty())
            qFatal("no preview: %s", qPrintable(designer->statusText()));
        designer->saveAs();
        return int(QDialog::Accepted);
    });
    f.print(Printout::Lend, Mode::Design);
    QVERIFY(f.dialogs().allAnswersUsed());
    // The designer received `Lend.fr3` unchanged. After save-as, the `REP_LEND` row holds the new
    // file name and type 'DB'.
    QCOMPARE(shownSource, QString::fromUtf8(listTemplate("TITLE")));
    QVERIFY(QFile::exists(saved));
    QCOMPARE(f.scalar("select FILENAME from reports where upper(internalname) = 'REP_LEND'").toString(),
             QStringLiteral("Lend_bearbeitet.fr3"));
    QCOMPARE(f.scalar("select TYPE from reports where upper(internalname) = 'REP_LEND'").toString(),
             QStringLiteral("DB"));
}

// Creates the application and runs the slots. The moc include is needed because the `Q_OBJECT`
// class is declared in this .cpp file.
QTEST_MAIN(TestPrint)
#include "tst_print.moc"
