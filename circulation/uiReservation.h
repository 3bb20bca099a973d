#pragma once

class QWidget;
class Tdmtamlo_sql;

// The reader of a reservation made in the media window ("jetzt reservieren").
namespace Reservation {

// Shows "Leser Suchen"; the chosen reader's id, 0 when the dialog ended
// without one. Fits the media window's hook (it writes the RESERVED_
// columns through its own dataset):
//   frmMedia->reserveBook = [&dm, frmMedia] { return Reservation::askReader(dm, frmMedia); };
int askReader(Tdmtamlo_sql& dm, QWidget* parent = nullptr);

} // namespace Reservation
