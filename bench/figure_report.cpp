// The report engine on a long list: a table source of 100,000 rows through a
// list template of 45 rows per page. Time until page 1 is there (what the
// preview waits for), the whole layout, and the PDF export (pages per second).
// Needs no library database.

#include "bench/figures.h"
#include "platform/report/Report.h"
#include "platform/report/ReportDocument.h"
#include "platform/report/ReportOutput.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace {

using namespace Bench;

// The list template: a 12-high page header with column titles, a 5.7-high data band per row over
// frxDBDataset1 (the name runReport binds), and a 6-high footer with page numbers.
const QByteArray listTemplate = R"(<?xml version="1.0" encoding="UTF-8"?>
<report title="Inventarliste" page="A4" margins="15 10 15 10">
  <dataset name="frxDBDataset1"/>
  <band type="pageHeader" height="12">
    <text x="0" y="0" w="180" h="7" size="12" bold="true">Inventarliste</text>
    <text x="0" y="7" w="30" h="5" bold="true">Signatur</text>
    <text x="30" y="7" w="110" h="5" bold="true">Titel</text>
    <text x="140" y="7" w="40" h="5" bold="true" align="right">Preis</text>
  </band>
  <band type="masterData" dataset="frxDBDataset1" height="5.7">
    <text x="0" y="0" w="30" h="5.7">[frxDBDataset1.BARCODE]</text>
    <text x="30" y="0" w="110" h="5.7" wrap="false">[frxDBDataset1.TITLE]</text>
    <text x="140" y="0" w="40" h="5.7" align="right" format="money">[frxDBDataset1.PRICE]</text>
  </band>
  <band type="pageFooter" height="6">
    <text x="0" y="0" w="180" h="6" align="center" size="8">Seite [Page] von [TotalPages]</text>
  </band>
</report>
)";

// Builds the rows in memory: the barcode is "T" plus i padded to six digits (i = 42 gives
// T000042), the title varies with i and i % 17, and the price is 9.95 + i % 40, so it ranges from
// 9.95 to 48.95.
std::shared_ptr<report::DataSource> rows(int count)
{
    QVector<QVariantList> r;
    r.reserve(count);
    for (int i = 0; i < count; ++i)
        r << QVariantList{QStringLiteral("T%1").arg(i, 6, 10, QChar('0')),
                          QStringLiteral("Die Geschichte der Bücherei Nummer %1 – Band %2").arg(i).arg(i % 17), 9.95 + i % 40};
    return report::tableSource({"BARCODE", "TITLE", "PRICE"}, r);
}

bool runReport(const FigureContext& ctx)
{
    // Parsing the template and building the 100,000 rows happen once, outside every timed step.
    const auto tmpl = report::Template::parse(listTemplate, QStringLiteral("bench.xml"));
    const auto data = rows(100000);
    Samples firstPage, layout, pdf;
    int pages = 0;
    QTemporaryDir dir;
    // 1 to 3 passes, as in the print figure.
    for (int i = 0; i < qMax(1, qMin(ctx.runs, 3)); ++i) {
        // A new report each pass shares the same template and data source.
        report::Report rep(tmpl);
        rep.setDataset(QStringLiteral("frxDBDataset1"), data);
        QElapsedTimer t;
        t.start();
        // prepare plus page 0 is the time the preview waits for.
        auto doc = rep.prepare();
        doc->ensurePage(0);
        firstPage.add(msSince(t));
        t.start();
        doc->layoutAll();
        layout.add(msSince(t));
        pages = doc->pageCount();
        t.start();
        const QString path = QDir(dir.path()).filePath(QStringLiteral("liste.pdf"));
        report::exportPdf(*doc, path);
        pdf.add(msSince(t));
        // The page count and the PDF size are written once, from the first pass.
        if (i == 0)
            Report::instance().detail(QStringLiteral("report"), QStringLiteral("%1 pages, PDF %2 MB")
                                                                    .arg(pages)
                                                                    .arg(QFile(path).size() / 1e6, 0, 'f', 1));
    }
    Report::instance().add(QStringLiteral("report"), QStringLiteral("100,000 rows: page 1"), firstPage);
    Report::instance().add(QStringLiteral("report"), QStringLiteral("100,000 rows: layout of all pages"), layout);
    Report::instance().add(QStringLiteral("report"), QStringLiteral("100,000 rows: PDF export"), pdf,
                           QStringLiteral("%1 pages/s").arg(pages / (pdf.median() / 1000.0), 0, 'f', 0));
    return true;
}

const bool registered = registerFigure(
    {QStringLiteral("report"), 90,
     QStringLiteral("report engine: 100,000-row list, 45 rows per page (page 1, layout, PDF)"), &runReport});

} // namespace
