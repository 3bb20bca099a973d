#pragma once

#include <QDate>
#include <QString>
#include <QVariant>

#include <utility>
#include <vector>

class Connection;

// Which way a medium goes at the desk.
enum class LoanDirection
{
    Out, // lent
    Back // returned
};

// The reservation rules of a medium: what a loan or a return does with a
// reservation, and what making or removing one writes. The lending window,
// the media window and the data module's HandleReservation all go through
// here.
namespace Reservations {

// The reservation columns of a medium as read.
struct Reservation
{
    int readerId = 0; // 0 = none
    QDate from;       // empty: already begun
    QDate until;      // empty: long past
};

// What a loan or return meets.
struct Decision
{
    // The reservation ends: the loan goes to the reserving reader, or it ran out.
    bool clear = false;
    // Lending to anybody else is refused while the reservation runs.
    bool refuseLoan = false;
    // Back while it runs for another reader: put the medium aside, tell the
    // reader, and keep it until heldUntil.
    bool putAside = false;
    QDate heldUntil;
};

Decision decide(LoanDirection direction, const Reservation& reservation, int servedReaderId,
                const QDate& today, int holdDays);

// Column values of the books table, in the order they are written.
using Columns = std::vector<std::pair<QString, QVariant>>;
// A new reservation for readerId from today for `days` days; the day it was
// made goes into RESERVED_MAILSENT.
Columns madeToday(int readerId, const QDate& today, int days);
// No reservation at all (reader, both dates, the day it was made).
Columns removed();

// Writes the columns into the medium's row.
void write(Connection& connection, int bookId, const Columns& columns);
// Carries out what decide() found: the cleared reservation (reader and dates;
// the day it was made stays) or the new end date. Refusing writes nothing.
void apply(Connection& connection, int bookId, const Decision& decision);

} // namespace Reservations
