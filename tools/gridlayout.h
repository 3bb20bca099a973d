#pragma once

#include <QList>
#include <QString>
#include <optional>

class QTableView;

// Per-user column layouts of the big lists ("ProtocolGrid", "ReadersGrid",
// "MediaGrid"), kept in the user scope under "Software\Orvik\Tamlo\" next to
// the layout the list had when it was built ("<name>_RESET").
//
// The stored widths are scaled pixels: the grid's width times the screen
// scale factor, as a scaled grid shows them. Loading divides by the factor and
// cuts to a whole number; saving multiplies and rounds up, so a layout comes
// back exactly as it was left.

struct GridColumn
{
    QString field; // the column's field name (or its caption for other models)
    int width = 0; // 0 for a hidden column
    bool visible = true;
    bool operator==(const GridColumn&) const = default;
};
// Columns in the order they are shown.
using GridLayout = QList<GridColumn>;

inline QString gridResetName(const QString& name)
{
    return name + QStringLiteral("_RESET");
}

// "TITLE:250:1|BARCODE:0:0" (field names percent-encoded).
QString gridLayoutToText(const GridLayout& layout);
// nullopt for a text that is not a layout.
std::optional<GridLayout> gridLayoutFromText(const QString& text);

// Widths as stored (times the factor, rounded up) and as shown (divided, cut).
GridLayout gridLayoutForStore(const GridLayout& layout, double scaleFactor);
GridLayout gridLayoutForView(const GridLayout& layout, double scaleFactor);

// The user-scope value name; false when it cannot be written.
bool writeGridLayout(const QString& name, const GridLayout& layout, double scaleFactor);
// nullopt when the value is missing, not longer than 1 character or unreadable.
std::optional<GridLayout> readGridLayout(const QString& name, double scaleFactor);

// --- for windows (tools/uiGridLayout.cpp, in the widgets library) ---

// The grid's columns in the order shown, with their widths and visibility.
GridLayout gridLayoutOf(const QTableView* grid);
// Moves, sizes and hides the grid's columns as the layout says; columns the
// layout does not name keep their order after the named ones.
void applyGridLayout(QTableView* grid, const GridLayout& layout);
// Writes the grid's layout under name.
bool saveGridLayout(const QTableView* grid, const QString& name, double scaleFactor);
// Applies the layout stored under name; false (grid untouched) when there is none.
bool loadGridLayout(QTableView* grid, const QString& name, double scaleFactor);
// At creation: the grid's designed layout goes to "<name>_RESET".
bool storeGridResetLayout(const QTableView* grid, const QString& name, double scaleFactor);
// "Reset to the standard": applies "<name>_RESET".
bool resetGridLayout(QTableView* grid, const QString& name, double scaleFactor);
