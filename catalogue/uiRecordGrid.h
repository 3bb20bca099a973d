#pragma once

#include "catalogue/uiEditableModel.h"

#include <QSet>

class Dataset;
class QObject;
class QTableView;

// The grids the authors and publishers windows and their new-record dialogs
// share.
namespace EditWindows {

// The table page's grid: every field of the list, edited in place with the
// write right (the row goes into edit mode; moving to another row posts it).
class TDBGridModel : public EditableDatasetModel
{
    Q_OBJECT
public:
    explicit TDBGridModel(Dataset* dataset, QObject* parent = nullptr);

    // Fields that are shown but never typed into (keys, computed columns).
    QSet<QString> readOnlyFields;

    Qt::ItemFlags flags(const QModelIndex& index) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
};

// A read-only list grid as the four windows show them: whole rows chosen,
// one line per row, columns as wide as their fields usually are.
void setupGrid(QTableView* grid);

// A failed step of these windows: the error goes to the error log and the
// librarian as the application reports any other.
void reportError(QObject* receiver);

} // namespace EditWindows
