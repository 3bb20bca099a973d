#pragma once

#include "platform/Money.h"

#include <QChar>
#include <QDate>
#include <QString>
#include <QVariant>

// The value converter of the imports: a text from an import file turned into
// the value of a column by the type letter of the field catalogue. Values are
// typed (QDate, Money, QString, null) so that they reach SQL as bound
// parameters; a text containing an apostrophe needs no quoting.
namespace ImportValues {

// The text as the converter reads it: one leading and one trailing double
// quote removed.
QString unquoted(const QString& text);

// A converted text that stands for "no value": empty, a single double quote,
// "?", two double quotes or two apostrophes.
bool isNullText(const QString& text);

// The date rule of letter "D" on its text form: "2019" -> "01.01.2019",
// "05/2019" -> "01.05.2019", "17/05/2019" -> "17.05.2019", anything else
// unchanged.
QString dateText(const QString& text);
// The price rule of letter "P" on its text form: every "," becomes ".".
QString priceText(const QString& text);

// A date text as the database reads it ("dd.mm.yyyy", "yyyy-mm-dd"); an
// invalid QDate when it is none.
QDate parseDate(const QString& text);
// A plain number ("12.5", "-3", ".75") rounded to cents; ok=false for
// anything else (thousands separators, exponents, words).
Money parsePrice(const QString& text, bool* ok);

// ConvertImportValue as a typed value: "D" gives a QDate, "P" a Money, every
// other letter the text itself (the media-type letter "K" needs the data
// module and is the caller's); "no value" gives a null QVariant (for "S" and
// "M" only the empty text, as their literal is quoted). ok becomes
// false when a date or price text is no date or number: the database would
// refuse it.
QVariant ConvertImportValue(QChar letter, const QString& text, bool* ok = nullptr);

// The value as an SQL literal in text form, as the import's log shows it:
// "D" the quoted date text, "S" and "M" quoted (apostrophes doubled), "P" the
// price text, every other letter the text unchanged; "no value" gives "null".
// The media-type letter "K" is the caller's (its literal is the type's id).
QString literalText(QChar letter, const QString& text);

// A whole number as the class column takes it ("7", "-1"; not "7a", "").
bool isIntegerText(const QString& text);

} // namespace ImportValues
