#pragma once

#include <QList>
#include <QString>

// The extended search of the media window: the librarian builds a list of
// conditions, and the list becomes the where-condition of the media list
// (SetzeFilter with FilterKind::BookExtSearch runs it as written).

struct ExtSearchColumn
{
    enum class Type
    {
        Text,
        Number,
        Date
    };
    QString field;   // column name in the media list, e.g. "TITLE"
    QString caption; // what the librarian sees, e.g. "Titel"
    Type type = Type::Text;
};

// The columns of the media list offered by the extended search.
QList<ExtSearchColumn> mediaExtSearchColumns();

enum class ExtSearchOp
{
    Contains,   // text only
    BeginsWith, // text only
    Equal,
    NotEqual, // empty values count as unequal
    Less,     // numbers and dates from here to Between
    LessEqual,
    Greater,
    GreaterEqual,
    Between, // both bounds included
    IsEmpty, // text: null or blank
    IsNotEmpty,
    InList // values separated by ";"
};

// The operators offered for a column type, in the order of the drop-down.
QList<ExtSearchOp> extSearchOperators(ExtSearchColumn::Type type);
QString extSearchOperatorCaption(ExtSearchOp op, ExtSearchColumn::Type type);
// How many values the operator takes: 0, 1 or 2 (Between).
int extSearchValueCount(ExtSearchOp op);

// The separator of the values of "ist eine von (Liste)"; a comma would clash
// with the decimal comma and with names like "Meier, Anna".
inline constexpr QChar kExtSearchListSeparator = u';';

struct ExtSearchRow
{
    enum class Joiner
    {
        And,
        Or
    };
    Joiner joiner = Joiner::And; // joins this row to the one before; ignored on the first row
    QString field;               // ExtSearchColumn::field
    ExtSearchOp op = ExtSearchOp::Contains;
    QString value;  // as typed: text, number (decimal comma or point), date TT.MM.JJJJ, or a list
    QString value2; // the upper bound of Between

    bool operator==(const ExtSearchRow&) const = default;
};

struct ExtSearchResult
{
    QString condition;         // empty when there is no row or an error
    QString error;             // German message naming the row; empty when the rows are valid
    int errorRow = -1;         // index of the row the error is about
    bool missingValue = false; // the error is only a value not typed yet

    bool ok() const { return error.isEmpty(); }
};

// The where-condition of the rows. AND binds before OR, as in SQL; the
// AND-groups are bracketed when the rows mix both so the text reads as it
// works. Values become literals: text case-insensitive through upper(),
// quotes doubled, LIKE wildcards typed by the librarian match themselves.
// A row whose field is not among columns, or whose operator does not fit the
// column's type, is an error; field names are written as the columns give them.
ExtSearchResult buildExtSearchCondition(const QList<ExtSearchRow>& rows,
                                        const QList<ExtSearchColumn>& columns);
