// Search filters and sort orders of the list windows, media-type lookups.
//
// A search text is data: it reaches the database as a bound parameter (LIKE
// patterns escaped with "\"), so an apostrophe, "%" or "--" finds what it says.
// Only the extended search takes a where-condition the user built on purpose.

#include "data/filters.h"
#include "data/datasets.h"
#include "data/dmTamlo.h"
#include "data/sqltext.h"
#include "platform/Dialogs.h"

namespace {

// A parameter is typed like the column it is compared with; the cast keeps a
// search text longer than a short column (barcode, ISBN, short name) from
// failing with a truncation error. An over-long text is bound as null.
const QString kLike =
    QStringLiteral(" like ") + searchParam(QStringLiteral("F")) + QStringLiteral(" escape '\\'");
const QString kEqualsText = QStringLiteral(" = ") + searchParam(QStringLiteral("T"));

// The whole result is fetched (last and first), as the name lists expect.
void openAll(Dataset* ds)
{
    ds->open();
    ds->last();
    ds->first();
}

// The media list's order: none chosen yet (or barcode forced) becomes the
// barcode, which the sort setting then keeps; "-keine-" is no column and
// orders by ID descending.
QString bookOrder(QString& sortOrder, bool byBarcode = false)
{
    if (sortOrder.isEmpty() || byBarcode) sortOrder = QStringLiteral("BARCODE");
    return sortOrder == QLatin1String("NONE") ? QStringLiteral("ID DESC") : sortOrder;
}

// An author or publisher list searched by a part of its name column.
void filterByName(Dataset* ds, const QString& selectWhere, const QString& order, const QString& filter)
{
    ds->setSQL(selectWhere + kLike + order);
    ds->clearParams();
    ds->setParam(QStringLiteral("F"), containsValue(sqlUpper(filter)));
    openAll(ds);
}

// The authors or publishers whose name holds the search text (bound as :F).
// Asked once, before the media: a name compared for each of 100,000 media
// costs more than every other column together.
QVariantList idsByName(Connection& conn, const QString& nameSql, const QString& text)
{
    QVariantList ids;
    const ResultSet r = conn.selectReadOnly(nameSql + kLike, {{QStringLiteral("F"), containsValue(text)}});
    for (const Row& row : r.rows)
        ids << row.value(0);
    return ids;
}

// " in (:P0, :P1 ...)" with the ids bound to the list; empty for too many
// ids, where the names are compared instead.
QString idList(Dataset* ds, const QString& prefix, const QVariantList& ids)
{
    constexpr int kMostIds = 500;
    if (ids.size() > kMostIds) return {};
    QStringList params;
    for (int i = 0; i < ids.size(); ++i) {
        params << QStringLiteral(":%1%2").arg(prefix).arg(i);
        ds->setParam(prefix + QString::number(i), ids.at(i));
    }
    return QStringLiteral(" in (%1)").arg(params.join(QStringLiteral(", ")));
}

// The condition on a medium's author or publisher for a search text: its id
// among those whose name (namesSql) holds the text, bound as <prefix>0 ..,
// or for very many the medium's name (bookName) compared; empty when no
// name holds the text.
QString byName(Dataset* ds, const QString& text, const QString& namesSql, const QString& prefix,
               const QString& idColumn, const QString& bookName)
{
    const QVariantList ids = idsByName(*ds->connection(), namesSql, text);
    if (ids.isEmpty()) return {};
    const QString list = idList(ds, prefix, ids);
    return list.isEmpty() ? QStringLiteral("upper(") + bookName + QLatin1Char(')') + kLike : idColumn + list;
}

// The media a search text finds (a select of HIT_ID, the text bound as :F and
// :T): the text parts of the medium (SubTitle, SubTitle2, Keywords, subject,
// rlabel, inventoryNo, Freetext1..5 and the title, as the narrow search rows
// hold them), its author and publisher, barcode and ISBN exactly.
QString mediaHits(Dataset* ds, const QString& text)
{
    const QChar separator(1); // between the columns of a search row
    // every part names its column, as any of them may come first
    const QString fromBooks = QStringLiteral("select b.ID as HIT_ID from books b where ");
    QStringList any;
    if (!text.contains(separator))
        any << QStringLiteral("select w.BOOK_ID as HIT_ID from BOOKS_WORDS w where w.WORDS") + kLike;
    const QString authors =
        byName(ds, text,
               QStringLiteral("select a.ID from authors a where upper(") + SharedSql::authorsFullName() +
                   QLatin1Char(')'),
               QStringLiteral("A"), QStringLiteral("b.AUTHORID"), SharedSql::booksAuthorName());
    const QString publishers =
        byName(ds, text, QStringLiteral("select p.ID from publishers p where upper(p.name)"),
               QStringLiteral("P"), QStringLiteral("b.PUBLISHERID"), SharedSql::booksPublisherName());
    for (const QString& condition : {authors, publishers})
        if (!condition.isEmpty()) any << fromBooks + condition;
    // Barcode and ISBN match exactly (the upper-cased text, as typed or scanned).
    any << fromBooks + QStringLiteral("b.BARCODE") + kEqualsText;
    any << fromBooks + QStringLiteral("b.ISBN") + kEqualsText;
    return any.join(QStringLiteral("\nunion "));
}

} // namespace

MediaSearch MediaSearch::typed(const QString& text, bool onlyMarked)
{
    MediaSearch search{text, onlyMarked, false};
    if (text.compare(QLatin1String("#CLASSOVERFLOW#"), Qt::CaseInsensitive) == 0) {
        search.text.clear();
        search.classOverflow = true;
    }
    return search;
}

void Tdmtamlo_sql::SetzeFilter(Dataset* theDataset, FilterKind theTable, const QString& theFilter)
{
    // (There is no busy cursor on our connection to switch off.)
    switch (theTable) {
    case FilterKind::Author:
        filterByName(theDataset, SharedSql::authorsBase() + QStringLiteral(" where upper(LastName)"),
                     QStringLiteral(" order by Lastname"), theFilter);
        break;
    case FilterKind::Publisher:
        filterByName(theDataset, SharedSql::publishersBase() + QStringLiteral(" where upper(Name)"),
                     QStringLiteral(" order by name"), theFilter);
        break;
    case FilterKind::Reader:
        filterReaders(theDataset, sqlUpper(theFilter));
        break;
    case FilterKind::Book:
        SetzeFilter(theDataset, MediaSearch::typed(theFilter, false));
        break;
    case FilterKind::BookExtSearch:
        // A condition the user built in the extended search: run as written.
        theDataset->clearParams();
        {
            const QString order = bookOrder(fSortOrderBooks);
            theDataset->setSQL(SharedSql::booksList(theFilter, order));
            theDataset->setKeyset(SharedSql::booksKeys(theFilter, order), SharedSql::booksPage(),
                                  SharedSql::booksKeysAtOnce(theFilter, order));
        }
        theDataset->open();
        theDataset->first();
        break;
    }
}

void Tdmtamlo_sql::filterReaders(Dataset* theDataset, const QString& filter)
{
    theDataset->close();
    QString where = QStringLiteral("upper(coalesce(Barcode,'') || coalesce(LastName,'') "
                                   "||coalesce(firstname,'')||coalesce(username,''))") +
                    kLike;
    if (!(readersShowInactive && readersShowInactive())) where += QStringLiteral("\nAND active=1");
    if (fSortOrderReaders.isEmpty()) fSortOrderReaders = QStringLiteral("Lastname");
    theDataset->setSQL(SharedSql::readersBase() + QStringLiteral(" where ") + where +
                       QStringLiteral("\nORDER BY ") + fSortOrderReaders);
    theDataset->setKeyset(SharedSql::readersKeys(where, fSortOrderReaders), SharedSql::readersPage());
    theDataset->clearParams();
    theDataset->setParam(QStringLiteral("F"), containsValue(filter));
    openAll(theDataset);
}

void Tdmtamlo_sql::SetzeFilter(Dataset* theDataset, const MediaSearch& search)
{
    theDataset->clearParams();
    if (search.classOverflow) {
        theDataset->setSQL(SharedSql::booksClassOverflowBase() + QStringLiteral("\nORDER BY ") +
                           bookOrder(fSortOrderBooks));
    } else {
        const QString text = sqlUpper(search.text);
        const QString condition = search.onlyMarked ? QStringLiteral("PMARK = 1") : QString();
        const QString order = bookOrder(fSortOrderBooks, search.onlyMarked);
        if (text.isEmpty()) {
            // Every medium: the list walks the sort column's index, shows its
            // first page at once and jumps to its end by keys.
            theDataset->setSQL(SharedSql::booksList(condition, order));
            theDataset->setKeyset(SharedSql::booksKeys(condition, order), SharedSql::booksPage(),
                                  SharedSql::booksKeysAtOnce(condition, order));
        } else {
            // The hits of a search are few: found in the narrow search rows,
            // then read and sorted whole.
            theDataset->setSQL(SharedSql::booksSearchList(mediaHits(theDataset, text), condition, order));
            theDataset->setParam(QStringLiteral("F"), containsValue(text));
            theDataset->setParam(QStringLiteral("T"), searchValue(text));
        }
    }
    theDataset->open();
    theDataset->first();
}

void Tdmtamlo_sql::LoescheFilter(Dataset* theDataset, FilterKind theTable)
{
    QString sql;
    switch (theTable) {
    case FilterKind::Author:
        sql = SharedSql::authorsBase() + QStringLiteral(" order by lastname");
        break;
    case FilterKind::Publisher:
        sql = SharedSql::publishersBase() + QStringLiteral(" order by name");
        break;
    case FilterKind::Reader:
        sql = SharedSql::readersBase() + QStringLiteral(" where r.active=1");
        break;
    case FilterKind::Book:
        sql = SharedSql::booksBase();
        break;
    case FilterKind::BookExtSearch:
        return;
    }
    theDataset->setSQL(sql);
    theDataset->clearParams();
    theDataset->open();
}

void Tdmtamlo_sql::setSortOrderBooks(int SortOrder)
{
    const QString& D = fSortOrderDirectionBooks;
    const QString& C = fCollation;
    switch (SortOrder) {
    case 0:
        fSortOrderBooks = QStringLiteral("Title ") + C + D;
        break;
    case 1:
        fSortOrderBooks = QStringLiteral("SubTitle ") + C + D;
        break;
    case 2:
        fSortOrderBooks = QStringLiteral("Barcode") + D;
        break;
    case 3:
        fSortOrderBooks = QStringLiteral("ISBN") + D;
        break;
    case 4:
        fSortOrderBooks = QStringLiteral("Authorname ") + C + D;
        break;
    case 5:
        fSortOrderBooks = QStringLiteral("Publishername ") + C + D;
        break;
    case 6:
        fSortOrderBooks = QStringLiteral("InventoryNo") + D;
        break;
    case 7:
        fSortOrderBooks = QStringLiteral("RLabel") + D;
        break;
    case 8:
        fSortOrderBooks = QStringLiteral("Mediatype") + D;
        break;
    case 9:
        fSortOrderBooks = QStringLiteral("Antolin_Numread") + D;
        break;
    case 10:
        fSortOrderBooks = QStringLiteral("CreateDate") + D;
        break;
    case 11:
        fSortOrderBooks = QStringLiteral("NONE");
        break; // ordered by ID descending
    default:
        break;
    }
}

void Tdmtamlo_sql::setSortOrderReaders(int SortOrder)
{
    const QString& D = fSortOrderDirectionReaders;
    const QString& C = fCollation;
    const QString L = QStringLiteral(",Lastname ") + C + D + QStringLiteral(",Firstname ") + C + D;
    switch (SortOrder) {
    case 0:
        fSortOrderReaders = QStringLiteral("Lastname ") + C + D + QStringLiteral(", Firstname ") + C + D;
        break;
    case 1:
        fSortOrderReaders = QStringLiteral("Class, upper(coalesce(Class_prefix,''))||coalesce(class,'')||"
                                           "upper(coalesce(class_suffix,''))") +
                            D + L;
        break;
    case 2:
        fSortOrderReaders = QStringLiteral("ZIP ") + D + L;
        break;
    case 3:
        fSortOrderReaders = QStringLiteral("Barcode") + D;
        break;
    // pupil numbers sort numerically when left-filled with zeros
    case 4:
        fSortOrderReaders = QStringLiteral("lpad(student_number,50,'0')") + D;
        break;
    default:
        break;
    }
}

QString Tdmtamlo_sql::GetMediatypeNameByID(int id)
{
    const ResultSet r = ZConnection1->select(
        QStringLiteral("Select Description from mediatypes where id=:ID"), {{QStringLiteral("ID"), id}});
    return r.isEmpty() ? QString() : r.value(0, 0).toString();
}

int Tdmtamlo_sql::GetTypeByName(const QString& strName)
{
    const QString N = sqlUpper(strName);
    const SqlParams params{{QStringLiteral("F"), containsValue(N)}};
    ResultSet r = ZConnection1->select(QStringLiteral("Select id as ID from mediatypes where\n"
                                                      "(\n"
                                                      "(upper(Description)") +
                                           kLike + QStringLiteral(")\nOR\n(upper(Keyname)") + kLike +
                                           QStringLiteral(")\nOR\n(upper(lookupstrings)") + kLike +
                                           QStringLiteral(")\n)"),
                                       params);
    if (r.isEmpty())
        r = ZConnection1->select(QStringLiteral("Select id as ID from mediatypes where isDefault = 1"));
    if (r.isEmpty()) {
        r = ZConnection1->select(QStringLiteral("Select id as ID from mediatypes where description ='Buch'"));
        Dialogs::instance().showMessage(
            QStringLiteral(
                "Der Medientyp %1 wurde nicht gefunden und es ist kein Satndard definiert.\n\rBitte öffnen "
                "Sie Datei - Einstellungen und schalten bei dem gewünschten Standard-Medientyp das "
                "Häkchen ein")
                .arg(N));
    }
    return r.isEmpty() ? 0 : r.value(0, 0).toInt();
}
