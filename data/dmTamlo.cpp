/*
 * Holds the program's one database connection and the shared datasets built on it, and drives
 * opening, closing and schema updates. The constructor tags every attachment with a workplace ID,
 * builds the datasets from the SharedSql texts and follows other workstations' changes;
 * DataModuleCreate then calls OpenDB. OpenDB reads the profile, connects (falling back from the
 * product account to the administrator), opens the datasets, reads settings, runs Reindex and
 * resynchronizes the barcode counter. Failures become messages plus the flags fTermination,
 * fForceTermination and fSelectDB rather than exceptions. Reindex runs the update scripts through
 * importUpdateFile, which calls OpenDB again; m_inUpdate stops that re-entry from starting a
 * second update.
 */
#include "data/dmTamlo.h"
#include "data/liveupdates.h"

#include "data/datasets.h"
#include "data/openerrors.h"
#include "data/profiles.h"
#include "platform/Dialogs.h"
#include "platform/ErrorLog.h"
#include "platform/Mail.h"
#include "platform/Paths.h"
#include "platform/RegistryStore.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTextStream>
#include <QUuid>

// The first instance created sets this; the destructor clears it only while it still points at
// that instance.
Tdmtamlo_sql* dmtamlo_sql = nullptr;

namespace {
// Registered with ErrorLog in DataModuleCreate; once the global pointer is cleared it yields an
// empty string instead of reading a destroyed module.
QString activeMask()
{
    return dmtamlo_sql ? dmtamlo_sql->fActiveMask : QString();
}
} // namespace

Tdmtamlo_sql::Tdmtamlo_sql(QObject* parent) : QObject(parent)
{
    setObjectName(QStringLiteral("dmtamlo_sql"));
    // Later instances leave the global pointing at the first one.
    if (!dmtamlo_sql) dmtamlo_sql = this;
    ZConnection1 = new Connection(this);
    ZConnection1->setObjectName(QStringLiteral("ZConnection1"));
    // The program names itself to the database on every attachment, so that
    // what it queues for its own printouts (PRINTCODES) stays apart from the
    // queue of another workstation, also after the database was reopened.
    const QString workplace = QUuid::createUuid().toString(QUuid::WithoutBraces);
    // Runs on every connected signal, so the same UUID is set again after each reopen, including
    // the reconnects inside importUpdateFile and the OpenDB they end with.
    connect(ZConnection1, &Connection::connected, this, [this, workplace] {
        try {
            // The select only serves to call rdb$set_context; its result is ignored.
            ZConnection1->scalar(
                QStringLiteral("select rdb$set_context('USER_SESSION', 'TAMLO_WORKPLACE', :W) "
                               "from rdb$database"),
                {{QStringLiteral("W"), workplace}});
        } catch (const DbError&) {
            // a database that cannot hold it still works; its queue is shared
        }
    });
    // Must come before the follow calls, which receive qryBooks, qryReaders and qryProtocol,
    // pointers that are only assigned in createDatasets.
    createDatasets();
    installRecordRules();
    // Other workstations' changes of media, readers and loans: the shared
    // lists follow them, windows listen to its signals (LiveUpdates::of).
    auto* live = new LiveUpdates(*ZConnection1, this);
    live->follow(LiveUpdates::Books, qryBooks);
    live->follow(LiveUpdates::Readers, qryReaders);
    live->follow(LiveUpdates::Protocol, qryProtocol);
}

Tdmtamlo_sql::~Tdmtamlo_sql()
{
    ZConnection1->close();
    if (dmtamlo_sql == this) dmtamlo_sql = nullptr;
}

void Tdmtamlo_sql::createDatasets()
{
    // Each dataset gets the shared connection, this module and its object name.
    auto make = [this](const QString& name) { return new Dataset(ZConnection1, this, name); };
    qrySettings = make(QStringLiteral("qrySettings"));
    qrySettings->setSQL(QStringLiteral("select * from settings"));
    // SETTINGS, ANTOLIN and LEPION get an update table but no sequence, unlike the other editable
    // datasets.
    qrySettings->setUpdateTable(QStringLiteral("SETTINGS"));

    qryAuthors = make(QStringLiteral("qryAuthors"));
    // authorsBase ends with a blank, so the order clause can be appended directly.
    qryAuthors->setSQL(SharedSql::authorsBase() + QStringLiteral("order by lastname, firstname"));
    qryAuthors->setUpdateTable(QStringLiteral("AUTHORS"));
    qryAuthors->setSequence(QStringLiteral("AUTHORS_GEN"));

    qryPublishers = make(QStringLiteral("qryPublishers"));
    qryPublishers->setSQL(SharedSql::publishersBase() + QStringLiteral("order by name"));
    qryPublishers->setUpdateTable(QStringLiteral("PUBLISHERS"));
    qryPublishers->setSequence(QStringLiteral("PUBLISHERS_GEN"));

    qryReaders = make(QStringLiteral("qryReaders"));
    // The shared readers list holds only active readers; readersBase ends with "from readers r "
    // so the condition follows directly.
    qryReaders->setSQL(SharedSql::readersBase() + QStringLiteral("where r.active=1"));
    qryReaders->setUpdateTable(QStringLiteral("READERS"));
    qryReaders->setSequence(QStringLiteral("READERS_GEN"));

    qryBooks = make(QStringLiteral("qryBooks"));
    // The shared media dataset carries no condition and no order.
    qryBooks->setSQL(SharedSql::booksBase());
    qryBooks->setUpdateTable(QStringLiteral("BOOKS"));
    qryBooks->setSequence(QStringLiteral("BOOKS_GEN"));

    qryMediatypes = make(QStringLiteral("qryMediatypes"));
    qryMediatypes->setSQL(QStringLiteral("select * from mediatypes"));
    qryMediatypes->setUpdateTable(QStringLiteral("MEDIATYPES"));
    qryMediatypes->setSequence(QStringLiteral("MEDIATYPES_GEN"));

    qryGroups = make(QStringLiteral("qryGroups"));
    qryGroups->setSQL(QStringLiteral("select * from Groups"));
    qryGroups->setUpdateTable(QStringLiteral("GROUPS"));
    qryGroups->setSequence(QStringLiteral("GROUPS_GEN"));

    qryProtocol = make(QStringLiteral("qryProtocol"));
    qryProtocol->setSQL(SharedSql::protocolBase() + QStringLiteral("order by p.id desc"));
    // The protocol dataset gets no update table and is marked read-only.
    qryProtocol->setReadOnly(true);

    qryAntolin = make(QStringLiteral("qryAntolin"));
    qryAntolin->setSQL(QStringLiteral("select * from Antolin"));
    qryAntolin->setUpdateTable(QStringLiteral("ANTOLIN"));

    qryLepion = make(QStringLiteral("qryLepion"));
    qryLepion->setSQL(QStringLiteral("select * from Lepion"));
    qryLepion->setUpdateTable(QStringLiteral("LEPION"));

    // qryGeneric gets no SQL text here.
    qryGeneric = make(QStringLiteral("qryGeneric"));
    qrySearch = make(QStringLiteral("qrySearch"));
    qrySearch->setSQL(
        QStringLiteral("Select count (*) from books where inventoryno is not null and inventoryno = :Invno"));
}

QString Tdmtamlo_sql::adminUser() const
{
    // Each of these four getters reads a named setting through readAdminSetting, passing a
    // built-in value as the second argument.
    return readAdminSetting(QStringLiteral("AdminUser"), QStringLiteral("SYSDBA"));
}

QString Tdmtamlo_sql::adminPassword() const
{
    return readAdminSetting(QStringLiteral("AdminPassword"), QStringLiteral("masterkey"));
}

QString Tdmtamlo_sql::productUser() const
{
    return readAdminSetting(QStringLiteral("ProductUser"), QStringLiteral("TAMLO"));
}

QString Tdmtamlo_sql::productPassword() const
{
    return readAdminSetting(QStringLiteral("ProductPassword"), QStringLiteral("masterkey"));
}

void Tdmtamlo_sql::DataModuleCreate()
{
    // Language and Mandant are set before OpenDB runs.
    fLanguage = 1031;
    fMandant = 1;
    // Registered before opening, so errors logged while the database opens already carry the
    // active mask.
    ErrorLog::setActiveMaskProvider(&activeMask);
    OpenDB();
    // Every session right is granted after OpenDB, whatever OpenDB reported.
    session.leserecht = session.schreibrecht = session.ausleihrecht = session.aendernRecht =
        session.adminRecht = session.superAdminRecht = true;
}

ConnectParams Tdmtamlo_sql::connectParamsFor(const TDBServerData& data, const QString& user,
                                             const QString& password)
{
    // For a network profile the database sent to the server is the alias, falling back to DBName
    // and then to "tamlo_sql", and a port of zero or less becomes 3050. Example: network, Alias
    // "", DBName "", Port 0 gives database "tamlo_sql" on port 3050. For a local profile DBName is
    // used and the port is left at the ConnectParams value.
    ConnectParams p;
    QString alias = data.Alias;
    QString dbName = data.DBName;
    if (data.Servertype == QLatin1String("network") && alias.isEmpty()) {
        alias = dbName;
        if (alias.isEmpty()) alias = dbName = QStringLiteral("tamlo_sql");
    }
    if (data.Servertype == QLatin1String("network")) {
        p.database = alias;
        p.port = data.Port > 0 ? data.Port : 3050;
    } else {
        p.database = dbName;
    }
    p.hostname = data.Hostname;
    p.user = user;
    p.password = password;
    return p;
}

namespace {

bool isNetwork(const TDBServerData& data)
{
    // Exact, case-sensitive comparison; any other Servertype counts as local.
    return data.Servertype == QLatin1String("network");
}

// First run: the embedded default database is made from the shipped one.
// True when it was made.
bool makeDefaultDatabase(const TDBServerData& data, const QString& database)
{
    // Acts only for a local profile whose file is the default database path (both made absolute
    // and cleaned before comparing), when that file is absent and the shipped empty database
    // exists.
    if (isNetwork(data) || database.isEmpty() ||
        QDir::cleanPath(QFileInfo(database).absoluteFilePath()) !=
            QDir::cleanPath(QFileInfo(Paths::defaultDatabase()).absoluteFilePath()) ||
        QFile::exists(database) || !QFile::exists(Paths::emptyDatabase()))
        return false;
    QDir().mkpath(QFileInfo(database).absolutePath());
    // The copy goes to a ".new" file and is renamed into place, so the real name never holds a
    // half-copied file; a leftover ".new" is removed first.
    const QString tmp = database + QStringLiteral(".new");
    QFile::remove(tmp);
    if (!QFile::copy(Paths::emptyDatabase(), tmp)) return false;
    // Owner and group may read and write; others get no access.
    QFile::setPermissions(tmp, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup |
                                   QFileDevice::WriteGroup);
    QFile::rename(tmp, database);
    return true;
}

const QString kOpenFailed = QStringLiteral("Beim Öffnen der Datenbank ist folgender Fehler aufgetreten:\n\r");

} // namespace

// Every failure ends in a message and a flag rather than an exception leaving this method;
// databaseOpened is emitted only when fTermination stayed false.
void Tdmtamlo_sql::OpenDB()
{
    // 1.
    fSelectDB = 1;
    // 2.
    TDBServerData data;
    // A missing or throwing profile reader counts as no profile, and the program is to end.
    if (!readProfile(data)) {
        fTermination = true;
        return;
    }
    // 3.
    serverData.ServerOS = data.ServerOS;
    serverData.Servertype = data.Servertype;

    // 4.
    const ConnectParams params = connectParamsFor(data, m_useProductAccount ? productUser() : adminUser(),
                                                  m_useProductAccount ? productPassword() : adminPassword());

    // Known before connecting, so that the connection-parameters window shows
    // the profile that failed.
    serverData.Hostname = data.Hostname;
    serverData.Port = data.Port;
    serverData.DBName = params.database;
    // The default file is made before connecting so that the connect finds it; FirstRun is set
    // only when it was just created.
    if (makeDefaultDatabase(data, params.database)) FirstRun = true;

    // 5.
    if (!connectTo(data, params) || fTermination) return;

    try {
        // 6.
        openDatasets(params);
        // 7.
        takeOverProfile(data, params.database);
        readSettingsState();
        // 8.
        Reindex(false);
    } catch (const DbError& e) {
        // A network profile passes no local path, so no file on this machine is blamed. On true (a
        // damaged file, connection already closed) OpenDB stops; on false fTermination is set but
        // the barcode sync below still runs.
        if (reportOpenFailure(e, isNetwork(data) ? QString() : serverData.DBName)) return;
    } catch (const std::exception& e) {
        // Any other exception also ends the program after a message.
        Dialogs::instance().showMessage(kOpenFailed + QString::fromUtf8(e.what()));
        fTermination = true;
    }

    // 9.
    try {
        // SyncBarcodeCounter returns at once when the connection is not open, so this is harmless
        // after a failed open that left it closed.
        SyncBarcodeCounter(true);
    } catch (const DbError& e) {
        Dialogs::instance().showMessage(kOpenFailed + e.message());
        fTermination = true;
    }
    if (!fTermination) Q_EMIT databaseOpened();
}

bool Tdmtamlo_sql::readProfile(TDBServerData& data)
{
    try {
        // readServerData is a callable member; when none is set there is no profile.
        return readServerData ? readServerData(data) : false;
    } catch (...) {
        return false;
    }
}

bool Tdmtamlo_sql::connectTo(const TDBServerData& data, const ConnectParams& params)
{
    try {
        // Closed first so that a repeated OpenDB starts from a fresh attachment.
        ZConnection1->close();
        try {
            ZConnection1->open(params);
        } catch (const DbError& e) {
            // The product account may not exist on this server: the
            // administrator login is the fallback, as for maintenance.
            if (!m_useProductAccount || !e.hasCode(DbError::LoginFailed)) throw;
            // Only a LoginFailed error under the product account falls back; any other error, or a
            // failing administrator login, reaches reportConnectFailure with the first parameters'
            // database.
            ZConnection1->open(connectParamsFor(data, adminUser(), adminPassword()));
        }
        return true;
    } catch (const DbError& e) {
        reportConnectFailure(e, data, params.database);
        return false;
    }
}

void Tdmtamlo_sql::reportConnectFailure(const DbError& e, const TDBServerData& data, const QString& database)
{
    Dialogs& dlg = Dialogs::instance();
    const QString msg = e.message();
    // Three outcomes: an embedded file held by another process, a file classified as present but
    // unusable, or anything else, where a BadOds error leads to the client-set change.
    if (e.hasCode(DbError::AlreadyOpened)) {
        // Another process holds the embedded file: no use in asking for
        // other connection parameters.
        dlg.showMessage(
            QStringLiteral("Die Datenbank %1 wird bereits von einem anderen Programm auf diesem "
                           "Computer verwendet (zum Beispiel von einem zweiten Tamlo SQL).\n\r"
                           "Bitte beenden Sie das andere Programm und starten Sie Tamlo SQL erneut.")
                .arg(database));
        fTermination = true;
        // fSelectDB is cleared only in this branch.
        fSelectDB = 0;
        return;
    }
    // A file that is there but is no readable database gets a message
    // that says what is wrong with it, not "not found".
    const OpenErrors::Failure failure = OpenErrors::classify(e, isNetwork(data) ? QString() : database);
    const QString fileMessage = OpenErrors::message(failure, database, msg);
    // A non-empty message means the failure was recognized as a file problem; the program ends
    // after showing it.
    if (!fileMessage.isEmpty()) {
        dlg.showMessage(fileMessage);
        fTermination = true;
        return;
    }
    dlg.showMessage(msg);
    // Any error other than BadOds ends the program after the raw message and the "not found" hint.
    if (!e.hasCode(DbError::BadOds)) {
        dlg.showMessage(
            QStringLiteral("Die Datenbank wurde nicht im Standardordner gefunden.\n\rBitte wählen Sie "
                           "im nächten Dialog die Datenbank Tamlo_SQL.FDB selbst aus") +
            QStringLiteral("\n\r") + msg);
        fTermination = true;
        return;
    }
    dlg.showMessage(QStringLiteral(
        "Die Version Ihrer Datanbank-Datei ist neuer als die Datenbank-Server-Version. \n\rTamlo führt die "
        "entsprechenden Anpassungen durch. Anschließend muss Tamlo neu gestartet werden."));
    // "found 13.0": the file comes from the newer engine.
    const QStringList ods = e.argumentsOf(DbError::BadOds);
    // The error's arguments choose the client set: "13" and "0" at positions 1 and 2 give "fb40";
    // anything else, including a shorter list where value() yields empty strings, gives "fb25".
    CheckAndChangeDBVersion(ods.value(1) == QLatin1String("13") && ods.value(2) == QLatin1String("0")
                                ? QStringLiteral("fb40")
                                : QStringLiteral("fb25"));
    // fTermination stays false and fForceTermination is set instead; connectTo still returns
    // false, so OpenDB returns at once.
    fTermination = false;
    dlg.showMessage(QStringLiteral("Tamlo muss nach der Anpassung beendet und dann neu gestartet werden. "
                                   "Bitte starten Sie Tamlo nach dem automatischen Beenden nochmals."));
    fForceTermination = true;
}

bool Tdmtamlo_sql::reportOpenFailure(const DbError& e, const QString& localFile)
{
    // fTermination is set in both cases; true is returned only when the failure was classified as
    // a file problem.
    const QString fileMessage =
        OpenErrors::message(OpenErrors::classify(e, localFile), serverData.DBName, e.message());
    fTermination = true;
    if (fileMessage.isEmpty()) {
        Dialogs::instance().showMessage(kOpenFailed + e.message());
        return false;
    }
    // Nothing more is read from a damaged file; it is let go at once.
    try {
        // An error while closing is ignored so that the file message is still shown.
        ZConnection1->close();
    } catch (const DbError&) {
    }
    Dialogs::instance().showMessage(fileMessage);
    return true;
}

void Tdmtamlo_sql::openDatasets(const ConnectParams& params)
{
    try {
        // Reopens the connection if needed, so this can be called without connectTo having just
        // run.
        if (!ZConnection1->isOpen()) ZConnection1->open(params);
        qrySettings->close();
        // Settings are opened first and put on their first row, the row readSettingsState reads
        // its values from.
        qrySettings->open();
        qrySettings->first();
        // Only these six shared lists are opened here; protocol, Antolin, Lepion, generic and
        // search stay closed.
        for (Dataset* ds : {qryAuthors, qryReaders, qryPublishers, qryGroups, qryBooks, qryMediatypes}) {
            ds->close();
            ds->open();
        }
    } catch (const DbError& e) {
        // Only an older schema is mended by the update scripts; anything
        // else (a damaged file) must not be written to.
        if (!OpenErrors::isMissingTableOrColumn(e)) throw;
        // Runs the update scripts; importUpdateFile ends in OpenDB, which opens the datasets again
        // on the mended schema, while the inner Reindex returns at once because m_inUpdate is set.
        Reindex(false);
    }
}

void Tdmtamlo_sql::takeOverProfile(TDBServerData& data, const QString& database)
{
    serverData.ServerOS = data.ServerOS;
    serverData.Servertype = data.Servertype;
    serverData.Port = data.Port;
    serverData.Hostname = data.Hostname;
    if (isNetwork(data)) {
        // For a network profile DBName becomes the resolved database name from the connection
        // parameters, which may be the alias.
        serverData.DBName = database;
    } else {
        // Writes back into the caller's profile: an empty Alias is filled from DBName.
        if (data.Alias.isEmpty()) data.Alias = data.DBName;
        serverData.DBName = data.DBName;
    }
}

void Tdmtamlo_sql::readSettingsState()
{
    // Reopened only when closed; an open dataset is read from its current row.
    if (!qrySettings->isActive()) {
        qrySettings->open();
        qrySettings->first();
    }
    fReservationDays = qrySettings->value(QStringLiteral("RES_TIME")).toInt();
    const QString country = qrySettings->value(QStringLiteral("COUNTRYCODE")).toString().trimmed();
    // An empty COUNTRYCODE becomes "DE".
    fCountryCode = country.isEmpty() ? QStringLiteral("DE") : country;
    serverData.useICS = true;
    const QString collation = qrySettings->value(QStringLiteral("USECOLLATION")).toString().trimmed();
    // USECOLLATION "X" gives "COLLATE X"; an empty value leaves fCollation empty.
    fCollation = collation.isEmpty() ? QString() : QStringLiteral("COLLATE ") + collation;
}

QString Tdmtamlo_sql::SyncBarcodeCounter(bool showMessage)
{
    if (!ZConnection1->isOpen()) return {};
    // Highest stored barcode beginning with "200000", cut to 12 characters.
    const QString stored =
        ZConnection1->scalar(QStringLiteral("select max(barcode) from books where barcode like '200000%'"))
            .toString()
            .left(12);
    const qint64 gen =
        ZConnection1->scalar(QStringLiteral("SELECT GEN_ID( barcode_gen, 0 ) FROM RDB$DATABASE"))
            .toLongLong();
    // The generator value padded to five digits behind "2000001". Example: generator 42 gives
    // "200000100042"; a stored "200000100057" compares greater, so the five digits at positions 7
    // to 11 give 57 and the generator is set to 57.
    const QString counter = QStringLiteral("2000001") + QStringLiteral("%1").arg(gen, 5, 10, QChar('0'));
    // Strings are compared, not numbers; no stored barcode or one not above the counter leaves the
    // generator alone and returns an empty string.
    if (stored.isEmpty() || !(stored > counter)) return {};
    const QString msg = QStringLiteral("Barcode-Zähler für Bücher wurde angepasst. Vorher: %1  -> nachher %2")
                            .arg(counter + QStringLiteral("x"), stored + QStringLiteral("x"));
    bool ok = false;
    const qint64 running = stored.mid(7, 5).toLongLong(&ok);
    // Digits that do not parse leave the generator untouched.
    if (!ok) return {};
    if (showMessage) Dialogs::instance().showMessage(msg);
    ZConnection1->execute(QStringLiteral("set Generator BARCODE_gen to %1").arg(running));
    // The message is returned whether or not it was shown.
    return msg;
}

void Tdmtamlo_sql::CloseDB()
{
    // Every dataset createDatasets makes is closed before the connection.
    for (Dataset* ds : {qrySettings, qryAuthors, qryPublishers, qryReaders, qryBooks, qryProtocol,
                        qryMediatypes, qryAntolin, qryGroups, qryLepion, qryGeneric, qrySearch})
        ds->close();
    try {
        ZConnection1->close();
    } catch (const std::exception& e) {
        Dialogs::instance().showMessage(QString::fromUtf8(e.what()));
    }
    // Emitted even when closing the connection threw.
    Q_EMIT databaseClosed();
}

void Tdmtamlo_sql::CheckAndChangeDBVersion(const QString& version)
{
    // The engine comes from the system's packages here: nothing to copy. The
    // wanted client set is recorded so that the next start (or the
    // administrator) can act on it.
    fWantedClientSet = version;
    // Written to the user scope and synced at once, so the value is stored before the program is
    // forced to end.
    RegistryStore user(RegistryStore::Scope::User);
    user.writeString(RegistryStore::baseKey(), QStringLiteral("WantedClientSet"), version);
    user.sync();
}

// ---------------------------------------------------------------- schema version

void Tdmtamlo_sql::Reindex(bool force)
{
    // Set while the scripts run; the OpenDB at the end of each importUpdateFile reaches here again
    // and must not start another update.
    if (m_inUpdate) return;
    double required = 0;
    {
        QFile f(QDir(Paths::programDir()).filePath(QStringLiteral("VersInfo.txt")));
        if (f.open(QIODevice::ReadOnly | QIODevice::Text)) {
            bool ok = false;
            // Only the first line of VersInfo.txt counts; a missing file or unparsable text gives
            // 0, which never demands an update.
            required = QString::fromUtf8(f.readLine()).trimmed().toDouble(&ok);
            if (!ok) required = 0;
        }
    }
    fMinDBVersion = required;
    double current = 0;
    try {
        current = ZConnection1->scalar(QStringLiteral("Select Database_version from settings")).toDouble();
    } catch (const DbError& e) {
        // No settings table or version column yet: a schema from before
        // versions were kept. Any other failure (a damaged file) is not a
        // reason to run the update scripts against it.
        if (!OpenErrors::isMissingTableOrColumn(e)) throw;
        current = 0;
    }
    const QDir prog(Paths::programDir());
    // Example: VersInfo "3.25" against a stored 3.2 runs the update; with force set it runs
    // whatever the versions, but never without SQL_UPDATE.SQL.
    if (!QFile::exists(prog.filePath(QStringLiteral("SQL_UPDATE.SQL"))) || !(required > current || force))
        return;
    if (!force)
        Dialogs::instance().showMessage(
            QStringLiteral("Tamlo hat nach einem Programmupdate eine Datenbank mit einer zu geringen "
                           "Datenbankversion gefunden\n\rIhre Datenbankversion:      %1\n\rBenötigte "
                           "Datenbankversion: %2\n\rDas Update der Datenbank wird nun durchgeführt.")
                .arg(QString::number(current, 'f', 2), QString::number(required, 'f', 2)));
    m_inUpdate = true;
    // Clears m_inUpdate on every way out of this method, also when an exception leaves it.
    struct Reset
    {
        bool& flag;
        ~Reset() { flag = false; }
    } reset{m_inUpdate};
    // Scripts run in this order; importUpdateFile skips a file it cannot open, so SQL_UPDATE2.SQL
    // may be absent.
    importUpdateFile(QStringLiteral("SQL_UPDATE.SQL"));
    importUpdateFile(QStringLiteral("SQL_UPDATE2.SQL"));
    if (QFile::exists(prog.filePath(QStringLiteral("Update_or_insert_tips.sql"))))
        importUpdateFile(QStringLiteral("Update_or_insert_tips.sql"));
    try {
        // After the scripts, fewer image rows than books still holding an image means pictures
        // have not been moved yet; P_MOVE_IMAGES moves them.
        const int images = ZConnection1->scalar(QStringLiteral("select count(*) from images")).toInt();
        const int old =
            ZConnection1->scalar(QStringLiteral("select count(*) from books where image is not null"))
                .toInt();
        if (images < old) ZConnection1->callProcedure(QStringLiteral("P_MOVE_IMAGES"));
    } catch (const DbError& e) {
        // A failure here is shown, not thrown.
        Dialogs::instance().showMessage(e.message());
    }
}

void Tdmtamlo_sql::reportUpdateError(const QString& text)
{
    Dialogs::instance().showMessage(text);
    // The maker hears of it by mail, sent in the library's name.
    TMailMessage m;
    m.Subject = QStringLiteral("Fehler bei SQL-Update der Datenbank");
    m.Body = text;
    try {
        // Sender name and address come from the settings row; if the select fails, they stay
        // empty.
        const ResultSet r = ZConnection1->select(QStringLiteral("select LIBRARYNAME, EMAIL from settings"));
        m.FromName = r.value(0, 0).toString().trimmed();
        m.FromAddress = r.value(0, 1).toString().trimmed();
    } catch (const DbError&) {
        // the mail goes without a sender's name
    }
    m.ToName = Mail::supportName();
    m.ToAddress = Mail::supportAddress();
    m.ShowDialog = true;
    // ShowDialog is set, so the mail is offered for review before sending.
    SendMailSimpleMapi(m);
}

bool Tdmtamlo_sql::importUpdateFile(const QString& fileName)
{
    const QString errorHead = QStringLiteral("Beim Update ist ein Fehler aufgetreten. Die Fehlermeldung kann "
                                             "nun per Mail an Orvik gesendet werden.");
    // Parameters of the current attachment; reconnectAs keeps everything but user and password.
    const ConnectParams base = ZConnection1->params();
    auto reconnectAs = [&](const QString& user, const QString& password) {
        ConnectParams p = base;
        p.user = user;
        p.password = password;
        ZConnection1->close();
        ZConnection1->open(p);
    };
    // The script may redefine TMP_UPDATE_DB; a stored source longer than 30 characters is taken as
    // a body it supplied in place of this placeholder.
    const QString emptyProc =
        QStringLiteral("CREATE OR ALTER PROCEDURE TMP_UPDATE_DB as\nbegin\n --suspend;\nend");
    bool ok = true;
    try {
        // 2. the placeholder procedure, as administrator, else as the product account
        try {
            // Any DbError as administrator, in the login or in the statement, leads to the
            // product-account retry; a failure there reaches the outer catch.
            reconnectAs(adminUser(), adminPassword());
            ZConnection1->execute(emptyProc);
        } catch (const DbError&) {
            reconnectAs(productUser(), productPassword());
            ZConnection1->execute(emptyProc);
        }
        // 3. the script
        QFile f(QDir(Paths::programDir()).filePath(fileName));
        // A file that cannot be opened is skipped without an error, and ok stays true.
        if (f.open(QIODevice::ReadOnly)) {
            const QString script = QString::fromUtf8(f.readAll());
            ZConnection1->executeScript(script);
        }
    } catch (const DbError& e) {
        reportUpdateError(errorHead + QStringLiteral(" Executing Updates: ") + QStringLiteral("Error :") +
                          e.message() + QStringLiteral(" Creating Stored Procedure TMP_UPDATE_DB"));
        ok = false;
    }
    if (ok) {
        // 4. a body given by the script is run once
        try {
            const QString source =
                ZConnection1
                    ->scalar(QStringLiteral("select rdb$procedure_source from RDB$PROCEDUREs "
                                            "where rdb$procedure_name ='TMP_UPDATE_DB'"))
                    .toString();
            if (source.size() > 30) {
                // The two windows fixes and the procedure call are committed together; the
                // PRINT_LABEL update runs after the commit, outside that transaction.
                Transaction t = ZConnection1->beginTransaction();
                t.execute(QStringLiteral("update windows set updateuser=0 where updateuser is null"));
                t.execute(QStringLiteral("update windows set createuser=0 where createuser is null"));
                t.callProcedure(QStringLiteral("TMP_UPDATE_DB"));
                t.commit();
                ZConnection1->execute(
                    QStringLiteral("update books set PRINT_LABEL=0 where PRINT_LABEL is null"));
            }
        } catch (const DbError& e) {
            reportUpdateError(errorHead + QStringLiteral(" Executing Updates: ") + QStringLiteral("Error :") +
                              e.message());
            ok = false;
        }
    }
    // 6. back to work under the product account
    m_useProductAccount = true;
    OpenDB();
    return ok;
}
