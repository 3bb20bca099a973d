/*
 * Tests how the report engine places bands on pages. prepare() turns an XML template and a data
 * source into a Document. layoutAll, ensurePage or startBackgroundLayout then lay out its pages,
 * which the tests read back through pageTexts, pageCount and pageSizeMm. The helpers build a 100 x
 * 50 mm list template, a generated row source and a body-only view of every page, so most data
 * rows compare page bodies as joined strings. Other tests cover label sheets, auto-height pages,
 * lazy reading of the source, variables, bound SQL parameters and how errors surface.
 */
#include "platform/report/Report.h"
#include "platform/report/ReportDocument.h"
#include "support/TestDatabase.h"

#include <QSignalSpy>
#include <QTest>

using namespace report;

namespace {

// A page of 100 x 50 mm with 5 mm margins at top and bottom: a 5 mm page
// header and footer leave 30 mm, three 10 mm rows.
QByteArray listTemplate(const QByteArray& bands, const QByteArray& extra = {})
{
    // Margins read left, top, right, bottom: footerAtPageBottom finds the header at (10, 5) and
    // the footer at 40 mm. bodies() checks the [Page] and [TotalPages] texts of these page bands
    // on every page.
    return R"(<?xml version="1.0" encoding="UTF-8"?>
<report title="Liste" page="100 x 50" margins="10 5 10 5">
  <dataset name="T"/>
  )" + extra +
           R"(
  <band type="pageHeader" height="5"><text x="0" y="0" w="80" h="5">Kopf [Page]</text></band>
  <band type="pageFooter" height="5"><text x="0" y="0" w="80" h="5">Seite [Page] von [TotalPages]</text></band>
  )" + bands +
           "\n</report>\n";
}

// The row band is 10 mm tall, so the 30 mm body holds exactly three rows; its text uses only 5 mm
// of it.
const QByteArray rowBand =
    R"(<band type="masterData" dataset="T" height="10"><text x="0" y="0" w="80" h="5">[T.NAME]</text></band>)";

std::shared_ptr<DataSource> rows(int count)
{
    // Row i, counted from 1, gets the name "Zeile i", the category at index i - 1 of cats ("D"
    // past the sixth row) and amount i. rows(6) thus gives groups A (1, 2), B (3, 4, 5) and C (6).
    QVector<QVariantList> r;
    const QStringList cats{"A", "A", "B", "B", "B", "C"};
    for (int i = 1; i <= count; ++i)
        r << QVariantList{QStringLiteral("Zeile %1").arg(i), cats.value(i - 1, QStringLiteral("D")), i};
    return tableSource({"NAME", "CAT", "AMOUNT"}, r);
}

std::shared_ptr<Document> prepare(const QByteArray& xml, std::shared_ptr<DataSource> data,
                                  const QVariantMap& variables = {})
{
    // Variables are set before prepare(), so they are in place when the document is built; the
    // data set is always registered as "T".
    Report report(Template::parse(xml, QStringLiteral("test.xml")));
    report.setDataset(QStringLiteral("T"), std::move(data));
    for (auto it = variables.begin(); it != variables.end(); ++it)
        report.setVariable(it.key(), it.value());
    return report.prepare();
}

// The texts of every page between its header and footer, "|"-joined; checks
// that header and footer are there.
QStringList bodies(Document& doc)
{
    // Laying out everything first makes pageCount final, so the footer's [TotalPages] is a number
    // and not the placeholder shown while the document is incomplete.
    doc.layoutAll();
    QStringList out;
    for (int p = 0; p < doc.pageCount(); ++p) {
        QStringList texts;
        for (const auto& t : doc.pageTexts(p))
            texts << t.text;
        if (texts.value(0) != QStringLiteral("Kopf %1").arg(p + 1) ||
            texts.value(texts.size() - 1) !=
                QStringLiteral("Seite %1 von %2").arg(p + 1).arg(doc.pageCount()))
            return {QStringLiteral("header/footer missing on page %1: ").arg(p + 1) + texts.join('|')};
        // The header is the first text and the footer the last, so mid(1, size - 2) keeps the band
        // texts in between; an empty body gives an empty string.
        out << texts.mid(1, texts.size() - 2).join('|');
    }
    return out;
}

// Counts how far the layout reads.
class CountingSource : public DataSource
{
public:
    explicit CountingSource(std::shared_ptr<DataSource> inner) : m_inner(std::move(inner)) {}
    QStringList fieldNames() const override { return m_inner->fieldNames(); }
    bool fetchTo(int row) override
    {
        // Records each fetch request and the highest row asked for, then passes the call through
        // unchanged, so layout sees the same data as with the wrapped source.
        ++calls;
        highest = qMax(highest, row);
        return m_inner->fetchTo(row);
    }
    QVariant value(int row, int column) const override { return m_inner->value(row, column); }
    // highest stays -1 until the first fetch.
    int calls = 0, highest = -1;

private:
    std::shared_ptr<DataSource> m_inner;
};

} // namespace

// Bands on pages: breaks, page bands, groups with sums, stretch, visibility,
// label sheets, and laying out only as far as asked.
class TestReportLayout : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void pages_data()
    {
        QTest::addColumn<QByteArray>("bands");
        QTest::addColumn<int>("rowCount");
        QTest::addColumn<QStringList>("expected");
        // 7 rows at three per page give pages of 3, 3 and 1 rows.
        QTest::newRow("three per page")
            << rowBand << 7 << QStringList{"Zeile 1|Zeile 2|Zeile 3", "Zeile 4|Zeile 5|Zeile 6", "Zeile 7"};
        // Even with no rows, one page is made with its header and footer and an empty body.
        QTest::newRow("no rows") << rowBand << 0 << QStringList{""};
        // Page 1: header 5 + two rows 20 + footer 5 fill 30 mm. Page 2 takes Gruppe B and rows 3
        // and 4 (25 mm); row 5 would need 10 more, so it moves on. Page 3 takes row 5, B's footer
        // (3 + 4 + 5 = 12, max 5), Gruppe C and row 6. The summary over all six rows gives 21,
        // average 3,5 in comma notation, and min 1.
        QTest::newRow("groups with sums")
            << QByteArray(
                   R"(<band type="groupHeader" condition="[T.CAT]" height="5"><text x="0" y="0" w="50" h="5">Gruppe [T.CAT]</text></band>)" +
                   rowBand +
                   R"(<band type="groupFooter" height="5"><text x="0" y="0" w="50" h="5">Summe [Sum(T.AMOUNT)] Anzahl [Count()] Max [Max(T.AMOUNT)]</text></band>
               <band type="summary" height="5"><text x="0" y="0" w="50" h="5">Gesamt [Sum(T.AMOUNT)] Schnitt [Avg(T.AMOUNT)] Min [Min(T.AMOUNT)]</text></band>)")
            << 6
            << QStringList{"Gruppe A|Zeile 1|Zeile 2|Summe 3 Anzahl 2 Max 2", "Gruppe B|Zeile 3|Zeile 4",
                           "Zeile 5|Summe 12 Anzahl 3 Max 5|Gruppe C|Zeile 6",
                           "Summe 6 Anzahl 1 Max 6|Gesamt 21 Schnitt 3,5 Min 1"};
        // The break applies when the new category is not C: B opens page 2, while C stays on it.
        // Group A opens page 1 with no empty page before it.
        QTest::newRow("group page break")
            << QByteArray(
                   R"(<band type="groupHeader" condition="[T.CAT]" pageBreak="[T.CAT] &lt;&gt; 'C'" height="5"><text x="0" y="0" w="50" h="5">Gruppe [T.CAT]</text></band>
               <band type="masterData" dataset="T" height="5"><text x="0" y="0" w="50" h="5">[T.NAME]</text></band>)")
            << 6
            << QStringList{"Gruppe A|Zeile 1|Zeile 2", "Gruppe B|Zeile 3|Zeile 4|Zeile 5|Gruppe C|Zeile 6"};
        // Only rows with amounts 3 to 6 are placed, and hidden rows take no space, so the four
        // rows fill pages of 3 and 1.
        QTest::newRow("band visible")
            << QByteArray(R"(<band type="masterData" dataset="T" height="10" visible="[T.AMOUNT] > 2">)"
                          R"(<text x="0" y="0" w="80" h="5">[T.NAME]</text></band>)")
            << 6 << QStringList{"Zeile 3|Zeile 4|Zeile 5", "Zeile 6"};
        // [Line] numbers the rows from 1, so the second text shows only in row 2; all three 10 mm
        // rows fit on one page.
        QTest::newRow("object visible")
            << QByteArray(
                   R"(<band type="masterData" dataset="T" height="10"><text x="0" y="0" w="80" h="5">[T.NAME]</text>)"
                   R"(<text x="0" y="5" w="80" h="5" visible="[Line] = 2">zweite</text></band>)")
            << 3 << QStringList{"Zeile 1|Zeile 2|zweite|Zeile 3"};
        QTest::newRow("line numbers")
            << QByteArray(
                   R"(<band type="masterData" dataset="T" height="10"><text x="0" y="0" w="80" h="5">[Line].</text></band>)")
            << 4 << QStringList{"1.|2.|3.", "4."};
    }
    void pages()
    {
        QFETCH(QByteArray, bands);
        QFETCH(int, rowCount);
        QFETCH(QStringList, expected);
        auto doc = prepare(listTemplate(bands), rows(rowCount));
        QCOMPARE(bodies(*doc), expected);
    }

    void totalPagesWhileIncomplete()
    {
        // ensurePage(0) lays out only the first page, so [TotalPages] shows "…". Asking for page 5
        // of a three-page report returns false and finishes the layout; page 1's footer then reads
        // the real total.
        auto doc = prepare(listTemplate(rowBand), rows(7));
        QVERIFY(doc->ensurePage(0));
        QVERIFY(!doc->isComplete());
        QCOMPARE(doc->pageTexts(0).last().text, QStringLiteral("Seite 1 von …"));
        QVERIFY(!doc->ensurePage(5));
        QVERIFY(doc->isComplete());
        QCOMPARE(doc->pageCount(), 3);
        QCOMPARE(doc->pageTexts(0).last().text, QStringLiteral("Seite 1 von 3"));
    }

    void footerAtPageBottom()
    {
        auto doc = prepare(listTemplate(rowBand), rows(1));
        doc->layoutAll();
        const auto texts = doc->pageTexts(0);
        QCOMPARE(texts.first().rect.topLeft(), QPointF(10, 5));
        QCOMPARE(texts.last().rect.top(), 40.0); // 50 - 5 margin - 5 footer
        // The first body row starts right below the 5 mm header.
        QCOMPARE(texts[1].rect.top(), 10.0);
    }

    void stretchGrowsTheBand()
    {
        // The band is 6 mm tall with its text 1 mm down, and stretch lets the band grow with the
        // wrapped text. The page is raised to 120 mm so that all three rows land on page 0:
        // header, three rows and footer make 5 texts.
        const QByteArray band = R"(<band type="masterData" dataset="T" height="6" stretch="true">
            <text x="0" y="1" w="30" h="5">[T.NAME]</text></band>)";
        QVector<QVariantList> r{
            {QStringLiteral("kurz")},
            {QStringLiteral("ein sehr langer Titel, der in einer schmalen Spalte über mehrere "
                            "Zeilen umbrochen werden muss")},
            {QStringLiteral("danach")}};
        auto doc = prepare(listTemplate(band).replace("100 x 50", "100 x 120"), tableSource({"NAME"}, r));
        doc->layoutAll();
        const auto texts = doc->pageTexts(0);
        QCOMPARE(texts.size(), 5);
        const QRectF shortText = texts[1].rect, longText = texts[2].rect, after = texts[3].rect;
        QCOMPARE(shortText.height(), 5.0);
        QVERIFY2(longText.height() > 10, qPrintable(QString::number(longText.height())));
        // The long row starts one band height (6 mm) below the short row's text.
        QCOMPARE(longText.top(), shortText.top() + 6);
        QCOMPARE(after.top(), longText.bottom() + 1); // the band is as tall as its text plus its offset
    }

    void receiptGrowsWithContent()
    {
        const QByteArray xml = R"(<report page="80 x auto" margins="3 4 3 6"><dataset name="T"/>
            <band type="reportTitle" height="10"><text x="0" y="0" w="70" h="10">Quittung</text></band>
            <band type="masterData" dataset="T" height="5"><text x="0" y="0" w="70" h="5">[T.NAME]</text></band>
            <band type="pageFooter" height="8"><text x="0" y="0" w="70" h="8">Danke</text></band></report>)";
        auto doc = prepare(xml, rows(20));
        doc->layoutAll();
        QCOMPARE(doc->pageCount(), 1);
        // With "auto" height the single page is as tall as its content: top margin 4 + title 10 +
        // 20 rows of 5 + footer 8 + bottom margin 6 = 128 mm.
        QCOMPARE(doc->pageSizeMm(0), QSizeF(80, 4 + 10 + 20 * 5 + 8 + 6));
        QCOMPARE(doc->pageTexts(0).last().text, QStringLiteral("Danke"));
    }

    void labels_data()
    {
        // A sheet holds 3 x 7 = 21 labels. Columns step by width + hgap = 71 mm and rows by 42.3
        // mm from (5, 10). Label.Start picks the first cell, counted row by row: cell 5 is row 2,
        // column 2, which leaves 17 cells, so 45 rows give 17, 21 and 7. A start of 99 lands on
        // the last cell (column 3, row 7), so sheet 1 gets one label and the rest get 21, 21 and
        // 2.
        QTest::addColumn<int>("start");
        QTest::addColumn<QList<int>>("perSheet");
        QTest::addColumn<QPointF>("firstCell");
        QTest::newRow("full sheets") << 1 << QList<int>{21, 21, 3} << QPointF(5, 10);
        QTest::newRow("start at cell 5") << 5 << QList<int>{17, 21, 7} << QPointF(5 + 70 + 1, 10 + 42.3);
        QTest::newRow("start beyond the sheet")
            << 99 << QList<int>{1, 21, 21, 2} << QPointF(5 + 2 * 71, 10 + 6 * 42.3);
    }
    void labels()
    {
        QFETCH(int, start);
        QFETCH(QList<int>, perSheet);
        QFETCH(QPointF, firstCell);
        // Label cells are placed from left and top, not from the 20 mm page margins: cell 1 plus
        // the text offset (2, 3) gives (7, 13).
        const QByteArray xml = R"(<report page="A4" margins="20 20 20 20"><dataset name="T"/>
            <labels columns="3" rows="7" width="70" height="42.3" left="5" top="10" hgap="1" vgap="0"/>
            <band type="masterData" dataset="T" height="42.3"><text x="2" y="3" w="60" h="5">[T.NAME]</text></band>
            </report>)";
        auto doc = prepare(xml, rows(45), {{QStringLiteral("Label.Start"), start}});
        doc->layoutAll();
        QList<int> counts;
        // With no page header or footer and one text per label, the number of texts on a page is
        // its label count.
        for (int p = 0; p < doc->pageCount(); ++p)
            counts << int(doc->pageTexts(p).size());
        QCOMPARE(counts, perSheet);
        QCOMPARE(doc->pageTexts(0).first().text, QStringLiteral("Zeile 1"));
        QCOMPARE(doc->pageTexts(0).first().rect.topLeft(), firstCell + QPointF(2, 3));
        QCOMPARE(doc->pageTexts(1).first().rect.topLeft(), QPointF(7, 13)); // later sheets start at cell 1
    }

    void labelGroupStartsNewSheet()
    {
        // Without left or top, the first cell sits at the page corner, so the text lands at its
        // own offset (2, 3). The 0 mm group header only forces a new sheet per category: A (2
        // labels), B (3) and C (1).
        const QByteArray xml = R"(<report page="A4"><dataset name="T"/>
            <labels columns="3" rows="7" width="70" height="42.3"/>
            <band type="groupHeader" condition="[T.CAT]" pageBreak="true" height="0"/>
            <band type="masterData" dataset="T" height="42.3"><text x="2" y="3" w="60" h="5">[T.CAT][T.AMOUNT]</text></band>
            </report>)";
        auto doc = prepare(xml, rows(6));
        doc->layoutAll();
        QCOMPARE(doc->pageCount(), 3);
        // B3 is category B with amount 3, the first row of group B.
        QCOMPARE(doc->pageTexts(1).first().text, QStringLiteral("B3"));
        QCOMPARE(doc->pageTexts(1).first().rect.topLeft(), QPointF(2, 3));
        QCOMPARE(doc->pageTexts(2).size(), 1);
    }

    void lazyLayout()
    {
        // Pages hold three rows, so page index 9 shows rows 27 to 29, and text index 1 is its
        // first row after the header. The bounds check that ensurePage reads only a little past
        // the rows it needs, not all 100000.
        QVector<QVariantList> r;
        r.reserve(100000);
        for (int i = 0; i < 100000; ++i)
            r << QVariantList{QStringLiteral("Titel %1").arg(i)};
        auto counting = std::make_shared<CountingSource>(tableSource({"NAME"}, r));
        auto doc = prepare(listTemplate(rowBand), counting);
        QVERIFY(doc->ensurePage(0));
        QVERIFY(counting->highest < 10);
        QVERIFY(counting->calls < 40);
        QCOMPARE(doc->pageCount(), 1);
        QVERIFY(doc->ensurePage(9));
        QVERIFY(counting->highest < 40);
        QCOMPARE(doc->pageTexts(9)[1].text, QStringLiteral("Titel 27"));
    }

    void backgroundLayoutGrowsAndCompletes()
    {
        // 3000 rows at three per page give 1000 pages. isComplete is still false right after
        // startBackgroundLayout; the layout goes on while wait() spins the event loop, and the
        // last pagesAdded signal carries 1000 as its first argument.
        auto doc = prepare(listTemplate(rowBand), rows(3000));
        QSignalSpy added(doc.get(), &Document::pagesAdded);
        QSignalSpy completed(doc.get(), &Document::completed);
        QVERIFY(doc->ensurePage(0));
        doc->startBackgroundLayout();
        QVERIFY(!doc->isComplete());
        QVERIFY(completed.wait(20000));
        QCOMPARE(doc->pageCount(), 1000);
        QVERIFY(added.size() >= 1);
        QCOMPARE(added.last().first().toInt(), 1000);
    }

    void variablesAndFunctions()
    {
        // The template sets Grouping.Type and Select.Flag. The setVariable call for Select.Flag
        // replaces the template's 1 = 1 and shows as false. The quoted value given for
        // Select.Order shows without its quotes, and [Order] reaches the same value. The function
        // registered as DOPPELT is called as Doppelt and gives 42.
        const QByteArray band = R"(<band type="summary" height="5">
            <text x="0" y="0" w="80" h="5">[Select.Order]|[Order]|[Grouping.Type]|[Flag]|[Doppelt(21)]|[UTF8Decode('Ã¤')]</text></band>)";
        Report report(Template::parse(listTemplate(band, R"(<variable name="Grouping.Type" value="'NONE'"/>
            <variable name="Select.Flag" value="1 = 1"/>)"),
                                      QStringLiteral("v.xml")));
        report.setDataset(QStringLiteral("t"), rows(1));
        report.setVariable(QStringLiteral("Select.Order"), QStringLiteral("'ORDER BY NAME'"));
        report.setVariable(QStringLiteral("Select.Flag"), false);
        report.registerFunction(QStringLiteral("DOPPELT"),
                                [](const QVariantList& a) { return a[0].toInt() * 2; });
        auto doc = report.prepare();
        doc->layoutAll();
        QCOMPARE(doc->pageTexts(0)[1].text, QStringLiteral("ORDER BY NAME|ORDER BY NAME|NONE|false|42|ä"));
    }

    void layoutErrors_data()
    {
        // Each text refers to something that fails only when it is evaluated: a missing field, a
        // missing name, a missing function, or arithmetic on a text. The fragment is searched for
        // in the German error message.
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QString>("fragment");
        QTest::newRow("unknown field") << QByteArray("[T.NOPE]") << "Das Feld „NOPE“";
        QTest::newRow("unknown name") << QByteArray("[Niemand]") << "Unbekannter Name „Niemand“";
        QTest::newRow("unknown function") << QByteArray("[Frobnicate(1)]") << "Unbekannte Funktion";
        QTest::newRow("bad arithmetic") << QByteArray("[T.NAME * 2]") << "lässt sich nicht rechnen";
    }
    void layoutErrors()
    {
        QFETCH(QByteArray, text);
        QFETCH(QString, fragment);
        // The text element has no geometry; only its expression matters here.
        auto doc = prepare(listTemplate("<band type=\"masterData\" dataset=\"T\" height=\"10\"><text>" +
                                        text + "</text></band>"),
                           rows(2));
        // prepare() does not raise the error; it comes from layoutAll.
        try {
            doc->layoutAll();
            QFAIL("no error");
        } catch (const std::runtime_error& e) {
            QVERIFY2(QString::fromUtf8(e.what()).contains(fragment), e.what());
        }
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, doc->ensurePage(3)); // stays failed
    }

    void ownDataWithBoundParameter()
    {
        // Row 902's last name holds quotes and a second statement. It reaches the query only
        // through the bound :NAME parameter.
        TestDatabase db;
        db.conn().execute(
            QStringLiteral("insert into AUTHORS (ID, LASTNAME, FIRSTNAME) values (:ID, :L, :F)"),
            {{"ID", 901}, {"L", QStringLiteral("Müller")}, {"F", QStringLiteral("Anna")}});
        db.conn().execute(
            QStringLiteral("insert into AUTHORS (ID, LASTNAME, FIRSTNAME) values (:ID, :L, :F)"),
            {{"ID", 902}, {"L", QStringLiteral("O'Brien'; delete from AUTHORS; --")}, {"F", "X"}});
        // The data set binds the value of [Select.Name] to :NAME. Each run sets that variable to
        // an expression literal, where '' stands for one quote. [a.lastname] in lower case still
        // resolves to LASTNAME.
        const QByteArray xml = R"(<report page="A4"><variable name="Select.Name" value="''"/>
            <dataset name="A" sql="select ID, LASTNAME, FIRSTNAME from AUTHORS where LASTNAME = :NAME order by ID">
              <param name="NAME" value="[Select.Name]"/></dataset>
            <band type="masterData" dataset="A" height="5"><text x="0" y="0" w="80" h="5">[A.ID] [A.FIRSTNAME] [a.lastname]</text></band>
            </report>)";
        for (const QString& name :
             {QStringLiteral("'Müller'"), QStringLiteral("'O''Brien''; delete from AUTHORS; --'")}) {
            Report report(Template::parse(xml, QStringLiteral("own.xml")));
            report.setConnection(&db.conn());
            report.setVariable(QStringLiteral("Select.Name"), name);
            auto doc = report.prepare();
            doc->layoutAll();
            // Each name matches exactly one row, and with no header or footer bands that row is
            // the page's only text.
            QCOMPARE(doc->pageTexts(0).size(), 1);
            QVERIFY(doc->pageTexts(0)[0].text.startsWith(name.startsWith("'M") ? "901 Anna Müller"
                                                                               : "902 X O'Brien'"));
        }
        // Both inserted rows are still there after the second query ran with the statement text as
        // its parameter.
        QCOMPARE(
            db.conn().scalar(QStringLiteral("select count(*) from AUTHORS where ID in (901, 902)")).toInt(),
            2);
    }

    void ownDataErrors_data()
    {
        QTest::addColumn<QString>("sql");
        // Reading fails for a missing table, and a delete statement is refused, not run.
        QTest::newRow("unknown table") << "select * from NO_SUCH_TABLE";
        QTest::newRow("writing is refused") << "delete from AUTHORS";
    }
    void ownDataErrors()
    {
        QFETCH(QString, sql);
        TestDatabase db;
        db.conn().execute(QStringLiteral("insert into AUTHORS (ID, LASTNAME) values (1, 'A')"));
        // The band has no objects, so only reading the data set can fail.
        const QByteArray xml = "<report><dataset name=\"A\" sql=\"" + sql.toUtf8() +
                               "\"/><band type=\"masterData\" dataset=\"A\" height=\"5\"/></report>";
        Report report(Template::parse(xml, QStringLiteral("own.xml")));
        report.setConnection(&db.conn());
        auto doc = report.prepare();
        // The query runs during layout, not in prepare(), and the error message names the data
        // set.
        try {
            doc->layoutAll();
            QFAIL("no error");
        } catch (const std::runtime_error& e) {
            QVERIFY2(QString::fromUtf8(e.what()).startsWith(
                         QStringLiteral("Fehler beim Lesen der Datenquelle „A“")),
                     e.what());
        }
        // The single row inserted above is still there, so the refused delete changed nothing.
        QCOMPARE(db.conn().scalar(QStringLiteral("select count(*) from AUTHORS")).toInt(), 1);
    }
};

// QTEST_MAIN supplies main(), which runs each private slot; every _data slot feeds the rows of the
// test with the same name.
QTEST_MAIN(TestReportLayout)
#include "tst_report_layout.moc"
