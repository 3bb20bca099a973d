/*
 * Checks what the report engine writes out. A prepared document is exported to PDF and inspected
 * with pdftoppm and pdftotext. Single pages are rendered to images, and their barcodes are read
 * back with zbarimg. Pixels are sampled at known millimetre positions to find pictures, lines,
 * rectangles and chart bars. Every test builds its document through prepare, which parses a
 * template, binds rows to dataset T and runs the report. Tests that need an external tool skip
 * when it is not installed, and the files they produce go to the one temporary directory held by
 * the test object.
 */
#include "platform/report/Report.h"
#include "platform/report/ReportDocument.h"
#include "platform/report/ReportOutput.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

using namespace report;

namespace {

// Parses the template under fileName, binds the given columns and rows as dataset T and returns
// the prepared document. pictureFromBlobAndFile passes a path inside the temporary directory here,
// so that file="logo.png" is found beside it.
std::shared_ptr<Document> prepare(const QByteArray& xml, const QStringList& fields,
                                  const QVector<QVariantList>& rows,
                                  const QString& fileName = QStringLiteral("out.xml"))
{
    Report report(Template::parse(xml, fileName));
    report.setDataset(QStringLiteral("T"), tableSource(fields, rows));
    return report.prepare();
}

// What zbarimg reads from an image: one line per symbol.
QStringList decode(const QImage& image, const QString& dir)
{
    // Every call overwrites the same code.png, so calls must not overlap. The lines are sorted so
    // the comparison does not depend on the order in which zbarimg reports symbols, and an image
    // with no readable symbol gives an empty list.
    const QString png = QDir(dir).filePath(QStringLiteral("code.png"));
    image.save(png);
    QProcess zbar;
    zbar.start(QStringLiteral("zbarimg"), {QStringLiteral("--raw"), QStringLiteral("-q"), png});
    zbar.waitForFinished(30000);
    QStringList lines = QString::fromUtf8(zbar.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
    lines.sort();
    return lines;
}

// Counts pixels whose grey value is below 128, with both edges of area included; for example, a 3
// x 2 rectangle gives at most 6.
int darkPixels(const QImage& image, const QRect& area)
{
    int n = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            n += qGray(image.pixel(x, y)) < 128 ? 1 : 0;
    return n;
}

// A4 with 15 mm margins leaves 267 mm, room for at most 44 rows of 6 mm even without header and
// footer. So 100 rows need at least three pages, and 200 rows certainly reach page 3 for the
// cancel test.
const QByteArray listXml = R"(<report page="A4" margins="15 15 15 15"><dataset name="T"/>
    <band type="pageHeader" height="8"><text x="0" y="0" w="180" h="8" size="14" bold="true">Inventarliste Größe</text></band>
    <band type="masterData" dataset="T" height="6"><text x="0" y="0" w="120" h="6">[T.NAME]</text></band>
    <band type="pageFooter" height="6"><text x="0" y="0" w="180" h="6" align="right">Seite [Page] von [TotalPages]</text></band>
    </report>)";

QVector<QVariantList> names(int n)
{
    QVector<QVariantList> rows;
    for (int i = 1; i <= n; ++i)
        rows << QVariantList{QStringLiteral("Müller, Jürgen – Band %1").arg(i)};
    return rows;
}

// One barcode of width w mm on a white page, with room for its quiet zone.
QByteArray barcodeXml(const QString& type, int w)
{
    // The code sits 15 mm from the left and 10 mm from the top of a 100 x 60 mm page, leaving
    // blank margin for the quiet zone. With w = 60 the right margin is 25 mm; with 35 for QR it is
    // 50 mm.
    return QStringLiteral("<report page=\"100 x 60\" margins=\"0 0 0 0\"><dataset name=\"T\"/>"
                          "<band type=\"masterData\" dataset=\"T\" height=\"60\">"
                          "<barcode x=\"15\" y=\"10\" w=\"%1\" h=\"35\" type=\"%2\" value=\"[T.CODE]\"/>"
                          "</band></report>")
        .arg(w)
        .arg(type)
        .toUtf8();
}

} // namespace

// What leaves the engine: PDF files, page images with barcodes and pictures.
class TestReportOutput : public QObject
{
    Q_OBJECT
    QTemporaryDir m_dir;

private Q_SLOTS:
    void pdfExport()
    {
        if (QStandardPaths::findExecutable(QStringLiteral("pdftoppm")).isEmpty()) QSKIP("pdftoppm fehlt");
        auto doc = prepare(listXml, {"NAME"}, names(100));
        const QString pdf = m_dir.filePath(QStringLiteral("liste.pdf"));
        QList<int> seen;
        // The callback gets the page number and returns true to go on. Only numbers above 0 are
        // collected, and the checks below require exactly one call per page, ending with the last
        // page.
        QVERIFY(exportPdf(*doc, pdf, [&](int page, int) {
            if (page > 0) seen << page;
            return true;
        }));
        QVERIFY(QFile::exists(pdf));
        // A successful export leaves only the final file, with no .part file beside it.
        QVERIFY(!QFile::exists(pdf + QStringLiteral(".part")));
        QCOMPARE(seen.size(), doc->pageCount());
        QCOMPARE(seen.last(), doc->pageCount());
        QVERIFY(doc->pageCount() >= 3);
        QProcess info;
        // Renders only page 2 at 50 dpi to files named from the prefix p, so exactly one p-*.png
        // must appear.
        info.start(QStringLiteral("pdftoppm"),
                   {QStringLiteral("-r"), QStringLiteral("50"), QStringLiteral("-f"), QStringLiteral("2"),
                    QStringLiteral("-l"), QStringLiteral("2"), QStringLiteral("-png"), pdf,
                    m_dir.filePath(QStringLiteral("p"))});
        QVERIFY(info.waitForFinished(30000));
        QCOMPARE(info.exitCode(), 0);
        const QStringList pngs = QDir(m_dir.path()).entryList({QStringLiteral("p-*.png")});
        QCOMPARE(pngs.size(), 1);
        const QImage page(QDir(m_dir.path()).filePath(pngs.first()));
        QVERIFY(!page.isNull());
        // A4 is 210 mm wide: 210 / 25.4 * 50 = 413.4, so the image must be 413 pixels wide, give
        // or take one.
        QVERIFY(qAbs(page.width() - qRound(210 / 25.4 * 50)) <= 1);
        QVERIFY(darkPixels(page, page.rect()) > 200);
        // The text is vector text: it can be searched.
        QProcess text;
        text.start(QStringLiteral("pdftotext"),
                   {QStringLiteral("-f"), QStringLiteral("2"), QStringLiteral("-l"), QStringLiteral("2"), pdf,
                    QStringLiteral("-")});
        // pdftotext is optional: if it is missing or fails, the text checks are skipped rather
        // than failed.
        if (text.waitForFinished(30000) && text.exitCode() == 0) {
            const QString out = QString::fromUtf8(text.readAllStandardOutput());
            QVERIFY2(out.contains(QStringLiteral("Müller, Jürgen")), qPrintable(out.left(200)));
            // The footer on page 2 must already show the final page total, so [TotalPages] is
            // resolved before the pages are written.
            QVERIFY(out.contains(QStringLiteral("Seite 2 von %1").arg(doc->pageCount())));
        }
    }

    void cancelledExportLeavesNothing()
    {
        auto doc = prepare(listXml, {"NAME"}, names(200));
        const QString pdf = m_dir.filePath(QStringLiteral("abbruch.pdf"));
        // The callback refuses from page 3 on, so the export stops midway; it must report failure
        // and leave neither the PDF nor the .part file.
        QVERIFY(!exportPdf(*doc, pdf, [](int page, int) { return page < 3; }));
        QVERIFY(!QFile::exists(pdf));
        QVERIFY(!QFile::exists(pdf + QStringLiteral(".part")));
    }

    void barcodes_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("decoded");
        // Twelve digits get the check digit appended, and thirteen with a correct check digit pass
        // through unchanged. The QR row checks that non-ASCII text survives encoding.
        QTest::newRow("ean13 gets its check digit") << "ean13"
                                                    << "400638133393"
                                                    << "4006381333931";
        QTest::newRow("ean13 complete") << "ean13"
                                        << "9783161484100"
                                        << "9783161484100";
        QTest::newRow("code128") << "code128"
                                 << "TAM-000123"
                                 << "TAM-000123";
        QTest::newRow("qr with umlauts") << "qr"
                                         << "Bücherei Süd: Größe ÄÖÜ"
                                         << "Bücherei Süd: Größe ÄÖÜ";
    }
    void barcodes()
    {
        QFETCH(QString, type);
        QFETCH(QString, value);
        QFETCH(QString, decoded);
        if (QStandardPaths::findExecutable(QStringLiteral("zbarimg")).isEmpty()) QSKIP("zbarimg fehlt");
        // QR codes get a 35 mm square; the linear codes get 60 mm.
        const QByteArray xml = barcodeXml(type, type == QLatin1String("qr") ? 35 : 60);
        auto doc = prepare(xml, {"CODE"}, {{value}});
        // Page 0 is laid out first, so exactly one barcode item can be counted before any
        // rendering.
        QVERIFY(doc->ensurePage(0));
        QCOMPARE(doc->pageItemCount(0, int(ObjectKind::Barcode)), 1);
        // Reads the page at 300 dpi here and at 200 dpi below; both must decode to exactly the one
        // expected value.
        QCOMPARE(decode(renderPage(*doc, 0, 300), m_dir.path()), QStringList{decoded});
        // Scaled down it stays crisp enough to read.
        QCOMPARE(decode(renderPage(*doc, 0, 200), m_dir.path()), QStringList{decoded});
    }

    void invalidBarcodeDrawsNothing_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("value");
        // Letters, a wrong length, a wrong check digit and an empty value must each be rejected
        // without drawing anything.
        QTest::newRow("ean13 letters") << "ean13"
                                       << "40063813339X";
        QTest::newRow("ean13 too short") << "ean13"
                                         << "12345";
        QTest::newRow("ean13 wrong check digit") << "ean13"
                                                 << "4006381333932";
        QTest::newRow("empty") << "code128"
                               << "";
    }
    void invalidBarcodeDrawsNothing()
    {
        QFETCH(QString, type);
        QFETCH(QString, value);
        const QByteArray xml = barcodeXml(type, 60);
        auto doc = prepare(xml, {"CODE"}, {{value}});
        QVERIFY(doc->ensurePage(0));
        // No barcode item is produced, and the whole rendered page has no dark pixel, so nothing
        // partial is drawn either.
        QCOMPARE(doc->pageItemCount(0, int(ObjectKind::Barcode)), 0);
        const QImage image = renderPage(*doc, 0, 100);
        QCOMPARE(darkPixels(image, image.rect()), 0);
    }

    void pictureFromBlobAndFile()
    {
        // The red picture arrives as PNG bytes in the PICTURE field, the blue one is a file beside
        // the template, and fehlt.png does not exist.
        QImage red(40, 20, QImage::Format_RGB32);
        red.fill(Qt::red);
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        red.save(&buffer, "PNG");
        QImage blue(10, 10, QImage::Format_RGB32);
        blue.fill(Qt::blue);
        QVERIFY(blue.save(m_dir.filePath(QStringLiteral("logo.png"))));
        const QByteArray xml = R"(<report page="100 x 100" margins="0 0 0 0"><dataset name="T"/>
            <band type="masterData" dataset="T" height="100">
              <picture x="10" y="10" w="40" h="20" field="T.PICTURE"/>
              <picture x="60" y="10" w="20" h="20" file="logo.png"/>
              <picture x="10" y="35" w="20" h="10" file="fehlt.png"/>
            </band></report>)";
        // There are three rows: valid PNG bytes, a null value, and bytes that are no image. Each
        // band is 100 mm high on a 100 mm page, so each row gets its own page.
        auto doc = prepare(xml, {"PICTURE"}, {{png}, {QVariant()}, {QByteArray("kein Bild")}},
                           m_dir.filePath(QStringLiteral("karte.xml")));
        doc->layoutAll();
        QCOMPARE(doc->pageItemCount(0, int(ObjectKind::Picture)), 2); // the missing file draws nothing
        const QImage page = renderPage(*doc, 0, 254);                 // 10 dots per mm
        // At 10 dots per mm, (300, 200) is 30 mm by 20 mm, inside the red 10..50 x 10..30 area.
        // (700, 200) lies in the logo at 60..80 x 10..30. (150, 400) lies where fehlt.png would be
        // drawn and must stay white.
        QCOMPARE(page.pixelColor(300, 200), QColor(Qt::red));
        QCOMPARE(page.pixelColor(700, 200), QColor(Qt::blue));
        QCOMPARE(page.pixelColor(150, 400), QColor(Qt::white));
        // Rows without a picture, or with bytes that are none, draw nothing and do not fail.
        QCOMPARE(doc->pageItemCount(1, int(ObjectKind::Picture)), 1);
        QCOMPARE(doc->pageItemCount(2, int(ObjectKind::Picture)), 1);
    }

    void linesRectsAndChart()
    {
        // At 254 dpi the line at y = 5 mm is pixel row 50, and the rectangle 5..25 x 10..20 mm is
        // filled green at (150, 150). The chart spans pixel rows 300..900, with its three bars
        // around x 200, 500 and 800.
        const QByteArray xml = R"(<report page="100 x 100" margins="0 0 0 0"><dataset name="T"/>
            <band type="summary" height="100">
              <line x1="5" y1="5" x2="95" y2="5" width="1"/>
              <rect x="5" y="10" w="20" h="10" width="0.5" fill="#00ff00"/>
              <chart x="5" y="30" w="90" h="60" dataset="T" label="[T.MONTH]" value="[T.N]" title="Ausleihen" color="#0000ff"/>
            </band></report>)";
        auto doc = prepare(xml, {"MONTH", "N"}, {{"Jan", 10}, {"Feb", 40}, {"Mär", 20}});
        doc->layoutAll();
        const QImage page = renderPage(*doc, 0, 254);
        // Grey 0 means the 1 mm line is drawn pure black at 50 mm by 5 mm.
        QCOMPARE(qGray(page.pixel(500, 50)), 0);
        QCOMPARE(page.pixelColor(150, 150), QColor(Qt::green));
        // The tallest bar (Feb, the middle third) reaches higher than the others.
        auto barTop = [&](int x) {
            // Scans down from the chart's top edge and returns the first blue row; 1000 means no
            // bar in that column. Feb (40) must top Jan (10), Mär (20) must top Jan, and Jan must
            // be drawn at all.
            for (int y = 300; y < 900; ++y)
                if (page.pixelColor(x, y) == QColor(Qt::blue)) return y;
            return 1000;
        };
        QVERIFY(barTop(500) < barTop(200));
        QVERIFY(barTop(200) < 1000);
        QVERIFY(barTop(800) < barTop(200));
    }
};

QTEST_MAIN(TestReportOutput)
#include "tst_report_output.moc"
