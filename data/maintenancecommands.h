#pragma once

#include <QString>

class Tdmtamlo_sql;

// The main window's maintenance commands: the dialogs around the data
// module's backup, restore and repair, and the SQL script file.
namespace MaintenanceCommands {

// "Daten&sicherung": a folder dialog at "LastBackup", then the backup.
void Datensicherung(Tdmtamlo_sql& dm);
// "&Wiederherstellung": a backup file, copied to the server's exchange
// folder for a network profile, then the restore with the schema check.
void Wiederherstellung(Tdmtamlo_sql& dm);
// "&Reparatur der Datenbank" with the busy cursor.
void Reparatur(Tdmtamlo_sql& dm);
// "&Änderung Datenbank (SQL-Datei ausführen)".
void SqlDateiAusfuehren(Tdmtamlo_sql& dm);

// The script as the script processor reads it: "^" ends a statement until
// the file sets another terminator itself.
QString withCaretTerminator(const QString& script);

// Runs the user's script under the administrator login of the machine
// settings, in one transaction; the message to show (success or the
// engine's error). The data module is reopened under the product account.
QString runSqlFile(Tdmtamlo_sql& dm, const QString& file);

} // namespace MaintenanceCommands
