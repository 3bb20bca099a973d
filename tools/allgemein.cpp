#include "tools/allgemein.h"

#include "platform/Paths.h"

#include <QDir>
#include <QFile>

namespace Allgemein {

QString applicationCallsLog()
{
    return QDir(Paths::commonData()).filePath(QStringLiteral("ApplicationCalls.log"));
}

void appendApplicationCall(const QString& line, bool developmentTrace)
{
    if (developmentTrace && qEnvironmentVariableIsEmpty("TAMLO_DEV_TRACE")) return;
    QDir().mkpath(Paths::commonData());
    QFile file(applicationCallsLog());
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Text)) return;
    file.write(line.toUtf8() + '\n');
}

QString fillPlaceholders(const QString& text, const QStringList& values)
{
    QString out;
    out.reserve(text.size());
    int next = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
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

QString isbn13To10(const QString& isbn)
{
    if (isbn.size() < 13) return isbn;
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
