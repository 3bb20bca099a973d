#pragma once

#include <QString>
#include <QStringList>

class Connection;

// What the media window's drop-downs and name labels read besides the
// medium itself.
namespace MediaLists {

// The author drop-down: ID and FULLNAME ("Lastname,Firstname") by name.
QString authorListSql();
// The publisher drop-down: ID and NAME by name.
QString publisherListSql();
// "Lastname,Firstname" of a reader (a missing part as empty); empty for no
// reader (an id of 0 or below, or one that does not exist).
QString readerName(Connection& conn, int readerId);
// The subjects the media carry, each once, as the database lists them.
QStringList subjects(Connection& conn);

} // namespace MediaLists
