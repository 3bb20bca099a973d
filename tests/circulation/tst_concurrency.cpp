// Two workstations on one library: bookings of the same medium at the same
// moment, a booking that waits for another one's lock, and a lending window
// whose medium was booked elsewhere while it was on screen.
#include "circulation/frmLend.h"
#include "circulation/lending.h"
#include "data/dmTamlo.h"
#include "platform/Dataset.h"
#include "platform/DbError.h"
#include "readers/fmrSelectMedium.h"
#include "support/TestDataModule.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

#include <atomic>
#include <barrier>
#include <semaphore>
#include <thread>

namespace {

const QString kChanged = QStringLiteral(
    "Das Medium wurde inzwischen an einem anderen Arbeitsplatz ausgeliehen oder zurückgegeben. Die "
    "Anzeige wurde aktualisiert; bitte prüfen Sie die Buchung.");

// Readers: Anna (1), Can (2), Lea (3). Media 1..3 on the shelf; 4 withdrawn;
// 5 lent to Can; 6 and 7 share their ISBN.
void seedLibrary(Connection& conn)
{
    Transaction c = conn.beginTransaction();
    const char* readers[][3] = {
        {"1", "2000002000013", "Müller"}, {"2", "2000002000020", "Özdemir"}, {"3", "2000002000037", "Weber"}};
    for (const auto& r : readers)
        c.execute(QStringLiteral("insert into readers (ID, BARCODE, LASTNAME, FIRSTNAME, CLASS, ACTIVE) "
                                 "values (:ID, :B, :L, 'Kim', 5, 1)"),
                  {{"ID", QString::fromLatin1(r[0]).toInt()},
                   {"B", QString::fromLatin1(r[1])},
                   {"L", QString::fromUtf8(r[2])}});
    for (int id = 1; id <= 7; ++id)
        c.execute(QStringLiteral("insert into books (ID, BARCODE, INVENTORYNO, TITLE, MEDIATYPE, ISBN) "
                                 "values (:ID, :B, :N, :T, 1, :I)"),
                  {{"ID", id},
                   {"B", QStringLiteral("200000100%1").arg(id, 4, 10, QLatin1Char('0'))},
                   {"N", QStringLiteral("0000%1").arg(id)},
                   {"T", QStringLiteral("Titel %1").arg(id)},
                   {"I", id >= 6 ? QVariant(QStringLiteral("978-3-7891-4290-1")) : QVariant()}});
    c.execute("update books set DELISTED = '2024-03-01' where ID = 4");
    c.execute("update books set READERID = 2, DATE_OUT = current_date - 3, DATE_BACK = current_date + 11 "
              "where ID = 5");
    c.execute("insert into protocol (ID, BOOKID, READERID, DATE_OUT, DATE_BACK_EXPECTED, STATUS) values "
              "(1, 5, 2, current_date - 3, current_date + 11, 1)");
    c.commit();
    for (const char* gen : {"READERS_GEN", "BOOKS_GEN", "PROTOCOL_GEN"})
        conn.setGenerator(gen, 100);
}

// Scripted dialogs that let the other workstation act while a question is
// on screen: the hook runs when a text containing its trigger is shown.
class HookedDialogs : public ScriptedDialogs
{
public:
    QString trigger;
    std::function<void()> hook;

    Button message(const QString& text, Icon icon, Buttons buttons, const QString& caption) override
    {
        if (hook && !trigger.isEmpty() && text.contains(trigger)) std::exchange(hook, nullptr)();
        return ScriptedDialogs::message(text, icon, buttons, caption);
    }
};

// The other workstation: its own connection to the same database.
struct OtherDesk
{
    Connection conn;
    explicit OtherDesk(const ConnectParams& p) { conn.open(p); }
    QVariantMap call(const char* ioType, int bookId, int readerId)
    {
        return conn.callProcedure(QStringLiteral("P_PROTOCOL"), {{"P_IOTYPE", QString::fromLatin1(ioType)},
                                                                 {"P_READERID", readerId},
                                                                 {"P_BOOKID", bookId},
                                                                 {"P_USERID", 0},
                                                                 {"P_MANDANT", 1}});
    }
};

struct Desk
{
    TestDataModule m{seedLibrary};
    HookedDialogs* dialogs = nullptr;
    std::unique_ptr<TfrmLend> w;

    Desk()
    {
        auto d = std::make_unique<HookedDialogs>();
        dialogs = d.get();
        Dialogs::setInstance(std::move(d));
        w = std::make_unique<TfrmLend>(*m.dm);
        w->show();
    }
    template <class T> T* child(const char* name) const
    {
        T* c = w->findChild<T*>(QLatin1String(name));
        if (!c) qFatal("no child %s", name);
        return c;
    }
    static void scan(QLineEdit* field, const QString& code)
    {
        field->setText(code);
        QTest::keyClick(field, Qt::Key_Return);
    }
    void scanReader(const QString& code) { scan(child<QLineEdit>("edSearchReader"), code); }
    void scanMedium(const QString& code) { scan(child<QLineEdit>("edSearchBook"), code); }
    ConnectParams params() const
    {
        ConnectParams p;
        p.database = m.db.path();
        p.lockTimeout = 10;
        return p;
    }
    int holder(int bookId)
    {
        return m.scalar("select coalesce(READERID, 0) from books where ID = :ID", {{"ID", bookId}}).toInt();
    }
    int openLoans(int bookId, int readerId)
    {
        return m
            .scalar("select count(*) from protocol where BOOKID = :B and READERID = :R and DATE_BACK is null",
                    {{"B", bookId}, {"R", readerId}})
            .toInt();
    }
    int allOpenLoans(int bookId)
    {
        return m
            .scalar("select count(*) from protocol where BOOKID = :B and DATE_BACK is null", {{"B", bookId}})
            .toInt();
    }
};

// Per medium: its open loans and whether books.READERID names the one open loan's reader.
QStringList unsoundMedia(Connection& conn)
{
    const ResultSet rs = conn.select(QStringLiteral(
        "select b.ID, coalesce(b.READERID, 0), "
        "(select count(*) from protocol p where p.BOOKID = b.ID and p.DATE_BACK is null), "
        "(select max(p.READERID) from protocol p where p.BOOKID = b.ID and p.DATE_BACK is null) "
        "from books b order by b.ID"));
    QStringList out;
    for (const Row& r : rs.rows) {
        const int open = r.value(2).toInt();
        if (open > 1 || (open == 1 && r.value(1).toInt() != r.value(3).toInt()) ||
            (open == 0 && r.value(1).toInt() != 0))
            out << QStringLiteral("medium %1: reader %2, %3 open loans")
                       .arg(r.value(0).toInt())
                       .arg(r.value(1).toInt())
                       .arg(open);
    }
    return out;
}

} // namespace

class TestConcurrency : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init() { QLoggingCategory::setFilterRules(QStringLiteral("tamlo.*=false")); }

    void raceOverManyMedia();
    void slowFirstBooking();
    void outdatedWindow_data();
    void outdatedWindow();
    void lockWaitOnce();
    void lockWaitInTheWindow();
    void directLendingAfterRefusedLoan();
    void searchWithoutResultClearsTheMedium_data();
    void searchWithoutResultClearsTheMedium();
};

// Two workstations lend the same media, each showing them on the shelf, at
// the same moment: per medium one loan, the other one refused.
void TestConcurrency::raceOverManyMedia()
{
    if (!TestServer::available()) QSKIP("no Firebird test server (TAMLO_TEST_FB_PORT)");
    TestEnvironment env;
    const ConnectParams p = TestServer::freshDatabase(QStringLiteral("tst_concurrency_race"));
    const int media = 150;
    {
        Connection setup;
        setup.open(p);
        Transaction tx = setup.beginTransaction();
        tx.execute("insert into readers (ID, LASTNAME, FIRSTNAME, ACTIVE) values (1, 'Müller', 'Anna', 1)");
        tx.execute("insert into readers (ID, LASTNAME, FIRSTNAME, ACTIVE) values (2, 'Özdemir', 'Can', 1)");
        for (int id = 1; id <= media; ++id)
            tx.execute("insert into books (ID, TITLE, MEDIATYPE) values (:ID, 'Testbuch', 1)", {{"ID", id}});
        tx.commit();
    }

    std::barrier<> sync(2);
    std::atomic<int> booked{0}, refused{0}, locked{0}, failed{0};
    auto desk = [&](int readerId) {
        Connection conn;
        conn.open(p);
        for (int id = 1; id <= media; ++id) {
            sync.arrive_and_wait();
            try {
                const Lending::Booking b = Lending::book(conn, QStringLiteral("O"), readerId, id, 0, 1, 0);
                if (b.outdated)
                    ++refused;
                else if (b.status >= 0)
                    ++booked;
                else
                    ++failed;
            } catch (const DbError& e) {
                ++(e.isLockConflict() ? locked : failed);
            }
        }
        conn.close();
    };
    std::thread a(desk, 1), b(desk, 2);
    a.join();
    b.join();

    Connection check;
    check.open(p);
    QCOMPARE(unsoundMedia(check), QStringList());
    QCOMPARE(failed.load(), 0);
    QCOMPARE(booked.load() + refused.load() + locked.load(), 2 * media);
    // Each medium is lent once: the later booking saw the first one.
    QCOMPARE(booked.load(), media);
    QCOMPARE(check.scalar("select count(*) from books where READERID is not null").toInt(), media);
}

// The other workstation's booking is slow to commit: this one waits for its
// lock, then sees it and books nothing.
void TestConcurrency::slowFirstBooking()
{
    Desk d;
    d.m.conn().setLockTimeout(10);
    std::binary_semaphore booked(0);
    std::thread other([&] {
        OtherDesk desk(d.params());
        Transaction tx = desk.conn.beginTransaction();
        tx.callProcedure(
            QStringLiteral("P_PROTOCOL"),
            {{"P_IOTYPE", QStringLiteral("O")}, {"P_READERID", 2}, {"P_BOOKID", 1}, {"P_USERID", 0}});
        booked.release();
        std::this_thread::sleep_for(std::chrono::seconds(3));
        tx.commit();
    });
    booked.acquire();
    d.scanReader(QStringLiteral("2000002000013"));
    d.scanMedium(QStringLiteral("2000001000001"));
    other.join();

    QCOMPARE(d.dialogs->messages(), QStringList{kChanged});
    QCOMPARE(d.holder(1), 2);
    QCOMPARE(d.openLoans(1, 2), 1);
    QCOMPARE(d.allOpenLoans(1), 1);
    QCOMPARE(d.w->BookCount, 0);
    QCOMPARE(QApplication::overrideCursor(), nullptr);
}

// The window showed the medium in one state; another workstation changed it
// before the librarian's answer or click: nothing is booked, nothing of the
// other's booking is undone.
void TestConcurrency::outdatedWindow_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("bookId");
    QTest::addColumn<int>("expectHolder");
    // 0: question "ausgelistet" open while the other lends the medium (to Can)
    QTest::newRow("withdrawn question, lent elsewhere") << 0 << 4 << 2;
    // 1: question "noch ausgeliehen an Can" open while the other returns it and lends it to Lea
    QTest::newRow("still-lent question, returned and lent elsewhere") << 1 << 5 << 3;
    // 2: shown on the shelf after its return here, lent elsewhere, then "Rückgabe buchen"
    QTest::newRow("return of a medium shown on the shelf") << 2 << 5 << 3;
}

void TestConcurrency::outdatedWindow()
{
    QFETCH(int, kind);
    QFETCH(int, bookId);
    QFETCH(int, expectHolder);
    Desk d;
    OtherDesk other(d.params());
    const QString code = QStringLiteral("200000100%1").arg(bookId, 4, 10, QLatin1Char('0'));
    if (kind == 0) {
        d.dialogs->trigger = QStringLiteral("ausgelistet");
        d.dialogs->hook = [&] { other.call("O", bookId, 2); };
        d.dialogs->queueAnswer(Dialogs::Button::Yes);
        d.scanReader(QStringLiteral("2000002000013"));
        d.scanMedium(code);
    } else if (kind == 1) {
        d.dialogs->trigger = QStringLiteral("noch ausgeliehen");
        d.dialogs->hook = [&] {
            other.call("I", bookId, 0);
            other.call("O", bookId, 3);
        };
        d.dialogs->queueAnswer(Dialogs::Button::Yes);
        d.scanReader(QStringLiteral("2000002000013"));
        d.scanMedium(code);
    } else {
        d.w->setMode(1);
        d.scanMedium(code);
        QCOMPARE(d.holder(bookId), 0);
        other.call("O", bookId, 3);
        d.dialogs->clear();
        auto* field = d.child<QLineEdit>("edSearchBook");
        field->setText(code);
        QTest::mouseClick(d.child<QPushButton>("btnBack"), Qt::LeftButton);
    }
    QVERIFY(d.dialogs->allAnswersUsed());
    QCOMPARE(d.dialogs->messages().last(), kChanged);
    QCOMPARE(d.holder(bookId), expectHolder);
    QCOMPARE(d.openLoans(bookId, expectHolder), 1);
    QCOMPARE(d.allOpenLoans(bookId), 1);
    QCOMPARE(d.openLoans(bookId, 1), 0);
    QCOMPARE(unsoundMedia(d.m.conn()), QStringList());
}

// A medium locked by another workstation: the booking waits the lock
// time-out once, then gives up with the lock message and books nothing.
void TestConcurrency::lockWaitOnce()
{
    TestEnvironment env;
    TestDatabase db;
    seedLibrary(db.conn());
    const int timeoutMs = db.params().lockTimeout * 1000;
    OtherDesk other(db.params());
    Transaction holder = other.conn.beginTransaction();
    holder.callProcedure(
        QStringLiteral("P_PROTOCOL"),
        {{"P_IOTYPE", QStringLiteral("O")}, {"P_READERID", 2}, {"P_BOOKID", 1}, {"P_USERID", 0}});
    QElapsedTimer t;
    t.start();
    try {
        Lending::book(db.conn(), QStringLiteral("O"), 1, 1, 0, 1, 0);
        QFAIL("the booking of a locked medium went through");
    } catch (const DbError& e) {
        QVERIFY2(e.isLockConflict(), qPrintable(e.message()));
    }
    const qint64 waited = t.elapsed();
    // The engine counts the time-out in whole seconds.
    QVERIFY2(waited >= timeoutMs - 1100, qPrintable(QString::number(waited)));
    QVERIFY2(waited < timeoutMs + 1500, qPrintable(QString::number(waited)));
    holder.rollback();
    QCOMPARE(db.conn().scalar("select count(*) from protocol where BOOKID = 1").toInt(), 0);
}

// The same through the window: one wait, the lock message, the desk usable afterwards.
void TestConcurrency::lockWaitInTheWindow()
{
    Desk d;
    const int timeoutMs = 2000;
    d.m.conn().setLockTimeout(timeoutMs / 1000);
    OtherDesk other(d.params());
    Transaction holder = other.conn.beginTransaction();
    holder.callProcedure(
        QStringLiteral("P_PROTOCOL"),
        {{"P_IOTYPE", QStringLiteral("O")}, {"P_READERID", 2}, {"P_BOOKID", 1}, {"P_USERID", 0}});
    d.scanReader(QStringLiteral("2000002000013"));
    QElapsedTimer t;
    t.start();
    d.scanMedium(QStringLiteral("2000001000001"));
    const qint64 waited = t.elapsed();
    holder.rollback();
    QVERIFY2(waited < timeoutMs + 1500, qPrintable(QString::number(waited)));
    QCOMPARE(d.dialogs->messages().size(), 1);
    QVERIFY(d.dialogs->messages().first().contains(QStringLiteral("anderen Arbeitsplatz")));
    QCOMPARE(d.holder(1), 0);
    QCOMPARE(d.allOpenLoans(1), 0);
    QCOMPARE(QApplication::overrideCursor(), nullptr);
    // The status line is on screen (it said "Die Buchung läuft …" meanwhile), empty again.
    QVERIFY(d.child<QLabel>("lblStatus")->isVisible());
    QCOMPARE(d.child<QLabel>("lblStatus")->text(), QString());
    // Once the other one is done, the same scan lends.
    d.dialogs->clear();
    d.scanMedium(QStringLiteral("2000001000001"));
    QCOMPARE(d.dialogs->messages(), QStringList());
    QCOMPARE(d.holder(1), 1);
}

// "Ja" to "noch ausgeliehen": the return is booked, a later check refuses the
// loan. The window must not report a loan, lendDirect must not either.
void TestConcurrency::directLendingAfterRefusedLoan()
{
    Desk d;
    d.m.conn().execute("update books set DELISTED = '2024-03-01' where ID = 5");
    d.w->hide();
    d.dialogs->queueAnswer(Dialogs::Button::Yes); // noch ausgeliehen: return first
    d.dialogs->queueAnswer(Dialogs::Button::No);  // ausgelistet: do not lend
    d.dialogs->queueModal([&d](QWidget* w) {
        if (w != d.w.get()) return 0;
        d.w->show();
        d.scanReader(QStringLiteral("2000002000013"));
        return 1;
    });
    QVERIFY(!d.w->lendDirect(5));
    QVERIFY(d.dialogs->allAnswersUsed());
    const QStringList shown = d.dialogs->messages();
    QVERIFY2(!shown.contains(QStringLiteral("Die Ausleihe wurde gebucht.")), qPrintable(shown.join('|')));
    QCOMPARE(shown.last(), QStringLiteral("Die Rückgabe wurde gebucht."));
    QCOMPARE(d.holder(5), 0);
    QCOMPARE(d.allOpenLoans(5), 0);
}

// A search that finds no single medium leaves nothing of the medium before
// on screen, and a click on "Ausgabe buchen" books nothing.
void TestConcurrency::searchWithoutResultClearsTheMedium_data()
{
    QTest::addColumn<QString>("code");
    QTest::addColumn<bool>("severalFound");
    QTest::newRow("unknown code") << QStringLiteral("2000001999999") << false;
    QTest::newRow("several found, selection cancelled") << QStringLiteral("978-3-7891-4290-1") << true;
}

void TestConcurrency::searchWithoutResultClearsTheMedium()
{
    QFETCH(QString, code);
    QFETCH(bool, severalFound);
    Desk d;
    d.scanReader(QStringLiteral("2000002000013"));
    // The withdrawn medium is shown, its loan declined.
    d.dialogs->queueAnswer(Dialogs::Button::No);
    d.scanMedium(QStringLiteral("2000001000004"));
    QCOMPARE(d.child<QLabel>("lblTitle")->text(), QStringLiteral("Titel 4"));
    if (severalFound)
        d.dialogs->queueModal([](QWidget* w) {
            if (auto* select = qobject_cast<TfmrSelectMedium*>(w)) select->btnCancelClick();
            return 0;
        });
    d.scanMedium(code);
    QVERIFY(d.dialogs->allAnswersUsed());
    for (const char* name : {"lblTitle", "lblInventoryNo", "lblBarcode"})
        QCOMPARE(d.child<QLabel>(name)->text(), QString());
    QVERIFY(!d.child<QPushButton>("btnOut")->isEnabled());

    // One more click, with something typed, lends nothing.
    d.dialogs->clear();
    auto* field = d.child<QLineEdit>("edSearchBook");
    field->setText(QStringLiteral("x"));
    QTest::mouseClick(d.child<QPushButton>("btnOut"), Qt::LeftButton);
    QCOMPARE(d.dialogs->unexpected(), QStringList());
    QCOMPARE(d.m.scalar("select count(*) from books where READERID = 1").toInt(), 0);
    QCOMPARE(d.m.scalar("select count(*) from protocol where READERID = 1").toInt(), 0);
}

QTEST_MAIN(TestConcurrency)
#include "tst_concurrency.moc"
