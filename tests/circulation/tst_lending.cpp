// The lending rules that need no window: the maximum check, the search values
// and what counts as a scanned code or a reader card.
#include "circulation/lending.h"
#include "platform/Dialogs.h"
#include "platform/Sound.h"
#include "support/TestDatabase.h"

#include <QtTest>

// Table-driven tests of the lending rules in Lending, plus one test of runLendChecks run through a
// TestEnvironment whose dialogs answer from a queue. Each _data slot fills a QtTest table, and its
// partner fetches one row and compares a single Lending call against it. The metatype declaration
// lets MaxColour be a table column.
Q_DECLARE_METATYPE(Lending::MaxColour)

class TestLending : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void maximum_data();
    void maximum();
    void searchValues_data();
    void searchValues();
    void codesAndCards_data();
    void codesAndCards();
    void checksStopAtFirstNo();
};

void TestLending::maximum_data()
{
    QTest::addColumn<int>("held");
    QTest::addColumn<int>("maxBooks");
    QTest::addColumn<int>("nearMax");
    // By the rows below, with vorher false the check weighs held + 1, and with it true held
    // itself: 3 of 3 passes when the medium is already counted, but fails as one more loan.
    QTest::addColumn<bool>("vorher");
    QTest::addColumn<bool>("schoolbook");
    QTest::addColumn<bool>("answer");
    QTest::addColumn<Lending::MaxColour>("colour");
    QTest::addColumn<QString>("message");
    using C = Lending::MaxColour;
    // A null message is expected whenever the check gives no warning.
    const QString none;
    // mode 0: only exceeding warns
    QTest::newRow("0: one more up to the maximum")
        << 2 << 3 << 0 << false << false << true << C::Black << none;
    QTest::newRow("0: one more over the maximum")
        << 3 << 3 << 0 << false << false << false << C::Red << Lending::kMaxExceeded;
    QTest::newRow("0: shown at the maximum") << 3 << 3 << 0 << true << false << true << C::Black << none;
    QTest::newRow("0: shown above the maximum")
        << 4 << 3 << 0 << true << false << false << C::Red << Lending::kMaxExceeded;
    // mode 1: one before the maximum
    QTest::newRow("1: the loan before the last")
        << 1 << 3 << 1 << false << false << true << C::Yellow << Lending::kOneBeforeMax;
    // Mode 1 warns only one below the maximum. 1 + 1 = 2 of 3 gives the yellow warning, while this
    // row's 2 + 1 = 3 of 3 gives none.
    QTest::newRow("1: the last loan") << 2 << 3 << 1 << false << false << true << C::Black << none;
    QTest::newRow("1: shown one before")
        << 2 << 3 << 1 << true << false << true << C::Yellow << Lending::kOneBeforeMax;
    // mode 2: at the maximum
    QTest::newRow("2: the last loan")
        << 2 << 3 << 2 << false << false << true << C::Yellow << Lending::kMaxReached;
    // Mode 2 warns when the count reaches the maximum (2 + 1 = 3 of 3, yellow) and refuses 3 + 1 =
    // 4 of 3 in red.
    QTest::newRow("2: one over") << 3 << 3 << 2 << false << false << false << C::Red << Lending::kMaxExceeded;
    QTest::newRow("2: shown at the maximum")
        << 3 << 3 << 2 << true << false << true << C::Yellow << Lending::kMaxReached;
    // school books never count
    QTest::newRow("school book over the maximum") << 9 << 3 << 2 << false << true << true << C::Black << none;
    // With maxBooks 0 even the first loan, 0 + 1, is refused as exceeded, so zero is not treated
    // as unlimited.
    QTest::newRow("no maximum set") << 0 << 0 << 0 << false << false << false << C::Red
                                    << Lending::kMaxExceeded;
}

void TestLending::maximum()
{
    QFETCH(int, held);
    QFETCH(int, maxBooks);
    QFETCH(int, nearMax);
    QFETCH(bool, vorher);
    QFETCH(bool, schoolbook);
    QFETCH(bool, answer);
    QFETCH(Lending::MaxColour, colour);
    QFETCH(QString, message);
    // Answer, colour and message are all compared, so each row pins the whole result and not only
    // whether lending may go on.
    const Lending::MaxCheck c = Lending::checkBookCount(held, maxBooks, nearMax, vorher, schoolbook);
    QCOMPARE(c.answer, answer);
    QCOMPARE(c.colour, colour);
    QCOMPARE(c.message, message);
}

void TestLending::searchValues_data()
{
    QTest::addColumn<QString>("searchMode");
    QTest::addColumn<bool>("direct");
    QTest::addColumn<int>("fbookID");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("key");
    QTest::addColumn<int>("id");
    // Free text is trimmed and upper-cased and gives no id (-1).
    QTest::newRow("typed text") << QString() << false << 0 << "hexe "
                                << "HEXE" << -1;
    // ß is kept rather than widened to SS as QString::toUpper would do, so the key matches what
    // the database engine makes of it.
    QTest::newRow("sharp s as the engine upper-cases it")
        << QString() << false << 0 << QStringLiteral("straße") << QStringLiteral("STRAßE") << -1;
    // In ID mode the key is the fixed kIdSearchKey, and the id comes from fbookID when direct, or
    // from the typed digits otherwise. Non-numeric text gives -1.
    QTest::newRow("direct by id") << "ID" << true << 42 << QString() << Lending::kIdSearchKey << 42;
    QTest::newRow("id typed") << "ID" << false << 0 << "17" << Lending::kIdSearchKey << 17;
    QTest::newRow("id mode, no number") << "ID" << false << 0 << "abc" << Lending::kIdSearchKey << -1;
    // Outside ID mode the direct flag is ignored: fbookID 42 is dropped and the typed text is
    // searched.
    QTest::newRow("direct flag alone") << QString() << true << 42 << "3-12-345678-x"
                                       << "3-12-345678-X" << -1;
}

void TestLending::searchValues()
{
    QFETCH(QString, searchMode);
    QFETCH(bool, direct);
    QFETCH(int, fbookID);
    QFETCH(QString, typed);
    QFETCH(QString, key);
    QFETCH(int, id);
    const Lending::SearchValues v = Lending::mediumSearchValues(searchMode, direct, fbookID, typed);
    QCOMPARE(v.key, key);
    QCOMPARE(v.id, id);
}

void TestLending::codesAndCards_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("code");
    QTest::addColumn<bool>("card");
    QTest::newRow("media barcode") << "2000001000017" << true << false;
    QTest::newRow("reader card") << "2000002000013" << true << true;
    // With one digit fewer the card number is still a scanned code but no reader card, so the card
    // test also depends on length.
    QTest::newRow("reader card, 12 digits") << "200000200001" << true << false;
    QTest::newRow("ISBN-10 with X") << "3-12-345678-X" << true << false;
    QTest::newRow("ISBN-13") << "978-3-522-17621-9" << true << false;
    // Five digits, a title and a title ending in a year are not scanned codes.
    QTest::newRow("inventory number") << "00042" << false << false;
    QTest::newRow("title") << "HEXE" << false << false;
    QTest::newRow("title with a year") << "HARRY POTTER 2001" << false << false;
}

void TestLending::codesAndCards()
{
    QFETCH(QString, text);
    QFETCH(bool, code);
    QFETCH(bool, card);
    QCOMPARE(Lending::isScannedCode(text), code);
    QCOMPARE(Lending::isReaderCard(text), card);
}

// A "Nein" ends the checks: nothing after it runs.
void TestLending::checksStopAtFirstNo()
{
    TestEnvironment env;
    // The medium is lent to another reader, delisted and reserved for a third, so the checks have
    // cause to ask questions.
    Lending::Medium m;
    m.id = 5;
    m.readerId = 2;
    m.readerName = QStringLiteral("Özdemir,Can");
    m.delisted = QDate(2024, 3, 1);
    m.reservedReaderId = 3;
    Lending::Reader r;
    int returned = 0, reservations = 0, maxima = 0;
    Lending::LendSteps steps;
    // Each step counts its calls and reports success, so only the dialog answers decide where the
    // chain stops.
    steps.returnFirst = [&] { return ++returned > 0; };
    steps.handleReservation = [&](const Lending::Medium&) { return ++reservations > 0; };
    steps.checkMaximum = [&] { return ++maxima > 0; };

    // With Yes then No, two messages appear and the return step runs once. The chain stops before
    // the reservation and maximum steps, and the recorded sounds are counted too.
    env.dialogs().queueAnswer(Dialogs::Button::Yes);
    env.dialogs().queueAnswer(Dialogs::Button::No);
    QVERIFY(!Lending::runLendChecks(m, r, steps));
    QCOMPARE(env.dialogs().messages().size(), 2);
    QCOMPARE(returned, 1);
    QCOMPARE(reservations, 0);
    QCOMPARE(maxima, 0);
    QCOMPARE(Sound::recorded().size(), 6);

    // Clearing empties the message list and the answer queue, but not the step counters. After a
    // full pass with two Yes answers they therefore read 2, 1 and 1.
    env.dialogs().clear();
    env.dialogs().queueAnswer(Dialogs::Button::Yes);
    env.dialogs().queueAnswer(Dialogs::Button::Yes);
    QVERIFY(Lending::runLendChecks(m, r, steps));
    QCOMPARE(returned, 2);
    QCOMPARE(reservations, 1);
    QCOMPARE(maxima, 1);
}

QTEST_GUILESS_MAIN(TestLending)
#include "tst_lending.moc"
