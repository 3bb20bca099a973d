#pragma once

#include <QStringList>
#include <QVariant>
#include <QVector>
#include <memory>

class Cursor;
class Dataset;

namespace report {

// Rows a template's dataset reads. Rows are read only as far as the layout asks.
class DataSource
{
public:
    virtual ~DataSource() = default;
    virtual QStringList fieldNames() const = 0;
    // True when row exists; reads more rows as needed.
    virtual bool fetchTo(int row) = 0;
    // Row must have been reached by fetchTo.
    virtual QVariant value(int row, int column) const = 0;
    // Case-insensitive; -1 when unknown.
    virtual int fieldIndex(const QString& name) const;
};

// Rows held in memory.
std::shared_ptr<DataSource> tableSource(QStringList fields, QVector<QVariantList> rows);
// Rows read block by block from a cursor (its read-only transaction ends with it).
std::shared_ptr<DataSource> cursorSource(std::unique_ptr<Cursor> cursor);
// The rows of an open dataset (fetched lazily through the dataset itself).
// The dataset must outlive the source.
std::shared_ptr<DataSource> datasetSource(Dataset& dataset);

} // namespace report
