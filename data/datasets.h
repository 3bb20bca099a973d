#pragma once

#include <QString>

// The SELECT texts of the shared datasets; the list windows' filters start
// from these bases (each ends with a blank or a closing bracket).
namespace SharedSql {
QString readersBase();
QString authorsBase();
// "Lastname,Firstname" of an author a, as the lists show and search it.
QString authorsFullName();
QString publishersBase();
// Media with the names of reader, reservation, type, author, publisher and
// users: "select ... from books b "; a where-condition over the columns of
// books may follow.
QString booksBase();
// The media list with a where-condition over books columns (may be empty) and
// an order (may name AuthorName / Publishername; empty = none). An index on
// the sort column (of books, or of the narrow sort rows for the names) serves
// the first page of the whole list at once.
QString booksList(const QString& where, const QString& order);
// The media whose ID a hits query (a select of HIT_ID) names, with a
// where-condition (may be empty) and an order as booksList.
QString booksSearchList(const QString& hits, const QString& where, const QString& order);
// The same list read by keys: the IDs of the media in their order (the
// whole list's most used orders from the narrow sort rows), and the
// rows of one page of IDs (:K0 ...), for Dataset::setKeyset.
QString booksKeys(const QString& where, const QString& order);
QString booksPage();
// The engine sorts every medium of a condition by a name: the list reads its
// keys at once.
bool booksKeysAtOnce(const QString& where, const QString& order);
// The readers list read by keys, as booksKeys/booksPage.
QString readersKeys(const QString& where, const QString& order);
QString readersPage();
// The expressions behind AuthorName and Publishername, over books b.
QString booksAuthorName();
QString booksPublisherName();
// Media lent to readers who have left the school (class overflow).
QString booksClassOverflowBase();
// Loan protocol with reader, medium and author; callers append their where/order.
QString protocolBase();
} // namespace SharedSql
