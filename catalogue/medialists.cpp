/*
 * Supplies the media window's author and publisher drop-down statements as SQL text, and reads a
 * reader's display name and the distinct subjects through the connection. The two SQL builders
 * touch no database; the other two each run one select.
 */
#include "catalogue/medialists.h"

#include "platform/Connection.h"

namespace MediaLists {

QString authorListSql()
{
    return QStringLiteral("select a.ID, coalesce(a.Lastname,'')||','||coalesce(a.firstname,'') as "
                          "FULLNAME from authors a order by a.lastname, a.firstname");
}

QString publisherListSql()
{
    return QStringLiteral("select ID, NAME from publishers order by name");
}

QString readerName(Connection& conn, int readerId)
{
    if (readerId <= 0) return {};
    const ResultSet r = conn.select(
        QStringLiteral("select id, coalesce(LastName,'') || ',' || coalesce(firstname,'') as Fullname from "
                       "readers where id = :ID"),
        {{QStringLiteral("ID"), readerId}});
    // Column 1 is FULLNAME; a reader whose name parts are both null still yields the lone comma.
    return r.isEmpty() ? QString() : r.value(0, 1).toString();
}

QStringList subjects(Connection& conn)
{
    const ResultSet r = conn.select(QStringLiteral("select distinct subject from books where subject > ''"));
    QStringList subjects;
    for (const Row& row : r.rows) {
        const QString s = row.value(0).toString();
        // Each subject is added once, and only if it is not empty; contains scans the list, so
        // each addition costs a pass over what is already collected.
        if (!s.isEmpty() && !subjects.contains(s)) subjects << s;
    }
    return subjects;
}

} // namespace MediaLists
