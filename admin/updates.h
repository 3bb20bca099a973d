#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <functional>

class Connection;
class Tdmtamlo_sql;

// The update check without its windows: the release information on the
// download server, the version comparison, where files come from and go to,
// and the texts of the download.
namespace Updates {

// --- the release information "VersInfo.txt" ---------------------------------
// Line 1: the newest database version ("." decimal separator); line 2: the
// SHA-256 (hex) of the setup file; line 3: the newest program version.
inline const QString kVersInfoFile = QStringLiteral("VersInfo.txt");
// The release information is three short lines; anything bigger is not it.
inline constexpr qint64 kMaxVersInfoBytes = 4096;
// Stands for line 3 when it is missing.
inline const QString kMissingProgramVersion = QStringLiteral("2016.1.2");

struct VersInfo
{
    bool databaseVersionValid = false; // line 1 is a number
    double databaseVersion = 0;
    QString sha256;         // lower-case hex; empty when line 2 is missing or no SHA-256
    QString programVersion; // line 3, trimmed; kMissingProgramVersion when missing or empty
    int lineCount = 0;
};
VersInfo parseVersInfo(const QByteArray& text);
// The lines of a text as the program counts them: a line break at the very
// end does not start another line.
QStringList textLines(const QString& text);

// --- versions -----------------------------------------------------------------
// "2024.09.1": year (characters 1-4), month (between the first and the second
// "."), patch (up to two characters behind the second "."). valid is false
// when one of them is not a number.
struct ProgramVersion
{
    int year = 0, month = 0, patch = 0;
    bool valid = false;
};
ProgramVersion splitVersion(const QString& version);

// What is newer on the server.
enum class News
{
    None,
    Database, // "DB"
    Program,  // "APP"
    Both      // "BOTH"
};
QString newsKind(News news);
// The comparison of the start-up check: the database version of line 1
// against the local one, the program versions by year, month and patch. A malformed
// remote program version is never newer.
News compare(double remoteDatabase, double localDatabase, const QString& remoteProgram,
             const QString& ownProgram);
// The download window's test: up to date when the remote database version
// is not higher and the own version text is not below the remote one in a
// plain character comparison.
bool isUpToDate(double remoteDatabase, double localDatabase, const QString& remoteProgram,
                const QString& ownProgram);

// --- where things are -----------------------------------------------------------
// Machine settings (values of the base key): the download server
// ("https://host[:port][/path]"), the published title list of the Antolin
// programme and the maker's web address for the about window.
inline const QString kServerSetting = QStringLiteral("UpdateServer");
inline const QString kListSetting = QStringLiteral("AntolinListURL");
inline const QString kHomepageSetting = QStringLiteral("Homepage");
// The configured download server; empty (no checks, no downloads) when none
// is configured or the address is not one we fetch program files from:
// https, or http only to this computer (a local mirror, the tests).
QUrl serverBase();
bool isAcceptableServer(const QUrl& url);
QUrl versInfoUrl(const QUrl& base);
QUrl setupUrl(const QUrl& base);
QUrl releaseNotesUrl(const QUrl& base);
// The default of the data-file mode: the configured list (may be empty) and "Antolin.csv".
QString defaultListUrl();
inline const QString kDefaultListFile = QStringLiteral("Antolin.csv");
// The Lepion programme's server ("https://host[:port]"), a machine setting, and
// its title list there; empty when no server is configured.
inline const QString kLepionServerSetting = QStringLiteral("LepionServer");
QString lepionListUrl();
inline const QString kLepionListFile = QStringLiteral("lepion.csv");
// The name a downloaded setup file is kept under.
inline const QString kUpdateFile = QStringLiteral("Update.exe");
// The user's Downloads folder with a trailing "/" (TAMLO_DOWNLOAD_DIR when
// set); created when missing.
QString downloadsFolder();
// A plain file name for the Downloads folder: folders and ".." are dropped.
QString safeFileName(const QString& name);

// --- the database side ------------------------------------------------------------
// settings.DATABASE_VERSION.
double localDatabaseVersion(Connection& connection);

// --- the check at start and from the menu ------------------------------------
// Fetches VersInfo.txt from the server into folder (a copy stays there) and
// compares; None when no server is configured, the file cannot be fetched
// or line 1 is no number. Line 3 counts only when the file has exactly three lines.
News isUpdateNewer(Tdmtamlo_sql& dm, const QString& folder);
// checkForUpdates(force): showFound when something is newer; otherwise,
// when forced, "Sie verwenden die aktuellste Version der Software".
void checkForUpdates(Tdmtamlo_sql& dm, bool force, const std::function<void()>& showFound);

// --- the download -----------------------------------------------------------------
// The lower-case hex digest of a file; empty when it cannot be read.
QString fileSha256(const QString& path);
// "m:s" without leading zeros.
QString minutesSeconds(qint64 seconds);
// The time still needed at gauge percent after elapsedSeconds.
qint64 remainingSeconds(qint64 elapsedSeconds, int gauge);
// Gauge position 0-100 (0 while the size is unknown).
int gaugeOf(qint64 received, qint64 total);

// Texts of the check and the download windows.
namespace Text {
inline const QString kCurrent = QStringLiteral("Sie verwenden die aktuellste Version der Software");
inline const QString kFound = QStringLiteral("Es wurde ein Update gefunden.<br>Sie können das Update nun "
                                             "herunterladen und nachdem Sie Tamlo SQL beendet "
                                             "haben kann das Update von Ihnen installiert werden. <br>");
inline const QString kClickStart =
    QStringLiteral("Klicken Sie auf \"Start\" um nach neuen Updates zu suchen und diese herunterzuladen...");
inline const QString kNoConnection = QStringLiteral(
    "Es konnte keine Verbindung zum Internet hergestellt werden\r\noder die Versionsinformation konnte nicht "
    "gelesen werden.\r\n\r\nBitte versuchen Sie es zu einem späteren Zeitpunkt noch einmal.");
inline const QString kUpToDate =
    QStringLiteral("Ihre Software ist aktuell.\r\nEs wurde keine neuere Version gefunden.");
inline const QString kClickInstall =
    QStringLiteral("Klicken Sie auf \"installieren\", wenn Sie das Update jetzt ausf hren m chten.");
inline const QString kCorrupt =
    QStringLiteral("Die heruntergeladene Datei ist beschädigt oder wurde verändert und wurde gelöscht.\r\n"
                   "Bitte versuchen Sie es zu einem späteren Zeitpunkt noch einmal.");
inline const QString kInstallQuestion = QStringLiteral(
    "Um die heruntergeladene Version zu installieren muss Tamlo zuerst beendet werden.\r\nMöchten Sie jetzt "
    "Tamlo beenden und die Installation starten?");
inline const QString kCancelQuestion =
    QStringLiteral("Sind Sie sicher, dass Sie den Download beenden möchten?");
inline const QString kFileFound = QStringLiteral("Datei wurde gefunden...");
inline const QString kConnecting = QStringLiteral("Es wird verbunden...");
inline const QString kStarted = QStringLiteral("Der Download wurde gestartet...");
inline const QString kDownloading = QStringLiteral("Datei wird heruntergeladen...");
inline const QString kFinished = QStringLiteral("Download erfolgreich beendet...");
// "Download <address> nicht gefunden."
QString notFound(const QString& address);
// Data-file mode: while downloading and afterwards.
QString fetchingTo(const QString& folder);
QString fetchedTo(const QString& folder);
} // namespace Text

} // namespace Updates
