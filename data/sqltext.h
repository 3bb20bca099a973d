#pragma once

#include <QString>

// Upper case as the engine's UPPER() does it: one character for one (simple
// mapping), so that "ß" stays "ß" and still matches upper(column).
QString sqlUpper(const QString& text);

// "%text%" for LIKE ... escape '\' (text escaped, case kept).
QString containsPattern(const QString& text);
