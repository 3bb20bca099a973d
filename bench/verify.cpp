/*
 * Runs consistency checks against a library database and prints one aligned line for each check.
 * The Connection overload reads counts and summary figures through Checks, which records a pass or
 * fail and the time each check took, and combines every result into one flag. The file overload
 * opens the database, runs the Connection overload, closes the connection, and then checks the
 * file's forced-writes setting with a second Checks. A DbError ends the remaining database checks
 * early and is recorded as a single failed check. The program returns false when any check fails.
 */
#include "bench/verify.h"

#include "bench/codes.h"
#include "bench/dbheader.h"
#include "bench/figures.h"
#include "bench/library.h"
#include "platform/Connection.h"

#include <QElapsedTimer>
#include <QTextStream>

namespace Bench {

namespace {

// All output goes through one QTextStream on stdout, so the text stays in order in a single
// buffer. Qt::endl flushes it after each line.
QTextStream& out()
{
    static QTextStream s(stdout);
    return s;
}

// Sends queries to the connection, prints each result, and keeps a running pass flag that any
// failed check turns false for good.
class Checks
{
public:
    // The timer starts here, so the first check's time also includes the queries run before it,
    // such as the counts behind the contents line.
    explicit Checks(Connection& conn) : m_conn(conn) { m_timer.start(); }

    // The query must return one value, which is read as a number. This serves plain counts and
    // also count differences.
    qint64 count(const QString& sql, const SqlParams& params = {})
    {
        return m_conn.scalar(sql, params).toLongLong();
    }

    // In QString::arg a negative field width left-aligns the text. The label is padded to 52
    // characters and the status to 6, and the time is right-aligned in 10. The timer restarts
    // after it is read, so each line shows the time since the previous check.
    void expect(const QString& what, bool ok, const QString& detail = {})
    {
        out() << QStringLiteral("  check %1  %2  %3")
                     .arg(what, -52)
                     .arg(ok ? QStringLiteral("ok") : QStringLiteral("FAILED"), -6)
                     .arg(formatMs(msSince(m_timer)), 10);
        m_timer.start();
        if (!detail.isEmpty()) out() << QStringLiteral("  (%1)").arg(detail);
        out() << Qt::endl;
        m_ok = m_ok && ok;
    }

    // The query must count the offending rows. The check passes only at zero; otherwise the detail
    // gives the count, for example "3 rows".
    void expectNone(const QString& what, const QString& sql, const SqlParams& params = {})
    {
        const qint64 n = count(sql, params);
        expect(what, n == 0, n == 0 ? QString() : QStringLiteral("%1 rows").arg(n));
    }

    bool ok() const { return m_ok; }

private:
    // Held by reference, so a Checks must not outlive the Connection it was built on.
    Connection& m_conn;
    bool m_ok = true;
    QElapsedTimer m_timer; // time of each check, since the one before
};

} // namespace

// Any DbError skips every later check in the try block. The catch then records one failed "library
// readable" line, so this function reports failure and does not throw.
bool verifyLibrary(Connection& conn)
{
    Checks c(conn);
    try {
        // These three counts are printed in the contents line and reused by later checks, so they
        // are read only once.
        const qint64 media = c.count(QStringLiteral("select count(*) from BOOKS"));
        const qint64 loans = c.count(QStringLiteral("select count(*) from PROTOCOL"));
        const qint64 open = c.count(QStringLiteral("select count(*) from PROTOCOL where DATE_BACK is null"));
        out() << QStringLiteral(
                     "  contents: %1 media, %2 readers, %3 authors, %4 publishers, %5 loans (%6 open), "
                     "%7 co-author links")
                     .arg(media)
                     .arg(c.count(QStringLiteral("select count(*) from READERS")))
                     .arg(c.count(QStringLiteral("select count(*) from AUTHORS")))
                     .arg(c.count(QStringLiteral("select count(*) from PUBLISHERS")))
                     .arg(loans)
                     .arg(open)
                     .arg(c.count(QStringLiteral("select count(*) from R_BO_AU")))
              << Qt::endl;

        // The database's own comparison of loans and media marks, undone
        // afterwards should it correct anything.
        {
            Transaction t = conn.beginTransaction();
            const ResultSet r = t.selectProcedure(QStringLiteral("P_RESET_READER_STATUS"));
            t.rollback();
            const QString inOrder =
                QStringLiteral("Protokoll und Medien stimmen überein. Es war keine Korrektur nötig.");
            // The check passes only when the procedure returns exactly one row holding the fixed
            // message. Any other result, for example two rows that each describe a correction,
            // fails, and the detail gives the row count and the first row's text.
            const bool ok = r.size() == 1 && r.value(0, 0).toString() == inOrder;
            c.expect(
                QStringLiteral("loans and media marks agree"), ok,
                ok ? QString()
                   : QStringLiteral("%1 corrections, first: %2").arg(r.size()).arg(r.value(0, 0).toString()));
        }
        // Only the totals are compared: the open loans against the media that have a reader set.
        c.expect(QStringLiteral("open loans = media marked as lent"),
                 open == c.count(QStringLiteral("select count(*) from BOOKS where READERID is not null")));
        // For each BOOKID, lag looks at the loan before in DATE_OUT order, and ID breaks ties on
        // the same date. A loan counts as an overlap when the previous loan is still open or came
        // back on or after this loan's DATE_OUT. For example, a book returned on day 5 and lent
        // again on day 5 counts. The check on PREV_ID leaves out the first loan of each book.
        c.expectNone(
            QStringLiteral("no medium lent twice at a time"),
            QStringLiteral("select count(*) from (select DATE_OUT, "
                           "lag(ID) over (partition by BOOKID order by DATE_OUT, ID) as PREV_ID, "
                           "lag(DATE_BACK) over (partition by BOOKID order by DATE_OUT, ID) as PREV_BACK "
                           "from PROTOCOL) where PREV_ID is not null and "
                           "(PREV_BACK is null or PREV_BACK >= DATE_OUT)"));
        // A null DATE_BACK makes its comparison unknown in SQL, so open loans are never counted by
        // the first condition.
        c.expectNone(QStringLiteral("loans return after they go out"),
                     QStringLiteral("select count(*) from PROTOCOL where DATE_BACK < DATE_OUT "
                                    "or DATE_BACK_EXPECTED < DATE_OUT"));
        // A null ACTIVE also gives an unknown comparison, so such readers are not counted.
        c.expectNone(QStringLiteral("open loans belong to active readers"),
                     QStringLiteral("select count(*) from PROTOCOL P join READERS R on R.ID = P.READERID "
                                    "where P.DATE_BACK is null and R.ACTIVE <> 1"));
        {
            // Rows with ISSCHOOLBOOK = 0 are grouped by reader and sorted by count in descending
            // order, and "first 1" keeps the largest count. School books are therefore outside the
            // limit.
            const qint64 most =
                c.count(QStringLiteral("select first 1 count(*) from BOOKS where READERID is not "
                                       "null and ISSCHOOLBOOK = 0 group by READERID order by 1 desc"));
            c.expect(QStringLiteral("at most MAXBOOKS open loans per reader"), most <= kMaxBooks,
                     QStringLiteral("most: %1").arg(most));
        }
        // The row counts when the reader or the medium was created after the loan went out, or
        // when the loan went out on or after the medium's DELISTED date. A null DELISTED is never
        // counted.
        c.expectNone(QStringLiteral("loans only by readers and of media that existed"),
                     QStringLiteral("select count(*) from PROTOCOL P join READERS R on R.ID = P.READERID "
                                    "join BOOKS B on B.ID = P.BOOKID where R.CREATEDATE > P.DATE_OUT "
                                    "or B.CREATEDATE > P.DATE_OUT or P.DATE_OUT >= B.DELISTED"));
        // The aggregate gives a single row. The check fails when the latest loan is after today,
        // or when the earliest loan lies more than three years before the latest. An empty
        // PROTOCOL gives null bounds, so no row counts.
        c.expectNone(
            QStringLiteral("loans span at most three years up to today"),
            QStringLiteral("select count(*) from (select min(DATE_OUT) as FIRST_OUT, max(DATE_OUT) as "
                           "LAST_OUT from PROTOCOL) where LAST_OUT > current_date or "
                           "FIRST_OUT < dateadd(-3 year to LAST_OUT)"));

        // A code passes only when F_EAN13, applied to its first 12 characters, gives back the
        // whole 13-character code.
        c.expectNone(QStringLiteral("media codes are EAN-13 with check digit"),
                     QStringLiteral("select count(*) from BOOKS where BARCODE is not null and "
                                    "(char_length(BARCODE) <> 13 or F_EAN13(left(BARCODE, 12)) <> BARCODE)"));
        // Unlike the media query, this one has no null guard. A null reader BARCODE makes both
        // conditions unknown, so it is not counted.
        c.expectNone(QStringLiteral("reader codes are EAN-13 with check digit"),
                     QStringLiteral("select count(*) from READERS where char_length(BARCODE) <> 13 "
                                    "or F_EAN13(left(BARCODE, 12)) <> BARCODE"));
        c.expectNone(QStringLiteral("ISBN-13 check digits"),
                     QStringLiteral("select count(*) from BOOKS where ISBN is not null and "
                                    "(char_length(ISBN) <> 13 or F_EAN13(left(ISBN, 12)) <> ISBN)"));
        {
            // The ISBN-10 checks run in C++ through BenchCodes instead of in SQL.
            const ResultSet r = conn.select(
                QStringLiteral("select ISBN, ISBN_SHORT from BOOKS where ISBN_SHORT is not null"));
            int bad = 0;
            for (const Row& row : r.rows) {
                const QString isbn = row.value(0).toString(), isbn10 = row.value(1).toString();
                // mid(3, 9) drops the ISBN-13's three-character prefix and takes the nine
                // characters that both forms share. The check digits of the two forms differ, so
                // they are not compared.
                if (!BenchCodes::isValidIsbn10(isbn10) || isbn.mid(3, 9) != isbn10.left(9)) ++bad;
            }
            c.expect(QStringLiteral("ISBN-10 check digits and ISBN-13 agree"), bad == 0,
                     bad ? QStringLiteral("%1 rows").arg(bad) : QString());
        }
        // count(BARCODE) skips nulls, so the difference counts surplus copies only. For example,
        // three rows with one code give 3 - 1 = 2.
        c.expectNone(QStringLiteral("media codes are unique"),
                     QStringLiteral("select count(BARCODE) - count(distinct BARCODE) from BOOKS"));
        c.expectNone(QStringLiteral("inventory numbers are unique"),
                     QStringLiteral("select count(INVENTORYNO) - count(distinct INVENTORYNO) from BOOKS"));
        c.expectNone(QStringLiteral("reader codes are unique"),
                     QStringLiteral("select count(BARCODE) - count(distinct BARCODE) from READERS"));
        {
            // As the start-up's counter synchronisation compares them.
            const QString stored =
                conn.scalar(QStringLiteral("select max(BARCODE) from BOOKS where BARCODE like "
                                           "'200000%'"))
                    .toString()
                    .left(12);
            // The generator value is zero-padded to five digits after the fixed prefix. A value of
            // 42 gives "200000100042", which has the same 12-character length as the stored code
            // without its check digit. At equal length the string comparison orders the codes the
            // same way as numbers.
            const qint64 gen = conn.generatorValue(QStringLiteral("BARCODE_GEN"));
            const QString counter =
                QStringLiteral("2000001") + QStringLiteral("%1").arg(gen, 5, 10, QChar('0'));
            // A counter above the highest code passes. Only a stored code that is higher than the
            // counter fails.
            c.expect(QStringLiteral("media code counter at the highest code"), !(stored > counter),
                     QStringLiteral("counter %1, highest %2").arg(counter, stored));
        }

        // The search word is upper-cased and wrapped in % signs, and it is matched against upper()
        // of each field, so the search ignores case.
        const SqlParams word{
            {QStringLiteral("P"), QStringLiteral("%") + searchWord().toUpper() + QStringLiteral("%")}};
        const qint64 hits =
            c.count(QStringLiteral("select count(*) from BOOKS where upper(TITLE) like :P"), word);
        // The expected count comes from expectedSearchHits for the total number of media, and the
        // detail shows the actual count against that total.
        c.expect(QStringLiteral("titles with \"%1\" = 1 %").arg(searchWord()),
                 hits == expectedSearchHits(int(media)), QStringLiteral("%1 of %2").arg(hits).arg(media));
        // No other searched field may contain the word, so the title matches above are the only
        // hits. The author name is built as LAST,FIRST with coalesce, so a missing part does not
        // make the whole string null. The left joins keep media that have no author or publisher.
        c.expectNone(
            QStringLiteral("no other searched field contains \"%1\"").arg(searchWord()),
            QStringLiteral("select count(*) from BOOKS B left join AUTHORS A on A.ID = B.AUTHORID "
                           "left join PUBLISHERS P on P.ID = B.PUBLISHERID where "
                           "upper(B.SUBTITLE) like :P or upper(B.SUBTITLE2) like :P or "
                           "upper(B.KEYWORDS) like :P or upper(B.SUBJECT) like :P or "
                           "upper(B.RLABEL) like :P or upper(B.INVENTORYNO) like :P or "
                           "upper(B.FREETEXT1) like :P or upper(B.FREETEXT2) like :P or "
                           "upper(B.FREETEXT3) like :P or upper(B.FREETEXT4) like :P or "
                           "upper(B.FREETEXT5) like :P or "
                           "upper(coalesce(A.LASTNAME, '') || ',' || coalesce(A.FIRSTNAME, '')) like :P or "
                           "upper(P.NAME) like :P"),
            word);
    } catch (const DbError& e) {
        c.expect(QStringLiteral("library readable"), false, e.message());
    }
    return c.ok();
}

// Only the database path is set on the parameters. If the file cannot be opened, the function
// prints the error and returns false without running any check.
bool verifyLibrary(const QString& file)
{
    Connection conn;
    ConnectParams params;
    params.database = file;
    try {
        conn.open(params);
    } catch (const DbError& e) {
        out() << QStringLiteral("verify: cannot open %1: %2").arg(file, e.message()) << Qt::endl;
        return false;
    }
    out() << QStringLiteral("verify: %1").arg(file) << Qt::endl;
    bool ok = verifyLibrary(conn);
    // The connection is closed before forcedWrites reads the file. The new Checks only prints
    // results and runs no queries on the closed connection.
    conn.close();
    Checks c(conn);
    try {
        // The timer was restarted in the constructor, so the time shown covers only reading the
        // header.
        c.expect(QStringLiteral("forced writes on, as in a library's database"), forcedWrites(file));
    } catch (const std::exception& e) {
        c.expect(QStringLiteral("forced writes on, as in a library's database"), false,
                 QString::fromUtf8(e.what()));
    }
    // The result is true only when both the database checks and the forced-writes check passed.
    ok = ok && c.ok();
    out() << QStringLiteral("verify: %1")
                 .arg(ok ? QStringLiteral("all checks passed") : QStringLiteral("FAILED"))
          << Qt::endl;
    return ok;
}

} // namespace Bench
