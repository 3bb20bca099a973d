// The lending window driven offscreen the way a barcode scanner drives it:
// the code typed into the field, then Enter (or Tab).
#include "circulation/fmProtocolList.h"
#include "circulation/frmLend.h"
#include "circulation/lending.h"
#include "data/dmTamlo.h"
#include "platform/Dataset.h"
#include "platform/Sound.h"
#include "readers/fSelectReader.h"
#include "readers/fmrSelectMedium.h"
#include "support/SeedRows.h"
#include "support/TestDataModule.h"
#include "support/WidgetLookup.h"

#include <QApplication>
#include <QBuffer>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QtTest>

// Registers Qt::Key as a metatype so QTest::addColumn<Qt::Key> and QFETCH can carry the key that
// ends a scan through the data rows of loanAndReturn.
Q_DECLARE_METATYPE(Qt::Key)

namespace {

// Expected text of the single message after a failed reader lookup; a card of an inactive reader,
// an unknown card and the name of an inactive reader all expect exactly this one message.
const QString kNoReader = QStringLiteral("Es wurde kein Leser zu diesem Suchbegriff gefunden");

// Readers: Anna Müller 5a (1), Can Özdemir 7b (2), Jonas Weber left the
// school (3), Lukas Schmidt 6c with his own maximum of 3 (4).
// Media 1..6 on the shelf; 7 is lent to Can; 8 is a school book for grades
// 5-6; 9 withdrawn; 10 shares its ISBN with 11.
void seedLibrary(Connection& conn)
{
    // One transaction: every commit of the embedded engine waits for the disk.
    Transaction c = conn.beginTransaction();
    // A default QVariant inserts SQL null, used for MAXTITLES of readers without their own maximum
    // and for media without an ISBN.
    const QVariant none;
    // Reader 3 has ACTIVE 0, so the lookups in inactiveOrUnknownReader reject both his card and
    // his name. Only reader 4 has B_MAXTITLES set, so only his MAXTITLES of 3 is used; readerShown
    // expects 5 for reader 2, whose MAXTITLES is null.
    SeedRows{"readers",
             {"ID", "BARCODE", "LASTNAME", "FIRSTNAME", "CLASS", "CLASS_SUFFIX", "ACTIVE", "B_MAXTITLES",
              "MAXTITLES", "EMAIL"},
             {
                 {1, "2000002000013", "Müller", "Anna", 5, "a", 1, 0, none, "1@example.org"},
                 {2, "2000002000020", "Özdemir", "Can", 7, "b", 1, 0, none, "2@example.org"},
                 {3, "2000002000037", "Weber", "Jonas", 11, "a", 0, 0, none, "3@example.org"},
                 {4, "2000002000044", "Schmidt", "Lukas", 6, "c", 1, 1, 3, "4@example.org"},
             }}
        .insertInto(c);
    // The payment date of 400 days back is more than a year old, which readerShown expects to see
    // marked red on the label.
    c.execute("update readers set ANNUAL_FEE = 5.00, LAST_PAYMENT = current_date - 400");
    // Books 10 and 11 share an ISBN so foundTwice gets two hits. Book 2 has a ten-digit ISBN
    // ending in upper-case X, which scannedInput finds by typing a lower-case x.
    SeedRows{"books",
             {"ID", "BARCODE", "ISBN", "INVENTORYNO", "TITLE", "MEDIATYPE"},
             {
                 {1, "2000001000017", "978-3-522-17621-9", "00001", "Die kleine Hexe", 1},
                 {2, "2000001000024", "3-12-345678-X", "00002", "Der Räuber Hotzenplotz", 1},
                 {3, "2000001000031", none, "00003", "Emil und die Detektive", 1},
                 {4, "2000001000048", none, "00004", "Momo", 1},
                 {5, "2000001000055", none, "00005", "Das doppelte Lottchen", 1},
                 {6, "2000001000062", none, "00006", "Pünktchen und Anton", 1},
                 {7, "2000001000079", none, "00007", "Die unendliche Geschichte", 1},
                 {8, "2000001000086", none, "00008", "Mathematik 5 - Schülerbuch", 1},
                 {9, "2000001000093", none, "00009", "Jim Knopf", 1},
                 {10, "2000001000109", "978-3-7891-4290-1", "00010", "Ronja Räubertochter", 1},
                 {11, "2000001000116", "978-3-7891-4290-1", "00011", "Ronja Räubertochter", 1},
             }}
        .insertInto(c);
    // Book 7 starts lent to reader 2 and is due in 4 days; the protocol row with STATUS 1 and no
    // DATE_BACK inserted next is its open loan, so protocolRows() is 1 before any scan.
    c.execute("update books set READERID = 2, DATE_OUT = current_date - 10, DATE_BACK = current_date + 4 "
              "where ID = 7");
    c.execute("insert into protocol (ID, BOOKID, READERID, DATE_OUT, DATE_BACK_EXPECTED, STATUS) values "
              "(1, 7, 2, current_date - 10, current_date + 4, 1)");
    // Book 8 becomes a school book limited to grades 5 to 6; schoolbookGradeRange changes these
    // columns per data row, and maximumTable shows that lending it ignores the maximum.
    c.execute("update books set ISSCHOOLBOOK = 1, SB_USECLASS = 1, SB_CLASS_FROM = 5, SB_CLASS_TO = 6 "
              "where ID = 8");
    // withdrawn expects this date as 01.03.2024 inside its question.
    c.execute("update books set DELISTED = '2024-03-01' where ID = 9");
    // The generators are set only after the commit, through the connection itself rather than the
    // transaction.
    c.commit();
    // Starting all three generators at 100 keeps the IDs of rows the window creates apart from the
    // seeded IDs 1 to 11 and the protocol IDs 1 to 3 that some tests insert by hand.
    for (const char* gen : {"READERS_GEN", "BOOKS_GEN", "PROTOCOL_GEN"})
        conn.setGenerator(gen, 100);
}

// Each test builds its own Fixture, so each gets a freshly seeded database, a shown lending
// window, and empty sound and dialog records.
struct Fixture
{
    // Declared before w, so the data module is built first and destroyed last, after the window
    // that was built on it.
    TestDataModule m{seedLibrary};
    std::unique_ptr<TfrmLend> w;

    Fixture()
    {
        // The window is built in the body, where m is already complete, and receives its data
        // module by reference.
        w = std::make_unique<TfrmLend>(*m.dm);
        w->show();
        // Clearing after show() keeps any tones or dialogs produced while opening the window out
        // of the checks that follow.
        Sound::clearRecorded();
        m.dialogs().clear();
    }
    // Finds a widget of the window by object name; the label and field helpers below all go
    // through it.
    template <class T> T* child(const char* name) const { return ::child<T>(w.get(), QLatin1String(name)); }
    QLineEdit* readerField() const { return child<QLineEdit>("edSearchReader"); }
    QLineEdit* mediumField() const { return child<QLineEdit>("edSearchBook"); }
    QString label(const char* name) const { return child<QLabel>(name)->text(); }
    // What a scanner does: the code, then Enter.
    static void scan(QLineEdit* field, const QString& code, Qt::Key end = Qt::Key_Return)
    {
        // keyClicks types the code character by character; the end key sent next triggers the
        // lookup, and loanAndReturn checks that both Return and Tab do.
        QTest::keyClicks(field, code);
        QTest::keyClick(field, end);
    }
    void scanReader(const QString& code) { scan(readerField(), code); }
    void scanMedium(const QString& code) { scan(mediumField(), code); }
    // READERID of the book: the reader who holds it, or a null QVariant when it is on the shelf.
    QVariant holder(int bookId)
    {
        return m.scalar("select READERID from books where ID = :ID", {{"ID", bookId}});
    }
    // A loan made by the window should add exactly one row with STATUS 1 and no DATE_BACK for the
    // pair of book and reader.
    int openLoans(int bookId, int readerId)
    {
        return m
            .scalar("select count(*) from protocol where BOOKID = :B and READERID = :R and DATE_BACK is null "
                    "and STATUS = 1",
                    {{"B", bookId}, {"R", readerId}})
            .toInt();
    }
    // A return is expected to close the existing row with STATUS 2 and today's date rather than
    // add one; loanAndReturn therefore sees 2 rows after one loan and its return, the seeded one
    // plus the new loan.
    int closedLoans(int bookId, int readerId)
    {
        return m
            .scalar("select count(*) from protocol where BOOKID = :B and READERID = :R and DATE_BACK = "
                    "current_date and STATUS = 2",
                    {{"B", bookId}, {"R", readerId}})
            .toInt();
    }
    // Starts at 1, the seeded loan of book 7.
    int protocolRows() { return m.scalar("select count(*) from protocol").toInt(); }
    // The assignments are appended to the SQL as they stand; refreshing qrySettings afterwards
    // lets the data module read the new values instead of its earlier result.
    void settings(const QString& assignments)
    {
        m.conn().execute(QStringLiteral("update settings set ") + assignments);
        m.dm->qrySettings->refresh();
    }
    // Three or more recorded tones count as a warning; unknownBarcode shows the full three-tone
    // sequence.
    bool warned() const { return Sound::recorded().size() >= 3; }
};

} // namespace

class TestLend : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // init runs before each test function and turns off the logging categories under tamlo so the
    // test output holds only test results.
    void init() { QLoggingCategory::setFilterRules(QStringLiteral("tamlo.*=false")); }

    // --- the plain path ---
    void loanAndReturn_data();
    void loanAndReturn();
    void readerShown();
    void inactiveOrUnknownReader_data();
    void inactiveOrUnknownReader();
    void readerChosenAmongSeveral();
    void codeInANameFoundByTheName();
    void coverReadAnewByEachScan();

    // --- lending checks ---
    void stillLentToAnother_data();
    void stillLentToAnother();
    void maximumTable();
    void schoolbookGradeRange_data();
    void schoolbookGradeRange();
    void withdrawn_data();
    void withdrawn();
    void reservedForAnother();
    void reservedForThisReader();

    // --- scanner input ---
    void scannedInput_data();
    void scannedInput();
    void unknownBarcode();
    void foundTwice_data();
    void foundTwice();
    void readerCardInReturnMode();

    // --- return ---
    void strayOpenRowRemoved();
    void returnWithDaysOverdue();

    // --- ways in for other windows ---
    void returnById();
    void returnDirectShown();
    void lendDirect();
    void remarkWrittenBack();

    // --- the focus on a desk where other windows come and go ---
    void scanFieldFocusedOnShowAndActivation_data();
    void scanFieldFocusedOnShowAndActivation();
};

void TestLend::loanAndReturn_data()
{
    // Each row runs the whole loan and return once, ended by that key.
    QTest::addColumn<Qt::Key>("end");
    QTest::newRow("Enter") << Qt::Key_Return;
    QTest::newRow("Tab") << Qt::Key_Tab;
}

void TestLend::loanAndReturn()
{
    QFETCH(Qt::Key, end);
    Fixture f;
    // Mode 0 is lending, and the title names the mode.
    QCOMPARE(f.w->windowTitle(), QStringLiteral("Ausleihe"));
    Fixture::scan(f.readerField(), QStringLiteral("2000002000013"), end);
    QCOMPARE(f.w->fReaderID, 1);
    // The medium field is enabled only once a reader is found; inactiveOrUnknownReader checks that
    // it stays disabled otherwise.
    QVERIFY(f.mediumField()->isEnabled());
    Fixture::scan(f.mediumField(), QStringLiteral("2000001000017"), end);

    QCOMPARE(f.holder(1).toInt(), 1);
    QCOMPARE(f.openLoans(1, 1), 1);
    // Both dates are read from the database, so the check uses the server's date rather than the
    // test machine's.
    QCOMPARE(f.m.scalar("select DATE_OUT from books where ID = 1").toDate(),
             f.m.scalar("select current_date from rdb$database").toDate());
    // "1 / 0" reads as ordinary media held and school books held; maximumTable shows "3 / 1" after
    // a school book is added.
    QCOMPARE(f.label("lblCount"), QStringLiteral("1 / 0"));
    // The field is emptied after the booking so the next scan starts clean.
    QVERIFY(f.mediumField()->text().isEmpty());
    QCOMPARE(f.m.messages(), QStringList());
    // The list shows the new loan on top, under its cursor.
    QCOMPARE(f.m.dm->qryProtocol->value(QStringLiteral("BOOKID")).toInt(), 1);

    // Mode 1 is return: the reader field is disabled and a scan returns the medium to whoever
    // holds it.
    f.w->setMode(1);
    QCOMPARE(f.w->windowTitle(), QStringLiteral("Rückgabe"));
    QVERIFY(!f.readerField()->isEnabled());
    Fixture::scan(f.mediumField(), QStringLiteral("2000001000017"), end);
    QVERIFY(f.holder(1).isNull());
    QCOMPARE(f.openLoans(1, 1), 0);
    QCOMPARE(f.closedLoans(1, 1), 1);
    QCOMPARE(f.protocolRows(), 2); // a return adds no row
    // lblDays shows the days past the due date; returned on the day of the loan, that is 0.
    QCOMPARE(f.label("lblDays"), QStringLiteral("0"));
    // The window remembers whose medium came back last; returnWithDaysOverdue shows the protocol
    // list following that reader.
    QCOMPARE(f.w->lastReturnReader(), 1);
    QCOMPARE(f.m.messages(), QStringList());
    // Neither booking may record a tone.
    QVERIFY(Sound::recorded().isEmpty());
}

void TestLend::readerShown()
{
    Fixture f;
    f.scanReader(QStringLiteral("2000002000020"));
    QCOMPARE(f.label("lblLastname"), QStringLiteral("Özdemir"));
    QCOMPARE(f.label("lblFirstname"), QStringLiteral("Can"));
    // Class number and suffix are joined without a space.
    QCOMPARE(f.label("lblClass"), QStringLiteral("7b"));
    QCOMPARE(f.label("lblEmail"), QStringLiteral("2@example.org"));
    QCOMPARE(f.label("lblCount"), QStringLiteral("1 / 0"));
    // Reader 2 has no own maximum, so the label expects 5, the value MaxBooks also holds.
    QCOMPARE(f.label("lblMaxBooks"), QStringLiteral("5"));
    // The fee is shown with a comma as decimal separator and a euro sign.
    QCOMPARE(f.label("lblFee"), QStringLiteral("5,00 €"));
    // Paid more than a year ago: the date in red.
    QVERIFY(f.child<QLabel>("lblLastPayment")->styleSheet().contains(QLatin1String("red")));
    QCOMPARE(f.w->fReaderID, 2);
    // Book 7 is lent to reader 2 by the seed.
    QCOMPARE(f.w->BookCount, 1);
    QCOMPARE(f.w->MaxBooks, 5);
}

namespace {
// Encodes a 40 by 60 image of one colour as PNG in memory, so that any pixel of the shown cover,
// whatever its scaling, tells which picture it came from.
QByteArray pictureBytes(const QColor& colour)
{
    QImage image(40, 60, QImage::Format_RGB32);
    image.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// Reads the centre pixel of the label's pixmap; with no pixmap it returns an invalid QColor, which
// equals neither red nor blue.
QColor coverColour(const QLabel* cover)
{
    const QImage shown = cover->pixmap().toImage();
    return shown.isNull() ? QColor() : shown.pixelColor(shown.width() / 2, shown.height() / 2);
}
} // namespace

// The cover stays on screen through the booking, and a scan shows the cover as
// it is now, after another workstation replaced the picture.
void TestLend::coverReadAnewByEachScan()
{
    Fixture f;
    // The picture is linked to book 1 through IMAGEID, set next.
    f.m.conn().execute("insert into images (ID, ISBN, IMAGE) values (1, '978-3-522-17621-9', :B)",
                       {{"B", pictureBytes(Qt::red)}});
    f.m.conn().execute("update books set IMAGEID = 1 where ID = 1");
    const auto* cover = f.child<QLabel>("imgCover");

    // Automatik: one scan after the other, nothing cleared in between.
    f.w->setMode(TfrmLend::AutomatikMode);
    f.scanMedium(QStringLiteral("2000002000013"));
    f.scanMedium(QStringLiteral("2000001000017"));
    // The second scan lent book 1, which was on the shelf, to reader 1.
    QCOMPARE(f.holder(1).toInt(), 1);
    QCOMPARE(coverColour(cover), QColor(Qt::red));

    // A separate connection changes the stored picture, so the window can only show blue if the
    // next scan reads the image again.
    Connection otherDesk;
    otherDesk.open(f.m.db.params());
    otherDesk.execute("update images set IMAGE = :B where ID = 1", {{"B", pictureBytes(Qt::blue)}});
    otherDesk.close();

    // Scanning the same lent medium in Automatik returns it, so the holder becomes null.
    f.scanMedium(QStringLiteral("2000001000017"));
    QVERIFY(f.holder(1).isNull());
    QCOMPARE(coverColour(cover), QColor(Qt::blue));

    // A medium without a cover shows none.
    f.scanMedium(QStringLiteral("2000001000079"));
    QVERIFY(f.holder(7).isNull());
    QVERIFY(cover->pixmap().isNull());
}

void TestLend::inactiveOrUnknownReader_data()
{
    QTest::addColumn<QString>("code");
    QTest::newRow("card of a reader who left") << QStringLiteral("2000002000037");
    QTest::newRow("unknown card") << QStringLiteral("2000002999999");
    // A name search also skips inactive readers.
    QTest::newRow("name of a reader who left") << QStringLiteral("Weber");
}

void TestLend::inactiveOrUnknownReader()
{
    QFETCH(QString, code);
    Fixture f;
    f.scanReader(code);
    QCOMPARE(f.m.messages(), QStringList{kNoReader});
    // Failure is signalled by tones as well as by the message.
    QVERIFY(f.warned());
    QCOMPARE(f.w->fReaderID, 0);
    QVERIFY(!f.mediumField()->isEnabled());
}

void TestLend::readerChosenAmongSeveral()
{
    Fixture f;
    // "mü" and "Sch" - two readers whose names contain "M": Müller, Schmidt.
    f.m.dialogs().queueModal([](QWidget* w) {
        auto* select = qobject_cast<TfrmSelectReader*>(w);
        if (!select) return 0;
        select->dataSet()->locate(QStringLiteral("LASTNAME"), QStringLiteral("Schmidt"));
        select->btnOKClick();
        return 1;
    });
    // The single letter matches more than one reader, so the selection window is expected to open.
    f.scanReader(QStringLiteral("m"));
    // Confirms the queued handler was consumed, i.e. the selection window really opened.
    QVERIFY(f.m.dialogs().allAnswersUsed());
    QCOMPARE(f.w->fReaderID, 4);
    // Reader 4's own maximum of 3 replaces the default.
    QCOMPARE(f.w->MaxBooks, 3);
    QVERIFY(f.mediumField()->isEnabled());
}

// A card is looked up by its barcode first; a code that no card carries still
// finds the reader whose name holds it.
void TestLend::codeInANameFoundByTheName()
{
    Fixture f;
    // Puts a code that no card carries into reader 4's first name, so only the name search can
    // find it.
    f.m.conn().execute("update readers set FIRSTNAME = 'Karte 2000002000099' where ID = 4");
    f.scanReader(QStringLiteral("2000002000099"));
    QCOMPARE(f.w->fReaderID, 4);
    QCOMPARE(f.label("lblLastname"), QStringLiteral("Schmidt"));
    f.scanReader(QStringLiteral("2000002000013"));
    QCOMPARE(f.w->fReaderID, 1);
    QCOMPARE(f.m.messages(), QStringList());

    // Automatik takes it as a reader too.
    f.w->setMode(TfrmLend::AutomatikMode);
    // The code matches no medium, so Automatik is expected to treat it as a reader and select
    // reader 4 without any message.
    f.scanMedium(QStringLiteral("2000002000099"));
    QCOMPARE(f.w->fReaderID, 4);
    QCOMPARE(f.m.messages(), QStringList());
}

void TestLend::stillLentToAnother_data()
{
    QTest::addColumn<bool>("yes");
    QTest::newRow("Ja") << true;
    QTest::newRow("Nein") << false;
}

void TestLend::stillLentToAnother()
{
    QFETCH(bool, yes);
    Fixture f;
    f.scanReader(QStringLiteral("2000002000013"));
    // The answer is queued before the scan because the question is asked during it.
    f.m.dialogs().queueAnswer(yes ? Dialogs::Button::Yes : Dialogs::Button::No);
    f.scanMedium(QStringLiteral("2000001000079"));
    // The question names the current holder as last name, comma, first name.
    QCOMPARE(f.m.messages(),
             QStringList{QStringLiteral("Dieses Medium ist noch ausgeliehen an Özdemir,Can.\n\rSoll nun eine "
                                        "Rückgabe mit anschließender Ausleihe durchgeführt werden?")});
    QVERIFY(f.warned());
    if (yes) {
        // Yes returns book 7 from reader 2 and lends it to reader 1: the seeded row is closed and
        // one new row opens, giving 2 rows and a count of 1 for reader 1.
        QCOMPARE(f.closedLoans(7, 2), 1);
        QCOMPARE(f.openLoans(7, 1), 1);
        QCOMPARE(f.openLoans(7, 2), 0);
        QCOMPARE(f.holder(7).toInt(), 1);
        QCOMPARE(f.protocolRows(), 2);
        QCOMPARE(f.w->BookCount, 1);
    } else {
        // No leaves the loan to reader 2 untouched and adds no row.
        QCOMPARE(f.openLoans(7, 2), 1);
        QCOMPARE(f.holder(7).toInt(), 2);
        QCOMPARE(f.protocolRows(), 1);
        QCOMPARE(f.w->BookCount, 0);
    }
}

void TestLend::maximumTable()
{
    // Lukas may hold 3 and holds 2; warning "at the maximum".
    Fixture f;
    // With this setting and reader 4 holding 2 of 3, the test expects no message and black before
    // the next loan.
    f.settings(QStringLiteral("SHOW_NEARMAXCOUNT = 2"));
    // Books 5 and 6 are given to reader 4 without protocol rows; lblCount "2 / 0" shows the count
    // is taken from books.READERID.
    f.m.conn().execute("update books set READERID = 4 where ID in (5, 6)");
    f.scanReader(QStringLiteral("2000002000044"));
    QCOMPARE(f.label("lblCount"), QStringLiteral("2 / 0"));
    QCOMPARE(f.m.messages(), QStringList());
    QCOMPARE(f.w->maxColour(), Lending::MaxColour::Black);

    f.scanMedium(QStringLiteral("2000001000017"));
    // The third medium reaches the maximum: it is still lent, with a message and a yellow marker.
    QCOMPARE(f.m.messages(), QStringList{Lending::kMaxReached});
    QCOMPARE(f.holder(1).toInt(), 4);
    QCOMPARE(f.w->maxColour(), Lending::MaxColour::Yellow);
    QCOMPARE(f.label("lblCount"), QStringLiteral("3 / 0"));

    f.m.dialogs().clear();
    Sound::clearRecorded();
    // A fourth medium would exceed the maximum: it is refused, nothing is booked and the marker
    // turns red.
    f.scanMedium(QStringLiteral("2000001000024"));
    QCOMPARE(f.m.messages(), QStringList{Lending::kMaxExceeded});
    QVERIFY(f.warned());
    QVERIFY(f.holder(2).isNull());
    QCOMPARE(f.openLoans(2, 4), 0);
    QCOMPARE(f.w->maxColour(), Lending::MaxColour::Red);

    // School books never count, whatever the counts.
    f.m.dialogs().clear();
    // A school book is lent although the maximum is exceeded, and only the second number of the
    // count grows.
    f.scanMedium(QStringLiteral("2000001000086"));
    QCOMPARE(f.m.messages(), QStringList());
    QCOMPARE(f.holder(8).toInt(), 4);
    QCOMPARE(f.label("lblCount"), QStringLiteral("3 / 1"));
}

void TestLend::schoolbookGradeRange_data()
{
    QTest::addColumn<QString>("readerCode");
    QTest::addColumn<QString>("bookUpdate");
    // Reader 1 is in grade 5 and reader 2 in grade 7, inside and outside the range 5 to 6.
    QTest::addColumn<QString>("question"); // empty: none
    QTest::addColumn<bool>("yes");
    QTest::addColumn<bool>("booked");
    const QString outside = QStringLiteral("Möchten Sie dieses Buch mit der Klassentufe von 5 bis 6 an einen "
                                           "Schüler mit der Klassenstufe 7 ausleihen?");
    const QString noRange =
        QStringLiteral("Für dieses Buch wurden keine Klassenstufen vorgegeben. Die Ausleihe "
                       "erfolgt daher für ein Schuljahr.\n\rMöchten Sie dieses Buch an einen "
                       "Schüler mit der Klassenstufe 5 für ein Jahr ausleihen?");
    // Inside the range: no question, lent. Outside the range: Yes lends, No refuses.
    QTest::newRow("grade inside") << "2000002000013" << QString() << QString() << false << true;
    QTest::newRow("grade outside, Ja") << "2000002000020" << QString() << outside << true << true;
    QTest::newRow("grade outside, Nein") << "2000002000020" << QString() << outside << false << false;
    // SB_CLASS_TO 0 removes the range, so even reader 1 in grade 5 gets the one-year question; No
    // refuses.
    QTest::newRow("no range, Nein") << "2000002000013"
                                    << "SB_CLASS_TO = 0" << noRange << false << false;
    // SB_USECLASS 0 turns the range off, so reader 2 in grade 7 gets the book without a question.
    QTest::newRow("range not used") << "2000002000020"
                                    << "SB_USECLASS = 0" << QString() << false << true;
}

void TestLend::schoolbookGradeRange()
{
    QFETCH(QString, readerCode);
    QFETCH(QString, bookUpdate);
    QFETCH(QString, question);
    QFETCH(bool, yes);
    QFETCH(bool, booked);
    Fixture f;
    if (!bookUpdate.isEmpty())
        f.m.conn().execute(QStringLiteral("update books set %1 where ID = 8").arg(bookUpdate));
    f.scanReader(readerCode);
    // Clearing after the reader scan leaves only the messages of the medium scan to compare.
    f.m.dialogs().clear();
    // An answer is queued only when a question is expected, so an unexpected question finds no
    // queued answer.
    if (!question.isEmpty()) f.m.dialogs().queueAnswer(yes ? Dialogs::Button::Yes : Dialogs::Button::No);
    f.scanMedium(QStringLiteral("2000001000086"));
    QCOMPARE(f.m.messages(), question.isEmpty() ? QStringList() : QStringList{question});
    QCOMPARE(!f.holder(8).isNull(), booked);
    // SchoolbookCount follows whether book 8 was lent.
    QCOMPARE(f.w->SchoolbookCount, booked ? 1 : 0);
}

void TestLend::withdrawn_data()
{
    QTest::addColumn<bool>("yes");
    QTest::newRow("Ja") << true;
    QTest::newRow("Nein") << false;
}

void TestLend::withdrawn()
{
    QFETCH(bool, yes);
    Fixture f;
    f.scanReader(QStringLiteral("2000002000013"));
    f.m.dialogs().queueAnswer(yes ? Dialogs::Button::Yes : Dialogs::Button::No);
    f.scanMedium(QStringLiteral("2000001000093"));
    // The question shows the DELISTED date as day, month and year separated by dots.
    QCOMPARE(f.m.messages(), QStringList{QStringLiteral("Dieses Buch ist als ausgelistet zum 01.03.2024 "
                                                        "gekennzeichnet. Sind Sie sicher, dass dieeses Buch "
                                                        "jetzt verliehen werden soll?")});
    QVERIFY(f.warned());
    // Yes lends book 9 to reader 1; No books nothing.
    QCOMPARE(f.openLoans(9, 1), yes ? 1 : 0);
    QCOMPARE(f.holder(9).isNull(), !yes);
}

void TestLend::reservedForAnother()
{
    Fixture f;
    // A reservation for reader 2 that began yesterday and runs 6 more days.
    f.m.conn().execute("update books set RESERVED_READERID = 2, RESERVED_FROM = current_date - 1, "
                       "RESERVED_UNTIL = current_date + 6 where ID = 3");
    f.scanReader(QStringLiteral("2000002000013"));
    f.scanMedium(QStringLiteral("2000001000031"));
    // The running reservation of another reader refuses the loan.
    QCOMPARE(f.m.messages().size(), 1);
    // Only the start of the message is fixed; the failure text prints the whole message.
    QVERIFY2(f.m.messages().value(0).startsWith(
                 QStringLiteral("Dieses Medium ist noch reserviert für den Leser Can Özdemir")),
             qPrintable(f.m.messages().value(0)));
    QVERIFY(f.holder(3).isNull());
    // The refusal leaves both the protocol and the reservation unchanged.
    QCOMPARE(f.protocolRows(), 1);
    QCOMPARE(f.m.scalar("select RESERVED_READERID from books where ID = 3").toInt(), 2);
}

void TestLend::reservedForThisReader()
{
    Fixture f;
    f.m.conn().execute("update books set RESERVED_READERID = 1, RESERVED_FROM = current_date - 1, "
                       "RESERVED_UNTIL = current_date + 6 where ID = 3");
    f.scanReader(QStringLiteral("2000002000013"));
    f.scanMedium(QStringLiteral("2000001000031"));
    QCOMPARE(f.m.messages(), QStringList());
    QCOMPARE(f.holder(3).toInt(), 1);
    // Lending to the reader the medium was reserved for clears the reservation.
    QVERIFY(f.m.scalar("select RESERVED_READERID from books where ID = 3").isNull());
}

void TestLend::scannedInput_data()
{
    QTest::addColumn<QString>("typed");
    // bookId 0 marks a row whose code is a reader card, not a medium.
    QTest::addColumn<int>("bookId");
    // Blanks around a barcode are expected not to stop the lookup.
    QTest::newRow("trailing blank") << QStringLiteral("2000001000017 ") << 1;
    QTest::newRow("leading and trailing blanks") << QStringLiteral(" 2000001000024  ") << 2;
    QTest::newRow("ISBN with lower-case x") << QStringLiteral("3-12-345678-x") << 2;
    QTest::newRow("ISBN-13") << QStringLiteral("978-3-522-17621-9") << 1;
    // A medium is also found by ISBN, inventory number or part of its title, the title in any
    // case.
    QTest::newRow("inventory number") << QStringLiteral("00004") << 4;
    QTest::newRow("title part, any case") << QStringLiteral("hotzenPLOTZ") << 2;
    QTest::newRow("reader card with trailing blank") << QStringLiteral("2000002000020 ") << 0;
}

void TestLend::scannedInput()
{
    QFETCH(QString, typed);
    QFETCH(int, bookId);
    Fixture f;
    f.scanReader(QStringLiteral("2000002000013"));
    f.scanMedium(typed);
    QCOMPARE(f.m.messages(), QStringList());
    if (bookId > 0) {
        QCOMPARE(f.holder(bookId).toInt(), 1);
        QCOMPARE(f.openLoans(bookId, 1), 1);
    } else {
        // A reader card: the other reader is now the one served, nothing booked.
        QCOMPARE(f.w->fReaderID, 2);
        QCOMPARE(f.protocolRows(), 1);
    }
}

void TestLend::unknownBarcode()
{
    Fixture f;
    f.scanReader(QStringLiteral("2000002000013"));
    f.scanMedium(QStringLiteral("2000001999999"));
    QCOMPARE(f.m.messages(),
             QStringList{QStringLiteral("Es wurde kein Medium zu diesem Suchbegriff gefunden")});
    // The exact three-tone sequence recorded for a medium that is not found.
    const QList<Sound::Tone> tones{{400, 150}, {1000, 150}, {2000, 150}};
    QCOMPARE(Sound::recorded(), tones);
    QCOMPARE(f.protocolRows(), 1);
    // The field stays enabled and is emptied, ready for the next scan for the same reader.
    QVERIFY(f.mediumField()->isEnabled());
    QVERIFY(f.mediumField()->text().isEmpty());
    // An apostrophe does not break the search.
    f.m.dialogs().clear();
    // The apostrophe is part of the search term and is expected to give only the ordinary
    // not-found message.
    f.scanMedium(QStringLiteral("O'Neill"));
    QCOMPARE(f.m.messages(),
             QStringList{QStringLiteral("Es wurde kein Medium zu diesem Suchbegriff gefunden")});
}

void TestLend::foundTwice_data()
{
    QTest::addColumn<bool>("choose");
    QTest::newRow("second one chosen") << true;
    QTest::newRow("selection cancelled") << false;
}

void TestLend::foundTwice()
{
    QFETCH(bool, choose);
    Fixture f;
    f.scanReader(QStringLiteral("2000002000013"));
    f.m.dialogs().queueModal([choose](QWidget* w) {
        // Acts only on the medium selection holding exactly the two media with the shared ISBN;
        // any other modal widget is left alone.
        auto* select = qobject_cast<TfmrSelectMedium*>(w);
        if (!select || select->dataSet()->recordCount() != 2) return 0;
        if (!choose) {
            select->btnCancelClick();
            return 0;
        }
        // Choosing moves the selection's dataset to book 11 before OK.
        select->dataSet()->locate(QStringLiteral("ID"), 11);
        select->btnOKClick();
        return 1;
    });
    f.scanMedium(QStringLiteral("978-3-7891-4290-1"));
    QVERIFY(f.m.dialogs().allAnswersUsed());
    // Book 10, the first hit, is never lent in either case.
    QVERIFY(f.holder(10).isNull());
    if (choose) {
        QCOMPARE(f.m.messages(), QStringList());
        QCOMPARE(f.holder(11).toInt(), 1);
        QCOMPARE(f.w->fbookID, 11);
    } else {
        // Cancelling the selection leaves the search unresolved: a message, no loan and no
        // selected medium.
        QCOMPARE(f.m.messages(),
                 QStringList{QStringLiteral("Es wurden mehrere Medien mit diesem Suchbegriff gefunden")});
        QVERIFY(f.holder(11).isNull());
        QCOMPARE(f.w->fbookID, 0);
    }
}

void TestLend::readerCardInReturnMode()
{
    Fixture f;
    // In return mode only the medium field takes scans.
    f.w->setMode(1);
    f.scanMedium(QStringLiteral("2000002000020"));
    // A reader card scanned in return mode is expected to switch back to lending mode with that
    // reader selected, booking nothing.
    QCOMPARE(f.w->mode(), 0);
    QCOMPARE(f.w->windowTitle(), QStringLiteral("Ausleihe"));
    QCOMPARE(f.w->fReaderID, 2);
    QCOMPARE(f.label("lblLastname"), QStringLiteral("Özdemir"));
    QVERIFY(f.mediumField()->isEnabled());
    QVERIFY(f.mediumField()->text().isEmpty());
    QCOMPARE(f.protocolRows(), 1);
    QCOMPARE(f.m.messages(), QStringList());
    // The next scan lends to him.
    f.scanMedium(QStringLiteral("2000001000048"));
    // The next scan then lends book 4 to reader 2.
    QCOMPARE(f.holder(4).toInt(), 2);
}

void TestLend::strayOpenRowRemoved()
{
    Fixture f;
    // An open loan row for book 5 whose books row still shows it on the shelf.
    f.m.conn().execute(
        "insert into protocol (ID, BOOKID, READERID, DATE_OUT, DATE_BACK_EXPECTED, STATUS) values "
        "(2, 5, 1, current_date - 3, current_date + 11, 1)");
    // An older, closed loan of the same book, which the return must not touch.
    f.m.conn().execute("insert into protocol (ID, BOOKID, READERID, DATE_OUT, DATE_BACK_EXPECTED, DATE_BACK, "
                       "STATUS) values (3, 5, 2, current_date - 30, current_date - 2, current_date - 20, 2)");
    f.w->setMode(1);
    f.scanMedium(QStringLiteral("2000001000055"));
    QCOMPARE(f.m.messages(),
             QStringList{QStringLiteral("Dieses Medium ist nicht als ausgeliehen gekennzeichnet.")});
    QVERIFY(f.warned());
    // Returning a medium that is on the shelf warns and removes its open protocol rows.
    QCOMPARE(f.m.scalar("select count(*) from protocol where BOOKID = 5 and DATE_BACK is null").toInt(), 0);
    // The closed loan of the medium stays.
    QCOMPARE(f.m.scalar("select count(*) from protocol where ID = 3").toInt(), 1);
}

void TestLend::returnWithDaysOverdue()
{
    Fixture f;
    // Moves the due date of the seeded loan of book 7 to 3 days ago.
    f.m.conn().execute("update protocol set DATE_BACK_EXPECTED = current_date - 3 where ID = 1");
    f.w->setMode(1);
    // Book 7 is found here by its inventory number.
    f.scanMedium(QStringLiteral("00007"));
    QCOMPARE(f.m.messages(), QStringList());
    QCOMPARE(f.label("lblDays"), QStringLiteral("3"));
    // Only the currency sign is checked; the amount depends on the dunning settings.
    QVERIFY(f.label("lblDunningFee").endsWith(QStringLiteral("€")));
    QVERIFY(f.holder(7).isNull());
    QCOMPARE(f.closedLoans(7, 2), 1);
    // In return mode the list follows the reader of the last return.
    QCOMPARE(f.w->lastReturnReader(), 2);
    // The protocol list is filtered to reader 2, who returned the last medium.
    QCOMPARE(f.w->protocolList()->readerID(), 2);
}

void TestLend::returnById()
{
    Fixture f;
    // The window is hidden: these entry points are used by other windows without showing it.
    f.w->hide();
    // returnById reports success as a bool; book 7 is lent, so it is returned.
    QVERIFY(f.w->returnById(7));
    QVERIFY(f.holder(7).isNull());
    QCOMPARE(f.closedLoans(7, 2), 1);
    QCOMPARE(f.m.messages(), QStringList());
    // A medium on the shelf is not booked.
    QVERIFY(!f.w->returnById(4));
    QCOMPARE(f.m.messages(),
             QStringList{QStringLiteral("Dieses Medium ist nicht als ausgeliehen gekennzeichnet.")});
}

void TestLend::returnDirectShown()
{
    Fixture f;
    f.w->hide();
    // The second argument asks for a confirmation message after the booking.
    QVERIFY(f.w->returnDirect(7, true));
    QCOMPARE(f.m.messages(), QStringList{QStringLiteral("Die Rückgabe wurde gebucht.")});
    QVERIFY(!f.w->isVisible());
    // directMode is expected to be reset once the direct booking ends.
    QVERIFY(!f.w->directMode);
    QVERIFY(f.holder(7).isNull());
}

void TestLend::lendDirect()
{
    Fixture f;
    f.w->hide();
    // The librarian only finds the reader; the medium is booked at once.
    f.m.dialogs().queueModal([&f](QWidget* w) {
        if (w != f.w.get()) return 0;
        f.w->show();
        Fixture::scan(f.w->findChild<QLineEdit*>(QStringLiteral("edSearchReader")),
                      QStringLiteral("Özdemir"));
        return 1;
    });
    // lendDirect reports success as a bool.
    QVERIFY(f.w->lendDirect(4));
    QCOMPARE(f.m.messages(), QStringList{QStringLiteral("Die Ausleihe wurde gebucht.")});
    QCOMPARE(f.holder(4).toInt(), 2);
    QCOMPARE(f.openLoans(4, 2), 1);
    // After the booking the window is hidden again and leaves direct mode.
    QVERIFY(!f.w->isVisible());
    QVERIFY(!f.w->directMode);
}

void TestLend::remarkWrittenBack()
{
    Fixture f;
    f.scanReader(QStringLiteral("2000002000013"));
    // mmInfo holds a remark for the current reader.
    f.child<QPlainTextEdit>("mmInfo")->setPlainText(QStringLiteral("Ausweis verloren, neuer bestellt"));
    // The next reader search saves the remark to the previous reader.
    f.scanReader(QStringLiteral("2000002000020"));
    QCOMPARE(f.m.scalar("select INFO from readers where ID = 1").toString(),
             QStringLiteral("Ausweis verloren, neuer bestellt"));
    // The remark is not carried over to the reader found next.
    QVERIFY(f.m.scalar("select INFO from readers where ID = 2").isNull());
}

void TestLend::scanFieldFocusedOnShowAndActivation_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<QString>("field");
    // In lending mode the first scan belongs in the reader field, in return mode in the medium
    // field.
    QTest::newRow("Ausleihe") << 0 << "edSearchReader";
    QTest::newRow("Rückgabe") << 1 << "edSearchBook";
}

// The window is shown while another one is active, as the main window is when
// the librarian opens it; the first scan must land in the mode's field, also
// after the librarian was in another window and comes back.
void TestLend::scanFieldFocusedOnShowAndActivation()
{
    QFETCH(int, mode);
    QFETCH(QString, field);
    Fixture f;
    f.w->hide();
    QWidget other;
    // The other window stands in for the main window the librarian usually comes from.
    other.setObjectName(QStringLiteral("frmMain"));
    other.show();
    other.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&other));

    f.w->setMode(mode);
    f.w->show();
    f.w->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(f.w.get()));
    // Both show() and activation must put the focus into the mode's field.
    QCOMPARE(QApplication::focusWidget()->objectName(), field);

    // Back from another window with the focus left on a button.
    f.child<QPushButton>("btnCancel")->setFocus();
    other.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&other));
    f.w->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(f.w.get()));
    QCOMPARE(QApplication::focusWidget()->objectName(), field);

    // The scanner types into whatever has the focus: the reader card shows
    // the reader in both modes, and the medium field is next.
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("2000002000013"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    QCOMPARE(f.label("lblLastname"), QStringLiteral("Müller"));
    other.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&other));
    f.w->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(f.w.get()));
    // Once a reader is selected, reactivation is expected to focus the medium field in both modes.
    QCOMPARE(QApplication::focusWidget(), f.mediumField());
    QCOMPARE(f.m.messages(), QStringList());
}

// QTEST_MAIN creates the QApplication and runs each private slot; init runs before each one.
QTEST_MAIN(TestLend)
#include "tst_lend.moc"
