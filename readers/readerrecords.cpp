/*
 * Keeps the readers window's widget-free rules: SQL texts for the open and returned loan lists,
 * colour choices for their date cells, photo size checks and the conversion of a readable picture
 * file into an opaque BMP byte array, the login and super-admin rights, the class-letter hint and
 * the bulk delete tally with its German messages. The functions do not call one another except
 * through asDate; what they share are the header's constants.
 */
#include "readers/readerrecords.h"

#include <QBuffer>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>

namespace ReaderRecords {

// Open loans are those with a null Date_back; the left outer joins keep a protocol row even when
// its book or reader row is gone, with nulls in those columns. :ID must be bound to the reader's
// id.
QString booksOutSql()
{
    return QStringLiteral("select\n"
                          "  b.id as bookid, b.Barcode, p.date_out, p.id as ProtocolID, p.date_back, "
                          "p.date_back_expected, b.title, r.lastname\n"
                          "from\n"
                          "  protocol p\n"
                          "  left outer join books b on (b.id=p.bookid)\n"
                          "  left outer join readers r on (r.id = p.readerid)\n"
                          "where\n"
                          "  p.readerid =:ID\n"
                          "  AND p.Date_back is null\n"
                          "ORDER BY p.date_out desc");
}

// Same joins as booksOutSql but for returned loans; here the book id comes out as plain id, and
// there is no Barcode or ProtocolID column.
QString booksBackSql()
{
    return QStringLiteral("select\n"
                          "  b.id, p.date_out, p.date_back, p.date_back_expected, b.title, r.lastname\n"
                          "from\n"
                          "  protocol p\n"
                          "  left outer join books b on (b.id=p.bookid)\n"
                          "  left outer join readers r on (r.id = p.readerid)\n"
                          "where\n"
                          "  p.readerid =:ID\n"
                          "  AND p.Date_back is not null\n"
                          "ORDER BY p.date_out desc");
}

namespace {
// Takes a date-time's date part so both kinds of value compare as dates; null gives an invalid
// QDate, which the callers read as a missing date.
QDate asDate(const QVariant& v)
{
    if (v.isNull()) return {};
    if (v.userType() == QMetaType::QDateTime) return v.toDateTime().date();
    return v.toDate();
}
} // namespace

std::optional<QColor> dueDateColour(const QVariant& dueDate, const QDateTime& now)
{
    const QDate due = asDate(dueDate);
    if (!due.isValid()) return std::nullopt;
    // The due day counts from its midnight: with the due date on day D and now at 08:00 of D, D
    // 00:00 already lies before now, so the cell is red on the due day itself.
    if (QDateTime(due, QTime(0, 0)) < now) return kOverdue;
    return std::nullopt;
}

std::optional<QColor> returnDateColour(const QVariant& dueDate, const QVariant& dateBack)
{
    const QDate due = asDate(dueDate);
    const QDate back = asDate(dateBack);
    if (!due.isValid() || !back.isValid()) return std::nullopt;
    // Returning on the due day is in time: back equal to due gives kInTime, one day later gives
    // kLate.
    return back <= due ? kInTime : kLate;
}

bool pictureNeedsConfirmation(qint64 fileSize)
{
    // Strictly above: a file of exactly 250000 bytes needs no confirmation.
    return fileSize > kPictureWarnSize;
}

QString pictureSizeQuestion()
{
    return QStringLiteral(
        "Die ausgewählte Bilddatei ist größer als 250kB.\n\rDies kann beim Drucken der Bibliothelkskarten zu "
        "Speicherplatzproblemen führen,\n\rwenn eine große Anzahl Karten mit entsprechend großen Bilddateien "
        "ausgedruckt werden soll.\n\rSind Sie sicher, dass diese Datei verwendet wwerden soll?");
}

QString notAPictureMessage(const QString& fileName)
{
    return QStringLiteral(
               "Die Datei \"%1\" ist keine Bilddatei, die gelesen werden kann.\nDas Bild des Lesers "
               "bleibt unverändert.")
        .arg(QFileInfo(fileName).fileName());
}

QString pictureFileFilter()
{
    return QStringLiteral("Bilddateien (*.png *.gif *.jpg *.jpeg *.bmp *.tif *.tiff *.ico *.emf *.wmf);;"
                          "Alle Dateien (*)");
}

std::optional<QByteArray> loadPictureAsBitmap(const QString& fileName)
{
    // The content decides, not the file's extension.
    QImageReader reader(fileName);
    reader.setDecideFormatFromContent(true);
    // Applies the file's orientation metadata, so a rotated photo is stored upright.
    reader.setAutoTransform(true);
    const QImage image = reader.read();
    if (image.isNull()) return std::nullopt;
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    // A bitmap has no alpha channel for the cards: transparent parts turn white.
    QImage opaque(image.size(), QImage::Format_RGB32);
    opaque.fill(Qt::white);
    {
        // Premultiplied channels can be lifted by 255 minus alpha to blend over white with no
        // division: a fully transparent pixel becomes 255,255,255, an opaque one is unchanged, and
        // half-transparent red (premultiplied 128,0,0 with alpha 128) gives 255,127,127.
        QImage src = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
        for (int y = 0; y < src.height(); ++y) {
            const auto* in = reinterpret_cast<const QRgb*>(src.constScanLine(y));
            auto* out = reinterpret_cast<QRgb*>(opaque.scanLine(y));
            for (int x = 0; x < src.width(); ++x) {
                const QRgb p = in[x];
                const int a = qAlpha(p);
                // premultiplied over white
                out[x] = qRgb(qRed(p) + (255 - a), qGreen(p) + (255 - a), qBlue(p) + (255 - a));
            }
        }
    }
    // An encoding failure gives nullopt, the same as an unreadable file.
    if (!opaque.save(&buffer, "BMP")) return std::nullopt;
    return bytes;
}

QStringList sortOrderItems()
{
    return {QStringLiteral("Name, Vorname"), QStringLiteral("Klasse, Name, Vorname"),
            QStringLiteral("PLZ, Ort, Name, Vorname"), QStringLiteral("Barcode"),
            QStringLiteral("Lesernummer")};
}

bool mayEditLogin(const QVariant& readerId, int userId, bool adminRight)
{
    if (adminRight) return true;
    // userId 0 is nobody (or a directory group): never someone's own record.
    return userId > 0 && !readerId.isNull() && readerId.toInt() == userId;
}

bool isSuperAdminGroupName(const QString& groupName)
{
    // Surrounding spaces and letter case are ignored, so " superadmin " counts as the group.
    return groupName.trimmed().compare(kSuperAdminGroup, Qt::CaseInsensitive) == 0;
}

QString superAdminRefusedMessage()
{
    return QStringLiteral("Eine Änderung zum SUPERADMIN darf nur durch einen Anwender der Gruppe SUPERADMIN "
                          "durchgeführt werden");
}

// deleteOne is called once per id in list order; a duplicate id is called and counted twice, and
// an empty list gives 0 deleted and 0 refused.
DeleteCount deleteEach(const QList<int>& ids, const std::function<bool(int id)>& deleteOne)
{
    DeleteCount count;
    for (int id : ids) {
        if (deleteOne(id))
            ++count.deleted;
        else
            ++count.refused;
    }
    return count;
}

QString bulkDeleteQuestion()
{
    return QStringLiteral("Dieser Vorgang kann nicht Rückgängig gemacht werden. Sie sollten zur "
                          "Sicherheit\r\nvorher eine Datensicherung erstellt haben!'\r\n\r\nSind Sie sicher, "
                          "dass Sie alle markierten Zeilen unwiderruflich aus der Tabelle löschen wollen?");
}

QString bulkDeleteReport(const DeleteCount& count)
{
    return QStringLiteral("Änderungen ausgeführt\r\nEs wurden %1 Datensätze gelöscht.\n\rEs wurden %2 Leser "
                          "nicht gelöscht, da sie noch Medien ausgeliehen haben.")
        .arg(count.deleted)
        .arg(count.refused);
}

QString bulkDeleteCancelled()
{
    return QStringLiteral("Vorgang abgebrochen. Es wurden keine Daten gelöscht.");
}

QString noRowsMarkedMessage()
{
    return QStringLiteral("Es wurden keine Zeilen markiert.");
}

QString newBarcodeQuestion()
{
    return QStringLiteral(
        "Es ist bereits ein Barcode hinterlegt. Sind Sie sicher, dass Sie einen neuen Barcode "
        "erzeugen möchten?");
}

QString classLetterHint(const QString& typed)
{
    QString digits;
    QString letters;
    // Digits and letters are gathered separately and everything else is dropped: "5 a" gives
    // digits "5" and letters "a", so the hint names class 5 and suffix a.
    for (const QChar ch : typed) {
        if (ch.isDigit())
            digits += ch;
        else if (ch.isLetter())
            letters += ch;
    }
    // Without any letter there is no hint, so "12" or an empty text returns an empty string.
    if (letters.isEmpty()) return {};
    const QString hint = QStringLiteral("Der Buchstabe gehört in den Klassen-Nachspann");
    if (digits.isEmpty()) return hint + QLatin1Char('.');
    return hint + QStringLiteral(": Klasse %1, Nachspann %2").arg(digits, letters);
}

} // namespace ReaderRecords
