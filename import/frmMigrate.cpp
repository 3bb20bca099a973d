/*
 * Builds the migration window and runs one migration from it. The folder line (on Enter) and its
 * picker both lead to FormShow, which checks the old data and enables "Daten übertragen" only when
 * data were found; the first show runs that check once. btnMigrateClick creates a
 * Migrate::Migration on its own stack frame, connects the migration's three step signals to the
 * label and progress-bar handlers, and runs it on the GUI thread, so those handlers call
 * processEvents to keep the window painted. The step labels are kept in m_stepLabels under the
 * integer value of their step.
 */
#include "import/frmMigrate.h"

#include "data/dmTamlo.h"
#include "platform/Dialogs.h"

#include <QApplication>
#include <QDir>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

using Migrate::Step;

namespace {

// The order here is the order of the labels: the first five fill the left column from top to
// bottom, the other five the right column.
const Step kSteps[] = {Step::Prepare, Step::Authors, Step::Publishers, Step::Readers,  Step::Mediatypes,
                       Step::Media,   Step::Images,  Step::Protocol,   Step::Settings, Step::Finish};

// The window shows line breaks, not the carriage returns of the texts.
QString shown(const QString& text)
{
    // Removing every carriage return turns each "\r\n" pair into a single line break for the
    // label.
    return QString(text).remove(QLatin1Char('\r'));
}

} // namespace

TfrmMigrate::TfrmMigrate(Tdmtamlo_sql& dm, QWidget* parent) : QDialog(parent), m_dm(dm)
{
    setObjectName(QStringLiteral("frmMigrate"));
    setWindowTitle(QStringLiteral("Datenmigration aus Tamlo-Version 2.9"));

    lblInfo = new QLabel(this);
    lblInfo->setObjectName(QStringLiteral("lblInfo"));
    lblInfo->setWordWrap(true);
    // The field starts at the default folder, shown with the platform's separators; folder()
    // converts it back and trims it.
    edOldFolder = new QLineEdit(QDir::toNativeSeparators(Migrate::defaultFolder()), this);
    edOldFolder->setObjectName(QStringLiteral("edOldFolder"));
    btnSelectFolder = new QPushButton(QStringLiteral("..."), this);
    btnSelectFolder->setObjectName(QStringLiteral("btnSelectFolder"));
    connect(btnSelectFolder, &QPushButton::clicked, this, &TfrmMigrate::btnSelectFolderClick);
    // Not on editingFinished: that also comes while the window is being destroyed.
    connect(edOldFolder, &QLineEdit::returnPressed, this, &TfrmMigrate::FormShow);
    auto* folderRow = new QHBoxLayout;
    folderRow->addWidget(new QLabel(QStringLiteral("Ordner der Daten von Tamlo 2.9:"), this));
    folderRow->addWidget(edOldFolder, 1);
    folderRow->addWidget(btnSelectFolder);

    gbTable = new QGroupBox(QStringLiteral("Aktuelle Tabelle: "), this);
    gbTable->setObjectName(QStringLiteral("gbTable"));
    auto* steps = new QGridLayout(gbTable);
    int row = 0;
    for (const Step step : kSteps) {
        auto* label = new QLabel(Migrate::stepName(step), gbTable);
        // The object name carries the integer value of the step, the same key m_stepLabels uses.
        label->setObjectName(QStringLiteral("lblStep") + QString::number(int(step)));
        m_stepLabels.insert(int(step), label);
        // two columns, read from top to bottom
        steps->addWidget(label, row % 5, row / 5);
        ++row;
    }
    pbTable = new QProgressBar(gbTable);
    pbTable->setObjectName(QStringLiteral("pbTable"));
    pbTable->setValue(0);
    // Row 5 lies below the five rows of labels, and the bar spans both columns.
    steps->addWidget(pbTable, 5, 0, 1, 2);

    btnMigrate = new QPushButton(QStringLiteral("Daten übertragen"), this);
    btnMigrate->setObjectName(QStringLiteral("btnMigrate"));
    btnClose = new QPushButton(QStringLiteral("Schließen"), this);
    btnClose->setObjectName(QStringLiteral("btnClose"));
    // Without auto-default, a focused button does not become the dialog's default button, so Enter
    // in the folder line reaches returnPressed and re-checks the folder instead of pressing a
    // button.
    for (QPushButton* b : {btnSelectFolder, btnMigrate, btnClose})
        b->setAutoDefault(false);
    connect(btnMigrate, &QPushButton::clicked, this, &TfrmMigrate::btnMigrateClick);
    connect(btnClose, &QPushButton::clicked, this, &QDialog::accept);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(btnMigrate);
    buttons->addStretch();
    buttons->addWidget(btnClose);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(lblInfo);
    layout->addLayout(folderRow);
    layout->addWidget(gbTable);
    layout->addLayout(buttons);
    setMinimumWidth(560);
}

QString TfrmMigrate::folder() const
{
    return QDir::fromNativeSeparators(edOldFolder->text().trimmed());
}

void TfrmMigrate::setFolder(const QString& folder)
{
    edOldFolder->setText(QDir::toNativeSeparators(folder));
}

void TfrmMigrate::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Only the first show checks the folder; a later show keeps the result of the last check.
    if (m_shown) return;
    m_shown = true;
    FormShow();
}

void TfrmMigrate::FormShow()
{
    // The result is stored in m_check, which lastCheck() returns and the problem report below
    // reads.
    m_check = Migrate::checkOldData(folder());
    if (!m_check.found) {
        // The check's own error is shown first. The label then switches to the not-found text, and
        // the transfer stays off until a folder with data has been checked.
        Dialogs::instance().showMessage(m_check.error);
        lblInfo->setText(shown(Migrate::notFoundText()));
        btnMigrate->setEnabled(false);
        return;
    }
    lblInfo->setText(shown(Migrate::foundText()));
    btnMigrate->setEnabled(true);
    // Problems are reported only when data were found, and the transfer stays enabled despite
    // them.
    Migrate::reportProblems(m_check);
}

void TfrmMigrate::btnSelectFolderClick()
{
    const QString chosen =
        Dialogs::instance().folderName(QStringLiteral("Ordner der Daten von Tamlo 2.9"), folder());
    // An empty name means the picker was cancelled, so the folder and the last check stay as they
    // were.
    if (chosen.isEmpty()) return;
    setFolder(chosen);
    FormShow();
}

void TfrmMigrate::btnMigrateClick()
{
    // Both buttons stay off while the run processes events, so neither a second run nor closing
    // can begin in the middle of one.
    btnMigrate->setEnabled(false);
    btnClose->setEnabled(false);
    // Labels from a previous run lose their bold font and their " fertig!" suffix before the new
    // run begins.
    for (const Step step : kSteps) {
        setBold(m_stepLabels.value(int(step)), false);
        m_stepLabels.value(int(step))->setText(Migrate::stepName(step));
    }
    // The migration lives only for this call. Its signals are connected within the same thread, so
    // each handler runs inside run().
    Migrate::Migration migration(m_dm, folder());
    connect(&migration, &Migrate::Migration::stepStarted, this, &TfrmMigrate::stepStarted);
    connect(&migration, &Migrate::Migration::rowDone, this, &TfrmMigrate::rowDone);
    connect(&migration, &Migrate::Migration::stepFinished, this, &TfrmMigrate::stepFinished);
    try {
        // When run() returns false, the transfer is enabled again for another try; after success
        // it stays disabled. A std::exception shows its text and also leaves the transfer
        // disabled.
        if (!migration.run()) btnMigrate->setEnabled(true);
    } catch (const std::exception& e) {
        Dialogs::instance().error(QString::fromUtf8(e.what()));
    }
    // Reached after success, after failure and after a caught std::exception, so the window can be
    // closed in each of these cases.
    btnClose->setEnabled(true);
}

void TfrmMigrate::setBold(QLabel* label, bool bold)
{
    QFont f = label->font();
    f.setBold(bold);
    label->setFont(f);
}

void TfrmMigrate::stepStarted(Step step, int rows)
{
    QLabel* label = m_stepLabels.value(int(step));
    label->setText(Migrate::stepName(step) + QStringLiteral(" ...."));
    setBold(label, true);
    // The group title names the table only for the copying steps; the preparation, settings and
    // final steps leave the title as it was.
    if (step != Step::Prepare && step != Step::Finish && step != Step::Settings)
        gbTable->setTitle(QStringLiteral("Aktuelle Tabelle (") + Migrate::stepName(step) +
                          QStringLiteral("): "));
    // A step with zero rows gets the range 0 to 1, because a range of 0 to 0 would turn the bar
    // into a busy indicator; stepFinished then fills it.
    pbTable->setRange(0, std::max(rows, 1));
    pbTable->setValue(0);
    // Repaints the new label and the reset bar before the step's work begins.
    QCoreApplication::processEvents();
}

void TfrmMigrate::rowDone(int row)
{
    pbTable->setValue(row);
    // The takeover runs on this thread: the window must still paint and move.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

void TfrmMigrate::stepFinished(Step step, int taken)
{
    QLabel* label = m_stepLabels.value(int(step));
    // The label still ends in the " ...." added when the step started, so it reads "name ....
    // fertig! (taken)".
    label->setText(label->text() + QStringLiteral(" fertig! (") + QString::number(taken) + QLatin1Char(')'));
    // The bar is shown full at the end even when fewer rows were reported than announced.
    pbTable->setValue(pbTable->maximum());
    setBold(label, false);
    QCoreApplication::processEvents();
}
