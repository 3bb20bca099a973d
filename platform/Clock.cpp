/*
 * Keeps an optional fixed moment in a function-local static. now and today return that moment
 * while it is set and the system clock otherwise, and setFixed and reset switch between the two.
 */
#include "platform/Clock.h"

#include <optional>

namespace {
std::optional<QDateTime>& fixedAt()
{
    static std::optional<QDateTime> at;
    return at;
}
} // namespace

namespace Clock {

QDateTime now()
{
    return fixedAt() ? *fixedAt() : QDateTime::currentDateTime();
}

QDate today()
{
    return now().date();
}

void setFixed(const QDateTime& at)
{
    fixedAt() = at;
}

void reset()
{
    fixedAt().reset();
}

bool isFixed()
{
    return fixedAt().has_value();
}

} // namespace Clock
