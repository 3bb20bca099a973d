/*
 * Turns the lending window's filter controls into the protocol list's SQL and bound parameters,
 * builds the label text for the same filter, and colours due-date cells. The HISTORYSTART helpers
 * go both ways: historyDays and defaultFrom turn the stored value into a from-date, and
 * historyStartFor turns a chosen from-date back into the number that historyStartUpdateSql stores.
 * The remaining functions run their own single queries or updates on a Connection.
 */
#include "circulation/protocol.h"

#include <QStringList>
#include <QTime>
#include <algorithm>

namespace Protocol {

namespace {
// The longest text any of the searched columns holds (books.TITLE).
constexpr int kLongestColumn = 510;

// A null value gives an invalid date; a date-time keeps only its date, so due dates are compared
// by whole days.
QDate asDate(const QVariant& v)
{
    if (v.isNull()) return {};
    if (v.userType() == QMetaType::QDateTime) return v.toDateTime().date();
    return v.toDate();
}

// An invalid date gives an empty text, so an open limit shows as a gap in the label.
QString dateText(const QDate& d)
{
    return d.isValid() ? d.toString(QStringLiteral("dd.MM.yyyy")) : QString();
}
} // namespace

Statement filterStatement(const Filter& filter)
{
    Statement st;
    // The keys of the loans are chosen and sorted first, the wide rows read in
    // that order afterwards: sorting thousands of whole rows (titles of 510
    // characters) costs more than the rest of the list.
    QStringList lines{QStringLiteral("select p.ID as K_ID from protocol p")};
    // Books is joined in the key query only when a text is searched, because only the text test
    // reads its columns.
    if (!filter.text.isEmpty()) lines << QStringLiteral("LEFT OUTER JOIN Books b ON (p.BookId = b.id)");
    // Lets every condition that follows begin with AND, whichever filters are set.
    lines << QStringLiteral("WHERE 1=1");
    if (!filter.text.isEmpty()) {
        // For example, a text of 511 characters adds AND 1=0 and binds neither T nor TLIKE.
        if (filter.text.size() > kLongestColumn) {
            // Longer than every column it is compared with: nothing can match.
            lines << QStringLiteral("AND 1=0");
        } else {
            // The database upper-cases both sides of the title test, so letters
            // such as ß compare alike; the casts let the text be longer than a
            // column without a truncation error.
            lines << QStringLiteral(
                "AND (b.INVENTORYNO = cast(:T as varchar(510)) OR b.BARCODE = cast(:T as "
                "varchar(510)) OR b.ISBN = cast(:T as varchar(510))"
                " OR upper(b.TITLE) LIKE upper(cast(:TLIKE as varchar(1024))) ESCAPE '\\')");
            st.params.insert(QStringLiteral("T"), filter.text);
            st.params.insert(QStringLiteral("TLIKE"),
                             QStringLiteral("%") + escapeLike(filter.text) + QStringLiteral("%"));
        }
    }
    // Either date on or after from keeps a loan; an open loan whose DATE_OUT lies before from
    // fails both tests, because its DATE_BACK is null.
    if (filter.from.isValid()) {
        lines << QStringLiteral("AND (p.DATE_OUT >= :DATEFROM")
              << QStringLiteral("   OR p.DATE_BACK >= :DATEFROM)");
        st.params.insert(QStringLiteral("DATEFROM"), filter.from);
    }
    // Open loans (DATE_BACK null) always pass the until test.
    if (filter.until.isValid()) {
        // "+ 0": nearly every loan passes this test; an index walk for it
        // would only cost time.
        lines << QStringLiteral("AND (p.DATE_OUT + 0 <= :DATEUNTIL")
              << QStringLiteral("   OR p.DATE_BACK + 0 <= :DATEUNTIL")
              << QStringLiteral("   OR p.DATE_BACK is null)");
        st.params.insert(QStringLiteral("DATEUNTIL"), filter.until);
    }
    if (filter.readerId > 0) {
        lines << QStringLiteral("AND p.READERID = :READERID");
        st.params.insert(QStringLiteral("READERID"), filter.readerId);
    }
    lines << QStringLiteral("ORDER BY p.ID desc");
    // Each key is joined back to its protocol row; the left joins keep loans whose reader, medium
    // or author is gone, with empty columns. STATUS 1 and 2 are shown as texts, and any other
    // value as 'unbekannt'.
    st.sql = QStringLiteral("SELECT p.ID, p.CREATEDATE, p.DATE_OUT, p.DATE_BACK, p.DATE_BACK_EXPECTED, "
                            "p.BOOKID, p.READERID,\n"
                            "    case p.STATUS\n"
                            "      when 1 then 'Ausleihe'\n"
                            "      when 2 then 'Rückgabe'\n"
                            "      else 'unbekannt'\n"
                            "    end as STATUS,\n"
                            "    b.TITLE, b.INVENTORYNO, b.BARCODE,\n"
                            "    coalesce(r.LASTNAME,'') || ',' || coalesce(r.FIRSTNAME,'') as FULLNAME,\n"
                            "    coalesce(r.CLASS_PREFIX,'') || coalesce(cast(r.CLASS as varchar(6)),'') || "
                            "coalesce(r.CLASS_SUFFIX,'') as CLASSNAME,\n"
                            "    coalesce(a.LASTNAME,'') || ',' || coalesce(a.FIRSTNAME,'') as AUTHORNAME\n"
                            "  FROM (") +
             lines.join(QLatin1Char('\n')) +
             QStringLiteral(") k\n"
                            "  LEFT OUTER JOIN protocol p ON (p.ID = k.K_ID)\n"
                            "  LEFT OUTER JOIN readers r ON (p.READERID = r.ID)\n"
                            "  LEFT OUTER JOIN Books   b ON (p.BOOKID = b.ID)\n"
                            "  LEFT OUTER JOIN Authors a ON (b.AUTHORID = a.ID)");
    return st;
}

QString filterLabel(const Filter& filter, const QString& readerName)
{
    QString label;
    // The search text appears only when it is set; the dates and the reader always do.
    if (!filter.text.isEmpty()) label += QStringLiteral("Filter: \"") + filter.text + QStringLiteral("\"; ");
    label += QStringLiteral("Datum von %1 bis %2").arg(dateText(filter.from), dateText(filter.until)) +
             QStringLiteral("; ");
    // Only readerName decides between a name and ALLE; filter.readerId is not read here.
    label += QStringLiteral("Leser: ") + (readerName.isEmpty() ? QStringLiteral("ALLE") : readerName);
    return label;
}

bool textRebuildsList(const QString& text)
{
    // For example, "" and "abc" rebuild the list, but "a" and "ab" do not.
    return text.isEmpty() || text.size() > 2;
}

int historyDays(const QVariant& historyStart)
{
    // A null value and 0 both become 30; any other number, negative ones included, is used as it
    // is.
    const int days = historyStart.isNull() ? 0 : historyStart.toInt();
    return days == 0 ? 30 : days;
}

QDate defaultFrom(const QDate& today, const QVariant& historyStart)
{
    return today.addDays(-historyDays(historyStart));
}

// A from-date after today gives a negative count; the result is kept within -32768..32767, so
// 40000 days back is stored as 32767.
int historyStartFor(const QDate& from, const QDate& today)
{
    // Whole days: a range chosen in the afternoon must not grow by one.
    const qint64 days = from.daysTo(today);
    return int(std::clamp<qint64>(days, -32768, 32767));
}

std::optional<QColor> dueDateColour(const QVariant& dueDate, const QVariant& dateBack, const QDateTime& now)
{
    const QDate due = asDate(dueDate);
    if (!due.isValid()) return std::nullopt;
    const QDate back = asDate(dateBack);
    // A loan due today is past its midnight at any time today. It counts as returned in time when
    // it came back on the due day or earlier, and as late only after it.
    if (QDateTime(due, QTime(0, 0)) < now) {
        if (!back.isValid()) return kOverdue;
        return back > due ? kReturnedLate : kReturned;
    }
    return back.isValid() ? kReturned : kOut;
}

void setDueDate(Connection& conn, int protocolId, const QDate& due)
{
    Transaction tr = conn.beginTransaction();
    const SqlParams p{{QStringLiteral("D"), due}, {QStringLiteral("ID"), protocolId}};
    tr.execute(QStringLiteral("update PROTOCOL set DATE_BACK_EXPECTED = :D where ID = :ID"), p);
    // The media window shows the medium's DATE_BACK as the current loan's end.
    const ResultSet open = tr.select(
        QStringLiteral("select BOOKID, READERID from PROTOCOL where ID = :ID and DATE_BACK is null"), p);
    // The medium's DATE_BACK changes only while the loan is open and the medium is still booked to
    // that loan's reader.
    if (!open.isEmpty())
        tr.execute(QStringLiteral("update BOOKS set DATE_BACK = :D where ID = :B and READERID = :R"),
                   {{QStringLiteral("D"), due},
                    {QStringLiteral("B"), open.value(0, QStringLiteral("BOOKID"))},
                    {QStringLiteral("R"), open.value(0, QStringLiteral("READERID"))}});
    tr.commit();
}

QString openLoansSql()
{
    // The caller binds :id to the reader's ID.
    return QStringLiteral("select title, INVENTORYNO, barcode, isbn, p.DATE_OUT, p.DATE_BACK_EXPECTED\n"
                          "  from books b, PROTOCOL p\n"
                          "  where p.BOOKID = b.id\n"
                          "    and p.DATE_BACK is null\n"
                          "    and p.readerID=:id");
}

QString readerFullName(Connection& conn, int readerId)
{
    const ResultSet rs =
        conn.selectReadOnly(QStringLiteral("select FIRSTNAME, LASTNAME from READERS where ID = :ID"),
                            {{QStringLiteral("ID"), readerId}});
    // A reader whose names are both empty gives a single space, not an empty text.
    if (rs.isEmpty()) return {};
    return rs.value(0, QStringLiteral("FIRSTNAME")).toString() + QLatin1Char(' ') +
           rs.value(0, QStringLiteral("LASTNAME")).toString();
}

int bookOfLoan(Connection& conn, int protocolId)
{
    // An empty result gives a null scalar, and toInt turns it into 0.
    return conn
        .scalarReadOnly(QStringLiteral("select bookid from protocol where id = :ID"),
                        {{QStringLiteral("ID"), protocolId}})
        .toInt();
}

QString historyStartUpdateSql(int days)
{
    // The value is an int, so the text can hold only digits and a minus sign.
    return QStringLiteral("update settings set historystart=") + QString::number(days);
}

} // namespace Protocol
