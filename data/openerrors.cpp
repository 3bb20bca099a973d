/*
 * Turns a database open error into a Failure kind and a German message for it. classify looks at
 * the local file first (whether it exists, and its size). It then checks the engine's status codes
 * from the most specific kind to the most general. message writes text for four of the kinds and
 * leaves the other two to the caller. isMissingTableOrColumn is the separate test that permits the
 * schema update.
 */
#include "data/openerrors.h"

#include "platform/DbError.h"

#include <QFileInfo>
#include <ibase.h>

namespace OpenErrors {

bool isMissingTableOrColumn(const DbError& e)
{
    return e.hasCode(isc_dsql_relation_err) || e.hasCode(isc_dsql_field_err);
}

Failure classify(const DbError& e, const QString& localFile)
{
    // The file checks come first, so a missing or 0-byte embedded file is named as such whatever
    // the engine reported; a server profile passes an empty path and skips them.
    if (!localFile.isEmpty()) {
        const QFileInfo file(localFile);
        if (!file.exists()) return Failure::NotFound;
        if (file.size() == 0) return Failure::Empty;
    }
    // A file that is not a database at all is told apart before the damage codes, which it might
    // also carry.
    if (e.hasCode(isc_bad_db_format)) return Failure::NotADatabase;
    // SQLSTATE class XX: internal error / data corrupted. A read error of
    // the medium itself (io_read_err with the system's error) counts as damage.
    if (e.hasCode(isc_db_corrupt) || e.hasCode(isc_bug_check) || e.hasCode(isc_page_type_err) ||
        e.hasCode(isc_badpagtyp) || e.hasCode(isc_decrypt_error) || e.hasCode(isc_no_crypt_plugin) ||
        e.hasCode(isc_io_read_err) || e.sqlState().startsWith(QLatin1String("XX")))
        return Failure::Damaged;
    // A read that found no more bytes ("File size is less than expected"):
    // the file is shorter than its pages say.
    if (e.hasCode(isc_io_error) && !e.hasCode(isc_io_open_err) &&
        e.argumentsOf(DbError::IoError).value(0) == QLatin1String("read"))
        return Failure::Truncated;
    // Reached only when none of the more specific tests above matched.
    if (e.hasCode(isc_io_open_err)) return Failure::NotFound;
    return Failure::Other;
}

QString message(Failure failure, const QString& database, const QString& engineText)
{
    QString what;
    switch (failure) {
    case Failure::Empty:
        what = QStringLiteral(
                   "Die Datenbank-Datei „%1“ ist leer (0 Byte) und enthält keine Datenbank. Vermutlich "
                   "wurde sie beim Kopieren oder Speichern nicht geschrieben.")
                   .arg(database);
        break;
    case Failure::Truncated:
        what = QStringLiteral(
                   "Die Datenbank-Datei „%1“ ist unvollständig: sie ist kürzer, als die Datenbank es "
                   "verlangt (abgeschnitten, zum Beispiel durch einen abgebrochenen Kopiervorgang oder "
                   "einen vollen Datenträger).")
                   .arg(database);
        break;
    case Failure::NotADatabase:
        what = QStringLiteral("Die Datei „%1“ ist keine Datenbank-Datei von Tamlo SQL (keine gültige "
                              "Firebird-Datenbank).")
                   .arg(database);
        break;
    case Failure::Damaged:
        what =
            QStringLiteral("Die Datenbank „%1“ ist beschädigt: Teile der Datei können nicht gelesen werden. "
                           "Es wurde kein Update der Datenbank durchgeführt.")
                .arg(database);
        break;
    case Failure::NotFound:
    case Failure::Other:
        // The empty text tells the caller to keep its own message.
        return {};
    }
    // Each of the four file messages ends with the same advice and then the engine's text, with
    // "\n\r" breaking the lines.
    return what +
           QStringLiteral(
               "\n\rBitte spielen Sie die letzte Datensicherung zurück oder lassen Sie die Datenbank "
               "reparieren (zuerst eine Kopie der Datei anlegen, dann mit dem Firebird-Werkzeug "
               "„gfix -mend“ reparieren). Im nächsten Dialog können Sie eine andere Datenbank "
               "auswählen.\n\r\n\rMeldung der Datenbank:\n\r") +
           engineText;
}

} // namespace OpenErrors
