/*
 * Pure rules behind the settings window's controls, with no widgets involved. The inventory
 * example and the lending-limit rule are delegated to TSettings. The three connection functions
 * form a chain: fillFromProfile loads a stored profile into the fields, applyConnectionStates
 * clears and defaults the fields for the chosen kind and returns which controls are enabled, and
 * profileValues turns the fields into the arguments for SaveServerData. saveSteps fixes the order
 * in which saving runs.
 */
#include "admin/settingslogic.h"

#include "data/settings.h"

#include <QtMath>
#include <algorithm>

namespace SettingsLogic {

// Keeps the length within 3..9: 12 becomes 9 and 0 becomes 3.
int clampInvLength(int length)
{
    return std::clamp(length, kMinInvLength, kMaxInvLength);
}

// The length is clamped before the preview is built, so the example never shows a length the
// setting cannot hold. The enabled flag of the inventory controls simply mirrors invAuto.
InventoryPreview inventoryPreview(bool invAuto, const QString& prefix, int length, int addYear, int year)
{
    return {TSettings::inventoryNumberPreview(invAuto, prefix, clampInvLength(length), addYear, year),
            invAuto};
}

QString inventoryExampleCaption()
{
    return QStringLiteral("So sieht ein Beispiel mit Ihren Einstellungen aus: ");
}

// When TSettings allows the combination, the caller's hint is returned unchanged. Otherwise the
// check refuses it, falls back to WarnAbove and carries the text to show; per that text, a limit
// of one book with the message at reaching the count would warn at every lending.
NearMaxCheck checkNearMax(const QString& maxBooksText, int hint)
{
    NearMaxCheck c;
    c.hint = hint;
    if (TSettings::isNearMaxCombinationAllowed(maxBooksText, hint)) return c;
    c.allowed = false;
    c.hint = TSettings::WarnAbove;
    c.message =
        QStringLiteral("Die Kombination 1 Buch und Meldung bei Erreichen der Anzahl ist nicht zulässig, "
                       "da dann bei jeder Ausleihe die Meldung angezeigt würde.");
    return c;
}

// One column holds the choice of both check boxes; ticking Antolin stores Antolin, and any other
// tick stores Lepion.
int readPromotionFor(bool antolin)
{
    return antolin ? TSettings::Antolin : TSettings::Lepion;
}

// Any stored value other than Antolin leaves Antolin unticked.
bool antolinTicked(int readPromotion)
{
    return readPromotion == TSettings::Antolin;
}

QStringList scaleItems()
{
    return {QStringLiteral("Auto"), QStringLiteral("100%"), QStringLiteral("125%"), QStringLiteral("150%")};
}

// Maps a stored mode to its combo position; an unknown mode such as 110 falls back to 0, "Auto".
int scaleIndexOfMode(int mode)
{
    switch (mode) {
    case 100:
        return 1;
    case 125:
        return 2;
    case 150:
        return 3;
    default:
        return 0;
    }
}

// An index outside 0..3, for example -1 from a combo with no selection, gives mode 0 ("Auto").
int scaleModeOfIndex(int index)
{
    static const int modes[] = {0, 100, 125, 150};
    return index >= 0 && index < 4 ? modes[index] : 0;
}

double scaleDivisor(int mode)
{
    // 150 % deliberately shares the 1.25 divisor of 125 %.
    return mode == 125 || mode == 150 ? 1.25 : 1.0;
}

// Example at mode 150 with 1000x800: 1000/1.25=800 and 800/1.25=640, giving 805x645. At divisor
// 1.0 the size comes back without the +5.
QSize scaledWindowSize(const QSize& size, int mode)
{
    const double d = scaleDivisor(mode);
    if (d == 1.0) return size;
    return {qRound(size.width() / d) + 5, qRound(size.height() / d) + 5};
}

// Example: groups of 200 and 100 with a 40-pixel button bar give 40+70+205+105=420; with a
// layoutMinimum of 500 the result is 500.
int windowHeight(const QList<int>& groupHeights, int buttonBarHeight, int layoutMinimum)
{
    int h = buttonBarHeight + 70;
    for (int g : groupHeights)
        h += g + 5;
    return std::max(h, layoutMinimum);
}

void fillFromProfile(ConnectionFields& f, const TDBServerData& profile)
{
    // Only a Servertype of "embedded" (in any case) counts as a single-user installation; any
    // other value, empty included, is Mehrplatz.
    const bool embedded = profile.Servertype.compare(QStringLiteral("embedded"), Qt::CaseInsensitive) == 0;
    f.kind = embedded ? InstallKind::Einzelplatz : InstallKind::Mehrplatz;
    f.profileName = profile.ProfileName;
    // Embedded profiles clear server and port and take the file from DBName; the alias field is
    // left as it was. Network profiles leave dbFile untouched, so applyConnectionStates has to
    // clear it.
    if (embedded) {
        f.server.clear();
        f.port.clear();
        f.dbFile = profile.DBName;
    } else {
        f.server = profile.Hostname;
        // A stored port of 0 or below is shown as the default 3050.
        f.port = profile.Port > 0 ? QString::number(profile.Port) : QStringLiteral("3050");
        f.alias = profile.Alias;
    }
    // Any server OS other than WINDOWS, empty included, becomes LINUX, so the field always holds
    // one of the combo's two items.
    f.serverOS = profile.ServerOS.compare(QStringLiteral("WINDOWS"), Qt::CaseInsensitive) == 0
                     ? QStringLiteral("WINDOWS")
                     : QStringLiteral("LINUX");
}

// Works on the fields in place; the caller must write them back into the widgets. Switching to
// Einzelplatz empties every network field and both backup paths. The save button depends only on
// dbSettingsOK, whatever the kind.
ConnectionStates applyConnectionStates(ConnectionFields& f, const QString& defaultFile, bool dbSettingsOK)
{
    ConnectionStates s;
    if (f.kind == InstallKind::Mehrplatz) {
        f.dbFile.clear();
        if (f.alias.isEmpty()) f.alias = kDefaultAlias;
        s.alias = s.port = s.server = s.serverOS = s.backupPaths = true;
    } else {
        f.alias.clear();
        f.server.clear();
        f.port.clear();
        f.backupDir.clear();
        f.backupDirShare.clear();
        if (f.dbFile.isEmpty()) f.dbFile = defaultFile;
        s.dbFile = true;
    }
    s.saveDBSettings = dbSettingsOK;
    return s;
}

ProfileValues profileValues(const ConnectionFields& f)
{
    ProfileValues v;
    v.network = f.kind == InstallKind::Mehrplatz;
    v.profileName = f.profileName;
    v.hostname = f.server;
    const QString port = f.port.trimmed();
    // The port is trimmed and an empty one becomes 3050; a non-numeric text passes through
    // QString::toInt, which yields 0.
    v.port = port.isEmpty() ? 3050 : port.toInt();
    // useICS is always 1 for profiles saved from this window.
    v.useICS = 1;
    v.serverOS = f.serverOS;
    v.alias = f.alias;
    v.dbFile = f.dbFile;
    return v;
}

bool hasBlankInServerPaths(const QString& backupDir, const QString& backupDirShare)
{
    // A single blank in either server-side path triggers the refusal.
    return backupDir.contains(QLatin1Char(' ')) || backupDirShare.contains(QLatin1Char(' '));
}

QString serverPathBlankMessage()
{
    return QStringLiteral(
        "In den Serverpfaden für das Backup sind keine Leerzeichen erlaubt.\n\rBitte passen Sie "
        "den Pfad auf dem Server entsprechend an und geben dann\n\rden Pfadnamen ohne "
        "Leerzeichen in den Tamlo-Einstellungen ein.");
}

// Without the change mark there are eight steps, starting with CheckServerPaths; with it there are
// nine, and the changed values are written before the path check can stop the save.
QList<SaveStep> saveSteps(bool changeMark)
{
    QList<SaveStep> steps{SaveStep::CheckServerPaths, SaveStep::WriteHintChoice,  SaveStep::PostRow,
                          SaveStep::SaveMediaType,    SaveStep::RebuildCollation, SaveStep::WriteUserChoices,
                          SaveStep::SaveProfile,      SaveStep::ApplySkinSelector};
    if (changeMark) steps.prepend(SaveStep::WriteChangedValues);
    return steps;
}

// The thirteen template keys, in the order in which they are written.
QStringList allTemplatesToDatabaseOrder()
{
    return {QStringLiteral("REP_LEND"),
            QStringLiteral("REP_Schoolbooks_single"),
            QStringLiteral("REP_Schoolbooks_class"),
            QStringLiteral("REP_Replacement"),
            QStringLiteral("REP_Reminder"),
            QStringLiteral("REP_Statistics"),
            QStringLiteral("REP_MediaLabel"),
            QStringLiteral("REP_MediaLabel_MULTI"),
            QStringLiteral("REP_SIMPLELABEL"),
            QStringLiteral("REP_IDCards"),
            QStringLiteral("REP_Readers"),
            QStringLiteral("REP_INV_LIST"),
            QStringLiteral("REP_Receipt")};
}

QStringList mailHandlingItems()
{
    // The list position is the combo index, so the order of these items must not change.
    return {QStringLiteral("kein Mailversand"),
            QStringLiteral("im Vordergrund (E-Mail vor Versand anzeigen)"),
            QStringLiteral("im Hintergrund mit CC an eigene Adresse"),
            QStringLiteral("im Hintergrund ohne CC an eigene Adresse")};
}

QStringList nearMaxItems()
{
    return {QStringLiteral("bei Überschreiten der erlaubten Anzahl"),
            QStringLiteral("Ein Buch vor Erreichen der erlaubten Anzahl"),
            QStringLiteral("Bei Erreichen der erlaubten Anzahl")};
}

} // namespace SettingsLogic
