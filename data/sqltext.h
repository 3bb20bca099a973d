#pragma once

#include <QString>
#include <QVariant>

// Upper case as the engine's UPPER() does it: one character for one (simple
// mapping), so that "ß" stays "ß" and still matches upper(column).
QString sqlUpper(const QString& text);

// "%text%" for LIKE ... escape '\' (text escaped, case kept).
QString containsPattern(const QString& text);

// LIKE helpers for typed search texts.
//
// A parameter is described by the engine like the column it is compared
// with (READERS.BARCODE = ? is a VARCHAR(13)), so a longer text fails with
// "string right truncation": a search text is cast to one long text type
// instead (searchParam). A text longer than kLongestSearchText is longer
// than every column, or joined columns, a search compares it with: it finds
// nothing and is bound as null, so that neither it nor its pattern (every
// character escaped) can outgrow the cast.
inline constexpr int kLongestSearchText = 2000;

// "cast(:NAME as varchar(8000))": the place of a search text in SQL.
QString searchParam(const QString& name);
// Whether a text can still be found by a search.
bool isSearchable(const QString& text);
// The bound value of an equality test: the text, null when too long.
QVariant searchValue(const QString& text);
// The bound value of a LIKE test: containsPattern(text), null when too long.
QVariant containsValue(const QString& text);
