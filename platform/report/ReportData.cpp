/*
 * Provides the row sources a report reads: a table held in memory, a cursor read in blocks, and an
 * open Dataset. Each is created by a factory function that hides its concrete class. Callers ask
 * fetchTo(row) first and only then value(row, column). The cursor and dataset sources read further
 * rows only when fetchTo reaches past the rows they already hold.
 */
#include "platform/report/ReportData.h"

#include "platform/Connection.h"
#include "platform/Dataset.h"

namespace report {

// Linear, case-insensitive search over fieldNames(); the first match wins, so duplicate names
// resolve to the lower index.
int DataSource::fieldIndex(const QString& name) const
{
    const QStringList names = fieldNames();
    for (int i = 0; i < names.size(); ++i)
        if (names[i].compare(name, Qt::CaseInsensitive) == 0) return i;
    return -1;
}

namespace {

class TableSource : public DataSource
{
public:
    TableSource(QStringList fields, QVector<QVariantList> rows)
        : m_fields(std::move(fields)), m_rows(std::move(rows))
    {
    }
    QStringList fieldNames() const override { return m_fields; }
    // All rows are present already, so this only checks the range; value() gives an empty QVariant
    // for a column beyond a row's length.
    bool fetchTo(int row) override { return row >= 0 && row < m_rows.size(); }
    QVariant value(int row, int column) const override { return m_rows.value(row).value(column); }

private:
    QStringList m_fields;
    QVector<QVariantList> m_rows;
};

class CursorSource : public DataSource
{
public:
    explicit CursorSource(std::unique_ptr<Cursor> cursor) : m_cursor(std::move(cursor))
    {
        m_fields = m_cursor->columns()->names();
    }
    QStringList fieldNames() const override { return m_fields; }
    bool fetchTo(int row) override
    {
        while (row >= m_rows.size() && m_cursor && !m_cursor->atEnd()) {
            // Asks for at least 200 rows per block, or more when row lies further out: with 0 rows
            // held and row 450 it asks for 451. A fetch returning 0 stops the loop even while
            // atEnd() is still false.
            if (m_cursor->fetch(m_rows, qMax(200, int(row - m_rows.size() + 1))) == 0) break;
        }
        // After the reset the loop above is skipped, and every later call answers from m_rows
        // alone.
        if (m_cursor && m_cursor->atEnd()) m_cursor.reset(); // ends the transaction at once
        return row >= 0 && row < m_rows.size();
    }
    QVariant value(int row, int column) const override { return m_rows.value(row).value(column); }

private:
    std::unique_ptr<Cursor> m_cursor;
    QStringList m_fields;
    QVector<Row> m_rows;
};

class DatasetSource : public DataSource
{
public:
    explicit DatasetSource(Dataset& dataset) : m_dataset(dataset) {}
    QStringList fieldNames() const override { return m_dataset.fieldNames(); }
    bool fetchTo(int row) override
    {
        if (row < 0 || !m_dataset.isActive()) return false;
        // The reading is left to the dataset; an inactive dataset reports no rows at all.
        while (row >= m_dataset.fetchedCount() && !m_dataset.isComplete())
            if (m_dataset.fetchMore() == 0) break;
        return row < m_dataset.fetchedCount();
    }
    QVariant value(int row, int column) const override { return m_dataset.valueAt(row, column); }
    // Uses the dataset's own lookup instead of the base-class search over field names.
    int fieldIndex(const QString& name) const override { return m_dataset.fieldIndex(name); }

private:
    Dataset& m_dataset;
};

} // namespace

std::shared_ptr<DataSource> tableSource(QStringList fields, QVector<QVariantList> rows)
{
    return std::make_shared<TableSource>(std::move(fields), std::move(rows));
}

std::shared_ptr<DataSource> cursorSource(std::unique_ptr<Cursor> cursor)
{
    return std::make_shared<CursorSource>(std::move(cursor));
}

std::shared_ptr<DataSource> datasetSource(Dataset& dataset)
{
    return std::make_shared<DatasetSource>(dataset);
}

} // namespace report
