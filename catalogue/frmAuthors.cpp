#include "catalogue/frmAuthors.h"

#include "catalogue/referencesql.h"
#include "data/dmTamlo.h"
#include "data/sqltext.h"
#include "platform/Connection.h"
#include "platform/Dataset.h"
#include "platform/Dialogs.h"
#include "platform/uiApplication.h"
#include "platform/uiDataBinder.h"
#include "platform/uiGridBinding.h"
#include "tools/windowpos.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QEvent>
#include <QFocusEvent>
#include <QFontMetrics>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>
#include <QVBoxLayout>

namespace EditWindows {

namespace {

void reportError(QObject* receiver)
{
    TamloApplication::handleException(std::current_exception(), receiver);
}

} // namespace

// ---------------------------------------------------------------- grids

void setupGrid(QTableView* grid)
{
    // Usual lengths in characters of the fields these windows list.
    static const QHash<QString, int> kChars{
        {QStringLiteral("ID"), 6},
        {QStringLiteral("LASTNAME"), 18},
        {QStringLiteral("FIRSTNAME"), 14},
        {QStringLiteral("CHECKED"), 6},
        {QStringLiteral("B_CHECKED"), 6},
        {QStringLiteral("INFO"), 30},
        {QStringLiteral("CREATEDATE"), 10},
        {QStringLiteral("UPDATEDATE"), 10},
        {QStringLiteral("CREATEUSER"), 6},
        {QStringLiteral("UPDATEUSER"), 6},
        {QStringLiteral("CREATEUSERNAME"), 12},
        {QStringLiteral("UPDATEUSERNAME"), 12},
        {QStringLiteral("MANDANT"), 5},
        {QStringLiteral("FULLNAME"), 26},
        {QStringLiteral("BARCODE"), 14},
        {QStringLiteral("TITLE"), 34},
        {QStringLiteral("SUBTITLE"), 24},
        {QStringLiteral("ISBN"), 17},
        {QStringLiteral("INVENTORYNO"), 10},
        {QStringLiteral("EDITION"), 10},
        {QStringLiteral("RLABEL"), 6},
        {QStringLiteral("PUBLISHINGDATE"), 10},
        {QStringLiteral("NAME"), 22},
        {QStringLiteral("ZIP"), 6},
        {QStringLiteral("CITY"), 16},
        {QStringLiteral("STREET"), 24},
        {QStringLiteral("POSTCODE"), 8},
        {QStringLiteral("PHONE"), 14},
        {QStringLiteral("FAX"), 14},
        {QStringLiteral("EMAIL"), 24},
    };
    grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid->setSelectionMode(QAbstractItemView::SingleSelection);
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid->setAlternatingRowColors(true);
    grid->setWordWrap(false);
    grid->horizontalHeader()->setStretchLastSection(true);
    grid->verticalHeader()->setDefaultSectionSize(grid->fontMetrics().height() + 8);
    auto* model = qobject_cast<DatasetModel*>(grid->model());
    if (!model) return;
    const QFontMetrics text = grid->fontMetrics();
    const QFontMetrics header = grid->horizontalHeader()->fontMetrics();
    for (int c = 0; c < model->columnCount(); ++c) {
        const int chars = kChars.value(model->fieldAt(c).toUpper(), 12);
        const int caption = header.horizontalAdvance(model->headerData(c, Qt::Horizontal).toString()) + 24;
        grid->setColumnWidth(c, qMax(caption, chars * text.averageCharWidth() + 12));
    }
}

// ---------------------------------------------------------------- TDBGridModel

TDBGridModel::TDBGridModel(Dataset* dataset, QObject* parent) : DatasetModel(dataset, parent)
{
    // Values typed into the details page show in the grid at once.
    connect(dataset, &Dataset::fieldChanged, this, [this](const QString& field) {
        Dataset* ds = this->dataset();
        const int col = columnOf(field);
        if (!ds || col < 0 || ds->currentRow() < 0 || ds->currentRow() >= rowCount()) return;
        const QModelIndex at = index(ds->currentRow(), col);
        Q_EMIT dataChanged(at, at);
    });
}

Qt::ItemFlags TDBGridModel::flags(const QModelIndex& index) const
{
    Qt::ItemFlags f = DatasetModel::flags(index);
    if (m_editable && index.isValid() && dataset() && !dataset()->isReadOnly() &&
        !readOnlyFields.contains(fieldAt(index.column()).toUpper()))
        f |= Qt::ItemIsEditable;
    return f;
}

bool TDBGridModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    Dataset* ds = dataset();
    if (role != Qt::EditRole || !index.isValid() || !ds || !(flags(index) & Qt::ItemIsEditable)) return false;
    try {
        if (ds->currentRow() != index.row() && !ds->moveTo(index.row())) return false;
        QVariant v = value;
        // An emptied cell is null, as in the details page.
        if (v.userType() == QMetaType::QString && v.toString().isEmpty()) v = QVariant();
        const QString field = fieldAt(index.column());
        const QVariant before = ds->value(field);
        if (!ds->isEditing()) {
            if (before.isNull() == v.isNull() && before == v) return true;
            ds->edit();
        }
        ds->setValue(field, v);
    } catch (...) {
        reportError(this);
        return false;
    }
    Q_EMIT dataChanged(index, index);
    return true;
}

// ---------------------------------------------------------------- TRecordWindow

TRecordWindow::TRecordWindow(Tdmtamlo_sql& dm, Dataset* dataset, const QString& filterTable,
                             const QString& layoutKey, QWidget* parent)
    : QDialog(parent), m_dm(dm), m_dataset(dataset), m_filterTable(filterTable), m_layoutKey(layoutKey)
{
    setWindowFlag(Qt::WindowMaximizeButtonHint, true);
    binder = new DataBinder(dataset, this);
}

void TRecordWindow::buildFrame(QWidget* details, const QList<DatasetModel::Column>& tableColumns)
{
    auto* lblSearch = new QLabel(QStringLiteral("Suchen"), this);
    edSearch = new QLineEdit(this);
    edSearch->setObjectName(QStringLiteral("edSearch"));
    edSearch->setClearButtonEnabled(true);
    lblSearch->setBuddy(edSearch);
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
    updateNavigator();

    auto* top = new QHBoxLayout;
    top->addWidget(lblSearch);
    top->addWidget(edSearch, 1);
    top->addSpacing(12);
    top->addWidget(DBNavigator1);

    PageControl1 = new QTabWidget(this);
    PageControl1->setObjectName(QStringLiteral("PageControl1"));
    tsDetails = details;
    tsDetails->setObjectName(QStringLiteral("tsDetails"));
    PageControl1->addTab(tsDetails, QStringLiteral("Details"));

    tsTable = new QWidget(this);
    tsTable->setObjectName(QStringLiteral("tsTable"));
    DBGrid1 = new QTableView(tsTable);
    DBGrid1->setObjectName(QStringLiteral("DBGrid1"));
    dsTable = new TDBGridModel(m_dataset, this);
    dsTable->setColumns(tableColumns);
    dsTable->readOnlyFields = {QStringLiteral("ID"), QStringLiteral("FULLNAME")};
    DBGrid1->setModel(dsTable);
    setupGrid(DBGrid1); // editing follows the write right (applyRights)
    GridBinding::followSelection(DBGrid1, dsTable, m_dataset);
    // A refused post keeps the dataset where it was: so does the grid's cursor.
    connect(DBGrid1->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex& current) {
                if (current.isValid() && m_dataset->isActive() && current.row() != m_dataset->currentRow())
                    QMetaObject::invokeMethod(
                        this, [this] { GridBinding::showCurrentRow(DBGrid1, dsTable, m_dataset); },
                        Qt::QueuedConnection);
            });
    // Grid export comes with the export window.
    pmTable = new QMenu(this);
    mnExport = pmTable->addAction(QStringLiteral("&Export"));
    mnExport->setObjectName(QStringLiteral("mnExport"));
    mnExport->setEnabled(false);
    DBGrid1->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(DBGrid1, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& pos) { pmTable->popup(DBGrid1->viewport()->mapToGlobal(pos)); });
    auto* tableLayout = new QVBoxLayout(tsTable);
    tableLayout->addWidget(DBGrid1);
    PageControl1->addTab(tsTable, QStringLiteral("Tabelle"));
    connect(PageControl1, &QTabWidget::currentChanged, this, &TRecordWindow::PageControl1Change);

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

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(PageControl1, 1);
    layout->addLayout(bottom);

    connect(m_dataset, &Dataset::currentRowChanged, this, &TRecordWindow::rowChanged);
    connect(m_dataset, &Dataset::rowsReset, this, &TRecordWindow::rowChanged);
    // A new row gets its key when it is posted: its lists follow.
    connect(m_dataset, &Dataset::stateChanged, this, [this](Dataset::State s) {
        if (s == Dataset::Browse) rowChanged();
    });

    PageControl1->setCurrentWidget(tsDetails);
}

DetailList& TRecordWindow::addDetailList(const QString& pageName, const QString& caption, const QString& sql,
                                         const QList<DatasetModel::Column>& columns)
{
    DetailList list;
    list.page = new QWidget(this);
    list.page->setObjectName(pageName);
    list.query = new Dataset(m_dm.ZConnection1, this, QStringLiteral("qry") + pageName.mid(2));
    list.query->setSQL(sql);
    list.query->setReadOnly(true);
    list.grid = new QTableView(list.page);
    list.grid->setObjectName(QStringLiteral("DBGrid%1").arg(detailLists.size() + 2));
    list.model = new DatasetModel(list.query, this);
    list.model->setColumns(columns);
    list.grid->setModel(list.model);
    setupGrid(list.grid);
    GridBinding::followSelection(list.grid, list.model, list.query);
    auto* layout = new QVBoxLayout(list.page);
    layout->addWidget(list.grid);
    PageControl1->addTab(list.page, caption);

    const int index = int(detailLists.size());
    connect(list.grid, &QTableView::doubleClicked, this, [this, index](const QModelIndex& at) {
        const DetailList& l = detailLists[index];
        if (!at.isValid() || !l.open || !l.query->isActive()) return;
        const int col = l.query->fieldIndex(QStringLiteral("ID"));
        if (col < 0) return;
        const QVariant id = l.query->valueAt(at.row(), col);
        if (!id.isNull()) l.open(id.toInt());
    });
    detailLists.append(list);
    return detailLists.last();
}

void TRecordWindow::FormActivate()
{
    m_dm.fActiveMask = objectName();
    applyRights();
}

void TRecordWindow::applyRights()
{
    const bool write = m_dm.fSchreibrecht;
    binder->setWritable(write);
    dsTable->setEditable(write);
    DBGrid1->setEditTriggers(write ? QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                                         QAbstractItemView::AnyKeyPressed
                                   : QAbstractItemView::NoEditTriggers);
    m_navWrite = write;
    m_navChange = m_dm.fAendernRecht;
    updateNavigator();
    btnSave->setEnabled(write);
}

void TRecordWindow::edSearchChange(const QString& text)
{
    // Re-reading the list would drop a row being edited: it is saved first.
    if (!postPending()) return;
    try {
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
    const bool canDown = active && hasRow && !(ds->isComplete() && row >= ds->fetchedCount() - 1);
    const bool canModify = active && !ds->isReadOnly();
    DBNavigator1->setButtonEnabled(TDBNavigator::nbFirst, canUp);
    DBNavigator1->setButtonEnabled(TDBNavigator::nbPrior, canUp);
    DBNavigator1->setButtonEnabled(TDBNavigator::nbNext, canDown);
    DBNavigator1->setButtonEnabled(TDBNavigator::nbLast, canDown);
    DBNavigator1->setButtonEnabled(TDBNavigator::nbInsert, canModify && m_navWrite);
    DBNavigator1->setButtonEnabled(TDBNavigator::nbDelete, canModify && hasRow && m_navWrite);
    DBNavigator1->setButtonEnabled(TDBNavigator::nbEdit, canModify && hasRow && !editing);
    DBNavigator1->setButtonEnabled(TDBNavigator::nbPost, editing && m_navChange);
    DBNavigator1->setButtonEnabled(TDBNavigator::nbCancel, editing && m_navChange);
    DBNavigator1->setButtonEnabled(TDBNavigator::nbRefresh, active && !editing);
}

void TRecordWindow::DBNavigator1Click(TDBNavigator::Button b)
{
    Dataset* ds = m_dataset;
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
        PageControl1->setCurrentWidget(tsDetails);
        if (QWidget* field = firstField()) field->setFocus();
        break;
    default:
        break;
    }
}

bool TRecordWindow::postPending()
{
    if (!binder->commitPending()) return false;
    if (!m_dataset->isActive() || !m_dataset->isEditing()) return true;
    try {
        return m_dataset->post();
    } catch (...) {
        reportError(this);
        return false;
    }
}

void TRecordWindow::discardPending()
{
    if (m_dataset->isActive() && m_dataset->isEditing()) m_dataset->cancel();
}

void TRecordWindow::btnSaveClick()
{
    // A refused row (no name) stays in edit and the window stays open.
    if (!postPending()) return;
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
    afterCancel();
    QDialog::reject();
}

void TRecordWindow::done(int r)
{
    if (m_closing) return;
    m_closing = true;
    try {
        SaveWindowPos(this, m_layoutKey, PageControl1->currentIndex());
    } catch (...) {
        reportError(this); // the window closes all the same
    }
    for (DetailList& list : detailLists)
        list.query->close();
    // The media window's drop-downs read the same list: unfiltered again,
    // still standing on the row chosen here (the picked author).
    const QVariant current = m_dataset->hasCurrentRow() ? m_dataset->value(QStringLiteral("ID")) : QVariant();
    edSearch->clear();
    try {
        if (!current.isNull() && m_dataset->isActive() && m_dataset->value(QStringLiteral("ID")) != current)
            m_dataset->locate(QStringLiteral("ID"), current);
    } catch (...) {
        reportError(this);
    }
    afterClose();
    QDialog::done(r);
    m_closing = false;
}

void TRecordWindow::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (event->spontaneous()) return;
    GridBinding::showCurrentRow(DBGrid1, dsTable, m_dataset);
    RestoreWindowPos(this, m_layoutKey, PageControl1);
    // The page may be the one shown last time: its list opens now.
    PageControl1Change(PageControl1->currentIndex());
    // The window's keys work in every field (as a form with key preview).
    installEventFilter(this);
    for (QWidget* w : findChildren<QWidget*>())
        w->installEventFilter(this);
    updateNavigator();
    FormActivate();
}

void TRecordWindow::changeEvent(QEvent* event)
{
    QDialog::changeEvent(event);
    if (event->type() == QEvent::ActivationChange && isVisible() && isActiveWindow()) FormActivate();
}

bool TRecordWindow::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (handleKey(key->key(), key->modifiers() & ~Qt::KeypadModifier)) return true;
    }
    return QDialog::eventFilter(watched, event);
}

bool TRecordWindow::handleKey(int key, Qt::KeyboardModifiers modifiers)
{
    TDBNavigator::Button b;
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
    return true;
}

// ---------------------------------------------------------------- TNewRecordDialog

namespace {

// An empty field is stored as an empty name, as typed (never null).
QVariant typed(const QString& text)
{
    return text.isNull() ? QVariant(QStringLiteral("")) : QVariant(text);
}

// The remark of a duplicate is shown cut to its first 50 characters.
class DublettenModel : public DatasetModel
{
public:
    using DatasetModel::DatasetModel;
    QVariant data(const QModelIndex& index, int role) const override
    {
        const QVariant v = DatasetModel::data(index, role);
        if (role == Qt::DisplayRole && fieldAt(index.column()) == QLatin1String("INFO"))
            return v.toString().left(50);
        return v;
    }
};

} // namespace

TNewRecordDialog::TNewRecordDialog(Tdmtamlo_sql& dm, const Setup& setup, QWidget* parent)
    : QDialog(parent), m_dm(dm), m_setup(setup)
{
    setObjectName(QLatin1String(setup.objectName));
    setWindowTitle(setup.caption);

    edFirst = new QLineEdit(this);
    edFirst->setObjectName(QLatin1String(setup.first.objectName));
    edSecond = new QLineEdit(this);
    edSecond->setObjectName(QLatin1String(setup.second.objectName));
    auto* form = new QFormLayout;
    form->addRow(setup.first.label, edFirst);
    form->addRow(setup.second.label, edSecond);

    qryDubletten = new Dataset(dm.ZConnection1, this, QStringLiteral("qryDubletten"));
    qryDubletten->setReadOnly(true);
    dsDubletten =
        setup.cutInfo ? new DublettenModel(qryDubletten, this) : new DatasetModel(qryDubletten, this);
    dsDubletten->setColumns(setup.columns);
    gbDubletten = new QGroupBox(QStringLiteral("mögliche Dubletten"), this);
    gbDubletten->setObjectName(QStringLiteral("gbDubletten"));
    DBGrid1 = new QTableView(gbDubletten);
    DBGrid1->setObjectName(QStringLiteral("DBGrid1"));
    DBGrid1->setModel(dsDubletten);
    setupGrid(DBGrid1);
    DBGrid1->verticalHeader()->hide();
    GridBinding::followSelection(DBGrid1, dsDubletten, qryDubletten);
    auto* groupLayout = new QVBoxLayout(gbDubletten);
    groupLayout->addWidget(DBGrid1);

    btnNew = new QPushButton(setup.newCaption, this);
    btnNew->setObjectName(QStringLiteral("btnNew"));
    btnUse = new QPushButton(setup.useCaption, this);
    btnUse->setObjectName(QStringLiteral("btnUse"));
    btnCancel = new QPushButton(QStringLiteral("Abbrechen"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    for (QPushButton* b : {btnNew, btnUse, btnCancel}) {
        // Enter leaves a field; it must not create a record on the way.
        b->setAutoDefault(false);
        buttons->addWidget(b);
    }

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(gbDubletten, 1);
    layout->addLayout(buttons);
    resize(720, 400);

    if (setup.first.reloads) edFirst->installEventFilter(this);
    if (setup.second.reloads) edSecond->installEventFilter(this);
    connect(DBGrid1, &QTableView::doubleClicked, this, &TNewRecordDialog::btnUseClick);
    connect(btnNew, &QPushButton::clicked, this, &TNewRecordDialog::btnNewClick);
    connect(btnUse, &QPushButton::clicked, this, &TNewRecordDialog::btnUseClick);
    connect(btnCancel, &QPushButton::clicked, this, &TNewRecordDialog::reject);
}

// Every showing starts empty.
void TNewRecordDialog::FormActivate()
{
    m_dm.fActiveMask = objectName();
    edFirst->clear();
    edSecond->clear();
    edFirst->setFocus();
    qryDubletten->close();
}

void TNewRecordDialog::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (event->spontaneous()) return;
    useThisRecord = 0;
    FormActivate();
}

void TNewRecordDialog::changeEvent(QEvent* event)
{
    QDialog::changeEvent(event);
    if (event->type() == QEvent::ActivationChange && isVisible() && isActiveWindow())
        m_dm.fActiveMask = objectName();
}

// Leaving a listed field for another control reloads the list (not a
// message box or another window taking the focus).
bool TNewRecordDialog::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::FocusOut && (watched == edFirst || watched == edSecond)) {
        const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
        if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason) loadDuplicates();
    }
    return QDialog::eventFilter(watched, event);
}

// Both conditions must hold: a record with the second field empty is never listed.
void TNewRecordDialog::loadDuplicates()
{
    try {
        qryDubletten->close();
        qryDubletten->setSQL(m_setup.duplicatesSql);
        qryDubletten->clearParams();
        qryDubletten->setParam(m_setup.first.param, containsValue(sqlUpper(edFirst->text())));
        qryDubletten->setParam(m_setup.second.param, containsValue(sqlUpper(edSecond->text())));
        qryDubletten->open();
    } catch (...) {
        reportError(this);
    }
}

void TNewRecordDialog::btnNewClick()
{
    try {
        Connection& conn = *m_dm.ZConnection1;
        int& id = m_dm.*m_setup.id;
        id = int(conn.nextValue(m_setup.generator));
        conn.execute(m_setup.insertSql, {{QStringLiteral("ID"), id},
                                         {m_setup.first.param, typed(edFirst->text())},
                                         {m_setup.second.param, typed(edSecond->text())}});
    } catch (...) {
        reportError(this);
        return;
    }
    useThisRecord = 1;
    accept();
}

void TNewRecordDialog::btnUseClick()
{
    // Without a listed record there is nothing to use.
    if (!qryDubletten->hasCurrentRow()) return;
    m_dm.*m_setup.id = qryDubletten->value(QStringLiteral("ID")).toInt();
    useThisRecord = 1;
    accept();
}

void TNewRecordDialog::reject()
{
    useThisRecord = 0;
    QDialog::reject();
}

} // namespace EditWindows

// ---------------------------------------------------------------- TfrmAuthors

TfrmAuthors::TfrmAuthors(Tdmtamlo_sql& dm, QWidget* parent)
    : TRecordWindow(dm, dm.qryAuthors, QStringLiteral("Author"), QStringLiteral("Author"), parent)
{
    setObjectName(QStringLiteral("frmAuthors"));
    setWindowTitle(QStringLiteral("Autoren bearbeiten"));

    auto* details = new QWidget(this);
    edLastname = new QLineEdit(details);
    edLastname->setObjectName(QStringLiteral("edLastname"));
    edFirstname = new QLineEdit(details);
    edFirstname->setObjectName(QStringLiteral("edFirstname"));
    cbChecked = new QCheckBox(QStringLiteral("Markiert"), details);
    cbChecked->setObjectName(QStringLiteral("cbChecked"));
    mmInfo = new QPlainTextEdit(details);
    mmInfo->setObjectName(QStringLiteral("mmInfo"));
    mmInfo->setTabChangesFocus(true);
    auto* form = new QFormLayout(details);
    form->addRow(QStringLiteral("Name"), edLastname);
    form->addRow(QStringLiteral("Vorname"), edFirstname);
    form->addRow(QString(), cbChecked);
    form->addRow(QStringLiteral("Bemerkungen"), mmInfo);

    // Names need not run across a wide screen; the remarks may.
    for (QLineEdit* e : {edLastname, edFirstname})
        e->setMaximumWidth(e->fontMetrics().averageCharWidth() * 60);

    binder->bindText(edLastname, QStringLiteral("LASTNAME"));
    binder->bindText(edFirstname, QStringLiteral("FIRSTNAME"));
    binder->bindCheck(cbChecked, QStringLiteral("CHECKED"));
    binder->bindMemo(mmInfo, QStringLiteral("INFO"));

    buildFrame(details, {{QStringLiteral("ID"), QStringLiteral("ID")},
                         {QStringLiteral("LASTNAME"), QStringLiteral("Name")},
                         {QStringLiteral("FIRSTNAME"), QStringLiteral("Vorname")},
                         {QStringLiteral("CHECKED"), QStringLiteral("Markiert")},
                         {QStringLiteral("INFO"), QStringLiteral("Bemerkungen")},
                         {QStringLiteral("CREATEDATE"), QStringLiteral("angelegt am")},
                         {QStringLiteral("CREATEUSER"), QStringLiteral("angelegt von")},
                         {QStringLiteral("UPDATEDATE"), QStringLiteral("geändert am")},
                         {QStringLiteral("UPDATEUSER"), QStringLiteral("geändert von")},
                         {QStringLiteral("MANDANT"), QStringLiteral("Mandant")},
                         {QStringLiteral("FULLNAME"), QStringLiteral("Name, Vorname")}});

    addDetailList(QStringLiteral("tsBooks"), QStringLiteral("Bücher"), ReferenceSql::mediaOfAuthorSql(),
                  {{QStringLiteral("BARCODE"), QStringLiteral("Barcode")},
                   {QStringLiteral("TITLE"), QStringLiteral("Titel")},
                   {QStringLiteral("SUBTITLE"), QStringLiteral("Untertitel")},
                   {QStringLiteral("ISBN"), QStringLiteral("ISBN")},
                   {QStringLiteral("INVENTORYNO"), QStringLiteral("Inventarnummer")},
                   {QStringLiteral("EDITION"), QStringLiteral("Auflage")},
                   {QStringLiteral("RLABEL"), QStringLiteral("Rückenlabel")}})
        .open = [this](int id) {
        if (showMedium) showMedium(id);
    };

    resize(760, 520);
}

void TfrmAuthors::showEvent(QShowEvent* event)
{
    if (!event->spontaneous()) bUseThisRecord = false;
    TRecordWindow::showEvent(event);
}

QWidget* TfrmAuthors::firstField() const
{
    return edLastname;
}

void TfrmAuthors::FormActivate()
{
    if (PageControl1->currentWidget() == tsDetails) {
        edLastname->setEnabled(true);
        edLastname->setFocus();
    }
    btnSave->setText(bSelectAuthor ? QStringLiteral("Autor übernehmen")
                                   : QStringLiteral("Speichern und beenden"));
    TRecordWindow::FormActivate();
}
