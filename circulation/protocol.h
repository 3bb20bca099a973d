#pragma once

#include "platform/Connection.h"

#include <QColor>
#include <QDate>
#include <QDateTime>
#include <QString>
#include <QVariant>
#include <optional>

// The loan protocol list of the lending window without its widgets: the
// statement behind qryProtocol, the text of the filter label, the date range
// and the colours of the due dates.
namespace Protocol {

inline const QString kGridName = QStringLiteral("ProtocolGrid");

// What the filter controls say. An invalid date is a date field left at its
// minimum (no limit); readerId 0 = every reader.
struct Filter
{
    QString text;
    QDate from;
    QDate until;
    int readerId = 0;
};

struct Statement
{
    QString sql;
    SqlParams params;
};

// The list: loans that match the search text (inventory number, barcode or
// ISBN as typed, or a part of the title in any case), that began or ended on
// or after `from`, that began or ended on or before `until` or are still
// open, of the reader; newest first. Every value is a bound parameter.
Statement filterStatement(const Filter& filter);

// "Filter: "T"; Datum von F bis U; Leser: <first> <last>" ("Leser: ALLE"
// without a reader name).
QString filterLabel(const Filter& filter, const QString& readerName);

// A typed search text narrows the list once it is empty or longer than two
// characters (one or two letters would read most of the protocol).
bool textRebuildsList(const QString& text);

// HISTORYSTART: days the list reaches back, 0 meaning 30.
int historyDays(const QVariant& historyStart);
QDate defaultFrom(const QDate& today, const QVariant& historyStart);
// The HISTORYSTART to store for a chosen from-date (whole days back from
// today, within the column's range).
int historyStartFor(const QDate& from, const QDate& today);

// Colour of the "Limit" cell. A due date counts from its midnight, so a
// medium due today is overdue; nullopt when the loan has no due date.
std::optional<QColor> dueDateColour(const QVariant& dueDate, const QVariant& dateBack, const QDateTime& now);

inline const QColor kOverdue{0xFF, 0x88, 0x88}; // overdue and still out
inline const QColor kReturnedLate{0xFC, 0xFF, 0x88};
inline const QColor kReturned{0xC4, 0xFF, 0x88}; // returned in time
inline const QColor kOut{0xFF, 0xFF, 0xFF};      // out, not yet due

// Sets the due date of loan protocolId; the medium's own due date follows
// while it is out on that loan. One transaction. Throws DbError.
void setDueDate(Connection& conn, int protocolId, const QDate& due);

// The open loans of one reader (parameter :id), for "ausgeliehene Bücher".
QString openLoansSql();

// "First Last" of a reader; empty when there is none. Throws DbError.
QString readerFullName(Connection& conn, int readerId);
// The medium of a loan; 0 when there is no such loan. Throws DbError.
int bookOfLoan(Connection& conn, int protocolId);
// Stores how many days back the list starts in the next session.
QString historyStartUpdateSql(int days);

} // namespace Protocol
