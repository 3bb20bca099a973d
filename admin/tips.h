#pragma once

#include <QString>

class Connection;
class Dataset;

// The tips window without its widgets: which tips it shows, in which order,
// and how it switches them off for the next start.
namespace Tips {

// The rows whose DISPLAYED is set, in ID order.
QString listSql();
// "position / count" (position 1-based); "0 / 0" without tips.
QString counterText(int position, int count);
// The counter of a tips list at its current row.
QString counterText(Dataset& tips);
// The tip of the current row as HTML (empty without a row).
QString currentHtml(const Dataset& tips);
// "Tips und Tricks anzeigen" unticked on closing: no tips at the next start.
void disableAtStart(Connection& connection);

} // namespace Tips
