/*
 * Turns the rows of the extended media search into one SQL condition. mediaExtSearchColumns names
 * the searchable fields with their captions and types, and extSearchOperators limits which
 * comparisons each type allows. buildExtSearchCondition checks every row against both before
 * rowCondition builds its SQL. Typed numbers and dates are parsed into literals here; text goes
 * through quoteSqlString and escapeLike, and text comparisons wrap both sides in upper. Rows
 * joined by "and" form groups, the groups are joined by "or", and the first faulty row stops the
 * build with a message and its index.
 */
#include "catalogue/extsearch.h"

#include "platform/Connection.h"

#include <QDate>
#include <QRegularExpression>
#include <algorithm>

using Type = ExtSearchColumn::Type;

QList<ExtSearchColumn> mediaExtSearchColumns()
{
    // The three lambdas differ only in the type they set; captions are UTF-8 literals, hence
    // fromUtf8.
    auto text = [](const char* field, const char* caption) {
        return ExtSearchColumn{QString::fromUtf8(field), QString::fromUtf8(caption), Type::Text};
    };
    auto number = [](const char* field, const char* caption) {
        return ExtSearchColumn{QString::fromUtf8(field), QString::fromUtf8(caption), Type::Number};
    };
    auto date = [](const char* field, const char* caption) {
        return ExtSearchColumn{QString::fromUtf8(field), QString::fromUtf8(caption), Type::Date};
    };
    // Fields must match row.field exactly, since buildExtSearchCondition looks rows up by this
    // name and rejects any field not in the list.
    return {
        text("INVENTORYNO", "Inventarnummer"),
        text("TITLE", "Titel"),
        text("SUBTITLE", "Untertitel"),
        text("BARCODE", "Barcode"),
        text("ISBN", "ISBN"),
        date("PUBLISHINGDATE", "Erscheinungsdatum"),
        number("CHECKED", "geprüft"),
        text("KEYWORDS", "Stichwörter"),
        number("ISSCHOOLBOOK", "Lehrmittel"),
        text("SUBJECT", "Schulfach"),
        text("READERSAGE", "Lesealter"),
        text("RLABEL", "Rückenlabel"),
        // the name as the media window shows it; the type's number means nothing to a librarian
        text("MEDIATYPENAME", "Medientyp"),
        text("FREETEXT1", "Freitext 1"),
        text("FREETEXT2", "Freitext 2"),
        text("FREETEXT3", "Freitext 3"),
        text("FREETEXT4", "Freitext 4"),
        text("FREETEXT5", "Freitext 5"),
        date("DATE_OUT", "letzte Ausleihe"),
        date("DATE_BACK", "letzte Rückgabe"),
        number("PMARK", "Dublette"),
        number("ANTOLIN", "Antolin/Lepion aufgenommen"),
        number("ANTOLIN_ID", "Antolin-ID"),
        date("ANTOLIN_SINCE", "Antolin seit"),
        number("ANTOLIN_NUMREAD", "Antolin Lesehäufigkeit"),
        number("PRICE", "Preis"),
        date("RESERVED_FROM", "reserviert am"),
        date("RESERVED_UNTIL", "reserviert bis"),
        date("RESERVED_MAILSENT", "Reservierungs-Mail gesendet"),
        date("INVENTORYDATE", "Inventurdatum"),
        date("DELISTED", "Ausgelistet"),
        date("CREATEDATE", "Anlagedatum"),
        date("UPDATEDATE", "Änderungsdatum"),
    };
}

QList<ExtSearchOp> extSearchOperators(Type type)
{
    using Op = ExtSearchOp;
    // Text columns get the pattern operators but no ordering ones; number and date columns get
    // ordering and between but no pattern match, and buildExtSearchCondition rejects any other
    // pairing.
    if (type == Type::Text)
        return {Op::Contains, Op::BeginsWith, Op::Equal, Op::NotEqual,
                Op::IsEmpty,  Op::IsNotEmpty, Op::InList};
    return {Op::Equal,        Op::NotEqual, Op::Less,    Op::LessEqual,  Op::Greater,
            Op::GreaterEqual, Op::Between,  Op::IsEmpty, Op::IsNotEmpty, Op::InList};
}

QString extSearchOperatorCaption(ExtSearchOp op, Type type)
{
    const bool text = type == Type::Text;
    switch (op) {
    case ExtSearchOp::Contains:
        return QStringLiteral("enthält");
    case ExtSearchOp::BeginsWith:
        return QStringLiteral("beginnt mit");
    case ExtSearchOp::Equal:
        // Text columns show worded captions, number and date columns show symbols.
        return text ? QStringLiteral("ist gleich") : QStringLiteral("=");
    case ExtSearchOp::NotEqual:
        return text ? QStringLiteral("ist ungleich") : QStringLiteral("≠");
    case ExtSearchOp::Less:
        return QStringLiteral("<");
    case ExtSearchOp::LessEqual:
        return QStringLiteral("≤");
    case ExtSearchOp::Greater:
        return QStringLiteral(">");
    case ExtSearchOp::GreaterEqual:
        return QStringLiteral("≥");
    case ExtSearchOp::Between:
        return QStringLiteral("zwischen");
    case ExtSearchOp::IsEmpty:
        return QStringLiteral("ist leer");
    case ExtSearchOp::IsNotEmpty:
        return QStringLiteral("ist nicht leer");
    case ExtSearchOp::InList:
        return QStringLiteral("ist eine von (Liste)");
    }
    // Reached only for a value outside the enumerators handled above.
    return {};
}

int extSearchValueCount(ExtSearchOp op)
{
    // The number of input fields the operator needs: none for the emptiness tests, two for between
    // and one for the rest, including the list, whose items share one field.
    switch (op) {
    case ExtSearchOp::IsEmpty:
    case ExtSearchOp::IsNotEmpty:
        return 0;
    case ExtSearchOp::Between:
        return 2;
    default:
        return 1;
    }
}

namespace {

// One literal of a number or date column, or the reason it is none.
struct Literal
{
    // The text spliced into the condition; empty when error is set.
    QString sql;
    // The parsed value of a number literal, which betweenCondition uses to order the bounds.
    double number = 0;
    // The parsed date, used the same way for date columns; invalid for numbers and text.
    QDate date;
    // Non-empty when the typed text is no valid literal; the message quotes the text.
    QString error;
};

// Digits with an optional decimal comma or point; no thousands separators,
// so "1.5" and "1,5" both mean one and a half. Eighteen digits at most: the
// engine's exact numeric literals end there.
Literal numberLiteral(const QString& typed)
{
    static const QRegularExpression re(QStringLiteral("^([+-]?)(\\d+)(?:[.,](\\d+))?$"));
    const QRegularExpressionMatch m = re.match(typed);
    Literal l;
    // The limit counts integer and fraction digits together, leading zeros included, so nineteen
    // digits fail even when most are leading zeros.
    if (!m.hasMatch() || m.captured(2).size() + m.captured(3).size() > 18) {
        l.error = QStringLiteral("„%1“ ist keine gültige Zahl.").arg(typed);
        return l;
    }
    QString whole = m.captured(2);
    // Leading zeros are dropped but one digit always stays, so "000" becomes "0".
    while (whole.size() > 1 && whole.startsWith(u'0'))
        whole.remove(0, 1);
    // A plus sign is dropped and a comma becomes a point: "-007,50" gives "-7.50" and number -7.5.
    l.sql = (m.captured(1) == u"-" ? QStringLiteral("-") : QString()) + whole;
    if (!m.captured(3).isEmpty()) l.sql += u'.' + m.captured(3);
    l.number = l.sql.toDouble();
    return l;
}

Literal dateLiteral(const QString& typed)
{
    // The pattern checks only the shape; fromString with d.M.yyyy then rejects impossible days, so
    // "31.2.2024" fails.
    static const QRegularExpression re(QStringLiteral("^\\d{1,2}\\.\\d{1,2}\\.\\d{4}$"));
    Literal l;
    if (re.match(typed).hasMatch()) l.date = QDate::fromString(typed, QStringLiteral("d.M.yyyy"));
    if (!l.date.isValid()) {
        l.error = QStringLiteral("„%1“ ist kein gültiges Datum (TT.MM.JJJJ).").arg(typed);
        return l;
    }
    // The quoted ISO form: "1.3.2024" becomes '2024-03-01'.
    l.sql = u'\'' + l.date.toString(QStringLiteral("yyyy-MM-dd")) + u'\'';
    return l;
}

Literal literal(Type type, const QString& typed)
{
    if (type == Type::Number) return numberLiteral(typed);
    if (type == Type::Date) return dateLiteral(typed);
    // Text literals are upper-cased in SQL so that they match the upper-cased column.
    return {QStringLiteral("upper(%1)").arg(quoteSqlString(typed)), 0, {}, {}};
}

// upper(F) like upper('<pattern>'): the librarian's "%" and "_" are escaped.
QString likeCondition(const QString& field, const QString& prefix, const QString& typed)
{
    // The escape clause is added only when escaping changed the text, so plain patterns go without
    // it; the prefix and the trailing "%" stay wildcards because they are added after escaping.
    const QString escaped = escapeLike(typed);
    QString sql =
        QStringLiteral("upper(%1) like upper(%2)").arg(field, quoteSqlString(prefix + escaped + u'%'));
    if (escaped != typed) sql += QStringLiteral(" escape '\\'");
    return sql;
}

struct RowCondition
{
    // The SQL fragment of the row; empty when error is set.
    QString sql;
    QString error;
    // Set when the value was left blank rather than mistyped; buildExtSearchCondition passes it on
    // in its result.
    bool missingValue = false;
};

// "ist leer" / "ist nicht leer": a text column is empty when null or blank.
RowCondition emptinessCondition(ExtSearchOp op, const QString& f, bool text)
{
    RowCondition r;
    // For text, blank counts as empty; "<> ''" also leaves out null rows, since a comparison with
    // null is not true.
    if (op == ExtSearchOp::IsEmpty)
        r.sql = text ? QStringLiteral("(%1 is null or %1 = '')").arg(f) : QStringLiteral("%1 is null").arg(f);
    else
        r.sql = text ? QStringLiteral("%1 <> ''").arg(f) : QStringLiteral("%1 is not null").arg(f);
    return r;
}

RowCondition listCondition(const ExtSearchColumn& column, const QString& value)
{
    RowCondition r;
    QStringList items;
    // Blank items between separators are skipped; the first invalid item stops the list with its
    // own error.
    for (const QString& part : value.split(kExtSearchListSeparator)) {
        if (part.trimmed().isEmpty()) continue;
        const Literal l = literal(column.type, part.trimmed());
        if (!l.error.isEmpty()) {
            r.error = l.error;
            return r;
        }
        items << l.sql;
    }
    // A value holding only separators or blanks counts as missing.
    if (items.isEmpty()) {
        r.error = QStringLiteral("Bitte geben Sie die Werte der Liste durch Semikolon getrennt ein.");
        r.missingValue = true;
        return r;
    }
    const QString& f = column.field;
    // Example for a number column: "3; 5" gives "F in (3, 5)"; text columns compare upper(F) with
    // the upper-cased items.
    r.sql = QStringLiteral("%1 in (%2)")
                .arg(column.type == Type::Text ? QStringLiteral("upper(%1)").arg(f) : f,
                     items.join(QStringLiteral(", ")));
    return r;
}

RowCondition betweenCondition(const ExtSearchColumn& column, const QString& value, const QString& value2)
{
    RowCondition r;
    if (value.isEmpty() || value2.isEmpty()) {
        r.error = QStringLiteral("Bitte geben Sie für „zwischen“ beide Werte ein.");
        r.missingValue = true;
        return r;
    }
    Literal low = literal(column.type, value);
    Literal high = literal(column.type, value2);
    // When both bounds are invalid, the low bound's error is the one shown.
    r.error = !low.error.isEmpty() ? low.error : high.error;
    if (!r.error.isEmpty()) return r;
    // "zwischen 31.12. und 1.1." means the same days as the other way round
    if (column.type == Type::Date ? high.date < low.date : high.number < low.number) std::swap(low, high);
    r.sql = QStringLiteral("%1 between %2 and %3").arg(column.field, low.sql, high.sql);
    return r;
}

// The operators with one value: the text patterns and the comparisons.
RowCondition valueCondition(ExtSearchOp op, const ExtSearchColumn& column, const QString& value)
{
    const QString& f = column.field;
    RowCondition r;
    // The value is already trimmed, so a value of spaces counts as missing.
    if (value.isEmpty()) {
        r.error = QStringLiteral("Bitte geben Sie einen Wert ein.");
        r.missingValue = true;
        return r;
    }
    // Pattern matches use the typed text as it is, with no number or date parsing.
    if (op == ExtSearchOp::Contains) {
        r.sql = likeCondition(f, QStringLiteral("%"), value);
        return r;
    }
    if (op == ExtSearchOp::BeginsWith) {
        r.sql = likeCondition(f, QString(), value);
        return r;
    }
    // The comparison operators need a valid literal of the column's type.
    const Literal l = literal(column.type, value);
    if (!l.error.isEmpty()) {
        r.error = l.error;
        return r;
    }
    const QString lhs = column.type == Type::Text ? QStringLiteral("upper(%1)").arg(f) : f;
    switch (op) {
    case ExtSearchOp::Equal:
        r.sql = QStringLiteral("%1 = %2").arg(lhs, l.sql);
        break;
    case ExtSearchOp::NotEqual:
        // a medium without the value is not equal to it either
        r.sql = QStringLiteral("(%1 is null or %2 <> %3)").arg(f, lhs, l.sql);
        break;
    case ExtSearchOp::Less:
        r.sql = QStringLiteral("%1 < %2").arg(lhs, l.sql);
        break;
    case ExtSearchOp::LessEqual:
        r.sql = QStringLiteral("%1 <= %2").arg(lhs, l.sql);
        break;
    case ExtSearchOp::Greater:
        r.sql = QStringLiteral("%1 > %2").arg(lhs, l.sql);
        break;
    case ExtSearchOp::GreaterEqual:
        r.sql = QStringLiteral("%1 >= %2").arg(lhs, l.sql);
        break;
    default:
        break;
    }
    return r;
}

RowCondition rowCondition(const ExtSearchRow& row, const ExtSearchColumn& column)
{
    // Trimming here makes a value of blanks count as missing; value2 is read only for between.
    const QString value = row.value.trimmed();
    switch (row.op) {
    case ExtSearchOp::IsEmpty:
    case ExtSearchOp::IsNotEmpty:
        return emptinessCondition(row.op, column.field, column.type == Type::Text);
    case ExtSearchOp::InList:
        return listCondition(column, value);
    case ExtSearchOp::Between:
        return betweenCondition(column, value, row.value2.trimmed());
    default:
        return valueCondition(row.op, column, value);
    }
}

} // namespace

ExtSearchResult buildExtSearchCondition(const QList<ExtSearchRow>& rows,
                                        const QList<ExtSearchColumn>& columns)
{
    ExtSearchResult result;
    QList<QStringList> groups; // AND-groups joined by OR
    for (int i = 0; i < rows.size(); ++i) {
        const ExtSearchRow& row = rows[i];
        const QString line = QStringLiteral("Zeile %1").arg(i + 1);
        // fail throws away any result so far and reports the row index from 0, while the message
        // numbers rows from 1.
        auto fail = [&](const QString& message, bool missing = false) {
            result = {};
            result.error = message;
            result.errorRow = i;
            result.missingValue = missing;
            return result;
        };
        const auto column = std::find_if(columns.cbegin(), columns.cend(),
                                         [&](const ExtSearchColumn& c) { return c.field == row.field; });
        if (column == columns.cend())
            return fail(
                QStringLiteral("%1: Die Spalte „%2“ gibt es in der Medienliste nicht.").arg(line, row.field));
        const QString where = QStringLiteral("%1 (%2): ").arg(line, column->caption);
        // The operator must suit the column's type, as extSearchOperators lists them, before any
        // SQL is built.
        if (!extSearchOperators(column->type).contains(row.op))
            return fail(where + QStringLiteral("Dieser Vergleich passt nicht zu der Spalte."));
        const RowCondition c = rowCondition(row, *column);
        if (!c.error.isEmpty()) return fail(where + c.error, c.missingValue);
        // The first row always opens a group, whatever its joiner; later rows open a new group
        // only when joined by or, else they join the current group with and.
        if (groups.isEmpty() || row.joiner == ExtSearchRow::Joiner::Or) groups.append(QStringList());
        groups.last() << c.sql;
    }
    QStringList terms;
    for (const QStringList& group : groups) {
        const QString and_ = group.join(QStringLiteral(" and "));
        // Example: rows A, and B, or C give groups [A, B] and [C] and the condition "(A and B) or
        // C"; a single group gets no brackets, so A and B alone give "A and B".
        terms << (groups.size() > 1 && group.size() > 1 ? u'(' + and_ + u')' : and_);
    }
    // No rows give an empty condition.
    result.condition = terms.join(QStringLiteral(" or "));
    return result;
}
