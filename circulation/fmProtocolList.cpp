/*
 * Lists loan protocol rows from the shared qryProtocol dataset, under a search text, a date range,
 * a today shortcut and a current-reader switch. Every filter change goes through FilterProtocol,
 * which closes the dataset, rebuilds its SQL and parameters from Protocol::filterStatement,
 * reopens it and then refreshes the popup menu. The range starts HISTORYSTART days back; a date
 * set in the from field is written back as the new HISTORYSTART, while setDatesQuietly sets both
 * dates without a rebuild. The popup menu extends a loan, sets an individual due date, shows the
 * medium through the showMedium callback, exports the grid and resets the column widths.
 */
#include "circulation/fmProtocolList.h"

#include "circulation/loans.h"
#include "circulation/protocol.h"
#include "data/dmTamlo.h"
#include "data/settings.h"
#include "platform/Clock.h"
#include "platform/Dataset.h"
#include "platform/DbError.h"
#include "platform/Dialogs.h"
#include "platform/uiGridBinding.h"
#include "platform/uiListGrid.h"
#include "readers/fCalendarDialog.h"
#include "reports/frmGridExport.h"
#include "tools/gridlayout.h"

#include <QAction>
#include <QCheckBox>
#include <QDateEdit>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QTableView>
#include <QVBoxLayout>

namespace {
// A date field at its minimum means "no limit"; it then shows nothing.
const QDate kNoDate(1900, 1, 1);

// A date at the minimum (kNoDate) is the blank, unlimited field and yields an invalid QDate; any
// later date is returned as is.
QDate dateOf(const QDateEdit* edit)
{
    return edit->date() > edit->minimumDate() ? edit->date() : QDate();
}

QDateEdit* makeDateEdit(QWidget* parent, const char* name)
{
    auto* edit = new QDateEdit(parent);
    edit->setObjectName(QLatin1String(name));
    edit->setDisplayFormat(QStringLiteral("dd.MM.yyyy"));
    edit->setCalendarPopup(true);
    edit->setMinimumDate(kNoDate);
    // Together with the minimum date, this blank special text makes the "no limit" date show as an
    // empty field.
    edit->setSpecialValueText(QStringLiteral(" "));
    // A date half typed is no range yet: the list and HISTORYSTART follow
    // when the field is left, an arrow is pressed or the calendar is used.
    edit->setKeyboardTracking(false);
    return edit;
}
} // namespace

// ---------------------------------------------------------------- model

ProtocolListModel::ProtocolListModel(Dataset* dataset, QObject* parent) : DatasetModel(dataset, parent) {}

QVariant ProtocolListModel::data(const QModelIndex& index, int role) const
{
    // Only the background is computed here; every other role comes from the dataset model
    // unchanged.
    if (role != Qt::BackgroundRole) return DatasetModel::data(index, role);
    Dataset* ds = dataset();
    if (!ds || !index.isValid() || index.row() >= rowCount()) return {};
    // Only the Limit column gets a colour; all other cells keep the default background.
    if (fieldAt(index.column()).compare(QLatin1String("DATE_BACK_EXPECTED"), Qt::CaseInsensitive) != 0)
        return {};
    const int due = ds->fieldIndex(QStringLiteral("DATE_BACK_EXPECTED"));
    const int back = ds->fieldIndex(QStringLiteral("DATE_BACK"));
    // When the list's SQL lacks either date field, no colour is given instead of reading a wrong
    // column.
    if (due < 0 || back < 0) return {};
    // Protocol::dueDateColour weighs due date and return date against now; an empty result means
    // the default background.
    if (auto colour = Protocol::dueDateColour(ds->valueAt(index.row(), due), ds->valueAt(index.row(), back),
                                              Clock::now()))
        return *colour;
    return {};
}

// ---------------------------------------------------------------- frame

TfmProtocolList::TfmProtocolList(Tdmtamlo_sql& dm, QWidget* parent) : QWidget(parent), m_dm(dm)
{
    setObjectName(QStringLiteral("fmProtocolList"));

    auto* lblSearch = new QLabel(QStringLiteral("Suchbegriff"), this);
    edSearchProtocol = new QLineEdit(this);
    edSearchProtocol->setObjectName(QStringLiteral("edSearchProtocol"));
    edSearchProtocol->setClearButtonEnabled(true);
    lblSearch->setBuddy(edSearchProtocol);
    auto* lblFrom = new QLabel(QStringLiteral("Datum von"), this);
    edDateFrom = makeDateEdit(this, "edDateFrom");
    auto* lblUntil = new QLabel(QStringLiteral("bis"), this);
    edDateUntil = makeDateEdit(this, "edDateUntil");
    cbToday = new QCheckBox(QStringLiteral("heute"), this);
    cbToday->setObjectName(QStringLiteral("cbToday"));
    cbActReader = new QCheckBox(QStringLiteral("akt. Leser"), this);
    cbActReader->setObjectName(QStringLiteral("cbActReader"));
    // Checked from the start, so the list is limited to the current reader as soon as one is set.
    cbActReader->setChecked(true);
    lblFilter = new QLabel(this);
    lblFilter->setObjectName(QStringLiteral("lblFilter"));

    auto* filters = new QHBoxLayout;
    filters->addWidget(lblSearch);
    filters->addWidget(edSearchProtocol, 2);
    filters->addSpacing(12);
    filters->addWidget(lblFrom);
    filters->addWidget(edDateFrom);
    filters->addWidget(lblUntil);
    filters->addWidget(edDateUntil);
    filters->addWidget(cbToday);
    filters->addSpacing(12);
    filters->addWidget(cbActReader);
    filters->addStretch(1);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addLayout(filters);
    layout->addWidget(lblFilter);
    buildList();
    layout->addWidget(dbgProtocol, 1);

    // --- creation: the range reaches back HISTORYSTART days ---
    try {
        // Reading the settings can throw, for example before a database is connected.
        m_historyStart = TSettings(m_dm.qrySettings).historyStart();
    } catch (const std::exception&) {
        m_historyStart = 0; // no database yet: the default range
    }
    // The constructor builds no statement itself; the list is filtered only through
    // FilterProtocol.
    setDatesQuietly(Protocol::defaultFrom(Clock::today(), m_historyStart), Clock::today());
    // Records the designed column layout so mnStandardWidthClick has a layout to return to.
    storeGridResetLayout(dbgProtocol, Protocol::kGridName, m_dm.fScaleFactor);
    // Disables the row actions while there is no current row.
    updateMenu();
    connectControls();
}

// The list of loans with its popup menu.
void TfmProtocolList::buildList()
{
    m_model = new ProtocolListModel(m_dm.qryProtocol, this);
    m_model->setColumns({{QStringLiteral("INVENTORYNO"), QStringLiteral("Inventarnr.")},
                         {QStringLiteral("TITLE"), QStringLiteral("Titel")},
                         {QStringLiteral("FULLNAME"), QStringLiteral("Name")},
                         {QStringLiteral("CLASSNAME"), QStringLiteral("Klasse")},
                         {QStringLiteral("DATE_OUT"), QStringLiteral("Ausgabe")},
                         {QStringLiteral("DATE_BACK"), QStringLiteral("Rückgabe")},
                         {QStringLiteral("DATE_BACK_EXPECTED"), QStringLiteral("Limit")},
                         {QStringLiteral("BARCODE"), QStringLiteral("BARCODE")},
                         {QStringLiteral("AUTHORNAME"), QStringLiteral("AUTOR")},
                         {QStringLiteral("BOOKID"), QStringLiteral("BOOKID")},
                         {QStringLiteral("READERID"), QStringLiteral("READERID")}});
    // Tab walks through the cells, as it always did here.
    ListGrid::Options options;
    options.tabLeaves = false;
    dbgProtocol = ListGrid::create(this, QStringLiteral("dbgProtocol"), m_model, m_dm.qryProtocol, options);
    dbgProtocol->setContextMenuPolicy(Qt::CustomContextMenu);
    // One width per column in the order of setColumns above: eleven values for eleven columns.
    ListGrid::setColumnWidths(dbgProtocol, {90, 260, 160, 60, 80, 80, 80, 110, 160, 60, 60});

    pmProtocol = new QMenu(this);
    pmProtocol->setObjectName(QStringLiteral("pmProtocol"));
    mnExtend = pmProtocol->addAction(QStringLiteral("&Verlängern"));
    mnExtend->setObjectName(QStringLiteral("mnExtend"));
    mnIndividualDate = pmProtocol->addAction(QStringLiteral("&individuelles Datum"));
    mnIndividualDate->setObjectName(QStringLiteral("mnIndividualDate"));
    mnShow = pmProtocol->addAction(QStringLiteral("&Anzeigen"));
    mnShow->setObjectName(QStringLiteral("mnShow"));
    pmProtocol->addSeparator();
    mnExport = pmProtocol->addAction(QStringLiteral("&Export"));
    mnExport->setObjectName(QStringLiteral("mnExport"));
    mnStandardWidth = pmProtocol->addAction(QStringLiteral("&Standard-Spaltenbreite"));
    mnStandardWidth->setObjectName(QStringLiteral("mnStandardWidth"));
}

void TfmProtocolList::connectControls()
{
    connect(edSearchProtocol, &QLineEdit::textChanged, this, [this] { edSearchProtocolChange(); });
    connect(edDateFrom, &QDateEdit::dateChanged, this, [this] { edDateFromChange(); });
    connect(edDateUntil, &QDateEdit::dateChanged, this, [this] { edDateUntilChange(); });
    connect(cbToday, &QCheckBox::clicked, this, [this] { cbTodayClick(); });
    connect(cbActReader, &QCheckBox::clicked, this, [this] { cbActReaderClick(); });
    connect(mnExtend, &QAction::triggered, this, [this] { mnExtendClick(); });
    connect(mnIndividualDate, &QAction::triggered, this, [this] { mnIndividualDateClick(); });
    connect(mnShow, &QAction::triggered, this, [this] { mnShowClick(); });
    connect(mnExport, &QAction::triggered, this, [this] { mnExportClick(); });
    connect(mnStandardWidth, &QAction::triggered, this, [this] { mnStandardWidthClick(); });
    // The enabled state is recomputed each time the menu opens, since the current row may have
    // moved since the last filter.
    connect(pmProtocol, &QMenu::aboutToShow, this, [this] { updateMenu(); });
    connect(dbgProtocol, &QTableView::customContextMenuRequested, this,
            [this](const QPoint& pos) { pmProtocol->popup(dbgProtocol->viewport()->mapToGlobal(pos)); });
}

void TfmProtocolList::FilterProtocol()
{
    lblFilter->clear();
    Dataset* list = m_dm.qryProtocol;
    // Closed before its statement and parameters are replaced.
    list->close();

    Protocol::Filter filter;
    filter.text = edSearchProtocol->text();
    filter.from = dateOf(edDateFrom);
    filter.until = dateOf(edDateUntil);
    // Return mode limits the list to the reader even with the checkbox off, and with no reader (id
    // 0) neither applies: checkbox off, return mode on and reader 42 give readerId 42.
    const bool byReader = (cbActReader->isChecked() || m_returnMode) && m_readerId > 0;
    if (byReader) filter.readerId = m_readerId;
    const Protocol::Statement st = Protocol::filterStatement(filter);
    // Clears the old parameters so none from a previous statement linger.
    list->clearParams();
    list->setSQL(st.sql);
    for (auto it = st.params.cbegin(); it != st.params.cend(); ++it)
        list->setParam(it.key(), it.value());
    try {
        // readerName may query the database, so it sits inside the try; if open throws, the label
        // already shows the filter that failed.
        lblFilter->setText(Protocol::filterLabel(filter, byReader ? readerName(m_readerId) : QString()));
        list->open();
        GridBinding::showCurrentRow(dbgProtocol, m_model, list);
    } catch (const std::exception& e) {
        showDbError(e);
    }
    // Runs after a failed open too, so the menu follows whatever row is current then.
    updateMenu();
}

void TfmProtocolList::setReaderID(int id)
{
    // Negative ids are stored as 0, which FilterProtocol treats as no reader.
    m_readerId = qMax(id, 0);
}

void TfmProtocolList::setReturnMode(bool on)
{
    m_returnMode = on;
}

void TfmProtocolList::showProtocolRow(int protocolId)
{
    Dataset* list = m_dm.qryProtocol;
    // A closed list has nothing to locate, and ids of 0 or below are never rows.
    if (!list->isActive() || protocolId <= 0) return;
    if (list->locate(QStringLiteral("ID"), protocolId))
        GridBinding::showCurrentRow(dbgProtocol, m_model, list);
}

bool TfmProtocolList::cancelPendingEdit()
{
    Dataset* list = m_dm.qryProtocol;
    // The return value tells the caller whether an edit was discarded.
    if (!list->isEditing()) return false;
    list->cancel();
    return true;
}

void TfmProtocolList::saveLayout()
{
    saveGridLayout(dbgProtocol, Protocol::kGridName, m_dm.fScaleFactor);
}

void TfmProtocolList::loadLayout()
{
    // A missing or unreadable layout leaves the designed one.
    loadGridLayout(dbgProtocol, Protocol::kGridName, m_dm.fScaleFactor);
}

// ---------------------------------------------------------------- filter controls

void TfmProtocolList::edSearchProtocolChange()
{
    // Protocol::textRebuildsList decides which texts are worth a new query, so not every keystroke
    // rebuilds the list.
    if (Protocol::textRebuildsList(edSearchProtocol->text())) FilterProtocol();
}

void TfmProtocolList::edDateFromChange()
{
    // Set while setDatesQuietly changes the fields, so such a change neither writes HISTORYSTART
    // nor filters.
    if (m_settingDates) return;
    // The librarian's range is the next session's range.
    if (const QDate from = dateOf(edDateFrom); from.isValid()) {
        // The from date is stored as days back from today; m_historyStart changes only when the
        // update succeeded, so it follows the stored value.
        const int days = Protocol::historyStartFor(from, Clock::today());
        if (m_dm.SQLAusfuehren(Protocol::historyStartUpdateSql(days))) m_historyStart = days;
    }
    FilterProtocol();
}

void TfmProtocolList::edDateUntilChange()
{
    if (m_settingDates) return;
    FilterProtocol();
}

void TfmProtocolList::cbTodayClick()
{
    const QDate today = Clock::today();
    // Checked sets both dates to today; unchecked goes back to the default range starting
    // HISTORYSTART days before today.
    setDatesQuietly(cbToday->isChecked() ? today : Protocol::defaultFrom(today, m_historyStart), today);
    FilterProtocol();
}

void TfmProtocolList::cbActReaderClick()
{
    FilterProtocol();
}

void TfmProtocolList::setDatesQuietly(const QDate& from, const QDate& until)
{
    // Both change slots return early while this flag is set; the new dates take effect at the next
    // FilterProtocol.
    m_settingDates = true;
    edDateFrom->setDate(from);
    edDateUntil->setDate(until);
    m_settingDates = false;
}

QString TfmProtocolList::readerName(int id)
{
    // Caches one name: the query runs only when the id differs from the one asked for last.
    if (id != m_namedReader) {
        m_readerName = Protocol::readerFullName(*m_dm.ZConnection1, id);
        m_namedReader = id;
    }
    return m_readerName;
}

// ---------------------------------------------------------------- popup menu

int TfmProtocolList::currentProtocolId() const
{
    const Dataset* list = m_dm.qryProtocol;
    // Gives 0 when there is no current row; callers treat every id of 0 or below as no row.
    if (!list->hasCurrentRow()) return 0;
    return list->value(QStringLiteral("ID")).toInt();
}

void TfmProtocolList::updateMenu()
{
    const bool row = currentProtocolId() > 0;
    mnExtend->setEnabled(row);
    mnIndividualDate->setEnabled(row);
    // Show also needs a wired showMedium callback.
    mnShow->setEnabled(row && bool(showMedium));
}

void TfmProtocolList::mnExportClick()
{
    // No sheet name of its own: the workbook's is "Tamlo-Export".
    TfrmGridExport w(this);
    w.theGrid = dbgProtocol;
    Dialogs::instance().execModal(&w);
}

void TfmProtocolList::mnExtendClick()
{
    const int id = currentProtocolId();
    if (id <= 0) return;
    try {
        // The database decides how long an extension is.
        Loans::extend(*m_dm.ZConnection1, id);
        // Refresh reloads the changed row; showCurrentRow then brings the current row back into
        // view.
        m_dm.qryProtocol->refresh();
        GridBinding::showCurrentRow(dbgProtocol, m_model, m_dm.qryProtocol);
    } catch (const std::exception& e) {
        showDbError(e);
    }
}

void TfmProtocolList::mnIndividualDateClick()
{
    const int id = currentProtocolId();
    if (id <= 0) return;
    TfrmCalendarDialog dialog(m_dm, this);
    // The calendar opens on the loan's due date, or on today when it has none.
    const QDate due = m_dm.qryProtocol->value(QStringLiteral("DATE_BACK_EXPECTED")).toDate();
    dialog.sDateEdit1->setDate(due.isValid() ? due : Clock::today());
    Dialogs::instance().execModal(&dialog);
    // Any result but 1 leaves the due date unchanged.
    if (dialog.result != 1) return;
    try {
        Protocol::setDueDate(*m_dm.ZConnection1, id, dialog.sDateEdit1->date());
        m_dm.qryProtocol->refresh();
        GridBinding::showCurrentRow(dbgProtocol, m_model, m_dm.qryProtocol);
    } catch (const std::exception& e) {
        showDbError(e);
        return;
    }
    // Focus moves to the reader field only after a successful save; on error the function has
    // already returned.
    if (focusReaderField) focusReaderField();
}

void TfmProtocolList::mnShowClick()
{
    const int id = currentProtocolId();
    if (id <= 0 || !showMedium) return;
    int bookId = 0;
    try {
        // The medium is read from the database by the loan's id, not from the BOOKID column of the
        // list.
        bookId = Protocol::bookOfLoan(*m_dm.ZConnection1, id);
    } catch (const std::exception& e) {
        showDbError(e);
        return;
    }
    // A deleted medium leaves its loans without one.
    if (bookId > 0) showMedium(bookId);
}

void TfmProtocolList::mnStandardWidthClick()
{
    resetGridLayout(dbgProtocol, Protocol::kGridName, m_dm.fScaleFactor);
}

void TfmProtocolList::showDbError(const std::exception& e)
{
    // Database errors show their German message; any other exception shows its what() text in the
    // local encoding.
    if (const auto* db = dynamic_cast<const DbError*>(&e))
        Dialogs::instance().error(db->germanMessage());
    else
        Dialogs::instance().error(QString::fromLocal8Bit(e.what()));
}
