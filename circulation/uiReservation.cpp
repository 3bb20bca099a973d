#include "circulation/uiReservation.h"

#include "data/dmTamlo.h"
#include "platform/Clock.h"
#include "platform/Dialogs.h"
#include "readers/fSearchReader.h"

namespace Reservation {

int askReader(Tdmtamlo_sql& dm, QWidget* parent)
{
    TfrmSearchReader dialog(dm, parent);
    Dialogs::instance().execModal(&dialog);
    return dialog.OK == 1 ? dialog.ReaderID : 0;
}

int reserveBook(Tdmtamlo_sql& dm, int bookId, QWidget* parent)
{
    const int readerId = askReader(dm, parent);
    if (readerId == 0) return 0;
    const QDate today = Clock::today();
    dm.ZConnection1->execute(
        QStringLiteral("Update books set reserved_from = :FROM, reserved_until = :UNTIL, "
                       "reserved_ReaderID = :READER, Reserved_Mailsent = :MADE where ID = :ID"),
        {{QStringLiteral("FROM"), today},
         {QStringLiteral("UNTIL"), today.addDays(dm.fReservationDays)},
         {QStringLiteral("READER"), readerId},
         {QStringLiteral("MADE"), today},
         {QStringLiteral("ID"), bookId}});
    return readerId;
}

void removeReservation(Tdmtamlo_sql& dm, int bookId)
{
    dm.ZConnection1->execute(QStringLiteral("Update books set reserved_from =null, reserved_until=null, "
                                            "reserved_ReaderID=null,Reserved_Mailsent=null\nwhere ID = :ID"),
                             {{QStringLiteral("ID"), bookId}});
}

} // namespace Reservation
