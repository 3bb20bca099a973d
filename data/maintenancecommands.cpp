/*
 * Menu commands for backup, restore, repair and running an SQL file. Each asks the user through
 * Dialogs and hands the work to the data module's Backup, Restore or Repair. The last backup
 * folder is kept per user in the registry as "LastBackup": backup writes it, and both file dialogs
 * start there. For a network server, restore copies the chosen file into the exchange folder and
 * then restores that name from the server-side backup folder. The SQL command reconnects as
 * administrator, runs the whole file in one transaction and finally goes back to the product
 * account.
 */
#include "data/maintenancecommands.h"

#include "data/dmTamlo.h"
#include "data/maintenance.h"
#include "platform/Dialogs.h"
#include "platform/RegistryStore.h"

#include <QCursor>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QRegularExpression>

namespace MaintenanceCommands {

namespace {

bool isNetwork(const Tdmtamlo_sql& dm)
{
    return dm.serverData.Servertype == QLatin1String("network");
}

QString lastBackup()
{
    // Empty when nothing was stored.
    return RegistryStore(RegistryStore::Scope::User)
        .readString(RegistryStore::baseKey(), QStringLiteral("LastBackup"));
}

QString settingsText(Tdmtamlo_sql& dm, const QString& sql)
{
    // A failing query gives empty text, so callers treat an unreadable setting like an unset one.
    try {
        return dm.ZConnection1->scalar(sql).toString().trimmed();
    } catch (const DbError&) {
        return {};
    }
}

// The busy cursor while it lives (where there is a screen).
struct BusyCursor
{
    BusyCursor()
    {
        // Only a QGuiApplication has a cursor; with a plain QCoreApplication nothing happens.
        if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
            QGuiApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
    }
    ~BusyCursor()
    {
        // Runs when the object goes out of scope, so the cursor is restored even when Repair
        // throws.
        if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
            QGuiApplication::restoreOverrideCursor();
    }
};

// Copies the chosen backup into the server's exchange folder; the message of
// a failure, empty when it was copied.
QString copyToShare(const QString& file, const QString& share)
{
    // Restore still goes ahead after this message.
    if (share.isEmpty() || !QFileInfo(share).isDir())
        return QStringLiteral("Das Datenaustauschverzeichnis auf dem Server wurde nicht gefunden.");
    QString why;
    const QString target =
        Maintenance::withSeparator(share, QStringLiteral("/")) + QFileInfo(file).fileName();
    // An empty result means the copy succeeded.
    if (Maintenance::copyReplacing(file, target, &why)) return {};
    return QStringLiteral(
               "Die Backup-Datei konnte nicht vom / zum Server kopiert werden.\n\rBitte prüfen Sie "
               "die Netzwerkeinstellungen (Servername, Zugriffsrechte, Freigaben)\n\rDie "
               "Windows-Fehlermeldung lautete:\n\r") +
           why;
}

} // namespace

void Datensicherung(Tdmtamlo_sql& dm)
{
    const QString folder =
        Dialogs::instance().folderName(QStringLiteral("Bitte Zielverzeichnis wählen"), lastBackup());
    if (folder.isEmpty()) return;
    RegistryStore user(RegistryStore::Scope::User);
    // Stored before the backup runs, whatever its outcome.
    user.writeString(RegistryStore::baseKey(), QStringLiteral("LastBackup"), folder);
    user.sync();
    // An unreadable setting gives empty, and planBackup then falls back to backupdir.
    const QString serverFolder = settingsText(dm, QStringLiteral("select BACKUPDIR from settings"));
    dm.Backup(folder, serverFolder, false, false, true);
}

void Wiederherstellung(Tdmtamlo_sql& dm)
{
    const QString file =
        Dialogs::instance().openFileName(QStringLiteral("Datensicherung auswählen"), lastBackup(),
                                         QStringLiteral("Tamlo-Datensicherungen|*.fbk"));
    if (file.isEmpty()) return;
    // Shown for local restores too; Restore's clearStatus removes it.
    if (dm.showStatus)
        dm.showStatus(QStringLiteral("Datensicherung wird in das Wiederherstellungsverzeichnis kopiert..."));
    const QFileInfo chosen(file);
    if (!isNetwork(dm)) {
        // A local database is restored straight from the chosen path, with a forced reindex
        // afterwards.
        dm.Restore(chosen.absolutePath(), chosen.fileName(), false, true);
        return;
    }
    const QString share = settingsText(dm, QStringLiteral("select BACKUPDIR_SHARE from settings"));
    const QString serverFolder = settingsText(dm, QStringLiteral("select BACKUPDIR from settings"));
    const QString failure = copyToShare(file, share);
    // After a failed copy the restore is still tried, with whatever file of that name the server
    // folder holds.
    if (!failure.isEmpty()) Dialogs::instance().showMessage(failure);
    dm.Restore(serverFolder, chosen.fileName(), false, true);
}

void Reparatur(Tdmtamlo_sql& dm)
{
    BusyCursor busy;
    dm.Repair(QString());
}

QString withCaretTerminator(const QString& script)
{
    static const QRegularExpression leadingSetTerm(
        QStringLiteral("^(\\s*(--[^\\n]*\\n|/\\*.*?\\*/))*\\s*SET\\s+TERM\\b"),
        QRegularExpression::CaseInsensitiveOption | QRegularExpression::DotMatchesEverythingOption);
    if (leadingSetTerm.match(script).hasMatch()) return script;
    return QStringLiteral("SET TERM ^ ;\n") + script;
}

QString runSqlFile(Tdmtamlo_sql& dm, const QString& file)
{
    QString result;
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly)) {
        result = QStringLiteral("Die SQL-Datei %1 kann nicht gelesen werden: %2").arg(file, f.errorString());
    } else {
        const QString script = withCaretTerminator(QString::fromUtf8(f.readAll()));
        // Starts from the current parameters, so only user and password change.
        ConnectParams p = dm.ZConnection1->params();
        try {
            dm.CloseDB();
            p.user = dm.adminUser();
            p.password = dm.adminPassword();
            dm.ZConnection1->open(p);
            // One transaction: all statements or none.
            if (!Connection::splitScript(script).isEmpty()) dm.ZConnection1->executeScript(script, true);
            result = QStringLiteral("Die SQL-Datei wurde erfolgreich ausgeführt");
        } catch (const DbError& e) {
            result = e.message();
        }
    }
    // These last steps run after success and failure alike, going back to the product account.
    dm.CloseDB();
    dm.useProductAccount();
    dm.OpenDB();
    return result;
}

void SqlDateiAusfuehren(Tdmtamlo_sql& dm)
{
    Dialogs& dlg = Dialogs::instance();
    if (!dlg.ask(QStringLiteral(
            "!!!!  A C H T U N G  !!!!\n\rDie Ausführung von SQL-Befehlen kann Ihre Datenbank beschädigen "
            "und im "
            "schlimmsten Fall unbrauchbar machen!\n\rFühren Sie in jedem Fall vorher eine Datensicherung "
            "durch!\n\r\n\rSind Sie sicher dass Sie im nächsten Schritte eine SQL-Datei auswählen und ohne "
            "weitere Rückfragen ausführen möchten?")))
        return;
    const QString file = dlg.openFileName(QStringLiteral("SQL-Datei auswählen"), QDir::currentPath(),
                                          QStringLiteral("Datenbank- nderungen|*.sql"));
    // Cancelling the dialog gives an empty name and this message.
    if (file.isEmpty()) {
        dlg.showMessage(QStringLiteral("Es wurde keine SQL-Datei ausgewählt"));
        return;
    }
    dlg.showMessage(runSqlFile(dm, file));
}

} // namespace MaintenanceCommands
