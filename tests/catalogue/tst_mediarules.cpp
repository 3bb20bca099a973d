/*
 * Checks the decision functions in MediaRules, which need no window or database. Each _data method
 * lists inputs and the expected result, and its matching test passes one row to one function and
 * compares the return value. That makes every rule visible as a plain table of cases.
 */
#include "catalogue/mediarules.h"

#include <QtTest>

// The media window's decisions that need no window.
class TestMediaRules : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Filtering applies to empty text or text of three or more characters. The umlaut row shows
    // that characters are counted, not bytes: "ÄÖ" is four bytes in UTF-8 but only two characters,
    // so it doesn't filter.
    void searchStartsWithTheThirdCharacter_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("filters");
        QTest::newRow("empty shows all") << "" << true;
        QTest::newRow("one character") << "a" << false;
        QTest::newRow("two characters") << "ab" << false;
        QTest::newRow("three characters") << "abc" << true;
        QTest::newRow("two umlauts") << "ÄÖ" << false;
    }
    void searchStartsWithTheThirdCharacter()
    {
        QFETCH(QString, text);
        QFETCH(bool, filters);
        QCOMPARE(MediaRules::searchTextFilters(text), filters);
    }

    // combo is the chosen sort index and last is the order saved before. In these rows, 11 is the
    // "-keine-" entry. When it was forced while order 5 was last saved, 5 is kept. When it was
    // also the last saved order, 11 is saved.
    void sortOrderSaved_data()
    {
        QTest::addColumn<int>("combo");
        QTest::addColumn<int>("last");
        QTest::addColumn<int>("saved");
        QTest::newRow("own order") << 4 << 0 << 4;
        QTest::newRow("forced -keine- gives way") << 11 << 5 << 5;
        QTest::newRow("-keine- chosen by the user") << 11 << 11 << 11;
    }
    void sortOrderSaved()
    {
        QFETCH(int, combo);
        QFETCH(int, last);
        QFETCH(int, saved);
        QCOMPARE(MediaRules::sortOrderToSave(combo, last), saved);
        // The sort list has twelve entries, and "-keine-" sits at index kSortNone.
        QCOMPARE(MediaRules::sortOrderItems().size(), 12);
        QCOMPARE(MediaRules::sortOrderItems().at(MediaRules::kSortNone), QStringLiteral("-keine-"));
    }

    // The key is the trimmed ISBN when it qualifies, otherwise the short ISBN, otherwise a barcode
    // that isn't one of the library's own codes. A nine-character barcode is rejected as too
    // short.
    void lookupKey_data()
    {
        QTest::addColumn<QString>("isbn");
        QTest::addColumn<QString>("isbnShort");
        QTest::addColumn<QString>("barcode");
        QTest::addColumn<QString>("key");
        // The surrounding blanks are trimmed from the ISBN before it is used as the key.
        QTest::newRow("ISBN first") << " 9783789141633 "
                                    << "3789141631"
                                    << "4006381333931"
                                    << "9783789141633";
        // "978" is too short to serve as a key, so the short ISBN is used instead.
        QTest::newRow("short ISBN next") << "978"
                                         << "3789141631"
                                         << "4006381333931"
                                         << "3789141631";
        QTest::newRow("a foreign barcode") << ""
                                           << ""
                                           << "4006381333931"
                                           << "4006381333931";
        QTest::newRow("own codes are no key") << ""
                                              << ""
                                              << "2000001000014"
                                              << "";
        QTest::newRow("nine characters are too short") << ""
                                                       << ""
                                                       << "123456789"
                                                       << "";
    }
    void lookupKey()
    {
        QFETCH(QString, isbn);
        QFETCH(QString, isbnShort);
        QFETCH(QString, barcode);
        QFETCH(QString, key);
        QCOMPARE(MediaRules::internetLookupKey(isbn, isbnShort, barcode), key);
    }

    // A lookup starts only while a medium is being inserted. It starts for an EAN or ISBN-10
    // barcode that isn't an own code, or for any barcode once an ISBN has been typed. A catalogued
    // medium never starts one.
    void barcodeStartsLookup_data()
    {
        QTest::addColumn<QString>("barcode");
        QTest::addColumn<QString>("isbn");
        QTest::addColumn<bool>("inserting");
        QTest::addColumn<bool>("starts");
        QTest::newRow("EAN of a new medium") << "9783789141633"
                                             << "" << true << true;
        QTest::newRow("ISBN-10 as barcode") << "3789141631"
                                            << "" << true << true;
        QTest::newRow("own code") << "2000001000014"
                                  << "" << true << false;
        QTest::newRow("short code, typed ISBN") << "A-17"
                                                << "3789141631" << true << true;
        QTest::newRow("catalogued medium") << "9783789141633"
                                           << "" << false << false;
        QTest::newRow("short code without ISBN") << "A-17"
                                                 << "" << true << false;
    }
    void barcodeStartsLookup()
    {
        QFETCH(QString, barcode);
        QFETCH(QString, isbn);
        QFETCH(bool, inserting);
        QFETCH(bool, starts);
        QCOMPARE(MediaRules::barcodeStartsLookup(barcode, isbn, inserting), starts);
    }

    // With label type 1, 21 or 42 pending labels count as full pages, while 20 doesn't. Nothing
    // pending, or label type 0, is never full.
    void fullLabelPage_data()
    {
        QTest::addColumn<int>("labelType");
        QTest::addColumn<int>("pending");
        QTest::addColumn<bool>("full");
        QTest::newRow("one page") << 1 << 21 << true;
        QTest::newRow("two pages") << 1 << 42 << true;
        QTest::newRow("one short") << 1 << 20 << false;
        QTest::newRow("nothing pending") << 1 << 0 << false;
        QTest::newRow("simple labels") << 0 << 21 << false;
    }
    void fullLabelPage()
    {
        QFETCH(int, labelType);
        QFETCH(int, pending);
        QFETCH(bool, full);
        QCOMPARE(MediaRules::isFullLabelPage(labelType, pending), full);
    }

    // With 10 as the highest class, class-to decides whenever it is given: 12 to 9 isn't above.
    // Class-from is used only when class-to is empty. A value equal to the maximum isn't above it,
    // and two empty fields give false.
    void classAboveMax_data()
    {
        QTest::addColumn<QString>("from");
        QTest::addColumn<QString>("to");
        QTest::addColumn<bool>("above");
        QTest::newRow("class-to decides") << "12"
                                          << "9" << false;
        QTest::newRow("class-to above") << "5"
                                        << "11" << true;
        QTest::newRow("only class-from") << "11"
                                         << "" << true;
        QTest::newRow("highest class itself") << ""
                                              << "10" << false;
        QTest::newRow("nothing") << ""
                                 << "" << false;
    }
    void classAboveMax()
    {
        QFETCH(QString, from);
        QFETCH(QString, to);
        QFETCH(bool, above);
        QCOMPARE(MediaRules::classAboveMax(from, to, 10), above);
    }

    void programmeKeys()
    {
        // The author gets a blank after its comma. isbnRaw keeps the input unchanged, and a
        // ten-character ISBN is used as it stands.
        const MediaRules::ProgrammeKeys k =
            MediaRules::programmeKeys("9783789141633", "4006381333931", "Ronja", "Lindgren,Astrid");
        QCOMPARE(k.isbn, QStringLiteral("8378914163")); // ten characters from the third on
        QCOMPARE(k.isbnRaw, QStringLiteral("9783789141633"));
        QCOMPARE(k.author, QStringLiteral("Lindgren, Astrid"));
        QCOMPARE(MediaRules::programmeKeys("3789141631", "", "", "").isbn, QStringLiteral("3789141631"));
    }

    // A fixed reference day, the same one passed in historyColour, keeps the results independent
    // of the clock.
    void historyColour_data()
    {
        const QDate today(2024, 5, 15);
        QTest::addColumn<QDate>("expected");
        QTest::addColumn<QDate>("returned");
        QTest::addColumn<int>("colour");
        using C = MediaRules::DueColour;
        // Red means not returned and due before the reference day. Yellow means returned after the
        // due date, and green means returned on the due date. Due today, due later, or no due date
        // at all gives no colour.
        QTest::newRow("out and overdue") << today.addDays(-1) << QDate() << int(C::Red);
        QTest::newRow("back late") << today.addDays(-10) << today.addDays(-3) << int(C::Yellow);
        QTest::newRow("back in time") << today.addDays(-10) << today.addDays(-10) << int(C::Green);
        QTest::newRow("due today is not overdue") << today << QDate() << int(C::None);
        QTest::newRow("due later") << today.addDays(5) << QDate() << int(C::None);
        QTest::newRow("no due date") << QDate() << QDate() << int(C::None);
    }
    void historyColour()
    {
        QFETCH(QDate, expected);
        QFETCH(QDate, returned);
        QFETCH(int, colour);
        QCOMPARE(int(MediaRules::historyDueColour(expected, returned, QDate(2024, 5, 15))), colour);
    }
};

QTEST_MAIN(TestMediaRules)
#include "tst_mediarules.moc"
