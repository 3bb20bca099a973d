// The widget side of tools/gridlayout.h (the widgets library holds it).
#include "tools/gridlayout.h"

#include "platform/DatasetModel.h"

#include <QHeaderView>
#include <QTableView>

namespace {
// A column is known by its field, so a layout survives columns being added
// to or taken from the list.
QString columnName(const QAbstractItemModel* model, int logical)
{
    // A DatasetModel's field name comes first, then the header caption, and "#<logical index>"
    // when the caption is empty too, so no column gets an empty name, which gridLayoutFromText
    // would reject.
    if (const auto* dm = qobject_cast<const DatasetModel*>(model)) {
        const QString field = dm->fieldAt(logical);
        if (!field.isEmpty()) return field;
    }
    const QString caption = model->headerData(logical, Qt::Horizontal, Qt::DisplayRole).toString();
    return caption.isEmpty() ? QStringLiteral("#%1").arg(logical) : caption;
}
} // namespace

GridLayout gridLayoutOf(const QTableView* grid)
{
    GridLayout layout;
    if (!grid || !grid->model()) return layout;
    const QHeaderView* header = grid->horizontalHeader();
    // Walking the visual positions and mapping each one to its logical index records the order the
    // user sees. Hidden columns are saved with width 0.
    for (int visual = 0; visual < header->count(); ++visual) {
        const int logical = header->logicalIndex(visual);
        const bool visible = !header->isSectionHidden(logical);
        layout.append(
            {columnName(grid->model(), logical), visible ? header->sectionSize(logical) : 0, visible});
    }
    return layout;
}

void applyGridLayout(QTableView* grid, const GridLayout& layout)
{
    if (!grid || !grid->model()) return;
    QHeaderView* header = grid->horizontalHeader();
    // placed, indexed by logical column, stops two layout entries with the same name, such as
    // duplicate captions, from claiming the same column.
    QList<bool> placed(header->count(), false);
    int target = 0;
    for (const GridColumn& c : layout) {
        int logical = -1;
        for (int i = 0; i < header->count() && logical < 0; ++i)
            if (!placed[i] && columnName(grid->model(), i) == c.field) logical = i;
        // An entry that names no column is skipped without using up a target position. For
        // example, the layout B, A on columns A, B, C puts B first and A second, and leaves C
        // third.
        if (logical < 0) continue;
        placed[logical] = true;
        header->moveSection(header->visualIndex(logical), target++);
        header->setSectionHidden(logical, !c.visible);
        // A width of 0, as saved for hidden columns, keeps the column's current size.
        if (c.width > 0) header->resizeSection(logical, c.width);
    }
}

bool saveGridLayout(const QTableView* grid, const QString& name, double scaleFactor)
{
    return writeGridLayout(name, gridLayoutOf(grid), scaleFactor);
}

bool loadGridLayout(QTableView* grid, const QString& name, double scaleFactor)
{
    // This must be the scale factor used when saving, since readGridLayout divides the stored
    // widths by it.
    const std::optional<GridLayout> layout = readGridLayout(name, scaleFactor);
    if (!layout) return false;
    applyGridLayout(grid, *layout);
    return true;
}

bool storeGridResetLayout(const QTableView* grid, const QString& name, double scaleFactor)
{
    return saveGridLayout(grid, gridResetName(name), scaleFactor);
}

bool resetGridLayout(QTableView* grid, const QString& name, double scaleFactor)
{
    return loadGridLayout(grid, gridResetName(name), scaleFactor);
}
