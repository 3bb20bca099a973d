/*
 * Returns the fixed SQL texts used by the authors and publishers windows and their new-record
 * dialogs, each call building the same constant string. Every value enters as a named parameter
 * that the caller binds. The duplicate searches and the insert statements work as pairs: a dialog
 * can look for rows matching the entered names before it inserts a row under a new ID.
 */
#include "catalogue/referencesql.h"

namespace ReferenceSql {

QString authorDuplicatesSql()
{
    // The creator and changer names come from correlated subqueries on readers, so an author whose
    // user id matches no reader still appears, with a NULL name. Both LIKE conditions must hold
    // for a row to match.
    return QStringLiteral(
        "Select a.id, a.Lastname, a.firstname, a.info, createdate, updatedate,\n"
        "(select cu.lastname from readers cu where cu.id = a.createuser) as CreateUserName,\n"
        "(select uu.lastname from readers uu where uu.id = a.updateuser) as UpdateUserName\n"
        "FROM Authors a\n"
        "WHERE\n"
        "UPPER(Lastname) LIKE cast(:LASTNAME as varchar(8000)) escape '\\'\n"
        "AND UPPER(Firstname) LIKE cast(:FIRSTNAME as varchar(8000)) escape '\\'");
}

QString authorInsertSql()
{
    return QStringLiteral("INSERT into Authors (ID, Lastname, Firstname)\n"
                          "VALUES(:ID, :LASTNAME, :FIRSTNAME)");
}

QString publisherDuplicatesSql()
{
    return QStringLiteral(
        "Select p.id, p.Name, p.City, createdate, updatedate,\n"
        "(select cu.lastname from readers cu where cu.id = p.createuser) as CreateUserName,\n"
        "(select uu.lastname from readers uu where uu.id = p.updateuser) as UpdateUserName\n"
        "FROM Publishers p\n"
        "WHERE\n"
        "UPPER(Name) LIKE cast(:NAME as varchar(8000)) escape '\\'\n"
        "AND UPPER(City) LIKE cast(:CITY as varchar(8000)) escape '\\'");
}

QString publisherInsertSql()
{
    return QStringLiteral("INSERT into Publishers (ID, Name, City)\n"
                          "VALUES(:ID, :NAME, :CITY)");
}

QString mediaOfAuthorSql()
{
    return QStringLiteral("select * from Books\nwhere Authorid = :ID");
}

QString mediaOfPublisherSql()
{
    return QStringLiteral("select * from books where publisherid=:ID");
}

QString authorsOfPublisherSql()
{
    // DISTINCT keeps an author with several books from this publisher down to one row, where the
    // joins alone would give one row per book.
    return QStringLiteral("SELECT DISTINCT A.ID, A.Firstname, A.LastName\n"
                          "FROM  Authors a\n"
                          "   INNER JOIN  Books b ON  (B.Authorid = A.Id)  \n"
                          "   INNER JOIN  Publishers p ON  (B.PublisherID = p.Id)  \n"
                          "where b.Publisherid=:ID");
}

} // namespace ReferenceSql
