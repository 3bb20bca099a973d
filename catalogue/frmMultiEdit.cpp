/*
 * Builds a dialog that writes chosen values into every marked row of one table at once. The
 * constructor builds a media page and a readers page from MultiEdit::fields, and each field gets a
 * tick box, a value control that the tick enables and, for appendable fields, a replace/append
 * choice. FormShow shows only the page of the table named by Aufrufer and fills that page's lists.
 * Saving collects the ticked lines of that table into entries, asks for confirmation and hands
 * entries, dataset and markedIds to MultiEdit::run. The caller must set Aufrufer, markedIds and
 * dataset before FormShow and saving.
 */
#include "catalogue/frmMultiEdit.h"

#include "catalogue/uiMediaWidgets.h"
#include "data/dmTamlo.h"
#include "platform/Dataset.h"
#include "platform/Dialogs.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QVBoxLayout>

using namespace MediaWindow;
using MultiEdit::Kind;

namespace {

// Key and description of a media type stay apart in the entry's data, so
// that neither has to be cut out of the shown text again.
QVariant typeData(const MultiEdit::MediaType& t)
{
    // The list always has two items, and collect looks up the type only when it finds exactly two.
    return QVariant(QStringList{t.key, t.description});
}

} // namespace

TfrmMultiEdit::TfrmMultiEdit(Tdmtamlo_sql& dm, QWidget* parent) : QDialog(parent), m_dm(dm)
{
    setObjectName(QStringLiteral("frmMultiEdit"));
    setWindowTitle(QStringLiteral("Mehrfachänderungen durchführen"));
    auto* root = new QVBoxLayout(this);
    lblInfo = named(new QLabel(MultiEdit::explanation(), this), "lblInfo");
    lblInfo->setWordWrap(true);
    root->addWidget(lblInfo);
    pcMain = named(new QTabWidget(this), "pcMain");
    // Both pages are built once and their lines share m_lines, so collect has to filter the lines
    // by table.
    tsMedia = buildPage(MultiEdit::Table::Books, QStringLiteral("tsMedia"));
    tsReaders = buildPage(MultiEdit::Table::Readers, QStringLiteral("tsReaders"));
    pcMain->addTab(tsMedia, QStringLiteral("Mediendaten"));
    pcMain->addTab(tsReaders, QStringLiteral("Leserdaten"));
    root->addWidget(pcMain, 1);
    pbProgress = named(new QProgressBar(this), "pbProgress");
    pbProgress->setValue(0);
    root->addWidget(pbProgress);
    auto* buttons = new QHBoxLayout;
    btnSave = button(QStringLiteral("Speichern"), "btnSave", this);
    btnCancel = button(QStringLiteral("abbrechen"), "btnCancel", this);
    buttons->addStretch();
    buttons->addWidget(btnSave);
    buttons->addWidget(btnCancel);
    root->addLayout(buttons);
    // Cancel rejects without touching saved, so saved keeps the false that FormShow set.
    connect(btnSave, &QPushButton::clicked, this, [this] { guarded([this] { btnSaveClick(); }); });
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
}

// Gives each field one grid row: tick in column 0, value in column 1 and the mode choice in column
// 2. Controls are named "cb" or "ed" plus the field name, so a field "Mediatype" yields
// "cbMediatype" and "edMediatype", which are the names FormShow and fillLists search for.
QWidget* TfrmMultiEdit::buildPage(MultiEdit::Table table, const QString& name)
{
    auto* page = new QWidget(this);
    page->setObjectName(name);
    auto* grid = new QGridLayout(page);
    int row = 0;
    for (const MultiEdit::Field& f : MultiEdit::fields(table)) {
        Line line;
        line.table = table;
        line.field = f;
        line.tick = new QCheckBox(f.caption, page);
        line.tick->setObjectName(QStringLiteral("cb") + f.name);
        line.value = valueControl(f, page);
        line.value->setEnabled(false);
        grid->addWidget(line.tick, row, 0);
        grid->addWidget(line.value, row, 1);
        // modeChoice writes line.mode into this local Line, so it has to run before the line is
        // copied into m_lines.
        if (f.appendable) grid->addWidget(modeChoice(line, page), row, 2);
        QWidget* value = line.value;
        connect(line.tick, &QCheckBox::toggled, value, &QWidget::setEnabled);
        m_lines << line;
        ++row;
    }
    grid->setColumnStretch(1, 1);
    // The empty row after the last field takes the spare height, which keeps the rows at the top.
    grid->setRowStretch(row, 1);
    return page;
}

// The first matching branch wins. A media type or subject list field gets a combo box, and only
// subject lists can be edited, so a media type must be picked from the list. A Date field gets a
// date edit that starts on today. A Flag field gets a check box, and every other field gets a line
// edit.
QWidget* TfrmMultiEdit::valueControl(const MultiEdit::Field& f, QWidget* parent)
{
    QWidget* w = nullptr;
    if (f.kind == Kind::MediaType || f.subjectList) {
        auto* combo = new QComboBox(parent);
        combo->setEditable(f.subjectList);
        combo->setMinimumContentsLength(24);
        w = combo;
    } else if (f.kind == Kind::Date) {
        auto* date = new QDateEdit(QDate::currentDate(), parent);
        date->setCalendarPopup(true);
        date->setDisplayFormat(QStringLiteral("dd.MM.yyyy"));
        w = date;
    } else if (f.kind == Kind::Flag) {
        w = new QCheckBox(f.flagText, parent);
    } else {
        w = new QLineEdit(parent);
    }
    w->setObjectName(QStringLiteral("ed") + f.name);
    return w;
}

// "ersetzen" has id 0 and is checked at the start, and "anhängen" has id 1. collect treats only id
// 1 as append. The whole box stays disabled until the line's tick is checked.
QWidget* TfrmMultiEdit::modeChoice(Line& line, QWidget* parent)
{
    auto* box = new QWidget(parent);
    auto* row = new QHBoxLayout(box);
    row->setContentsMargins(0, 0, 0, 0);
    auto* replace = new QRadioButton(QStringLiteral("ersetzen"), box);
    replace->setObjectName(QStringLiteral("rb") + line.field.name + QStringLiteral("Replace"));
    auto* append = new QRadioButton(QStringLiteral("anhängen"), box);
    append->setObjectName(QStringLiteral("rb") + line.field.name + QStringLiteral("Append"));
    replace->setChecked(true);
    line.mode = new QButtonGroup(box);
    line.mode->addButton(replace, 0);
    line.mode->addButton(append, 1);
    row->addWidget(replace);
    row->addWidget(append);
    box->setEnabled(false);
    connect(line.tick, &QCheckBox::toggled, box, &QWidget::setEnabled);
    return box;
}

// Resets the state left by the previous run, then shows only the tab of the caller's table. The
// media type and subject lists exist only on the media page, so they are filled only there. If no
// tick box with the expected name is found, no field gets the focus.
void TfrmMultiEdit::FormShow()
{
    m_dm.fActiveMask = objectName();
    saved = false;
    changeBackDate = false;
    pbProgress->setValue(0);
    const bool readers = MultiEdit::tableOf(Aufrufer) == MultiEdit::Table::Readers;
    pcMain->setTabVisible(pcMain->indexOf(tsMedia), !readers);
    pcMain->setTabVisible(pcMain->indexOf(tsReaders), readers);
    pcMain->setCurrentWidget(readers ? tsReaders : tsMedia);
    if (!readers) guarded([this] { fillLists(); });
    const QString first = readers ? QStringLiteral("cbClassPrefix") : QStringLiteral("cbMediatype");
    if (auto* w = findChild<QCheckBox*>(first)) w->setFocus();
}

void TfrmMultiEdit::fillLists()
{
    auto* types = findChild<QComboBox*>(QStringLiteral("edMediatype"));
    // Each fill clears first, so showing the dialog again does not duplicate the entries.
    types->clear();
    for (const MultiEdit::MediaType& t : MultiEdit::mediaTypes(*m_dm.ZConnection1))
        types->addItem(t.text(), typeData(t));
    auto* subjects = findChild<QComboBox*>(QStringLiteral("edSubject"));
    subjects->clear();
    subjects->addItems(MultiEdit::subjects(*m_dm.ZConnection1));
    // Index -1 leaves the editable subject combo empty until something is picked or typed.
    subjects->setCurrentIndex(-1);
}

bool TfrmMultiEdit::collect(QList<MultiEdit::Entry>& entries)
{
    const MultiEdit::Table table = MultiEdit::tableOf(Aufrufer);
    for (const Line& line : std::as_const(m_lines)) {
        if (!line.tick->isChecked() || line.table != table) continue;
        // Lines without a mode group always replace. Lines with one append only when "anhängen" is
        // chosen.
        MultiEdit::Entry e{line.field, {}, line.mode && line.mode->checkedId() == 1};
        if (auto* combo = qobject_cast<QComboBox*>(line.value)) {
            if (line.field.kind == Kind::MediaType) {
                const QStringList keyAndText = combo->currentData().toStringList();
                const std::optional<int> id =
                    keyAndText.size() == 2
                        ? MultiEdit::mediaTypeId(*m_dm.ZConnection1, keyAndText[0], keyAndText[1])
                        : std::nullopt;
                if (!id) {
                    Dialogs::instance().warning(MultiEdit::mediaTypeMissing());
                    return false;
                }
                e.value = *id;
            } else {
                // For the editable subject combo this is the typed text, which need not be in the
                // list.
                e.value = combo->currentText();
            }
        } else if (auto* date = qobject_cast<QDateEdit*>(line.value)) {
            e.value = date->date();
        } else if (auto* flag = qobject_cast<QCheckBox*>(line.value)) {
            e.value = flag->isChecked();
        } else if (auto* edit = qobject_cast<QLineEdit*>(line.value)) {
            e.value = edit->text();
        }
        entries << e;
    }
    if (entries.isEmpty()) {
        Dialogs::instance().showMessage(MultiEdit::nothingTicked());
        return false;
    }
    // checkEntries reports a problem as a non-empty text. An empty text lets the save go on.
    const QString fault = MultiEdit::checkEntries(entries);
    if (!fault.isEmpty()) {
        Dialogs::instance().warning(fault);
        return false;
    }
    return true;
}

void TfrmMultiEdit::btnSaveClick()
{
    QList<MultiEdit::Entry> entries;
    // Without a dataset the save ends silently.
    if (!dataset || !collect(entries)) return;
    if (Dialogs::instance().message(MultiEdit::confirmQuestion(), Dialogs::Icon::Question,
                                    Dialogs::Buttons::YesNo) != Dialogs::Button::Yes)
        return;
    // qMax keeps the maximum at 1 or more. With no marked IDs the range becomes 0..1 instead of
    // 0..0, which QProgressBar would show as a busy bar.
    pbProgress->setRange(0, qMax(1, int(markedIds.size())));
    pbProgress->setValue(0);
    // The back date question is asked only for books whose entries change the class. Otherwise
    // changeBackDate keeps the false from FormShow.
    if (MultiEdit::tableOf(Aufrufer) == MultiEdit::Table::Books && MultiEdit::changesClassTo(entries))
        changeBackDate = Dialogs::instance().message(MultiEdit::backDateQuestion(), Dialogs::Icon::Question,
                                                     Dialogs::Buttons::YesNo) == Dialogs::Button::Yes;
    runChanges(entries);
}

void TfrmMultiEdit::runChanges(const QList<MultiEdit::Entry>& entries)
{
    // A row still being typed in the caller's window is saved first.
    if (dataset->isEditing() && !dataset->post()) return;
    // Both buttons are disabled while processEvents repaints the progress bar. User input is also
    // excluded, so the dialog cannot be closed or saved twice in the middle of a run.
    btnSave->setEnabled(false);
    btnCancel->setEnabled(false);
    const MultiEdit::Outcome outcome = MultiEdit::run(
        *dataset, markedIds, entries, changeBackDate,
        [this](int done) {
            pbProgress->setValue(done);
            QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        },
        [](const QString& error) { Dialogs::instance().error(error); });
    btnSave->setEnabled(true);
    btnCancel->setEnabled(true);
    Dialogs::instance().showMessage(MultiEdit::doneMessage(outcome.changed));
    // The dialog closes with accept even when no row changed. saved is true only if at least one
    // row changed.
    saved = outcome.changed > 0;
    accept();
}
