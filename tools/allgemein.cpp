/*
 * Stateless text helpers: converting an ISBN-13 to an ISBN-10, picking one field from a delimited
 * line, and two small string checks.
 */
#include "tools/allgemein.h"

namespace Allgemein {

QString isbn13To10(const QString& isbn)
{
    if (isbn.size() < 13) return isbn;
    // The digit weights run from 1 to 9. For example, "9783161484100" gives the digits 316148410,
    // their weighted sum is 131, and 131 % 11 = 10, so the check digit is "X".
    const QString nine = isbn.mid(3, 9);
    int sum = 0;
    for (int i = 0; i < 9; ++i)
        sum += nine.at(i).digitValue() * (i + 1);
    const int check = sum % 11;
    return nine + (check == 10 ? QStringLiteral("X") : QString::number(check));
}

QString delimitedField(const QString& line, const QString& delimiter, int n)
{
    if (delimiter.isEmpty() || n < 1) return {};
    const QStringList fields = line.split(delimiter);
    if (n > fields.size()) return {};
    QString f = fields.at(n - 1).trimmed();
    if (f.size() >= 2 && f.startsWith(QLatin1Char('"')) && f.endsWith(QLatin1Char('"')))
        f = f.mid(1, f.size() - 2);
    // Once the outer quotes are gone, any inner quote or apostrophe becomes ´, so "O'Neil" turns
    // into O´Neil.
    f.replace(QLatin1Char('\''), QChar(0x00B4));
    f.replace(QLatin1Char('"'), QChar(0x00B4));
    return f.trimmed();
}

QString removeApostrophes(const QString& text)
{
    QString t = text;
    t.remove(QLatin1Char('\''));
    return t;
}

bool isInteger(const QString& text)
{
    bool ok = false;
    text.toInt(&ok);
    return ok;
}

} // namespace Allgemein
