#pragma once

class QTableView;
class Dataset;
class DatasetModel;

// A grid over a DatasetModel follows the dataset's current row and moves it
// when the librarian moves the grid's cursor (what a data-bound grid did).
namespace GridBinding {
// Choosing a row in the grid makes it the dataset's current row.
void followSelection(QTableView* grid, DatasetModel* model, Dataset* dataset);
// Puts the grid's cursor on the dataset's current row and scrolls to it.
void showCurrentRow(QTableView* grid, DatasetModel* model, Dataset* dataset);
} // namespace GridBinding
