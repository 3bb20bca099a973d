/*
 * Builds the main window's menu and button tables once, as function-local statics, and looks up
 * the right an entry needs by its caption or object name. allowed() then tests that right against
 * the session's rights and the read-promotion setting. The per-user choices (scale mode, skin
 * selector flag, skin folder) are values under the registry base key, and each writer syncs at
 * once. The skin index goes to the settings row and to a logged-in user's reader row. The
 * remaining functions are menu commands that run SQL or stored procedures on the data module's
 * connection and report through Dialogs.
 */
#include "app/commands.h"

#include "data/dmTamlo.h"
#include "platform/Dialogs.h"
#include "platform/Paths.h"
#include "platform/RegistryStore.h"
#include "platform/Shell.h"

#include <QFile>
#include <QSaveFile>
#include <stdexcept>

namespace Commands {

namespace {

// Menu and caption are read as UTF-8 because captions hold umlauts ("&Passwort ändern"); object
// names are plain ASCII. The defaults keep most table rows down to three arguments.
MenuEntry entry(const char* menu, const char* caption, const char* objectName, Right right = Right::None,
                bool separatorBefore = false)
{
    return {QString::fromUtf8(menu), QString::fromUtf8(caption), QString::fromLatin1(objectName), right,
            separatorBefore};
}

// The first value of the query as an int. QVariant::toInt gives 0 for a null or non-numeric value,
// so an empty result reads as 0.
int intOf(Tdmtamlo_sql& dm, const QString& sql)
{
    return dm.ZConnection1->scalar(sql).toInt();
}

} // namespace

const QList<MenuEntry>& menuEntries()
{
    // Built on the first call and kept for the program's lifetime, so callers may hold the
    // returned reference. The list order is the menu order, and separatorBefore draws a line above
    // that entry.
    static const QList<MenuEntry> entries{
        entry("&Datei", "&Medien", "mnMedien"),
        entry("&Datei", "&Leser", "mnLeser"),
        entry("&Datei", "&Autoren", "mnAutoren"),
        entry("&Datei", "&Verlage", "mnVerlage"),
        entry("&Datei", "&Drucken", "mnDrucken", Right::None, true),
        entry("&Datei", "Daten&sicherung", "mnDatensicherung", Right::Lend, true),
        entry("&Datei", "&Wiederherstellung", "mnWiederherstellung", Right::Admin),
        entry("&Datei", "&Einstellungen", "mnEinstellungen", Right::Admin, true),
        entry("&Datei", "L&ogin", "mnLogin", Right::None, true),
        entry("&Datei", "&Beenden", "mnBeenden", Right::None, true),

        entry("&Extras", "&Antolinabgleich", "mnAntolinabgleich", Right::WriteAntolin),
        entry("&Extras", "&Lepionabgleich", "mnLepionabgleich", Right::WriteLepion),
        entry("&Extras", "&Inventurerfassung", "mnInventurerfassung", Right::Write, true),
        entry("&Extras", "&Schuljahreswechsel", "mnSchuljahreswechsel", Right::Admin, true),
        entry("&Extras", "D&ubletten kennzeichnen", "mnDubletten"),
        entry("&Extras", "&Nachetikettierung", "mnNachetikettierung"),
        entry("&Extras", "&Orvik Buchdaten-Community", "mnBuchdatenCommunity", Right::None, true),
        entry("&Extras", "&Passwort ändern", "mnPasswortAendern", Right::None, true),
        entry("&Extras", "&Datenübernahme aus Tamlo 2.9", "mnDatenuebernahme", Right::SuperAdmin, true),
        entry("&Extras", "Import aus &CSV-Datei", "mnImportCSV", Right::Write),
        entry("&Extras", "Import aus &MAB2-Datei", "mnImportMAB2", Right::Write),
        entry("&Extras", "Pro&tokoll / Buch Abgleich", "mnProtokollAbgleich", Right::Write, true),
        entry("&Extras", "&Änderung Datenbank (SQL-Datei ausführen)", "mnSQLDatei", Right::SuperAdmin, true),
        entry("&Extras", "&Reparatur der Datenbank", "mnReparatur", Right::Admin),
        entry("&Extras", "Datenbank &verkleinern", "mnVerkleinern"),
        entry("&Extras", "Datenbank auf einen Se&rver übertragen", "mnServerUebertragen", Right::SuperAdmin),
        entry("&Extras", "SQL-&Editor", "mnSQLEditor", Right::None, true),

        entry("&Info", "&Hilfe", "mnHilfe"),
        entry("&Info", "über &Tamlo", "mnUeber"),
        entry("&Info", "H&andbuch anzeigen", "mnHandbuch"),
        entry("&Info", "&Tips anzeigen", "mnTips"),
        entry("&Info", "nach &Updates suchen", "mnUpdates", Right::None, true),
    };
    return entries;
}

const QList<ButtonEntry>& buttons()
{
    static const QList<ButtonEntry> list{
        {QStringLiteral("Medien"), QStringLiteral("btnMedien"), Right::None, QStringLiteral("&Medien")},
        {QStringLiteral("Autoren"), QStringLiteral("btnAutoren"), Right::None, QStringLiteral("&Autoren")},
        {QStringLiteral("Ausleihe"), QStringLiteral("btnAusleihe"), Right::Lend, QString()},
        {QStringLiteral("Leser"), QStringLiteral("btnLeser"), Right::None, QStringLiteral("&Leser")},
        {QStringLiteral("Verlage"), QStringLiteral("btnVerlage"), Right::None, QStringLiteral("&Verlage")},
        {QStringLiteral("Rückgabe"), QStringLiteral("btnRueckgabe"), Right::Lend, QString()},
    };
    return list;
}

// Names must match exactly, "&" included. Menu entries are searched before buttons and the first
// match wins. Example: "Medien" misses the menu caption "&Medien", then matches the button and
// gives None. "Ausleihe" exists only as a button and gives Lend.
Right requiredRight(const QString& name)
{
    for (const MenuEntry& e : menuEntries())
        if (e.caption == name || e.objectName == name) return e.right;
    for (const ButtonEntry& b : buttons())
        if (b.caption == name || b.objectName == name) return b.right;
    return Right::None;
}

// Rights defaults to all true, but every field is overwritten here from the session.
Rights Rights::of(const Tdmtamlo_sql& dm)
{
    Rights r;
    r.read = dm.session.leserecht;
    r.write = dm.session.schreibrecht;
    r.lend = dm.session.ausleihrecht;
    r.edit = dm.session.aendernRecht;
    r.admin = dm.session.adminRecht;
    r.superAdmin = dm.session.superAdminRecht;
    return r;
}

// The two reading programmes exclude each other. readPromotion 1 enables Antolinabgleich and
// disables Lepionabgleich, 0 does the reverse, and any other value such as 2 disables both.
bool allowed(Right right, const Rights& rights, int readPromotion)
{
    switch (right) {
    case Right::None:
        return true;
    case Right::Write:
        return rights.write;
    case Right::Lend:
        return rights.lend;
    case Right::Admin:
        return rights.admin;
    case Right::SuperAdmin:
        return rights.superAdmin;
    case Right::WriteAntolin:
        return rights.write && readPromotion == 1;
    case Right::WriteLepion:
        return rights.write && readPromotion == 0;
    }
    // Reached only for a value outside the enumerators.
    return false;
}

// --- per-user registry values ---

int readScaleMode()
{
    bool ok = false;
    const int mode = RegistryStore(RegistryStore::Scope::User)
                         .readInteger(RegistryStore::baseKey(), QStringLiteral("ScaleMode"), &ok);
    // A missing or unreadable value counts as automatic.
    if (!ok) return 0;
    // Only the three fixed steps are accepted; 110 or 200 fall back to 0.
    return (mode == 100 || mode == 125 || mode == 150) ? mode : 0;
}

void writeScaleMode(int mode)
{
    RegistryStore reg(RegistryStore::Scope::User);
    reg.writeInteger(RegistryStore::baseKey(), QStringLiteral("ScaleMode"), mode);
    reg.sync();
}

// The default covers 125, automatic (0) and any other value, so all of these give 1.25.
double scaleFactor(int mode)
{
    switch (mode) {
    case 100:
        return 1.0;
    case 150:
        return 1.5;
    default:
        return 1.25;
    }
}

double fontFactor(int mode)
{
    // Automatic keeps the system font (1.0); otherwise the percentage is the factor, so 150 gives
    // 1.5.
    return mode == 0 ? 1.0 : mode / 100.0;
}

bool readShowSelectSkin()
{
    bool ok = false;
    const int value = RegistryStore(RegistryStore::Scope::User)
                          .readInteger(RegistryStore::baseKey(), QStringLiteral("showSelectSkin"), &ok);
    // Only a stored 1 shows the selector; 0, 2 or a missing value hide it.
    return ok && value == 1;
}

void writeShowSelectSkin(bool show)
{
    RegistryStore reg(RegistryStore::Scope::User);
    reg.writeInteger(RegistryStore::baseKey(), QStringLiteral("showSelectSkin"), show ? 1 : 0);
    reg.sync();
}

QString readSkinFolder()
{
    return RegistryStore(RegistryStore::Scope::User)
        .readString(RegistryStore::baseKey(), QStringLiteral("SkinDirectory"));
}

void writeSkinFolder(const QString& folder)
{
    RegistryStore reg(RegistryStore::Scope::User);
    reg.writeString(RegistryStore::baseKey(), QStringLiteral("SkinDirectory"), folder);
    reg.sync();
}

// --- skin index ---

int storedSkinIndex(Tdmtamlo_sql& dm)
{
    // A userId of 0 or less means nobody is logged in, and the installation's skin applies.
    if (dm.session.userId > 0) {
        // A user who never closed the program has no index yet: the
        // installation's look then.
        const QVariant own = dm.ZConnection1->scalar(QStringLiteral("Select skin from readers where id=:ID"),
                                                     {{QStringLiteral("ID"), dm.session.userId}});
        // A null column means the user has no own index yet, so the settings value is used.
        if (!own.isNull()) return own.toInt();
    }
    return intOf(dm, QStringLiteral("select skin from settings where mandant=1"));
}

void SaveSkin(Tdmtamlo_sql& dm, int index)
{
    // The settings row is written every time, so the installation's look follows the last saved
    // choice of any user.
    dm.ZConnection1->execute(QStringLiteral("Update Settings set skin = :SKIN where mandant=1"),
                             {{QStringLiteral("SKIN"), index}});
    if (dm.session.userId > 0)
        dm.ZConnection1->execute(
            QStringLiteral("Update Readers set skin = :SKIN where id=:ID"),
            {{QStringLiteral("SKIN"), index}, {QStringLiteral("ID"), dm.session.userId}});
}

// --- commands ---

int classOverflowCount(Tdmtamlo_sql& dm)
{
    // A former pupil is an inactive reader whose class, minus 2, is above MAXCLASS. With MAXCLASS
    // 4, class 7 counts (5 > 4) and class 6 does not (4 > 4 is false).
    return intOf(dm, QStringLiteral("select count(*) from books b\n"
                                    "inner join readers r on r.id=b.readerid\n"
                                    "where r.active=0 and r.class - 2 > (select maxclass from SETTINGS)"));
}

SchoolYearChange Schuljahreswechsel(Tdmtamlo_sql& dm, const std::function<void()>& showClassOverflow)
{
    Dialogs& dialogs = Dialogs::instance();
    const int lent = classOverflowCount(dm);
    // The change is refused while even one such loan is open, because those readers would be
    // deleted with books still lent.
    if (lent > 0) {
        dialogs.showMessage(
            QStringLiteral(
                "Es liegen noch %1 Ausleihen für ehemalige Schüler vor. Der Schuljahreswechsel kann erst "
                "nach R "
                "ckbuchung dieser Medien erfolgen.\n\rDie betroffenen Medien werden Ihnen nun "
                "angezeigt.\n\rPrüfen "
                "Sie  den Status dieser Bücher und buchen sie als zurückgegeben und gegebenenfalls als "
                "Verlust.\n\r\n\rWenn Sie die Medien nicht sofort bearbeiten können, erstellen Sie sich eine "
                "Liste "
                "über Datei->Drucken->ausgeliehene Medien und\n\rprüfen dort am Ende der Liste alle "
                "Ausleihen von "
                "Schülern oberhalb Ihrer höchsten Klassenstufe.")
                .arg(lent));
        // The callback may be empty, so it is checked before the call.
        if (showClassOverflow) showClassOverflow();
        return SchoolYearChange::Refused;
    }
    if (!dialogs.ask(QStringLiteral(
            "Der Schuljahreswechsel führt folgende Aktionen aus:\n\r - Alle Schüler werden um eine Klasse "
            "versetzt\n\r - Alle Schüler die die höchste Klassenstufe überschritten haben werden "
            "gelöscht\n\r\n\rSchüler die nicht in die nächste Klassenstufer versetzt werden sollen, müssen "
            "VORHER "
            "von Ihnen um eine Klasse herabgesetzt werden.\n\r\n\rHaben Sie alle nicht versetzten Schüler "
            "zurückgestuft und soll der Schuljahreswechsel nun ausgeführt werden?"))) {
        dialogs.showMessage(QStringLiteral("Aktion vom Anwender abgebrochen"));
        return SchoolYearChange::Cancelled;
    }
    // P_CLASS_CHANGE does the promotion and deletion in the database. qryReaders is then closed
    // and reopened so open views show the new classes instead of stale rows.
    dm.ZConnection1->callProcedure(QStringLiteral("P_CLASS_CHANGE"));
    dm.qryReaders->close();
    dm.qryReaders->open();
    dialogs.showMessage(QStringLiteral("Der Schuljahreswechsel wurde ausgeführt"));
    return SchoolYearChange::Done;
}

int DublettenKennzeichnen(Tdmtamlo_sql& dm, bool showMessage)
{
    Connection& c = *dm.ZConnection1;
    // All marks are cleared first so media that are no longer duplicates lose their mark. PMARK
    // also drives the "nur markierte" filter, so any earlier marking is lost here.
    c.execute(QStringLiteral("update books set PMARK=0"));
    // Null and empty barcodes are left out. Every copy of a repeated barcode is marked, so three
    // media sharing one barcode add 3 to the count.
    c.execute(QStringLiteral("update books set PMARK=1 where barcode in (\n"
                             "select BARCODE from BOOKS where barcode is not null and barcode !=''\n"
                             "group by BARCODE having count(*) >1\n"
                             ")"));
    // The count is read back from the table, which matches the marks the media window filters on.
    const int marked = intOf(dm, QStringLiteral("select count(*) as anzahl from books where PMARK =1"));
    if (showMessage)
        Dialogs::instance().showMessage(
            QStringLiteral(
                "Es wurden %1 Dubletten markiert. \n\rUm die Dubletten direkt zu bearbeiten schalten Sie "
                "in der Ansicht <Medien> das Häkchen \"nur markierte\" ein.\n\rUm die Dubletten zu drucken "
                "wählen Sie unter Datei -> Drucken die Inventurliste und dort die Markierung \"nur "
                "Dubletten\".")
                .arg(marked));
    return marked;
}

QString BuchAbgleich(Tdmtamlo_sql& dm)
{
    // Each result row becomes one line of the log, taken from column P_RETURN_RESULT.
    const ResultSet result = dm.ZConnection1->selectProcedure(QStringLiteral("P_RESET_READER_STATUS"));
    const QString path = Paths::tempDir() + QStringLiteral("/BUCHABGLEICH.LOG");
    // QSaveFile writes to a temporary file and replaces the log only on commit, so a run that
    // fails keeps the previous log.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Text))
        throw std::runtime_error(
            QStringLiteral("Die Datei %1 kann nicht geschrieben werden.").arg(path).toStdString());
    for (int row = 0; row < result.size(); ++row)
        file.write(result.value(row, QStringLiteral("P_RETURN_RESULT")).toString().toUtf8() + '\n');
    if (!file.commit())
        throw std::runtime_error(
            QStringLiteral("Die Datei %1 kann nicht geschrieben werden.").arg(path).toStdString());
    // The result of opening the file is not checked; the path is returned either way.
    Shell::open(path);
    return path;
}

QString handbookFile()
{
    return Paths::programDir() + QStringLiteral("/handbuch_tamlo_sql.pdf");
}

bool HandbuchAnzeigen()
{
    return Shell::open(handbookFile());
}

bool Hilfe()
{
    // The handbook is the program's help.
    return HandbuchAnzeigen();
}

} // namespace Commands
