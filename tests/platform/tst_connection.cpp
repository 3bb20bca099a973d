/*
 * Tests the Firebird connection layer against real database files created in a temporary
 * directory. Most slots build a fresh database through freshDatabase and then check value round
 * trips, parameter binding, script splitting, procedures, generators, error classification,
 * transactions, lock waits and cursors. Connection hands out Transaction and Cursor objects whose
 * lifetimes the tests end on purpose, and DbError carries the codes, arguments and messages that
 * callers branch on. The only state the slots share is m_dir and m_counter, which give each
 * database its own file. The network slot needs an external test server and skips without one.
 */
#include "platform/Connection.h"
#include "support/TestDatabase.h"

#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTest>

// Our own Firebird connection: values, transactions, errors, lazy cursors.
class TestConnection : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    // Numbers the database files: the first freshDatabase call creates conn1.fdb, the second
    // conn2.fdb, so no two slots in one run open the same file.
    int m_counter = 0;

    // A new database with one table of every column type the schema uses.
    ConnectParams freshDatabase(Connection& conn)
    {
        ConnectParams p;
        p.database = m_dir.path() + QStringLiteral("/conn%1.fdb").arg(++m_counter);
        // A short lock wait, so that an update of a row another transaction holds fails with an
        // error instead of blocking the test; lockConflictEndsWithinTimeout depends on it.
        p.lockTimeout = 1;
        // createDatabase leaves conn attached to the new file, so callers go on using it without
        // open; the returned params let a second Connection open the same file.
        conn.createDatabase(p);
        // SET TERM switches the terminator to ^ so that the semicolons inside procedure bodies do
        // not end the statement. T_TXT lets errorNumbers provoke a unique violation on a non-key
        // column, CHILD references PARENT for the foreign key case, and P_ROWS suspends once per
        // loop turn, so P_N = 3 yields three rows.
        conn.executeScript(QStringLiteral(
            "create table T (ID integer not null primary key, S smallint, I integer, B bigint, "
            "TXT varchar(100), FIX char(10), MEMO blob sub_type text, BIN blob sub_type binary, "
            "D date, TS timestamp, TM time, PRICE decimal(9,2), VER decimal(6,3), DBL double precision, "
            "FLAG boolean);"
            "create table PARENT (ID integer not null primary key);"
            "create table CHILD (ID integer not null primary key, PARENTID integer references PARENT(ID));"
            "create unique index T_TXT on T (TXT);"
            "create generator G;"
            "set term ^ ;"
            "create procedure P_ADD (P_A integer, P_B integer) returns (R_SUM integer, R_TEXT varchar(20)) "
            "as "
            "begin R_SUM = P_A + P_B; R_TEXT = 'Summe: ' || R_SUM; end^"
            "create procedure P_ROWS (P_N integer) returns (R_I integer) as "
            "begin R_I = 1; while (R_I <= P_N) do begin suspend; R_I = R_I + 1; end end^"
            "set term ; ^"));
        return p;
    }

private Q_SLOTS:
    // Writes one row holding every column type through named parameters and checks that each value
    // reads back unchanged.
    void roundTripOfEveryType()
    {
        Connection conn;
        freshDatabase(conn);
        QByteArray bin(100000, '\0');
        for (int i = 0; i < bin.size(); ++i)
            bin[i] = char(i * 7);
        // Non-ASCII text repeated 2000 times is far longer than any varchar here, so it goes
        // through the text blob path and must keep its umlauts and quotation marks.
        const QString memo = QStringLiteral("Größere Bücher für die Klasse 5a – „Zitat“\n").repeated(2000);
        // A leap day with milliseconds; the exact comparison below requires the timestamp to keep
        // the 345 ms.
        const QDateTime ts(QDate(2024, 2, 29), QTime(13, 45, 12, 345));
        // 123456789 cents is 1234567.89, exactly nine digits, the most that decimal(9,2) holds.
        // 3.125 fits decimal(6,3) exactly, and 0.1 goes through double precision and must compare
        // equal.
        SqlParams p{{"ID", 1},
                    {"S", -12},
                    {"I", 2000000000},
                    {"B", Q_INT64_C(9000000000000)},
                    {"TXT", QStringLiteral("Müller, Jürgen – Straße")},
                    {"FIX", QStringLiteral("ab")},
                    {"MEMO", memo},
                    {"BIN", bin},
                    {"D", QDate(1999, 12, 31)},
                    {"TS", ts},
                    {"TM", QTime(23, 59, 58)},
                    {"PRICE", QVariant::fromValue(Money::fromCents(123456789))},
                    {"VER", 3.125},
                    {"DBL", 0.1},
                    {"FLAG", true}};
        // execute returns the number of affected rows, here 1 for a single insert.
        QCOMPARE(
            conn.execute(QStringLiteral("insert into T values (:ID, :S, :I, :B, :TXT, :FIX, :MEMO, :BIN, :D, "
                                        ":TS, :TM, :PRICE, :VER, :DBL, :FLAG)"),
                         p),
            1);
        const ResultSet r = conn.select(QStringLiteral("select * from T where ID = :id"), {{"id", 1}});
        QCOMPARE(r.size(), 1);
        QCOMPARE(r.value(0, "S").toInt(), -12);
        QCOMPARE(r.value(0, "I").toInt(), 2000000000);
        QCOMPARE(r.value(0, "B").toLongLong(), Q_INT64_C(9000000000000));
        QCOMPARE(r.value(0, "TXT").toString(), QStringLiteral("Müller, Jürgen – Straße"));
        QCOMPARE(r.value(0, "FIX").toString(), QStringLiteral("ab")); // CHAR padding removed
        QCOMPARE(r.value(0, "MEMO").toString(), memo);
        QCOMPARE(r.value(0, "BIN").toByteArray(), bin);
        QCOMPARE(r.value(0, "D").toDate(), QDate(1999, 12, 31));
        QCOMPARE(r.value(0, "TS").toDateTime(), ts);
        QCOMPARE(r.value(0, "TM").toTime(), QTime(23, 59, 58));
        const QVariant price = r.value(0, "PRICE");
        // Decimal columns come back as Money and not as double, so amounts stay exact in cents.
        QCOMPARE(price.userType(), qMetaTypeId<Money>());
        QCOMPARE(price.value<Money>().cents(), Q_INT64_C(123456789)); // 1234567.89 exactly
        // Money formats with a dot between thousands and a comma before the cents.
        QCOMPARE(price.toString(), QStringLiteral("1.234.567,89"));
        QCOMPARE(r.value(0, "VER").toDouble(), 3.125);
        QCOMPARE(r.value(0, "DBL").toDouble(), 0.1);
        QCOMPARE(r.value(0, "FLAG").toBool(), true);
        // Column metadata names the table a column comes from.
        QCOMPARE(r.columns->at(r.columns->indexOf("txt")).relation, QStringLiteral("T"));
    }

    // A null QVariant binds as SQL NULL. :MEMO and :BIN have no entry in the map and also end up
    // NULL, and the text "12.50" is converted for the decimal column.
    void nullsAndTextIntoOtherTypes()
    {
        Connection conn;
        freshDatabase(conn);
        conn.execute(
            QStringLiteral(
                "insert into T (ID, TXT, D, PRICE, MEMO, BIN) values (:ID, :TXT, :D, :PRICE, :MEMO, :BIN)"),
            {{"ID", 2}, {"TXT", QVariant()}, {"D", QVariant()}, {"PRICE", QStringLiteral("12.50")}});
        const ResultSet r =
            conn.select(QStringLiteral("select TXT, D, PRICE, MEMO, BIN from T where ID = 2"));
        QVERIFY(r.value(0, "TXT").isNull());
        QVERIFY(r.value(0, "D").isNull());
        QVERIFY(r.value(0, "MEMO").isNull());
        QVERIFY(r.value(0, "BIN").isNull());
        // The text "12.50" read back as 1250 cents.
        QCOMPARE(r.value(0, "PRICE").value<Money>().cents(), 1250);
        // Money as a parameter into a comparison.
        QCOMPARE(conn.scalar(QStringLiteral("select count(*) from T where PRICE = :P"),
                             {{"P", QVariant::fromValue(Money::fromCents(1250))}})
                     .toInt(),
                 1);
    }

    // A read-only select reads what others committed, and refuses to write.
    void readOnlySelect()
    {
        Connection conn;
        const ConnectParams p = freshDatabase(conn);
        conn.execute(QStringLiteral("insert into T (ID, TXT) values (1, 'eins')"));
        Connection other;
        other.open(p);
        // other executes without an explicit transaction, and conn sees the row below, so the
        // insert was committed at once.
        other.execute(QStringLiteral("insert into T (ID, TXT) values (2, 'zwei')"));
        const ResultSet rs =
            conn.selectReadOnly(QStringLiteral("select TXT from T where ID >= :ID order by ID"), {{"ID", 1}});
        QCOMPARE(rs.size(), 2);
        // Indexes are row and column positions; row 1 is ID 2 because of the order by.
        QCOMPARE(rs.value(1, 0).toString(), QStringLiteral("zwei"));
        // An update with RETURNING produces a result set yet writes; the read-only select must
        // reject it, and the next check shows row 1 still holds 'eins'.
        QVERIFY_THROWS_EXCEPTION(DbError,
                                 conn.selectReadOnly(QStringLiteral("update T set TXT = 'x' where ID = 1 "
                                                                    "returning TXT")));
        QCOMPARE(conn.scalar(QStringLiteral("select TXT from T where ID = 1")).toString(),
                 QStringLiteral("eins"));
    }

    // Parameters are bound as values and never pasted into the SQL text: the quote, the comment
    // marker and the :ID inside evil must all stay plain data.
    void textIsDataNeverSql()
    {
        Connection conn;
        freshDatabase(conn);
        const QString evil = QStringLiteral("x' or '1'='1 -- :ID");
        conn.execute(QStringLiteral("insert into T (ID, TXT) values (:ID, :TXT)"),
                     {{"ID", 3}, {"TXT", evil}});
        QCOMPARE(conn.scalar(QStringLiteral("select TXT from T where TXT = :T"), {{"T", evil}}).toString(),
                 evil);
        // If the quote in evil had ended the literal, this query would have matched rows; it finds
        // none.
        QCOMPARE(
            conn.scalar(QStringLiteral("select count(*) from T where TXT = :T"), {{"T", QStringLiteral("x")}})
                .toInt(),
            0);
        // escapeLike puts a backslash before %, _ and backslash, and the query declares backslash
        // as its escape, so the pattern matches the literal substring '1'='1 once.
        QCOMPARE(conn.scalar(QStringLiteral("select count(*) from T where TXT like :T escape '\\'"),
                             {{"T", QStringLiteral("%") + escapeLike(QStringLiteral("'1'='1")) + "%"}})
                     .toInt(),
                 1);
        QCOMPARE(quoteSqlString(QStringLiteral("O'Brien")), QStringLiteral("'O''Brien'"));
        QCOMPARE(escapeLike(QStringLiteral("50%_a\\")), QStringLiteral("50\\%\\_a\\\\"));
    }

    // parseNamedParameters turns each :name outside quotes and comments into ?, lists the names in
    // upper case once per occurrence (V twice in "repeated"), and leaves PSQL bodies such as
    // execute block or create procedure untouched, even after leading comments, because :x there
    // names a local variable.
    void namedParameters_data()
    {
        QTest::addColumn<QString>("sql");
        QTest::addColumn<QString>("expected");
        QTest::addColumn<QStringList>("names");
        QTest::newRow("plain") << "select * from T where ID = :ID and TXT=:txt"
                               << "select * from T where ID = ? and TXT=?" << QStringList{"ID", "TXT"};
        QTest::newRow("in quotes") << "select ':no' from T where A = :a"
                                   << "select ':no' from T where A = ?" << QStringList{"A"};
        QTest::newRow("comments") << "select 1 -- :x\nfrom T /* :y */ where B=:b"
                                  << "select 1 -- :x\nfrom T /* :y */ where B=?" << QStringList{"B"};
        QTest::newRow("repeated") << "update T set A=:V where B=:V"
                                  << "update T set A=? where B=?" << QStringList{"V", "V"};
        QTest::newRow("psql untouched")
            << "execute block as declare x int; begin x = :x; end"
            << "execute block as declare x int; begin x = :x; end" << QStringList{};
        QTest::newRow("psql after a comment")
            << "-- does the work\n/* twice */ create procedure P as declare s int; begin s = :s; end"
            << "-- does the work\n/* twice */ create procedure P as declare s int; begin s = :s; end"
            << QStringList{};
    }
    void namedParameters()
    {
        QFETCH(QString, sql);
        QFETCH(QString, expected);
        QFETCH(QStringList, names);
        const ParsedSql p = parseNamedParameters(sql);
        QCOMPARE(p.sql, expected);
        QCOMPARE(p.names, names);
    }

    // splitScript ignores semicolons inside comments and string literals, follows SET TERM, and
    // returns neither the SET TERM lines nor the trailing comment; the four statements are create
    // table, insert 1, create procedure and insert 2.
    void scriptSplitting()
    {
        const QStringList s = Connection::splitScript(QStringLiteral(
            "create table A (X int);\n-- a comment; with semicolon\ninsert into A values (1);\n"
            "set term ^ ;\ncreate procedure P as begin insert into A values (';'); end^\nset term ; ^\n"
            "insert into A values (2); /* trailing; */"));
        QCOMPARE(s.size(), 4);
        QVERIFY(s[2].startsWith("create procedure P"));
        // SET TERM and COMMIT are recognised behind a comment as well.
        Connection conn;
        freshDatabase(conn);
        // Returns 3: create table, create procedure and execute procedure, while neither the SET
        // TERM lines nor the commit are counted. The commit and the second SET TERM are found even
        // with a comment in front of them.
        QCOMPARE(conn.executeScript(QStringLiteral(
                     "-- table\ncreate table A (X int);\n-- terminator\nset term ^ ;\n"
                     "-- procedure\ncreate procedure P2 (P_X int) as declare s int; begin s = :P_X; "
                     "insert into A values (:s); end^\n/* back */ set term ; ^\n-- commit\ncommit;\n"
                     "execute procedure P2 (5);")),
                 3);
        // The procedure inserted its P_X argument, 5.
        QCOMPARE(conn.scalar(QStringLiteral("select X from A")).toInt(), 5);
        // The ^ terminator is removed from the procedure text.
        QVERIFY(s[2].endsWith("end"));
        QVERIFY(s[3].startsWith("insert into A values (2)"));
    }

    void proceduresAndGenerators()
    {
        Connection conn;
        freshDatabase(conn);
        // The lookup ignores case and returns the input names in upper case in declaration order.
        QCOMPARE(conn.procedureInputs("p_add"), (QStringList{"P_A", "P_B"}));
        // Arguments are matched by name regardless of order and case: P_A = 37 and P_B = 5 give
        // R_SUM 42, and the outputs are keyed by their column names.
        const QVariantMap out = conn.callProcedure("P_ADD", {{"P_B", 5}, {"p_a", 37}});
        QCOMPARE(out.value("R_SUM").toInt(), 42);
        QCOMPARE(out.value("R_TEXT").toString(), QStringLiteral("Summe: 42"));
        // One row per suspend: P_N = 3 gives R_I 1, 2 and 3, so row index 2 holds 3.
        const ResultSet rows = conn.selectProcedure("P_ROWS", {{"P_N", 3}});
        QCOMPARE(rows.size(), 3);
        QCOMPARE(rows.value(2, "R_I").toInt(), 3);

        // A new generator starts so that the first nextValue is 1. setGenerator sets it to 41,
        // generatorValue reads it without incrementing, and the following nextValue gives 42.
        QCOMPARE(conn.nextValue("G"), 1);
        QCOMPARE(conn.nextValue("G"), 2);
        conn.setGenerator("G", 41);
        QCOMPARE(conn.generatorValue("G"), 41);
        QCOMPARE(conn.nextValue("G"), 42);
        // A generator name with SQL text after it is refused with DbError.
        QVERIFY_THROWS_EXCEPTION(DbError, conn.nextValue("G; drop table T"));
    }

    // Checks that constraint failures are told apart by DbError's classification and not only by
    // message text.
    void errorNumbers()
    {
        Connection conn;
        freshDatabase(conn);
        conn.execute(QStringLiteral("insert into T (ID, TXT) values (1, 'a')"));
        try {
            conn.execute(QStringLiteral("insert into T (ID, TXT) values (1, 'b')"));
            QFAIL("duplicate primary key accepted");
        } catch (const DbError& e) {
            QVERIFY2(e.isUniqueViolation(), qPrintable(e.message()));
            QVERIFY(e.message().contains("PRIMARY", Qt::CaseInsensitive) || e.message().contains("unique"));
        }
        try {
            // ID 2 is new, but TXT 'a' collides with the unique index T_TXT, which must count as a
            // unique violation like the duplicate key above.
            conn.execute(QStringLiteral("insert into T (ID, TXT) values (2, 'a')"));
            QFAIL("duplicate unique index accepted");
        } catch (const DbError& e) {
            QVERIFY2(e.isUniqueViolation(), qPrintable(e.message()));
            // the librarian reads what happened, the engine's text follows
            QVERIFY(e.germanMessage().startsWith(QStringLiteral("Diesen Eintrag gibt es schon")));
            // The German text is a readable explanation with the engine's own message at its end.
            QVERIFY(e.germanMessage().endsWith(e.message()));
        }
        conn.execute(QStringLiteral("insert into PARENT values (1)"));
        conn.execute(QStringLiteral("insert into CHILD values (1, 1)"));
        try {
            conn.execute(QStringLiteral("delete from PARENT where ID = 1"));
            QFAIL("referenced row deleted");
        } catch (const DbError& e) {
            QVERIFY2(e.isForeignKeyViolation(), qPrintable(e.message()));
            QCOMPARE(e.gdsCode(), long(DbError::ForeignKey));
        }
        // The refused delete left the parent row in place.
        QCOMPARE(conn.scalar(QStringLiteral("select count(*) from PARENT")).toInt(), 1);
        try {
            conn.execute(QStringLiteral("select nonsense from nowhere"));
            QFAIL("bad SQL accepted");
        } catch (const DbError& e) {
            QVERIFY(e.message().contains("NOWHERE", Qt::CaseInsensitive));
        }
    }

    // An open that fails throws and leaves the connection closed, both for a missing file and for
    // a file that is no database.
    void openFailures()
    {
        Connection conn;
        ConnectParams p;
        p.database = m_dir.path() + QStringLiteral("/does_not_exist.fdb");
        try {
            conn.open(p);
            QFAIL("missing file opened");
        } catch (const DbError& e) {
            QVERIFY(!e.message().isEmpty());
            // The program tells failures apart by codes and their arguments:
            // which operation failed on which file.
            QVERIFY(e.hasCode(DbError::IoError));
            // IoError carries two arguments: the failed operation and the file path.
            const QStringList args = e.argumentsOf(DbError::IoError);
            QCOMPARE(args.size(), 2);
            QCOMPARE(args.at(0), QStringLiteral("open"));
            QCOMPARE(args.at(1), p.database);
            QVERIFY(e.argumentsOf(DbError::BadOds).isEmpty());
        }
        QVERIFY(!conn.isOpen());
        // A file that is not a database.
        const QString junk = m_dir.path() + QStringLiteral("/junk.fdb");
        QFile f(junk);
        QVERIFY(f.open(QIODevice::WriteOnly));
        // 20000 bytes of 'x' make a file that exists but holds no database.
        f.write(QByteArray(20000, 'x'));
        f.close();
        p.database = junk;
        QVERIFY_THROWS_EXCEPTION(DbError, conn.open(p));
        QVERIFY(!conn.isOpen());
    }

    // dropDatabase is refused while another attachment is open; once it succeeds, the connection
    // is closed and the file deleted.
    void dropDatabaseDeletesTheFileUnlessInUse()
    {
        Connection a;
        const ConnectParams p = freshDatabase(a);
        Connection other;
        other.open(p);
        // In use by another attachment: refused, and the first one stays usable.
        QVERIFY_THROWS_EXCEPTION(DbError, a.dropDatabase());
        // The refused drop left a attached and able to query.
        QVERIFY(a.isOpen());
        QCOMPARE(a.scalar(QStringLiteral("select count(*) from T")).toInt(), 0);
        other.close();
        a.dropDatabase();
        QVERIFY(!a.isOpen());
        QVERIFY(!QFile::exists(p.database));
        // a is no longer open, so a second drop throws.
        QVERIFY_THROWS_EXCEPTION(DbError, a.dropDatabase());
    }

    // A Transaction that goes out of scope without commit rolls back everything in it, including
    // the first insert that succeeded.
    void transactionIsAllOrNothing()
    {
        Connection conn;
        freshDatabase(conn);
        {
            Transaction t = conn.beginTransaction();
            t.execute(QStringLiteral("insert into T (ID) values (10)"));
            QVERIFY_THROWS_EXCEPTION(DbError, t.execute(QStringLiteral("insert into T (ID) values (10)")));
            // destroyed without commit: rolled back
        }
        QCOMPARE(conn.scalar(QStringLiteral("select count(*) from T")).toInt(), 0);
        Transaction t = conn.beginTransaction();
        t.execute(QStringLiteral("insert into T (ID) values (11)"));
        t.commit();
        // commit ends the transaction, and the row then shows to plain statements on conn.
        QVERIFY(!t.isActive());
        QCOMPARE(conn.scalar(QStringLiteral("select count(*) from T")).toInt(), 1);
    }

    // One transaction holds a row lock; an update of that row from another attachment must fail as
    // a lock conflict within a bounded time instead of hanging.
    void lockConflictEndsWithinTimeout()
    {
        Connection a;
        const ConnectParams p = freshDatabase(a);
        // This insert commits at once, so b can see row 1 and only the uncommitted update below
        // conflicts with it.
        a.execute(QStringLiteral("insert into T (ID, I) values (1, 0)"));
        Connection b;
        ConnectParams pb = p;
        pb.lockTimeout = 1;
        b.open(pb);
        Transaction holder = a.beginTransaction();
        holder.execute(QStringLiteral("update T set I = 1 where ID = 1"));
        QElapsedTimer timer;
        timer.start();
        try {
            b.execute(QStringLiteral("update T set I = 2 where ID = 1"));
            QFAIL("update of a locked row succeeded");
        } catch (const DbError& e) {
            QVERIFY2(e.isLockConflict(), qPrintable(e.message()));
            QVERIFY(e.germanMessage().contains(QStringLiteral("anderen Arbeitsplatz")));
        }
        // The wait has to end well inside 5000 ms, which bounds how long the lock timeout may
        // block.
        QVERIFY2(timer.elapsed() < 5000, qPrintable(QString::number(timer.elapsed())));
        holder.rollback();
        // After the rollback releases the lock, the same update affects exactly 1 row.
        QCOMPARE(b.execute(QStringLiteral("update T set I = 2 where ID = 1")), 1);
    }

    void lazyCursorFetchesOnDemandAndHoldsNoSnapshot()
    {
        Connection conn;
        freshDatabase(conn);
        conn.executeScript(
            QStringLiteral("set term ^ ;"
                           "execute block as declare i int = 0; begin while (i < 5000) do begin "
                           "insert into T (ID, I) values (:i, :i); i = i + 1; end end^"
                           "set term ; ^"));
        auto cursor =
            conn.openCursor(QStringLiteral("select current_transaction as TX, ID from T order by ID"));
        QVector<Row> rows;
        // fetch returns how many rows it added and leaves the cursor open with rows to spare.
        QCOMPARE(cursor->fetch(rows, 10), 10);
        QVERIFY(!cursor->atEnd());
        // The TX column holds the number of the transaction that runs the cursor's select.
        const qint64 cursorTx = rows.first().value(0).toLongLong();

        // Work goes on while the list stays open; the oldest active
        // transaction must move past the list's read-only transaction.
        for (int i = 0; i < 5; ++i)
            conn.execute(QStringLiteral("update T set I = I + 1 where ID = :ID"), {{"ID", i}});
        const qint64 oat =
            conn.scalar(QStringLiteral("select mon$oldest_active from mon$database")).toLongLong();
        QVERIFY2(oat > cursorTx, qPrintable(QStringLiteral("OAT %1, cursor %2").arg(oat).arg(cursorTx)));

        // The same with a write transaction held open does keep it back
        // (shows that the check above can fail).
        Transaction held = conn.beginTransaction();
        // Reads held's own transaction number to compare against the oldest active transaction.
        const qint64 heldTx =
            held.scalar(QStringLiteral("select current_transaction from rdb$database")).toLongLong();
        conn.execute(QStringLiteral("update T set I = 0 where ID = 1"));
        const qint64 oat2 =
            conn.scalar(QStringLiteral("select mon$oldest_active from mon$database")).toLongLong();
        QVERIFY(oat2 <= heldTx);
        held.rollback();

        // Read on: the list is complete and the cursor closes itself.
        cursor->fetch(rows, -1);
        QCOMPARE(rows.size(), 5000);
        QVERIFY(cursor->atEnd());
    }

    // Lists keep their prepared statements for the next opening: two lists of
    // one text at once, a select of it meanwhile, and a statement pushed out of
    // the cache or dropped while a list still reads through it.
    void listStatementsKeptWhileRead()
    {
        Connection conn;
        freshDatabase(conn);
        conn.executeScript(
            QStringLiteral("set term ^ ;"
                           "execute block as declare i int = 1; begin while (i <= 300) do begin "
                           "insert into T (ID, I) values (:i, :i * 2); i = i + 1; end end^"
                           "set term ; ^"));
        // 300 rows with I = 2 * ID; :FROM sets the first ID shown, so FROM 0 gives 300 rows and
        // FROM 250 gives 50.
        const QString sql = QStringLiteral("select ID, I from T where ID > :FROM order by ID");
        const auto readAll = [](Cursor& c) {
            QVector<Row> rows;
            c.fetch(rows, -1);
            return rows;
        };
        // Opened and closed once: the statement waits in the cache.
        QCOMPARE(readAll(*conn.openCursor(sql, {{"FROM", 0}})).size(), 300);

        // first and second share one SQL text with different parameters and stay open together,
        // and a select of that text runs while both are open; IDs 296 to 300 give the 5 rows.
        auto first = conn.openCursor(sql, {{"FROM", 0}});
        QVector<Row> rows;
        QCOMPARE(first->fetch(rows, 10), 10);
        auto second = conn.openCursor(sql, {{"FROM", 250}});
        QCOMPARE(conn.select(sql, {{"FROM", 295}}).size(), 5);
        QVector<Row> other;
        QCOMPARE(second->fetch(other, 1), 1);
        QCOMPARE(other.first().value(0).toInt(), 251);

        // More statements than the cache holds, then the cache dropped: the
        // open lists read on to their ends.
        for (int i = 0; i < 120; ++i)
            conn.scalar(QStringLiteral("select %1 from rdb$database").arg(i));
        // 10 plus 100 rows, read before the cache is cleared; the rest must still come through
        // first's statement.
        first->fetch(rows, 100);
        conn.clearStatementCache();
        first->fetch(rows, -1);
        QCOMPARE(rows.size(), 300);
        QCOMPARE(rows.last().value(1).toInt(), 600);
        QVERIFY(first->atEnd());
        second->fetch(other, -1);
        // One row fetched before and 49 now: IDs 251 to 300.
        QCOMPARE(other.size(), 50);
        // Resetting destroys both cursors before the text is run again.
        second.reset();
        first.reset();

        // And the text runs again, as a list and as a select.
        QCOMPARE(readAll(*conn.openCursor(sql, {{"FROM", 100}})).size(), 200);
        QCOMPARE(conn.select(sql, {{"FROM", 299}}).size(), 1);
    }

    // A kept statement is run anew each time: what another workstation
    // committed meanwhile shows, and a column added shows in "select *".
    void keptStatementsReadCurrentRows()
    {
        Connection conn;
        const ConnectParams p = freshDatabase(conn);
        conn.execute(QStringLiteral("insert into T (ID, TXT) values (1, 'vorher')"));
        const QString sql = QStringLiteral("select * from T where ID = :ID");
        // Each call opens a new cursor over the same text and copies its column list, so a column
        // added to T shows up by name.
        const auto row = [&conn, &sql] {
            auto c = conn.openCursor(sql, {{"ID", 1}});
            ResultSet r;
            r.columns = c->columns();
            c->fetch(r.rows, -1);
            return r;
        };
        QCOMPARE(row().value(0, QStringLiteral("TXT")).toString(), QStringLiteral("vorher"));

        Connection desk;
        desk.open(p);
        desk.execute(QStringLiteral("update T set TXT = 'nachher' where ID = 1"));
        // A commit from another attachment shows at the next opening.
        QCOMPARE(row().value(0, QStringLiteral("TXT")).toString(), QStringLiteral("nachher"));
        desk.execute(QStringLiteral("delete from T where ID = 1"));
        QCOMPARE(row().size(), 0);
        desk.close();

        // After EXTRA is added, the same "select *" text must return the new column.
        conn.executeScript(QStringLiteral("alter table T add EXTRA varchar(10);"));
        conn.execute(QStringLiteral("insert into T (ID, TXT, EXTRA) values (1, 'neu', 'zusatz')"));
        const ResultSet after = row();
        QCOMPARE(after.value(0, QStringLiteral("TXT")).toString(), QStringLiteral("neu"));
        QCOMPARE(after.value(0, QStringLiteral("EXTRA")).toString(), QStringLiteral("zusatz"));
    }

    void networkAliasAndAttachments()
    {
        // Skipped unless the external test server is running.
        if (!TestServer::available()) QSKIP("no test server (run through scripts/test)");
        Connection a;
        a.open(TestServer::aliasParams());
        QVERIFY(a.isOpen());
        QVERIFY(a.scalar(QStringLiteral("select count(*) from settings")).toInt() >= 1);
        Connection b;
        b.open(TestServer::aliasParams());
        // b's attachment id shows up in a's monitoring query, so both attachments reach the same
        // database.
        const qint64 idB = b.attachmentId();
        QCOMPARE(
            a.scalar(QStringLiteral("select count(*) from mon$attachments where mon$attachment_id = :ID"),
                     {{"ID", idB}})
                .toInt(),
            1);
        // Wrong password and wrong alias are refused with the engine's message.
        ConnectParams bad = TestServer::aliasParams();
        bad.password = QStringLiteral("wrong");
        QVERIFY_THROWS_EXCEPTION(DbError, Connection().open(bad));
        ConnectParams badAlias = TestServer::aliasParams();
        badAlias.database = QStringLiteral("no_such_alias");
        QVERIFY_THROWS_EXCEPTION(DbError, Connection().open(badAlias));
    }
};

// Runs without a widget application; no test here builds widgets.
QTEST_GUILESS_MAIN(TestConnection)
#include "tst_connection.moc"
