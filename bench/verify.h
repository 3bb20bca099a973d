#pragma once

#include <QString>

class Connection;

namespace Bench {

// Checks what the figures rely on: loans and media marks agree (the
// database's own P_RESET_READER_STATUS finds nothing to correct), no medium
// is lent twice at a time, the codes carry valid check digits and are unique,
// the search word has its known hit count, loans lie in the last three years.
// Prints one line per check; true when all passed.
bool verifyLibrary(Connection& connection);
bool verifyLibrary(const QString& file);

} // namespace Bench
