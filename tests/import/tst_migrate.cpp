// The takeover of the previous generation's data: Paradox tables written with
// pxlib into a temporary folder, read back by our reader, checked and copied
// into a fresh database, then every table compared field by field.
#include "data/login.h"
#include "import/frmMigrate.h"
#include "import/migrate.h"
#include "import/paradoxwriter.h"
#include "platform/Clock.h"
#include "platform/Paths.h"
#include "platform/RegistryStore.h"
#include "platform/Shell.h"
#include "support/TestDataModule.h"
#include "support/WidgetLookup.h"

#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QtTest>

namespace {

using ParadoxWriter::Column;
using Rows = QVector<QVariantList>;

// A null QVariant written as a field leaves that Paradox field empty.
const QVariant N; // an empty old field
// The day-0 date of the old tables. The oldValues case "zero date" shows it reads back as no date.
const QDate kZero(1899, 12, 30);
// The password key the migration reads from the machine registry. Migrated writes it unless told
// otherwise.
const QString kKey = QStringLiteral("Tamlo29Key!");
// The fixed clock time; every date the migration fills with "now" is expected to equal its date.
const QDateTime kNow(QDate(2026, 3, 1), QTime(10, 0));

// unscramble applied twice gives the input back (smallConversions checks this), so one pass
// produces the stored form of a password.
QString scrambled(const QString& password)
{
    return Migrate::unscramble(password, kKey); // the exclusive-or undoes itself
}

// QVERIFY inside a helper only returns from the helper. The failure is recorded with the file name
// and the calling test goes on.
void table(const QString& folder, const QString& file, const QVector<Column>& columns, const Rows& rows)
{
    QVERIFY2(ParadoxWriter::write(QDir(folder).filePath(file), columns, rows), qPrintable(file));
}

// A picture that stays well above 1000 bytes as JPEG (noise compresses badly).
QByteArray coverJpeg(QRgb tint)
{
    // XOR-ing the tint with up to six random low bits per channel keeps the colour near the tint.
    // The noise keeps the JPEG above the 1000-byte cover minimum.
    QImage image(120, 160, QImage::Format_RGB32);
    auto* random = QRandomGenerator::global();
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            image.setPixel(x, y, tint ^ (random->generate() & 0x3F3F3F));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPEG", 90);
    return bytes;
}

void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    // A failed open records the failure and returns from this helper only.
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// Each column is a name, a Paradox type letter and, for text and memo, a size. The row literals
// below must follow this order.
const QVector<Column> kAuthorColumns{
    {"ID", 'I'}, {"Name", 'A', 40}, {"Vorname", 'A', 40}, {"markiert", 'L'}, {"Info", 'M', 20}};
const QVector<Column> kPublisherColumns{{"ID", 'I'},          {"Name", 'A', 60}, {"plz", 'A', 10},
                                        {"ort", 'A', 40},     {"tel", 'A', 20},  {"fax", 'A', 20},
                                        {"strasse", 'A', 40}, {"markiert", 'L'}};
// Twenty-four columns. The reader rows in writeLibraryPeople list every field in this order,
// including the empty ones.
const QVector<Column> kReaderColumns{
    {"ID", 'I'},          {"Name", 'A', 255},     {"vorName", 'A', 30},  {"bemerkungen", 'M', 20},
    {"strasse", 'A', 40}, {"ort", 'A', 40},       {"plz", 'A', 10},      {"telefon", 'A', 20},
    {"barcode", 'A', 13}, {"geschlecht", 'A', 1}, {"maxbuecher", 'S'},   {"maxbuecherind", 'L'},
    {"gebjahr", 'A', 4},  {"usergruppe", 'S'},    {"passwort", 'A', 20}, {"email", 'A', 60},
    {"anrede", 'A', 20},  {"klasse", 'A', 10},    {"markiert", 'L'},     {"aktiv", 'L'},
    {"createdate", 'D'},  {"updatedate", 'D'},    {"createuser", 'S'},   {"updateuser", 'S'}};
const QVector<Column> kTypeColumns{{"ID", 'I'},           {"Typs", 'A', 15},   {"Bezeichnung", 'A', 60},
                                   {"ausleihfrist", 'S'}, {"COLOUR", 'A', 20}, {"zaehlen", 'L'}};
// Indices used by medium() and the pippi row: 0 ID, 1 author, 2 publisher, 3 reader, 4 title, 5
// barcode, 6 ISBN, 9 inventory number, 10 year, 11 flags, 16 Antolin since, 21/22 reservation, 24
// inventory date, 25/26 create/update date, 33 delisted.
const QVector<Column> kMediaColumns{{"ID", 'I'},
                                    {"autor_id", 'I'},
                                    {"verlag_id", 'I'},
                                    {"kind_id", 'I'},
                                    {"titel", 'A', 100},
                                    {"barcode", 'A', 20},
                                    {"isbn", 'A', 60},
                                    {"rlabel", 'A', 20},
                                    {"medientyp", 'I'},
                                    {"inventarnummer", 'A', 20},
                                    {"jahr", 'A', 10},
                                    {"flags", 'I'},
                                    {"lesealter", 'A', 10},
                                    {"Freitext1", 'A', 20},
                                    {"Freitext5", 'A', 20},
                                    {"datum", 'D'},
                                    {"antolin_seit", 'D'},
                                    {"antolingelesen", 'I'},
                                    {"antolin", 'L'},
                                    {"preis", 'N'},
                                    {"Schulfach", 'A', 20},
                                    {"reserviert_von", 'D'},
                                    {"reserviert_bis", 'D'},
                                    {"reserviertid", 'I'},
                                    {"invdatum", 'D'},
                                    {"createdate", 'D'},
                                    {"updatedate", 'D'},
                                    {"createuser", 'S'},
                                    {"updateuser", 'S'},
                                    {"markiert", 'L'},
                                    {"stichwort", 'A', 60},
                                    {"istSchulbuch", 'L'},
                                    {"pmark", 'L'},
                                    {"ausgelistet", 'L'}};

// A medium row: the columns above in order, most left empty.
QVariantList medium(int id, const QVariant& author, const QVariant& reader, const QString& title,
                    const QString& barcode, const QVariant& isbn, int type, const QVariant& invNo,
                    const QString& jahr)
{
    // Starts with every field null; only the arguments and the day-0 dates below are filled.
    QVariantList r(kMediaColumns.size());
    r[0] = id;
    r[1] = author;
    r[3] = reader;
    // An empty title is written as a null field, which is how writeFaultyLibrary gets a medium
    // without title.
    r[4] = title.isEmpty() ? N : QVariant(title);
    r[5] = barcode;
    r[6] = isbn;
    r[8] = type;
    r[9] = invNo;
    r[10] = jahr;
    for (int i : {16, 21, 22, 24, 25, 26}) // the dates the old program left at day 0
        r[i] = kZero;
    return r;
}

// The people and media types of a small library's old data.
void writeLibraryPeople(const QString& folder, const QString& longName)
{
    // Author 3 has no name and is expected to be skipped, leaving IDs 1, 2 and 7. Doubled
    // apostrophes, as in "O''Brien", are expected to arrive single. The mixed-case file names
    // check that tables are found whatever their case.
    table(folder, "AUTOR.DB", kAuthorColumns,
          {{1, "Lindgren", "Astrid", true, "Schwedische Autorin, schrieb über Pippi und viele andere"},
           {2, "O''Brien", "Flann", false, N},
           {3, N, N, false, "ohne Namen"},
           {7, "Ende", N, false, N}});
    // Publisher 2 has no name and is skipped, leaving IDs 1 and 5.
    table(folder, "Verlag.db", kPublisherColumns,
          {{1, "Oetinger", "22085", "Hamburg", "040-1", "040-2", "Poppenbütteler Chaussee 53", true},
           {2, N, "1", "Nirgendwo", N, N, N, false},
           {5, "Carlsen''s", N, "Hamburg", N, N, N, false}});
    // Reader 10 fills every field. Reader 11 has group 4 and class "5a". Reader 12 carries the
    // caller's long name: 200 or 255 characters get it refused, while "Kurz" lets it through.
    // Reader 13 has no last name and never arrives. Reader 14 has the year "abcd" and the unknown
    // group 9.
    table(folder, "kind.db", kReaderColumns,
          {{10,
            "Meier",
            "Anna",
            "Liest gern Abenteuer, am liebsten dicke Bücher",
            "Hauptstr. 1",
            "Köln",
            "50667",
            "0221-1",
            "2000002000017",
            "w",
            5,
            true,
            "2010",
            1,
            scrambled("geheim"),
            "anna@x.de",
            "Frau",
            "Kl.7b",
            false,
            true,
            QDate(2020, 8, 1),
            kZero,
            3,
            N},
           {11, "D''Angelo", "Marco", N,     N, N, N, N, "2000002000024", "m", 3, false, "10", 4, N, N,
            N,  "5a",        true,    false, N, N, N, N},
           {12, longName, "Zu",  N,    N, N, N, N, "2000002000031", "w", 3, false, N, 2, N, N,
            N,  "6c",     false, true, N, N, N, N},
           {13, N, "Ohne", N, N, N, N, N, N, N, N, false, N, 1, N, N, N, N, false, true, N, N, N, N},
           {14, "Klein", "Kai", N,    N, N, N, N, "2000002000048", "m", N, false, "abcd", 9, N, N,
            N,  "10",    false, true, N, N, N, N}});
    // Colours in three notations: "$00FF0000" gives 0xFF0000, the name "clRed" gives 0x0000FF, and
    // "255" stays 255. The CD type lends for 0 days, which the protocol turns into 14.
    table(folder, "medientyp.DB", kTypeColumns,
          {{1, "Buch", "Bücher", 28, "$00FF0000", true},
           {2, "CD", "CD''s", 0, "clRed", false},
           {3, "Spiel", "Spiele", 7, "255", true}});
}

// The media of that library, their loans, the old defaults and the covers.
void writeLibraryMedia(const QString& folder)
{
    // Medium 100 fills nearly every field. It is on loan to reader 10 and reserved by reader 11,
    // and its cover is found by ISBN.
    QVariantList pippi =
        medium(100, 1, 10, "Pippi Langstrumpf", "2000001000015", "9783789141619", 1, "INV-0042", "1999");
    pippi[2] = 1;
    pippi[7] = "Lin";
    // 133 = 128 + 4 + 1, so FREEBOOLEAN1, 3 and 8 are expected set.
    pippi[11] = 133; // bits 0, 2 and 7
    pippi[12] = "8-10";
    pippi[13] = "Regal 3";
    pippi[14] = "Spende";
    pippi[15] = QDate(2026, 1, 5);
    pippi[16] = QDate(2020, 2, 2);
    pippi[17] = 12;
    pippi[18] = true;
    // 12.95 is expected back as 1295 cents.
    pippi[19] = 12.95;
    pippi[20] = "Deutsch";
    pippi[23] = 11;
    pippi[25] = QDate(2019, 5, 6);
    pippi[29] = true;
    pippi[30] = "Kinder";
    pippi[31] = true;
    pippi[32] = true;
    // Publisher 0 and reader 0 become null references. The delisted flag becomes today's date, the
    // year "2001-05" becomes 1 May 2001, and with no ISBN its cover is found by barcode.
    QVariantList teufel = medium(101, 2, 0, "Des Teufels'' Werk", "2000001000022", N, 2, "17", "2001-05");
    teufel[2] = 0;
    teufel[33] = true;
    // A 50-digit ISBN gets this medium refused and written to the migration log.
    QVariantList broken =
        medium(105, 1, 0, "Zu lange ISBN", "2000001000053", QString(50, QChar('9')), 1, "5", "2010");
    // Medium 102 points to the missing author 99 and holds the largest inventory number, 123456.
    // Medium 103 has the unusable year "19" and no inventory number.
    table(folder, "buch.db", kMediaColumns,
          {pippi, teufel,
           medium(102, 99, 11, "Momo", "2000001000039", "9783522202107", 3, "123456", "2003-07-15"),
           medium(103, 7, 0, "Ohne Jahr", "2000001000046", N, 1, N, "19"), broken});

    // Rows are out of ID order. Return 2 closes loan 1 for medium 101. Return 4 for medium 103 has
    // no loan and changes nothing. Only the loans 1, 3 and 5 become protocol rows.
    table(folder, "PROTOKOLL.DB",
          {{"ID", 'I'}, {"aktion", 'A', 20}, {"Datum", 'D'}, {"Buch_ID", 'I'}, {"Kind_ID", 'I'}},
          {{3, "Ausleihe", QDate(2026, 1, 5), 100, 10},
           {1, "Ausleihe", QDate(2025, 12, 1), 101, 11},
           {2, "Rückgabe", QDate(2025, 12, 10), 101, 11},
           {4, "Rückgabe", QDate(2026, 1, 6), 103, 14},
           {5, "Ausleihe", QDate(2026, 1, 7), 102, 11}});

    // FlagName0 and FlagName7 are expected as the names of the first and eighth free flag.
    QVector<Column> settingsColumns{
        {"Freitext1Bez", 'A', 20}, {"Freitext5Bez", 'A', 20}, {"FlagName0", 'A', 20}, {"FlagName7", 'A', 20},
        {"MaxKlasse", 'S'},        {"MaxBuecher", 'S'},       {"Proxy", 'A', 40},     {"ProxyPort", 'I'}};
    table(folder, "vorgaben.db", settingsColumns,
          {{"Standort", "Spender", "Neu", "Beschädigt", 10, 4, "proxy.schule.de", 8080}});

    // Covers are named by ISBN or barcode. The third file has only 600 bytes, below the minimum,
    // so Momo gets no picture.
    QDir(folder).mkdir("jpg");
    writeFile(QDir(folder).filePath("jpg/9783789141619.jpg"), coverJpeg(0x3366CC));
    writeFile(QDir(folder).filePath("jpg/2000001000022.jpg"), coverJpeg(0xCC6633));
    writeFile(QDir(folder).filePath("jpg/9783522202107.jpg"), QByteArray(600, 'x'));
}

// The old data of a small library.
void writeLibrary(const QString& folder, const QString& longName)
{
    writeLibraryPeople(folder, longName);
    writeLibraryMedia(folder);
}

// The old data with each of the problems the check looks for.
void writeFaultyLibrary(const QString& folder)
{
    // The faulty data: an author and both publishers without name, a medium without title whose
    // seven-digit inventory number is too long, and barcodes with a blank and with '$'. The reader
    // and protocol tables are missing.
    table(folder, "autor.db", kAuthorColumns, {{1, N, N, false, N}, {2, "Ende", "Michael", false, N}});
    table(folder, "verlag.db", kPublisherColumns,
          {{1, N, N, N, N, N, N, false}, {2, N, "1", N, N, N, N, false}});
    table(folder, "buch.db", kMediaColumns,
          {medium(1, 2, 0, "", "2000001000015", N, 1, "1234567", "1999"),
           medium(2, 2, 0, "Momo", "20000 01", N, 1, "7", "1999"),
           medium(3, 2, 0, "Momo", "2000001$22", N, 1, "8", "1999")});
}

// Old data without any of those problems.
void writeCleanLibrary(const QString& folder)
{
    // Six digits in "999999" are still within the inventory-number limit, so this data has no
    // problems.
    table(folder, "autor.db", kAuthorColumns, {{1, "Ende", N, false, N}});
    table(folder, "verlag.db", kPublisherColumns, {{1, "Thienemann", N, N, N, N, N, false}});
    table(folder, "buch.db", kMediaColumns, {medium(1, 1, 0, "Momo", "2000001000015", N, 1, "999999", "")});
}

QVariantMap rowOf(Connection& c, const QString& sql, const QVariant& id)
{
    // The ID argument is bound to the :ID placeholder. Keys take the column names as the result
    // reports them, which the tests read in upper case.
    const ResultSet r = c.select(sql, {{"ID", id}});
    QVariantMap out;
    // No row gives an empty map, so a missing record reads as null in every field.
    if (r.isEmpty()) return out;
    for (int i = 0; i < r.columns->count(); ++i)
        out.insert(r.columns->at(i).name, r.rows.first().value(i));
    return out;
}

QString readFile(const QString& path)
{
    QFile f(path);
    // An unreadable or missing file gives an empty string, and the log checks then fail on
    // content.
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

} // namespace

class TestMigrate : public QObject
{
    Q_OBJECT

private:
    // A library migrated into a fresh database.
    struct Migrated
    {
        // The old-data folder and the data module are members, so they live as long as a test
        // holds the Migrated object.
        QTemporaryDir old;
        TestDataModule t;
        bool ran = false;
        // more: what a case adds to the old data folder
        Migrated(const QString& longName = QString(200, QChar('L')), bool withKey = true,
                 const std::function<void(const QString&)>& more = {})
        {
            // The clock is fixed before the run so dates filled with "now" can be compared.
            // cleanup() resets it after each test.
            Clock::setFixed(kNow);
            // Without the key in the machine registry, passwords are not taken over and the log
            // says so.
            if (withKey)
                RegistryStore(RegistryStore::Scope::Machine)
                    .writeString(RegistryStore::baseKey(), Migrate::kPasswordKeySetting, kKey);
            writeLibrary(old.path(), longName);
            // The hook runs after the standard data is written and before the migration, so a case
            // can rename or add files.
            if (more) more(old.path());
            Migrate::Migration m(*t.dm, old.path());
            ran = m.run();
        }
        Connection& c() { return t.conn(); }
        QVariantMap book(int id) { return rowOf(c(), "select * from books where ID = :ID", id); }
        QVariantMap reader(int id) { return rowOf(c(), "select * from readers where ID = :ID", id); }
        QVariantMap loan(int id) { return rowOf(c(), "select * from protocol where ID = :ID", id); }
        // The table name is joined into the SQL, so callers pass only fixed names.
        QList<int> ids(const QString& tableName)
        {
            QList<int> out;
            for (const Row& r : c().select("select ID from " + tableName + " order by ID").rows)
                out << r.value(0).toInt();
            return out;
        }
    };

private Q_SLOTS:
    // Runs after every test function, so a fixed clock does not leak into the next one.
    void cleanup() { Clock::reset(); }

    // --- the reader of the old tables ---

    void paradoxValuesComeBackAsWritten()
    {
        QTemporaryDir dir;
        const QString longText =
            QStringLiteral("Ein Text über „Öfen“ für 5 € – länger als der Platz im Satz");
        // The memo has 12 characters of room but holds the much longer text, which must still come
        // back whole.
        table(dir.path(), "Misc.DB",
              {{"ID", 'I'},
               {"Text", 'A', 40},
               {"Memo", 'M', 12},
               {"Tag", 'D'},
               {"Ja", 'L'},
               {"Zahl", 'N'},
               {"K", 'S'}},
              {{1, "Grüße €", longText, QDate(2003, 7, 15), true, 12.5, 3}, {2, N, N, N, false, N, N}});
        ParadoxTable t;
        // The file is "Misc.DB" but opened as "misc", and fields are looked up as "TEXT", "text"
        // and "memo", so names match regardless of case.
        QVERIFY2(t.openIn(dir.path(), "misc"), qPrintable(t.errorString()));
        QCOMPARE(t.rowCount(), 2);
        QCOMPARE(t.fieldIndex("text"), 1);
        const auto rows = t.readAll();
        QCOMPARE(rows[0].value("ID"), QVariant(1));
        QCOMPARE(rows[0].text("TEXT"), QStringLiteral("Grüße €"));
        QCOMPARE(rows[0].text("memo"), longText);
        QCOMPARE(rows[0].value("Tag"), QVariant(QDate(2003, 7, 15)));
        QCOMPARE(rows[0].flag("Ja"), 1);
        QCOMPARE(rows[0].value("Zahl").toDouble(), 12.5);
        QCOMPARE(rows[0].integer("K"), QVariant(3));
        // Row 2 shows empty fields: null text and dates, flag 0 for false, and no value for an
        // empty number.
        QVERIFY(rows[1].value("Text").isNull());
        QVERIFY(rows[1].nonEmpty("Memo").isNull());
        QVERIFY(rows[1].date("Tag").isNull());
        QCOMPARE(rows[1].flag("Ja"), 0);
        QVERIFY(rows[1].integer("K").isNull());
        QVERIFY(!rows[1].has("nicht da"));
    }

    void missingTableIsAnError()
    {
        QTemporaryDir dir;
        ParadoxTable t;
        // The error names the file it looked for; a file that is not a Paradox table also fails
        // with some message.
        QVERIFY(!t.openIn(dir.path(), "autor"));
        QVERIFY(t.errorString().contains("autor.db"));
        writeFile(dir.filePath("autor.db"), "kein Paradox");
        QVERIFY(!t.openIn(dir.path(), "autor"));
        QVERIFY(!t.errorString().isEmpty());
    }

    void oldValues_data()
    {
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<int>("flag");
        QTest::addColumn<QVariant>("date");
        // Flags come from "T"/"F" or a boolean. Dates come from dates and timestamps cut to the
        // day. The day-0 date and null give neither.
        QTest::newRow("T") << QVariant("T") << 1 << QVariant();
        QTest::newRow("F") << QVariant("F") << 0 << QVariant();
        QTest::newRow("true") << QVariant(true) << 1 << QVariant();
        QTest::newRow("zero date") << QVariant(kZero) << 0 << QVariant();
        QTest::newRow("date") << QVariant(QDate(2001, 5, 1)) << 0 << QVariant(QDate(2001, 5, 1));
        QTest::newRow("timestamp") << QVariant(QDateTime(QDate(2001, 5, 1), QTime(8, 0))) << 0
                                   << QVariant(QDate(2001, 5, 1));
        QTest::newRow("null") << QVariant() << 0 << QVariant();
    }
    void oldValues()
    {
        QFETCH(QVariant, value);
        QFETCH(int, flag);
        QFETCH(QVariant, date);
        QCOMPARE(ParadoxTable::flagValue(value), flag);
        QCOMPARE(ParadoxTable::dateValue(value), date);
    }

    // --- conversions ---

    void classSplit_data()
    {
        QTest::addColumn<QString>("klasse");
        QTest::addColumn<QString>("prefix");
        QTest::addColumn<QVariant>("grade");
        QTest::addColumn<QString>("suffix");
        // The prefix is the text before the first digit, the grade is all later digits joined, and
        // the suffix is the other characters after the first digit. "Jg 1 2c" gives "Jg ", 12 and
        // " c". Without a digit the whole text is the prefix.
        QTest::newRow("Kl.7b") << "Kl.7b"
                               << "Kl." << QVariant(7) << "b";
        QTest::newRow("5a") << "5a"
                            << "" << QVariant(5) << "a";
        QTest::newRow("10") << "10"
                            << "" << QVariant(10) << "";
        QTest::newRow("Jg 1 2c") << "Jg 1 2c"
                                 << "Jg " << QVariant(12) << " c";
        QTest::newRow("Lehrer") << "Lehrer"
                                << "Lehrer" << QVariant() << "";
        QTest::newRow("empty") << ""
                               << "" << QVariant() << "";
    }
    void classSplit()
    {
        QFETCH(QString, klasse);
        const Migrate::ClassParts parts = Migrate::splitClass(klasse);
        QTEST(parts.prefix, "prefix");
        QTEST(parts.grade, "grade");
        QTEST(parts.suffix, "suffix");
    }

    void publishingDate_data()
    {
        QTest::addColumn<QString>("jahr");
        QTest::addColumn<QVariant>("date");
        // A year gives 1 January. Year and month with '-' or '/' give the first of the month. Two
        // digits, letters, month 13 or five digits give nothing, and outer blanks are ignored.
        QTest::newRow("1999") << "1999" << QVariant(QDate(1999, 1, 1));
        QTest::newRow("2001-05") << "2001-05" << QVariant(QDate(2001, 5, 1));
        QTest::newRow("1998/07") << "1998/07" << QVariant(QDate(1998, 7, 1));
        QTest::newRow("2003-07-15") << "2003-07-15" << QVariant(QDate(2003, 7, 15));
        QTest::newRow("19") << "19" << QVariant();
        QTest::newRow("letters") << "abcd" << QVariant();
        QTest::newRow("month 13") << "2001-13" << QVariant();
        QTest::newRow("five") << "19999" << QVariant();
        QTest::newRow("blanks") << " 2004 " << QVariant(QDate(2004, 1, 1));
    }
    void publishingDate()
    {
        QFETCH(QString, jahr);
        QTEST(Migrate::publishingDate(jahr), "date");
    }

    void smallConversions()
    {
        QCOMPARE(Migrate::singleApostrophes(QStringLiteral("O''Brien''s")), QStringLiteral("O'Brien's"));
        // Only a four-digit year gives a birth date, set to 1 January.
        QCOMPARE(Migrate::birthDate("2010"), QVariant(QDate(2010, 1, 1)));
        QCOMPARE(Migrate::birthDate("10"), QVariant());
        QCOMPARE(Migrate::birthDate("abcd"), QVariant());
        // Old groups 1 to 4 map to 3, 4, 2 and 1; 0 and 5 map to nothing.
        const QList<QPair<int, QVariant>> groups{{1, 3}, {2, 4}, {3, 2}, {4, 1}, {0, {}}, {5, {}}};
        for (const auto& [old, group] : groups)
            QCOMPARE(Migrate::userGroup(old), group);
        QCOMPARE(Migrate::unscramble(Migrate::unscramble("geheim", kKey), kKey), QStringLiteral("geheim"));
        QVERIFY(Migrate::unscramble("geheim", kKey) != QStringLiteral("geheim"));
        // An empty key leaves the text unchanged.
        QCOMPARE(Migrate::unscramble("abc", ""), QStringLiteral("abc"));
        QCOMPARE(ParadoxTable::colourValue("$00FF0000"), QVariant(0xFF0000));
        QCOMPARE(ParadoxTable::colourValue("clRed"), QVariant(0x0000FF));
        QCOMPARE(ParadoxTable::colourValue("4227072"), QVariant(4227072));
        QCOMPARE(ParadoxTable::colourValue("Regenbogen"), QVariant());
        // Inventory numbers take the digits of a text or the value of a number; text without
        // digits gives -1.
        QCOMPARE(Migrate::inventoryNumber("INV-0042"), 42);
        QCOMPARE(Migrate::inventoryNumber(QVariant(1234567.0)), 1234567);
        QCOMPARE(Migrate::inventoryNumber("ohne"), -1);
        QCOMPARE(Migrate::flagBits(133), (QList<int>{1, 0, 1, 0, 0, 0, 0, 1}));
        QCOMPARE(Migrate::flagBits(1024), (QList<int>{0, 0, 0, 0, 0, 0, 0, 1}));
        // Zero and negative old IDs mean no reference.
        QCOMPARE(Migrate::reference(0), QVariant());
        QCOMPARE(Migrate::reference(-1), QVariant());
        QCOMPARE(Migrate::reference(4), QVariant(4));
    }
    // --- the takeover ---

    void authorsPublishersAndTypesKeepTheirIds()
    {
        Migrated m;
        QVERIFY(m.ran);
        QCOMPARE(m.ids("authors"), (QList<int>{1, 2, 7}));
        // Doubled apostrophes arrive single, and the old flag lands in CHECKED.
        const QVariantMap a = rowOf(m.c(), "select * from authors where ID = :ID", 2);
        QCOMPARE(a["LASTNAME"].toString(), QStringLiteral("O'Brien"));
        QCOMPARE(a["FIRSTNAME"].toString(), QStringLiteral("Flann"));
        QCOMPARE(a["CHECKED"].toInt(), 0);
        QVERIFY(a["INFO"].isNull());
        const QVariantMap lindgren = rowOf(m.c(), "select * from authors where ID = :ID", 1);
        QCOMPARE(lindgren["CHECKED"].toInt(), 1);
        QCOMPARE(lindgren["INFO"].toString(),
                 QStringLiteral("Schwedische Autorin, schrieb über Pippi und viele andere"));
        // Every taken-over record is expected under MANDANT 1.
        QCOMPARE(lindgren["MANDANT"].toInt(), 1);

        QCOMPARE(m.ids("publishers"), (QList<int>{1, 5}));
        const QVariantMap p = rowOf(m.c(), "select * from publishers where ID = :ID", 1);
        QCOMPARE(p["NAME"].toString(), QStringLiteral("Oetinger"));
        QCOMPARE(p["ZIP"].toString(), QStringLiteral("22085"));
        QCOMPARE(p["CITY"].toString(), QStringLiteral("Hamburg"));
        QCOMPARE(p["PHONE"].toString(), QStringLiteral("040-1"));
        QCOMPARE(p["FAX"].toString(), QStringLiteral("040-2"));
        QCOMPARE(p["STREET"].toString(), QStringLiteral("Poppenbütteler Chaussee 53"));
        QCOMPARE(p["B_CHECKED"].toInt(), 1);
        QCOMPARE(rowOf(m.c(), "select NAME from publishers where ID = :ID", 5)["NAME"].toString(),
                 QStringLiteral("Carlsen's"));

        QCOMPARE(m.ids("mediatypes"), (QList<int>{1, 2, 3}));
        const ResultSet types =
            m.c().select("select KEYNAME, DESCRIPTION, MAXPERIOD, COLOR, COUNTED, ISDEFAULT "
                         "from mediatypes order by ID");
        // Rows are compared as strings, so 0xFF0000 must match the stored colour's decimal text.
        // Only the first type is the default.
        const QList<QVariantList> expected{{"Buch", "Bücher", 28, 0xFF0000, 1, 1},
                                           {"CD", "CD's", 0, 0x0000FF, 0, 0},
                                           {"Spiel", "Spiele", 7, 255, 1, 0}};
        for (int i = 0; i < expected.size(); ++i)
            for (int col = 0; col < expected[i].size(); ++col)
                QCOMPARE(types.value(i, col).toString(), expected[i][col].toString());
    }

    void readersArriveWithClassesGroupsAndPasswords()
    {
        Migrated m;
        QCOMPARE(m.ids("readers"), (QList<int>{10, 11, 14}));
        const QVariantMap anna = m.reader(10);
        QCOMPARE(anna["LASTNAME"].toString(), QStringLiteral("Meier"));
        QCOMPARE(anna["FIRSTNAME"].toString(), QStringLiteral("Anna"));
        QCOMPARE(anna["INFO"].toString(), QStringLiteral("Liest gern Abenteuer, am liebsten dicke Bücher"));
        QCOMPARE(anna["STREET"].toString(), QStringLiteral("Hauptstr. 1"));
        QCOMPARE(anna["CITY"].toString(), QStringLiteral("Köln"));
        QCOMPARE(anna["ZIP"].toString(), QStringLiteral("50667"));
        QCOMPARE(anna["PHONE"].toString(), QStringLiteral("0221-1"));
        QCOMPARE(anna["BARCODE"].toString(), QStringLiteral("2000002000017"));
        QCOMPARE(anna["SEX"].toString(), QStringLiteral("w"));
        QCOMPARE(anna["MAXTITLES"].toInt(), 5);
        QCOMPARE(anna["B_MAXTITLES"].toInt(), 1);
        QCOMPARE(anna["BIRTHDATE"].toDate(), QDate(2010, 1, 1));
        QCOMPARE(anna["USERGROUP"].toInt(), 3);
        // The stored password is the digest of the unscrambled old password, not the old text.
        QCOMPARE(anna["PASSWORD"].toString(), passwordDigest("geheim"));
        QCOMPARE(anna["EMAIL"].toString(), QStringLiteral("anna@x.de"));
        QCOMPARE(anna["SALUTATION"].toString(), QStringLiteral("Frau"));
        QCOMPARE(anna["CLASS_PREFIX"].toString(), QStringLiteral("Kl."));
        QCOMPARE(anna["CLASS"].toInt(), 7);
        QCOMPARE(anna["CLASS_SUFFIX"].toString(), QStringLiteral("b"));
        QCOMPARE(anna["B_CHECKED"].toInt(), 0);
        QCOMPARE(anna["ACTIVE"].toInt(), 1);
        QCOMPARE(anna["CREATEDATE"].toDate(), QDate(2020, 8, 1));
        QCOMPARE(anna["UPDATEDATE"].toDate(), kNow.date()); // the old zero date
        QCOMPARE(anna["CREATEUSER"].toInt(), 3);

        const QVariantMap marco = m.reader(11);
        QCOMPARE(marco["LASTNAME"].toString(), QStringLiteral("D'Angelo"));
        QVERIFY(marco["CLASS_PREFIX"].isNull());
        QCOMPARE(marco["CLASS"].toInt(), 5);
        QCOMPARE(marco["CLASS_SUFFIX"].toString(), QStringLiteral("a"));
        QCOMPARE(marco["USERGROUP"].toInt(), 1);
        QVERIFY(marco["BIRTHDATE"].isNull());
        QVERIFY(marco["PASSWORD"].isNull());
        QCOMPARE(marco["ACTIVE"].toInt(), 0);
        QCOMPARE(marco["B_CHECKED"].toInt(), 1);

        const QVariantMap kai = m.reader(14);
        QCOMPARE(kai["CLASS"].toInt(), 10);
        QVERIFY(kai["CLASS_SUFFIX"].isNull());
        // userGroup(9) gives nothing, yet the reader arrives with group 1.
        QCOMPARE(kai["USERGROUP"].toInt(), 1); // an unknown old group
    }

    void mediaArriveFieldByField()
    {
        Migrated m;
        QCOMPARE(m.ids("books"), (QList<int>{100, 101, 102, 103}));
        const QVariantMap pippi = m.book(100);
        QCOMPARE(pippi["AUTHORID"].toInt(), 1);
        QCOMPARE(pippi["PUBLISHERID"].toInt(), 1);
        QCOMPARE(pippi["READERID"].toInt(), 10);
        QCOMPARE(pippi["TITLE"].toString(), QStringLiteral("Pippi Langstrumpf"));
        QCOMPARE(pippi["INVENTORYNO"].toString(), QStringLiteral("INV-0042"));
        QCOMPARE(pippi["BARCODE"].toString(), QStringLiteral("2000001000015"));
        QCOMPARE(pippi["ISBN"].toString(), QStringLiteral("9783789141619"));
        QCOMPARE(pippi["RLABEL"].toString(), QStringLiteral("Lin"));
        QCOMPARE(pippi["MEDIATYPE"].toInt(), 1);
        QCOMPARE(pippi["PUBLISHINGDATE"].toDate(), QDate(1999, 1, 1));
        QCOMPARE(pippi["FLAGS"].toInt(), 133);
        const QList<int> bits{1, 0, 1, 0, 0, 0, 0, 1};
        for (int i = 0; i < 8; ++i)
            QCOMPARE(pippi[QStringLiteral("FREEBOOLEAN%1").arg(i + 1)].toInt(), bits[i]);
        QCOMPARE(pippi["READERSAGE"].toString(), QStringLiteral("8-10"));
        QCOMPARE(pippi["FREETEXT1"].toString(), QStringLiteral("Regal 3"));
        QCOMPARE(pippi["FREETEXT5"].toString(), QStringLiteral("Spende"));
        QCOMPARE(pippi["DATE_OUT"].toDate(), QDate(2026, 1, 5));
        QCOMPARE(pippi["ANTOLIN_SINCE"].toDate(), QDate(2020, 2, 2));
        QCOMPARE(pippi["ANTOLIN_NUMREAD"].toInt(), 12);
        QCOMPARE(pippi["ANTOLIN"].toInt(), 1);
        QCOMPARE(pippi["PRICE"].value<Money>(), Money::fromCents(1295));
        QCOMPARE(pippi["SUBJECT"].toString(), QStringLiteral("Deutsch"));
        QCOMPARE(pippi["RESERVED_READERID"].toInt(), 11);
        QVERIFY(pippi["RESERVED_FROM"].isNull());
        QVERIFY(pippi["RESERVED_UNTIL"].isNull());
        QVERIFY(pippi["INVENTORYDATE"].isNull());
        QCOMPARE(pippi["CREATEDATE"].toDate(), QDate(2019, 5, 6));
        QCOMPARE(pippi["UPDATEDATE"].toDate(), kNow.date());
        QCOMPARE(pippi["CHECKED"].toInt(), 1);
        QCOMPARE(pippi["KEYWORDS"].toString(), QStringLiteral("Kinder"));
        QCOMPARE(pippi["ISSCHOOLBOOK"].toInt(), 1);
        QCOMPARE(pippi["PMARK"].toInt(), 1);
        // The old delisted flag was false here, so DELISTED stays empty rather than dated.
        QVERIFY(pippi["DELISTED"].isNull());
        // due date of the open loan (P_AFTER_MIG): lent on 05.01. for 28 days
        QCOMPARE(pippi["DATE_BACK"].toDate(), QDate(2026, 2, 2));

        const QVariantMap teufel = m.book(101);
        QCOMPARE(teufel["TITLE"].toString(), QStringLiteral("Des Teufels' Werk"));
        QVERIFY(teufel["PUBLISHERID"].isNull());
        QVERIFY(teufel["READERID"].isNull());
        QCOMPARE(teufel["PUBLISHINGDATE"].toDate(), QDate(2001, 5, 1));
        QCOMPARE(teufel["DELISTED"].toDate(), kNow.date());
        QVERIFY(teufel["DATE_OUT"].isNull());

        const QVariantMap momo = m.book(102);
        QVERIFY(momo["AUTHORID"].isNull()); // the old author 99 was lost
        QCOMPARE(momo["PUBLISHINGDATE"].toDate(), QDate(2003, 7, 15));
        QVERIFY(m.book(103)["PUBLISHINGDATE"].isNull());
        QVERIFY(m.book(103)["INVENTORYNO"].isNull());
        // the inventory numbers go on after the largest old one
        QCOMPARE(m.c().generatorValue("INVNO_GEN"), 123456);
    }

    void coversByIsbnOrBarcodeAboveTheMinimumSize()
    {
        // a file named by the barcode of medium 103 that is no picture
        const QByteArray notAPicture(2000, 'x');
        Migrated m(QString(200, QChar('L')), true, [&](const QString& folder) {
            // Renaming the folder to "JPG" and using ".JPG" checks that cover files are matched
            // regardless of case.
            QVERIFY(QDir(folder).rename("jpg", "JPG")); // names in any case
            writeFile(QDir(folder).filePath("JPG/2000001000046.JPG"), notAPicture);
        });
        // Only the covers of 100 and 101 become images.
        QCOMPARE(m.c().scalar("select count(*) from images").toInt(), 2);
        QVERIFY(m.book(103)["IMAGEID"].isNull());
        const QString broken = QDir(m.old.path()).filePath("JPG/2000001000046.JPG");
        const QStringList messages = m.t.messages();
        QVERIFY(std::any_of(messages.begin(), messages.end(), [&](const QString& text) {
            // The message names the rejected file with native separators after a "\n\r" line
            // break.
            return text.endsWith("\n\rFehlerhafte JPG-Datei " + QDir::toNativeSeparators(broken));
        }));
        const QVariant pippi = m.book(100)["IMAGEID"];
        const QVariant teufel = m.book(101)["IMAGEID"];
        QVERIFY(!pippi.isNull() && !teufel.isNull() && pippi != teufel);
        QVERIFY(m.book(102)["IMAGEID"].isNull()); // its file has fewer than 1000 bytes
        QFile file(QDir(m.old.path()).filePath("JPG/2000001000022.jpg"));
        QVERIFY(file.open(QIODevice::ReadOnly));
        // The stored image must be byte for byte the old file.
        QCOMPARE(m.c().scalar("select IMAGE from images where ID = :I", {{"I", teufel}}).toByteArray(),
                 file.readAll());
    }

    void protocolOfLoansAndReturns()
    {
        Migrated m;
        // Returns update their loans instead of adding rows, so only loans 1, 3 and 5 remain.
        QCOMPARE(m.ids("protocol"), (QList<int>{1, 3, 5}));
        const QVariantMap first = m.loan(1);
        QCOMPARE(first["BOOKID"].toInt(), 101);
        QCOMPARE(first["READERID"].toInt(), 11);
        QCOMPARE(first["DATE_OUT"].toDate(), QDate(2025, 12, 1));
        QCOMPARE(first["CREATEDATE"].toDate(), QDate(2025, 12, 1));
        // the CD type lends for 0 days: 14 days instead
        QCOMPARE(first["DATE_BACK_EXPECTED"].toDate(), QDate(2025, 12, 15));
        QCOMPARE(first["DATE_BACK"].toDate(), QDate(2025, 12, 10));
        QCOMPARE(first["UPDATEDATE"].toDate(), QDate(2025, 12, 10));
        QCOMPARE(first["STATUS"].toInt(), 2);
        const QVariantMap open = m.loan(3);
        QCOMPARE(open["STATUS"].toInt(), 1);
        QVERIFY(open["DATE_BACK"].isNull());
        QCOMPARE(open["DATE_BACK_EXPECTED"].toDate(), QDate(2026, 2, 2));
        // Medium 102 is of type 3 with 7 days: lent on 7 January, due on 14 January.
        QCOMPARE(m.loan(5)["DATE_BACK_EXPECTED"].toDate(), QDate(2026, 1, 14));
        // the return of medium 103 had no loan: no row changed
        QCOMPARE(m.c().scalar("select count(*) from protocol where STATUS = 2").toInt(), 1);
    }

    void settingsFromTheOldDefaults()
    {
        Migrated m;
        const QVariantMap s = rowOf(m.c(), "select * from settings where MANDANT = :ID", 1);
        QCOMPARE(s["FT1NAME"].toString(), QStringLiteral("Standort"));
        QCOMPARE(s["FT5NAME"].toString(), QStringLiteral("Spender"));
        QCOMPARE(s["FB1NAME"].toString(), QStringLiteral("Neu"));
        QCOMPARE(s["FB8NAME"].toString(), QStringLiteral("Beschädigt"));
        QCOMPARE(s["MAXCLASS"].toInt(), 10);
        QCOMPARE(s["MAXBOOKS"].toInt(), 4);
        QCOMPARE(s["PROXYNAME"].toString(), QStringLiteral("proxy.schule.de"));
        QCOMPARE(s["PROXYPORT"].toInt(), 8080);
    }

    void refusedRecordsAreLoggedAndTheRunGoesOn()
    {
        // 300 characters cut to 255 fill the Name column exactly, and the reader is still refused.
        const QString longName = QString(300, QChar('X')).left(255);
        Migrated m(longName);
        QVERIFY(!m.ids("readers").contains(12));
        QVERIFY(!m.ids("books").contains(105));
        const QString log = readFile(QDir(Paths::commonData()).filePath("Migrate.txt"));
        QVERIFY(log.startsWith("########## mögliche Fehler im alten Tamlo-Programm und deren Korrektur"));
        QVERIFY(log.contains("#############################\n"));
        // The log lists the refused reader's fields, including the split class parts and the old
        // group.
        QVERIFY(log.contains("Leser:\nVornam :     Zu\nNachname:    " + longName + "\n"));
        QVERIFY(log.contains("Usergruppe:  2\n"));
        QVERIFY(log.contains("Klasse:      6c\n -Vorspann:  \n -Stufe:     6\n -Nachspann: c\n"));
        QVERIFY(log.contains("Bücher\nAutor-ID:          1\n"));
        QVERIFY(log.contains("ISBN:              " + QString(50, QChar('9'))));
        QVERIFY(!log.contains("Passwörter der Leser wurden nicht übernommen"));
        const QStringList messages = m.t.messages();
        // First comes the problem summary with one reader error and one media error, then the
        // completion notice. The summary path uses a backslash and lower case, while the file on
        // disk is "Migrate.txt".
        QCOMPARE(messages.size(), 2);
        QCOMPARE(messages[0],
                 "Beim Import wurden Probleme mit den Altdaten festgestellt. Details finden Sie im "
                 "nachfolgend angezeigten Protokoll:\n\r" +
                     Paths::commonData() +
                     "\\migrate.txt\n\rLeser-Fehler:    1\n\rMedien-Fehler:   1\n\rsonstige Fehler: 0");
        QCOMPARE(messages[1], QStringLiteral("Datenübernahme abgeschlossen"));
        // The log file is opened through the shell once the run ends.
        QCOMPARE(Shell::recorded(), QStringList{"open " + QDir(Paths::commonData()).filePath("Migrate.txt")});
    }

    void withoutKeyNoPasswordsAndTheLogSaysSo()
    {
        // With a short name and no key, reader 12 arrives and every password stays empty.
        Migrated m(QStringLiteral("Kurz"), false);
        QVERIFY(m.reader(10)["PASSWORD"].isNull());
        QVERIFY(m.ids("readers").contains(12));
        QVERIFY(readFile(QDir(Paths::commonData()).filePath("Migrate.txt"))
                    .contains("Passwörter der Leser wurden nicht übernommen"));
    }

    void largeInventoryNumberIsAMediaError()
    {
        Clock::setFixed(kNow);
        QTemporaryDir old;
        TestDataModule t;
        writeFaultyLibrary(old.path());
        Migrate::Migration m(*t.dm, old.path());
        QVERIFY(m.run());
        // The seven-digit number 1234567 still sets the generator, and the log reports it as too
        // long.
        QCOMPARE(t.conn().generatorValue("INVNO_GEN"), 1234567);
        QVERIFY(m.log().join('\n').contains("#########################\nGrößte Inventarnummer länger als 6 "
                                            "Zeichen:   1234567\n#########################"));
        QCOMPARE(m.mediaErrors(), 1);
        // the missing tables of this old data are errors of their own
        QVERIFY(m.otherErrors() >= 1);
        // The medium without title and the two with broken barcodes are all taken over.
        QCOMPARE(t.conn().scalar("select count(*) from books").toInt(), 3);
    }

    void manyMediaAndNoKeepsTheDatabase()
    {
        // 101 existing books are enough for run() to ask before deleting. Author 500 shows whether
        // the old database content survives.
        TestDataModule t([](Connection& c) {
            c.execute("insert into authors (ID, LASTNAME) values (500, 'Bleibt')");
            for (int i = 1; i <= 101; ++i)
                c.execute("insert into books (ID, TITLE) values (:I, 'Buch')", {{"I", i}});
        });
        QTemporaryDir old;
        writeLibrary(old.path(), "Kurz");
        t.dialogs().queueAnswer(Dialogs::Button::No);
        Migrate::Migration m(*t.dm, old.path());
        // Answering No returns false, deletes nothing and writes no log.
        QVERIFY(!m.run());
        QCOMPARE(t.messages(),
                 QStringList{"Es liegen bereits zahlreiche Daten vor. Sind Sie sicher dass diese "
                             "unwiederbringlich gelöscht werden sollen?"});
        QCOMPARE(t.conn().scalar("select count(*) from books").toInt(), 101);
        QCOMPARE(t.conn().scalar("select count(*) from authors where ID = 500").toInt(), 1);
        QCOMPARE(t.conn().scalar("select count(*) from authors").toInt(), 1);
        QVERIFY(!QFile::exists(QDir(Paths::commonData()).filePath("Migrate.txt")));

        // The same Migration object runs again. With Yes, the existing data is replaced by the
        // four old media and author 500 is gone.
        t.dialogs().queueAnswer(Dialogs::Button::Yes);
        QVERIFY(m.run());
        QCOMPARE(t.conn().scalar("select count(*) from books").toInt(), 4);
        QCOMPARE(t.conn().scalar("select count(*) from authors where ID = 500").toInt(), 0);
    }

    // --- the check and the window ---

    void checkOfTheOldData()
    {
        QTemporaryDir old;
        writeFaultyLibrary(old.path());
        // Counts each kind of problem: one author without name, two publishers, one medium without
        // title and two broken barcodes.
        const Migrate::OldDataCheck c = Migrate::checkOldData(old.path());
        QVERIFY(c.found);
        QCOMPARE(c.authorsWithoutName, 1);
        QCOMPARE(c.publishersWithoutName, 2);
        QCOMPARE(c.mediaWithoutTitle, 1);
        QCOMPARE(c.mediaWithBrokenBarcode, 2);
        QCOMPARE(c.largestInventoryNo, 1234567);
        QVERIFY(c.hasProblems());

        // the takeover skips authors and publishers without name, but they are reported
        QTemporaryDir good;
        writeLibrary(good.path(), "Kurz");
        const Migrate::OldDataCheck library = Migrate::checkOldData(good.path());
        QVERIFY(library.found);
        QCOMPARE(library.authorsWithoutName, 1);
        QCOMPARE(library.publishersWithoutName, 1);
        QCOMPARE(library.mediaWithoutTitle + library.mediaWithBrokenBarcode, 0);
        QCOMPARE(library.largestInventoryNo, 123456);
        QVERIFY(library.hasProblems());
        // Each problem line ends with "\n\r", the line break the messages use.
        QCOMPARE(Migrate::problemLines(library),
                 QStringList{"Autoren ohne Name: 1\n\rVerlage ohne Name: 1\n\r"});

        QTemporaryDir clean;
        writeCleanLibrary(clean.path());
        const Migrate::OldDataCheck fine = Migrate::checkOldData(clean.path());
        QVERIFY(fine.found);
        QVERIFY(!fine.hasProblems());
        QVERIFY(Migrate::problemLines(fine).isEmpty());
        QTemporaryDir empty;
        // An empty folder is not found, and the error names the first table looked for.
        const Migrate::OldDataCheck none = Migrate::checkOldData(empty.path());
        QVERIFY(!none.found);
        QVERIFY(none.error.contains("autor.db"));
    }

    void windowReportsProblemsWhenOpened()
    {
        TestDataModule t;
        QTemporaryDir old;
        writeFaultyLibrary(old.path());
        TfrmMigrate w(*t.dm);
        QCOMPARE(w.windowTitle(), QStringLiteral("Datenmigration aus Tamlo-Version 2.9"));
        // The check runs when the window is shown and reports once. The migrate button stays
        // enabled despite the problems.
        w.setFolder(old.path());
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        QCOMPARE(t.messages().size(), 1);
        const QString message = t.messages().first();
        QVERIFY(message.startsWith("Fehlerhafte Daten in Tamlo 2.9:\n\rBitte beheben Sie zunächst"));
        QVERIFY(message.contains("\n\rAutoren ohne Name: 1\n\rVerlage ohne Name: 2\n\r"));
        QVERIFY(message.contains("Größte Inventarnummer länger als 6 Zeichen: 1234567"));
        QVERIFY(message.contains("Bücher ohne Titel: 1"));
        QVERIFY(message.contains("Bücher mit defektem Barcode: 2"));
        // The error log is written to the common data folder and opened through the shell.
        const QString errorLog = QDir(Paths::commonData()).filePath("ErrorLog.txt");
        QCOMPARE(Shell::recorded(), QStringList{"open " + errorLog});
        const QString text = readFile(errorLog);
        QVERIFY(text.startsWith("########## Bitte beheben Sie zunächst in Tamlo 2.9 folgende Fehler"));
        QVERIFY(text.contains("Autoren ohne Name: 1\nVerlage ohne Name: 2\n"));
        QVERIFY(text.contains("Bücher mit defektem Barcode: 2\n"));
        QVERIFY(child<QPushButton>(&w, "btnMigrate")->isEnabled());
    }

    void windowWithoutOldData()
    {
        TestDataModule t;
        QTemporaryDir empty;
        auto w = std::make_unique<TfrmMigrate>(*t.dm);
        w->setFolder(empty.path());
        w->show();
        QVERIFY(QTest::qWaitForWindowExposed(w.get()));
        QCOMPARE(t.messages().size(), 1);
        QVERIFY(t.messages().first().contains("autor.db"));
        // The label shows the not-found text without its '\r' characters.
        QCOMPARE(child<QLabel>(w.get(), "lblInfo")->text(), QString(Migrate::notFoundText()).remove('\r'));
        QVERIFY(!child<QPushButton>(w.get(), "btnMigrate")->isEnabled());
        // another folder chosen: checked at once
        QTemporaryDir clean;
        writeCleanLibrary(clean.path());
        // The queued answer stands in for the folder dialog; the chosen clean folder is checked at
        // once, and having no problems adds no message.
        t.dialogs().queueFile(clean.path());
        QTest::mouseClick(child<QPushButton>(w.get(), "btnSelectFolder"), Qt::LeftButton);
        QCOMPARE(w->folder(), clean.path());
        QCOMPARE(child<QLabel>(w.get(), "lblInfo")->text(), QString(Migrate::foundText()).remove('\r'));
        QVERIFY(child<QPushButton>(w.get(), "btnMigrate")->isEnabled());
        QCOMPARE(t.messages().size(), 1);
        // closing while the folder field has the focus checks nothing more
        QApplication::setActiveWindow(w.get());
        // Focus is put on the folder field and the window then destroyed; the message count must
        // stay at one.
        child<QLineEdit>(w.get(), "edOldFolder")->setFocus();
        QTRY_VERIFY(child<QLineEdit>(w.get(), "edOldFolder")->hasFocus());
        w.reset();
        QCOMPARE(t.messages().size(), 1);
    }

    void windowRunsTheTakeover()
    {
        Clock::setFixed(kNow);
        TestDataModule t;
        QTemporaryDir old;
        writeLibrary(old.path(), "Kurz");
        // The window takes its starting folder from the machine registry setting.
        RegistryStore(RegistryStore::Scope::Machine)
            .writeString(RegistryStore::baseKey(), Migrate::kFolderSetting, old.path());
        TfrmMigrate w(*t.dm);
        QCOMPARE(w.folder(), old.path());
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        // the author and the publisher without a name are reported first
        QCOMPARE(t.messages().size(), 1);
        QVERIFY(t.messages().first().endsWith("\n\rAutoren ohne Name: 1\n\rVerlage ohne Name: 1"));
        QCOMPARE(child<QLabel>(&w, "lblInfo")->text(), QString(Migrate::foundText()).remove('\r'));
        QTest::mouseClick(child<QPushButton>(&w, "btnMigrate"), Qt::LeftButton);
        // The step labels show the counts taken over: three authors, four readers with reader 12's
        // short name, four media and two covers.
        QCOMPARE(child<QLabel>(&w, "lblStep1")->text(), QStringLiteral("Autoren .... fertig! (3)"));
        QCOMPARE(child<QLabel>(&w, "lblStep3")->text(), QStringLiteral("Leser .... fertig! (4)"));
        QCOMPARE(child<QLabel>(&w, "lblStep5")->text(), QStringLiteral("Medien .... fertig! (4)"));
        QCOMPARE(child<QLabel>(&w, "lblStep6")->text(), QStringLiteral("Titelbilder .... fertig! (2)"));
        QVERIFY(!child<QLabel>(&w, "lblStep5")->font().bold());
        QCOMPARE(child<QGroupBox>(&w, "gbTable")->title(), QStringLiteral("Aktuelle Tabelle (Protokoll): "));
        // After the run the migrate button is disabled.
        QVERIFY(!child<QPushButton>(&w, "btnMigrate")->isEnabled());
        QCOMPARE(t.messages().last(), QStringLiteral("Datenübernahme abgeschlossen"));
        QCOMPARE(t.conn().scalar("select count(*) from readers").toInt(), 4);
        const QString shots = qEnvironmentVariable("TAMLO_TEST_SHOTS");
        // A screenshot is saved only when TAMLO_TEST_SHOTS names a folder.
        if (!shots.isEmpty()) QVERIFY(w.grab().save(QDir(shots).filePath("migrate-window.png")));
    }
};

QTEST_MAIN(TestMigrate)
#include "tst_migrate.moc"
