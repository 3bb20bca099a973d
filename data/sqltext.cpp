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
