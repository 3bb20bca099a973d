/*
 * Converts between the whole cents that Money holds and the other forms an amount takes: database
 * scaled integers, doubles, typed text, German display text and plain dot-decimal text. Scaled
 * conversions multiply or divide by powers of ten, and round half away from zero when places are
 * dropped. registerMoneyType makes these conversions available through QVariant.
 */
#include "platform/Money.h"

#include <QLocale>
#include <QRegularExpression>
#include <cmath>

namespace {
// Returns 1 for zero or negative n.
qint64 pow10(int n)
{
    qint64 r = 1;
    while (n-- > 0)
        r *= 10;
    return r;
}
} // namespace

Money Money::fromScaled(qint64 value, int scale)
{
    // scale is the exponent: value * 10^scale
    if (scale == -2) return fromCents(value);
    // Fewer places than cents only multiply: value 125 at scale -1 (12.5) is 125 * 10 = 1250
    // cents.
    if (scale > -2) return fromCents(value * pow10(2 + scale));
    // More places than cents: round half away from zero.
    const qint64 div = pow10(-scale - 2);
    qint64 q = value / div, r = value % div;
    // Example: 12345 at scale -3 (12.345) gives div 10, q 1234, r 5, and 2*5 >= 10 gives 1235
    // cents; -12345 gives -1235.
    if (2 * std::llabs(r) >= div) q += value < 0 ? -1 : 1;
    return fromCents(q);
}

qint64 Money::toScaled(int scale) const
{
    if (scale == -2) return m_cents;
    if (scale < -2) return m_cents * pow10(-scale - 2);
    const qint64 div = pow10(2 + scale);
    qint64 q = m_cents / div, r = m_cents % div;
    // Same rounding in reverse: 1235 cents at scale -1 gives q 123, r 5, so the result is 124.
    if (2 * std::llabs(r) >= div) q += m_cents < 0 ? -1 : 1;
    return q;
}

Money Money::fromDouble(double value)
{
    // llround rounds the cent value to the nearest whole, with halves going away from zero.
    return fromCents(qint64(std::llround(value * 100.0)));
}

Money Money::fromString(const QString& input, bool* ok)
{
    QString t = input.trimmed();
    t.remove(QChar(0x20AC)); // €
    t.remove(QStringLiteral("EUR"), Qt::CaseInsensitive);
    t = t.trimmed();
    if (ok) *ok = false;
    if (t.isEmpty()) return {};
    bool negative = false;
    if (t.startsWith('-')) {
        negative = true;
        t = t.mid(1).trimmed();
    } else if (t.startsWith('+')) {
        t = t.mid(1).trimmed();
    }
    // Decide which character is the decimal separator: the last of ',' or '.'
    // followed by one or two digits; the other one groups thousands.
    static const QRegularExpression re(
        QStringLiteral("^([0-9]{1,3}(?:[.,' ][0-9]{3})*|[0-9]+)(?:([.,])([0-9]{1,2}))?$"));
    // "1.234,56" splits into whole "1.234", separator "," and fraction "56", which gives 123456
    // cents. "1.23" fails the grouped form, so it falls to plain digits with a fraction and means
    // 1.23.
    const auto m = re.match(t);
    if (!m.hasMatch()) return {};
    QString whole = m.captured(1);
    const QString sep = m.captured(2);
    QString frac = m.captured(3);
    // "1.234" without a second separator is ambiguous; German reading: thousands.
    whole.remove(QRegularExpression(QStringLiteral("[.,' ]")));
    // At most 16 digits, so w * 100 stays within qint64.
    if (whole.size() > 16) return {};
    // One fraction digit means tenths: "12,5" becomes 1250 cents.
    while (frac.size() < 2)
        frac.append('0');
    bool okWhole = false;
    const qint64 w = whole.toLongLong(&okWhole);
    if (!okWhole) return {};
    qint64 cents = w * 100 + (sep.isEmpty() ? 0 : frac.toLongLong());
    if (ok) *ok = true;
    return fromCents(negative ? -cents : cents);
}

QString Money::toString(bool withSymbol) const
{
    const qint64 abs = std::llabs(m_cents);
    QString whole = QString::number(abs / 100);
    // Dots go in every three digits from the right: 1234567 becomes "1.234.567".
    for (int i = whole.size() - 3; i > 0; i -= 3)
        whole.insert(i, '.');
    // The sign is added separately and the cents are zero-padded, so -5 cents reads "-0,05".
    QString s = (m_cents < 0 ? QStringLiteral("-") : QString()) + whole + ',' +
                QStringLiteral("%1").arg(abs % 100, 2, 10, QChar('0'));
    if (withSymbol) s += QStringLiteral(" \u20AC");
    return s;
}

QString Money::toPlainString() const
{
    const qint64 abs = std::llabs(m_cents);
    return (m_cents < 0 ? QStringLiteral("-") : QString()) + QString::number(abs / 100) + '.' +
           QStringLiteral("%1").arg(abs % 100, 2, 10, QChar('0'));
}

void registerMoneyType()
{
    static bool done = false;
    if (done) return;
    done = true;
    qRegisterMetaType<Money>();
    QMetaType::registerConverter<Money, QString>([](const Money& m) { return m.toString(); });
    QMetaType::registerConverter<Money, double>([](const Money& m) { return m.toDouble(); });
    // Text that does not parse converts to zero cents, because no ok flag is passed.
    QMetaType::registerConverter<QString, Money>([](const QString& s) { return Money::fromString(s); });
}
