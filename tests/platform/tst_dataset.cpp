/*
 * Exercises Dataset against a new database per test. Each test builds the ITEMS/LOANS schema
 * through fresh(), opens a list through items() or keysetItems(), and checks fetching, navigation,
 * editing, events and the DatasetModel grid against what the database holds afterwards. fresh()
 * must run first: it fills m_params, which tests reuse to open a second Connection on the same
 * file, acting as another workstation. Most row numbers in the checks rely on the filler giving
 * row i the ID, QTY and zero-padded name of i, so in ID order row r holds ID r + 1.
 */
#include "platform/Dataset.h"
#include "platform/DatasetModel.h"

#include <QTemporaryDir>
#include <QTest>

// The Dataset every window edits rows through: lazy fetching, navigation,
// edit/insert/post/cancel/delete with events, and the grid model over it.
class TestDataset : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    // Numbers the databases fresh() creates, so every call gets its own file in the temporary
    // directory and no test sees another's rows.
    int m_counter = 0;
    // Holds the parameters of the last database fresh() created; tests open a second Connection
    // from it, and closingTheConnectionEndsOpenLists reopens with it.
    ConnectParams m_params;

    // Creates a new database and fills ITEMS with rows 1 to rows, where ID and QTY both equal i
    // and NAME is the word followed by i padded to five digits, e.g. i = 42 gives 'Titel 00042';
    // with rows = 0 the loop body never runs and the table stays empty.
    void fresh(Connection& conn, int rows)
    {
        // The counter is raised before use, so the first call writes ds1.fdb.
        m_params.database = m_dir.path() + QStringLiteral("/ds%1.fdb").arg(++m_counter);
        m_params.lockTimeout = 1;
        conn.createDatabase(m_params);
        // databaseErrorOnPostKeepsEdit collides with the unique index on NAME, and the delete in
        // deleteErrorHandling fails on the LOANS reference. The set term lines switch the
        // statement terminator so the semicolons inside the block don't end it. The generator is
        // set to rows, so the first insert through a dataset takes rows + 1.
        conn.executeScript(
            QStringLiteral(
                "create generator ITEMS_GEN;"
                "create table ITEMS (ID integer not null primary key, NAME varchar(50), PRICE decimal(9,2), "
                "D date, QTY integer, NOTE varchar(50), CREATEDATE timestamp default current_timestamp);"
                "create unique index ITEMS_NAME on ITEMS (NAME);"
                "create table LOANS (ID integer not null primary key, ITEMID integer references ITEMS(ID));"
                "set term ^ ;"
                "execute block as declare i int = 1; begin while (i <= %1) do begin "
                "insert into ITEMS (ID, NAME, QTY) values (:i, 'Titel ' || lpad(:i, 5, '0'), :i); i = i + 1; "
                "end end^"
                "set term ; ^"
                "set generator ITEMS_GEN to %1;")
                .arg(rows));
    }

    // The list as a window opens it: a sub-select column beside the table's.
    std::unique_ptr<Dataset> items(Connection& conn)
    {
        auto ds = std::make_unique<Dataset>(&conn, nullptr, QStringLiteral("qryItems"));
        // LOANCOUNT is computed by a sub-select and is not a column of ITEMS, so writes are
        // pointed at ITEMS explicitly below.
        ds->setSQL(
            QStringLiteral("select i.*, (select count(*) from LOANS l where l.ITEMID = i.ID) as LOANCOUNT "
                           "from ITEMS i order by i.ID"));
        // Names the table that edits, inserts and deletes are written to, since the select yields
        // more than that table's columns.
        ds->setUpdateTable(QStringLiteral("ITEMS"));
        // Supplies the key of an inserted row at post; insertTakesKeyFromSequenceAndEvents checks
        // that a cancelled append draws no number from it.
        ds->setSequence(QStringLiteral("ITEMS_GEN"));
        // open() reads this many rows first: the 50 that fetchedCount and the grid's first
        // rowCount report.
        ds->setFetchBlock(50);
        return ds;
    }

    // The same list read by keys: the keys in the list's order, the rows a
    // page at a time.
    std::unique_ptr<Dataset> keysetItems(Connection& conn, const QString& order, bool keysAtOnce = false)
    {
        auto ds = items(conn);
        // The full query keeps the same order clause as the key query below, so both list the rows
        // in one sequence.
        ds->setSQL(QStringLiteral("select i.*, (select count(*) from LOANS l where l.ITEMID = i.ID) as "
                                  "LOANCOUNT from ITEMS i order by ") +
                   order);
        // One named parameter per row of a page, :K0 up to :K(kPageRows-1), so the page query can
        // read a whole page of rows by key in one statement.
        QStringList keys;
        for (int k = 0; k < Dataset::kPageRows; ++k)
            keys << QStringLiteral(":K%1").arg(k);
        // The first query lists the keys in list order, the second reads the rows of one page of
        // those keys; keysAtOnce asks for all keys at open, which keysetListEqualsTheWholeRead
        // checks through keysRead().
        ds->setKeyset(QStringLiteral("select i.ID from ITEMS i order by ") + order,
                      QStringLiteral("select i.*, (select count(*) from LOANS l where l.ITEMID = i.ID) as "
                                     "LOANCOUNT from ITEMS i where i.ID in (") +
                          keys.join(',') + ')',
                      keysAtOnce);
        return ds;
    }

    // Every row and value as the dataset shows them, walking from the top.
    static QVector<Row> walk(Dataset& ds)
    {
        // Captures each row by column index over all columns, so the result compares row by row
        // with a ResultSet's rows; the dataset is left at eof.
        QVector<Row> rows;
        for (ds.first(); !ds.eof(); ds.next()) {
            Row r;
            for (int c = 0; c < ds.columns()->count(); ++c)
                r << ds.value(c);
            rows << r;
        }
        return rows;
    }

private Q_SLOTS:
    void opensLazilyAndNavigates()
    {
        Connection conn;
        fresh(conn, 10000);
        auto ds = items(conn);
        int scrolls = 0;
        // afterScroll counts each change of the current row; open() landing on the first row
        // counts as one.
        ds->afterScroll = [&](Dataset&) { ++scrolls; };
        ds->open();
        // Only the first fetch block is read at open, so a list of 10000 rows is not complete yet.
        QCOMPARE(ds->fetchedCount(), 50);
        QVERIFY(!ds->isComplete());
        QCOMPARE(ds->currentRow(), 0);
        QCOMPARE(ds->toInt("ID"), 1);
        QCOMPARE(scrolls, 1);

        // moveTo takes a zero-based row, so row 5000 holds ID and QTY 5001; it reads only as far
        // as needed, which the next check shows by fetchedCount staying below 10000.
        QVERIFY(ds->moveTo(5000));
        QCOMPARE(ds->toInt("QTY"), 5001);
        QVERIFY(ds->fetchedCount() < 10000);

        // With the third argument true, a lower-case field name and text still find 'Titel 07000',
        // which is ID 7000.
        QVERIFY(ds->locate("name", QStringLiteral("titel 07000"), true));
        QCOMPARE(ds->toInt("ID"), 7000);
        QVERIFY(!ds->locate("NAME", QStringLiteral("gibt es nicht")));

        // last() reads the rest, so the list becomes complete, and next() past the last row
        // returns false and sets eof.
        ds->last();
        QVERIFY(ds->isComplete());
        QCOMPARE(ds->toInt("ID"), 10000);
        QVERIFY(!ds->next());
        QVERIFY(ds->eof());

        // The classic loop visits every row once.
        ds->first();
        int n = 0;
        while (!ds->eof()) {
            ++n;
            ds->next();
        }
        QCOMPARE(n, 10000);
        // Once everything is read, recordCount equals the number of rows the loop visited.
        QCOMPARE(ds->recordCount(), 10000);
    }

    void emptyResult()
    {
        Connection conn;
        fresh(conn, 0);
        auto ds = items(conn);
        ds->open();
        // With no rows, currentRow is -1 and values read as null. edit() throws DbError, and an
        // unknown field name throws rather than giving null.
        QVERIFY(ds->isEmpty());
        QVERIFY(ds->eof());
        QCOMPARE(ds->currentRow(), -1);
        QVERIFY(ds->value("NAME").isNull());
        QVERIFY_THROWS_EXCEPTION(DbError, ds->edit());
        QVERIFY_THROWS_EXCEPTION(DbError, ds->value("NO_SUCH_FIELD"));
    }

    void editWritesOnlyChangedColumns()
    {
        Connection conn;
        fresh(conn, 3);
        auto ds = items(conn);
        ds->open();
        // Row 1 is ID 2.
        ds->moveTo(1);
        // Another workstation changes a different column meanwhile.
        Connection other;
        // A second connection on the same database file, acting as another workstation.
        other.open(m_params);
        other.execute(QStringLiteral("update ITEMS set NOTE = 'von nebenan' where ID = 2"));

        // The post must write only PRICE. Writing back every column would overwrite the NOTE just
        // set by the other connection with the dataset's old value, and the last check would catch
        // that.
        ds->edit();
        // The text uses a decimal comma and becomes 1250 cents.
        ds->setValue("PRICE", QStringLiteral("12,50"));
        QVERIFY(ds->isModified("PRICE"));
        // oldValue is the value before the edit; it is null here because fresh() never fills
        // PRICE.
        QCOMPARE(ds->oldValue("PRICE"), QVariant());
        QVERIFY(ds->post());
        QCOMPARE(ds->state(), Dataset::Browse);
        QCOMPARE(ds->value("PRICE").value<Money>().cents(), 1250);
        const ResultSet r = conn.select(QStringLiteral("select PRICE, NOTE from ITEMS where ID = 2"));
        QCOMPARE(r.value(0, "PRICE").value<Money>().cents(), 1250);
        QCOMPARE(r.value(0, "NOTE").toString(), QStringLiteral("von nebenan"));
    }

    void insertTakesKeyFromSequenceAndEvents()
    {
        Connection conn;
        fresh(conn, 3);
        auto ds = items(conn);
        // afterInsert runs as the new row is created, before the caller sets anything, so QTY is 1
        // straight after insert().
        ds->afterInsert = [](Dataset& d) { d.setValue("QTY", 1); };
        ds->open();
        ds->insert();
        QCOMPARE(ds->state(), Dataset::Insert);
        // The row being typed already counts: 3 stored rows plus it.
        QCOMPARE(ds->fetchedCount(), 4);
        QCOMPARE(ds->value("QTY").toInt(), 1);
        ds->setValue("NAME", QStringLiteral("Neu: Ärger im Hühnerstall"));
        QVERIFY(ds->post());
        // fresh(conn, 3) set ITEMS_GEN to 3, so the post takes 4.
        QCOMPARE(ds->toInt("ID"), 4); // next value of ITEMS_GEN
        QCOMPARE(conn.scalar(QStringLiteral("select NAME from ITEMS where ID = 4")).toString(),
                 QStringLiteral("Neu: Ärger im Hühnerstall"));
        // The column default filled what the row left empty.
        QVERIFY(!conn.scalar(QStringLiteral("select CREATEDATE from ITEMS where ID = 4")).isNull());

        // The appended row is cancelled: it vanishes, nothing reaches the table and the generator
        // stays at 4, so the key is drawn only at post.
        ds->append();
        ds->setValue("NAME", QStringLiteral("verworfen"));
        ds->cancel();
        QCOMPARE(ds->fetchedCount(), 4);
        QCOMPARE(conn.scalar(QStringLiteral("select count(*) from ITEMS")).toInt(), 4);
        QCOMPARE(conn.generatorValue("ITEMS_GEN"), 4); // cancel took no number
    }

    void beforePostAbortKeepsTheRowInEdit()
    {
        Connection conn;
        fresh(conn, 2);
        auto ds = items(conn);
        // Throwing AbortOperation from beforePost makes post() return false instead of passing the
        // exception on.
        ds->beforePost = [](Dataset& d) {
            if (d.text("NAME").trimmed().isEmpty()) throw AbortOperation{};
        };
        ds->open();
        ds->edit();
        ds->setValue("NAME", QString());
        QVERIFY(!ds->post());
        QCOMPARE(ds->state(), Dataset::Edit);
        // Moving on would post: refused, the row stays where it is.
        QVERIFY(!ds->next());
        // Every move that would post first is refused the same way, so the current row stays at 0.
        QVERIFY(!ds->moveTo(1));
        QCOMPARE(ds->currentRow(), 0);
        QCOMPARE(ds->state(), Dataset::Edit);
        // The refused post wrote nothing.
        QCOMPARE(conn.scalar(QStringLiteral("select NAME from ITEMS where ID = 1")).toString(),
                 QStringLiteral("Titel 00001"));
        // cancel brings back the stored value in place of the emptied one.
        ds->cancel();
        QCOMPARE(ds->text("NAME"), QStringLiteral("Titel 00001"));
    }

    void databaseErrorOnPostKeepsEdit()
    {
        Connection conn;
        fresh(conn, 2);
        auto ds = items(conn);
        ds->open();
        ds->edit();
        // Row 0 is ID 1; its new name equals ID 2's, which the unique index refuses.
        ds->setValue("NAME", QStringLiteral("Titel 00002")); // unique index
        try {
            // A database error, unlike AbortOperation, passes out of post() as DbError.
            ds->post();
            QFAIL("duplicate accepted");
        } catch (const DbError& e) {
            QVERIFY(e.isUniqueViolation());
        }
        // After the failed post the row stays in Edit with the typed value, so it can be
        // corrected; cancel brings back the stored name.
        QCOMPARE(ds->state(), Dataset::Edit);
        QCOMPARE(ds->text("NAME"), QStringLiteral("Titel 00002"));
        ds->cancel();
        QCOMPARE(ds->text("NAME"), QStringLiteral("Titel 00001"));
    }

    void deleteErrorHandling()
    {
        Connection conn;
        fresh(conn, 3);
        // Loan 1 refers to item 2, so deleting item 2 breaks the reference.
        conn.execute(QStringLiteral("insert into LOANS values (1, 2)"));
        auto ds = items(conn);
        QStringList told;
        // The handler sees each failed delete; Abort makes remove() return false without throwing,
        // and Fail is returned for any other error.
        ds->onDeleteError = [&](Dataset&, const DbError& e) {
            told << e.message();
            return e.isForeignKeyViolation() ? Dataset::DeleteErrorAction::Abort
                                             : Dataset::DeleteErrorAction::Fail;
        };
        ds->open();
        ds->moveTo(1);
        // The refused delete of ID 2 keeps all 3 rows and stays on that row.
        QVERIFY(!ds->remove());
        QCOMPARE(told.size(), 1);
        QCOMPARE(ds->fetchedCount(), 3);
        QCOMPARE(ds->toInt("ID"), 2);

        ds->onDeleteError = nullptr;
        // Without a handler, the database's DbError passes out of remove().
        QVERIFY_THROWS_EXCEPTION(DbError, ds->remove());

        bool asked = false;
        // beforeDelete runs before the database is touched; an AbortOperation thrown from it makes
        // remove() return false.
        ds->beforeDelete = [&](Dataset&) {
            asked = true;
            throw AbortOperation{};
        };
        // Row 2 is ID 3, the last row, and no loan refers to it.
        ds->moveTo(2);
        QVERIFY(!ds->remove());
        QVERIFY(asked);
        ds->beforeDelete = nullptr;
        QVERIFY(ds->remove());
        QCOMPARE(ds->fetchedCount(), 2);
        // After the last row is deleted, the current row moves back to the one before it.
        QCOMPARE(ds->toInt("ID"), 2); // the row before the deleted last one
        QCOMPARE(conn.scalar(QStringLiteral("select count(*) from ITEMS")).toInt(), 2);
    }

    void refreshStaysOnTheSameKey()
    {
        Connection conn;
        fresh(conn, 500);
        auto ds = items(conn);
        // Ordered by QTY descending, row r holds ID 500 - r, so row 300 is ID 200.
        ds->setSQL(QStringLiteral("select * from ITEMS order by QTY desc"));
        ds->open();
        ds->moveTo(300);
        const int id = ds->toInt("ID");
        // Rows before it vanish: the position moves, the key stays.
        conn.execute(QStringLiteral("delete from ITEMS where QTY > 450"));
        ds->refresh();
        QCOMPARE(ds->toInt("ID"), id);
        // refresh finds the row again by ID: 300 - 50 = 250.
        QCOMPARE(ds->currentRow(), 250);
    }

    void valuesAreBroughtIntoTheColumnType_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QVariant>("input");
        QTest::addColumn<QVariant>("expected");
        QTest::addColumn<bool>("fails");
        // Each row names a column, the input, and the value expected after conversion, or sets
        // fails when setValue must throw DbError. The money rows cover point thousands with a
        // decimal comma, "1.234,56" to 123456 cents, and a plain decimal point, "7.5" to 750.
        QTest::newRow("money german")
            << "PRICE" << QVariant("1.234,56") << QVariant::fromValue(Money::fromCents(123456)) << false;
        QTest::newRow("money point") << "PRICE" << QVariant("7.5")
                                     << QVariant::fromValue(Money::fromCents(750)) << false;
        QTest::newRow("money letters") << "PRICE" << QVariant("zwölf") << QVariant() << true;
        // Empty text for a number becomes null, surrounding spaces are ignored, and a day that
        // does not exist in its month is refused.
        QTest::newRow("empty number is null") << "QTY" << QVariant("") << QVariant() << false;
        QTest::newRow("number text") << "QTY" << QVariant(" 42 ") << QVariant(42) << false;
        QTest::newRow("number letters") << "QTY" << QVariant("4x") << QVariant() << true;
        QTest::newRow("german date") << "D" << QVariant("01.03.2024") << QVariant(QDate(2024, 3, 1)) << false;
        QTest::newRow("impossible date") << "D" << QVariant("31.02.2024") << QVariant() << true;
    }
    void valuesAreBroughtIntoTheColumnType()
    {
        QFETCH(QString, field);
        QFETCH(QVariant, input);
        QFETCH(QVariant, expected);
        QFETCH(bool, fails);
        // The connection is static, so all data rows share one database that only the first row
        // creates; each row still opens its own dataset on it.
        static Connection conn;
        if (!conn.isOpen()) fresh(conn, 1);
        auto ds = items(conn);
        ds->open();
        ds->edit();
        if (fails) {
            // A failing row returns while still in Edit; its dataset is destroyed as the function
            // ends.
            QVERIFY_THROWS_EXCEPTION(DbError, ds->setValue(field, input));
            return;
        }
        ds->setValue(field, input);
        QCOMPARE(ds->value(field), expected);
        ds->cancel();
    }

    void gridModelFetchesAsTheViewScrolls()
    {
        Connection conn;
        fresh(conn, 1000);
        // ID 1 gets a price with a fraction and a date, to check how the grid formats them.
        conn.execute(QStringLiteral("update ITEMS set PRICE = 1234.5, D = '2024-03-01' where ID = 1"));
        auto ds = items(conn);
        ds->open();
        DatasetModel model(ds.get());
        // Pairs of field name and header text; model column 1 is PRICE and column 2 is D.
        model.setColumns({{"NAME", "Titel"}, {"PRICE", "Preis"}, {"D", "Datum"}, {"LOANCOUNT", "Ausleihen"}});
        // The model's block sets only how much fetchMore reads. The first 50 rows come from the
        // dataset's own fetch block, so rowCount starts at 50 and one fetchMore gives 150.
        model.setFetchBlock(100);
        QCOMPARE(model.rowCount(), 50);
        QCOMPARE(model.headerData(1, Qt::Horizontal).toString(), QStringLiteral("Preis"));
        // Money shows with a thousands point, a decimal comma and two decimals.
        QCOMPARE(model.data(model.index(0, 1)).toString(), QStringLiteral("1.234,50"));
        QCOMPARE(model.data(model.index(0, 2)).toString(), QStringLiteral("01.03.2024"));
        QVERIFY(model.canFetchMore({}));
        model.fetchMore({});
        QCOMPARE(model.rowCount(), 150);
        // A jump of the dataset is announced to the view as well.
        ds->moveTo(700);
        QCOMPARE(model.rowCount(), ds->fetchedCount());
        ds->last();
        QCOMPARE(model.rowCount(), 1000);
        QVERIFY(!model.canFetchMore({}));
        // Closing the dataset empties the model.
        ds->close();
        QCOMPARE(model.rowCount(), 0);
    }

    void closingTheConnectionEndsOpenLists()
    {
        Connection conn;
        fresh(conn, 500);
        auto ds = items(conn);
        ds->open();
        QVERIFY(!ds->isComplete());
        // Closing the connection deactivates the dataset that was still fetching.
        conn.close();
        QVERIFY(!ds->isActive());
        conn.open(m_params);
        // Once the connection is open again, the same dataset object can be reopened and starts at
        // the first row.
        ds->open();
        QCOMPARE(ds->toInt("ID"), 1);
    }

    // A keyset list shows the same rows as reading the query whole, walking
    // down and up, whether it read its first rows itself or jumped to the end
    // at once; rows of equal sort value may come in any order.
    void keysetListEqualsTheWholeRead_data()
    {
        QTest::addColumn<QString>("order");
        QTest::addColumn<QString>("sortColumn");
        QTest::addColumn<bool>("readFirstRows");
        QTest::addColumn<bool>("keysAtOnce");
        QTest::newRow("unique, jump at once") << "i.NAME desc"
                                              << "NAME" << false << false;
        QTest::newRow("unique, first rows read") << "i.NAME desc"
                                                 << "NAME" << true << false;
        QTest::newRow("many equal values, first rows read") << "i.NOTE"
                                                            << "NOTE" << true << false;
        QTest::newRow("a sub-select, keys at once")
            << "(select count(*) from LOANS l where l.ITEMID = i.ID) desc, i.ID"
            << "LOANCOUNT" << true << true;
    }
    void keysetListEqualsTheWholeRead()
    {
        QFETCH(QString, order);
        QFETCH(QString, sortColumn);
        QFETCH(bool, readFirstRows);
        QFETCH(bool, keysAtOnce);
        Connection conn;
        fresh(conn, 1050);
        // One loan on item 777 gives that row LOANCOUNT 1 and every other row 0, so the sub-select
        // order has one distinct row and many ties broken by ID.
        conn.execute(QStringLiteral("insert into LOANS (ID, ITEMID) values (1, 777)"));
        // Every seventh item gets one of three notes and the rest stay null, giving many equal
        // values for the NOTE order.
        conn.execute(QStringLiteral("update ITEMS set NOTE = 'Notiz ' || mod(ID, 3) where mod(ID, 7) = 0"));
        auto ds = keysetItems(conn, order, keysAtOnce);
        ds->open();
        // After open, keysRead is true only when keysAtOnce asked for it; last() reads the keys in
        // every case.
        QCOMPARE(ds->keysRead(), keysAtOnce);
        QCOMPARE(ds->currentRow(), 0);
        QVERIFY(!ds->isNull("NAME"));
        // Reading up to row 120 first makes last() switch to the keys after rows were already read
        // one by one.
        if (readFirstRows) QVERIFY(ds->moveTo(120));
        ds->last();
        QVERIFY(ds->keysRead());
        // 1050 rows, so the last is at index 1049.
        QCOMPARE(ds->currentRow(), 1049);
        QCOMPARE(ds->recordCount(), 1050);

        // The dataset's full query, read in one go, serves as the reference.
        const ResultSet whole = conn.select(ds->sql());
        const int sortCol = ds->fieldIndex(sortColumn);
        // byId takes a copy and orders it by column 0, the ID from i.*, so this comparison ignores
        // the order among equal sort values.
        auto byId = [](QVector<Row> rows) {
            std::sort(rows.begin(), rows.end(),
                      [](const Row& a, const Row& b) { return a[0].toInt() < b[0].toInt(); });
            return rows;
        };
        auto sortValues = [sortCol](const QVector<Row>& rows) {
            QVariantList l;
            for (const Row& r : rows)
                l << r[sortCol];
            return l;
        };
        // down walks by next() and up by prior() from the last row, prepending, so both hold
        // top-to-bottom order.
        const QVector<Row> down = walk(*ds);
        QVector<Row> up;
        ds->last();
        do {
            Row r;
            for (int c = 0; c < ds->columns()->count(); ++c)
                r << ds->value(c);
            up.prepend(r);
        } while (ds->prior());
        QCOMPARE(down, up);
        // The sort column's values must match position for position, and the rows must match as a
        // set; together they allow reordering only among equal sort values.
        QCOMPARE(sortValues(down), sortValues(whole.rows));
        QCOMPARE(byId(down), byId(whole.rows));
    }

    void keysetKeepsTheCurrentRowWhileScrolling()
    {
        Connection conn;
        fresh(conn, 1000);
        // Ordered by QTY descending over 1000 rows, row r holds QTY and ID 1000 - r, with NAME
        // padded from that number.
        auto ds = keysetItems(conn, QStringLiteral("i.QTY desc"));
        ds->open();
        DatasetModel model(ds.get());
        model.setColumns({{"NAME", "Titel"}, {"LOANCOUNT", "Ausleihen"}});
        QCOMPARE(model.rowCount(), 50);
        // a jump far down reads the keys: the view knows every row then
        QVERIFY(ds->moveTo(999));
        QVERIFY(ds->keysRead());
        QCOMPARE(model.rowCount(), 1000);
        QVERIFY(!model.canFetchMore({}));
        // around page borders, forth and back
        for (const int row : {99, 100, 101, 999, 0, 500, 199, 200}) {
            // Each jump is checked through the dataset and through the model at the same row, e.g.
            // row 500 is QTY 500 and 'Titel 00500'.
            QVERIFY(ds->moveTo(row));
            QCOMPARE(ds->currentRow(), row);
            QCOMPARE(ds->toInt("QTY"), 1000 - row);
            QCOMPARE(model.data(model.index(row, 0)).toString(),
                     QStringLiteral("Titel %1").arg(1000 - row, 5, 10, QLatin1Char('0')));
        }
        // The loop ends on row 200, so next and prior come back to it, QTY 800.
        QVERIFY(ds->next());
        QVERIFY(ds->prior());
        QCOMPARE(ds->toInt("QTY"), 800);
        // found by key and by a column of a page not read yet
        QVERIFY(ds->locate(QStringLiteral("ID"), 3));
        QCOMPARE(ds->currentRow(), 997);
        // 'Titel 00640' is ID 640, row 360, found from lower-case text with the third argument
        // true.
        QVERIFY(ds->locate(QStringLiteral("NAME"), QStringLiteral("titel 00640"), true));
        QCOMPARE(ds->currentRow(), 360);
        // a refresh stays on the record
        conn.execute(QStringLiteral("delete from ITEMS where QTY > 900"));
        ds->refresh();
        QCOMPARE(ds->toInt("ID"), 640);
        QCOMPARE(ds->currentRow(), 260);
        QCOMPARE(model.rowCount(), 900);
    }

    void keysetListIsEditedLikeAnyList()
    {
        Connection conn;
        fresh(conn, 300);
        auto ds = keysetItems(conn, QStringLiteral("i.ID"));
        ds->open();
        // last() reads the keys before any edit, so the edits below run on a list that reads rows
        // by key.
        ds->last();
        // Row 250 is ID 251 in ID order.
        QVERIFY(ds->moveTo(250));
        ds->edit();
        ds->setValue("NOTE", "geändert");
        QVERIFY(ds->post());
        QCOMPARE(conn.scalar(QStringLiteral("select NOTE from ITEMS where ID = 251")).toString(), "geändert");
        // The generator stands at 300, so the appended row gets 301.
        ds->append();
        ds->setValue("NAME", "Neu");
        QVERIFY(ds->post());
        QCOMPARE(ds->recordCount(), 301);
        QCOMPARE(ds->toInt("ID"), 301);
        QVERIFY(ds->moveTo(150));
        // Row 150 is ID 151; after it is deleted, the row that followed it, ID 152, becomes
        // current and the count drops back to 300.
        QVERIFY(ds->remove());
        QCOMPARE(ds->recordCount(), 300);
        QCOMPARE(ds->toInt("ID"), 152);
        QCOMPARE(conn.scalar(QStringLiteral("select count(*) from ITEMS where ID = 151")).toInt(), 0);
    }

    // A row another workstation deleted after the keys were read shows empty
    // under its key, and a change to it is refused, not lost in silence.
    void keysetRowDeletedMeanwhile()
    {
        Connection conn;
        fresh(conn, 500);
        auto ds = keysetItems(conn, QStringLiteral("i.ID"));
        ds->open();
        // The keys are read now, so ID 420 is listed before the other connection deletes it.
        ds->last();
        Connection other;
        other.open(m_params);
        other.execute(QStringLiteral("delete from ITEMS where ID = 420"));
        // Row 419 is ID 420; its key is still listed, but its columns come back empty.
        QVERIFY(ds->moveTo(419));
        QCOMPARE(ds->toInt("ID"), 420);
        QVERIFY(ds->isNull("NAME"));
        // valueAt reads another row without moving to it: row 420 is ID 421.
        QCOMPARE(ds->valueAt(420, ds->fieldIndex("NAME")).toString(), "Titel 00421");
        ds->edit();
        ds->setValue("NAME", "Wieder da?");
        // The post fails with DbError and the dataset stays in edit; after cancel the row still
        // does not exist.
        QVERIFY_THROWS_EXCEPTION(DbError, ds->post());
        QVERIFY(ds->isEditing());
        ds->cancel();
        QCOMPARE(conn.scalar(QStringLiteral("select count(*) from ITEMS where ID = 420")).toInt(), 0);
    }

    // Counting the list while a new row is typed into it does not read the
    // keys over that row: it keeps its place and is saved.
    void keysetListWaitsForTheRowBeingTyped()
    {
        Connection conn;
        fresh(conn, 900);
        auto ds = keysetItems(conn, QStringLiteral("i.ID"));
        ds->open();
        // insert() places the new row at the current position, row 0, in front of the first stored
        // row.
        ds->insert();
        ds->setValue("NAME", "Eingeschoben");
        // The count is taken now: 900 stored rows plus the one being typed.
        QCOMPARE(ds->recordCount(), 901);
        QVERIFY(ds->post());
        // The generator at 900 gives 901. The new row stays at row 0 ahead of ID 1, and row 900 is
        // ID 900.
        QCOMPARE(ds->toInt("ID"), 901);
        QCOMPARE(ds->valueAt(0, ds->fieldIndex("NAME")).toString(), "Eingeschoben");
        QCOMPARE(ds->valueAt(1, ds->fieldIndex("NAME")).toString(), "Titel 00001");
        QCOMPARE(ds->valueAt(900, ds->fieldIndex("NAME")).toString(), "Titel 00900");
    }

    void keysetListWithoutRows()
    {
        Connection conn;
        fresh(conn, 5);
        auto ds = keysetItems(conn, QStringLiteral("i.ID"));
        // setSQL with its own text drops the keyset that keysetItems set, so the list is read as a
        // plain query and never reads keys.
        ds->setSQL(ds->sql());
        ds->open();
        ds->last();
        QVERIFY(!ds->hasKeyset() && !ds->keysRead());
        ds->close();
        conn.execute(QStringLiteral("delete from ITEMS"));
        // Each pass runs on an empty table, once without and once with the keys read at open.
        for (const bool keysAtOnce : {false, true}) {
            ds = keysetItems(conn, QStringLiteral("i.ID"), keysAtOnce);
            ds->open();
            ds->last();
            QVERIFY(ds->isEmpty());
            // Even with no rows, the column list includes the sub-select column, and an appended
            // row can be set and posted.
            QVERIFY(ds->hasField("LOANCOUNT"));
            QVERIFY(!ds->hasCurrentRow());
            ds->append();
            ds->setValue("NAME", keysAtOnce ? "Zweites" : "Erstes");
            QVERIFY(ds->post());
            QCOMPARE(ds->recordCount(), 1);
            // Emptying the table again lets the next pass start with no rows.
            conn.execute(QStringLiteral("delete from ITEMS"));
        }
    }
};

QTEST_GUILESS_MAIN(TestDataset)
#include "tst_dataset.moc"
