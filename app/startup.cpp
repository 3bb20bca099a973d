/*
 * Supplies the program's version and its titles. While the main window is created, it also runs
 * two checks on the first row of the settings query: a question about outdated school dates and
 * the yearly reset of the inventory numbers.
 */
#include "app/startup.h"

#include "data/dmTamlo.h"
#include "platform/Clock.h"
#include "platform/Dialogs.h"

namespace Startup {

QString programVersion()
{
    return QStringLiteral("2024.09.1");
}

QString startTitle()
{
    return QStringLiteral("Tamlo SQL 2023");
}

QString mainTitle()
{
    return QStringLiteral("Tamlo SQL ") + programVersion();
}

void runCreationChecks(Tdmtamlo_sql& dm, const std::function<void()>& openSchoolSettings)
{
    Dataset* s = dm.qrySettings;
    s->close();
    // Closed and reopened so that the row read is the one now stored.
    s->open();
    s->first();
    const QDateTime now = Clock::now();
    // LIBRARYTYPE is text; a school library reads as 0.
    const bool school = s->value(QStringLiteral("LIBRARYTYPE")).toString().trimmed().toInt() == 0;
    const QDate returnDate = s->value(QStringLiteral("SCHOOLBOOKRETURNDATE")).toDate();
    // The date counts from its midnight, so the question comes on the return date itself and on
    // every day after it; an invalid date never asks.
    if (school && returnDate.isValid() && QDateTime(returnDate, QTime(0, 0)) < now) {
        if (Dialogs::instance().ask(QStringLiteral(
                "Die Daten unter Datei -> Einstellungen -> Schuldaten sind veraltet.\n\rBitte tragen Sie "
                "dort jeweils "
                "ein gültiges Datum für Schuljahresende und Lehrmittelrückgabe ein.\n\rMöchten Sie jetzt die "
                "Einstellungen anpassen?")) &&
            openSchoolSettings)
            openSchoolSettings();
    }
    const int year = now.date().year();
    // With INV_YEAR 2023 in 2024, the year is stored as 2024 and the generator is reset, so this
    // happens only once per year.
    if (s->value(QStringLiteral("INV_RESETYEAR")).toInt() == 1 &&
        s->value(QStringLiteral("INV_YEAR")).toInt() < year) {
        dm.ZConnection1->execute(QStringLiteral("Update Settings set inv_year=%1 where Mandant=1").arg(year));
        dm.ZConnection1->execute(QStringLiteral("SET GENERATOR INVNO_GEN TO 0"));
        Dialogs::instance().showMessage(
            QStringLiteral("Es hat ein neues Kalenderjahr begonnen - die laufende Nummer "
                           "Ihrer Inventarnummern startet jetzt wieder mit 0"));
        // Refreshed so that the dataset holds the new INV_YEAR.
        s->refresh();
    }
}

} // namespace Startup
