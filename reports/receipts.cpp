/*
 * Chooses and parametrizes the receipt of the lending window, and prepares the single book-data
 * label of the media window. A reader's school-book count picks the template key, and the only
 * variable passed on is the reader id, since the template reads the rest itself. For the single
 * label, prepare leaves this workstation's PRINTCODES queue holding just the one barcode, and
 * takes the medium off the waiting list, in one transaction.
 */
#include "reports/receipts.h"

#include "platform/Connection.h"

namespace Receipts {

int schoolbookCount(Connection& conn, int readerId)
{
    // Counts the reader's rows in v_schoolbooks, with the reader id bound as a parameter.
    return conn
        .scalar(QStringLiteral("SELECT count (*) as anzahl from v_schoolbooks\nWHERE Readerid = :READERID"),
                {{QStringLiteral("READERID"), readerId}})
        .toInt();
}

QString templateKey(int schoolbooks)
{
    // Any count above zero selects the school-book loan form. Zero or a negative count selects the
    // plain receipt.
    return schoolbooks > 0 ? QStringLiteral("REP_SCHOOLBOOKS_SINGLE") : QStringLiteral("REP_RECEIPT");
}

PrintData::Variables variables(int readerId)
{
    // The id is passed as quoted text, for example 42 becomes '42'.
    return {{QStringLiteral("Select.ReaderID"), PrintData::quoted(QString::number(readerId))}};
}

} // namespace Receipts

namespace SingleLabel {

QString refusal()
{
    return QStringLiteral("Das Drucken von Etiketten zu einem einzelnen Buch ist nur möglich, wenn Sie in "
                          "den Einstellungen die Option "
                          "für Buchdaten-Etiketten aktivieren.\n\rDas übliche Standardverfahren arbeitet mit "
                          "allgemeinen einfachen "
                          "Etiketten. Diese werden über Datei -> Drucken -> Buchaufkleber zu je 40 Pro "
                          "Seite\n\rausgedruckt und auf "
                          "diejenigen Bücher aufgeklebt, die entweder nur eine ISBN aus Ziffern (keinen "
                          "Strichcode) haben oder die "
                          "mehrfach im Bestand vorhanden sind.\n\r\n\rAktivieren Sie die Buchdaten-Aufkleber "
                          "nur dann, wenn Sie "
                          "Etiketten benötigen, die Zusamtzinformationen zum Buch aufnehmen können.\n\rDiese "
                          "Etiketten erhöhen den "
                          "Pflege-Aufwand und sind nur in seltenen Fällen erforderlich");
}

void prepare(Connection& conn, int bookId, const QString& barcode)
{
    // All three statements share one transaction and are committed together at the end.
    Transaction tx = conn.beginTransaction();
    // this workstation's queue only: another may be printing its labels now
    tx.execute(QStringLiteral("DELETE from PRINTCODES where workplace is not distinct from "
                              "rdb$get_context('USER_SESSION', 'TAMLO_WORKPLACE')"));
    // The new row carries id null and mandant 1.
    tx.execute(QStringLiteral("INSERT into PRINTCODES (id, barcode, mandant) values (null, :BARCODE, 1)"),
               {{QStringLiteral("BARCODE"), barcode}});
    // The flag is cleared so that the medium no longer appears among those marked for the sheet
    // printout.
    tx.execute(QStringLiteral("update books set print_label=0 where id=:ID"),
               {{QStringLiteral("ID"), bookId}});
    // Commit is reached only after all three statements have run without throwing.
    tx.commit();
}

} // namespace SingleLabel
