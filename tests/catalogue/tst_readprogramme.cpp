// The matching against the reading programmes' title lists: the cutting of a
// list line, the values it becomes, the code page of the file, then the run
// on a fresh embedded database: the list table, the matching by number and by
// title and author, the reading age, a cancel in either stage, and the
// protocol files.
#include "catalogue/readprogramme.h"
#include "support/TestDatabase.h"
#include "tools/textfile.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

using namespace ReadProgramme;

namespace {

// Field orders of the two list formats; antolin and lepionLine below build lines in exactly these
// orders.
const QString kAntolinHeader = QStringLiteral(
    "\"Autor\";\"Titel\";\"Verlag\";\"ISBN\";\"seit\";\"Klasse\";\"gelesen\";\"ISBN13\";\"ISBN13_DELIM\"");
const QString kLepionHeader = QStringLiteral("\"Vorname\";\"Nachname\";\"Titel\";\"Kategorie\";\"ISBN\";"
                                             "\"Thema\";\"Alter\";\"gelesen\";\"Wert\";\"seit\"");

// Wraps each field in double quotes, separated by semicolons: {a, b} becomes "a";"b".
QString quoted(const QStringList& fields)
{
    return u'"' + fields.join(QStringLiteral("\";\"")) + u'"';
}

// An Antolin line: author, title, ISBN-10, class, read count, ISBN-13, ISBN-13 with separators.
QString antolin(const QString& author, const QString& title, const QString& isbn, const QString& cls = "3-4",
                const QString& readCount = "12", const QString& isbn13 = {}, const QString& delim = {})
{
    // Publisher and since date are fixed. kMatched expects that since date back in ISO form and
    // the default read count 12.
    return quoted({author, title, QStringLiteral("Verlag"), isbn, QStringLiteral("20.03.2015"), cls,
                   readCount, isbn13, delim});
}

// Category, theme, read count 7 and value 2 are fixed; the 7 reappears as ANTOLIN_NUMREAD in the
// lepion test.
QString lepionLine(const QString& first, const QString& last, const QString& title, const QString& isbn,
                   const QString& age = "10", const QString& since = "2015-03-20")
{
    return quoted({first, last, title, QStringLiteral("Roman"), isbn, QStringLiteral("Abenteuer"), age,
                   QStringLiteral("7"), QStringLiteral("2"), since});
}

// Field order matches the brace-initialised media in the tests: title, short ISBN, ISBN, barcode,
// author's last and first name.
struct Medium
{
    QString title, isbnShort, isbn, barcode, last, first;
};

// A fresh database with media; the run works on it.
struct Library
{
    // A new database and a new temporary folder per Library, so no test sees another's media, list
    // tables or protocol files.
    TestDatabase db;
    QTemporaryDir folder;

    Connection& conn() { return db.conn(); }
    // Inserts an author only when a name is given; otherwise AUTHORID stays null. Every medium
    // starts with the reading age 'eigen', which the marks expect when the list's age is not
    // taken.
    qint64 addMedium(const Medium& m)
    {
        QVariant author;
        if (!m.last.isEmpty() || !m.first.isEmpty())
            author = conn().scalar(QStringLiteral("insert into AUTHORS (LASTNAME, FIRSTNAME) values (:L, :F) "
                                                  "returning ID"),
                                   {{"L", m.last}, {"F", m.first}});
        // Empty text is stored as null, so a medium without a number has null in that column
        // rather than an empty string.
        auto orNull = [](const QString& s) { return s.isEmpty() ? QVariant() : QVariant(s); };
        return conn()
            .scalar(
                QStringLiteral("insert into BOOKS (TITLE, ISBN_SHORT, ISBN, BARCODE, AUTHORID, READERSAGE) "
                               "values (:T, :S, :I, :B, :A, 'eigen') returning ID"),
                {{"T", orNull(m.title)},
                 {"S", orNull(m.isbnShort)},
                 {"I", orNull(m.isbn)},
                 {"B", orNull(m.barcode)},
                 {"A", author}})
            .toLongLong();
    }
    // ANTOLIN, ANTOLIN_ID, ANTOLIN_NUMREAD, ANTOLIN_SINCE, READERSAGE of a medium, as text.
    QString mark(qint64 id)
    {
        // Reads the five list columns of one medium and joins them with '|', writing null as
        // "null". An unmarked medium reads "0|0|0|null|eigen".
        const ResultSet r = conn().select(
            QStringLiteral(
                "select ANTOLIN, ANTOLIN_ID, ANTOLIN_NUMREAD, ANTOLIN_SINCE, READERSAGE from BOOKS "
                "where ID = :ID"),
            {{"ID", id}});
        QStringList parts;
        for (int c = 0; c < 5; ++c)
            parts << (r.value(0, c).isNull() ? QStringLiteral("null") : r.value(0, c).toString());
        return parts.join(u'|');
    }
    // Each run writes its protocol files into the Library's temporary folder.
    std::unique_ptr<TReadProgrammeRun> run(Kind kind)
    {
        auto r = std::make_unique<TReadProgrammeRun>(conn(), kind);
        r->folder = folder.path();
        return r;
    }
    QByteArray file(const QString& name)
    {
        QFile f(QDir(folder.path()).filePath(name));
        // A missing or unreadable file yields an empty array, so contains() checks simply fail.
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
};

// Fields: list flag 1, list row id, read count 12 and ISO since date from the antolin defaults,
// then the reading age.
const QString kMatched = QStringLiteral("1|%1|12|2015-03-20|%2");

} // namespace

class TestReadProgramme : public QObject
{
    Q_OBJECT
private slots:
    void cutField_data()
    {
        QTest::addColumn<QString>("line");
        QTest::addColumn<int>("k");
        QTest::addColumn<QString>("field");
        // Fields are counted from 0; the line has three, so k = 5 lies beyond the separators.
        const QString line = QStringLiteral("\"Muster, Max\";\"Titel\";\"Verlag\"");
        QTest::newRow("first") << line << 0 << "Muster, Max";
        QTest::newRow("middle") << line << 1 << "Titel";
        QTest::newRow("last loses its closing quote") << line << 2 << "Verlag";
        QTest::newRow("beyond the separators") << line << 5 << "";
        QTest::newRow("empty line") << QString() << 0 << "";
        QTest::newRow("empty line, later field") << QString() << 3 << "";
        // An apostrophe becomes ´ in the cut field; inner double quotes become ´ as well.
        QTest::newRow("apostrophe") << QStringLiteral("\"Peter's Reise\";\"x\"") << 0 << "Peter´s Reise";
        QTest::newRow("inner quote") << QStringLiteral("\"Der \"Fall\" X\";\"x\"") << 0 << "Der ´Fall´ X";
        QTest::newRow("blanks trimmed") << QStringLiteral("\"a\";\"  b  \";\"c\"") << 1 << "b";
        // With a blank before the first quote, that quote is not taken as a delimiter and shows up
        // as ´.
        QTest::newRow("blank before the quote keeps it") << QStringLiteral(" \"a\";\"b\"") << 0 << "´a";
        QTest::newRow("semicolon inside a field") << QStringLiteral("\"a;b\";\"c\"") << 0 << "a;b";
        QTest::newRow("empty field") << QStringLiteral("\"a\";\"\";\"c\"") << 1 << "";
    }
    void cutField()
    {
        QFETCH(QString, line);
        QFETCH(int, k);
        QFETCH(QString, field);
        QCOMPARE(ReadProgramme::cutField(line, k), field);
    }

    void values_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("input");
        QTest::addColumn<QString>("output");
        // classOf drops words in front of the grade: "ab Klasse 3" gives "3". Text that already
        // starts with a digit is kept whole, and text without a digit gives "".
        QTest::newRow("class: words before the grade") << "class"
                                                       << "ab Klasse 3"
                                                       << "3";
        QTest::newRow("class: grade first stays") << "class"
                                                  << "3. Klasse"
                                                  << "3. Klasse";
        QTest::newRow("class: range") << "class"
                                      << "3-4"
                                      << "3-4";
        QTest::newRow("class: empty") << "class"
                                      << ""
                                      << "";
        QTest::newRow("class: words only") << "class"
                                           << "Kindergarten"
                                           << "";
        // systemDate reads day.month.year, also with one-digit day and month and a two-digit year.
        // An impossible day gives no value.
        QTest::newRow("date") << "date"
                              << "20.03.2015"
                              << "2015-03-20";
        QTest::newRow("date, short forms") << "date"
                                           << "1.3.15"
                                           << "2015-03-01";
        QTest::newRow("date: no day 31") << "date"
                                         << "31.04.2015"
                                         << "invalid";
        QTest::newRow("date: empty") << "date"
                                     << ""
                                     << "invalid";
        // lepionSince reads ISO dates. The all-zero date yields a value holding an invalid date
        // ("none"), while empty text yields no value at all ("invalid").
        QTest::newRow("lepion since") << "since"
                                      << "2015-03-20"
                                      << "2015-03-20";
        QTest::newRow("lepion since zero") << "since"
                                           << "0000-00-00"
                                           << "none";
        QTest::newRow("lepion since empty") << "since"
                                            << ""
                                            << "invalid";
        // remainingTime's result is shown as minutes and two-digit seconds: 187 s is 3 minutes 7
        // seconds, "3:07".
        QTest::newRow("remaining 187 s") << "remaining"
                                         << "187"
                                         << "3:07";
        QTest::newRow("remaining none") << "remaining"
                                        << "0"
                                        << "0:00";
    }
    void values()
    {
        QFETCH(QString, kind);
        QFETCH(QString, input);
        QFETCH(QString, output);
        // Three outcomes: no value gives "invalid", a value holding an invalid date gives "none",
        // anything else its ISO text.
        auto dateText = [](const std::optional<QDate>& d) {
            return !d             ? QStringLiteral("invalid")
                   : d->isValid() ? d->toString(Qt::ISODate)
                                  : QStringLiteral("none");
        };
        if (kind == "class") QCOMPARE(classOf(input), output);
        if (kind == "date") QCOMPARE(dateText(systemDate(input)), output);
        if (kind == "since") QCOMPARE(dateText(lepionSince(input)), output);
        // 10 of 100 rows in 5.2 s: 90 more take 46.8 s; then 187 s as one figure
        if (kind == "remaining" && input == "187") QCOMPARE(remainingTime(1000, 1, 188), output);
        // With nothing done yet the estimate is "0:00".
        if (kind == "remaining" && input == "0") QCOMPARE(remainingTime(5000, 0, 100), output);
    }

    void antolinLineValues()
    {
        const ListLine l = prepareLine(Kind::Antolin, QStringLiteral("\"Muster, Max\";\"Titel\";\"Verlag\";"
                                                                     "\"3-12-345678\";\"20.03.2015\";\"3-4\";"
                                                                     "\"12\";\"9783123456789\";"
                                                                     "\"978-3-12-345678-9\""));
        QCOMPARE(int(l.state), int(ListLine::State::Ready));
        // ISBN is the first ten characters of the number field: the 11-character "3-12-345678"
        // becomes "3-12-34567", while ISBN_DELIM keeps it whole.
        QCOMPARE(l.params.value("ISBN").toString(), "3-12-34567");
        QCOMPARE(l.params.value("ISBN_DELIM").toString(), "3-12-345678");
        QCOMPARE(l.params.value("ISBN13").toString(), "9783123456789");
        QCOMPARE(l.params.value("ISBN13_DELIM").toString(), "978-3-12-345678-9");
        QCOMPARE(l.params.value("CLASS").toString(), "3-4");
        QCOMPARE(l.params.value("READCOUNT").toInt(), 12);
        QCOMPARE(l.params.value("SINCE").toDate(), QDate(2015, 3, 20));
        // The author field is kept as one text, comma included.
        QCOMPARE(l.params.value("AUTHOR").toString(), "Muster, Max");
        // no number to match by: not stored, no protocol
        QCOMPARE(int(prepareLine(Kind::Antolin, antolin("A, B", "T", "")).state),
                 int(ListLine::State::Skipped));
        QCOMPARE(int(prepareLine(Kind::Antolin, QString()).state), int(ListLine::State::Skipped));
        // A read count that is not a number makes the line faulty, and the error text names the
        // bad value.
        const ListLine bad = prepareLine(Kind::Antolin, antolin("A, B", "T", "3-1", "3", "zwölf"));
        QCOMPARE(int(bad.state), int(ListLine::State::Faulty));
        QVERIFY(bad.error.contains("zwölf"));
        // Lepion: the ISBN decides; an empty since is faulty, a zero since no date
        QCOMPARE(int(prepareLine(Kind::Lepion, lepionLine("M", "X", "T", "")).state),
                 int(ListLine::State::Skipped));
        QCOMPARE(int(prepareLine(Kind::Lepion, lepionLine("M", "X", "T", "1", "10", "")).state),
                 int(ListLine::State::Faulty));
        // An all-zero since date leaves SINCE null instead of making the line faulty.
        QVERIFY(prepareLine(Kind::Lepion, lepionLine("M", "X", "T", "1", "10", "0000-00-00"))
                    .params.value("SINCE")
                    .isNull());
    }

    void checkpoints()
    {
        QList<int> antolinPoints, lepionPoints;
        for (int i = 1; i < 320; ++i) {
            if (isCheckpoint(Kind::Antolin, i, 320)) antolinPoints << i;
            if (isCheckpoint(Kind::Lepion, i, 320)) lepionPoints << i;
        }
        // For 320 rows, Antolin checks at every 10th row up to 100, then every 100th, and at each
        // of the last nine rows (311 to 319).
        QCOMPARE(antolinPoints, (QList<int>{10,  20,  30,  40,  50,  60,  70,  80,  90,  100, 200,
                                            300, 311, 312, 313, 314, 315, 316, 317, 318, 319}));
        // Lepion keeps the hundreds and the last nine rows but not the tens below 100.
        QCOMPARE(lepionPoints, (QList<int>{100, 200, 300, 311, 312, 313, 314, 315, 316, 317, 318, 319}));
    }

    // The file's code page: the same list in UTF-8 with a byte-order mark,
    // UTF-8 without and Windows-1252 reads as the same lines.
    void encoding_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        const QString text =
            kAntolinHeader + "\r\n" + antolin("Müller, Jürgen", "Die Schöne Straße", "3-1") + "\r\n";
        // The byte-order mark precedes the UTF-8 bytes; the third row converts the same text to
        // Windows-1252 with TextFile::toAnsi.
        QTest::newRow("UTF-8 with BOM") << QByteArray("\xEF\xBB\xBF") + text.toUtf8();
        QTest::newRow("UTF-8") << text.toUtf8();
        QTest::newRow("Windows-1252") << TextFile::toAnsi(text);
    }
    void encoding()
    {
        QFETCH(QByteArray, bytes);
        QTemporaryDir dir;
        const QString path = dir.filePath("liste.csv");
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        f.close();
        // Whatever the code page, the result is the header line and one data line with the umlauts
        // and ß intact.
        const std::optional<QStringList> lines = readListFile(path);
        QVERIFY(lines);
        QCOMPARE(lines->size(), 2);
        QCOMPARE(ReadProgramme::cutField(lines->at(1), 0), "Müller, Jürgen");
        QCOMPARE(ReadProgramme::cutField(lines->at(1), 1), "Die Schöne Straße");
        // A missing file gives no value rather than an empty list.
        QVERIFY(!readListFile(dir.filePath("fehlt.csv")));
    }

    // The list table: ids from 1 in the order of the file, the faulty lines
    // in the error log (and its file) with their fields, the rest stored.
    void importList()
    {
        Library lib;
        auto run = lib.run(Kind::Antolin);
        const QString tooLong(600, u'x');
        const QStringList lines{
            kAntolinHeader,
            antolin("Muster, Max", "Erstes Buch", "3-12-345678"),
            antolin("Muster, Max", "Ohne Nummer", ""),
            antolin("Muster, Max", "Zählt nicht", "3-22", "3", "oft"),
            antolin("Muster, Max", tooLong, "3-33"),
            antolin("Muster, Max", "Zweites Buch", "", "ab Klasse 2", "5", "9783000000002")};
        QVERIFY(run->importList(lines));
        QCOMPARE(run->storedLines(), 2);
        const ResultSet rows =
            lib.conn().select("select ID, TITLE, CLASS, NEW_IN_STOCK from ANTOLIN order by ID");
        QCOMPARE(rows.size(), 2);
        QCOMPARE(rows.value(0, 0).toInt(), 1);
        QCOMPARE(rows.value(1, 0).toInt(), 2);
        QCOMPARE(rows.value(1, 1).toString(), "Zweites Buch");
        // The class "ab Klasse 2" is stored as "2" after classOf.
        QCOMPARE(rows.value(1, 2).toString(), "2");
        // NEW_IN_STOCK stays null until a matching run flags the row.
        QVERIFY(rows.value(0, 3).isNull());
        // The generator stands at the last list id, here 2.
        QCOMPARE(lib.conn().generatorValue("ANTOLIN_GEN"), 2);
        const QStringList& errors = run->protocol().errors;
        QCOMPARE(errors.mid(0, 3),
                 (QStringList{"--------------", "Fehlerprotokoll Import Antolin", "--------------"}));
        // Each faulty line gets a dashed separator, its number, the raw line, an error text naming
        // the bad value and then one indented "Name: value" line per field.
        const int at =
            int(errors.indexOf("Fehlerhafte /defekte Zeile in der Datei ANTOLINGESAMT.CSV in Zeile 4:"));
        QVERIFY(at > 0);
        QCOMPARE(errors.at(at - 1), "-------------------");
        QCOMPARE(errors.at(at + 1), lines[3]);
        QVERIFY(errors.at(at + 2).contains("oft"));
        QCOMPARE(
            errors.mid(at + 3, 8),
            (QStringList{"  Autor: Muster, Max", "  Titel: Zählt nicht", "  Verlag: Verlag", "  Klasse: 3",
                         "  ISBN: 3-22", "  ISBN_DELIM: 3-22", "  ISBN13: ", "  ISBN13_DELIM: "}));
        // the database refused the long title: that line is faulty too
        QVERIFY(errors.contains("Fehlerhafte /defekte Zeile in der Datei ANTOLINGESAMT.CSV in Zeile 5:"));
        // The error log is also written to ImportAntolin.txt with CR LF line ends.
        QVERIFY(lib.file("ImportAntolin.txt").contains("Zeile 4:\r\n"));
        // a second list replaces the first and counts from 1 again
        QVERIFY(run->importList({kAntolinHeader, antolin("B, A", "Neu", "3-9")}));
        QCOMPARE(lib.conn().scalar("select list(ID || TITLE) from ANTOLIN").toString(), "1Neu");
    }

    // One medium against a list; found by number, by title and author, or not.
    void matching_data()
    {
        // One medium per row; the list is imported and matched in the test below.
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("isbnShort");
        QTest::addColumn<QString>("isbn");
        QTest::addColumn<QString>("barcode");
        QTest::addColumn<QString>("last");
        QTest::addColumn<QString>("first");
        QTest::addColumn<int>("listId"); // 0: not found
        QTest::addColumn<QString>("how");
        // list: 1 ISBN-10 3-12-345678 (+ 13 forms), 2 only ISBN-13 9783000000002, 3 title with umlauts,
        // 4 title with apostrophe, 5 author without first name
        QTest::newRow("short ISBN") << "x"
                                    << "3-12-34567"
                                    << ""
                                    << ""
                                    << ""
                                    << "" << 1 << "ISBN/EAN";
        // The medium's short ISBN is cut to ten characters before comparing, so the 11-character
        // form still finds row 1.
        QTest::newRow("short ISBN longer than 10") << "x"
                                                   << "3-12-345678"
                                                   << ""
                                                   << ""
                                                   << ""
                                                   << "" << 1 << "ISBN/EAN";
        // Hyphens are ignored: the hyphenated ISBN-13 finds row 2, whose list entry holds only the
        // plain digits.
        QTest::newRow("ISBN-13 with hyphens") << "x"
                                              << ""
                                              << "978-3-00-000000-2"
                                              << ""
                                              << ""
                                              << "" << 2 << "ISBN/EAN";
        QTest::newRow("ISBN-13 as stored on the list") << "x"
                                                       << ""
                                                       << "978-3-12-345678-9"
                                                       << ""
                                                       << ""
                                                       << "" << 1 << "ISBN/EAN";
        QTest::newRow("EAN in the barcode") << "x"
                                            << ""
                                            << ""
                                            << "9783000000002"
                                            << ""
                                            << "" << 2 << "ISBN/EAN";
        // A barcode that is no EAN of a listed book finds nothing.
        QTest::newRow("own barcode only") << "x"
                                          << ""
                                          << ""
                                          << "2000001000015"
                                          << ""
                                          << "" << 0 << "";
        QTest::newRow("title and author with umlauts") << "Die Schöne & das Biest!"
                                                       << ""
                                                       << ""
                                                       << ""
                                                       << "Müller"
                                                       << "Jürgen" << 3 << "Titel+Autor";
        // The title comparison is case-sensitive, and the author's last and first name must both
        // match, as the next row shows too.
        QTest::newRow("title differs in case") << "die schöne & das biest!"
                                               << ""
                                               << ""
                                               << ""
                                               << "Müller"
                                               << "Jürgen" << 0 << "";
        QTest::newRow("same title, other author") << "Die Schöne & das Biest!"
                                                  << ""
                                                  << ""
                                                  << ""
                                                  << "Müller"
                                                  << "Jörg" << 0 << "";
        // The list stores this title with ´ in place of the apostrophe (see cutField), so the
        // medium's title does not equal it and only a number could match.
        QTest::newRow("apostrophe: only by number") << "Peter's Reise"
                                                    << ""
                                                    << ""
                                                    << ""
                                                    << "Pan"
                                                    << "Peter" << 0 << "";
        // The list author "Einzel," has an empty first name after the comma and matches a medium
        // whose author has no first name.
        QTest::newRow("author without first name") << "Ohne Vorname"
                                                   << ""
                                                   << ""
                                                   << ""
                                                   << "Einzel"
                                                   << "" << 5 << "Titel+Autor";
        QTest::newRow("nothing") << "Unbekannt"
                                 << "1-11"
                                 << "978-1"
                                 << "123"
                                 << "Nie"
                                 << "Mand" << 0 << "";
    }
    // useReadersAge is not set here, so a matched medium keeps its own reading age 'eigen'.
    void matching()
    {
        QFETCH(QString, title);
        QFETCH(QString, isbnShort);
        QFETCH(QString, isbn);
        QFETCH(QString, barcode);
        QFETCH(QString, last);
        QFETCH(QString, first);
        QFETCH(int, listId);
        QFETCH(QString, how);
        Library lib;
        const qint64 id = lib.addMedium({title, isbnShort, isbn, barcode, last, first});
        auto run = lib.run(Kind::Antolin);
        QVERIFY(run->importList(
            {kAntolinHeader,
             antolin("A, B", "x", "3-12-345678", "3-4", "12", "9783123456789", "978-3-12-345678-9"),
             antolin("A, B", "x", "", "3-4", "12", "9783000000002"),
             antolin("Müller, Jürgen", "Die Schöne & das Biest!", "", "3-4", "12", "97830001"),
             antolin("Pan, Peter", "Peter's Reise", "", "3-4", "12", "97830002"),
             antolin("Einzel,", "Ohne Vorname", "", "3-4", "12", "97830003")}));
        QVERIFY(run->matchStock());
        if (listId == 0) {
            // An unmatched medium has its list columns cleared and one line in the not-found list.
            QCOMPARE(lib.mark(id), "0|0|0|null|eigen");
            QCOMPARE(run->protocol().notFound.size(), 1);
            QVERIFY(run->protocol().notFound.first().startsWith("Nicht gefunden --> ISBN:"));
            return;
        }
        QCOMPARE(lib.mark(id), kMatched.arg(listId).arg("eigen"));
        // The added list holds three heading lines plus the one found medium, whose line ends with
        // the way it was found.
        QCOMPARE(run->protocol().added.size(), 4);
        QVERIFY(run->protocol().added.last().endsWith("--> " + how + " GEFUNDEN"));
        QVERIFY(run->protocol().notFound.isEmpty());
    }

    // A run clears what the list no longer has, refreshes what it still has,
    // flags the list rows now in stock and, on request, takes the reading age.
    void marksAndReadingAge_data()
    {
        QTest::addColumn<bool>("useAge");
        QTest::newRow("own reading age kept") << false;
        QTest::newRow("list's class as reading age") << true;
    }
    void marksAndReadingAge()
    {
        QFETCH(bool, useAge);
        Library lib;
        const qint64 stays = lib.addMedium({"Bleibt", "3-1", "", "", "", ""});
        const qint64 gone = lib.addMedium({"Fällt weg", "3-2", "", "", "", ""});
        // Both media start marked as on the list with old values, so the run has something to
        // clear and to refresh.
        lib.conn().execute("update BOOKS set ANTOLIN = 1, ANTOLIN_ID = 7, ANTOLIN_NUMREAD = 99, "
                           "ANTOLIN_SINCE = '2001-01-01'");
        auto run = lib.run(Kind::Antolin);
        run->useReadersAge = useAge;
        QCOMPARE(run->countMarked(), 2);
        // Only "Bleibt" is on the new list; its class "ab Klasse 4" becomes reading age "4" when
        // useReadersAge is set.
        QVERIFY(run->importList({kAntolinHeader, antolin("A, B", "Bleibt", "3-1", "ab Klasse 4")}));
        QVERIFY(run->matchStock());
        QCOMPARE(lib.mark(stays), kMatched.arg(1).arg(useAge ? "4" : "eigen"));
        // "Fällt weg" is no longer listed, so its marks are cleared.
        QCOMPARE(lib.mark(gone), "0|0|0|null|eigen");
        QCOMPARE(run->countMarked(), 1);
        // The list row now in stock is flagged with NEW_IN_STOCK = 1.
        QCOMPARE(lib.conn().scalar("select NEW_IN_STOCK from ANTOLIN where ID = 1").toInt(), 1);
        // Antolin counts every found medium as new
        QCOMPARE(run->protocol().updated.size(), 3);
    }

    // Lepion: the ISBN's first ten characters or title and both names; media
    // without ISBN are not looked up; a medium matched before is "Aktualisiert".
    void lepion()
    {
        Library lib;
        // The ISBN "3123456789-X" is compared by its first ten characters, which equal list row
        // 1's number.
        const qint64 byIsbn = lib.addMedium({"Irgendwas", "", "3123456789-X", "", "", ""});
        // The ISBN "999" matches no list row, so this medium is found by title plus first and last
        // name as row 2. That row's all-zero since date leaves ANTOLIN_SINCE null, and its age 8
        // becomes the reading age.
        const qint64 byTitle = lib.addMedium({"Großer Bär", "", "999", "", "Bär", "Björn"});
        // Same title and author but no ISBN: it is not looked up, so its old marks are cleared.
        const qint64 noIsbn = lib.addMedium({"Großer Bär", "", "", "", "Bär", "Björn"});
        // Marked before the run; matched again by ISBN, it is listed under updated
        // ("Aktualisiert").
        const qint64 before = lib.addMedium({"Vorher", "", "3000000001", "", "", ""});
        lib.conn().execute(
            "update BOOKS set ANTOLIN = 1, ANTOLIN_ID = 5, ANTOLIN_NUMREAD = 1 where ID in (:A, :B)",
            {{"A", noIsbn}, {"B", before}});
        auto run = lib.run(Kind::Lepion);
        run->useReadersAge = true;
        QVERIFY(run->importList({kLepionHeader, lepionLine("Max", "Muster", "Eins", "3123456789"),
                                 lepionLine("Björn", "Bär", "Großer Bär", "4000", "8", "0000-00-00"),
                                 lepionLine("Vera", "Vorher", "Vorher", "3000000001", "12")}));
        QVERIFY(run->matchStock());
        QCOMPARE(lib.mark(byIsbn), "1|1|7|2015-03-20|10");
        QCOMPARE(lib.mark(byTitle), "1|2|7|null|8");
        QCOMPARE(lib.mark(noIsbn), "0|0|0|null|eigen");
        QCOMPARE(lib.mark(before), "1|3|7|2015-03-20|12");
        const Protocol& p = run->protocol();
        // Both counts include the three heading lines of their block.
        QCOMPARE(p.added.size(), 3 + 3);
        QCOMPARE(p.updated.size(), 3 + 1);
        QCOMPARE(p.updated.last(),
                 "Suche nach ISBN:3000000001 -- Titel:Vorher -- Autor:,   --> ISBN/EAN GEFUNDEN");
        QVERIFY(p.added.contains(
            "Suche nach ISBN:999 -- Titel:Großer Bär -- Autor:Bär,Björn   --> Titel+Autor GEFUNDEN"));
        QVERIFY(p.notFound.isEmpty());
        // the medium matched before keeps its list row unflagged
        QCOMPARE(lib.conn().scalar("select list(ID) from LEPION where NEW_IN_STOCK = 1").toString(), "1");
        // The matched medium's UPDATEDATE is the database's current date.
        QCOMPARE(lib.conn().scalar("select UPDATEDATE from BOOKS where ID = :ID", {{"ID", byIsbn}}).toDate(),
                 lib.conn().scalar("select CURRENT_DATE from RDB$DATABASE").toDate());
    }

    // "beenden" in the middle of the matching: the open batch is rolled back,
    // every medium has either this run's mark or the one it had.
    void cancelWhileMatching()
    {
        Library lib;
        QList<qint64> ids;
        // 23 media, each with its own title and short ISBN "3-i".
        for (int i = 0; i < 23; ++i)
            ids << lib.addMedium(
                {QStringLiteral("Titel %1").arg(i), QStringLiteral("3-%1").arg(i), "", "", "", ""});
        lib.conn().execute("update BOOKS set ANTOLIN = 1, ANTOLIN_ID = 77, ANTOLIN_NUMREAD = 99, "
                           "ANTOLIN_SINCE = '2001-01-01'");
        QStringList lines{kAntolinHeader};
        // Only even i is listed, so medium i = 4 becomes list row 4 / 2 + 1 = 3, and odd media are
        // dropped from the list.
        for (int i = 0; i < 23; i += 2) // every other medium stays on the list
            lines << antolin("A, B", QStringLiteral("Titel %1").arg(i), QStringLiteral("3-%1").arg(i));
        auto run = lib.run(Kind::Antolin);
        run->batchSize = 5;
        QVERIFY(run->importList(lines));
        int asked = 0;
        // The cancel question answers yes from its 13th call on.
        run->cancelled = [&asked] { return ++asked > 12; };
        QVERIFY(!run->matchStock());
        const QString old = QStringLiteral("1|77|99|2001-01-01|eigen");
        for (int i = 0; i < ids.size(); ++i) {
            const QString now = lib.mark(ids[i]);
            // The first ten media, two batches of five, were committed: even ones matched, odd
            // ones cleared. From medium 10 on the open batch was rolled back, so they keep their
            // old marks.
            if (i < 10)
                QCOMPARE(now,
                         i % 2 ? QStringLiteral("0|0|0|null|eigen") : kMatched.arg(i / 2 + 1).arg("eigen"));
            else
                QCOMPARE(now, old);
        }
        // the protocol holds the media written, nothing of the rolled-back batch
        QCOMPARE(run->protocol().added.size(), 3 + 5);
        // The five odd media of those batches; this list has no heading lines here.
        QCOMPARE(run->protocol().notFound.size(), 5);
    }

    // "beenden" while the list is read: the table keeps the list it had, no medium changes.
    void cancelWhileImporting()
    {
        Library lib;
        const qint64 id = lib.addMedium({"Alt", "3-5", "", "", "", ""});
        auto run = lib.run(Kind::Antolin);
        // A first full run fills the list table with "Alt" and marks the medium, giving a state
        // the cancelled run must leave as it was.
        QVERIFY(run->importList({kAntolinHeader, antolin("A, B", "Alt", "3-5")}));
        QVERIFY(run->matchStock());
        const QString before = lib.mark(id);
        QStringList lines{kAntolinHeader};
        for (int i = 0; i < 300; ++i)
            lines << antolin("A, B", QStringLiteral("Neu %1").arg(i), QStringLiteral("4-%1").arg(i));
        auto second = lib.run(Kind::Antolin);
        int asked = 0;
        // Cancelling during the 300-line import makes importList fail, the table keep "Alt", the
        // medium's marks stay and no stored lines be counted.
        second->cancelled = [&asked] { return ++asked > 150; };
        QVERIFY(!second->importList(lines));
        QCOMPARE(lib.conn().scalar("select list(TITLE) from ANTOLIN").toString(), "Alt");
        QCOMPARE(lib.mark(id), before);
        QCOMPARE(second->storedLines(), 0);
    }

    // The protocol file: updated list, new list, not found, error log, each
    // block followed by an empty line; Windows-1252 with CR LF.
    void protocolFile()
    {
        Library lib;
        lib.addMedium({"Gefunden", "3-1", "", "", "Müller", "Jürgen"});
        // A medium with no number, title or author data beyond its title is reported as not found.
        lib.addMedium({"Fehlt", "", "", "", "", ""});
        auto run = lib.run(Kind::Antolin);
        QVERIFY(run->importList(
            {kAntolinHeader, antolin("A, B", "x", "3-1"), antolin("A, B", "x", "3-2", "3", "")}));
        QVERIFY(run->matchStock());
        const QString path = run->saveProtocol();
        QCOMPARE(QFileInfo(path).fileName(), "Protokoll.txt");
        const QByteArray bytes = lib.file("Protokoll.txt");
        // Empty fields are written as "*" in the search lines, an empty author as ", ". A block
        // without entries, like "Aktualisiert" here, has only its heading.
        const QStringList expected{"--------------",
                                   "Aktualisiert",
                                   "--------------",
                                   "--------------",
                                   "Neu aufgenommen",
                                   "--------------",
                                   "Suche nach ISBN10/13:3-1/* -- EAN:* -- Titel:Gefunden -- Autor:Müller, "
                                   "Jürgen   --> ISBN/EAN GEFUNDEN",
                                   "",
                                   "Nicht gefunden --> ISBN:* -- EAN:* -- Titel:Fehlt -- Autor:, ",
                                   "",
                                   "--------------",
                                   "Fehlerprotokoll Import Antolin",
                                   "--------------",
                                   "-------------------",
                                   "Fehlerhafte /defekte Zeile in der Datei ANTOLINGESAMT.CSV in Zeile 3:"};
        QVERIFY(bytes.startsWith(TextFile::toAnsi(expected.join("\r\n"))));
        // The error log of the matching is written even when it has no entries.
        QVERIFY(bytes.contains(
            TextFile::toAnsi("--------------\r\nFehlerprotokoll Datenabgleich\r\n--------------\r\n\r\n")));
        QVERIFY(bytes.endsWith("\r\n\r\n"));
        // The ü is a single Windows-1252 byte, not UTF-8.
        QVERIFY(bytes.contains("M\xFCller"));
    }
};

// QTEST_GUILESS_MAIN creates only a core application; these tests build no widgets.
QTEST_GUILESS_MAIN(TestReadProgramme)
#include "tst_readprogramme.moc"
