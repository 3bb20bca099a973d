// The data each printout of the print window hands its template: the
// statements run against a small library, the variables, the follow-up
// updates and the counter of the simple labels.
#include "data/dmTamlo.h"
#include "platform/Connection.h"
#include "reports/printdata.h"
#include "support/SeedRows.h"
#include "support/TestDatabase.h"

#include <QTemporaryDir>
#include <QtTest>

using namespace PrintData;

// Checks the print data that each printout of the print window hands its template. Every test
// seeds a fresh four-reader, four-book library through Library, asks a PrintData builder for a
// PrintJob, and checks three things: its key, its ownData flag and statement text, and the rows
// that statement selects when run with its bound parameters. Other tests check the template
// variables, the barcode label counter and its warning, the follow-up updates run after printing,
// and how a user's own report file is located. Test data rows rely on the metatype declarations
// here so that option structs can travel through QTest columns.
Q_DECLARE_METATYPE(PrintData::InventoryOptions)
Q_DECLARE_METATYPE(PrintData::LendOptions)
Q_DECLARE_METATYPE(PrintData::ReaderListOptions)

namespace {

// Collation clause handed to the builders that sort by text; inventoryVariables passes an empty
// one because it only reads variables and runs no statement.
const QString kCollation = QStringLiteral("COLLATE UNICODE");

// Readers: Anna 5a, Ben 5b, Cem 6 (inactive), Dora 4; Anna and Dora marked.
// Books (inventory no, barcode, subject, title):
//   1 A3 300 Mathe   Zebra  on the shelf
//   2 A1 200 Deutsch Apfel  schoolbook, lent to Anna, overdue
//   3 A2 100 Mathe   Mond   delisted, lent to Ben, due in a week
//   4 A4 400 Deutsch Baum   free yes/no 3 and 5, lent to Cem, overdue
void seedLibrary(Connection& c)
{
    // Null QVariant, written wherever a seeded column must be NULL.
    const QVariant none;
    SeedRows{"readers",
             {"ID", "LASTNAME", "FIRSTNAME", "CLASS_PREFIX", "CLASS", "CLASS_SUFFIX", "ACTIVE", "B_CHECKED",
              "BARCODE"},
             {{1, "Adler", "Anna", none, 5, "a", 1, 1, "R1"},
              {2, "Berg", "Ben", none, 5, "b", 1, 0, "R2"},
              {3, "Cirak", "Cem", none, 6, none, 0, 0, "R3"},
              {4, "Dorn", "Dora", none, 4, none, 1, 1, "R4"}}}
        .insertInto(c);
    // Loan and delisting dates are relative to the run day, so books 2 and 4 stay overdue and book
    // 3 stays due later on any day the test runs.
    const QDate today = QDate::currentDate();
    SeedRows{
        "books",
        {"ID", "TITLE", "MEDIATYPE", "INVENTORYNO", "BARCODE", "SUBJECT", "ISSCHOOLBOOK", "DELISTED",
         "FREEBOOLEAN3", "FREEBOOLEAN5", "READERID", "DATE_OUT", "DATE_BACK", "PRINT_LABEL"},
        {{1, "Zebra", 1, "A3", "300", "Mathe", 0, none, 0, 0, none, none, none, 1},
         {2, "Apfel", 1, "A1", "200", "Deutsch", 1, none, 0, 0, 1, today.addDays(-20), today.addDays(-3), 1},
         {3, "Mond", 1, "A2", "100", "Mathe", 0, today.addDays(-1), 0, 0, 2, today.addDays(-5),
          today.addDays(7), 0},
         {4, "Baum", 1, "A4", "400", "Deutsch", 0, none, 1, 1, 3, today.addDays(-30), today.addDays(-9), 1}}}
        .insertInto(c);
}

// Fresh seeded database per test, so updates made in one test never leak into the next.
struct Library
{
    // Declared before db so it is built first and destroyed last.
    TestEnvironment env;
    TestDatabase db;
    Library() { seedLibrary(db.conn()); }
    Connection& conn() { return db.conn(); }
    // The column of every row the printout's statement selects, in order.
    QVariantList column(const PrintJob& job, const QString& name)
    {
        // Runs the job exactly as a printout would, with its statement and its bound parameters,
        // so parameter binding is tested too.
        const ResultSet rs = conn().select(job.sql, job.params);
        QVariantList out;
        for (int i = 0; i < rs.size(); ++i)
            out << rs.value(i, name).toInt();
        return out;
    }
    QStringList texts(const PrintJob& job, const QString& name)
    {
        const ResultSet rs = conn().select(job.sql, job.params);
        QStringList out;
        for (int i = 0; i < rs.size(); ++i)
            out << rs.value(i, name).toString();
        return out;
    }
};

// Builds inventory options with only sort, grouping and delisted filter set; the other filters
// keep their defaults.
InventoryOptions inventory(InventoryOptions::Sort sort, InventoryOptions::Group group,
                           InventoryOptions::Delisted delisted)
{
    InventoryOptions o;
    o.sort = sort;
    o.group = group;
    o.delisted = delisted;
    return o;
}

} // namespace

class TestPrintData : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void quotedTexts();
    void inventoryList_data();
    void inventoryList();
    void inventoryVariables();
    void lendList_data();
    void lendList();
    void lendClassIsBound();
    void readerList_data();
    void readerList();
    void idCards_data();
    void idCards();
    void replacementBoxes();
    void schoolbooksClass();
    void ownDataAndKeys();
    void databaseVariables();
    void simpleLabels();
    void counterWarning_data();
    void counterWarning();
    void followUpUpdates();
    void bookDataLabelSetting();
    void ownReportFile();
};

// quoted wraps a text in single quotes and doubles every quote inside it, so the empty string
// becomes two quotes.
void TestPrintData::quotedTexts()
{
    QCOMPARE(quoted("Grün"), QStringLiteral("'Grün'"));
    QCOMPARE(quoted("O'Brien"), QStringLiteral("'O''Brien'"));
    QCOMPARE(quoted(""), QStringLiteral("''"));
}

void TestPrintData::inventoryList_data()
{
    QTest::addColumn<InventoryOptions>("options");
    QTest::addColumn<bool>("whereClause");
    QTest::addColumn<QVariantList>("ids");
    using O = InventoryOptions;
    // By title: Apfel 2, Baum 4, Mond 3, Zebra 1.
    QTest::newRow("no filter, by title")
        << inventory(O::ByTitle, O::NoGroup, O::AllMedia) << false << QVariantList{2, 4, 3, 1};
    // Grouped by subject, Deutsch comes before Mathe; within each group barcodes 200<400 and
    // 100<300 give 2, 4, then 3, 1.
    QTest::newRow("subject, then barcode")
        << inventory(O::ByBarcode, O::BySubject, O::AllMedia) << false << QVariantList{2, 4, 3, 1};
    // Defaults drop delisted book 3 and then order by subject and inventory number: Deutsch A1
    // (2), A4 (4), then Mathe A3 (1).
    QTest::newRow("defaults: in stock, subject, inventory no") << O{} << true << QVariantList{2, 4, 1};
    QTest::newRow("only delisted") << inventory(O::ByInventoryNo, O::NoGroup, O::OnlyDelisted) << true
                                   << QVariantList{3};
    // Inventory numbers A1..A4 belong to books 2, 3, 1, 4.
    QTest::newRow("no group, by inventory no")
        << inventory(O::ByInventoryNo, O::NoGroup, O::AllMedia) << false << QVariantList{2, 3, 1, 4};
    O marked = inventory(O::ByInventoryNo, O::NoGroup, O::AllMedia);
    marked.onlyMarked = true;
    QTest::newRow("only marked") << marked << true << QVariantList{4};
    O notLent = inventory(O::ByInventoryNo, O::NoGroup, O::AllMedia);
    notLent.onlyNotLent = true;
    // Book 1 is the only one without a reader.
    QTest::newRow("only not lent") << notLent << true << QVariantList{1};
    O school = inventory(O::ByTitle, O::ByMediaType, O::AllMedia);
    school.onlySchoolbooks = true;
    // Book 2 is the only schoolbook.
    QTest::newRow("only schoolbooks, by type") << school << true << QVariantList{2};
}

void TestPrintData::inventoryList()
{
    QFETCH(InventoryOptions, options);
    QFETCH(bool, whereClause);
    QFETCH(QVariantList, ids);
    Library lib;
    const PrintJob job = PrintData::inventoryList(options, kCollation, {}, {});
    QCOMPARE(job.key, QStringLiteral("REP_INV_LIST"));
    QVERIFY(!job.ownData);
    // The WHERE 1=1 anchor appears only when some filter is set; without one the statement starts
    // directly with the ordered select.
    QCOMPARE(job.sql.contains("WHERE 1=1"), whereClause);
    if (!whereClause) QVERIFY2(job.sql.startsWith("select * from v_inventory ORDER by"), qPrintable(job.sql));
    QCOMPARE(lib.column(job, "ID"), ids);
}

void TestPrintData::inventoryVariables()
{
    InventoryOptions o;
    o.group = InventoryOptions::ByMediaType;
    // Five free text field names and eight free yes/no names; each reaches the template as a
    // quoted variable numbered from 1.
    const QStringList ft{"Standort", "Spender", "F3", "F4", "F5"};
    const QStringList fb{"kaputt", "B2", "B3", "B4", "B5", "B6", "B7", "verloren"};
    const PrintJob job = PrintData::inventoryList(o, {}, ft, fb);
    QCOMPARE(job.variable("Freefieldname.FF1"), QVariant("'Standort'"));
    QCOMPARE(job.variable("Freefieldname.FF5"), QVariant("'F5'"));
    QCOMPARE(job.variable("Freefieldname.FB1"), QVariant("'kaputt'"));
    QCOMPARE(job.variable("Freefieldname.FB8"), QVariant("'verloren'"));
    // Grouping by media type is announced to the template as KEYNAME.
    QCOMPARE(job.variable("Grouping.Type"), QVariant("'KEYNAME'"));
    o.group = InventoryOptions::BySubject;
    QCOMPARE(PrintData::inventoryList(o, {}, ft, fb).variable("Grouping.Type"), QVariant("'SUBJECT'"));
    o.group = InventoryOptions::NoGroup;
    QCOMPARE(PrintData::inventoryList(o, {}, ft, fb).variable("Grouping.Type"), QVariant("'NONE'"));
}

void TestPrintData::lendList_data()
{
    QTest::addColumn<LendOptions>("options");
    QTest::addColumn<QVariantList>("bookIds");
    // Only books 2 and 4 have a return date in the past; book 3 is due in a week.
    QTest::newRow("defaults: overdue, all media") << LendOptions{} << QVariantList{2, 4};
    LendOptions all;
    all.onlyOverdue = false;
    // Ordered by class: Anna 5a holds book 2, Ben 5b holds book 3, Cem 6 holds book 4.
    QTest::newRow("everything lent, by class") << all << QVariantList{2, 3, 4};
    LendOptions noSchool = all;
    noSchool.media = LendOptions::NoSchoolbooks;
    QTest::newRow("no schoolbooks") << noSchool << QVariantList{3, 4};
    LendOptions onlySchool = all;
    onlySchool.media = LendOptions::OnlySchoolbooks;
    QTest::newRow("only schoolbooks") << onlySchool << QVariantList{2};
    LendOptions class5a = all;
    class5a.onlyClass = true;
    class5a.className = "5";
    class5a.suffix = "a";
    // Class 5 with suffix a matches only Anna, who holds book 2.
    QTest::newRow("class 5 + a") << class5a << QVariantList{2};
    LendOptions injected = class5a;
    injected.suffix = "a' or '1'='1";
    // Because the class is bound as a parameter, a suffix full of quotes is compared as a plain
    // value and matches no reader.
    QTest::newRow("quote in the class") << injected << QVariantList{};
}

void TestPrintData::lendList()
{
    QFETCH(LendOptions, options);
    QFETCH(QVariantList, bookIds);
    Library lib;
    const PrintJob job = PrintData::lendList(options);
    QCOMPARE(job.key, QStringLiteral("REP_LEND"));
    // Every variant keeps the same head and tail; filters are appended in between as AND clauses.
    QVERIFY(job.sql.startsWith("select * from v_lend where 1=1"));
    QVERIFY(job.sql.endsWith("order by classno, class, readername"));
    QCOMPARE(lib.column(job, "BOOKID"), bookIds);
}

void TestPrintData::lendClassIsBound()
{
    LendOptions o;
    o.onlyClass = true;
    o.className = "5";
    o.suffix = "a";
    const PrintJob job = PrintData::lendList(o);
    // The combined class is bound as the CLASS parameter, with the suffix upper-cased ("5" + "a"
    // gives "5A"), and it never appears literally in the statement.
    QVERIFY(job.sql.contains("AND class = :CLASS"));
    QVERIFY(!job.sql.contains("5A"));
    QCOMPARE(job.params.value("CLASS"), QVariant("5A"));
    o.onlyClass = false;
    // Without the class filter there is neither a placeholder nor a parameter.
    QVERIFY(!PrintData::lendList(o).sql.contains(":CLASS"));
    QVERIFY(PrintData::lendList(o).params.isEmpty());
}

void TestPrintData::readerList_data()
{
    QTest::addColumn<bool>("byClass");
    QTest::addColumn<int>("filter");
    QTest::addColumn<QVariantList>("ids");
    QTest::addColumn<QString>("grouping");
    QTest::newRow("defaults: active, by class")
        << true << int(ReaderListOptions::Active) << QVariantList{4, 1, 2} << "'CLASS'";
    QTest::newRow("all, alphabetical")
        << false << int(ReaderListOptions::All) << QVariantList{1, 2, 3, 4} << "'NONE'";
    // The Deleted filter returns the inactive reader Cem.
    QTest::newRow("deleted") << false << int(ReaderListOptions::Deleted) << QVariantList{3} << "'NONE'";
    QTest::newRow("all, by class") << true << int(ReaderListOptions::All) << QVariantList{4, 1, 2, 3}
                                   << "'CLASS'";
}

void TestPrintData::readerList()
{
    QFETCH(bool, byClass);
    QFETCH(int, filter);
    QFETCH(QVariantList, ids);
    QFETCH(QString, grouping);
    Library lib;
    ReaderListOptions o;
    o.byClass = byClass;
    o.filter = ReaderListOptions::Filter(filter);
    const PrintJob job = PrintData::readerList(o, kCollation);
    QCOMPARE(job.key, QStringLiteral("REP_Readers"));
    // Only filters other than All add a WHERE clause.
    QCOMPARE(job.sql.contains("WHERE"), filter != int(ReaderListOptions::All));
    QCOMPARE(lib.column(job, "ID"), ids);
    QCOMPARE(job.variable("Grouping.Type"), QVariant(grouping));
}

void TestPrintData::idCards_data()
{
    QTest::addColumn<bool>("picture");
    QTest::addColumn<bool>("onlyMarked");
    QTest::addColumn<bool>("grouped");
    QTest::addColumn<bool>("pageBreak");
    QTest::addColumn<QString>("type");
    QTest::addColumn<bool>("groupingVar");
    QTest::addColumn<QStringList>("barcodes");
    // Grouped by class, inactive Cem is included too: R4 (class 4), R1, R2, R3 (class 6).
    QTest::newRow("defaults, logo") << false << false << true << true << "'Logo'" << true
                                    << QStringList{"R4", "R1", "R2", "R3"};
    // Only marked readers Anna and Dora remain, ordered by class; with no page break the grouping
    // variable is false.
    QTest::newRow("picture, marked, grouped without break")
        << true << true << true << false << "'Picture'" << false << QStringList{"R4", "R1"};
    // The grouping variable is true only when cards are both grouped and broken by page, so page
    // break alone on an alphabetical list leaves it false.
    QTest::newRow("alphabetical: the break does not apply")
        << true << false << false << true << "'Picture'" << false << QStringList{"R1", "R2", "R3", "R4"};
}

void TestPrintData::idCards()
{
    QFETCH(bool, picture);
    QFETCH(bool, onlyMarked);
    QFETCH(bool, grouped);
    QFETCH(bool, pageBreak);
    QFETCH(QString, type);
    QFETCH(bool, groupingVar);
    QFETCH(QStringList, barcodes);
    Library lib;
    IdCardOptions o;
    o.onlyMarked = onlyMarked;
    o.grouped = grouped;
    o.pageBreak = pageBreak;
    // The start position goes unchanged into the Label.Start variable.
    o.labelStart = 7;
    const PrintJob job = PrintData::idCards(o, picture, kCollation);
    QCOMPARE(job.key, QStringLiteral("REP_IDCards"));
    QVERIFY(job.ownData);
    QVERIFY(job.sql.contains(picture ? " from v_IDCards_picture" : " from v_IDCards_logo"));
    QCOMPARE(lib.texts(job, "BARCODE"), barcodes);
    QCOMPARE(job.variable("IDCARDS.Type"), QVariant(type));
    QCOMPARE(job.variable("IDCARDS.Checked"), QVariant(onlyMarked));
    QCOMPARE(job.variable("IDCARDS.Grouping"), QVariant(groupingVar));
    QCOMPARE(job.variable("Label.Start"), QVariant(7));
    // The template gets the order clause the statement ends with.
    const QString order = job.variable("IDCARDS.Order").toString();
    QVERIFY(order.startsWith("'ORDER BY ") && order.endsWith("'"));
    QVERIFY(job.sql.endsWith(order.mid(1, order.size() - 2)));
}

void TestPrintData::replacementBoxes()
{
    Library lib;
    // All eight boxes are unset, so no free yes/no condition is added.
    std::array<bool, 8> boxes{};
    const PrintJob none = PrintData::replacement(boxes, kCollation);
    QCOMPARE(none.key, QStringLiteral("REP_Replacement"));
    QVERIFY(!none.ownData);
    // With no boxes set, every lent book is listed: 2, 3 and 4.
    QCOMPARE(lib.column(none, "BOOKID"), (QVariantList{2, 3, 4}));
    boxes[2] = true; // "AND freeboolean3=1"
    // Box index i maps to freeboolean(i+1), so indexes 2 and 4 give freeboolean3 and freeboolean5,
    // and unset boxes add nothing.
    boxes[4] = true;
    const PrintJob marked = PrintData::replacement(boxes, kCollation);
    QVERIFY(marked.sql.contains("AND freeboolean3=1 AND freeboolean5=1"));
    QVERIFY(!marked.sql.contains("freeboolean1"));
    // Only book 4 has both fields set.
    QCOMPARE(lib.column(marked, "BOOKID"), QVariantList{4});
}

void TestPrintData::schoolbooksClass()
{
    Library lib;
    // With no class, no class condition is added and the only lent schoolbook, book 2, is listed.
    const PrintJob all = PrintData::schoolbooks({}, {}, {}, kCollation);
    QCOMPARE(all.key, QStringLiteral("REP_Schoolbooks_class"));
    QVERIFY(!all.sql.contains("Classname ="));
    QCOMPARE(lib.column(all, "BOOKID"), QVariantList{2});
    const PrintJob fiveA = PrintData::schoolbooks({}, "5", "a", kCollation);
    // Unlike the lend list, this builder keeps the suffix's case: "5" + "a" gives "5a".
    QCOMPARE(fiveA.params.value("CLASSNAME"), QVariant("5a"));
    QCOMPARE(lib.column(fiveA, "BOOKID"), QVariantList{2});
    // Ben in 5b holds book 3, which is not a schoolbook.
    QCOMPARE(lib.column(PrintData::schoolbooks({}, "5", "b", kCollation), "BOOKID"), QVariantList{});
}

void TestPrintData::ownDataAndKeys()
{
    QCOMPARE(PrintData::simpleLabels(1).key, QStringLiteral("REP_SIMPLELABEL"));
    QCOMPARE(PrintData::mediaLabels(1).key, QStringLiteral("REP_MediaLabel_Multi"));
    QCOMPARE(PrintData::reminders().key, QStringLiteral("REP_Reminder"));
    QCOMPARE(PrintData::ownReport("Jahresbericht").key, QStringLiteral("Jahresbericht"));
    // These printouts fetch their own data, so each hands the template an empty statement.
    for (const PrintJob& j : {PrintData::simpleLabels(3), PrintData::mediaLabels(3), PrintData::reminders(),
                              PrintData::ownReport("x"), PrintData::statistics({}, {})}) {
        QVERIFY2(j.ownData, qPrintable(j.key));
        QVERIFY2(j.sql.isEmpty(), qPrintable(j.key));
    }
    QCOMPARE(PrintData::simpleLabels(3).variable("Label.Start"), QVariant(3));
    QCOMPARE(PrintData::mediaLabels(12).variable("Label.Start"), QVariant(12));
    const PrintJob stats = PrintData::statistics(QDate(2025, 3, 1), QDate(2026, 2, 28));
    QCOMPARE(stats.key, QStringLiteral("REP_Statistics"));
    // Period dates reach the template as quoted day.month.year texts.
    QCOMPARE(stats.variable("Statistics.from"), QVariant("'01.03.2025'"));
    QCOMPARE(stats.variable("Statistics.until"), QVariant("'28.02.2026'"));
}

void TestPrintData::databaseVariables()
{
    TDBServerData server;
    server.Hostname = "bibliothek";
    server.DBName = "tamlo_sql";
    const Variables v = PrintData::databaseVariables(server, "/srv/tamlo.fdb");
    // Exactly three variables, in the order path, host name, database name, each quoted.
    QCOMPARE(v.size(), 3);
    QCOMPARE(v[0], (QPair<QString, QVariant>{"Database.Path", "'/srv/tamlo.fdb'"}));
    QCOMPARE(v[1], (QPair<QString, QVariant>{"Database.HostName", "'bibliothek'"}));
    QCOMPARE(v[2], (QPair<QString, QVariant>{"Database.DBName", "'tamlo_sql'"}));
}

void TestPrintData::simpleLabels()
{
    Library lib;
    // Puts the barcode counter at a known start so the codes it hands out can be predicted.
    lib.conn().setGenerator("BARCODE_GEN", 500);
    const qint64 before = barcodeGenValue(lib.conn());
    QCOMPARE(before, qint64(500));
    createBarcodeLabels(lib.conn(), 3, 1);
    // Three pages give 120 codes, 40 per page, and the counter moves forward by the same 120.
    QCOMPARE(lib.conn().scalar("select count(*) from printcodes").toInt(), 120);
    QCOMPARE(barcodeGenValue(lib.conn()), qint64(620));
    // Consecutive codes right after the counter's value.
    const QString first = lib.conn().scalar("select min(barcode) from printcodes").toString();
    // The first code is the one the barcode function makes from the counter's value plus one.
    QCOMPARE(first, lib.conn().scalar("select F_BOOK_BARCODE(501) from rdb$database").toString());
    // A reset is asked for when the counter had a nonzero value and the flag is false; a true flag
    // or a zero value means no reset.
    QVERIFY(mustResetCounter(before, false));
    QVERIFY(!mustResetCounter(before, true));
    QVERIFY(!mustResetCounter(0, false));
    resetBarcodeCounter(lib.conn(), before);
    QCOMPARE(barcodeGenValue(lib.conn()), qint64(500));
    // The same codes come again.
    createBarcodeLabels(lib.conn(), 1, 1);
    QCOMPARE(lib.conn().scalar("select min(barcode) from printcodes").toString(), first);
    QCOMPARE(lib.conn().scalar("select count(*) from printcodes").toInt(), 40);
}

void TestPrintData::counterWarning_data()
{
    QTest::addColumn<qint64>("value");
    QTest::addColumn<bool>("warns");
    QTest::newRow("far below") << qint64(1200) << false;
    // The warning starts only above 90000; exactly 90000 stays silent.
    QTest::newRow("at 90000") << qint64(90000) << false;
    QTest::newRow("90001") << qint64(90001) << true;
    QTest::newRow("beyond 99999") << qint64(100500) << true;
}

void TestPrintData::counterWarning()
{
    QFETCH(qint64, value);
    QFETCH(bool, warns);
    const QString text = PrintData::counterWarning(value);
    // An empty text means no warning; a warning names the counter's current value.
    QCOMPARE(!text.isEmpty(), warns);
    if (warns)
        QCOMPARE(text,
                 QStringLiteral("Der Zähler für Barcodes hat den Wert %1 erreicht. Der größte mögliche Wert "
                                "ist 99999.\n\rBitte setzen Sie sich rechtzeitig mit Orvik in Verbindung, "
                                "bevor der Zähler den Wert von 99999 erreicht.")
                     .arg(value));
}

void TestPrintData::followUpUpdates()
{
    Library lib;
    Connection& c = lib.conn();
    // Clears the mark on every reader, including Anna and Dora, who were seeded as marked.
    clearReaderMarks(c);
    QCOMPARE(c.scalar("select count(*) from readers where b_checked = 1").toInt(), 0);
    // Clears the label flag on all three flagged books.
    clearLabelMarks(c);
    QCOMPARE(c.scalar("select count(*) from books where print_label = 1").toInt(), 0);
    delistMedia(c, {2, 4});
    const ResultSet rs = c.select("select id, delisted from books order by id");
    // Book 1 was not listed and stays in stock.
    QVERIFY(rs.value(0, "DELISTED").isNull());
    QCOMPARE(rs.value(1, "DELISTED").toDate(), QDate::currentDate());
    // Book 3 was not listed, so it keeps its earlier delisting date.
    QCOMPARE(rs.value(2, "DELISTED").toDate(), QDate::currentDate().addDays(-1));
    QCOMPARE(rs.value(3, "DELISTED").toDate(), QDate::currentDate());
}

void TestPrintData::bookDataLabelSetting()
{
    Library lib;
    // The setting is stored as text; '1' selects book-data labels and '0' does not.
    lib.conn().execute("update settings set BOOKLABEL_TYPE = '0'");
    QVERIFY(!usesBookDataLabels(lib.conn()));
    lib.conn().execute("update settings set BOOKLABEL_TYPE = '1'");
    QVERIFY(usesBookDataLabels(lib.conn()));
}

void TestPrintData::ownReportFile()
{
    // Two empty folders stand for the template folder and the user's other folder.
    QTemporaryDir templates, other;
    auto touch = [](const QString& path) {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
    };
    touch(other.path() + "/Jahr.fr3");
    // When a file exists only in the other folder, its path there is returned.
    QCOMPARE(PrintData::ownReportFile(templates.path(), other.path(), "Jahr.fr3"),
             other.path() + "/Jahr.fr3");
    touch(templates.path() + "/Jahr.fr3");
    // When the file is in both folders, the template folder wins.
    QCOMPARE(PrintData::ownReportFile(templates.path(), other.path(), "Jahr.fr3"),
             templates.path() + "/Jahr.fr3");
    bool found = true;
    // For a missing file the path falls back to the other folder, or to the template folder when
    // no other folder is given, and found is set to false.
    QCOMPARE(PrintData::ownReportFile(templates.path(), other.path(), "Fehlt.fr3", &found),
             other.path() + "/Fehlt.fr3");
    QVERIFY(!found);
    QCOMPARE(PrintData::ownReportFile(templates.path(), "", "Fehlt.fr3", &found),
             templates.path() + "/Fehlt.fr3");
    QVERIFY(!found);
    QCOMPARE(PrintData::ownReportFile(templates.path(), "", "Jahr.fr3", &found),
             templates.path() + "/Jahr.fr3");
    QVERIFY(found);
    QCOMPARE(PrintData::ownReportMissingText("/x/Fehlt.fr3"),
             QStringLiteral("Die angegebene Berichtsvorlage /x/Fehlt.fr3 wurde nicht gefunden."));
}

QTEST_GUILESS_MAIN(TestPrintData)
#include "tst_printdata.moc"
