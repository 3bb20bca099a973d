/*
 * Holds the lending window's logic that needs no widgets. It builds the SQL and parameter maps of
 * the reader and medium searches. It turns a medium row into Medium and runs the maximum check and
 * the ordered lend checks, which ask through Dialogs. It also books through P_PROTOCOL. For each
 * search the caller takes the kinds from readerSearchOrder or mediumSearchOrder, builds the
 * statement of each kind with the matching Sql function, binds it with the bind function and stops
 * at the first kind that finds rows. book locks the medium's row through lockedReader, compares it
 * with the shown state, calls the procedure and commits; an early lock conflict gets exactly one
 * more attempt.
 */
#include "circulation/lending.h"
#include "data/sqltext.h"
#include "platform/Connection.h"
#include "platform/Dataset.h"
#include "platform/DbError.h"
#include "platform/Dialogs.h"
#include "platform/Sound.h"
#include "platform/Text.h"

#include <QElapsedTimer>
#include <QRegularExpression>
#include <QStringList>

namespace Lending {

const QString kNoReader = QStringLiteral("Es wurde kein Leser zu diesem Suchbegriff gefunden");
const QString kSeveralMedia = QStringLiteral("Es wurden mehrere Medien mit diesem Suchbegriff gefunden");
const QString kNoMedium = QStringLiteral("Es wurde kein Medium zu diesem Suchbegriff gefunden");
// The %s markers of these texts are filled in order by Text::fillPlaceholders in runLendChecks.
const QString kStillLent =
    QStringLiteral("Dieses Medium ist noch ausgeliehen an %s.\n\rSoll nun eine Rückgabe mit "
                   "anschließender Ausleihe durchgeführt werden?");
const QString kDelisted =
    QStringLiteral("Dieses Buch ist als ausgelistet zum %s gekennzeichnet. Sind Sie sicher, "
                   "dass dieeses Buch jetzt verliehen werden soll?");
const QString kGradeRange =
    QStringLiteral("Möchten Sie dieses Buch mit der Klassentufe von %s bis %s an einen "
                   "Schüler mit der Klassenstufe %s ausleihen?");
const QString kNoGradeRange = QStringLiteral(
    "Für dieses Buch wurden keine Klassenstufen vorgegeben. Die Ausleihe erfolgt daher für ein "
    "Schuljahr.\n\rMöchten Sie dieses Buch an einen Schüler mit der Klassenstufe %s für ein Jahr "
    "ausleihen?");
const QString kOneBeforeMax =
    QStringLiteral("ACHTUNG: es kann nur noch ein Medium ausgeliehen werden, \n\rbevor "
                   "die maximale Anzahl Medien für diesen Leser erreicht ist!");
const QString kMaxReached =
    QStringLiteral("Die maximale Anzahl Medien für diesen Leser ist erreicht.\n\rEs können "
                   "ab jetzt nur noch Lehrmedien/Schulbücher ausgeliehen werden.");
const QString kMaxExceeded =
    QStringLiteral("Dieser Leser hat bereits die maximale Anzahl Medien ausgeliehen.\n\rEs "
                   "können nur noch Lehrmedien/Schulbücher ausgeliehen werden.");
const QString kNoOpenLoan =
    QStringLiteral("Es wurde kein Protokolleintrag für die Ausleihe gefunden.\n\rDaher wird "
                   "nur der Lesereintrag im Buch entfernt und kein Protokolleintrag "
                   "erstellt.");
const QString kNotLent = QStringLiteral("Dieses Medium ist nicht als ausgeliehen gekennzeichnet.");
const QString kLoanBooked = QStringLiteral("Die Ausleihe wurde gebucht.");
const QString kReturnBooked = QStringLiteral("Die Rückgabe wurde gebucht.");
const QString kChangedElsewhere =
    QStringLiteral("Das Medium wurde inzwischen an einem anderen Arbeitsplatz ausgeliehen oder "
                   "zurückgegeben. Die Anzeige wurde aktualisiert; bitte prüfen Sie die Buchung.");
const QString kBookingRuns = QStringLiteral("Die Buchung läuft …");
// Set as the key in ID mode; mediumSearchOrder recognises it by equality and then runs only the Id
// search.
const QString kIdSearchKey = QStringLiteral("-1x#~()");

namespace {

QString shortDate(const QDate& d)
{
    // Two-digit day and month and four-digit year, separated by dots, as shown in the withdrawal
    // question.
    return d.toString(QStringLiteral("dd.MM.yyyy"));
}

QDate dateOf(const QVariant& v)
{
    // A null column gives an invalid QDate, which callers test with isValid; a timestamp column
    // loses its time part.
    if (v.isNull()) return {};
    if (v.typeId() == QMetaType::QDateTime) return v.toDateTime().date();
    return v.toDate();
}

} // namespace

QString readerSearchSql()
{
    // The one-argument form is the Full search.
    return readerSearchSql(SearchKind::Full);
}

// maxBooks is the reader's own MAXTITLES when b_maxtitles is nonzero, else MAXBOOKS of the
// Settings row of :mandant. BookCount and SchoolBookCount count the media whose READERID is the
// reader, split by isSchoolbook 0 and 1.
QString readerSearchSql(SearchKind kind)
{
    // CLASS is a number: cast before joining it to the texts.
    const QString sql = QStringLiteral(
        "select\n"
        "  id, active,\n"
        "  firstname, lastname,\n"
        "  annual_fee, last_Payment,\n"
        "  coalesce(class_Prefix,'')||coalesce(cast(class as varchar(6)),'')||coalesce(class_suffix,'') as "
        "classname,\n"
        "  class,\n"
        "  email,\n"
        "  Zip, city,Street,\n"
        "  info,\n"
        "  (select count(*) from books where READERID=r.id and isSchoolbook=0) as BookCount,\n"
        "  (select count(*) from books where READERID=r.id and isSchoolbook=1) as SchoolBookCount,\n"
        "  (case\n"
        "     when r.b_maxtitles != 0 then r.MAXTITLES\n"
        "     else (select MAXBOOKS from Settings  where Mandant=:mandant)\n"
        "   end\n"
        "  ) as maxBooks\n"
        "from\n"
        "   readers r\n"
        "where\n"
        "  %1\n"
        "  and active=1\n"
        "order by lastname, firstname");
    // The names are compared row by row, every reader read: only the full search does it.
    const QString byBarcode = QStringLiteral("(barcode = %1)").arg(searchParam(QStringLiteral("searchkey")));
    // Codes compares only the barcode.
    if (kind == SearchKind::Codes) return sql.arg(byBarcode);
    // The name pattern goes into both LIKE tests; the names are upper-cased in SQL to match the
    // upper-cased key. Backslash is declared as the escape character.
    return sql.arg(QStringLiteral("(%1\n"
                                  "  or (upper(lastname) like %2 escape '\\')\n"
                                  "  or (upper(firstname) like %2 escape '\\'))")
                       .arg(byBarcode, searchParam(QStringLiteral("searchpattern"))));
}

QList<SearchKind> readerSearchOrder(const QString& key)
{
    // The key is trimmed and upper-cased before the test, so a key surrounded by blanks still
    // counts as a scanned card.
    if (isScannedCode(sqlUpper(scannerText(key)))) return {SearchKind::Codes, SearchKind::Full};
    return {SearchKind::Full};
}

QVariantMap readerSearchParams(const QString& key)
{
    // The same upper-cased key feeds the exact barcode value and the contains pattern; mandant is
    // always 1.
    const QString upper = sqlUpper(key);
    return {{QStringLiteral("searchkey"), searchValue(upper)},
            {QStringLiteral("searchpattern"), containsValue(upper)},
            {QStringLiteral("mandant"), 1}};
}

void bindReaderSearch(Dataset& ds, const QString& key)
{
    const QVariantMap params = readerSearchParams(key);
    // Each entry, mandant included, is set by its name.
    for (auto it = params.cbegin(); it != params.cend(); ++it)
        ds.setParam(it.key(), it.value());
}

QString readerUpdateSql()
{
    // Only INFO changes; the row is chosen by :OLD_ID.
    return QStringLiteral("UPDATE readers SET\n  INFO = :INFO\nWHERE\n  readers.ID = :OLD_ID");
}

QString scannerText(const QString& typed)
{
    // Removes leading and trailing whitespace, line ends included.
    return typed.trimmed();
}

bool isReaderCard(const QString& text)
{
    // Both conditions must hold: a 12-character text with that prefix is no card, and neither is a
    // 13-character text with another prefix.
    return text.size() == 13 && text.startsWith(QLatin1String("2000002"));
}

QString mediumSearchSql(SearchKind kind)
{
    // Joined names read "Last,First" and publishers "Name, City". The left joins keep media
    // without author, publisher or reader, and iif then gives null instead of a bare separator.
    // The author is selected twice, as AUTHOR and AUTHORNAME.
    QString sql = QStringLiteral(
        "select b.ID, b.TITLE, b.INVENTORYNO, b.BARCODE, b.ISBN, b.READERSAGE, b.READERID,\n"
        "  b.RESERVED_READERID, b.RESERVED_FROM, b.RESERVED_UNTIL, b.DELISTED,\n"
        "  b.SB_USECLASS, b.SB_CLASS_FROM, b.SB_CLASS_TO, b.ISSCHOOLBOOK, b.IMAGEID,\n"
        "  b.ANTOLIN, b.ANTOLIN_SINCE, b.ANTOLIN_NUMREAD,\n"
        "  iif(a.ID is null, null, coalesce(a.LASTNAME,'') || ',' || coalesce(a.FIRSTNAME,'')) as AUTHOR,\n"
        "  iif(a.ID is null, null, coalesce(a.LASTNAME,'') || ',' || coalesce(a.FIRSTNAME,'')) as "
        "AUTHORNAME,\n"
        "  iif(p.ID is null, null, coalesce(p.NAME,'') || ', ' || coalesce(p.CITY,'')) as PUBLISHER,\n"
        "  iif(r.ID is null, null, coalesce(r.LASTNAME,'') || ',' || coalesce(r.FIRSTNAME,'')) as "
        "READERNAME\n"
        "from books b\n"
        "  left join Authors a on a.ID = b.AUTHORID\n"
        "  left join publishers p on p.ID = b.PUBLISHERID\n"
        "  left join Readers r on r.ID = b.READERID\n"
        "where\n");
    // The Id search compares the id alone and binds nothing but :ID.
    if (kind == SearchKind::Id) return sql + QStringLiteral("(b.id = :ID)");
    // The key is cast: the engine would type it like each column (an ISBN
    // holds 40 characters), and a longer text must simply find nothing.
    const QString key = searchParam(QStringLiteral("KEY"));
    // One key is compared with all three code columns.
    sql += QStringLiteral("(b.barcode = %1)\n"
                          "or (b.isbn = %1)\n"
                          "or (b.inventoryno = %1)\n")
               .arg(key);
    // Only Full adds the upper-cased title pattern.
    if (kind == SearchKind::Full)
        sql += QStringLiteral("or upper(b.title) like %1 escape '\\'\n")
                   .arg(searchParam(QStringLiteral("PATTERN")));
    // Codes and Full also carry the id test; outside ID mode :ID is -1.
    return sql + QStringLiteral("or (b.id = :ID)");
}

bool isScannedCode(const QString& key)
{
    // A digit first and a digit or X last, with at least six digits or hyphens in between, so a
    // code has at least 8 characters.
    static const QRegularExpression code(QStringLiteral("^[0-9][0-9-]{6,}[0-9X]$"));
    int digits = 0;
    for (const QChar ch : key)
        if (ch.isDigit()) ++digits;
    // The digit count also rejects hyphen-heavy keys. "978-3-16-148410-0" has 13 digits and
    // passes. "1234567" has 7 characters and fails. "1------2" matches the pattern but has 2
    // digits and fails.
    return digits >= 8 && code.match(key).hasMatch();
}

SearchValues mediumSearchValues(const QString& searchMode, bool directMode, int fbookID, const QString& typed)
{
    SearchValues v;
    // Upper case as the engine has it: "ß" stays "ß" and finds "Straße".
    const QString text = sqlUpper(scannerText(typed));
    // In ID mode the dummy key forces the Id search. Direct mode takes fbookID; otherwise the
    // typed text must parse as a number, and text that does not parse gives -1.
    if (searchMode == QLatin1String("ID")) {
        v.key = kIdSearchKey;
        bool ok = false;
        const int typedId = text.toInt(&ok);
        v.id = directMode ? fbookID : (ok ? typedId : -1);
    } else {
        // Other modes search by the text, and the id test gets -1.
        v.key = text;
        v.id = -1;
    }
    return v;
}

QVariantMap mediumSearchParams(const SearchValues& values)
{
    // KEY is the exact value and PATTERN the contains form of the same key.
    return {{QStringLiteral("KEY"), searchValue(values.key)},
            {QStringLiteral("PATTERN"), containsValue(values.key)},
            {QStringLiteral("ID"), values.id}};
}

void bindMediumSearch(Dataset& ds, const SearchValues& values)
{
    const QVariantMap params = mediumSearchParams(values);
    for (auto it = params.cbegin(); it != params.cend(); ++it)
        ds.setParam(it.key(), it.value());
}

QList<SearchKind> mediumSearchOrder(const SearchValues& values)
{
    // The dummy key decides, not the search mode.
    if (values.key == kIdSearchKey) return {SearchKind::Id};
    if (isScannedCode(values.key)) return {SearchKind::Codes, SearchKind::Full};
    return {SearchKind::Full};
}

Medium mediumOf(const Dataset& ds)
{
    Medium m;
    // toInt makes a null column 0, so readerId and reservedReaderId are 0 for a medium on the
    // shelf or without a reservation.
    m.id = ds.value(QStringLiteral("ID")).toInt();
    m.title = ds.text(QStringLiteral("TITLE"));
    m.readerId = ds.value(QStringLiteral("READERID")).toInt();
    m.readerName = ds.text(QStringLiteral("READERNAME"));
    m.delisted = dateOf(ds.value(QStringLiteral("DELISTED")));
    m.reservedReaderId = ds.value(QStringLiteral("RESERVED_READERID")).toInt();
    m.reservedFrom = dateOf(ds.value(QStringLiteral("RESERVED_FROM")));
    m.reservedUntil = dateOf(ds.value(QStringLiteral("RESERVED_UNTIL")));
    // The school-book flags count as set only for the value 1.
    m.schoolbook = ds.value(QStringLiteral("ISSCHOOLBOOK")).toInt() == 1;
    m.sbUseClass = ds.value(QStringLiteral("SB_USECLASS")).toInt() == 1;
    m.sbClassFrom = ds.value(QStringLiteral("SB_CLASS_FROM")).toInt();
    m.sbClassTo = ds.value(QStringLiteral("SB_CLASS_TO")).toInt();
    return m;
}

MaxCheck checkBookCount(int bookCount, int maxBooks, int showNearMaxCount, bool vorher,
                        bool mediumIsSchoolbook)
{
    MaxCheck c;
    // A school book keeps the defaults: answer true, Black, no message.
    if (mediumIsSchoolbook) return c; // school books never count
    // n is the holding after the loan unless vorher. With vorher false, bookCount 4 and maxBooks
    // 5, n is 5: mode 2 warns kMaxReached. Mode 1 warns when bookCount is 3, so that n + 1 is 5.
    const int n = vorher ? bookCount : bookCount + 1;
    if (showNearMaxCount == 1 && n + 1 == maxBooks) {
        c.colour = MaxColour::Yellow;
        c.message = kOneBeforeMax;
    } else if (showNearMaxCount == 2 && n == maxBooks) {
        c.colour = MaxColour::Yellow;
        c.message = kMaxReached;
    }
    // Exceeding overrides any yellow warning and is the only case that answers false; with
    // bookCount 5, maxBooks 5 and vorher false, n is 6 and the result is Red.
    if (n > maxBooks) {
        c.colour = MaxColour::Red;
        c.message = kMaxExceeded;
        c.answer = false;
    }
    return c;
}

bool runLendChecks(const Medium& medium, const Reader& reader, const LendSteps& steps, Refusal* why)
{
    Dialogs& dlg = Dialogs::instance();
    // The reason is stored only when the caller passed a pointer.
    const auto refuse = [why](Refusal r) {
        if (why) *why = r;
        return false;
    };
    // Reset first so that a successful run leaves None.
    if (why) *why = Refusal::None;
    // "Nein" keeps the medium with its borrower. After "Ja", a missing returnFirst lets the checks
    // go on, while a returnFirst that fails also stops as StillLent.
    if (medium.readerId > 0) {
        Sound::warning();
        if (!dlg.ask(Text::fillPlaceholders(kStillLent, {medium.readerName})))
            return refuse(Refusal::StillLent);
        if (steps.returnFirst && !steps.returnFirst()) return refuse(Refusal::StillLent);
    }
    // dateOf gives a valid date only for a non-null DELISTED.
    if (medium.delisted.isValid()) {
        Sound::warning();
        if (!dlg.ask(Text::fillPlaceholders(kDelisted, {shortDate(medium.delisted)})))
            return refuse(Refusal::Delisted);
    }
    // A reservation is weighed only when handleReservation is set; without it the loan goes on.
    if (medium.reservedReaderId > 0 && steps.handleReservation && !steps.handleReservation(medium))
        return refuse(Refusal::Reserved);
    // The maximum applies only to media that are not school books. A school book without
    // SB_USECLASS skips every grade question.
    if (!medium.schoolbook) {
        if (steps.checkMaximum && !steps.checkMaximum()) return refuse(Refusal::Maximum);
    } else if (medium.sbUseClass) {
        const QString grade = QString::number(reader.grade);
        // The range question needs both bounds and the grade above 0. With the range 5 to 7, grade
        // 8 is asked about and grade 6 is not; grade 0 never is.
        if (medium.sbClassFrom > 0 && medium.sbClassTo > 0 && reader.grade > 0 &&
            (reader.grade < medium.sbClassFrom || reader.grade > medium.sbClassTo)) {
            Sound::warning();
            if (!dlg.ask(Text::fillPlaceholders(kGradeRange, {QString::number(medium.sbClassFrom),
                                                              QString::number(medium.sbClassTo), grade})))
                return refuse(Refusal::GradeRange);
        }
        // Asked independently of the range test. With the range 5 to 0, the range test is skipped
        // because the upper bound is 0, and this question comes instead.
        if (medium.sbClassTo == 0) {
            Sound::warning();
            if (!dlg.ask(Text::fillPlaceholders(kNoGradeRange, {grade})))
                return refuse(Refusal::NoGradeRange);
        }
    }
    return true;
}

namespace {

// The medium's reader under its row lock; -1 when there is no such medium.
// Waiting for another booking's lock ends in an update conflict once that
// booking commits.
int lockedReader(Transaction& tx, int bookId)
{
    const ResultSet rs = tx.select(QStringLiteral("select READERID from BOOKS where ID = :ID with lock"),
                                   {{QStringLiteral("ID"), bookId}});
    return rs.isEmpty() ? -1 : rs.value(0, 0).toInt();
}

Booking bookOnce(Connection& conn, const QString& ioType, int readerId, int bookId, int userId, int mandant,
                 int shownReaderId)
{
    // The transaction commits only on the path that calls the procedure.
    Transaction tx = conn.beginTransaction();
    const int current = lockedReader(tx, bookId);
    Booking b;
    // The comparison is skipped for kAnyState and for a missing medium (current -1). If the window
    // showed 0 and the row now holds reader 17, nothing is booked and 17 is reported.
    if (shownReaderId != kAnyState && current >= 0 && current != shownReaderId) {
        b.outdated = true;
        b.readerId = current;
        return b; // rolled back: nothing booked
    }
    const QVariantMap out =
        tx.callProcedure(QStringLiteral("P_PROTOCOL"), {{QStringLiteral("P_IOTYPE"), ioType},
                                                        {QStringLiteral("P_READERID"), readerId},
                                                        {QStringLiteral("P_BOOKID"), bookId},
                                                        {QStringLiteral("P_USERID"), userId},
                                                        {QStringLiteral("P_MANDANT"), mandant}});
    tx.commit();
    b.status = out.value(QStringLiteral("R_STATUS")).toInt();
    b.protocolId = out.value(QStringLiteral("R_PROTOCOLID")).toInt();
    b.readerId = out.value(QStringLiteral("R_READERID")).toInt();
    b.days = out.value(QStringLiteral("R_DAYS")).toInt();
    // R_FEE is read as a double and converted to Money.
    b.fee = Money::fromDouble(out.value(QStringLiteral("R_FEE")).toDouble());
    return b;
}

} // namespace

Booking book(Connection& conn, const QString& ioType, int readerId, int bookId, int userId, int mandant,
             int shownReaderId)
{
    // The timer starts before the first attempt, so it includes the time spent waiting for the
    // lock.
    QElapsedTimer waited;
    waited.start();
    try {
        return bookOnce(conn, ioType, readerId, bookId, userId, mandant, shownReaderId);
    } catch (const DbError& e) {
        // The engine reports a lock waited for in vain alike whether its holder
        // committed meanwhile or the lock time-out ran out (and counts that in
        // whole seconds). Only a booking that gave up well before the time-out
        // saw the other one finish: it runs once more and sees that booking.
        // After the time-out the librarian has waited once, long enough.
        const qint64 timeoutMs = qint64(conn.params().lockTimeout) * 1000;
        // With a lock time-out of 10 s the limit is 8900 ms. A conflict after 3000 ms leads to a
        // retry; one after 9000 ms is rethrown.
        if (!e.isLockConflict() || waited.elapsed() >= timeoutMs - 1100) throw;
    }
    // This second attempt is the last one; its errors reach the caller.
    return bookOnce(conn, ioType, readerId, bookId, userId, mandant, shownReaderId);
}

int deleteOpenProtocolRows(Connection& conn, int bookId)
{
    Transaction tx = conn.beginTransaction();
    // A lent medium returns kMediumLent and deletes nothing. A missing medium gives -1, which is
    // not above 0, so the delete still runs.
    if (lockedReader(tx, bookId) > 0) return kMediumLent;
    // Only protocol rows still open (no return date) are removed.
    const int n = tx.execute(QStringLiteral("delete from Protocol where bookid = :ID\nand date_back is null"),
                             {{QStringLiteral("ID"), bookId}});
    tx.commit();
    return n;
}

QByteArray coverImage(Connection& conn, int imageId)
{
    // A missing or null image turns into an empty byte array.
    return conn
        .scalarReadOnly(QStringLiteral("select image from images where id=:ID"),
                        {{QStringLiteral("ID"), imageId}})
        .toByteArray();
}

QString countText(int bookCount, int schoolbookCount)
{
    return QString::number(bookCount) + QStringLiteral(" / ") + QString::number(schoolbookCount);
}

bool isPaymentOverdue(const QVariant& lastPayment, const QDateTime& now)
{
    // A null or invalid last payment is never overdue.
    const QDate d = dateOf(lastPayment);
    if (!d.isValid()) return false;
    // Counted from midnight of the payment day. Paid on day D, the payment is not overdue at 00:00
    // on D+365, is overdue later that day and stays overdue from D+366 on.
    return QDateTime(d, QTime(0, 0)).daysTo(now) > 365 ||
           (QDateTime(d, QTime(0, 0)).daysTo(now) == 365 && now.time() > QTime(0, 0));
}

} // namespace Lending
