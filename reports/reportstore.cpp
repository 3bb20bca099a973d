/*
 * Keeps report templates both as files in the template folder and as BLOB rows of the reports
 * table, and decides which copy a print uses. The built-in key list maps each settings column to
 * its standard file. Path helpers normalize everything to forward slashes. Loading prefers the
 * stored copy and notices a newer file. Saving writes the table row, with an update or an insert
 * that falls back to an update. Standard templates are fetched over HTTP into a cache, checked by
 * parsing, and copied into the folder. The settings helpers write the column and then store the
 * template.
 */
#include "reports/reportstore.h"
#include "platform/DbError.h"

#include "data/dmTamlo.h"
#include "data/settings.h"
#include "platform/Dialogs.h"
#include "platform/Paths.h"
#include "platform/Text.h"
#include "platform/report/ReportTemplate.h"

#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>
#include <stdexcept>

namespace ReportStore {

namespace {

// Rows are matched case-insensitively by file name here and by internal name in kFindByKey. Both
// are bound as parameters.
const QString kFindByFile = QStringLiteral("select * from reports where upper(filename)=upper(:FILENAME)");
const QString kFindByKey =
    QStringLiteral("Select * from reports where upper(internalname)=upper(:reportname)");

QByteArray readTemplateFile(const QString& path)
{
    QFile f(path);
    // An unreadable file throws with the native path and Qt's error text, rather than returning
    // empty bytes.
    if (!f.open(QIODevice::ReadOnly))
        throw std::runtime_error(QStringLiteral("Die Druckvorlage %1 kann nicht gelesen werden: %2")
                                     .arg(QDir::toNativeSeparators(path), f.errorString())
                                     .toStdString());
    return f.readAll();
}

} // namespace

const QList<TemplateKey>& templateKeys()
{
    // Built once on first call and never changed, so pointers returned by findKey stay valid. Only
    // the first and fourth strings of each entry are used in this file, as key and file name.
    static const QList<TemplateKey> keys = {
        {"REP_SimpleLabel", "Medienaufleber, nur Barcode", "Barcodeaufkleber", "SimpleLabel.fr3"},
        {"REP_MediaLabel", "Medienaufkleber groß Bondrucker", "Aufkleber groß (Bondrucker)",
         "MediaLabel.fr3"},
        {"REP_MediaLabel_Multi", "Medienaufkleber groß A4", "Aufkleber groß (A4)", "MediaLabel_Multi.fr3"},
        {"REP_Lend", "Ausleihliste", "Ausleihliste", "Lend.fr3"},
        {"REP_Receipt", "Beleg", "Beleg", "Receipt.fr3"},
        {"REP_Inv_List", "Inventarliste", "Inventarliste", "Inv_List.fr3"},
        {"REP_INV_COUNTLIST", "Inventar-Zählliste", "Inventar-Zählliste", "Inv_Count.fr3"},
        {"REP_Readers", "Leserliste", "Leserliste", "Readers.fr3"},
        {"REP_IDCards", "Büchereiausweise", "Büchereiausweise", "IDCards.fr3"},
        {"REP_Statistics", "Statistik", "Statistik", "Stats.fr3"},
        {"REP_Reminder", "Mahnungen", "Mahnung", "Reminder.fr3"},
        {"REP_Replacement", "Schadensersatz", "Ersatz", "Replacement.fr3"},
        {"REP_Schoolbooks_single", "Lehrmittel-Leihschein Schüler", "Lehrmittel-Leihschein Schüler",
         "SB_Reader.fr3"},
        {"REP_Schoolbooks_class", "Lehrmittel-Leihschein Klasse", "Lehrmittel-Leihschein Klasse",
         "SB_Class.fr3"},
    };
    return keys;
}

const TemplateKey* findKey(const QString& key)
{
    // Comparison ignores case, so "rep_lend" finds "REP_Lend". An unknown key yields nullptr.
    for (const TemplateKey& k : templateKeys())
        if (k.key.compare(key, Qt::CaseInsensitive) == 0) return &k;
    return nullptr;
}

QString normalizePath(const QString& path)
{
    QString p = path;
    return p.replace(QLatin1Char('\\'), QLatin1Char('/'));
}

QString folderOf(const QString& path)
{
    const QString p = normalizePath(path);
    const int slash = p.lastIndexOf(QLatin1Char('/'));
    // For example, "a/b/c.fr3" gives "a/b", "/c.fr3" gives "/", and a bare "c.fr3" gives an empty
    // folder.
    return slash < 0 ? QString() : (slash == 0 ? QStringLiteral("/") : p.left(slash));
}

QString fileNameOf(const QString& path)
{
    const QString p = normalizePath(path);
    // Without a slash, lastIndexOf gives -1 and the whole text is returned. For example,
    // "a\\b.fr3" gives "b.fr3".
    return p.mid(p.lastIndexOf(QLatin1Char('/')) + 1);
}

QString templateFolder(const TSettings& settings)
{
    const QString path = normalizePath(settings.repPath().trimmed());
    // An empty setting falls back to the templates folder under the program directory.
    if (path.isEmpty()) return Paths::programDir() + QStringLiteral("/templates");
    // A single trailing slash is dropped, except for the root itself. For example, "C:\\rep\\"
    // becomes "C:/rep".
    return path.endsWith(QLatin1Char('/')) && path.size() > 1 ? path.chopped(1) : path;
}

QString getReportFilename(Tdmtamlo_sql& dm, const QString& key)
{
    TSettings settings(dm.qrySettings);
    const QString folder = templateFolder(settings); // opens the settings
    // Own reports have no settings column.
    if (!dm.qrySettings->hasField(key)) return {};
    const QString name = normalizePath(settings.reportSetting(key).trimmed());
    if (name.isEmpty()) return {};
    // A bare name is placed in the template folder. A value containing a slash is taken as a full
    // path.
    if (!name.contains(QLatin1Char('/'))) return folder + QLatin1Char('/') + name;
    return name;
}

QByteArray loadReportFromBLOB(Tdmtamlo_sql& dm, const QString& reportName)
{
    const ResultSet rs = dm.ZConnection1->select(kFindByFile, {{"FILENAME", fileNameOf(reportName)}});
    // Zero rows, or several rows sharing a file name, give empty bytes and leave the dates in dm
    // untouched.
    if (rs.size() != 1) return {};
    // The dates are kept in dm so that LoadReport can compare the stored copy with the file on
    // disk.
    dm.fReportFileDate = rs.value(0, "FILEDATE").toDateTime();
    dm.fReportUpdateDate = rs.value(0, "UPDATEDATE").toDateTime();
    return rs.value(0, "REPORT").toByteArray();
}

void saveReportToBLOB(Tdmtamlo_sql& dm, const QString& reportName, const QString& filePath,
                      const QString& repType)
{
    Connection& conn = *dm.ZConnection1;
    const QString key = fileNameOf(reportName);
    // The row is looked up by internal name, which is the file-name part of reportName.
    const bool hasRow = !conn.select(kFindByKey, {{"reportname", key}}).isEmpty();

    QString path = normalizePath(filePath);
    // Without an explicit file, reportName itself serves when it is a path. Otherwise the settings
    // column named by reportName is used.
    if (path.isEmpty())
        path = normalizePath(reportName).contains(QLatin1Char('/')) ? normalizePath(reportName)
                                                                    : getReportFilename(dm, reportName);
    const QString folder = folderOf(path);
    const QString file = fileNameOf(path);
    // Nothing is saved when the path lacks a folder or a file name. readTemplateFile then throws
    // if the file cannot be read.
    if (folder.isEmpty() || file.isEmpty()) return;

    const QByteArray bytes = readTemplateFile(path);
    const QDateTime fileDate = QFileInfo(path).lastModified();
    const QString repPath = TSettings(dm.qrySettings).repPath();
    const auto updateRow = [&] {
        // Any location other than "Datei" stores the bytes and type DB. "Datei" stores type FILE
        // with the settings' folder and no bytes.
        const bool db = repType != QLatin1String("Datei");
        SqlParams p{{"Filename", file},
                    {"ReportName", key},
                    {"FileDate", fileDate},
                    {"UpdateDate", QDateTime::currentDateTime()},
                    {"type", db ? QStringLiteral("DB") : QStringLiteral("FILE")},
                    {"filePath", db ? QVariant() : QVariant(repPath)},
                    {"newReport", db ? QVariant(bytes) : QVariant()}};
        conn.execute(QStringLiteral("Update reports set FilePath=:filePath, Filename=:Filename, type=:type, "
                                    "report = :newReport, FileDate = :FileDate, UpdateDate = :UpdateDate "
                                    "where upper(Internalname)=upper(:ReportName)"),
                     p);
    };
    if (hasRow) {
        updateRow();
        return;
    }
    // The dates are kept from the start, so that the first print does not
    // take the copy just made for an older one.
    try {
        // A new row is always stored as type DB with the bytes, and its description equals its
        // internal name.
        conn.execute(QStringLiteral("Insert Into Reports "
                                    "(Mandant, InternalName, Description, FilePath, Filename, Type, Report, "
                                    "FileDate, UpdateDate) "
                                    "VALUES (:Mandant, :InternalName, :Description, :FilePath, :Filename, "
                                    ":Type, :Report, :FileDate, :UpdateDate)"),
                     {{"Mandant", 1},
                      {"InternalName", key},
                      {"Description", key},
                      {"FilePath", repPath},
                      {"Filename", file},
                      {"Type", QStringLiteral("DB")},
                      {"Report", bytes},
                      {"FileDate", fileDate},
                      {"UpdateDate", QDateTime::currentDateTime()}});
    } catch (const DbError& e) {
        // another workstation stored the same template meanwhile: one row
        // per name, and this save goes into it
        if (!e.isUniqueViolation()) throw;
        // Every other database error is rethrown unchanged.
        updateRow();
    }
}

QDateTime getReportDate(Tdmtamlo_sql& dm, const QString& report, const QString& field)
{
    const ResultSet rs = dm.ZConnection1->select(kFindByKey, {{"reportname", report}});
    // Without exactly one row the current time is returned. A file then counts as newer only if
    // its modification time lies in the future.
    if (rs.size() != 1) return QDateTime::currentDateTime();
    return rs.value(0, field).toDateTime();
}

QString getReportLocation(Tdmtamlo_sql& dm, const QString& report)
{
    const ResultSet rs = dm.ZConnection1->select(kFindByKey, {{"reportname", report}});
    // A missing or ambiguous row counts as stored in a file.
    if (rs.size() != 1) return QStringLiteral("FILE");
    return rs.value(0, "TYPE").toString().trimmed();
}

QString newerFileNotice()
{
    return QStringLiteral(
        "Im Vorlagen-Ordner liegt eine neuere Report-Datei vor. Sie können den neuen Bericht unter Datei -> "
        "Einstellungen -> Berichtvorlagen testen und als neuen Standard übernehmen.\n\rOhne Test und "
        "Übernahme "
        "in den Einstellungen wird weiterhin die alte Vorlage verwendet.\n\rMöchten Sie diesen Hinweis beim "
        "nächsten Druckvorgang nochmals lesen?");
}

LoadedTemplate LoadReport(Tdmtamlo_sql& dm, const QString& fileName)
{
    LoadedTemplate t;
    t.fileName = normalizePath(fileName);
    t.folder = folderOf(t.fileName);
    // A non-empty stored copy wins. Without one, the file itself is read, and it throws if the
    // file is unreadable.
    t.bytes = loadReportFromBLOB(dm, t.fileName);
    if (t.bytes.isEmpty()) {
        t.bytes = readTemplateFile(t.fileName);
        return t;
    }
    t.stored = true;
    const QFileInfo file(t.fileName);
    // The notice appears when the file is newer than the stored copy's UpdateDate, or when that
    // date is missing. The stored bytes are still the ones returned.
    if (file.exists() && (!dm.fReportUpdateDate.isValid() || file.lastModified() > dm.fReportUpdateDate)) {
        // Declining to see the notice again stamps UpdateDate with the current time, so the notice
        // stays away until the file changes once more.
        if (!Dialogs::instance().ask(newerFileNotice()))
            dm.ZConnection1->execute(QStringLiteral("Update reports set UpdateDate = CURRENT_TIMESTAMP where "
                                                    "upper(filename)=upper(:FileName)"),
                                     {{"FileName", file.fileName()}});
    }
    return t;
}

namespace {

// Fetches url into target; false on any failure (also a time-out).
bool download(const QString& url, const QString& target, int timeoutMs)
{
    // The request runs synchronously in a local event loop. The single-shot timer aborts the
    // reply, which ends the loop through finished.
    QNetworkAccessManager nam;
    QNetworkRequest request{QUrl(url)};
    // Redirects are followed only when they do not lower the protocol's security, for example not
    // from HTTPS to HTTP.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    QNetworkReply* reply = nam.get(request);
    QEventLoop loop;
    QTimer timer;
    timer.setSingleShot(true);
    QObject::connect(&timer, &QTimer::timeout, reply, &QNetworkReply::abort);
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    timer.start(timeoutMs);
    loop.exec();
    const QByteArray body = reply->readAll();
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    // Success needs no network error, HTTP status 200 and a non-empty body.
    const bool ok = reply->error() == QNetworkReply::NoError && status == 200 && !body.isEmpty();
    reply->deleteLater();
    if (!ok) return false;
    // What a server sends is untrusted: only a template that parses may
    // replace the one in the folder (an error page with status 200 must not).
    try {
        report::Template::parse(body, fileNameOf(target));
    } catch (const std::exception&) {
        return false;
    }
    QDir().mkpath(folderOf(target));
    QFile f(target);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) return false;
    // A short write reports failure, as does a file that cannot be opened.
    return f.write(body) == body.size();
}

} // namespace

QString downloadStandardTemplate(Tdmtamlo_sql& dm, const QString& key, const QString& baseUrl, int timeoutMs)
{
    const TemplateKey* k = findKey(key);
    if (!k) return {};
    Dialogs& dlg = Dialogs::instance();
    if (!dlg.ask(Text::fillPlaceholders(QStringLiteral("Sind Sie sicher, dass Sie die Vorlage %s durch die "
                                                       "Orvik-Standardvorlage ersetzen möchten?"),
                                        {k->standardName})))
        return {};
    QString base = baseUrl.trimmed();
    while (base.endsWith(QLatin1Char('/')))
        base.chop(1);
    const QString url = base + QStringLiteral("/download/") + k->standardFile;
    const QString cached = Paths::commonData() + QStringLiteral("/download/") + k->standardFile;
    // A blank base address fails without any request. Cancelling, an unknown key and a failed
    // download all return an empty string.
    if (base.isEmpty() || !download(url, cached, timeoutMs)) {
        dlg.showMessage(Text::fillPlaceholders(
            QStringLiteral("Die Vorlage %s wurde auf dem Orvik-Server nicht gefunden."), {url}));
        return {};
    }
    const QString folder = templateFolder(TSettings(dm.qrySettings));
    const QString target = folder + QLatin1Char('/') + k->standardFile;
    QDir().mkpath(folder);
    // The old target is removed first, because QFile::copy does not overwrite an existing file.
    QFile::remove(target);
    if (!QFile::copy(cached, target))
        throw std::runtime_error(QStringLiteral("Die Vorlage %1 kann nicht nach %2 kopiert werden.")
                                     .arg(k->standardFile, QDir::toNativeSeparators(folder))
                                     .toStdString());
    dlg.showMessage(Text::fillPlaceholders(
        QStringLiteral("Die Vorlage %s wurde in den Ordner %s kopiert und als Speicherort \"Datei\" "
                       "eingestellt.\n\rSie können auf \"DB\" umstellen, um die Vorlage dauerhaft zu "
                       "übernehmen."),
        {k->standardName, folder}));
    // Returns the standard file name, which is now present in the template folder.
    return k->standardFile;
}

TemplateSetting templateSettingFor(const QString& folder, const QString& fileField)
{
    const QString field = normalizePath(fileField.trimmed());
    if (field.isEmpty()) return {};
    const QString name = fileNameOf(field);
    // Paths are case-sensitive here: only the template folder itself counts.
    if (!field.contains(QLatin1Char('/')) || folderOf(field) == folder)
        return {name, folder + QLatin1Char('/') + name};
    return {field, field};
}

void storeTemplateSetting(Tdmtamlo_sql& dm, const QString& fileField, const QString& key,
                          const QString& location)
{
    TSettings settings(dm.qrySettings);
    const TemplateSetting t = templateSettingFor(templateFolder(settings), fileField);
    // The settings column is written only when its value actually changes.
    if (settings.reportSetting(key) != t.column) settings.setReportSetting(key, t.column);
    // An empty field writes the column but stores no template.
    if (t.file.isEmpty()) return;
    // Only "Datei" keeps the template as a file entry. Every other location text stores it as DB.
    saveReportToBLOB(dm, key, t.file,
                     location == QLatin1String("Datei") ? QStringLiteral("Datei") : QStringLiteral("DB"));
}

VersionButton templateVersionButton(Tdmtamlo_sql& dm, const QString& key, const QString& folder,
                                    const QString& fileField)
{
    VersionButton b;
    const QString field = normalizePath(fileField.trimmed());
    if (field.isEmpty()) return b;
    // A bare field is looked up in the given folder. A path is used as it is.
    const QString file = field.contains(QLatin1Char('/')) ? field : folder + QLatin1Char('/') + field;
    const QFileInfo info(file);
    const QDateTime stored = getReportDate(dm, key, QStringLiteral("FileDate"));
    // A file newer than the stored FileDate takes precedence. Backup files named with _BAK or
    // _BAK1 are checked only when there is no newer file.
    if (info.exists() && info.lastModified() > stored) {
        b.visible = true;
        b.caption = QStringLiteral("neue Version verfügbar");
    } else if (QFileInfo::exists(file + QStringLiteral("_BAK")) ||
               QFileInfo::exists(file + QStringLiteral("_BAK1"))) {
        b.visible = true;
        b.caption = QStringLiteral("Backup-Version auswählen");
    }
    return b;
}

QString locationText(Tdmtamlo_sql& dm, const QString& key)
{
    // Only an exact "DB" is shown as DB. Everything else, including a missing row, is shown as
    // "Datei".
    return getReportLocation(dm, key) == QLatin1String("DB") ? QStringLiteral("DB") : QStringLiteral("Datei");
}

} // namespace ReportStore
