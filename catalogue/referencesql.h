#pragma once

#include <QString>

// The statements of the authors and publishers windows and of their
// new-record dialogs. Every value reaches them as a parameter: :ID, and the
// dialogs' search patterns (:LASTNAME/:FIRSTNAME, :NAME/:CITY) already escaped
// for LIKE with "\".
namespace ReferenceSql {

// Authors whose names match both patterns, with who created and changed them.
QString authorDuplicatesSql();
QString authorInsertSql(); // :ID, :LASTNAME, :FIRSTNAME
QString publisherDuplicatesSql();
QString publisherInsertSql(); // :ID, :NAME, :CITY

QString mediaOfAuthorSql();
QString mediaOfPublisherSql();
QString authorsOfPublisherSql();

} // namespace ReferenceSql
