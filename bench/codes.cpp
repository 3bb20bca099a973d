/*
 * Computes the check digits of the benchmark's codes: EAN-13 through the data module, ISBN-10 by
 * its weighted mod-11 sum, and the media and reader codes from fixed bodies plus a running number.
 */
#include "bench/codes.h"

#include "data/dmTamlo.h"

namespace BenchCodes {

QString ean13(const QString& body12)
{
    return Tdmtamlo_sql::BerechnePruefziffer(body12);
}

QChar isbn10CheckChar(const QString& body9)
{
    int sum = 0;
    for (int i = 0; i < 9; ++i)
        sum += (10 - i) * body9.at(i).digitValue();
    // For 355155167 the weighted sum is 213, 213 mod 11 is 4 and the check is (11 - 4) % 11 = 7; a
    // remainder of 0 gives 0, and a check of 10 becomes X.
    const int check = (11 - sum % 11) % 11;
    return check == 10 ? QChar('X') : QChar('0' + check);
}

bool isValidIsbn10(const QString& code)
{
    // Checked the other way round than it is made: the weighted sum over all
    // ten characters (X = 10) must be divisible by 11.
    if (code.size() != 10) return false;
    int sum = 0;
    for (int i = 0; i < 10; ++i) {
        const QChar c = code.at(i);
        int value;
        if (c.isDigit())
            value = c.digitValue();
        else if (i == 9 && c == QChar('X'))
            value = 10;
        else
            return false;
        sum += (10 - i) * value;
    }
    return sum % 11 == 0;
}

QString isbn13To10(const QString& isbn13)
{
    if (isbn13.size() != 13 || !isbn13.startsWith(QLatin1String("978"))) return {};
    const QString body = isbn13.mid(3, 9);
    return body + isbn10CheckChar(body);
}

QString mediaBarcode(int running)
{
    // Running 42 is padded to 00042, giving the body 200000100042.
    return ean13(QStringLiteral("2000001") + QStringLiteral("%1").arg(running, 5, 10, QChar('0')));
}

QString readerBarcode(int running)
{
    return ean13(QString::number(200000200000LL + running));
}

} // namespace BenchCodes
