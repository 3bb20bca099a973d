// The lending window as a scanner drives it: a medium's barcode typed into
// the medium field and ended with Enter, until the loan (or the return) is
// booked and shown, protocol list included. Each loan is returned again and
// the library put back as it was (the protocol rows of the run removed, the
// medium's columns and the protocol counter restored).

#include "bench/figures.h"
#include "circulation/fmProtocolList.h"
#include "circulation/frmLend.h"
#include "circulation/lending.h"
#include "data/dmTamlo.h"

#include <QLineEdit>
#include <QTextStream>

#include <atomic>
#include <thread>

namespace {

using namespace Bench;

// Reads the book's current holder, giving a null value while the medium is on the shelf. Callers
// compare it with toInt(), where null becomes 0, or test isNull().
QVariant holder(Connection& conn, int bookId)
{
    return conn.scalar(QStringLiteral("select READERID from books where ID = :ID"),
                       {{QStringLiteral("ID"), bookId}});
}

// Times the lending window in three modes with the run count from ctx, then times the bare booking
// calls. Returns false when no reader or medium is usable, or when any round's database check
// failed.
bool runLending(const FigureContext& ctx)
{
    Tdmtamlo_sql dm;
    // Without an open library there is nothing to measure, so the figure fails at once.
    if (!openLibrary(dm, ctx)) return false;
    Connection& conn = *dm.ZConnection1;

    // A pupil without open loans and a book on the shelf that nothing stands in the way of.
    const QString readerCode =
        conn.scalar(QStringLiteral("select first 1 r.BARCODE from readers r where r.ACTIVE = 1 and "
                                   "r.CLASS between 5 and 10 and r.BARCODE starting with '2000002' "
                                   "and not exists (select 1 from books b where b.READERID = r.ID) "
                                   "order by r.ID"))
            .toString();
    // Takes the highest-ID medium that is on the shelf, not a school book, not delisted, not
    // reserved and without an open protocol row. The same medium is then lent and returned in
    // every round.
    const ResultSet medium = conn.select(QStringLiteral(
        "select first 1 ID, BARCODE, DATE_OUT, DATE_BACK from books where READERID is null and "
        "coalesce(ISSCHOOLBOOK, 0) = 0 and DELISTED is null and RESERVED_READERID is null and BARCODE "
        "starting "
        "with '2000001' and not exists (select 1 from protocol p where p.BOOKID = books.ID and p.DATE_BACK "
        "is "
        "null) order by ID desc"));
    // Both picks can come back empty on a sparse library. The figure then reports nothing and
    // fails.
    if (readerCode.isEmpty() || medium.isEmpty()) {
        QTextStream(stderr) << "lending: no free reader or medium in the library\n";
        return false;
    }
    const int bookId = medium.value(0, QStringLiteral("ID")).toInt();
    const QString barcode = medium.value(0, QStringLiteral("BARCODE")).toString();
    // DATE_OUT and DATE_BACK are kept as QVariants so that null dates are written back as null
    // during the restore.
    const QVariant dateOut = medium.value(0, QStringLiteral("DATE_OUT"));
    const QVariant dateBack = medium.value(0, QStringLiteral("DATE_BACK"));
    // max(ID) of an empty protocol table is null, which toLongLong turns into 0. The cleanup then
    // deletes every row with an ID above 0.
    const qint64 lastProtocolId = conn.scalar(QStringLiteral("select max(ID) from protocol")).toLongLong();
    // The counter is read before any booking so that it can be reset after the run's protocol rows
    // are deleted.
    const qint64 protocolGen = conn.generatorValue(QStringLiteral("PROTOCOL_GEN"));

    TfrmLend w(dm);
    w.show();
    // The fields are found by object name. findChild yields nullptr if no child carries that name.
    auto* readerField = w.findChild<QLineEdit*>(QStringLiteral("edSearchReader"));
    auto* mediumField = w.findChild<QLineEdit*>(QStringLiteral("edSearchBook"));

    Samples reader, loan, ret, list, autoLoan, autoReturn;
    bool sound = true;
    // Runs one more round than ctx.runs. The first round is a warm-up whose times are dropped
    // further down.
    for (int i = 0; i < ctx.runs + 1; ++i) {
        // Mode 0 is the mode the loan scan runs in here. The check after it expects the medium to
        // be held by the window's reader.
        w.setMode(0);
        QElapsedTimer t;
        t.start();
        // The timer already runs before setText, so the reader time includes filling the field.
        readerField->setText(readerCode);
        w.edSearchReaderExit();
        const double readerMs = msSince(t);

        mediumField->setText(barcode);
        t.start();
        w.edSearchBookExit();
        const double loanMs = msSince(t);
        // Once sound is false, && skips the remaining queries. After the loan, the medium's
        // READERID must equal the reader the window loaded.
        sound = sound && conn.scalar(QStringLiteral("select READERID from books where ID = :ID"),
                                     {{QStringLiteral("ID"), bookId}})
                                 .toInt() == w.fReaderID;

        // Mode 1 returns the medium. The check after it expects READERID to be null again.
        w.setMode(1);
        mediumField->setText(barcode);
        t.start();
        w.edSearchBookExit();
        const double returnMs = msSince(t);
        sound = sound && conn.scalar(QStringLiteral("select READERID from books where ID = :ID"),
                                     {{QStringLiteral("ID"), bookId}})
                             .isNull();

        t.start();
        // The protocol list is timed on its own, after the return, as its own figure.
        w.protocolList()->FilterProtocol();
        const double listMs = msSince(t);

        // Automatik: the card, then the same medium out and back through the one field.
        w.setMode(TfrmLend::AutomatikMode);
        mediumField->setText(readerCode);
        w.edSearchBookExit();
        mediumField->setText(barcode);
        t.start();
        w.edSearchBookExit();
        const double autoLoanMs = msSince(t);
        // fReaderID > 0 keeps a null holder (0 after toInt) from matching a reader ID of 0.
        sound = sound && w.fReaderID > 0 && holder(conn, bookId).toInt() == w.fReaderID;
        mediumField->setText(barcode);
        t.start();
        w.edSearchBookExit();
        const double autoReturnMs = msSince(t);
        sound = sound && holder(conn, bookId).isNull();
        // Only rounds after the warm-up are recorded, so each sample set holds ctx.runs values.
        if (i > 0) {
            reader.add(readerMs);
            loan.add(loanMs);
            ret.add(returnMs);
            list.add(listMs);
            autoLoan.add(autoLoanMs);
            autoReturn.add(autoReturnMs);
        }
    }
    w.hide();

    // The booking alone: P_PROTOCOL in its transaction, commit included.
    Samples bookOut, bookIn;
    // The reader's ID is looked up by the barcode used in the window, so the bare bookings use the
    // same reader and medium.
    const int readerId = conn.scalar(QStringLiteral("select ID from readers where BARCODE = :B"),
                                     {{QStringLiteral("B"), readerCode}})
                             .toInt();
    // No warm-up here: all ctx.runs pairs are recorded. Each "O" is followed by an "I", so the
    // medium is back on the shelf for the next pair.
    for (int i = 0; i < ctx.runs; ++i) {
        QElapsedTimer t;
        t.start();
        Lending::book(conn, QStringLiteral("O"), readerId, bookId, dm.session.userId, dm.fMandant);
        bookOut.add(msSince(t));
        t.start();
        // The return passes reader 0, since the medium's holder is not given for "I".
        Lending::book(conn, QStringLiteral("I"), 0, bookId, dm.session.userId, dm.fMandant);
        bookIn.add(msSince(t));
    }

    // The library as it was.
    {
        // Deleting the run's protocol rows and resetting the medium are committed together. The
        // counter reset follows the commit, outside the transaction.
        Transaction tx = conn.beginTransaction();
        tx.execute(QStringLiteral("delete from protocol where ID > :LAST"),
                   {{QStringLiteral("LAST"), lastProtocolId}});
        // READERID is set to null and both dates are written back from the values read before the
        // first round.
        tx.execute(
            QStringLiteral("update books set READERID = null, DATE_OUT = :O, DATE_BACK = :B where ID = :ID"),
            {{QStringLiteral("O"), dateOut},
             {QStringLiteral("B"), dateBack},
             {QStringLiteral("ID"), bookId}});
        tx.commit();
    }
    conn.setGenerator(QStringLiteral("PROTOCOL_GEN"), protocolGen);

    // The note names the medium so that the loan and return rows can be traced to the book that
    // was used.
    const QString note = QStringLiteral("medium %1").arg(barcode);
    Report::instance().add(QStringLiteral("lending"), QStringLiteral("reader card scanned, reader shown"),
                           reader);
    Report::instance().add(QStringLiteral("lending"), QStringLiteral("loan: scan to booked (Book_in_out)"),
                           loan, note);
    Report::instance().add(QStringLiteral("lending"), QStringLiteral("return: scan to booked (Book_in_out)"),
                           ret, note);
    Report::instance().add(QStringLiteral("lending"), QStringLiteral("  of each: protocol list rebuilt"),
                           list);
    Report::instance().add(QStringLiteral("lending"), QStringLiteral("Automatik: loan, scan to booked"),
                           autoLoan, note);
    Report::instance().add(QStringLiteral("lending"), QStringLiteral("Automatik: return, scan to booked"),
                           autoReturn, note);
    Report::instance().add(QStringLiteral("lending"),
                           QStringLiteral("  of the loan: P_PROTOCOL \"O\" + commit"), bookOut);
    Report::instance().add(QStringLiteral("lending"),
                           QStringLiteral("  of the return: P_PROTOCOL \"I\" + commit"), bookIn);
    // Times are reported even when a check failed. The failure reaches the caller through the
    // return value and the message.
    if (!sound) QTextStream(stderr) << "lending: a booking did not reach the database\n";
    return sound;
}

// Loans per second of one workstation, then of two lending different media at
// the same moment, each with its own connection as two desks on one library
// have. A loan is Lending::book "O" with the window's state check, under the
// medium's row lock, and its commit. The media are returned after each round
// and the library put back as it was.
bool runDesks(const FigureContext& ctx)
{
    // dm is opened only for the embedded case. Otherwise onServer connects to the server named in
    // ctx.server.
    Tdmtamlo_sql dm;
    Connection onServer;
    if (ctx.server.isEmpty()) {
        if (!openLibrary(dm, ctx.database)) return false;
    } else {
        ConnectParams p;
        // ctx.server holds host and port separated by '/'. For example, "localhost/3050" gives
        // hostname "localhost" and port 3050.
        p.hostname = ctx.server.section(QLatin1Char('/'), 0, 0);
        p.port = ctx.server.section(QLatin1Char('/'), 1, 1).toInt();
        p.database = ctx.database;
        // The user defaults to SYSDBA when the environment variable is unset. The password has no
        // default.
        p.user = qEnvironmentVariable("TAMLO_BENCH_FB_USER", QStringLiteral("SYSDBA"));
        p.password = qEnvironmentVariable("TAMLO_BENCH_FB_PASSWORD");
        onServer.open(p);
    }
    // conn is used only for setup, the counter and the restore. The timed loans run on the two
    // desk connections.
    Connection& conn = ctx.server.isEmpty() ? *dm.ZConnection1 : onServer;
    // With 100 loans per desk, 200 free media are needed in total.
    const int perDesk = 100;

    const ResultSet readers = conn.select(QStringLiteral(
        "select first 2 r.ID from readers r where r.ACTIVE = 1 and not exists (select 1 from books b "
        "where b.READERID = r.ID) order by r.ID"));
    // Setup keeps ID, DATE_OUT and DATE_BACK of every chosen medium (columns 0, 1, 2) for the
    // restore.
    const ResultSet media = conn.select(
        QStringLiteral("select first %1 ID, DATE_OUT, DATE_BACK from books where READERID is null and "
                       "not exists (select 1 from protocol p where p.BOOKID = books.ID and p.DATE_BACK is "
                       "null) order by ID")
            .arg(2 * perDesk));
    // Fewer than two loan-free readers or 200 free media make the figure fail before any booking.
    if (readers.size() < 2 || media.size() < 2 * perDesk) {
        QTextStream(stderr) << "lending-desks: not enough free readers or media in the library\n";
        return false;
    }
    // Media are dealt alternately, so the desks never share a medium. Rows 0, 2, …, 198 go to desk
    // 0 and rows 1, 3, …, 199 go to desk 1, which gives 100 each.
    QVector<int> mediaOf[2];
    for (int i = 0; i < media.size(); ++i)
        mediaOf[i % 2].append(media.value(i, 0).toInt());
    const int readerOf[2] = {readers.value(0, 0).toInt(), readers.value(1, 0).toInt()};
    const qint64 lastProtocolId = conn.scalar(QStringLiteral("select max(ID) from protocol")).toLongLong();
    const qint64 protocolGen = conn.generatorValue(QStringLiteral("PROTOCOL_GEN"));

    // Both desks open with the parameters of conn, so each has its own connection to the same
    // library.
    ConnectParams params = conn.params();
    Connection desk[2];
    desk[0].open(params);
    desk[1].open(params);

    // The flag is atomic because lendAll runs on two threads at once in the concurrent round.
    std::atomic<bool> sound = true;
    // Lends every medium of desk d to that desk's reader. A negative status marks a refusal but
    // the loop goes on. A DbError ends that desk's remaining loans.
    auto lendAll = [&](int d) {
        try {
            for (const int id : mediaOf[d])
                if (Lending::book(desk[d], QStringLiteral("O"), readerOf[d], id, 0, 1, 0).status < 0)
                    sound = false;
        } catch (const DbError& e) {
            QTextStream(stderr) << "lending-desks: " << e.message() << '\n';
            sound = false;
        }
    };
    // Returns desk d's media so that they are free for the next round.
    auto returnAll = [&](int d) {
        for (const int id : mediaOf[d])
            Lending::book(desk[d], QStringLiteral("I"), 0, id, 0, 1, readerOf[d]);
    };

    Samples one, two;
    // Round 0 is a warm-up, as in the window figure.
    for (int run = 0; run < ctx.runs + 1; ++run) {
        QElapsedTimer t;
        t.start();
        lendAll(0);
        // The total time is divided by perDesk, which gives milliseconds per loan. For example,
        // 300 ms for 100 loans gives 3 ms.
        const double oneMs = msSince(t) / perDesk;
        returnAll(0);

        t.start();
        // The second thread lends desk 1's media while this thread lends desk 0's. The time runs
        // until both are done, so twoMs is the per-loan time at each desk.
        std::thread other([&] { lendAll(1); });
        lendAll(0);
        other.join();
        const double twoMs = msSince(t) / perDesk;
        // Both desks' media go back before the next round, so every round starts with all 200
        // media on the shelf.
        returnAll(0);
        returnAll(1);
        if (run > 0) {
            one.add(oneMs);
            two.add(twoMs);
        }
    }
    // The desk connections are closed before the restore, which runs on conn.
    desk[0].close();
    desk[1].close();

    // The library as it was.
    {
        Transaction tx = conn.beginTransaction();
        tx.execute(QStringLiteral("delete from protocol where ID > :LAST"),
                   {{QStringLiteral("LAST"), lastProtocolId}});
        // Every medium used, lent or not, gets its null holder and saved dates back.
        for (int i = 0; i < media.size(); ++i)
            tx.execute(QStringLiteral(
                           "update books set READERID = null, DATE_OUT = :O, DATE_BACK = :B where ID = :ID"),
                       {{QStringLiteral("O"), media.value(i, 1)},
                        {QStringLiteral("B"), media.value(i, 2)},
                        {QStringLiteral("ID"), media.value(i, 0)}});
        tx.commit();
    }
    conn.setGenerator(QStringLiteral("PROTOCOL_GEN"), protocolGen);

    // Converts per-loan time to throughput across all desks: desks × 1000 / ms. For example, one
    // desk at 2 ms gives 500 loans/s, and two desks at 3 ms give 2 × 1000 / 3, shown as 667
    // loans/s.
    auto perSecond = [](double msPerLoan, int desks) {
        return QStringLiteral("%1 loans/s").arg(desks * 1000.0 / msPerLoan, 0, 'f', 0);
    };
    const QString where = ctx.server.isEmpty() ? QStringLiteral("embedded") : QStringLiteral("server");
    Report::instance().detail(QStringLiteral("lending-desks"), QStringLiteral("  engine: ") + where);
    Report::instance().add(QStringLiteral("lending-desks"), QStringLiteral("one workstation: each loan"), one,
                           perSecond(one.median(), 1));
    Report::instance().add(QStringLiteral("lending-desks"),
                           QStringLiteral("two workstations at once: each loan at each"), two,
                           perSecond(two.median(), 2) + QStringLiteral(" together"));
    // A ratio of 1.00 means a loan took as long with two desks at once as with one alone.
    Report::instance().detail(
        QStringLiteral("lending-desks"),
        QStringLiteral("  each workstation with two: %1x the time of one alone (median)")
            .arg(two.median() / one.median(), 0, 'f', 2));
    if (!sound) QTextStream(stderr) << "lending-desks: a loan was refused\n";
    return sound;
}

// The figure is registered while this namespace-scope constant is initialized at program start.
// The bool itself is not read in this file.
const bool registeredDesks =
    registerFigure({QStringLiteral("lending-desks"), 61,
                    QStringLiteral("two workstations lending different media at once, next to one alone"),
                    &runDesks, false, true});

const bool registered =
    registerFigure({QStringLiteral("lending"), 60,
                    QStringLiteral("lending window: one loan and one return scanned through Book_in_out"),
                    &runLending, false, true});

} // namespace
