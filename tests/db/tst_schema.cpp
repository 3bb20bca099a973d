/*
 * Tests the shipped empty database and the scripts that update older databases to it, each test
 * building its own TestDatabase and reading the schema through Connection and Library. Most tests
 * seed a few rows, then check seed values, keys, triggers, views or rights with plain SQL counts
 * and values. The helpers read scripts from the program folder and run them the way the program's
 * update does, so the same steps serve the update, account and server tests. The update test runs
 * them twice in a row to show that a second run changes nothing.
 */
#include "db/LibraryFixture.h"
#include "platform/Connection.h"
#include "platform/Paths.h"
#include "support/TestDatabase.h"

#include <QFile>
#include <QSet>
#include <QTest>

namespace {
// Reads a file shipped in the program folder as UTF-8; a missing file stops the whole test run
// through qFatal instead of failing one test, since every caller needs the file's content to mean
// anything.
QString programFile(const QString& name)
{
    QFile f(Paths::programDir() + '/' + name);
    if (!f.open(QIODevice::ReadOnly)) qFatal("%s missing in the program folder", qPrintable(name));
    return QString::fromUtf8(f.readAll());
}

// What the update of the program does with one script: run it, then the
// procedure it may have filled, as the maintenance does.
void runUpdateScript(Connection& conn, const QString& name)
{
    // Resets the procedure to a stub before each script, so a script that does not redefine it
    // leaves only this placeholder. Its stored body "begin --suspend;\nend" is 20 characters,
    // under the 30 checked below.
    conn.execute(QStringLiteral("create or alter procedure TMP_UPDATE_DB as begin --suspend;\nend"));
    conn.executeScript(programFile(name));
    const QString source = conn.scalar(QStringLiteral("select rdb$procedure_source from rdb$procedures "
                                                      "where rdb$procedure_name = 'TMP_UPDATE_DB'"))
                               .toString();
    // Only a script that put a real, longer body into the procedure gets it executed; the stub is
    // never called.
    if (source.size() > 30) conn.callProcedure(QStringLiteral("TMP_UPDATE_DB"));
}

// The order matters: the first update script runs before the second, and the tips script comes
// last.
void runAllUpdates(Connection& conn)
{
    runUpdateScript(conn, QStringLiteral("SQL_UPDATE.SQL"));
    runUpdateScript(conn, QStringLiteral("SQL_UPDATE2.SQL"));
    conn.executeScript(programFile(QStringLiteral("Update_or_insert_tips.sql")));
}

// Snapshot of every user procedure as "NAME:source", sorted by name, so two snapshots compare as
// lists. The temporary update procedure is left out because runUpdateScript rewrites it on every
// run.
QStringList procedureSources(Connection& conn)
{
    const ResultSet r =
        conn.select(QStringLiteral("select rdb$procedure_name, rdb$procedure_source from rdb$procedures "
                                   "where coalesce(rdb$system_flag, 0) = 0 and "
                                   "rdb$procedure_name <> 'TMP_UPDATE_DB' order by 1"));
    QStringList out;
    for (const Row& row : r.rows)
        out << row.value(0).toString().trimmed() + ':' + row.value(1).toString();
    return out;
}
} // namespace

// The shipped empty database: seed rows, keys, triggers, views, rights, and
// the update scripts that bring older databases to it.
class TestSchema : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Checks that the single seeded settings row has a value in every column except those listed
    // as allowed to be empty, and that its school dates are in order.
    void settingsRowHasADefaultForEveryColumn()
    {
        TestDatabase db;
        const ResultSet s = db.conn().select(QStringLiteral("select * from settings"));
        // Exactly one row with ID 1 and MANDANT 1; every other check reads row 0.
        QCOMPARE(s.size(), 1);
        QCOMPARE(s.value(0, "ID").toInt(), 1);
        QCOMPARE(s.value(0, "MANDANT").toInt(), 1);
        // empty on purpose: no logo, no second postal line, no password, no program version yet
        const QSet<QString> mayBeEmpty{"LOGO", "POSTCODE", "SIMPLEPASSWORD", "PROGRAM_VERSION"};
        // Walks the result's column list by index, so a column added to settings later is checked
        // without touching this test.
        for (int i = 0; i < s.columns->count(); ++i) {
            const QString name = s.columns->at(i).name;
            if (!mayBeEmpty.contains(name))
                QVERIFY2(!s.value(0, i).isNull(), qPrintable(name + " has no default"));
        }
        // The return date must lie strictly after the period start and no later than the period
        // end.
        QVERIFY(s.value(0, "SCHOOLBOOKRETURNDATE").toDate() > s.value(0, "SCHOOLPERIODSTART").toDate());
        QVERIFY(s.value(0, "SCHOOLBOOKRETURNDATE").toDate() <= s.value(0, "SCHOOLPERIODEND").toDate());
    }

    void databaseVersionIsTheOneVersInfoNames()
    {
        TestDatabase db;
        // Only the first line of VersInfo.txt counts, trimmed of blanks and line endings.
        const QString required = programFile(QStringLiteral("VersInfo.txt")).section('\n', 0, 0).trimmed();
        // Requiring a dot keeps an empty or blank first line from being compared as if it were a
        // version.
        QVERIFY(required.contains('.'));
        // The version is cast to text so the compare is on the same written form as the file, for
        // example "1.005".
        QCOMPARE(db.conn()
                     .scalar(QStringLiteral("select cast(database_version as varchar(12)) from settings"))
                     .toString(),
                 required);
    }

    // Salutation, title, date held until, library name: four "%s", nothing else.
    void reservationMailTextHasItsFourPlaceholders()
    {
        TestDatabase db;
        const QString text = db.conn().scalar(QStringLiteral("select res_mailtext from settings")).toString();
        // Four "%s" and four '%' in all means there is no other format sign such as "%d" or a bare
        // percent.
        QCOMPARE(text.count(QStringLiteral("%s")), 4);
        QCOMPARE(text.count('%'), 4);
        // The first and last placeholders sit at the very edges of the text.
        QVERIFY(text.startsWith(QStringLiteral("%s")));
        QVERIFY(text.endsWith(QStringLiteral("%s")));
    }

    // Each row pairs a settings column with the report template file it must name by default.
    void standardTemplates_data()
    {
        QTest::addColumn<QString>("column");
        QTest::addColumn<QString>("file");
        QTest::newRow("simple label") << "REP_SIMPLELABEL"
                                      << "SimpleLabel.fr3";
        QTest::newRow("media label") << "REP_MEDIALABEL"
                                     << "MediaLabel.fr3";
        QTest::newRow("media label A4") << "REP_MEDIALABEL_MULTI"
                                        << "MediaLabel_Multi.fr3";
        QTest::newRow("loan list") << "REP_LEND"
                                   << "Lend.fr3";
        QTest::newRow("receipt") << "REP_RECEIPT"
                                 << "Receipt.fr3";
        QTest::newRow("inventory list") << "REP_INV_LIST"
                                        << "Inv_List.fr3";
        QTest::newRow("inventory count list") << "REP_INV_COUNTLIST"
                                              << "Inv_Count.fr3";
        QTest::newRow("readers") << "REP_READERS"
                                 << "Readers.fr3";
        QTest::newRow("id cards") << "REP_IDCARDS"
                                  << "IDCards.fr3";
        QTest::newRow("statistics") << "REP_STATISTICS"
                                    << "Stats.fr3";
        QTest::newRow("reminder") << "REP_REMINDER"
                                  << "Reminder.fr3";
        QTest::newRow("replacement") << "REP_REPLACEMENT"
                                     << "Replacement.fr3";
        QTest::newRow("school books of a reader") << "REP_SCHOOLBOOKS_SINGLE"
                                                  << "SB_Reader.fr3";
        QTest::newRow("school books of a class") << "REP_SCHOOLBOOKS_CLASS"
                                                 << "SB_Class.fr3";
    }

    void standardTemplates()
    {
        QFETCH(QString, column);
        QFETCH(QString, file);
        TestDatabase db;
        // The column name is put into the statement text, so it must be a real settings column or
        // the select fails.
        QCOMPARE(db.conn().scalar(QStringLiteral("select %1 from settings").arg(column)).toString(), file);
    }

    void mediaTypesAndGroups()
    {
        TestDatabase db;
        Library lib(db.conn());
        const ResultSet def =
            db.conn().select(QStringLiteral("select keyname from mediatypes where isdefault = 1"));
        // Exactly one media type is the default, and it is "Buch".
        QCOMPARE(def.size(), 1);
        QCOMPARE(def.value(0, 0).toString(), QStringLiteral("Buch"));
        // Each of these four types exists once, lends for at least one day, and has fees that rise
        // from fee1 to fee3 with fee1 above zero.
        for (const char* kind : {"CD", "DVD", "Zeitschrift", "Spiel"})
            QCOMPARE(lib.count(QStringLiteral(
                                   "select count(*) from mediatypes where keyname = :K and maxperiod >= 1 "
                                   "and fee1 > 0 and fee1 <= fee2 and fee2 <= fee3"),
                               {{"K", QString::fromLatin1(kind)}}),
                     1);
        QCOMPARE(
            lib.count(QStringLiteral("select count(*) from groups where upper(groupname) = 'SUPERADMIN' and "
                                     "r_read = 1 and r_write = 1 and r_rental = 1 and r_edit = 1 and "
                                     "r_admin = 1 and r_superadmin = 1")),
            1);
        // new readers land in group 1, which must not hand out rights beyond reading
        QCOMPARE(lib.count(QStringLiteral("select count(*) from groups where id = 1 and r_admin = 0 and "
                                          "r_superadmin = 0 and r_edit = 0")),
                 1);
        // All three groups must be present; a missing or renamed one drops the count below 3.
        QCOMPARE(lib.count(QStringLiteral("select count(*) from groups where groupname in "
                                          "('Schüler', 'Lehrer', 'Bibliothekar')")),
                 3);
    }

    void seededTablesHandOutFreshIds()
    {
        TestDatabase db;
        Library lib(db.conn());
        // the ids come from the sequences; a clash with a seeded row would fail here
        db.conn().execute(QStringLiteral("insert into mediatypes (keyname) values ('Karte')"));
        db.conn().execute(QStringLiteral("insert into groups (groupname) values ('Eltern')"));
        db.conn().execute(QStringLiteral("insert into tips (text, displayed) values ('neu', 1)"));
        // One new row on top of the seed: 6 media types means five were seeded, 5 groups means
        // four were seeded.
        QCOMPARE(lib.count(QStringLiteral("select count(*) from mediatypes")), 6);
        QCOMPARE(lib.count(QStringLiteral("select count(*) from groups")), 5);
        // At least 13 tips with a display flag: the twelve or more seeded ones plus the new one.
        QVERIFY(lib.count(QStringLiteral("select count(*) from tips where displayed is not null")) >= 13);
    }

    // The import finds its duplicate checks by these German names.
    void fieldCatalogue_data()
    {
        // The tables column is a ready-made SQL list of quoted names that goes straight into the
        // IN clause.
        QTest::addColumn<QString>("tables");
        QTest::addColumn<QStringList>("names");
        QTest::newRow("readers") << "'READERS'"
                                 << QStringList{"Barcode", "Lesernummer", "PLZ",           "Ort",
                                                "Strasse", "Klasse",      "Klasse-Prefix", "Klasse-Suffix"};
        QTest::newRow("media") << "'BOOKS', 'AUTHORS', 'PUBLISHERS'"
                               << QStringList{"Barcode", "Inventarnummer", "ISBN"};
        QTest::newRow("loans") << "'PROTOCOL'" << QStringList{"Buch-Nummer", "Leser-Nummer"};
    }

    void fieldCatalogue()
    {
        QFETCH(QString, tables);
        QFETCH(QStringList, names);
        TestDatabase db;
        // For each catalogue row the subquery counts the matching column in the system table, so
        // PRESENT is 1 only when the named column really exists in that table.
        const ResultSet r = db.conn().select(
            QStringLiteral(
                "select f.tablename, f.fieldname, f.fieldtype, f.german, "
                "(select count(*) from rdb$relation_fields rf where rf.rdb$relation_name = f.tablename "
                "and rf.rdb$field_name = f.fieldname) as present "
                "from fieldnames f where f.tablename in (%1) order by f.orderno")
                .arg(tables));
        // The catalogue must hold at least as many rows as the names that must be found in it.
        QVERIFY(r.size() >= names.size());
        QSet<QString> german;
        for (int i = 0; i < r.size(); ++i) {
            const QString g = r.value(i, "GERMAN").toString();
            // German names are compared upper-cased, so "plz" and "PLZ" count as the same name
            // twice.
            QVERIFY2(!german.contains(g.toUpper()),
                     qPrintable("twice: " + g)); // the chooser picks the first match
            german.insert(g.toUpper());
            QVERIFY2(r.value(i, "PRESENT").toInt() == 1, qPrintable(r.value(i, "FIELDNAME").toString()));
            // The field type's first letter must be one of D, K, M, N, P or S.
            QVERIFY(QStringLiteral("DKMNPS").contains(r.value(i, "FIELDTYPE").toString().left(1)));
        }
        // Every expected name must appear, ignoring case.
        for (const QString& n : names)
            QVERIFY2(german.contains(n.toUpper()), qPrintable("missing: " + n));
    }

    // Prefix "S", four digits, running number 1, by the year choice.
    void inventoryNumbers_data()
    {
        // Each row sets the inventory settings, the counter start and an optional given number,
        // then names the number the new medium must get.
        QTest::addColumn<int>("invAuto");
        QTest::addColumn<QString>("addYear");
        QTest::addColumn<int>("length");
        QTest::addColumn<int>("counter");
        QTest::addColumn<QString>("given");
        QTest::addColumn<QString>("expected"); // YYYY stands for the current year

        QTest::newRow("number only") << 1 << "0" << 4 << 0 << ""
                                     << "S0001";
        QTest::newRow("year after the number") << 1 << "1" << 4 << 0 << ""
                                               << "S0001-YYYY";
        QTest::newRow("year before the number") << 1 << "2" << 4 << 0 << ""
                                                << "SYYYY-0001";
        // Worked case: the generator stands at 12344, so the next value is 12345; five digits
        // exceed the length 3 and are kept whole, never cut, giving "S12345".
        QTest::newRow("number longer than the length") << 1 << "0" << 3 << 12344 << ""
                                                       << "S12345";
        QTest::newRow("a given number stays") << 1 << "0" << 4 << 0 << "A-17"
                                              << "A-17";
        QTest::newRow("automatic numbers off") << 0 << "0" << 4 << 0 << ""
                                               << "";
    }

    void inventoryNumbers()
    {
        QFETCH(int, invAuto);
        QFETCH(QString, addYear);
        QFETCH(int, length);
        QFETCH(int, counter);
        QFETCH(QString, given);
        QFETCH(QString, expected);

        TestDatabase db;
        Library lib(db.conn());
        // INV_LENGHT is spelled as the settings column is; the prefix is always "S" here.
        lib.setSettings(
            {{"INV_AUTO", invAuto}, {"INV_PREFIX", "S"}, {"INV_LENGHT", length}, {"INV_ADDYEAR", addYear}});
        // The generator is set to the value before the one expected, for example 0 so the first
        // medium gets 1, padded to "0001".
        db.conn().setGenerator(QStringLiteral("INVNO_GEN"), counter);
        // YYYY in the expected text becomes the year Library uses as today, so the test does not
        // depend on the calendar.
        expected.replace(QStringLiteral("YYYY"), QString::number(lib.today().year()));

        // With no given number the INVENTORYNO column is left out, so the database fills it; a
        // given one is passed through and must stay as it is.
        const int id = lib.book(given.isEmpty() ? SqlParams{} : SqlParams{{"INVENTORYNO", given}});
        QCOMPARE(db.conn()
                     .scalar(QStringLiteral("select inventoryno from books where id = :ID"), {{"ID", id}})
                     .toString(),
                 expected);
        // a later change of an old medium without number uses up none
        if (expected.isEmpty()) {
            lib.setSettings({{"INV_AUTO", 1}});
            lib.update(QStringLiteral("books"), id, {{"TITLE", QStringLiteral("geändert")}});
            QVERIFY(db.conn()
                        .scalar(QStringLiteral("select inventoryno from books where id = :ID"), {{"ID", id}})
                        .isNull());
        }
    }

    void referencedRowsCannotBeDeleted_data()
    {
        QTest::addColumn<QString>("reference");
        QTest::newRow("author of a medium") << "author";
        QTest::newRow("co-author of a medium") << "coauthor";
        QTest::newRow("publisher of a medium") << "publisher";
        QTest::newRow("reader holding a medium") << "borrower";
        QTest::newRow("reader who reserved a medium") << "reservation";
        QTest::newRow("reader with past loans") << "history";
        QTest::newRow("media type in use") << "mediatype";
    }

    // Builds one row that another table points to, then checks the database refuses to delete it
    // and the row survives.
    void referencedRowsCannotBeDeleted()
    {
        QFETCH(QString, reference);
        TestDatabase db;
        Library lib(db.conn());
        Connection& c = db.conn();
        QString table;
        int id = 0;
        if (reference == "author" || reference == "coauthor") {
            table = QStringLiteral("authors");
            id = c.scalar(QStringLiteral("insert into authors (lastname) values ('Ende') returning id"))
                     .toInt();
            // The main author is linked through the medium's AUTHORID; a co-author only through a
            // row in r_bo_au.
            if (reference == "author")
                lib.book({{"AUTHORID", id}});
            else
                c.execute(QStringLiteral("insert into r_bo_au (masterid, slaveid) values (:M, :S)"),
                          {{"M", lib.book()}, {"S", id}});
        } else if (reference == "publisher") {
            table = QStringLiteral("publishers");
            id = c.scalar(QStringLiteral("insert into publishers (name) values ('Carlsen') returning id"))
                     .toInt();
            lib.book({{"PUBLISHERID", id}});
        } else if (reference == "mediatype") {
            table = QStringLiteral("mediatypes");
            // Media type 2 is one of the seeded rows, used by the new medium.
            id = 2;
            lib.book({{"MEDIATYPE", id}});
        } else {
            table = QStringLiteral("readers");
            id = lib.reader();
            const int book = lib.book();
            if (reference == "borrower")
                lib.lend(book, id);
            else if (reference == "reservation")
                lib.update(QStringLiteral("books"), book, {{"RESERVED_READERID", id}});
            else {
                // Lending and returning leaves the reader referenced only by the past loan record.
                lib.lend(book, id);
                lib.giveBack(book);
            }
        }
        // The delete must throw; reaching QFAIL means it went through.
        try {
            c.execute(QStringLiteral("delete from %1 where id = :ID").arg(table), {{"ID", id}});
            QFAIL("the delete was not refused");
        } catch (const DbError& e) {
            // Any other database error fails with its message, so only a key violation passes.
            QVERIFY2(e.isForeignKeyViolation(), qPrintable(e.message()));
        }
        // The referenced row is still there after the refused delete.
        QCOMPARE(lib.count(QStringLiteral("select count(*) from %1 where id = :ID").arg(table), {{"ID", id}}),
                 1);
    }

    // "None" arrives as -1 or 0; it is kept as null so that the keys hold.
    void noneReferencesBecomeNull()
    {
        TestDatabase db;
        Library lib(db.conn());
        // Both -1 and 0 stand for "none" in insert and update, and each must end up null in the
        // stored medium.
        const int id = lib.book({{"AUTHORID", -1}, {"PUBLISHERID", -1}, {"READERID", 0}, {"MEDIATYPE", 0}});
        lib.update(QStringLiteral("books"), id, {{"RESERVED_READERID", 0}, {"IMAGEID", -1}});
        QCOMPARE(
            lib.count(QStringLiteral("select count(*) from books where id = :ID and authorid is null and "
                                     "publisherid is null and readerid is null and mediatype is null and "
                                     "reserved_readerid is null and imageid is null"),
                      {{"ID", id}}),
            1);
        // readers always belong to a group
        const int reader =
            db.conn()
                .scalar(QStringLiteral("insert into readers (lastname, usergroup) values ('X', 0) "
                                       "returning id"))
                .toInt();
        // The value compared here is the reader's usergroup itself; a reader inserted with group 0
        // must end up in group 1.
        QCOMPARE(lib.count(QStringLiteral("select usergroup from readers where id = :ID"), {{"ID", reader}}),
                 1);
        // The same reader must also come out active (1) without the column being given.
        QCOMPARE(lib.count(QStringLiteral("select active from readers where id = :ID"), {{"ID", reader}}), 1);
    }

    // A deleted medium takes its co-author links along and leaves its loans
    // in the statistics.
    void deletingAMedium()
    {
        TestDatabase db;
        Library lib(db.conn());
        const int author =
            db.conn()
                .scalar(QStringLiteral("insert into authors (lastname) values ('A') returning id"))
                .toInt();
        const int reader = lib.reader();
        const int book = lib.book();
        // The co-author link and one finished loan are what the delete has to deal with.
        db.conn().execute(QStringLiteral("insert into r_bo_au (masterid, slaveid) values (:M, :S)"),
                          {{"M", book}, {"S", author}});
        lib.lend(book, reader);
        lib.giveBack(book);

        // Deleting the medium directly removes its r_bo_au row but keeps the author.
        db.conn().execute(QStringLiteral("delete from books where id = :ID"), {{"ID", book}});
        QCOMPARE(lib.count(QStringLiteral("select count(*) from r_bo_au")), 0);
        QCOMPARE(lib.count(QStringLiteral("select count(*) from authors")), 1);
        // The loan record stays for the statistics, with its book cleared to null and its reader
        // kept.
        QCOMPARE(
            lib.count(QStringLiteral("select count(*) from protocol where bookid is null and readerid = :R"),
                      {{"R", reader}}),
            1);
    }

    // Seeds two readers, a lent school book, a lent medium without type and a medium on the shelf,
    // then checks the rows and columns each view gives.
    void views()
    {
        TestDatabase db;
        Library lib(db.conn());
        const QDate today = lib.today();
        // The test later expects this reader as class 5 with the name "Klein, Max".
        const int pupil = lib.reader(5, QStringLiteral("Klein"));
        lib.update(QStringLiteral("readers"), pupil, {{"CLASS_SUFFIX", QStringLiteral("a")}});
        const int adult = lib.reader(0, QStringLiteral("Groß"));
        const int schoolbook = lib.book({{"ISSCHOOLBOOK", 1}, {"BARCODE", QStringLiteral("SB1")}});
        // The medium has no media type, which v_maxperiod must turn into a maximum period of 0.
        const int novel = lib.book({{"BARCODE", QStringLiteral("N1")}, {"MEDIATYPE", QVariant()}});
        // Never lent, so it is the only row of v_inventory without a reader.
        lib.book({{"BARCODE", QStringLiteral("SHELF")}});
        const int loan = lib.lend(schoolbook, pupil).value("R_PROTOCOLID").toInt();
        lib.lend(novel, adult);
        // The school book's due date is moved to yesterday so it counts as overdue below.
        lib.update(QStringLiteral("protocol"), loan, {{"DATE_BACK_EXPECTED", today.addDays(-1)}});

        // the loan list's statement: overdue school books of class 5a
        const ResultSet overdue = db.conn().select(
            QStringLiteral("select * from v_lend where 1=1 AND DATE_BACK_EXPECTED < CURRENT_TIMESTAMP "
                           "AND class = '5A' AND IsSchoolbook =1 order by classno, class, readername"));
        QCOMPARE(overdue.size(), 1);
        QCOMPARE(overdue.value(0, "BOOKID").toInt(), schoolbook);
        QCOMPARE(overdue.value(0, "CLASSNO").toInt(), 5);
        QCOMPARE(overdue.value(0, "READERNAME").toString(), QStringLiteral("Klein, Max"));
        QCOMPARE(overdue.value(0, "DATE_BACK_EXPECTED").toDate(), today.addDays(-1));
        // Both lent media appear in v_lend, the overdue one and the other.
        QCOMPARE(lib.count(QStringLiteral("select count(*) from v_lend")), 2);

        // v_schoolbooks lists the pupil's school book but nothing for the adult, whose medium is
        // not a school book.
        QCOMPARE(lib.count(QStringLiteral("select count(*) from v_schoolbooks where readerid = :R"),
                           {{"R", pupil}}),
                 1);
        QCOMPARE(lib.count(QStringLiteral("select count(*) from v_schoolbooks where readerid = :R"),
                           {{"R", adult}}),
                 0);
        QCOMPARE(db.conn()
                     .scalar(QStringLiteral("select classname from v_schoolbooks where readerid = :R"),
                             {{"R", pupil}})
                     .toString(),
                 QStringLiteral("5a"));
        QCOMPARE(
            lib.count(QStringLiteral("select maxperiod from v_maxperiod where id = :ID"), {{"ID", novel}}),
            0);
        // Of the three media only the shelf one has no reader.
        QCOMPARE(lib.count(QStringLiteral("select count(*) from v_inventory where readerid is null")), 1);
        QCOMPARE(db.conn()
                     .scalar(QStringLiteral("select mtypekey from v_inventory where bookbarcode = 'SB1'"))
                     .toString(),
                 QStringLiteral("Buch"));
        QCOMPARE(db.conn()
                     .scalar(QStringLiteral(
                         "select fullname from v_readers where active = 1 and classname = '5a'"))
                     .toString(),
                 QStringLiteral("Klein, Max"));
        // Each of these views gives one row per lent medium or per reader, two in each case.
        QCOMPARE(lib.count(QStringLiteral("select count(*) from v_replacement")), 2);
        QCOMPARE(lib.count(QStringLiteral("select count(*) from v_idcards_logo")), 2);
        QCOMPARE(lib.count(QStringLiteral("select count(*) from v_idcards_picture where b_checked = 0")), 2);
    }

    // Builds an older database by removing what the updates add, seeds data the updates have to
    // repair, then runs all updates twice and checks the result after each run.
    void updateScriptsBringAnOlderDatabaseUpAndRunAgain()
    {
        TestDatabase db;
        Connection& c = db.conn();
        Library lib(c);
        // Procedure sources, tip count and list-table indices are taken before the downgrade, to
        // be compared after the updates.
        const QStringList sourcesBefore = procedureSources(c);
        const int tipsBefore = lib.count(QStringLiteral("select count(*) from tips"));
        const QString listIndices = QStringLiteral(
            "select list(trim(rdb$index_name), ',') from (select rdb$index_name from rdb$indices where "
            "rdb$relation_name in ('BOOKS_SORT', 'BOOKS_NAMES', 'BOOKS_WORDS') order by 1)");
        // The index list is sorted and comma-joined so it compares as one string.
        const QString indicesBefore = c.scalar(listIndices).toString();
        QVERIFY(indicesBefore.contains(QLatin1String("IX_BOOKS_NAMES_AUTHOR_DESC")));
        // the previous version: no scanner-app port, no barcode index, no
        // sort and search rows of the media list
        c.executeScript(QStringLiteral("alter table settings drop invappport;\n"
                                       "drop index IX_BOOKS_BARCODE;\n"
                                       "drop trigger BOOKS_LISTKEYS;\n"
                                       "drop trigger AUTHORS_LISTKEYS;\n"
                                       "drop trigger PUBLISHERS_LISTKEYS;\n"
                                       "drop procedure P_REBUILD_LISTKEYS;\n"
                                       "drop procedure P_BOOK_LISTKEYS;\n"
                                       "drop table BOOKS_SORT;\n"
                                       "drop table BOOKS_NAMES;\n"
                                       "drop index UX_REPORTS_NAME;\n"
                                       "drop table BOOKS_WORDS;\n"
                                       "update settings set database_version = 0.990;\n"));
        const int reader = lib.reader();
        // A school book flag left null, which the update has to fill.
        lib.book({{"READERID", reader}, {"ISSCHOOLBOOK", QVariant()}, {"TITLE", "Alte Zeiten"}});
        // The author gets the fixed id 9 so the sort name can be found below.
        c.execute(QStringLiteral("insert into authors (ID, LASTNAME, FIRSTNAME) values (9, 'Neu', 'Anna')"));
        // a template two workstations stored at once before
        for (const char* copy : {"erste", "zweite"})
            c.execute(
                QStringLiteral("insert into reports (INTERNALNAME, DESCRIPTION) values ('REP_Lend', :D)"),
                {{"D", QString::fromLatin1(copy)}});
        lib.book({{"TITLE", "Neue Zeiten"}, {"AUTHORID", 9}});

        // The second run proves the updates can be repeated on an already updated database.
        for (int run = 0; run < 2; ++run) {
            runAllUpdates(c);
            QCOMPARE(c.scalar(QStringLiteral("select cast(database_version as varchar(12)) from settings"))
                         .toString(),
                     QStringLiteral("1.005"));
            // The dropped column is back with its default value.
            QCOMPARE(lib.count(QStringLiteral("select invappport from settings")), 20010);
            QCOMPARE(lib.count(
                         QStringLiteral("select count(*) from rdb$relation_fields where "
                                        "rdb$relation_name = 'PRINTCODES' and rdb$field_name = 'WORKPLACE'")),
                     1);
            QCOMPARE(lib.count(QStringLiteral("select count(*) from rdb$indices where rdb$index_name = "
                                              "'IX_BOOKS_BARCODE'")),
                     1);
            QCOMPARE(lib.count(QStringLiteral("select count(*) from books where isschoolbook is null")), 0);
            QCOMPARE(lib.count(
                         QStringLiteral("select count(*) from groups where upper(groupname) = 'SUPERADMIN'")),
                     1);
            // The tips script updates the tips already there; a second run adds no rows.
            QCOMPARE(lib.count(QStringLiteral("select count(*) from tips")), tipsBefore);
            // Every medium, old or new, gets a sort row whose title matches its own.
            QCOMPARE(lib.count(QStringLiteral("select count(*) from books_sort k join books b on b.id = "
                                              "k.book_id and k.sort_title = b.title")),
                     lib.count(QStringLiteral("select count(*) from books")));
            QCOMPARE(lib.count(QStringLiteral(
                         "select count(*) from books_words where words starting with 'ALTE ZEITEN'")),
                     1);
            // The indices of the three list tables come back with the same names as before the
            // downgrade.
            QCOMPARE(c.scalar(listIndices).toString(), indicesBefore);
            // Of the two duplicate templates only the later one, "zweite", is kept, and the name
            // is unique again.
            QCOMPARE(c.scalar(QStringLiteral("select list(description) from reports where internalname = "
                                             "'REP_Lend'"))
                         .toString(),
                     QStringLiteral("zweite"));
            QCOMPARE(lib.count(QStringLiteral("select count(*) from rdb$indices where rdb$index_name = "
                                              "'UX_REPORTS_NAME' and rdb$unique_flag = 1")),
                     1);
            // The sort name is last and first name joined by a comma without a space.
            QCOMPARE(c.scalar(QStringLiteral("select sort_author from books_names k join books b on b.id = "
                                             "k.book_id where b.authorid = 9"))
                         .toString(),
                     QStringLiteral("Neu,Anna"));
            // a name left behind by a rename on another workstation is set right
            c.execute(QStringLiteral("update books_names set sort_author = 'Alt,Anna' where sort_author = "
                                     "'Neu,Anna'"));
        }
        // The updates leave every procedure exactly as in the freshly built database.
        QCOMPARE(procedureSources(c), sourcesBefore);
        // the lending still works on the updated database
        QCOMPARE(lib.lend(lib.book(), reader).value("R_STATUS").toInt(), 0);
    }

    // seed.sql and the tips script carry the same tips.
    void tipsScriptMatchesTheSeededTips()
    {
        TestDatabase db;
        const QString all = QStringLiteral("select id, text, displayed from tips order by id");
        const ResultSet before = db.conn().select(all);
        QVERIFY(before.size() >= 12);
        // Running the tips script on the fresh database must leave the table unchanged.
        db.conn().executeScript(programFile(QStringLiteral("Update_or_insert_tips.sql")));
        const ResultSet after = db.conn().select(all);
        QCOMPARE(after.size(), before.size());
        // Row by row and column by column, so a changed text or display flag fails as well.
        for (int i = 0; i < after.size(); ++i)
            for (int col = 0; col < 3; ++col)
                QCOMPARE(after.value(i, col), before.value(i, col));
    }

    // Maintenance on a server runs under the product account.
    void productAccountCanDoEverything()
    {
        TestDatabase db;
        // The administrator's connection is closed before the same database is opened under the
        // TAMLO account.
        db.conn().close();
        ConnectParams p = db.params();
        p.user = QStringLiteral("TAMLO");
        Connection tamlo;
        tamlo.open(p);
        QCOMPARE(tamlo.scalar(QStringLiteral("select current_user from rdb$database")).toString().trimmed(),
                 QStringLiteral("TAMLO"));
        Library lib(tamlo);
        const int book = lib.book();
        QCOMPARE(lib.lend(book, lib.reader()).value("R_STATUS").toInt(), 0);
        QCOMPARE(lib.count(QStringLiteral("select count(*) from v_lend")), 1);
        // Each call below is a maintenance step that needs rights on procedures, generators,
        // indices or triggers.
        tamlo.callProcedure(QStringLiteral("P_CREATE_BARCODE_LABELS"), {{"P_COUNT", 2}, {"P_USERID", 1}});
        tamlo.setGenerator(QStringLiteral("BARCODE_GEN"), 0);
        // Indices are switched off and back on, so the table ends as it began.
        tamlo.callProcedure(QStringLiteral("P_TOGGLEINDICES"),
                            {{"P_TABLENAME", "LEPION"}, {"P_TYPE", "INACTIVE"}});
        tamlo.callProcedure(QStringLiteral("P_TOGGLEINDICES"),
                            {{"P_TABLENAME", "LEPION"}, {"P_TYPE", "ACTIVE"}});
        tamlo.execute(QStringLiteral("alter trigger books_id inactive"));
        tamlo.execute(QStringLiteral("alter trigger books_id active"));
        // The full update, including any procedure the scripts fill, must succeed under this
        // account.
        runAllUpdates(tamlo);
        QCOMPARE(tamlo.scalar(QStringLiteral("select cast(database_version as varchar(12)) from settings"))
                     .toString(),
                 QStringLiteral("1.005"));
    }

    // The same contracts on a server, as the administrator and as the
    // product account that maintenance falls back to.
    void onAServer()
    {
        // Skipped without a test server; TestServer gives a fresh database for each run.
        if (!TestServer::available()) QSKIP("no test server (scripts/test starts one)");
        ConnectParams p = TestServer::freshDatabase(QStringLiteral("db_schema"));
        {
            Connection admin;
            admin.open(p);
            Library lib(admin);
            // With MAXPERIOD 0 on media type 1, the loan below is still expected to be due 14 days
            // from today.
            lib.update(QStringLiteral("mediatypes"), 1, {{"MAXPERIOD", 0}});
            const int reader = lib.reader();
            const int book = lib.book();
            const QVariantMap out = lib.lend(book, reader);
            QCOMPARE(admin
                         .scalar(QStringLiteral("select date_back_expected from protocol where id = :ID"),
                                 {{"ID", out.value("R_PROTOCOLID")}})
                         .toDate(),
                     lib.today().addDays(14));
            // A reader holding a medium cannot be deleted on the server either.
            try {
                admin.execute(QStringLiteral("delete from readers where id = :ID"), {{"ID", reader}});
                QFAIL("the delete was not refused");
            } catch (const DbError& e) {
                QVERIFY2(e.isForeignKeyViolation(), qPrintable(e.message()));
            }
            // Returning the medium succeeds afterwards, so the refused delete left the loan
            // intact.
            QCOMPARE(lib.giveBack(book).value("R_STATUS").toInt(), 0);
        }
        // The same parameters with the user switched to TAMLO, after the administrator's
        // connection has closed at the end of the block.
        p.user = QStringLiteral("TAMLO");
        Connection tamlo;
        tamlo.open(p);
        Library lib(tamlo);
        QCOMPARE(lib.lend(lib.book(), lib.reader()).value("R_STATUS").toInt(), 0);
        runAllUpdates(tamlo);
        tamlo.execute(QStringLiteral("alter trigger books_id inactive"));
        tamlo.execute(QStringLiteral("alter trigger books_id active"));
        tamlo.setGenerator(QStringLiteral("INVNO_GEN"), 0);
        // Only this account's new loan is open; the administrator's medium was returned.
        QCOMPARE(lib.count(QStringLiteral("select count(*) from v_lend")), 1);
    }

    // The migration empties what it fills, copies rows with their old ids and
    // leaves sequences and due dates right.
    void migrationFrame()
    {
        TestDatabase db;
        Connection& c = db.conn();
        Library lib(c);
        lib.book();
        // P_BEFORE_MIG must empty every table the migration fills, while the groups remain.
        c.callProcedure(QStringLiteral("P_BEFORE_MIG"));
        for (const char* t :
             {"books", "readers", "authors", "publishers", "mediatypes", "protocol", "images"})
            QCOMPARE(lib.count(QStringLiteral("select count(*) from %1").arg(QString::fromLatin1(t))), 0);
        QVERIFY(lib.count(QStringLiteral("select count(*) from groups")) >= 4);

        // Automatic inventory numbers are on, so a migrated medium left without one shows that the
        // migration does not assign them.
        lib.setSettings({{"INV_AUTO", 1}});
        // With the id trigger off, the explicit ids 500, 40 and 3 are stored as given.
        c.execute(QStringLiteral("alter trigger books_id inactive"));
        c.execute(QStringLiteral("insert into mediatypes (id, keyname, maxperiod) values (3, 'Buch', 21)"));
        c.execute(QStringLiteral("insert into readers (id, lastname) values (40, 'Alt')"));
        // author 99 was lost in the old data: the medium comes over without it
        c.execute(QStringLiteral("insert into books (id, title, authorid, readerid, mediatype, date_out) "
                                 "values (500, 'Alt', 99, 40, 3, current_date - 5)"));
        // The open loan's due date, 16 days ahead, is what P_AFTER_MIG must copy to the medium's
        // DATE_BACK.
        c.execute(QStringLiteral(
            "insert into protocol (id, bookid, readerid, date_out, date_back_expected, status) "
            "values (70, 500, 40, current_date - 5, current_date + 16, 1)"));
        c.execute(QStringLiteral("alter trigger books_id active"));
        c.callProcedure(QStringLiteral("P_AFTER_MIG"));

        const ResultSet b = c.select(QStringLiteral("select * from books where id = 500"));
        // Author 99 does not exist, so the migrated medium keeps no author.
        QVERIFY(b.value(0, "AUTHORID").isNull());
        QVERIFY(b.value(0, "INVENTORYNO").isNull()); // migrated media keep what they had
        QCOMPARE(b.value(0, "DATE_BACK").toDate(), lib.today().addDays(16));
        // New media, readers and loans must get ids above the migrated ones, so the sequences were
        // moved past them.
        QVERIFY(lib.book({{"MEDIATYPE", 3}}) > 500);
        QVERIFY(lib.reader() > 40);
        QVERIFY(c.scalar(QStringLiteral("insert into protocol (bookid) values (500) returning id")).toInt() >
                70);
        // migration mode is over: new media get their inventory number again
        QVERIFY(
            !c.scalar(QStringLiteral("select inventoryno from books where id = (select max(id) from books)"))
                 .isNull());
    }
};

// Runs the tests without a graphical application object.
QTEST_GUILESS_MAIN(TestSchema)
#include "tst_schema.moc"
