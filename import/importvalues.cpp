/*
 * Converts texts from import files into column values by a type letter. The text helpers
 * (unquoted, dateText, priceText, isNullText) normalise a text first. parseDate and parsePrice
 * then turn it into a QDate or Money for ConvertImportValue, while literalText builds the same
 * value as an SQL literal for the log. Conversions report failure through ok instead of throwing.
 */
#include "import/importvalues.h"

#include "platform/Connection.h"

#include <QRegularExpression>

namespace ImportValues {

QString unquoted(const QString& text)
{
    QString t = text;
    // Only one quote is removed from each end. A lone '"' is removed as the leading quote, which
    // leaves an empty text.
    if (t.startsWith(QLatin1Char('"'))) t.remove(0, 1);
    if (t.endsWith(QLatin1Char('"'))) t.chop(1);
    return t;
}

bool isNullText(const QString& text)
{
    return text.isEmpty() || text == QLatin1String("\"") || text == QLatin1String("?") ||
           text == QLatin1String("\"\"") || text == QLatin1String("''");
}

QString dateText(const QString& text)
{
    QString t = text;
    // Four characters are taken as a year: "2019" becomes "01.01.2019".
    if (t.size() == 4) return QStringLiteral("01.01.") + t;
    if (t.size() == 7) {
        const qsizetype slash = t.indexOf(QLatin1Char('/'));
        const qsizetype dot = t.indexOf(QLatin1Char('.'));
        // the first of the two separators, whichever it is
        qsizetype first = slash < 0 ? dot : (dot < 0 ? slash : qMin(slash, dot));
        // "05/2019" has its first separator at index 2 and becomes "01.05.2019"; "05.2019" also
        // becomes "01.05.2019". "2019/05", with its separator at index 4, stays unchanged.
        if (first == 2) return QStringLiteral("01.") + t.replace(QLatin1Char('/'), QLatin1Char('.'));
        return t;
    }
    // "17/05/2019" becomes "17.05.2019"; "2019-05-17" has no slash and stays as it is.
    if (t.size() == 10 && t.contains(QLatin1Char('/'))) return t.replace(QLatin1Char('/'), QLatin1Char('.'));
    return t;
}

QString priceText(const QString& text)
{
    return QString(text).replace(QLatin1Char(','), QLatin1Char('.'));
}

QDate parseDate(const QString& text)
{
    static const QRegularExpression german(QStringLiteral("^(\\d{1,2})\\.(\\d{1,2})\\.(\\d{4})$"));
    static const QRegularExpression iso(QStringLiteral("^(\\d{4})-(\\d{1,2})-(\\d{1,2})$"));
    const QString t = text.trimmed();
    if (const auto m = german.match(t); m.hasMatch())
        return QDate(m.captured(3).toInt(), m.captured(2).toInt(), m.captured(1).toInt());
    if (const auto m = iso.match(t); m.hasMatch())
        return QDate(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
    return {};
}

Money parsePrice(const QString& text, bool* ok)
{
    static const QRegularExpression number(QStringLiteral("^([+-]?)(\\d*)(?:\\.(\\d*))?$"));
    if (ok) *ok = false;
    const auto m = number.match(text.trimmed());
    const QString whole = m.captured(2);
    QString frac = m.captured(3);
    // digits on at least one side of the point; more than 16 whole digits fit no column
    if (!m.hasMatch() || (whole.isEmpty() && frac.isEmpty()) || whole.size() > 16) return {};
    // a third decimal rounds, half away from zero, as the database does for DECIMAL(9,2)
    const bool roundUp = frac.size() > 2 && frac.at(2) >= QLatin1Char('5');
    // Example: "12.345" gives whole "12", frac "345" and roundUp, so frac becomes "34" and cents
    // becomes 1200 + 34 + 1 = 1235. ".5" gives frac "50", which is 50 cents. Only the third
    // decimal decides the rounding.
    frac = frac.left(2).leftJustified(2, QLatin1Char('0'));
    // Sixteen whole digits times 100 stay below the qint64 limit.
    qint64 cents = whole.toLongLong() * 100 + frac.toLongLong() + (roundUp ? 1 : 0);
    // The sign is applied after rounding, so "-0.125" gives -13 cents, which is rounding away from
    // zero.
    if (m.captured(1) == QLatin1String("-")) cents = -cents;
    if (ok) *ok = true;
    return Money::fromCents(cents);
}

QVariant ConvertImportValue(QChar letter, const QString& text, bool* ok)
{
    // ok starts as true: an empty or placeholder text is a valid "no value", not a failure.
    if (ok) *ok = true;
    const QString t = unquoted(text);
    if (t.isEmpty()) return {};
    switch (letter.toUpper().unicode()) {
    case 'D': {
        // The date rule runs before parsing, so "2019" is read as 1 January 2019.
        const QDate date = parseDate(dateText(t));
        if (!date.isValid() && ok) *ok = false;
        return date.isValid() ? QVariant(date) : QVariant();
    }
    case 'P': {
        const QString price = priceText(t);
        // Even after commas become points, a placeholder such as "?" counts as no value rather
        // than as a failed number. "12,5" becomes "12.5", which is 1250 cents.
        if (isNullText(price)) return {};
        bool valid = false;
        const Money money = parsePrice(price, &valid);
        if (!valid && ok) *ok = false;
        return valid ? QVariant::fromValue(money) : QVariant();
    }
    case 'S':
    case 'M':
        // quoted as a literal, so only an empty text is no value
        return t;
    default:
        // Other letters also treat the placeholders of isNullText, such as "?", as no value.
        return isNullText(t) ? QVariant() : QVariant(t);
    }
}

QString literalText(QChar letter, const QString& text)
{
    const QString t = unquoted(text);
    // A text that is empty after unquoting becomes "null" before any letter rule is applied.
    if (t.isEmpty()) return QStringLiteral("null");
    QString literal;
    switch (letter.toUpper().unicode()) {
    case 'D':
        literal = quoteSqlString(dateText(t));
        break;
    case 'S':
    case 'M':
        literal = quoteSqlString(t);
        break;
    case 'P':
        // Prices are not quoted: "12,50" appears as 12.50 in the log.
        literal = priceText(t);
        break;
    default:
        literal = t;
        break;
    }
    // A literal that is itself a placeholder, such as "?" from the price or default branch, is
    // shown as null.
    return isNullText(literal) ? QStringLiteral("null") : literal;
}

bool isIntegerText(const QString& text)
{
    bool ok = false;
    // Only the ok flag matters here; the number itself is discarded.
    text.toLongLong(&ok);
    return ok;
}

} // namespace ImportValues
