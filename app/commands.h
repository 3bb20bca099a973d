#pragma once

#include <QList>
#include <QString>
#include <functional>

class Tdmtamlo_sql;

// The main window's menu and the plain logic behind its own commands: which
// right each entry needs, the per-user choices (scale, skin selector, skin
// folder), the stored skin index, school-year change, duplicate marking,
// protocol/book reconciliation and the handbook.
namespace Commands {

// What an entry or button needs besides being available.
enum class Right
{
    None,
    Write,
    Lend,
    Admin,
    SuperAdmin,
    WriteAntolin,
    WriteLepion
};

struct MenuEntry
{
    QString menu;       // caption of the menu it belongs to ("&Datei", "&Extras", "&Info")
    QString caption;    // the entry's caption, also its name for setCommand()
    QString objectName; // component name (tests and the error log find it by this)
    Right right = Right::None;
    bool separatorBefore = false;
};

struct ButtonEntry
{
    QString caption;    // "Medien" ...
    QString objectName; // "btnMedien" ...
    Right right = Right::None;
    QString menuCaption; // the menu entry that does the same, empty for none
};

// The main menu in its order; the development-only "Test" entry is not part of it.
const QList<MenuEntry>& menuEntries();
// The six large buttons in the order they are laid out.
const QList<ButtonEntry>& buttons();
// The right an entry or button needs, by caption or object name (None for
// names it does not know).
Right requiredRight(const QString& name);

// The six rights of the current user.
struct Rights
{
    bool read = true, write = true, lend = true, edit = true, admin = true, superAdmin = true;
    static Rights of(const Tdmtamlo_sql& dm);
};
// Whether a right is met; readPromotion is settings.READPROMOTION
// (1 Antolin, 0 or null Lepion).
bool allowed(Right right, const Rights& rights, int readPromotion);

// --- per-user registry values ---
// "ScaleMode": 0 automatic, 100, 125, 150. Missing, unreadable or any other
// value reads as 0.
int readScaleMode();
void writeScaleMode(int mode);
// The data module's fScaleFactor for a mode (automatic: 1.25).
double scaleFactor(int mode);
// The factor the application font is given (automatic keeps the system's size).
double fontFactor(int mode);
// "showSelectSkin": true only for a stored 1.
bool readShowSelectSkin();
void writeShowSelectSkin(bool show);
// "SkinDirectory": the skins folder chosen last; empty when never chosen.
QString readSkinFolder();
void writeSkinFolder(const QString& folder);

// --- skin index ---
// settings.SKIN, or the logged-in user's readers.SKIN when that is set.
int storedSkinIndex(Tdmtamlo_sql& dm);
// SaveSkin: the index into the settings row and, with a user logged in,
// into that user's reader row.
void SaveSkin(Tdmtamlo_sql& dm, int index);

// --- commands ---
// Media still lent to former pupils (inactive, grade more than two above
// settings.MAXCLASS).
int classOverflowCount(Tdmtamlo_sql& dm);
enum class SchoolYearChange
{
    Refused,
    Done,
    Cancelled
};
// "&Schuljahreswechsel". showClassOverflow shows those media after the
// refusal (the media window registers it); may be empty.
SchoolYearChange Schuljahreswechsel(Tdmtamlo_sql& dm, const std::function<void()>& showClassOverflow);
// "D&ubletten kennzeichnen": marks every medium whose barcode occurs more
// than once; returns the number marked.
int DublettenKennzeichnen(Tdmtamlo_sql& dm, bool showMessage = true);
// "Pro&tokoll / Buch Abgleich": runs the reconciliation, writes its lines to
// "BUCHABGLEICH.LOG" in the temporary folder and opens the file. Returns the path.
QString BuchAbgleich(Tdmtamlo_sql& dm);
// "handbuch_tamlo_sql.pdf" in the program's folder.
QString handbookFile();
// "H&andbuch anzeigen". False (the librarian was told, with the path) when
// the file is missing or nothing can open it.
bool HandbuchAnzeigen();
// "&Hilfe": the handbook as well.
bool Hilfe();

} // namespace Commands
