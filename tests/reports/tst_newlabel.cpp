// Re-labelling: the spine label rule, the marks and counts a scan leaves,
// and the window's scanner keys and print question.
#include "reports/frmNewLabel.h"
#include "reports/newlabel.h"
#include "support/SeedRows.h"
#include "support/TestDataModule.h"
#include "support/WidgetLookup.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QtTest>

namespace {

// Tests the re-labelling rules in NewLabel and the TfrmNewLabel window. The rules are: the spine
// label from an author's name, page text for sheets of 21 labels, and a scan that marks a book for
// printing and stores its spine label. In the seeded data, book B5 is already marked, so every
// count starts at 1. The window tests replace printLabelPage with a lambda that counts calls
// instead of printing. none is a null QVariant that the seed rows use to store NULL columns.
const QVariant none;

// Authors: 1 Müller, 2 Li (short name). Publisher 1. Books by barcode:
//   B1 own spine label "KIN", B2 by Müller without one, B3 by Li without one,
//   B4 without author, B5 by Müller, already marked.
void seed(Connection& c)
{
    SeedRows{"authors", {"ID", "LASTNAME", "FIRSTNAME"}, {{1, "Müller", "Anna"}, {2, "Li", "Bo"}}}.insertInto(
        c);
    SeedRows{"publishers", {"ID", "NAME"}, {{1, "Carlsen"}}}.insertInto(c);
    SeedRows{"books",
             {"ID", "TITLE", "BARCODE", "AUTHORID", "PUBLISHERID", "RLABEL", "PRINT_LABEL"},
             {
                 {1, "Kinderbuch", "B1", 1, 1, "KIN", 0},
                 {2, "Drachenreiter", "B2", 1, 1, none, 0},
                 {3, "Kurz", "B3", 2, none, none, 0},
                 {4, "Ohne Autor", "B4", none, none, none, 0},
                 {5, "Schon markiert", "B5", 1, 1, "MÜL", 1},
             }}
        .insertInto(c);
}

// Reads the stored spine label of the book with the given barcode, using a bound parameter.
QString spineOf(TestDataModule& t, const QString& code)
{
    return t.scalar("select rlabel from books where barcode = :C", {{"C", code}}).toString();
}

// Counts the books currently marked for label printing.
int marked(TestDataModule& t)
{
    return t.scalar("select count(*) from books where print_label = 1").toInt();
}

} // namespace

class TestNewLabel : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // The spine is the last name in capitals, cut to three letters: "Müller" gives "MÜL", "Ende"
    // gives "END", a shorter name stays whole, and no name gives an empty spine.
    void spineFromAuthor_data()
    {
        QTest::addColumn<QString>("lastName");
        QTest::addColumn<QString>("spine");
        QTest::newRow("long name") << "Müller"
                                   << "MÜL";
        QTest::newRow("short name") << "Li"
                                    << "LI";
        QTest::newRow("no author") << ""
                                   << "";
        QTest::newRow("three letters") << "Ende"
                                       << "END";
    }
    void spineFromAuthor()
    {
        QFETCH(QString, lastName);
        QFETCH(QString, spine);
        QCOMPARE(NewLabel::spineFromAuthor(lastName), spine);
    }

    // A sheet holds 21 labels, and the text is full sheets + remainder. For example, 25 gives 25 /
    // 21 = 1 and 25 % 21 = 4, so "1 + 4". A question is asked only when the remainder is not zero.
    void pagesAndRemainder_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<QString>("pages");
        QTest::addColumn<bool>("asks");
        QTest::newRow("nothing") << 0 << "0 + 0" << false;
        QTest::newRow("one sheet") << 21 << "1 + 0" << false;
        QTest::newRow("25") << 25 << "1 + 4" << true;
        QTest::newRow("two sheets") << 42 << "2 + 0" << false;
        QTest::newRow("less than a sheet") << 5 << "0 + 5" << true;
    }
    void pagesAndRemainder()
    {
        QFETCH(int, count);
        QFETCH(QString, pages);
        QFETCH(bool, asks);
        QCOMPARE(NewLabel::pagesText(count), pages);
        const QString question = NewLabel::remainderQuestion(count);
        QCOMPARE(!question.isEmpty(), asks);
        if (asks) QVERIFY(question.contains(QStringLiteral("eine Seite mit %1 Etiketten").arg(count % 21)));
    }

    // The description is title, author and publisher joined by ", ", with empty parts when
    // missing. The marked count starts at 1. A found book that is not yet marked raises it to 2,
    // while B5 and an unknown code leave it at 1.
    void scanMarksAndWritesSpine_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<bool>("found");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QString>("spine");
        QTest::addColumn<int>("markedAfter");
        QTest::newRow("own spine label kept") << "B1" << true << "Kinderbuch, Müller, Carlsen"
                                              << "KIN" << 2;
        QTest::newRow("spine from author") << "B2" << true << "Drachenreiter, Müller, Carlsen"
                                           << "MÜL" << 2;
        QTest::newRow("short author") << "B3" << true << "Kurz, Li, "
                                      << "LI" << 2;
        QTest::newRow("no author") << "B4" << true << "Ohne Autor, , "
                                   << "" << 2;
        QTest::newRow("already marked") << "B5" << true << "Schon markiert, Müller, Carlsen"
                                        << "MÜL" << 1;
        QTest::newRow("unknown code") << "X9" << false << ", , "
                                      << "" << 1;
    }
    void scanMarksAndWritesSpine()
    {
        QFETCH(QString, code);
        QFETCH(bool, found);
        QFETCH(QString, shown);
        QFETCH(QString, spine);
        QFETCH(int, markedAfter);
        TestDataModule t(seed);
        const NewLabel::Scan scan = NewLabel::scan(t.conn(), code);
        QCOMPARE(scan.found, found);
        QCOMPARE(scan.describe(), shown);
        QCOMPARE(scan.spineLabel, spine);
        QCOMPARE(marked(t), markedAfter);
        QCOMPARE(NewLabel::markedCount(t.conn()), markedAfter);
        if (found) QCOMPARE(spineOf(t, code), spine);
    }

    // A code with a quote is a value, not SQL.
    void scanTakesCodeAsValue()
    {
        TestDataModule t(seed);
        // The count stays at 1, so the quoted text matched no book and marked none.
        const NewLabel::Scan scan = NewLabel::scan(t.conn(), "B1' or '1'='1");
        QVERIFY(!scan.found);
        QCOMPARE(marked(t), 1);
    }

    void windowScansWithEnterAndTab()
    {
        TestDataModule t(seed);
        TfrmNewLabel w(*t.dm);
        w.show();
        auto* edBarcode = child<QLineEdit>(&w, "edBarcode");
        auto* btnPrint = child<QPushButton>(&w, "btnPrint");
        // At start the count shows the one book seeded as marked, and printing is already enabled.
        QCOMPARE(child<QLabel>(&w, "lblCount")->text(), QString("1"));
        QVERIFY(btnPrint->isEnabled());

        edBarcode->setText("B2");
        // Tab scans the code as Return does. The count becomes 2, which is less than a sheet: "0 +
        // 2".
        QTest::keyClick(edBarcode, Qt::Key_Tab);
        QCOMPARE(edBarcode->text(), QString()); // cleared, ready for the next code
        QCOMPARE(child<QLineEdit>(&w, "edRLabel")->text(), QString("MÜL"));
        QVERIFY(child<QLabel>(&w, "lblMedium")->text().startsWith("Drachenreiter"));
        QCOMPARE(child<QLabel>(&w, "lblCount")->text(), QString("2"));
        QCOMPARE(child<QLabel>(&w, "lblPages")->text(), QString("0 + 2"));

        edBarcode->setText("B3");
        QTest::keyClick(edBarcode, Qt::Key_Return);
        QCOMPARE(child<QLabel>(&w, "lblCount")->text(), QString("3"));
        QCOMPARE(spineOf(t, "B3"), QString("LI"));
    }

    void printAsksForAPartSheet_data()
    {
        QTest::addColumn<bool>("answerYes");
        QTest::addColumn<bool>("printed");
        QTest::newRow("Ja prints") << true << true;
        QTest::newRow("Nein does not") << false << false;
    }
    void printAsksForAPartSheet()
    {
        QFETCH(bool, answerYes);
        QFETCH(bool, printed);
        TestDataModule t(seed);
        TfrmNewLabel w(*t.dm);
        int calls = 0;
        bool askUser = true;
        int start = 0;
        w.printLabelPage = [&](bool ask, int s) {
            ++calls;
            askUser = ask;
            start = s;
        };
        w.show();
        // The spin box value should reach the printer unchanged as the start label.
        child<QSpinBox>(&w, "seStartLabel")->setValue(7);
        t.dialogs().queueAnswer(answerYes ? Dialogs::Button::Yes : Dialogs::Button::No);
        QTest::mouseClick(child<QPushButton>(&w, "btnPrint"), Qt::LeftButton);
        // One book is marked, so 1 % 21 = 1 and the question mentions one label.
        QVERIFY(t.messages().last().contains("eine Seite mit 1 Etiketten"));
        QCOMPARE(calls, printed ? 1 : 0);
        if (printed) {
            QVERIFY(!askUser); // the preview follows without a second question
            QCOMPARE(start, 7);
        }
        QVERIFY(!w.isVisible()); // the window closes either way
    }

    void printWholeSheetWithoutQuestion()
    {
        // Five seeded books plus 16 new ones are all marked, so 21 labels fill exactly one sheet,
        // "1 + 0". Printing then adds no message and calls the printer once.
        TestDataModule t([](Connection& c) {
            seed(c);
            c.execute("update books set print_label = 1"); // 5 marked
            for (int i = 0; i < 16; ++i)
                c.execute("insert into books (id, title, barcode, print_label) values (:I, 'x', :B, 1)",
                          {{"I", 100 + i}, {"B", QString("C%1").arg(i)}});
        });
        TfrmNewLabel w(*t.dm);
        int calls = 0;
        w.printLabelPage = [&](bool, int) { ++calls; };
        w.show();
        QCOMPARE(child<QLabel>(&w, "lblPages")->text(), QString("1 + 0"));
        const int before = t.messages().size();
        QTest::mouseClick(child<QPushButton>(&w, "btnPrint"), Qt::LeftButton);
        QCOMPARE(t.messages().size(), before);
        QCOMPARE(calls, 1);
    }
};

QTEST_MAIN(TestNewLabel)
#include "tst_newlabel.moc"
