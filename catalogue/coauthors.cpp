/*
 * Reads, adds and removes a medium's co-author links in R_BO_AU through Connection. The list query
 * is returned as SQL text, for the caller to run with :ID bound, and the removal question names
 * the author as "lastname, firstname".
 */
#include "catalogue/coauthors.h"

#include "platform/Connection.h"

namespace CoAuthors {

QString listSql()
{
    // Joins authors to their links and sorts by last name only, so authors with equal last names
    // come in no fixed order.
    return QStringLiteral("SELECT r.id, a.lastname, a.firstname \n"
                          "  FROM authors a, R_BO_AU r \n"
                          "  WHERE a.ID = r.SLAVEID AND r.MASTERID = :ID\n"
                          "  ORDER BY lastname");
}

void add(Connection& conn, int bookId, int authorId)
{
    conn.execute(QStringLiteral("Insert into R_BO_AU (masterid, slaveid) values(:master,:slave)"),
                 {{QStringLiteral("master"), bookId}, {QStringLiteral("slave"), authorId}});
}

void remove(Connection& conn, int linkId)
{
    conn.execute(QStringLiteral("DELETE from R_BO_AU WHERE ID = :DelID"),
                 {{QStringLiteral("DelID"), linkId}});
}

QString removeQuestion(const QString& lastname, const QString& firstname)
{
    return QStringLiteral("Sind Sie sicher, dass Sie den Autor %1 aus der Liste entfernen möchten?")
        .arg(lastname + QStringLiteral(", ") + firstname);
}

} // namespace CoAuthors
