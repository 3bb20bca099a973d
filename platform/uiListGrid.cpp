/*
 * Builds the read-only list grids of the windows. The first create applies the Options to a new
 * QTableView, the second also binds a model and dataset through bind, and setColumnWidths sets the
 * first columns in order.
 */
#include "platform/uiListGrid.h"

#include "platform/DatasetModel.h"
#include "platform/uiGridBinding.h"

#include <QHeaderView>
#include <QTableView>

namespace ListGrid {

QTableView* create(QWidget* parent, const QString& objectName, const Options& options)
{
    auto* grid = new QTableView(parent);
    grid->setObjectName(objectName);
    grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    if (options.singleRow) grid->setSelectionMode(QAbstractItemView::SingleSelection);
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    if (options.tabLeaves) grid->setTabKeyNavigation(false);
    if (!options.rowHeader) grid->verticalHeader()->hide();
    // Example: a font 16 pixels high gives rows 22 pixels high.
    if (options.compactRows) grid->verticalHeader()->setDefaultSectionSize(grid->fontMetrics().height() + 6);
    grid->horizontalHeader()->setStretchLastSection(options.stretchLastColumn);
    return grid;
}

QTableView* create(QWidget* parent, const QString& objectName, DatasetModel* model, Dataset* dataset,
                   const Options& options)
{
    QTableView* grid = create(parent, objectName, options);
    bind(grid, model, dataset);
    return grid;
}

void bind(QTableView* grid, DatasetModel* model, Dataset* dataset)
{
    grid->setModel(model);
    // Without both a model and a dataset, the grid only shows the model (or nothing, when model is
    // null), and moving its cursor leaves every dataset alone.
    if (model && dataset) GridBinding::followSelection(grid, model, dataset);
}

void setColumnWidths(QTableView* grid, std::initializer_list<int> widths)
{
    int column = 0;
    // Widths go to columns 0, 1, 2… in list order. Columns beyond the list keep their width.
    for (const int width : widths)
        grid->setColumnWidth(column++, width);
}

} // namespace ListGrid
