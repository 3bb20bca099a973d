#pragma once

#include "circulation/lending.h"

#include <functional>

class Connection;

// What is done to a loan from more than one window: the readers window's
// loan list, the lending window and its protocol list extend and return
// loans through these, so each rule has one home.
namespace Loans {

// Extends loan protocolId to the next due date by the database's rule
// (P_EXTENDPERIOD); the medium's own due date follows while it is out on that
// loan. Throws DbError.
void extend(Connection& conn, int protocolId);

enum class ReturnOutcome
{
    Booked,
    // The medium was on the shelf: only stray open protocol rows were removed.
    NotLent,
    // Another workstation booked the medium since it was shown: nothing was booked.
    ChangedElsewhere,
    // The medium is free now, but it had no open loan to close.
    NoOpenLoan
};
struct Return
{
    ReturnOutcome outcome = ReturnOutcome::Booked;
    Lending::Booking booking; // of Booked and NoOpenLoan
};

// Books the return of medium bookId as the librarian saw it: shownReaderId
// is its reader then (0: on the shelf), compared under the medium's lock.
// busy(true) and busy(false) enclose the booking proper, which may wait for
// another workstation's lock. Throws DbError.
Return returnMedium(Connection& conn, int bookId, int shownReaderId, int userId, int mandant,
                    const std::function<void(bool running)>& busy = {});

} // namespace Loans
