/*
 * Qt Test cases for the list windows' search filters and sort orders, and for the data module's
 * media-type lookups. Each test builds a fresh TestDataModule from a seeding callback, so no rows
 * or settings carry over between tests or data rows. Filters are applied with SetzeFilter and
 * removed with LoescheFilter; the helpers below then read the resulting rows back in dataset
 * order. Sort tests set fCollation and the direction field first and only then call
 * setSortOrderBooks or setSortOrderReaders, because the order text built there embeds both. A
 * second Connection stands for another workstation whose edits the next filter must pick up.
 */
#include "data/dmTamlo.h"
#include "data/filters.h"
#include "support/TestDataModule.h"

#include <QTest>
#include <functional>

// The search filters and sort orders of the list windows and the media-type
// lookups of the data module.
namespace {

using Module = TestDataModule;

// Walks the dataset from first to eof and collects the integer field of each row in the order the
// query delivered them; an empty result gives an empty list. It leaves the cursor at eof, so a
// later field read must locate a row first, as listFollowsTheSortOrder does.
QList<int> ids(Dataset* ds, const QString& field = QStringLiteral("ID"))
{
    QList<int> r;
    for (ds->first(); !ds->eof(); ds->next())
        r << ds->toInt(field);
    return r;
}

// Takes the list by value and sorts it ascending, for checks that care about which rows match but
// not their order.
QList<int> sorted(QList<int> l)
{
    std::sort(l.begin(), l.end());
    return l;
}

// Column names and named placeholders both come from cols, so they stay aligned; extra columns
// from more are appended in the map's key order. With only the base fields the statement reads
// "insert into books (ID,TITLE,BARCODE,PMARK) values (:ID,:TITLE,:BARCODE,:PMARK)".
void addBook(Connection& c, int id, const QString& title, const QString& barcode, int pmark = 0,
             const QVariantMap& more = {})
{
    QStringList cols{"ID", "TITLE", "BARCODE", "PMARK"};
    SqlParams p{{"ID", id}, {"TITLE", title}, {"BARCODE", barcode}, {"PMARK", pmark}};
    for (auto it = more.begin(); it != more.end(); ++it) {
        cols << it.key();
        p.insert(it.key(), it.value());
    }
    // Each placeholder is ':' plus the column name, which is also its key in p.
    QStringList names;
    for (const QString& col : cols)
        names << ':' + col;
    c.execute(QStringLiteral("insert into books (%1) values (%2)").arg(cols.join(','), names.join(',')), p);
}

// Media with titles that break naive SQL or naive LIKE patterns.
void seedMedia(Connection& c)
{
    // Author 1 is linked to book 1 and publisher 1 to book 6, which also holds the keywords, ISBN
    // and inventory number used by the search rows; books 1 and 3 carry PMARK 1 and are the only
    // marked ones.
    c.execute("insert into authors (ID, LASTNAME, FIRSTNAME) values (1, 'Rowling', 'Joanne')");
    c.execute("insert into publishers (ID, NAME, CITY) values (1, 'Carlsen', 'Hamburg')");
    addBook(c, 1, "Harry Potter und der Stein der Weisen", "4711005", 1, {{"AUTHORID", 1}});
    addBook(c, 2, "Tom's Diary", "4711001");
    addBook(c, 3, "100% Spaß", "4711002", 1);
    addBook(c, 4, "Straßenbahnen der Welt", "4711007");
    addBook(c, 5, "Die Mumie -- Rückkehr", "4711003");
    addBook(c, 6, "Anderes", "4711004", 0,
            {{"KEYWORDS", "Zauberei"},
             {"ISBN", "978-3-551-55167-2"},
             {"PUBLISHERID", 1},
             {"INVENTORYNO", "S0042"}});
    addBook(c, 7, "Fifty percent", "4711006");
}

} // namespace

class TestFilters : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Expected ids are listed ascending because mediaSearch compares sorted results.
    void mediaSearch_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("onlyMarked");
        QTest::addColumn<QList<int>>("expected");
        QTest::newRow("lower case finds upper case") << "harry" << false << QList<int>{1};
        QTest::newRow("apostrophe") << "tom's" << false << QList<int>{2};
        // Only book 3 contains a '%', so a match on every title would mean it acted as a wildcard.
        QTest::newRow("percent is a character") << "%" << false << QList<int>{3};
        // No title contains '_', so any hit would mean it matched an arbitrary character.
        QTest::newRow("underscore is a character") << "_" << false << QList<int>{};
        QTest::newRow("comment dashes") << "--" << false << QList<int>{5};
        // Must match nothing and, through the check on dialog messages, raise no error either.
        QTest::newRow("injection attempt") << "' or 1=1 --" << false << QList<int>{};
        QTest::newRow("sharp s stays sharp s") << "straße" << false << QList<int>{4};
        QTest::newRow("umlaut") << "rückkehr" << false << QList<int>{5};
        QTest::newRow("author name") << "rowling" << false << QList<int>{1};
        QTest::newRow("publisher name") << "carlsen" << false << QList<int>{6};
        QTest::newRow("keywords") << "zauber" << false << QList<int>{6};
        QTest::newRow("inventory number") << "s004" << false << QList<int>{6};
        QTest::newRow("ISBN matches exactly") << "978-3-551-55167-2" << false << QList<int>{6};
        // ISBN and barcode are compared as whole values, so a prefix finds nothing while other
        // columns match on parts.
        QTest::newRow("part of an ISBN finds nothing") << "978-3-551" << false << QList<int>{};
        QTest::newRow("barcode matches exactly") << "4711004" << false << QList<int>{6};
        QTest::newRow("part of a barcode finds nothing") << "47110" << false << QList<int>{};
        // Seventy characters must simply find nothing rather than fail against the shorter
        // columns.
        QTest::newRow("text longer than barcode and ISBN columns")
            << QString(70, QLatin1Char('x')) << false << QList<int>{};
        QTest::newRow("empty text: all") << "" << false << QList<int>{1, 2, 3, 4, 5, 6, 7};
        QTest::newRow("only marked") << "" << true << QList<int>{1, 3};
        // "spa" matches "100% Spaß"; the marked flag then drops everything that is not marked.
        QTest::newRow("only marked with text") << "spa" << true << QList<int>{3};
        QTest::newRow("a word of a title") << "potter" << false << QList<int>{1};
        QTest::newRow("sharp signs are text") << "#!#" << false << QList<int>{};
    }
    // The empty-messages check makes a row fail if the filter reported an error through a dialog
    // instead of returning rows.
    void mediaSearch()
    {
        QFETCH(QString, text);
        QFETCH(bool, onlyMarked);
        QFETCH(QList<int>, expected);
        Module m(seedMedia);
        m.dm->SetzeFilter(m.dm->qryBooks, MediaSearch{text, onlyMarked});
        QCOMPARE(sorted(ids(m.dm->qryBooks)), expected);
        QVERIFY(m.env.dialogs().messages().isEmpty());
    }

    // Titles descending: "Tom's Diary"(2), "Straßenbahnen"(4), "Harry"(1), "Fifty"(7), "Die
    // Mumie"(5), "Anderes"(6), "100% Spaß"(3).
    void onlyMarkedSortsByBarcodeAndTheSortStays()
    {
        Module m(seedMedia);
        // Set before setSortOrderBooks, because the order text it builds includes this direction.
        m.dm->fSortOrderDirectionBooks = " DESC";
        m.dm->setSortOrderBooks(0);
        m.dm->SetzeFilter(m.dm->qryBooks, MediaSearch{});
        QCOMPARE(ids(m.dm->qryBooks), (QList<int>{2, 4, 1, 7, 5, 6, 3})); // titles descending

        // Only marked switches fSortOrderBooks to BARCODE; the two marked books come by barcode
        // 4711002 (3) then 4711005 (1).
        m.dm->SetzeFilter(m.dm->qryBooks, MediaSearch{QString(), true});
        QCOMPARE(m.dm->fSortOrderBooks, QStringLiteral("BARCODE"));
        QCOMPARE(ids(m.dm->qryBooks), (QList<int>{3, 1}));

        // The BARCODE order stays after the marked filter is lifted and runs ascending, 4711001 to
        // 4711007, despite the DESC set above.
        m.dm->SetzeFilter(m.dm->qryBooks, MediaSearch{});
        QCOMPARE(m.dm->fSortOrderBooks, QStringLiteral("BARCODE"));
        QCOMPARE(ids(m.dm->qryBooks), (QList<int>{2, 3, 5, 6, 1, 7, 4}));
    }

    // An empty sort field is replaced by BARCODE on the next filter; index 11 sets NONE, which
    // lists books by ID descending and survives both the media search and the extended search.
    void emptySortBecomesBarcodeAndNoneOrdersByNewest()
    {
        Module m(seedMedia);
        m.dm->fSortOrderBooks.clear();
        m.dm->SetzeFilter(m.dm->qryBooks, MediaSearch{});
        QCOMPARE(m.dm->fSortOrderBooks, QStringLiteral("BARCODE"));
        QCOMPARE(ids(m.dm->qryBooks), (QList<int>{2, 3, 5, 6, 1, 7, 4}));

        m.dm->setSortOrderBooks(11);
        QCOMPARE(m.dm->fSortOrderBooks, QStringLiteral("NONE"));
        m.dm->SetzeFilter(m.dm->qryBooks, MediaSearch{});
        QCOMPARE(ids(m.dm->qryBooks), (QList<int>{7, 6, 5, 4, 3, 2, 1}));
        QCOMPARE(m.dm->fSortOrderBooks, QStringLiteral("NONE"));
        // the extended search does not choke on it either
        m.dm->SetzeFilter(m.dm->qryBooks, FilterKind::BookExtSearch, "PMARK = 1");
        // The PMARK condition keeps books 1 and 3, still in descending ID order.
        QCOMPARE(ids(m.dm->qryBooks), (QList<int>{3, 1}));
    }

    // With MAXCLASS 10 the class-overflow search lists only book 1, kept by the inactive reader 1
    // in class 13; book 2, kept by the inactive reader 2 in class 12, book 3, kept by the active
    // reader 3, and the unlent book 4 are left out. Book 1 is unmarked, so the second search shows
    // that only marked is ignored here. READERNAME "Left," is the last name, a comma and the empty
    // first name.
    void classOverflowListsMediaOfLeavers()
    {
        Module m([](Connection& c) {
            c.execute("update settings set MAXCLASS = 10");
            c.execute("insert into readers (ID, LASTNAME, CLASS, ACTIVE) values (1, 'Left', 13, 0)");
            c.execute("insert into readers (ID, LASTNAME, CLASS, ACTIVE) values (2, 'Young', 12, 0)");
            c.execute("insert into readers (ID, LASTNAME, CLASS, ACTIVE) values (3, 'Active', 13, 1)");
            addBook(c, 1, "Kept by a leaver", "1", 0, {{"READERID", 1}});
            addBook(c, 2, "Kept by a younger leaver", "2", 0, {{"READERID", 2}});
            addBook(c, 3, "Kept by an active reader", "3", 0, {{"READERID", 3}});
            addBook(c, 4, "On the shelf", "4");
        });
        // lower case and "only marked" make no difference here
        for (const MediaSearch& search :
             {MediaSearch::typed("#CLASSOVERFLOW#", false), MediaSearch::typed("#classoverflow#", true)}) {
            m.dm->SetzeFilter(m.dm->qryBooks, search);
            QCOMPARE(ids(m.dm->qryBooks), QList<int>{1});
            QCOMPARE(m.dm->qryBooks->text("READERNAME"), QStringLiteral("Left,"));
        }
    }

    // The condition goes to the query as given: the doubled quote is SQL escaping, and lower-case
    // 'harry%' finds nothing against "Harry Potter", so the text is not lower-cased as the plain
    // search is.
    void extendedSearchKeepsItsCase()
    {
        Module m(seedMedia);
        m.dm->SetzeFilter(m.dm->qryBooks, FilterKind::BookExtSearch, "TITLE = 'Tom''s Diary'");
        QCOMPARE(ids(m.dm->qryBooks), QList<int>{2});
        m.dm->SetzeFilter(m.dm->qryBooks, FilterKind::BookExtSearch, "TITLE like 'harry%'");
        QCOMPARE(ids(m.dm->qryBooks), QList<int>{});
    }

    void peopleSearch_data()
    {
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("filter");
        QTest::addColumn<int>("showInactive"); // -1 no hook, 0 hook says no, 1 hook says yes
        QTest::addColumn<QList<int>>("expected");
        QTest::newRow("author") << "Author"
                                << "lind" << -1 << QList<int>{1};
        QTest::newRow("author with apostrophe") << "Author"
                                                << "o'" << -1 << QList<int>{2};
        QTest::newRow("author percent") << "Author"
                                        << "%" << -1 << QList<int>{};
        // "astrid" is author 1's first name, so no hit shows that only last names are searched.
        QTest::newRow("author searches last names only") << "Author"
                                                         << "astrid" << -1 << QList<int>{};
        QTest::newRow("publisher") << "Publisher"
                                   << "carl" << -1 << QList<int>{1};
        QTest::newRow("publisher with apostrophe") << "Publisher"
                                                   << "o'reilly" << -1 << QList<int>{2};
        QTest::newRow("reader barcode") << "Reader"
                                        << "2000002000013" << -1 << QList<int>{1};
        QTest::newRow("reader last name with umlaut") << "Reader"
                                                      << "müller" << -1 << QList<int>{1};
        QTest::newRow("reader first name") << "Reader"
                                           << "sean" << -1 << QList<int>{2};
        // "amuel" is a part of the user name amueller.
        QTest::newRow("reader user name") << "Reader"
                                          << "amuel" << -1 << QList<int>{1};
        QTest::newRow("reader apostrophe") << "Reader"
                                           << "o'brien" << -1 << QList<int>{2};
        // Reader 3 "Schmidt" is inactive and reader 4 "Schmidtke" active; "schmidt" matches both,
        // so reader 3 appears only when the hook returns true.
        QTest::newRow("inactive readers hidden") << "Reader"
                                                 << "schmidt" << -1 << QList<int>{4};
        QTest::newRow("inactive readers hidden by the window") << "Reader"
                                                               << "schmidt" << 0 << QList<int>{4};
        QTest::newRow("inactive readers shown") << "Reader"
                                                << "schmidt" << 1 << QList<int>{3, 4};
    }
    // Each row gets its own database with two authors, two publishers and four readers, one of
    // them inactive.
    void peopleSearch()
    {
        QFETCH(QString, table);
        QFETCH(QString, filter);
        QFETCH(int, showInactive);
        QFETCH(QList<int>, expected);
        Module m([](Connection& c) {
            c.execute("insert into authors (ID, LASTNAME, FIRSTNAME) values (1, 'Lindgren', 'Astrid')");
            c.execute("insert into authors (ID, LASTNAME, FIRSTNAME) values (2, 'O''Connor', 'Flannery')");
            c.execute("insert into publishers (ID, NAME, CITY) values (1, 'Carlsen', 'Hamburg')");
            c.execute("insert into publishers (ID, NAME, CITY) values (2, 'O''Reilly', 'Köln')");
            c.execute("insert into readers (ID, BARCODE, LASTNAME, FIRSTNAME, USERNAME, ACTIVE) "
                      "values (1, '2000002000013', 'Müller', 'Anna', 'amueller', 1)");
            c.execute(
                "insert into readers (ID, LASTNAME, FIRSTNAME, ACTIVE) values (2, 'O''Brien', 'Sean', 1)");
            c.execute(
                "insert into readers (ID, LASTNAME, FIRSTNAME, ACTIVE) values (3, 'Schmidt', 'Max', 0)");
            c.execute(
                "insert into readers (ID, LASTNAME, FIRSTNAME, ACTIVE) values (4, 'Schmidtke', 'Eva', 1)");
        });
        // The hook is set only for rows 0 and 1; row -1 leaves it unset, and the rows expect the
        // same result as a hook returning false.
        if (showInactive >= 0) m.dm->readersShowInactive = [showInactive] { return showInactive == 1; };
        // Any table name other than Author or Publisher selects the readers' dataset and filter
        // kind.
        Dataset* ds = table == "Author"      ? m.dm->qryAuthors
                      : table == "Publisher" ? m.dm->qryPublishers
                                             : m.dm->qryReaders;
        const FilterKind kind = table == "Author"      ? FilterKind::Author
                                : table == "Publisher" ? FilterKind::Publisher
                                                       : FilterKind::Reader;
        m.dm->SetzeFilter(ds, kind, filter);
        QCOMPARE(sorted(ids(ds)), expected);
        // The whole result must be fetched, not only the first batch.
        QVERIFY(ds->isComplete()); // the whole result was fetched

        // Even with the hook answering true, the cleared reader list holds the three active
        // readers, so clearing always hides the inactive one.
        m.dm->LoescheFilter(ds, kind);
        QCOMPARE(ds->recordCount(), table == "Reader" ? 3 : 2); // the list without the inactive reader
    }

    // Index 0 sorts Adler Ben(3), Adler Zoe(2), Berg(1); index 1 sorts class 5 before 10 and
    // within class 5 "5A"(2) before "5B"(1); index 2 by ZIP 10000, 20000, 30000; index 3 by
    // barcode ending 013, 020, 037; index 4 pads student numbers with zeros, so "9"(2) < "20"(3) <
    // "100"(1), where plain text order would give 1, 3, 2.
    void readerSearchOrder()
    {
        Module m([](Connection& c) {
            c.execute("insert into readers (ID, LASTNAME, FIRSTNAME, ZIP, CLASS, CLASS_SUFFIX, BARCODE, "
                      "STUDENT_NUMBER) values (1, 'Berg', 'Anna', '20000', 5, 'b', '2000002000037', '100')");
            c.execute("insert into readers (ID, LASTNAME, FIRSTNAME, ZIP, CLASS, CLASS_SUFFIX, BARCODE, "
                      "STUDENT_NUMBER) values (2, 'Adler', 'Zoe', '10000', 5, 'a', '2000002000020', '9')");
            c.execute("insert into readers (ID, LASTNAME, FIRSTNAME, ZIP, CLASS, CLASS_SUFFIX, BARCODE, "
                      "STUDENT_NUMBER) values (3, 'Adler', 'Ben', '30000', 10, 'a', '2000002000013', '20')");
        });
        // An empty reader sort becomes Lastname on the next filter.
        m.dm->fSortOrderReaders.clear();
        m.dm->SetzeFilter(m.dm->qryReaders, FilterKind::Reader, "");
        QCOMPARE(m.dm->fSortOrderReaders, QStringLiteral("Lastname"));
        QCOMPARE(ids(m.dm->qryReaders).last(), 1); // the Adlers first

        m.dm->fCollation = "COLLATE UNICODE_CI_AI";
        const QList<QList<int>> expected{{3, 2, 1}, {2, 1, 3}, {2, 1, 3}, {3, 2, 1}, {2, 3, 1}};
        for (int index = 0; index < expected.size(); ++index) {
            // Set before each setSortOrderReaders call, because the order text built there embeds
            // this direction.
            m.dm->fSortOrderDirectionReaders = " ASC";
            m.dm->setSortOrderReaders(index);
            m.dm->SetzeFilter(m.dm->qryReaders, FilterKind::Reader, "");
            QCOMPARE(ids(m.dm->qryReaders), expected[index]);
        }
    }

    // Text columns get a space, the collation and the direction; other columns only the direction;
    // NONE takes no direction. Indexes 12 and -1 leave the field as it was, detected by prefilling
    // "unchanged".
    void sortOrderBooks_data()
    {
        QTest::addColumn<int>("index");
        QTest::addColumn<QString>("expected");
        const QString C = "COLLATE UNICODE_CI_AI", D = " DESC";
        QTest::newRow("Titel") << 0 << "Title " + C + D;
        QTest::newRow("Untertitel") << 1 << "SubTitle " + C + D;
        QTest::newRow("Barcode") << 2 << "Barcode" + D;
        QTest::newRow("ISBN") << 3 << "ISBN" + D;
        QTest::newRow("Autor") << 4 << "Authorname " + C + D;
        QTest::newRow("Verlag") << 5 << "Publishername " + C + D;
        QTest::newRow("Inventarnummer") << 6 << "InventoryNo" + D;
        QTest::newRow("Rückenlabel") << 7 << "RLabel" + D;
        QTest::newRow("Medientyp") << 8 << "Mediatype" + D;
        QTest::newRow("Antolin") << 9 << "Antolin_Numread" + D;
        QTest::newRow("Aufnahmedatum") << 10 << "CreateDate" + D;
        QTest::newRow("-keine-") << 11 << "NONE";
        QTest::newRow("unknown index") << 12 << "unchanged";
        QTest::newRow("negative index") << -1 << "unchanged";
    }
    void sortOrderBooks()
    {
        QFETCH(int, index);
        QFETCH(QString, expected);
        Module m(seedMedia);
        m.dm->fCollation = "COLLATE UNICODE_CI_AI";
        m.dm->fSortOrderDirectionBooks = " DESC";
        m.dm->fSortOrderBooks = "unchanged";
        m.dm->setSortOrderBooks(index);
        QCOMPARE(m.dm->fSortOrderBooks, expected);
        // Nothing was built for an out-of-range index, so there is no query to run.
        if (expected == "unchanged") return;
        // the database takes it as the list's order
        m.dm->SetzeFilter(m.dm->qryBooks, MediaSearch{});
        // The database must accept the built order text as ORDER BY and still return all seven
        // books.
        QCOMPARE(m.dm->qryBooks->recordCount(), 7);
    }

    // The rows come in the chosen order, also when the order is a name of
    // another table (only the keys are sorted then) and within a search.
    void listFollowsTheSortOrder_data()
    {
        QTest::addColumn<int>("index");
        QTest::addColumn<QString>("direction");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QList<int>>("expected");
        // Titles ascending: "Affen"(3), "Bäume"(1), "Drachen"(2), "Zebras"(4).
        QTest::newRow("Titel") << 0 << " ASC"
                               << "" << QList<int>{3, 1, 2, 4};
        QTest::newRow("Titel absteigend") << 0 << " DESC"
                                          << "" << QList<int>{4, 2, 1, 3};
        // Book 4 has no author and its empty name "," comes first, then "Berg,Anna"(2),
        // "Berg,Tom"(3), "Zweig,Stefan"(1).
        QTest::newRow("Autor") << 4 << " ASC"
                               << "" << QList<int>{4, 2, 3, 1};
        QTest::newRow("Autor absteigend") << 4 << " DESC"
                                          << "" << QList<int>{1, 3, 2, 4};
        // Publishers ascending: Aachener(1), Kleinhaus(4), Mittel(3), Zürcher(2).
        QTest::newRow("Verlag") << 5 << " ASC"
                                << "" << QList<int>{1, 4, 3, 2};
        // Upper-case "BERG" still matches authors 2 and 3, and the author order holds within the
        // result.
        QTest::newRow("Autor, search by author") << 4 << " ASC"
                                                 << "BERG" << QList<int>{2, 3};
        // "verlag" matches three publishers; descending gives Zürcher(2), Mittel(3), Aachener(1).
        QTest::newRow("Verlag, search by publisher") << 5 << " DESC"
                                                     << "verlag" << QList<int>{2, 3, 1};
        // NONE gives descending IDs even with " ASC", so this order ignores the direction.
        QTest::newRow("-keine-") << 11 << " ASC"
                                 << "" << QList<int>{4, 3, 2, 1};
    }
    // Each row seeds four books, three of them with an author, all with a publisher.
    void listFollowsTheSortOrder()
    {
        QFETCH(int, index);
        QFETCH(QString, direction);
        QFETCH(QString, text);
        QFETCH(QList<int>, expected);
        Module m([](Connection& c) {
            // (a null author sorts first: "," is the empty name)
            c.execute("insert into authors (ID, LASTNAME, FIRSTNAME) values (1, 'Zweig', 'Stefan')");
            c.execute("insert into authors (ID, LASTNAME, FIRSTNAME) values (2, 'Berg', 'Anna')");
            c.execute("insert into authors (ID, LASTNAME, FIRSTNAME) values (3, 'Berg', 'Tom')");
            c.execute("insert into publishers (ID, NAME) values (1, 'Aachener Verlag')");
            c.execute("insert into publishers (ID, NAME) values (2, 'Zürcher Verlag')");
            c.execute("insert into publishers (ID, NAME) values (3, 'Kleinhaus')");
            c.execute("insert into publishers (ID, NAME) values (4, 'Mittel Verlag')");
            addBook(c, 1, "Bäume", "1", 0, {{"AUTHORID", 1}, {"PUBLISHERID", 1}});
            addBook(c, 2, "Drachen", "2", 0, {{"AUTHORID", 2}, {"PUBLISHERID", 2}});
            addBook(c, 3, "Affen", "3", 0, {{"AUTHORID", 3}, {"PUBLISHERID", 4}});
            addBook(c, 4, "Zebras", "4", 0, {{"PUBLISHERID", 3}});
        });
        m.dm->fSortOrderDirectionBooks = direction;
        m.dm->setSortOrderBooks(index);
        m.dm->SetzeFilter(m.dm->qryBooks, MediaSearch{text});
        QCOMPARE(ids(m.dm->qryBooks), expected);
        // the computed names are there as before
        m.dm->qryBooks->locate("ID", 2);
        QCOMPARE(m.dm->qryBooks->text("AUTHORNAME"), QStringLiteral("Berg,Anna"));
        QCOMPARE(m.dm->qryBooks->text("PUBLISHERNAME"), QStringLiteral("Zürcher Verlag"));
    }

    // The list's sort and search rows follow every change of a medium, its
    // author and its publisher, made by any workstation; a search word never
    // runs from one column into the next.
    void searchAndSortFollowTheMedia()
    {
        Module m([](Connection& c) {
            c.execute("insert into authors (ID, LASTNAME, FIRSTNAME) values (1, 'Adler', 'Anna')");
            c.execute("insert into authors (ID, LASTNAME, FIRSTNAME) values (2, 'Berg', 'Ben')");
            c.execute("insert into publishers (ID, NAME) values (1, 'Kranich')");
            // texts of a medium longer than one search row
            addBook(c, 1, "Der blaue Wal", "1", 0,
                    {{"AUTHORID", 1},
                     {"PUBLISHERID", 1},
                     {"SUBTITLE", "Walfang im Nordmeer"},
                     {"SUBTITLE2", QString(500, QLatin1Char('s'))},
                     {"FREETEXT1", QString(500, QLatin1Char('f'))},
                     {"FREETEXT5", "Nadel im Heuhaufen"}});
            addBook(c, 2, "Cäsar", "2", 0, {{"AUTHORID", 2}});
        });
        // The alias lets the lambdas below reach the module without going through m.
        Tdmtamlo_sql& dm = *m.dm;
        // Search results are sorted, since only membership is checked; order results keep the
        // list's sequence.
        auto search = [&](const QString& text) {
            dm.SetzeFilter(dm.qryBooks, MediaSearch{text});
            return sorted(ids(dm.qryBooks));
        };
        auto order = [&](int index) {
            dm.setSortOrderBooks(index);
            dm.SetzeFilter(dm.qryBooks, MediaSearch{});
            return ids(dm.qryBooks);
        };
        QCOMPARE(search("heuhaufen"), QList<int>{1});
        QCOMPARE(search("walwalfang"), QList<int>{});
        QCOMPARE(search("wal"), QList<int>{1});
        QCOMPARE(search(QString(501, QLatin1Char('s'))), QList<int>{});
        // Before the edits the title order gives "Cäsar"(2) before "Der blaue Wal"(1), the author
        // order Adler(1) before Berg(2), the barcode order "1" before "2".
        QCOMPARE(order(0), (QList<int>{2, 1}));
        QCOMPARE(order(4), (QList<int>{1, 2}));
        QCOMPARE(order(2), (QList<int>{1, 2}));

        // another workstation edits, renames and deletes
        Connection c;
        c.open(m.db.params());
        c.execute(
            "update books set freetext5 = null, keywords = 'Meeresriesen', title = 'Ahoi' where id = 1");
        c.execute("update authors set lastname = 'Zander' where id = 1");
        c.execute("insert into publishers (ID, NAME) values (2, 'Amsel')");
        c.execute("update books set publisherid = 2 where id = 2");
        c.execute("update books set barcode = '9' where id = 1");
        // After the edits book 1 is titled "Ahoi", its author is Zander, book 2's publisher Amsel
        // sorts before Kranich, and barcode "9" follows "2"; each order flips accordingly.
        QCOMPARE(search("heuhaufen"), QList<int>{});
        QCOMPARE(search("meeresriese"), QList<int>{1});
        QCOMPARE(search("ahoi"), QList<int>{1});
        QCOMPARE(order(0), (QList<int>{1, 2}));
        QCOMPARE(order(4), (QList<int>{2, 1}));
        QCOMPARE(order(5), (QList<int>{2, 1}));
        QCOMPARE(order(2), (QList<int>{2, 1}));
        QCOMPARE(order(11), (QList<int>{2, 1}));
        // Renaming the publisher alone, without touching books, must change the publisher order to
        // 1, 2.
        c.execute("update publishers set name = 'Zeisig' where id = 2");
        QCOMPARE(order(5), (QList<int>{1, 2}));
        c.execute("delete from books where id = 1");
        QCOMPARE(search("ahoi"), QList<int>{});
        QCOMPARE(order(4), QList<int>{2});
        // Deleting a book must also remove its rows from books_words.
        QCOMPARE(m.scalar("select count(*) from books_words where book_id = 1").toInt(), 0);
    }

    // The name order uses ", Firstname" with a space, while the tie-breaker L appended to class
    // and ZIP uses ",Lastname" without one; the comparison is exact, so spacing matters. Barcode
    // and pupil number get no name tie-breaker.
    void sortOrderReaders_data()
    {
        QTest::addColumn<int>("index");
        QTest::addColumn<QString>("expected");
        const QString C = "COLLATE UNICODE_CI_AI", D = " DESC";
        const QString L = ",Lastname " + C + D + ",Firstname " + C + D;
        QTest::newRow("name") << 0 << "Lastname " + C + D + ", Firstname " + C + D;
        QTest::newRow("class")
            << 1
            << "Class, "
               "upper(coalesce(Class_prefix,''))||coalesce(class,'')||upper(coalesce(class_suffix,''))" +
                   D + L;
        QTest::newRow("zip") << 2 << "ZIP " + D + L;
        QTest::newRow("barcode") << 3 << "Barcode" + D;
        QTest::newRow("pupil number") << 4 << "lpad(student_number,50,'0')" + D;
        QTest::newRow("unknown index") << 5 << "unchanged";
    }
    void sortOrderReaders()
    {
        QFETCH(int, index);
        QFETCH(QString, expected);
        Module m([](Connection& c) {
            c.execute("insert into readers (ID, LASTNAME, FIRSTNAME, CLASS) values (1, 'Berg', 'Anna', 5)");
        });
        m.dm->fCollation = "COLLATE UNICODE_CI_AI";
        m.dm->fSortOrderDirectionReaders = " DESC";
        m.dm->fSortOrderReaders = "unchanged";
        m.dm->setSortOrderReaders(index);
        QCOMPARE(m.dm->fSortOrderReaders, expected);
        if (expected == "unchanged") return;
        // The database must accept the built reader order; "berg" finds the single seeded reader.
        m.dm->SetzeFilter(m.dm->qryReaders, FilterKind::Reader, "berg");
        QCOMPARE(m.dm->qryReaders->recordCount(), 1);
    }

    // LoescheFilter with the Book kind brings back all seven books after a search narrowed them to
    // one.
    void clearFilterRestoresTheFullMediaList()
    {
        Module m(seedMedia);
        m.dm->SetzeFilter(m.dm->qryBooks, MediaSearch{"harry"});
        QCOMPARE(m.dm->qryBooks->recordCount(), 1);
        m.dm->LoescheFilter(m.dm->qryBooks, FilterKind::Book);
        QCOMPARE(m.dm->qryBooks->recordCount(), 7);
    }

    // allowed lists every acceptable result, because "bu" occurs in two types; setup runs during
    // seeding, and defaultIsDvd leaves ID 3 as the only default type.
    void typeByName_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("setup");
        QTest::addColumn<QList<int>>("allowed");
        QTest::addColumn<QString>("message");
        const QString defaultIsDvd = "update mediatypes set ISDEFAULT = case when ID = 3 then 1 else 0 end";
        QTest::newRow("bu in description and lookup words") << "bu" << defaultIsDvd << QList<int>{1, 2} << "";
        QTest::newRow("lookup word with umlaut") << "hörbuch" << defaultIsDvd << QList<int>{2} << "";
        QTest::newRow("description") << "film" << defaultIsDvd << QList<int>{3} << "";
        QTest::newRow("short name") << "zeitschrift" << defaultIsDvd << QList<int>{4} << "";
        QTest::newRow("lookup word") << "Brettspiel"
                                     << "" << QList<int>{5} << "";
        QTest::newRow("longer than the short name column") << "gesellschaftsspiel"
                                                           << "" << QList<int>{5} << "";
        // Unknown names, and names that are only an apostrophe or percent text, fall back to the
        // default type 3 without any message.
        QTest::newRow("unknown: the default type") << "Schallplatte" << defaultIsDvd << QList<int>{3} << "";
        QTest::newRow("apostrophe is data") << "o'reilly" << defaultIsDvd << QList<int>{3} << "";
        QTest::newRow("percent is data") << "%" << defaultIsDvd << QList<int>{3} << "";
        const QString msg =
            "Der Medientyp SCHALLPLATTE wurde nicht gefunden und es ist kein Satndard definiert.\n\r"
            "Bitte öffnen Sie Datei - Einstellungen und schalten bei dem gewünschten "
            "Standard-Medientyp das Häkchen ein";
        // Without a default the lookup returns 1 and shows the message with the name upper-cased;
        // once every description is "Bücher" it returns 0 with the same message.
        QTest::newRow("no default: Buch and the message")
            << "Schallplatte"
            << "update mediatypes set ISDEFAULT = 0" << QList<int>{1} << msg;
        QTest::newRow("no default, no Buch: 0 and the message")
            << "Schallplatte"
            << "update mediatypes set ISDEFAULT = 0, DESCRIPTION = 'Bücher'" << QList<int>{0} << msg;
    }
    // On failure QVERIFY2 prints the returned id; the message list must then be empty or hold
    // exactly the expected one.
    void typeByName()
    {
        QFETCH(QString, name);
        QFETCH(QString, setup);
        QFETCH(QList<int>, allowed);
        QFETCH(QString, message);
        Module m([&](Connection& c) {
            if (!setup.isEmpty()) c.execute(setup);
        });
        const int id = m.dm->GetTypeByName(name);
        QVERIFY2(allowed.contains(id), qPrintable(QString::number(id)));
        QCOMPARE(m.env.dialogs().messages(), message.isEmpty() ? QStringList() : QStringList{message});
    }

    // A known ID returns its description; an unknown ID such as 99 returns an empty string.
    void mediatypeNameById()
    {
        Module m;
        QCOMPARE(m.dm->GetMediatypeNameByID(2), QStringLiteral("CD / Hörbuch"));
        QCOMPARE(m.dm->GetMediatypeNameByID(99), QString());
    }
};

// Runs the tests without a GUI application; the moc include is needed because the Q_OBJECT class
// is declared in this source file.
QTEST_GUILESS_MAIN(TestFilters)
#include "tst_filters.moc"
