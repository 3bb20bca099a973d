#include "data/sqltext.h"

#include "platform/Connection.h"

QString sqlUpper(const QString& text)
{
    QString r = text;
    for (QChar& c : r)
        c = c.toUpper();
    return r;
}

QString containsPattern(const QString& text)
{
    return QLatin1Char('%') + escapeLike(text) + QLatin1Char('%');
}

QString searchParam(const QString& name)
{
    // 8000 characters of up to 4 bytes stay below the engine's 32765 bytes.
    static_assert(2 * kLongestSearchText + 2 <= 8000, "an escaped pattern must fit the cast");
    return QStringLiteral("cast(:%1 as varchar(8000))").arg(name);
}

bool isSearchable(const QString& text)
{
    // Counted in UTF-16 units: never fewer than the characters.
    return text.size() <= kLongestSearchText;
}

QVariant searchValue(const QString& text)
{
    return isSearchable(text) ? QVariant(text) : QVariant();
}

QVariant containsValue(const QString& text)
{
    return isSearchable(text) ? QVariant(containsPattern(text)) : QVariant();
}
