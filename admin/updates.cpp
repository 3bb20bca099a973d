/*
 * Checks a server, named in the machine scope of RegistryStore, for newer database and program
 * versions, and provides helpers for fetching and showing an update. isUpdateNewer downloads the
 * small VersInfo.txt into a folder, parses it with parseVersInfo, reads the local database version
 * from the settings table and hands both to compare. checkForUpdates wraps it and either calls the
 * caller's callback or, when forced, reports that everything is current. Server addresses must
 * pass isAcceptableServer, and URLs under them are built by below. The remaining functions turn
 * byte counts and elapsed time into a percent gauge, a remaining time and a minutes:seconds text.
 */
#include "admin/updates.h"

#include "admin/release.h"
#include "admin/transfer.h"
#include "data/dmTamlo.h"
#include "platform/Dialogs.h"
#include "platform/Paths.h"
#include "platform/RegistryStore.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QRegularExpression>
#include <QStandardPaths>
#include <algorithm>
#include <cmath>

namespace Updates {

namespace {

// Reads a value from the machine scope under the program's base key. Surrounding blanks are
// removed, so a value of only blanks reads as empty.
QString readMachine(const QString& name)
{
    return RegistryStore(RegistryStore::Scope::Machine).readString(RegistryStore::baseKey(), name).trimmed();
}

// Trailing slashes of the base path are dropped before path is appended. A base ending in
// "/tamlo/" plus "/download/x" therefore gives ".../tamlo/download/x" with a single slash.
QUrl below(const QUrl& base, const QString& path)
{
    QUrl url = base;
    QString p = url.path();
    while (p.endsWith(QLatin1Char('/')))
        p.chop(1);
    url.setPath(p + path);
    return url;
}

// Accepts only non-empty text that parses completely as an int of at least 0; *value is written
// even when the result is false.
bool isNumber(const QString& text, int* value)
{
    bool ok = false;
    *value = text.toInt(&ok);
    return ok && !text.isEmpty() && *value >= 0;
}

} // namespace

// Normalizes CRLF and lone CR to LF and drops one trailing newline. "a\r\nb\r\n" gives two lines,
// "\n" gives one empty line, and empty text gives no lines.
QStringList textLines(const QString& text)
{
    QString t = text;
    t.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    t.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    if (t.isEmpty()) return {};
    if (t.endsWith(QLatin1Char('\n'))) t.chop(1);
    return t.split(QLatin1Char('\n'));
}

VersInfo parseVersInfo(const QByteArray& text)
{
    VersInfo v;
    QString decoded = QString::fromUtf8(text);
    // A leading byte-order mark would otherwise become part of the first number.
    if (decoded.startsWith(QChar(0xFEFF))) decoded.remove(0, 1);
    const QStringList lines = textLines(decoded);
    v.lineCount = int(lines.size());
    if (!lines.isEmpty()) {
        bool ok = false;
        v.databaseVersion = QLocale::c().toDouble(lines.at(0).trimmed(), &ok);
        v.databaseVersionValid = ok && std::isfinite(v.databaseVersion);
    }
    static const QRegularExpression sha(QStringLiteral("^[0-9A-Fa-f]{64}$"));
    if (lines.size() > 1 && sha.match(lines.at(1).trimmed()).hasMatch())
        v.sha256 = lines.at(1).trimmed().toLower();
    v.programVersion = lines.size() > 2 ? lines.at(2).trimmed() : QString();
    if (v.programVersion.isEmpty()) v.programVersion = kMissingProgramVersion;
    return v;
}

// Needs the first dot at index 4 and a second dot after it: "1234.5.67" gives 1234, 5 and 67. Only
// two characters after the second dot are read, so "1234.5.678" also gives patch 67, and "123.4.5"
// stays invalid.
ProgramVersion splitVersion(const QString& version)
{
    ProgramVersion v;
    const int first = int(version.indexOf(QLatin1Char('.')));
    const int second = first < 0 ? -1 : int(version.indexOf(QLatin1Char('.'), first + 1));
    if (first != 4 || second < 0) return v;
    const bool ok = isNumber(version.left(4), &v.year) &&
                    isNumber(version.mid(first + 1, second - first - 1), &v.month) &&
                    isNumber(version.mid(second + 1, 2), &v.patch);
    v.valid = ok;
    return v;
}

QString newsKind(News news)
{
    switch (news) {
    case News::Database:
        return QStringLiteral("DB");
    case News::Program:
        return QStringLiteral("APP");
    case News::Both:
        return QStringLiteral("BOTH");
    case News::None:
        break;
    }
    return {};
}

// The database counts as newer only when strictly greater. Program versions compare year, then
// month, then patch, and only when both parse: remote 1234.6.1 is newer than own 1234.5.9 by
// month. An unparsable version never reports program news.
News compare(double remoteDatabase, double localDatabase, const QString& remoteProgram,
             const QString& ownProgram)
{
    const bool database = remoteDatabase > localDatabase;
    const ProgramVersion remote = splitVersion(remoteProgram);
    const ProgramVersion own = splitVersion(ownProgram);
    const bool program = remote.valid && own.valid &&
                         (remote.year > own.year || (remote.year == own.year && remote.month > own.month) ||
                          (remote.year == own.year && remote.month == own.month && remote.patch > own.patch));
    if (database && program) return News::Both;
    if (database) return News::Database;
    if (program) return News::Program;
    return News::None;
}

// Compares the program versions as plain strings, character by character, not through
// splitVersion.
bool isUpToDate(double remoteDatabase, double localDatabase, const QString& remoteProgram,
                const QString& ownProgram)
{
    return remoteDatabase <= localDatabase && QString::compare(ownProgram, remoteProgram) >= 0;
}

bool isAcceptableServer(const QUrl& url)
{
    if (!url.isValid() || url.host().isEmpty() || !url.query().isEmpty() || !url.fragment().isEmpty())
        return false;
    const QString scheme = url.scheme().toLower();
    if (scheme == QLatin1String("https")) return true;
    // Plain http only where nobody sits between us and the server.
    const QString host = url.host().toLower();
    return scheme == QLatin1String("http") &&
           (host == QLatin1String("localhost") || host == QLatin1String("127.0.0.1") ||
            host == QLatin1String("::1"));
}

// The address is parsed strictly; an unacceptable one becomes an empty URL, which isUpdateNewer
// treats as no server.
QUrl serverBase()
{
    const QUrl url(readMachine(kServerSetting), QUrl::StrictMode);
    return isAcceptableServer(url) ? url : QUrl();
}

QUrl versInfoUrl(const QUrl& base)
{
    return below(base, QStringLiteral("/download/VersInfo.txt"));
}

QUrl setupUrl(const QUrl& base)
{
    return below(base, QStringLiteral("/download/setup_Tamlo_SQL_UPDATE.exe"));
}

QUrl releaseNotesUrl(const QUrl& base)
{
    return below(base, QStringLiteral("/download/releasenotes.html"));
}

QString defaultListUrl()
{
    return readMachine(kListSetting);
}

// Checks only validity and a host, not the scheme, before building the list address; any failure
// gives empty text.
QString lepionListUrl()
{
    const QUrl base(readMachine(kLepionServerSetting), QUrl::StrictMode);
    if (base.isEmpty() || !base.isValid() || base.host().isEmpty()) return {};
    return below(base, QStringLiteral("/lepion/daten/lepion.csv")).toString();
}

// Tries the TAMLO_DOWNLOAD_DIR variable, then the system download location, then Downloads in the
// home folder. The folder is created if needed and always ends with '/'.
QString downloadsFolder()
{
    QString folder = qEnvironmentVariable("TAMLO_DOWNLOAD_DIR");
    if (folder.isEmpty()) folder = QStandardPaths::writableLocation(QStandardPaths::DownloadLocation);
    if (folder.isEmpty()) folder = QDir::homePath() + QStringLiteral("/Downloads");
    QDir().mkpath(folder);
    if (!folder.endsWith(QLatin1Char('/'))) folder += QLatin1Char('/');
    return folder;
}

// Backslashes count as separators, so "a\b\c.exe" keeps only "c.exe"; "." and ".." become empty.
QString safeFileName(const QString& name)
{
    QString file = QFileInfo(QString(name).replace(QLatin1Char('\\'), QLatin1Char('/'))).fileName();
    if (file == QLatin1String(".") || file == QLatin1String("..")) file.clear();
    return file;
}

// A decimal comma becomes a point before parsing, so "3,5" reads as 3.5; text that does not parse
// yields 0.
double localDatabaseVersion(Connection& connection)
{
    const QVariant v = connection.scalar(QStringLiteral("select database_version from settings"));
    return QLocale::c().toDouble(v.toString().replace(QLatin1Char(','), QLatin1Char('.')));
}

// Returns None whenever anything is missing or fails: no acceptable server, no open connection, a
// transfer that does not end as Done, or an unreadable or invalid file. The old copy is deleted
// first so a stale file is never parsed. The program line is used only when the file has exactly
// three lines.
News isUpdateNewer(Tdmtamlo_sql& dm, const QString& folder)
{
    const QUrl base = serverBase();
    if (base.isEmpty() || !dm.ZConnection1 || !dm.ZConnection1->isOpen()) return News::None;
    const QString copy = QDir(folder).filePath(kVersInfoFile);
    QFile::remove(copy);
    Transfer transfer;
    transfer.setMaxBytes(kMaxVersInfoBytes);
    // Asked while the main window waits for it: a silent server must not hold it long.
    transfer.setTimeoutSeconds(10);
    if (transfer.run(versInfoUrl(base), copy) != Transfer::Result::Done) return News::None;
    QFile file(copy);
    if (!file.open(QIODevice::ReadOnly)) return News::None;
    const VersInfo info = parseVersInfo(file.readAll());
    if (!info.databaseVersionValid) return News::None;
    double local = 0;
    try {
        local = localDatabaseVersion(*dm.ZConnection1);
    } catch (const DbError&) {
        return News::None; // said nothing at start: no news either
    }
    const QString remoteProgram = info.lineCount == 3 ? info.programVersion : kMissingProgramVersion;
    return compare(info.databaseVersion, local, remoteProgram, Release::version());
}

// updateShown is reset before checking. Without a callback, a found update is not shown, and the
// "current" message appears only when forced.
void checkForUpdates(Tdmtamlo_sql& dm, bool force, const std::function<void()>& showFound)
{
    dm.updateShown = false;
    if (isUpdateNewer(dm, Paths::tempDir()) != News::None) {
        if (showFound) showFound();
    } else if (force) {
        Dialogs::instance().showMessage(Text::kCurrent);
    }
}

// Hex digits come out in lower case, like the checksum from parseVersInfo; a file that cannot be
// opened or read gives empty text.
QString fileSha256(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return {};
    QCryptographicHash hash(QCryptographicHash::Sha256);
    if (!hash.addData(&file)) return {};
    return QString::fromLatin1(hash.result().toHex());
}

// Seconds are not zero-padded: 65 gives "1:5", and negative input gives "0:0".
QString minutesSeconds(qint64 seconds)
{
    if (seconds < 0) seconds = 0;
    return QString::number(seconds / 60) + QLatin1Char(':') + QString::number(seconds % 60);
}

// Extrapolates linearly from the time per percent so far: 30 s at 20 % gives 1.5 s per percent,
// and 80 × 1.5 = 120 s left. At 0 %, one second per percent is assumed, giving 100.
qint64 remainingSeconds(qint64 elapsedSeconds, int gauge)
{
    const double perPercent = gauge > 0 ? double(elapsedSeconds) / gauge : 1.0;
    return qRound64((100 - gauge) * perPercent);
}

// Returns a whole percent clamped to 0 to 100, for example 25 for 512 of 2048 bytes. An unknown
// total or nothing received gives 0.
int gaugeOf(qint64 received, qint64 total)
{
    if (total <= 0 || received <= 0) return 0;
    return int(std::clamp<qint64>(received * 100 / total, 0, 100));
}

namespace Text {

// Message texts for the update download; the address or folder is inserted as given.
QString notFound(const QString& address)
{
    return QStringLiteral("Download ") + address + QStringLiteral(" nicht gefunden.");
}

QString fetchingTo(const QString& folder)
{
    return QStringLiteral("Die Aktualisierungsdatei wird heruntergeladen nach ") + folder +
           QStringLiteral("...");
}

QString fetchedTo(const QString& folder)
{
    return QStringLiteral("Datei wurde heruntergeladen nach ") + folder;
}

} // namespace Text

} // namespace Updates
