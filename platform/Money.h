#pragma once

#include <QMetaType>
#include <QString>
#include <QVariant>
#include <cstdint>

// An amount of money kept as whole cents, so that 1234567.89 stays 1234567.89.
// DECIMAL(p,2) columns read into it and bind from it.
class Money
{
public:
    constexpr Money() = default;
    static constexpr Money fromCents(qint64 cents)
    {
        Money m;
        m.m_cents = cents;
        return m;
    }
    // Scaled integer as it comes from the database: value * 10^scale (scale <= 0).
    static Money fromScaled(qint64 value, int scale);
    // Accepts "12,50", "12.50", "1.234,56 €", "-3"; ok=false on anything else.
    static Money fromString(const QString& text, bool* ok = nullptr);
    static Money fromDouble(double value);

    constexpr qint64 cents() const { return m_cents; }
    // The value scaled for a column of the given scale (scale <= 0).
    qint64 toScaled(int scale) const;
    double toDouble() const { return double(m_cents) / 100.0; }
    // "1.234,56" (German, no currency sign); withSymbol adds " €".
    QString toString(bool withSymbol = false) const;
    // "1234.56": for SQL literals and files.
    QString toPlainString() const;

    friend constexpr bool operator==(Money a, Money b) { return a.m_cents == b.m_cents; }
    friend constexpr auto operator<=>(Money a, Money b) { return a.m_cents <=> b.m_cents; }
    friend constexpr Money operator+(Money a, Money b) { return fromCents(a.m_cents + b.m_cents); }
    friend constexpr Money operator-(Money a, Money b) { return fromCents(a.m_cents - b.m_cents); }
    friend constexpr Money operator*(Money a, qint64 n) { return fromCents(a.m_cents * n); }

private:
    qint64 m_cents = 0;
};

Q_DECLARE_METATYPE(Money)

// Registers the conversions Money <-> QString/double with QMetaType, so that
// QVariant::toString() and toDouble() work on Money values. Called by Connection.
void registerMoneyType();
