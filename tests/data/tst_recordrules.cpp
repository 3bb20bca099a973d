/*
 * Tests the record rules of a library data module through its shared datasets: defaults stamped on
 * insert, the minimum content checked before a post, deletions refused while references remain,
 * the media refresh, and helpers for find-or-insert, duplicate barcodes, blob files and ad-hoc
 * SQL. Each test builds a fresh Module fixture, optionally seeded through a callback on the
 * connection. It then drives a dataset through insert, edit, post, remove or refresh and checks
 * the dataset state, the stored rows and the messages the fixture collected. The clock is fixed
 * before each test so stamped dates are predictable.
 */
#include "data/dmTamlo.h"
#include "platform/Clock.h"
#include "support/TestDataModule.h"

#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>
#include <functional>

// The rules of the shared datasets (defaults, minimum content, refused
// deletions, the media refresh) and the data module's helpers.
namespace {

// Compared character for character with what the module shows, including the "\n\r" break, so any
// change to its wording must be made here too.
const QString kEmptyRecord = QStringLiteral("Ein leerer Datensatz kann nicht gespeichert werden.\n\rBitte "
                                            "füllen Sie mindestens das Feld Name / Titel aus.");

// The shared fixture with the data module's datasets by name.
struct Module : TestDataModule
{
    using TestDataModule::TestDataModule;
    // Finds the dataset by object name among the data module's children; a data row naming no
    // existing child yields null, which the tests then dereference.
    Dataset* dataset(const QString& name) const { return dm->findChild<Dataset*>(name); }
};

// Gives each referenced table one row in use and one free row: author 1, publisher 1 and reader 1
// belong to book 1, which is lent (READERID and DATE_OUT set), while the rows with ID 2 are
// unreferenced and book 2 stands on the shelf. The deletion tests rely on this split. The
// generators start at 100, above the seeded IDs 1 and 2, so rows posted by the tests cannot
// collide with them.
void seedReferences(Connection& c)
{
    c.execute("insert into authors (ID, LASTNAME, FIRSTNAME) values (1, 'Lindgren', 'Astrid')");
    c.execute("insert into authors (ID, LASTNAME, FIRSTNAME) values (2, 'Unused', 'Nobody')");
    c.execute("insert into publishers (ID, NAME, CITY) values (1, 'Oetinger', 'Hamburg')");
    c.execute("insert into publishers (ID, NAME, CITY) values (2, 'Unused', 'Nowhere')");
    c.execute("insert into readers (ID, LASTNAME, FIRSTNAME, ACTIVE) values (1, 'Müller', 'Anna', 1)");
    c.execute("insert into readers (ID, LASTNAME, FIRSTNAME, ACTIVE) values (2, 'Idle', 'Ivo', 1)");
    c.execute("insert into books (ID, TITLE, AUTHORID, PUBLISHERID, READERID, DATE_OUT) "
              "values (1, 'Pippi Langstrumpf', 1, 1, 1, current_date)");
    c.execute("insert into books (ID, TITLE) values (2, 'Auf dem Regal')");
    // new rows of the shared datasets take their keys from the sequences
    for (const char* gen : {"BOOKS_GEN", "AUTHORS_GEN", "PUBLISHERS_GEN", "READERS_GEN"})
        c.setGenerator(gen, 100);
}

} // namespace

class TestRecordRules : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Every test starts at 5 March 2024, 9:30, so create and update stamps compare against a known
    // day; cleanup resets the clock after each test.
    void init() { Clock::setFixed(QDateTime(QDate(2024, 3, 5), QTime(9, 30))); }
    void cleanup() { Clock::reset(); }

    // ------------------------------------------------------------ after insert

    void afterInsertDefaults_data()
    {
        QTest::addColumn<QString>("dataset");
        QTest::addColumn<QVariantMap>("defaults");
        // An empty map means only the stamps common to every dataset are checked for this row.
        QTest::newRow("authors") << "qryAuthors" << QVariantMap{};
        QTest::newRow("publishers") << "qryPublishers" << QVariantMap{};
        QTest::newRow("media types") << "qryMediatypes" << QVariantMap{};
        QTest::newRow("groups") << "qryGroups" << QVariantMap{};
        QTest::newRow("settings") << "qrySettings" << QVariantMap{};
        QTest::newRow("readers") << "qryReaders"
                                 << QVariantMap{{"USERGROUP", 1},
                                                {"B_CHECKED", 0},
                                                {"B_MAXTITLES", 0},
                                                {"ACTIVE", 1}};
        QTest::newRow("media") << "qryBooks"
                               << QVariantMap{{"CHECKED", 0},      {"PRINT_LABEL", 1}, {"FLAGS", 0},
                                              {"ISSCHOOLBOOK", 0}, {"PMARK", 0},       {"ANTOLIN", 0}};
    }
    // An insert stamps both dates from Clock and both users from session.userId, so userId 3 gives
    // CREATEUSER 3 and UPDATEUSER 3, and it sets MANDANT 1. Only the keys listed in the row's map
    // are compared; other fields go unchecked. The media hook must fire exactly once, and only for
    // qryBooks.
    void afterInsertDefaults()
    {
        QFETCH(QString, dataset);
        QFETCH(QVariantMap, defaults);
        Module m;
        m.dm->session.userId = 3;
        int mediaHook = 0;
        m.dm->onMediaInserted = [&] { ++mediaHook; };
        Dataset* ds = m.dataset(dataset);
        ds->insert();
        QCOMPARE(ds->value("CREATEDATE").toDate(), QDate(2024, 3, 5));
        QCOMPARE(ds->value("UPDATEDATE").toDate(), QDate(2024, 3, 5));
        QCOMPARE(ds->toInt("CREATEUSER"), 3);
        QCOMPARE(ds->toInt("UPDATEUSER"), 3);
        QCOMPARE(ds->toInt("MANDANT"), 1);
        for (auto it = defaults.begin(); it != defaults.end(); ++it)
            QCOMPARE(ds->value(it.key()), it.value());
        QCOMPARE(mediaHook, dataset == "qryBooks" ? 1 : 0);
    }

    // A new medium starts with the media type the settings mark as the
    // default for cataloguing, and with none when no type is marked.
    void newMediumGetsTheDefaultType()
    {
        Module m;
        Connection& c = *m.dm->ZConnection1;
        // The first phase expects the seeded settings to mark the type keyed 'BUCH' as the
        // default; the key is matched without regard to case.
        const int buch = c.scalar("select ID from MEDIATYPES where upper(KEYNAME) = 'BUCH'").toInt();
        const int other =
            c.scalar("select first 1 ID from MEDIATYPES where upper(KEYNAME) <> 'BUCH'").toInt();
        Dataset* b = m.dm->qryBooks;
        b->insert();
        QCOMPARE(b->toInt("MEDIATYPE"), buch);
        // Cancelled so that the next insert starts a fresh row instead of acting on a pending one.
        b->cancel();

        // iif sets ISDEFAULT to 1 for the chosen ID and to 0 for every other type, so exactly one
        // type is marked.
        c.execute("update MEDIATYPES set ISDEFAULT = iif(ID = :ID, 1, 0)", {{"ID", other}});
        b->insert();
        QCOMPARE(b->toInt("MEDIATYPE"), other);
        b->setValue("TITLE", "Neu");
        QVERIFY(b->post());
        QCOMPARE(c.scalar("select MEDIATYPE from books where TITLE = 'Neu'").toInt(), other);

        // With no type marked, MEDIATYPE stays null rather than falling back to some type.
        c.execute("update MEDIATYPES set ISDEFAULT = 0");
        b->insert();
        QVERIFY(b->value("MEDIATYPE").isNull());
        b->cancel();
    }

    // A new reader gets a 13-character barcode with a fixed prefix, and the row must remain a
    // pending insert, so that the post stores one new reader with that code and the insert
    // defaults.
    void newReaderGetsABarcodeAndIsStored()
    {
        Module m;
        m.dm->session.userId = 3;
        Dataset* r = m.dm->qryReaders;
        r->insert();
        const QString code = r->text("BARCODE");
        QCOMPARE(code.size(), 13);
        QVERIFY(code.startsWith("2000002"));
        // The test expects BerechnePruefziffer, given the first 12 characters, to return them with
        // the check digit appended, which must equal the whole code.
        QCOMPARE(code, Tdmtamlo_sql::BerechnePruefziffer(code.left(12))); // with its check digit
        QCOMPARE(r->state(), Dataset::Insert); // still the new row, not an edit of another
        r->setValue("LASTNAME", "Neu");
        QVERIFY(r->post());
        const ResultSet row = m.dm->ZConnection1->select(
            "select BARCODE, USERGROUP, CREATEUSER, CREATEDATE, MANDANT from readers where LASTNAME = 'Neu'");
        QCOMPARE(row.size(), 1);
        QCOMPARE(row.value(0, "BARCODE").toString(), code);
        QCOMPARE(row.value(0, "USERGROUP").toInt(), 1);
        QCOMPARE(row.value(0, "CREATEUSER").toInt(), 3);
        QCOMPARE(row.value(0, "CREATEDATE").toDate(), QDate(2024, 3, 5));
        QCOMPARE(row.value(0, "MANDANT").toInt(), 1);
    }

    // ------------------------------------------------------------ before post

    void minimumContent_data()
    {
        QTest::addColumn<QString>("dataset");
        QTest::addColumn<QString>("table");
        QTest::addColumn<QVariantMap>("values");
        QTest::addColumn<bool>("saved");
        QTest::newRow("author without name") << "qryAuthors"
                                             << "authors" << QVariantMap{{"INFO", "x"}} << false;
        QTest::newRow("author first name") << "qryAuthors"
                                           << "authors" << QVariantMap{{"FIRSTNAME", "Astrid"}} << true;
        QTest::newRow("author last name") << "qryAuthors"
                                          << "authors" << QVariantMap{{"LASTNAME", "Lindgren"}} << true;
        QTest::newRow("publisher without name") << "qryPublishers"
                                                << "publishers" << QVariantMap{{"CITY", "Hamburg"}} << false;
        QTest::newRow("publisher name") << "qryPublishers"
                                        << "publishers" << QVariantMap{{"NAME", "Carlsen"}} << true;
        QTest::newRow("reader without name") << "qryReaders"
                                             << "readers" << QVariantMap{{"CITY", "Kiel"}} << false;
        QTest::newRow("reader first name") << "qryReaders"
                                           << "readers" << QVariantMap{{"FIRSTNAME", "Ben"}} << true;
        QTest::newRow("medium without title")
            << "qryBooks"
            << "books" << QVariantMap{{"SUBTITLE", "Band 2"}, {"ISBN", "123"}} << false;
        QTest::newRow("medium with title") << "qryBooks"
                                           << "books" << QVariantMap{{"TITLE", "Momo"}} << true;
    }
    // Each data row sets only the listed fields on a new record and then posts it. The clock moves
    // to 6 March before the post, so an update stamp set during the post can be told apart from
    // the insert stamp of 5 March. On refusal, exactly one kEmptyRecord message appears, the row
    // stays in Insert and the typed values survive.
    void minimumContent()
    {
        QFETCH(QString, dataset);
        QFETCH(QString, table);
        QFETCH(QVariantMap, values);
        QFETCH(bool, saved);
        Module m;
        m.dm->session.userId = 4;
        Dataset* ds = m.dataset(dataset);
        // The count taken before the insert proves that exactly one row, or none, was added.
        const int before = m.scalar("select count(*) from " + table).toInt();
        ds->insert();
        for (auto it = values.begin(); it != values.end(); ++it)
            ds->setValue(it.key(), it.value());
        Clock::setFixed(QDateTime(QDate(2024, 3, 6), QTime(8, 0)));
        QCOMPARE(ds->post(), saved);
        QCOMPARE(m.scalar("select count(*) from " + table).toInt(), before + (saved ? 1 : 0));
        if (saved) {
            QCOMPARE(m.messages(), QStringList());
            QCOMPARE(ds->state(), Dataset::Browse);
            const ResultSet row = m.dm->ZConnection1->select(
                "select UPDATEDATE, UPDATEUSER from " + table + " where ID = :ID", {{"ID", ds->value("ID")}});
            QCOMPARE(row.value(0, "UPDATEDATE").toDate(), QDate(2024, 3, 6));
            QCOMPARE(row.value(0, "UPDATEUSER").toInt(), 4);
        } else {
            QCOMPARE(m.messages(), QStringList{kEmptyRecord});
            QCOMPARE(ds->state(), Dataset::Insert); // the librarian can go on typing
            for (auto it = values.begin(); it != values.end(); ++it)
                QCOMPARE(ds->value(it.key()).toString(), it.value().toString());
        }
    }

    // The rule also holds on edit: a stored medium whose title is emptied is refused with the same
    // message, the dataset stays in Edit and the database keeps the old title.
    void clearingTheTitleOfAStoredMediumIsRefused()
    {
        Module m(seedReferences);
        QVERIFY(m.dm->qryBooks->locate("ID", 2));
        m.dm->qryBooks->edit();
        m.dm->qryBooks->setValue("TITLE", QString());
        QVERIFY(!m.dm->qryBooks->post());
        QCOMPARE(m.messages(), QStringList{kEmptyRecord});
        QCOMPARE(m.dm->qryBooks->state(), Dataset::Edit);
        QCOMPARE(m.scalar("select TITLE from books where ID = 2").toString(),
                 QStringLiteral("Auf dem Regal"));
    }

    // ------------------------------------------------------------ deletions

    void deletions_data()
    {
        QTest::addColumn<QString>("dataset");
        QTest::addColumn<QString>("table");
        QTest::addColumn<int>("id");
        // Rows with an empty message expect the deletion to succeed.
        QTest::addColumn<QString>("message"); // empty: deleted
        // the database itself would let the lent medium go: only the rule stops it
        QTest::newRow("lent medium")
            << "qryBooks"
            << "books" << 1
            << "Das Medium kann nicht gelöscht werden, so lange es noch an einen Leser augeliehen ist";
        QTest::newRow("medium on the shelf") << "qryBooks"
                                             << "books" << 2 << "";
        // Groups are refused whatever their references; ID 4 is expected to exist in the base
        // data, because seedReferences adds no groups.
        QTest::newRow("group")
            << "qryGroups"
            << "groups" << 4
            << "Löschen von Benutzergruppen ist nicht erlaubt.\n\rWenn eine Benutzergruppe nicht mehr "
               "verwendet "
               "werden soll setzen Sie alle Rechte der Gruppe auf [aus]\n\rund ändern Sie dann in allen "
               "betroffenen Lesern die Verwendung dieser Gruppe.";
        // The message names the author by first and last name, and the publisher below by name and
        // city; a mismatch in either part fails the comparison.
        QTest::newRow("author with media")
            << "qryAuthors"
            << "authors" << 1
            << "Der Autor Astrid Lindgren kann nicht gelöscht werden, da er noch Medien zugeordnet hat!";
        QTest::newRow("author without media") << "qryAuthors"
                                              << "authors" << 2 << "";
        QTest::newRow("publisher with media")
            << "qryPublishers"
            << "publishers" << 1
            << "Der Verlag Oetinger, Hamburg kann nicht gelöscht werden, da er noch Medien zugeordnet hat!";
        QTest::newRow("publisher without media") << "qryPublishers"
                                                 << "publishers" << 2 << "";
        QTest::newRow("reader with a loan") << "qryReaders"
                                            << "readers" << 1
                                            << "Der Leser Anna Müller kann nicht gelöscht werden, da er noch "
                                               "ausgeliehene Medien zugeordnet hat!";
        QTest::newRow("reader without loans") << "qryReaders"
                                              << "readers" << 2 << "";
    }
    // When the message is empty, remove must report success, delete the row and show nothing.
    // Otherwise it must return false, keep the row, show exactly that one message and leave the
    // cursor on the same ID.
    void deletions()
    {
        QFETCH(QString, dataset);
        QFETCH(QString, table);
        QFETCH(int, id);
        QFETCH(QString, message);
        Module m(seedReferences);
        Dataset* ds = m.dataset(dataset);
        QVERIFY(ds->locate("ID", id));
        const bool removed = ds->remove(); // never throws for these: one message at most
        const bool exists =
            m.scalar("select count(*) from " + table + " where ID = :ID", {{"ID", id}}).toInt() == 1;
        if (message.isEmpty()) {
            QVERIFY(removed);
            QVERIFY(!exists);
            QCOMPARE(m.messages(), QStringList());
        } else {
            QVERIFY(!removed);
            QVERIFY(exists);
            QCOMPARE(m.messages(), QStringList{message});
            QCOMPARE(ds->toInt("ID"), id); // still listed
        }
    }

    // Author 2 has no media, so the reference rule does not apply; the trigger's exception must
    // reach the caller as a DbError carrying the engine's text. The trigger raises E_TAMLO, which
    // the test database must define for the trigger to be created.
    void otherDeleteErrorsAreNotHidden()
    {
        Module m([](Connection& c) {
            seedReferences(c);
            // a refusal that is no missing reference
            c.execute("create trigger AUTHORS_KEEP for AUTHORS before delete as begin "
                      "if (old.ID = 2) then exception E_TAMLO 'locked by the test'; end");
        });
        QVERIFY(m.dm->qryAuthors->locate("ID", 2));
        try {
            m.dm->qryAuthors->remove();
            // Reached only if remove returns without throwing.
            QFAIL("the error was swallowed");
        } catch (const DbError& e) {
            QVERIFY2(e.message().contains("locked by the test"), qPrintable(e.message()));
        }
        // The refusal message for authors with media must not be used for this unrelated error.
        QCOMPARE(m.messages(), QStringList()); // not the "still has media" message
    }

    // ------------------------------------------------------------ media refresh

    void refreshStaysOnTheCurrentMedium()
    {
        Module m(seedReferences);
        Dataset* b = m.dm->qryBooks;
        QVERIFY(b->locate("ID", 2));
        // a medium that sorts before it arrives from another workstation
        m.dm->ZConnection1->execute("insert into books (ID, TITLE) values (0, 'Neu')");
        // Appending the order and reopening gives the rows a defined sequence; this assumes the
        // dataset's SQL has no order clause of its own.
        b->setSQL(b->sql() + " order by ID");
        b->open();
        QVERIFY(b->locate("ID", 2));
        b->refresh();
        QCOMPARE(b->toInt("ID"), 2);
        // Three rows: the two seeded books plus the one inserted behind the dataset's back.
        QCOMPARE(b->recordCount(), 3);
    }

    // A refresh during an insert posts the new medium first, ends in Browse on that row, stores it
    // exactly once and shows nothing.
    void refreshPostsANewMediumFirst()
    {
        Module m(seedReferences);
        Dataset* b = m.dm->qryBooks;
        b->insert();
        b->setValue("TITLE", "Ronja Räubertochter");
        b->refresh();
        QCOMPARE(b->state(), Dataset::Browse);
        QCOMPARE(b->text("TITLE"), QStringLiteral("Ronja Räubertochter"));
        QCOMPARE(m.scalar("select count(*) from books where TITLE = 'Ronja Räubertochter'").toInt(), 1);
        QCOMPARE(m.messages(), QStringList());
    }

    // When the pending medium cannot be posted, the refresh shows the empty-record message, then a
    // second message, and aborts with AbortOperation. The row remains an insert with its typed
    // subtitle.
    void refreshOfAnUnsavableNewMediumKeepsIt()
    {
        Module m(seedReferences);
        Dataset* b = m.dm->qryBooks;
        b->insert();
        b->setValue("SUBTITLE", "ohne Titel");
        QVERIFY_THROWS_EXCEPTION(AbortOperation, b->refresh());
        QCOMPARE(m.messages(),
                 (QStringList{kEmptyRecord,
                              "Vor dem Speichern können die Daten noch nicht aufgefrischt werden."}));
        QCOMPARE(b->state(), Dataset::Insert);
        QCOMPARE(b->text("SUBTITLE"), QStringLiteral("ohne Titel"));
    }

    // The scroll hook fires on each cursor move, so first and next give two calls, the last seeing
    // the row now current; this assumes at least two media types exist.
    void mediatypeScrollReachesTheSettingsWindow()
    {
        Module m;
        QStringList seen;
        m.dm->onMediatypeScrolled = [&] { seen << m.dm->qryMediatypes->text("KEYNAME"); };
        m.dm->qryMediatypes->first();
        m.dm->qryMediatypes->next();
        QCOMPARE(seen.size(), 2);
        QCOMPARE(seen.last(), m.dm->qryMediatypes->text("KEYNAME"));
    }

    // ------------------------------------------------------------ find or insert

    void findOrInsert_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("author") << "AUTHORS";
        QTest::newRow("publisher") << "PUBLISHERS";
    }
    // The where clause, field list and value list are passed as raw SQL fragments, so the test
    // doubles the apostrophe in O'Brien and O'Reilly itself. The first call inserts and returns
    // the new ID as text; the same call again must find that row, and a count of 1 proves nothing
    // was inserted twice.
    void findOrInsert()
    {
        QFETCH(QString, kind);
        Module m;
        const bool author = kind == "AUTHORS";
        auto call = [&](const QString& where, const QString& fields, const QString& values) {
            return author ? m.dm->FindOrInsertAuthor(where, fields, values)
                          : m.dm->FindOrInsertPublisher(where, fields, values);
        };
        const QString where = author ? "lastname = 'O''Brien' and firstname = 'Flann'" : "name = 'O''Reilly'";
        const QString fields = author ? "lastname, firstname" : "name";
        const QString values = author ? "'O''Brien', 'Flann'" : "'O''Reilly'";

        const QString first = call(where, fields, values);
        QVERIFY(first.toInt() > 0);
        QCOMPARE(call(where, fields, values), first); // found, not inserted again
        QCOMPARE(m.scalar("select count(*) from " + kind).toInt(), 1);

        const ResultSet row = m.dm->ZConnection1->select(
            "select CREATEDATE, UPDATEDATE, CREATEUSER, UPDATEUSER from " + kind + " where ID = :ID",
            {{"ID", first.toInt()}});
        // A swapped day and month would read 3 May instead of 5 March.
        QCOMPARE(row.value(0, "CREATEDATE").toDate(), QDate(2024, 3, 5)); // day and month not swapped
        QCOMPARE(row.value(0, "UPDATEDATE").toDate(), QDate(2024, 3, 5));
        // The user fields are expected to be -1 here, where the test sets no session user.
        QCOMPARE(row.value(0, "CREATEUSER").toInt(), -1);
        QCOMPARE(row.value(0, "UPDATEUSER").toInt(), -1);

        // A different where clause finds nothing, so a second row is inserted and its ID must
        // exceed the first.
        const QString second = call(author ? "lastname = 'Ende'" : "name = 'Thienemann'", fields,
                                    author ? "'Ende', 'Michael'" : "'Thienemann'");
        QVERIFY(second.toInt() > first.toInt());
    }

    // ------------------------------------------------------------ duplicate barcodes

    void duplicateBarcode_data()
    {
        QTest::addColumn<QString>("labelType");
        QTest::addColumn<QString>("code");
        QTest::addColumn<int>("ownId");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("newBarcode");
        QTest::newRow("simple labels, two others")
            << "0"
            << "4711" << 9 << "Dieser Barcode ist bereits in 2 anderen Medien verwendet."
            << "";
        QTest::newRow("simple labels, the medium itself") << "0"
                                                          << "4712" << 3 << ""
                                                          << "";
        QTest::newRow("simple labels, new medium, one other")
            << "0"
            << "4712" << 0 << "Dieser Barcode ist bereits in 1 anderen Medien verwendet."
            << "";
        QTest::newRow("empty codes are no duplicates") << "0"
                                                       << "" << 0 << ""
                                                       << "";
        QTest::newRow("apostrophe") << "0"
                                    << "47'11" << 0 << ""
                                    << "";
        // Seventy characters, longer than the column according to the row name; the lookup must
        // still run and find no match without raising.
        QTest::newRow("longer than the column") << "0" << QString(70, '4') << 0 << ""
                                                << "";
        QTest::newRow("book-data labels: a fresh code") << "1"
                                                        << "4711" << 9 << ""
                                                        << "2000001000014";
        QTest::newRow("book-data labels, no duplicate") << "1"
                                                        << "4713" << 0 << ""
                                                        << "";
    }
    // chkBookDublette counts the other media with the same code, leaving out ownId. With label
    // type "0" a match shows a message naming the count, e.g. 4711 with ownId 9 matches books 1
    // and 2, giving "2 anderen Medien", while 4712 with ownId 3 matches only itself and stays
    // silent. With label type "1" the row below expects a new code in return and no message. Empty
    // codes never count.
    void duplicateBarcode()
    {
        QFETCH(QString, labelType);
        QFETCH(QString, code);
        QFETCH(int, ownId);
        QFETCH(QString, message);
        QFETCH(QString, newBarcode);
        // Seeding runs inside Module's constructor: two books share 4711, one has 4712 and two
        // have empty codes.
        Module m([&](Connection& c) {
            c.execute("update settings set BOOKLABEL_TYPE = :T", {{"T", labelType}});
            c.execute("insert into books (ID, TITLE, BARCODE) values (1, 'a', '4711')");
            c.execute("insert into books (ID, TITLE, BARCODE) values (2, 'b', '4711')");
            c.execute("insert into books (ID, TITLE, BARCODE) values (3, 'c', '4712')");
            c.execute("insert into books (ID, TITLE, BARCODE) values (4, 'd', '')");
            c.execute("insert into books (ID, TITLE, BARCODE) values (5, 'e', '')");
        });
        const QString made = m.dm->chkBookDublette(code, ownId);
        QCOMPARE(m.messages(), message.isEmpty() ? QStringList() : QStringList{message});
        QCOMPARE(made, newBarcode);
    }

    // ------------------------------------------------------------ blobs and files

    void blobAndFileRoundTrip()
    {
        Module m(seedReferences);
        QTemporaryDir dir;
        const QString in = dir.filePath("cover.jpg"), out = dir.filePath("copy.jpg");
        // more than two blocks of 1 MiB, not a multiple of the block size
        QByteArray bytes(2 * 1048576 + 12345, Qt::Uninitialized);
        for (char& c : bytes)
            c = char(QRandomGenerator::global()->bounded(256));
        {
            QFile f(in);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(bytes);
        }
        Dataset* b = m.dm->qryBooks;
        QVERIFY(b->locate("ID", 2));
        // A null field yields false and writes no file.
        QVERIFY(!m.dm->Blob_To_File(out, b, "IMAGE")); // null field
        QVERIFY(!QFile::exists(out));

        // The dataset is put into Edit before File_To_Blob sets the field.
        b->edit();
        // A missing source file yields false and leaves the field null.
        QVERIFY(!m.dm->File_To_Blob(dir.filePath("missing.jpg"), b, "IMAGE"));
        QVERIFY(b->isNull("IMAGE"));
        QVERIFY(m.dm->File_To_Blob(in, b, "IMAGE"));
        QVERIFY(b->post());
        QCOMPARE(m.scalar("select IMAGE from books where ID = 2").toByteArray(), bytes);

        {
            QFile old(out); // an existing file is overwritten, not appended to
            QVERIFY(old.open(QIODevice::WriteOnly));
            // Three MiB of 'x' is larger than the blob, so a file that was appended to or not
            // truncated would not read back equal to bytes.
            old.write(QByteArray(3 * 1048576, 'x'));
        }
        QVERIFY(m.dm->Blob_To_File(out, b, "IMAGE"));
        QFile f(out);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), bytes);
    }

    // ------------------------------------------------------------ ad-hoc SQL

    void sqlHelpers()
    {
        // SQLAusfuehren reports success as a bool and leaves qryGeneric's SQL empty after both
        // success and failure; a failure shows one dialog carrying the engine's reason. SQLSelect
        // leaves its rows open in qryGeneric and lets a DbError through. SQLSelect_Param returns a
        // field of the first row as text, formats dates as dd.MM.yyyy, and returns an empty string
        // when no row matches.
        Module m(seedReferences);
        QVERIFY(m.dm->SQLAusfuehren("update books set KEYWORDS = 'x' where ID = 2"));
        QCOMPARE(m.scalar("select KEYWORDS from books where ID = 2").toString(), QStringLiteral("x"));
        QVERIFY(m.dm->qryGeneric->sql().isEmpty());
        QVERIFY(m.env.dialogs().messages().isEmpty());
        QVERIFY(!m.dm->SQLAusfuehren("update nosuchtable set x = 1"));
        QVERIFY(m.dm->qryGeneric->sql().isEmpty());
        // The failure is not swallowed: the engine's reason is shown.
        QCOMPARE(m.env.dialogs().messages().size(), 1);
        // The engine reports the table name in upper case, hence NOSUCHTABLE.
        QVERIFY2(m.env.dialogs().messages().first().contains(QStringLiteral("NOSUCHTABLE")),
                 qPrintable(m.env.dialogs().messages().first()));

        m.dm->SQLSelect("select ID, TITLE from books order by ID");
        QCOMPARE(m.dm->qryGeneric->recordCount(), 2);
        QVERIFY_THROWS_EXCEPTION(DbError, m.dm->SQLSelect("select * from nosuchtable"));

        // The descending order makes book 2 the first row.
        QCOMPARE(m.dm->SQLSelect_Param("select TITLE from books order by ID desc", "TITLE"),
                 QStringLiteral("Auf dem Regal"));
        QCOMPARE(m.dm->SQLSelect_Param("select DATE_OUT from books where ID = 1", "DATE_OUT"),
                 m.scalar("select current_date from rdb$database").toDate().toString("dd.MM.yyyy"));
        QCOMPARE(m.dm->SQLSelect_Param("select TITLE from books where ID = 99", "TITLE"), QString());
    }
};

// Runs the tests under a core application without a GUI; the moc include is needed because the
// Q_OBJECT class is defined in this file.
QTEST_GUILESS_MAIN(TestRecordRules)
#include "tst_recordrules.moc"
