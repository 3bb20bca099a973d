#pragma once

#include "platform/DatasetModel.h"

#include <QWidget>
#include <functional>

class Dataset;
class QTableView;
class Tdmtamlo_sql;

namespace MediaWindow {

// The loan history: the "Termin" cell coloured by the due date.
class HistoryModel : public DatasetModel
{
    Q_OBJECT
public:
    using DatasetModel::DatasetModel;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
};

// "Verleih-Historie": the loans of the current medium, newest first. Its list
// is read only while the page is shown.
class HistoryPage : public QWidget
{
    Q_OBJECT
public:
    explicit HistoryPage(Tdmtamlo_sql& dm, QWidget* parent = nullptr);

    // A double click on a loan shows its reader.
    std::function<void(int readerId)> showReader;

    // Reads the loans of the medium now current.
    void refreshHistory();
    void close();

    Dataset* qryHistory = nullptr;
    QTableView* grdHistory = nullptr;
    HistoryModel* dsHistory = nullptr;

private:
    Dataset* m_books;
};

} // namespace MediaWindow
