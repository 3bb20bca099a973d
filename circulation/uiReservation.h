#pragma once

class QWidget;
class Tdmtamlo_sql;

// "jetzt reservieren" and "Reservierung entfernen" of the media window.
namespace Reservation {

// Shows "Leser Suchen"; the chosen reader's id, 0 when the dialog ended
// without one. Fits the media window's hook (it writes the RESERVED_
// columns through its own dataset):
//   frmMedia->reserveBook = [&dm, frmMedia] { return Reservation::askReader(dm, frmMedia); };
int askReader(Tdmtamlo_sql& dm, QWidget* parent = nullptr);

// The same for a caller without the medium's dataset: asks for the reader
// and writes the reservation of bookId (from today, until today plus
// dm.fReservationDays, made today); an existing one is overwritten. The
// reader's id, 0 when nothing was written.
int reserveBook(Tdmtamlo_sql& dm, int bookId, QWidget* parent = nullptr);

// Clears the reader, both dates and the day the reservation was made.
void removeReservation(Tdmtamlo_sql& dm, int bookId);

} // namespace Reservation
