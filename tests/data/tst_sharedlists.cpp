// Two workstations on one library, each with its own data module: on the
// test server, and on the embedded engine (two attachments of this process
// to one file). What one of them catalogues, renames or edits reaches the
// other's media list without a refresh by hand; saves at the same moment
// end, and the sort rows of the list are right afterwards or after the
// update step; an odd text typed into the quick search finds what it says.
#include "data/dmTamlo.h"
#include "data/filters.h"
#include "data/liveupdates.h"
#include "platform/Connection.h"
#include "platform/Dataset.h"
#include "platform/DbError.h"
#include "platform/RegistryStore.h"
#include "support/TestDatabase.h"

#include <QtTest>

#include <atomic>
#include <chrono>
#include <optional>
#include <semaphore>
#include <thread>

namespace {

// Authors and publishers 1..5; media 1..240 spread over them (more than one
// page of the list, so that its last row is reached by keys).
constexpr int kMedia = 240;
constexpr int kRenamed = 3; // the author Mann, Mia; the publisher Carlsen

void seedShelf(Connection& c)
{
    Transaction t = c.beginTransaction();
    const char* names[][2] = {
        {"Adler", "Anna"}, {"Berg", "Ben"}, {"Mann", "Mia"}, {"Stein", "Sven"}, {"Wolf", "Wanda"}};
    for (int i = 0; i < 5; ++i)
        t.execute("insert into authors (ID, LASTNAME, FIRSTNAME) values (:ID, :L, :F)",
                  {{"ID", i + 1},
                   {"L", QString::fromLatin1(names[i][0])},
                   {"F", QString::fromLatin1(names[i][1])}});
    const char* publishers[] = {"Arena", "Beltz", "Carlsen", "Dressler", "Oetinger"};
    for (int i = 0; i < 5; ++i)
        t.execute("insert into publishers (ID, NAME) values (:ID, :N)",
                  {{"ID", i + 1}, {"N", QString::fromLatin1(publishers[i])}});
    t.execute(QStringLiteral("execute block as declare i integer = 1; begin while (i <= %1) do begin "
                             "insert into books (ID, TITLE, BARCODE, AUTHORID, PUBLISHERID) values (:i, "
                             "'Band ' || :i, '2000001' || lpad(:i, 6, '0'), mod(:i * 7, 5) + 1, "
                             "mod(:i * 3, 5) + 1); i = i + 1; end end")
                  .arg(kMedia));
    t.commit();
    for (const char* gen : {"AUTHORS_GEN", "PUBLISHERS_GEN", "BOOKS_GEN"})
        c.setGenerator(gen, 1000);
}

void writeMachineSetting(const QString& name, const QString& value)
{
    RegistryStore machine(RegistryStore::Scope::Machine);
    machine.writeString(RegistryStore::baseKey(), name, value);
    machine.sync();
}

// One library and the two workstations on it.
struct Library
{
    bool server = false;
    TestEnvironment env;
    std::unique_ptr<TestDatabase> file;
    ConnectParams params;
    std::unique_ptr<Tdmtamlo_sql> one, two;

    Library(bool onServer, const std::function<void(Connection&)>& seed) : server(onServer)
    {
        if (server) {
            params = TestServer::freshDatabase(QStringLiteral("workstations"));
            writeMachineSetting("AdminPassword", TestServer::password());
            writeMachineSetting("ProductPassword", TestServer::password());
            Connection c;
            c.open(params);
            seed(c);
        } else {
            file = std::make_unique<TestDatabase>();
            params = file->params();
            seed(file->conn());
            file->conn().close();
        }
        one = openWorkstation();
        two = openWorkstation();
        // What was posted before they listened comes to each once, as a
        // change: let it pass before the workstations act.
        QTest::qWait(LiveUpdates::kDelayMs + 300);
    }

    std::unique_ptr<Tdmtamlo_sql> openWorkstation()
    {
        auto dm = std::make_unique<Tdmtamlo_sql>();
        dm->readServerData = [p = params, net = server](TDBServerData& d) {
            d.Servertype = net ? QStringLiteral("network") : QStringLiteral("embedded");
            d.Hostname = p.hostname;
            d.Port = p.port;
            d.Alias = net ? p.database : QString();
            d.DBName = p.database;
            d.ServerOS = QStringLiteral("Linux");
            return true;
        };
        dm->DataModuleCreate();
        if (dm->fTermination) throw std::runtime_error(env.dialogs().messages().join('|').toStdString());
        if (!LiveUpdates::of(*dm)->isListening()) throw std::runtime_error("no database events");
        env.dialogs().clear();
        return dm;
    }
};

QList<int> ids(Dataset* list)
{
    QList<int> out;
    const int n = list->recordCount();
    const int col = list->fieldIndex("ID");
    for (int r = 0; r < n; ++r)
        out << list->valueAt(r, col).toInt();
    return out;
}

QList<int> sorted(QList<int> l)
{
    std::sort(l.begin(), l.end());
    return l;
}

// A name the media list sorts by: the author's or the publisher's.
struct SortName
{
    const char* label;
    int sortIndex;      // of the list's order box
    const char* shown;  // the list's column
    const char* select; // each medium's ID and that name as the database holds it now
    const char* key;    // of the medium
    Dataset* Tdmtamlo_sql::*table;
    const char* column; // of the table, renamed to newName
    const char* newName;
};

const SortName kSortNames[] = {
    {"Autor", 4, "AUTHORNAME",
     "select b.ID, a.LASTNAME || ',' || a.FIRSTNAME from books b join authors a on a.ID = b.AUTHORID",
     "AUTHORID", &Tdmtamlo_sql::qryAuthors, "LASTNAME", "Zander"},
    {"Verlag", 5, "PUBLISHERNAME",
     "select b.ID, p.NAME from books b join publishers p on p.ID = b.PUBLISHERID", "PUBLISHERID",
     &Tdmtamlo_sql::qryPublishers, "NAME", "Zeisig"},
};

void rename(Dataset* table, int id, const QString& column, const QString& name)
{
    table->open();
    QVERIFY(table->locate("ID", id));
    table->edit();
    table->setValue(column, name);
    table->post();
}

// What is wrong with the media list sorted by a name (empty when nothing):
// every medium once, in the order of its name as the database holds it now,
// showing that name; the current row on the medium `current`.
QString sortedListFault(Connection& c, const SortName& by, Dataset* list, bool descending, int current)
{
    QHash<int, QString> name;
    for (const Row& row : c.select(QString::fromLatin1(by.select)).rows)
        name.insert(row.value(0).toInt(), row.value(1).toString());
    const QList<int> shown = ids(list);
    if (sorted(shown) != sorted(name.keys()))
        return QStringLiteral("%1 rows for %2 media").arg(shown.size()).arg(name.size());
    const int nameCol = list->fieldIndex(QString::fromLatin1(by.shown));
    for (int r = 0; r < shown.size(); ++r) {
        const QString is = name.value(shown[r]);
        if (list->valueAt(r, nameCol).toString() != is)
            return QStringLiteral("row %1 shows %2 for %3")
                .arg(r)
                .arg(list->valueAt(r, nameCol).toString(), is);
        const int order = r == 0 ? 0 : QString::compare(name.value(shown[r - 1]), is, Qt::CaseInsensitive);
        if (descending ? order < 0 : order > 0)
            return QStringLiteral("row %1 (%2) is out of order").arg(r).arg(is);
    }
    if (list->value("ID").toInt() != current ||
        list->valueAt(list->currentRow(), list->fieldIndex("ID")) != current)
        return QStringLiteral("the current row went to medium %1").arg(list->value("ID").toInt());
    return {};
}

// The sort rows of media whose author's name they do not hold.
QList<int> staleSortNames(Connection& c)
{
    QList<int> out;
    for (const Row& row :
         c.select("select b.ID from books b join authors a on a.ID = b.AUTHORID "
                  "left join books_names k on k.BOOK_ID = b.ID "
                  "where k.SORT_AUTHOR is distinct from a.LASTNAME || ',' || a.FIRSTNAME order by b.ID")
             .rows)
        out << row.value(0).toInt();
    return out;
}

// The first medium of author (or publisher, by key) `id`.
int mediumOf(Connection& c, int id, const char* key = "AUTHORID")
{
    return c
        .scalar(QStringLiteral("select min(ID) from books where %1 = :ID").arg(QLatin1String(key)),
                {{"ID", id}})
        .toInt();
}

} // namespace

class TestSharedLists : public QObject
{
    Q_OBJECT

    std::unique_ptr<Library> m_searchLibrary;

private Q_SLOTS:
    void init() { QLoggingCategory::setFilterRules(QStringLiteral("tamlo.*=false")); }
    void cleanupTestCase() { m_searchLibrary.reset(); }

    void sortedListFollowsTheOtherDesk_data()
    {
        QTest::addColumn<bool>("server");
        QTest::addColumn<int>("by");
        QTest::addColumn<bool>("descending");
        for (const bool server : {false, true})
            for (int by = 0; by < 2; ++by)
                for (const bool descending : {false, true})
                    QTest::addRow("%s: %s %s", server ? "server" : "embedded", kSortNames[by].label,
                                  descending ? "absteigend" : "aufsteigend")
                        << server << by << descending;
    }
    void sortedListFollowsTheOtherDesk()
    {
        QFETCH(bool, server);
        QFETCH(int, by);
        QFETCH(bool, descending);
        if (server && !TestServer::available()) QSKIP("no test server (scripts/test starts one)");
        const SortName& name = kSortNames[by];
        Library lib(server, seedShelf);
        Tdmtamlo_sql& one = *lib.one;
        Tdmtamlo_sql& two = *lib.two;
        Dataset* list = two.qryBooks;
        two.fSortOrderDirectionBooks = descending ? QStringLiteral(" DESC") : QString();
        two.setSortOrderBooks(name.sortIndex);
        two.SetzeFilter(list, MediaSearch{});
        list->last();
        QVERIFY(list->keysRead());
        const int current = list->value("ID").toInt();
        Connection& look = *two.ZConnection1;
        QCOMPARE(sortedListFault(look, name, list, descending, current), QString());

        // workstation 1 catalogues a medium of Berg at Beltz
        Dataset* books = one.qryBooks;
        one.SetzeFilter(books, MediaSearch{});
        books->append();
        books->setValue("TITLE", "Neu im Regal");
        books->setValue("BARCODE", "2000001999996");
        books->setValue("AUTHORID", 2);
        books->setValue("PUBLISHERID", 2);
        QVERIFY(books->post());
        const int added = books->value("ID").toInt();
        QTRY_VERIFY_WITH_TIMEOUT(ids(list).contains(added), 3000);
        QCOMPARE(sortedListFault(look, name, list, descending, current), QString());

        // and renames the third name to one after all others: its media move
        // to the other end
        rename(one.*name.table, kRenamed, name.column, name.newName);
        QTRY_COMPARE_WITH_TIMEOUT(sortedListFault(look, name, list, descending, current), QString(), 3000);
        const QList<int> order = ids(list);
        const int first = int(order.indexOf(mediumOf(look, kRenamed, name.key)));
        QVERIFY(descending ? first < kMedia / 4 : first > kMedia * 3 / 4);
    }

    void quickSearchFollowsKeywords_data()
    {
        QTest::addColumn<bool>("server");
        QTest::addColumn<int>("medium");
        QTest::addColumn<QVariantMap>("change");
        QTest::addColumn<QList<int>>("expected");
        const QVariantMap behindLongText{{"FREETEXT1", QString(500, QLatin1Char('w'))},
                                         {"FREETEXT2", QString(500, QLatin1Char('v'))},
                                         {"FREETEXT3", "Korallenriff, Seestern"}};
        for (const bool server : {false, true}) {
            const char* site = server ? "server" : "embedded";
            QTest::addRow("%s: keyword added", site)
                << server << 30 << QVariantMap{{"KEYWORDS", "Meer; Seesterne"}} << QList<int>{10, 20, 30};
            QTest::addRow("%s: keyword removed", site)
                << server << 20 << QVariantMap{{"KEYWORDS", "Qualle"}} << QList<int>{10};
            QTest::addRow("%s: keywords emptied", site)
                << server << 20 << QVariantMap{{"KEYWORDS", QVariant()}} << QList<int>{10};
            QTest::addRow("%s: in a second search row", site)
                << server << 30 << behindLongText << QList<int>{10, 20, 30};
        }
    }
    void quickSearchFollowsKeywords()
    {
        QFETCH(bool, server);
        QFETCH(int, medium);
        QFETCH(QVariantMap, change);
        QFETCH(QList<int>, expected);
        if (server && !TestServer::available()) QSKIP("no test server (scripts/test starts one)");
        Library lib(server, [](Connection& c) {
            seedShelf(c);
            c.execute("update books set KEYWORDS = 'Seestern; Qualle' where ID = 10");
            c.execute("update books set KEYWORDS = 'Seestern' where ID = 20");
        });
        Dataset* list = lib.two->qryBooks;
        lib.two->SetzeFilter(list, MediaSearch{"seestern"});
        QCOMPARE(sorted(ids(list)), (QList<int>{10, 20}));
        QVERIFY(list->locate("ID", 10));

        Dataset* books = lib.one->qryBooks;
        lib.one->SetzeFilter(books, MediaSearch{});
        QVERIFY(books->locate("ID", medium));
        books->edit();
        for (auto it = change.cbegin(); it != change.cend(); ++it)
            books->setValue(it.key(), it.value());
        QVERIFY(books->post());

        QTRY_COMPARE_WITH_TIMEOUT(sorted(ids(list)), expected, 3000);
        QCOMPARE(list->value("ID").toInt(), 10);
    }

    void savesAtOnce_data();
    void savesAtOnce();

    void oddSearchTexts_data();
    void oddSearchTexts();
};

// Workstation 1 has begun its save (its transaction is open) when
// workstation 2 saves through its data module; workstation 1 commits as soon
// as workstation 2's save returned, or after three seconds should it wait.
void TestSharedLists::savesAtOnce_data()
{
    QTest::addColumn<bool>("server");
    QTest::addColumn<QString>("first");
    QTest::addColumn<QString>("second");
    // the second save waits until the first one is committed
    QTest::addColumn<bool>("waits");
    // the second save is refused for a lock and succeeds when saved again
    QTest::addColumn<bool>("refused");
    // a medium of the renamed author keeps the old sort name until the update step
    QTest::addColumn<bool>("leftBehind");
    const struct
    {
        const char *first, *second;
        bool waits, refused, leftBehind;
    } cases[] = {
        {"edit medium", "edit medium", false, false, false},
        {"new medium", "new medium", false, false, false},
        // the sort row of the medium is the rename's
        // the names have sort rows of their own: a medium saved while its
        // author is renamed writes other rows than the rename
        {"rename author", "edit medium", false, false, false},
        {"rename author", "edit keywords", false, false, false},
        {"edit medium", "rename author", false, false, false},
        // the engine checks the author a new medium points to: it waits for
        // the rename and reads the new name
        {"rename author", "new medium", true, false, false},
        // the rename does not see the medium that is not committed yet
        {"new medium", "rename author", false, false, true},
    };
    for (const bool server : {false, true})
        for (const auto& c : cases)
            QTest::addRow("%s: %s, then %s", server ? "server" : "embedded", c.first, c.second)
                << server << QString::fromLatin1(c.first) << QString::fromLatin1(c.second) << c.waits
                << c.refused << c.leftBehind;
}

void TestSharedLists::savesAtOnce()
{
    QFETCH(bool, server);
    QFETCH(QString, first);
    QFETCH(QString, second);
    QFETCH(bool, waits);
    QFETCH(bool, refused);
    QFETCH(bool, leftBehind);
    if (server && !TestServer::available()) QSKIP("no test server (scripts/test starts one)");
    Library lib(server, seedShelf);
    Tdmtamlo_sql& two = *lib.two;
    Connection& look = *two.ZConnection1;
    const int mediumOne = mediumOf(look, kRenamed);
    const int mediumTwo =
        look.scalar("select max(ID) from books where AUTHORID = :A", {{"A", kRenamed}}).toInt();

    std::binary_semaphore begun(0), saved(0);
    std::optional<QString> firstFailed;
    std::atomic<bool> committing{false};
    std::jthread desk([&] {
        try {
            Connection c;
            c.open(lib.params);
            Transaction t = c.beginTransaction();
            if (first == "edit medium")
                t.execute("update books set TITLE = 'Erster Platz' where ID = :ID", {{"ID", mediumOne}});
            else if (first == "new medium")
                t.execute("insert into books (ID, TITLE, BARCODE, AUTHORID) values "
                          "(2001, 'Erster Platz', '2000001999989', :A)",
                          {{"A", kRenamed}});
            else
                t.execute("update authors set LASTNAME = 'Zander' where ID = :A", {{"A", kRenamed}});
            begun.release();
            (void)saved.try_acquire_for(std::chrono::seconds(3));
            committing = true;
            t.commit();
        } catch (const DbError& e) {
            firstFailed = e.message();
            begun.release();
        }
    });
    begun.acquire();

    std::optional<DbError> secondFailed;
    Dataset* books = two.qryBooks;
    Dataset* saving = books;
    try {
        if (second == "rename author") {
            saving = two.qryAuthors;
            rename(two.qryAuthors, kRenamed, "LASTNAME", "Zander");
        } else {
            two.SetzeFilter(books, MediaSearch{});
            if (second.startsWith("edit")) {
                QVERIFY(books->locate("ID", mediumTwo));
                books->edit();
            } else {
                books->append();
                books->setValue("BARCODE", "2000001999972");
                books->setValue("AUTHORID", kRenamed);
            }
            books->setValue(second == "edit keywords" ? "KEYWORDS" : "TITLE", "Zweiter Platz");
            books->post();
        }
    } catch (const DbError& e) {
        secondFailed = e;
    }
    const bool waited = committing;
    saved.release();
    desk.join();
    QCOMPARE(firstFailed.value_or(QString()), QString());
    QCOMPARE(waited, waits);
    QCOMPARE(secondFailed.has_value(), refused);
    if (secondFailed) {
        QVERIFY2(secondFailed->isLockConflict(), qPrintable(secondFailed->message()));
        QVERIFY(secondFailed->germanMessage().startsWith(
            "Der Datensatz wird gerade an einem anderen Arbeitsplatz"));
        // what was typed is still there and goes in when saved again
        QVERIFY(saving->isEditing());
        QVERIFY(saving->post());
    }
    const bool renamed = first == "rename author" || second == "rename author";
    QCOMPARE(look.scalar("select LASTNAME from authors where ID = :A", {{"A", kRenamed}}).toString(),
             QString(renamed ? "Zander" : "Mann"));
    QCOMPARE(look.scalar("select count(*) from books where TITLE in ('Erster Platz', 'Zweiter Platz') "
                         "or KEYWORDS = 'Zweiter Platz'")
                 .toInt(),
             second == "rename author" || first == "rename author" ? 1 : 2);
    QCOMPARE(look.scalar("select count(*) from books b where not exists "
                         "(select 1 from books_sort k where k.BOOK_ID = b.ID) or not exists "
                         "(select 1 from books_names n where n.BOOK_ID = b.ID)")
                 .toInt(),
             0);
    const QList<int> stale = staleSortNames(look);
    QCOMPARE(stale.size(), leftBehind ? 1 : 0);

    // the update step sets it right
    two.Reindex(true);
    QVERIFY2(two.ZConnection1->isOpen() && !two.fTermination,
             qPrintable(lib.env.dialogs().messages().join('|')));
    QCOMPARE(staleSortNames(*two.ZConnection1), QList<int>());
}

// Media whose texts hold what a careless search would take for a pattern or
// a separator: 1 "Tom's Reise", 2 "100% Bio", 3 "Katze_Maus", 4 "Eine Maus",
// 5 "Alpha" with the subtitle "Beta", 6 a dragon, 7 a folder name.
void seedOddTitles(Connection& c)
{
    const QStringList titles{"Tom's Reise", "100% Bio", "Katze_Maus",
                             "Eine Maus",   "Alpha",    QStringLiteral("Drache \U0001F409"),
                             "C:\\Daten"};
    for (int i = 0; i < titles.size(); ++i)
        c.execute("insert into books (ID, TITLE, BARCODE) values (:ID, :T, :B)",
                  {{"ID", i + 1},
                   {"T", titles[i]},
                   {"B", QStringLiteral("20000010000%1").arg(i + 1, 2, 10, QLatin1Char('0'))}});
    c.execute("update books set SUBTITLE = 'Beta' where ID = 5");
}

void TestSharedLists::oddSearchTexts_data()
{
    QTest::addColumn<bool>("server");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QList<int>>("expected");
    const QList<std::tuple<const char*, QString, QList<int>>> texts{
        {"apostrophe", "'", {1}},
        {"apostrophe in a word", "tom's r", {1}},
        {"apostrophe doubled", "tom''s", {}},
        {"injection", "' or 1=1 --", {}},
        {"percent", "%", {2}},
        {"percent between", "1%o", {}},
        {"underscore", "_", {3}},
        {"underscore between", "e_m", {3}},
        {"backslash", "\\", {7}},
        {"backslash between", ":\\d", {7}},
        {"U+0001 between two columns", QStringLiteral("a\u0001b"), {}},
        {"U+0001 alone", QStringLiteral("\u0001"), {}},
        {"control characters", QStringLiteral("\t\r\n\u001b\u007f"), {}},
        {"tab inside a title", QStringLiteral("tom's\treise"), {}},
        {"NUL after a title", QStringLiteral("tom's") + QChar(0), {}},
        {"emoji", QStringLiteral("\U0001F409"), {6}},
        {"other emoji", QStringLiteral("\U0001F432"), {}},
        {"emoji and text", QStringLiteral("drache \U0001F409"), {6}},
        {"10,000 characters", QString(10000, QLatin1Char('x')), {}},
        {"10,000 characters after a title",
         QStringLiteral("tom's reise") + QString(9989, QLatin1Char('e')),
         {}},
        {"10,000 emoji", QStringLiteral("\U0001F409").repeated(5000), {}},
    };
    for (const bool server : {false, true})
        for (const auto& [name, text, expected] : texts)
            QTest::addRow("%s: %s", server ? "server" : "embedded", name) << server << text << expected;
}

void TestSharedLists::oddSearchTexts()
{
    QFETCH(bool, server);
    QFETCH(QString, text);
    QFETCH(QList<int>, expected);
    if (server && !TestServer::available()) QSKIP("no test server (scripts/test starts one)");
    if (!m_searchLibrary || m_searchLibrary->server != server) {
        m_searchLibrary.reset();
        m_searchLibrary = std::make_unique<Library>(server, seedOddTitles);
    }
    Tdmtamlo_sql& dm = *m_searchLibrary->two;
    QList<int> found;
    try {
        dm.SetzeFilter(dm.qryBooks, MediaSearch::typed(text, false));
        found = sorted(ids(dm.qryBooks));
    } catch (const DbError& e) {
        QFAIL(qPrintable("engine error: " + e.message()));
    }
    QCOMPARE(found, expected);
    QCOMPARE(m_searchLibrary->env.dialogs().messages(), QStringList());
}

QTEST_GUILESS_MAIN(TestSharedLists)
#include "tst_sharedlists.moc"
