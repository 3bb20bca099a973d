#include "catalogue/frmAuthors.h"

#include "data/dmTamlo.h"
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
#include <QFontMetrics>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

namespace EditWindows {

namespace {

// The navigator's glyphs, drawn so they stay sharp in every scale mode.
QIcon navigatorIcon(TDBNavigator::Button b)
{
    const qreal ratio = 2;
    QPixmap pm(QSize(16, 16) * ratio);
    pm.setDevicePixelRatio(ratio);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor ink(0x1f, 0x4e, 0x8c);
    p.setPen(Qt::NoPen);
    p.setBrush(ink);
    auto triangle = [&p](QPointF a, QPointF b2, QPointF c) {
        QPainterPath path;
        path.moveTo(a);
        path.lineTo(b2);
        path.lineTo(c);
        path.closeSubpath();
        p.drawPath(path);
    };
    switch (b) {
    case TDBNavigator::nbFirst:
        p.drawRect(QRectF(3, 3, 2, 10));
        triangle({12, 3}, {12, 13}, {6, 8});
        break;
    case TDBNavigator::nbPrior:
        triangle({11, 3}, {11, 13}, {5, 8});
        break;
    case TDBNavigator::nbNext:
        triangle({5, 3}, {5, 13}, {11, 8});
        break;
    case TDBNavigator::nbLast:
        triangle({4, 3}, {4, 13}, {10, 8});
        p.drawRect(QRectF(11, 3, 2, 10));
        break;
    case TDBNavigator::nbInsert:
        p.drawRect(QRectF(7, 3, 2, 10));
        p.drawRect(QRectF(3, 7, 10, 2));
        break;
    case TDBNavigator::nbDelete:
        p.drawRect(QRectF(3, 7, 10, 2));
        break;
    case TDBNavigator::nbEdit:
        triangle({3, 11}, {13, 11}, {8, 5});
        break;
    case TDBNavigator::nbPost: {
        p.setPen(QPen(QColor(0x2e, 0x7d, 0x32), 2.2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.setBrush(Qt::NoBrush);
        p.drawPolyline(QPolygonF({QPointF(3, 8.5), QPointF(6.5, 12), QPointF(13, 4)}));
        break;
    }
    case TDBNavigator::nbCancel:
        p.setPen(QPen(QColor(0xc6, 0x28, 0x28), 2.2, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(4, 4), QPointF(12, 12));
        p.drawLine(QPointF(12, 4), QPointF(4, 12));
        break;
    case TDBNavigator::nbRefresh:
        p.setPen(QPen(ink, 1.8, Qt::SolidLine, Qt::RoundCap));
        p.setBrush(Qt::NoBrush);
        p.drawArc(QRectF(3, 3, 10, 10), 90 * 16, 270 * 16);
        p.setPen(Qt::NoPen);
        p.setBrush(ink);
        triangle({8, 0.5}, {8, 5.5}, {11.5, 3});
        break;
    }
    return QIcon(pm);
}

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

// ---------------------------------------------------------------- TDBNavigator

TDBNavigator::TDBNavigator(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("DBNavigator1"));
    struct Info
    {
        Button b;
        const char* name;
        const char* hint;
    };
    static const Info kButtons[] = {
        {nbFirst, "nbFirst", "Erster Datensatz"},        {nbPrior, "nbPrior", "Vorheriger Datensatz"},
        {nbNext, "nbNext", "Nächster Datensatz"},        {nbLast, "nbLast", "Letzter Datensatz"},
        {nbInsert, "nbInsert", "Datensatz einfügen"},    {nbDelete, "nbDelete", "Datensatz löschen"},
        {nbEdit, "nbEdit", "Datensatz bearbeiten"},      {nbPost, "nbPost", "Datensatz speichern"},
        {nbCancel, "nbCancel", "Bearbeitung abbrechen"}, {nbRefresh, "nbRefresh", "Daten aktualisieren"},
    };
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(1);
    for (const Info& info : kButtons) {
        auto* button = new QToolButton(this);
        button->setObjectName(QLatin1String(info.name));
        button->setToolTip(QString::fromUtf8(info.hint));
        button->setIcon(navigatorIcon(info.b));
        button->setIconSize(QSize(16, 16));
        button->setAutoRaise(false);
        button->setFocusPolicy(Qt::NoFocus);
        const Button b = info.b;
        connect(button, &QToolButton::clicked, this, [this, b] { BtnClick(b); });
        layout->addWidget(button);
        m_buttons.insert(b, button);
    }
    updateButtons();
}

void TDBNavigator::setDataSet(Dataset* dataset)
{
    if (m_dataset) disconnect(m_dataset, nullptr, this, nullptr);
    m_dataset = dataset;
    if (dataset) {
        for (auto signal : {&Dataset::opened, &Dataset::closed, &Dataset::rowsReset})
            connect(dataset, signal, this, &TDBNavigator::updateButtons);
        connect(dataset, &Dataset::rowsFetched, this, &TDBNavigator::updateButtons);
        connect(dataset, &Dataset::rowInserted, this, &TDBNavigator::updateButtons);
        connect(dataset, &Dataset::rowRemoved, this, &TDBNavigator::updateButtons);
        connect(dataset, &Dataset::currentRowChanged, this, &TDBNavigator::updateButtons);
        connect(dataset, &Dataset::stateChanged, this, &TDBNavigator::updateButtons);
    }
    updateButtons();
}

void TDBNavigator::setNavigatorButtons(bool schreibrecht, bool aendernRecht)
{
    m_schreibrecht = schreibrecht;
    m_aendernRecht = aendernRecht;
    updateButtons();
}

void TDBNavigator::updateButtons()
{
    Dataset* ds = m_dataset;
    const bool active = ds && ds->isActive();
    const bool editing = active && ds->isEditing();
    const int row = active ? ds->currentRow() : -1;
    const bool hasRow = row >= 0;
    const bool canUp = active && row > 0;
    const bool canDown = active && hasRow && !(ds->isComplete() && row >= ds->fetchedCount() - 1);
    const bool canModify = active && !ds->isReadOnly();
    m_buttons[nbFirst]->setEnabled(canUp);
    m_buttons[nbPrior]->setEnabled(canUp);
    m_buttons[nbNext]->setEnabled(canDown);
    m_buttons[nbLast]->setEnabled(canDown);
    m_buttons[nbInsert]->setEnabled(canModify && m_schreibrecht);
    m_buttons[nbDelete]->setEnabled(canModify && hasRow && m_schreibrecht);
    m_buttons[nbEdit]->setEnabled(canModify && hasRow && !editing);
    m_buttons[nbPost]->setEnabled(editing && m_aendernRecht);
    m_buttons[nbCancel]->setEnabled(editing && m_aendernRecht);
    m_buttons[nbRefresh]->setEnabled(active && !editing);
}

void TDBNavigator::BtnClick(Button b)
{
    // The keys of the window come here too: a button the rights switched
    // off is not worked round by its key.
    Dataset* ds = m_dataset;
    if (!ds || !ds->isActive() || !m_buttons[b]->isEnabled()) return;
    try {
        if (b != nbCancel && b != nbDelete && b != nbEdit && beforeAction && !beforeAction()) return;
        switch (b) {
        case nbFirst:
            ds->first();
            break;
        case nbPrior:
            ds->prior();
            break;
        case nbNext:
            ds->next();
            break;
        case nbLast:
            ds->last();
            break;
        case nbInsert:
            ds->insert();
            break;
        case nbDelete:
            if (Dialogs::instance().message(QStringLiteral("Datensatz löschen?"), Dialogs::Icon::Question,
                                            Dialogs::Buttons::OkCancel) != Dialogs::Button::Ok)
                return;
            ds->remove();
            break;
        case nbEdit:
            ds->edit();
            break;
        case nbPost:
            ds->post();
            break;
        case nbCancel:
            ds->cancel();
            break;
        case nbRefresh:
            ds->refresh();
            break;
        }
    } catch (...) {
        reportError(this);
        updateButtons();
        return;
    }
    updateButtons();
    Q_EMIT clicked(b);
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
    DBNavigator1->setDataSet(m_dataset);
    DBNavigator1->beforeAction = [this] { return binder->commitPending(); };
    connect(DBNavigator1, &TDBNavigator::clicked, this, &TRecordWindow::DBNavigator1Click);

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
    DBNavigator1->setNavigatorButtons(write, m_dm.fAendernRecht);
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
        const QVariant id = m_dataset->isActive() && m_dataset->currentRow() >= 0
                                ? m_dataset->value(QStringLiteral("ID"))
                                : QVariant();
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

void TRecordWindow::DBNavigator1Click(TDBNavigator::Button b)
{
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
    const QVariant current = m_dataset->isActive() && m_dataset->currentRow() >= 0
                                 ? m_dataset->value(QStringLiteral("ID"))
                                 : QVariant();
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
    DBNavigator1->updateButtons();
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
    DBNavigator1->BtnClick(b);
    return true;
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

    addDetailList(QStringLiteral("tsBooks"), QStringLiteral("Bücher"),
                  QStringLiteral("select * from Books\nwhere Authorid = :ID"),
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
