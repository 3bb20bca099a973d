#include "data/datasets.h"

#include <QRegularExpression>

namespace SharedSql {

QString readersBase()
{
    return QStringLiteral(
        "select r.*, (select cu.lastname from readers cu where cu.id = r.createuser) as CreateUserName, "
        "(select uu.lastname from readers uu where uu.id = r.updateuser) as UpdateUserName,  "
        "left(cast(r.info as varchar(4000)),100) InfoAsString from readers r ");
}

QString authorsBase()
{
    return QStringLiteral(
        "select a.*, coalesce(a.Lastname,'')||','||coalesce(a.firstname,'') as fullname from authors a ");
}

QString publishersBase()
{
    return QStringLiteral("select * from Publishers ");
}

static const char* const kAuthorName =
    "(select coalesce(a.Lastname,'')||','||coalesce(a.firstname,'') from Authors a where a.id=b.Authorid)";
static const char* const kPublisherName = "(select p.name from publishers p where p.id=b.publisherid)";

QString booksAuthorName()
{
    return QLatin1String(kAuthorName);
}

QString booksPublisherName()
{
    return QLatin1String(kPublisherName);
}

static QString booksColumns()
{
    return QStringLiteral("b.*,  (select coalesce(r.Lastname,'')||','||coalesce(r.firstname,'') from readers "
                          "r where r.id = "
                          "b.readerid) as ReaderName,  (select "
                          "coalesce(rs.Lastname,'')||','||coalesce(rs.firstname,'') from "
                          "readers rs where rs.id = b.RESERVED_READERID) as reservedName,  (select m.keyname "
                          "from Mediatypes m "
                          "where m.id=b.Mediatype) as MediatypeName,  ") +
           booksAuthorName() + QStringLiteral(" as AuthorName,   ") + booksPublisherName() +
           QStringLiteral(
               " as Publishername,   (select coalesce(cu.Lastname,'')||','||coalesce(cu.firstname,'') "
               "from readers cu where cu.id = b.createuser) as CreateUserName,   (select uu.lastname "
               "from readers uu where uu.id = b.updateuser) as UpdateUserName ");
}

QString booksBase()
{
    return QStringLiteral("select ") + booksColumns() + QStringLiteral("\nfrom books b ");
}

QString booksList(const QString& where, const QString& order)
{
    static const QRegularExpression computed(QStringLiteral("\\b(AUTHORNAME|PUBLISHERNAME)\\b"),
                                             QRegularExpression::CaseInsensitiveOption);
    const QString condition = where.trimmed().isEmpty() ? QString() : QStringLiteral("\nwhere ") + where;
    if (order.trimmed().isEmpty()) return booksBase() + condition;
    if (!computed.match(order).hasMatch())
        return booksBase() + condition + QStringLiteral("\nORDER BY ") + order;
    // Sorted by a name of another table: only the keys are sorted, the rows
    // are read in that order afterwards.
    QString keyOrder = order;
    keyOrder.replace(
        QRegularExpression(QStringLiteral("\\bAUTHORNAME\\b"), QRegularExpression::CaseInsensitiveOption),
        booksAuthorName());
    keyOrder.replace(
        QRegularExpression(QStringLiteral("\\bPUBLISHERNAME\\b"), QRegularExpression::CaseInsensitiveOption),
        booksPublisherName());
    return QStringLiteral("select ") + booksColumns() +
           QStringLiteral("\nfrom (select b.ID as K_ID from books b") + condition +
           QStringLiteral("\nORDER BY ") + keyOrder +
           QStringLiteral(") k\ninner join books b on b.ID = k.K_ID");
}

QString booksClassOverflowBase()
{
    return QStringLiteral("select * from (select ") + booksColumns() +
           QStringLiteral(
               "\n\rfrom books b\n\rinner join readers rcl on rcl.id=b.readerid\n\rwhere rcl.active=0 and "
               "rcl.class - 2 > (select maxclass from SETTINGS))");
}

QString protocolBase()
{
    return QStringLiteral(
        "select p.ID, p.CREATEDATE, p.DATE_OUT, p.DATE_BACK, p.DATE_BACK_EXPECTED, p.BOOKID, p.READERID, "
        "case p.STATUS when 1 then 'Ausleihe' when 2 then 'Rückgabe' else 'unbekannt' end as STATUS, "
        "b.BARCODE, b.TITLE, b.INVENTORYNO, "
        "coalesce(a.LASTNAME,'')||','||coalesce(a.FIRSTNAME,'') as Authorname, "
        "coalesce(r.LASTNAME,'')||','||coalesce(r.FIRSTNAME,'') as Fullname, "
        "coalesce(r.CLASS_PREFIX,'')||coalesce(cast(r.CLASS as varchar(6)),'')||coalesce(r.CLASS_SUFFIX,'') "
        "as classname "
        "from protocol p "
        "left outer join readers r on r.ID = p.READERID "
        "left outer join books b on b.ID = p.BOOKID "
        "left outer join authors a on a.ID = b.AUTHORID ");
}

} // namespace SharedSql
