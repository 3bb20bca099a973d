#include "data/datasets.h"

#include "platform/Dataset.h"

#include <QStringList>

namespace SharedSql {

QString readersBase()
{
    return QStringLiteral(
        "select r.*, (select cu.lastname from readers cu where cu.id = r.createuser) as CreateUserName, "
        "(select uu.lastname from readers uu where uu.id = r.updateuser) as UpdateUserName,  "
        "left(cast(r.info as varchar(4000)),100) InfoAsString from readers r ");
}

// "Lastname,Firstname" of the person row with the given alias.
static QString fullName(const char* alias)
{
    return QStringLiteral("coalesce(%1.Lastname,'')||','||coalesce(%1.firstname,'')")
        .arg(QLatin1String(alias));
}

QString authorsFullName()
{
    return fullName("a");
}

QString authorsBase()
{
    return QStringLiteral("select a.*, ") + authorsFullName() +
           QStringLiteral(" as fullname from authors a ");
}

QString publishersBase()
{
    return QStringLiteral("select * from Publishers ");
}

// The computed columns of the media list (name, and the alias the list
// shows) and the expressions behind them (over books b).
struct Computed
{
    const char* name;
    const char* alias;
    QString expression;
};

static const QList<Computed>& computedColumns()
{
    static const QList<Computed> columns{
        {"READERNAME", "ReaderName",
         QStringLiteral("(select %1 from readers r where r.id = b.readerid)").arg(fullName("r"))},
        {"RESERVEDNAME", "reservedName",
         QStringLiteral("(select %1 from readers rs where rs.id = b.RESERVED_READERID)").arg(fullName("rs"))},
        {"MEDIATYPENAME", "MediatypeName",
         QStringLiteral("(select m.keyname from Mediatypes m where m.id=b.Mediatype)")},
        {"AUTHORNAME", "AuthorName",
         QStringLiteral("(select %1 from Authors a where a.id=b.Authorid)").arg(authorsFullName())},
        {"PUBLISHERNAME", "Publishername",
         QStringLiteral("(select p.name from publishers p where p.id=b.publisherid)")},
        {"CREATEUSERNAME", "CreateUserName",
         QStringLiteral("(select %1 from readers cu where cu.id = b.createuser)").arg(fullName("cu"))},
        {"UPDATEUSERNAME", "UpdateUserName",
         QStringLiteral("(select uu.lastname from readers uu where uu.id = b.updateuser)")},
    };
    return columns;
}

static QString computedExpression(const char* name)
{
    for (const Computed& c : computedColumns())
        if (qstrcmp(c.name, name) == 0) return c.expression;
    return {};
}

QString booksAuthorName()
{
    return computedExpression("AUTHORNAME");
}

QString booksPublisherName()
{
    return computedExpression("PUBLISHERNAME");
}

static QString booksColumns()
{
    QString cols = QStringLiteral("b.*");
    for (const Computed& c : computedColumns())
        cols += QStringLiteral(",\n  ") + c.expression + QStringLiteral(" as ") + QLatin1String(c.alias);
    return cols + QLatin1Char(' ');
}

QString booksBase()
{
    return QStringLiteral("select ") + booksColumns() + QStringLiteral("\nfrom books b ");
}

// Puts the expressions in place of the computed column names a condition or
// order names (outside string literals); tells whether there was one.
static QString expandComputed(const QString& text, bool* found)
{
    QString out;
    out.reserve(text.size());
    qsizetype i = 0;
    const qsizetype n = text.size();
    while (i < n) {
        const QChar ch = text.at(i);
        if (ch == QLatin1Char('\'')) {
            // a literal, with '' inside
            qsizetype j = i + 1;
            while (j < n) {
                if (text.at(j) == QLatin1Char('\'')) {
                    if (j + 1 < n && text.at(j + 1) == QLatin1Char('\'')) {
                        j += 2;
                        continue;
                    }
                    break;
                }
                ++j;
            }
            out += text.mid(i, j - i + 1);
            i = j + 1;
            continue;
        }
        if (ch.isLetter() || ch == QLatin1Char('_')) {
            qsizetype j = i;
            while (j < n && (text.at(j).isLetterOrNumber() || text.at(j) == QLatin1Char('_') ||
                             text.at(j) == QLatin1Char('$')))
                ++j;
            const QString word = text.mid(i, j - i);
            const bool qualified = i > 0 && text.at(i - 1) == QLatin1Char('.');
            const QString expression =
                qualified ? QString() : computedExpression(word.toUpper().toLatin1().constData());
            if (!expression.isEmpty()) {
                out += expression;
                *found = true;
            } else {
                out += word;
            }
            i = j;
            continue;
        }
        out += ch;
        ++i;
    }
    return out;
}

// The narrow sort rows that serve an order of the media list: their table
// (as k) and the order over them, with the rest of the given order behind
// the column ("COLLATE ..", "DESC"); empty for an order they do not serve.
struct SortRows
{
    QString table;
    QString order;
    bool served() const { return !table.isEmpty(); }
};

static SortRows sortRows(const QString& order)
{
    static const char* const served[][3] = {{"TITLE", "BOOKS_SORT", "k.SORT_TITLE"},
                                            {"AUTHORNAME", "BOOKS_NAMES", "k.SORT_AUTHOR"},
                                            {"PUBLISHERNAME", "BOOKS_NAMES", "k.SORT_PUBLISHER"},
                                            {"BARCODE", "BOOKS_SORT", "k.SORT_BARCODE"},
                                            {"CREATEDATE", "BOOKS_SORT", "k.SORT_CREATEDATE"},
                                            {"ID", "BOOKS_SORT", "k.BOOK_ID"}};
    const QString trimmed = order.trimmed();
    const qsizetype end = trimmed.indexOf(QLatin1Char(' '));
    const QString column = (end < 0 ? trimmed : trimmed.left(end)).toUpper();
    for (const auto& s : served)
        if (column == QLatin1String(s[0]))
            return {QLatin1String(s[1]), QLatin1String(s[2]) + (end < 0 ? QString() : trimmed.mid(end))};
    return {};
}

// A select with a where-condition and an order, each left out when empty.
static QString whereAndOrder(const QString& select, const QString& where, const QString& order)
{
    QString sql = select;
    if (!where.trimmed().isEmpty()) sql += QStringLiteral("\nwhere ") + where;
    if (!order.trimmed().isEmpty()) sql += QStringLiteral("\nORDER BY ") + order;
    return sql;
}

// The same over the media, with the computed columns' expressions in place.
static QString booksWhereAndOrder(const QString& select, const QString& where, const QString& order)
{
    bool computed = false;
    return whereAndOrder(select, expandComputed(where, &computed), expandComputed(order, &computed));
}

// The text names a computed column (outside string literals).
static bool namesComputed(const QString& text)
{
    bool computed = false;
    expandComputed(text, &computed);
    return computed;
}

QString booksList(const QString& where, const QString& order)
{
    // Every medium in an order the sort rows serve: their index gives the
    // first page at once, in the order their keys come.
    const SortRows narrow = sortRows(order);
    if (where.trimmed().isEmpty() && narrow.served())
        return QStringLiteral("select ") + booksColumns() + QStringLiteral("\nfrom ") + narrow.table +
               QStringLiteral(" k\ninner join books b on b.ID = k.BOOK_ID\nORDER BY ") + narrow.order;
    if (!namesComputed(order)) return booksWhereAndOrder(booksBase(), where, order);
    // Sorted by a name from another table: only the keys are sorted, the rows
    // are read in that order afterwards.
    return QStringLiteral("select ") + booksColumns() + QStringLiteral("\nfrom (") +
           booksWhereAndOrder(QStringLiteral("select b.ID as K_ID from books b"), where, order) +
           QStringLiteral(") k\ninner join books b on b.ID = k.K_ID");
}

QString booksSearchList(const QString& hits, const QString& where, const QString& order)
{
    return booksWhereAndOrder(QStringLiteral("select ") + booksColumns() +
                                  QStringLiteral("\nfrom books b\ninner join (") + hits +
                                  QStringLiteral(") h on h.HIT_ID = b.ID"),
                              where, order);
}

QString booksKeys(const QString& where, const QString& order)
{
    // The whole list walks the narrow sort rows where they serve the order.
    const SortRows narrow = sortRows(order);
    if (where.trimmed().isEmpty() && narrow.served())
        return QStringLiteral("select k.BOOK_ID from ") + narrow.table + QStringLiteral(" k\nORDER BY ") +
               narrow.order;
    return booksWhereAndOrder(QStringLiteral("select b.ID from books b"), where, order);
}

bool booksKeysAtOnce(const QString& where, const QString& order)
{
    return namesComputed(order) && !where.trimmed().isEmpty();
}

static QString pageKeys()
{
    QStringList keys;
    for (int i = 0; i < Dataset::kPageRows; ++i)
        keys << QStringLiteral(":K%1").arg(i);
    return keys.join(QStringLiteral(", "));
}

QString booksPage()
{
    return booksBase() + QStringLiteral("\nwhere b.ID in (") + pageKeys() + QLatin1Char(')');
}

QString readersKeys(const QString& where, const QString& order)
{
    return whereAndOrder(QStringLiteral("select r.ID from readers r"), where, order);
}

QString readersPage()
{
    return readersBase() + QStringLiteral("\nwhere r.ID in (") + pageKeys() + QLatin1Char(')');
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
