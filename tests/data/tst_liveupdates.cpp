// What one workstation commits to media, readers and loans reaches another
// without polling: the event listener on the embedded engine (two
// attachments of one process) and over TCP to the test server, and the
// shared lists of a second data module that follow it.
#include "data/dmTamlo.h"
#include "data/liveupdates.h"
#include "platform/Connection.h"
#include "platform/Dataset.h"
#include "platform/DbError.h"
#include "platform/DbEvents.h"
#include "support/TestDataModule.h"

#include <QSignalSpy>
#include <QtTest>

namespace {

// What a listener heard, by event name.
struct Heard
{
    QHash<QString, int> counts;
    explicit Heard(DbEvents& events)
    {
        QObject::connect(&events, &DbEvents::posted,
                         [this](const QString& name, int count) { counts[name] += count; });
    }
};

const QStringList kNames{"TAMLO_BOOKS", "TAMLO_READERS", "TAMLO_PROTOCOL"};

// The other workstation changes one row of each table kind the list names.
void changeOnOtherDesk(Connection& other, const QString& table)
{
    if (table == "books")
        other.execute("insert into books (TITLE, BARCODE) values ('Neu am Platz 2', '2000001099990')");
    else if (table == "readers")
        other.execute("insert into readers (LASTNAME, FIRSTNAME, ACTIVE) values ('Öztürk', 'Elif', 1)");
    else
        other.execute(
            "insert into protocol (BOOKID, READERID, DATE_OUT, STATUS) values (1, 1, current_date, 1)");
}

// Both connections' parameters, for the engine at hand.
struct Site
{
    std::unique_ptr<TestEnvironment> env;
    std::unique_ptr<TestDatabase> db;
    ConnectParams params;
};

Site site(bool server)
{
    Site s;
    s.env = std::make_unique<TestEnvironment>();
    if (server) {
        s.params = TestServer::freshDatabase(QStringLiteral("live_events"));
    } else {
        s.db = std::make_unique<TestDatabase>();
        s.params = s.db->params();
        s.db->conn().close();
    }
    return s;
}

} // namespace

class TestLiveUpdates : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init() { QLoggingCategory::setFilterRules(QStringLiteral("tamlo.*=false")); }

    void eventBlockLayout()
    {
        const QByteArray block = DbEvents::eventBlock({"AB", "C"}, {1, 0x01020304});
        QCOMPARE(block, QByteArray("\x01\x02"
                                   "AB\x01\x00\x00\x00\x01"
                                   "C\x04\x03\x02\x01",
                                   14));
        QCOMPARE(DbEvents::countsOf(block, 2), (QList<quint32>{1, 0x01020304}));
        // a short block reads as nothing posted
        QCOMPARE(DbEvents::countsOf(block.left(5), 2), (QList<quint32>{0, 0}));
    }

    void commitReachesTheOtherConnection_data()
    {
        QTest::addColumn<bool>("server");
        QTest::addColumn<QString>("table");
        for (const bool server : {false, true})
            for (const QString table : {"books", "readers", "protocol"})
                QTest::addRow("%s %s", server ? "server" : "embedded", qPrintable(table)) << server << table;
    }
    void commitReachesTheOtherConnection()
    {
        QFETCH(bool, server);
        QFETCH(QString, table);
        if (server && !TestServer::available()) QSKIP("no test server (scripts/test starts one)");
        const Site s = site(server);
        Connection here, other;
        here.open(s.params);
        other.open(s.params);
        other.execute("insert into books (ID, TITLE) values (1, 'Krabat')");
        other.execute("insert into readers (ID, LASTNAME, ACTIVE) values (1, 'Preußler', 1)");
        for (const char* gen : {"READERS_GEN", "BOOKS_GEN"})
            other.setGenerator(gen, 100);
        DbEvents events(here, kNames);
        QVERIFY(events.isListening());
        Heard heard(events);
        // what was posted before listening began may come once; start clean
        QTest::qWait(200);
        heard.counts.clear();

        // not before the commit
        Transaction t = other.beginTransaction();
        t.execute(table == "books"     ? "insert into books (TITLE) values ('Momo')"
                  : table == "readers" ? "insert into readers (LASTNAME, ACTIVE) values ('Ende', 1)"
                                       : "insert into protocol (BOOKID, READERID, STATUS) values (1, 1, 1)");
        QTest::qWait(300);
        QVERIFY(heard.counts.isEmpty());
        t.commit();

        const QString name = "TAMLO_" + table.toUpper();
        QTRY_VERIFY_WITH_TIMEOUT(heard.counts.value(name) > 0, 1000);
        QTest::qWait(100);
        QCOMPARE(heard.counts.keys(), QStringList{name});

        // and again: the listener queued itself anew
        heard.counts.clear();
        changeOnOtherDesk(other, table);
        QTRY_VERIFY_WITH_TIMEOUT(heard.counts.value(name) > 0, 1000);
        // a rolled back change announces nothing
        heard.counts.clear();
        Transaction r = other.beginTransaction();
        r.execute("update " + table + " set ID = ID");
        r.rollback();
        QTest::qWait(300);
        QVERIFY(heard.counts.isEmpty());
    }

    void listenerFollowsReconnection()
    {
        const Site s = site(false);
        Connection here, other;
        here.open(s.params);
        other.open(s.params);
        DbEvents events(here, kNames);
        Heard heard(events);
        here.close();
        QVERIFY(!events.isListening());
        here.open(s.params);
        QVERIFY(events.isListening());
        QTest::qWait(100);
        heard.counts.clear();
        changeOnOtherDesk(other, "readers");
        QTRY_COMPARE_WITH_TIMEOUT(heard.counts.value("TAMLO_READERS"), 1, 1000);
    }

    void sharedListsFollowTheOtherDesk()
    {
        TestDataModule t([](Connection& c) {
            c.execute(
                "insert into books (ID, TITLE, BARCODE) values (1, 'Die kleine Hexe', '2000001000017')");
            c.execute("insert into books (ID, TITLE, BARCODE) values (2, 'Momo', '2000001000024')");
            c.setGenerator("BOOKS_GEN", 100);
        });
        Dataset* list = t.dm->qryBooks;
        list->setSQL("select * from books order by ID");
        list->open();
        QVERIFY(list->moveTo(1));
        LiveUpdates* live = LiveUpdates::of(*t.dm);
        QVERIFY(live && live->isListening());
        QSignalSpy changed(live, &LiveUpdates::booksChanged);

        Connection other;
        other.open(t.db.params());
        changeOnOtherDesk(other, "books");
        QTRY_COMPARE_WITH_TIMEOUT(list->recordCount(), 3, 1000);
        QVERIFY(changed.count() >= 1);
        // the row the librarian stood on stays current
        QCOMPARE(list->value("TITLE").toString(), "Momo");

        // A row being edited keeps what is typed; the list follows after the save.
        list->edit();
        list->setValue("TITLE", "Momo (getippt)");
        other.execute("update books set TITLE = 'Die kleine Hexe (neu)' where ID = 1");
        QTest::qWait(LiveUpdates::kDelayMs + 300);
        QCOMPARE(list->value("TITLE").toString(), "Momo (getippt)");
        QVERIFY(list->isEditing());
        QVERIFY(list->post());
        QTRY_COMPARE_WITH_TIMEOUT(list->valueAt(0, list->fieldIndex("TITLE")).toString(),
                                  QString("Die kleine Hexe (neu)"), 1000);
        QCOMPARE(list->value("TITLE").toString(), "Momo (getippt)");
    }

    // The record the librarian chose stays current when a change elsewhere
    // re-reads the list: a new medium outside the list's filter (the
    // lookup and the labels that follow work on it), and one another
    // workstation deleted meanwhile, whose changes are then refused with a
    // message instead of vanishing.
    void chosenRecordStaysThroughChangesElsewhere()
    {
        TestDataModule t([](Connection& c) {
            c.execute("insert into books (ID, TITLE, BARCODE) values (1, 'Momo', '2000001000017')");
            c.execute("insert into books (ID, TITLE, BARCODE) values (2, 'Mio, mein Mio', '2000001000024')");
            c.execute("insert into books (ID, TITLE, BARCODE) values (3, 'Michel', '2000001000031')");
            c.setGenerator("BOOKS_GEN", 100);
        });
        Dataset* list = t.dm->qryBooks;
        list->setSQL("select * from books where TITLE starting with 'M' order by ID");
        list->open();
        LiveUpdates* live = LiveUpdates::of(*t.dm);
        QVERIFY(live && live->isListening());
        QSignalSpy changed(live, &LiveUpdates::booksChanged);

        // a new medium that the filter does not show, saved here
        list->append();
        list->setValue("TITLE", "Zauberer Schmitz");
        list->setValue("BARCODE", "2000001000048");
        QVERIFY(list->post());
        const qint64 newId = list->value("ID").toLongLong();
        QTRY_VERIFY_WITH_TIMEOUT(changed.count() >= 1, 2000);
        QCOMPARE(list->value("ID").toLongLong(), newId);
        QCOMPARE(list->value("TITLE").toString(), "Zauberer Schmitz");

        // another workstation deletes the medium that is current here
        QVERIFY(list->moveTo(1));
        QCOMPARE(list->value("ID").toInt(), 2);
        Connection other;
        other.open(t.db.params());
        changed.clear();
        other.execute("delete from books where ID = 2");
        QTRY_VERIFY_WITH_TIMEOUT(changed.count() >= 1, 2000);
        QCOMPARE(list->value("ID").toInt(), 2);
        list->edit();
        list->setValue("TITLE", "Mio, mein Mio (neu)");
        try {
            list->post();
            QFAIL("a change to a deleted medium was reported as saved");
        } catch (const DbError& e) {
            QVERIFY(QString::fromUtf8(e.what()).contains("anderen Arbeitsplatz gelöscht"));
        }
        QVERIFY(list->isEditing());
        QCOMPARE(other.scalar("select count(*) from books where ID = 2").toInt(), 0);
        list->cancel();

        // a refresh by hand shows the list as it is
        list->refresh();
        QList<int> ids;
        for (int r = 0; r < list->recordCount(); ++r)
            ids << list->valueAt(r, list->fieldIndex("ID")).toInt();
        QCOMPARE(ids, QList<int>({1, 3}));
    }
};

QTEST_GUILESS_MAIN(TestLiveUpdates)
#include "tst_liveupdates.moc"
