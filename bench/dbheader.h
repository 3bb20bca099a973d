#pragma once

#include <QString>

namespace Bench {

// Settings kept in the database header, changed by one attachment of the
// embedded engine as SYSDBA (what gfix -write / -buffers do). Throws
// std::runtime_error with the engine's text.
//
// Forced writes make the engine wait for the disk on every page it writes:
// right for a library's data, a waste while the bench fills a fresh copy.
void setForcedWrites(const QString& file, bool on);
bool forcedWrites(const QString& file);

} // namespace Bench
