/*
 * Copies text in one pass, putting the values in place of "%s" in turn and turning "%%" into "%";
 * for example, "%s of %s%%" with ["3"] gives "3 of %".
 */
#include "platform/Text.h"

namespace Text {

QString fillPlaceholders(const QString& text, const QStringList& values)
{
    QString out;
    out.reserve(text.size());
    int next = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        // A "%" at the very end has no character after it and is copied unchanged.
        if (c == QLatin1Char('%') && i + 1 < text.size()) {
            const QChar k = text.at(i + 1);
            if (k == QLatin1Char('s')) {
                if (next < values.size()) out += values.at(next);
                ++next;
                ++i;
                continue;
            }
            if (k == QLatin1Char('%')) {
                out += QLatin1Char('%');
                ++i;
                continue;
            }
        }
        out += c;
    }
    return out;
}

} // namespace Text
