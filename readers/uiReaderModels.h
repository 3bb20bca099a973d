#pragma once

#include "platform/DatasetModel.h"

#include <QSet>
#include <QVariant>

// A loan list of the readers window: dates coloured by the loan's state
// ("Termin" of an open loan, "Rückgabe" of a returned one).
class ReaderLoansModel : public DatasetModel
{
    Q_OBJECT
public:
    enum class Kind
    {
        Out,
        Back
    };
    ReaderLoansModel(Dataset* dataset, Kind kind, QObject* parent = nullptr);
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

private:
    Kind m_kind;
};

// The readers table: rows marked by reader id for the bulk commands, cells
// edited in place while the write right allows it.
class ReadersTableModel : public DatasetModel
{
    Q_OBJECT
public:
    explicit ReadersTableModel(Dataset* dataset, QObject* parent = nullptr);

    void setEditable(bool editable) { m_editable = editable; }
    bool isEditable() const { return m_editable; }

    bool isMarked(int row) const;
    void setMarked(int row, bool marked);
    void toggleMarked(int row);
    void clearMarks();
    QList<int> markedIds() const;
    int markedCount() const { return int(m_marked.size()); }

    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;

Q_SIGNALS:
    void marksChanged(int count);

private:
    QVariant idAt(int row) const;
    bool m_editable = true;
    QSet<int> m_marked;
};
