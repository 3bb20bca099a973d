/*
 * Tests the MediaCovers helpers for media cover pictures. The cases cover decoding bytes into
 * images, JPEG encoding, reading a stored cover by image ID and turning answer texts into actions.
 * They also cover judging the situation before a new picture goes in, inserting a picture and
 * deleting pictures once a medium gives its picture up. Each database case builds a Shelf, which
 * seeds rows with fixed IDs into images and books, then calls the function under test and reads
 * both tables back through Shelf's queries. Each data slot lists the rows, and the matching slot
 * fetches the columns and compares.
 */
#include "catalogue/mediacovers.h"
#include "support/TestDatabase.h"

#include <QBuffer>
#include <QtTest>

// The cover pictures of media on a fresh database: what a new picture
// replaces or adds beside, what goes when a medium gives up its picture, and
// how pictures are read and written.
namespace {

using MediaCovers::Action;

// Saves the image through a QBuffer into a byte array, giving the bytes an images row holds for
// that format.
QByteArray encoded(const QImage& image, const char* format)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

// One colour at 40 by 60 pixels; the decoding and stored-cover cases check that readable pictures
// come back at exactly this size.
QImage picture(const QColor& colour)
{
    QImage image(40, 60, QImage::Format_RGB32);
    image.fill(colour);
    return image;
}

// A fresh database with the pictures and media a case needs.
struct Shelf
{
    TestEnvironment env;
    TestDatabase db;

    Connection& conn() { return db.conn(); }
    // Inserts a picture row whose ISBN column carries the key; by default the bytes are a dark
    // blue JPEG. IMAGES_GEN is set to 100 after every insert, above each fixed ID the cases seed
    // (at most 13).
    void image(int id, const QString& key, const QByteArray& bytes = encoded(picture(Qt::darkBlue), "JPEG"))
    {
        conn().execute("insert into images (ID, ISBN, IMAGE) values (:I, :K, :B)",
                       {{"I", id}, {"K", key}, {"B", bytes}});
        conn().setGenerator("IMAGES_GEN", 100);
    }
    // Inserts a book titled Ronja showing imageId (a null QVariant for no picture). orNull stores
    // a null QString as SQL NULL but keeps an empty, non-null QString as empty text, and
    // removingAPicture relies on that difference.
    void medium(int id, const QVariant& imageId, const QString& isbn = {}, const QString& barcode = {},
                const QString& isbnShort = {})
    {
        auto orNull = [](const QString& s) { return s.isNull() ? QVariant() : QVariant(s); };
        conn().execute("insert into books (ID, TITLE, IMAGEID, ISBN, BARCODE, ISBN_SHORT) values "
                       "(:I, 'Ronja', :P, :S, :B, :K)",
                       {{"I", id},
                        {"P", imageId},
                        {"S", orNull(isbn)},
                        {"B", orNull(barcode)},
                        {"K", orNull(isbnShort)}});
    }
    // The medium's IMAGEID, or a null QVariant when it shows no picture.
    QVariant imageOf(int bookId)
    {
        return conn().scalar("select IMAGEID from books where ID = :I", {{"I", bookId}});
    }
    QByteArray bytesOf(const QVariant& imageId)
    {
        return conn().scalar("select IMAGE from images where ID = :I", {{"I", imageId}}).toByteArray();
    }
    // Keys come back sorted by ISBN, so each expected list must be written in that order: an empty
    // key sorts first, and "1" comes before the ISBN.
    QStringList keys()
    {
        QStringList k;
        for (const Row& r : conn().select("select ISBN from images order by ISBN").rows)
            k << r.value(0).toString();
        return k;
    }
};

// The ISBN every copy in these cases carries, and the key of picture 7.
const QString kIsbn = QStringLiteral("9783789141633");

} // namespace

class TestMediaCovers : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Three image formats must decode, while plain text and empty bytes must give a null image.
    // The lambda shadows the file's encoded helper and reuses the local image.
    void coverDecoding_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("readable");
        QImage image(40, 60, QImage::Format_RGB32);
        image.fill(Qt::darkBlue);
        auto encoded = [&](const char* format) {
            QByteArray bytes;
            QBuffer buffer(&bytes);
            buffer.open(QIODevice::WriteOnly);
            image.save(&buffer, format);
            return bytes;
        };
        QTest::newRow("JPEG") << encoded("JPEG") << true;
        QTest::newRow("PNG") << encoded("PNG") << true;
        QTest::newRow("BMP") << encoded("BMP") << true;
        QTest::newRow("text") << QByteArray("kein Bild") << false;
        QTest::newRow("empty") << QByteArray() << false;
    }
    void coverDecoding()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(bool, readable);
        const QImage image = MediaCovers::decodeCover(bytes);
        QCOMPARE(!image.isNull(), readable);
        // The size is only checked for readable input, since a null image has no size to compare.
        if (readable) QCOMPARE(image.size(), QSize(40, 60));
    }

    // A transparent picture keeps a white ground as JPEG.
    void jpegOfATransparentPicture()
    {
        QImage image(10, 10, QImage::Format_ARGB32);
        image.fill(Qt::transparent);
        // Round trip through encodeJpeg and decodeCover. JPEG has no alpha, so the centre pixel
        // must come out near white; the threshold of 240 leaves room for JPEG's loss.
        const QImage back = MediaCovers::decodeCover(MediaCovers::encodeJpeg(image));
        QVERIFY(!back.isNull());
        QVERIFY(qGray(back.pixel(5, 5)) > 240);
    }

    // IMAGEID 0 and ID 99, which no row holds, count the same as no picture. Row 9 exists, but its
    // bytes decode to a null image, so exists is true while readable is false.
    void storedCover_data()
    {
        QTest::addColumn<QVariant>("imageId");
        QTest::addColumn<bool>("exists");
        QTest::addColumn<bool>("readable");
        QTest::newRow("no picture") << QVariant() << false << false;
        QTest::newRow("IMAGEID 0") << QVariant(0) << false << false;
        QTest::newRow("row deleted") << QVariant(99) << false << false;
        QTest::newRow("JPEG") << QVariant(7) << true << true;
        QTest::newRow("PNG") << QVariant(8) << true << true;
        QTest::newRow("bytes that are no picture") << QVariant(9) << true << false;
    }
    void storedCover()
    {
        QFETCH(QVariant, imageId);
        QFETCH(bool, exists);
        QFETCH(bool, readable);
        Shelf s;
        s.image(7, kIsbn, encoded(picture(Qt::darkBlue), "JPEG"));
        s.image(8, QStringLiteral("4006381333931"), encoded(picture(Qt::darkBlue), "PNG"));
        s.image(9, QStringLiteral("1"), QByteArray("kein Bild"));
        // The optional has a value exactly when the row exists, and hasValidImage has to agree
        // with it, even for the undecodable row.
        const std::optional<QImage> stored = MediaCovers::storedCover(s.conn(), imageId);
        QCOMPARE(stored.has_value(), exists);
        QCOMPARE(MediaCovers::hasValidImage(s.conn(), imageId), exists);
        if (exists) QCOMPARE(!stored->isNull(), readable);
        if (readable) QCOMPARE(stored->size(), QSize(40, 60));
    }

    // Answers are matched exactly: both the lower-case "replace" and the empty text give None.
    void actionFromAnswer_data()
    {
        QTest::addColumn<QString>("answer");
        QTest::addColumn<int>("action");
        QTest::newRow("ersetzen") << "REPLACE" << int(Action::Replace);
        QTest::newRow("hinzufügen") << "ADD" << int(Action::Add);
        QTest::newRow("abbrechen") << "CANCEL" << int(Action::Cancel);
        QTest::newRow("no answer") << "" << int(Action::None);
        QTest::newRow("lower case is no answer") << "replace" << int(Action::None);
    }
    void actionFromAnswer()
    {
        QFETCH(QString, answer);
        QFETCH(int, action);
        QCOMPARE(int(MediaCovers::actionFromAnswer(answer)), action);
    }

    // Medium 1 before it gets a new picture.
    void situationBeforeInserting_data()
    {
        QTest::addColumn<int>("showing"); // media showing picture 7, medium 1 among them (0: it shows none)
        QTest::addColumn<bool>("ownRow"); // a picture row keyed by medium 1's ID
        // sharing is the count situation() must report for the media showing picture 7, and own is
        // whether it must report an own picture.
        QTest::addColumn<int>("sharing");
        QTest::addColumn<bool>("own");
        QTest::addColumn<int>("withoutChoice");
        // Without a shown picture nothing is asked. One sharer, which is medium 1 itself, gives
        // Replace, and more sharers give Add. In the last row a row keyed "1" exists, but own
        // stays false because medium 1 shows picture 7.
        QTest::newRow("no picture") << 0 << false << 0 << false << int(Action::None);
        QTest::newRow("no picture shown, one of its own") << 0 << true << 0 << true << int(Action::None);
        QTest::newRow("a picture of its copy alone") << 1 << false << 1 << false << int(Action::Replace);
        QTest::newRow("a picture three copies share") << 3 << false << 3 << false << int(Action::Add);
        QTest::newRow("a shared picture shown, an own row unused")
            << 2 << true << 2 << false << int(Action::Add);
    }
    void situationBeforeInserting()
    {
        QFETCH(int, showing);
        QFETCH(bool, ownRow);
        QFETCH(int, sharing);
        QFETCH(bool, own);
        QFETCH(int, withoutChoice);
        Shelf s;
        s.image(7, kIsbn);
        if (ownRow) s.image(8, QStringLiteral("1"));
        // showing counts medium 1 itself. For showing 3, media 1, 2 and 3 show picture 7.
        s.medium(1, showing > 0 ? QVariant(7) : QVariant(), kIsbn);
        for (int id = 2; id <= showing; ++id)
            s.medium(id, 7, kIsbn);
        s.medium(10, QVariant(), kIsbn); // a copy without a picture counts for nothing
        // The shown picture's ID is passed, with 0 standing for none.
        const MediaCovers::Situation situation = MediaCovers::situation(s.conn(), 1, showing > 0 ? 7 : 0);
        QCOMPARE(situation.sharing, sharing);
        QCOMPARE(situation.own, own);
        // Asking is needed exactly when some medium shares the shown picture.
        QCOMPARE(situation.asks(), sharing > 0);
        QCOMPARE(int(situation.withoutChoice()), withoutChoice);
    }

    // What P_INSERT_IMAGE makes of the decision: the picture rows afterwards
    // and the pictures media 1 and 2 (copies of one title) show.
    void insertingAPicture_data()
    {
        QTest::addColumn<bool>("seven");  // picture 7, keyed by the title's ISBN, exists
        QTest::addColumn<int>("showing"); // of media 1 and 2, how many show picture 7
        QTest::addColumn<bool>("ownRow"); // a picture row keyed by medium 1's ID
        QTest::addColumn<int>("action");
        QTest::addColumn<QStringList>("keys");  // the picture rows' keys afterwards
        QTest::addColumn<bool>("secondShares"); // medium 2 shows medium 1's new picture
        QTest::addColumn<bool>("sevenKept");    // picture 7 keeps its old image
        const QString own = QStringLiteral("1");
        // Without a choice, both copies get the new picture under the ISBN key. Replace overwrites
        // picture 7 in place, while Add creates a row keyed by the medium's ID "1" beside it. With
        // an own row, that row is overwritten and no new one appears.
        QTest::newRow("first picture of a title: both copies get it")
            << false << 0 << false << int(Action::None) << QStringList{kIsbn} << true << false;
        QTest::newRow("the copy's picture replaced, the other copy gets it too")
            << true << 1 << false << int(Action::Replace) << QStringList{kIsbn} << true << false;
        QTest::newRow("replaced for both copies")
            << true << 2 << false << int(Action::Replace) << QStringList{kIsbn} << true << false;
        QTest::newRow("added beside the shared picture")
            << true << 2 << false << int(Action::Add) << QStringList{own, kIsbn} << false << true;
        QTest::newRow("its own picture replaced, no new row")
            << false << 0 << true << int(Action::None) << QStringList{own} << false << false;
    }
    void insertingAPicture()
    {
        QFETCH(bool, seven);
        QFETCH(int, showing);
        QFETCH(bool, ownRow);
        QFETCH(int, action);
        QFETCH(QStringList, keys);
        QFETCH(bool, secondShares);
        QFETCH(bool, sevenKept);
        Shelf s;
        const QByteArray old = encoded(picture(Qt::darkBlue), "JPEG");
        if (seven) s.image(7, kIsbn, old);
        if (ownRow) s.image(8, QStringLiteral("1"), old);
        // Only medium 1 carries the barcode; medium 2 is a copy with the same ISBN.
        s.medium(1, showing >= 1 ? QVariant(7) : QVariant(), kIsbn, QStringLiteral("2000001000045"));
        s.medium(2, showing >= 2 ? QVariant(7) : QVariant(), kIsbn);
        // The own flag that situation() finds is the flag insertCover receives, so it must match
        // the seeded own row.
        const MediaCovers::Situation situation = MediaCovers::situation(s.conn(), 1, showing >= 1 ? 7 : 0);
        QCOMPARE(situation.own, ownRow);

        const QByteArray fresh = MediaCovers::encodeJpeg(picture(Qt::yellow));
        // Arguments are the medium ID, its ISBN and barcode, the new bytes, the decided action and
        // the own flag.
        MediaCovers::insertCover(s.conn(), 1, kIsbn, QStringLiteral("2000001000045"), fresh, Action(action),
                                 situation.own);

        QCOMPARE(s.keys(), keys);
        const QVariant first = s.imageOf(1);
        QVERIFY(!first.isNull());
        QCOMPARE(s.bytesOf(first), fresh);
        QCOMPARE(s.imageOf(2) == first, secondShares);
        // An own row is reused under its ID 8 rather than replaced by a new row.
        if (ownRow) QCOMPARE(first.toInt(), 8);
        if (seven) QCOMPARE(s.bytesOf(7) == old, sevenKept);
        // When medium 2 does not share the new picture, it keeps its old state: null if it showed
        // nothing, or picture 7 if it shared that picture.
        if (!secondShares && showing < 2) QVERIFY(s.imageOf(2).isNull());
        if (!secondShares && showing == 2) QCOMPARE(s.imageOf(2).toInt(), 7);
    }

    // Medium 1 has given up its picture; medium 2 may be a copy with the same
    // keys. The picture rows left afterwards.
    void removingAPicture_data()
    {
        QTest::addColumn<QStringList>("mine");  // medium 1's ISBN, barcode, short ISBN
        QTest::addColumn<QStringList>("other"); // medium 2's
        QTest::addColumn<QStringList>("rows");  // keys of the picture rows before
        QTest::addColumn<QStringList>("left");  // and after
        const QString own = QStringLiteral("1");
        const QString code = QStringLiteral("2000001000045");
        const QString isbn10 = QStringLiteral("3789141631");
        // "1" keys medium 1's own picture, and code and isbn10 key pictures by barcode and short
        // ISBN. A key survives while another medium carries it. In the last row, a row whose key
        // is empty text outlives the call.
        QTest::newRow("its own picture goes") << QStringList{"", "", ""} << QStringList{"", "", ""}
                                              << QStringList{own, kIsbn} << QStringList{kIsbn};
        QTest::newRow("the last medium with the ISBN takes it along")
            << QStringList{kIsbn, "", ""} << QStringList{"", "", ""} << QStringList{kIsbn} << QStringList();
        QTest::newRow("a copy with the ISBN keeps it")
            << QStringList{kIsbn, "", ""} << QStringList{kIsbn, "", ""} << QStringList{kIsbn}
            << QStringList{kIsbn};
        QTest::newRow("by the barcode") << QStringList{"", code, ""} << QStringList{"", "", ""}
                                        << QStringList{code, kIsbn} << QStringList{kIsbn};
        QTest::newRow("a copy with the short ISBN keeps it")
            << QStringList{"", "", isbn10} << QStringList{"", "", isbn10} << QStringList{isbn10}
            << QStringList{isbn10};
        QTest::newRow("every key of the medium")
            << QStringList{kIsbn, code, isbn10} << QStringList{"", "", ""}
            << QStringList{own, code, isbn10, kIsbn} << QStringList();
        QTest::newRow("an empty key removes nothing")
            << QStringList{"", "", ""} << QStringList{"", "", ""} << QStringList{""} << QStringList{""};
    }
    void removingAPicture()
    {
        QFETCH(QStringList, mine);
        QFETCH(QStringList, other);
        QFETCH(QStringList, rows);
        QFETCH(QStringList, left);
        Shelf s;
        // Picture rows get IDs 10, 11 and up in list order, clear of the generator value.
        int id = 10;
        for (const QString& key : rows)
            s.image(id++, key);
        // medium 1's empty fields are stored as empty texts, which are no key
        // all the same; medium 2's as null
        s.medium(1, QVariant(), mine[0], mine[1], mine[2]);
        // Empty fields of medium 2 become null QStrings, which Shelf::medium stores as NULL.
        auto orNull = [](const QString& t) { return t.isEmpty() ? QString() : t; };
        s.medium(2, QVariant(), orNull(other[0]), orNull(other[1]), orNull(other[2]));
        // deleteCover receives the medium ID and all three keys, empty ones included.
        MediaCovers::deleteCover(s.conn(), 1, {mine[0], mine[1], mine[2]});
        QCOMPARE(s.keys(), left);
    }
};

QTEST_MAIN(TestMediaCovers)
#include "tst_mediacovers.moc"
