// The grid export's files: the text format byte for byte, the workbook read
// back from its parts, the records of a dataset from the first to the last,
// file names and their extensions, and an export that is stopped.
#include "gridexportfiles.h"
#include "platform/Connection.h"
#include "platform/Dataset.h"
#include "reports/gridexport.h"
#include "support/TestDatabase.h"

#include <QDir>
#include <QTemporaryDir>
#include <QtTest>

using namespace GridExport;
using namespace GridExportFiles;

// Registers Kind as a metatype so that kindsOfFields_data can use it as a column type and QFETCH
// can read it.
Q_DECLARE_METATYPE(GridExport::Kind)

namespace {

using Record = QVector<QVariant>;

// Records held in memory, as a grid of any kind could hand them over.
class ListRows : public RowSource
{
public:
    // Takes the records by value and moves them in; next then hands them out in list order,
    // starting from the first.
    explicit ListRows(QList<Record> records) : m_records(std::move(records)) {}
    bool next(Record& values) override
    {
        // Once m_at reaches the list size, every further call returns false and leaves values
        // untouched. An empty list ends on the first call.
        if (m_at >= m_records.size()) return false;
        values = m_records.at(m_at++);
        return true;
    }
    // The count is known before any record is read.
    int total() const override { return int(m_records.size()); }
    // Only sets the flag. Tests check it: it is set after a written file and still false after a
    // cancel or a failed open.
    void finish() override { finished = true; }
    bool finished = false;

private:
    QList<Record> m_records;
    int m_at = 0;
};

// Turns UTF-8 test text into expected single-byte bytes. qFatal aborts the whole run if any
// character does not fit, so data rows built with this helper must use only characters that fit.
QByteArray cp1252(const char* utf8)
{
    QByteArray out;
    if (!toWindows1252(QString::fromUtf8(utf8), &out)) qFatal("not in Windows-1252: %s", utf8);
    return out;
}

// Each title fills both leading fields of its Column, and every column gets the kind Text.
QList<Column> textColumns(const QStringList& titles)
{
    QList<Column> columns;
    for (const QString& t : titles)
        columns << Column{t, t, Kind::Text};
    return columns;
}

// A database with one table of each kind of column a list shows.
void createTypes(Connection& conn, const QString& dir, int rows)
{
    // The database file goes into the caller's temporary folder and disappears with it.
    ConnectParams p;
    p.database = dir + QStringLiteral("/export.fdb");
    conn.createDatabase(p);
    // Creates table T with one column per type a list can show, then inserts rows 1..rows with
    // only ID and TXT set. TXT is 'Titel ' plus the ID left-padded with zeros to five digits, so 7
    // gives 'Titel 00007'; rows 0 leaves the table empty. set term changes the terminator so the
    // semicolons inside the execute block do not end it early.
    conn.executeScript(
        QStringLiteral(
            "create table T (ID integer not null primary key, S smallint, B bigint, TXT varchar(60), FIX "
            "char(4), "
            "MEMO blob sub_type text, BIN blob sub_type binary, D date, TS timestamp, TM time, PRICE "
            "decimal(9,2), "
            "VER decimal(6,3), DBL double precision, FLAG boolean);"
            "set term ^ ;"
            "execute block as declare i int = 1; begin while (i <= %1) do begin "
            "insert into T (ID, TXT) values (:i, 'Titel ' || lpad(:i, 5, '0')); i = i + 1; end end^"
            "set term ; ^")
            .arg(rows));
}

} // namespace

class TestGridExport : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // ------------------------------------------------------------ the text format

    void csvBytes_data()
    {
        QTest::addColumn<QStringList>("titles");
        QTest::addColumn<QList<Record>>("records");
        QTest::addColumn<QByteArray>("bytes");
        // Every field is quoted and separated by semicolons, and each line ends in CR LF after one
        // extra empty quoted field.
        QTest::newRow("titles, then a line per record, each ending in an empty field")
            << QStringList{"Name", "Klasse"} << QList<Record>{{"Adler", "5a"}, {"Berg", "5b"}}
            << QByteArray("\"Name\";\"Klasse\";\"\"\r\n\"Adler\";\"5a\";\"\"\r\n\"Berg\";\"5b\";\"\"\r\n");
        // A quote inside a value is written unchanged, not doubled, and the semicolon stays inside
        // the quotes.
        QTest::newRow("quotes inside a value stay as they are")
            << QStringList{"Titel"} << QList<Record>{{"Er sagte \"Hallo\"; dann ging er"}}
            << QByteArray("\"Titel\";\"\"\r\n\"Er sagte \"Hallo\"; dann ging er\";\"\"\r\n");
        QTest::newRow("no record: the titles alone")
            << QStringList{"A", "B"} << QList<Record>{} << QByteArray("\"A\";\"B\";\"\"\r\n");
        // An invalid QVariant and a null string variant both come out as an empty quoted field.
        QTest::newRow("nothing to read and null: empty fields")
            << QStringList{"A", "B", "C"}
            << QList<Record>{{QVariant(), QVariant(QMetaType(QMetaType::QString)), "x"}}
            << QByteArray("\"A\";\"B\";\"C\";\"\"\r\n\"\";\"\";\"x\";\"\"\r\n");
        // Values take their German display form: 123456 cents become 1.234,56, a date becomes
        // dd.MM.yyyy, a date-time adds hh:mm, and 2.5 becomes 2,5.
        QTest::newRow("values as the grid shows them")
            << QStringList{"Preis", "Datum", "Zeit", "Wert", "Anzahl"}
            << QList<Record>{{QVariant::fromValue(Money::fromCents(123456)), QDate(2024, 3, 5),
                              QDateTime(QDate(2024, 3, 5), QTime(9, 30)), 2.5, 42}}
            << QByteArray("\"Preis\";\"Datum\";\"Zeit\";\"Wert\";\"Anzahl\";\"\"\r\n"
                          "\"1.234,56\";\"05.03.2024\";\"05.03.2024 09:30\";\"2,5\";\"42\";\"\"\r\n");
        // When every character fits the single-byte code page, the whole file is written in it,
        // with no BOM.
        QTest::newRow("umlauts and the euro sign in Windows-1252")
            << QStringList{"Größe"} << QList<Record>{{"Müller – 5 €"}}
            << QByteArray(cp1252("\"Größe\";\"\"\r\n\"Müller – 5 €\";\"\"\r\n"));
        // A single character that does not fit switches the whole file to UTF-8 with a leading
        // BOM, including the titles and the earlier lines that would have fitted.
        QTest::newRow("a character outside Windows-1252: all of it UTF-8 with BOM")
            << QStringList{"Größe"} << QList<Record>{{"Müller"}, {"Kayaş"}}
            << QByteArray("\xEF\xBB\xBF") +
                   QString::fromUtf8("\"Größe\";\"\"\r\n\"Müller\";\"\"\r\n\"Kayaş\";\"\"\r\n").toUtf8();
    }
    void csvBytes()
    {
        QFETCH(QStringList, titles);
        QFETCH(QList<Record>, records);
        QFETCH(QByteArray, bytes);
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("Tamlo_EXPORT.CSV"));
        ListRows rows(records);
        QCOMPARE(writeCsv(file, textColumns(titles), rows), Result::Written);
        QCOMPARE(readFile(file), bytes);
        // finish must have been called once the file was written.
        QVERIFY(rows.finished);
        // Only the target file remains in the folder, so the writer leaves no side files behind.
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{"Tamlo_EXPORT.CSV"});
    }

    void windows1252_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("fits");
        QTest::newRow("ASCII") << "Abc 1;\"" << QByteArray("Abc 1;\"") << true;
        QTest::newRow("Latin-1 letters")
            << "äöüÄÖÜßé" << QByteArray("\xE4\xF6\xFC\xC4\xD6\xDC\xDF\xE9") << true;
        // The row name names the byte range; each character maps to the single byte listed at the
        // same position.
        QTest::newRow("the extra letters of 0x80..0x9F")
            << "€„“–—…Šž" << QByteArray("\x80\x84\x93\x96\x97\x85\x8A\x9E") << true;
        // For characters without a byte, toWindows1252 returns false and out is not compared.
        QTest::newRow("Turkish s with cedilla") << "ş" << QByteArray() << false;
        QTest::newRow("a C1 control character") << QString(QChar(0x81)) << QByteArray() << false;
        QTest::newRow("Cyrillic") << "Юля" << QByteArray() << false;
    }
    void windows1252()
    {
        QFETCH(QString, text);
        QFETCH(QByteArray, bytes);
        QFETCH(bool, fits);
        QByteArray out;
        QCOMPARE(toWindows1252(text, &out), fits);
        if (fits) QCOMPARE(out, bytes);
    }

    // ------------------------------------------------------------ records of a dataset

    void kindsOfFields_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<Kind>("kind");
        // column maps 32-bit and 16-bit integers to Integer, while bigint, binary blobs and
        // booleans become Other.
        QTest::newRow("integer") << "ID" << Kind::Integer;
        QTest::newRow("smallint") << "S" << Kind::Integer;
        QTest::newRow("bigint") << "B" << Kind::Other;
        QTest::newRow("varchar") << "TXT" << Kind::Text;
        QTest::newRow("char") << "FIX" << Kind::Text;
        QTest::newRow("text memo") << "MEMO" << Kind::Text;
        QTest::newRow("binary blob") << "BIN" << Kind::Other;
        QTest::newRow("date") << "D" << Kind::Date;
        QTest::newRow("timestamp") << "TS" << Kind::Date;
        QTest::newRow("time") << "TM" << Kind::Date;
        // decimal(9,2) counts as Currency, while decimal(6,3) and double are Float, so the scale
        // decides between the two.
        QTest::newRow("money") << "PRICE" << Kind::Currency;
        QTest::newRow("other scale") << "VER" << Kind::Float;
        QTest::newRow("double") << "DBL" << Kind::Float;
        QTest::newRow("boolean") << "FLAG" << Kind::Other;
        // A field the dataset lacks and an empty field name both give Other instead of failing.
        QTest::newRow("no such field") << "ZEILE" << Kind::Other;
        QTest::newRow("no field at all") << "" << Kind::Other;
    }
    void kindsOfFields()
    {
        QFETCH(QString, field);
        QFETCH(Kind, kind);
        TestEnvironment env;
        QTemporaryDir dir;
        Connection conn;
        // One row is enough here, since only the field types matter.
        createTypes(conn, dir.path(), 1);
        Dataset ds(&conn);
        ds.setSQL(QStringLiteral("select * from T"));
        ds.open();
        const Column c = column(ds, QStringLiteral("Titel"), field);
        QCOMPARE(c.kind, kind);
        // The title is kept as given, whatever the field's kind.
        QCOMPARE(c.title, QStringLiteral("Titel"));
    }

    // The grid stands on its 10th record with only a block read: the file
    // still holds every record from the first, and the dataset ends on the last.
    void everyRecordFromTheFirst()
    {
        TestEnvironment env;
        QTemporaryDir dir;
        Connection conn;
        createTypes(conn, dir.path(), 1234);
        Dataset ds(&conn);
        ds.setSQL(QStringLiteral("select ID, TXT from T order by ID"));
        // With 1234 records and a fetch block of 20, the dataset has read only part of them after
        // moveTo(9), which isComplete confirms.
        ds.setFetchBlock(20);
        ds.open();
        // moveTo is 0-based, so 9 is the 10th record.
        QVERIFY(ds.moveTo(9));
        QVERIFY(!ds.isComplete());
        int scrolls = 0;
        ds.afterScroll = [&](Dataset&) { ++scrolls; };
        const QList<Column> columns{column(ds, "Nr.", "ID"), column(ds, "Titel", "TXT")};
        DatasetRows rows(ds, columns);
        const QString file = dir.filePath(QStringLiteral("alle.CSV"));
        QList<QPair<int, int>> told;
        // The callback always returns true, so the export runs to its end.
        QCOMPARE(writeCsv(file, columns, rows,
                          [&](int done, int total) {
                              told << qMakePair(done, total);
                              return true;
                          }),
                 Result::Written);
        // Splitting on LF keeps the CR at each line's end and leaves one empty piece after the
        // final CR LF. That gives titles plus 1234 records plus 1.
        const QList<QByteArray> lines = readFile(file).split('\n');
        QCOMPARE(lines.size(), 1 + 1234 + 1);
        QCOMPARE(lines.at(0), QByteArray("\"Nr.\";\"Titel\";\"\"\r"));
        // The first data line is ID 1 even though the grid stood on the 10th record.
        QCOMPARE(lines.at(1), QByteArray("\"1\";\"Titel 00001\";\"\"\r"));
        QCOMPARE(lines.at(1234), QByteArray("\"1234\";\"Titel 01234\";\"\"\r"));
        // Afterwards the dataset stands on its last record, row 1233 counted from 0, and reports
        // eof.
        QCOMPARE(ds.currentRow(), 1233);
        QVERIFY(ds.eof());
        QCOMPARE(scrolls, 1); // reading moved nothing; standing on the last record did
        // every 500 records, the number in all once the list was read to its end
        QCOMPARE(told.size(), 3);
        // The callback fires at 500 and 1000 records, then once more with done equal to the total
        // 1234. The totals of the earlier calls are not checked.
        QCOMPARE(told.at(0).first, 500);
        QCOMPARE(told.at(1).first, 1000);
        QCOMPARE(told.last(), qMakePair(1234, 1234));
    }

    // ------------------------------------------------------------ the workbook

    void workbookReadBack()
    {
        TestEnvironment env;
        QTemporaryDir dir;
        Connection conn;
        // Starts from an empty table and inserts exactly the two rows this test needs.
        createTypes(conn, dir.path(), 0);
        // Row 1 fills every column except BIN and TM. The text holds &, < and > and a character
        // outside the single-byte code page, and the memo holds a line break, to check escaping
        // and encoding in the XML.
        conn.execute(
            QStringLiteral("insert into T (ID, S, B, TXT, FIX, MEMO, D, TS, PRICE, VER, DBL, FLAG) values "
                           "(1, -3, 9000000000, :TXT, '007', :MEMO, '2024-03-05', '2024-03-05 14:30:00', "
                           "1234.5, 1.25, 2.75, true)"),
            {{"TXT", QStringLiteral("Müller & Söhne <Kayaş>")},
             {"MEMO", QStringLiteral("Zeile 1\nZeile 2")}});
        // Row 2 has only an ID and the date 1899-12-30, which the workbook is expected to leave
        // empty.
        conn.execute(QStringLiteral("insert into T (ID, D) values (2, '1899-12-30')"));
        Dataset ds(&conn);
        ds.setSQL(QStringLiteral("select * from T order by ID"));
        ds.open();
        QList<Column> columns;
        // ZEILE is not a field of T, so the 13th column has no field behind it.
        for (const char* f :
             {"ID", "S", "B", "TXT", "FIX", "MEMO", "D", "TS", "PRICE", "VER", "DBL", "FLAG", "ZEILE"})
            columns << column(ds, QStringLiteral("Spalte ") + QString::fromLatin1(f), QString::fromLatin1(f));
        DatasetRows rows(ds, columns);
        const QString file = dir.filePath(QStringLiteral("liste.XLSX"));
        QCOMPARE(writeXlsx(file, QStringLiteral("Export Autoren"), columns, rows), Result::Written);

        const Workbook wb(file);
        QVERIFY(wb.isValid());
        // The sheet name given to writeXlsx is read back from workbook.xml.
        QCOMPARE(wb.sheetNames(), QStringList{"Export Autoren"});
        // titles, bold, over every column
        QCOMPARE(wb.cellsInRow(1), columns.size());
        QCOMPARE(wb.text("A1"), QStringLiteral("Spalte ID"));
        QCOMPARE(wb.text("M1"), QStringLiteral("Spalte ZEILE"));
        for (const char* ref : {"A1", "D1", "M1"})
            QVERIFY2(wb.isBold(ref), ref);
        // Value cells are not bold.
        QVERIFY(!wb.isBold("A2"));
        // values and number formats by kind
        const struct
        {
            const char* ref;
            bool number;
            QString value;
            QString format;
        } expected[] = {
            {"A2", true, "1", "#"},
            {"B2", true, "-3", "#"},
            {"D2", false, QStringLiteral("Müller & Söhne <Kayaş>"), "@"},
            {"E2", false, "007", "@"},
            {"F2", false, "Zeile 1\nZeile 2", "@"},
            {"G2", true, "45356", "dd.mm.yyyy"},              // 05.03.2024
            {"H2", true, "45356.604166666664", "dd.mm.yyyy"}, // 14:30 of that day
            {"I2", true, "1234.5", QStringLiteral("€#,##0.00")},
            {"J2", true, "1.25", "#.##"},
            {"K2", true, "2.75", "#.##"},
        };
        // Each expected cell must exist and have the right number-or-text kind, value and format
        // code. 14:30 is 14.5/24, about 0.6042 of a day, added to the day number 45356. The
        // timestamp gets the same date-only format as the date.
        for (const auto& e : expected) {
            QVERIFY2(wb.has(e.ref), e.ref);
            QCOMPARE(wb.isNumber(e.ref), e.number);
            if (e.number)
                QCOMPARE(wb.number(e.ref), e.value.toDouble());
            else
                QCOMPARE(wb.text(e.ref), e.value);
            // format follows the cell's style to its numFmtId. Integers get "#", all text kinds
            // "@", dates and timestamps "dd.mm.yyyy", money "€#,##0.00", and both decimal(6,3) and
            // double "#.##".
            QCOMPARE(wb.format(e.ref), e.format);
        }
        // 64-bit integers, booleans and columns without a field stay empty;
        // so does the zero date
        for (const char* ref : {"C2", "L2", "M2", "G3", "D3"})
            QVERIFY2(!wb.has(ref), ref);
        // Row 3's ID is still written, as a number.
        QCOMPARE(wb.number("A3"), 2.0);
        // titles stay in view above A2, the cursor on A2
        QVERIFY(wb.sheetXml.contains("<pane ySplit=\"1\" topLeftCell=\"A2\""));
        QVERIFY(wb.sheetXml.contains("state=\"frozen\""));
        QVERIFY(wb.sheetXml.contains("sqref=\"A2\""));
        // widths from the texts: the long title and text wider than a short one
        const QRegularExpression col(QStringLiteral("<col min=\"(\\d+)\" max=\"\\d+\" width=\"([\\d.]+)\""));
        QHash<int, double> widths;
        for (auto it = col.globalMatch(QString::fromUtf8(wb.sheetXml)); it.hasNext();) {
            const auto m = it.next();
            widths.insert(m.captured(1).toInt(), m.captured(2).toDouble());
        }
        // Exactly one width is written per column.
        QCOMPARE(widths.size(), columns.size());
        // Column 4 (D, TXT) must be wider than the 22 characters of its value and wider than the
        // short ID column.
        QVERIFY(widths.value(4) > QStringLiteral("Müller & Söhne <Kayaş>").size());
        QVERIFY(widths.value(4) > widths.value(1));
        // DatasetRows knows the total of 2 once it has read everything, and the dataset then
        // stands on its last row, index 1.
        QVERIFY(rows.total() == 2);
        QCOMPARE(ds.currentRow(), 1);
    }

    void sheetNames_data()
    {
        QTest::addColumn<QString>("given");
        QTest::addColumn<QString>("written");
        // An empty name gets a default sheet name.
        QTest::newRow("empty") << ""
                               << "Tamlo-Export";
        QTest::newRow("as given") << "Export Medientabelle"
                                  << "Export Medientabelle";
        // /, :, [, ] and ? each become an underscore, and spaces stay, so "1/2: [neu]?" turns into
        // "1_2_ _neu__".
        QTest::newRow("characters Excel refuses") << "Ausleihe 1/2: [neu]?"
                                                  << "Ausleihe 1_2_ _neu__";
        // Longer names are cut to their first 31 characters.
        QTest::newRow("at most 31 characters")
            << QString(40, QLatin1Char('x')) << QString(31, QLatin1Char('x'));
    }
    void sheetNames()
    {
        QFETCH(QString, given);
        QFETCH(QString, written);
        // sheetName is checked on its own first, then the same name must reach the written file.
        QCOMPARE(sheetName(given), written);
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("x.XLSX"));
        ListRows rows({{"a"}});
        // The result of writeXlsx is not checked here; the name read back from the file decides.
        writeXlsx(file, given, textColumns({"T"}), rows);
        QCOMPARE(Workbook(file).sheetNames(), QStringList{written});
    }

    void columnNames_data()
    {
        QTest::addColumn<int>("column");
        QTest::addColumn<QString>("name");
        // Column numbers are 1-based with the letters A..Z as digits 1..26: 26 is Z, 27 wraps to
        // AA, 52 = 2·26 gives AZ, 53 gives BA, 702 = 26·26+26 gives ZZ, and 703 gives AAA.
        QTest::newRow("first") << 1 << "A";
        QTest::newRow("26th") << 26 << "Z";
        QTest::newRow("27th") << 27 << "AA";
        QTest::newRow("28th") << 28 << "AB";
        QTest::newRow("52nd") << 52 << "AZ";
        QTest::newRow("53rd") << 53 << "BA";
        QTest::newRow("702nd") << 702 << "ZZ";
        QTest::newRow("703rd") << 703 << "AAA";
        QTest::newRow("Excel's last") << 16384 << "XFD";
    }
    void columnNames()
    {
        QFETCH(int, column);
        QFETCH(QString, name);
        // columnName returns the letters only; the tests append the row number themselves.
        QCOMPARE(columnName(column), name);
    }

    // 30 columns: titles and values land in the cells named by columnName.
    void moreThan26Columns()
    {
        QTemporaryDir dir;
        QStringList titles;
        Record record;
        for (int c = 1; c <= 30; ++c) {
            titles << QStringLiteral("T%1").arg(c);
            record << QStringLiteral("v%1").arg(c);
        }
        const QString file = dir.filePath(QStringLiteral("breit.XLSX"));
        ListRows rows({record});
        QCOMPARE(writeXlsx(file, {}, textColumns(titles), rows), Result::Written);
        const Workbook wb(file);
        for (int c = 1; c <= 30; ++c) {
            // Columns 27..30 must land in AA..AD, past the single-letter range.
            QCOMPARE(wb.text(columnName(c) + "1"), titles.at(c - 1));
            QCOMPARE(wb.text(columnName(c) + "2"), record.at(c - 1).toString());
        }
        // A spot check: AD is column 30, that is 26 + 4.
        QCOMPARE(wb.text("AD2"), QStringLiteral("v30"));
    }

    // ------------------------------------------------------------ file names

    void extensions_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("extension");
        QTest::addColumn<QString>("result");
        // withExtension appends the extension when the name has none.
        QTest::newRow("none: appended") << "/home/bib/Schreibtisch/Tamlo_EXPORT"
                                        << ".CSV"
                                        << "/home/bib/Schreibtisch/Tamlo_EXPORT.CSV";
        QTest::newRow("replaced") << "/tmp/liste.CSV"
                                  << ".XLSX"
                                  << "/tmp/liste.XLSX";
        QTest::newRow("back again") << "/tmp/liste.XLSX"
                                    << ".CSV"
                                    << "/tmp/liste.CSV";
        // Only the part after the last dot of the file name is replaced; a dot in a folder name
        // does not count.
        QTest::newRow("only the last dot") << "/tmp/liste.2024.txt"
                                           << ".CSV"
                                           << "/tmp/liste.2024.CSV";
        QTest::newRow("folder with a dot") << "/home/a.b/liste"
                                           << ".XLSX"
                                           << "/home/a.b/liste.XLSX";
        QTest::newRow("folder with a dot, name with one") << "/home/a.b/liste.csv"
                                                          << ".XLSX"
                                                          << "/home/a.b/liste.XLSX";
        // A trailing dot is replaced as well, so no double dot appears.
        QTest::newRow("ends in a dot") << "/tmp/liste."
                                       << ".CSV"
                                       << "/tmp/liste.CSV";
        QTest::newRow("bare name") << "liste"
                                   << ".CSV"
                                   << "liste.CSV";
    }
    void extensions()
    {
        QFETCH(QString, name);
        QFETCH(QString, extension);
        QFETCH(QString, result);
        QCOMPARE(withExtension(name, extension), result);
        // extensionOf on the result gives back exactly the extension passed in, with its dot and
        // its case.
        QCOMPARE(extensionOf(result), extension);
    }

    // ------------------------------------------------------------ stopping and failing

    void cancelLeavesNoFile_data()
    {
        QTest::addColumn<bool>("workbook");
        QTest::addColumn<bool>("older");
        QTest::newRow("text, new file") << false << false;
        QTest::newRow("text over an older file") << false << true;
        QTest::newRow("workbook, new file") << true << false;
        QTest::newRow("workbook over an older file") << true << true;
    }
    void cancelLeavesNoFile()
    {
        QFETCH(bool, workbook);
        QFETCH(bool, older);
        QTemporaryDir dir;
        const QString file = dir.filePath(workbook ? QStringLiteral("x.XLSX") : QStringLiteral("x.CSV"));
        // f is closed when it leaves this block, so "alt" is on disk before the export starts.
        if (older) {
            QFile f(file);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("alt");
        }
        QList<Record> records;
        // With 1600 records, progress is asked at 500 and at 1000. At 1000, stopAt1000 returns
        // false because 1000 < 1000 is false.
        for (int i = 0; i < 1600; ++i)
            records << Record{QStringLiteral("Zeile %1").arg(i)};
        ListRows rows(records);
        int asked = 0;
        const Progress stopAt1000 = [&](int done, int) {
            ++asked;
            return done < 1000;
        };
        const Result r = workbook ? writeXlsx(file, {}, textColumns({"T"}), rows, stopAt1000)
                                  : writeCsv(file, textColumns({"T"}), rows, stopAt1000);
        // The export reports Cancelled after exactly two calls, and finish is never called.
        QCOMPARE(r, Result::Cancelled);
        QCOMPARE(asked, 2);
        QVERIFY(!rows.finished);
        // A new file leaves nothing behind, and an older file is still there holding "alt", so a
        // cancelled export does not touch it.
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files),
                 older ? QStringList{QFileInfo(file).fileName()} : QStringList{});
        if (older) QCOMPARE(readFile(file), QByteArray("alt"));
    }

    void unwritableFolder_data()
    {
        QTest::addColumn<bool>("workbook");
        QTest::newRow("text") << false;
        QTest::newRow("workbook") << true;
    }
    void unwritableFolder()
    {
        QFETCH(bool, workbook);
        QTemporaryDir dir;
        // The subfolder fehlt does not exist, so the target cannot be opened.
        const QString file = dir.filePath(QStringLiteral("fehlt/x") + (workbook ? ".XLSX" : ".CSV"));
        ListRows rows({{"a"}});
        try {
            // Both writers must throw WriteError instead of returning a Result; reaching QFAIL
            // means one of them returned.
            workbook ? writeXlsx(file, {}, textColumns({"T"}), rows)
                     : writeCsv(file, textColumns({"T"}), rows);
            QFAIL("written into a folder that does not exist");
        } catch (const WriteError& e) {
            // The message must begin with the German "could not be written" text that names the
            // full path.
            QVERIFY2(QString::fromUtf8(e.what()).startsWith(
                         QStringLiteral("Die Datei \"%1\" konnte nicht geschrieben werden").arg(file)),
                     e.what());
        }
        // finish is not called when the file cannot be opened. The folder stays empty, with no
        // subfolder created either.
        QVERIFY(!rows.finished);
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot), QStringList{});
    }
};

// Runs the tests without a GUI application object. The moc include is needed because the Q_OBJECT
// class is declared in this .cpp.
QTEST_GUILESS_MAIN(TestGridExport)
#include "tst_gridexport.moc"
