/*
 * Builds and drives the MAB2 import dialog. The user picks a file, a duplicate check and a stamp
 * of five free texts and eight flags, then starts the import. ImportData reads the file, packs the
 * widgets into TMab2Options and runs TMab2Import with a progress callback that handles pending
 * events so "Schließen" can stop it. Afterwards it saves any log into a folder the user picks and
 * shows the counters. Unlike the CSV dialog, nothing here blocks a second run, and the captions of
 * the free fields are reloaded from the database each time the dialog is shown.
 */
#include "import/frmImportMAB2.h"

#include "data/dmTamlo.h"
#include "platform/Dialogs.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Default caption of the doublet counter, and the fallback when the checked id matches no caption.
const QString kDoublets = QStringLiteral("Anzahl Dubletten:");
const QString kDone = QStringLiteral("Import durchgef hrt");

// Pending window messages are handled at most this often (ms) while the
// import runs: often enough to stay responsive, rarely enough not to slow it.
constexpr int kEventInterval = 30;

// Plain named label for the summary grid; only the value labels are also kept as members.
QLabel* summaryLabel(const QString& name, const QString& text, QWidget* parent)
{
    auto* l = new QLabel(text, parent);
    l->setObjectName(name);
    return l;
}

} // namespace

TfrmImportMAB2::TfrmImportMAB2(Tdmtamlo_sql& dm, QWidget* parent) : QDialog(parent), m_dm(dm)
{
    setObjectName(QStringLiteral("frmImportMAB2"));
    setWindowTitle(QStringLiteral("MAB2 Daten importieren"));
    auto* layout = new QVBoxLayout(this);
    buildFileRow(layout);
    auto* middle = new QHBoxLayout;
    middle->addWidget(buildImportType());
    middle->addWidget(buildSummary());
    layout->addLayout(middle);
    layout->addWidget(buildStamp());
    progressBar = new QProgressBar(this);
    progressBar->setObjectName(QStringLiteral("progressBar"));
    progressBar->setRange(0, 100);
    progressBar->setValue(0);
    layout->addWidget(progressBar);
    btnImport = new QPushButton(QStringLiteral("Importieren"), this);
    btnImport->setObjectName(QStringLiteral("btnImport"));
    // Stays off until the name field holds a non-empty name, whether typed or picked.
    btnImport->setEnabled(false);
    btnCancel = new QPushButton(QStringLiteral("Schließen"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    // No auto-default, so Enter in the name field triggers neither button.
    for (QPushButton* b : {btnImport, btnCancel})
        b->setAutoDefault(false);
    connect(btnImport, &QPushButton::clicked, this, &TfrmImportMAB2::btnImportClick);
    connect(btnCancel, &QPushButton::clicked, this, &TfrmImportMAB2::btnCancelClick);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnImport);
    buttons->addWidget(btnCancel);
    layout->addLayout(buttons);
}

TfrmImportMAB2::~TfrmImportMAB2() = default;

void TfrmImportMAB2::buildFileRow(QVBoxLayout* into)
{
    auto* row = new QHBoxLayout;
    auto* caption = new QLabel(QStringLiteral("Importdatei"), this);
    sfneImportFile = new QLineEdit(this);
    sfneImportFile->setObjectName(QStringLiteral("sfneImportFile"));
    caption->setBuddy(sfneImportFile);
    sfneImportFileButton = new QToolButton(this);
    sfneImportFileButton->setObjectName(QStringLiteral("sfneImportFileButton"));
    sfneImportFileButton->setText(QStringLiteral("…"));
    connect(sfneImportFileButton, &QToolButton::clicked, this, &TfrmImportMAB2::sfneImportFileButtonClick);
    // a name typed into the field counts as chosen
    connect(sfneImportFile, &QLineEdit::textChanged, this, [this](const QString& text) {
        // Also kept off while importing; setRunning disables the button itself as well.
        btnImport->setEnabled(!text.trimmed().isEmpty() && !m_importing);
    });
    row->addWidget(caption);
    row->addWidget(sfneImportFile, 1);
    row->addWidget(sfneImportFileButton);
    into->addLayout(row);
}

QWidget* TfrmImportMAB2::buildImportType()
{
    auto* box = new QGroupBox(QStringLiteral("Dublettenprüfung"), this);
    rgImportType = box;
    box->setObjectName(QStringLiteral("rgImportType"));
    auto* l = new QVBoxLayout(box);
    rgImportTypeGroup = new QButtonGroup(box);
    rgImportTypeGroup->setObjectName(QStringLiteral("rgImportTypeGroup"));
    // Ids 0 to 3 follow this order and options() casts them straight to Mab2DuplicateCheck; id 0
    // means no check.
    const QStringList items{QStringLiteral("keine (alles ungeprüft importieren)"),
                            QStringLiteral("ISBN-Dubletten importieren und markieren"),
                            QStringLiteral("ISBN-Dubletten mit Import-Daten aktualisieren"),
                            QStringLiteral("ISBN-Dubletten übergehen")};
    for (int i = 0; i < items.size(); ++i) {
        auto* rb = new QRadioButton(items[i], box);
        rb->setObjectName(QStringLiteral("rgImportType%1").arg(i));
        rb->setChecked(i == 0);
        rgImportTypeGroup->addButton(rb, i);
        l->addWidget(rb);
    }
    connect(rgImportTypeGroup, &QButtonGroup::idClicked, this, [this] { rgImportTypeClick(); });
    return box;
}

QWidget* TfrmImportMAB2::buildStamp()
{
    auto* box = new QGroupBox(QStringLiteral("Importdaten markieren"), this);
    gbStamp = box;
    box->setObjectName(QStringLiteral("gbStamp"));
    auto* row = new QHBoxLayout(box);
    auto* texts = new QFormLayout;
    // Five free-text rows; the labels get their captions in FormActivate.
    for (int i = 0; i < 5; ++i) {
        auto* label = new QLabel(box);
        label->setObjectName(QStringLiteral("lblFT%1").arg(i + 1));
        auto* edit = new QLineEdit(box);
        edit->setObjectName(QStringLiteral("ft%1Edit").arg(i + 1));
        label->setBuddy(edit);
        texts->addRow(label, edit);
        lblFT << label;
        ftEdit << edit;
    }
    auto* flags = new QGridLayout;
    for (int i = 0; i < 8; ++i) {
        auto* check = new QCheckBox(box);
        check->setObjectName(QStringLiteral("cb%1").arg(i + 1));
        // Eight flags in two columns of four: i % 4 gives the row and i / 4 the column, so
        // cb1..cb4 fill the first column. Example: i = 5 goes to row 1, column 1.
        flags->addWidget(check, i % 4, i / 4);
        cb << check;
    }
    // Row 4 stretches, so the four flag rows stay at the top.
    flags->setRowStretch(4, 1);
    row->addLayout(texts, 1);
    row->addLayout(flags);
    return box;
}

QWidget* TfrmImportMAB2::buildSummary()
{
    auto* box = new QGroupBox(QStringLiteral("Zusammenfassung"), this);
    box->setObjectName(QStringLiteral("gbSummary"));
    auto* grid = new QGridLayout(box);
    lblDoublets = summaryLabel(QStringLiteral("lblDoublets"), kDoublets, box);
    lblTitlesCount = summaryLabel(QStringLiteral("lblTitlesCount"), QStringLiteral("0"), box);
    lblDoubletsCount = summaryLabel(QStringLiteral("lblDoubletsCount"), QStringLiteral("--"), box);
    lblCheckedCount = summaryLabel(QStringLiteral("lblCheckedCount"), QStringLiteral("0"), box);
    lblUpdateCount = summaryLabel(QStringLiteral("lblUpdateCount"), QStringLiteral("0"), box);
    const QList<QPair<QLabel*, QLabel*>> rows{
        {new QLabel(QStringLiteral("Anzahl Titel:"), box), lblTitlesCount},
        {lblDoublets, lblDoubletsCount},
        {new QLabel(QStringLiteral("Markierte Dubletten:"), box), lblCheckedCount},
        {new QLabel(QStringLiteral("Aktualisierte Titel:"), box), lblUpdateCount}};
    for (int i = 0; i < rows.size(); ++i) {
        grid->addWidget(rows[i].first, i, 0);
        grid->addWidget(rows[i].second, i, 1, Qt::AlignRight);
    }
    // The row after the last pair stretches, so the counters stay at the top.
    grid->setRowStretch(int(rows.size()), 1);
    return box;
}

void TfrmImportMAB2::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    FormActivate();
}

void TfrmImportMAB2::FormActivate()
{
    m_dm.fActiveMask = objectName();
    // The settings window lets the library name its free fields.
    const QStringList names = Mab2::freeFieldNames(*m_dm.ZConnection1);
    // names.value gives an empty string for a missing position, so a short list leaves captions
    // blank. Positions 0 to 4 name the free texts and 5 to 12 the flags.
    for (int i = 0; i < 5; ++i)
        lblFT[i]->setText(names.value(i));
    for (int i = 0; i < 8; ++i)
        cb[i]->setText(names.value(5 + i));
}

void TfrmImportMAB2::sfneImportFileButtonClick()
{
    const QString start = QFileInfo(sfneImportFile->text()).absolutePath();
    const QString file =
        Dialogs::instance().openFileName(QStringLiteral("Importdatei"), start,
                                         QStringLiteral("MAB2-Dateien|*.mab;*.mab2;*.txt|Alle Dateien|*.*"));
    if (!file.isEmpty()) sfneImportFileAfterDialog(file);
}

void TfrmImportMAB2::sfneImportFileAfterDialog(const QString& fileName)
{
    sfneImportFile->setText(fileName);
    // Does not look at m_importing; while an import runs, the picker button is disabled anyway.
    btnImport->setEnabled(!fileName.isEmpty());
}

void TfrmImportMAB2::rgImportTypeClick()
{
    const int index = rgImportTypeGroup->checkedId();
    // No check shows "--" and any other check starts the counter at 0. captions.value falls back
    // to kDoublets when the group has nothing checked (-1).
    lblDoubletsCount->setText(index == 0 ? QStringLiteral("--") : QStringLiteral("0"));
    static const QStringList captions{kDoublets, QStringLiteral("Anzahl markierter Doubletten"),
                                      QStringLiteral("Anzahl aktualisierter Titel"),
                                      QStringLiteral("Anzahl ignorierter Titel")};
    lblDoublets->setText(captions.value(index, kDoublets));
}

void TfrmImportMAB2::btnImportClick()
{
    // Rechecks the conditions instead of relying on the button state.
    if (m_importing || sfneImportFile->text().trimmed().isEmpty()) return;
    ImportData();
}

void TfrmImportMAB2::btnCancelClick()
{
    if (m_importing) {
        // the running import stops between two records, then the window closes
        cancel = true;
        return;
    }
    // Not importing: closes through QDialog::reject, since reject here leads back to this handler.
    QDialog::reject();
}

// Escape and the window's close button also land here, so during an import they only request a
// stop.
void TfrmImportMAB2::reject()
{
    btnCancelClick();
}

TMab2Options TfrmImportMAB2::options() const
{
    TMab2Options o;
    // -1 (nothing checked) is clamped to 0, the no-check setting.
    o.check = Mab2DuplicateCheck(qMax(0, rgImportTypeGroup->checkedId()));
    for (int i = 0; i < 5; ++i)
        o.stamp.freeTexts[std::size_t(i)] = ftEdit[i]->text();
    for (int i = 0; i < 8; ++i)
        o.stamp.flags[std::size_t(i)] = cb[i]->isChecked();
    // An empty country code in the data module falls back to "DE".
    o.countryCode = m_dm.fCountryCode.isEmpty() ? QStringLiteral("DE") : m_dm.fCountryCode;
    o.userId = m_dm.session.userId;
    o.mandant = m_dm.fMandant;
    return o;
}

void TfrmImportMAB2::setRunning(bool running)
{
    m_importing = running;
    // The import button is disabled too, so no second run starts during one; on false it is
    // enabled again without checking the name field.
    for (QWidget* w : {static_cast<QWidget*>(sfneImportFile), static_cast<QWidget*>(sfneImportFileButton),
                       rgImportType, gbStamp, static_cast<QWidget*>(btnImport)})
        w->setEnabled(!running);
    if (running)
        QApplication::setOverrideCursor(Qt::BusyCursor);
    else
        QApplication::restoreOverrideCursor();
}

void TfrmImportMAB2::ImportData()
{
    const QString file = sfneImportFile->text().trimmed();
    const std::optional<QStringList> lines = Mab2::readFile(file);
    // An unreadable file is reported and nothing else changes.
    if (!lines) {
        Dialogs::instance().error(QStringLiteral("Die Importdatei %1 kann nicht gelesen werden.").arg(file));
        return;
    }
    // The range is the number of lines, at least 1, so an empty result still gives a valid bar.
    progressBar->setRange(0, qMax(1, int(lines->size())));
    progressBar->setValue(0);
    cancel = false;
    TMab2Import import(*m_dm.ZConnection1, options());
    QElapsedTimer events;
    events.start();
    // the window stays responsive; "Schließen" sets cancel
    const auto progress = [&](int done) {
        progressBar->setValue(done);
        if (events.elapsed() >= kEventInterval) {
            QApplication::processEvents();
            events.restart();
        }
        return !cancel;
    };
    QString failure;
    setRunning(true);
    // A DbError is kept and shown after the widgets are enabled again. Any other exception
    // restores the widgets and the cursor, then propagates.
    try {
        import.ImportData(*lines, progress);
    } catch (const DbError& e) {
        failure = e.germanMessage();
    } catch (...) {
        setRunning(false);
        throw;
    }
    setRunning(false);
    m_counters = import.counters();
    // Asks for a folder and saves the log only if the import wrote something to it; this also
    // happens after a cancel or a failure.
    if (!import.slProtokoll().isEmpty()) saveLog(import.slProtokoll(), file);
    showCounters();
    if (!failure.isEmpty()) Dialogs::instance().error(failure);
    progressBar->setValue(0);
    // After a cancel the counters are already shown and any log saved; the dialog then closes
    // without the done message.
    if (cancel) {
        QDialog::reject();
        return;
    }
    // The done message appears only when there was neither a failure nor a cancel.
    if (failure.isEmpty()) Dialogs::instance().showMessage(kDone);
}

// The folder prompt starts at the import file's folder. Mab2::logFolder derives the target folder
// from that choice and the import file, and an empty result from Mab2::saveLog is reported, naming
// the log file in that folder.
void TfrmImportMAB2::saveLog(const QStringList& lines, const QString& importFile)
{
    const QString chosen =
        Dialogs::instance().folderName(QStringLiteral("Protokoll"), QFileInfo(importFile).absolutePath());
    const QString folder = Mab2::logFolder(chosen, importFile);
    if (Mab2::saveLog(lines, folder).isEmpty())
        Dialogs::instance().error(QStringLiteral("Das Protokoll %1 kann nicht gespeichert werden.")
                                      .arg(QDir(folder).filePath(Mab2::kLogFileName)));
}

// Copies the four counters of the last run into the summary, replacing the "--" or 0 set by
// rgImportTypeClick.
void TfrmImportMAB2::showCounters()
{
    lblTitlesCount->setText(QString::number(m_counters.anzTitel));
    lblDoubletsCount->setText(QString::number(m_counters.anzDubletten));
    lblCheckedCount->setText(QString::number(m_counters.anzMarkiert));
    lblUpdateCount->setText(QString::number(m_counters.anzUpdate));
}
