/*
 * Moves the open embedded database to a Firebird server and switches the program to it.
 * moveToServer checks the target with checkTarget, counts the rows of every user table, closes the
 * data module, and transfer backs the file up through the local service manager into a uniquely
 * named temporary file, restores it on the server and counts again over a new connection, any
 * difference counting as failure. After that the multi-user profile is written, the data module
 * reopens with it and it becomes the start profile. A failure after the close reopens the data
 * module on the embedded file, and every failure comes back as a German message in Outcome.
 */
#include "data/servermove.h"

#include "data/dmTamlo.h"
#include "data/profiles.h"
#include "platform/Connection.h"
#include "platform/FbService.h"
#include "platform/Paths.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QUuid>

namespace ServerMove {

namespace {

// Handles pending events except user input, so the window repaints during long service calls while
// clicks and keys stay queued.
void keepAlive()
{
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

// The server service uses the trimmed host, the target port and the same administrator credentials
// as the embedded file.
ServiceParams serverService(const Tdmtamlo_sql& dm, const Target& t)
{
    ServiceParams p;
    p.hostname = t.hostname.trimmed();
    p.port = t.port;
    p.user = dm.adminUser();
    p.password = dm.adminPassword();
    return p;
}

// A table missing on one side reads as -1. Traced: before BOOKS 10 and after BOOKS 9 gives "BOOKS:
// 9 statt 10 Zeilen"; a table only in before shows -1 as its server count; a table only in after
// is listed as "nur auf dem Server". Equal maps give an empty string, which transfer takes as
// success.
QString compareRows(const QMap<QString, qint64>& before, const QMap<QString, qint64>& after)
{
    QStringList diffs;
    for (auto it = before.cbegin(); it != before.cend(); ++it)
        if (after.value(it.key(), -1) != it.value())
            diffs << QStringLiteral("%1: %2 statt %3 Zeilen")
                         .arg(it.key())
                         .arg(after.value(it.key(), -1))
                         .arg(it.value());
    for (auto it = after.cbegin(); it != after.cend(); ++it)
        if (!before.contains(it.key())) diffs << QStringLiteral("%1: nur auf dem Server").arg(it.key());
    return diffs.join(QStringLiteral("\n\r"));
}

// Writes the multi-user profile; false when it could not be written.
bool writeProfile(const Target& t)
{
    // An unreadable store fails at once. For a machine store this account cannot write,
    // SaveServerData does the writing and any outcome other than NotSaved counts as written.
    ProfileStore store;
    if (!store.isReadable()) return false;
    // The machine's profiles are written by the administrator's helper
    // unless this account may write them itself.
    if (store.isLocalMachine() && !store.reg().isWritable())
        return SaveServerData(true, t.profileName, t.hostname.trimmed(), t.port, 1, t.serverOS, t.database,
                              {}) != SaveOutcome::NotSaved;
    const ProfileValues v{true, t.profileName, t.hostname.trimmed(), t.port, 1, t.serverOS, t.database, {}};
    const bool written = writeProfileValues(store.reg(), ProfileStore::profileKey(t.profileName), v);
    // sync is called first, so it runs even when writeProfileValues failed; both must succeed.
    return store.reg().sync() && written;
}

// Backup into the temporary folder, restore on the server, compare.
void transfer(Tdmtamlo_sql& dm, const Target& t, const QString& file, const QString& embeddedFile,
              Outcome& out, const std::function<void(const QString&)>& say)
{
    // Three steps in order: backup of the closed embedded file, restore on the server, row
    // comparison. A DbError from any step, including the one the comparison throws with every
    // difference listed, goes to moveToServer, which deletes the temporary file and reopens the
    // embedded database.
    say(QStringLiteral("Datensicherung der Datenbank wird erstellt..."));
    ServiceParams local;
    local.user = dm.adminUser();
    local.password = dm.adminPassword();
    FbService embedded(local);
    embedded.setIdleHook(&keepAlive);
    embedded.backup(embeddedFile, file);

    say(QStringLiteral("Datenbank wird auf den Server übertragen..."));
    FbService server(serverService(dm, t));
    server.setIdleHook(&keepAlive);
    // The backup file lies in this machine's temporary folder, so it is streamed through the
    // service connection.
    server.setStreamLocalBackups(true);
    // The database name is trimmed here and for the check connection below, so both address the
    // same alias or path.
    server.restore(file, t.database.trimmed(), t.replace);

    say(QStringLiteral("Die Daten auf dem Server werden geprüft..."));
    ConnectParams p;
    p.hostname = t.hostname.trimmed();
    p.port = t.port;
    p.database = t.database.trimmed();
    p.user = dm.adminUser();
    p.password = dm.adminPassword();
    // A connection of its own, not the data module's, counts the server rows; it is closed before
    // comparing.
    Connection conn;
    conn.open(p);
    const QMap<QString, qint64> after = tableRowCounts(conn);
    conn.close();
    // out.rows holds the counts taken from the embedded database before it closed.
    const QString diff = compareRows(out.rows, after);
    if (!diff.isEmpty())
        throw DbError(QStringLiteral("Die Datenbank auf dem Server hat nicht dieselben Daten:\n\r") + diff);
}

} // namespace

// Lists user tables only (system flag 0 or null, no views), trimming the padded relation names,
// then counts each table with its own query. Inner double quotes are doubled, e.g. A"B becomes
// "A""B", so names with lower case or special characters are counted exactly. Keys are the
// unquoted names, so both sides compare by the same key.
QMap<QString, qint64> tableRowCounts(Connection& conn)
{
    QMap<QString, qint64> rows;
    const ResultSet tables = conn.select(QStringLiteral("select trim(rdb$relation_name) from rdb$relations "
                                                        "where coalesce(rdb$system_flag, 0) = 0 "
                                                        "and rdb$view_blr is null order by 1"));
    for (const Row& r : tables.rows) {
        const QString name = r.value(0).toString();
        QString quoted = name;
        quoted.replace(QLatin1Char('"'), QLatin1String("\"\""));
        rows.insert(name,
                    conn.scalar(QStringLiteral("select count(*) from \"%1\"").arg(quoted)).toLongLong());
    }
    return rows;
}

// Checks run in this order and the first failing one returns its message: already on a server, no
// open database, then host, port, database and profile name. Host, database and profile name are
// judged trimmed, and the profile must differ from the current one.
QString checkTarget(const Tdmtamlo_sql& dm, const Target& t)
{
    if (dm.serverData.Servertype == QLatin1String("network"))
        return QStringLiteral("Die Datenbank liegt bereits auf einem Server (%1).")
            .arg(dm.serverData.Hostname);
    if (!dm.ZConnection1 || !dm.ZConnection1->isOpen())
        return QStringLiteral("Es ist keine Datenbank geöffnet.");
    if (t.hostname.trimmed().isEmpty()) return QStringLiteral("Bitte geben Sie den Namen des Servers an.");
    if (t.port < 1 || t.port > 65535)
        return QStringLiteral("Bitte geben Sie einen Port zwischen 1 und 65535 an.");
    if (t.database.trimmed().isEmpty())
        return QStringLiteral("Bitte geben Sie den Alias oder den Pfad der Datenbank auf dem Server an.");
    if (t.profileName.trimmed().isEmpty())
        return QStringLiteral("Bitte geben Sie einen Namen für das Profil an.");
    if (t.profileName.contains(QLatin1Char('/')) || t.profileName.contains(QLatin1Char('\\')))
        return QStringLiteral("Der Profilname darf keine Schrägstriche enthalten.");
    if (t.profileName.trimmed() == dm.serverData.ProfileName)
        return QStringLiteral("Bitte wählen Sie für den Server einen anderen Profilnamen als den des "
                              "aktuellen Profils.");
    return {};
}

Outcome moveToServer(Tdmtamlo_sql& dm, const Target& target,
                     const std::function<void(const QString&)>& progress)
{
    // An empty progress function is skipped, so callers may pass none.
    const auto say = [&](const QString& text) {
        if (progress) progress(text);
    };
    Outcome out;
    Target t = target;
    // Trimmed once here, so check, profile, messages and start default all use the same name.
    t.profileName = t.profileName.trimmed();
    if (const QString why = checkTarget(dm, t); !why.isEmpty()) {
        out.message = why;
        return out;
    }
    // Taken before CloseDB and before serverData changes, to name the file in messages and to
    // restore the profile if opening the server fails.
    const QString embeddedFile = dm.serverData.DBName;
    const QString embeddedProfile = dm.serverData.ProfileName;
    // A new UUID per run gives a file name no earlier run can have left behind.
    const QString file =
        QDir(Paths::tempDir())
            .filePath(
                QStringLiteral("Serverumzug_%1.FBK").arg(QUuid::createUuid().toString(QUuid::WithoutBraces)));
    try {
        // Counted while the embedded connection is still open; the data module closes only
        // afterwards, before the backup.
        out.rows = tableRowCounts(*dm.ZConnection1);
        dm.CloseDB();
        transfer(dm, t, file, embeddedFile, out, say);
    } catch (const DbError& e) {
        // The temporary file is removed on failure too; serverData still names the embedded
        // profile, so OpenDB reopens the file.
        QFile::remove(file);
        dm.OpenDB();
        out.message = QStringLiteral("Die Datenbank konnte nicht auf den Server übertragen werden.\n\r%1\n\r"
                                     "Tamlo arbeitet weiter mit der Datenbank %2.")
                          .arg(e.message(), embeddedFile);
        return out;
    }
    QFile::remove(file);
    say(QStringLiteral("Das Profil %1 wird gespeichert...").arg(t.profileName));
    // The server already holds the database here, yet the data module goes back to the embedded
    // file and the message says so.
    if (!writeProfile(t)) {
        dm.OpenDB();
        out.message =
            QStringLiteral("Die Datenbank wurde auf den Server übertragen, das Profil %1 konnte aber "
                           "nicht gespeichert werden.\n\rTamlo arbeitet weiter mit der Datenbank %2.")
                .arg(t.profileName, embeddedFile);
        return out;
    }
    // Only the profile name changes before OpenDB; a failed open shows as fTermination or a closed
    // connection.
    dm.serverData.ProfileName = t.profileName;
    dm.OpenDB();
    if (dm.fTermination || !dm.ZConnection1->isOpen()) {
        dm.fTermination = false;
        // Profile name and Servertype "embedded" are restored and fTermination reset before
        // reopening, so the next OpenDB starts from the embedded state.
        dm.serverData.ProfileName = embeddedProfile;
        dm.serverData.Servertype = QStringLiteral("embedded");
        dm.OpenDB();
        out.message = QStringLiteral("Die Datenbank auf dem Server konnte mit dem Profil %1 nicht geöffnet "
                                     "werden.\n\rTamlo arbeitet weiter mit der Datenbank %2.")
                          .arg(t.profileName, embeddedFile);
        return out;
    }
    // The new profile becomes the start default only after it opened.
    ProfileStore().setStartDefault(t.profileName);
    out.ok = true;
    // The table count comes from out.rows, the tables counted on the embedded side.
    out.message =
        QStringLiteral("Die Datenbank wurde auf den Server %1 übertragen und geprüft (%2 Tabellen).\n\r"
                       "Tamlo arbeitet jetzt mit dem Profil %3. Die Datei %4 bleibt unverändert "
                       "erhalten.")
            .arg(t.hostname.trimmed())
            .arg(out.rows.size())
            .arg(t.profileName, embeddedFile);
    return out;
}

} // namespace ServerMove
