#pragma once

#include <QString>
#include <initializer_list>

class Dataset;
class DatasetModel;
class QTableView;
class QWidget;

// The list grids of the windows: a table of records that the librarian looks
// through and picks from, one whole row at a time, without typing into it.
namespace ListGrid {

// Where a grid differs from the usual list.
struct Options
{
    // One row at a time; false: several rows may be selected.
    bool singleRow = true;
    // Tab goes on to the next control (not to the next cell).
    bool tabLeaves = true;
    // Rows only as high as a line of text and a small margin.
    bool compactRows = true;
    // The last column takes the width that is left over.
    bool stretchLastColumn = false;
    // The row header stays visible (for marks shown in it).
    bool rowHeader = false;
};

// A read-only grid named objectName: whole rows selected, no editing, no row header.
QTableView* create(QWidget* parent, const QString& objectName, const Options& options = {});
// As create, showing model; the grid's cursor and the dataset's current row
// then move together.
QTableView* create(QWidget* parent, const QString& objectName, DatasetModel* model, Dataset* dataset,
                   const Options& options = {});
// Shows model in the grid (null: nothing) and lets the dataset follow the grid's cursor.
void bind(QTableView* grid, DatasetModel* model, Dataset* dataset);
// The designed widths of the first columns, in pixels.
void setColumnWidths(QTableView* grid, std::initializer_list<int> widths);

} // namespace ListGrid
