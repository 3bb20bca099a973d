// The loan operations shared by the readers window, the lending window and
// its protocol list: extending a loan and returning a medium, without windows.
#include "circulation/loans.h"
#include "platform/Connection.h"
#include "support/SeedRows.h"
#include "support/TestDatabase.h"

#include <QtTest>

// Tests Loans::extend and Loans::returnMedium against a small seeded database, reading the
// protocol and books tables back after each call. Every test builds its own Library, so writes
// from one test never reach another. The metatype declaration lets ReturnOutcome be a data column.
Q_DECLARE_METATYPE(Loans::ReturnOutcome)

namespace {

// Anna (1) and Can (2). Loans by protocol id, dates in days from today:
//   1  book 1  Anna  due +5   open
//   2  book 2  Anna  due -3   open (overdue)
//   3  book 3  Can   due -10  returned -12
// Book 4 is on the shelf with a stray open protocol row (5) of an
// interrupted booking; book 5 is lent to Can without any protocol row.
void seedLibrary(Connection& c)
{
    c.execute("insert into readers (ID, LASTNAME, FIRSTNAME, ACTIVE) values (1, 'Müller', 'Anna', 1)");
    c.execute("insert into readers (ID, LASTNAME, FIRSTNAME, ACTIVE) values (2, 'Özdemir', 'Can', 1)");
    const QDate today = QDate::currentDate();
    // Dates are offsets from today, so the due, overdue and returned states hold on whatever day
    // the tests run.
    auto day = [&today](int offset) { return QVariant(today.addDays(offset)); };
    // A null QVariant is stored as SQL NULL, for a medium on the shelf or a loan not yet returned.
    const QVariant none;
    SeedRows{"books",
             {"ID", "TITLE", "MEDIATYPE", "READERID", "DATE_OUT", "DATE_BACK"},
             {
                 {1, "Testbuch", 1, 1, day(-20), day(5)},
                 {2, "Testbuch", 1, 1, day(-20), day(-3)},
                 {3, "Testbuch", 1, none, none, none},
                 {4, "Testbuch", 1, none, none, none},
                 {5, "Testbuch", 1, 2, day(-20), day(7)},
             }}
        .insertInto(c);
    // status 1: open, 2: returned
    SeedRows{"protocol",
             {"ID", "BOOKID", "READERID", "DATE_OUT", "DATE_BACK_EXPECTED", "DATE_BACK", "STATUS"},
             {
                 {1, 1, 1, day(-20), day(5), none, 1},
                 {2, 2, 1, day(-20), day(-3), none, 1},
                 {3, 3, 2, day(-20), day(-10), day(-12), 2},
                 {5, 4, 1, day(-20), day(2), none, 1},
             }}
        .insertInto(c);
    // The generator is moved past the seeded protocol ids, so a value drawn from it cannot collide
    // with them.
    c.setGenerator("PROTOCOL_GEN", 100);
}

struct Library
{
    // env is declared before db, so the environment is built before the database and destroyed
    // after it.
    TestEnvironment env;
    TestDatabase db;
    Library() { seedLibrary(db.conn()); }
    Connection& conn() { return db.conn(); }
    QVariant scalar(const QString& sql, const SqlParams& p = {}) { return conn().scalar(sql, p); }
    QDate dueOf(int protocolId)
    {
        return scalar("select DATE_BACK_EXPECTED from protocol where ID = :ID", {{"ID", protocolId}})
            .toDate();
    }
    QDate mediumDue(int bookId)
    {
        return scalar("select DATE_BACK from books where ID = :ID", {{"ID", bookId}}).toDate();
    }
    // Returns the raw value, so a NULL reader (medium on the shelf) can be checked as such.
    QVariant readerOf(int bookId)
    {
        return scalar("select READERID from books where ID = :ID", {{"ID", bookId}});
    }
    int openLoans(int bookId)
    {
        // A loan counts as open when it has no return date; STATUS is not looked at.
        return scalar("select count(*) from protocol where BOOKID = :ID and DATE_BACK is null",
                      {{"ID", bookId}})
            .toInt();
    }
};

} // namespace

class TestLoans : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void extend_data();
    void extend();
    void extendTouchesOnlyThatLoan();
    void returnMedium_data();
    void returnMedium();
};

void TestLoans::extend_data()
{
    QTest::addColumn<int>("protocolId");
    QTest::addColumn<int>("bookId");
    // Days from today the new due date counts from; -1000: the date stays.
    QTest::addColumn<int>("countsFrom");
    // Loan 1 is due in 5 days, so it is extended from its due date: with 14 extension days the new
    // date is today + 19. Overdue loan 2 counts from today, and returned loan 3 keeps its date.
    QTest::newRow("not yet due: from the due date") << 1 << 1 << 5;
    QTest::newRow("overdue: from today") << 2 << 2 << 0;
    QTest::newRow("returned: stays") << 3 << 3 << -1000;
}

void TestLoans::extend()
{
    QFETCH(int, protocolId);
    QFETCH(int, bookId);
    QFETCH(int, countsFrom);
    Library lib;
    const QDate today = QDate::currentDate();
    const QDate before = lib.dueOf(protocolId);
    // The length comes from the database's own function, so the test follows whatever rule it
    // applies. It must be positive, or an extension could not be told apart from no change.
    const int days = lib.scalar("select F_EXTENSION_DAYS(:B) from rdb$database", {{"B", bookId}}).toInt();
    QVERIFY(days > 0);

    Loans::extend(lib.conn(), protocolId);

    const QDate expected = countsFrom == -1000 ? before : today.addDays(countsFrom + days);
    QCOMPARE(lib.dueOf(protocolId), expected);
    // The medium's own due date follows while it is out on that loan.
    if (countsFrom != -1000)
        QCOMPARE(lib.mediumDue(bookId), expected);
    else
        QVERIFY(lib.mediumDue(bookId).isNull());
}

void TestLoans::extendTouchesOnlyThatLoan()
{
    Library lib;
    const QDate other = lib.dueOf(2);
    const QDate otherMedium = lib.mediumDue(2);
    Loans::extend(lib.conn(), 1);
    // Loan 1 was due in 5 days, so any positive extension moves it past that.
    QVERIFY(lib.dueOf(1) > QDate::currentDate().addDays(5));
    // Loan 2 belongs to the same reader, so the update must be keyed by the loan and not by the
    // reader.
    QCOMPARE(lib.dueOf(2), other);
    QCOMPARE(lib.mediumDue(2), otherMedium);
    // A loan that does not exist changes nothing and is no error.
    const QDate first = lib.dueOf(1);
    Loans::extend(lib.conn(), 999);
    QCOMPARE(lib.dueOf(1), first);
    QCOMPARE(lib.dueOf(2), other);
}

void TestLoans::returnMedium_data()
{
    QTest::addColumn<int>("bookId");
    // shownReader is the reader the window shows as holding the medium; 0 shows it as on the
    // shelf.
    QTest::addColumn<int>("shownReader");
    QTest::addColumn<Loans::ReturnOutcome>("outcome");
    QTest::addColumn<QVariant>("readerAfter");
    QTest::addColumn<int>("openLoansAfter");
    QTest::addColumn<bool>("busyAround");
    using O = Loans::ReturnOutcome;
    // A return is booked only when the shown reader is the actual one. Each mismatch gives
    // ChangedElsewhere and leaves the reader and the open loan in place.
    QTest::newRow("lent and shown so") << 1 << 1 << O::Booked << QVariant() << 0 << true;
    QTest::newRow("lent, shown on the shelf") << 1 << 0 << O::ChangedElsewhere << QVariant(1) << 1 << false;
    QTest::newRow("lent to another than shown") << 1 << 2 << O::ChangedElsewhere << QVariant(1) << 1 << true;
    // Book 4 is on the shelf but has the stray open row 5. The return closes that row (0 open
    // loans afterwards) and still reports NotLent.
    QTest::newRow("on the shelf: stray rows go") << 4 << 0 << O::NotLent << QVariant() << 0 << false;
    QTest::newRow("on the shelf, nothing open") << 3 << 0 << O::NotLent << QVariant() << 0 << false;
    // Book 5 is lent with no open protocol row. The reader is cleared all the same, and the
    // outcome is NoOpenLoan.
    QTest::newRow("lent without an open loan") << 5 << 2 << O::NoOpenLoan << QVariant() << 0 << true;
}

void TestLoans::returnMedium()
{
    QFETCH(int, bookId);
    QFETCH(int, shownReader);
    QFETCH(Loans::ReturnOutcome, outcome);
    QFETCH(QVariant, readerAfter);
    QFETCH(int, openLoansAfter);
    QFETCH(bool, busyAround);
    Library lib;
    QList<bool> busy;
    // The callback appends each flag it is given, so both the number of calls and their order can
    // be compared.
    const Loans::Return r =
        Loans::returnMedium(lib.conn(), bookId, shownReader, 0, 1, [&](bool running) { busy << running; });

    QCOMPARE(r.outcome, outcome);
    // Nullness is compared first and the ids as ints, since the column's QVariant type need not
    // match the table's QVariant(1).
    QCOMPARE(lib.readerOf(bookId).isNull(), readerAfter.isNull());
    if (!readerAfter.isNull()) QCOMPARE(lib.readerOf(bookId).toInt(), readerAfter.toInt());
    QCOMPARE(lib.openLoans(bookId), openLoansAfter);
    // Only the booking proper is announced, and always ended.
    const QList<bool> expectedBusy = busyAround ? QList<bool>{true, false} : QList<bool>{};
    QCOMPARE(busy, expectedBusy);
    switch (outcome) {
    case Loans::ReturnOutcome::Booked:
        // A booked return records the shown reader, a non-negative status and today's date on the
        // closed protocol row.
        QCOMPARE(r.booking.readerId, shownReader);
        QVERIFY(r.booking.status >= 0);
        QCOMPARE(lib.scalar("select count(*) from protocol where ID = :ID and DATE_BACK = current_date",
                            {{"ID", r.booking.protocolId}})
                     .toInt(),
                 1);
        break;
    case Loans::ReturnOutcome::NoOpenLoan:
        // With no open loan, the booking reports a negative status.
        QVERIFY(r.booking.status < 0);
        break;
    case Loans::ReturnOutcome::ChangedElsewhere:
    case Loans::ReturnOutcome::NotLent:
        // No loan was touched, so no protocol id is reported.
        QCOMPARE(r.booking.protocolId, 0);
        break;
    }
}

QTEST_GUILESS_MAIN(TestLoans)
#include "tst_loans.moc"
