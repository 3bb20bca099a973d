#pragma once

#include <QString>

class DbError;

// What went wrong when the database could not be opened or read at start-up,
// and the German message that says so. The schema update must only follow an
// error that means "older schema" (a table or column it does not know yet);
// a damaged file must never be written to by update scripts.
namespace OpenErrors {

enum class Failure
{
    NotFound,     // no file at the path (or the server does not know it)
    Empty,        // a file of 0 bytes
    Truncated,    // shorter than the database says it is
    NotADatabase, // not a Firebird database file at all
    Damaged,      // pages that cannot be read as what they should be
    Other         // refused login, unreachable server, ...
};

// A table or column that the statement names does not exist: the schema is
// older than the program (the one reason to run the update scripts).
bool isMissingTableOrColumn(const DbError& e);

// Classifies an error of connecting to or reading from the database.
// localFile is the file of an embedded profile (empty for a server), looked
// at for its size.
Failure classify(const DbError& e, const QString& localFile);

// The message for Empty, Truncated, NotADatabase and Damaged: what is wrong
// with the file, what to do, and the engine's text below it. Empty for the
// other kinds (their messages stay as they were).
QString message(Failure failure, const QString& database, const QString& engineText);

} // namespace OpenErrors
