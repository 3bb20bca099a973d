/*
 * Visits marked IDs from last to first, counting done and skipped rows, and builds the German
 * confirmation texts and reports for returning and deleting.
 */
#include "catalogue/markedrows.h"

#include <exception>

namespace MarkedRows {

Count walk(const QList<int>& ids, const std::function<bool(int id)>& eligible,
           const std::function<bool(int id)>& act, const std::function<void(const QString&)>& onError)
{
    Count c;
    // Uses reverse iteration, so the last marked ID is handled first.
    for (auto it = ids.crbegin(); it != ids.crend(); ++it) {
        bool ok = false;
        try {
            // An ineligible row never reaches act, because && stops at eligible. A std::exception
            // is reported through onError when onError is set, and the row is counted as skipped.
            // Other exception types are not caught.
            ok = eligible(*it) && act(*it);
        } catch (const std::exception& e) {
            if (onError) onError(QString::fromUtf8(e.what()));
        }
        // Adds exactly one to either count, so visited() always equals ids.size().
        ++(ok ? c.done : c.skipped);
    }
    return c;
}

namespace {

// Both questions start with this backup warning.
QString safetyFirst()
{
    return QStringLiteral(
        "Dieser Vorgang kann nicht rückgängig gemacht werden. Sie sollten zur Sicherheit\r\n"
        "vorher eine Datensicherung erstellt haben!'\r\n\r\n");
}

} // namespace

QString returnQuestion()
{
    return safetyFirst() +
           QStringLiteral(
               "Sind Sie sicher, dass Sie alle markierten Medien als zurückgegeben buchen möchten?");
}

QString deleteQuestion()
{
    return safetyFirst() +
           QStringLiteral("Sind Sie sicher, dass Sie alle markierten Zeilen unwiderruflich aus "
                          "der Tabelle löschen wollen?");
}

QString cancelledMessage()
{
    return QStringLiteral("Vorgang abgebrochen. Es wurden keine Daten verändert.");
}

QString returnReport(const Count& c)
{
    // %1 is the number of rows done and %2 the number skipped.
    return QStringLiteral("Änderungen ausgeführt\r\nEs wurden %1 Datensätze als zurückgegeben gebucht.\n\rEs "
                          "wurden %2 nicht ausgeliehene Titel übersprungen.")
        .arg(c.done)
        .arg(c.skipped);
}

QString deleteReport(const Count& c)
{
    return QStringLiteral("Änderungen ausgeführt\r\nEs wurden %1 Datensätze gelöscht.\n\rEs wurden %2 "
                          "ausgeliehene Titel "
                          "nicht gelöscht.")
        .arg(c.done)
        .arg(c.skipped);
}

} // namespace MarkedRows
