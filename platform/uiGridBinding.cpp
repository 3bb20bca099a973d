/*
 * Couples a QTableView's cursor to a Dataset's current row in both directions. followSelection
 * moves the dataset whenever the grid's current row changes, and showCurrentRow puts the grid's
 * cursor on the dataset's row and scrolls it into view.
 */
#include "platform/uiGridBinding.h"

#include "platform/Dataset.h"
#include "platform/DatasetModel.h"

#include <QItemSelectionModel>
#include <QPointer>
#include <QTableView>

namespace GridBinding {

void followSelection(QTableView* grid, DatasetModel* model, Dataset* dataset)
{
    QPointer<Dataset> ds(dataset);
    // With model as the context object, the connection ends when the model is deleted, and the
    // QPointer makes the lambda do nothing once the dataset is gone.
    QObject::connect(grid->selectionModel(), &QItemSelectionModel::currentRowChanged, model,
                     [ds](const QModelIndex& current) {
                         // A row equal to the dataset's current row is skipped. This way the
                         // signal that showCurrentRow's setCurrentIndex raises does not move the
                         // dataset again.
                         if (ds && ds->isActive() && current.isValid() && current.row() != ds->currentRow())
                             ds->moveTo(current.row());
                     });
}

void showCurrentRow(QTableView* grid, DatasetModel* model, Dataset* dataset)
{
    if (!model || !dataset || !dataset->hasCurrentRow()) return;
    const QModelIndex index = model->index(dataset->currentRow(), 0);
    grid->setCurrentIndex(index);
    grid->scrollTo(index);
}

} // namespace GridBinding
