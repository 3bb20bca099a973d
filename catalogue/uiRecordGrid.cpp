/*
 * Holds the grid and error helpers that the authors and publishers windows share. setupGrid gives
 * a grid single row-wise selection, no editing, and column widths taken from a table of usual
 * field lengths. TDBGridModel makes a cell editable only while editing is switched on, the dataset
 * is writable and the field is not in readOnlyFields. It writes an edit by moving the dataset to
 * the row, putting it in edit mode and setting the value. reportError passes the exception
 * currently being handled to the application's handler.
 */
#include "catalogue/uiRecordGrid.h"

#include "platform/Dataset.h"
#include "platform/uiApplication.h"

#include <QFontMetrics>
#include <QHeaderView>
#include <QTableView>

namespace EditWindows {

void reportError(QObject* receiver)
{
    // std::current_exception() yields a null pointer outside a catch handler, so this is only
    // meaningful when called from inside one.
    TamloApplication::handleException(std::current_exception(), receiver);
}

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
    // Only a DatasetModel supplies field names. With any other model, or none yet, the columns
    // keep their default widths, so the model must be set before this call.
    auto* model = qobject_cast<DatasetModel*>(grid->model());
    if (!model) return;
    const QFontMetrics text = grid->fontMetrics();
    const QFontMetrics header = grid->horizontalHeader()->fontMetrics();
    for (int c = 0; c < model->columnCount(); ++c) {
        // Field names are matched in upper case; a field missing from the table counts as 12
        // characters.
        const int chars = kChars.value(model->fieldAt(c).toUpper(), 12);
        const int caption = header.horizontalAdvance(model->headerData(c, Qt::Horizontal).toString()) + 24;
        // The wider of caption and content wins. For example, TITLE is 34 characters, which at an
        // average width of 7 pixels gives 34 × 7 + 12 = 250, unless the caption's width plus 24 is
        // larger.
        grid->setColumnWidth(c, qMax(caption, chars * text.averageCharWidth() + 12));
    }
}

// ---------------------------------------------------------------- TDBGridModel

TDBGridModel::TDBGridModel(Dataset* dataset, QObject* parent) : EditableDatasetModel(dataset, parent)
{
    // Values typed into the details page show in the grid at once.
    connect(dataset, &Dataset::fieldChanged, this, [this](const QString& field) {
        Dataset* ds = this->dataset();
        const int col = columnOf(field);
        // fieldChanged names only the field, so the cell refreshed is the current row's, and only
        // when that row is inside the model.
        if (!ds || col < 0 || ds->currentRow() < 0 || ds->currentRow() >= rowCount()) return;
        const QModelIndex at = index(ds->currentRow(), col);
        Q_EMIT dataChanged(at, at);
    });
}

Qt::ItemFlags TDBGridModel::flags(const QModelIndex& index) const
{
    // The editable flag is added to DatasetModel's flags only when all of m_editable, an existing
    // writable dataset and a field outside readOnlyFields hold.
    Qt::ItemFlags f = DatasetModel::flags(index);
    if (m_editable && index.isValid() && dataset() && !dataset()->isReadOnly() &&
        !readOnlyFields.contains(fieldAt(index.column()).toUpper()))
        f |= Qt::ItemIsEditable;
    return f;
}

bool TDBGridModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    Dataset* ds = dataset();
    // Checking flags() here means setData obeys the same rule, so code cannot write a read-only
    // field either.
    if (role != Qt::EditRole || !index.isValid() || !ds || !(flags(index) & Qt::ItemIsEditable)) return false;
    try {
        // The dataset edits only its current row, so it moves there first. If moveTo returns
        // false, the value is not written.
        if (ds->currentRow() != index.row() && !ds->moveTo(index.row())) return false;
        QVariant v = value;
        // An emptied cell is null, as in the details page.
        if (v.userType() == QMetaType::QString && v.toString().isEmpty()) v = QVariant();
        const QString field = fieldAt(index.column());
        const QVariant before = ds->value(field);
        if (!ds->isEditing()) {
            // In browse mode, a value that has not changed does not start an edit. Both the null
            // state and the value must match, so a null and a non-null value never count as equal.
            if (before.isNull() == v.isNull() && before == v) return true;
            ds->edit();
        }
        ds->setValue(field, v);
    } catch (...) {
        reportError(this);
        return false;
    }
    // Only the edited cell is announced as changed.
    Q_EMIT dataChanged(index, index);
    return true;
}

} // namespace EditWindows
