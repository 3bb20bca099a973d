#pragma once

#include <QString>
#include <QStringList>

// Small helpers of the general unit (uAllgemein) that several subsystems use.
namespace Allgemein {

// The 10-digit form of a 13-digit ISBN: characters 4 to 12 and the ISBN-10
// check digit ("X" for 10). Shorter texts come back unchanged.
QString isbn13To10(const QString& isbn);

// Field n (1-based) of a line split by a one- or three-character delimiter,
// without surrounding double quotes, apostrophes and double quotes turned
// into "´", trimmed. Empty when the line has fewer fields.
QString delimitedField(const QString& line, const QString& delimiter, int n);

// Removes apostrophes.
QString removeApostrophes(const QString& text);
// The whole text is a (32-bit) integer.
bool isInteger(const QString& text);

} // namespace Allgemein
