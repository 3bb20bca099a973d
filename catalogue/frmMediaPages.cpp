// The pages of the media window beside the details: the table with its
// marked rows, the free fields, the co-authors, the loan history and the
// record's audit data; and the cover picture of the details page.

#include "catalogue/frmMedia.h"

#include "catalogue/mediarules.h"
#include "data/dmTamlo.h"
#include "data/settings.h"
#include "platform/Clock.h"
#include "platform/Dataset.h"
#include "platform/Dialogs.h"
#include "platform/uiDataBinder.h"
#include "platform/uiGridBinding.h"
#include "tools/gridlayout.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QTabWidget>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>

using namespace MediaWindow;

namespace {

// Sky blue: the colour of marked rows.
const QColor kMarkedColour(166, 202, 240);
// This is the background of the focused table cell, drawn by MediaGridDelegate with white bold
// text.
const QColor kCurrentCellColour(0, 60, 200);

// These fields show as check boxes: a value of 1 is checked, anything else (null included) is
// unchecked, and ticking one stores 1 or 0.
const QSet<QString> kFlagFields{QStringLiteral("CHECKED"), QStringLiteral("ISSCHOOLBOOK"),
                                QStringLiteral("PMARK"), QStringLiteral("ANTOLIN")};
// Shown in the table but never typed into: keys, computed names, the loan.
const QSet<QString> kReadOnlyFields{MediaTableModel::kRowNumber,      QStringLiteral("ID"),
                                    QStringLiteral("AUTHORNAME"),     QStringLiteral("PUBLISHERNAME"),
                                    QStringLiteral("MEDIATYPENAME"),  QStringLiteral("READERNAME"),
                                    QStringLiteral("RESERVEDNAME"),   QStringLiteral("CREATEUSERNAME"),
                                    QStringLiteral("UPDATEUSERNAME"), QStringLiteral("READERID"),
                                    QStringLiteral("DATE_OUT"),       QStringLiteral("DATE_BACK")};

// The columns are matched by position to the widths array in buildTablePage: 33 columns and 33
// widths, with ZEILE (kRowNumber) first.
QList<DatasetModel::Column> tableColumns()
{
    // fromUtf8 keeps umlauts in captions such as "geprüft" intact.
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
    MediaGridDelegate(QTableView* view, std::function<QStringList()> subjects)
        : QStyledItemDelegate(view), m_view(view), m_subjects(std::move(subjects))
    {
    }

    // Only the cell at the view's current index is restyled; the table grid has selection turned
    // off, so this is how the cursor shows.
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override
    {
        QStyledItemDelegate::initStyleOption(option, index);
        if (index == m_view->currentIndex()) {
            option->backgroundBrush = kCurrentCellColour;
            option->palette.setColor(QPalette::Text, Qt::white);
            option->font.setBold(true);
        }
    }

    // Only the SUBJECT column of a DatasetModel gets a combo box; every other cell uses the
    // default editor.
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const override
    {
        const auto* model = qobject_cast<const DatasetModel*>(index.model());
        if (!model || model->fieldAt(index.column()) != QLatin1String("SUBJECT"))
            return QStyledItemDelegate::createEditor(parent, option, index);
        auto* combo = new QComboBox(parent);
        // Editable with NoInsert: typed text is accepted as the value without being added to the
        // list.
        combo->setEditable(true);
        combo->setInsertPolicy(QComboBox::NoInsert);
        // m_subjects is called each time an editor opens, so the list reflects the subjects in use
        // at that moment.
        combo->addItems(m_subjects());
        // the pick list opens with the editor
        QTimer::singleShot(0, combo, [combo] { combo->showPopup(); });
        return combo;
    }

    void setEditorData(QWidget* editor, const QModelIndex& index) const override
    {
        if (auto* combo = qobject_cast<QComboBox*>(editor)) {
            // setEditText shows the stored value even when it is not in the list.
            combo->setEditText(index.data(Qt::EditRole).toString());
            return;
        }
        QStyledItemDelegate::setEditorData(editor, index);
    }

    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override
    {
        if (auto* combo = qobject_cast<QComboBox*>(editor)) {
            // currentText includes free text typed into the combo, not only list entries.
            model->setData(index, combo->currentText(), Qt::EditRole);
            return;
        }
        QStyledItemDelegate::setModelData(editor, model, index);
    }

private:
    QTableView* m_view;
    std::function<QStringList()> m_subjects;
};

// The grid's cursor on the dataset's current row, in the column it stood in.
void syncGridRow(QTableView* grid, DatasetModel* model, Dataset* dataset)
{
    // Nothing is done without a current row, or when that row lies beyond the model's rows.
    if (!dataset->hasCurrentRow() || dataset->currentRow() >= model->rowCount()) return;
    // With no current index the column is -1, so qMax puts the cursor in the first column.
    const int column = qMax(grid->currentIndex().column(), 0);
    const QModelIndex index = model->index(dataset->currentRow(), column);
    // The index is set only when it differs, but it is always scrolled into view.
    if (grid->currentIndex() != index) grid->setCurrentIndex(index);
    grid->scrollTo(index);
}

// The shared defaults are one whole row selected at a time, no editing, no row header, rows as
// high as the font plus 6 pixels, and Tab leaving the grid; callers change what they need.
QTableView* makeGrid(const char* name, QWidget* parent)
{
    auto* grid = new QTableView(parent);
    grid->setObjectName(QLatin1String(name));
    grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid->setSelectionMode(QAbstractItemView::SingleSelection);
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid->verticalHeader()->hide();
    grid->verticalHeader()->setDefaultSectionSize(grid->fontMetrics().height() + 6);
    grid->horizontalHeader()->setStretchLastSection(true);
    grid->setTabKeyNavigation(false);
    return grid;
}

} // namespace

// ---------------------------------------------------------------- models

namespace MediaWindow {

// ZEILE is not read from the dataset: data() answers it with the row index plus one, so row 0
// shows 1.
const QString MediaTableModel::kRowNumber = QStringLiteral("ZEILE");

MediaTableModel::MediaTableModel(Dataset* dataset, QObject* parent) : DatasetModel(dataset, parent) {}

// The result is 0 when the dataset has no ID field; such rows, and any with an ID of zero or less,
// cannot be marked.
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
    // m_markedSet answers membership; m_marked keeps the order of marking for marked(). The
    // isEmpty test saves the ID lookup when nothing is marked.
    return !m_markedSet.isEmpty() && m_markedSet.contains(idAt(row));
}

void MediaTableModel::toggleMark(int row)
{
    const int id = idAt(row);
    if (id <= 0) return;
    // remove reports whether the ID was present; removing from and adding to both containers keeps
    // them in step.
    if (m_markedSet.remove(id))
        m_marked.removeOne(id);
    else {
        m_markedSet.insert(id);
        m_marked.append(id);
    }
    // The whole row is repainted, since its background, text colour and font all follow the mark.
    Q_EMIT dataChanged(index(row, 0), index(row, columnCount() - 1));
}

void MediaTableModel::mark(int row)
{
    const int id = idAt(row);
    // An already-marked row is left alone, so Shift+arrow can pass over marked rows without
    // unmarking them.
    if (id <= 0 || m_markedSet.contains(id)) return;
    m_markedSet.insert(id);
    m_marked.append(id);
    Q_EMIT dataChanged(index(row, 0), index(row, columnCount() - 1));
}

void MediaTableModel::clearMarks()
{
    // No signal is sent when nothing was marked; otherwise every row is repainted.
    if (m_marked.isEmpty()) return;
    m_marked.clear();
    m_markedSet.clear();
    if (rowCount() > 0) Q_EMIT dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1));
}

void MediaTableModel::setCaption(const QString& field, const QString& caption)
{
    // The caption is stored by field name, so it also holds for a field that has no column yet;
    // the header is refreshed only when the column exists.
    m_captions.insert(field, caption);
    const int column = columnOf(field);
    if (column >= 0) Q_EMIT headerDataChanged(Qt::Horizontal, column, column);
}

QVariant MediaTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole) {
        const auto it = m_captions.constFind(fieldAt(section));
        // An empty caption falls back to the model's own caption; an empty free-text name from the
        // settings keeps, for example, "Freitext 1".
        if (it != m_captions.constEnd() && !it->isEmpty()) return *it;
    }
    return DatasetModel::headerData(section, orientation, role);
}

QVariant MediaTableModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount()) return {};
    const QString field = fieldAt(index.column());
    if (field == kRowNumber) {
        if (role == Qt::DisplayRole) return index.row() + 1;
        if (role == Qt::TextAlignmentRole) return int(Qt::AlignRight | Qt::AlignVCenter);
    }
    const bool marked = isMarked(index.row());
    switch (role) {
    case Qt::BackgroundRole: {
        // A mark overrides the red background of a delisted row.
        if (marked) return kMarkedColour;
        const int col = dataset()->fieldIndex(QStringLiteral("DELISTED"));
        // Any non-null DELISTED value colours the row red.
        if (col >= 0 && !dataset()->valueAt(index.row(), col).isNull()) return QColor(Qt::red);
        return {};
    }
    case Qt::ForegroundRole:
        return marked ? QVariant(QColor(Qt::black)) : QVariant();
    case Qt::FontRole:
        if (marked) {
            QFont f;
            f.setBold(true);
            return f;
        }
        return {};
    case Qt::CheckStateRole:
        // The check state comes from the edit value: 1 is checked, anything else is unchecked.
        if (isFlag(field))
            return DatasetModel::data(index, Qt::EditRole).toInt() == 1 ? Qt::Checked : Qt::Unchecked;
        return {};
    case Qt::DisplayRole:
        // Flag cells show no text, only their check box.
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
    // Without m_editable the base flags are returned unchanged, so no cell can be edited or
    // ticked.
    if (!index.isValid() || !m_editable) return f;
    const QString field = fieldAt(index.column());
    if (isReadOnly(field)) return f;
    // Flag fields become checkable and every other writable field becomes editable.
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
    // Empty text is written as null, so clearing PRICE stores NULL rather than an empty string.
    return write(index.row(), field, text.isEmpty() ? QVariant() : QVariant(text));
}

bool MediaTableModel::write(int row, const QString& field, const QVariant& value)
{
    Dataset* ds = dataset();
    try {
        // The dataset cursor is moved to the edited row first; if it cannot move, nothing is
        // written.
        if (ds->currentRow() != row && !ds->moveTo(row)) return false;
        // The value goes into the record in edit but is not posted here; the record stays in edit.
        if (!ds->isEditing()) ds->edit();
        ds->setValue(field, value);
    } catch (const DbError& e) {
        // A database error is shown as a warning and the edit is refused.
        Dialogs::instance().warning(e.message());
        return false;
    } catch (const AbortOperation&) {
        return false;
    }
    return true;
}

QVariant HistoryModel::data(const QModelIndex& index, int role) const
{
    if (role == Qt::BackgroundRole && index.isValid() &&
        fieldAt(index.column()) == QLatin1String("DATE_BACK_EXPECTED")) {
        const int back = dataset()->fieldIndex(QStringLiteral("DATE_BACK"));
        const QDate expected = DatasetModel::data(index, Qt::EditRole).toDate();
        const QDate returned = back < 0 ? QDate() : dataset()->valueAt(index.row(), back).toDate();
        // historyDueColour compares the expected date with the actual return (null when there is
        // no DATE_BACK field) and today; only the DATE_BACK_EXPECTED cell is coloured.
        switch (MediaRules::historyDueColour(expected, returned, Clock::today())) {
        case MediaRules::DueColour::Red:
            return QColor(Qt::red);
        case MediaRules::DueColour::Yellow:
            return QColor(Qt::yellow);
        case MediaRules::DueColour::Green:
            return QColor(Qt::green);
        case MediaRules::DueColour::None:
            return {};
        }
    }
    return DatasetModel::data(index, role);
}

} // namespace MediaWindow

// ---------------------------------------------------------------- building the pages

QWidget* TfrmMedia::buildTablePage()
{
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("tsTable"));
    auto* layout = new QVBoxLayout(page);
    grdBooks = makeGrid("grdBooks", page);
    // Selection is turned off in the table grid, with a single-cell cursor: the current cell is
    // drawn by the delegate and marked rows by the model.
    grdBooks->setSelectionMode(QAbstractItemView::NoSelection);
    grdBooks->setSelectionBehavior(QAbstractItemView::SelectItems);
    grdBooks->horizontalHeader()->setSectionsMovable(true);
    // The last column does not stretch, so the fixed widths below hold.
    grdBooks->horizontalHeader()->setStretchLastSection(false);
    dsBooks = new MediaTableModel(m_books, this);
    dsBooks->setColumns(tableColumns());
    grdBooks->setModel(dsBooks);
    grdBooks->setItemDelegate(new MediaGridDelegate(grdBooks, [this] { return subjects(); }));
    const int widths[] = {45,  110, 260, 160, 120, 115, 115, 150, 130, 90, 80, 90, 55, 160, 70, 100, 70,
                          100, 70,  110, 110, 110, 110, 110, 140, 95,  95, 60, 55, 90, 90,  80, 70};
    // Widths are applied by position and stop at whichever is shorter, the columns or the array.
    for (int i = 0; i < dsBooks->columnCount() && i < int(std::size(widths)); ++i)
        grdBooks->setColumnWidth(i, widths[i]);
    GridBinding::followSelection(grdBooks, dsBooks, m_books);
    // Events of both the grid and its viewport go to this window's eventFilter.
    grdBooks->installEventFilter(this);
    grdBooks->viewport()->installEventFilter(this);
    layout->addWidget(grdBooks);

    pmTable = new QMenu(grdBooks);
    pmTable->setObjectName(QStringLiteral("pmTable"));
    // operations on marked rows come with their own windows
    for (const char* caption :
         {"&Mehrfachänderung für markierte Zeilen", "&Buchdatenabruf für markierte Zeilen",
          "&Zurückgeben der markierten Medien ", "&Löschen der markierten Zeilen", "&Export"}) {
        // The five marked-row entries are added disabled here.
        QAction* a = pmTable->addAction(QString::fromUtf8(caption));
        a->setEnabled(false);
    }
    pmTable->addSeparator();
    mnResetColumns = pmTable->addAction(QStringLiteral("&Spaltenreihenfolge Zurücksetzen auf Standard"));
    mnResetColumns->setObjectName(QStringLiteral("mnResetColumns"));
    connect(mnResetColumns, &QAction::triggered, this, [this] { mnResetColumnsClick(); });
    grdBooks->setContextMenuPolicy(Qt::CustomContextMenu);
    // The click position is in viewport coordinates, so it is mapped from the viewport.
    connect(grdBooks, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& pos) { pmTable->exec(grdBooks->viewport()->mapToGlobal(pos)); });

    connect(grdBooks, &QTableView::doubleClicked, this, [this](const QModelIndex& index) {
        // A double click on an editable cell is left to the cell editor; any other cell switches
        // to the details page.
        if (dsBooks->flags(index) & Qt::ItemIsEditable) return; // the cell's editor opens instead
        pcMain->setCurrentWidget(tsDetails);
    });
    // A single click on an editable SUBJECT cell opens the combo right away; every click updates
    // the marked count.
    connect(grdBooks, &QTableView::clicked, this, [this](const QModelIndex& index) {
        // a column with a pick list opens its editor with the list dropped down
        if (dsBooks->fieldAt(index.column()) == QLatin1String("SUBJECT") &&
            (dsBooks->flags(index) & Qt::ItemIsEditable))
            grdBooks->edit(index);
        showMarkedCount();
    });
    connect(m_books, &Dataset::currentRowChanged, this, [this] {
        // The grid follows the dataset only while the table page is showing; tsTableShow catches
        // up when the page is entered.
        if (pcMain->currentWidget() == tsTable) syncGridRow(grdBooks, dsBooks, m_books);
    });
    return page;
}

QWidget* TfrmMedia::buildFreeFieldsPage()
{
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("tsFreeFields"));
    auto* layout = new QVBoxLayout(page);
    auto* texts = new QGroupBox(QStringLiteral("Freitexte"), page);
    texts->setObjectName(QStringLiteral("gbFreetexts"));
    auto* tl = new QFormLayout(texts);
    // The five labels and edits go into lblFreetext and edFreetext in order, so index n-1 holds
    // free text n.
    for (int i = 1; i <= 5; ++i) {
        auto* label = new QLabel(QStringLiteral("Freitext %1").arg(i), texts);
        label->setObjectName(QStringLiteral("lblFreetext%1").arg(i));
        auto* edit = new QLineEdit(texts);
        edit->setObjectName(QStringLiteral("edFreetext%1").arg(i));
        label->setBuddy(edit);
        tl->addRow(label, edit);
        lblFreetext << label;
        edFreetext << edit;
    }
    layout->addWidget(texts);
    auto* flags = new QGroupBox(QStringLiteral("freie Ja/Nein-Felder"), page);
    flags->setObjectName(QStringLiteral("gbFreeBooleans"));
    auto* fl = new QGridLayout(flags);
    for (int i = 1; i <= 8; ++i) {
        auto* box = new QCheckBox(QStringLiteral("J/N%1").arg(i), flags);
        box->setObjectName(QStringLiteral("cbFreeBoolean%1").arg(i));
        // The eight boxes fill a 2 by 4 grid; box 6, for example, goes to row (6-1)/4 = 1 and
        // column (6-1)%4 = 1.
        fl->addWidget(box, (i - 1) / 4, (i - 1) % 4);
        cbFreeBoolean << box;
    }
    layout->addWidget(flags);
    auto* hint = new QLabel(
        QStringLiteral(
            "Hinweis: unter Datei -> Einstellungen können Sie die Beschriftung der freien Felder ändern"),
        page);
    hint->setObjectName(QStringLiteral("lblFreeFieldsHint"));
    layout->addWidget(hint);
    layout->addStretch();
    return page;
}

QWidget* TfrmMedia::buildCoAuthorsPage()
{
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("tsCoAuthors"));
    auto* layout = new QVBoxLayout(page);
    grdCoAuthors = makeGrid("grdCoAuthors", page);
    dsCoAuthors = new DatasetModel(qryCoAuthors, this);
    dsCoAuthors->setColumns({{QStringLiteral("LASTNAME"), QStringLiteral("Name")},
                             {QStringLiteral("FIRSTNAME"), QStringLiteral("Vorname")}});
    grdCoAuthors->setModel(dsCoAuthors);
    grdCoAuthors->setColumnWidth(0, 260);
    GridBinding::followSelection(grdCoAuthors, dsCoAuthors, qryCoAuthors);
    layout->addWidget(grdCoAuthors, 1);
    auto* buttons = new QHBoxLayout;
    btnAddCoAuthor = new QPushButton(QStringLiteral("Autor hinzufügen"), page);
    btnAddCoAuthor->setObjectName(QStringLiteral("btnAddCoAuthor"));
    btnDeleteCoAuthor = new QPushButton(QStringLiteral("markieren Autor entfernen"), page);
    btnDeleteCoAuthor->setObjectName(QStringLiteral("btnDeleteCoAuthor"));
    for (QPushButton* b : {btnAddCoAuthor, btnDeleteCoAuthor}) {
        // With autoDefault off, Enter in the page does not press these buttons.
        b->setAutoDefault(false);
        buttons->addWidget(b);
    }
    buttons->addStretch();
    layout->addLayout(buttons);
    connect(btnAddCoAuthor, &QPushButton::clicked, this,
            [this] { guarded([this] { btnAddCoAuthorClick(); }); });
    connect(btnDeleteCoAuthor, &QPushButton::clicked, this,
            [this] { guarded([this] { btnDeleteCoAuthorClick(); }); });
    return page;
}

QWidget* TfrmMedia::buildHistoryPage()
{
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("tsHistory"));
    auto* layout = new QVBoxLayout(page);
    grdHistory = makeGrid("grdHistory", page);
    dsHistory = new HistoryModel(qryHistory, this);
    dsHistory->setColumns({{QStringLiteral("DATE_OUT"), QStringLiteral("Ausgabe")},
                           {QStringLiteral("DATE_BACK"), QStringLiteral("Rücknahme")},
                           {QStringLiteral("DATE_BACK_EXPECTED"), QStringLiteral("Termin")},
                           {QStringLiteral("FULLNAME"), QStringLiteral("Leser")},
                           {QStringLiteral("CLASSNAME"), QStringLiteral("Klasse")},
                           {QStringLiteral("INVENTORYNO"), QStringLiteral("Inv.-Nr.")},
                           {QStringLiteral("TITLE"), QStringLiteral("Titel")}});
    grdHistory->setModel(dsHistory);
    // Six widths for seven columns: TITLE, the seventh, takes the rest of the width through the
    // stretched last section.
    const int widths[] = {90, 90, 90, 200, 70, 110};
    for (int i = 0; i < int(std::size(widths)); ++i)
        grdHistory->setColumnWidth(i, widths[i]);
    GridBinding::followSelection(grdHistory, dsHistory, qryHistory);
    layout->addWidget(grdHistory);
    connect(grdHistory, &QTableView::doubleClicked, this, [this](const QModelIndex& index) {
        // A double click does nothing without a showReader callback or an open history query.
        if (!showReader || !qryHistory->isActive()) return;
        const int col = qryHistory->fieldIndex(QStringLiteral("READERID"));
        // The reader ID is 0 when the query has no READERID field, and only a positive ID opens
        // the reader.
        const int readerId = col < 0 ? 0 : qryHistory->valueAt(index.row(), col).toInt();
        if (readerId > 0) showReader(readerId);
    });
    return page;
}

QWidget* TfrmMedia::buildRecordInfoPage()
{
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("tsRecordInfo"));
    auto* form = new QFormLayout(page);
    auto value = [page](const char* name) {
        auto* l = new QLabel(page);
        l->setObjectName(QLatin1String(name));
        // The values can be selected with the mouse for copying, but not edited.
        l->setTextInteractionFlags(Qt::TextSelectableByMouse);
        return l;
    };
    lblCreateDate = value("lblCreateDate");
    lblCreateUser = value("lblCreateUser");
    lblUpdateDate = value("lblUpdateDate");
    lblUpdateUser = value("lblUpdateUser");
    form->addRow(QStringLiteral("Anlagedatum"), lblCreateDate);
    form->addRow(QStringLiteral("Anlageuser"), lblCreateUser);
    form->addRow(QStringLiteral("Änderungsdatum"), lblUpdateDate);
    form->addRow(QStringLiteral("Änderungsuser"), lblUpdateUser);
    return page;
}

// ---------------------------------------------------------------- entering and leaving pages

void TfrmMedia::pcMainChange(int)
{
    QWidget* page = pcMain->currentWidget();
    // The history query is closed whenever another page is shown and is opened again when its page
    // is entered.
    if (page != tsHistory) qryHistory->close();
    if (page == tsTable) tsTableShow();
    if (page == tsFreeFields) tsFreeFieldsShow();
    if (page == tsCoAuthors) refreshCoAuthors();
    if (page == tsHistory) refreshHistory();
    if (page == tsDetails) {
        m_shownReaderIds = QVariant();
        showReaderNames();
    }
}

void TfrmMedia::tsTableShow()
{
    const TSettings settings(m_dm.qrySettings);
    // Free-text column captions come from the settings each time the page is shown; an empty name
    // falls back in headerData.
    for (int n = 1; n <= 5; ++n)
        dsBooks->setCaption(QStringLiteral("FREETEXT%1").arg(n), settings.ftName(n));
    // The subject list is filled before the grid is synced to the current row.
    fillSubjects();
    syncGridRow(grdBooks, dsBooks, m_books);
    showMarkedCount();
}

void TfrmMedia::tsFreeFieldsShow()
{
    const TSettings settings(m_dm.qrySettings);
    for (int n = 1; n <= 5; ++n) {
        const QString caption = settings.ftName(n);
        // An empty name from the settings falls back to the default label, as "Freitext 3" or
        // "J/N5".
        lblFreetext[n - 1]->setText(caption.isEmpty() ? QStringLiteral("Freitext %1").arg(n) : caption);
    }
    for (int n = 1; n <= 8; ++n) {
        const QString caption = settings.fbName(n);
        cbFreeBoolean[n - 1]->setText(caption.isEmpty() ? QStringLiteral("J/N%1").arg(n) : caption);
    }
}

void TfrmMedia::refreshCoAuthors()
{
    // The query is closed first, so a medium without an ID shows an empty grid.
    qryCoAuthors->close();
    if (!m_books->hasCurrentRow() || m_books->isNull(QStringLiteral("ID"))) return;
    qryCoAuthors->setParam(QStringLiteral("ID"), m_books->value(QStringLiteral("ID")));
    qryCoAuthors->open();
}

void TfrmMedia::refreshHistory()
{
    // This works like refreshCoAuthors, for the loan history.
    qryHistory->close();
    if (!m_books->hasCurrentRow() || m_books->isNull(QStringLiteral("ID"))) return;
    qryHistory->setParam(QStringLiteral("ID"), m_books->value(QStringLiteral("ID")));
    qryHistory->open();
}

void TfrmMedia::mnResetColumnsClick()
{
    resetGridLayout(grdBooks, QStringLiteral("MediaGrid"), m_dm.fScaleFactor);
}

// ---------------------------------------------------------------- table keys and marks

void TfrmMedia::showMarkedCount()
{
    const QString text = MediaRules::markedCountText(int(dsBooks->marked().size()));
    lblMarked->setText(text);
    // The label is hidden when markedCountText returns an empty text.
    lblMarked->setVisible(!text.isEmpty());
}

bool TfrmMedia::tableKey(QKeyEvent* event)
{
    // Returning false leaves the key to the grid's default handling.
    if (!m_books->hasCurrentRow()) return false;
    const bool shift = event->modifiers() & Qt::ShiftModifier;
    const bool marking = dsBooks->isEditable(); // multi-selection comes with the write right
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // Enter toggles the mark only when marking is allowed, but the key is used up either way.
        if (marking) dsBooks->toggleMark(m_books->currentRow());
        showMarkedCount();
        return true;
    case Qt::Key_Up:
    case Qt::Key_Down:
        guarded([&] {
            // Shift+arrow marks both the row left and the row reached; from row 3, Shift+Down
            // marks rows 3 and 4.
            if (shift && marking) dsBooks->mark(m_books->currentRow());
            if (event->key() == Qt::Key_Up)
                m_books->prior();
            else
                m_books->next(); // never a new row at the end
            if (shift && marking) dsBooks->mark(m_books->currentRow());
            // The dataset is moved directly, so the grid cursor is synced by hand afterwards.
            syncGridRow(grdBooks, dsBooks, m_books);
        });
        showMarkedCount();
        return true;
    default:
        return false;
    }
}

// ---------------------------------------------------------------- co-authors

void TfrmMedia::btnAddCoAuthorClick()
{
    // The medium is saved first, because the link row needs its ID.
    if (!pickAuthor || !ensureSaved()) return;
    // A false return from pickAuthor means the choice was cancelled.
    if (!pickAuthor()) return;
    // The chosen author is read from the current row of the shared authors query.
    if (!m_dm.qryAuthors->hasCurrentRow()) return;
    // Linking writes one R_BO_AU row with the medium as master and the author as slave.
    m_dm.ZConnection1->execute(
        QStringLiteral("Insert into R_BO_AU (masterid, slaveid) values(:master,:slave)"),
        {{QStringLiteral("master"), m_books->value(QStringLiteral("ID"))},
         {QStringLiteral("slave"), m_dm.qryAuthors->value(QStringLiteral("ID"))}});
    refreshCoAuthors();
}

void TfrmMedia::btnDeleteCoAuthorClick()
{
    if (!qryCoAuthors->hasCurrentRow()) return;
    // The question names the author as "Lastname, Firstname".
    const QString name = qryCoAuthors->text(QStringLiteral("LASTNAME")) + QStringLiteral(", ") +
                         qryCoAuthors->text(QStringLiteral("FIRSTNAME"));
    if (Dialogs::instance().message(
            QStringLiteral("Sind Sie sicher, dass Sie den Autor %1 aus der Liste entfernen möchten?")
                .arg(name),
            Dialogs::Icon::Warning, Dialogs::Buttons::YesNo) == Dialogs::Button::Yes)
        m_dm.ZConnection1->execute(QStringLiteral("DELETE from R_BO_AU WHERE ID = :DelID"),
                                   {{QStringLiteral("DelID"), qryCoAuthors->value(QStringLiteral("ID"))}});
    // The list is read again whatever the answer was.
    refreshCoAuthors();
}

// ---------------------------------------------------------------- cover picture

void TfrmMedia::showPicture(const QImage& image)
{
    // A null image clears the picture and shows the "kein Bild" text instead.
    if (image.isNull()) {
        imgCover->setPixmap(QPixmap());
        imgCover->setText(QStringLiteral("kein Bild"));
        return;
    }
    // The picture is scaled to 4 pixels less than the label in each direction, keeping its aspect
    // ratio.
    imgCover->setPixmap(QPixmap::fromImage(
        image.scaled(imgCover->size() - QSize(4, 4), Qt::KeepAspectRatio, Qt::SmoothTransformation)));
}

void TfrmMedia::showCover()
{
    const bool write = m_dm.fSchreibrecht;
    const bool hasRow = m_books->hasCurrentRow();
    const int id = hasRow ? m_books->value(QStringLiteral("ID")).toInt() : -1;
    const QVariant imageId = hasRow ? m_books->value(QStringLiteral("IMAGEID")) : QVariant();
    // The picture is read again only when the book ID or IMAGEID differs from the one last shown;
    // null-ness is compared as well as value.
    const bool same =
        id == m_shownImageBook && imageId.isNull() == m_shownImageId.isNull() && imageId == m_shownImageId;
    if (!same) {
        m_imageValid = false;
        QImage image;
        // Only an IMAGEID of 1 or more is looked up in images.
        if (!imageId.isNull() && imageId.toInt() >= 1) {
            const ResultSet r =
                m_dm.ZConnection1->select(QStringLiteral("select image from images where id = :ID"),
                                          {{QStringLiteral("ID"), imageId.toInt()}});
            // The image counts as present only when exactly one row is found.
            m_imageValid = r.size() == 1;
            if (m_imageValid) image = MediaRules::decodeCover(r.value(0, 0).toByteArray());
        }
        // A row whose bytes cannot be decoded is present but unreadable.
        m_imageReadable = !image.isNull();
        showPicture(image);
        m_shownImageBook = id;
        m_shownImageId = imageId;
    }
    // a picture that cannot be decoded is shown as none and cannot be removed here
    btnDeleteImage->setEnabled(hasRow && write && m_imageValid && m_imageReadable);
    // Inserting is offered only when no image row was found for the medium.
    btnInsertImage->setEnabled(hasRow && write && !m_imageValid);
}

void TfrmMedia::btnInsertImageClick()
{
    if (!m_books->hasCurrentRow()) return;
    // a new medium is saved first: the picture is linked to its ID
    if (!postRecord()) return;
    const QString isbn = m_books->text(QStringLiteral("ISBN"));
    const QString barcode = m_books->text(QStringLiteral("BARCODE"));
    // A picture needs an ISBN or a barcode before it can be inserted.
    if (isbn.isEmpty() && barcode.isEmpty()) {
        Dialogs::instance().showMessage(
            QStringLiteral("Barcode oder ISBN müssen gefüllt sein, um ein Bild einfügen zu können"));
        return;
    }
    const QString patterns =
        QStringLiteral("*.png;*.gif;*.gif;*.png;*.jpg;*.jpeg;*.bmp;*.tif;*.tiff;*.ico;*.emf;*.wmf");
    const QString filter = QStringLiteral("Alle (") + patterns + QStringLiteral(")|") + patterns +
                           QStringLiteral("|JPEG-Bilder|*.jpg;*.jpeg|PNG-Bilder|*.png|GIF-Bilder|*.gif|"
                                          "Bitmaps|*.bmp|TIFF-Bilder|*.tif;*.tiff|Symbole|*.ico|"
                                          "Metadateien|*.emf;*.wmf");
    const QString file = Dialogs::instance().openFileName(QStringLiteral("Bild einfügen"), QString(), filter);
    if (file.isEmpty()) return;
    // QImage loads the file itself; a null image means the file could not be read as a picture.
    const QImage fresh(file);
    if (fresh.isNull()) {
        Dialogs::instance().warning(
            QStringLiteral("Die Datei \"%1\" ist kein Bild, das Tamlo lesen kann.\n\rBitte "
                           "wählen Sie eine Bilddatei (JPEG, PNG, GIF, BMP oder TIFF).")
                .arg(file));
        return;
    }
    // The new picture is shown before anything is stored.
    showPicture(fresh);

    const int id = m_books->value(QStringLiteral("ID")).toInt();
    const int imageId = m_books->value(QStringLiteral("IMAGEID")).toInt();
    Connection& conn = *m_dm.ZConnection1;
    QString action;
    int users = 0;
    bool own = false;
    // users counts the books that point to the current image; when this medium is the only one,
    // the picture is replaced by default.
    if (imageId > 0) {
        users =
            conn.scalar(QStringLiteral("select count(*) as anzahl from books where imageid is not null AND "
                                       "imageid = :ID"),
                        {{QStringLiteral("ID"), imageId}})
                .toInt();
        if (users == 1) action = QStringLiteral("REPLACE");
    }
    // Without a current image, own tells whether an images row already has this medium's ID, as
    // text, in its ISBN column.
    if (users == 0)
        own = conn.select(QStringLiteral("select * from images where ISBN = :ID"),
                          {{QStringLiteral("ID"), QString::number(id)}})
                  .size() == 1;
    if (users > 0) {
        // With the callback, the user chooses between the present and the new picture; without it,
        // a picture shared by more than one book gets ADD, and one used by this medium alone keeps
        // REPLACE.
        if (askImageAction) {
            const ResultSet r = conn.select(QStringLiteral("select * from images where id = :ID"),
                                            {{QStringLiteral("ID"), imageId}});
            const QImage present =
                r.isEmpty() ? QImage()
                            : MediaRules::decodeCover(r.value(0, QStringLiteral("IMAGE")).toByteArray());
            action = askImageAction(present, fresh);
        } else if (users > 1) {
            // without the choice a shared picture stays as it is for the others
            action = QStringLiteral("ADD");
        }
    }
    // CANCEL puts the stored picture back on screen and writes nothing.
    if (action == QLatin1String("CANCEL")) {
        m_shownImageBook = -1;
        showCover();
        return;
    }
    // The picture is stored as JPEG bytes; an empty result stops the insert.
    const QByteArray jpeg = MediaRules::encodeJpeg(fresh);
    if (jpeg.isEmpty()) {
        Dialogs::instance().warning(QStringLiteral("Das Bild konnte nicht umgewandelt werden."));
        m_shownImageBook = -1;
        showCover();
        return;
    }
    // When alone, ISBN and EAN go to the procedure as null. For example, an image used by 3 books
    // with no callback gives ADD, so P_ISBN and P_EAN are null and the replace flag is 0.
    const bool alone = action == QLatin1String("ADD") || own;
    conn.callProcedure(
        QStringLiteral("P_INSERT_IMAGE"),
        {{QStringLiteral("P_ISBN"), alone ? QVariant() : QVariant(isbn)},
         {QStringLiteral("P_IMAGE"), jpeg},
         {QStringLiteral("P_BOOKID"), id},
         {QStringLiteral("P_EAN"), alone ? QVariant() : QVariant(barcode)},
         {QStringLiteral("P_REPLACEIMAGE"), (action == QLatin1String("REPLACE") || own) ? 1 : 0}});
    // The medium is read again for its new IMAGEID, and the cover is reloaded.
    m_books->refresh();
    m_shownImageBook = -1;
    showCover();
}

void TfrmMedia::btnDeleteImageClick()
{
    if (!m_books->hasCurrentRow()) return;
    // The picture is cleared on screen and IMAGEID is set to null and saved; nothing is deleted
    // unless that save succeeds.
    showPicture({});
    if (!m_books->isEditing()) m_books->edit();
    m_books->setValue(QStringLiteral("IMAGEID"), QVariant());
    if (!postRecord()) return;
    Connection& conn = *m_dm.ZConnection1;
    const int id = m_books->value(QStringLiteral("ID")).toInt();
    // This first removes an images row keyed by this medium's own ID as text.
    conn.execute(QStringLiteral("delete from images where ISBN = :ID"),
                 {{QStringLiteral("ID"), QString::number(id)}});
    // a shared picture goes only with the last medium that has its key
    for (const char* column : {"ISBN", "BARCODE", "ISBN_SHORT"}) {
        const QString value = m_books->text(QLatin1String(column));
        if (value.isEmpty()) continue;
        const int count =
            conn.scalar(QStringLiteral("select count(*) as anzahl from books where (%1 is not null and "
                                       "%1 = :V)")
                            .arg(QLatin1String(column)),
                        {{QStringLiteral("V"), value}})
                .toInt();
        // A count of 1 means only this medium has the value; an ISBN shared by two books keeps its
        // picture.
        if (count == 1)
            conn.execute(QStringLiteral("delete from images where ISBN = :V"),
                         {{QStringLiteral("V"), value}});
    }
    m_shownImageBook = -1;
    showCover();
}
