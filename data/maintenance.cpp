/*
 * Implements backup, restore and repair of the Firebird database for the data module, together
 * with the helpers they share for file names, path separators, protocol files and account
 * fallback. Each operation first gives up when another user attachment exists, then closes the
 * module's connection and runs the engine service through runWithAccounts over accounts(). Engine
 * output collects in slProtokoll, which is saved as a log in the temporary folder before the
 * connection is opened again (for Backup only when reOpenDB asks). Backup works from a BackupPlan
 * built by planBackup from the three backup folders of the settings table. For a local database,
 * restore and repair first copy the database file to "_BACKUP".
 */
#include "data/maintenance.h"

#include "data/dmTamlo.h"
#include "platform/Clock.h"
#include "platform/Dialogs.h"
#include "platform/FbService.h"
#include "platform/Paths.h"
#include "platform/Shell.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <ibase.h>

namespace Maintenance {

QString manualBackupName(const QDate& day)
{
    // The date comes first, so the names sort by date; two manual backups on the same day share
    // one name.
    return day.toString(QStringLiteral("yyyyMMdd")) + QStringLiteral("_TAMLO_SQL.FBK");
}

QString germanWeekday(const QDate& day)
{
    // The list starts with Monday to match QDate::dayOfWeek, which counts Monday as 1 and Sunday
    // as 7. Fixed names keep the daily file names the same under any locale.
    static const char* const names[] = {"Montag",  "Dienstag", "Mittwoch", "Donnerstag",
                                        "Freitag", "Samstag",  "Sonntag"};
    const int d = day.dayOfWeek(); // 1 = Monday
    // An invalid date gives dayOfWeek 0, so the weekday part is empty, e.g.
    // "Daily__Tamlo_SQL.FDB.FBK".
    return d >= 1 && d <= 7 ? QString::fromLatin1(names[d - 1]) : QString();
}

QString dailyBackupName(const QDate& day, const QString& databaseFile)
{
    QString name = databaseFile;
    // Takes whichever separator comes last, so Windows and Unix paths both lose their folder. With
    // no separator both searches give -1, and mid(0) keeps the whole name.
    const int cut = int(qMax(name.lastIndexOf(QLatin1Char('/')), name.lastIndexOf(QLatin1Char('\\'))));
    name = name.mid(cut + 1);
    // There is one name per weekday, so at most seven daily files per database collect in one
    // folder.
    return QStringLiteral("Daily_") + germanWeekday(day) + QLatin1Char('_') + name + QStringLiteral(".FBK");
}

QString serverSeparator(const QString& serverOS)
{
    // Trimmed and compared without case, so " windows " also selects the backslash; any other
    // value, empty included, gives "/".
    return serverOS.trimmed().compare(QLatin1String("WINDOWS"), Qt::CaseInsensitive) == 0
               ? QStringLiteral("\\")
               : QStringLiteral("/");
}

QString withSeparator(const QString& folder, const QString& separator)
{
    // An empty folder stays empty, so folder + name becomes a bare name instead of "/name". Only
    // the given separator is checked: "/srv/bak/" with "\" still gets "\" appended.
    if (folder.isEmpty() || folder.endsWith(separator)) return folder;
    return folder + separator;
}

QString logPath(const QString& fileName)
{
    return QDir(Paths::tempDir()).filePath(fileName);
}

bool saveProtocol(const QStringList& lines, const QString& fileName)
{
    // Creates the temporary folder when it is missing; the result is not checked, and a failure
    // shows up as a failed open.
    QDir().mkpath(Paths::tempDir());
    // QSaveFile writes to a temporary file and replaces the log only on commit, so a failed write
    // leaves the previous log as it was.
    QSaveFile f(logPath(fileName));
    if (!f.open(QIODevice::WriteOnly | QIODevice::Text)) return false;
    f.write(lines.join(QLatin1Char('\n')).toUtf8());
    // A final line break is written only when there are lines; an empty list gives an empty file.
    if (!lines.isEmpty()) f.write("\n");
    return f.commit();
}

bool isAccountRefusal(const DbError& e)
{
    // Only these four engine codes count as the account being refused. Any other error would not
    // change with another login, so runWithAccounts passes it on.
    return e.hasCode(isc_login) || e.hasCode(isc_no_priv) || e.hasCode(isc_adm_task_denied) ||
           e.hasCode(isc_sec_context);
}

QList<Account> accounts(const Tdmtamlo_sql& dm)
{
    // The product account is always tried first.
    QList<Account> list{{dm.productUser(), dm.productPassword()}};
    const Account admin{dm.adminUser(), dm.adminPassword()};
    // The administrator login is added only when it differs in user or password, so identical
    // settings lead to a single attempt rather than the same refusal twice.
    if (admin.user != list.first().user || admin.password != list.first().password) list << admin;
    return list;
}

void runWithAccounts(const QList<Account>& list, const std::function<void(const Account&)>& op)
{
    // With an empty account list the loop never runs, and AccountsRefused carries this error with
    // an empty message.
    DbError last(QString{});
    for (const Account& a : list) {
        try {
            op(a);
            // The first account whose op returns ends the loop; later accounts are not tried.
            return;
        } catch (const DbError& e) {
            if (!isAccountRefusal(e)) throw;
            // Only the latest refusal is kept, so when both accounts were tried the
            // administrator's error is the one reported.
            last = e;
        }
    }
    throw AccountsRefused{last};
}

QString accountMessage(const QString& hostname, const QString& database)
{
    return QStringLiteral("Für die Datensicherung ist eine besondere Anmeldung an der Datenbank %1 "
                          "notwendig.\n\rDiese konnte weder mit dem Datenbank-User TAMLO noch mit dem "
                          "allgemeinen User SYSDBA hergestellt werden.\n\rBitte prüfen Sie die "
                          "Sicherheitseinstellungen Ihrer Firebird-Datenbank.")
        .arg(hostname + QLatin1Char('.') + database);
}

QString otherClientsMessage()
{
    return QStringLiteral("Es sind derzeit noch andere Clients an der selben Tamlo-Datenbank angemeldet.\n\r"
                          "Bitte benden Sie vor der Datensicherung alle anderen Clients.");
}

bool copyReplacing(const QString& from, const QString& to, QString* error)
{
    const QFileInfo src(from), dst(to);
    // canonicalFilePath resolves links and relative parts, so two spellings of one file count as
    // the same. It is empty for a missing file, which is why dst.exists() is checked: two missing
    // paths would otherwise match.
    if (dst.exists() && src.canonicalFilePath() == dst.canonicalFilePath()) return true;
    QFile in(from);
    QSaveFile out(to);
    // cancelWriting discards the temporary file, so an existing target keeps its old content on
    // every failure path.
    const auto fail = [&](const QString& why) {
        if (error) *error = why;
        out.cancelWriting();
        return false;
    };
    if (!in.open(QIODevice::ReadOnly)) return fail(in.errorString());
    if (!out.open(QIODevice::WriteOnly)) return fail(out.errorString());
    // Set on the temporary file before any data is written.
    out.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    QByteArray buf;
    // Reads 1 MiB (1 << 20 bytes) at a time. An empty read ends the loop both at end of file and
    // on a read error, which is why the input's error state is checked after the loop.
    while (!(buf = in.read(1 << 20)).isEmpty())
        if (out.write(buf) != buf.size()) return fail(out.errorString());
    if (in.error() != QFileDevice::NoError) return fail(in.errorString());
    if (!out.commit()) {
        if (error) *error = out.errorString();
        return false;
    }
    return true;
}

} // namespace Maintenance

// ---------------------------------------------------------------- the data module

namespace {

using namespace Maintenance;

bool isNetwork(const TDBServerData& d)
{
    // Compared exactly and with case; any other Servertype is handled as a local database.
    return d.Servertype == QLatin1String("network");
}

// Keeps the windows painted while a service runs.
void keepAlive()
{
    // User input is not processed here, only painting and other events.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

} // namespace

void Tdmtamlo_sql::setStatus(const QString& text)
{
    // The hooks are optional; without them no status is shown.
    if (showStatus) showStatus(text);
}

void Tdmtamlo_sql::clearStatus()
{
    if (hideStatus) hideStatus();
}

bool Tdmtamlo_sql::otherClientsAttached()
{
    // A closed connection counts as no other clients, and the operation goes ahead.
    if (!ZConnection1->isOpen()) return false;
    // Every attachment of a user counts, idle ones too: each one would lose
    // its database under a restore or hold the repair off.
    return ZConnection1
               ->scalar(QStringLiteral("select count (*) as anzahl from MON$ATTACHMENTS "
                                       "where MON$SYSTEM_FLAG = 0"))
               .toInt() >= 2;
}

FbService Tdmtamlo_sql::serviceFor(const Maintenance::Account& account) const
{
    ServiceParams p;
    // Only a network server gets host and port; a local one keeps ServiceParams' defaults.
    if (isNetwork(serverData)) {
        p.hostname = serverData.Hostname;
        p.port = serverData.Port;
    }
    p.user = account.user;
    p.password = account.password;
    FbService svc(p);
    // keepAlive runs while long service calls wait, so the windows keep painting.
    svc.setIdleHook(&keepAlive);
    return svc;
}

QString Tdmtamlo_sql::maintenanceDatabase() const
{
    return serverData.DBName;
}

bool Tdmtamlo_sql::DailyBackup()
{
    QString folder;
    try {
        // Only the server-side folder is read here. When the query fails, the daily backup ends
        // with false before anything is closed.
        folder = ZConnection1->scalar(QStringLiteral("Select Backupdir from settings")).toString().trimmed();
    } catch (const DbError&) {
        return false; // no database: nothing to back up
    }
    // Only a local folder can be checked from here. When it is missing, planBackup falls back to
    // the database folder for the daily file.
    if (!isNetwork(serverData) && !folder.isEmpty() && !QFileInfo(folder).isDir())
        Dialogs::instance().showMessage(
            QStringLiteral("Das unter Datei -> Einstellungen --> Datenbank angegebene Backup-Verzeichnis "
                           "wurde nicht gefunden.\n\rDie tägliche Sicherung wird im Datenbankordner "
                           "erstellt."));
    // No local target and no explicit server folder: planBackup then takes backupdir (network) or
    // the database folder (local).
    return Backup(folder, QString(), true, false, true);
}

// Where a backup goes; empty serverFile = nothing to do.
struct Tdmtamlo_sql::BackupPlan
{
    QString serverFile; // as the engine sees it
    QString shareFile;  // the same file as this workstation sees it
    QString localFile;  // the copy; empty = none
};

Tdmtamlo_sql::BackupPlan Tdmtamlo_sql::planBackup(const QString& Zielordner, QString serverFolder, bool daily)
{
    // One query reads all three folders; value(0, n) takes column n of the first row.
    const ResultSet dirs = ZConnection1->select(
        QStringLiteral("select backupdir, BACKUPDIR_SHARE, BACKUPDIR_LOCAL from settings"));
    const QString backupDir = dirs.value(0, 0).toString().trimmed();
    const QString shareDir = dirs.value(0, 1).toString().trimmed();
    const QString localDir = dirs.value(0, 2).toString().trimmed();
    // Planning also remembers the backupdir setting in fBackupDir.
    fBackupDir = backupDir;
    const bool network = isNetwork(serverData);
    const QString dbFile = maintenanceDatabase();
    // For a network server the database path is not a local file, so there is no database folder
    // to fall back to.
    const QString dbFolder = network ? QString() : QFileInfo(dbFile).absolutePath();
    const QString sep = network ? serverSeparator(serverData.ServerOS) : QStringLiteral("/");
    if (serverFolder.trimmed().isEmpty()) serverFolder = network ? backupDir : dbFolder;
    serverFolder = serverFolder.trimmed();

    BackupPlan plan;
    // A manual backup without any folder returns an empty plan, and Backup does nothing and
    // returns false. A daily one goes on; on a network server without backupdir its serverFile is
    // the bare name.
    if (serverFolder.isEmpty() && !daily) return plan;
    QString name;
    if (daily) {
        // A local daily backup ignores a missing folder and writes next to the database.
        if (!network && !QFileInfo(serverFolder).isDir()) serverFolder = dbFolder;
        name = dailyBackupName(Clock::today(), dbFile);
    } else {
        name = manualBackupName(Clock::today());
    }
    // For example, a Windows server with backupdir "D:\Backup" gives "D:\Backup\" followed by the
    // manual name of today.
    plan.serverFile = withSeparator(serverFolder, sep) + name;
    // Without an exchange folder the server's file cannot be reached from here.
    if (!network)
        plan.shareFile = plan.serverFile;
    else if (!shareDir.isEmpty())
        plan.shareFile = withSeparator(shareDir, QStringLiteral("/")) + name;
    // An explicit target folder wins over BACKUPDIR_LOCAL; when both are empty no copy is made.
    const QString local = Zielordner.trimmed().isEmpty() ? localDir : Zielordner.trimmed();
    if (!local.isEmpty()) plan.localFile = withSeparator(local, QStringLiteral("/")) + name;
    // The local daily file of the same weekday from the week before is removed before the engine
    // writes; a missing file is no error.
    if (daily && !network) QFile::remove(plan.serverFile);
    return plan;
}

bool Tdmtamlo_sql::runBackup(const BackupPlan& plan)
{
    const auto onLine = [this](const QString& line) { slProtokoll << line; };
    try {
        // The engine writes serverFile itself, under the first account it accepts.
        runWithAccounts(accounts(*this), [&](const Account& a) {
            serviceFor(a).backup(maintenanceDatabase(), plan.serverFile, onLine);
        });
    } catch (const AccountsRefused& r) {
        // Only the message of the last refused account is appended.
        const QString msg = accountMessage(serverData.Hostname, maintenanceDatabase()) +
                            QStringLiteral("\n\r") + QStringLiteral("Fehlermeldung der Datenbank:") +
                            QStringLiteral("\n\r") + r.last.message();
        slProtokoll << msg;
        Dialogs::instance().showMessage(msg);
        return false;
    }
    setStatus(QStringLiteral("Datensicherung wird in den lokalen Ordner kopiert..."));
    // The copy needs a planned local target and a server file that can be reached from here. For a
    // network backup without an exchange folder, shareFile is empty, QFile::exists gives false,
    // and the copy is skipped without a message.
    if (!plan.localFile.isEmpty() && QFile::exists(plan.shareFile)) {
        // A missing target folder is only noted in the protocol; the backup still counts as done.
        if (!QFileInfo(QFileInfo(plan.localFile).absolutePath()).isDir()) {
            slProtokoll << QStringLiteral("Der Ordner für die Kopie der Datensicherung \"%1\" wurde nicht "
                                          "gefunden; es wurde keine Kopie erstellt.")
                               .arg(QFileInfo(plan.localFile).absolutePath());
        } else {
            QString why;
            // A failed copy is thrown as DbError, so Backup reports it and returns false even
            // though the server file exists.
            if (!copyReplacing(plan.shareFile, plan.localFile, &why))
                throw DbError(QStringLiteral("Die Datensicherung konnte nicht nach %1 kopiert werden: %2")
                                  .arg(plan.localFile, why));
        }
    }
    clearStatus();
    return true;
}

bool Tdmtamlo_sql::Backup(const QString& Zielordner, const QString& Serverordner, bool daily,
                          bool showProtocol, bool reOpenDB)
{
    slProtokoll.clear();
    // When other clients are attached, a daily backup gives up without a message; a manual one
    // shows it.
    if (otherClientsAttached()) {
        if (!daily) Dialogs::instance().showMessage(otherClientsMessage());
        return false;
    }
    BackupPlan plan;
    try {
        // Planning errors, such as a failing settings query, are reported while the connection is
        // still open.
        plan = planBackup(Zielordner, Serverordner, daily);
    } catch (const DbError& e) {
        Dialogs::instance().showMessage(e.message());
        return false;
    }
    bool ok = false;
    // An empty plan skips closing the connection and running the service.
    if (!plan.serverFile.isEmpty()) {
        // The connection stays closed through the service run; at the end it is reopened only when
        // reOpenDB asks.
        CloseDB();
        setStatus(QStringLiteral("Datensicherung wird erstellt..."));
        try {
            ok = runBackup(plan);
        } catch (const DbError& e) {
            slProtokoll << e.message();
            Dialogs::instance().showMessage(e.message());
        }
        clearStatus();
        saveProtocol(slProtokoll, QStringLiteral("backup.log"));
        // The local copy is judged by the file existing after the run.
        const bool copied = !plan.localFile.isEmpty() && QFile::exists(plan.localFile);
        // Success messages only for manual backups. The network message names the server file and
        // host, the local one the copy when it exists and otherwise the server file.
        if (ok && !daily) {
            if (isNetwork(serverData))
                Dialogs::instance().showMessage(
                    QStringLiteral("Die Datensicherung wurde in der Datei %1 auf "
                                   "dem Server %2 erstellt\n\rund zusätzlich nach "
                                   "%3 kopiert.")
                        .arg(plan.serverFile, serverData.Hostname, plan.localFile));
            else
                Dialogs::instance().showMessage(
                    QStringLiteral("Die Datensicherung wurde in der Datei %1 erstellt")
                        .arg(copied ? plan.localFile : plan.serverFile));
        }
        // The protocol opens on failure, or when showProtocol asks for it.
        if (!ok || showProtocol) Shell::open(logPath(QStringLiteral("backup.log")));
    }
    slProtokoll.clear();
    // Reopens only when the connection is still closed, which is not the case when planning ended
    // before CloseDB.
    if (reOpenDB && !ZConnection1->isOpen()) OpenDB();
    return ok;
}

bool Tdmtamlo_sql::Restore(const QString& Quellordner, const QString& BackupFilename, bool showProtocol,
                           bool forceReindex)
{
    slProtokoll.clear();
    if (otherClientsAttached()) {
        Dialogs::instance().showMessage(otherClientsMessage());
        return false;
    }
    const bool network = isNetwork(serverData);
    const QString database = maintenanceDatabase();
    const QString sep = network ? serverSeparator(serverData.ServerOS) : QStringLiteral("/");
    // The path is built with the server's separator because the engine reads it: "D:\Backup" on a
    // Windows server becomes "D:\Backup\" + BackupFilename.
    const QString file = withSeparator(Quellordner.trimmed(), sep) + BackupFilename;
    CloseDB();
    bool ok = false;
    try {
        // The safety copy: restore replaces the database only once the new
        // one is checked, and this copy stays as it was before.
        if (!network) {
            QString why;
            // Only for a local database; it replaces any earlier "_BACKUP" file. A failed copy
            // ends the restore before the service runs.
            if (!copyReplacing(database, database + QStringLiteral("_BACKUP"), &why))
                throw DbError(
                    QStringLiteral("Die Sicherheitskopie der Datenbank konnte nicht angelegt werden: %1")
                        .arg(why));
        }
        setStatus(QStringLiteral("Wiederherstellung aus der Datensicherung läuft..."));
        runWithAccounts(accounts(*this), [&](const Account& a) {
            FbService svc = serviceFor(a);
            // A backup of this workstation (the compaction's) goes to the server through the service.
            svc.setStreamLocalBackups(network && QFileInfo(file).isFile());
            // The collected lines also go to the protocol.
            svc.restore(file, database, true, [this](const QString& l) { slProtokoll << l; });
        });
        // Reached only after restore returned under one of the accounts.
        ok = true;
    } catch (const AccountsRefused&) {
        // Unlike Backup, the message here has no engine error text.
        const QString msg = accountMessage(serverData.Hostname, database);
        slProtokoll << msg;
        Dialogs::instance().showMessage(msg);
    } catch (const DbError& e) {
        slProtokoll << e.message();
        Dialogs::instance().showMessage(e.message());
    }
    clearStatus();
    saveProtocol(slProtokoll, QStringLiteral("restore.log"));
    if (ok) Dialogs::instance().showMessage(QStringLiteral("Die Datensicherung wurde zurückgelesen"));
    if (showProtocol || !ok) Shell::open(logPath(QStringLiteral("restore.log")));
    slProtokoll.clear();
    // The database is opened again after failure too.
    OpenDB();
    // A reindex follows only a successful restore, and only when the database opened.
    if (ok && forceReindex && ZConnection1->isOpen()) Reindex(true);
    return ok;
}

bool Tdmtamlo_sql::Repair(const QString& /*Zielordner*/)
{
    slProtokoll.clear();
    if (otherClientsAttached()) {
        Dialogs::instance().showMessage(otherClientsMessage());
        return false;
    }
    QStringList found;
    try {
        // Runs while the connection is still open. Its message or its error only goes into the
        // protocol and does not stop the repair.
        const QString sync = SyncBarcodeCounter(false);
        if (!sync.isEmpty()) slProtokoll << sync;
    } catch (const DbError& e) {
        slProtokoll << e.message();
    }
    const bool network = isNetwork(serverData);
    const QString database = maintenanceDatabase();
    CloseDB();
    bool ok = false;
    try {
        if (!network) {
            QString why;
            // Only for a local database; a failed copy ends the repair before the service runs.
            if (!copyReplacing(database, database + QStringLiteral("_BACKUP"), &why))
                throw DbError(
                    QStringLiteral("Die Sicherheitskopie der Datenbank konnte nicht angelegt werden: %1")
                        .arg(why));
        }
        setStatus(QStringLiteral("Reparatur der Datenbank wird ausgeführt..."));
        runWithAccounts(accounts(*this), [&](const Account& a) {
            // Cleared for each attempt, so lines from a refused account do not mix with those of
            // the account that ran.
            found.clear();
            serviceFor(a).repair(database, [&found](const QString& l) { found << l; });
        });
        ok = true;
    } catch (const AccountsRefused&) {
        const QString msg = accountMessage(serverData.Hostname, database);
        slProtokoll << msg;
        Dialogs::instance().showMessage(msg);
    } catch (const DbError& e) {
        slProtokoll << e.message();
        Dialogs::instance().showMessage(e.message());
    }
    clearStatus();
    // The header line is appended, followed by each repair line in found.
    if (ok) {
        if (found.isEmpty())
            slProtokoll << QStringLiteral("Reparaturlog. Es wurden keine Fehler gefunden.");
        else
            slProtokoll << QStringLiteral("Reparaturlog. Gefundene und reparierte Fehler werden nachfolgend "
                                          "aufgeführt:") +
                               QStringLiteral("\n\r")
                        << found;
    }
    saveProtocol(slProtokoll, QStringLiteral("repair.log"));
    if (ok) Dialogs::instance().showMessage(QStringLiteral("Die Reparatur wurde ausgeführt"));
    slProtokoll.clear();
    OpenDB();
    // Unlike backup and restore, the repair log is opened after every run.
    Shell::open(logPath(QStringLiteral("repair.log")));
    return ok;
}
