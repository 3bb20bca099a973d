// The CSV import's logic on a real embedded database: the value converter,
// the line reader with its quote rules, the code-page detection, the mapping
// checks, the duplicate checks of readers and media, loans, and what stays
// written when a line is refused, the import is cancelled or a line has the
// wrong number of fields.
#include "data/dmTamlo.h"
#include "import/csvimport.h"
#include "import/importfile.h"
#include "import/importvalues.h"
#include "platform/Clock.h"
#include "support/TestDataModule.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

Q_DECLARE_METATYPE(ImportFile::Encoding)
Q_DECLARE_METATYPE(CsvKind)

namespace {

// Maps € to byte 0x80 and every other character to its low byte. That is exact for the Latin-1
// letters used in these tests.
QByteArray cp1252(const QString& text)
{
    QByteArray out;
    for (const QChar c : text)
        out += c.unicode() == 0x20AC ? char(0x80) : char(c.unicode());
    return out;
}

// Mapping rows by display name and file column, as the window builds them.
QList<TMappingRow> mapping(Connection& conn, CsvKind kind, const QList<QPair<QString, int>>& pairs)
{
    // A caption the catalogue does not know aborts the whole test, so a typo cannot quietly leave
    // a column unmapped.
    QList<TMappingRow> rows;
    for (const auto& [caption, column] : pairs) {
        const TTamloField f = CsvCatalogue::fieldFor(conn, kind, 1031, caption);
        if (f.isEmpty()) qFatal("no catalogue field %s", qPrintable(caption));
        rows.append({caption, f, column});
    }
    return rows;
}

// What one import returns: outcome, protocol lines and counters.
struct Run
{
    TCsvOutcome outcome = TCsvOutcome::Done;
    QStringList log;
    TCsvCounters counters;
};

Run import(TestDataModule& t, TCsvOptions o, const QStringList& lines,
           const std::function<bool(int)>& progress = {})
{
    // The column count comes from the first line split with the chosen separator, also when
    // headers is off and that line is data.
    o.columnCount = int(CsvImport::SplitImportLine(lines.value(0), o.separator).size());
    o.typeByName = [&t](const QString& name) { return t.dm->GetTypeByName(name); };
    // StartImport runs the pre-import checks and may ask queued dialog questions. On refusal the
    // test aborts with the collected messages; otherwise the options it returns, not the ones
    // passed in, drive the import.
    const std::optional<TCsvOptions> checked = StartImport(o, lines);
    if (!checked) qFatal("the import did not start: %s", qPrintable(t.messages().join('|')));
    TCsvImport imp(t.conn(), *checked);
    Run r;
    r.outcome = imp.ImportData(lines, progress);
    r.log = imp.slProtokoll();
    r.counters = imp.counters();
    return r;
}

TCsvOptions readers(TestDataModule& t, int check, const QList<QPair<QString, int>>& pairs)
{
    TCsvOptions o;
    o.kind = CsvKind::Readers;
    o.check = check;
    o.separator = QLatin1Char(';');
    o.rows = mapping(t.conn(), CsvKind::Readers, pairs);
    return o;
}

TCsvOptions media(TestDataModule& t, int check, const QList<QPair<QString, int>>& pairs)
{
    // readers with no pairs sets check and separator without looking up any reader fields; kind
    // and rows are then replaced with the media ones.
    TCsvOptions o = readers(t, check, {});
    o.kind = CsvKind::Media;
    o.rows = mapping(t.conn(), CsvKind::Media, pairs);
    return o;
}

QString today()
{
    // Same day format the protocol writes, so expected log lines can embed it.
    return Clock::today().toString(QStringLiteral("dd.MM.yyyy"));
}

} // namespace

class TestCsvImport : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Columns: field type letter, file text, SQL literal the import writes, converted value. A
    // bare year becomes 1 January and month/year the first of the month; slashes become dots in
    // the literal. A comma price becomes a dotted literal and a Money in cents (12,95 to 1295).
    // Empty text, "", '' and ? all give null, apostrophes are doubled in the literal, and
    // surrounding double quotes are stripped.
    void convert_data()
    {
        QTest::addColumn<QString>("letter");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("literal");
        QTest::addColumn<QVariant>("value");
        QTest::newRow("year") << "D"
                              << "2019"
                              << "'01.01.2019'" << QVariant(QDate(2019, 1, 1));
        QTest::newRow("month/year") << "D"
                                    << "05/2019"
                                    << "'01.05.2019'" << QVariant(QDate(2019, 5, 1));
        QTest::newRow("day/month/year") << "D"
                                        << "17/05/2019"
                                        << "'17.05.2019'" << QVariant(QDate(2019, 5, 17));
        QTest::newRow("German date") << "D"
                                     << "3.10.1990"
                                     << "'3.10.1990'" << QVariant(QDate(1990, 10, 3));
        QTest::newRow("price with comma") << "P"
                                          << "12,95"
                                          << "12.95" << QVariant::fromValue(Money::fromCents(1295));
        QTest::newRow("empty") << "S"
                               << ""
                               << "null" << QVariant();
        QTest::newRow("two double quotes") << "S"
                                           << "\"\""
                                           << "null" << QVariant();
        QTest::newRow("two apostrophes, number") << "N"
                                                 << "''"
                                                 << "null" << QVariant();
        QTest::newRow("question mark, number") << "N"
                                               << "?"
                                               << "null" << QVariant();
        QTest::newRow("apostrophe") << "S"
                                    << "O'Brien"
                                    << "'O''Brien'" << QVariant(QStringLiteral("O'Brien"));
        QTest::newRow("quoted string") << "S"
                                       << "\"Momo\""
                                       << "'Momo'" << QVariant(QStringLiteral("Momo"));
        QTest::newRow("number") << "N"
                                << "7"
                                << "7" << QVariant(QStringLiteral("7"));
        QTest::newRow("memo") << "M"
                              << "a  b"
                              << "'a  b'" << QVariant(QStringLiteral("a  b"));
    }
    void convert()
    {
        QFETCH(QString, letter);
        QFETCH(QString, text);
        QFETCH(QString, literal);
        QFETCH(QVariant, value);
        // letter is one character, so at(0) is the type.
        QCOMPARE(ImportValues::literalText(letter.at(0), text), literal);
        bool ok = false;
        const QVariant v = ImportValues::ConvertImportValue(letter.at(0), text, &ok);
        // ok must be true also for the rows that yield null.
        QVERIFY(ok);
        QCOMPARE(v.isNull(), value.isNull());
        // Values are compared only when non-null, since a null is checked above by isNull alone.
        if (!value.isNull()) QCOMPARE(v, value);
    }

    // The expected lists fix how the reader splits. A trailing separator adds an empty field, and
    // a field quoted at its start may hold the separator. Lines with unbalanced or later quotes
    // give the fields listed: a;"b;c" gives a, b;c and an extra empty field, and an empty line
    // gives one empty field.
    void split_data()
    {
        QTest::addColumn<QString>("separator");
        QTest::addColumn<QString>("line");
        QTest::addColumn<QStringList>("fields");
        QTest::newRow("trailing separator") << ";"
                                            << "a;b;" << QStringList{"a", "b", ""};
        QTest::newRow("quoted first field with separator") << ";"
                                                           << "\"x;y\";z" << QStringList{"x;y", "z"};
        QTest::newRow("all quoted") << ";"
                                    << "\"a\";\"b;c\";\"d\"" << QStringList{"a", "b;c", "d"};
        QTest::newRow("comma, quoted first") << ","
                                             << "\"12,95\",Momo" << QStringList{"12,95", "Momo"};
        QTest::newRow("inner blanks")
            << ";"
            << "Der  dritte Polizist;O'Brien" << QStringList{"Der  dritte Polizist", "O'Brien"};
        QTest::newRow("half quote at the start") << ";"
                                                 << "\"abc" << QStringList{"ab"};
        QTest::newRow("lone quote at the end") << ";"
                                               << "a;\"" << QStringList{"a", ""};
        QTest::newRow("quoted later field") << ";"
                                            << "a;\"b;c\"" << QStringList{"a", "b;c", ""};
        QTest::newRow("empty line") << ";"
                                    << "" << QStringList{""};
        QTest::newRow("two empty fields") << ";"
                                          << ";" << QStringList{"", ""};
    }
    void split()
    {
        QFETCH(QString, separator);
        QFETCH(QString, line);
        QFETCH(QStringList, fields);
        QCOMPARE(CsvImport::SplitImportLine(line, separator.at(0)), fields);
    }

    // A UTF-8 BOM is dropped from the decoded text. UTF-8 with an umlaut counts as UTF-8, while
    // Windows-1252 bytes and plain ASCII count as ANSI. The 0x80 byte decodes back to €.
    void encoding_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<ImportFile::Encoding>("encoding");
        QTest::addColumn<QString>("text");
        const QString umlauts = QStringLiteral("Müller;Jürgen;Straße");
        QTest::newRow("UTF-8 with BOM") << QByteArray("\xEF\xBB\xBF") + QByteArray("Momo;Ende")
                                        << ImportFile::Encoding::Utf8 << QStringLiteral("Momo;Ende");
        QTest::newRow("UTF-8 with ü") << umlauts.toUtf8() << ImportFile::Encoding::Utf8 << umlauts;
        QTest::newRow("Windows-1252 umlauts") << cp1252(umlauts) << ImportFile::Encoding::Ansi << umlauts;
        QTest::newRow("Windows-1252 euro") << cp1252(QStringLiteral("Preis 5 €"))
                                           << ImportFile::Encoding::Ansi << QStringLiteral("Preis 5 €");
        QTest::newRow("ASCII") << QByteArray("Momo;Ende") << ImportFile::Encoding::Ansi
                               << QStringLiteral("Momo;Ende");
        // an é alone is no umlaut: the file counts as ANSI
        QTest::newRow("UTF-8 without umlaut")
            << QStringLiteral("Café").toUtf8() << ImportFile::Encoding::Ansi << QStringLiteral("CafÃ©");
        // UTF-16LE built by hand: the FF FE BOM, then the low byte and high byte of each
        // character.
        QByteArray utf16("\xFF\xFE");
        for (const QChar c : umlauts)
            utf16 += char(c.unicode() & 0xFF), utf16 += char(c.unicode() >> 8);
        QTest::newRow("UTF-16 with BOM") << utf16 << ImportFile::Encoding::Utf16LE << umlauts;
    }
    void encoding()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(ImportFile::Encoding, encoding);
        QFETCH(QString, text);
        QCOMPARE(ImportFile::DetectFileEncoding(bytes), encoding);
        QCOMPARE(ImportFile::decode(bytes, encoding), text);
    }

    // Columns may be left out and one column may feed two fields; readers
    // without a barcode column get new codes one after the other.
    void readersMappingAndNewBarcodes()
    {
        TestDataModule t;
        const TCsvOptions o = readers(
            t, 0, {{"Nachname", 0}, {"Vorname", 1}, {"Klasse", 3}, {"Lesernummer", 0}, {"Geburtsdatum", 4}});
        // With check 0 StartImport asks whether to go on without a duplicate check; the queued Yes
        // lets it start.
        t.dialogs().queueAnswer(Dialogs::Button::Yes); // no duplicate check: go on
        const Run r = import(
            t, o, {"Name;Vorname;egal;Klasse;Geboren", "O'Brien;Flann;x;7;05/1911", "Ende;Michael;y;8;"});
        QCOMPARE(r.outcome, TCsvOutcome::Done);
        // Sorted by barcode, so the row order follows the generated codes.
        const ResultSet rs = t.conn().select("select lastname, firstname, class, student_number, birthdate, "
                                             "barcode, createuser from readers order by barcode");
        QCOMPARE(rs.size(), 2);
        QCOMPARE(rs.value(0, 0).toString(), QStringLiteral("O'Brien"));
        QCOMPARE(rs.value(0, 3).toString(), QStringLiteral("O'Brien"));
        QCOMPARE(rs.value(0, 2).toInt(), 7);
        QCOMPARE(rs.value(0, 4).toDate(), QDate(1911, 5, 1));
        // The two new codes follow each other in the order of the file lines.
        QCOMPARE(rs.value(0, 5).toString(), QStringLiteral("2000002000013"));
        QCOMPARE(rs.value(1, 5).toString(), QStringLiteral("2000002000020"));
        // The second line's empty birth date is stored as null.
        QCOMPARE(rs.value(1, 4), QVariant());
        QCOMPARE(rs.value(0, 6).toInt(), -1);
        // Log entry 2 is the first insert. It holds the mapped values in mapping order, with the
        // apostrophe doubled and 05/1911 written as 01.05.1911, followed by the values the import
        // adds itself, ending with the new barcode.
        QCOMPARE(r.log.value(2),
                 QStringLiteral("Insert: 'O''Brien', 'Flann', 7, 'O''Brien', '01.05.1911', '") + today() +
                     "', -1, '" + today() + "', -1, 1, '2000002000013'");
    }

    // Each duplicate check finds the reader already there and updates it.
    void readerDuplicates_data()
    {
        QTest::addColumn<int>("check");
        QTest::addColumn<QString>("line");
        QTest::addColumn<QString>("logged");
        // Check 1 matches the barcode even though the last name differs.
        QTest::newRow("barcode") << 1 << "2000002000099;Neu;X;1;Hafenstr. 1;D'dorf"
                                 << "Update: '2000002000099' -> ";
        // Check 2 matches on Lesernummer, which here takes file column 2 (S-17) together with
        // Vorname.
        QTest::newRow("student number") << 2 << ";Neu;S-17;1;Hafenstr. 1;D'dorf"
                                        << "Update: 'S-17' -> ";
        // Check 3 logs its key as last name, first name, zip, city and street in upper case, all
        // run together. The line gives O'Neill, X, 40210, D'dorf and Hafenstr. 1, which yields
        // O'NEILLX40210D'DORFHAFENSTR. 1.
        QTest::newRow("name and address") << 3 << ";O'Neill;X;40210;Hafenstr. 1;D'dorf"
                                          << "Update: O'NEILLX40210D'DORFHAFENSTR. 1 -> ";
    }
    void readerDuplicates()
    {
        QFETCH(int, check);
        QFETCH(QString, line);
        QFETCH(QString, logged);
        // The seeded reader matches all three keys, so every check finds it.
        TestDataModule t([](Connection& c) {
            c.execute("insert into readers (barcode, lastname, firstname, student_number, zip, street, city) "
                      "values "
                      "('2000002000099', 'O''Neill', 'X', 'S-17', '40210', 'Hafenstr. 1', 'D''dorf')");
        });
        const TCsvOptions o = readers(t, check,
                                      {{"Barcode", 0},
                                       {"Nachname", 1},
                                       {"Vorname", 2},
                                       {"Lesernummer", 2},
                                       {"PLZ", 3},
                                       {"Strasse", 4},
                                       {"Ort", 5}});
        const Run r = import(t, o, {"Code;Name;Nr;PLZ;Str;Ort", line});
        // Still one reader: the line updated it instead of inserting.
        QCOMPARE(t.scalar("select count(*) from readers").toInt(), 1);
        QVERIFY2(r.log.value(2).startsWith(logged), qPrintable(r.log.value(2)));
        QCOMPARE(r.counters.updated, 1);
    }

    void readerDuplicateTwice()
    {
        // Two readers share the student number 17.
        TestDataModule t([](Connection& c) {
            c.execute("insert into readers (lastname, student_number) values ('A', '17')");
            c.execute("insert into readers (lastname, student_number) values ('B', '17')");
        });
        const Run r = import(t, readers(t, 2, {{"Lesernummer", 0}, {"Nachname", 1}}), {"Nr;Name", "17;C"});
        // With two hits the line is neither used for an update nor inserted.
        QCOMPARE(r.log.value(2), QStringLiteral("kein Update wegen Dublette: 2 Treffer bei Suche nach '17'"));
        QCOMPARE(t.scalar("select count(*) from readers where lastname = 'C'").toInt(), 0);
    }

    // Media: the duplicate is updated, the new line inserted with its author,
    // publisher and media type; a medium without author has none.
    void mediaDuplicates_data()
    {
        QTest::addColumn<int>("check");
        QTest::newRow("barcode") << 1;
        QTest::newRow("inventory number") << 2;
        QTest::newRow("ISBN") << 3;
    }
    void mediaDuplicates()
    {
        QFETCH(int, check);
        TestDataModule t([](Connection& c) {
            // The seeded medium matches barcode, inventory number and ISBN, so each check finds it
            // for the first data line.
            c.execute("insert into books (title, barcode, inventoryno, isbn) values ('Alt', '111', 'I-1', "
                      "'978-1')");
        });
        const TCsvOptions o = media(t, check,
                                    {{"Titel", 0},
                                     {"Barcode", 1},
                                     {"Inventarnummer", 2},
                                     {"ISBN", 3},
                                     {"Autor Nachname", 4},
                                     {"Verlag", 5},
                                     {"Preis", 6},
                                     {"Medientyp", 7}});
        const Run r = import(t, o,
                             {"Titel;Code;Inv;ISBN;Autor;Verlag;Preis;Typ",
                              "Neu  gefasst;111;I-1;978-1;Ende;Thienemann;12,95;CD",
                              "Der  dritte Polizist;222;I-2;978-2;;Kiepenheuer;9,95;Buch"});
        QCOMPARE(r.counters.updated, 1);
        QCOMPARE(r.counters.inserted, 1);
        const ResultSet rs =
            t.conn().select("select title, authorid, price, mediatype, publisherid from books order by id");
        QCOMPARE(rs.size(), 2);
        QCOMPARE(rs.value(0, 0).toString(), QStringLiteral("Neu  gefasst"));
        QCOMPARE(rs.value(0, 1), QVariant()); // an update leaves author and publisher alone
        QCOMPARE(rs.value(1, 0).toString(), QStringLiteral("Der  dritte Polizist"));
        // The inserted line has an empty author field and gets no author.
        QCOMPARE(rs.value(1, 1), QVariant());
        QCOMPARE(rs.value(1, 2).value<Money>(), Money::fromCents(995));
        // "Buch" is turned into its media type through typeByName.
        QCOMPARE(rs.value(1, 3).toInt(), 1);
        QVERIFY(!rs.value(1, 4).isNull());
        // The updated line named Ende, but since the update does not touch authors, no author row
        // is created.
        QCOMPARE(t.scalar("select count(*) from authors").toInt(), 0);
    }

    void mediaAuthorsAndTypes()
    {
        TestDataModule t;
        // Yes answers the question asked for check 0.
        t.dialogs().queueAnswer(Dialogs::Button::Yes);
        const TCsvOptions o = media(t, 0,
                                    {{"Titel", 0},
                                     {"Autor Nachname", 1},
                                     {"Autor Vorname", 2},
                                     {"Medientyp", 3},
                                     {"Erscheinungsdatum", 4}});
        const Run r =
            import(t, o,
                   {"a;b;c;d;e", "Momo;Ende;Michael;CD;1973",
                    "Die unendliche Geschichte;Ende;Michael;;05/1979", "Ohne Vorname;O'Brien;;Buch;"});
        QCOMPARE(r.counters.inserted, 3);
        // Ende/Michael appears twice but is stored once; O'Brien is the second author.
        QCOMPARE(t.scalar("select count(*) from authors").toInt(), 2);
        QCOMPARE(t.scalar("select count(distinct authorid) from books where authorid is not null").toInt(),
                 2);
        QCOMPARE(t.scalar("select mediatype from books where title = 'Momo'").toInt(), 2);
        // The bare year 1973 is stored as 1 January.
        QCOMPARE(t.scalar("select publishingdate from books where title = 'Momo'").toDate(),
                 QDate(1973, 1, 1));
        // An empty first-name field leaves the author's first name null.
        QCOMPARE(t.scalar("select firstname from authors where lastname = 'O''Brien'"), QVariant());
    }

    void headersClearedImportsFirstLine()
    {
        TestDataModule t;
        t.dialogs().queueAnswer(Dialogs::Button::Yes);
        TCsvOptions o = media(t, 0, {{"Titel", 0}});
        // Without headers the first line is imported as data; the second file column is mapped to
        // nothing.
        o.headers = false;
        import(t, o, {"Momo;1", "Krabat;2"});
        QCOMPARE(t.scalar("select count(*) from books").toInt(), 2);
    }

    // A line with another number of fields ends the import; the lines
    // before it stay, the lines after it are not read.
    void wrongColumnCountEndsImport()
    {
        TestDataModule t;
        t.dialogs().queueAnswer(Dialogs::Button::Yes);
        TCsvOptions o = media(t, 0, {{"Titel", 0}, {"ISBN", 1}});
        o.batchSize = 1;
        // The quoted line splits into a field count other than the header's two, so the import
        // stops there.
        const Run r = import(t, o, {"Titel;ISBN", "Momo;1", "Krabat;2", "Mit\"; Umbruch;3", "Emil;4"});
        QCOMPARE(r.outcome, TCsvOutcome::WrongColumns);
        QCOMPARE(t.scalar("select count(*) from books").toInt(), 2);
        // The last protocol entry is the message for that line, so Emil was never read.
        QCOMPARE(r.log.last(), TCsvImport::wrongColumnsMessage(QStringLiteral("Mit\"; Umbruch;3")));
    }

    // A refused line leaves nothing: not the author made for it, not half
    // a medium; the next line goes in.
    void refusedLineLeavesNothing()
    {
        TestDataModule t;
        t.dialogs().queueAnswer(Dialogs::Button::Yes);
        const TCsvOptions o = media(
            t, 0,
            {{"Titel", 0}, {"Autor Nachname", 1}, {"Verlag", 2}, {"Preis", 3}, {"Erscheinungsdatum", 4}});
        const QString longTitle(600, QLatin1Char('x'));
        const Run r = import(t, o,
                             {"T;A;V;P;D", longTitle + ";Neuautor;Neuverlag;1;2000",
                              "Krabat;Preussler;Thienemann;zehn;", "Momo;Ende;Thienemann;12,00;31/02/1973",
                              "Emil;Kästner;Dressler;9,95;1929"});
        QCOMPARE(r.counters.refused, 3);
        // Neuautor, Neuverlag and the refused lines' other authors are gone, and Thienemann was
        // never kept.
        QCOMPARE(t.scalar("select list(title) from books").toString(), QStringLiteral("Emil"));
        QCOMPARE(t.scalar("select list(lastname) from authors").toString(), QStringLiteral("Kästner"));
        QCOMPARE(t.scalar("select list(name) from publishers").toString(), QStringLiteral("Dressler"));
        const QString log = r.log.join('\n');
        // A database refusal logs the error and the INSERT text, while a conversion refusal logs
        // the values.
        QVERIFY2(log.contains("Error (INSERT) :"), qPrintable(log));
        QVERIFY(log.contains("INSERT INTO BOOKS\n("));
        // Data lines are counted from 1 after the header.
        QVERIFY(log.contains("Line 1, Text: " + longTitle));
        QVERIFY(log.contains("Error (Values) :"));
        QVERIFY(log.contains("Values: Krabat;Preussler;Thienemann;zehn;"));
        QVERIFY(log.contains("Line 3, Text: Momo;Ende;Thienemann;12,00;31/02/1973"));
    }

    // "abbrechen": the import stops after the line in work; that line and
    // the ones before are committed.
    void cancelKeepsWhatWasWritten()
    {
        TestDataModule t;
        t.dialogs().queueAnswer(Dialogs::Button::Yes);
        const Run r = import(t, media(t, 0, {{"Titel", 0}}), {"T", "Momo", "Krabat", "Emil"},
                             [](int line) { return line < 2; });
        QCOMPARE(r.outcome, TCsvOutcome::Cancelled);
        // The test connection is closed and a fresh one reads the table, so only committed rows
        // are seen.
        t.conn().close();
        Connection other;
        other.open(t.db.params());
        QCOMPARE(other.scalar("select list(title, ',') from books").toString(),
                 QStringLiteral("Momo,Krabat"));
    }

    void loans()
    {
        TestDataModule t([](Connection& c) {
            // Books 5 and 6 and readers 3 and 4, each also reachable by barcode or student number.
            c.execute("insert into books (id, title, barcode) values (5, 'Momo', '2000001000014')");
            c.execute("insert into books (id, title, barcode) values (6, 'Krabat', 'K-6')");
            c.execute("insert into readers (id, lastname, student_number) values (3, 'A', 'S-1')");
            c.execute("insert into readers (id, lastname, student_number) values (4, 'B', '99')");
        });
        TCsvOptions o = readers(t, 0, {});
        o.kind = CsvKind::Loans;
        o.rows =
            mapping(t.conn(), CsvKind::Loans, {{"Buch-Nummer", 0}, {"Leser-Nummer", 1}, {"Ausleihdatum", 2}});
        // The book column may hold an id or a barcode, and the reader column an id or a student
        // number. Thus 2000001000014;S-1 resolves to book 5 and reader 3, and K-6;99 to book 6 and
        // reader 4. The bare year 2023 becomes 1 January, so that loan sorts first. K-7 matches no
        // book and is refused.
        const Run r = import(t, o,
                             {"Buch;Leser;Datum", "5;3;01.09.2023", "2000001000014;S-1;02.09.2023",
                              "K-6;99;2023", "K-7;3;2023"});
        const ResultSet rs =
            t.conn().select("select bookid, readerid, date_out from protocol order by date_out");
        QCOMPARE(rs.size(), 3);
        QCOMPARE(rs.value(0, 0).toInt(), 6);
        QCOMPARE(rs.value(0, 1).toInt(), 4);
        QCOMPARE(rs.value(1, 0).toInt(), 5);
        QCOMPARE(rs.value(2, 1).toInt(), 3);
        // The refusal names both keys as they stood in the file.
        QVERIFY(r.log.contains(
            QStringLiteral("Error (INSERT) :Für die importierte Zuordnung Buch-ID K-7 zu Schüler-ID "
                           "3 konnten keine passenden Daten in der Schüler- oder Buch-Tabelle "
                           "gefunden werden.")));
        QVERIFY(r.log.contains(QStringLiteral("Line 4, Text: K-7;3;2023")));
    }

    // The checks before the import: a missing key field is named, the
    // question without check can be declined.
    void startChecks_data()
    {
        QTest::addColumn<CsvKind>("kind");
        QTest::addColumn<int>("check");
        QTest::addColumn<QString>("message");
        QTest::newRow("readers barcode") << CsvKind::Readers << 1 << "Sie haben das Feld BARCODE zur";
        QTest::newRow("readers number") << CsvKind::Readers << 2 << "Sie haben das Feld Lesernummer zur";
        QTest::newRow("readers address") << CsvKind::Readers << 3
                                         << "Sie haben die Adresse zur Dublettenprüfung "
                                            "ausgewählt, aber nicht alle drei";
        QTest::newRow("media inventory") << CsvKind::Media << 2 << "Sie haben das Feld Inventarnummer zur";
        QTest::newRow("media ISBN") << CsvKind::Media << 3 << "Sie haben das Feld ISBN zur";
        QTest::newRow("loans") << CsvKind::Loans << 0
                               << "Für den Import der Ausleihdaten muss das Feld angegeben "
                                  "werden, in dem in der Import-Datei die Buchnummer steht.";
        QTest::newRow("declined") << CsvKind::Media << 0 << "Sie haben keine Dublettenprüfung aktiviert.";
    }
    void startChecks()
    {
        QFETCH(CsvKind, kind);
        QFETCH(int, check);
        QFETCH(QString, message);
        TestDataModule t;
        TCsvOptions o;
        o.kind = kind;
        o.check = check;
        // Only a non-key field is mapped, so each key check has its field missing.
        o.rows = mapping(t.conn(), kind,
                         {{kind == CsvKind::Readers ? "Nachname"
                           : kind == CsvKind::Media ? "Titel"
                                                    : "Ausleihdatum",
                           0}});
        // Only check 0 outside loans asks whether to go on; the queued No declines it, and the
        // question text is the first message.
        if (check == 0 && kind != CsvKind::Loans) t.dialogs().queueAnswer(Dialogs::Button::No);
        QVERIFY(!StartImport(o, {"a", "b"}));
        QVERIFY2(t.messages().value(0).startsWith(message), qPrintable(t.messages().join('|')));
    }

    void addressQuestion()
    {
        TestDataModule t;
        // Check 3 with every address field mapped passes the field check.
        const TCsvOptions o = readers(t, 3, {{"Nachname", 0}, {"PLZ", 1}, {"Ort", 2}, {"Strasse", 3}});
        t.dialogs().queueAnswer(Dialogs::Button::No);
        // The second data line has no PLZ; StartImport notices this in the lines and asks, and the
        // queued No stops the import.
        QVERIFY(!StartImport(o, {"N;P;O;S", "A;1;X;Y", "B;;X;Y"}));
        QVERIFY(t.messages().value(0).startsWith(
            "Sie haben die Adresse zur Dublettenprüfung ausgewählt, in Ihren Daten"));
    }

    void protocolFile()
    {
        QTemporaryDir dir;
        const QString file = QDir(dir.path()).filePath("schueler.csv");
        // saveLog writes Protokoll.txt into the directory of the imported file and returns its
        // path.
        const QString path = TCsvImport::saveLog({"Import Start " + today(), "Insert: 'Müller'"}, file);
        QCOMPARE(path, QDir(dir.path()).filePath("Protokoll.txt"));
        QFile f(path);
        QVERIFY(f.open(QIODevice::ReadOnly));
        // Entries are written as UTF-8, each followed by a newline.
        QCOMPARE(QString::fromUtf8(f.readAll()), "Import Start " + today() + "\nInsert: 'Müller'\n");
    }
};

QTEST_GUILESS_MAIN(TestCsvImport)
#include "tst_csvimport.moc"
