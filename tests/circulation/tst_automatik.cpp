// The lending window in Automatik, driven as a scanner at a busy desk drives
// it: every code typed fast into the one field and ended with Enter (or Tab),
// no mouse. Each scan must do the right booking with all the checks of the
// other two modes and say in one line what it did.
#include "circulation/automatik.h"
#include "circulation/frmLend.h"
#include "circulation/lending.h"
#include "data/dmTamlo.h"
#include "platform/Dataset.h"
#include "platform/Sound.h"
#include "readers/fmrSelectMedium.h"
#include "support/SeedRows.h"
#include "support/TestDataModule.h"
#include "support/WidgetLookup.h"

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QtTest>

Q_DECLARE_METATYPE(Qt::Key)

namespace {

const QString kAnna = QStringLiteral("2000002000013");
const QString kCan = QStringLiteral("2000002000020");
const QString kJonasLeft = QStringLiteral("2000002000037");
const QString kLukas = QStringLiteral("2000002000044");
const QString kHexe = QStringLiteral("2000001000017");     // 1, on the shelf
const QString kMomo = QStringLiteral("2000001000024");     // 2, lent to Anna
const QString kEmil = QStringLiteral("2000001000031");     // 3, lent to Can, 3 days overdue
const QString kJimKnopf = QStringLiteral("2000001000048"); // 4, on the shelf, withdrawn
const QString kAnton = QStringLiteral("2000001000055");    // 5, on the shelf

// Readers: Anna Müller 5a (1), Can Özdemir 7b (2), Jonas Weber who left (3),
// Lukas Schmidt 6c, who may hold 3 and holds 3 (4).
void seedDesk(Connection& conn)
{
    Transaction c = conn.beginTransaction();
    const QVariant none;
    SeedRows{"readers",
             {"ID", "BARCODE", "LASTNAME", "FIRSTNAME", "CLASS", "CLASS_SUFFIX", "ACTIVE", "B_MAXTITLES",
              "MAXTITLES"},
             {
                 {1, kAnna, "Müller", "Anna", 5, "a", 1, 0, none},
                 {2, kCan, "Özdemir", "Can", 7, "b", 1, 0, none},
                 {3, kJonasLeft, "Weber", "Jonas", 11, "a", 0, 0, none},
                 {4, kLukas, "Schmidt", "Lukas", 6, "c", 1, 1, 3},
             }}
        .insertInto(c);
    SeedRows{"books",
             {"ID", "BARCODE", "ISBN", "INVENTORYNO", "TITLE", "MEDIATYPE"},
             {
                 {1, kHexe, none, "00001", "Die kleine Hexe", 1},
                 {2, kMomo, none, "00002", "Momo", 1},
                 {3, kEmil, none, "00003", "Emil und die Detektive", 1},
                 {4, kJimKnopf, none, "00004", "Jim Knopf", 1},
                 {5, kAnton, none, "00005", "Pünktchen und Anton", 1},
                 {6, "2000001000062", "978-3-7891-4290-1", "00006", "Ronja Räubertochter", 1},
                 {7, "2000001000079", "978-3-7891-4290-1", "00007", "Ronja Räubertochter", 1},
                 {8, "2000001000086", none, "00008", "Krabat", 1},
                 {9, "2000001000093", none, "00009", "Die Brüder Löwenherz", 1},
                 {10, "2000001000109", none, "00010", "Das Sams", 1},
             }}
        .insertInto(c);
    c.execute("update books set READERID = 1, DATE_OUT = current_date - 5, DATE_BACK = current_date + 9 "
              "where ID = 2");
    c.execute("update books set READERID = 2, DATE_OUT = current_date - 20, DATE_BACK = current_date - 3 "
              "where ID = 3");
    c.execute("update books set READERID = 4 where ID in (8, 9, 10)");
    c.execute("insert into protocol (ID, BOOKID, READERID, DATE_OUT, DATE_BACK_EXPECTED, STATUS) values "
              "(1, 2, 1, current_date - 5, current_date + 9, 1)");
    c.execute("insert into protocol (ID, BOOKID, READERID, DATE_OUT, DATE_BACK_EXPECTED, STATUS) values "
              "(2, 3, 2, current_date - 20, current_date - 3, 1)");
    c.execute("update books set DELISTED = '2024-03-01' where ID = 4");
    c.execute("update settings set SHOW_NEARMAXCOUNT = 0, RES_MAILHANDLING = 0, RES_TIME = 7");
    c.commit();
    for (const char* gen : {"READERS_GEN", "BOOKS_GEN", "PROTOCOL_GEN"})
        conn.setGenerator(gen, 100);
}

const QList<Sound::Tone> kWarning{{400, 150}, {1000, 150}, {2000, 150}};

struct Fixture
{
    TestDataModule m{seedDesk};
    std::unique_ptr<TfrmLend> w;

    Fixture()
    {
        w = std::make_unique<TfrmLend>(*m.dm);
        w->show();
        w->activateWindow();
        if (!QTest::qWaitForWindowActive(w.get())) qFatal("the lending window did not become active");
        w->setMode(TfrmLend::AutomatikMode);
        Sound::clearRecorded();
        m.dialogs().clear();
    }
    QLineEdit* field() const { return ::child<QLineEdit>(w.get(), QStringLiteral("edSearchBook")); }
    QString line() const { return ::child<QLabel>(w.get(), QStringLiteral("lblAutomatik"))->text(); }
    // What a scanner does, fast: the code, then Enter (or Tab), into whatever
    // has the focus - the desk must have put it into its field.
    void scan(const QString& code, Qt::Key end = Qt::Key_Return)
    {
        QWidget* target = QApplication::focusWidget();
        QVERIFY2(target == field(), qPrintable(target ? target->objectName() : QStringLiteral("nothing")));
        QTest::keyClicks(target, code);
        QTest::keyClick(target, end);
    }
    void fresh()
    {
        Sound::clearRecorded();
        m.dialogs().clear();
    }
    QVariant holder(int bookId)
    {
        return m.scalar("select READERID from books where ID = :ID", {{"ID", bookId}});
    }
    int openLoans(int bookId)
    {
        return m
            .scalar("select count(*) from protocol where BOOKID = :B and DATE_BACK is null", {{"B", bookId}})
            .toInt();
    }
    int protocolRows() { return m.scalar("select count(*) from protocol").toInt(); }
    QString due(int bookId)
    {
        return m
            .scalar("select DATE_BACK_EXPECTED from protocol where BOOKID = :B and DATE_BACK is null",
                    {{"B", bookId}})
            .toDate()
            .toString(QStringLiteral("dd.MM.yyyy"));
    }
};

} // namespace

class TestAutomatik : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init() { QLoggingCategory::setFilterRules(QStringLiteral("tamlo.*=false")); }

    void codesIdentified_data();
    void codesIdentified();

    void readerCard_data();
    void readerCard();
    void freeMediumLent();
    void lentMediumReturned_data();
    void lentMediumReturned();
    void returnWithReservation();
    void nothingBooked_data();
    void nothingBooked();
    void checkRefuses_data();
    void checkRefuses();
    void severalMediaChosen();
    void aClassAtTheDesk();
    void modeRemembered();
    void lineFitsTheWindow();
};

// What a code is, without the window: reader cards first, then the media
// search of the window, then its reader search.
void TestAutomatik::codesIdentified_data()
{
    QTest::addColumn<QString>("code");
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("bookId");
    using K = Automatik::Kind;
    QTest::newRow("reader card") << kCan << int(K::Reader) << 0;
    QTest::newRow("card of a reader who left") << kJonasLeft << int(K::NoReader) << 0;
    QTest::newRow("unknown card") << QStringLiteral("2000002999999") << int(K::NoReader) << 0;
    QTest::newRow("medium barcode, scanner blank") << kEmil + QLatin1Char(' ') << int(K::Medium) << 3;
    QTest::newRow("inventory number") << QStringLiteral("00005") << int(K::Medium) << 5;
    QTest::newRow("title part") << QStringLiteral("krabat") << int(K::Medium) << 8;
    QTest::newRow("ISBN of two copies") << QStringLiteral("978-3-7891-4290-1") << int(K::SeveralMedia) << 0;
    QTest::newRow("reader's name") << QStringLiteral("özdemir") << int(K::Reader) << 0;
    QTest::newRow("unknown barcode") << QStringLiteral("2000001999999") << int(K::Unknown) << 0;
    QTest::newRow("apostrophe") << QStringLiteral("O'Neill") << int(K::Unknown) << 0;
}

void TestAutomatik::codesIdentified()
{
    QFETCH(QString, code);
    QFETCH(int, kind);
    QFETCH(int, bookId);
    TestDataModule m{seedDesk};
    const Automatik::Code c = Automatik::identify(m.conn(), code);
    QCOMPARE(int(c.kind), kind);
    if (bookId > 0) QCOMPARE(c.bookId, bookId);
    QCOMPARE(c.text, code.trimmed());
}

void TestAutomatik::readerCard_data()
{
    QTest::addColumn<Qt::Key>("end");
    QTest::newRow("Enter") << Qt::Key_Return;
    QTest::newRow("Tab") << Qt::Key_Tab;
}

void TestAutomatik::readerCard()
{
    QFETCH(Qt::Key, end);
    Fixture f;
    QCOMPARE(f.w->windowTitle(), QStringLiteral("Automatik"));
    f.scan(kAnna, end);
    QCOMPARE(f.w->fReaderID, 1);
    QCOMPARE(f.line(), QStringLiteral("Leser: Müller, Anna"));
    QCOMPARE(f.w->BookCount, 1);
    QCOMPARE(f.m.messages(), QStringList());
    QCOMPARE(f.protocolRows(), 2);
    QCOMPARE(QApplication::focusWidget(), f.field());
    QVERIFY(f.field()->text().isEmpty());
    // The next card takes over the desk.
    f.scan(kCan, end);
    QCOMPARE(f.w->fReaderID, 2);
    QCOMPARE(f.line(), QStringLiteral("Leser: Özdemir, Can"));
    QVERIFY(Sound::recorded().isEmpty());
}

void TestAutomatik::freeMediumLent()
{
    Fixture f;
    f.scan(kAnna);
    f.fresh();
    f.scan(kHexe);
    QCOMPARE(f.holder(1).toInt(), 1);
    QCOMPARE(f.openLoans(1), 1);
    QCOMPARE(f.line(), QStringLiteral("Ausgeliehen an Müller, Anna: Die kleine Hexe bis %1").arg(f.due(1)));
    QCOMPARE(Sound::recorded(), Sound::loanTones());
    // A librarian who does not look at the screen hears which it was.
    QVERIFY(Sound::loanTones() != Sound::returnTones());
    QVERIFY(!Sound::loanTones().isEmpty() && Sound::loanTones() != kWarning);
    QCOMPARE(f.w->BookCount, 2);
    QCOMPARE(f.m.messages(), QStringList());
    QCOMPARE(QApplication::focusWidget(), f.field());
}

// A lent medium comes back whoever holds it and whoever stands at the desk;
// it is never lent on to the reader standing there.
void TestAutomatik::lentMediumReturned_data()
{
    QTest::addColumn<QString>("current"); // empty: no reader scanned
    QTest::addColumn<QString>("code");
    QTest::addColumn<int>("bookId");
    QTest::addColumn<QString>("line");
    QTest::addColumn<int>("bookCountAfter");
    QTest::newRow("lent to this reader")
        << kAnna << kMomo << 2 << QStringLiteral("Zurückgenommen: Momo (von Müller, Anna)") << 0;
    QTest::newRow("lent to another reader")
        << kAnna << kEmil << 3
        << QStringLiteral("Zurückgenommen: Emil und die Detektive (von Özdemir, Can), 3 Tage verspätet, "
                          "Mahngebühr ")
        << 1;
    QTest::newRow("no current reader")
        << QString() << kMomo << 2 << QStringLiteral("Zurückgenommen: Momo (von Müller, Anna)") << 0;
}

void TestAutomatik::lentMediumReturned()
{
    QFETCH(QString, current);
    QFETCH(QString, code);
    QFETCH(int, bookId);
    QFETCH(QString, line);
    QFETCH(int, bookCountAfter);
    Fixture f;
    if (!current.isEmpty()) f.scan(current);
    const int readerBefore = f.w->fReaderID;
    f.fresh();
    f.scan(code);
    QVERIFY(f.holder(bookId).isNull());
    QCOMPARE(f.openLoans(bookId), 0);
    QCOMPARE(f.protocolRows(), 2); // closed, and no new loan
    QVERIFY2(f.line().startsWith(line), qPrintable(f.line()));
    QCOMPARE(Sound::recorded(), Sound::returnTones());
    QCOMPARE(f.m.messages(), QStringList());
    QCOMPARE(f.w->fReaderID, readerBefore);
    QCOMPARE(f.w->BookCount, bookCountAfter);
    QCOMPARE(QApplication::focusWidget(), f.field());
}

void TestAutomatik::returnWithReservation()
{
    Fixture f;
    f.m.conn().execute("update books set RESERVED_READERID = 1, RESERVED_FROM = current_date - 1, "
                       "RESERVED_UNTIL = current_date + 2 where ID = 3");
    f.scan(kEmil);
    QVERIFY(f.holder(3).isNull());
    // The librarian is told to put it aside; the reservation runs on.
    QCOMPARE(f.m.messages().size(), 1);
    QVERIFY2(
        f.m.messages().value(0).startsWith(QStringLiteral("Dieses Medium ist reserviert für Anna Müller")),
        qPrintable(f.m.messages().value(0)));
    QVERIFY(f.m.scalar("select RESERVED_UNTIL from books where ID = 3").toDate() >
            f.m.scalar("select current_date + 2 from rdb$database").toDate());
    QVERIFY(f.line().startsWith(QStringLiteral("Zurückgenommen: Emil und die Detektive")));
    QCOMPARE(QApplication::focusWidget(), f.field());
}

// Scans that book nothing: the line says why, the warning sounds, no box
// waits for a key, and the reader at the desk stays.
void TestAutomatik::nothingBooked_data()
{
    QTest::addColumn<QString>("current");
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("line");
    QTest::newRow("free medium, no reader")
        << QString() << kHexe
        << QStringLiteral("Nicht ausgeliehen: Die kleine Hexe – kein Leser gewählt, bitte zuerst den "
                          "Leserausweis scannen");
    QTest::newRow("unknown barcode") << kAnna << QStringLiteral("2000001999999")
                                     << QStringLiteral("Unbekannter Code: 2000001999999");
    QTest::newRow("unknown text") << kAnna << QStringLiteral("O'Neill")
                                  << QStringLiteral("Unbekannter Code: O'Neill");
    QTest::newRow("card of a reader who left")
        << kAnna << kJonasLeft << QStringLiteral("Kein aktiver Leser mit diesem Ausweis: %1").arg(kJonasLeft);
}

void TestAutomatik::nothingBooked()
{
    QFETCH(QString, current);
    QFETCH(QString, code);
    QFETCH(QString, line);
    Fixture f;
    if (!current.isEmpty()) f.scan(current);
    const int readerBefore = f.w->fReaderID;
    f.fresh();
    f.scan(code);
    QCOMPARE(f.line(), line);
    QCOMPARE(Sound::recorded(), kWarning);
    QCOMPARE(f.m.messages(), QStringList());
    QCOMPARE(f.protocolRows(), 2);
    QVERIFY(f.holder(1).isNull());
    QCOMPARE(f.w->fReaderID, readerBefore);
    QCOMPARE(QApplication::focusWidget(), f.field());
    QVERIFY(f.field()->isEnabled());
}

// The lending checks of "Ausgabe buchen" hold in Automatik: the check's own
// message, nothing booked, and the line says why.
void TestAutomatik::checkRefuses_data()
{
    QTest::addColumn<QString>("reader");
    QTest::addColumn<QString>("setup");
    QTest::addColumn<QString>("code");
    QTest::addColumn<int>("bookId");
    QTest::addColumn<bool>("answerNo");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("line");
    QTest::newRow("maximum reached")
        << kLukas << QString() << kHexe << 1 << false << Lending::kMaxExceeded
        << QStringLiteral("Nicht ausgeliehen: Die kleine Hexe – maximale Anzahl Medien erreicht");
    QTest::newRow("reserved for another")
        << kAnna
        << "update books set RESERVED_READERID = 2, RESERVED_FROM = current_date - 1, RESERVED_UNTIL = "
           "current_date + 6 where ID = 5"
        << kAnton << 5 << false
        << QStringLiteral("Dieses Medium ist noch reserviert für den Leser Can Özdemir")
        << QStringLiteral("Nicht ausgeliehen: Pünktchen und Anton – für einen anderen Leser reserviert");
    QTest::newRow("withdrawn, Nein") << kAnna << QString() << kJimKnopf << 4 << true
                                     << QStringLiteral(
                                            "Dieses Buch ist als ausgelistet zum 01.03.2024 gekennzeichnet.")
                                     << QStringLiteral("Nicht ausgeliehen: Jim Knopf – ausgelistet");
}

void TestAutomatik::checkRefuses()
{
    QFETCH(QString, reader);
    QFETCH(QString, setup);
    QFETCH(QString, code);
    QFETCH(int, bookId);
    QFETCH(bool, answerNo);
    QFETCH(QString, message);
    QFETCH(QString, line);
    Fixture f;
    if (!setup.isEmpty()) f.m.conn().execute(setup);
    f.scan(reader);
    f.fresh();
    if (answerNo) f.m.dialogs().queueAnswer(Dialogs::Button::No);
    f.scan(code);
    QVERIFY(f.m.dialogs().allAnswersUsed());
    QCOMPARE(f.m.messages().size(), 1);
    QVERIFY2(f.m.messages().value(0).startsWith(message), qPrintable(f.m.messages().value(0)));
    QVERIFY(f.holder(bookId).isNull());
    QCOMPARE(f.openLoans(bookId), 0);
    QCOMPARE(f.line(), line);
    // Warned once, before the message or by the line; never the loan's tone.
    QCOMPARE(Sound::recorded(), kWarning);
    QCOMPARE(QApplication::focusWidget(), f.field());
}

void TestAutomatik::severalMediaChosen()
{
    Fixture f;
    f.scan(kCan);
    f.m.dialogs().queueModal([](QWidget* w) {
        auto* select = qobject_cast<TfmrSelectMedium*>(w);
        if (!select || select->dataSet()->recordCount() != 2) return 0;
        select->dataSet()->locate(QStringLiteral("ID"), 7);
        select->btnOKClick();
        return 1;
    });
    f.scan(QStringLiteral("978-3-7891-4290-1"));
    QVERIFY(f.m.dialogs().allAnswersUsed());
    QVERIFY(f.holder(6).isNull());
    QCOMPARE(f.holder(7).toInt(), 2);
    QVERIFY(f.line().startsWith(QStringLiteral("Ausgeliehen an Özdemir, Can: Ronja Räubertochter bis ")));
}

// Pupils one after the other, nobody touches the mouse: cards, returns and
// loans in any order, each scan booked at once.
void TestAutomatik::aClassAtTheDesk()
{
    Fixture f;
    f.scan(kAnna);
    f.scan(kMomo, Qt::Key_Tab); // brings her book back
    f.scan(kHexe);              // takes another
    f.scan(kCan);
    f.scan(kEmil); // his own, overdue
    f.scan(kMomo); // Anna's returned book, now to Can
    f.scan(kHexe); // lent to Anna: back from her, not to Can
    QCOMPARE(f.holder(2).toInt(), 2);
    QVERIFY(f.holder(1).isNull());
    QVERIFY(f.holder(3).isNull());
    QCOMPARE(f.w->fReaderID, 2);
    QCOMPARE(f.w->BookCount, 1);
    QVERIFY(f.line().startsWith(QStringLiteral("Zurückgenommen: Die kleine Hexe (von Müller, Anna)")));
    // Every loan a row of its own, every return closed it.
    QCOMPARE(f.protocolRows(), 4);
    QCOMPARE(f.m.scalar("select count(*) from protocol where DATE_BACK is null").toInt(), 1);
    QCOMPARE(f.m.messages(), QStringList());
    QCOMPARE(Sound::recorded(), Sound::returnTones() + Sound::loanTones() + Sound::returnTones() +
                                    Sound::loanTones() + Sound::returnTones());
}

// The user's choice of Automatik opens the window in it next time, from
// either button of the main window; the choice of another mode ends that.
void TestAutomatik::modeRemembered()
{
    Fixture f;
    f.w->setMode(0);
    int shownIn = -1;
    const auto open = [&f, &shownIn](int mode) {
        f.m.dialogs().queueModal([&f, &shownIn](QWidget* w) {
            if (w == f.w.get()) shownIn = f.w->mode();
            return 0;
        });
        f.w->showMode(mode);
    };
    open(1);
    QCOMPARE(shownIn, 1);
    QTest::mouseClick(::child<QRadioButton>(f.w.get(), QStringLiteral("rbAuto")), Qt::LeftButton);
    QCOMPARE(f.w->mode(), int(TfrmLend::AutomatikMode));
    open(0);
    QCOMPARE(shownIn, int(TfrmLend::AutomatikMode));
    open(1);
    QCOMPARE(shownIn, int(TfrmLend::AutomatikMode));
    // A booking from another window does not change the choice.
    QVERIFY(f.w->returnById(2));
    open(0);
    QCOMPARE(shownIn, int(TfrmLend::AutomatikMode));
    QTest::mouseClick(::child<QRadioButton>(f.w.get(), QStringLiteral("rbReturn")), Qt::LeftButton);
    open(0);
    QCOMPARE(shownIn, 0);
    // The line belongs to Automatik alone.
    QVERIFY(!::child<QLabel>(f.w.get(), QStringLiteral("lblAutomatik"))->isVisible());
}

// A long line at the window's own size is shown whole; the picture is kept
// for a look (TAMLO_SHOTS names the folder).
void TestAutomatik::lineFitsTheWindow()
{
    Fixture f;
    f.m.conn().execute("update books set TITLE = 'Die Abenteuer des Huckleberry Finn' where ID = 1");
    f.scan(kAnna);
    f.scan(kHexe);
    auto* label = ::child<QLabel>(f.w.get(), QStringLiteral("lblAutomatik"));
    QVERIFY(label->isVisible());
    QVERIFY(f.line().startsWith(QStringLiteral("Ausgeliehen an Müller, Anna: Die Abenteuer")));
    QVERIFY2(label->fontMetrics().horizontalAdvance(f.line()) <= label->contentsRect().width(),
             qPrintable(QStringLiteral("%1 px for the line, %2 px shown")
                            .arg(label->fontMetrics().horizontalAdvance(f.line()))
                            .arg(label->contentsRect().width())));
    const QString dir = qEnvironmentVariable("TAMLO_SHOTS");
    if (!dir.isEmpty() && QDir().mkpath(dir)) {
        QVERIFY(f.w->grab().save(dir + QStringLiteral("/automatik.png")));
        f.w->resize(900, 600);
        QApplication::processEvents();
        QVERIFY(f.w->grab().save(dir + QStringLiteral("/automatik_small.png")));
        f.scan(QStringLiteral("Bitte-nicht-knicken-Aufkleber-der-Stadtbibliothek-4711"));
        QVERIFY(f.w->grab().save(dir + QStringLiteral("/automatik_unknown.png")));
    }
}

QTEST_MAIN(TestAutomatik)
#include "tst_automatik.moc"
