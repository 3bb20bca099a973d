#pragma once

#include <QString>
#include <exception>

class Tdmtamlo_sql;

// The SQL editor without its window: an administrator's own statement, run
// as typed through the data module's scratch query.
namespace SqlEditor {

inline const QString kInitialText = QStringLiteral("select * from books;");
inline const QString kConfirmation = QStringLiteral(
    "Datenbank-Änderungen über SQL sollten nur von entsprechend ausgebildeten Mitarbeitern\n\rausgeführt "
    "werden. Fehlerhafte Update-Befehle können die Daten unwiederbringlich zerstören.\n\r\n\rBitte "
    "bestätigen "
    "Sie, dass eine Datensicherung vorliegt und die Änderung nun ausgeführt werden soll.");
// The sheet name of "Export".
inline const QString kExportSheet = QStringLiteral("Protokoll-Export");

// Rows are shown only for a text whose first six characters are "SELECT" in
// any case; anything else (a leading blank or comment, a CTE) is a change.
bool isSelect(const QString& text);
// The statement handed to the engine: the text without the terminator an
// isql script would end it with (the engine takes one statement, no ";").
QString statementOf(const QString& text);

// The name shown for an error's kind:
//   "EDatabaseError"    the engine refused or failed the statement (DbError)
//   "EOutOfMemory"      the result did not fit into memory
//   "EInvalidOperation" the scratch query was used against its state
//   "Exception"         anything else
QString errorKind(const std::exception& error);
// "<kind> error raised, with message : \n\r<text>"
QString errorText(const QString& kind, const QString& message);

enum class Outcome
{
    Rows,     // a SELECT: the scratch query is open on its rows
    Executed, // confirmed and run
    Declined, // not confirmed: nothing ran
    Failed    // an error, shown as errorText
};
struct Result
{
    Outcome outcome = Outcome::Failed;
    int affected = 0; // rows a change touched
};
// "Ausführen": replaces the scratch query's statement by text; a SELECT
// opens it, anything else runs after the confirmation (Yes). Every error is
// caught and shown.
Result run(Tdmtamlo_sql& dm, const QString& text);

} // namespace SqlEditor
