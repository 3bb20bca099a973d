#pragma once

#include "data/dmTamlo.h"
#include "platform/RegistryStore.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>

// The base key of the database profiles: the machine scope when its file
// holds the key (only the administrator may write there; saving is handed to
// AdminSaveDbSettings), else the user scope. A profile is a sub-key named like
// the profile; a single unnamed profile keeps its values in the base key.
class ProfileStore
{
public:
    ProfileStore();

    RegistryStore& reg() { return *m_reg; }
    const RegistryStore& reg() const { return *m_reg; }
    bool isLocalMachine() const { return m_reg->scope() == RegistryStore::Scope::Machine; }
    // False when the configuration file cannot be read (no permission, broken).
    bool isReadable() const { return m_reg->isReadable(); }

    static QString baseKey() { return RegistryStore::baseKey(); }
    // The key of a profile; the base key for the unnamed one.
    static QString profileKey(const QString& profile);
    // The base key as the messages name it: "Software\Orvik\Tamlo\".
    static QString displayKeyPath();

    QStringList profiles() const;
    QString startDefault() const;
    // Write "StartDefault"; false without write access.
    bool setStartDefault(const QString& profile);
    // Deletes the profile's key and clears "StartDefault" when it names it.
    bool deleteProfile(const QString& profile);
    // "Kein Zugriff auf ..." for this store's root and base key.
    QString noAccessMessage() const;

private:
    std::unique_ptr<RegistryStore> m_reg;
};

QString noAccessMessage(const QString& rootName, const QString& keyPath);

// Whether the start asks for the profile manager ("PROFILEMANAGER" in any case).
bool isProfileManagerStart(const QStringList& arguments);

// Shows the profile selection modally; true when the user started a profile,
// whose name is then in chosen (empty when there was none to choose). The
// selection window installs itself (installProfileSelectionWindow()); tests
// may install their own.
using ProfileSelector = std::function<bool(Tdmtamlo_sql& dm, QString& chosen)>;
void setProfileSelector(ProfileSelector selector);

// Chooses the profile (serverData.ProfileName, the base key, "StartDefault", the only one
// or the selection window) and reads it into out. False: start-up cannot go on.
bool ReadServerData(TDBServerData& out, Tdmtamlo_sql& dm);

// What the selection window shows of a profile.
struct ProfileDetails
{
    QString servertype;
    QString hostname;
    QString file; // alias for a server, the file for an embedded profile
    QString port; // "3050" when unreadable
};
ProfileDetails readProfileDetails(const QString& profile);

// The values SaveServerData and AdminSaveDbSettings write.
struct ProfileValues
{
    bool network = false;
    QString profileName;
    QString hostname;
    int port = 3050;
    int useICS = -1; // 1 true, 0 false, -1 true only when missing
    QString serverOS;
    QString alias;
    QString dbFile;
};

enum class SaveOutcome
{
    Unchanged,  // nothing differed, nothing written
    Written,    // written to the user scope
    HandedOver, // AdminSaveDbSettings was started for the machine scope
    NotSaved,   // refused, declined or failed; the user was told
};

SaveOutcome SaveServerData(bool network, const QString& profile, const QString& host, int port, int useICS,
                           const QString& serverOS, const QString& alias, const QString& dbFile);

// Writes the values under key with the names and types the profile readers
// expect. False when a write failed.
bool writeProfileValues(RegistryStore& reg, const QString& key, const ProfileValues& values);

// The switches of AdminSaveDbSettings, one argv entry each:
// "/servertype=1" "/profilename=..." ... "/sKeypath=Software/Orvik/Tamlo".
QStringList adminSaveArguments(const ProfileValues& values, const QString& keyPath);
// Reads them back; false with a German reason for a missing or bad switch.
bool parseAdminSaveArguments(const QStringList& arguments, ProfileValues& values, QString& keyPath,
                             QString* error = nullptr);
// Where AdminSaveDbSettings lives: beside the running program. Tests point it
// elsewhere; an empty path restores the default.
QString adminSaveProgram();
void setAdminSaveProgram(const QString& path);

// An administrator setting of the base key ("AdminUser", "AdminPassword",
// "ProductUser", "ProductPassword"): machine scope, then user scope, then def.
QString readAdminSetting(const QString& name, const QString& def);

// --- the connection-parameters window, without widgets ---

struct DBParams
{
    bool network = false; // "Merhrplatzsystem"
    QString dbFile;
    QString alias;
    QString server;
    QString port;
    QString serverOS; // "Windows" / "Linux"
    QString profileName;
};

struct DBParamsStates
{
    bool dbFileEnabled = true;
    bool aliasEnabled = false;
    bool serverEnabled = false;
    bool portEnabled = false;
    bool serverOSEnabled = false;
};

// The fields as the current connection fills them.
DBParams prefillDBParams(const Tdmtamlo_sql& dm);
// The file an embedded profile falls back to when its field is left empty.
QString defaultDBFile(const Tdmtamlo_sql& dm);
// Empties, fills and enables the fields for the chosen kind of installation.
DBParamsStates applyDBParamsStates(DBParams& params, const QString& defaultFile);
// The port field as a number: empty is 3050; anything but 1..65535 gives
// nullopt and the German message.
std::optional<int> parsePortField(const QString& text, QString* message = nullptr);

// Closes the data module's connection and opens it with the fields. False
// with the engine's message.
bool connectWithDBParams(Tdmtamlo_sql& dm, const DBParams& params, int port, DbError* error);
// The summary of the failure diagnosis.
QString diagnosisMessage(const QString& echoText, bool portOpen, const QString& portText, bool ioError,
                         bool hostAnswered, const QString& alias);
// Shows the error, probes port and host, shows the summary. hostIP gets the
// resolved address.
void diagnoseConnectionFailure(const DbError& error, const QString& server, const QString& portText,
                               const QString& alias, QString* hostIP = nullptr);
// Copies the shipped tamlo_sql.ini into the common data folder and saves the
// profile (SaveServerData with useICS -1).
SaveOutcome SaveDBSettings(const DBParams& params, int port);

enum class DBTestOutcome
{
    InvalidInput, // the port field is no port; nothing happened
    Failed,       // connecting failed; the diagnosis was shown, nothing saved
    Saved,        // connected and saved (or handed over, or unchanged)
    NotSaved,     // connected, but saving was refused or declined
};
// "Verbindung testen und speichern" up to the point where the window closes.
DBTestOutcome testAndSaveDBParams(Tdmtamlo_sql& dm, const DBParams& params, QString* hostIP = nullptr);
