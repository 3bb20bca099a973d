/*
 * Reads and writes the database connection profiles kept in a RegistryStore, and serves the
 * connection-parameters window. ProfileStore picks the machine or the user scope once, when it is
 * constructed. ReadServerData decides which profile applies and fills TDBServerData with defaults:
 * the remembered profile, the start default, the only profile, or the installed ProfileSelector's
 * choice. SaveServerData writes the user scope itself but hands machine-scope changes to the
 * AdminSaveDbSettings program run as root; adminSaveArguments and parseAdminSaveArguments are the
 * two ends of that command line. The window functions prefill the fields and enable them, test a
 * connection, diagnose a failure with NetProbe, and save after a success.
 */
#include "data/profiles.h"

#include "data/netprobe.h"
#include "platform/Connection.h"
#include "platform/Dialogs.h"
#include "platform/ErrorLog.h"
#include "platform/Paths.h"
#include "platform/Shell.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

namespace {

const QString kEmbedded = QStringLiteral("embedded");
const QString kNetwork = QStringLiteral("network");
const QString kProfileManager = QStringLiteral("PROFILEMANAGER");
const int kDefaultPort = 3050;

// Empty until setProfileSelector installs one; while it is empty, a start that has to choose among
// several profiles fails.
ProfileSelector& selectorSlot()
{
    static ProfileSelector selector;
    return selector;
}

// Empty means the program next to the executable; setAdminSaveProgram points it elsewhere.
QString& adminProgramOverride()
{
    static QString path;
    return path;
}

void diagnostic(const QStringList& lines)
{
    ErrorLog::appendDiagnostic(ErrorLog::path(), lines);
}

// For the message that tells the user what to run: each word in single quotes.
QString shellQuoted(const QString& word)
{
    QString quoted = word;
    // Each ' becomes '\'' (close, escaped quote, reopen), so it's turns into 'it'\''s'.
    quoted.replace(QLatin1Char('\''), QLatin1String("'\\''"));
    return QLatin1Char('\'') + quoted + QLatin1Char('\'');
}

} // namespace

// --- the store ---

ProfileStore::ProfileStore()
{
    // A machine file that exists but cannot be read stays the store: falling
    // back to the user's profiles would quietly open another database.
    auto machine = std::make_unique<RegistryStore>(RegistryStore::Scope::Machine);
    // The machine scope is used when its file exists and either cannot be read or holds the base
    // key; a readable machine file without the base key leaves the user scope in use.
    if (QFileInfo::exists(RegistryStore::filePath(RegistryStore::Scope::Machine)) &&
        (!machine->isReadable() || machine->keyExists(baseKey())))
        m_reg = std::move(machine);
    else
        m_reg = std::make_unique<RegistryStore>(RegistryStore::Scope::User);
}

QString ProfileStore::profileKey(const QString& profile)
{
    // An empty profile means the base key itself; "Office" gives the base key plus "/Office".
    return profile.isEmpty() ? baseKey() : baseKey() + QLatin1Char('/') + profile;
}

QString ProfileStore::displayKeyPath()
{
    // The same path with backslashes and a trailing one, for messages: "A/B" becomes "A\B\".
    QString path = baseKey();
    path.replace(QLatin1Char('/'), QLatin1Char('\\'));
    return path + QLatin1Char('\\');
}

QStringList ProfileStore::profiles() const
{
    return m_reg->isReadable() ? m_reg->subKeys(baseKey()) : QStringList();
}

QString ProfileStore::startDefault() const
{
    return m_reg->readString(baseKey(), QStringLiteral("StartDefault"));
}

bool ProfileStore::setStartDefault(const QString& profile)
{
    // Refused on an unreadable store, so that a file that could not be read is not written over.
    return m_reg->isReadable() && m_reg->writeString(baseKey(), QStringLiteral("StartDefault"), profile);
}

bool ProfileStore::deleteProfile(const QString& profile)
{
    if (profile.isEmpty() || !m_reg->isReadable() || !m_reg->isWritable()) return false;
    // Deleting the start-default profile (names compared ignoring case) clears StartDefault first;
    // if that write fails, the profile is kept, so StartDefault does not name a deleted key.
    if (startDefault().compare(profile, Qt::CaseInsensitive) == 0 &&
        !m_reg->writeString(baseKey(), QStringLiteral("StartDefault"), QString()))
        return false;
    return m_reg->deleteKey(profileKey(profile));
}

QString ProfileStore::noAccessMessage() const
{
    return ::noAccessMessage(m_reg->rootName(), displayKeyPath());
}

QString noAccessMessage(const QString& rootName, const QString& keyPath)
{
    // "\\\\" in the source puts two backslashes into the text between the root name and the key
    // path.
    return QStringLiteral("Kein Zugriff auf %1\\\\%2\n\rBitte starten Sie Tamlo mit der Option \"als "
                          "Administrator ausführen\"")
        .arg(rootName, keyPath);
}

bool isProfileManagerStart(const QStringList& arguments)
{
    // The first argument is compared in upper case, so "profilemanager" also opens the profile
    // choice.
    return !arguments.isEmpty() && arguments.first().toUpper() == kProfileManager;
}

void setProfileSelector(ProfileSelector selector)
{
    selectorSlot() = std::move(selector);
}

// --- reading ---

bool ReadServerData(TDBServerData& out, Tdmtamlo_sql& dm)
{
    // Held by pointer so that it can be replaced after the selector's window has run.
    auto store = std::make_unique<ProfileStore>();
    if (!store->isReadable()) return false;
    const QString base = ProfileStore::baseKey();
    // A manager start skips the base-key and start-default cases below, so with no profile, or
    // with two or more, the selector is always asked; a single profile is still taken directly.
    const bool manager = isProfileManagerStart(dm.arguments);

    QString profile;
    // A profile remembered in the data module wins over the start default and the selector.
    if (!dm.serverData.ProfileName.isEmpty()) {
        // A profile that vanished since the last start is not silently
        // replaced by the base key's database.
        if (!store->reg().keyExists(ProfileStore::profileKey(dm.serverData.ProfileName))) return false;
        profile = dm.serverData.ProfileName;
    } else {
        const QStringList profiles = store->profiles();
        const QString startDefault = store->startDefault();
        // Cases in order: no profiles on a normal start gives the base key; an existing start
        // default gives that profile; exactly one profile gives it; anything else goes to the
        // selector. Example: profiles {A, B} with StartDefault "C" that has no key go to the
        // selector.
        if (profiles.isEmpty() && !manager) {
            // the base key itself
        } else if (!manager && !startDefault.isEmpty() &&
                   store->reg().keyExists(ProfileStore::profileKey(startDefault))) {
            profile = startDefault;
        } else if (profiles.size() == 1) {
            profile = profiles.first();
        } else {
            const ProfileSelector& select = selectorSlot();
            QString chosen;
            // false from the selector cancels the read; true with an empty choice means the base
            // key.
            if (!select || !select(dm, chosen)) return false;
            // The window may have created or deleted profiles meanwhile.
            store = std::make_unique<ProfileStore>();
            if (!store->isReadable()) return false;
            if (!chosen.isEmpty()) {
                if (!store->reg().keyExists(ProfileStore::profileKey(chosen))) return false;
                profile = chosen;
            }
        }
        // Remembered in the data module, so a later call in the same run takes the first branch
        // and asks no one.
        if (!profile.isEmpty()) dm.serverData.ProfileName = profile;
    }

    const RegistryStore& reg = store->reg();
    const QString key = ProfileStore::profileKey(profile);
    TDBServerData data;
    data.ProfileName = profile;
    data.Servertype = reg.readString(key, QStringLiteral("servertype"));
    data.Hostname = reg.readString(key, QStringLiteral("hostname"));
    data.DBName = reg.readString(key, QStringLiteral("DBName"));
    data.Alias = reg.readString(key, QStringLiteral("Alias"));
    bool portOk = false;
    // A missing or non-numeric Port gives 3050.
    data.Port = reg.readInteger(key, QStringLiteral("Port"), &portOk);
    if (!portOk) data.Port = kDefaultPort;
    // A network profile without Alias uses DBName as its alias, and a port of 0 or below becomes
    // 3050.
    if (data.Servertype == kNetwork) {
        if (data.Alias.isEmpty()) data.Alias = data.DBName;
        if (data.Port <= 0) data.Port = kDefaultPort;
    }
    data.ServerOS = reg.readString(key, QStringLiteral("serverOS"));
    // useICS is set to true here whatever the profile stores.
    data.useICS = true;
    if (data.Servertype.isEmpty()) data.Servertype = kEmbedded;
    if (data.Servertype == kEmbedded && data.DBName.isEmpty()) data.DBName = Paths::defaultDatabase();
    if (data.ServerOS.isEmpty()) data.ServerOS = QStringLiteral("WINDOWS");
    // On an unreadable store out is left as it was and false is returned.
    if (!reg.isReadable()) return false;
    out = data;
    return true;
}

ProfileDetails readProfileDetails(const QString& profile)
{
    RegistryStore machine(RegistryStore::Scope::Machine);
    RegistryStore user(RegistryStore::Scope::User);
    const QString key = ProfileStore::profileKey(profile);
    // The machine scope is read only when it holds this profile; otherwise the user scope is read,
    // giving empty values if it lacks the profile too.
    const RegistryStore& reg = machine.isReadable() && machine.keyExists(key) ? machine : user;

    ProfileDetails d;
    d.servertype = reg.readString(key, QStringLiteral("servertype"));
    d.hostname = reg.readString(key, QStringLiteral("hostname"));
    // An embedded profile shows its DBName as the file, any other type its Alias.
    d.file =
        reg.readString(key, d.servertype == kEmbedded ? QStringLiteral("DBName") : QStringLiteral("Alias"));
    bool ok = false;
    const int port = reg.readInteger(key, QStringLiteral("Port"), &ok);
    // A missing or non-numeric port shows as "3050".
    d.port = ok ? QString::number(port) : QStringLiteral("3050");
    return d;
}

QString readAdminSetting(const QString& name, const QString& def)
{
    // Machine before user: a value set in the machine scope wins; def is returned when neither
    // scope has it.
    for (const auto scope : {RegistryStore::Scope::Machine, RegistryStore::Scope::User}) {
        RegistryStore reg(scope);
        if (reg.isReadable() && reg.valueExists(ProfileStore::baseKey(), name))
            return reg.readString(ProfileStore::baseKey(), name);
    }
    return def;
}

// --- saving ---

bool writeProfileValues(RegistryStore& reg, const QString& key, const ProfileValues& v)
{
    // The && chain stops at the first failed write and leaves the later values unwritten; the
    // result is then false.
    bool ok = true;
    if (v.network) {
        ok = ok && reg.writeString(key, QStringLiteral("servertype"), kNetwork);
        ok = ok && reg.writeString(key, QStringLiteral("hostname"), v.hostname);
        ok = ok && reg.writeString(key, QStringLiteral("Alias"), v.alias);
        ok = ok && reg.writeInteger(key, QStringLiteral("Port"), v.port);
    } else {
        ok = ok && reg.writeString(key, QStringLiteral("servertype"), kEmbedded);
        ok = ok && reg.writeString(key, QStringLiteral("hostname"), QString());
        ok = ok && reg.writeString(key, QStringLiteral("DBName"), v.dbFile);
    }
    ok = ok && reg.writeString(key, QStringLiteral("serverOS"), v.serverOS);
    // useICS 1 or 0 is written as is; -1, which SaveDBSettings passes, keeps a stored value and
    // writes true only when none exists.
    if (v.useICS == 1 || v.useICS == 0)
        ok = ok && reg.writeBool(key, QStringLiteral("useICS"), v.useICS == 1);
    else if (!reg.valueExists(key, QStringLiteral("useICS")))
        ok = ok && reg.writeBool(key, QStringLiteral("useICS"), true);
    return ok;
}

QStringList adminSaveArguments(const ProfileValues& v, const QString& keyPath)
{
    // Every value is sent, an empty one as e.g. "/Hostname="; the parser accepts them in any
    // order.
    return {
        QStringLiteral("/servertype=%1").arg(v.network ? 1 : 0),
        QStringLiteral("/profilename=") + v.profileName,
        QStringLiteral("/Hostname=") + v.hostname,
        QStringLiteral("/Port=%1").arg(v.port),
        QStringLiteral("/DBFileName=") + v.dbFile,
        QStringLiteral("/Alias=") + v.alias,
        QStringLiteral("/ServerOs=") + v.serverOS,
        QStringLiteral("/useICS=%1").arg(v.useICS),
        QStringLiteral("/sKeypath=") + keyPath,
    };
}

bool parseAdminSaveArguments(const QStringList& arguments, ProfileValues& values, QString& keyPath,
                             QString* error)
{
    const QStringList names = {
        QStringLiteral("servertype"), QStringLiteral("profilename"), QStringLiteral("Hostname"),
        QStringLiteral("Port"),       QStringLiteral("DBFileName"),  QStringLiteral("Alias"),
        QStringLiteral("ServerOs"),   QStringLiteral("useICS"),      QStringLiteral("sKeypath")};
    QHash<QString, QString> given;
    for (const QString& arg : arguments) {
        // The lone "/" is skipped so that it is not taken for a parameter.
        if (arg == QLatin1String("/")) continue; // the old parameter text ended with a lone "/"
        const int eq = arg.indexOf(QLatin1Char('='));
        // An argument needs a leading "/" and a name of at least one character before "=", so
        // "/=x" and "Port=1" are rejected.
        if (!arg.startsWith(QLatin1Char('/')) || eq < 2) {
            if (error) *error = QStringLiteral("Unbekannter Parameter: %1").arg(arg);
            return false;
        }
        // Names are lowercased, so "/PORT=" and "/port=" are the same, and a later duplicate
        // replaces an earlier one; the value is everything after the first "=", so "/Alias=a=b"
        // gives "a=b".
        given.insert(arg.mid(1, eq - 1).toLower(), arg.mid(eq + 1));
    }
    // All nine names are required, even those whose value is empty.
    for (const QString& name : names) {
        if (!given.contains(name.toLower())) {
            if (error) *error = QStringLiteral("Der Parameter /%1= fehlt.").arg(name);
            return false;
        }
    }
    bool typeOk = false, portOk = false, icsOk = false;
    const int type = given.value(QStringLiteral("servertype")).toInt(&typeOk);
    const int port = given.value(QStringLiteral("port")).toInt(&portOk);
    const int useICS = given.value(QStringLiteral("useics")).toInt(&icsOk);
    // servertype must be 0 or 1 and useICS -1, 0 or 1; the port only has to be an integer.
    if (!typeOk || (type != 0 && type != 1) || !portOk || !icsOk || useICS < -1 || useICS > 1) {
        if (error) *error = QStringLiteral("Ungültiger Wert für /servertype=, /Port= oder /useICS=.");
        return false;
    }
    values.network = type == 1;
    values.profileName = given.value(QStringLiteral("profilename"));
    values.hostname = given.value(QStringLiteral("hostname"));
    values.port = port;
    values.dbFile = given.value(QStringLiteral("dbfilename"));
    values.alias = given.value(QStringLiteral("alias"));
    values.serverOS = given.value(QStringLiteral("serveros"));
    values.useICS = useICS;
    keyPath = given.value(QStringLiteral("skeypath"));
    return true;
}

QString adminSaveProgram()
{
    if (!adminProgramOverride().isEmpty()) return adminProgramOverride();
    const QString dir = QCoreApplication::instance() ? QCoreApplication::applicationDirPath() : QString();
    return dir + QStringLiteral("/AdminSaveDbSettings");
}

void setAdminSaveProgram(const QString& path)
{
    adminProgramOverride() = path;
}

// The machine scope is written by AdminSaveDbSettings as root: through
// pkexec when the system has it, else the user is told what to run.
static SaveOutcome handOverToAdmin(const ProfileValues& v, const QString& rootName)
{
    const QString program = adminSaveProgram();
    // Also false when the file does not exist.
    if (!QFileInfo(program).isExecutable()) {
        diagnostic({QStringLiteral("AdminSaveDbSettings fehlt")});
        Dialogs::instance().showMessage(
            QStringLiteral("Ein benötigtes Programm zur Speicherung der Änderungen ist "
                           "nicht vorhanden (AdminSaveDBSettings.exe)"));
        return SaveOutcome::NotSaved;
    }
    // The key path sent is the base key; the profile travels separately as /profilename=.
    const QStringList args = adminSaveArguments(v, ProfileStore::baseKey());
    diagnostic({QStringLiteral("Save to HKEY_LOCAL_MACHINE"),
                QLatin1Char(' ') + args.join(QLatin1Char(' ')) + QStringLiteral(" /"),
                QStringLiteral("reg.RootKey=") + rootName});
    const auto answer = Dialogs::instance().message(
        QStringLiteral(
            "Sie haben Daten geändert, die in Windows nur mit Administrator-Rechten gespeichert werden "
            "können.\n\rWenn Sie die Ausführung bestätigen, wird Windows Sie nochmals fragen, ob das "
            "Programm\n\rAdminSaveDBSettings Änderungen in Windows vornehmen darf.\n\r\n\rSie müssen der "
            "Änderung zustimmen, damit die Datenbankeinstellungen für Tamlo gespeichert werden "
            "können.\n\r\n\rSoll das Speichern der Daten als Administrator erfolgen?"),
        Dialogs::Icon::Warning, Dialogs::Buttons::YesNo, QStringLiteral("Bestätigung"));
    if (answer != Dialogs::Button::Yes) return SaveOutcome::NotSaved;

    const QString pkexec = QStandardPaths::findExecutable(QStringLiteral("pkexec"));
    // When pkexec is missing or cannot be started, the user is shown a sudo command line to pass
    // on instead.
    if (!pkexec.isEmpty() && Shell::start(pkexec, QStringList{program} + args))
        return SaveOutcome::HandedOver;
    // Every word is quoted, so paths with spaces survive being copied into a shell.
    QStringList words{QStringLiteral("sudo"), shellQuoted(program)};
    for (const QString& a : args)
        words << shellQuoted(a);
    Dialogs::instance().showMessage(
        QStringLiteral(
            "Die Datenbankeinstellungen konnten nicht gespeichert werden.\n\rBitte lassen Sie folgenden "
            "Befehl von einem Administrator ausführen:\n\r\n\r") +
        words.join(QLatin1Char(' ')));
    return SaveOutcome::NotSaved;
}

SaveOutcome SaveServerData(bool network, const QString& profile, const QString& host, int port, int useICS,
                           const QString& serverOS, const QString& alias, const QString& dbFile)
{
    ProfileStore store;
    RegistryStore& reg = store.reg();
    if (!reg.isReadable()) {
        // A broken or unreadable file is never overwritten.
        Dialogs::instance().showMessage(store.noAccessMessage());
        return SaveOutcome::NotSaved;
    }
    const ProfileValues v{network, profile, host, port, useICS, serverOS, alias, dbFile};
    QString key = ProfileStore::profileKey(profile);

    bool portOk = false;
    // A missing or non-numeric stored port counts as 3050.
    int storedPort = reg.readInteger(key, QStringLiteral("port"), &portOk);
    if (!portOk) storedPort = kDefaultPort;
    auto same = [&](const QString& name, const QString& now) {
        return reg.readString(key, name).toUpper() == now.toUpper();
    };
    // Values are compared ignoring case, so a stored hostname "SRV" matches a typed "srv". A
    // missing useICS reads as false, so such a profile is always written; the port counts only for
    // a network profile.
    const bool unchanged =
        same(QStringLiteral("servertype"), network ? kNetwork : kEmbedded) &&
        same(QStringLiteral("Hostname"), host) && same(QStringLiteral("DBName"), dbFile) &&
        same(QStringLiteral("Alias"), alias) && same(QStringLiteral("ServerOS"), serverOS) &&
        reg.readBool(key, QStringLiteral("useICS"), false) && (!network || storedPort == port);
    if (unchanged) return SaveOutcome::Unchanged;

    // The machine scope is never written directly; the elevated program does it.
    if (store.isLocalMachine()) return handOverToAdmin(v, reg.rootName());

    diagnostic({QStringLiteral("Save to HKEY_CURRENT_USER"), QStringLiteral("ProfileName:") + profile,
                QStringLiteral("useLocalMachine=false"), QStringLiteral("reg.RootKey=") + reg.rootName()});
    // A new profile name needs confirmation; if that is declined or the key cannot be created, the
    // values go to the base key instead.
    if (!profile.isEmpty() && !reg.keyExists(key)) {
        if (Dialogs::instance().ask(
                QStringLiteral(
                    "Sind Sie sicher, dass ein neues Profil mit dem Namen %1 angelegt werden soll?")
                    .arg(profile))) {
            diagnostic({QStringLiteral("Erstelle neues Profil")});
            if (reg.createKey(key)) {
                Dialogs::instance().showMessage(
                    QStringLiteral("Das neue Profil wurde angelegt.\n\rBitte stellen Sie sicher, dass die im "
                                   "Profil angegebene "
                                   "Datenbank nur in diesem Profil verwendet wird.\n\rTamlo erstellt nicht "
                                   "automatisch eine Kopie "
                                   "der Datenbank.\n\rDiese müssen Sie entweder vor der Erstellung eines "
                                   "Profils erzeugen und dann "
                                   "bei der Erstellung des Profils verwenden\n\roder nach der Erstellung des "
                                   "Profils erzeugen und "
                                   "dann nochmals das Profil anpassen."));
            } else {
                Dialogs::instance().showMessage(
                    QStringLiteral(
                        "Der Registrierschlüssel für das neue Profil %1 konnte nicht angelegt werden.")
                        .arg(profile));
                key = ProfileStore::baseKey();
            }
        } else {
            key = ProfileStore::baseKey();
        }
    }
    // A failed write can leave some values written and others not.
    if (!writeProfileValues(reg, key, v)) {
        Dialogs::instance().showMessage(store.noAccessMessage());
        return SaveOutcome::NotSaved;
    }
    return SaveOutcome::Written;
}

// --- the connection-parameters window ---

QString defaultDBFile(const Tdmtamlo_sql& dm)
{
    // For a server profile serverData.DBName holds the alias, which is no file.
    if (dm.serverData.Servertype == kNetwork || dm.serverData.DBName.isEmpty())
        return Paths::defaultDatabase();
    // An embedded profile's own file is the default.
    return dm.serverData.DBName;
}

DBParams prefillDBParams(const Tdmtamlo_sql& dm)
{
    DBParams p;
    // Defaults that stay when the data module holds no value for them.
    p.dbFile = Paths::defaultDatabase();
    p.alias = QStringLiteral("tamlo_sql");
    // An unknown type is read as embedded, as the profile reader does.
    p.network = !dm.serverData.Servertype.isEmpty() && dm.serverData.Servertype != kEmbedded;
    if (p.network) {
        p.alias = dm.serverData.DBName;
        // A port of 0 or below shows as 3050.
        p.port = QString::number(dm.serverData.Port > 0 ? dm.serverData.Port : kDefaultPort);
    } else if (!dm.serverData.DBName.isEmpty()) {
        p.dbFile = dm.serverData.DBName;
    }
    p.server = dm.serverData.Hostname;
    // "linux" in any case becomes "Linux"; anything else, empty included, becomes "Windows".
    p.serverOS = dm.serverData.ServerOS.toUpper() == QLatin1String("LINUX") ? QStringLiteral("Linux")
                                                                            : QStringLiteral("Windows");
    p.profileName = dm.serverData.ProfileName;
    return p;
}

// Clears the fields of the other mode, so that the later save writes none of them, and returns
// which fields the window enables.
DBParamsStates applyDBParamsStates(DBParams& p, const QString& defaultFile)
{
    DBParamsStates s;
    if (p.network) {
        p.dbFile.clear();
        s.dbFileEnabled = false;
        s.aliasEnabled = s.portEnabled = s.serverEnabled = s.serverOSEnabled = true;
        if (p.alias.isEmpty()) p.alias = QStringLiteral("tamlo_sql");
    } else {
        p.alias.clear();
        p.server.clear();
        p.port.clear();
        s.aliasEnabled = s.portEnabled = s.serverEnabled = s.serverOSEnabled = false;
        s.dbFileEnabled = true;
        if (p.dbFile.isEmpty()) p.dbFile = defaultFile;
    }
    return s;
}

std::optional<int> parsePortField(const QString& text, QString* message)
{
    const QString t = text.trimmed();
    // An empty field means 3050 and " 3051 " gives 3051; "0", "70000" and "abc" fail, with the
    // message filled when one is asked for.
    if (t.isEmpty()) return kDefaultPort;
    bool ok = false;
    const int port = t.toInt(&ok);
    if (ok && port >= 1 && port <= 65535) return port;
    if (message)
        *message =
            QStringLiteral("Der TCP/IP Port \"%1\" ist ungültig.\n\rBitte geben Sie eine Zahl zwischen 1 und "
                           "65535 ein (Standard: 3050).")
                .arg(t);
    return std::nullopt;
}

bool connectWithDBParams(Tdmtamlo_sql& dm, const DBParams& p, int port, DbError* error)
{
    Connection* conn = dm.ZConnection1;
    if (!conn) {
        if (error) *error = DbError(QStringLiteral("Keine Datenbankverbindung vorhanden."));
        return false;
    }
    // The current connection is closed first, so after a failed test the data module stays closed.
    conn->close();
    ConnectParams params;
    params.hostname = p.server.trimmed();
    if (p.network) {
        // A network profile connects by alias and port, an embedded one by file path; the hostname
        // is passed in both modes.
        params.database = p.alias;
        params.port = port;
    } else {
        params.database = p.dbFile;
    }
    params.user = dm.adminUser();
    // Always the administrator login, not the user's own.
    params.password = dm.adminPassword();
    try {
        conn->open(params);
        return true;
    } catch (const DbError& e) {
        if (error) *error = e;
    } catch (const std::exception& e) {
        if (error) *error = DbError(QString::fromLocal8Bit(e.what()));
    }
    return false;
}

QString diagnosisMessage(const QString& echoText, bool portOpen, const QString& portText, bool ioError,
                         bool hostAnswered, const QString& alias)
{
    const QString br = QStringLiteral("\n\r");
    QString text = QStringLiteral("Der Test Ihrer Einstellungen ermittelte folgende Ergebnisse:\n\r\n\r") +
                   QStringLiteral("Für den angegebenen Servernamen wurde folgende IP ermittelt: ") +
                   echoText + br;
    // portText is shown as typed, so an invalid entry appears verbatim.
    text += (portOpen ? QStringLiteral("Der Port %1 für die Serververbindung konnte geöffnet werden.")
                      : QStringLiteral("Der Port %1 für die Serververbindung konnte nicht geöffnet werden."))
                .arg(portText) +
            br;
    if (ioError)
        text += QStringLiteral(
                    "Bitte prüfen Sie, ob die Datenbankdatei auf dem Server vorhanden ist und der Alias "
                    "korrekt eingstellt ist.") +
                br;
    // The alias hint is added only when the host answered and the port is open, i.e. when the
    // server itself was reached.
    if (hostAnswered && portOpen)
        text += QStringLiteral(
                    "Bitte prüfen Sie auf dem Server die in aliases.conf eingetragene Zeile für den Zugriff "
                    "auf die Tamlo_SQL-Datenbank.\n\rDer Aliasname in aliasas.conf muss mit dem in Tamlo "
                    "eingegebene Alias \"%1\" übereinstimmen und der Dateiename für die Datenbankdatei muss "
                    "auf eine Tamlo_SQL - Datenbank auf dem Server zeigen.")
                    .arg(alias);
    return text;
}

void diagnoseConnectionFailure(const DbError& error, const QString& server, const QString& portText,
                               const QString& alias, QString* hostIP)
{
    Dialogs::instance().showMessage(error.message());
    // The server answered but could not open the file.
    const bool ioError = error.hasCode(DbError::IoError);
    // An invalid port is not probed and counts as closed, while the echo's TCP fallback knocks on
    // 3050.
    const std::optional<int> port = parsePortField(portText);
    const bool portOpen = port && NetProbe::isPortOpen(server, *port);
    // The engine's message is shown first, then the diagnosis; the probes run in between with
    // their default timeouts.
    const NetProbe::EchoResult echo = NetProbe::echo(server, port.value_or(kDefaultPort));
    // hostIP is left empty when the name could not be resolved.
    if (hostIP) *hostIP = echo.address;
    Dialogs::instance().showMessage(
        diagnosisMessage(echo.text, portOpen, portText, ioError, echo.answered, alias));
}

SaveOutcome SaveDBSettings(const DBParams& p, int port)
{
    // The shipped ini goes to the common data folder once. The shipped copy
    // stays: the program folder is shared by every user of this computer.
    const QString target = Paths::commonData() + QStringLiteral("/tamlo_sql.ini");
    const QString shipped = Paths::programDir() + QStringLiteral("/tamlo_sql.ini");
    // The copy is made only while the common data folder has no ini of its own, so a copy already
    // there is never replaced.
    if (!QFileInfo::exists(target) && QFileInfo::exists(shipped)) QFile::copy(shipped, target);
    // useICS -1 keeps the stored value; the profile name and server are trimmed, the alias and
    // file are not.
    return SaveServerData(p.network, p.profileName.trimmed(), p.server.trimmed(), port, -1, p.serverOS,
                          p.alias, p.dbFile);
}

DBTestOutcome testAndSaveDBParams(Tdmtamlo_sql& dm, const DBParams& p, QString* hostIP)
{
    // For an embedded profile the port field is not read and 3050 is passed on.
    int port = kDefaultPort;
    if (p.network) {
        QString message;
        const std::optional<int> parsed = parsePortField(p.port, &message);
        if (!parsed) {
            Dialogs::instance().warning(message);
            return DBTestOutcome::InvalidInput;
        }
        port = *parsed;
    }
    // Starts with an empty text; connectWithDBParams fills it on failure.
    DbError error{QString()};
    if (!connectWithDBParams(dm, p, port, &error)) {
        diagnoseConnectionFailure(error, p.server.trimmed(), p.port, p.alias, hostIP);
        return DBTestOutcome::Failed;
    }
    Dialogs::instance().showMessage(
        QStringLiteral("Die Datenbank konnte mit den gewählten Einstellungen geöffnet "
                       "werden."));
    // Unchanged and HandedOver both count as saved; only NotSaved does not.
    return SaveDBSettings(p, port) == SaveOutcome::NotSaved ? DBTestOutcome::NotSaved : DBTestOutcome::Saved;
}
