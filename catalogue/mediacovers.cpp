/*
 * Reads, writes and links book cover images stored in the images table. Covers are decoded with
 * JPEG tried first and are always stored as JPEG. situation counts how many books share an image
 * and whether the book has an image of its own, which is one keyed by its ID in the ISBN column.
 * withoutChoice or actionFromAnswer turns that into an Action, which insertCover maps onto the
 * P_INSERT_IMAGE parameters.
 */
#include "catalogue/mediacovers.h"

#include "platform/Connection.h"

#include <QBuffer>
#include <QPainter>

namespace MediaCovers {

QImage decodeCover(const QByteArray& bytes)
{
    if (bytes.isEmpty()) return {};
    QImage image = QImage::fromData(bytes, "JPEG");
    // If the bytes are not JPEG, Qt guesses the format from the data.
    if (image.isNull()) image = QImage::fromData(bytes);
    return image;
}

QByteArray encodeJpeg(const QImage& image)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    // JPEG has no alpha: a transparent PNG would turn black without the white ground.
    QImage flat(image.size(), QImage::Format_RGB32);
    // A white background keeps transparent areas white in the JPEG.
    flat.fill(Qt::white);
    {
        QPainter painter(&flat);
        painter.drawImage(0, 0, image);
    }
    // Saves at quality 90. If encoding fails, an empty array is returned.
    if (!flat.save(&buffer, "JPEG", 90)) return {};
    return bytes;
}

bool hasValidImage(Connection& conn, const QVariant& imageId)
{
    if (imageId.isNull() || imageId.toInt() < 1) return false;
    return !conn.select(QStringLiteral("Select id from images where id = :ID"),
                        {{QStringLiteral("ID"), imageId.toInt()}})
                .isEmpty();
}

std::optional<QImage> storedCover(Connection& conn, const QVariant& imageId)
{
    if (imageId.isNull() || imageId.toInt() < 1) return std::nullopt;
    const ResultSet r = conn.select(QStringLiteral("select image from images where id = :ID"),
                                    {{QStringLiteral("ID"), imageId.toInt()}});
    // Only exactly one row counts as a stored cover. Data that cannot be decoded still yields a
    // null QImage inside the optional.
    if (r.size() != 1) return std::nullopt;
    return decodeCover(r.value(0, 0).toByteArray());
}

Action actionFromAnswer(const QString& answer)
{
    // Only these exact upper-case answers are recognised. Anything else maps to Action::None.
    if (answer == QLatin1String("REPLACE")) return Action::Replace;
    if (answer == QLatin1String("ADD")) return Action::Add;
    if (answer == QLatin1String("CANCEL")) return Action::Cancel;
    return Action::None;
}

Action Situation::withoutChoice() const
{
    // If one book uses the image, Replace is chosen; if several do, Add. With no sharing book the
    // result is None.
    if (sharing == 1) return Action::Replace;
    if (sharing > 1) return Action::Add;
    return Action::None;
}

Situation situation(Connection& conn, int bookId, int imageId)
{
    Situation s;
    if (imageId > 0)
        s.sharing =
            conn.scalar(QStringLiteral("select count(*) as anzahl from books where imageid is not null AND "
                                       "imageid = :ID"),
                        {{QStringLiteral("ID"), imageId}})
                .toInt();
    // A book's own image is looked up only when no book shares the image. It counts only if
    // exactly one images row has the book ID, as text, in its ISBN column.
    if (s.sharing == 0)
        s.own = conn.select(QStringLiteral("select * from images where ISBN = :ID"),
                            {{QStringLiteral("ID"), QString::number(bookId)}})
                    .size() == 1;
    return s;
}

void insertCover(Connection& conn, int bookId, const QString& isbn, const QString& barcode,
                 const QByteArray& jpeg, Action action, bool own)
{
    // Add or an own image sends null ISBN and EAN. Replace or an own image sets P_REPLACEIMAGE to
    // 1. For example, Replace on a shared image sends the ISBN and barcode with flag 1, while Add
    // sends nulls with flag 0.
    const bool alone = action == Action::Add || own;
    conn.callProcedure(QStringLiteral("P_INSERT_IMAGE"),
                       {{QStringLiteral("P_ISBN"), alone ? QVariant() : QVariant(isbn)},
                        {QStringLiteral("P_IMAGE"), jpeg},
                        {QStringLiteral("P_BOOKID"), bookId},
                        {QStringLiteral("P_EAN"), alone ? QVariant() : QVariant(barcode)},
                        {QStringLiteral("P_REPLACEIMAGE"), (action == Action::Replace || own) ? 1 : 0}});
}

void deleteCover(Connection& conn, int bookId, const Keys& keys)
{
    // Removes the image stored under the book's ID, then checks each non-empty key. Only when
    // exactly one book carries that ISBN, barcode or short ISBN is the image stored under that
    // value deleted as well. The column names come only from the fixed array below.
    conn.execute(QStringLiteral("delete from images where ISBN = :ID"),
                 {{QStringLiteral("ID"), QString::number(bookId)}});
    const std::pair<const char*, const QString*> columns[] = {
        {"ISBN", &keys.isbn}, {"BARCODE", &keys.barcode}, {"ISBN_SHORT", &keys.isbnShort}};
    for (const auto& [column, value] : columns) {
        if (value->isEmpty()) continue;
        const int count =
            conn.scalar(QStringLiteral("select count(*) as anzahl from books where (%1 is not null and "
                                       "%1 = :V)")
                            .arg(QLatin1String(column)),
                        {{QStringLiteral("V"), *value}})
                .toInt();
        if (count == 1)
            conn.execute(QStringLiteral("delete from images where ISBN = :V"),
                         {{QStringLiteral("V"), *value}});
    }
}

} // namespace MediaCovers
