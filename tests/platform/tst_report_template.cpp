/*
 * Checks template parsing and the expression language without data or rendering. Template::parse
 * must turn the XML into page settings, datasets, bands and objects, and must reject faulty
 * templates with a TemplateError carrying the file name, the line and a German message.
 * parseTextTemplate splits text into literal parts and bracketed expressions, which are evaluated
 * against MapContext. The expression tests pin the clock so Date() is reproducible, and they
 * expect German number, date and money formats.
 */
#include "platform/Clock.h"
#include "platform/Money.h"
#include "platform/report/ReportTemplate.h"

#include <QTemporaryDir>
#include <QTest>

using namespace report;

namespace {

// Names resolved from a map; functions are the engine's own.
class MapContext : public EvalContext
{
public:
    // Keys are full dotted names such as T.NAME. A name absent from the map throws, which is how
    // an unknown field shows up during evaluation.
    QVariantMap values;
    QVariant identifier(const QString& name) override
    {
        if (!values.contains(name)) throw std::runtime_error("unbekannt");
        return values.value(name);
    }
    // Leaves every function call to callBuiltin, so the tests exercise the engine's built-ins; an
    // unknown name throws.
    QVariant function(const QString& name, const QVariantList& args) override
    {
        QVariant r;
        if (!callBuiltin(name, args, &r)) throw std::runtime_error("Unbekannte Funktion");
        return r;
    }
    // Aggregates are not exercised here and always yield a null value.
    QVariant aggregate(int) override { return {}; }
};

QByteArray wrap(const QByteArray& body)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<report title=\"T\">\n"
           "<dataset name=\"T\"/>\n" +
           body + "\n</report>\n";
}

} // namespace

// Templates are checked when they are read: every fault names its line.
class TestReportTemplate : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void parsesEverything()
    {
        const QByteArray xml = R"(<?xml version="1.0" encoding="UTF-8"?>
<report title="Inventarliste" page="A5" orientation="landscape" margins="15 12 14 11" font="DejaVu Serif" fontsize="8">
  <variable name="Grouping.Type" value="'NONE'"/>
  <dataset name="frxDBDataset1"/>
  <dataset name="Leser" sql="select * from READERS where ID = :ReaderID">
    <param name="ReaderID" value="[Select.ReaderID]"/>
  </dataset>
  <labels columns="3" rows="7" width="70" height="42.3" left="1.5" top="2" hgap="0.5" vgap="0"/>
  <band type="groupHeader" condition="[frxDBDataset1.CAT]" pageBreak="true" height="6"/>
  <band type="masterData" dataset="frxDBDataset1" height="5" stretch="true">
    <text x="0" y="0" w="50" h="5" bold="true" align="right" valign="center" fill="#ffee00">[frxDBDataset1.TITLE] – Ä</text>
    <barcode x="60" y="0" w="30" h="10" type="ean13" value="[frxDBDataset1.BARCODE]"/>
    <picture x="0" y="0" w="10" h="10" field="frxDBDataset1.PICTURE"/>
    <line x1="0" y1="5" x2="100" y2="5" width="0.3"/>
  </band>
  <band type="groupFooter" height="5"><text x="0" y="0" w="40" h="5">[Sum(frxDBDataset1.N)]</text></band>
</report>)";
        // A template with a variable, a parameterised dataset, a labels grid, group bands, and
        // text, barcode, picture and line objects; the checks index bands and objects in document
        // order.
        const auto t = Template::parse(xml, QStringLiteral("inv.xml"));
        QCOMPARE(t->title(), QStringLiteral("Inventarliste"));
        QCOMPARE(t->pageSize(), QSizeF(210, 148)); // A5 turned
        QVERIFY(t->landscape());
        QCOMPARE(t->margins(), QMarginsF(15, 12, 14, 11));
        QCOMPARE(t->fontFamily(), QStringLiteral("DejaVu Serif"));
        QCOMPARE(t->fontSize(), 8.0);
        QCOMPARE(t->datasets().size(), 2);
        QCOMPARE(t->datasets()[1].params.size(), 1);
        QVERIFY(t->labels().enabled);
        QCOMPARE(t->labels().height, 42.3);
        QCOMPARE(t->bands().size(), 3);
        const Band& data = t->bands()[1];
        QVERIFY(data.stretch);
        QCOMPARE(data.objects.size(), 4);
        // The text splits into the expression [frxDBDataset1.TITLE] and the literal " – Ä", hence
        // two parts.
        QCOMPARE(data.objects[0].text.parts.size(), 2);
        QCOMPARE(data.objects[0].align, HAlign::Right);
        QCOMPARE(data.objects[0].fill, QColor("#ffee00"));
        QCOMPARE(data.objects[1].barcodeType, BarcodeType::Ean13);
        QCOMPARE(data.objects[3].p2, QPointF(100, 5));
        // The single Sum in the group footer is registered once, and the footer's aggregate range
        // from 0 to 1 covers exactly that entry.
        QCOMPARE(t->aggregates().size(), 1);
        QCOMPARE(t->bands()[2].aggregateFirst, 0);
        QCOMPARE(t->bands()[2].aggregateEnd, 1);
    }

    void receiptRoll()
    {
        // auto as the height sets autoHeight, leaving only the width fixed at 80 mm.
        const auto t = Template::parse("<report page=\"80 x auto\"/>", QStringLiteral("bon.xml"));
        QVERIFY(t->autoHeight());
        QCOMPARE(t->pageSize().width(), 80.0);
    }

    void errors_data()
    {
        QTest::addColumn<QByteArray>("xml");
        QTest::addColumn<int>("line");
        QTest::addColumn<QString>("fragment");
        QTest::newRow("unknown element") << wrap("<band type=\"summary\" height=\"5\">\n<circle/></band>")
                                         << 5 << "Unbekanntes Element <circle>";
        QTest::newRow("unknown band type") << wrap("<band type=\"footer\" height=\"5\"/>") << 4 << "footer";
        QTest::newRow("bad number") << wrap("<band type=\"summary\" height=\"5,5\"/>") << 4
                                    << "„5,5“ ist keine Zahl";
        QTest::newRow("unknown attribute")
            << wrap("\n<band type=\"summary\" hieght=\"5\"/>") << 5 << "hieght";
        QTest::newRow("bad colour")
            << wrap("<band type=\"summary\" height=\"5\">\n<text color=\"red\">x</text></band>") << 5
            << "Farbe";
        QTest::newRow("expression syntax")
            << wrap("<band type=\"summary\" height=\"5\">\n\n<text>a [1 +] b</text></band>") << 6
            << "Ausdruck";
        QTest::newRow("unclosed bracket")
            << wrap("<band type=\"summary\" height=\"5\">\n<text>Seite [Page</text></band>") << 5 << "„]“";
        QTest::newRow("expression in attribute")
            << wrap("<band type=\"summary\" height=\"5\" visible=\"[T.A = ]\"/>") << 4 << "visible";
        QTest::newRow("undeclared dataset")
            << wrap("\n\n<band type=\"masterData\" dataset=\"X\" height=\"5\"/>") << 6
            << "„X“ ist nicht deklariert";
        QTest::newRow("bad page") << QByteArray("<report\n page=\"B7\"/>") << 2 << "Seitengröße";
        QTest::newRow("not xml") << QByteArray("<report>\n<band type=\"summary\">\n</report>") << 3 << "XML";
        QTest::newRow("wrong root") << QByteArray("<frx/>") << 1 << "<report>";
        QTest::newRow("barcode type")
            << wrap("<band type=\"summary\" height=\"5\">\n<barcode type=\"upc\" value=\"1\"/></band>") << 5
            << "upc";
        // Sum without an argument is rejected when the template is read, not later at evaluation.
        QTest::newRow("aggregate arguments")
            << wrap("<band type=\"summary\" height=\"5\">\n<text>[Sum()]</text></band>") << 5 << "Sum";
    }
    void errors()
    {
        QFETCH(QByteArray, xml);
        QFETCH(int, line);
        QFETCH(QString, fragment);
        // The exception must carry the line, the file name passed to parse and a message, and
        // what() must join them into the German sentence shown.
        try {
            Template::parse(xml, QStringLiteral("liste.xml"));
            QFAIL("no error");
        } catch (const TemplateError& e) {
            QCOMPARE(e.line, line);
            QCOMPARE(e.fileName, QStringLiteral("liste.xml"));
            QVERIFY2(e.message.contains(fragment), qPrintable(e.message));
            QCOMPARE(QString::fromUtf8(e.what()),
                     QStringLiteral("Die Druckvorlage liste.xml ist fehlerhaft (Zeile %1): %2")
                         .arg(line)
                         .arg(e.message));
        }
    }

    void missingFile()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("fehlt.xml"));
        try {
            // A missing file has no line, so line stays 0 and the path appears in the message.
            Template::load(path);
            QFAIL("no error");
        } catch (const TemplateError& e) {
            QCOMPARE(e.line, 0);
            QVERIFY(QString::fromUtf8(e.what()).contains(path));
        }
    }

    void expressions_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");
        QTest::newRow("literal text") << "Titel: [T.NAME]!"
                                      << "Titel: Müller!";
        QTest::newRow("quote in text") << "['O''Brien']"
                                       << "O'Brien";
        QTest::newRow("bracket in quotes") << "['a]b']"
                                           << "a]b";
        QTest::newRow("numbers") << "[1 + 2 * 3]"
                                 << "7";
        QTest::newRow("parentheses") << "[(1 + 2) * 3]"
                                     << "9";
        // German formatting: 7 / 2 gives 3,5 with a decimal comma, so division is not integer
        // division.
        QTest::newRow("division") << "[7 / 2]"
                                  << "3,5";
        // Unary minus binds tighter than +: -42 + 1 = -41.
        QTest::newRow("negative") << "[-T.N + 1]"
                                  << "-41";
        QTest::newRow("join") << "['Nr. ' + T.N]"
                              << "Nr. 42";
        QTest::newRow("compare") << "[T.N > 40]"
                                 << "true";
        QTest::newRow("not equal") << "[T.NAME <> 'Müller']"
                                   << "false";
        QTest::newRow("and or not") << "[not (1 = 2) and (false or true)]"
                                    << "true";
        QTest::newRow("iif") << "[IIF(T.N >= 42, 'ja', 'nein')]"
                             << "ja";
        QTest::newRow("upper umlauts") << "[Upper(T.NAME)]"
                                       << "MÜLLER";
        QTest::newRow("lower") << "[lower('ÄÖÜ')]"
                               << "äöü";
        QTest::newRow("trim") << "[Trim('  x ')]"
                              << "x";
        // Copy counts from 1: start 2 with length 3 on Müller gives üll.
        QTest::newRow("copy") << "[Copy(T.NAME, 2, 3)]"
                              << "üll";
        QTest::newRow("length") << "[Length(T.NAME)]"
                                << "6";
        // Null prints as nothing. Adding text to null yields the text, adding a number keeps it
        // null, and null equals null.
        QTest::newRow("null is empty") << "<[T.EMPTY]>"
                                       << "<>";
        QTest::newRow("isnull") << "[IsNull(T.EMPTY)] [IsNull(T.N)]"
                                << "true false";
        QTest::newRow("coalesce") << "[Coalesce(T.EMPTY, 'leer')]"
                                  << "leer";
        QTest::newRow("null plus text") << "[T.EMPTY + 'x']"
                                        << "x";
        QTest::newRow("null plus number") << "<[T.EMPTY + 1]>"
                                          << "<>";
        QTest::newRow("null equals null") << "[T.EMPTY = T.EMPTY]"
                                          << "true";
        QTest::newRow("date") << "[FormatDate(T.D)]"
                              << "05.03.2024";
        QTest::newRow("date value") << "[T.D]"
                                    << "05.03.2024";
        QTest::newRow("datetime format") << "[FormatDateTime('yyyy-MM-dd', T.D)]"
                                         << "2024-03-05";
        // Date() reads the clock that expressions() fixes to 24 December 2025.
        QTest::newRow("today") << "[FormatDate(Date())]"
                               << "24.12.2025";
        // Money::fromCents(123456) prints with a thousands dot, a decimal comma and the € sign;
        // the str row shows Str of money without the sign.
        QTest::newRow("money") << "[FormatMoney(T.M)]"
                               << "1.234,56 €";
        QTest::newRow("money number") << "[FormatMoney(2.5)]"
                                      << "2,50 €";
        QTest::newRow("float") << "[FormatFloat('0.00', 3.14159)]"
                               << "3,14";
        QTest::newRow("str") << "[Str(12) + Str(T.M)]"
                             << "121.234,56";
        // Function names ignore case.
        QTest::newRow("case of functions") << "[uPPer('a')]"
                                           << "A";
        // UTF8Decode takes bytes or text. The rows expect Größe from T.BYTES and T.MOJIBAKE, and
        // FEHLER from T.BAD and from T.NAME, which already holds decoded text.
        QTest::newRow("utf8 bytes") << "[UTF8Decode(T.BYTES)]"
                                    << "Größe";
        QTest::newRow("utf8 invalid bytes") << "[UTF8Decode(T.BAD)]"
                                            << "FEHLER";
        QTest::newRow("utf8 latin1 text") << "[UTF8Decode(T.MOJIBAKE)]"
                                          << "Größe";
        QTest::newRow("utf8 decoded text") << "[UTF8Decode(T.NAME)]"
                                           << "FEHLER";
        QTest::newRow("utf8 ascii") << "[UTF8Decode('abc')]"
                                    << "abc";
    }
    void expressions()
    {
        QFETCH(QString, text);
        QFETCH(QString, expected);
        // Fixing the clock makes Date() deterministic; the reset afterwards lets later tests see
        // the real time.
        Clock::setFixed(QDateTime(QDate(2025, 12, 24), QTime(10, 0)));
        MapContext c;
        c.values = {{"T.NAME", QStringLiteral("Müller")},
                    {"T.N", 42},
                    {"T.EMPTY", QVariant()},
                    {"T.D", QDate(2024, 3, 5)},
                    {"T.M", QVariant::fromValue(Money::fromCents(123456))},
                    {"T.BYTES", QByteArray("Gr\xc3\xb6\xc3\x9f"
                                           "e")},
                    {"T.BAD", QByteArray("Gr\xf6\xdf"
                                         "e")},
                    {"T.MOJIBAKE", QString::fromLatin1("Gr\xc3\xb6\xc3\x9f"
                                                       "e")}};
        // Parses the whole text with its brackets and evaluates each expression against the map.
        const TextTemplate t = parseTextTemplate(text);
        QCOMPARE(t.evaluate(c), expected);
        Clock::reset();
    }

    void expressionErrors_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("position");
        // Positions are zero-based offsets into the expression: 3 is the end of "1 +", 0 the
        // opening quote, 6 the end of "(1 + 2", and 2 the stray # or the second value.
        QTest::newRow("dangling operator") << "1 +" << 3;
        QTest::newRow("unclosed text") << "'abc" << 0;
        QTest::newRow("missing parenthesis") << "(1 + 2" << 6;
        QTest::newRow("stray character") << "1 # 2" << 2;
        QTest::newRow("two values") << "1 2" << 2;
    }
    void expressionErrors()
    {
        QFETCH(QString, text);
        QFETCH(int, position);
        try {
            parseExpression(text);
            QFAIL("no error");
        } catch (const ExprSyntaxError& e) {
            QCOMPARE(e.position, position);
        }
    }

    void runtimeErrors()
    {
        MapContext c;
        // These parse fine and fail only in eval: division by zero, text times a number, and Upper
        // without its argument.
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, parseExpression(QStringLiteral("1 / 0"))->eval(c));
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, parseExpression(QStringLiteral("'a' * 2"))->eval(c));
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, parseExpression(QStringLiteral("Upper()"))->eval(c));
    }
};

QTEST_MAIN(TestReportTemplate)
#include "tst_report_template.moc"
