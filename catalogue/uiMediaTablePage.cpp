/*
 * Shows the qryBooks media as an editable table whose rows can be marked. MediaTableModel maps
 * dataset fields to columns, shows flag fields as check boxes, keeps the marked media by ID and
 * writes edits into the dataset's current row. MediaGridDelegate highlights the focused cell and
 * gives the SUBJECT column a drop-down of subjects. TablePage builds the grid and its context
 * menu, filters keys and mouse presses to mark rows and move through the dataset, and emits
 * signals that the window acts on. applyRights decides whether cells can be edited and rows
 * marked.
 */
#include "catalogue/uiMediaTablePage.h"

#include "catalogue/mediarules.h"
#include "catalogue/uiMediaWidgets.h"
#include "data/dmTamlo.h"
#include "data/settings.h"
#include "platform/Dataset.h"
#include "platform/Dialogs.h"
#include "platform/uiGridBinding.h"
#include "reports/frmGridExport.h"
#include "tools/gridlayout.h"

#include <QAction>
#include <QComboBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>

namespace MediaWindow {

namespace {

// Sky blue: the colour of marked rows.
const QColor kMarkedColour(166, 202, 240);
// Dark blue ground of the focused cell; the delegate draws its text white and bold on it.
const QColor kCurrentCellColour(0, 60, 200);

// Stored as 1 or 0 and shown as a check box instead of text.
const QSet<QString> kFlagFields{QStringLiteral("CHECKED"), QStringLiteral("ISSCHOOLBOOK"),
                                QStringLiteral("PMARK"), QStringLiteral("ANTOLIN")};
// Shown in the table but never typed into: keys, computed names, the loan.
const QSet<QString> kReadOnlyFields{MediaTableModel::kRowNumber,      QStringLiteral("ID"),
                                    QStringLiteral("AUTHORNAME"),     QStringLiteral("PUBLISHERNAME"),
                                    QStringLiteral("MEDIATYPENAME"),  QStringLiteral("READERNAME"),
                                    QStringLiteral("RESERVEDNAME"),   QStringLiteral("CREATEUSERNAME"),
                                    QStringLiteral("UPDATEUSERNAME"), QStringLiteral("READERID"),
                                    QStringLiteral("DATE_OUT"),       QStringLiteral("DATE_BACK")};

// The order here is the grid's column order and pairs one by one with the 33 widths in the
// TablePage constructor. ZEILE shows the row number that MediaTableModel::data computes.
QList<DatasetModel::Column> tableColumns()
{
    auto c = [](const char* field, const char* caption) {
        return DatasetModel::Column{QString::fromUtf8(field), QString::fromUtf8(caption)};
    };
    return {c("ZEILE", "Zeile"),
            c("INVENTORYNO", "Inventarnummer"),
            c("TITLE", "Titel"),
            c("SUBTITLE", "Untertitel"),
            c("SUBTITLE2", "Untertitel 2"),
            c("BARCODE", "Barcode"),
            c("ISBN", "ISBN"),
            c("AUTHORNAME", "Autor"),
            c("PUBLISHERNAME", "Verlag"),
            c("MEDIATYPENAME", "Medientyp"),
            c("EDITION", "Ausgabe"),
            c("PUBLISHINGDATE", "Ersch.-Datum"),
            c("CHECKED", "geprüft"),
            c("KEYWORDS", "Stichwörter"),
            c("ISSCHOOLBOOK", "Lehrmittel"),
            c("SUBJECT", "Schulfach"),
            c("READERSAGE", "Lesealter"),
            c("RLABEL", "Rückenlabel"),
            c("MEDIATYPE", "Medientyp-Nr."),
            c("FREETEXT1", "Freitext 1"),
            c("FREETEXT2", "Freitext 2"),
            c("FREETEXT3", "Freitext 3"),
            c("FREETEXT4", "Freitext 4"),
            c("FREETEXT5", "Freitext 5"),
            c("READERNAME", "Leser"),
            c("DATE_OUT", "letzte Ausleihe"),
            c("DATE_BACK", "letzte Rückgabe"),
            c("PMARK", "Dublette"),
            c("ANTOLIN", "Antolin"),
            c("ANTOLIN_SINCE", "Antolin seit"),
            c("ANTOLIN_NUMREAD", "Lesehäufigkeit"),
            c("ANTOLIN_ID", "Antolin-ID"),
            c("PRICE", "Preis")};
}

// The focused cell stands out; the subject column offers the subjects in use.
class MediaGridDelegate : public QStyledItemDelegate
{
public:
    // The subjects come from a callback, so the list is fetched each time an editor opens, not
    // once when the delegate is made.
    MediaGridDelegate(QTableView* view, std::function<QStringList()> subjects)
        : QStyledItemDelegate(view), m_view(view), m_subjects(std::move(subjects))
    {
    }

    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override
    {
        QStyledItemDelegate::initStyleOption(option, index);
        // The focused cell is found by comparing with the view's current index at paint time; all
        // other cells keep the model's colours and fonts.
        if (index == m_view->currentIndex()) {
            option->backgroundBrush = kCurrentCellColour;
            option->palette.setColor(QPalette::Text, Qt::white);
            option->font.setBold(true);
        }
    }

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const override
    {
        const auto* model = qobject_cast<const DatasetModel*>(index.model());
        // Every column but SUBJECT gets the standard editor.
        if (!model || model->fieldAt(index.column()) != QLatin1String("SUBJECT"))
            return QStyledItemDelegate::createEditor(parent, option, index);
        auto* combo = new QComboBox(parent);
        combo->setEditable(true);
        // With NoInsert, typing a new subject does not add it to the list. setModelData still
        // stores the typed text, because currentText of an editable combo is the text in its edit
        // field.
        combo->setInsertPolicy(QComboBox::NoInsert);
        combo->addItems(m_subjects());
        // the pick list opens with the editor
        QTimer::singleShot(0, combo, [combo] { combo->showPopup(); });
        return combo;
    }

    void setEditorData(QWidget* editor, const QModelIndex& index) const override
    {
        if (auto* combo = qobject_cast<QComboBox*>(editor)) {
            // setEditText keeps a stored subject even when it is not one of the listed items.
            combo->setEditText(index.data(Qt::EditRole).toString());
            return;
        }
        QStyledItemDelegate::setEditorData(editor, index);
    }

    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override
    {
        if (auto* combo = qobject_cast<QComboBox*>(editor)) {
            model->setData(index, combo->currentText(), Qt::EditRole);
            return;
        }
        QStyledItemDelegate::setModelData(editor, model, index);
    }

private:
    QTableView* m_view;
    std::function<QStringList()> m_subjects;
};

} // namespace

// ---------------------------------------------------------------- the model

const QString MediaTableModel::kRowNumber = QStringLiteral("ZEILE");

MediaTableModel::MediaTableModel(Dataset* dataset, QObject* parent) : EditableDatasetModel(dataset, parent) {}

// A dataset without an ID column gives every row the ID 0, which mark and toggleMark ignore.
int MediaTableModel::idAt(int row) const
{
    const int col = dataset()->fieldIndex(QStringLiteral("ID"));
    return col < 0 ? 0 : dataset()->valueAt(row, col).toInt();
}

bool MediaTableModel::isFlag(const QString& field) const
{
    return kFlagFields.contains(field);
}

bool MediaTableModel::isReadOnly(const QString& field) const
{
    return kReadOnlyFields.contains(field);
}

bool MediaTableModel::isMarked(int row) const
{
    // Marks are held by media ID, so a row counts as marked whenever its ID is in the set,
    // wherever the row stands.
    return !m_markedSet.isEmpty() && m_markedSet.contains(idAt(row));
}

void MediaTableModel::toggleMark(int row)
{
    const int id = idAt(row);
    if (id <= 0) return;
    // m_markedSet answers whether an ID is marked, and m_marked keeps the order of marking. Every
    // change has to reach both, as here and in mark and clearMarks.
    if (m_markedSet.remove(id))
        m_marked.removeOne(id);
    else {
        m_markedSet.insert(id);
        m_marked.append(id);
    }
    // The whole row is repainted, so the background, font and text colour change on all of its
    // cells.
    Q_EMIT dataChanged(index(row, 0), index(row, columnCount() - 1));
}

void MediaTableModel::mark(int row)
{
    const int id = idAt(row);
    // Unlike toggleMark, this never unmarks: a row already marked stays marked, which lets
    // Shift+arrow pass over marked rows.
    if (id <= 0 || m_markedSet.contains(id)) return;
    m_markedSet.insert(id);
    m_marked.append(id);
    Q_EMIT dataChanged(index(row, 0), index(row, columnCount() - 1));
}

void MediaTableModel::clearMarks()
{
    if (m_marked.isEmpty()) return;
    m_marked.clear();
    m_markedSet.clear();
    // All rows are repainted, since any of them may have been marked.
    if (rowCount() > 0) Q_EMIT dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1));
}

void MediaTableModel::setCaption(const QString& field, const QString& caption)
{
    m_captions.insert(field, caption);
    const int column = columnOf(field);
    // A field without a column keeps the caption but sends no header signal.
    if (column >= 0) Q_EMIT headerDataChanged(Qt::Horizontal, column, column);
}

QVariant MediaTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole) {
        const auto it = m_captions.constFind(fieldAt(section));
        // An empty caption falls back to the caption from tableColumns, so "Freitext 3" comes back
        // when its setting is cleared.
        if (it != m_captions.constEnd() && !it->isEmpty()) return *it;
    }
    return DatasetModel::headerData(section, orientation, role);
}

QVariant MediaTableModel::data(const QModelIndex& index, int role) const
{
    // Rows beyond rowCount give no data in any role.
    if (!index.isValid() || index.row() >= rowCount()) return {};
    const QString field = fieldAt(index.column());
    if (field == kRowNumber) {
        // The row number counts from one: the first row shows 1. The column's other roles go on
        // through the switch below.
        if (role == Qt::DisplayRole) return index.row() + 1;
        if (role == Qt::TextAlignmentRole) return int(Qt::AlignRight | Qt::AlignVCenter);
    }
    const bool marked = isMarked(index.row());
    switch (role) {
    case Qt::BackgroundRole: {
        // A mark wins over the red of a delisted medium. A row is red whenever its DELISTED value
        // is not null.
        if (marked) return kMarkedColour;
        const int col = dataset()->fieldIndex(QStringLiteral("DELISTED"));
        if (col >= 0 && !dataset()->valueAt(index.row(), col).isNull()) return QColor(Qt::red);
        return {};
    }
    case Qt::ForegroundRole:
        // Black text on the marked colour; unmarked rows keep the view's default text colour.
        return marked ? QVariant(QColor(Qt::black)) : QVariant();
    case Qt::FontRole:
        if (marked) {
            QFont f;
            f.setBold(true);
            return f;
        }
        return {};
    case Qt::CheckStateRole:
        if (isFlag(field))
            return DatasetModel::data(index, Qt::EditRole).toInt() == 1 ? Qt::Checked : Qt::Unchecked;
        return {};
    case Qt::DisplayRole:
        // Flag cells show only their check box, with no "1" or "0" text.
        if (isFlag(field)) return {};
        return DatasetModel::data(index, role);
    case Qt::EditRole:
        // typed as shown: "12,50", "01.02.2024"; the dataset converts the text
        return displayText(DatasetModel::data(index, Qt::EditRole));
    default:
        return DatasetModel::data(index, role);
    }
}

Qt::ItemFlags MediaTableModel::flags(const QModelIndex& index) const
{
    Qt::ItemFlags f = DatasetModel::flags(index);
    // Without the edit right, which applyRights sets through setEditable, every cell keeps the
    // base flags.
    if (!index.isValid() || !m_editable) return f;
    const QString field = fieldAt(index.column());
    if (isReadOnly(field)) return f;
    // A flag cell can be checked but never typed into; any other writable cell gets a text editor.
    return f | (isFlag(field) ? Qt::ItemIsUserCheckable : Qt::ItemIsEditable);
}

bool MediaTableModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (!index.isValid() || !m_editable) return false;
    const QString field = fieldAt(index.column());
    if (isReadOnly(field)) return false;
    if (role == Qt::CheckStateRole && isFlag(field))
        return write(index.row(), field, value.toInt() == Qt::Checked ? 1 : 0);
    if (role != Qt::EditRole) return false;
    const QString text = value.toString();
    // Empty text writes null rather than an empty string, so clearing a cell clears the field.
    return write(index.row(), field, text.isEmpty() ? QVariant() : QVariant(text));
}

bool MediaTableModel::write(int row, const QString& field, const QVariant& value)
{
    Dataset* ds = dataset();
    try {
        // The dataset's current row moves to the edited row first; if that move fails, nothing is
        // written. The edit is left open, and this method never posts it.
        if (ds->currentRow() != row && !ds->moveTo(row)) return false;
        if (!ds->isEditing()) ds->edit();
        ds->setValue(field, value);
    } catch (const DbError& e) {
        Dialogs::instance().warning(e.message());
        return false;
    } catch (const AbortOperation&) {
        return false;
    }
    return true;
}

// ---------------------------------------------------------------- the page

TablePage::TablePage(Tdmtamlo_sql& dm, QWidget* parent) : QWidget(parent), m_dm(dm), m_books(dm.qryBooks)
{
    setObjectName(QStringLiteral("tsTable"));
    auto* layout = new QVBoxLayout(this);
    grdBooks = makeGrid("grdBooks", this);
    // With no selection, the marks single out rows and the delegate shows the focused cell.
    grdBooks->setSelectionMode(QAbstractItemView::NoSelection);
    grdBooks->setSelectionBehavior(QAbstractItemView::SelectItems);
    grdBooks->horizontalHeader()->setSectionsMovable(true);
    grdBooks->horizontalHeader()->setStretchLastSection(false);
    dsBooks = new MediaTableModel(m_books, this);
    dsBooks->setColumns(tableColumns());
    grdBooks->setModel(dsBooks);
    grdBooks->setItemDelegate(new MediaGridDelegate(grdBooks, [this] { return subjects(); }));
    // 33 widths, one for each column of tableColumns in order; the loop stops at whichever of the
    // two runs out first.
    const int widths[] = {45,  110, 260, 160, 120, 115, 115, 150, 130, 90, 80, 90, 55, 160, 70, 100, 70,
                          100, 70,  110, 110, 110, 110, 110, 140, 95,  95, 60, 55, 90, 90,  80, 70};
    for (int i = 0; i < dsBooks->columnCount() && i < int(std::size(widths)); ++i)
        grdBooks->setColumnWidth(i, widths[i]);
    GridBinding::followSelection(grdBooks, dsBooks, m_books);
    // Keys arrive at the grid, but mouse presses arrive at its viewport, so both need the filter.
    grdBooks->installEventFilter(this);
    grdBooks->viewport()->installEventFilter(this);
    layout->addWidget(grdBooks);
    buildMenu();

    connect(grdBooks, &QTableView::doubleClicked, this, [this](const QModelIndex& index) {
        // Only read-only cells raise detailsWanted, as do all cells while the write right is
        // missing, since flags then marks no cell editable. Flag cells are checkable rather than
        // editable, so a double click on them raises it too.
        if (dsBooks->flags(index) & Qt::ItemIsEditable) return; // the cell's editor opens instead
        Q_EMIT detailsWanted();
    });
    connect(grdBooks, &QTableView::clicked, this, [this](const QModelIndex& index) {
        // a column with a pick list opens its editor with the list dropped down
        if (dsBooks->fieldAt(index.column()) == QLatin1String("SUBJECT") &&
            (dsBooks->flags(index) & Qt::ItemIsEditable))
            grdBooks->edit(index);
        // Every click emits marksChanged, whether or not a mark changed, so receivers must cope
        // with repeats.
        Q_EMIT marksChanged();
    });
}

void TablePage::buildMenu()
{
    pmTable = new QMenu(grdBooks);
    pmTable->setObjectName(QStringLiteral("pmTable"));
    // Each entry forwards its click as one of the page's signals; the window connects them to the
    // work.
    const auto entry = [this](const char* caption, const char* name, void (TablePage::*wanted)()) {
        QAction* a = pmTable->addAction(QString::fromUtf8(caption));
        a->setObjectName(QLatin1String(name));
        connect(a, &QAction::triggered, this, wanted);
        return a;
    };
    mnMultiEdit = entry("&Mehrfachänderung für markierte Zeilen", "mnMultiEdit", &TablePage::multiEditWanted);
    mnMultiLookup =
        entry("&Buchdatenabruf für markierte Zeilen", "mnMultiLookup", &TablePage::multiLookupWanted);
    mnReturnMarked =
        entry("&Zurückgeben der markierten Medien ", "mnReturnMarked", &TablePage::returnMarkedWanted);
    mnDeleteMarked =
        entry("&Löschen der markierten Zeilen", "mnDeleteMarked", &TablePage::deleteMarkedWanted);
    mnExport = pmTable->addAction(QStringLiteral("&Export"));
    mnExport->setObjectName(QStringLiteral("mnExport"));
    connect(mnExport, &QAction::triggered, this, [this] { mnExportClick(); });
    pmTable->addSeparator();
    mnResetColumns = pmTable->addAction(QStringLiteral("&Spaltenreihenfolge Zurücksetzen auf Standard"));
    mnResetColumns->setObjectName(QStringLiteral("mnResetColumns"));
    connect(mnResetColumns, &QAction::triggered, this, [this] { mnResetColumnsClick(); });
    grdBooks->setContextMenuPolicy(Qt::CustomContextMenu);
    // The requested position is in viewport coordinates, so it is mapped from the viewport to
    // place the menu under the mouse.
    connect(grdBooks, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& pos) { pmTable->exec(grdBooks->viewport()->mapToGlobal(pos)); });
}

void TablePage::applyRights(bool write, bool change)
{
    dsBooks->setEditable(write);
    // With the write right, a cell edits on the edit key or on a click on the already current
    // cell; without it, cells never edit.
    grdBooks->setEditTriggers(write ? QAbstractItemView::EditKeyPressed | QAbstractItemView::SelectedClicked
                                    : QAbstractItemView::NoEditTriggers);
    if (!write) {
        // Losing the right drops all marks, since marking needs it.
        dsBooks->clearMarks();
        Q_EMIT marksChanged();
    }
    mnResetColumns->setEnabled(true);
    mnMultiEdit->setEnabled(write);
    mnMultiLookup->setEnabled(write);
    mnReturnMarked->setEnabled(write);
    // Deleting needs both rights, and resetting the columns needs none.
    mnDeleteMarked->setEnabled(write && change);
}

void TablePage::tsTableShow()
{
    // The settings are read anew each time the page is entered, so a caption changed in the
    // settings shows on the next visit. Only the free texts have columns here.
    const TSettings settings(m_dm.qrySettings);
    for (int n = 1; n <= 5; ++n)
        dsBooks->setCaption(QStringLiteral("FREETEXT%1").arg(n), settings.ftName(n));
}

void TablePage::syncRow()
{
    syncGridRow(grdBooks, dsBooks, m_books);
}

void TablePage::mnExportClick()
{
    TfrmGridExport w(this);
    w.theGrid = grdBooks;
    w.TabName = QStringLiteral("Export Medientabelle");
    Dialogs::instance().execModal(&w);
}

void TablePage::mnResetColumnsClick()
{
    resetGridLayout(grdBooks, QStringLiteral("MediaGrid"), m_dm.fScaleFactor);
}

// ---------------------------------------------------------------- keys and marks

bool TablePage::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == grdBooks && event->type() == QEvent::KeyPress) {
        // A key that tableKey handles is consumed; any other key reaches the grid.
        if (tableKey(static_cast<QKeyEvent*>(event))) return true;
    } else if (watched == grdBooks && event->type() == QEvent::KeyRelease) {
        // Every key release reports the marks, handled key or not.
        Q_EMIT marksChanged();
    } else if (watched == grdBooks->viewport() && event->type() == QEvent::MouseButtonPress) {
        // Ctrl+click marks and unmarks a row (multi-selection, with the write right)
        auto* mouse = static_cast<QMouseEvent*>(event);
        // The row is taken from the click's height alone; a click below the last row gives -1 and
        // marks nothing.
        const int row = grdBooks->rowAt(mouse->position().toPoint().y());
        // The press still goes on to the grid, so the click also moves the current cell.
        if ((mouse->modifiers() & Qt::ControlModifier) && row >= 0 && dsBooks->isEditable())
            dsBooks->toggleMark(row);
    } else if (watched == grdBooks->viewport() && event->type() == QEvent::MouseButtonRelease) {
        Q_EMIT marksChanged();
    }
    return QWidget::eventFilter(watched, event);
}

bool TablePage::tableKey(QKeyEvent* event)
{
    // Without a current row no key is handled, and all keys go to the grid.
    if (!m_books->hasCurrentRow()) return false;
    const bool shift = event->modifiers() & Qt::ShiftModifier;
    const bool marking = dsBooks->isEditable(); // multi-selection comes with the write right
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // Return and Enter never reach the grid; without the write right they only emit
        // marksChanged.
        if (marking) dsBooks->toggleMark(m_books->currentRow());
        Q_EMIT marksChanged();
        return true;
    case Qt::Key_Up:
    case Qt::Key_Down:
        guarded([&] {
            // Shift+arrow marks both the row it leaves and the row it reaches: Shift+Down from row
            // 3 marks rows 3 and 4. Since mark never unmarks, going back leaves both marked.
            if (shift && marking) dsBooks->mark(m_books->currentRow());
            if (event->key() == Qt::Key_Up)
                m_books->prior();
            else
                m_books->next(); // never a new row at the end
            if (shift && marking) dsBooks->mark(m_books->currentRow());
            // The move happened in the dataset, not in the view, so syncRow brings the grid's
            // current cell to the dataset's row.
            syncRow();
        });
        // Arrow keys are always consumed, so the grid's own cursor movement never runs and the
        // dataset leads.
        Q_EMIT marksChanged();
        return true;
    default:
        return false;
    }
}

} // namespace MediaWindow
