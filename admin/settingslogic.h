#pragma once

#include "data/dmTamlo.h"
#include "data/profiles.h"

#include <QList>
#include <QSize>
#include <QString>
#include <QStringList>

// The rules behind the settings window's controls, without widgets: the
// inventory-number example, the lending-limit check, the window's height and
// scale, the connection fields and the order in which saving runs.
namespace SettingsLogic {

// --- inventory numbers ---
inline constexpr int kMinInvLength = 3;
inline constexpr int kMaxInvLength = 9;
int clampInvLength(int length);
struct InventoryPreview
{
    QString text;         // the example behind "So sieht ein Beispiel ..."
    bool controlsEnabled; // prefix, length, year choice, yearly restart
};
InventoryPreview inventoryPreview(bool invAuto, const QString& prefix, int length, int addYear, int year);
QString inventoryExampleCaption();

// --- lending limits ---
struct NearMaxCheck
{
    bool allowed = true;
    QString message; // shown when refused
    int hint = 0;    // the hint choice to show afterwards
};
NearMaxCheck checkNearMax(const QString& maxBooksText, int hint);

// --- reading promotion: one column, two check boxes ---
// Antolin ticked stores 1, Lepion ticked stores 0.
int readPromotionFor(bool antolinTicked);
bool antolinTicked(int readPromotion);

// --- scale ---
// Combo items "Auto", "100%", "125%", "150%" and the modes 0, 100, 125, 150.
QStringList scaleItems();
int scaleIndexOfMode(int mode);
int scaleModeOfIndex(int index);
// The window is shrunk for 125 % and 150 % alike: each side divided by 1.25,
// rounded, plus 5. Other modes keep the size.
double scaleDivisor(int mode);
QSize scaledWindowSize(const QSize& size, int mode);

// --- window height ---
inline constexpr int kFoldedHeight = 30;
inline constexpr int kTemplatesMinWidth = 1150;
// Sum over the page's groups of (height + 5), plus the button bar, plus 70;
// never below what the layout needs (layoutMinimum).
int windowHeight(const QList<int>& groupHeights, int buttonBarHeight, int layoutMinimum);

// --- connection fields ---
enum class InstallKind
{
    Einzelplatz,
    Mehrplatz
};
struct ConnectionFields
{
    InstallKind kind = InstallKind::Einzelplatz;
    QString dbFile;
    QString profileName;
    QString server;
    QString serverOS; // "WINDOWS" / "LINUX"
    QString alias;
    QString port;
    QString backupDir;      // "Backup-Verzeichnis Server"
    QString backupDirShare; // "Client-Sicht auf den Ordner"
};
struct ConnectionStates
{
    bool dbFile = false;
    bool server = false;
    bool serverOS = false;
    bool alias = false;
    bool port = false;
    bool backupPaths = false;
    bool saveDBSettings = false;
};
inline const QString kDefaultDBFile = QStringLiteral("C:\\ProgramData\\Tamlo_SQL\\Tamlo_SQL.FDB");
inline const QString kDefaultAlias = QStringLiteral("tamlo_sql");
// The fields as the current profile fills them (the backup paths are left).
void fillFromProfile(ConnectionFields& fields, const TDBServerData& profile);
// Empties, fills and enables the fields for the kind; defaultFile is the
// data module's database file.
ConnectionStates applyConnectionStates(ConnectionFields& fields, const QString& defaultFile,
                                       bool dbSettingsOK);
// What SaveServerData gets from the fields: the port is 3050 when empty.
ProfileValues profileValues(const ConnectionFields& fields);

// --- saving ---
bool hasBlankInServerPaths(const QString& backupDir, const QString& backupDirShare);
QString serverPathBlankMessage();
enum class SaveStep
{
    WriteChangedValues, // INV_LENGHT, REP_PATH, SKIN and every template row
    CheckServerPaths,   // a blank stops here, the window stays open
    WriteHintChoice,
    PostRow,
    SaveMediaType,
    RebuildCollation,
    WriteUserChoices, // "showSelectSkin", "ScaleMode"
    SaveProfile,
    ApplySkinSelector
};
// The steps in their order; without the change mark the first is left out.
QList<SaveStep> saveSteps(bool changeMark);
// The template keys "alle Vorlagen in die Datenbank übernehmen" stores, in order.
QStringList allTemplatesToDatabaseOrder();

// --- reservations ---
QStringList mailHandlingItems();
QStringList nearMaxItems();

} // namespace SettingsLogic
