/*
 * Runs an Antolin or Lepion list import in a dialog. The list comes from a download or from a file
 * the user picks; it is read into the database and matched against the stock. A step list on the
 * left marks the current stage in bold, a progress box shows the row counts, and a result page
 * follows. btnContinueClick gets the file through listFile, reads its lines into slImport and
 * calls Import, which drives a ReadProgramme::TReadProgrammeRun whose callbacks report progress
 * and poll the cancel flag. Because progress handling calls processEvents, m_running blocks
 * re-entry, and "beenden" can set cancel while a run is going. TfrmAntolin and TfrmLepion only fix
 * the kind.
 */
#include "catalogue/fReadProgramme.h"

#include "admin/frmDownload.h"
#include "admin/updates.h"
#include "catalogue/readprogramme.h"
#include "data/dmTamlo.h"
#include "platform/Dataset.h"
#include "platform/DbError.h"
#include "platform/Dialogs.h"
#include "platform/Paths.h"
#include "platform/Shell.h"

#include <QApplication>
#include <QCheckBox>
#include <QFileInfo>
#include <QFontMetrics>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

using ReadProgramme::Kind;

namespace {

// Pending window messages are handled at most this often (ms) while a stage
// runs: the window stays responsive and the run is not slowed.
constexpr int kPaintInterval = 40;

// Sets the object name and returns the same widget, so creating and naming a widget fit into one
// expression.
template <class T> T* named(T* w, const char* name)
{
    w->setObjectName(QLatin1String(name));
    return w;
}

// The system's texts keep their Windows line breaks; a label breaks at "\n".
QString shown(QString text)
{
    // Takes the text by value, so replace changes only the copy that is returned.
    return text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
}

} // namespace

// Names the dialog "frm" plus the programme name; FormActivate later stores that object name in
// the data module. Page 0 is the start page and page 1 is the result page, the indices used by
// setCurrentIndex elsewhere. pcPages is created before the pages because they use it as their
// parent.
TfrmReadProgramme::TfrmReadProgramme(Tdmtamlo_sql& dm, Kind kind, QWidget* parent)
    : QDialog(parent), m_dm(dm), m_kind(kind), m_name(ReadProgramme::programmeName(kind))
{
    setObjectName(QStringLiteral("frm") + m_name);
    setWindowTitle(m_name + QStringLiteral("-Abgleich"));
    auto* layout = new QVBoxLayout(this);
    auto* middle = new QHBoxLayout;
    middle->addWidget(buildSteps());
    pcPages = named(new QStackedWidget(this), "pcPages");
    pcPages->addWidget(buildStartPage());
    pcPages->addWidget(buildResultPage());
    middle->addWidget(pcPages, 1);
    layout->addLayout(middle, 1);
    btnContinue = named(new QPushButton(QStringLiteral("Start"), this), "btnContinue");
    btnCancel = named(new QPushButton(QStringLiteral("beenden"), this), "btnCancel");
    // Neither button becomes the default when it gets the focus, so Enter in the file name field
    // does not start or end anything.
    for (QPushButton* b : {btnContinue, btnCancel})
        b->setAutoDefault(false);
    connect(btnContinue, &QPushButton::clicked, this, &TfrmReadProgramme::btnContinueClick);
    connect(btnCancel, &QPushButton::clicked, this, &TfrmReadProgramme::btnCancelClick);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnContinue);
    buttons->addWidget(btnCancel);
    layout->addLayout(buttons);
}

TfrmReadProgramme::~TfrmReadProgramme() = default;

QWidget* TfrmReadProgramme::buildSteps()
{
    auto* panel = named(new QWidget(this), "pnlSteps");
    auto* l = new QVBoxLayout(panel);
    lblStepDownload =
        named(new QLabel(QStringLiteral("Download der %1-Daten").arg(m_name), panel), "lblStepDownload");
    lblStepRead = named(new QLabel(QStringLiteral("Einlesen der Daten"), panel), "lblStepRead");
    lblStepMatch = named(new QLabel(QStringLiteral("Abgleich mit Buchbestand"), panel), "lblStepMatch");
    lblStepResult = named(new QLabel(QStringLiteral("Ergebnis des Abgleichs"), panel), "lblStepResult");
    for (QLabel* step : {lblStepDownload, lblStepRead, lblStepMatch, lblStepResult}) {
        // room for the text in bold, which the current stage is shown in
        QFont bold = step->font();
        bold.setBold(true);
        // Four pixels of room beyond the bold text width.
        step->setMinimumWidth(QFontMetrics(bold).horizontalAdvance(step->text()) + 4);
        l->addWidget(step);
    }
    l->addStretch();
    return panel;
}

QWidget* TfrmReadProgramme::buildStartPage()
{
    auto* page = named(new QWidget(pcPages), "tsStart");
    auto* l = new QVBoxLayout(page);
    const QString explanation =
        QStringLiteral("Sie können nun automatisch im Internet nach neuen Daten von %1")
            .arg(m_kind == Kind::Antolin ? QStringLiteral("Antolin \r\n") : QStringLiteral("Lepion\r\n")) +
        QStringLiteral("suchen lassen oder eine bereits heruntergeladene Datei auswählen.\r\n\r\n"
                       "Um eine bereits heruntergeladene Datei zu verwenden, entfernen Sie das \r\n"
                       "Häkchen bei \"Daten automatisch im Internet beziehen\" und wählen dann \r\n"
                       "in der Eingabezeile darunter Ihre Datei aus.");
    l->addWidget(named(new QLabel(shown(explanation), page), "lblExplanation"));
    auto* group = named(new QGroupBox(QStringLiteral("%1 Daten abrufen").arg(m_name), page), "gbDownload");
    auto* g = new QVBoxLayout(group);
    lblFilename =
        named(new QLabel(shown(QStringLiteral("Geben Sie hier den Dateinamen ein oder klicken Sie auf "
                                              "das \r\nSeiten-Symbol um die Datei zu suchen.")),
                         group),
              "lblFilename");
    g->addWidget(lblFilename);
    auto* fileRow = new QHBoxLayout;
    sFilenameEdit1 = named(new QLineEdit(group), "sFilenameEdit1");
    lblFilename->setBuddy(sFilenameEdit1);
    sFilenameEdit1Button = named(new QToolButton(group), "sFilenameEdit1Button");
    sFilenameEdit1Button->setText(QStringLiteral("…"));
    connect(sFilenameEdit1Button, &QToolButton::clicked, this, &TfrmReadProgramme::sFilenameEdit1ButtonClick);
    fileRow->addWidget(sFilenameEdit1, 1);
    fileRow->addWidget(sFilenameEdit1Button);
    g->addLayout(fileRow);
    cbInternet =
        named(new QCheckBox(QStringLiteral("Daten automatisch im Internet beziehen"), group), "cbInternet");
    // Downloading is the default; SetFilenameEdit_Enabled then disables the file name controls
    // when the dialog is shown.
    cbInternet->setChecked(true);
    g->addWidget(cbInternet);
    l->addWidget(group);
    cbUseReadersAge =
        named(new QCheckBox(QStringLiteral("%1-Lesealter als Lesealter verwenden").arg(m_name), page),
              "cbUseReadersAge");
    l->addWidget(cbUseReadersAge);
    for (QCheckBox* cb : {cbInternet, cbUseReadersAge})
        connect(cb, &QCheckBox::clicked, this, &TfrmReadProgramme::SetFilenameEdit_Enabled);
    l->addWidget(buildProgress(page));
    l->addStretch();
    return page;
}

// The progress box lives on the start page. showStage resets its labels and bar for each stage,
// and showProgress updates them.
QWidget* TfrmReadProgramme::buildProgress(QWidget* parent)
{
    auto* box = named(new QWidget(parent), "pnlProgress");
    auto* l = new QVBoxLayout(box);
    l->setContentsMargins(0, 0, 0, 0);
    lblStep = named(new QLabel(QStringLiteral("Vorgang: "), box), "lblStep");
    l->addWidget(lblStep);
    ProgressBar1 = named(new QProgressBar(box), "ProgressBar1");
    ProgressBar1->setRange(0, 100);
    ProgressBar1->setValue(0);
    l->addWidget(ProgressBar1);
    auto* counters = new QHBoxLayout;
    lblRow = named(new QLabel(QStringLiteral("0"), box), "lblRow");
    lblRowCount = named(new QLabel(QStringLiteral("0"), box), "lblRowCount");
    lblRemaining = named(new QLabel(QStringLiteral("00:00"), box), "lblRemaining");
    counters->addWidget(new QLabel(QStringLiteral("verarbeite Zeile"), box));
    counters->addWidget(lblRow);
    counters->addWidget(new QLabel(QStringLiteral("von"), box));
    counters->addWidget(lblRowCount);
    counters->addStretch();
    counters->addWidget(new QLabel(QStringLiteral("verbleibende Zeit"), box));
    counters->addWidget(lblRemaining);
    l->addLayout(counters);
    return box;
}

QWidget* TfrmReadProgramme::buildResultPage()
{
    auto* page = named(new QWidget(pcPages), "tsResult");
    auto* l = new QVBoxLayout(page);
    l->addWidget(new QLabel(QStringLiteral("Sie haben die folgenden Aktualisierungen vorgenommen:"), page));
    auto* form = new QFormLayout;
    lblTotal = named(new QLabel(QStringLiteral("0"), page), "lblTotal");
    lblBefore = named(new QLabel(QStringLiteral("0"), page), "lblBefore");
    lblAfter = named(new QLabel(QStringLiteral("0"), page), "lblAfter");
    form->addRow(QStringLiteral("Ihr Gesamt - Buchbestand"), lblTotal);
    form->addRow(QStringLiteral("%1 - Buchbestand vorher").arg(m_name), lblBefore);
    form->addRow(QStringLiteral("%1 - Buchbestand nachher").arg(m_name), lblAfter);
    l->addLayout(form);
    l->addStretch();
    return page;
}

// Each time the dialog is shown, it is reset through FormActivate.
void TfrmReadProgramme::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    FormActivate();
}

// Does nothing while an import runs, because processEvents during a run can deliver show events.
// Otherwise it returns to the start page with the download stage marked, cancel cleared and Start
// enabled.
void TfrmReadProgramme::FormActivate()
{
    if (m_running) return;
    lblStep->setText(QStringLiteral("Daten von %1 herunterladen").arg(m_name.toUpper()));
    cancel = false;
    pcPages->setCurrentIndex(0);
    SetFilenameEdit_Enabled();
    setStage(lblStepDownload);
    btnContinue->setEnabled(true);
    m_dm.fActiveMask = objectName();
}

void TfrmReadProgramme::SetFilenameEdit_Enabled()
{
    // The own-file controls are enabled only when downloading is switched off.
    const bool ownFile = !cbInternet->isChecked();
    for (QWidget* w : {static_cast<QWidget*>(sFilenameEdit1), static_cast<QWidget*>(sFilenameEdit1Button),
                       static_cast<QWidget*>(lblFilename)})
        w->setEnabled(ownFile);
}

void TfrmReadProgramme::sFilenameEdit1ButtonClick()
{
    const QString file = Dialogs::instance().openFileName(
        QStringLiteral("%1-Datei auswählen").arg(m_name), QFileInfo(sFilenameEdit1->text()).absolutePath(),
        QStringLiteral("CSV-Dateien (*.csv);;Alle Dateien (*)"));
    // A cancelled file dialog returns an empty name and leaves the field unchanged.
    if (!file.isEmpty()) sFilenameEdit1->setText(file);
}

void TfrmReadProgramme::setStage(QLabel* current)
{
    for (QLabel* step : {lblStepDownload, lblStepRead, lblStepMatch, lblStepResult}) {
        QFont f = step->font();
        f.setBold(step == current);
        step->setFont(f);
    }
}

// Returns the path of the list to read, or nullopt after showing a message. With downloading on,
// the file goes into the downloads folder under the kind's file name, and Lepion needs a
// configured URL. Otherwise the typed name is made absolute. Both branches end in the same isFile
// check.
std::optional<QString> TfrmReadProgramme::listFile()
{
    QString path;
    if (cbInternet->isChecked()) {
        const QString name = m_kind == Kind::Antolin ? Updates::kDefaultListFile : Updates::kLepionListFile;
        path = Updates::downloadsFolder() + name;
        const QString url = m_kind == Kind::Lepion ? Updates::lepionListUrl() : QString();
        bool arrived = false;
        // Without a configured Lepion server there is nothing to fetch.
        if (m_kind == Kind::Antolin || !url.isEmpty()) {
            TfrmDownload download(m_dm, this);
            download.Antolin = true;
            download.URL = url;
            download.Filename = name;
            Dialogs::instance().execModal(&download);
            arrived = download.downloaded();
            // The file actually downloaded replaces the preset path.
            if (arrived) path = download.downloadedFile();
        }
        // A failed download never falls back on an older list lying there.
        if (!arrived) {
            Dialogs::instance().showMessage(QStringLiteral("Die Datei %1 wurde nicht gefunden.").arg(path));
            return std::nullopt;
        }
    } else {
        const QString typed = sFilenameEdit1->text().trimmed();
        // An empty entry stays empty, then fails the isFile check below and shows an empty name in
        // the message.
        path = typed.isEmpty() ? typed : QFileInfo(typed).absoluteFilePath();
    }
    if (!QFileInfo(path).isFile()) {
        Dialogs::instance().showMessage(QStringLiteral("Die Datei %1 wurde nicht gefunden.").arg(path));
        return std::nullopt;
    }
    return path;
}

// Start proceeds only when a file is found and can be read. The lines stay in slImport until
// showResult clears them, and Start is disabled before Import so a second click cannot start
// another run.
void TfrmReadProgramme::btnContinueClick()
{
    if (m_running || !btnContinue->isEnabled()) return;
    const std::optional<QString> file = listFile();
    if (!file) return;
    const std::optional<QStringList> lines = ReadProgramme::readListFile(*file);
    if (!lines) {
        Dialogs::instance().showMessage(QStringLiteral("Die Datei %1 kann nicht gelesen werden.").arg(*file));
        return;
    }
    slImport = *lines;
    cancel = false;
    btnContinue->setEnabled(false);
    Import();
}

// The maximum is at least 1: a total of 0, as in the index stage, would otherwise make the bar
// show a busy indicator instead of an empty bar. The timer restarts so that the throttle in
// showProgress counts from this stage.
void TfrmReadProgramme::showStage(const QString& step, int total)
{
    lblStep->setText(step);
    ProgressBar1->setRange(0, qMax(total, 1));
    ProgressBar1->setValue(0);
    lblRow->setText(QStringLiteral("0"));
    lblRowCount->setText(QString::number(total));
    lblRemaining->setText(QStringLiteral("00:00"));
    m_lastPaint.start();
    QApplication::processEvents();
}

void TfrmReadProgramme::showProgress(int done, int total, const QString& remaining)
{
    // Skips updates that come within kPaintInterval of the last paint, except the final one (done
    // >= total), so the bar always ends full. For example, 500 of 1000 after 25 ms is skipped,
    // while 1000 of 1000 is always shown.
    if (m_lastPaint.isValid() && m_lastPaint.elapsed() < kPaintInterval && done < total) return;
    // Clamped, because done can exceed the range set for the stage.
    ProgressBar1->setValue(qMin(done, ProgressBar1->maximum()));
    lblRow->setText(QString::number(done));
    lblRemaining->setText(remaining);
    m_lastPaint.start();
    // "beenden" is seen here
    QApplication::processEvents();
}

// Sets up the run with the connection, the kind, the readers'-age choice, the user and the common
// documents folder. Its cancelled callback returns the flag that btnCancelClick sets. The Antolin
// or Lepion query is closed during the run and reopened only if it was open before. The marked
// count is taken before and after the run for the result page.
void TfrmReadProgramme::Import()
{
    using Run = ReadProgramme::TReadProgrammeRun;
    Run run(*m_dm.ZConnection1, m_kind);
    run.useReadersAge = cbUseReadersAge->isChecked();
    run.userId = m_dm.session.userId;
    run.folder = Paths::commonDocuments();
    run.cancelled = [this] { return cancel; };
    // Local flag so that only the first Matching callback switches the step list and resets the
    // bar to the match total; later callbacks only move the progress.
    bool matching = false;
    // Captures the local flag by reference, which works because the run and its callbacks end with
    // this function.
    run.onProgress = [this, &matching](Run::Stage stage, int done, int total, const QString& remaining) {
        if (stage == Run::Stage::Matching && !matching) {
            matching = true;
            setStage(lblStepMatch);
            showStage(QStringLiteral("Vorgang: Daten mit Bestand abgleichen"), total);
        }
        showProgress(done, total, remaining);
    };
    Dataset* list = m_kind == Kind::Antolin ? m_dm.qryAntolin : m_dm.qryLepion;
    const bool listWasOpen = list && list->isActive();
    m_running = true;
    try {
        fVorher = run.countMarked();
        setStage(lblStepRead);
        showStage(QStringLiteral("Vorgang: Daten in %1-Tabelle einlesen").arg(m_name.toUpper()),
                  int(slImport.size()));
        if (list) list->close();
        // Matching runs only when the import succeeds and was not cancelled.
        if (run.importList(slImport) && !cancel) {
            // the list is read into the search maps before the first medium
            showStage(QStringLiteral("Vorgang: Tabellen-Suchindex aufbauen"), 0);
            run.matchStock();
        }
    } catch (const DbError& e) {
        Dialogs::instance().error(e.germanMessage());
    }
    if (list && listWasOpen) list->open();
    // A non-empty result is the protocol's path, which is opened with the system's handler.
    const QString protocol = run.saveProtocol();
    if (!protocol.isEmpty()) Shell::open(protocol);
    fJetzt = run.countMarked();
    showResult(run.countMedia());
    // Cleared last, so FormActivate and btnContinueClick stay blocked until the result is shown.
    m_running = false;
}

void TfrmReadProgramme::showResult(int total)
{
    lblTotal->setText(QString::number(total));
    lblBefore->setText(QString::number(fVorher));
    lblAfter->setText(QString::number(fJetzt));
    slImport.clear();
    setStage(lblStepResult);
    pcPages->setCurrentIndex(1);
    // After a result, Start is enabled again only for Lepion.
    btnContinue->setEnabled(m_kind == Kind::Lepion);
}

void TfrmReadProgramme::btnCancelClick()
{
    // During a run this is reached through processEvents, and the run sees the flag through its
    // cancelled callback.
    cancel = true;
    pcPages->setCurrentIndex(0);
    done(QDialog::Rejected);
}

// Escape and closing the window take the same path as "beenden", so a running import also sees
// cancel.
void TfrmReadProgramme::reject()
{
    btnCancelClick();
}

TfrmAntolin::TfrmAntolin(Tdmtamlo_sql& dm, QWidget* parent) : TfrmReadProgramme(dm, Kind::Antolin, parent) {}

TfrmLepion::TfrmLepion(Tdmtamlo_sql& dm, QWidget* parent) : TfrmReadProgramme(dm, Kind::Lepion, parent) {}
