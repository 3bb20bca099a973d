#pragma once

#include "platform/Dataset.h"

#include <QAbstractTableModel>
#include <QPointer>

// A grid's view of a Dataset. Rows come lazily: the view asks for more as it
// scrolls (canFetchMore/fetchMore), so a list of 100,000 media shows its first
// page after one block. Columns are the dataset's fields, or the ones chosen
// with setColumns (field name and caption).
class DatasetModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    struct Column
    {
        QString field;
        QString caption;
    };

    explicit DatasetModel(Dataset* dataset, QObject* parent = nullptr);

    Dataset* dataset() const { return m_dataset; }
    void setColumns(const QList<Column>& columns);
    const QList<Column>& columns() const { return m_columns; }
    // Field name of a model column.
    QString fieldAt(int column) const;
    int columnOf(const QString& field) const;
    void setFetchBlock(int rows) { m_block = rows; }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    bool canFetchMore(const QModelIndex& parent) const override;
    void fetchMore(const QModelIndex& parent) override;

    // How a value is shown: dates dd.MM.yyyy, money 1.234,56, texts as they are.
    static QString displayText(const QVariant& value);

private:
    void resync();
    int datasetColumn(int modelColumn) const;

    QPointer<Dataset> m_dataset;
    QList<Column> m_columns;
    QVector<int> m_map; // model column -> dataset column
    int m_rows = 0;
    int m_block = 200;
    bool m_fetching = false;
};
