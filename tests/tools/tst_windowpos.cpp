/*
 * Tests saving and restoring window positions in the table WINDOWS per user, placing saved
 * rectangles onto the screens present now, and keeping column layouts of table views in the user
 * settings. Library opens the data module on a fresh TestDatabase inside a TestEnvironment; the
 * window functions use that module's connection and the user in dm.session, so tests set userId
 * before saving or restoring. Layout tests build a four-column grid with makeGrid, save or load it
 * under a name and compare gridLayoutOf results, with widths scaled by a display factor on the way
 * to and from the store.
 */
#include "data/dmTamlo.h"
#include "platform/RegistryStore.h"
#include "support/TestDatabase.h"
#include "tools/gridlayout.h"
#include "tools/windowpos.h"

#include <QHeaderView>
#include <QStandardItemModel>
#include <QTabWidget>
#include <QTableView>
#include <QtTest>

using Areas = QList<QRect>;
// Lets GridLayout serve as a QTest data column in storedLayoutLoaded_data.
Q_DECLARE_METATYPE(GridLayout)

namespace {
// A data module attached to a fresh database, as far as the layout store needs it.
struct Library
{
    TestEnvironment env;
    TestDatabase db;
    Tdmtamlo_sql dm;
    // The module's connection is opened on this test database, so SaveWindowPos and
    // RestoreWindowPos, which take no connection argument, read and write it.
    Library() { dm.ZConnection1->open(db.params()); }

    int rowCount(const QString& name)
    {
        // Counts the rows of every user for the name.
        return db.conn()
            .scalar(QStringLiteral("select count(*) from windows where name = :N"), {{"N", name}})
            .toInt();
    }
};

QRect restored(const QString& name, const Areas& areas, int* page = nullptr)
{
    // A false return gives a null QRect, which the tests read as "nothing restored"; the page is
    // written only on success.
    QRect geometry(-7, -7, 7, 7);
    int activePage = -1;
    if (!RestoreWindowPos(name, geometry, activePage, areas)) return {};
    if (page) *page = activePage;
    return geometry;
}

// A single 1920×1040 work area at the origin.
const Areas kOneScreen{QRect(0, 0, 1920, 1040)};

// A grid with the columns A..D, 60 pixels each.
std::unique_ptr<QTableView> makeGrid(QStandardItemModel& model)
{
    // All four columns start 60 pixels wide, so the designed layout is known to every test.
    model.setColumnCount(4);
    model.setHorizontalHeaderLabels({"A", "B", "C", "D"});
    auto grid = std::make_unique<QTableView>();
    grid->setModel(&model);
    for (int i = 0; i < 4; ++i)
        grid->horizontalHeader()->resizeSection(i, 60);
    return grid;
}

QString storedText(const QString& name)
{
    // The raw stored text under name in the user settings.
    return RegistryStore(RegistryStore::Scope::User).readString(RegistryStore::baseKey(), name);
}
} // namespace

// Window positions in the table WINDOWS per user, placed onto the screens
// that exist now, and the per-user column layouts of the big lists.
class TestWindowPos : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // --- screens ---

    void placement_data()
    {
        QTest::addColumn<Areas>("areas");
        QTest::addColumn<QRect>("saved");
        QTest::addColumn<QRect>("expected");
        // The primary screen covers x 0 to 1919 and a second screen left of it covers x −1280 to
        // −1.
        const Areas leftAndPrimary{QRect(0, 0, 1920, 1040), QRect(-1280, 0, 1280, 1024)};
        QTest::newRow("on the screen")
            << kOneScreen << QRect(200, 100, 800, 600) << QRect(200, 100, 800, 600);
        // An x on no screen moves to 1 while y and size stay: 2300 lies past 1919, so the window
        // goes to x 1.
        QTest::newRow("second monitor gone")
            << kOneScreen << QRect(2300, 150, 800, 600) << QRect(1, 150, 800, 600);
        QTest::newRow("left monitor still there")
            << leftAndPrimary << QRect(-900, 50, 640, 480) << QRect(-900, 50, 640, 480);
        QTest::newRow("left monitor gone")
            << kOneScreen << QRect(-900, 50, 640, 480) << QRect(1, 50, 640, 480);
        // x must lie strictly inside an area: 0, the left edge, counts as outside and 1919 as
        // inside, while 1920 is outside.
        QTest::newRow("exactly on the left edge")
            << kOneScreen << QRect(0, 10, 300, 200) << QRect(1, 10, 300, 200);
        QTest::newRow("exactly on the right edge")
            << kOneScreen << QRect(1920, 10, 300, 200) << QRect(1, 10, 300, 200);
        QTest::newRow("last pixel before the right edge")
            << kOneScreen << QRect(1919, 10, 300, 200) << QRect(1919, 10, 300, 200);
        // x 0 is the right edge of the left screen and the left edge of the primary, and so lies
        // on neither.
        QTest::newRow("edge between two screens counts for neither")
            << leftAndPrimary << QRect(0, 10, 300, 200) << QRect(1, 10, 300, 200);
        // A y on no screen moves to the top of the first area: 1400 becomes 0, and −700 becomes 32
        // when the area starts at 32.
        QTest::newRow("monitor below gone")
            << kOneScreen << QRect(300, 1400, 640, 480) << QRect(300, 0, 640, 480);
        QTest::newRow("above every screen")
            << Areas{QRect(0, 32, 1920, 1048)} << QRect(300, -700, 640, 480) << QRect(300, 32, 640, 480);
        QTest::newRow("bigger than the screen keeps its size")
            << kOneScreen << QRect(10, 10, 4000, 3000) << QRect(10, 10, 4000, 3000);
        // Without any screen x is still moved to 1, but y stays.
        QTest::newRow("no screens at all") << Areas{} << QRect(200, 100, 800, 600) << QRect(1, 100, 800, 600);
    }
    void placement()
    {
        QFETCH(Areas, areas);
        QFETCH(QRect, saved);
        QFETCH(QRect, expected);
        QCOMPARE(placeOnScreen(saved, areas), expected);
    }

    // --- the table ---

    void firstCloseCreatesLaterClosesUpdate()
    {
        Library lib;
        lib.dm.session.userId = 5;
        // Arguments are name, x, y, page, height, width: the second call stores HEIGHT 610 and
        // WIDTH 810.
        SaveWindowPos(QStringLiteral("Media"), 10, 20, 2, 600, 800);
        SaveWindowPos(QStringLiteral("Media"), 110, 120, 3, 610, 810);
        // The second save updates the same row, and CREATEUSER stays the user of the first save.
        QCOMPARE(lib.rowCount("Media"), 1);
        const ResultSet row =
            lib.db.conn().select(QStringLiteral("select * from windows where name = 'Media'"));
        QCOMPARE(row.value(0, "XPOS").toInt(), 110);
        QCOMPARE(row.value(0, "YPOS").toInt(), 120);
        QCOMPARE(row.value(0, "WIDTH").toInt(), 810);
        QCOMPARE(row.value(0, "HEIGHT").toInt(), 610);
        QCOMPARE(row.value(0, "ACTIVEPAGE").toInt(), 3);
        QCOMPARE(row.value(0, "UPDATEUSER").toInt(), 5);
        QCOMPARE(row.value(0, "CREATEUSER").toInt(), 5);
        QVERIFY(lib.env.dialogs().messages().isEmpty());
    }

    void usersKeepTheirOwnLayouts()
    {
        Library lib;
        lib.dm.session.userId = 5;
        SaveWindowPos(QStringLiteral("Reader"), 10, 20, 1, 500, 700);
        lib.dm.session.userId = 7;
        SaveWindowPos(QStringLiteral("Reader"), 300, 40, 2, 400, 600);
        // Each user has a row of their own under the same name.
        QCOMPARE(lib.rowCount("Reader"), 2);

        int page = -1;
        lib.dm.session.userId = 5;
        // The rectangle is x, y, width, height, so the saved height 500 and width 700 give
        // QRect(10, 20, 700, 500).
        QCOMPARE(restored("Reader", kOneScreen, &page), QRect(10, 20, 700, 500));
        QCOMPARE(page, 1);
        lib.dm.session.userId = 7;
        QCOMPARE(restored("Reader", kOneScreen, &page), QRect(300, 40, 600, 400));
        QCOMPARE(page, 2);
        lib.dm.session.userId = 9; // nothing saved: the window stays as designed
        QCOMPARE(restored("Reader", kOneScreen), QRect());
        // A name never saved restores nothing for any user.
        QCOMPARE(restored("Lend", kOneScreen), QRect());
    }

    // Rows written before users existed have no user; they belong to nobody.
    void nobodySharesRowsWithoutUser()
    {
        Library lib;
        // A row with no UPDATEUSER is found only while userId is 0, and saving as user 0 updates
        // it instead of adding a second row.
        lib.db.conn().execute(
            QStringLiteral("insert into windows (NAME, XPOS, YPOS, WIDTH, HEIGHT, ACTIVEPAGE) "
                           "values ('Author', 50, 60, 640, 480, 0)"));
        lib.dm.session.userId = 3;
        QCOMPARE(restored("Author", kOneScreen), QRect());
        lib.dm.session.userId = 0;
        QCOMPARE(restored("Author", kOneScreen), QRect(50, 60, 640, 480));
        SaveWindowPos(QStringLiteral("Author"), 70, 80, 1, 500, 700);
        QCOMPARE(lib.rowCount("Author"), 1);
        QCOMPARE(restored("Author", kOneScreen), QRect(70, 80, 700, 500));
    }

    void savedPage_data()
    {
        QTest::addColumn<QString>("stored"); // ACTIVEPAGE as SQL
        QTest::addColumn<int>("page");
        QTest::addColumn<int>("tab"); // the tab shown afterwards (designed: 0)
        QTest::newRow("page 2") << "2" << 2 << 2;
        // A null ACTIVEPAGE reads as page 1; page 7 is reported as saved, but the three-tab widget
        // keeps its designed tab 0.
        QTest::newRow("unreadable page") << "null" << 1 << 1;
        QTest::newRow("page the window lacks") << "7" << 7 << 0;
    }
    void savedPage()
    {
        QFETCH(QString, stored);
        QFETCH(int, page);
        QFETCH(int, tab);
        Library lib;
        lib.db.conn().execute(
            QStringLiteral("insert into windows (NAME, XPOS, YPOS, WIDTH, HEIGHT, ACTIVEPAGE, "
                           "UPDATEUSER) values ('Media', 40, 30, 500, 400, %1, 0)")
                .arg(stored));
        int restoredPage = -1;
        QVERIFY(!restored("Media", kOneScreen, &restoredPage).isNull());
        QCOMPARE(restoredPage, page);

        QWidget window;
        auto* pages = new QTabWidget(&window);
        for (int i = 0; i < 3; ++i)
            pages->addTab(new QWidget, QString::number(i));
        // The widget form sets the geometry and selects the saved tab when the widget has it.
        RestoreWindowPos(&window, QStringLiteral("Media"), pages);
        QCOMPARE(pages->currentIndex(), tab);
    }

    // The window as a librarian leaves it comes back the same, also on the
    // screens the platform reports; a position on a vanished screen is moved.
    void windowRoundTrip()
    {
        Library lib;
        lib.dm.session.userId = 4;
        QWidget before;
        auto* pages = new QTabWidget(&before);
        pages->addTab(new QWidget, "a");
        pages->addTab(new QWidget, "b");
        before.move(30, 40);
        before.resize(320, 210);
        // This form reads position and size from the widget itself.
        SaveWindowPos(&before, QStringLiteral("Publisher"), 1);

        QWidget after;
        auto* afterPages = new QTabWidget(&after);
        afterPages->addTab(new QWidget, "a");
        afterPages->addTab(new QWidget, "b");
        RestoreWindowPos(&after, QStringLiteral("Publisher"), afterPages);
        QCOMPARE(after.pos(), QPoint(30, 40));
        QCOMPARE(after.size(), QSize(320, 210));
        QCOMPARE(afterPages->currentIndex(), 1);

        // The first work area the platform reports; a position 500 pixels to its right is moved to
        // x 1 on restore while y 40 stays.
        const QRect screen = screenWorkAreas().value(0);
        QVERIFY(!screen.isEmpty());
        SaveWindowPos(QStringLiteral("Publisher"), screen.right() + 500, 40, 0, 210, 320);
        QWidget moved;
        RestoreWindowPos(&moved, QStringLiteral("Publisher"));
        QCOMPARE(moved.pos(), QPoint(1, 40));

        // Without a saved row the window keeps its designed place.
        QWidget untouched;
        untouched.move(12, 13);
        // No row exists for "Settings", so the widget keeps its position.
        RestoreWindowPos(&untouched, QStringLiteral("Settings"));
        QCOMPARE(untouched.pos(), QPoint(12, 13));
    }

    void writeFailures_data()
    {
        QTest::addColumn<QString>("trigger");
        QTest::addColumn<bool>("rowExists");
        QTest::addColumn<bool>("shown");
        QTest::newRow("failing update shows the message") << "before update" << true << true;
        QTest::newRow("failing insert is silent") << "before insert" << false << false;
    }
    void writeFailures()
    {
        QFETCH(QString, trigger);
        QFETCH(bool, rowExists);
        QFETCH(bool, shown);
        Library lib;
        // The row exists only in the update case, so the save takes the update path there and the
        // insert path otherwise.
        if (rowExists)
            lib.db.conn().execute(
                QStringLiteral("insert into windows (NAME, XPOS, YPOS, WIDTH, HEIGHT, ACTIVEPAGE, "
                               "UPDATEUSER) values ('Lend', 1, 2, 3, 4, 0, 0)"));
        // A trigger raising this exception makes exactly the chosen write fail.
        lib.db.conn().execute(QStringLiteral("create exception E_NO_LAYOUT 'Fensterposition gesperrt'"));
        lib.db.conn().execute(QStringLiteral("create trigger T_NO_LAYOUT for windows %1 as begin "
                                             "exception E_NO_LAYOUT; end")
                                  .arg(trigger));
        // The cached statements are dropped so the save prepares its statements again after the
        // DDL.
        lib.dm.ZConnection1->clearStatementCache();

        SaveWindowPos(QStringLiteral("Lend"), 10, 20, 0, 300, 400);
        const QStringList messages = lib.env.dialogs().messages();
        // A failing update shows one message carrying the exception text; a failing insert shows
        // none; the row count stays as it was in both cases.
        if (shown) {
            QCOMPARE(messages.size(), 1);
            QVERIFY2(messages[0].contains(QStringLiteral("Fensterposition gesperrt")),
                     qPrintable(messages[0]));
        } else {
            QVERIFY2(messages.isEmpty(), qPrintable(messages.join('|')));
        }
        QCOMPARE(lib.rowCount("Lend"), rowExists ? 1 : 0);
    }

    void closedDatabaseLeavesTheWindowAlone()
    {
        Library lib;
        // With the connection closed, restoring returns false and the window is left as it is.
        lib.dm.ZConnection1->close();
        QCOMPARE(restored("Menu", kOneScreen), QRect());
    }

    // --- column layouts ---

    void layoutText_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("valid");
        // Columns are field:width:visible joined by '|'; the field must not be empty, the width
        // must be a non-negative integer and visible 0 or 1; a valid text converts back to exactly
        // the same text.
        QTest::newRow("two columns") << "TITLE:250:1|BARCODE:0:0" << true;
        QTest::newRow("empty") << "" << false;
        QTest::newRow("missing part") << "TITLE:250" << false;
        QTest::newRow("negative width") << "TITLE:-3:1" << false;
        QTest::newRow("odd visibility") << "TITLE:20:2" << false;
        QTest::newRow("width not a number") << "TITLE:abc:1" << false;
        QTest::newRow("no field") << ":20:1" << false;
    }
    void layoutText()
    {
        QFETCH(QString, text);
        QFETCH(bool, valid);
        const std::optional<GridLayout> layout = gridLayoutFromText(text);
        QCOMPARE(layout.has_value(), valid);
        if (valid) QCOMPARE(gridLayoutToText(*layout), text);
    }

    void captionsWithSeparatorsSurvive()
    {
        // Captions containing ':' and '|' must come back unchanged after writing and reading.
        const GridLayout layout{{QStringLiteral("Inv.-Nummer: a|b"), 80, true},
                                {QStringLiteral("Straße"), 0, false}};
        QCOMPARE(gridLayoutFromText(gridLayoutToText(layout)), std::optional<GridLayout>(layout));
    }

    void scaleFactorRoundTrip_data()
    {
        QTest::addColumn<double>("factor");
        QTest::newRow("100 %") << 1.0;
        QTest::newRow("125 %") << 1.25;
        QTest::newRow("150 %") << 1.5;
    }
    // Stored widths are divided by the factor when loaded; whatever width a
    // column had, it comes back the same at the same factor.
    void scaleFactorRoundTrip()
    {
        QFETCH(double, factor);
        GridLayout layout;
        // Every width from 20 to 399 must come back unchanged at each factor, so no rounding step
        // loses a pixel.
        for (int w = 20; w < 400; ++w)
            layout.append({QStringLiteral("C%1").arg(w), w, true});
        QCOMPARE(gridLayoutForView(gridLayoutForStore(layout, factor), factor), layout);
    }

    void gridRoundTrip()
    {
        TestEnvironment env;
        QStandardItemModel model;
        auto grid = makeGrid(model);
        QHeaderView* header = grid->horizontalHeader();
        // moveSection takes visual positions, resizeSection and setSectionHidden logical ones: D
        // is shown first, A becomes 101 wide, D 77, and B is hidden.
        header->moveSection(3, 0); // D A B C
        header->resizeSection(0, 101);
        header->resizeSection(3, 77);
        header->setSectionHidden(1, true);
        QVERIFY(saveGridLayout(grid.get(), QStringLiteral("ProtocolGrid"), 1.25));
        // Columns are written in visual order with widths multiplied by 1.25 and rounded up: 77
        // gives 96.25 stored as 97, 101 gives 127, 60 gives 75; hidden B is stored as 0 and 0.
        QCOMPARE(storedText("ProtocolGrid"), QStringLiteral("D:97:1|A:127:1|B:0:0|C:75:1"));

        QStandardItemModel model2;
        auto again = makeGrid(model2);
        // Loading divides and cuts: 97 / 1.25 = 77.6 gives 77 and 127 / 1.25 = 101.6 gives 101, so
        // the grid matches the one saved.
        QVERIFY(loadGridLayout(again.get(), QStringLiteral("ProtocolGrid"), 1.25));
        QCOMPARE(gridLayoutOf(again.get()), gridLayoutOf(grid.get()));
        QCOMPARE(gridLayoutOf(again.get()),
                 (GridLayout{{"D", 77, true}, {"A", 101, true}, {"B", 0, false}, {"C", 60, true}}));
    }

    void storedLayoutLoaded_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<bool>("loaded");
        QTest::addColumn<GridLayout>("expected");
        const GridLayout designed{{"A", 60, true}, {"B", 60, true}, {"C", 60, true}, {"D", 60, true}};
        // 125 / 1.25 gives 100 and 99 / 1.25 = 79.2 is cut to 79; columns missing from the text
        // keep their designed width after the stored ones.
        QTest::newRow("widths divided and cut")
            << "A:125:1|B:99:1" << true
            << GridLayout{{"A", 100, true}, {"B", 79, true}, {"C", 60, true}, {"D", 60, true}};
        // The unknown column is skipped, 50 / 1.25 gives 40, and B and D follow at their designed
        // width.
        QTest::newRow("unknown and missing columns")
            << "C:50:1|GONE:40:1|A:50:1" << true
            << GridLayout{{"C", 40, true}, {"A", 40, true}, {"B", 60, true}, {"D", 60, true}};
        // A stored text of at most one character counts as nothing stored.
        QTest::newRow("not more than 1 byte") << "x" << false << designed;
        QTest::newRow("nothing stored") << QString() << false << designed;
        // A damaged value is not loaded and the designed layout stays untouched.
        QTest::newRow("damaged value") << "A:12" << false << designed;
    }
    void storedLayoutLoaded()
    {
        QFETCH(QString, stored);
        QFETCH(bool, loaded);
        QFETCH(GridLayout, expected);
        TestEnvironment env;
        // A null value means nothing is written at all, unlike an empty string.
        if (!stored.isNull())
            QVERIFY(RegistryStore(RegistryStore::Scope::User)
                        .writeString(RegistryStore::baseKey(), QStringLiteral("ReadersGrid"), stored));
        QStandardItemModel model;
        auto grid = makeGrid(model);
        QCOMPARE(loadGridLayout(grid.get(), QStringLiteral("ReadersGrid"), 1.25), loaded);
        QCOMPARE(gridLayoutOf(grid.get()), expected);
    }

    void resetRestoresTheDesignedLayout()
    {
        TestEnvironment env;
        QStandardItemModel model;
        auto grid = makeGrid(model);
        grid->horizontalHeader()->resizeSection(2, 90);
        const GridLayout designed = gridLayoutOf(grid.get());
        // Records the designed layout, including column C at 90, before the user changes anything.
        QVERIFY(storeGridResetLayout(grid.get(), QStringLiteral("MediaGrid"), 1.5));

        grid->horizontalHeader()->moveSection(2, 0);
        grid->horizontalHeader()->setSectionHidden(0, true);
        grid->horizontalHeader()->resizeSection(3, 200);
        QVERIFY(saveGridLayout(grid.get(), QStringLiteral("MediaGrid"), 1.5));
        const GridLayout own = gridLayoutOf(grid.get());
        QVERIFY(own != designed);

        // Reset applies the recorded designed layout to the grid, while the user's saved layout
        // stays under the same name, as loading it into a second grid shows.
        QVERIFY(resetGridLayout(grid.get(), QStringLiteral("MediaGrid"), 1.5));
        QCOMPARE(gridLayoutOf(grid.get()), designed);
        // The user's own layout stays stored until the window saves again.
        QStandardItemModel model2;
        auto other = makeGrid(model2);
        QVERIFY(loadGridLayout(other.get(), QStringLiteral("MediaGrid"), 1.5));
        QCOMPARE(gridLayoutOf(other.get()), own);
    }
};

QTEST_MAIN(TestWindowPos)
#include "tst_windowpos.moc"
