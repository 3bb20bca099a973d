/*
 * Builds the three-step print wizard. A QStackedWidget holds the template page, the data pages
 * that TPrintPages is given, and the output page, while status records which step is shown.
 * btnNextClick and btnBackClick move between steps through setStep, which also sets the step
 * title. On step 3, setStep shows the label start field only for labels and ID cards and sets its
 * maximum. Book-data labels skip step 2. Both choice lists are built from static tables whose
 * order gives the button ids, and printout() and outputMode() turn those ids straight into the
 * enums. PrintLabelPage selects labels with preview and calls Print.
 */
#include "reports/frmPrint.h"

#include "data/dmTamlo.h"
#include "data/settings.h"
#include "platform/Clock.h"
#include "platform/Dataset.h"
#include "platform/DbError.h"
#include "platform/Dialogs.h"
#include "platform/report/Report.h"
#include "reports/uiPrintPages.h"

#include <QApplication>
#include <QButtonGroup>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QStackedWidget>
#include <QVBoxLayout>

using namespace PrintData;

namespace {

const QString kStep1 = QStringLiteral("Schritt 1:\n\rAuswahl der Druckvorlage");
const QString kStep2 = QStringLiteral("Schritt 2:\n\rAuswahl der Daten \n\rund Festlegen der Druckvarianten");
const QString kStep3 = QStringLiteral("Schritt 3:\n\rAusgabe der Daten \n\roder Bearbeiten der Vorlage");

// name is the radio button's object name; its description label is named "lbl" plus name without
// its first two characters.
struct Choice
{
    const char* name;
    QString caption;
    QString description;
};

// In the order of PrintData::Printout.
const QList<Choice>& templateChoices()
{
    // The index of each entry becomes its button id, and printout() casts that id. The fifth
    // entry, rbLabels, has id 4 and becomes Printout(4).
    static const QList<Choice> choices = {
        {"rbLend", "ausgeliehene Medien",
         "Liste der ausgeliehenen Medien, sortiert nach \r\nKlasse (Alterstufe) und Lesername."},
        {"rbInventory", "Inventarliste",
         "Vollständige Liste aller Medien. Die Sortierung kann nach\r\nInventarnummer, Autor oder Titel "
         "erfolgen."},
        {"rbReaders", "Leserliste",
         "Liste der eingetragenen Leser. Die Liste ist gruppiert nach \r\nKlassen und innerhalb der Klassen "
         "sortiert nach Name"},
        {"rbIDCards", "Bibliothekskarten",
         "Bibliothekskarten im Visitenkartenformat mit Name \r\ndes Lesers und Strichcode zum Einlesen per "
         "Scanner"},
        {"rbLabels", "Buchaufkleber",
         "Strichcodeaufkleber für Medien, die Sie mehrfach im\r\nBestand haben. Notwendig zur eindeutigen "
         "Erkennung."},
        {"rbStatistics", "Statistik",
         "Ausleihstatistik für die bisher ausgeliehenen Medien.\r\nAngabe von Ausleihhäufigkeit und -Dauer."},
        {"rbReminder", "Mahnungen",
         "Mahndruck für überfällige Medien.\r\nVoraussetzung: gepflegte Postadressen für die Anschreiben."},
        {"rbReplacement", "Ersatz",
         "Mahnschreiben für beschädigte Medien. Das Schreiben \r\nwird an den letzten Ausleiher gerichtet."},
        {"rbSchoolbooks", "Schulbücher",
         "Entspricht der Liste \"Ausgeliehene Medien\", enthält aber\r\nnur die als \"Schulbuch\" markierten "
         "Titel / Medien."},
        {"rbOwnReports", "eigene Berichte",
         "Hier können Sie eigene Berichte hinterlegen. Bei Auswahl \r\ndieser Option  gelangen Sie zur "
         "Auswahl "
         "weiterer Berichte."},
    };
    return choices;
}

// In the order of TfrmPrint::OutputMode.
const QList<Choice>& outputChoices()
{
    // Ids 0, 1 and 2 become OutputMode::Print, Design and Preview in outputMode().
    static const QList<Choice> choices = {
        {"rbPrint", "Drucken",
         "Die ausgewählten Daten werden an die Druckvorlage übergeben und auf dem Drucker ausgegeben."},
        {"rbDesign", "Bearbeiten",
         "Die Vorlage wird zur Bearbeitung geöffnet. Hier können Sie weiteren Text einfügen, Schriftarten "
         "ändern, "
         "Spalten verschieben etc."},
        {"rbPreview", "Vorschau",
         "Die Ausgabe erfolgt zunächst auf dem Bildschirm. Aus der Vorschau kann dann auch die Ausgabe auf "
         "den "
         "Drucken erfolgen."},
    };
    return choices;
}

// Radio buttons with their descriptions below each, ids in list order.
QButtonGroup* choiceList(QWidget* page, const QList<Choice>& choices)
{
    auto* layout = new QGridLayout(page);
    auto* group = new QButtonGroup(page);
    for (int i = 0; i < choices.size(); ++i) {
        const QString name = QString::fromLatin1(choices[i].name);
        auto* rb = new QRadioButton(choices[i].caption, page);
        rb->setObjectName(name);
        auto* text = new QLabel(choices[i].description, page);
        // "rbLend" gives "lblLend".
        text->setObjectName(QStringLiteral("lbl") + name.mid(2));
        text->setIndent(24);
        group->addButton(rb, i);
        // Choice i uses grid rows 2i and 2i+1; the third choice, for example, sits in rows 4 and
        // 5.
        layout->addWidget(rb, 2 * i, 0);
        layout->addWidget(text, 2 * i + 1, 0);
    }
    // With ten choices, row 20 takes all extra height, so the options stay packed at the top of
    // the page.
    layout->setRowStretch(2 * int(choices.size()), 1);
    return group;
}

} // namespace

TfrmPrint::TfrmPrint(Tdmtamlo_sql& dm, QWidget* parent) : QDialog(parent), m_dm(dm)
{
    setObjectName(QStringLiteral("frmPrint"));
    setWindowTitle(QStringLiteral("Drucken"));

    ZQuery1 = new Dataset(m_dm.ZConnection1, this, QStringLiteral("ZQuery1"));
    ZQuery1->setReadOnly(true);
    qryReports = new Dataset(m_dm.ZConnection1, this, QStringLiteral("qryReports"));
    qryReports->setSQL(PrintData::ownReportsSql());
    qryReports->setUpdateTable(QStringLiteral("REPORTS"));
    qryReports->setSequence(QStringLiteral("REPORTS_GEN"));
    // Each row inserted into qryReports gets MANDANT 1 before it is edited.
    qryReports->afterInsert = [](Dataset& ds) { ds.setValue(QStringLiteral("MANDANT"), 1); };

    lblStep = new QLabel(this);
    lblStep->setObjectName(QStringLiteral("lblStep"));
    QFont big = lblStep->font();
    big.setBold(true);
    lblStep->setFont(big);
    // the title keeps its three lines however tall the option page is
    lblStep->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);

    m_stack = new QStackedWidget(this);
    m_stack->setObjectName(QStringLiteral("pcPages"));
    pnlStart = buildStartPage();
    m_stack->addWidget(pnlStart);
    // TPrintPages is constructed after the start page is added and before the confirm page.
    m_pages = std::make_unique<TPrintPages>(m_stack, qryReports);
    pnlConfirm = buildConfirmPage();
    m_stack->addWidget(pnlConfirm);

    btnBack = new QPushButton(QStringLiteral("zurück"), this);
    btnBack->setObjectName(QStringLiteral("btnBack"));
    btnNext = new QPushButton(QStringLiteral("weiter "), this);
    btnNext->setObjectName(QStringLiteral("btnNext"));
    btnNext->setDefault(true);
    btnCancel = new QPushButton(QStringLiteral("Abbrechen"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    connect(btnBack, &QPushButton::clicked, this, &TfrmPrint::btnBackClick);
    connect(btnNext, &QPushButton::clicked, this, &TfrmPrint::btnNextClick);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(btnBack);
    buttons->addWidget(btnNext);
    buttons->addWidget(btnCancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(lblStep);
    layout->addWidget(m_stack, 1);
    layout->addLayout(buttons);

    // The default output is set before FormActivate, so a report can run even if no caller
    // replaces it.
    runReport = [this](report::Report& r, OutputMode m) { defaultOutput(r, m); };
    // Called here so that the step, buttons and size are set before the first show; showEvent
    // calls it again on every show.
    FormActivate();
}

TfrmPrint::~TfrmPrint() = default;

QWidget* TfrmPrint::buildStartPage()
{
    auto* page = new QWidget(m_stack);
    page->setObjectName(QStringLiteral("pnlStart"));
    rgTemplates = choiceList(page, templateChoices());
    rgTemplates->setObjectName(QStringLiteral("rgTemplates"));
    // Next stays disabled until a template is clicked; FormActivate disables it again on each
    // activation.
    connect(rgTemplates, &QButtonGroup::buttonClicked, this, [this] { btnNext->setEnabled(true); });
    return page;
}

QWidget* TfrmPrint::buildConfirmPage()
{
    auto* page = new QWidget(m_stack);
    page->setObjectName(QStringLiteral("pnlConfirm"));
    auto* layout = new QVBoxLayout(page);
    auto* choices = new QWidget(page);
    rgOutput = choiceList(choices, outputChoices());
    rgOutput->setObjectName(QStringLiteral("rgOutput"));
    layout->addWidget(choices);
    // A partly used sheet of labels or cards is printed on from this cell on.
    auto* start = new QHBoxLayout;
    lblLabelStart = new QLabel(QStringLiteral("Start bei Etikett Nr."), page);
    lblLabelStart->setObjectName(QStringLiteral("lblLabelStart"));
    seLabelStart = new QSpinBox(page);
    seLabelStart->setObjectName(QStringLiteral("seLabelStart"));
    // This is the widest range; setStep narrows the maximum on each entry to step 3.
    seLabelStart->setRange(1, 99);
    lblLabelStart->setBuddy(seLabelStart);
    start->addWidget(lblLabelStart);
    start->addWidget(seLabelStart);
    start->addStretch(1);
    layout->addLayout(start);
    layout->addStretch(1);
    return page;
}

void TfrmPrint::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    FormActivate();
}

void TfrmPrint::FormActivate()
{
    m_dm.fActiveMask = objectName();
    setStep(Status::Template);
    btnBack->setEnabled(false);
    btnNext->setEnabled(false);
    btnNext->setText(QStringLiteral("weiter "));
    // The dialog shrinks or grows to fit the page that is now shown.
    adjustSize();
}

PrintData::Printout TfrmPrint::printout() const
{
    return Printout(rgTemplates->checkedId());
}

void TfrmPrint::setPrintout(PrintData::Printout p)
{
    // click() rather than setChecked, so buttonClicked fires and Next is enabled just as after a
    // user's click.
    rgTemplates->button(int(p))->click();
}

TfrmPrint::OutputMode TfrmPrint::outputMode() const
{
    return OutputMode(rgOutput->checkedId());
}

void TfrmPrint::setOutputMode(OutputMode m)
{
    rgOutput->button(int(m))->setChecked(true);
}

void TfrmPrint::setStep(Status s)
{
    status = s;
    switch (s) {
    case Status::Template:
        m_stack->setCurrentWidget(pnlStart);
        lblStep->setText(kStep1);
        break;
    case Status::Data:
        showDataPanel();
        lblStep->setText(kStep2);
        break;
    case Status::Confirm: {
        m_stack->setCurrentWidget(pnlConfirm);
        lblStep->setText(kStep3);
        const Printout p = printout();
        const bool labels = p == Printout::Labels || p == Printout::IdCards;
        lblLabelStart->setVisible(labels);
        seLabelStart->setVisible(labels);
        // Simple labels: 40 on a sheet; book-data labels: 21.
        seLabelStart->setMaximum(p != Printout::Labels ? 99 : (skipsDataStep() ? 21 : kLabelsPerPage));
        break;
    }
    }
}

bool TfrmPrint::skipsDataStep() const
{
    // This depends on a database setting as well as the chosen printout, so it is evaluated again
    // on each call.
    return printout() == Printout::Labels && PrintData::usesBookDataLabels(*m_dm.ZConnection1);
}

void TfrmPrint::showDataPanel()
{
    const Printout p = printout();
    m_stack->setCurrentWidget(m_pages->page(p));
    // The statistics page is prepared for today's date each time step 2 shows it.
    if (p == Printout::Statistics) m_pages->prepareStatistics(Clock::today());
    if (p == Printout::Replacement) {
        TSettings settings(m_dm.qrySettings);
        QStringList names;
        // The eight names from settings.fbName(1) to fbName(8) become the replacement page's
        // captions.
        for (int n = 1; n <= 8; ++n)
            names << settings.fbName(n);
        m_pages->setReplacementCaptions(names);
    }
    // The own-reports query is opened only once and stays active on later visits. If opening
    // fails, the error is shown and the page is still displayed.
    if (p == Printout::OwnReports && !qryReports->isActive()) {
        try {
            qryReports->open();
        } catch (const DbError& e) {
            Dialogs::instance().error(e.germanMessage());
        }
    }
}

void TfrmPrint::btnNextClick()
{
    switch (status) {
    case Status::Template:
        btnBack->setEnabled(true);
        // Book-data labels jump straight to step 3 with Print preselected, the same as leaving
        // step 2.
        if (skipsDataStep()) {
            setStep(Status::Confirm);
            setOutputMode(OutputMode::Print);
            btnNext->setText(QStringLiteral("Fertigstellen"));
        } else {
            setStep(Status::Data);
        }
        break;
    case Status::Data:
        setStep(Status::Confirm);
        // The output mode is reset to Print each time step 3 is entered, whatever was chosen there
        // before.
        setOutputMode(OutputMode::Print);
        btnNext->setText(QStringLiteral("Fertigstellen"));
        break;
    case Status::Confirm:
        // The wizard stays here, so the same printout can be output again.
        Print();
        break;
    }
}

void TfrmPrint::btnBackClick()
{
    // From step 3, Back returns to step 2 unless the data step is skipped. From step 2, or from
    // step 3 for book-data labels, it returns to step 1.
    if (status == Status::Confirm && !skipsDataStep()) {
        setStep(Status::Data);
        btnNext->setText(QStringLiteral("Weiter >>"));
        return;
    }
    setStep(Status::Template);
    btnBack->setEnabled(false);
    btnNext->setText(QStringLiteral("weiter "));
}

void TfrmPrint::PrintLabelPage(bool askUser, int startLabel)
{
    // With askUser, a No answer returns before the wizard's selections are changed.
    if (askUser &&
        !Dialogs::instance().ask(QStringLiteral("Es ist aktuell eine exakt auf eine oder mehrere Seiten "
                                                "passende Anzahl Bücher zum Drucken markiert.\n\r"
                                                "Sollen die Etiketten jetzt gedruckt werden?\n\rHinweis: es "
                                                "erfolgt zunächst eine Anzeige als Vorschau, "
                                                "auch dort können Sie ggf. den Druck noch abbrechen.")))
        return;
    setPrintout(Printout::Labels);
    setOutputMode(OutputMode::Preview);
    // The maximum is raised first so that setValue is not clamped: with a maximum of 21 and
    // startLabel 30, the maximum becomes 30.
    seLabelStart->setMaximum(qMax(seLabelStart->maximum(), startLabel));
    seLabelStart->setValue(startLabel);
    // Runs with Labels and Preview whatever step the wizard is on.
    Print();
}

void TfrmPrint::reportPrinted()
{
    printed = true;
}

void TfrmPrint::reportSaved(const QString& path)
{
    SaveReport = true;
    // Stored with the flag so the saved template's path is kept after the designer closes.
    currentRepFilename = path;
}

void TfrmPrint::showException(const QString& message)
{
    // The engine's message is shown with a fixed prefix.
    Dialogs::instance().showMessage(QStringLiteral("Exception-Anzeige: ") + message);
}
