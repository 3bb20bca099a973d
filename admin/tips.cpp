/*
 * Helpers for the tips window: which tips to list, the counter text and the HTML of the current
 * tip, and switching tips off at the next start.
 */
#include "admin/tips.h"

#include "platform/Dataset.h"

namespace Tips {

QString listSql()
{
    // Rows with DISPLAYED null are the ones switched off.
    return QStringLiteral("select * from tips where displayed is not null or displayed=0 order by id");
}

QString counterText(int position, int count)
{
    if (count <= 0) return QStringLiteral("0 / 0");
    return QString::number(position) + QStringLiteral(" / ") + QString::number(count);
}

QString counterText(Dataset& tips)
{
    if (!tips.hasCurrentRow()) return counterText(0, 0);
    // currentRow is 0-based, so the first of 12 tips reads "1 / 12".
    return counterText(tips.currentRow() + 1, tips.recordCount());
}

QString currentHtml(const Dataset& tips)
{
    if (!tips.hasCurrentRow()) return {};
    return tips.text(QStringLiteral("TEXT"));
}

void disableAtStart(Connection& connection)
{
    // The update has no WHERE clause, so it applies to every row of Settings.
    connection.execute(QStringLiteral("Update Settings set showtips = 0"));
}

} // namespace Tips
