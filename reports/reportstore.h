#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>

class Tdmtamlo_sql;
class TSettings;

// Where a report template comes from: the file in the template folder or the
// copy stored in the table `reports`, so that all workstations of a shared
// database print with the same template. The stored copy is found by the
// template's file name; the settings column of a key names that file.
namespace ReportStore {

// One template key with its texts and the file the maker ships.
struct TemplateKey
{
    QString key;          // settings column and InternalName, e.g. "REP_Lend"
    QString label;        // the settings page's row label
    QString standardName; // name in the "Standard" question
    QString standardFile; // e.g. "Lend.fr3"
};
const QList<TemplateKey>& templateKeys();
// The entry of a key (compared without case); null when unknown.
const TemplateKey* findKey(const QString& key);

// The template folder: REP_Path, or the program's own template folder when
// the setting is empty (where the standard templates ship).
QString templateFolder(const TSettings& settings);
// "\" of stored values (written by the Windows generation) as "/".
QString normalizePath(const QString& path);
// Folder part and file part; an empty folder for a bare file name.
QString folderOf(const QString& path);
QString fileNameOf(const QString& path);

// The file of a key from its settings column; a bare name lies in the
// template folder. Empty when the column is empty.
QString getReportFilename(Tdmtamlo_sql& dm, const QString& key);

// The stored copy of the template with this path, looked up by its file
// name alone. Sets fReportFileDate / fReportUpdateDate of the row. Empty
// unless exactly one row matches (or its copy is null).
QByteArray loadReportFromBLOB(Tdmtamlo_sql& dm, const QString& reportName);
// Stores a template file under the key. repType "DB" takes the file's bytes
// into the table, "Datei" switches the key to file use (the copy is
// cleared). A key without row gets a new row of type "DB" in either case.
// filePath empty: the file the settings name for the key. Throws
// std::runtime_error (German) when the file cannot be read.
void saveReportToBLOB(Tdmtamlo_sql& dm, const QString& reportName, const QString& filePath,
                      const QString& repType);
// The column field of the key's row; now when there is no single row.
QDateTime getReportDate(Tdmtamlo_sql& dm, const QString& report, const QString& field);
// The key's row type ("DB"/"FILE"); "FILE" when there is no single row.
QString getReportLocation(Tdmtamlo_sql& dm, const QString& report);

// The text of the question shown when the template folder holds a newer
// file than the stored copy in use.
QString newerFileNotice();

struct LoadedTemplate
{
    QByteArray bytes;
    QString fileName; // the template's path (the designer saves there)
    QString folder;   // the designer's save folder
    bool stored = false;
};
// Loads the template of fileName: the stored copy wins when there is one
// (after the notice about a newer file, whose "Nein" silences it until the
// file changes again); else the file. Throws std::runtime_error (German)
// when neither exists.
LoadedTemplate LoadReport(Tdmtamlo_sql& dm, const QString& fileName);

// The "Standard" button of a settings row: asks, downloads the standard
// file from baseUrl + "/download/" + file into the download cache, copies
// it into the template folder and says so. An empty baseUrl (a build
// without download service) reports the template as not found. Returns the
// standard file name to put into the row (combo "Datei"), empty when
// nothing was copied.
QString downloadStandardTemplate(Tdmtamlo_sql& dm, const QString& key, const QString& baseUrl,
                                 int timeoutMs = 15000);

// --- the settings page "Druckvorlagen" ---

// What a template row's file field means for the settings column: a bare
// name, or a file in the template folder, is kept as the bare name and taken
// from that folder; a file in another folder keeps its full path.
struct TemplateSetting
{
    QString column; // the value for the settings column
    QString file;   // the file to store
};
TemplateSetting templateSettingFor(const QString& folder, const QString& fileField);
// storeTemplateSetting: writes the key's settings column from the file field
// (the settings row is put into edit, not posted) and stores the file under
// the key with the row's location ("DB" or "Datei"). Nothing is stored for an
// empty field. Throws std::runtime_error (German) when the file cannot be read.
void storeTemplateSetting(Tdmtamlo_sql& dm, const QString& fileField, const QString& key,
                          const QString& location);

// setTemplateVersionButton: hidden unless the file is newer than the stored
// copy ("neue Version verfügbar") or an earlier version lies beside it
// ("Backup-Version auswählen").
struct VersionButton
{
    bool visible = false;
    QString caption;
};
VersionButton templateVersionButton(Tdmtamlo_sql& dm, const QString& key, const QString& folder,
                                    const QString& fileField);
// The location combo's text for a key: "DB" for a stored copy, else "Datei".
QString locationText(Tdmtamlo_sql& dm, const QString& key);

} // namespace ReportStore
