#pragma once

#include <QString>

class Connection;

// The co-authors of a medium: rows of R_BO_AU linking the medium (MASTERID)
// to further authors (SLAVEID) beside its main author.
namespace CoAuthors {

// The co-authors of the medium :ID by name: the link's ID, LASTNAME, FIRSTNAME.
QString listSql();
void add(Connection& conn, int bookId, int authorId);
// Removes one link (its ID as listSql gives it); the author stays.
void remove(Connection& conn, int linkId);
// The question before a co-author is taken off the list.
QString removeQuestion(const QString& lastname, const QString& firstname);

} // namespace CoAuthors
