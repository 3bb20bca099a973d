#pragma once

#include "platform/Connection.h"

#include <QDate>
#include <QString>
#include <QStringList>
#include <optional>

// The title lists of the two reading-promotion programmes and what the
// matching leaves behind: how a line of a list file is cut into fields, how
// a field becomes a column of the programme's list table, and the protocol
// of a run. Both programmes share the rules; where they differ, the kind
// says which.
namespace ReadProgramme {

enum class Kind
{
    Antolin,
    Lepion
};

// "Antolin" / "Lepion".
QString programmeName(Kind kind);
// "ANTOLIN" / "LEPION": the list table, also as the texts show it.
QString tableName(Kind kind);
// The sequence of the list table's keys.
QString generatorName(Kind kind);

// --- the list file --------------------------------------------------------
// Field k (from 0) of a line: the pieces between the separators `";"`, one
// leading and one trailing double quote dropped, apostrophes and remaining
// double quotes turned into ´, blanks trimmed. Missing fields are empty.
QString cutField(const QString& line, int k);
// The grade of an Antolin line: the whole field when its first character is
// up to "9" in code order, else only its digits.
QString classOf(const QString& field);
// A date in the German form d.m.yyyy (also d.m.yy); nullopt when it is none.
std::optional<QDate> systemDate(const QString& text);
// Lepion's since "yyyy-mm-dd": a null QDate for "0000-00-00" (no date),
// nullopt when it is no date.
std::optional<QDate> lepionSince(const QString& field);
// The lines of a list file in its code page (a byte-order mark tells UTF-8
// or UTF-16, else Windows-1252); nullopt when it cannot be read.
std::optional<QStringList> readListFile(const QString& fileName);

// One line of the list, ready for the list table.
struct ListLine
{
    enum class State
    {
        Skipped, // no number to match by: not stored, no protocol line
        Ready,
        Faulty // a value that does not convert; error says which
    };
    State state = State::Skipped;
    SqlParams params; // the insert's parameters (ID is set by the caller)
    QString error;
};
ListLine prepareLine(Kind kind, const QString& line);
// The insert into the list table, with every value a parameter.
QString insertSql(Kind kind);
// The protocol entry of a faulty line (index 0 is the header line).
QStringList faultyLineEntry(Kind kind, int index, const QString& line, const QString& error);

// --- progress -------------------------------------------------------------
// Whether line index i (the header is 0) of lineCount lines ends a batch of
// the list import: the last nine lines, every 100th, and for Antolin every
// 10th below 100.
bool isCheckpoint(Kind kind, int i, int lineCount);
// Remaining time of a stage, "m:ss" (187 s give "3:07"); "0:00" before the
// first row.
QString remainingTime(qint64 elapsedMs, qint64 done, qint64 total);

// --- the protocol ---------------------------------------------------------
inline const QString kProtocolFile = QStringLiteral("Protokoll.txt");
// "ImportAntolin.txt" / "ImportLepion.txt".
QString errorLogFile(Kind kind);

struct Protocol
{
    QStringList updated;  // "Aktualisiert"
    QStringList added;    // "Neu aufgenommen"
    QStringList notFound; // no heading
    QStringList errors;   // the error log

    // The headings a run starts with.
    static Protocol started(Kind kind);
    // The heading of the matching stage in the error log.
    void startMatching(Kind kind);
    // What the protocol file holds: the updated list, then the new list, the
    // not-found list and the error log, each followed by an empty line.
    QStringList lines() const;
    // Appends another protocol's entries (without headings).
    void append(const Protocol& more);
};

} // namespace ReadProgramme
