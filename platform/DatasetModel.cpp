/*
 * Shows a Dataset's fetched rows as a flat Qt table whose row count grows only as the dataset
 * reads more rows. The constructor turns the dataset's signals into model notifications. m_rows is
 * the row count the view has been told about, and m_map maps model columns to dataset columns;
 * resync rebuilds both on a reset or setColumns. data reads values through valueAt and formats
 * them with displayText. fetchMore asks the dataset for a block and announces the new rows itself,
 * with m_fetching keeping the rowsFetched handler from announcing them a second time.
 */
#include "platform/DatasetModel.h"

#include <QLocale>

DatasetModel::DatasetModel(Dataset* dataset, QObject* parent)
    : QAbstractTableModel(parent), m_dataset(dataset)
{
    connect(dataset, &Dataset::rowsReset, this, [this] {
        // resync runs between begin and end of the reset, so views only ever see the new row count
        // and column map.
        beginResetModel();
        resync();
        endResetModel();
    });
    connect(dataset, &Dataset::rowsFetched, this, [this](int, int) {
        // The dataset read more rows (fetchMore of ours or a jump to a later
        // row): announce those the model does not know yet.
        const int now = m_dataset->fetchedCount();
        // Our own fetchMore announces its rows after the call returns, so they are skipped here
        // while m_fetching is set. For example, a jump from 200 rows to 400 announces rows
        // 200..399.
        if (now > m_rows && !m_fetching) {
            beginInsertRows({}, m_rows, now - 1);
            m_rows = now;
            endInsertRows();
        }
    });
    connect(dataset, &Dataset::rowInserted, this, [this](int row) {
        beginInsertRows({}, row, row);
        // The count is re-read from the dataset rather than incremented, so m_rows keeps matching
        // fetchedCount.
        m_rows = m_dataset->fetchedCount();
        endInsertRows();
    });
    connect(dataset, &Dataset::rowRemoved, this, [this](int row) {
        beginRemoveRows({}, row, row);
        m_rows = m_dataset->fetchedCount();
        endRemoveRows();
    });
    connect(dataset, &Dataset::rowChanged, this, [this](int row) {
        // Rows the view has not been told about get no dataChanged.
        if (row >= 0 && row < m_rows) Q_EMIT dataChanged(index(row, 0), index(row, columnCount() - 1));
    });
    resync();
}

void DatasetModel::setColumns(const QList<Column>& columns)
{
    beginResetModel();
    m_columns = columns;
    resync();
    endResetModel();
}

void DatasetModel::resync()
{
    // With the dataset gone (the QPointer is null), the model reports no rows and, since the map
    // stays empty, no columns.
    m_rows = m_dataset ? m_dataset->fetchedCount() : 0;
    m_map.clear();
    if (!m_dataset) return;
    // Without chosen columns, model column i is dataset column i. A chosen field that fieldIndex
    // cannot find maps to -1 and shows as an empty cell.
    if (m_columns.isEmpty()) {
        const QStringList names = m_dataset->fieldNames();
        for (int i = 0; i < names.size(); ++i)
            m_map.append(i);
    } else {
        for (const Column& c : m_columns)
            m_map.append(m_dataset->fieldIndex(c.field));
    }
}

QString DatasetModel::fieldAt(int column) const
{
    // Out of range, value() yields a default Column, so the field name is empty.
    if (!m_columns.isEmpty()) return m_columns.value(column).field;
    return m_dataset ? m_dataset->fieldNames().value(column) : QString();
}

int DatasetModel::columnOf(const QString& field) const
{
    // The first column whose field matches, ignoring case, wins; the result is -1 when none
    // matches.
    for (int i = 0; i < columnCount(); ++i)
        if (fieldAt(i).compare(field, Qt::CaseInsensitive) == 0) return i;
    return -1;
}

int DatasetModel::datasetColumn(int modelColumn) const
{
    return m_map.value(modelColumn, -1);
}

int DatasetModel::rowCount(const QModelIndex& parent) const
{
    // The table is flat, so a valid parent has no children.
    return parent.isValid() ? 0 : m_rows;
}

int DatasetModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_map.size());
}

QString DatasetModel::displayText(const QVariant& v)
{
    // A null value shows as empty text whatever its type.
    if (v.isNull()) return {};
    switch (v.userType()) {
    case QMetaType::QDate:
        return v.toDate().toString(QStringLiteral("dd.MM.yyyy"));
    case QMetaType::QDateTime:
        return v.toDateTime().toString(QStringLiteral("dd.MM.yyyy hh:mm"));
    case QMetaType::Double:
        // Doubles get the German decimal comma. Byte arrays show a fixed placeholder instead of
        // their contents.
        return QLocale(QLocale::German).toString(v.toDouble());
    case QMetaType::QByteArray:
        return QStringLiteral("(Daten)");
    default:
        if (v.userType() == qMetaTypeId<Money>()) return v.value<Money>().toString();
        return v.toString();
    }
}

QVariant DatasetModel::data(const QModelIndex& index, int role) const
{
    // Rows past m_rows are not read, even if the dataset has already fetched them.
    if (!m_dataset || !index.isValid() || index.row() >= m_rows) return {};
    const int col = datasetColumn(index.column());
    if (col < 0) return {};
    const QVariant v = m_dataset->valueAt(index.row(), col);
    switch (role) {
    case Qt::DisplayRole:
        return displayText(v);
    case Qt::EditRole:
        return v;
    case Qt::TextAlignmentRole: {
        // Numbers and money are right-aligned; other types keep the view's default alignment.
        const int t = v.userType();
        if (t == QMetaType::Int || t == QMetaType::LongLong || t == QMetaType::Double ||
            t == qMetaTypeId<Money>())
            return int(Qt::AlignRight | Qt::AlignVCenter);
        return {};
    }
    default:
        return {};
    }
}

QVariant DatasetModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole) return {};
    // Row headers count from 1.
    if (orientation == Qt::Vertical) return section + 1;
    if (!m_columns.isEmpty()) return m_columns.value(section).caption;
    return fieldAt(section);
}

bool DatasetModel::canFetchMore(const QModelIndex& parent) const
{
    // There is more to fetch while the dataset is open and its cursor has not reached the end.
    return !parent.isValid() && m_dataset && m_dataset->isActive() && !m_dataset->isComplete();
}

void DatasetModel::fetchMore(const QModelIndex& parent)
{
    // m_fetching also blocks a nested fetchMore set off by the dataset's own signals.
    if (parent.isValid() || !m_dataset || m_fetching) return;
    m_fetching = true;
    const int before = m_rows;
    m_dataset->fetchMore(m_block);
    m_fetching = false;
    const int now = m_dataset->fetchedCount();
    // For example, with before = 200 and a block of 200 rows read, rows 200..399 are inserted.
    if (now > before) {
        beginInsertRows({}, before, now - 1);
        m_rows = now;
        endInsertRows();
    }
}
