#pragma once

#include <QDate>
#include <QDateTime>

// The current date and time; tests can fix it.
namespace Clock {
QDateTime now();
QDate today();
void setFixed(const QDateTime& at); // tests
void reset();
bool isFixed();
} // namespace Clock
