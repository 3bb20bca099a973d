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

namespace {

using namespace Bench;

bool runLending(const FigureContext& ctx)
{
    Tdmtamlo_sql dm;
    if (!openLibrary(dm, ctx.database)) return false;
    Connection& conn = *dm.ZConnection1;

    // A pupil without open loans and a book on the shelf that nothing stands in the way of.
    const QString readerCode =
        conn.scalar(QStringLiteral("select first 1 r.BARCODE from readers r where r.ACTIVE = 1 and "
                                   "r.CLASS between 5 and 10 and r.BARCODE starting with '2000002' "
                                   "and not exists (select 1 from books b where b.READERID = r.ID) "
                                   "order by r.ID"))
            .toString();
    const ResultSet medium = conn.select(QStringLiteral(
        "select first 1 ID, BARCODE, DATE_OUT, DATE_BACK from books where READERID is null and "
        "coalesce(ISSCHOOLBOOK, 0) = 0 and DELISTED is null and RESERVED_READERID is null and BARCODE "
        "starting "
        "with '2000001' and not exists (select 1 from protocol p where p.BOOKID = books.ID and p.DATE_BACK "
        "is "
        "null) order by ID desc"));
    if (readerCode.isEmpty() || medium.isEmpty()) {
        QTextStream(stderr) << "lending: no free reader or medium in the library\n";
        return false;
    }
    const int bookId = medium.value(0, QStringLiteral("ID")).toInt();
    const QString barcode = medium.value(0, QStringLiteral("BARCODE")).toString();
    const QVariant dateOut = medium.value(0, QStringLiteral("DATE_OUT"));
    const QVariant dateBack = medium.value(0, QStringLiteral("DATE_BACK"));
    const qint64 lastProtocolId = conn.scalar(QStringLiteral("select max(ID) from protocol")).toLongLong();
    const qint64 protocolGen = conn.generatorValue(QStringLiteral("PROTOCOL_GEN"));

    TfrmLend w(dm);
    w.show();
    auto* readerField = w.findChild<QLineEdit*>(QStringLiteral("edSearchReader"));
    auto* mediumField = w.findChild<QLineEdit*>(QStringLiteral("edSearchBook"));

    Samples reader, loan, ret, list;
    bool sound = true;
    for (int i = 0; i < ctx.runs + 1; ++i) {
        w.setMode(0);
        QElapsedTimer t;
        t.start();
        readerField->setText(readerCode);
        w.edSearchReaderExit();
        const double readerMs = msSince(t);

        mediumField->setText(barcode);
        t.start();
        w.edSearchBookExit();
        const double loanMs = msSince(t);
        sound = sound && conn.scalar(QStringLiteral("select READERID from books where ID = :ID"),
                                     {{QStringLiteral("ID"), bookId}})
                                 .toInt() == w.fReaderID;

        w.setMode(1);
        mediumField->setText(barcode);
        t.start();
        w.edSearchBookExit();
        const double returnMs = msSince(t);
        sound = sound && conn.scalar(QStringLiteral("select READERID from books where ID = :ID"),
                                     {{QStringLiteral("ID"), bookId}})
                             .isNull();

        t.start();
        w.protocolList()->FilterProtocol();
        const double listMs = msSince(t);
        if (i > 0) {
            reader.add(readerMs);
            loan.add(loanMs);
            ret.add(returnMs);
            list.add(listMs);
        }
    }
    w.hide();

    // The booking alone: P_PROTOCOL in its transaction, commit included.
    Samples bookOut, bookIn;
    const int readerId = conn.scalar(QStringLiteral("select ID from readers where BARCODE = :B"),
                                     {{QStringLiteral("B"), readerCode}})
                             .toInt();
    for (int i = 0; i < ctx.runs; ++i) {
        QElapsedTimer t;
        t.start();
        Lending::book(conn, QStringLiteral("O"), readerId, bookId, dm.fUserID, dm.fMandant);
        bookOut.add(msSince(t));
        t.start();
        Lending::book(conn, QStringLiteral("I"), 0, bookId, dm.fUserID, dm.fMandant);
        bookIn.add(msSince(t));
    }

    // The library as it was.
    {
        Transaction tx = conn.beginTransaction();
        tx.execute(QStringLiteral("delete from protocol where ID > :LAST"),
                   {{QStringLiteral("LAST"), lastProtocolId}});
        tx.execute(
            QStringLiteral("update books set READERID = null, DATE_OUT = :O, DATE_BACK = :B where ID = :ID"),
            {{QStringLiteral("O"), dateOut},
             {QStringLiteral("B"), dateBack},
             {QStringLiteral("ID"), bookId}});
        tx.commit();
    }
    conn.setGenerator(QStringLiteral("PROTOCOL_GEN"), protocolGen);

    const QString note = QStringLiteral("medium %1").arg(barcode);
    Report::instance().add(QStringLiteral("lending"), QStringLiteral("reader card scanned, reader shown"),
                           reader);
    Report::instance().add(QStringLiteral("lending"), QStringLiteral("loan: scan to booked (Book_in_out)"),
                           loan, note);
    Report::instance().add(QStringLiteral("lending"), QStringLiteral("return: scan to booked (Book_in_out)"),
                           ret, note);
    Report::instance().add(QStringLiteral("lending"), QStringLiteral("  of each: protocol list rebuilt"),
                           list);
    Report::instance().add(QStringLiteral("lending"),
                           QStringLiteral("  of the loan: P_PROTOCOL \"O\" + commit"), bookOut);
    Report::instance().add(QStringLiteral("lending"),
                           QStringLiteral("  of the return: P_PROTOCOL \"I\" + commit"), bookIn);
    if (!sound) QTextStream(stderr) << "lending: a booking did not reach the database\n";
    return sound;
}

const bool registered = registerFigure(
    {QStringLiteral("lending"), 60,
     QStringLiteral("lending window: one loan and one return scanned through Book_in_out"), &runLending});

} // namespace
