#pragma once

#include <QString>

// The SELECT texts of the shared datasets; the list windows' filters start
// from these bases (each ends with a blank or a closing bracket).
namespace SharedSql {
QString readersBase();
QString authorsBase();
QString publishersBase();
// Media with the names of reader, reservation, type, author, publisher and users.
QString booksBase();
// Media lent to readers who have left the school (class overflow).
QString booksClassOverflowBase();
// Loan protocol with reader, medium and author; callers append their where/order.
QString protocolBase();
} // namespace SharedSql
