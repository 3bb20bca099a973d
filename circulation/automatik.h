#pragma once

#include "circulation/lending.h"

#include <QDate>
#include <QString>

class Connection;

// The lending window's third mode: one scanner field for the whole desk. A
// reader card makes its reader the current one, a lent medium comes back
// (whoever holds it), a medium on the shelf goes to the current reader. The
// loans and returns themselves are the window's, with all their checks and
// steps; here is what a code is, what to do with it and the one line that
// tells the librarian what was done.
namespace Automatik {

// What a scanned code is, found the way the lending window finds readers and media.
enum class Kind
{
    Reader,       // the card or the name of an active reader (or several)
    NoReader,     // a reader card that no active reader holds
    Medium,       // exactly one medium: bookId
    SeveralMedia, // the title selection decides
    Unknown
};
struct Code
{
    QString text; // as typed, without the scanner's blanks
    Kind kind = Kind::Unknown;
    int bookId = 0;
};
// Reader cards ("2000002…") are looked up among the readers; anything else is
// a medium when the medium search finds one, else a reader when the reader
// search finds one. Throws DbError.
Code identify(Connection& conn, const QString& typed);

enum class Action
{
    Return, // the medium is lent: it comes back, to whomever it was lent
    Lend,   // on the shelf: to the current reader
    NoReader
};
Action actionFor(const Lending::Medium& medium, int currentReaderId);

// What one scan did.
enum class Result
{
    Reader,
    Returned,
    Lent,
    NotBooked, // a check or the booking refused, or nothing was chosen
    NoReader,  // a medium on the shelf, but no reader to lend it to
    Unknown
};
struct Outcome
{
    Result result = Result::NotBooked;
    QString line;
    // The warning is still to sound: nothing before it warned of this outcome.
    bool warn = false;
};

// "Müller, Anna" from the last and first name.
QString readerName(const QString& lastname, const QString& firstname);
// The borrower as the medium search joins him ("Müller,Anna"), shown as readerName.
QString borrowerName(const QString& joined);

Outcome readerSet(const QString& name);
Outcome readerNotFound(const QString& code);
Outcome readerNotChosen(const QString& code);
// booking: the answer of the return (days overdue, fee; a negative status:
// no open loan was found).
Outcome returned(const QString& title, const QString& borrower, const Lending::Booking& booking);
Outcome notReturned(const QString& title);
Outcome lent(const QString& reader, const QString& title, const QDate& due);
Outcome refused(const QString& title, Lending::Refusal why, int status = 0);
Outcome noReader(const QString& title);
Outcome mediumNotChosen(const QString& code);
Outcome unknown(const QString& code);

// Why a loan was refused, in a few words.
QString refusalText(Lending::Refusal why, int status);

// The tone of an outcome: the loan's, the return's, or the warning when the
// outcome asks for it.
void sound(const Outcome& outcome);

// The due date of loan protocolId. Throws DbError.
QDate dueDate(Connection& conn, int protocolId);

} // namespace Automatik
