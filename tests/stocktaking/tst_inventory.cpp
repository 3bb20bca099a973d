// Stocktaking without its window: the recording step for every kind of hit,
// the counts this workstation keeps against the counts the database gives,
// a new stocktaking, removing an entry, the app's scan and the export read
// back from its files.
#include "inventorylibrary.h"
#include "platform/Connection.h"
#include "platform/Dialogs.h"
#include "platform/Sound.h"
#include "reports/gridexportfiles.h"
#include "stocktaking/inventory.h"
#include "support/TestDatabase.h"

#include <QDir>
#include <QFile>
#include <QtTest>

using namespace Inventory;
using namespace InventoryLibrary;

namespace {

using GridExportFiles::Workbook;

// Each test builds its own Fixture, so every test starts from a freshly seeded database. Members
// initialise in declaration order: db must come before st, which takes db.conn() when it is built.
// The hooks handed to the code under test report what they were asked through returnedIds and
// offered.
struct Fixture
{
    TestEnvironment env;
    TestDatabase db;
    // Must stay below db, because it is built from db's connection and members are constructed in
    // the order they are declared.
    Stocktaking st{db.conn()};
    // Every id the returnBook hook was called with, including calls whose return was then refused.
    QList<int> returnedIds;
    // One entry per selectMedium call, holding the ids that call was given; the tests compare only
    // the first entry.
    QList<QList<int>> offered;
    // Returned by selectMedium whatever ids it is offered. A value not among the offered ids leads
    // to NotChosen, as the table rows using 0 and 1 with ids {5, 6} show.
    int choice = 0;
    // When false, the returnBook hook still records the id but returns false without booking
    // anything.
    bool returnWorks = true;

    // Seeding has to come before readCounts; otherwise the kept counts would not match the 11
    // seeded media that countsOfTheLibrary expects at once.
    Fixture()
    {
        seedLibrary(db.conn());
        st.readCounts();
        // Clears earlier tones, so beeps() counts only the tones made by this test's own steps.
        Sound::clearRecorded();
    }
    ScriptedDialogs& dialogs() { return env.dialogs(); }
    // The lending window's direct return, as the booking procedure does it.
    Hooks hooks()
    {
        Hooks h;
        // The id is recorded before the returnWorks check, so a refused return still shows in
        // returnedIds, as in the row "lent, return refused".
        h.returnBook = [this](int id) {
            returnedIds << id;
            if (!returnWorks) return false;
            // Books the return through P_PROTOCOL with io type "I". Afterwards recordingTable
            // expects READERID to be null and protocol row 1 to have status 2.
            db.conn().callProcedure(
                "P_PROTOCOL",
                {{"P_IOTYPE", "I"}, {"P_READERID", 0}, {"P_BOOKID", id}, {"P_USERID", 0}, {"P_MANDANT", 1}});
            return true;
        };
        h.selectMedium = [this](const QList<int>& ids) {
            offered << ids;
            return choice;
        };
        // Each call builds a new Hooks. The lambdas capture this, so the Fixture has to outlive
        // every use of them.
        return h;
    }
    // Reads the found media straight from the database rather than from st, so the lists reflect
    // what was actually written.
    QList<int> foundIds()
    {
        QList<int> ids;
        // Ordered by ID, so the result can be compared directly with the ascending expected lists.
        const ResultSet rs =
            db.conn().select("select ID from books where INVENTORYDATE is not null order by ID");
        for (int i = 0; i < rs.size(); ++i)
            ids << rs.value(i, 0).toInt();
        return ids;
    }
    QVariant column(int id, const QString& col)
    {
        // The column name is spliced into the statement text, so callers pass only fixed column
        // names; the id is a bound parameter.
        return db.conn().scalar("select " + col + " from books where ID = :ID", {{"ID", id}});
    }
    // The counts moved by the steps are the ones the database gives.
    void checkCountsMatchDatabase()
    {
        // A second Stocktaking reading counts afresh gives the database's own numbers. rest is not
        // compared; in the shown values it equals total minus found minus lent (11-0-2=9,
        // 11-2-1=8).
        Stocktaking fresh(db.conn());
        fresh.readCounts();
        QCOMPARE(st.counts().total, fresh.counts().total);
        QCOMPARE(st.counts().found, fresh.counts().found);
        QCOMPARE(st.counts().lent, fresh.counts().lent);
    }
    // Number of tones recorded since the Fixture cleared them in its constructor.
    int beeps() const { return int(Sound::recorded().size()); }
};

// ---------------------------------------------------------------- reading the files back

QStringList textLines(const QString& path)
{
    QFile f(path);
    // An unopenable file yields an empty list, so the caller's size check fails instead of the
    // test crashing.
    if (!f.open(QIODevice::ReadOnly)) return {};
    QByteArray bytes = f.readAll();
    // The three leading bytes of a UTF-8 byte order mark are dropped, so the header line compares
    // equal to a plain string.
    if (bytes.startsWith("\xEF\xBB\xBF")) bytes.remove(0, 3);
    // Splits on CRLF only; a lone LF would stay inside a line and make that line's comparison
    // fail.
    QStringList lines = QString::fromUtf8(bytes).split(QStringLiteral("\r\n"));
    // A final CRLF leaves one empty string at the end; it is dropped so lines.size() counts only
    // the header and the records.
    if (!lines.isEmpty() && lines.last().isEmpty()) lines.removeLast();
    return lines;
}

} // namespace

// Each slot below is run by Qt Test. The *_data slots fill the rows that the slot of the same name
// fetches with QFETCH.
class TestInventory : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Qt Test calls init before every test function; here it turns off all logging categories
    // under tamlo.
    void init() { QLoggingCategory::setFilterRules(QStringLiteral("tamlo.*=false")); }

    void countsOfTheLibrary();
    void recordingTable_data();
    void recordingTable();
    void foundTwiceKeepsTheCounts();
    void hostileCodesAreOnlyData_data();
    void hostileCodesAreOnlyData();
    void newStocktaking_data();
    void newStocktaking();
    void removeEntry_data();
    void removeEntry();
    void appScan_data();
    void appScan();
    void batchOfAppScans();
    void exportWorkbook();
    void exportText();
    void exportCancelledOrFailedLeavesNothing_data();
    void exportCancelledOrFailedLeavesNothing();
    void fileNames_data();
    void fileNames();
};

// Seeded library: 11 media, 2 of them lent, so rest is 11-0-2=9. After 1 and 3 are marked found,
// lent drops from 2 to 1, so only one of those two was lent; rest becomes 11-2-1=8.
void TestInventory::countsOfTheLibrary()
{
    Fixture f;
    QCOMPARE(f.st.counts().total, 11);
    QCOMPARE(f.st.counts().found, 0);
    QCOMPARE(f.st.counts().lent, 2);
    QCOMPARE(f.st.counts().rest(), 9);
    // A lent medium that was found counts as found, never as lent or missing.
    f.db.conn().execute("update books set INVENTORYDATE = current_date where ID in (1, 3)");
    f.st.readCounts();
    QCOMPARE(f.st.counts().found, 2);
    QCOMPARE(f.st.counts().lent, 1);
    QCOMPARE(f.st.counts().rest(), 8);
}

// Each row is one recordCode call. invReturn is checked only when a medium was recorded, and none
// (-1) marks rows where nothing was.
void TestInventory::recordingTable_data()
{
    QTest::addColumn<QString>("code");
    QTest::addColumn<bool>("fromApp");
    QTest::addColumn<int>("choice");       // what the title selection returns
    QTest::addColumn<int>("answer");       // withdrawn question: -1 not asked, 1 Ja, 0 Nein
    QTest::addColumn<bool>("returnWorks"); // the lending window's return
    QTest::addColumn<int>("outcome");
    QTest::addColumn<QList<int>>("found");
    QTest::addColumn<int>("invReturn"); // of the recorded medium
    QTest::addColumn<QString>("status");
    QTest::addColumn<QStringList>("messages");
    QTest::addColumn<int>("tones");
    QTest::addColumn<QList<int>>("offered"); // ids the selection was given
    QTest::addColumn<QList<int>>("returned");

    // Expected message for a lent medium, naming medium 3's title and built with the same
    // lentMessage helper.
    const QString lentText = lentMessage("Die unendliche Geschichte", kCan);
    // Serves both as "no question queued" for answer and as "nothing recorded to check" for
    // invReturn.
    const int none = -1;
    using L = QList<int>;
    // Shortens QTest::newRow so that each row reads as one stream of values.
    auto row = [](const char* name) -> QTestData& { return QTest::newRow(name); };
    row("barcode") << "2000001000017" << false << 0 << none << true << int(Outcome::Recorded) << L{1} << 0
                   << kRecorded << QStringList{} << 0 << L{} << L{};
    row("inventory number") << "00002" << false << 0 << none << true << int(Outcome::Recorded) << L{2} << 0
                            << kRecorded << QStringList{} << 0 << L{} << L{};
    row("scanner blanks around") << " 2000001000017 " << false << 0 << none << true << int(Outcome::Recorded)
                                 << L{1} << 0 << kRecorded << QStringList{} << 0 << L{} << L{};
    // Only blanks: Empty, with no message, no tone and nothing written.
    row("empty field") << "  " << false << 0 << none << true << int(Outcome::Empty) << L{} << none
                       << QString() << QStringList{} << 0 << L{} << L{};
    // An unknown code gives three tones either way. Only the keyboard source also shows kNotFound;
    // the app source shows nothing.
    row("unknown code") << "4006381333931" << false << 0 << none << true << int(Outcome::NotFound) << L{}
                        << none << QString() << QStringList{kNotFound} << 3 << L{} << L{};
    row("unknown code from the app") << "4006381333931" << true << 0 << none << true << int(Outcome::NotFound)
                                     << L{} << none << QString() << QStringList{} << 3 << L{} << L{};
    // A lent medium is found, its return is booked and INVRETURN becomes 1. When the return is
    // refused (next rows), INVRETURN stays 0 and the status is kCan instead of kRecorded.
    row("lent") << "2000001000031" << false << 0 << none << true << int(Outcome::Recorded) << L{3} << 1
                << kRecorded << QStringList{lentText} << 3 << L{} << L{3};
    row("lent, from the app") << "2000001000031" << true << 0 << none << true << int(Outcome::Recorded)
                              << L{3} << 1 << kRecorded << QStringList{} << 3 << L{} << L{3};
    row("lent, return refused") << "2000001000031" << false << 0 << none << false << int(Outcome::Recorded)
                                << L{3} << 0 << kCan << QStringList{lentText} << 3 << L{} << L{3};
    // A withdrawn medium asks kWithdrawnQuestion from the keyboard: Ja records it, Nein gives
    // Declined. From the app no question is asked and the outcome is Declined.
    row("withdrawn, Ja") << "2000001000048" << false << 0 << 1 << true << int(Outcome::Recorded) << L{4} << 0
                         << kRecorded << QStringList{kWithdrawnQuestion} << 0 << L{} << L{};
    row("withdrawn, Nein") << "2000001000048" << false << 0 << 0 << true << int(Outcome::Declined) << L{}
                           << none << QString() << QStringList{kWithdrawnQuestion} << 0 << L{} << L{};
    row("withdrawn, from the app") << "2000001000048" << true << 0 << none << true << int(Outcome::Declined)
                                   << L{} << none << QString() << QStringList{} << 0 << L{} << L{};
    // This code is medium 5's barcode and also medium 6's inventory number, so both are offered.
    // Choosing 6 records 6, with three tones made for the several hits.
    row("inventory number = other barcode, chosen")
        << "2000001000055" << false << 6 << none << true << int(Outcome::Recorded) << L{6} << 0 << kRecorded
        << QStringList{} << 3 << L{5, 6} << L{};
    row("two hits, cancelled") << "2000001000055" << false << 0 << none << true << int(Outcome::NotChosen)
                               << L{} << none << QString() << QStringList{} << 3 << L{5, 6} << L{};
    // The selection returns 1, which is not among the offered 5 and 6, so nothing is recorded.
    row("two hits, a stranger chosen")
        << "2000001000055" << false << 1 << none << true << int(Outcome::NotChosen) << L{} << none
        << QString() << QStringList{} << 3 << L{5, 6} << L{};
    // Several hits from the app offer no selection and make no tone; the outcome is
    // SeveralFromApp.
    row("two hits from the app") << "2000001000055" << true << 6 << none << true
                                 << int(Outcome::SeveralFromApp) << L{} << none << QString() << QStringList{}
                                 << 0 << L{} << L{};
    row("shared barcode, chosen") << "2000001000079" << false << 8 << none << true << int(Outcome::Recorded)
                                  << L{8} << 0 << kRecorded << QStringList{} << 3 << L{7, 8} << L{};
    // Medium 11 has no barcode and is found by its inventory number.
    row("no barcode, by inventory number") << "00011" << false << 0 << none << true << int(Outcome::Recorded)
                                           << L{11} << 0 << kRecorded << QStringList{} << 0 << L{} << L{};
}

void TestInventory::recordingTable()
{
    QFETCH(QString, code);
    QFETCH(bool, fromApp);
    QFETCH(int, choice);
    QFETCH(int, answer);
    QFETCH(bool, returnWorks);
    QFETCH(int, outcome);
    QFETCH(QList<int>, found);
    QFETCH(int, invReturn);
    QFETCH(QString, status);
    QFETCH(QStringList, messages);
    QFETCH(int, tones);
    QFETCH(QList<int>, offered);
    QFETCH(QList<int>, returned);

    Fixture f;
    f.choice = choice;
    f.returnWorks = returnWorks;
    // An answer is queued only for rows that expect the withdrawn question, so allAnswersUsed
    // fails if that question is never asked.
    if (answer >= 0) f.dialogs().queueAnswer(answer ? Dialogs::Button::Yes : Dialogs::Button::No);
    const Counts before = f.st.counts();

    // fromApp picks Source::App over Source::Keyboard; this alone changes messages, questions and
    // the several-hits handling.
    const Recording r = f.st.recordCode(code, fromApp ? Source::App : Source::Keyboard, f.hooks());

    QCOMPARE(int(r.outcome), outcome);
    QCOMPARE(f.foundIds(), found);
    QCOMPARE(r.status, status);
    QCOMPARE(f.dialogs().messages(), messages);
    QVERIFY(f.dialogs().allAnswersUsed());
    QCOMPARE(f.beeps(), tones);
    // Only the first tone is checked for its exact value.
    if (tones) QCOMPARE(Sound::recorded().first(), (Sound::Tone{400, 150}));
    // Compares the ids of the first selection call, or an empty list if the selection was never
    // called.
    QCOMPARE(f.offered.isEmpty() ? QList<int>{} : f.offered.first(), offered);
    QCOMPARE(f.returnedIds, returned);
    if (!found.isEmpty()) {
        const int id = found.first();
        QCOMPARE(r.medium.id, id);
        QCOMPARE(f.column(id, "INVRETURN").toInt(), invReturn);
        // Compared against the database's current_date, so the check follows the database's clock
        // rather than the test machine's.
        QCOMPARE(f.column(id, "INVENTORYDATE").toDate(),
                 f.db.conn().scalar("select current_date from rdb$database").toDate());
        // Recording clears DELISTED, including for withdrawn medium 4 after Ja.
        QVERIFY(f.column(id, "DELISTED").isNull());
    }
    // Withdrawn and refused: the withdrawal date stays.
    if (code == QLatin1String("2000001000048") && found.isEmpty())
        QCOMPARE(f.column(4, "DELISTED").toDate(), QDate(2023, 6, 30));
    // A booked return closes the reader's loan; the medium is on the shelf.
    if (returned == QList<int>{3}) {
        // Only a booked return nulls READERID and moves protocol row 1 to status 2; a refused one
        // leaves status 1.
        QCOMPARE(f.column(3, "READERID").isNull(), returnWorks);
        QCOMPARE(f.db.conn().scalar("select STATUS from protocol where ID = 1").toInt(), returnWorks ? 2 : 1);
    }
    // The counts move from "verliehen" to "erfasst" and agree with the database.
    const bool lentBefore = found == QList<int>{3};
    QCOMPARE(f.st.counts().found, before.found + int(found.size()));
    QCOMPARE(f.st.counts().lent, before.lent - (lentBefore ? 1 : 0));
    f.checkCountsMatchDatabase();
}

// The first scan records medium 3 by barcode and books its return. The second scan, by inventory
// number, finds it already found and already returned.
void TestInventory::foundTwiceKeepsTheCounts()
{
    Fixture f;
    QCOMPARE(int(f.st.recordCode("2000001000031", Source::Keyboard, f.hooks()).outcome),
             int(Outcome::Recorded));
    const Counts once = f.st.counts();
    // Found on an earlier day: the second scan moves the date on.
    f.db.conn().execute("update books set INVENTORYDATE = current_date - 3 where ID = 3");
    const Recording again = f.st.recordCode("00003", Source::Keyboard, f.hooks());
    QCOMPARE(int(again.outcome), int(Outcome::Recorded));
    QCOMPARE(again.status, kRecorded);
    QCOMPARE(f.column(3, "INVENTORYDATE").toDate(),
             f.db.conn().scalar("select current_date from rdb$database").toDate());
    // Already found, so the counts do not move again; since the first return was booked,
    // returnBook is not called a second time.
    QCOMPARE(f.st.counts().found, once.found);
    QCOMPARE(f.st.counts().lent, once.lent);
    QCOMPARE(f.returnedIds, QList<int>{3}); // returned once only
    // What the first scan returned shows beside "Rückgabe in Inventur".
    QCOMPARE(again.medium.invReturn.toInt(), 1);
    f.checkCountsMatchDatabase();
}

// Codes holding quotes, a comment marker or a parameter name. Each must match nothing, through
// both recordCode and appScan, and mark no medium found.
void TestInventory::hostileCodesAreOnlyData_data()
{
    QTest::addColumn<QString>("code");
    QTest::newRow("apostrophe") << "O'Brien";
    QTest::newRow("always true") << "' OR '1'='1";
    QTest::newRow("comment") << "00001' --";
    QTest::newRow("parameter marker") << ":CODE";
}

void TestInventory::hostileCodesAreOnlyData()
{
    QFETCH(QString, code);
    Fixture f;
    QCOMPARE(int(f.st.recordCode(code, Source::Keyboard, f.hooks()).outcome), int(Outcome::NotFound));
    QCOMPARE(f.dialogs().messages(), QStringList{kNotFound});
    QCOMPARE(f.st.appScan(code, f.hooks()).count, 0);
    QVERIFY(f.foundIds().isEmpty());
}

void TestInventory::newStocktaking_data()
{
    QTest::addColumn<bool>("yes");
    QTest::newRow("Ja") << true;
    QTest::newRow("Nein") << false;
}

// Three media are found from the keyboard; medium 3's return is booked during its scan.
void TestInventory::newStocktaking()
{
    QFETCH(bool, yes);
    Fixture f;
    for (const char* code : {"2000001000031", "00001", "00002"})
        f.st.recordCode(code, Source::Keyboard, f.hooks());
    QCOMPARE(f.foundIds(), (QList<int>{1, 2, 3}));
    // Another workstation took a medium in meanwhile.
    f.db.conn().execute("update books set INVENTORYDATE = current_date where ID = 5");
    // Drops earlier messages, so that only kNewQuestion is compared.
    f.dialogs().clear();
    f.dialogs().queueAnswer(yes ? Dialogs::Button::Yes : Dialogs::Button::No);

    QCOMPARE(f.st.startNew(), yes);

    QCOMPARE(f.dialogs().messages(), QStringList{kNewQuestion});
    // Ja clears every found mark, including the one set elsewhere (5); Nein leaves all four.
    QCOMPARE(f.foundIds(), (yes ? QList<int>{} : QList<int>{1, 2, 3, 5}));
    // INVRETURN keeps its value until the medium is found again.
    QCOMPARE(f.column(3, "INVRETURN").toInt(), 1);
    if (yes) {
        QCOMPARE(f.st.counts().found, 0);
        // Medium 3 was returned during its scan, so of the two seeded lent media only one is still
        // lent.
        QCOMPARE(f.st.counts().lent, 1);
        f.checkCountsMatchDatabase();
    } else {
        // The counts are not re-read on Nein; st says 3 while the database says 4, so
        // checkCountsMatchDatabase would fail here.
        QCOMPARE(f.st.counts().found, 3); // nothing read again
    }
}

// barcode and title appear only in the question text, and id picks the medium. A shared barcode
// removes both copies (7 and 8), and an empty barcode removes by id (11).
void TestInventory::removeEntry_data()
{
    QTest::addColumn<QString>("barcode");
    QTest::addColumn<QString>("title");
    QTest::addColumn<int>("id");
    QTest::addColumn<bool>("yes");
    QTest::addColumn<QList<int>>("left");
    QTest::newRow("shared barcode: both leave") << "2000001000079"
                                                << "Das kleine Gespenst" << 8 << true << QList<int>{1, 9, 11};
    QTest::newRow("Nein") << "2000001000079"
                          << "Das kleine Gespenst" << 8 << false << QList<int>{1, 7, 8, 9, 11};
    QTest::newRow("found while lent: lent again") << "2000001000093"
                                                  << "Das Sams" << 9 << true << QList<int>{1, 7, 8, 11};
    QTest::newRow("no barcode: by its id") << ""
                                           << "Ohne Barcode" << 11 << true << QList<int>{1, 7, 8, 9};
}

void TestInventory::removeEntry()
{
    QFETCH(QString, barcode);
    QFETCH(QString, title);
    QFETCH(int, id);
    QFETCH(bool, yes);
    QFETCH(QList<int>, left);
    Fixture f;
    // 7 and 8 found (the other copy chosen too), 9 found while it stays lent
    // (its return refused), 1 and 11 found.
    f.returnWorks = false;
    // The shared barcode is scanned twice, choosing 7 and then 8. The other codes hit a single
    // medium, so their choice is never asked for.
    for (const auto& [code, choice] : QList<QPair<QString, int>>{
             {"2000001000079", 7}, {"2000001000079", 8}, {"2000001000093", 0}, {"00001", 0}, {"00011", 0}}) {
        f.choice = choice;
        QCOMPARE(int(f.st.recordCode(code, Source::Keyboard, f.hooks()).outcome), int(Outcome::Recorded));
    }
    QCOMPARE(f.foundIds(), (QList<int>{1, 7, 8, 9, 11}));
    f.dialogs().clear();
    f.dialogs().queueAnswer(yes ? Dialogs::Button::Yes : Dialogs::Button::No);

    // removeEntry returns the queued answer: true only for Ja.
    QCOMPARE(f.st.removeEntry(barcode, title, id), yes);

    // The question text must match exactly, including the "\n\r" sequence.
    QCOMPARE(f.dialogs().messages(), QStringList{"Soll der Barcode " + barcode + " Titel " + title +
                                                 "\n\rwirklich aus der Inventur entfernt werden?"});
    QCOMPARE(f.foundIds(), left);
    f.checkCountsMatchDatabase();
}

// count is how many media the barcode hits, and title is filled only for a single hit or
// shared-barcode hits. The inventory number "00002" and the code of medium 5 (which is also medium
// 6's inventory number) show that only a one-medium hit is recorded.
void TestInventory::appScan_data()
{
    QTest::addColumn<QString>("barcode");
    QTest::addColumn<int>("count");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QList<int>>("found");
    QTest::newRow("one medium") << "2000001000017" << 1 << "Die kleine Hexe" << QList<int>{1};
    QTest::newRow("lent medium") << "2000001000031" << 1 << "Die unendliche Geschichte" << QList<int>{3};
    QTest::newRow("unknown") << "4006381333931" << 0 << "" << QList<int>{};
    QTest::newRow("empty title") << "2000001000109" << 0 << "" << QList<int>{};
    QTest::newRow("only an inventory number") << "00002" << 0 << "" << QList<int>{};
    QTest::newRow("shared barcode: counted, not recorded")
        << "2000001000079" << 2 << "Das kleine Gespenst" << QList<int>{};
    QTest::newRow("barcode = other's inventory number: not recorded")
        << "2000001000055" << 1 << "Krabat" << QList<int>{};
}

// A keyboard recording of "00002" first, so the found count starts at 1 and earlier found media
// have to survive the scan.
void TestInventory::appScan()
{
    QFETCH(QString, barcode);
    QFETCH(int, count);
    QFETCH(QString, title);
    QFETCH(QList<int>, found);
    Fixture f;
    f.st.recordCode("00002", Source::Keyboard, f.hooks()); // something found before
    const Counts before = f.st.counts();
    const QList<int> earlier = f.foundIds();

    Recording r;
    // r receives the recording the scan made, if any.
    const InventoryAppScan a = f.st.appScan(barcode, f.hooks(), &r);

    QCOMPARE(a.count, count);
    QCOMPARE(a.title, title);
    QCOMPARE(a.total, before.total);
    QCOMPARE(a.found, before.found);
    QCOMPARE(a.lent, before.lent);
    // The totals reported are those from before this scan, even when the scan records a medium.
    QCOMPARE(a.rest, before.rest());
    QList<int> now = earlier;
    for (int id : found)
        if (!now.contains(id)) now << id;
    std::sort(now.begin(), now.end());
    QCOMPARE(f.foundIds(), now);
    // r reports Recorded exactly when the row expects a medium to be found.
    QCOMPARE(r.outcome == Outcome::Recorded, !found.isEmpty());
    // The app path never shows a message or calls the selection, whatever the number of hits.
    QVERIFY(f.dialogs().messages().isEmpty());
    QVERIFY(f.offered.isEmpty());
    QCOMPARE(f.st.counts().found, before.found + int(found.size()));
    f.checkCountsMatchDatabase();
}

// Between beginBatch and commitBatch, scans are kept in one round rather than written one by one.
void TestInventory::batchOfAppScans()
{
    Fixture f;
    const Counts before = f.st.counts();
    f.st.beginBatch();
    QCOMPARE(f.st.appScan("2000001000017", f.hooks()).count, 1);
    // scanned twice in one round: counted once
    QCOMPARE(f.st.appScan("2000001000017", f.hooks()).found, before.found + 1);
    QCOMPARE(f.st.counts().found, before.found + 1);
    // not committed yet
    QVERIFY(f.foundIds().isEmpty());
    // The return of a lent medium books in a transaction of its own, also on
    // rows the round has written: it must not wait for the round.
    Hooks h = f.hooks();
    // The original hook is kept so the wrapper can first touch row 1, which the round has written,
    // and then book the return as usual.
    const auto booking = h.returnBook;
    h.returnBook = [&](int id) {
        f.db.conn().execute("update books set UPDATEDATE = current_date where ID = 1");
        return booking(id);
    };
    QCOMPARE(f.st.appScan("2000001000031", h).count, 1);
    QCOMPARE(f.returnedIds, QList<int>{3});
    // After the lent scan the database shows 1 found but not yet 3.
    QCOMPARE(f.foundIds(), QList<int>{1});
    // An empty result from commitBatch is expected; afterwards batching() is false and both found
    // marks are visible.
    QVERIFY(f.st.commitBatch().isEmpty());
    QVERIFY(!f.st.batching());
    QCOMPARE(f.foundIds(), (QList<int>{1, 3}));
    QCOMPARE(f.column(3, "INVRETURN").toInt(), 1);
    QVERIFY(f.column(3, "READERID").isNull());
    f.checkCountsMatchDatabase();
}

void TestInventory::exportWorkbook()
{
    Fixture f;
    for (const char* code : {"00001", "00011"})
        f.st.recordCode(code, Source::Keyboard, f.hooks());
    // Set after 1 and 11 are recorded, so that only medium 9's return is refused and 9 is found
    // while still lent.
    f.returnWorks = false;
    f.st.recordCode("2000001000093", Source::Keyboard, f.hooks()); // found, still lent
    const QString file = f.env.tempDir() + "/InvExp.xlsx";
    QList<QPair<int, int>> told;
    // Records each part with its row total, and carries on while done does not exceed total.
    const auto progress = [&](int part, int done, int total) {
        told << qMakePair(part, total);
        return done <= total;
    };

    QVERIFY(f.st.exportTo(file, ExportFormat::Workbook, progress) == ExportResult::Written);

    // After a successful export no ".part" file is left next to the target.
    QVERIFY(!QFile::exists(file + ".part"));
    QList<Workbook> wb;
    for (int sheet = 1; sheet <= 3; ++sheet)
        wb << Workbook(file, sheet);
    QCOMPARE(wb.first().sheetNames(), (QStringList{"Erfasst", "Ausgeliehen", "Fehlend"}));
    // data rows below the header
    QCOMPARE(wb.at(0).lastRow() - 1, 3);
    QCOMPARE(wb.at(1).lastRow() - 1, 1);
    // Missing: 11-3-1=7 rows, since medium 9 counts as found, not as lent.
    QCOMPARE(wb.at(2).lastRow() - 1, 7);
    // Parts 0, 1 and 2 report their row totals 3, 1 and 7.
    QVERIFY(told.contains(qMakePair(0, 3)) && told.contains(qMakePair(1, 1)) &&
            told.contains(qMakePair(2, 7)));
    for (int s = 0; s < 3; ++s) {
        int col = 0;
        for (const QString& title : sheetHeader()) {
            // The column letter is 'A' plus the index, which covers header rows of up to 26
            // columns.
            const QString ref = QString(QChar('A' + col++)) + "1";
            QCOMPARE(wb.at(s).text(ref), title);
            QVERIFY2(wb.at(s).isBold(ref), qPrintable(ref));
        }
        // The whole header row is bold, also beyond the titles.
        QVERIFY(wb.at(s).sheetXml.contains("<row r=\"1\"") &&
                wb.at(s).sheetXml.contains("customFormat=\"1\""));
    }
    // Found, in inventory number order: 1, 9 (lent, return refused), 11.
    QCOMPARE(wb.at(0).text("A2"), "00001");
    // The inventory number is stored as text with format "@", so "00001" keeps its leading zeros.
    // The barcode is a number with format "0".
    QVERIFY(!wb.at(0).isNumber("A2"));
    QCOMPARE(wb.at(0).format("A2"), "@");
    QVERIFY(wb.at(0).isNumber("B2"));
    QCOMPARE(wb.at(0).text("B2"), "2000001000017");
    QCOMPARE(wb.at(0).format("B2"), "0");
    QCOMPARE(wb.at(0).text("E2"), "X");
    QCOMPARE(wb.at(0).text("F2"), "Preußler,Otfried");
    QCOMPARE(wb.at(0).text("G2"), "Die kleine Hexe");
    QCOMPARE(wb.at(0).text("A3"), "00009");
    // The lent-since date is stored as a day count from 1899-12-30 to 2024-05-07 and shown with
    // dd.mm.yyyy.
    QCOMPARE(wb.at(0).text("C3"), QString::number(QDate(1899, 12, 30).daysTo(QDate(2024, 5, 7))));
    QCOMPARE(wb.at(0).format("C3"), "dd.mm.yyyy");
    QCOMPARE(wb.at(0).text("D3"), "Müller,Anna");
    // Title and subtitle are joined with no separator.
    QCOMPARE(wb.at(0).text("G3"), "Das SamsEine Woche voller Samstage");
    QCOMPARE(wb.at(0).text("A4"), "00011");
    QVERIFY(wb.at(0).text("B4").isEmpty());
    // Lent and not found: 3.
    QCOMPARE(wb.at(1).text("A2"), "00003");
    QCOMPARE(wb.at(1).text("D2"), "Özdemir,Can");
    QVERIFY(wb.at(1).text("E2").isEmpty());
    // Missing: 2 (zero date: empty), 4, 5, 6 (its inventory number stays text), 7, 8, 10.
    QCOMPARE(wb.at(2).text("A2"), "00002");
    QVERIFY(wb.at(2).text("C2").isEmpty());
    // With no reader, the name cell still holds the comma that joins the two empty name parts.
    QCOMPARE(wb.at(2).text("D2"), ",");
    QCOMPARE(wb.at(2).text("A8"), "2000001000055");
    // Medium 6's inventory number looks numeric but stays a text cell.
    QVERIFY(!wb.at(2).isNumber("A8"));
    QCOMPARE(wb.at(2).text("G8"), "Der Räuber Hotzenplotz");
}

void TestInventory::exportText()
{
    Fixture f;
    f.st.recordCode("00001", Source::Keyboard, f.hooks());
    const QString file = f.env.tempDir() + "/InvExp.csv";
    // The text export takes no progress callback.
    QVERIFY(f.st.exportTo(file, ExportFormat::Text) == ExportResult::Written);
    const QStringList lines = textLines(file);
    // One header line plus all 11 media: 1 found, 3 and 9 lent, and 8 missing.
    QCOMPARE(lines.size(), 1 + 11);
    QCOMPARE(
        lines.at(0),
        "\"Inventarnr\"\t\"Barcode\"\t\"verl. seit\"\t\"verl. an\"\t\"vorhanden\"\t\"Autor\"\t\"Titel\"");
    QCOMPARE(lines.at(1),
             "\"00001\"\t\"2000001000017\"\t\"\"\t\",\"\t\"X\"\t\"Preußler,Otfried\"\t\"Die kleine Hexe\"");
    // The lent ones follow, then the missing ones; the date as it is.
    QCOMPARE(lines.at(2),
             "\"00003\"\t\"2000001000031\"\t\"06.05.2024\"\t\"Özdemir,Can\"\t\"\"\t\"Ende,Michael\"\t"
             "\"Die unendliche Geschichte\"");
    QCOMPARE(lines.at(3), "\"00009\"\t\"2000001000093\"\t\"07.05.2024\"\t\"Müller,Anna\"\t\"\"\t\",\"\t"
                          "\"Das SamsEine Woche voller Samstage\"");
    // A zero date is written as 30.12.1899 in the text export, while the workbook leaves that cell
    // empty.
    QCOMPARE(lines.at(4),
             "\"00002\"\t\"2000001000024\"\t\"30.12.1899\"\t\",\"\t\"\"\t\"Ende,Michael\"\t\"Momo\"");
    QCOMPARE(lines.at(10), "\"00011\"\t\"\"\t\"\"\t\",\"\t\"\"\t\",\"\t\"Ohne Barcode\"");
    // The missing rows sort by inventory number as text, so medium 6's "2000001000055" comes after
    // "00011".
    QCOMPARE(lines.at(11), "\"2000001000055\"\t\"2000001000062\"\t\"\"\t\",\"\t\"\"\t\"Preußler,Otfried\"\t"
                           "\"Der Räuber Hotzenplotz\"");
}

void TestInventory::exportCancelledOrFailedLeavesNothing_data()
{
    QTest::addColumn<int>("format");
    // Otherwise, the part in which progress first returns false.
    QTest::addColumn<int>("stopInPart"); // -1: the folder does not exist
    QTest::newRow("workbook, cancelled at once") << int(ExportFormat::Workbook) << 0;
    QTest::newRow("workbook, cancelled in the last part") << int(ExportFormat::Workbook) << 2;
    QTest::newRow("text, cancelled in the second part") << int(ExportFormat::Text) << 1;
    QTest::newRow("workbook, no such folder") << int(ExportFormat::Workbook) << -1;
    QTest::newRow("text, no such folder") << int(ExportFormat::Text) << -1;
}

void TestInventory::exportCancelledOrFailedLeavesNothing()
{
    QFETCH(int, format);
    QFETCH(int, stopInPart);
    Fixture f;
    // Failure rows point at a folder that is never created.
    const QString dir = stopInPart < 0 ? f.env.tempDir() + "/gone" : f.env.tempDir();
    const QString file = dir + "/InvExp.x";
    // An older export of the same name stays as it was.
    if (stopInPart >= 0) {
        // An older file of the same name is planted to show that a cancelled export leaves it
        // untouched.
        QFile old(file);
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write("old");
    }
    // Returns false once the part reaches stopInPart, so 0 cancels at the first call. For the
    // folder rows it never cancels.
    const auto progress = [&](int part, int, int) { return stopInPart < 0 || part < stopInPart; };
    if (stopInPart < 0) {
        // A missing folder raises ExportError instead of returning a result.
        QVERIFY_THROWS_EXCEPTION(ExportError, f.st.exportTo(file, ExportFormat(format), progress));
    } else {
        QVERIFY(f.st.exportTo(file, ExportFormat(format), progress) == ExportResult::Cancelled);
    }
    QVERIFY(!QFile::exists(file + ".part"));
    if (stopInPart < 0) {
        QVERIFY(!QFile::exists(file));
    } else {
        QFile old(file);
        QVERIFY(old.open(QIODevice::ReadOnly));
        QCOMPARE(old.readAll(), QByteArray("old"));
        // Nothing else is left in the folder, neither a partial file nor a renamed one.
        QCOMPARE(QDir(dir).entryList(QDir::Files), QStringList{"InvExp.x"});
    }
}

// A name without a suffix gets ".xlsx", and an upper-case ".CSV" is taken as text. A dot in a
// folder name is not mistaken for a suffix.
void TestInventory::fileNames_data()
{
    QTest::addColumn<QString>("chosen");
    QTest::addColumn<QString>("file");
    QTest::addColumn<bool>("text");
    QTest::newRow("proposed name") << "/home/a/InvExp"
                                   << "/home/a/InvExp.xlsx" << false;
    QTest::newRow("workbook") << "/home/a/Inventur.xlsx"
                              << "/home/a/Inventur.xlsx" << false;
    QTest::newRow("text") << "/home/a/Inventur.CSV"
                          << "/home/a/Inventur.CSV" << true;
    QTest::newRow("dot in a folder") << "/home/a.b/InvExp"
                                     << "/home/a.b/InvExp.xlsx" << false;
}

void TestInventory::fileNames()
{
    QFETCH(QString, chosen);
    QFETCH(QString, file);
    QFETCH(bool, text);
    QCOMPARE(exportFileName(chosen), file);
    // formatOf is applied to the completed name, so it decides from the suffix that exportFileName
    // produced.
    QCOMPARE(formatOf(exportFileName(chosen)) == ExportFormat::Text, text);
}

// Runs the tests without a GUI application object. The moc include is needed because the Q_OBJECT
// class is declared in this .cpp file.
QTEST_GUILESS_MAIN(TestInventory)
#include "tst_inventory.moc"
