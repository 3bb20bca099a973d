/*
 * Makes the media window's widget-free decisions. Pure functions judge the quick-search length,
 * the saved sort order, the lookup key, a full label page, the class limit and the history colour,
 * and the rest read or write through a Connection. Reading-programme matching builds ProgrammeKeys
 * once with programmeKeys and hands them to findAntolin, findLepion and markAntolinInStock, which
 * bind every key through keyOrNull and key. recalcReturnDate asks P_GETBACKDATE for a date and
 * copies it onto the medium's open loan in protocol.
 */
#include "catalogue/mediarules.h"

#include "data/sqltext.h"

#include "platform/Connection.h"

namespace MediaRules {

namespace {
// An empty key is bound as null so that it matches no row: "isbn = ''" would
// find every list row that has no ISBN; so is one too long for any column.
QVariant keyOrNull(const QString& text)
{
    // A null bound parameter makes the SQL equality unknown rather than true, so that comparison
    // selects no row.
    return text.isEmpty() ? QVariant() : searchValue(text);
}

// A medium's barcode or author name may be longer than the list's column
// (ISBN13 holds 20 characters): cast, not typed like the column.
QString key(const char* name)
{
    // The text searchParam builds for the name is spliced in with QString::arg, and the value is
    // still bound separately under the same name in the parameter map.
    return searchParam(QLatin1String(name));
}
} // namespace

// Order matters: an entry's index is the stored sort order, so "-keine-" must stay at index 11 to
// match kSortNone.
QStringList sortOrderItems()
{
    return {QStringLiteral("Titel"),          QStringLiteral("Untertitel"),    QStringLiteral("Barcode"),
            QStringLiteral("ISBN"),           QStringLiteral("Autor"),         QStringLiteral("Verlag"),
            QStringLiteral("Inventarnummer"), QStringLiteral("Rückenlabel"),   QStringLiteral("Medientyp"),
            QStringLiteral("Antolin"),        QStringLiteral("Aufnahmedatum"), QStringLiteral("-keine-")};
}

bool searchTextFilters(const QString& text)
{
    // Example: "ab" (2 characters) does not filter, "abc" (3) does, and an emptied field filters
    // again.
    return text.isEmpty() || text.size() >= 3;
}

int sortOrderToSave(int comboIndex, int lastSortOrder)
{
    // Example: a new medium forces index 11 while the user last had 3 (ISBN), so 3 is saved. If
    // the last order was also 11, or the combo shows any other entry, the combo index itself is
    // saved.
    if (comboIndex == kSortNone && lastSortOrder != kSortNone) return lastSortOrder;
    return comboIndex;
}

bool barcodeStartsLookup(const QString& barcode, const QString& isbn, bool inserting)
{
    // Only while inserting, and a barcode starting with "20" never starts a lookup. A length of 10
    // or 13 in either field is enough: barcode "12345" with a 13-character ISBN still starts one.
    if (!inserting || barcode.startsWith(QLatin1String("20"))) return false;
    const auto eanLike = [](qsizetype n) { return n == 13 || n == 10; };
    return eanLike(barcode.size()) || eanLike(isbn.size());
}

QString internetLookupKey(const QString& isbn, const QString& isbnShort, const QString& barcode)
{
    // Each candidate is trimmed before its length is checked, and the first that qualifies wins.
    // For example, isbn "  123" is skipped, and a 13-digit barcode beginning with 4 is returned
    // when both ISBN fields are short.
    const QString i = isbn.trimmed();
    if (i.size() >= 10) return i;
    const QString s = isbnShort.trimmed();
    if (s.size() >= 10) return s;
    const QString b = barcode.trimmed();
    if (b.size() > 9 && !b.startsWith(QLatin1Char('2'))) return b;
    return {};
}

bool isFullLabelPage(int bookLabelType, int pendingLabels)
{
    // Example with 21 per page: 21 or 42 pending labels give true, 20 or 22 give false. Zero never
    // counts as full, and any type other than 1 gives false.
    return bookLabelType == 1 && pendingLabels >= 1 && pendingLabels % kLabelsPerPage == 0;
}

bool checkFullLabelPage(Connection& conn)
{
    // The type is read as text, trimmed and converted, so a null or non-numeric setting gives 0
    // and the books count is never queried.
    const int type =
        conn.scalar(QStringLiteral("Select BookLabel_type from Settings")).toString().trimmed().toInt();
    if (type != 1) return false;
    const int count =
        conn.scalar(QStringLiteral("Select count(*) as anzahl from books where Print_Label =1")).toInt();
    return isFullLabelPage(type, count);
}

bool classAboveMax(const QString& classFrom, const QString& classTo, int maxClass)
{
    // Class-to wins when it holds anything besides spaces. A non-numeric class such as "5a" fails
    // toInt and gives false. Example: from "5", to "" and max 4 gives true.
    const QString cls = classTo.trimmed().isEmpty() ? classFrom.trimmed() : classTo.trimmed();
    bool ok = false;
    const int n = cls.toInt(&ok);
    return ok && n > maxClass;
}

QDate recalcReturnDate(Connection& conn, int bookId, int readerId)
{
    const QVariantMap out =
        conn.callProcedure(QStringLiteral("P_GETBACKDATE"), {{QStringLiteral("P_EXTEND"), 0},
                                                             {QStringLiteral("P_READERID"), readerId},
                                                             {QStringLiteral("P_BOOKID"), bookId}});
    // Output is read by parameter name; a missing or non-date P_BACKDATE becomes an invalid QDate.
    const QDate backDate = out.value(QStringLiteral("P_BACKDATE")).toDate();
    // Only loans of this medium still out (DATE_BACK null) change, and an invalid date is written
    // as SQL null.
    conn.execute(QStringLiteral("Update protocol set DATE_BACK_EXPECTED = :BACKDATE where BOOKID = :ID and "
                                "DATE_BACK is NULL"),
                 {{QStringLiteral("BACKDATE"), backDate.isValid() ? QVariant(backDate) : QVariant()},
                  {QStringLiteral("ID"), bookId}});
    return backDate;
}

ProgrammeKeys programmeKeys(const QString& isbnField, const QString& barcode, const QString& title,
                            const QString& authorText)
{
    ProgrammeKeys k;
    k.isbnRaw = isbnField;
    // Example: "9783123456789" gives "8312345678", the ten characters from index 2; a field of 10
    // or fewer characters is kept whole.
    k.isbn = isbnField.size() > 10 ? isbnField.mid(2, 10) : isbnField;
    k.barcode = barcode;
    k.title = title;
    k.author = authorText;
    // Example: "Smith,Anna" becomes "Smith, Anna"; every comma in the text is widened.
    k.author.replace(QLatin1String(","), QLatin1String(", "));
    return k;
}

std::optional<ProgrammeHit> findAntolin(Connection& conn, const ProgrammeKeys& keys)
{
    // With both ISBN and barcode empty, nothing is queried, not even the title and author
    // fallback.
    if (keys.isbn.isEmpty() && keys.barcode.isEmpty()) return std::nullopt;
    // The ISBN key is compared with both ISBN columns and the barcode with ISBN13; %1 appears
    // twice, so one bound parameter serves both.
    ResultSet r = conn.select(QStringLiteral("select * from antolin where isbn = %1 OR isbn13 = %1 or "
                                             "ISBN13 = %2")
                                  .arg(key("ISBN"), key("BARCODE")),
                              {{QStringLiteral("ISBN"), keyOrNull(keys.isbn)},
                               {QStringLiteral("BARCODE"), keyOrNull(keys.barcode)}});
    // Runs only when no ISBN or barcode row matched; an empty title or author makes it match
    // nothing.
    if (r.isEmpty())
        r = conn.select(QStringLiteral("select * from antolin where Title = %1 And Author = %2")
                            .arg(key("TITLE"), key("AUTHOR")),
                        {{QStringLiteral("TITLE"), keyOrNull(keys.title)},
                         {QStringLiteral("AUTHOR"), keyOrNull(keys.author)}});
    if (r.isEmpty()) return std::nullopt;
    ProgrammeHit hit;
    // Only the first row is used when several match; columns are read by name because select *
    // fixes no positions.
    hit.id = r.value(0, QStringLiteral("ID")).toLongLong();
    hit.since = r.value(0, QStringLiteral("SINCE")).toDate();
    hit.readCount = r.value(0, QStringLiteral("READCOUNT"));
    hit.readersAge = r.value(0, QStringLiteral("CLASS")).toString();
    hit.antolin = true;
    return hit;
}

std::optional<ProgrammeHit> findLepion(Connection& conn, const ProgrammeKeys& keys)
{
    // Lepion is keyed by the raw field, so its emptiness alone decides; column positions follow
    // the explicit select list.
    if (keys.isbnRaw.isEmpty()) return std::nullopt;
    const ResultSet r =
        conn.select(QStringLiteral("select id, since, readcount from Lepion where isbn = ") + key("ISBN"),
                    {{QStringLiteral("ISBN"), keyOrNull(keys.isbnRaw)}});
    if (r.isEmpty()) return std::nullopt;
    ProgrammeHit hit;
    hit.id = r.value(0, 0).toLongLong();
    hit.since = r.value(0, 1).toDate();
    hit.readCount = r.value(0, 2);
    hit.antolin = false;
    return hit;
}

void markAntolinInStock(Connection& conn, const ProgrammeKeys& keys)
{
    // Unlike findAntolin, the ISBN is compared only with isbn and the barcode only with isbn13;
    // with both keys empty no row changes.
    conn.execute(QStringLiteral("update antolin set new_in_stock = 1 where isbn = %1 OR isbn13 = %2")
                     .arg(key("ISBN"), key("BARCODE")),
                 {{QStringLiteral("ISBN"), keyOrNull(keys.isbn)},
                  {QStringLiteral("BARCODE"), keyOrNull(keys.barcode)}});
}

DueColour historyDueColour(const QDate& expected, const QDate& returned, const QDate& today)
{
    // Example with today 10 May: expected 12 May, today or no date gives None; expected 1 May and
    // not returned gives Red; returned 3 May gives Yellow; returned 30 April gives Green.
    if (!expected.isValid() || expected >= today) return DueColour::None;
    if (!returned.isValid()) return DueColour::Red;
    return returned > expected ? DueColour::Yellow : DueColour::Green;
}

QString historySql()
{
    // The caller binds :ID to the medium; the reader join is outer, so a loan whose reader row is
    // gone still appears, with a bare ", " name and an empty class.
    return QStringLiteral(
        "SELECT p.ID, p.createdate, p.date_out, p.date_back, p.date_back_expected,\n"
        "      B.Title, B.Inventoryno, \n"
        "      coalesce(r.LastName,'') || ', ' || coalesce(r.firstname,'') as Fullname, \n"
        // a reader without prefix or suffix still shows the class
        "      coalesce(r.class_prefix,'')||coalesce(r.class,'')||coalesce(r.class_suffix,'') as "
        "classname,\n"
        "      r.id as ReaderID\n"
        "FROM protocol p \n"
        "    LEFT OUTER JOIN readers r ON  (p.readerid = r.Id)\n"
        "    LEFT OUTER JOIN Books b ON  (p.Bookid = b.id)\n"
        "WHERE b.ID = :ID\n"
        "ORDER BY id desc");
}

QString markedCountText(int marked)
{
    // Example: 0 or 1 gives an empty text, and 5 gives "markiert: 5".
    return marked >= 2 ? QStringLiteral("markiert: ") + QString::number(marked) : QString();
}

} // namespace MediaRules
