/*
 * Drives the database's stored procedures through the Library fixture and checks both their output
 * parameters and the rows they leave behind. Nearly every test builds a fresh TestDatabase, seeds
 * it with the fixture's helpers, calls one procedure and compares against dates derived from the
 * server's today. Data-driven tests pair a _data slot listing the cases with a slot that fetches
 * one case per run. Only the concurrency test opens further connections, from two threads, on an
 * embedded file or on a test server.
 */
#include "db/LibraryFixture.h"
#include "platform/Connection.h"
#include "support/TestDatabase.h"

#include <QTest>

#include <atomic>
#include <barrier>
#include <thread>

// The stored procedures the program relies on: lending and return, due
// dates, extensions, labels, class sets, the school-year change, the
// reconciliation of protocol and media, find-or-insert and cover pictures.
class TestProcedures : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void lendingWritesTheLoanAndMarksTheMedium()
    {
        TestDatabase db;
        Library lib(db.conn());
        // book() files every medium under media type 1 by default, so this period governs the loan
        // below: the due date is expected at today + 21.
        lib.update(QStringLiteral("mediatypes"), 1, {{"MAXPERIOD", 21}});
        const int reader = lib.reader();
        const int book = lib.book();
        const QDate today = lib.today();

        // User 7 is passed explicitly so CREATEUSER can be checked against it.
        const QVariantMap r = lib.lend(book, reader, 7);
        QCOMPARE(r.value("R_STATUS").toInt(), 0);
        QCOMPARE(r.value("R_READERID").toInt(), reader);

        // The fresh database has no protocol rows, so one row means the loan wrote exactly one;
        // STATUS is 1 here and becomes 2 after a return in the return test, and DATE_BACK stays
        // null while the loan is open.
        const ResultSet p = db.conn().select(QStringLiteral("select * from protocol"));
        QCOMPARE(p.size(), 1);
        QCOMPARE(p.value(0, "ID").toInt(), r.value("R_PROTOCOLID").toInt());
        QCOMPARE(p.value(0, "BOOKID").toInt(), book);
        QCOMPARE(p.value(0, "READERID").toInt(), reader);
        QCOMPARE(p.value(0, "STATUS").toInt(), 1);
        QCOMPARE(p.value(0, "DATE_OUT").toDate(), today);
        QCOMPARE(p.value(0, "DATE_BACK_EXPECTED").toDate(), today.addDays(21));
        QVERIFY(p.value(0, "DATE_BACK").isNull());
        QCOMPARE(p.value(0, "CREATEUSER").toInt(), 7);

        // The books row mirrors the open loan: its DATE_BACK holds the expected due date, not a
        // return date.
        const ResultSet b = db.conn().select(
            QStringLiteral("select readerid, date_out, date_back from books where id = :ID"), {{"ID", book}});
        QCOMPARE(b.value(0, "READERID").toInt(), reader);
        QCOMPARE(b.value(0, "DATE_OUT").toDate(), today);
        QCOMPARE(b.value(0, "DATE_BACK").toDate(), today.addDays(21));
    }

    // Each case: the medium's kind and the reader's grade; the due date as
    // days from today, or as years after the school-book return date.
    void dueDate_data()
    {
        // maxPeriod is a QVariant so a case can pass a null period; the other columns go into the
        // book's school-book columns, the reader's grade and the settings' return date.
        QTest::addColumn<QVariant>("maxPeriod");
        QTest::addColumn<int>("schoolbook");
        QTest::addColumn<int>("useClass");
        QTest::addColumn<int>("classTo");
        QTest::addColumn<int>("grade");
        QTest::addColumn<bool>("returnDateSet");
        QTest::addColumn<int>("expectDays");  // -1: not by days
        QTest::addColumn<int>("expectYears"); // years after the return date, -1: not by it

        QTest::newRow("loan period of the media type")
            << QVariant(21) << 0 << 0 << 0 << 5 << true << 21 << -1;
        QTest::newRow("period 0 lends for 14 days") << QVariant(0) << 0 << 0 << 0 << 5 << true << 14 << -1;
        QTest::newRow("negative period lends for 14 days")
            << QVariant(-3) << 0 << 0 << 0 << 5 << true << 14 << -1;
        QTest::newRow("no period lends for 14 days") << QVariant() << 0 << 0 << 0 << 5 << true << 14 << -1;
        QTest::newRow("school book for the school year")
            << QVariant(21) << 1 << 0 << 0 << 5 << true << -1 << 0;
        // Worked case: reader in grade 5, range up to grade 7, so the book stays two more school
        // years: returnDate.addYears(2); in grade 7 the difference is 0.
        QTest::newRow("school book until the reader finishes grade 7")
            << QVariant(21) << 1 << 1 << 7 << 5 << true << -1 << 2;
        QTest::newRow("school book in its last grade") << QVariant(21) << 1 << 1 << 7 << 7 << true << -1 << 0;
        QTest::newRow("school book, reader above the range: never earlier")
            << QVariant(21) << 1 << 1 << 7 << 9 << true << -1 << 0;
        QTest::newRow("school book, reader without grade")
            << QVariant(21) << 1 << 1 << 7 << 0 << true << -1 << 0;
        QTest::newRow("school book, range without upper grade")
            << QVariant(21) << 1 << 1 << 0 << 5 << true << -1 << 0;
        // Without a school-book return date even a school book falls back to the media type's 21
        // days.
        QTest::newRow("school book while no return date is set")
            << QVariant(21) << 1 << 1 << 7 << 5 << false << 21 << -1;
    }

    // P_GETBACKDATE and the loan itself give the same date.
    void dueDate()
    {
        QFETCH(QVariant, maxPeriod);
        QFETCH(int, schoolbook);
        QFETCH(int, useClass);
        QFETCH(int, classTo);
        QFETCH(int, grade);
        QFETCH(bool, returnDateSet);
        QFETCH(int, expectDays);
        QFETCH(int, expectYears);

        TestDatabase db;
        Library lib(db.conn());
        const QDate today = lib.today();
        // Placed 100 days ahead so that a date taken from the return date can never equal one of
        // the day-based dates (14 or 21 days).
        const QDate returnDate = today.addDays(100);
        lib.update(QStringLiteral("mediatypes"), 1, {{"MAXPERIOD", maxPeriod}});
        lib.setSettings({{"SCHOOLBOOKRETURNDATE", returnDateSet ? QVariant(returnDate) : QVariant()}});
        const int reader = lib.reader(grade);
        // The range starts at grade 1 whenever it is used, so only its upper end varies between
        // cases.
        const int book = lib.book({{"ISSCHOOLBOOK", schoolbook},
                                   {"SB_USECLASS", useClass},
                                   {"SB_CLASS_FROM", useClass ? 1 : 0},
                                   {"SB_CLASS_TO", classTo}});
        // Exactly one of the two expectations is set per case; e.g. expectDays 14 gives today +
        // 14, expectYears 2 gives returnDate + 2 years.
        const QDate expected = expectDays >= 0 ? today.addDays(expectDays) : returnDate.addYears(expectYears);

        // Asked while the medium is still free, then compared with what the loan itself writes
        // into protocol and books, so both paths must agree.
        QCOMPARE(lib.backDate(book, reader), expected);
        const QVariantMap r = lib.lend(book, reader);
        QCOMPARE(r.value("R_STATUS").toInt(), 0);
        QCOMPARE(db.conn()
                     .scalar(QStringLiteral("select date_back_expected from protocol where id = :ID"),
                             {{"ID", r.value("R_PROTOCOLID")}})
                     .toDate(),
                 expected);
        QCOMPARE(db.conn()
                     .scalar(QStringLiteral("select date_back from books where id = :ID"), {{"ID", book}})
                     .toDate(),
                 expected);
    }

    // Due date of the open loan relative to today, the media type's periods,
    // the date given to the procedure; the new due date relative to today.
    void extension_data()
    {
        // All offsets count days from the server's today; for example a loan due in 5 days with a
        // 10-day extension period is expected at today + 15, an overdue one at today + 10.
        QTest::addColumn<int>("dueOffset");
        QTest::addColumn<int>("extendPeriod");
        QTest::addColumn<int>("maxPeriod");
        QTest::addColumn<int>("givenOffset"); // 0: no date given
        QTest::addColumn<int>("expectOffset");

        QTest::newRow("not yet due: from the due date") << 5 << 10 << 28 << 0 << 15;
        QTest::newRow("overdue: from today") << -10 << 10 << 28 << 0 << 10;
        // With no extension period the loan period applies from the due date: 3 + 28 = 31; with
        // neither period, 3 + 14 = 17.
        QTest::newRow("no extension period: the loan period") << 3 << 0 << 28 << 0 << 31;
        QTest::newRow("neither period: 14 days") << 3 << 0 << 0 << 0 << 17;
        QTest::newRow("a given date wins") << 5 << 10 << 28 << 40 << 40;
    }

    void extension()
    {
        QFETCH(int, dueOffset);
        QFETCH(int, extendPeriod);
        QFETCH(int, maxPeriod);
        QFETCH(int, givenOffset);
        QFETCH(int, expectOffset);

        TestDatabase db;
        Library lib(db.conn());
        const QDate today = lib.today();
        lib.update(QStringLiteral("mediatypes"), 1,
                   {{"MAXPERIOD", maxPeriod}, {"EXTENDPERIOD", extendPeriod}});
        const int reader = lib.reader();
        const int book = lib.book();
        const int loan = lib.lend(book, reader).value("R_PROTOCOLID").toInt();
        // Only the protocol row is moved to the case's due date; the expectations follow that
        // date, so the extension must read it from the loan.
        lib.update(QStringLiteral("protocol"), loan, {{"DATE_BACK_EXPECTED", today.addDays(dueOffset)}});

        // P_GETBACKDATE takes no date argument, so it is compared only when no date is given to
        // the extension.
        if (givenOffset == 0) QCOMPARE(lib.backDate(book, reader, 1), today.addDays(expectOffset));
        // A givenOffset of 0 passes a null P_DATE, leaving the procedure to compute the date
        // itself.
        const QVariantMap r = db.conn().callProcedure(
            QStringLiteral("P_EXTENDPERIOD"),
            {{"P_PROTOCOLID", loan},
             {"P_DATE", givenOffset ? QVariant(today.addDays(givenOffset)) : QVariant()}});
        // Both the loan's due date and the medium's DATE_BACK must carry the new date, as after a
        // loan.
        QCOMPARE(r.value("P_BOOKID").toInt(), book);
        QCOMPARE(r.value("P_NEWDATE").toDate(), today.addDays(expectOffset));
        QCOMPARE(db.conn()
                     .scalar(QStringLiteral("select date_back_expected from protocol where id = :ID"),
                             {{"ID", loan}})
                     .toDate(),
                 today.addDays(expectOffset));
        QCOMPARE(db.conn()
                     .scalar(QStringLiteral("select date_back from books where id = :ID"), {{"ID", book}})
                     .toDate(),
                 today.addDays(expectOffset));
    }

    void extendingAReturnedLoanChangesNothing()
    {
        TestDatabase db;
        Library lib(db.conn());
        const int book = lib.book();
        const int loan = lib.lend(book, lib.reader()).value("R_PROTOCOLID").toInt();
        // The loan is closed before the extension, so the extension finds no open loan.
        lib.giveBack(book);
        const QDate before =
            db.conn()
                .scalar(QStringLiteral("select date_back_expected from protocol where id = :ID"),
                        {{"ID", loan}})
                .toDate();
        // Called with the protocol id only.
        db.conn().callProcedure(QStringLiteral("P_EXTENDPERIOD"), {{"P_PROTOCOLID", loan}});
        QCOMPARE(db.conn()
                     .scalar(QStringLiteral("select date_back_expected from protocol where id = :ID"),
                             {{"ID", loan}})
                     .toDate(),
                 before);
        // The extension must not mark the returned medium as lent again.
        QVERIFY(db.conn()
                    .scalar(QStringLiteral("select readerid from books where id = :ID"), {{"ID", book}})
                    .isNull());
    }

    // Reminder stages from week 1, 2 and 5 after the due date.
    void returnReportsOverdueDaysAndFee_data()
    {
        // With reminder stages at weeks 1, 2 and 5, 6 days late costs nothing, 7 days gives fee 1,
        // 34 days is still fee 2, and 35 days (five weeks) reaches fee 3.
        QTest::addColumn<int>("daysLate"); // negative: returned early
        QTest::addColumn<int>("expectDays");
        QTest::addColumn<double>("expectFee");

        QTest::newRow("early") << -4 << 0 << 0.0;
        QTest::newRow("on the due date") << 0 << 0 << 0.0;
        QTest::newRow("late, no stage yet") << 6 << 6 << 0.0;
        QTest::newRow("stage 1 begins") << 7 << 7 << 1.1;
        QTest::newRow("stage 2 begins") << 14 << 14 << 2.5;
        QTest::newRow("still stage 2") << 34 << 34 << 2.5;
        QTest::newRow("stage 3") << 35 << 35 << 4.0;
        QTest::newRow("long past stage 3") << 200 << 200 << 4.0;
    }

    void returnReportsOverdueDaysAndFee()
    {
        QFETCH(int, daysLate);
        QFETCH(int, expectDays);
        QFETCH(double, expectFee);

        TestDatabase db;
        Library lib(db.conn());
        const QDate today = lib.today();
        // Reminder settings are counted in weeks, so stages begin at days 7, 14 and 35.
        lib.setSettings({{"REMINDER1", 1}, {"REMINDER2", 2}, {"REMINDER3", 5}});
        // Fees per stage for media type 1: 1.10, 2.50 and 4.00.
        lib.update(QStringLiteral("mediatypes"), 1,
                   {{"FEE1", QVariant::fromValue(Money::fromCents(110))},
                    {"FEE2", QVariant::fromValue(Money::fromCents(250))},
                    {"FEE3", QVariant::fromValue(Money::fromCents(400))}});
        const int reader = lib.reader();
        const int book = lib.book();
        const int loan = lib.lend(book, reader).value("R_PROTOCOLID").toInt();
        // The due date is set daysLate days back, so returning today is that late; daysLate −4
        // puts the due date 4 days ahead.
        lib.update(QStringLiteral("protocol"), loan, {{"DATE_BACK_EXPECTED", today.addDays(-daysLate)}});

        // User 9 differs from the lending user 7, so UPDATEUSER shows who booked the return.
        const QVariantMap r = lib.giveBack(book, 9);
        QCOMPARE(r.value("R_STATUS").toInt(), 0);
        QCOMPARE(r.value("R_PROTOCOLID").toInt(), loan);
        QCOMPARE(r.value("R_READERID").toInt(), reader);
        QCOMPARE(r.value("R_DAYS").toInt(), expectDays);
        // Fees are compared as rounded cents so floating-point noise in R_FEE cannot fail the
        // test.
        QCOMPARE(qRound(r.value("R_FEE").toDouble() * 100), qRound(expectFee * 100));

        const ResultSet p = db.conn().select(QStringLiteral("select * from protocol"));
        QCOMPARE(p.size(), 1); // a return adds no row
        QCOMPARE(p.value(0, "STATUS").toInt(), 2);
        QCOMPARE(p.value(0, "DATE_BACK").toDate(), today);
        QCOMPARE(p.value(0, "UPDATEUSER").toInt(), 9);
        const ResultSet b = db.conn().select(
            QStringLiteral("select readerid, date_out, date_back from books where id = :ID"), {{"ID", book}});
        QVERIFY(b.value(0, "READERID").isNull());
        QVERIFY(b.value(0, "DATE_OUT").isNull());
        QVERIFY(b.value(0, "DATE_BACK").isNull());
    }

    void returnWithoutOpenLoanIsNegativeButFreesTheMedium()
    {
        TestDatabase db;
        Library lib(db.conn());
        const int reader = lib.reader();
        const QDate today = lib.today();
        // The medium is marked as lent in books alone, with no protocol row behind it.
        const int book =
            lib.book({{"READERID", reader}, {"DATE_OUT", today}, {"DATE_BACK", today.addDays(3)}});

        const QVariantMap r = lib.giveBack(book);
        // The return reports a negative status yet still names the reader and clears the medium,
        // writing no protocol row.
        QVERIFY(r.value("R_STATUS").toInt() < 0);
        QCOMPARE(r.value("R_READERID").toInt(), reader);
        QCOMPARE(lib.count(QStringLiteral("select count(*) from protocol")), 0);
        QCOMPARE(
            lib.count(QStringLiteral("select count(*) from books where id = :ID and readerid is null and "
                                     "date_out is null and date_back is null"),
                      {{"ID", book}}),
            1);
    }

    void refusedBookingsChangeNothing_data()
    {
        QTest::addColumn<QString>("ioType");
        QTest::addColumn<bool>("badBook");
        QTest::addColumn<bool>("badReader");

        QTest::newRow("lend an unknown medium") << "O" << true << false;
        QTest::newRow("lend to an unknown reader") << "O" << false << true;
        QTest::newRow("return an unknown medium") << "I" << true << false;
        QTest::newRow("unknown booking kind") << "X" << false << false;
    }

    void refusedBookingsChangeNothing()
    {
        QFETCH(QString, ioType);
        QFETCH(bool, badBook);
        QFETCH(bool, badReader);

        TestDatabase db;
        Library lib(db.conn());
        const int reader = lib.reader();
        const int book = lib.book();
        // Ids 100 above the only seeded reader and medium exist nowhere in the fresh database; "X"
        // is no booking kind.
        const QVariantMap r = db.conn().callProcedure(QStringLiteral("P_PROTOCOL"),
                                                      {{"P_IOTYPE", ioType},
                                                       {"P_READERID", badReader ? reader + 100 : reader},
                                                       {"P_BOOKID", badBook ? book + 100 : book},
                                                       {"P_USERID", 0},
                                                       {"P_MANDANT", 1}});
        // A refusal shows as a negative status, not an exception, and neither a protocol row nor a
        // lent medium is left.
        QVERIFY(r.value("R_STATUS").toInt() < 0);
        QCOMPARE(lib.count(QStringLiteral("select count(*) from protocol")), 0);
        QCOMPARE(lib.count(QStringLiteral("select count(*) from books where readerid is not null")), 0);
    }

    // The lending window books the return to the old reader first; a loan
    // that arrives without that return closes the old loan itself, so a
    // medium never has two open loans.
    void lendingAMediumStillLentToSomeoneElse_data()
    {
        QTest::addColumn<bool>("returnFirst");
        QTest::newRow("return, then loan") << true;
        QTest::newRow("loan only") << false;
    }

    void lendingAMediumStillLentToSomeoneElse()
    {
        QFETCH(bool, returnFirst);

        TestDatabase db;
        Library lib(db.conn());
        const QDate today = lib.today();
        const int first = lib.reader(0, QStringLiteral("Erster"));
        const int second = lib.reader(0, QStringLiteral("Zweiter"));
        const int book = lib.book();
        const int oldLoan = lib.lend(book, first).value("R_PROTOCOLID").toInt();
        // When the return is booked first, it must name the first reader as the one giving back.
        if (returnFirst) QCOMPARE(lib.giveBack(book).value("R_READERID").toInt(), first);

        const QVariantMap r = lib.lend(book, second);
        QVERIFY(r.value("R_STATUS").toInt() >= 0);
        QVERIFY(r.value("R_PROTOCOLID").toInt() != oldLoan);

        const ResultSet old =
            db.conn().select(QStringLiteral("select * from protocol where id = :ID"), {{"ID", oldLoan}});
        // In both cases the old loan ends closed today with status 2, and the medium has exactly
        // one open loan, that of the second reader.
        QCOMPARE(old.value(0, "STATUS").toInt(), 2);
        QCOMPARE(old.value(0, "DATE_BACK").toDate(), today);
        QCOMPARE(
            lib.count(QStringLiteral("select count(*) from protocol where bookid = :B and date_back is null"),
                      {{"B", book}}),
            1);
        // count() serves here to read the reader id of one row.
        QCOMPARE(lib.count(QStringLiteral("select readerid from protocol where id = :ID"),
                           {{"ID", r.value("R_PROTOCOLID")}}),
                 second);
        QCOMPARE(lib.count(QStringLiteral("select readerid from books where id = :ID"), {{"ID", book}}),
                 second);
    }

    // Two connections lend the same media at the same moment, each retrying
    // once when it waited for the other (as the program does; the waits here
    // are far below the lock time-out): never two open
    // loans of one medium, and the medium names the reader of its open loan.
    void simultaneousLoansOfOneMedium_data()
    {
        QTest::addColumn<bool>("server");
        QTest::newRow("embedded") << false;
        QTest::newRow("server") << true;
    }

    void simultaneousLoansOfOneMedium()
    {
        QFETCH(bool, server);
        if (server && !TestServer::available()) QSKIP("no Firebird test server (TAMLO_TEST_FB_PORT)");
        // Owns the embedded database file for the whole test; its own connection is closed and the
        // connections opened below use the copied params.
        std::unique_ptr<TestDatabase> local;
        ConnectParams p;
        if (server) {
            p = TestServer::freshDatabase(QStringLiteral("tst_procedures_race"));
        } else {
            local = std::make_unique<TestDatabase>();
            p = local->params();
            local->conn().close();
        }
        // Set before the desks copy p, so every connection opened below carries it.
        p.lockTimeout = 10;
        Connection conn;
        conn.open(p);
        Library lib(conn);
        const int readers[2] = {lib.reader(0, QStringLiteral("Erster")),
                                lib.reader(0, QStringLiteral("Zweiter"))};
        QVector<int> media;
        // 150 media, each lent by both desks, to give many chances of a collision.
        for (int i = 0; i < 150; ++i)
            media << lib.book();

        // Both threads meet at the barrier before each medium, so the two loans of one medium
        // start together; both loop over the same list, so the arrivals match.
        std::barrier<> sync(2);
        std::atomic<int> errors{0};
        // Each desk opens its own connection; the main connection only seeds and checks.
        auto desk = [&](int readerId) {
            Connection c;
            c.open(p);
            for (const int bookId : media) {
                sync.arrive_and_wait();
                // A lock conflict on the first attempt is retried once; a second failure or any
                // other database error counts as an error and moves on to the next medium.
                for (int attempt = 0; attempt < 2; ++attempt) {
                    try {
                        Transaction tx = c.beginTransaction();
                        tx.callProcedure(QStringLiteral("P_PROTOCOL"), {{"P_IOTYPE", QStringLiteral("O")},
                                                                        {"P_READERID", readerId},
                                                                        {"P_BOOKID", bookId},
                                                                        {"P_USERID", 0},
                                                                        {"P_MANDANT", 1}});
                        tx.commit();
                        break;
                    } catch (const DbError& e) {
                        if (attempt == 1 || !e.isLockConflict()) {
                            ++errors;
                            break;
                        }
                    }
                }
            }
        };
        // Both threads capture locals by reference, so they are joined before any check reads the
        // results.
        std::thread a(desk, readers[0]), b(desk, readers[1]);
        a.join();
        b.join();

        QCOMPARE(errors.load(), 0);
        // No medium may have two open loans.
        QCOMPARE(
            lib.count(QStringLiteral("select count(*) from (select bookid from protocol where date_back is "
                                     "null group by bookid having count(*) > 1)")),
            0);
        // "is distinct from" also catches a medium marked lent with no open loan, or an open loan
        // its medium does not show.
        QCOMPARE(lib.count(QStringLiteral("select count(*) from books b where b.readerid is distinct from "
                                          "(select p.readerid from protocol p where p.bookid = b.id and "
                                          "p.date_back is null)")),
                 0);
        // One open loan per medium in all: whichever loan came second closed the other.
        QCOMPARE(lib.count(QStringLiteral("select count(*) from protocol where date_back is null")),
                 int(media.size()));
    }

    // The first codes of an empty database and the ones past 90000.
    void barcodeLabels_data()
    {
        QTest::addColumn<int>("generator");
        QTest::addColumn<QString>("firstCode");

        QTest::newRow("first labels of a new library") << 0 << "2000001000014";
        // Counter at 41: the first label takes 42, body 200000100042, sum 2+1+4+6 = 13, check (10
        // − 13 % 10) % 10 = 7.
        QTest::newRow("counter at 41") << 41 << "2000001000427";
        QTest::newRow("counter at 95000") << 95000 << "2000001950012";
    }

    void barcodeLabels()
    {
        QFETCH(int, generator);
        QFETCH(QString, firstCode);

        TestDatabase db;
        Library lib(db.conn());
        // Seeded so that the count of 40 below shows this old entry did not survive.
        db.conn().execute(QStringLiteral("insert into printcodes (barcode, mandant) values ('old', 1)"));
        // Labels take the generator's next values, so the first code is mediaCode(generator + 1).
        db.conn().setGenerator(QStringLiteral("BARCODE_GEN"), generator);

        db.conn().callProcedure(QStringLiteral("P_CREATE_BARCODE_LABELS"),
                                {{"P_COUNT", 40}, {"P_USERID", 3}});
        const ResultSet codes =
            db.conn().select(QStringLiteral("select barcode from printcodes order by barcode"));
        QCOMPARE(codes.size(), 40); // the sheet holds the new codes only
        QCOMPARE(codes.value(0, 0).toString(), firstCode);
        for (int i = 0; i < codes.size(); ++i)
            QCOMPARE(codes.value(i, 0).toString(), Library::mediaCode(generator + 1 + i));
        // The generator is advanced by exactly the 40 labels printed.
        QCOMPARE(db.conn().generatorValue(QStringLiteral("BARCODE_GEN")), generator + 40);
    }

    void classSetWithStuckLabels()
    {
        TestDatabase db;
        Library lib(db.conn());
        // With automatic inventory numbers on, each copy is expected to get a distinct inventory
        // number.
        lib.setSettings({{"INV_AUTO", 1}});
        const int author =
            db.conn()
                .scalar(QStringLiteral("insert into authors (lastname) values ('Co') returning id"))
                .toInt();
        const int tmpl = lib.book({{"TITLE", QStringLiteral("Mathematik 5")},
                                   {"BARCODE", Library::mediaCode(10)},
                                   {"ISSCHOOLBOOK", 1},
                                   {"SB_USECLASS", 1},
                                   {"SB_CLASS_FROM", 5},
                                   {"SB_CLASS_TO", 6},
                                   {"SUBJECT", QStringLiteral("Mathematik")}});
        // The template's author link, which each copy must receive as well.
        db.conn().execute(QStringLiteral("insert into r_bo_au (masterid, slaveid) values (:M, :S)"),
                          {{"M", tmpl}, {"S", author}});
        db.conn().execute(QStringLiteral("insert into printcodes (barcode, mandant) values ('queued', 1)"));
        // Counts whether the template itself got an inventory number on insert, so the distinct
        // count below holds either way.
        const int templateInvNo =
            lib.count(QStringLiteral("select count(*) from books where inventoryno is not null"));

        const QVariantMap r =
            db.conn().callProcedure(QStringLiteral("P_CREATE_CLASS_SET"),
                                    {{"P_START", 11}, {"P_COUNT", 24}, {"P_ID", tmpl}, {"P_USER", 4}});
        // Codes run from P_START for P_COUNT copies: 11 + 24 − 1 = 34 is the last one.
        QCOMPARE(r.value("R_LASTBARCODE").toString(), Library::mediaCode(34));

        const ResultSet copies = db.conn().select(
            QStringLiteral("select * from books where id <> :ID order by barcode"), {{"ID", tmpl}});
        QCOMPARE(copies.size(), 24);
        for (int i = 0; i < copies.size(); ++i) {
            QCOMPARE(copies.value(i, "BARCODE").toString(), Library::mediaCode(11 + i));
            QCOMPARE(copies.value(i, "TITLE").toString(), QStringLiteral("Mathematik 5"));
            QCOMPARE(copies.value(i, "SB_CLASS_TO").toInt(), 6);
            QCOMPARE(copies.value(i, "SUBJECT").toString(), QStringLiteral("Mathematik"));
            QVERIFY(copies.value(i, "READERID").isNull());
            QCOMPARE(copies.value(i, "CREATEUSER").toInt(), 4);
        }
        // One link for the template plus one for each of the 24 copies.
        QCOMPARE(
            lib.count(QStringLiteral("select count(*) from r_bo_au where slaveid = :S"), {{"S", author}}),
            25);
        QCOMPARE(lib.count(QStringLiteral("select count(distinct inventoryno) from books")),
                 24 + templateInvNo);
        // stuck labels need no printing: the queue is left alone
        QCOMPARE(lib.count(QStringLiteral("select count(*) from printcodes")), 1);
        QCOMPARE(db.conn()
                     .scalar(QStringLiteral("select barcode from books where id = :ID"), {{"ID", tmpl}})
                     .toString(),
                 Library::mediaCode(10));
    }

    void classSetWithNewLabels()
    {
        TestDatabase db;
        Library lib(db.conn());
        // Without P_START the copies take codes from the generator, which follows the template's
        // code 200.
        db.conn().setGenerator(QStringLiteral("BARCODE_GEN"), 200);
        const int tmpl = lib.book({{"BARCODE", Library::mediaCode(200)}});
        db.conn().execute(QStringLiteral("insert into printcodes (barcode, mandant) values ('old', 1)"));

        const QVariantMap r = db.conn().callProcedure(QStringLiteral("P_CREATE_CLASS_SET"),
                                                      {{"P_COUNT", 3}, {"P_ID", tmpl}, {"P_USER", 1}});
        // Three copies take 201 to 203, and those codes alone are queued for printing, replacing
        // the 'old' entry.
        QCOMPARE(r.value("R_LASTBARCODE").toString(), Library::mediaCode(203));
        const ResultSet codes =
            db.conn().select(QStringLiteral("select barcode from printcodes order by barcode"));
        QCOMPARE(codes.size(), 3);
        for (int i = 0; i < 3; ++i) {
            QCOMPARE(codes.value(i, 0).toString(), Library::mediaCode(201 + i));
            QCOMPARE(lib.count(QStringLiteral("select count(*) from books where barcode = :B"),
                               {{"B", codes.value(i, 0)}}),
                     1);
        }
        QCOMPARE(
            db.conn().scalar(QStringLiteral("select min(barcode) as barcode from printcodes")).toString(),
            Library::mediaCode(201));
        // The generator stands on the last code used.
        QCOMPARE(db.conn().generatorValue(QStringLiteral("BARCODE_GEN")), 203);
    }

    void classSetOfOneCopiesNothing()
    {
        TestDatabase db;
        Library lib(db.conn());
        const int tmpl = lib.book({{"BARCODE", Library::mediaCode(7)}});
        const QVariantMap r =
            db.conn().callProcedure(QStringLiteral("P_CREATE_CLASS_SET"),
                                    {{"P_START", 8}, {"P_COUNT", 0}, {"P_ID", tmpl}, {"P_USER", 1}});
        // With a count of 0 no copy is made and the last code reported is the template's own.
        QCOMPARE(r.value("R_LASTBARCODE").toString(), Library::mediaCode(7));
        QCOMPARE(lib.count(QStringLiteral("select count(*) from books")), 1);
    }

    void classChange()
    {
        TestDatabase db;
        Library lib(db.conn());
        // The highest class is 10, so the reader in class 10 leaves after the change.
        lib.setSettings({{"MAXCLASS", 10}});
        const int pupil = lib.reader(5);
        const int leaver = lib.reader(10);
        const int teacher = lib.reader(0);
        const int former = lib.reader(11);
        // A reader already inactive, to check that the change still moves the class without
        // reactivating.
        lib.update(QStringLiteral("readers"), former, {{"ACTIVE", 0}});

        db.conn().callProcedure(QStringLiteral("P_CLASS_CHANGE"));

        auto state = [&](int id) {
            const ResultSet r = db.conn().select(
                QStringLiteral("select class, active from readers where id = :ID"), {{"ID", id}});
            return qMakePair(r.value(0, "CLASS"), r.value(0, "ACTIVE").toInt());
        };
        // Grade 5 moves to 6 and stays active; grade 10 moves to 11 and becomes inactive; a reader
        // with no class keeps a null class and stays active.
        QCOMPARE(state(pupil), qMakePair(QVariant(6), 1));
        QCOMPARE(state(leaver), qMakePair(QVariant(11), 0));
        QVERIFY(state(teacher).first.isNull());
        QCOMPARE(state(teacher).second, 1);
        // former pupils keep counting, so "class - 2 > maxclass" finds them
        QCOMPARE(state(former), qMakePair(QVariant(12), 0));
    }

    void readerStatusReconciliation()
    {
        TestDatabase db;
        Library lib(db.conn());
        const QDate today = lib.today();
        const int reader = lib.reader();
        const int other = lib.reader(0, QStringLiteral("Anders"));

        // lent by a correct booking: left alone
        const int fine = lib.book({{"BARCODE", QStringLiteral("FINE")}});
        lib.lend(fine, reader);
        // marked as lent without any open loan
        const int stray =
            lib.book({{"BARCODE", QStringLiteral("STRAY")}, {"READERID", other}, {"DATE_OUT", today}});
        // an open loan (as the CSV import writes it) the medium does not show
        const int unmarked = lib.book({{"BARCODE", QStringLiteral("UNMARKED")}});
        db.conn().execute(
            QStringLiteral("insert into protocol (bookid, readerid, date_out, date_back_expected, status) "
                           "values (:B, :R, :O, :E, 1)"),
            {{"B", unmarked}, {"R", reader}, {"O", today.addDays(-3)}, {"E", today.addDays(11)}});
        // two open loans (the booking itself never leaves that): the older one is stale
        const int twice = lib.book({{"BARCODE", QStringLiteral("TWICE")},
                                    {"READERID", reader},
                                    {"DATE_OUT", today},
                                    {"DATE_BACK", today.addDays(14)}});
        const QString openLoan = QStringLiteral("insert into protocol (bookid, readerid, date_out, "
                                                "date_back_expected, status) values (:B, :R, :O, :E, 1)");
        // The older open loan belongs to another reader; the newer one matches what books shows.
        db.conn().execute(openLoan,
                          {{"B", twice}, {"R", other}, {"O", today.addDays(-30)}, {"E", today.addDays(-16)}});
        db.conn().execute(openLoan, {{"B", twice}, {"R", reader}, {"O", today}, {"E", today.addDays(14)}});

        // A selectable procedure: one result row per text line it reports.
        const ResultSet lines = db.conn().selectProcedure(QStringLiteral("P_RESET_READER_STATUS"));
        QStringList text;
        for (int i = 0; i < lines.size(); ++i)
            text << lines.value(i, "P_RETURN_RESULT").toString();
        // One line for each broken medium, each naming its barcode; the correctly lent medium is
        // not mentioned.
        QCOMPARE(text.size(), 3);
        QVERIFY(text.filter(QStringLiteral("STRAY")).size() == 1);
        QVERIFY(text.filter(QStringLiteral("UNMARKED")).size() == 1);
        QVERIFY(text.filter(QStringLiteral("TWICE")).size() == 1);
        QVERIFY(text.filter(QStringLiteral("FINE")).isEmpty());

        QVERIFY(db.conn()
                    .scalar(QStringLiteral("select readerid from books where id = :ID"), {{"ID", stray}})
                    .isNull());
        // The unmarked medium takes reader and dates from its open loan, DATE_BACK being the
        // expected due date.
        const ResultSet u =
            db.conn().select(QStringLiteral("select * from books where id = :ID"), {{"ID", unmarked}});
        QCOMPARE(u.value(0, "READERID").toInt(), reader);
        QCOMPARE(u.value(0, "DATE_OUT").toDate(), today.addDays(-3));
        QCOMPARE(u.value(0, "DATE_BACK").toDate(), today.addDays(11));
        QCOMPARE(
            lib.count(QStringLiteral("select count(*) from protocol where bookid = :B and date_back is null"),
                      {{"B", twice}}),
            1);
        // Of the two open loans only the newer survives, and the medium keeps its reader.
        QCOMPARE(lib.count(QStringLiteral("select readerid from books where id = :ID"), {{"ID", twice}}),
                 reader);
        QCOMPARE(lib.count(QStringLiteral("select readerid from books where id = :ID"), {{"ID", fine}}),
                 reader);

        // a second run finds nothing more and says so in one line
        const ResultSet again = db.conn().selectProcedure(QStringLiteral("P_RESET_READER_STATUS"));
        QCOMPARE(again.size(), 1);
        QVERIFY(!again.value(0, 0).toString().isEmpty());
    }

    void findOrInsertFromImports_data()
    {
        QTest::addColumn<QString>("procedure");
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("fields");
        QTest::addColumn<QString>("values");
        QTest::addColumn<QString>("where");

        // Fields, values and where clause are SQL fragments handed over as text; quotes inside
        // values are doubled.
        QTest::newRow("author") << "P_FINDORINSERTAUTHOR"
                                << "authors"
                                << "LASTNAME, FIRSTNAME, Createdate, Createuser, UpdateDate, updateuser"
                                << "'O''Brien', 'Pat', '13.12.2024', -1, '13.12.2024', -1"
                                << " WHERE LASTNAME = 'O''Brien' AND FIRSTNAME = 'Pat'";
        QTest::newRow("publisher") << "P_FINDORINSERTPUBLISHER"
                                   << "publishers"
                                   << "NAME, CITY, Createdate, Createuser, UpdateDate, updateuser"
                                   << "'Bücherwurm', 'Köln', '13.12.2024', -1, '13.12.2024', -1"
                                   << " WHERE NAME = 'Bücherwurm' AND CITY = 'Köln'";
    }

    void findOrInsertFromImports()
    {
        QFETCH(QString, procedure);
        QFETCH(QString, table);
        QFETCH(QString, fields);
        QFETCH(QString, values);
        QFETCH(QString, where);

        TestDatabase db;
        Library lib(db.conn());
        const SqlParams call{{"SQL_FIELDS", fields}, {"SQL_VALUES", values}, {"SQL_WHERE", where}};
        const QVariant first = db.conn().callProcedure(procedure, call).value("SQL_RETURN");
        QVERIFY(first.toInt() > 0);
        // A second identical call finds the row instead of inserting, returning the same id.
        QCOMPARE(db.conn().callProcedure(procedure, call).value("SQL_RETURN"), first);
        QCOMPARE(lib.count(QStringLiteral("select count(*) from %1").arg(table)), 1);
        // Creator and creation date come from the values text, not from the connection.
        QCOMPARE(lib.count(QStringLiteral("select createuser from %1").arg(table)), -1);
        QCOMPARE(db.conn().scalar(QStringLiteral("select createdate from %1").arg(table)).toDate(),
                 QDate(2024, 12, 13));
    }

    void authorAndPublisherByName()
    {
        TestDatabase db;
        Library lib(db.conn());
        auto author = [&](const QString& first, const QString& last) {
            return db.conn()
                .callProcedure(
                    QStringLiteral("P_GET_AUTHOR_BY_NAME"),
                    {{"P_FIRSTNAME", first}, {"P_LASTNAME", last}, {"P_USERID", 5}, {"P_MANDANT", 1}})
                .value("R_AUTHORID");
        };
        const QVariant mueller = author(QStringLiteral("Jürgen"), QStringLiteral("Müller"));
        QVERIFY(mueller.toInt() > 0);
        // Case and surrounding spaces do not count when matching an author.
        QCOMPARE(author(QStringLiteral(" jürgen "), QStringLiteral("MÜLLER")), mueller);
        QVERIFY(author(QStringLiteral("Anna"), QStringLiteral("Müller")) != mueller);
        // Both names empty yield no id and no row.
        QVERIFY(author(QString(), QString()).isNull());
        QVERIFY(author(QString(), QStringLiteral("x").repeated(600)).toInt() > 0); // cut to the column
        // Three rows: Müller Jürgen, Müller Anna and the cut long name.
        QCOMPARE(lib.count(QStringLiteral("select count(*) from authors")), 3);
        QCOMPARE(
            lib.count(QStringLiteral("select createuser from authors where id = :ID"), {{"ID", mueller}}), 5);

        auto publisher = [&](const QString& name) {
            return db.conn()
                .callProcedure(QStringLiteral("P_GET_PUBLISHER_BY_NAME"),
                               {{"P_NAME", name}, {"P_USERID", 5}, {"P_MANDANT", 1}})
                .value("R_PUBLISHERID");
        };
        const QVariant carlsen = publisher(QStringLiteral("Carlsen"));
        QVERIFY(carlsen.toInt() > 0);
        // Publishers match ignoring case and a trailing space; an empty name yields no id.
        QCOMPARE(publisher(QStringLiteral("CARLSEN ")), carlsen);
        QVERIFY(publisher(QString()).isNull());
        QCOMPARE(lib.count(QStringLiteral("select count(*) from publishers")), 1);
    }

    void coverPictures()
    {
        TestDatabase db;
        Library lib(db.conn());
        const QString isbn = QStringLiteral("978-3-551-55167-2");
        const int a = lib.book({{"ISBN", isbn}});
        const int b = lib.book({{"ISBN", isbn}});
        const int other = lib.book({{"ISBN", QStringLiteral("978-0-00-000000-2")}});
        // Returns the image id; imageOf reads a book's imageid, 0 when it has none.
        auto store = [&](const QVariant& key, const QByteArray& bytes, const QVariant& bookId, int replace) {
            return db.conn()
                .callProcedure(QStringLiteral("P_INSERT_IMAGE"), {{"P_ISBN", key},
                                                                  {"P_IMAGE", bytes},
                                                                  {"P_BOOKID", bookId},
                                                                  {"P_EAN", QVariant()},
                                                                  {"P_REPLACEIMAGE", replace}})
                .value("R_ID")
                .toInt();
        };
        auto imageOf = [&](int book) {
            return lib.count(QStringLiteral("select imageid from books where id = :ID"), {{"ID", book}});
        };
        auto bytesOf = [&](int image) {
            return db.conn()
                .scalar(QStringLiteral("select image from images where id = :ID"), {{"ID", image}})
                .toByteArray();
        };

        // shared by ISBN: both copies show it, the other title does not
        const int shared = store(isbn, "first", a, 0);
        QVERIFY(shared > 0);
        QCOMPARE(imageOf(a), shared);
        QCOMPARE(imageOf(b), shared);
        // A different ISBN does not share the picture.
        QCOMPARE(imageOf(other), 0);

        // without replace the stored picture stays; with replace every copy shows the new one
        QCOMPARE(store(isbn, "second", b, 0), shared);
        QCOMPARE(bytesOf(shared), QByteArray("first"));
        QCOMPARE(store(isbn, "third", b, 1), shared);
        QCOMPARE(bytesOf(shared), QByteArray("third"));

        // a picture of one copy alone
        const int own = store(QVariant(), "own", b, 0);
        QVERIFY(own != shared);
        QCOMPARE(imageOf(b), own);
        QCOMPARE(imageOf(a), shared);
        // A picture stored without ISBN is keyed by the book's id written as text.
        QCOMPARE(db.conn()
                     .scalar(QStringLiteral("select isbn from images where id = :ID"), {{"ID", own}})
                     .toString(),
                 QString::number(b));

        // the compaction stores a smaller copy by ISBN alone
        QCOMPARE(store(isbn, "small", QVariant(), 0), shared);
        QCOMPARE(bytesOf(shared), QByteArray("small"));

        // removing a picture unlinks its media
        db.conn().execute(QStringLiteral("delete from images where id = :ID"), {{"ID", shared}});
        QCOMPARE(imageOf(a), 0);
    }

    void movingPicturesOfOlderDatabases()
    {
        TestDatabase db;
        Library lib(db.conn());
        const int a = lib.book({{"ISBN", QStringLiteral("111")}, {"IMAGE", QByteArray("old picture")}});
        const int b = lib.book({{"BARCODE", QStringLiteral("222")}, {"IMAGE", QByteArray("second")}});

        // Pictures held in books are moved out to images.
        db.conn().callProcedure(QStringLiteral("P_MOVE_IMAGES"));
        QCOMPARE(lib.count(QStringLiteral("select count(*) from books where image is not null")), 0);
        QCOMPARE(lib.count(QStringLiteral("select count(*) from images")), 2);
        QCOMPARE(
            db.conn()
                .scalar(QStringLiteral(
                            "select i.image from books b join images i on i.id = b.imageid where b.id = :ID"),
                        {{"ID", a}})
                .toByteArray(),
            QByteArray("old picture"));
        // A medium without ISBN keys its moved picture by its barcode.
        QCOMPARE(
            db.conn()
                .scalar(QStringLiteral(
                            "select i.isbn from books b join images i on i.id = b.imageid where b.id = :ID"),
                        {{"ID", b}})
                .toString(),
            QStringLiteral("222"));
    }

    void togglingIndices()
    {
        TestDatabase db;
        Library lib(db.conn());
        auto inactive = [&] {
            return lib.count(
                QStringLiteral("select count(*) from rdb$indices where rdb$relation_name = 'LEPION' "
                               "and rdb$index_inactive = 1"));
        };
        db.conn().callProcedure(QStringLiteral("P_TOGGLEINDICES"),
                                {{"P_TABLENAME", "LEPION"}, {"P_TYPE", "INACTIVE"}});
        // Table name and type are matched without regard to case: the second call uses lower case.
        QCOMPARE(inactive(), 2); // the key's index stays
        db.conn().execute(QStringLiteral("insert into lepion (isbn, title) values ('1', 'A')"));
        db.conn().callProcedure(QStringLiteral("P_TOGGLEINDICES"),
                                {{"P_TABLENAME", "lepion"}, {"P_TYPE", "active"}});
        QCOMPARE(inactive(), 0);
        QCOMPARE(lib.count(QStringLiteral("select count(*) from lepion where isbn = '1'")), 1);
        // A type other than active or inactive raises a database error.
        QVERIFY_THROWS_EXCEPTION(DbError,
                                 db.conn().callProcedure(QStringLiteral("P_TOGGLEINDICES"),
                                                         {{"P_TABLENAME", "LEPION"}, {"P_TYPE", "DROP"}}));
    }
};

QTEST_GUILESS_MAIN(TestProcedures)
#include "tst_procedures.moc"
