#pragma once

#include <QString>
#include <QStringList>

// Small helpers of the general unit (uAllgemein) that several subsystems use.
namespace Allgemein {

// Appends one line to "ApplicationCalls.log" in the common data folder,
// creating folder and file when missing; errors are ignored. Development
// traces write only while TAMLO_DEV_TRACE is set (the developer's session).
void appendApplicationCall(const QString& line, bool developmentTrace = false);
QString applicationCallsLog();

// Fills the "%s" placeholders of a user-written text in one pass, in order:
// a "%s" inside a value is not seen again, missing values leave their
// placeholder empty, surplus values are left out. "%%" is a percent sign;
// any other "%" stays as it is.
QString fillPlaceholders(const QString& text, const QStringList& values);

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
