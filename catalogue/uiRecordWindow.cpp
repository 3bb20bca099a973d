/*
 * Forms the common frame of the authors and publishers windows. It holds a search row with a
 * navigator, a details page given to buildFrame, a table page over the same dataset, extra
 * read-only lists added with addDetailList, and the save and cancel buttons. The dataset is shared
 * with the media window, so pending edits are posted before filtering and saving and discarded on
 * cancel, and done() clears the filter and goes back to the chosen row. Dataset signals drive
 * updateNavigator and rowChanged; the latter moves the table's cursor and reopens the list of the
 * page shown, and the lists of other pages are closed whenever the page changes. Key presses on
 * every child pass through eventFilter to handleKey, which turns them into navigator buttons.
 */
#include "catalogue/uiRecordWindow.h"

#include "data/dmTamlo.h"
#include "platform/Dataset.h"
#include "platform/Dialogs.h"
#include "platform/uiDataBinder.h"
#include "platform/uiGridBinding.h"
#include "reports/frmGridExport.h"
#include "tools/windowpos.h"

#include <QAction>
#include <QEvent>
#include <QHBoxLayout>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>
#include <QVBoxLayout>

namespace EditWindows {

TRecordWindow::TRecordWindow(Tdmtamlo_sql& dm, Dataset* dataset, FilterKind filterTable,
                             const QString& layoutKey, QWidget* parent)
    : QDialog(parent), m_dm(dm), m_dataset(dataset), m_filterTable(filterTable), m_layoutKey(layoutKey)
{
    // Only the dataset, filter kind and layout key are kept here. The widgets come from
    // buildFrame, which must run before any method that touches PageControl1, DBGrid1, edSearch or
    // the navigator.
    setWindowFlag(Qt::WindowMaximizeButtonHint, true);
    binder = new DataBinder(dataset, this);
}

void TRecordWindow::buildFrame(QWidget* details, const QList<DatasetModel::Column>& tableColumns)
{
    QHBoxLayout* top = buildSearchRow();

    PageControl1 = new QTabWidget(this);
    PageControl1->setObjectName(QStringLiteral("PageControl1"));
    tsDetails = details;
    tsDetails->setObjectName(QStringLiteral("tsDetails"));
    PageControl1->addTab(tsDetails, QStringLiteral("Details"));
    // The table page is built between the two addTab calls, so Details is the first tab and
    // Tabelle the second; tabs from addDetailList follow after them.
    buildTablePage(tableColumns);
    PageControl1->addTab(tsTable, QStringLiteral("Tabelle"));
    connect(PageControl1, &QTabWidget::currentChanged, this, &TRecordWindow::PageControl1Change);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(PageControl1, 1);
    layout->addLayout(buildButtons());

    // Row moves and resets go through rowChanged, which moves the table's cursor and reopens the
    // list that is shown.
    connect(m_dataset, &Dataset::currentRowChanged, this, &TRecordWindow::rowChanged);
    connect(m_dataset, &Dataset::rowsReset, this, &TRecordWindow::rowChanged);
    // A new row gets its key when it is posted: its lists follow.
    connect(m_dataset, &Dataset::stateChanged, this, [this](Dataset::State s) {
        // Only the return to Browse, after a post or a cancel, matters here.
        if (s == Dataset::Browse) rowChanged();
    });

    PageControl1->setCurrentWidget(tsDetails);
}

QHBoxLayout* TRecordWindow::buildSearchRow()
{
    auto* lblSearch = new QLabel(QStringLiteral("Suchen"), this);
    edSearch = new QLineEdit(this);
    edSearch->setObjectName(QStringLiteral("edSearch"));
    edSearch->setClearButtonEnabled(true);
    lblSearch->setBuddy(edSearch);
    // Every keystroke filters the list again.
    connect(edSearch, &QLineEdit::textChanged, this, &TRecordWindow::edSearchChange);

    DBNavigator1 = new TDBNavigator(this);
    connect(DBNavigator1, &TDBNavigator::clicked, this, &TRecordWindow::DBNavigator1Click);
    // The buttons follow the dataset's state.
    for (auto signal : {&Dataset::opened, &Dataset::closed, &Dataset::rowsReset})
        connect(m_dataset, signal, this, &TRecordWindow::updateNavigator);
    connect(m_dataset, &Dataset::rowsFetched, this, &TRecordWindow::updateNavigator);
    connect(m_dataset, &Dataset::rowInserted, this, &TRecordWindow::updateNavigator);
    connect(m_dataset, &Dataset::rowRemoved, this, &TRecordWindow::updateNavigator);
    connect(m_dataset, &Dataset::currentRowChanged, this, &TRecordWindow::updateNavigator);
    connect(m_dataset, &Dataset::stateChanged, this, &TRecordWindow::updateNavigator);
    // Run once so the buttons match the dataset before any signal arrives; the rights take effect
    // only when applyRights sets m_navWrite and m_navChange.
    updateNavigator();

    auto* top = new QHBoxLayout;
    top->addWidget(lblSearch);
    top->addWidget(edSearch, 1);
    top->addSpacing(12);
    top->addWidget(DBNavigator1);
    return top;
}

// The grid of every field the window lists.
void TRecordWindow::buildTablePage(const QList<DatasetModel::Column>& columns)
{
    tsTable = new QWidget(this);
    tsTable->setObjectName(QStringLiteral("tsTable"));
    DBGrid1 = new QTableView(tsTable);
    DBGrid1->setObjectName(QStringLiteral("DBGrid1"));
    dsTable = new TDBGridModel(m_dataset, this);
    dsTable->setColumns(columns);
    // ID and FULLNAME are shown but never typed into. The model compares field names in upper
    // case.
    dsTable->readOnlyFields = {QStringLiteral("ID"), QStringLiteral("FULLNAME")};
    DBGrid1->setModel(dsTable);
    // setupGrid turns editing off; applyRights switches the edit triggers on when the write right
    // is held.
    setupGrid(DBGrid1); // editing follows the write right (applyRights)
    GridBinding::followSelection(DBGrid1, dsTable, m_dataset);
    // A refused post keeps the dataset where it was: so does the grid's cursor.
    connect(DBGrid1->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex& current) {
                // If the grid's cursor moves while the dataset stays on another row, the grid is
                // put back on the dataset's row. The call is queued so that it runs after the
                // selection change has finished.
                if (current.isValid() && m_dataset->isActive() && current.row() != m_dataset->currentRow())
                    QMetaObject::invokeMethod(
                        this, [this] { GridBinding::showCurrentRow(DBGrid1, dsTable, m_dataset); },
                        Qt::QueuedConnection);
            });
    pmTable = new QMenu(this);
    mnExport = pmTable->addAction(QStringLiteral("&Export"));
    mnExport->setObjectName(QStringLiteral("mnExport"));
    connect(mnExport, &QAction::triggered, this, [this] {
        // The export window lives on the stack and exists only while execModal runs.
        TfrmGridExport w(this);
        w.theGrid = DBGrid1;
        // The export's tab name follows the filter kind: Publisher gives the publishers' name, and
        // any other kind gives the authors'.
        w.TabName = m_filterTable == FilterKind::Publisher ? QStringLiteral("Export Verlage")
                                                           : QStringLiteral("Export Autoren");
        Dialogs::instance().execModal(&w);
    });
    DBGrid1->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(DBGrid1, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& pos) { pmTable->popup(DBGrid1->viewport()->mapToGlobal(pos)); });
    auto* tableLayout = new QVBoxLayout(tsTable);
    tableLayout->addWidget(DBGrid1);
}

QHBoxLayout* TRecordWindow::buildButtons()
{
    btnSave = new QPushButton(QStringLiteral("Speichern und beenden"), this);
    btnSave->setObjectName(QStringLiteral("btnSave"));
    btnCancel = new QPushButton(QStringLiteral("Abbrechen"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    // Enter in the search field or a name must not close the window.
    for (QPushButton* b : {btnSave, btnCancel}) {
        b->setAutoDefault(false);
        b->setDefault(false);
    }
    connect(btnSave, &QPushButton::clicked, this, &TRecordWindow::btnSaveClick);
    connect(btnCancel, &QPushButton::clicked, this, &TRecordWindow::btnCancelClick);
    auto* bottom = new QHBoxLayout;
    bottom->addStretch();
    bottom->addWidget(btnSave);
    bottom->addWidget(btnCancel);
    return bottom;
}

DetailList& TRecordWindow::addDetailList(const QString& pageName, const QString& caption, const QString& sql,
                                         const QList<DatasetModel::Column>& columns)
{
    DetailList list;
    list.page = new QWidget(this);
    list.page->setObjectName(pageName);
    // The query is named "qry" plus the page name without its first two characters, so "tsBooks"
    // gives "qryBooks".
    list.query = new Dataset(m_dm.ZConnection1, this, QStringLiteral("qry") + pageName.mid(2));
    list.query->setSQL(sql);
    list.query->setReadOnly(true);
    list.grid = new QTableView(list.page);
    // DBGrid1 is the table page's grid, so the lists are numbered from 2: the first list gets
    // DBGrid2 and the second DBGrid3.
    list.grid->setObjectName(QStringLiteral("DBGrid%1").arg(detailLists.size() + 2));
    list.model = new DatasetModel(list.query, this);
    list.model->setColumns(columns);
    list.grid->setModel(list.model);
    setupGrid(list.grid);
    GridBinding::followSelection(list.grid, list.model, list.query);
    auto* layout = new QVBoxLayout(list.page);
    layout->addWidget(list.grid);
    PageControl1->addTab(list.page, caption);

    // The lambda captures the position rather than a reference, because appending to detailLists
    // can move its items. The position stays right because lists are only ever appended.
    const int index = int(detailLists.size());
    connect(list.grid, &QTableView::doubleClicked, this, [this, index](const QModelIndex& at) {
        const DetailList& l = detailLists[index];
        // With no open callback, or with the list's query closed, a double click does nothing.
        if (!at.isValid() || !l.open || !l.query->isActive()) return;
        const int col = l.query->fieldIndex(QStringLiteral("ID"));
        if (col < 0) return;
        // The ID comes from the clicked row of the query, not from its current row.
        const QVariant id = l.query->valueAt(at.row(), col);
        if (!id.isNull()) l.open(id.toInt());
    });
    detailLists.append(list);
    // The list is returned by reference so the caller can set .open, as addMediaList does. The
    // reference is only good until the next append.
    return detailLists.last();
}

void TRecordWindow::addMediaList(const QString& sql, const DatasetModel::Column& last)
{
    // The six media columns are fixed; the caller supplies only the last one.
    addDetailList(QStringLiteral("tsBooks"), QStringLiteral("Bücher"), sql,
                  {{QStringLiteral("BARCODE"), QStringLiteral("Barcode")},
                   {QStringLiteral("TITLE"), QStringLiteral("Titel")},
                   {QStringLiteral("SUBTITLE"), QStringLiteral("Untertitel")},
                   {QStringLiteral("ISBN"), QStringLiteral("ISBN")},
                   {QStringLiteral("INVENTORYNO"), QStringLiteral("Inventarnummer")},
                   {QStringLiteral("EDITION"), QStringLiteral("Auflage")},
                   last})
        .open = [this](int id) {
        // When showMedium is unset, a double click on a medium does nothing.
        if (showMedium) showMedium(id);
    };
}

QList<DatasetModel::Column> TRecordWindow::auditColumns()
{
    return {{QStringLiteral("CREATEDATE"), QStringLiteral("angelegt am")},
            {QStringLiteral("CREATEUSER"), QStringLiteral("angelegt von")},
            {QStringLiteral("UPDATEDATE"), QStringLiteral("geändert am")},
            {QStringLiteral("UPDATEUSER"), QStringLiteral("geändert von")},
            {QStringLiteral("MANDANT"), QStringLiteral("Mandant")}};
}

void TRecordWindow::FormActivate()
{
    m_dm.fActiveMask = objectName();
    applyRights();
}

void TRecordWindow::applyRights()
{
    // schreibrecht controls the details' controls, grid editing, insert, delete and save.
    // aendernRecht controls the navigator's post and cancel.
    const bool write = m_dm.session.schreibrecht;
    binder->setWritable(write);
    dsTable->setEditable(write);
    // With AnyKeyPressed, typing on a cell starts an edit.
    DBGrid1->setEditTriggers(write ? QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                                         QAbstractItemView::AnyKeyPressed
                                   : QAbstractItemView::NoEditTriggers);
    m_navWrite = write;
    m_navChange = m_dm.session.aendernRecht;
    updateNavigator();
    btnSave->setEnabled(write);
}

void TRecordWindow::edSearchChange(const QString& text)
{
    // Re-reading the list would drop a row being edited: it is saved first.
    if (!postPending()) return;
    try {
        // An empty text removes the filter rather than filtering on an empty text.
        if (text.isEmpty())
            m_dm.LoescheFilter(m_dataset, m_filterTable);
        else
            m_dm.SetzeFilter(m_dataset, m_filterTable, text);
    } catch (...) {
        reportError(this);
    }
}

void TRecordWindow::PageControl1Change(int index)
{
    QWidget* page = PageControl1->widget(index);
    // The lists of other pages are closed, so after a page change only the shown page's list is
    // open.
    for (DetailList& list : detailLists)
        if (list.page != page) list.query->close();
    reopenDetailList();
}

// The list of the page shown, for the current row.
void TRecordWindow::reopenDetailList()
{
    QWidget* page = PageControl1->currentWidget();
    for (DetailList& list : detailLists) {
        if (list.page != page) continue;
        // Without a current row the parameter is null, and the list is still opened with it.
        const QVariant id = m_dataset->hasCurrentRow() ? m_dataset->value(QStringLiteral("ID")) : QVariant();
        try {
            list.query->close();
            list.query->setParam(QStringLiteral("ID"), id);
            list.query->open();
        } catch (...) {
            reportError(this);
        }
    }
}

void TRecordWindow::rowChanged()
{
    // m_closing keeps the relocation in done() from reopening the lists it has just closed.
    if (!isVisible() || m_closing) return; // showing the window catches up
    // The table's cursor always stands on the current row: a grid without one
    // takes its first row when it gets the focus (showing its page does that).
    GridBinding::showCurrentRow(DBGrid1, dsTable, m_dataset);
    reopenDetailList();
}

void TRecordWindow::updateNavigator()
{
    Dataset* ds = m_dataset;
    const bool active = ds && ds->isActive();
    const bool editing = active && ds->isEditing();
    const int row = active ? ds->currentRow() : -1;
    const bool hasRow = row >= 0;
    const bool canUp = active && row > 0;
    // The last row is known only once everything has been fetched. For example, with 10 rows
    // fetched and more still to come, row 9 can still go down; once the dataset is complete, row 9
    // of 10 cannot.
    const bool canDown = active && hasRow && !(ds->isComplete() && row >= ds->fetchedCount() - 1);
    const bool canModify = active && !ds->isReadOnly();
    DBNavigator1->setButtonEnabled(TDBNavigator::nbFirst, canUp);
    DBNavigator1->setButtonEnabled(TDBNavigator::nbPrior, canUp);
    DBNavigator1->setButtonEnabled(TDBNavigator::nbNext, canDown);
    DBNavigator1->setButtonEnabled(TDBNavigator::nbLast, canDown);
    // Insert and delete need the write right, and post and cancel need the change right; edit
    // needs neither.
    DBNavigator1->setButtonEnabled(TDBNavigator::nbInsert, canModify && m_navWrite);
    DBNavigator1->setButtonEnabled(TDBNavigator::nbDelete, canModify && hasRow && m_navWrite);
    DBNavigator1->setButtonEnabled(TDBNavigator::nbEdit, canModify && hasRow && !editing);
    DBNavigator1->setButtonEnabled(TDBNavigator::nbPost, editing && m_navChange);
    DBNavigator1->setButtonEnabled(TDBNavigator::nbCancel, editing && m_navChange);
    // Refresh is off while a row is being edited, since re-reading the list would drop that row.
    DBNavigator1->setButtonEnabled(TDBNavigator::nbRefresh, active && !editing);
}

void TRecordWindow::DBNavigator1Click(TDBNavigator::Button b)
{
    Dataset* ds = m_dataset;
    // The enabled check applies updateNavigator's rules here too, so keys coming through handleKey
    // obey them.
    if (!ds->isActive() || !DBNavigator1->isButtonEnabled(b)) return;
    try {
        // Posting and moving first write what the bound controls still hold.
        if (b != TDBNavigator::nbCancel && b != TDBNavigator::nbDelete && b != TDBNavigator::nbEdit &&
            !binder->commitPending())
            return;
        switch (b) {
        case TDBNavigator::nbFirst:
            ds->first();
            break;
        case TDBNavigator::nbPrior:
            ds->prior();
            break;
        case TDBNavigator::nbNext:
            ds->next();
            break;
        case TDBNavigator::nbLast:
            ds->last();
            break;
        case TDBNavigator::nbInsert:
            ds->insert();
            break;
        case TDBNavigator::nbDelete:
            // Declining the confirmation returns at once; nothing has changed, so the buttons are
            // not updated.
            if (!DBNavigator1->confirmDelete()) return;
            ds->remove();
            break;
        case TDBNavigator::nbEdit:
            ds->edit();
            break;
        case TDBNavigator::nbPost:
            ds->post();
            break;
        case TDBNavigator::nbCancel:
            ds->cancel();
            break;
        case TDBNavigator::nbRefresh:
            ds->refresh();
            break;
        }
    } catch (...) {
        reportError(this);
        // The buttons are updated even after a failure, since the dataset may have changed its
        // state before throwing.
        updateNavigator();
        return;
    }
    updateNavigator();

    switch (b) {
    case TDBNavigator::nbFirst:
    case TDBNavigator::nbPrior:
    case TDBNavigator::nbNext:
    case TDBNavigator::nbLast:
        // Others may have changed the list meanwhile; the position stays.
        // (A refused post left the row in edit: nothing to re-read then.)
        if (m_dataset->isActive() && !m_dataset->isEditing()) {
            try {
                m_dataset->refresh();
            } catch (...) {
                reportError(this);
            }
        }
        break;
    case TDBNavigator::nbInsert:
        // A new row is filled in on the details page, so that page is shown and its first field,
        // if there is one, gets the focus.
        PageControl1->setCurrentWidget(tsDetails);
        if (QWidget* field = firstField()) field->setFocus();
        break;
    default:
        break;
    }
}

bool TRecordWindow::postPending()
{
    // Values still held by the bound controls are committed first; if they are refused, nothing is
    // posted.
    if (!binder->commitPending()) return false;
    if (!m_dataset->isActive() || !m_dataset->isEditing()) return true;
    try {
        // post's result is passed on: false leaves the row in edit, and the caller stops.
        return m_dataset->post();
    } catch (...) {
        reportError(this);
        return false;
    }
}

void TRecordWindow::discardPending()
{
    // There is something to discard only while a row is being edited.
    if (m_dataset->isActive() && m_dataset->isEditing()) m_dataset->cancel();
}

void TRecordWindow::btnSaveClick()
{
    // A refused row (no name) stays in edit and the window stays open.
    if (!postPending()) return;
    // afterSave runs only after a successful post, before the dialog closes.
    afterSave();
    accept();
}

void TRecordWindow::btnCancelClick()
{
    reject();
}

// Abbrechen, Escape and the window's close box alike: nothing half-edited
// stays in the shared list.
void TRecordWindow::reject()
{
    discardPending();
    // afterCancel runs once the pending edit has been dropped.
    afterCancel();
    QDialog::reject();
}

void TRecordWindow::done(int r)
{
    // The flag blocks a second done() from starting while this one still runs.
    if (m_closing) return;
    m_closing = true;
    try {
        SaveWindowPos(this, m_layoutKey, PageControl1->currentIndex());
    } catch (...) {
        reportError(this); // the window closes all the same
    }
    // Every detail list is closed, including the one on the page shown.
    for (DetailList& list : detailLists)
        list.query->close();
    // The media window's drop-downs read the same list: unfiltered again,
    // still standing on the row chosen here (the picked author).
    const QVariant current = m_dataset->hasCurrentRow() ? m_dataset->value(QStringLiteral("ID")) : QVariant();
    edSearch->clear();
    try {
        // The dataset locates the row only when the unfiltered list stands elsewhere; for example,
        // ID 42 was chosen here but the list reopened on another row.
        if (!current.isNull() && m_dataset->isActive() && m_dataset->value(QStringLiteral("ID")) != current)
            m_dataset->locate(QStringLiteral("ID"), current);
    } catch (...) {
        reportError(this);
    }
    afterClose();
    QDialog::done(r);
    // The flag is reset after QDialog::done, so the window can be shown and closed again.
    m_closing = false;
}

void TRecordWindow::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Only a show made by the program sets up the window; restoring it from minimised does not.
    if (event->spontaneous()) return;
    // The table's cursor is placed before RestoreWindowPos may switch to another page.
    GridBinding::showCurrentRow(DBGrid1, dsTable, m_dataset);
    RestoreWindowPos(this, m_layoutKey, PageControl1);
    // The page may be the one shown last time: its list opens now.
    PageControl1Change(PageControl1->currentIndex());
    // The window's keys work in every field (as a form with key preview).
    installEventFilter(this);
    // The filter goes on the children that exist at this show; a widget created later gets none
    // until the next show.
    for (QWidget* w : findChildren<QWidget*>())
        w->installEventFilter(this);
    updateNavigator();
    // FormActivate comes last, so the rights are applied after the navigator already reflects the
    // dataset.
    FormActivate();
}

void TRecordWindow::changeEvent(QEvent* event)
{
    QDialog::changeEvent(event);
    // The rights are read from the session again on every activation.
    if (event->type() == QEvent::ActivationChange && isVisible() && isActiveWindow()) FormActivate();
}

bool TRecordWindow::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        // The keypad modifier is masked out, so PageUp and the other keys on the number pad match
        // as well.
        if (handleKey(key->key(), key->modifiers() & ~Qt::KeypadModifier)) return true;
    }
    return QDialog::eventFilter(watched, event);
}

bool TRecordWindow::handleKey(int key, Qt::KeyboardModifiers modifiers)
{
    TDBNavigator::Button b;
    // Modifiers must match exactly: plain PageUp or PageDown move one row, Ctrl with them moves to
    // the first or last row, and Ctrl+Insert or Ctrl+Delete insert or delete. Shift+PageUp and
    // every other combination are left to the widget.
    if (modifiers == Qt::NoModifier && key == Qt::Key_PageUp)
        b = TDBNavigator::nbPrior;
    else if (modifiers == Qt::NoModifier && key == Qt::Key_PageDown)
        b = TDBNavigator::nbNext;
    else if (modifiers == Qt::ControlModifier && key == Qt::Key_PageUp)
        b = TDBNavigator::nbFirst;
    else if (modifiers == Qt::ControlModifier && key == Qt::Key_PageDown)
        b = TDBNavigator::nbLast;
    else if (modifiers == Qt::ControlModifier && key == Qt::Key_Insert)
        b = TDBNavigator::nbInsert;
    else if (modifiers == Qt::ControlModifier && key == Qt::Key_Delete)
        b = TDBNavigator::nbDelete;
    else
        return false;
    DBNavigator1Click(b);
    // A mapped key is consumed even when its button is disabled, so the focused widget never
    // receives it.
    return true;
}

} // namespace EditWindows
