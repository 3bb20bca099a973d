// Reservations met while lending and returning.
#include "data/dmTamlo.h"

bool Tdmtamlo_sql::HandleReservation(const QString& L_Type, int bookID, int ReaderID, int Reserved_id,
                                     const QDate& R_from, const QDate& R_until)
{
    Q_UNUSED(L_Type);
    Q_UNUSED(bookID);
    Q_UNUSED(ReaderID);
    Q_UNUSED(Reserved_id);
    Q_UNUSED(R_from);
    Q_UNUSED(R_until);
    return true; // placeholder until the reservation rules are in
}
