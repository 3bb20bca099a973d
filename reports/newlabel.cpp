/*
 * Scanning a shelved medium's barcode looks up its title, author last name, publisher and spine
 * label, then marks the medium for a book-data label, and writes a spine label built from the
 * author's name when it has none. markedCount reads how many media wait for a label. pagesText
 * splits that count into full sheets and a rest. remainderQuestion gives the confirmation text
 * whenever the rest is not zero. Every function takes its connection from the caller and keeps no
 * state.
 */
#include "reports/newlabel.h"

#include "platform/Connection.h"

namespace NewLabel {

QString Scan::describe() const
{
    return title + QStringLiteral(", ") + author + QStringLiteral(", ") + publisher;
}

QString spineFromAuthor(const QString& lastName)
{
    return lastName.left(3).toUpper();
}

int markedCount(Connection& conn)
{
    return conn.scalar(QStringLiteral("Select count(*) as anzahl from books where print_label=1")).toInt();
}

QString pagesText(int count)
{
    // Integer division and remainder by 21. For example, 25 gives "1 + 4" and 42 gives "2 + 0".
    return QStringLiteral("%1 + %2").arg(count / labelsPerSheet).arg(count % labelsPerSheet);
}

Scan scan(Connection& conn, const QString& barcode)
{
    Scan result;
    const SqlParams code{{QStringLiteral("CODE"), barcode}};
    const ResultSet rows =
        conn.select(QStringLiteral("Select b.Title as title, b.RLabel,"
                                   "(select a.Lastname from Authors a where a.id=b.Authorid) "
                                   "as AuthorName,"
                                   "(select p.name from publishers p where p.id=b.publisherid) "
                                   "as Publishername "
                                   "from books b where barcode is not null and barcode=:CODE"),
                    code);
    // Only the first matching row is read. Without a row, found stays false and every text stays
    // empty.
    if (!rows.isEmpty()) {
        result.found = true;
        result.title = rows.value(0, 0).toString();
        result.author = rows.value(0, 2).toString();
        result.publisher = rows.value(0, 3).toString();
        // Columns follow the select list (0 title, 1 RLabel, 2 AuthorName, 3 Publishername), so
        // the spine label comes from column 1, not column 3.
        result.spineLabel = rows.value(0, 1).toString();
    }
    QString update = QStringLiteral("Update books set Print_label=1");
    SqlParams params = code;
    // A stored RLabel is kept as it is. Otherwise one is derived, for example "Abcdef" gives
    // "ABC", and RLabel is added to the update. spineWritten is true only when the barcode matched
    // a row.
    if (result.spineLabel.isEmpty()) {
        result.spineLabel = spineFromAuthor(result.author);
        result.spineWritten = result.found;
        update += QStringLiteral(", RLabel=:RLABEL");
        params.insert(QStringLiteral("RLABEL"), result.spineLabel);
    }
    // The update runs even for an unknown code. Its WHERE then matches no row, so nothing changes.
    conn.execute(update + QStringLiteral(" where barcode is not null and barcode=:CODE"), params);
    return result;
}

QString remainderQuestion(int count)
{
    // For example, 25 leaves a rest of 4, so the question names 4 labels. 42 leaves 0, and 0 or a
    // negative count gives an empty string.
    const int rest = count % labelsPerSheet;
    if (count <= 0 || rest == 0) return {};
    return QStringLiteral(
               "Die Anzahl der aktuell markierten Medien passt nicht exakt auf ganze Druckseiten mit je 21 "
               "Etiketten.\r\rSind Sie sicher, dass Sie eine Seite mit %1 Etiketten nur unvollst ndig "
               "bedrucken m chten?\n\rDiese Seite kann dann nicht erneut bedruckt werden, da die Gefahr "
               "sich abl sender Etiketten besteht")
        .arg(rest);
}

} // namespace NewLabel
