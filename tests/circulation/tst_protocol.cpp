/*
 * Tests the loan protocol list in three parts. First come the pure Protocol helpers: the filter
 * statement run against a seeded school library, the filter label, the due-date colours and the
 * history-start arithmetic. Then the TfmProtocolList frame is driven through its widgets, and last
 * comes TfrmShowBooks. QtTest runs the slots in declaration order: the filterStatement rows share
 * one lazily built library in m_library, which dropLibrary frees right after, while each frame
 * test builds its own data module because it writes. The frame keeps its from-date in the settings
 * row's HISTORYSTART and reads it when a frame is built.
 */
#include "circulation/fmProtocolList.h"
#include "circulation/frmShowBooks.h"
#include "circulation/protocol.h"
#include "platform/Clock.h"
#include "readers/fCalendarDialog.h"
#include "support/SeedRows.h"
#include "support/TestDataModule.h"

#include <QAction>
#include <QCheckBox>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTableView>
#include <QtTest>

namespace {

// A small school library. Loans (protocol ids newest last, dates in days from
// today):
//   1  book 1  reader 1  out -40  back -35   (ended before the range)
//   2  book 2  reader 1  out -40  open       (began before the range, open)
//   3  book 6  reader 1  out -45  back -25   (ended inside the range)
//   4  book 3  reader 2  out -20  back  -5
//   5  book 4  reader 2  out -10  open, due -2  (overdue)
//   6  book 5  reader 2  out  -3  open, due today
//   7  book 1  reader 1  out  -1  open, due +20
void seedLibrary(Connection& c)
{
    // The apostrophe in the name is doubled inside the SQL literal; the name appears again in the
    // filter label.
    c.execute("insert into readers (ID, BARCODE, LASTNAME, FIRSTNAME, ACTIVE, CLASS, CLASS_SUFFIX) values "
              "(1, '2000002000013', 'O''Brien', 'Clara', 1, 7, 'b')");
    c.execute("insert into readers (ID, BARCODE, LASTNAME, FIRSTNAME, ACTIVE, CLASS, CLASS_SUFFIX) values "
              "(2, '2000002000020', 'Müller', 'Jonas', 1, 5, 'a')");
    const QVariant none;
    // Titles carry %, an apostrophe, ß, umlauts and an en dash, and book 2 has an ISBN ending in
    // X. This lets the text search be checked against SQL pattern characters and non-ASCII text.
    SeedRows{"books",
             {"ID", "TITLE", "INVENTORYNO", "BARCODE", "ISBN", "MEDIATYPE", "READERID"},
             {
                 {1, "Der kleine Drache Funkel", "00001", "2000001000014", "978-3-12-345678-9", 1, 1},
                 {2, "100% Mathe – Übungsheft", "00002", "2000001000021", "3-12-345678-X", 1, 1},
                 {3, "Rock'n'Roll für Kinder", "00003", "2000001000038", none, 1, none},
                 {4, "1000 Fragen an die Natur", "00004", "2000001000045", none, 1, 2},
                 {5, "Straße der Drachen", "00005", "2000001000052", none, 1, 2},
                 {6, "Emil und die Detektive", "00010", "2000001000069", none, 1, none},
             }}
        .insertInto(c);
    const QDate today = QDate::currentDate();
    auto day = [&today](int offset) { return QVariant(today.addDays(offset)); };
    // status 1: open, 2: returned
    SeedRows{"protocol",
             {"ID", "BOOKID", "READERID", "DATE_OUT", "DATE_BACK_EXPECTED", "DATE_BACK", "STATUS"},
             {
                 {1, 1, 1, day(-40), day(-26), day(-35), 2},
                 {2, 2, 1, day(-40), day(-12), none, 1},
                 {3, 6, 1, day(-45), day(-31), day(-25), 2},
                 {4, 3, 2, day(-20), day(-6), day(-5), 2},
                 {5, 4, 2, day(-10), day(-2), none, 1},
                 {6, 5, 2, day(-3), day(0), none, 1},
                 {7, 1, 1, day(-1), day(20), none, 1},
             }}
        .insertInto(c);
    // Books 1 and 4 get the dates of their open loans 7 and 5, which the extension tests expect to
    // change along with the loan.
    c.execute("update books set DATE_OUT = current_date - 1, DATE_BACK = current_date + 20 where ID = 1");
    c.execute("update books set DATE_OUT = current_date - 10, DATE_BACK = current_date - 2 where ID = 4");
    // The generators are moved past the seeded ids, so a value drawn from them cannot collide with
    // those rows.
    for (const char* gen : {"READERS_GEN", "BOOKS_GEN", "PROTOCOL_GEN"})
        c.setGenerator(gen, 100);
    // HISTORYSTART 0 makes the frame's default range begin 30 days back.
    c.execute("update settings set HISTORYSTART = 0");
}

QList<int> listedIds(Dataset* ds)
{
    QList<int> ids;
    // Everything is fetched first, so fetchedCount covers the whole result and not only the rows
    // read so far.
    ds->fetchAll();
    for (int r = 0; r < ds->fetchedCount(); ++r)
        ids << ds->valueAt(r, ds->fieldIndex(QStringLiteral("ID"))).toInt();
    return ids;
}

QDate dueOf(TestDataModule& m, int protocolId)
{
    return m.scalar("select DATE_BACK_EXPECTED from protocol where ID = :ID", {{"ID", protocolId}}).toDate();
}

// The lending window's lower half, on the library.
struct Frame
{
    // m is declared before frame, which is built on m's data module.
    TestDataModule m{seedLibrary};
    TfmProtocolList frame{*m.dm};
    Frame() { frame.resize(1200, 400); }
    Dataset* list() { return m.dm->qryProtocol; }
    // The grid's cursor on a loan, as a click would put it.
    void select(int protocolId)
    {
        // locate moves the dataset cursor, and the view's index is then set to that row. Actions
        // that read the grid's selection therefore see the same loan.
        QVERIFY(list()->locate("ID", protocolId));
        frame.dbgProtocol->setCurrentIndex(frame.model()->index(list()->currentRow(), 0));
    }
};

} // namespace

class TestProtocol : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void filterStatement_data();
    void filterStatement();
    // Runs right after the filterStatement rows and frees their shared library before the frame
    // tests build their own.
    void dropLibrary() { m_library.reset(); }
    void filterLabel();
    void dueDateColour_data();
    void dueDateColour();
    void historyStart();

    void frameReaderFilter();
    void frameSearchTextNeedsThreeCharacters();
    void frameDateRange();
    void frameColoursTheLimitColumn();
    void frameExtend();
    void frameIndividualDate();
    void frameShowMediumAndRow();
    void showBooksListsOpenLoansOfTheReader();

private:
    // Built by the first filterStatement row and reused by the rest.
    std::unique_ptr<TestDataModule> m_library;
};

void TestProtocol::filterStatement_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QVariant>("from"); // days from today, null = no limit
    QTest::addColumn<QVariant>("until");
    QTest::addColumn<int>("reader");
    QTest::addColumn<QList<int>>("ids"); // newest first

    const QVariant none;
    QTest::newRow("everything") << "" << none << none << 0 << QList<int>{7, 6, 5, 4, 3, 2, 1};
    // Loan 2 is open but began before the range: it has no return date.
    QTest::newRow("30 days") << "" << QVariant(-30) << QVariant(0) << 0 << QList<int>{7, 6, 5, 4, 3};
    QTest::newRow("30 days, reader 1") << "" << QVariant(-30) << QVariant(0) << 1 << QList<int>{7, 3};
    // By these lists, a returned loan shows when its span meets the range (out by the until date,
    // back by the from date). An open loan shows when it began on or after the from date, whatever
    // the until date. So loan 3 (-45 to -25) is in at 30 days, while loan 1 (-40 to -35) and open
    // loan 2 (from -40) are out.
    QTest::newRow("until -30: began or ended by then, or open")
        << "" << none << QVariant(-30) << 0 << QList<int>{7, 6, 5, 3, 2, 1};
    // Case is ignored: "drache" matches book 1 (loans 7 and 1) and book 5 (loan 6).
    QTest::newRow("title part, any case") << "drache" << none << none << 0 << QList<int>{7, 6, 1};
    // No folding widens ß to SS, so the upper-case spelling with SS finds nothing.
    QTest::newRow("umlaut and ß") << QString::fromUtf8("STRASSE") << none << none << 0 << QList<int>{};
    QTest::newRow("ß as typed") << QString::fromUtf8("straße") << none << none << 0 << QList<int>{6};
    QTest::newRow("apostrophe") << "Rock'n'Roll" << none << none << 0 << QList<int>{4};
    // % and _ match only themselves. As wildcards, "100%" and "1_00" would also hit "1000 Fragen
    // an die Natur" (loan 5).
    QTest::newRow("per cent is a letter") << "100%" << none << none << 0 << QList<int>{2};
    QTest::newRow("underscore is a letter") << "1_00" << none << none << 0 << QList<int>{};
    // The inventory number must match whole: "00001" hits book 1's loans, while its part "0001"
    // finds nothing.
    QTest::newRow("inventory number equals") << "00001" << none << none << 0 << QList<int>{7, 1};
    QTest::newRow("inventory number part is no hit") << "0001" << none << none << 0 << QList<int>{};
    QTest::newRow("barcode") << "2000001000045" << none << none << 0 << QList<int>{5};
    QTest::newRow("ISBN as typed") << "3-12-345678-X" << none << none << 0 << QList<int>{2};
    // The quotes stay part of the searched text, so nothing matches.
    QTest::newRow("injection stays text") << "x' or '1'='1" << none << none << 0 << QList<int>{};
    // A value longer than any column must give no rows rather than a failing query.
    QTest::newRow("longer than any column")
        << QString(600, QLatin1Char('a')) << none << none << 0 << QList<int>{};
    QTest::newRow("all conditions") << "drache" << QVariant(-30) << QVariant(0) << 2 << QList<int>{6};
}

void TestProtocol::filterStatement()
{
    QFETCH(QString, text);
    QFETCH(QVariant, from);
    QFETCH(QVariant, until);
    QFETCH(int, reader);
    QFETCH(QList<int>, ids);

    // The statement only reads: one library serves every row.
    if (!m_library) m_library = std::make_unique<TestDataModule>(seedLibrary);
    TestDataModule& m = *m_library;
    const QDate today = QDate::currentDate();
    Protocol::Filter f;
    f.text = text;
    if (!from.isNull()) f.from = today.addDays(from.toInt());
    if (!until.isNull()) f.until = today.addDays(until.toInt());
    f.readerId = reader;
    const Protocol::Statement st = Protocol::filterStatement(f);
    const ResultSet rows = m.conn().select(st.sql, st.params);
    QList<int> got;
    for (int r = 0; r < rows.size(); ++r)
        got << rows.value(r, "ID").toInt();
    QCOMPARE(got, ids);
}

void TestProtocol::filterLabel()
{
    Protocol::Filter f;
    f.from = QDate(2024, 3, 1);
    f.until = QDate(2024, 3, 31);
    // An empty reader name prints as ALLE, and dates print as dd.MM.yyyy.
    QCOMPARE(Protocol::filterLabel(f, {}),
             QStringLiteral("Datum von 01.03.2024 bis 31.03.2024; Leser: ALLE"));
    f.text = QStringLiteral("Drache");
    // A search text comes first, quoted, before the date part.
    QCOMPARE(Protocol::filterLabel(f, QStringLiteral("Clara O'Brien")),
             QStringLiteral("Filter: \"Drache\"; Datum von 01.03.2024 bis 31.03.2024; Leser: Clara O'Brien"));
}

void TestProtocol::dueDateColour_data()
{
    QTest::addColumn<QDate>("due");
    QTest::addColumn<QDate>("back");
    QTest::addColumn<QColor>("colour"); // invalid = the grid's own
    const QDate today(2024, 5, 15);
    // The due day itself already counts as overdue while the medium is out; only a later due date
    // gives kOut.
    QTest::newRow("due today, out: overdue") << today << QDate() << Protocol::kOverdue;
    QTest::newRow("due yesterday, out") << today.addDays(-1) << QDate() << Protocol::kOverdue;
    QTest::newRow("due tomorrow, out") << today.addDays(1) << QDate() << Protocol::kOut;
    // A returned medium is late only when it came back after the due day. Back on or before that
    // day gives kReturned.
    QTest::newRow("due yesterday, back today: late") << today.addDays(-1) << today << Protocol::kReturnedLate;
    QTest::newRow("due yesterday, back that day")
        << today.addDays(-1) << today.addDays(-1) << Protocol::kReturned;
    QTest::newRow("due today, back today") << today << today << Protocol::kReturned;
    QTest::newRow("due tomorrow, back") << today.addDays(1) << today << Protocol::kReturned;
    // No due date gives no colour, which value_or below turns into an invalid QColor to compare.
    QTest::newRow("no due date") << QDate() << QDate() << QColor();
}

void TestProtocol::dueDateColour()
{
    QFETCH(QDate, due);
    QFETCH(QDate, back);
    QFETCH(QColor, colour);
    // A fixed time on the fixed day keeps the result independent of the clock.
    const QDateTime now(QDate(2024, 5, 15), QTime(8, 5));
    const auto got = Protocol::dueDateColour(due.isValid() ? QVariant(due) : QVariant(),
                                             back.isValid() ? QVariant(back) : QVariant(), now);
    QCOMPARE(got.value_or(QColor()), colour);
}

void TestProtocol::historyStart()
{
    const QDate today(2024, 5, 15);
    // A null or zero history start means 30 days back: 15 May minus 30 days is 15 April. 7 gives 8
    // May.
    QCOMPARE(Protocol::defaultFrom(today, QVariant()), QDate(2024, 4, 15));
    QCOMPARE(Protocol::defaultFrom(today, 0), QDate(2024, 4, 15));
    QCOMPARE(Protocol::defaultFrom(today, 7), QDate(2024, 5, 8));
    // historyStartFor turns a chosen from-date back into a day count: 8 May is 7 days before 15
    // May.
    QCOMPARE(Protocol::historyStartFor(QDate(2024, 5, 8), today), 7);
    // An empty text rebuilds the list, so clearing the field shows everything again. One or two
    // characters do not rebuild it, three do.
    QVERIFY(Protocol::textRebuildsList(QString()));
    QVERIFY(!Protocol::textRebuildsList(QStringLiteral("ab")));
    QVERIFY(Protocol::textRebuildsList(QStringLiteral("abc")));
}

void TestProtocol::frameReaderFilter()
{
    Frame f;
    const QDate today = QDate::currentDate();
    // HISTORYSTART 0: the range starts 30 days back.
    QCOMPARE(f.frame.edDateFrom->date(), today.addDays(-30));
    QCOMPARE(f.frame.edDateUntil->date(), today);
    // The current-reader box is on, but with no reader chosen yet the list spans every reader.
    QVERIFY(f.frame.cbActReader->isChecked());
    QVERIFY(!f.frame.cbToday->isChecked());

    // No reader found yet: every reader.
    f.frame.FilterProtocol();
    QCOMPARE(listedIds(f.list()), (QList<int>{7, 6, 5, 4, 3}));
    QVERIFY(f.frame.lblFilter->text().endsWith("Leser: ALLE"));

    // Reader 1's loans in range are 7 and 3; the label names the reader first name first.
    f.frame.setReaderID(1);
    f.frame.FilterProtocol();
    QCOMPARE(listedIds(f.list()), (QList<int>{7, 3}));
    QCOMPARE(f.frame.lblFilter->text(),
             QStringLiteral("Datum von %1 bis %2; Leser: Clara O'Brien")
                 .arg(today.addDays(-30).toString("dd.MM.yyyy"), today.toString("dd.MM.yyyy")));

    // "akt. Leser" off: everybody's loans.
    f.frame.cbActReader->click();
    // The click alone refilters; no FilterProtocol call is needed.
    QCOMPARE(listedIds(f.list()), (QList<int>{7, 6, 5, 4, 3}));
    QVERIFY(f.frame.lblFilter->text().endsWith("Leser: ALLE"));

    // Return mode keeps to the reader of the last return all the same.
    f.frame.setReturnMode(true);
    f.frame.setReaderID(2);
    f.frame.FilterProtocol();
    // Reader 2's loans 6, 5 and 4 show, though the current-reader box is still off.
    QCOMPARE(listedIds(f.list()), (QList<int>{6, 5, 4}));
    QVERIFY(f.frame.lblFilter->text().endsWith(QString::fromUtf8("Leser: Jonas Müller")));
}

void TestProtocol::frameSearchTextNeedsThreeCharacters()
{
    Frame f;
    f.frame.FilterProtocol();
    const QList<int> all = listedIds(f.list());
    // Two typed characters leave the list as it was.
    QTest::keyClicks(f.frame.edSearchProtocol, "dr");
    QCOMPARE(listedIds(f.list()), all);
    QTest::keyClicks(f.frame.edSearchProtocol, "a");
    // With "dra" the list narrows to loans 7 and 6. Loan 1 also matches but lies outside the
    // 30-day range.
    QCOMPARE(listedIds(f.list()), (QList<int>{7, 6}));
    QVERIFY(f.frame.lblFilter->text().startsWith("Filter: \"dra\"; "));
    f.frame.edSearchProtocol->clear();
    QCOMPARE(listedIds(f.list()), all);
}

void TestProtocol::frameDateRange()
{
    Frame f;
    const QDate today = QDate::currentDate();
    f.frame.FilterProtocol();

    // "heute": today's loans only (none began or ended today here).
    f.frame.cbToday->click();
    // heute sets the from-date to today. No loan here began or ended today, so the list is empty.
    QCOMPARE(f.frame.edDateFrom->date(), today);
    QCOMPARE(listedIds(f.list()), QList<int>{});
    f.frame.cbToday->click();
    // Unchecking restores the range given by HISTORYSTART.
    QCOMPARE(f.frame.edDateFrom->date(), today.addDays(-30));
    // Neither click is the librarian's range: HISTORYSTART stays.
    QCOMPARE(f.m.scalar("select HISTORYSTART from settings").toInt(), 0);

    // A from-date the librarian sets is the next session's range.
    f.frame.edDateFrom->setDate(today.addDays(-38));
    // The new date refilters at once. Loan 1, back at -35, now falls in the range, while open loan
    // 2 from -40 still does not.
    QCOMPARE(listedIds(f.list()), (QList<int>{7, 6, 5, 4, 3, 1}));
    QCOMPARE(f.m.scalar("select HISTORYSTART from settings").toInt(), 38);
    f.frame.edDateUntil->setDate(today.addDays(-30));
    // Until -30 drops loan 4 (-20 to -5). It keeps the open loans that began after the from-date
    // and loan 3, whose span (-45 to -25) still covers the range.
    QCOMPARE(listedIds(f.list()), (QList<int>{7, 6, 5, 3, 1}));

    // Settings are refreshed so the dataset holds the written HISTORYSTART before a second frame
    // reads it.
    f.m.dm->qrySettings->refresh();
    TfmProtocolList next(*f.m.dm);
    QCOMPARE(next.edDateFrom->date(), today.addDays(-38));
}

void TestProtocol::frameColoursTheLimitColumn()
{
    Frame f;
    // All readers' loans are listed, so every colour case is present.
    f.frame.cbActReader->setChecked(false);
    f.frame.FilterProtocol();
    ProtocolListModel* model = f.frame.model();
    const int limit = model->columnOf("DATE_BACK_EXPECTED");
    const int title = model->columnOf("TITLE");
    QVERIFY(limit >= 0 && title >= 0);
    // A loan's row is its position in the fetched list, which matches the model's rows.
    auto colourOf = [&](int protocolId, int column) {
        const int row = listedIds(f.list()).indexOf(protocolId);
        return model->data(model->index(row, column), Qt::BackgroundRole).value<QColor>();
    };
    QCOMPARE(colourOf(6, limit), Protocol::kOverdue); // due today
    QCOMPARE(colourOf(5, limit), Protocol::kOverdue);
    QCOMPARE(colourOf(7, limit), Protocol::kOut);
    // Loans 4 and 3 came back one and six days after their due dates, so both are late.
    QCOMPARE(colourOf(4, limit), Protocol::kReturnedLate);
    QCOMPARE(colourOf(3, limit), Protocol::kReturnedLate);
    // Only the due-date column is coloured.
    QVERIFY(!colourOf(6, title).isValid());
}

void TestProtocol::frameExtend()
{
    Frame f;
    f.frame.cbActReader->setChecked(false);
    f.frame.FilterProtocol();
    // The date an extension gives, by the database's rule.
    const QDate expected =
        f.m.conn()
            .callProcedure("P_GETBACKDATE", {{"P_EXTEND", 1}, {"P_BOOKID", 4}, {"P_READERID", 2}})
            .value("P_BACKDATE")
            .toDate();
    QVERIFY(expected > QDate::currentDate());
    // Loan 5 is overdue, and the extend entry acts on the grid's current row.
    f.select(5);
    QVERIFY(f.frame.mnExtend->isEnabled());
    f.frame.mnExtend->trigger();
    QCOMPARE(dueOf(f.m, 5), expected);
    // Book 4's own due date follows the loan.
    QCOMPARE(f.m.scalar("select DATE_BACK from books where ID = 4").toDate(), expected);
    // The list shows the new date and stays on the loan.
    QCOMPARE(f.list()->value("ID").toInt(), 5);
    QCOMPARE(f.list()->value("DATE_BACK_EXPECTED").toDate(), expected);
    // No message is raised on the way.
    QCOMPARE(f.m.messages(), QStringList{});
}

void TestProtocol::frameIndividualDate()
{
    Frame f;
    f.frame.cbActReader->setChecked(false);
    f.frame.FilterProtocol();
    int focused = 0;
    // The hook counts how often the frame hands focus back to the reader field.
    f.frame.focusReaderField = [&] { ++focused; };
    const QDate today = QDate::currentDate();
    const QDate wanted = today.addDays(21);

    // Cancelled: nothing changes.
    f.select(7);
    QDate offered;
    // The queued callback receives the modal calendar dialog, reads its preset date and presses
    // Cancel.
    f.m.dialogs().queueModal([&](QWidget* w) {
        auto* dlg = qobject_cast<TfrmCalendarDialog*>(w);
        offered = dlg->sDateEdit1->date();
        dlg->findChild<QPushButton*>("btnCancel")->click();
        return 0;
    });
    f.frame.mnIndividualDate->trigger();
    QCOMPARE(offered, today.addDays(20)); // preset with the loan's due date
    QCOMPARE(dueOf(f.m, 7), today.addDays(20));
    // A cancelled dialog neither changes the date nor moves focus.
    QCOMPARE(focused, 0);

    f.m.dialogs().queueModal([&](QWidget* w) {
        auto* dlg = qobject_cast<TfrmCalendarDialog*>(w);
        dlg->sDateEdit1->setDate(wanted);
        dlg->findChild<QPushButton*>("btnOK")->click();
        return 1;
    });
    f.frame.mnIndividualDate->trigger();
    QCOMPARE(dueOf(f.m, 7), wanted);
    // The list stays on loan 7 and shows the new date. Book 1's date follows because loan 7 is its
    // open loan.
    QCOMPARE(f.list()->value("ID").toInt(), 7);
    QCOMPARE(f.m.scalar("select DATE_BACK from books where ID = 1").toDate(), wanted);
    QCOMPARE(f.list()->value("DATE_BACK_EXPECTED").toDate(), wanted);
    QCOMPARE(focused, 1);

    // A returned loan of the same medium leaves the medium's date alone.
    f.frame.edDateFrom->setDate(today.addDays(-60));
    // The range was widened to 60 days so returned loan 1 of book 1 is listed and can be selected.
    f.select(1);
    f.m.dialogs().queueModal([&](QWidget* w) {
        auto* dlg = qobject_cast<TfrmCalendarDialog*>(w);
        dlg->sDateEdit1->setDate(today.addDays(5));
        dlg->findChild<QPushButton*>("btnOK")->click();
        return 1;
    });
    f.frame.mnIndividualDate->trigger();
    QCOMPARE(dueOf(f.m, 1), today.addDays(5));
    // Book 1 keeps the date of its open loan 7.
    QCOMPARE(f.m.scalar("select DATE_BACK from books where ID = 1").toDate(), wanted);
    // Each queued dialog callback was used.
    QVERIFY(f.m.dialogs().allAnswersUsed());
}

void TestProtocol::frameShowMediumAndRow()
{
    Frame f;
    f.frame.cbActReader->setChecked(false);
    f.frame.FilterProtocol();
    QCOMPARE(f.list()->value("ID").toInt(), 7); // newest first, cursor on top

    // showProtocolRow moves both the dataset cursor and the grid's current row to the loan.
    f.frame.showProtocolRow(4);
    QCOMPARE(f.list()->value("ID").toInt(), 4);
    QCOMPARE(f.frame.dbgProtocol->currentIndex().row(), f.list()->currentRow());

    // Without the hook the entry is disabled; the export is always offered.
    Q_EMIT f.frame.pmProtocol->aboutToShow();
    QVERIFY(!f.frame.mnShow->isEnabled());
    QVERIFY(f.frame.mnExport->isEnabled());
    QList<int> shown;
    f.frame.showMedium = [&](int bookId) { shown << bookId; };
    // Emitting aboutToShow runs the menu's enabling again without opening the menu, now with the
    // hook set.
    Q_EMIT f.frame.pmProtocol->aboutToShow();
    QVERIFY(f.frame.mnShow->isEnabled());
    f.frame.mnShow->trigger();
    // Loan 4 is for book 3, so that id reaches the hook.
    QCOMPARE(shown, QList<int>{3});
    // No edit is pending, so there is nothing to cancel.
    QVERIFY(!f.frame.cancelPendingEdit());
}

void TestProtocol::showBooksListsOpenLoansOfTheReader()
{
    TestDataModule m(seedLibrary);
    TfrmShowBooks w(*m.dm);
    QCOMPARE(w.windowTitle(), QString::fromUtf8("ausgeliehene Bücher"));
    auto titlesOf = [&] {
        QStringList titles;
        Dataset* ds = w.list();
        ds->fetchAll();
        for (int r = 0; r < ds->fetchedCount(); ++r)
            titles << ds->valueAt(r, ds->fieldIndex("TITLE")).toString();
        titles.sort();
        return titles;
    };
    // ReaderID is set before show. show opens the list for that reader and sets the data module's
    // active mask.
    w.ReaderID = 2;
    w.show();
    QVERIFY(w.list()->isActive());
    QCOMPARE(m.dm->fActiveMask, QStringLiteral("frmShowBooks"));
    // Titles are sorted, so only which loans are listed is checked, not their order. Reader 2
    // holds books 4 and 5.
    QCOMPARE(titlesOf(), (QStringList{"1000 Fragen an die Natur", QString::fromUtf8("Straße der Drachen")}));
    w.close();
    // Closing the window closes its dataset again.
    QVERIFY(!w.list()->isActive());

    w.ReaderID = 1;
    w.show();
    // Reader 1's open loans are 2 and 7; the returned loans 1 and 3 do not show.
    QCOMPARE(titlesOf(),
             (QStringList{QString::fromUtf8("100% Mathe – Übungsheft"), "Der kleine Drache Funkel"}));
    w.close();
}

// QTEST_MAIN creates a full QApplication, which the widgets need.
QTEST_MAIN(TestProtocol)
#include "tst_protocol.moc"
