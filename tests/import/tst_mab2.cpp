// The MAB2 import: the field lines and their parsers, the value conversion
// of dates and prices, the reading of a file in its code page, and the import
// into a fresh embedded database with every duplicate check; then the window
// driven offscreen.
#include "data/dmTamlo.h"
#include "import/frmImportMAB2.h"
#include "import/importvalues.h"
#include "import/mab2.h"
#include "platform/Money.h"
#include "support/TestDataModule.h"
#include "support/TestDatabase.h"
#include "support/WidgetLookup.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QToolButton>
#include <QtTest>

namespace {

// A record of field lines: field number, indicator, content.
using Lines = QStringList;

// The records of a file, each followed by an empty line unless the file is
// to end without one.
Lines mabFile(const QList<Lines>& records, bool closeLast = true)
{
    // Each record is followed by an empty line. When closeLast is false, the last record ends the
    // list without one, so the end-of-input handling is tested. For example, two records of two
    // lines give five lines, or four with closeLast false.
    Lines lines;
    for (int i = 0; i < records.size(); ++i) {
        lines << records[i];
        if (closeLast || i + 1 < records.size()) lines << QString();
    }
    return lines;
}

// An identifier line with an ISBN-10, one price and the country code DE; the parser, field and
// import tests all share it.
const QString kIsbn10Line = QStringLiteral("540aISBN 3-16-148410-X kart. : EUR 12.00 (DE)");

// A full record: a main author (100), a further author (104), a title, two subtitle fields (336,
// 370), edition and extent (403, 433), place, publisher, year, the ISBN-10 line and two subject
// heading lines.
Lines pippi()
{
    return {QStringLiteral("100 Lindgren, Astrid"),
            QStringLiteral("104 Kennedy, Richard"),
            QStringLiteral("331 Pippi Langstrumpf geht an Bord"),
            QStringLiteral("336 Roman für Kinder"),
            QStringLiteral("370 Pippi Långstrump går ombord"),
            QStringLiteral("403 3. Aufl."),
            QStringLiteral("410 Hamburg"),
            QStringLiteral("412 Oetinger"),
            QStringLiteral("425a1999"),
            QStringLiteral("433 157 S."),
            kIsbn10Line,
            QStringLiteral("902 s|Mädchen"),
            QStringLiteral("907 s|Abenteuer|Seefahrt")};
}

// A record with an ISBN-13 whose 540 line carries two prices, the DE one first, and a 553 line
// with a barcode number.
Lines momo()
{
    return {QStringLiteral("100 Ende, Michael"),
            QStringLiteral("331 Momo"),
            QStringLiteral("410 Stuttgart"),
            QStringLiteral("412 Thienemann"),
            QStringLiteral("425a1973"),
            QStringLiteral("540aISBN 978-3-522-20211-6 Gb. : EUR 16.00 (DE), EUR 16.50 (AT)"),
            QStringLiteral("553 9783522202116")};
}

// A medium with only a title and one identifier line.
Lines titled(const QString& title, const QString& idLine = {})
{
    // Adds the idLine only when one is given, so titled("X") is a record with a title and nothing
    // else.
    Lines l{QStringLiteral("331 ") + title};
    if (!idLine.isEmpty()) l << idLine;
    return l;
}

// Maps a field name from the data rows to a member of the parsed record, so the rows can be
// written as plain maps. "AuthorN" reads Author[N-1]; for example "Author10" reads index 9. Any
// other name must be in the table.
QString recordField(const TMab2Record& r, const QString& name)
{
    if (name.startsWith(QLatin1String("Author"))) return r.Author[std::size_t(name.mid(6).toInt() - 1)];
    const QHash<QString, const QString*> fields{{"Title", &r.Title},
                                                {"Subtitle1", &r.Subtitle1},
                                                {"Subtitle2", &r.Subtitle2},
                                                {"Subtitle3", &r.Subtitle3},
                                                {"ISBN10", &r.ISBN10},
                                                {"ISBN13", &r.ISBN13},
                                                {"EAN", &r.EAN},
                                                {"Price", &r.Price},
                                                {"PublisherCity", &r.PublisherCity},
                                                {"Publisher", &r.Publisher},
                                                {"PublishingDate", &r.PublishingDate},
                                                {"Ausgabe", &r.Ausgabe},
                                                {"Keywords", &r.Keywords}};
    // Aborts on an unknown name, so a mistyped key in a data row cannot pass as an empty field.
    if (!fields.contains(name)) qFatal("no record field %s", qPrintable(name));
    return *fields.value(name);
}

// Builds Windows-1252 bytes for the test texts. The euro sign becomes byte 0x80 and characters
// below 0x100 become their own byte. Any other character aborts, so a test text cannot quietly
// hold something this helper cannot encode.
QByteArray cp1252(const QString& text)
{
    QByteArray out;
    for (const QChar c : text) {
        if (c.unicode() == 0x20AC)
            out += char(0x80);
        else if (c.unicode() < 0x100)
            out += char(c.unicode());
        else
            qFatal("not in the test's code page");
    }
    return out;
}

QByteArray utf16le(const QString& text)
{
    // The little-endian byte order mark FF FE comes first. Each UTF-16 unit follows as its low
    // byte, then its high byte.
    QByteArray out("\xFF\xFE", 2);
    for (const QChar c : text) {
        out += char(c.unicode() & 0xFF);
        out += char(c.unicode() >> 8);
    }
    return out;
}

// One import into a fresh database.
struct Library
{
    // One run's environment and a fresh database. After run() the fields hold copies of the
    // import's counters, log and cache sizes, so checks can read them after the TMab2Import object
    // is gone.
    TestEnvironment env;
    TestDatabase db;
    TMab2Counters counters;
    QStringList log;
    int cachedAuthors = 0;
    int cachedPublishers = 0;

    Connection& conn() { return db.conn(); }
    bool run(const Lines& lines, const TMab2Options& options = {},
             const std::function<bool(int)>& progress = {})
    {
        // The import object lives only for this call; everything the tests need is copied out of
        // it before it is destroyed.
        TMab2Import import(conn(), options);
        // ImportData returns whether it ran to the end; progress may be empty, and a callback that
        // returns false stops the run.
        const bool complete = import.ImportData(lines, progress);
        counters = import.counters();
        log = import.slProtokoll();
        cachedAuthors = import.writer().cachedAuthors();
        cachedPublishers = import.writer().cachedPublishers();
        return complete;
    }
    int books() { return conn().scalar("select count(*) from books").toInt(); }
    int count(const QString& sql, const SqlParams& p = {}) { return conn().scalar(sql, p).toInt(); }
    // A column of the one book with that title.
    QVariant book(const QString& title, const QString& column)
    {
        // Aborts unless exactly one book has the title, so every column read is unambiguous.
        const ResultSet rs = conn().select("select * from books where title = :T", {{"T", title}});
        if (rs.size() != 1) qFatal("%d books titled %s", rs.size(), qPrintable(title));
        return rs.value(0, column);
    }
    QStringList titles()
    {
        QStringList t;
        const ResultSet rs = conn().select("select title from books order by id");
        for (int i = 0; i < rs.size(); ++i)
            t << rs.value(i, 0).toString();
        return t;
    }
    void addBook(const QString& title, const QString& isbn, const QString& isbnShort, const QString& barcode)
    {
        // The stored book has edition '1. Aufl.', FREETEXT2 'alt' and FREEBOOLEAN2 1, so update
        // tests can see which columns an import leaves alone. Empty identifiers are stored as SQL
        // null rather than as empty text, so they cannot match a record.
        conn().execute(
            "insert into books (TITLE, ISBN, ISBN_SHORT, BARCODE, EDITION, FREETEXT2, FREEBOOLEAN2) "
            "values (:T, :I, :S, :B, '1. Aufl.', 'alt', 1)",
            {{"T", title},
             {"I", isbn.isEmpty() ? QVariant() : isbn},
             {"S", isbnShort.isEmpty() ? QVariant() : isbnShort},
             {"B", barcode.isEmpty() ? QVariant() : barcode}});
    }
};

// Options with only the duplicate check set; every other option keeps its default.
TMab2Options withCheck(Mab2DuplicateCheck check)
{
    TMab2Options o;
    o.check = check;
    return o;
}

} // namespace

// Registers both enums with the meta-type system so they can serve as QTest data columns and be
// read with QFETCH.
Q_DECLARE_METATYPE(Mab2DuplicateCheck)
Q_DECLARE_METATYPE(Mab2::Encoding)

class TestMab2 : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // ------------------------------------------------------------ the parser

    void fields_data()
    {
        QTest::addColumn<Lines>("lines");
        QTest::addColumn<QVariantMap>("expected");
        // A 100 line always fills Author1, wherever it appears among the lines. Each 104 line
        // takes the first empty slot from Author2 on, so the slots follow the order of the 104
        // lines and Author4 stays empty.
        QTest::newRow("authors: first, then the first empty further one")
            << Lines{"104 Kennedy, Richard", "100 Lindgren, Astrid", "104 Berg, Björn"}
            << QVariantMap{{"Author1", "Lindgren, Astrid"},
                           {"Author2", "Kennedy, Richard"},
                           {"Author3", "Berg, Björn"},
                           {"Author4", ""}};
        // One 100 line and ten 104 lines: B to J fill Author2 to Author10, and K finds no free
        // slot and is dropped.
        QTest::newRow("an eleventh author is dropped")
            << Lines{"100 A, a", "104 B", "104 C", "104 D", "104 E", "104 F",
                     "104 G",    "104 H", "104 I", "104 J", "104 K"}
            << QVariantMap{{"Author1", "A, a"}, {"Author2", "B"}, {"Author10", "J"}};
        // The title is kept exactly, with its double blank and trailing blank. 336 and 370 lines
        // share three subtitle slots in order of appearance, so the fourth subtitle line is
        // dropped.
        QTest::newRow("title keeps its blanks, subtitles in order, a fourth dropped")
            << Lines{"336 Erster Zusatz", "331 Das  kleine Gespenst ", "370 Zweiter", "336 Dritter",
                     "370 Vierter"}
            << QVariantMap{{"Title", "Das  kleine Gespenst "},
                           {"Subtitle1", "Erster Zusatz"},
                           {"Subtitle2", "Zweiter"},
                           {"Subtitle3", "Dritter"}};
        QTest::newRow("a field read again replaces the earlier value")
            << Lines{"331 Erster Titel", "412 Carlsen", "331 Zweiter Titel", "412 Oetinger"}
            << QVariantMap{{"Title", "Zweiter Titel"}, {"Publisher", "Oetinger"}};
        // The 403 and 433 contents are joined with ", " into one Ausgabe value.
        QTest::newRow("edition and extent")
            << Lines{"403 3. Aufl.", "433 157 S."} << QVariantMap{{"Ausgabe", "3. Aufl., 157 S."}};
        QTest::newRow("place, publisher, year")
            << Lines{"410 Hamburg", "412 Oetinger", "425a1999"}
            << QVariantMap{
                   {"PublisherCity", "Hamburg"}, {"Publisher", "Oetinger"}, {"PublishingDate", "1999"}};
        // In the subject heading fields the bars are removed and each value is appended with ", ".
        // The bar-only 917 line therefore adds an empty part and leaves a trailing separator.
        QTest::newRow("subject headings without bars, joined")
            << Lines{"902 s|Mädchen", "907 s|Abenteuer|Seefahrt", "912 Piraten", "917 |"}
            << QVariantMap{{"Keywords", "sMädchen, sAbenteuerSeefahrt, Piraten, "}};
        QTest::newRow("540 with ISBN-10 and price")
            << Lines{kIsbn10Line}
            << QVariantMap{{"ISBN10", "3-16-148410-X"}, {"ISBN13", ""}, {"Price", "12.00"}};
        // The number runs to the next blank. The price is the EUR amount before the parser's
        // country code DE; the AT amount after it is ignored.
        QTest::newRow("540 with ISBN-13; the first country code names the price")
            << Lines{"540aISBN 978-3-522-20211-6 Gb. : EUR 16.00 (DE), EUR 16.50 (AT)"}
            << QVariantMap{{"ISBN13", "978-3-522-20211-6"}, {"ISBN10", ""}, {"Price", "16.00"}};
        // A second 540 line replaces the ISBN, but the price already found stays: 12.00, not
        // 19.95.
        QTest::newRow("the first price stays; a second ISBN replaces")
            << Lines{kIsbn10Line, "540aISBN 3-522-20211-7 : EUR 19.95 (DE)"}
            << QVariantMap{{"ISBN10", "3-522-20211-7"}, {"Price", "12.00"}};
        // With only an AT price and a parser made for DE, no price is taken.
        QTest::newRow("540 without the country code: no price")
            << Lines{"540aISBN 3-16-148410-X kart. : EUR 12.00 (AT)"}
            << QVariantMap{{"ISBN10", "3-16-148410-X"}, {"Price", ""}};
        // Without a blank after the number, the ISBN runs to the end of the line.
        QTest::newRow("540 with the number alone, to the end of the line")
            << Lines{"540aISBN 978-3-16-148410-0"}
            << QVariantMap{{"ISBN13", "978-3-16-148410-0"}, {"Price", ""}};
        // A country code glued to the number stays part of the ISBN text, and no price is read
        // from it.
        QTest::newRow("the price never reaches into the number")
            << Lines{"540aISBN 3-16-148410-X(DE)"}
            << QVariantMap{{"ISBN13", "3-16-148410-X(DE)"}, {"Price", ""}};
        QTest::newRow("EAN") << Lines{"553 9783161484100"} << QVariantMap{{"EAN", "9783161484100"}};
        // Unknown field numbers and lines too short to hold a field number and indicator change
        // nothing in the record.
        QTest::newRow("other fields and short lines are ignored")
            << Lines{"001 12345", "###", "33", "0", "331"} << QVariantMap{{"Title", ""}, {"Ausgabe", ""}};
    }
    void fields()
    {
        QFETCH(Lines, lines);
        QFETCH(QVariantMap, expected);
        // The parser is made for country code DE, which decides which price a 540 line yields.
        TMab2Parser parser(QStringLiteral("DE"));
        for (const QString& line : lines)
            QVERIFY(!parser.ParseLine(line));
        for (auto it = expected.begin(); it != expected.end(); ++it)
            QCOMPARE(recordField(parser.record(), it.key()), it.value().toString());
    }

    void recordEnds_data()
    {
        QTest::addColumn<QString>("line");
        QTest::addColumn<bool>("ends");
        // Empty lines and lines of blanks end a record; any other line, even an unknown field,
        // does not.
        QTest::newRow("empty") << "" << true;
        QTest::newRow("blanks") << "   " << true;
        QTest::newRow("field") << "331 Momo" << false;
        QTest::newRow("unknown field") << "999" << false;
    }
    void recordEnds()
    {
        QFETCH(QString, line);
        QFETCH(bool, ends);
        TMab2Parser parser;
        // The second argument is the line number; the record keeps the number of its first line,
        // as checked below.
        parser.ParseLine(QStringLiteral("331 Momo"), 1);
        // The ending line neither clears the record nor changes its line number; only clear()
        // empties it.
        QCOMPARE(parser.ParseLine(line, 2), ends);
        QCOMPARE(parser.record().Title, QStringLiteral("Momo"));
        QCOMPARE(parser.record().line, 1);
        parser.clear();
        QVERIFY(parser.record().isEmpty());
    }

    // ------------------------------------------------------------ values

    void convertImportValue_data()
    {
        QTest::addColumn<QString>("letter");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QVariant>("expected");
        QTest::addColumn<bool>("ok");
        // D rows: bare year, month/year, day/month/year in three forms, and surrounding double
        // quotes. A bare year becomes the first of January and month/year the first of that month.
        QTest::newRow("D year") << "D"
                                << "1999" << QVariant(QDate(1999, 1, 1)) << true;
        QTest::newRow("D month/year") << "D"
                                      << "05/2019" << QVariant(QDate(2019, 5, 1)) << true;
        QTest::newRow("D month.year") << "D"
                                      << "05.2019" << QVariant(QDate(2019, 5, 1)) << true;
        QTest::newRow("D day/month/year") << "D"
                                          << "17/05/2019" << QVariant(QDate(2019, 5, 17)) << true;
        QTest::newRow("D German date") << "D"
                                       << "17.05.2019" << QVariant(QDate(2019, 5, 17)) << true;
        QTest::newRow("D ISO date") << "D"
                                    << "2019-05-17" << QVariant(QDate(2019, 5, 17)) << true;
        QTest::newRow("D in double quotes") << "D"
                                            << "\"2019\"" << QVariant(QDate(2019, 1, 1)) << true;
        // Empty text and two double quotes give a null value that still counts as valid; text, an
        // impossible day and year 0 are invalid.
        QTest::newRow("D empty is null") << "D"
                                         << "" << QVariant() << true;
        QTest::newRow("D two quotes are null") << "D"
                                               << "\"\"" << QVariant() << true;
        QTest::newRow("D words") << "D"
                                 << "ca. 1999" << QVariant() << false;
        QTest::newRow("D no such day") << "D"
                                       << "31.02.2019" << QVariant() << false;
        QTest::newRow("D year 0") << "D"
                                  << "0000" << QVariant() << false;
        // P rows: a decimal comma or point, whole numbers and negative amounts become cents. A
        // third decimal is rounded, so 12.345 gives 1235 cents.
        QTest::newRow("P comma") << "P"
                                 << "12,95" << QVariant::fromValue(Money::fromCents(1295)) << true;
        QTest::newRow("P point") << "P"
                                 << "12.00" << QVariant::fromValue(Money::fromCents(1200)) << true;
        QTest::newRow("P whole") << "P"
                                 << "7" << QVariant::fromValue(Money::fromCents(700)) << true;
        QTest::newRow("P rounds a third decimal")
            << "P"
            << "12.345" << QVariant::fromValue(Money::fromCents(1235)) << true;
        QTest::newRow("P negative") << "P"
                                    << "-3.5" << QVariant::fromValue(Money::fromCents(-350)) << true;
        // For P a question mark means no price and is valid. Thousands separators, words and
        // exponent notation are refused.
        QTest::newRow("P question mark is null") << "P"
                                                 << "?" << QVariant() << true;
        QTest::newRow("P thousands") << "P"
                                     << "1.234,56" << QVariant() << false;
        QTest::newRow("P word") << "P"
                                << "gratis" << QVariant() << false;
        QTest::newRow("P exponent") << "P"
                                    << "1e3" << QVariant() << false;
        // S keeps the text as it is, apostrophe and question mark alike; N turns "?" and two
        // apostrophes into null.
        QTest::newRow("S apostrophe") << "S"
                                      << "O'Brien" << QVariant("O'Brien") << true;
        QTest::newRow("S question mark stays") << "S"
                                               << "?" << QVariant("?") << true;
        QTest::newRow("N question mark is null") << "N"
                                                 << "?" << QVariant() << true;
        QTest::newRow("N two apostrophes are null") << "N"
                                                    << "''" << QVariant() << true;
    }
    void convertImportValue()
    {
        QFETCH(QString, letter);
        QFETCH(QString, text);
        QFETCH(QVariant, expected);
        QFETCH(bool, ok);
        // The flag starts opposite to the expected result, so the call must set it either way; a
        // conversion that left the flag untouched would fail here.
        bool valid = !ok;
        const QVariant v = ImportValues::ConvertImportValue(letter.at(0), text, &valid);
        QCOMPARE(valid, ok);
        QCOMPARE(v.isNull(), expected.isNull());
        // Money values are compared by their cents, so the check does not depend on how QVariant
        // compares a user type.
        if (expected.userType() == qMetaTypeId<Money>())
            QCOMPARE(v.value<Money>().cents(), expected.value<Money>().cents());
        else if (!expected.isNull())
            QCOMPARE(v, expected);
    }

    // ------------------------------------------------------------ files

    void encoding_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<Mab2::Encoding>("encoding");
        QTest::addColumn<QString>("text");
        const QString umlauts = QStringLiteral("331 Größe für Jürgen – 5 €");
        // This row omits the en dash, which the cp1252 helper cannot encode and would abort on.
        QTest::newRow("Windows-1252") << cp1252("331 Größe für Jürgen 5 €") << Mab2::Encoding::Ansi
                                      << QStringLiteral("331 Größe für Jürgen 5 €");
        QTest::newRow("UTF-8 with BOM")
            << QByteArray("\xEF\xBB\xBF") + umlauts.toUtf8() << Mab2::Encoding::Utf8 << umlauts;
        QTest::newRow("UTF-8 without BOM") << umlauts.toUtf8() << Mab2::Encoding::Utf8 << umlauts;
        QTest::newRow("ASCII") << QByteArray("331 Momo") << Mab2::Encoding::Ansi
                               << QStringLiteral("331 Momo");
        // Bytes that are not valid UTF-8 make detection fall back to Ansi, and the bytes are then
        // decoded one character per byte in Windows-1252.
        QTest::newRow("bytes that are no UTF-8")
            << QByteArray("331 M\xFC\xC3") << Mab2::Encoding::Ansi << QStringLiteral("331 MüÃ");
        // A multi-byte sequence cut off at the end of the data is not accepted as UTF-8, so the
        // whole text is read as Ansi.
        QTest::newRow("a UTF-8 sequence cut off at the end")
            << QByteArray("331 Gr\xC3\xB6\xC3") << Mab2::Encoding::Ansi << QStringLiteral("331 GrÃ¶Ã");
        // An overlong form is refused as UTF-8 too, while the four-byte sequence in the next row
        // is accepted.
        QTest::newRow("an overlong UTF-8 form")
            << QByteArray("331 \xC0\xAF") << Mab2::Encoding::Ansi << QStringLiteral("331 À¯");
        QTest::newRow("UTF-8 beyond the first plane")
            << QByteArray("331 \xF0\x9F\x93\x9A") << Mab2::Encoding::Utf8 << QStringLiteral("331 📚");
        QTest::newRow("UTF-16 with BOM") << utf16le(umlauts) << Mab2::Encoding::Utf16LE << umlauts;
    }
    void encoding()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(Mab2::Encoding, encoding);
        QFETCH(QString, text);
        // Detection and decoding are checked separately; decode is given the expected encoding,
        // not the detected one.
        QCOMPARE(Mab2::detectEncoding(bytes), encoding);
        QCOMPARE(Mab2::decode(bytes, encoding), text);
    }

    void splitLines_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<Lines>("lines");
        // LF and CR LF split the same way, and a final line ending adds no empty line. Two empty
        // lines before the end stay, so "331 A\n\n\n" gives three lines, not four.
        QTest::newRow("LF") << "331 A\n\n331 B\n" << Lines{"331 A", "", "331 B"};
        QTest::newRow("CR LF") << "331 A\r\n\r\n331 B\r\n" << Lines{"331 A", "", "331 B"};
        QTest::newRow("last line without ending") << "331 A\n\n331 B" << Lines{"331 A", "", "331 B"};
        QTest::newRow("empty lines at the end stay") << "331 A\n\n\n" << Lines{"331 A", "", ""};
    }
    void splitLines()
    {
        QFETCH(QString, text);
        QFETCH(Lines, lines);
        QCOMPARE(Mab2::splitLines(text), lines);
    }

    // ------------------------------------------------------------ import

    void importsRecords()
    {
        Library lib;
        // The two records in one run: each is counted, nothing is logged, and both become books.
        QVERIFY(lib.run(mabFile({pippi(), momo()})));
        QCOMPARE(lib.counters.anzTitel, 2);
        QCOMPARE(lib.books(), 2);
        QVERIFY(lib.log.isEmpty());
        const QString t = QStringLiteral("Pippi Langstrumpf geht an Bord");
        QCOMPARE(lib.book(t, "SUBTITLE").toString(), QStringLiteral("Roman für Kinder"));
        QCOMPARE(lib.book(t, "SUBTITLE2").toString(), QStringLiteral("Pippi Långstrump går ombord"));
        // An ISBN-10 goes to ISBN_SHORT and leaves ISBN null; without a 553 line BARCODE stays
        // null too.
        QCOMPARE(lib.book(t, "ISBN_SHORT").toString(), QStringLiteral("3-16-148410-X"));
        QVERIFY(lib.book(t, "ISBN").isNull());
        QVERIFY(lib.book(t, "BARCODE").isNull());
        // The price 12.00 from the 540 line is stored as 1200 cents; the bare year becomes the
        // first of January of that year.
        QCOMPARE(lib.book(t, "PRICE").value<Money>().cents(), 1200);
        QCOMPARE(lib.book(t, "PUBLISHINGDATE").toDate(), QDate(1999, 1, 1));
        QCOMPARE(lib.book(t, "EDITION").toString(), QStringLiteral("3. Aufl., 157 S."));
        // Stored keywords end without a trailing separator, because no subject heading here is
        // empty.
        QCOMPARE(lib.book(t, "KEYWORDS").toString(), QStringLiteral("sMädchen, sAbenteuerSeefahrt"));
        // Without stamp options a new book has PMARK 0, no free text and unset flags.
        QCOMPARE(lib.book(t, "PMARK").toInt(), 0);
        QVERIFY(lib.book(t, "FREETEXT1").isNull());
        QCOMPARE(lib.book(t, "FREEBOOLEAN1").toInt(), 0);
        // The "last, first" author text is split into lastname and firstname; the publisher row
        // takes its name from 412 and its city from 410.
        QCOMPARE(lib.conn()
                     .scalar("select lastname || '|' || firstname from authors where id = :A",
                             {{"A", lib.book(t, "AUTHORID")}})
                     .toString(),
                 QStringLiteral("Lindgren|Astrid"));
        QCOMPARE(lib.conn()
                     .scalar("select name || '|' || city from publishers where id = :P",
                             {{"P", lib.book(t, "PUBLISHERID")}})
                     .toString(),
                 QStringLiteral("Oetinger|Hamburg"));
        // The ISBN-13 goes to ISBN, the 553 number to BARCODE, and the price is the DE one, 1600
        // cents.
        QCOMPARE(lib.book("Momo", "ISBN").toString(), QStringLiteral("978-3-522-20211-6"));
        QCOMPARE(lib.book("Momo", "BARCODE").toString(), QStringLiteral("9783522202116"));
        QCOMPARE(lib.book("Momo", "PRICE").value<Money>().cents(), 1600);
        // only the first author is stored
        QCOMPARE(lib.count("select count(*) from authors"), 2);
    }

    void field540()
    {
        Library lib;
        // The shortest record with a 540 line: a title and the shared ISBN-10 line.
        QVERIFY(lib.run(mabFile({titled("Das Buch", kIsbn10Line)})));
        QCOMPARE(lib.book("Das Buch", "ISBN_SHORT").toString(), QStringLiteral("3-16-148410-X"));
        QVERIFY(lib.book("Das Buch", "ISBN").isNull());
        QCOMPARE(lib.book("Das Buch", "PRICE").value<Money>(), Money::fromCents(1200));
    }

    void duplicateChecks_data()
    {
        QTest::addColumn<Mab2DuplicateCheck>("check");
        // The existing book "Alt" carries all three identifiers, so the twin matches by whichever
        // single identifier its line gives, while "Ganz neu" matches nothing.
        QTest::addColumn<QString>("idLine");     // the identifier line of the imported twin
        QTest::addColumn<QStringList>("titles"); // the books afterwards, in order
        QTest::addColumn<QList<int>>("counts");  // Dubletten, Markiert, Update, Ignoriert
        QTest::addColumn<QList<int>>("pmarks");  // PMARK of the books in order
        const QString isbn13 = QStringLiteral("540aISBN 978-3-16-148410-0 kart. : EUR 9.90 (DE)");
        const QString isbn10 = QStringLiteral("540aISBN 3-16-148410-X");
        const QString ean = QStringLiteral("553 4006381333931");
        QTest::newRow("none") << Mab2DuplicateCheck::None << isbn13
                              << QStringList{"Alt", "Neu gedruckt", "Ganz neu"} << QList<int>{0, 0, 0, 0}
                              << QList<int>{0, 0, 0};
        // ImportAndMark imports the twin and sets PMARK 1 on the new row only.
        QTest::newRow("import and mark")
            << Mab2DuplicateCheck::ImportAndMark << isbn13 << QStringList{"Alt", "Neu gedruckt", "Ganz neu"}
            << QList<int>{1, 1, 0, 0} << QList<int>{0, 1, 0};
        // Update writes the twin into the row of "Alt", which keeps its id and so comes first;
        // "Alt" disappears from the titles.
        QTest::newRow("update by ISBN")
            << Mab2DuplicateCheck::Update << isbn13 << QStringList{"Neu gedruckt", "Ganz neu"}
            << QList<int>{1, 0, 1, 0} << QList<int>{0, 0};
        QTest::newRow("update by ISBN-10")
            << Mab2DuplicateCheck::Update << isbn10 << QStringList{"Neu gedruckt", "Ganz neu"}
            << QList<int>{1, 0, 1, 0} << QList<int>{0, 0};
        QTest::newRow("update by EAN")
            << Mab2DuplicateCheck::Update << ean << QStringList{"Neu gedruckt", "Ganz neu"}
            << QList<int>{1, 0, 1, 0} << QList<int>{0, 0};
        // Skip counts the twin as ignored and imports only the second record.
        QTest::newRow("skip") << Mab2DuplicateCheck::Skip << isbn13 << QStringList{"Alt", "Ganz neu"}
                              << QList<int>{1, 0, 0, 1} << QList<int>{0, 0};
        QTest::newRow("skip by EAN") << Mab2DuplicateCheck::Skip << ean << QStringList{"Alt", "Ganz neu"}
                                     << QList<int>{1, 0, 0, 1} << QList<int>{0, 0};
    }
    void duplicateChecks()
    {
        QFETCH(Mab2DuplicateCheck, check);
        QFETCH(QString, idLine);
        QFETCH(QStringList, titles);
        QFETCH(QList<int>, counts);
        QFETCH(QList<int>, pmarks);
        Library lib;
        lib.addBook("Alt", "978-3-16-148410-0", "3-16-148410-X", "4006381333931");
        // The twin gets an author line, so Skip can show that no author row is made and Update can
        // show that the author is set.
        Lines twin = titled("Neu gedruckt", idLine);
        twin.prepend(QStringLiteral("100 Neumann, Nora"));
        QVERIFY(lib.run(mabFile({twin, titled("Ganz neu", "540aISBN 978-3-7891-4220-0")}), withCheck(check)));
        QCOMPARE(lib.titles(), titles);
        QCOMPARE(lib.counters.anzTitel, 2);
        QCOMPARE((QList<int>{lib.counters.anzDubletten, lib.counters.anzMarkiert, lib.counters.anzUpdate,
                             lib.counters.anzIgnoriert}),
                 counts);
        QList<int> marks;
        const ResultSet rs = lib.conn().select("select pmark from books order by id");
        for (int i = 0; i < rs.size(); ++i)
            marks << rs.value(i, 0).toInt();
        QCOMPARE(marks, pmarks);
        if (check == Mab2DuplicateCheck::Skip) {
            // A skipped record is logged as "first last; ISBN; title". The ISBN part is filled
            // only when the record itself gives an ISBN-13, so it is empty for the EAN row.
            const QString isbn =
                idLine.startsWith("540aISBN 978") ? QStringLiteral("978-3-16-148410-0") : QString();
            QCOMPARE(lib.log, QStringList{"Nora Neumann; " + isbn + "; Neu gedruckt"});
            // a skipped record makes no author
            QCOMPARE(lib.count("select count(*) from authors"), 0);
        } else {
            QVERIFY(lib.log.isEmpty());
        }
        if (check == Mab2DuplicateCheck::Update) {
            // what the record does not give stays as it was
            QCOMPARE(lib.book("Neu gedruckt", "EDITION").toString(), QStringLiteral("1. Aufl."));
            // After an update by ISBN-10 or EAN the record gives no ISBN-13, so the stored one
            // stays.
            QCOMPARE(lib.book("Neu gedruckt", "ISBN").toString(), QStringLiteral("978-3-16-148410-0"));
            QCOMPARE(lib.conn()
                         .scalar("select lastname from authors where id = :A",
                                 {{"A", lib.book("Neu gedruckt", "AUTHORID")}})
                         .toString(),
                     QStringLiteral("Neumann"));
        }
    }

    // Media codes of the library itself begin with 20: never a twin.
    void inHouseCodeNeverMatches_data()
    {
        QTest::addColumn<Mab2DuplicateCheck>("check");
        QTest::addColumn<QString>("code");
        QTest::addColumn<int>("doublets");
        QTest::addColumn<QStringList>("titles");
        const QString inHouse = QStringLiteral("2000001000015");
        const QString product = QStringLiteral("4006381333931");
        // One in-house row for each check that looks for twins; None is left out because it never
        // matches anything.
        for (const auto& [check, name] :
             {std::pair{Mab2DuplicateCheck::ImportAndMark, "mark"},
              std::pair{Mab2DuplicateCheck::Update, "update"}, std::pair{Mab2DuplicateCheck::Skip, "skip"}}) {
            QTest::addRow("%s, in-house code", name)
                << check << inHouse << 0 << QStringList{"Eigenes", "Importiert"};
        }
        // the same record with a product code is a twin: the rows above can fail
        QTest::newRow("update, product code")
            << Mab2DuplicateCheck::Update << product << 1 << QStringList{"Importiert"};
        QTest::newRow("skip, product code")
            << Mab2DuplicateCheck::Skip << product << 1 << QStringList{"Eigenes"};
    }
    void inHouseCodeNeverMatches()
    {
        QFETCH(Mab2DuplicateCheck, check);
        QFETCH(QString, code);
        QFETCH(int, doublets);
        QFETCH(QStringList, titles);
        Library lib;
        lib.addBook("Eigenes", {}, {}, code);
        // The record's 553 line carries the same code as the stored book.
        QVERIFY(lib.run(mabFile({titled("Importiert", "553 " + code)}), withCheck(check)));
        QCOMPARE(lib.counters.anzDubletten, doublets);
        // Only the Update check counts an update, and only when a twin was found.
        QCOMPARE(lib.counters.anzUpdate, check == Mab2DuplicateCheck::Update ? doublets : 0);
        QCOMPARE(lib.titles(), titles);
    }

    // A medium found by its ISBN keeps the library's own code on its label.
    void updateKeepsTheInHouseCode()
    {
        Library lib;
        // The first book has a code beginning with 20 and the second a product code; both are
        // found by their ISBN.
        lib.addBook("Eigenes", "978-3-16-148410-0", {}, QStringLiteral("2000001000015"));
        lib.addBook("Fremdes", "978-3-7891-4220-0", {}, QStringLiteral("4006381333931"));
        Lines own = titled("Eigenes neu", "540aISBN 978-3-16-148410-0");
        own << QStringLiteral("553 9783161484100");
        Lines other = titled("Fremdes neu", "540aISBN 978-3-7891-4220-0");
        other << QStringLiteral("553 9783789142200");
        QVERIFY(lib.run(mabFile({own, other}), withCheck(Mab2DuplicateCheck::Update)));
        QCOMPARE(lib.counters.anzUpdate, 2);
        // The in-house barcode survives the update, while the product code of the second book is
        // replaced by the record's 553 number.
        QCOMPARE(lib.book("Eigenes neu", "BARCODE").toString(), QStringLiteral("2000001000015"));
        QCOMPARE(lib.book("Fremdes neu", "BARCODE").toString(), QStringLiteral("9783789142200"));
    }

    void publishingDate_data()
    {
        QTest::addColumn<QString>("line");
        QTest::addColumn<QDate>("date"); // invalid: null
        QTest::addColumn<bool>("refused");
        // Date rows: a year, month/year and a year with a trailing blank are stored. An empty 425a
        // field or none at all gives null, and only text that is no date refuses the record.
        QTest::newRow("year") << "425a1999" << QDate(1999, 1, 1) << false;
        QTest::newRow("month and year") << "425a05/2001" << QDate(2001, 5, 1) << false;
        QTest::newRow("year with a trailing blank") << "425a2003 " << QDate(2003, 1, 1) << false;
        QTest::newRow("empty year") << "425a" << QDate() << false;
        QTest::newRow("no year field") << "" << QDate() << false;
        QTest::newRow("no date at all") << "425a[ca. 1999]" << QDate() << true;
    }
    void publishingDate()
    {
        QFETCH(QString, line);
        QFETCH(QDate, date);
        QFETCH(bool, refused);
        Library lib;
        Lines record = titled("Mit Jahr");
        if (!line.isEmpty()) record << line;
        QVERIFY(lib.run(mabFile({titled("Davor"), record, titled("Danach")})));
        // anzAbgelehnt counts refused records.
        QCOMPARE(lib.counters.anzAbgelehnt, refused ? 1 : 0);
        const QStringList expected =
            refused ? QStringList{"Davor", "Danach"} : QStringList{"Davor", "Mit Jahr", "Danach"};
        QCOMPARE(lib.titles(), expected);
        if (refused) {
            QCOMPARE(lib.log.size(), 1);
            QVERIFY2(lib.log[0].startsWith("Nicht importiert (Zeile 3):  ; ; Mit Jahr - "),
                     qPrintable(lib.log[0]));
            QVERIFY(lib.log[0].contains("[ca. 1999]"));
            return;
        }
        // A null date must be stored as SQL null, not as some default date.
        const QVariant stored = lib.book("Mit Jahr", "PUBLISHINGDATE");
        QCOMPARE(stored.isNull(), !date.isValid());
        if (date.isValid()) QCOMPARE(stored.toDate(), date);
    }

    // Authors and publishers are found or made once per run, across batches;
    // what the run remembers is what the database holds.
    void authorsAndPublishersOnce()
    {
        Library lib;
        // One author and one publisher exist before the run, so the import must find them rather
        // than make copies.
        lib.conn().execute("insert into authors (LASTNAME, FIRSTNAME) values ('Preußler', 'Otfried')");
        lib.conn().execute("insert into publishers (NAME, CITY) values ('Thienemann', 'Stuttgart')");
        const Lines oetingerHamburg{"410 Hamburg", "412 Oetinger"};
        QList<Lines> records;
        records << Lines{"100 Lindgren, Astrid", "331 Eins"} + oetingerHamburg
                << Lines{"100 Lindgren, Astrid", "331 Zwei"} + oetingerHamburg
                << Lines{"100 Lindgren, Astrid", "331 Drei", "412 Oetinger"}
                << Lines{"100 Preußler, Otfried", "331 Vier", "410 Stuttgart", "412 Thienemann"}
                << Lines{"100 Homer", "331 Fünf", "410 Hamburg", "412 Carlsen"} << Lines{"331 Sechs"};
        TMab2Options o;
        // With a batch size of 2 the six records run in three batches, so the author and publisher
        // cache must carry across batches.
        o.batchSize = 2;
        QVERIFY(lib.run(mabFile(records), o));
        QCOMPARE(lib.books(), 6);
        // Three authors: the existing one and two new ones. A name without a comma is stored as
        // lastname with a null firstname.
        QCOMPARE(lib.count("select count(*) from authors"), 3);
        QCOMPARE(lib.count("select count(*) from authors where lastname = 'Homer' and firstname is null"), 1);
        QCOMPARE(lib.count("select count(*) from publishers"), 3);
        // createuser -1 marks the two publishers the import made; the existing one is reused.
        QCOMPARE(lib.count("select count(*) from publishers where createuser = -1"), 2);
        QCOMPARE(lib.cachedAuthors, 3);
        // The name-only publisher key of "Drei" leads to the same row as the name with place,
        // which is why the three books share one publisherid.
        QCOMPARE(lib.cachedPublishers, 4); // "Oetinger" alone is a key of its own
        // every book points at the one row of its author and publisher
        QCOMPARE(
            lib.count("select count(distinct authorid) from books where title in ('Eins','Zwei','Drei')"), 1);
        QCOMPARE(
            lib.count("select count(distinct publisherid) from books where title in ('Eins','Zwei','Drei')"),
            1);
        QCOMPARE(lib.count("select count(*) from books b join authors a on a.id = b.authorid "
                           "where b.title = 'Vier' and a.lastname = 'Preußler'"),
                 1);
        QCOMPARE(lib.count("select count(*) from books b join publishers p on p.id = b.publisherid "
                           "where b.title = 'Vier' and p.city = 'Stuttgart'"),
                 1);
        // no author, no publisher: null, not 0
        QVERIFY(lib.book("Sechs", "AUTHORID").isNull());
        QVERIFY(lib.book("Sechs", "PUBLISHERID").isNull());
        // Only "Sechs" has neither author nor publisher; every other book has both ids set.
        QCOMPARE(lib.count("select count(*) from books where authorid is null or publisherid is null"), 1);
    }

    void stampsFreeTextsAndFlags_data()
    {
        QTest::addColumn<Mab2DuplicateCheck>("check");
        QTest::newRow("insert") << Mab2DuplicateCheck::None;
        QTest::newRow("update") << Mab2DuplicateCheck::Update;
    }
    void stampsFreeTextsAndFlags()
    {
        QFETCH(Mab2DuplicateCheck, check);
        Library lib;
        lib.addBook("Stempel", "978-3-16-148410-0", {}, {});
        TMab2Options o = withCheck(check);
        // Five free texts and eight flags; empty texts and false flags are the entries that must
        // leave an updated book alone.
        o.stamp.freeTexts = {"Spende 2024", "", "Regal 3", "", "O'Neill"};
        o.stamp.flags = {true, false, true, false, false, false, false, true};
        QVERIFY(lib.run(mabFile({titled("Stempel", "540aISBN 978-3-16-148410-0")}), o));
        // On insert this query finds the new row, the later of the two with that ISBN; on update
        // it finds the single row.
        const ResultSet rs =
            lib.conn().select("select * from books where isbn = '978-3-16-148410-0' order by id desc rows 1");
        QCOMPARE(rs.value(0, "FREETEXT1").toString(), QStringLiteral("Spende 2024"));
        QCOMPARE(rs.value(0, "FREETEXT3").toString(), QStringLiteral("Regal 3"));
        // The free text with an apostrophe is stored unchanged.
        QCOMPARE(rs.value(0, "FREETEXT5").toString(), QStringLiteral("O'Neill"));
        const bool update = check == Mab2DuplicateCheck::Update;
        QCOMPARE(lib.books(), update ? 1 : 2);
        // an empty free text and an unticked flag leave an updated book as it was
        QCOMPARE(rs.value(0, "FREETEXT2").isNull(), !update);
        if (update) QCOMPARE(rs.value(0, "FREETEXT2").toString(), QStringLiteral("alt"));
        QCOMPARE(rs.value(0, "FREEBOOLEAN2").toInt(), update ? 1 : 0);
        QList<int> flags;
        // FREEBOOLEAN2 was checked above, so the loop skips it. The flags 1 and 3 to 8 must follow
        // the stamp on both paths: 1, 1, 0, 0, 0, 0, 1.
        for (int i = 1; i <= 8; ++i)
            if (i != 2) flags << rs.value(0, QStringLiteral("FREEBOOLEAN%1").arg(i)).toInt();
        QCOMPARE(flags, (QList<int>{1, 1, 0, 0, 0, 0, 1}));
    }

    void textsStoredAsTheyAre()
    {
        Library lib;
        // The title keeps a double blank, an apostrophe and a trailing blank; none of them may be
        // trimmed or escaped in storage.
        const QString title = QStringLiteral("Die  Reise des O'Brien nach Irland ");
        QVERIFY(lib.run(mabFile({{"100 O'Brien, Flann", "331 " + title, "336 Ein Roman über 'Glück'",
                                  "410 Köln", "412 Kiepenheuer & Witsch"}})));
        QCOMPARE(lib.titles(), QStringList{title});
        QCOMPARE(lib.book(title, "SUBTITLE").toString(), QStringLiteral("Ein Roman über 'Glück'"));
        // In an SQL literal the apostrophe is written twice; the stored value holds one.
        QCOMPARE(
            lib.count("select count(*) from authors where lastname = 'O''Brien' and firstname = 'Flann'"), 1);
        QCOMPARE(lib.count(
                     "select count(*) from publishers where name = 'Kiepenheuer & Witsch' and city = 'Köln'"),
                 1);
    }

    void endOfFile_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QStringList>("titles");
        QTest::addColumn<QString>("lastIsbn");
        // A final record without an empty line after it is still imported, with its 540 line.
        QTest::newRow("no empty line after the last record")
            << QByteArray("331 Eins\n\n331 Zwei\n540aISBN 3-16-148410-X\n") << QStringList{"Eins", "Zwei"}
            << "3-16-148410-X";
        QTest::newRow("the last line without its ending")
            << QByteArray("331 Eins\r\n\r\n331 Zwei\r\n540aISBN 3-16-148410-X") << QStringList{"Eins", "Zwei"}
            << "3-16-148410-X";
        // A file cut inside the 540 line still gives both books; no ISBN is checked because only
        // part of the number remains.
        QTest::newRow("cut inside the last line")
            << QByteArray("331 Eins\n\n331 Zwei\n540aISBN 3-16") << QStringList{"Eins", "Zwei"} << "";
        // Runs of empty lines and a record holding only an unknown field make no book and are not
        // counted.
        QTest::newRow("empty records are skipped")
            << QByteArray("\n\n331 Eins\n\n\n\n001 nur eine Nummer\n\n331 Zwei\n\n\n")
            << QStringList{"Eins", "Zwei"} << "";
    }
    void endOfFile()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QStringList, titles);
        QFETCH(QString, lastIsbn);
        Library lib;
        const QString file = QDir(lib.env.tempDir()).filePath("ende.mab");
        QFile f(file);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        f.close();
        // readFile returns no value only when the file cannot be read; here it must give the
        // lines.
        const auto lines = Mab2::readFile(file);
        QVERIFY(lines.has_value());
        QVERIFY(lib.run(*lines));
        QCOMPARE(lib.titles(), titles);
        QCOMPARE(lib.counters.anzTitel, titles.size());
        if (!lastIsbn.isEmpty()) QCOMPARE(lib.book("Zwei", "ISBN_SHORT").toString(), lastIsbn);
    }

    void codePageFile()
    {
        Library lib;
        const QString text = QStringLiteral("100 Müller, Jürgen\r\n331 Größenwahn in Köln\r\n410 Köln\r\n"
                                            "412 Bücherstube Öhringer\r\n902 s|Übermut\r\n\r\n");
        const QString file = QDir(lib.env.tempDir()).filePath("ansi.mab");
        QFile f(file);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(cp1252(text));
        f.close();
        // The variable starts as Utf8, so the check below proves that readFile writes the encoding
        // it detected.
        Mab2::Encoding used = Mab2::Encoding::Utf8;
        const auto lines = Mab2::readFile(file, &used);
        QVERIFY(lines.has_value());
        QCOMPARE(used, Mab2::Encoding::Ansi);
        QVERIFY(lib.run(*lines));
        QCOMPARE(lib.titles(), QStringList{"Größenwahn in Köln"});
        QCOMPARE(lib.book("Größenwahn in Köln", "KEYWORDS").toString(), QStringLiteral("sÜbermut"));
        QCOMPARE(lib.count("select count(*) from authors where lastname = 'Müller' and firstname = 'Jürgen'"),
                 1);
        QCOMPARE(lib.count(
                     "select count(*) from publishers where name = 'Bücherstube Öhringer' and city = 'Köln'"),
                 1);
    }

    void unreadableFile()
    {
        // A path in a folder that does not exist gives an empty optional.
        QVERIFY(!Mab2::readFile(QStringLiteral("/nonexistent/folder/x.mab")).has_value());
    }

    // The database refuses one record: it is logged, whole (its new author
    // is gone again), and the records around it are written.
    void refusedRecordLogged()
    {
        Library lib;
        // A title of 600 characters, which the database refuses.
        const QString longTitle = QString(600, QLatin1Char('x'));
        // Lines: "Eins" 1–2, the long title 3–8, "Drei" 9–10, "Vier" 11–15, "Fünf" 16–19, the last
        // record from 20, which are the numbers in the three log lines.
        QList<Lines> records{
            titled("Eins"),
            {"100 Weg, Wilma", "331 " + longTitle, "410 Bonn", "412 Neuverlag", "540aISBN 978-3-16-148410-0"},
            titled("Drei"),
            {"100 Neu, Nele", "331 Vier", "410 Bonn", "412 Neuverlag"},
            {"331 Fünf", "425a1999", "540aISBN 3-16-148410-X : EUR 12.x0 (DE)"},
            // author and publisher known: one statement, refused as a whole
            {"100 Neu, Nele", "331 " + longTitle, "410 Bonn", "412 Neuverlag"}};
        QVERIFY(lib.run(mabFile(records)));
        QCOMPARE(lib.titles(), (QStringList{"Eins", "Drei", "Vier"}));
        // anzTitel counts all six records read, the three refused ones included.
        QCOMPARE(lib.counters.anzTitel, 6);
        QCOMPARE(lib.counters.anzAbgelehnt, 3);
        QCOMPARE(lib.log.size(), 3);
        QVERIFY2(lib.log[0].startsWith("Nicht importiert (Zeile 3): Wilma Weg; 978-3-16-148410-0; xxx"),
                 qPrintable(lib.log[0]));
        // The price 12.x0 fails conversion, and the log gives the reason and the text.
        QVERIFY2(
            lib.log[1].startsWith("Nicht importiert (Zeile 16):  ; ; Fünf - Preis ist keine Zahl: 12.x0"),
            qPrintable(lib.log[1]));
        QVERIFY2(lib.log[2].startsWith("Nicht importiert (Zeile 20): Nele Neu; ; xxx"),
                 qPrintable(lib.log[2]));
        // the refused record's author is gone with it; its publisher was made again by "Vier"
        QCOMPARE(lib.count("select count(*) from authors where lastname = 'Weg'"), 0);
        QCOMPARE(lib.count("select count(*) from authors"), 1);
        // The refused second record made the publisher first and took it back with its rollback;
        // "Vier" made it again, so one row remains.
        QCOMPARE(lib.count("select count(*) from publishers"), 1);
        QCOMPARE(lib.count("select count(*) from books b join authors a on a.id = b.authorid "
                           "join publishers p on p.id = b.publisherid where b.title = 'Vier' "
                           "and a.lastname = 'Neu' and p.name = 'Neuverlag'"),
                 1);
    }

    // Stopped after any line, the import has written exactly the records
    // that were complete, and committed them.
    void cancelBetweenRecords_data()
    {
        QTest::addColumn<int>("stopAfter");
        QTest::addColumn<QStringList>("titles");
        // lines: 1-3 Eins, 4 empty, 5-7 Zwei, 8 empty, 9-11 Drei, 12 empty
        QTest::newRow("inside the first record") << 2 << QStringList{};
        QTest::newRow("after the first record") << 4 << QStringList{"Eins"};
        QTest::newRow("inside the second record") << 6 << QStringList{"Eins"};
        QTest::newRow("after the second record") << 8 << QStringList{"Eins", "Zwei"};
        QTest::newRow("on the last line") << 12 << QStringList{"Eins", "Zwei", "Drei"};
    }
    void cancelBetweenRecords()
    {
        QFETCH(int, stopAfter);
        QFETCH(QStringList, titles);
        Library lib;
        QList<Lines> records;
        // Three records of three lines each, each with its own author and publisher.
        for (const char* t : {"Eins", "Zwei", "Drei"})
            records << Lines{QStringLiteral("100 Autor, %1").arg(t), QStringLiteral("331 %1").arg(t),
                             QStringLiteral("412 Verlag %1").arg(t)};
        TMab2Options o;
        o.batchSize = 2;
        int calls = 0;
        // The callback gets the number of lines done and is called once per line; returning false
        // stops the import after that line. For example, stopAfter 6 stops inside "Zwei", so only
        // "Eins" is kept.
        const bool complete = lib.run(mabFile(records), o, [&](int done) {
            ++calls;
            return done < stopAfter;
        });
        QCOMPARE(complete, stopAfter > 12);
        QCOMPARE(calls, stopAfter);
        // another attachment sees what was committed
        lib.db.reopen();
        QCOMPARE(lib.titles(), titles);
        // Authors and publishers equal the book count: nothing from a record left incomplete
        // remains.
        QCOMPARE(lib.count("select count(*) from authors"), int(titles.size()));
        QCOMPARE(lib.count("select count(*) from publishers"), int(titles.size()));
        QCOMPARE(lib.count("select count(*) from books where authorid is null or publisherid is null"), 0);
    }

    void logFolder()
    {
        TestEnvironment env;
        // The import file lies in a subfolder of the temporary folder.
        const QString import = QDir(env.tempDir()).filePath("daten/titel.mab");
        // An empty log folder means the folder of the import file; a given folder is used as it
        // is.
        QCOMPARE(Mab2::logFolder(QString(), import), QDir(env.tempDir()).filePath("daten"));
        QCOMPARE(Mab2::logFolder("/srv/protokolle", import), QStringLiteral("/srv/protokolle"));
        // saveLog writes MAB-Import.LOG as UTF-8 with '\n' after every line and returns its path;
        // it returns an empty string when the folder cannot be written.
        const QString saved = Mab2::saveLog({"Zeile eins", "Zeile zwei: Größe"}, env.tempDir());
        QCOMPARE(saved, QDir(env.tempDir()).filePath("MAB-Import.LOG"));
        QFile f(saved);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(QString::fromUtf8(f.readAll()), QStringLiteral("Zeile eins\nZeile zwei: Größe\n"));
        QVERIFY(Mab2::saveLog({"x"}, "/nonexistent/folder").isEmpty());
    }

    // ------------------------------------------------------------ the window

    void windowShowsItsControls()
    {
        // The settings give names to free texts 1 and 5 and flags 1 and 8, and the window uses
        // them as label and check box texts.
        TestDataModule t([](Connection& c) {
            c.execute("update settings set FT1NAME = 'Spender', FT5NAME = 'Standort', FB1NAME = 'Geschenk', "
                      "FB8NAME = 'Prüfen'");
        });
        TfrmImportMAB2 w(*t.dm);
        w.show();
        QCOMPARE(w.windowTitle(), QStringLiteral("MAB2 Daten importieren"));
        // Showing the window makes it the data module's active mask.
        QCOMPARE(t.dm->fActiveMask, QStringLiteral("frmImportMAB2"));
        QCOMPARE(child<QLabel>(&w, "lblFT1")->text(), QStringLiteral("Spender"));
        QCOMPARE(child<QLabel>(&w, "lblFT5")->text(), QStringLiteral("Standort"));
        QCOMPARE(child<QCheckBox>(&w, "cb1")->text(), QStringLiteral("Geschenk"));
        QCOMPARE(child<QCheckBox>(&w, "cb8")->text(), QStringLiteral("Prüfen"));
        for (const char* name : {"ft1Edit", "ft5Edit"})
            QVERIFY(child<QLineEdit>(&w, name));
        QCOMPARE(child<QRadioButton>(&w, "rgImportType3")->text(),
                 QStringLiteral("ISBN-Dubletten übergehen"));
        QVERIFY(child<QRadioButton>(&w, "rgImportType0")->isChecked());
        QCOMPARE(child<QLabel>(&w, "lblDoubletsCount")->text(), QStringLiteral("--"));
        QCOMPARE(child<QPushButton>(&w, "btnCancel")->text(), QStringLiteral("Schließen"));
        auto* import = child<QPushButton>(&w, "btnImport");
        QCOMPARE(import->text(), QStringLiteral("Importieren"));
        // Import stays disabled until a file is chosen. Any path the dialog returns enables it;
        // the file is not read at this point.
        QVERIFY(!import->isEnabled());
        t.dialogs().queueFile(QStringLiteral("/tmp/titel.mab"));
        child<QToolButton>(&w, "sfneImportFileButton")->click();
        QCOMPARE(child<QLineEdit>(&w, "sfneImportFile")->text(), QStringLiteral("/tmp/titel.mab"));
        QVERIFY(import->isEnabled());
    }

    void windowImportType_data()
    {
        QTest::addColumn<int>("index");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QString>("count");
        // Index 0 shows "--" as its count, and every other check starts at "0".
        QTest::newRow("0") << 0 << "Anzahl Dubletten:"
                           << "--";
        QTest::newRow("1") << 1 << "Anzahl markierter Doubletten"
                           << "0";
        QTest::newRow("2") << 2 << "Anzahl aktualisierter Titel"
                           << "0";
        QTest::newRow("3") << 3 << "Anzahl ignorierter Titel"
                           << "0";
    }
    void windowImportType()
    {
        QFETCH(int, index);
        QFETCH(QString, caption);
        QFETCH(QString, count);
        TestDataModule t;
        TfrmImportMAB2 w(*t.dm);
        w.show();
        // away and back, so that index 0 shows its own texts again
        child<QRadioButton>(&w, "rgImportType2")->click();
        child<QRadioButton>(&w, QStringLiteral("rgImportType%1").arg(index))->click();
        QCOMPARE(child<QLabel>(&w, "lblDoublets")->text(), caption);
        QCOMPARE(child<QLabel>(&w, "lblDoubletsCount")->text(), count);
    }

    void windowImports_data()
    {
        // An empty answer cancels the folder dialog, so the log goes to the folder of the import
        // file.
        QTest::addColumn<QString>("folderAnswer"); // "" cancels the folder dialog
        QTest::newRow("log folder chosen") << "protokolle";
        QTest::newRow("folder dialog cancelled") << "";
    }
    void windowImports()
    {
        QFETCH(QString, folderAnswer);
        TestDataModule t([](Connection& c) {
            // An existing book with the ISBN-13 of the record from momo(), so that record is a
            // twin.
            c.execute("insert into books (TITLE, ISBN) values ('Alt', '978-3-522-20211-6')");
        });
        const QString dir = t.env.tempDir();
        const QString file = QDir(dir).filePath("lieferung.mab");
        QFile f(file);
        QVERIFY(f.open(QIODevice::WriteOnly));
        // The file's lines end with CR LF.
        f.write(mabFile({pippi(), momo(), titled("Drei")}).join("\r\n").toUtf8());
        f.close();
        const QString logDir = folderAnswer.isEmpty() ? dir : QDir(dir).filePath(folderAnswer);
        QDir().mkpath(logDir);
        TfrmImportMAB2 w(*t.dm);
        w.show();
        w.sfneImportFileAfterDialog(file);
        // rgImportType3 skips ISBN twins, so the momo() record is counted as a twin and only
        // written to the log.
        child<QRadioButton>(&w, "rgImportType3")->click();
        child<QLineEdit>(&w, "ft1Edit")->setText("Lieferung März");
        child<QCheckBox>(&w, "cb2")->setChecked(true);
        // The folder dialog opens on import; an empty queued answer cancels it.
        t.dialogs().queueFile(folderAnswer.isEmpty() ? QString() : logDir);
        child<QPushButton>(&w, "btnImport")->click();
        QCOMPARE(t.messages(), QStringList{"Import durchgef hrt"});
        QVERIFY(t.dialogs().allAnswersUsed());
        // The first dialog logged is the one titled "Protokoll", which asks for the log folder.
        QCOMPARE(t.dialogs().log().at(0).text, QStringLiteral("Protokoll"));
        QCOMPARE(child<QLabel>(&w, "lblTitlesCount")->text(), QStringLiteral("3"));
        QCOMPARE(child<QLabel>(&w, "lblDoubletsCount")->text(), QStringLiteral("1"));
        QCOMPARE(child<QLabel>(&w, "lblCheckedCount")->text(), QStringLiteral("0"));
        QCOMPARE(child<QLabel>(&w, "lblUpdateCount")->text(), QStringLiteral("0"));
        // The progress bar is back at 0 after the run.
        QCOMPARE(child<QProgressBar>(&w, "progressBar")->value(), 0);
        QFile log(QDir(logDir).filePath("MAB-Import.LOG"));
        QVERIFY(log.open(QIODevice::ReadOnly));
        QCOMPARE(QString::fromUtf8(log.readAll()), QStringLiteral("Michael Ende; 978-3-522-20211-6; Momo\n"));
        // The stamp reaches both imported books: free text 1 is set, flag 2 is set and flag 1 is
        // not.
        QCOMPARE(
            t.scalar("select count(*) from books where FREETEXT1 = 'Lieferung März' and FREEBOOLEAN2 = 1 "
                     "and FREEBOOLEAN1 = 0")
                .toInt(),
            2);
        // The window stays open after a complete import.
        QVERIFY(w.isVisible());
    }

    void windowUnreadableFile()
    {
        TestDataModule t;
        TfrmImportMAB2 w(*t.dm);
        w.show();
        const QString missing = QDir(t.env.tempDir()).filePath("fehlt.mab");
        // The path points at a file that does not exist, so the import fails when it reads the
        // file.
        w.sfneImportFileAfterDialog(missing);
        child<QPushButton>(&w, "btnImport")->click();
        QCOMPARE(t.messages(), QStringList{"Die Importdatei " + missing + " kann nicht gelesen werden."});
        QVERIFY(!w.importing());
        // After the failure the window is no longer importing and Import can be clicked again.
        QVERIFY(child<QPushButton>(&w, "btnImport")->isEnabled());
        QCOMPARE(t.scalar("select count(*) from books").toInt(), 0);
    }

    // "Schließen" while the import runs: it stops between two records, keeps
    // what was complete and closes the window.
    void windowCancels()
    {
        TestDataModule t;
        const QString file = QDir(t.env.tempDir()).filePath("lang.mab");
        QList<Lines> records;
        for (int i = 0; i < 40; ++i)
            records << Lines{QStringLiteral("100 Autor, Nummer %1").arg(i),
                             QStringLiteral("331 Band %1").arg(i), QStringLiteral("412 Verlag")};
        QFile f(file);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(mabFile(records).join('\n').toUtf8());
        f.close();
        TfrmImportMAB2 w(*t.dm);
        w.show();
        w.sfneImportFileAfterDialog(file);
        auto* bar = child<QProgressBar>(&w, "progressBar");
        auto* close = child<QPushButton>(&w, "btnCancel");
        bool clicked = false;
        // The progress bar reports the lines done. At 42, inside record 11, "Schließen" is clicked
        // once, while the import still runs.
        connect(bar, &QProgressBar::valueChanged, this, [&](int v) {
            if (v == 42 && !clicked) {
                clicked = true;
                QVERIFY(w.importing());
                QVERIFY(!child<QPushButton>(&w, "btnImport")->isEnabled());
                close->click();
            }
        });
        // The click returns only after the import has stopped and the window has closed.
        child<QPushButton>(&w, "btnImport")->click();
        QVERIFY(clicked);
        QVERIFY(!w.isVisible());
        // Stopping by "Schließen" shows no message.
        QVERIFY(t.messages().isEmpty());
        // line 42 is the second line of record 11: ten whole records
        QCOMPARE(t.scalar("select count(*) from books").toInt(), 10);
        QCOMPARE(t.scalar("select count(*) from authors").toInt(), 10);
        // The title counter shows the ten records that were written.
        QCOMPARE(child<QLabel>(&w, "lblTitlesCount")->text(), QStringLiteral("10"));
        QVERIFY(!w.importing());
    }
};

QTEST_MAIN(TestMab2)
#include "tst_mab2.moc"
