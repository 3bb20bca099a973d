/*
 * Runs the reader search dialog modally and returns its ReaderID only when its OK flag is 1,
 * otherwise 0.
 */
#include "circulation/uiReservation.h"

#include "data/dmTamlo.h"
#include "platform/Dialogs.h"
#include "readers/fSearchReader.h"

namespace Reservation {

int askReader(Tdmtamlo_sql& dm, QWidget* parent)
{
    TfrmSearchReader dialog(dm, parent);
    Dialogs::instance().execModal(&dialog);
    return dialog.OK == 1 ? dialog.ReaderID : 0;
}

} // namespace Reservation
