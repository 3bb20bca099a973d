/*
 * Tests how a reserved medium is handled at loan and at return, using a seeded test database. It
 * also tests the pure decision rule and the media window's reserve and remove buttons. Each
 * database test builds a TestDataModule from seed, writes the reservation columns of book 10
 * directly through reserve, then calls HandleReservation or a window handler. Three effects are
 * then checked: the stored columns via readReservation, the message boxes the module showed, and
 * the shell commands Shell recorded. Clock is reset before each test so that dates are measured
 * from Clock::today.
 */
#include "catalogue/frmMedia.h"
#include "circulation/uiReservation.h"
#include "data/dmTamlo.h"
#include "data/reservations.h"
#include "platform/Clock.h"
#include "platform/Shell.h"
#include "support/TestDataModule.h"

#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QtTest>

namespace {

// These IDs match the rows that seed inserts; kBook is the only medium, and every helper below
// addresses id 10 directly.
constexpr int kBook = 10;
constexpr int kAnna = 1;  // reserving reader with e-mail
constexpr int kBernd = 2; // without e-mail
constexpr int kClara = 3; // another reader at the desk

// Formats a date the way the module writes it into its messages and mail text: day.month.year with
// zero padding.
QString d(const QDate& date)
{
    return date.toString(QStringLiteral("dd.MM.yyyy"));
}

void seed(Connection& c)
{
    // Reader 1 has an address and a salutation, reader 2 has an empty address, and reader 3 has
    // neither column set, so each mail branch below can be reached.
    c.execute("insert into readers (ID, LASTNAME, FIRSTNAME, EMAIL, SALUTATION, ACTIVE) values "
              "(1, 'Meier', 'Anna', 'anna.meier@schule.de', 'Liebe Anna', 1)");
    c.execute("insert into readers (ID, LASTNAME, FIRSTNAME, EMAIL, SALUTATION, ACTIVE) values "
              "(2, 'Brandt', 'Bernd', '', 'Lieber Bernd', 1)");
    c.execute("insert into readers (ID, LASTNAME, FIRSTNAME, ACTIVE) values (3, 'Ott', 'Clara', 1)");
    // The ampersand in the title checks that the mailto link encodes it as %26 rather than letting
    // it end the Body parameter.
    c.execute("insert into books (ID, TITLE, BARCODE) values (10, 'Die Welle & andere', '2000001000108')");
    // The template has four %s placeholders in order (salutation, title, held-until date, library
    // name), separated by CR LF. RES_TIME 7 is how many days a returned reservation is held; mail
    // handling starts at 0 and tests raise it themselves.
    c.execute(
        "update settings set RES_TIME = 7, RES_MAILHANDLING = 0, LIBRARYNAME = 'Schulbücherei Lindenau', "
        "EMAIL = 'buecherei@schule.de', RES_MAILTEXT = :T",
        {{"T", QStringLiteral("%s,\r\n%s liegt bis %s bereit.\r\n%s")}});
}

// Keeps the raw QVariants so that isNull can tell a cleared column apart from a zero or invalid
// value.
struct Booked
{
    QVariant reader, from, until, made;
};

// Reads the four reservation columns of book 10 from the first result row; RESERVED_MAILSENT is
// what the tests call the day the reservation was made.
Booked readReservation(TestDataModule& t)
{
    const ResultSet r = t.conn().select("select RESERVED_READERID, RESERVED_FROM, RESERVED_UNTIL, "
                                        "RESERVED_MAILSENT from books where id = 10");
    return {r.value(0, "RESERVED_READERID"), r.value(0, "RESERVED_FROM"), r.value(0, "RESERVED_UNTIL"),
            r.value(0, "RESERVED_MAILSENT")};
}

// Writes all four reservation columns in one update, bypassing the data module, so each test
// starts from an exact stored state; made goes into RESERVED_MAILSENT.
void reserve(TestDataModule& t, int reader, const QDate& from, const QDate& until, const QDate& made)
{
    t.conn().execute("update books set RESERVED_READERID = :R, RESERVED_FROM = :F, RESERVED_UNTIL = :U, "
                     "RESERVED_MAILSENT = :M where id = 10",
                     {{"R", reader}, {"F", from}, {"U", until}, {"M", made}});
}

// A stand-in mail program on PATH: the route then runs (recorded by Shell).
struct FakeMailProgram
{
    // Lives as long as the object, so the script stays reachable until the destructor restores
    // PATH.
    QTemporaryDir dir;
    // Captured before the constructor body replaces PATH, so the destructor can put the caller's
    // value back.
    QByteArray oldPath = qgetenv("PATH");
    explicit FakeMailProgram(bool present)
    {
        // When present is false the directory stays empty, so PATH holds no mail program and the
        // module must take its other route.
        if (present) {
            QFile f(dir.filePath("xdg-email"));
            f.open(QIODevice::WriteOnly);
            f.write("#!/bin/sh\nexit 0\n");
            f.close();
            // Owner execute permission is needed for the script to be found and run as a program
            // on PATH.
            f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        }
        // PATH is replaced, not extended, so only this directory is searched while the object
        // lives.
        qputenv("PATH", QFile::encodeName(dir.path()));
    }
    ~FakeMailProgram() { qputenv("PATH", oldPath); }
};

} // namespace

class TestReservations : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // QtTest calls init before every test function and every data row, so a date moved by one test
    // never leaks into the next.
    void init() { Clock::reset(); }

    // OUT: who may borrow a reserved medium, and what happens to the reservation.
    void lending_data()
    {
        // A servedReader of 0 means nobody is at the desk, and the offsets are days from today.
        // allowed is HandleReservation's result, kept says whether the columns survive, and
        // refusal says whether the refusal box appears. The row "running, last day today" has
        // until equal to today and is still refused, so the end day counts as inside the
        // reservation.
        QTest::addColumn<int>("servedReader");
        QTest::addColumn<int>("reservedReader");
        QTest::addColumn<int>("fromOffset");
        QTest::addColumn<int>("untilOffset");
        QTest::addColumn<bool>("allowed");
        QTest::addColumn<bool>("kept");
        QTest::addColumn<bool>("refusal");

        QTest::newRow("running, reserving reader borrows")
            << kAnna << kAnna << -2 << 5 << true << false << false;
        QTest::newRow("running, another reader") << kClara << kAnna << -2 << 5 << false << true << true;
        QTest::newRow("running, last day today") << kClara << kAnna << -7 << 0 << false << true << true;
        QTest::newRow("running, no reader at the desk") << 0 << kAnna << 0 << 5 << false << true << true;
        // A reservation that has not begun yet does not block another reader and is kept, but the
        // reserving reader borrowing early clears it.
        QTest::newRow("begins tomorrow, another reader")
            << kClara << kAnna << 1 << 8 << true << true << false;
        QTest::newRow("begins tomorrow, reserving reader")
            << kAnna << kAnna << 1 << 8 << true << false << false;
        // An expired reservation is cleared by any loan, even with nobody at the desk.
        QTest::newRow("ran out yesterday, another reader")
            << kClara << kAnna << -8 << -1 << true << false << false;
        QTest::newRow("ran out, no reader at the desk") << 0 << kAnna << -8 << -1 << true << false << false;
    }
    void lending()
    {
        QFETCH(int, servedReader);
        QFETCH(int, reservedReader);
        QFETCH(int, fromOffset);
        QFETCH(int, untilOffset);
        QFETCH(bool, allowed);
        QFETCH(bool, kept);
        QFETCH(bool, refusal);

        TestDataModule t(seed);
        const QDate today = Clock::today();
        const QDate from = today.addDays(fromOffset), until = today.addDays(untilOffset);
        // Set ten days back, unlike from and until, so the check that it stays untouched cannot
        // pass by coincidence.
        const QDate made = today.addDays(-10);
        reserve(t, reservedReader, from, until, made);

        QCOMPARE(
            t.dm->HandleReservation(LoanDirection::Out, kBook, servedReader, reservedReader, from, until),
            allowed);

        const Booked r = readReservation(t);
        if (kept) {
            QCOMPARE(r.reader.toInt(), reservedReader);
            QCOMPARE(r.from.toDate(), from);
            QCOMPARE(r.until.toDate(), until);
        } else {
            QVERIFY(r.reader.isNull());
            QVERIFY(r.from.isNull());
            QVERIFY(r.until.isNull());
        }
        // Only "Reservierung entfernen" clears the day the reservation was made.
        QCOMPARE(r.made.toDate(), made);
        // The refusal names the reserving reader and both dates in d's format; its line break is
        // written as \n\r, in that order.
        const QStringList expected =
            refusal ? QStringList{QStringLiteral(
                                      "Dieses Medium ist noch reserviert für den Leser Anna Meier von %1 "
                                      "bis %2. Eine Ausleihe ist nicht möglich.\n\rUm das Buch zu "
                                      "verleihen muss zunächst der Buchdatensatz geöffnet und die "
                                      "Reservierung entfernt werden.")
                                      .arg(d(from), d(until))}
                    : QStringList{};
        QCOMPARE(t.messages(), expected);
        // No lending row may start a program; notices are sent only on returns.
        QVERIFY(Shell::recorded().isEmpty());
    }

    void noReservationAllowsTheLoan()
    {
        TestDataModule t(seed);
        // A reservedReader of 0 with null dates counts as no reservation, so the loan is allowed
        // without any box.
        QVERIFY(t.dm->HandleReservation(LoanDirection::Out, kBook, kClara, 0, {}, {}));
        QVERIFY(t.messages().isEmpty());
    }

    // BACK while the reservation runs: put aside, the notice by RES_MAILHANDLING,
    // the end moved to today + RES_TIME whatever the mail route did.
    void returning_data()
    {
        // mailHandling selects the notice: 0 sends none, 1 opens a mailto link through the shell,
        // 2 and 3 start the mail program with and without a copy to the library. mailProgram
        // decides whether the fake xdg-email is on PATH.
        QTest::addColumn<int>("reservedReader");
        QTest::addColumn<int>("mailHandling");
        QTest::addColumn<bool>("mailProgram");
        QTest::addColumn<QStringList>("extraMessages"); // after the "zur Seite legen" box
        QTest::addColumn<QString>("shell");             // start of the one recorded shell call; empty = none

        // Today plus RES_TIME 7, the new end the module writes back and names in the mail.
        const QDate held = QDate::currentDate().addDays(7);
        // The expected Body is the filled mail text in percent-encoding: blanks as %20, the comma
        // as %2C, CR LF as %0D%0A, the title's & as %26, and ü as its UTF-8 bytes %C3%BC.
        const QString body =
            QStringLiteral("Liebe%20Anna%2C%0D%0ADie%20Welle%20%26%20andere%20liegt%20bis%20") + d(held) +
            QStringLiteral("%20bereit.%0D%0ASchulb%C3%BCcherei%20Lindenau");
        const QString sent = QStringLiteral("Email wurde an %1 gesendet.");

        QTest::newRow("no mail") << kAnna << 0 << true << QStringList{} << QString();
        QTest::newRow("mail link") << kAnna << 1 << true << QStringList{}
                                   << QStringLiteral(
                                          "open mailto:anna.meier@schule.de?Subject=Reserviertes%20Buch%"
                                          "20jetzt%20verf%C3%BCgbar&Body=") +
                                          body;
        // With handling 2 the module confirms the send in one box, listing the reader and then the
        // library, each as name(address) and joined by \n\r. Only the start of the shell call is
        // compared in the row; the rest is checked in returning.
        QTest::newRow("mail program with copy")
            << kAnna << 2 << true
            << QStringList{sent.arg("Anna Meier(anna.meier@schule.de)") + "\n\r" +
                           sent.arg(QStringLiteral("Schulbücherei Lindenau(buecherei@schule.de)"))}
            << QStringLiteral("start ");
        // Handling 3 starts the same program but shows no confirmation box.
        QTest::newRow("mail program without copy")
            << kAnna << 3 << true << QStringList{} << QStringLiteral("start ");
        // When the reader has no address, handling 2 shows a box asking the staff to tell the
        // reader, and nothing is started.
        QTest::newRow("reader without e-mail")
            << kBernd << 2 << true
            << QStringList{QStringLiteral(
                   "Der reservierende Leser hate keine eingetragene EMail-Adresse.\n\rBitte "
                   "benachrichtigen Sie Bernd Brandt, dass die Rückgabe erfolgt ist.")}
            << QString();
        QTest::newRow("reader without e-mail, no mail") << kBernd << 0 << true << QStringList{} << QString();
        // No mail program and no SMTP relay set up: notice, the relay's error,
        // then the link; the reservation still moves on.
        QTest::newRow("no mail program, no relay")
            << kAnna << 3 << false
            << QStringList{QStringLiteral(
                               "Tamlo konnte das Standard-EMail-Programm nicht ermitteln.\n\rDie Mail "
                               "wird im Hintergrund gesendet und Sie erhalten eine Kopie in CC an "
                               "buecherei@schule.de."),
                           QStringLiteral(
                               "Für den Mailversand im Hintergrund ist kein SMTP-Server eingerichtet.")}
            << QStringLiteral("open mailto:anna.meier@schule.de?Subject=");
    }
    void returning()
    {
        QFETCH(int, reservedReader);
        QFETCH(int, mailHandling);
        QFETCH(bool, mailProgram);
        QFETCH(QStringList, extraMessages);
        QFETCH(QString, shell);

        TestDataModule t(seed);
        // Set after seeding, so each row overrides seed's 0.
        t.conn().execute("update settings set RES_MAILHANDLING = :H", {{"H", mailHandling}});
        // Must exist before HandleReservation runs, so that the module's PATH lookup sees the fake
        // program or its absence.
        FakeMailProgram program(mailProgram);
        const QDate today = Clock::today();
        // The reservation runs from three days ago to two days ahead, so a return by kClara falls
        // inside it.
        const QDate from = today.addDays(-3), until = today.addDays(2), made = today.addDays(-3);
        reserve(t, reservedReader, from, until, made);

        QVERIFY(t.dm->HandleReservation(LoanDirection::Back, kBook, kClara, reservedReader, from, until));

        const QString name =
            reservedReader == kAnna ? QStringLiteral("Anna Meier") : QStringLiteral("Bernd Brandt");
        // The put-aside box always comes first, naming the old end and the new end (today plus 7),
        // whatever mail handling follows.
        QStringList expected{
            QStringLiteral("Dieses Medium ist reserviert für %1 bis zum %2. Bitte zur Seite "
                           "legen.\n\rDie Reservierung wird ab dem heutigen Tag um 7 Tage bis zum %3 "
                           "verlängert.")
                .arg(name, d(until), d(today.addDays(7)))};
        expected << extraMessages;
        QCOMPARE(t.messages(), expected);

        const QStringList calls = Shell::recorded();
        if (shell.isEmpty()) {
            // Joins the calls with | so that a failure shows what was started.
            QVERIFY2(calls.isEmpty(), qPrintable(calls.join('|')));
        } else {
            QCOMPARE(calls.size(), 1);
            QVERIFY2(calls.first().startsWith(shell), qPrintable(calls.first()));
        }
        // On the program route the text is passed filled but not encoded: the template's CR LF
        // arrives as a plain newline, and the address is the last argument.
        if (mailHandling >= 2 && mailProgram && reservedReader == kAnna) {
            // The mail program gets the filled text, and the copy only with handling 2.
            QVERIFY(
                calls.first().contains(QStringLiteral("--body Liebe Anna,\nDie Welle & andere liegt bis ")));
            QCOMPARE(calls.first().contains(QStringLiteral("--cc buecherei@schule.de")), mailHandling == 2);
            QVERIFY(calls.first().endsWith(QStringLiteral(" mailto:anna.meier@schule.de")));
        }

        const Booked r = readReservation(t);
        QCOMPARE(r.reader.toInt(), reservedReader);
        QCOMPARE(r.from.toDate(), from);
        // The end moves to today plus 7 although the old end was today plus 2, while from and made
        // stay as they were.
        QCOMPARE(r.until.toDate(), today.addDays(7));
        QCOMPARE(r.made.toDate(), made);
    }

    // A waiting or run-out reservation is not touched by a return.
    void returnOutsideThePeriodChangesNothing_data()
    {
        QTest::addColumn<int>("fromOffset");
        QTest::addColumn<int>("untilOffset");
        QTest::newRow("waiting") << 2 << 9;
        QTest::newRow("run out") << -9 << -2;
    }
    void returnOutsideThePeriodChangesNothing()
    {
        QFETCH(int, fromOffset);
        QFETCH(int, untilOffset);
        TestDataModule t(seed);
        // Handling 1 would record a mailto shell call, so an empty Shell record shows that no
        // notice went out.
        t.conn().execute("update settings set RES_MAILHANDLING = 1");
        const QDate from = Clock::today().addDays(fromOffset), until = Clock::today().addDays(untilOffset);
        reserve(t, kAnna, from, until, from);
        QVERIFY(t.dm->HandleReservation(LoanDirection::Back, kBook, kClara, kAnna, from, until));
        QVERIFY(t.messages().isEmpty());
        QVERIFY(Shell::recorded().isEmpty());
        QCOMPARE(readReservation(t).until.toDate(), until);
        QCOMPARE(readReservation(t).reader.toInt(), kAnna);
    }

    // The text is the library's: a "%s" in a reader's salutation must not
    // take the title's place, and a text with too few or too many
    // placeholders must not stop the return.
    void mailTextIsFilledSafely_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("salutation");
        QTest::addColumn<QString>("body");
        // Placeholders are filled in a single pass, so the salutation's own %s is copied literally
        // (as %25s) instead of being replaced by the title.
        QTest::newRow("placeholder in the salutation")
            << "%s: %s"
            << "Hallo %s" << QStringLiteral("Hallo%20%25s%3A%20Die%20Welle%20%26%20andere");
        // A single %s takes only the salutation; the remaining values are dropped and the return
        // still succeeds.
        QTest::newRow("fewer placeholders") << "%s, bitte abholen."
                                            << "Hallo" << QStringLiteral("Hallo%2C%20bitte%20abholen.");
        // Only %s is filled, in the order salutation, title, date, library, and %d stays as
        // written. The fifth %s has no value left and becomes empty, which gives the two blanks
        // before 100, and %% becomes a single %.
        QTest::newRow("more placeholders, other kinds")
            << "%s %s %d %s %s %s 100%%"
            << "A"
            << QStringLiteral("A%20Die%20Welle%20%26%20andere%20%25d%20") +
                   d(QDate::currentDate().addDays(7)) +
                   QStringLiteral("%20Schulb%C3%BCcherei%20Lindenau%20%20100%25");
    }
    void mailTextIsFilledSafely()
    {
        QFETCH(QString, text);
        QFETCH(QString, salutation);
        QFETCH(QString, body);
        TestDataModule t(seed);
        t.conn().execute("update settings set RES_MAILHANDLING = 1, RES_MAILTEXT = :T", {{"T", text}});
        t.conn().execute("update readers set SALUTATION = :S where id = 1", {{"S", salutation}});
        const QDate from = Clock::today(), until = from.addDays(3);
        reserve(t, kAnna, from, until, from);
        // Nobody at the desk (0) still counts as a return by someone other than the reserving
        // reader, so the medium is put aside and handling 1 records exactly one mailto call.
        QVERIFY(t.dm->HandleReservation(LoanDirection::Back, kBook, 0, kAnna, from, until));
        QCOMPARE(Shell::recorded().size(), 1);
        const QString call = Shell::recorded().first();
        // Adding 6 skips the text "&Body=" itself, leaving only the encoded body.
        QCOMPARE(call.mid(call.indexOf("&Body=") + 6), body);
        QCOMPARE(readReservation(t).until.toDate(), Clock::today().addDays(7));
    }

    // The rule itself, without a database: what a loan or a return meets.
    void decide_data()
    {
        QTest::addColumn<bool>("out");
        QTest::addColumn<int>("servedReader");
        QTest::addColumn<int>("reservedReader");
        QTest::addColumn<int>("fromOffset");  // 99: no start date
        QTest::addColumn<int>("untilOffset"); // 99: no end date
        QTest::addColumn<QString>("outcome"); // c = clear, r = refuse, p = put aside, - = nothing

        QTest::newRow("no reservation") << true << kClara << 0 << 0 << 5 << "-";
        QTest::newRow("out to the reserving reader") << true << kAnna << kAnna << -2 << 5 << "c";
        QTest::newRow("out to another, running") << true << kClara << kAnna << -2 << 5 << "r";
        QTest::newRow("out to another, last day") << true << kClara << kAnna << -7 << 0 << "r";
        QTest::newRow("out to another, begins tomorrow") << true << kClara << kAnna << 1 << 8 << "-";
        QTest::newRow("out to another, ran out") << true << kClara << kAnna << -8 << -1 << "c";
        // A missing end date makes the reservation count as over, so a loan clears it; a missing
        // start date counts as already begun, so the loan is still refused.
        QTest::newRow("out, no end date counts as past") << true << kClara << kAnna << -8 << 99 << "c";
        QTest::newRow("out, no start date counts as begun") << true << kClara << kAnna << 99 << 3 << "r";
        // Only a return by someone other than the reserving reader during the period puts the
        // medium aside; nobody at the desk counts as someone else.
        QTest::newRow("back from another, running") << false << kClara << kAnna << -2 << 5 << "p";
        QTest::newRow("back, nobody at the desk") << false << 0 << kAnna << -2 << 5 << "p";
        QTest::newRow("back from the reserving reader") << false << kAnna << kAnna << -2 << 5 << "-";
        QTest::newRow("back, ran out") << false << kClara << kAnna << -8 << -1 << "-";
        QTest::newRow("back, begins tomorrow") << false << kClara << kAnna << 1 << 8 << "-";
    }
    void decide()
    {
        QFETCH(bool, out);
        QFETCH(int, servedReader);
        QFETCH(int, reservedReader);
        QFETCH(int, fromOffset);
        QFETCH(int, untilOffset);
        QFETCH(QString, outcome);

        // A fixed day keeps the rule independent of Clock and of the database.
        const QDate today(2026, 3, 10);
        const Reservations::Reservation r{reservedReader,
                                          fromOffset == 99 ? QDate() : today.addDays(fromOffset),
                                          untilOffset == 99 ? QDate() : today.addDays(untilOffset)};
        const Reservations::Decision d =
            Reservations::decide(out ? LoanDirection::Out : LoanDirection::Back, r, servedReader, today, 7);
        // Maps the flags to the outcome letter, with clear taking precedence, then refuse, then
        // put aside.
        const QString got = d.clear ? "c" : d.refuseLoan ? "r" : d.putAside ? "p" : "-";
        QCOMPARE(got, outcome);
        // At most one of the three actions may be set for any input.
        QCOMPARE(int(d.clear) + int(d.refuseLoan) + int(d.putAside) <= 1, true);
        // heldUntil is today plus the days passed to decide (7 here) and stays a null date for
        // every outcome except put aside.
        QCOMPARE(d.heldUntil, d.putAside ? today.addDays(7) : QDate());
    }

    // "jetzt reservieren" and "Reservierung entfernen" of the media window.
    void reserveAndRemoveInMediaWindow()
    {
        TestDataModule t(seed);
        // Fourteen differs from RES_TIME's 7, so the new end shows that the window uses
        // fReservationDays.
        t.dm->fReservationDays = 14;
        const QDate before = Clock::today().addDays(-20);
        // kBernd's reservation ended six days ago; the second click replaces it rather than
        // extending it.
        reserve(t, kBernd, before, Clock::today().addDays(-6), before);
        // Clearing the stamp first makes the UPDATEUSER check below depend on this click alone.
        t.conn().execute("update books set UPDATEDATE = null, UPDATEUSER = null where id = 10");
        t.dm->session.userId = 42;

        TfrmMedia w(*t.dm);
        // Routes the button to the reader-search dialog, so the queued modal handlers below answer
        // it.
        w.reserveBook = [&] { return Reservation::askReader(*t.dm, &w); };
        QCOMPARE(t.dm->qryBooks->value("ID").toInt(), kBook);

        // The librarian gives up in the search dialog: nothing is written.
        t.dialogs().queueModal([](QWidget*) { return 0; });
        w.btnReserveClick();
        QCOMPARE(readReservation(t).reader.toInt(), kBernd);

        // The card is scanned: the reservation is overwritten from today, and
        // the change is stamped like any edit of the medium.
        t.conn().execute("update readers set BARCODE = '2000002000013' where id = 1");
        t.dialogs().queueModal([](QWidget* dlg) {
            auto* ed = dlg->findChild<QLineEdit*>("edBarcode");
            ed->setText("2000002000013");
            // Runs the dialog's search as a click would; returning 1 then accepts the reader it
            // found.
            QMetaObject::invokeMethod(dlg, "btnSearchClick");
            return 1;
        });
        w.btnReserveClick();
        Booked r = readReservation(t);
        QCOMPARE(r.reader.toInt(), kAnna);
        // from, made and the stamp all take today, while until is today plus fReservationDays,
        // that is 14.
        QCOMPARE(r.from.toDate(), Clock::today());
        QCOMPARE(r.until.toDate(), Clock::today().addDays(14));
        QCOMPARE(r.made.toDate(), Clock::today());
        QCOMPARE(t.conn().scalar("select UPDATEUSER from books where id = 10").toInt(), 42);

        // Removing clears all four columns, including the made day, which no loan or return does.
        w.btnDeleteReservationClick();
        r = readReservation(t);
        QVERIFY(r.reader.isNull() && r.from.isNull() && r.until.isNull() && r.made.isNull());
        // The form's dataset shows the cleared column too, so the window's view reflects the
        // delete.
        QCOMPARE(t.dm->qryBooks->value("RESERVED_READERID"), QVariant());
    }
};

QTEST_MAIN(TestReservations)
#include "tst_reservations.moc"
