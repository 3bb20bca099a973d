// The printouts of the print window on the library: the inventory list of
// every medium as the print window makes it (its statement, the shipped
// template, the program's query handed to the engine) until the preview can
// show page 1, and the whole list to PDF; and one sheet of 21 book-data
// labels to PDF.

#include "bench/figures.h"
#include "data/dmTamlo.h"
#include "platform/Dataset.h"
#include "platform/report/Report.h"
#include "platform/report/ReportData.h"
#include "platform/report/ReportDocument.h"
#include "platform/report/ReportOutput.h"
#include "platform/report/ReportTemplate.h"
#include "reports/printdata.h"
#include "reports/reportstore.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace {

using namespace Bench;

// Loads the template through ReportStore by the job's key, parses it, and binds the connection and
// the job's variables. When rows are given they are bound as frxDBDataset1. Without them, as for
// the label sheet, the report has only its connection and variables.
std::unique_ptr<report::Report> bound(Tdmtamlo_sql& dm, const PrintData::PrintJob& job, Dataset* rows)
{
    const ReportStore::LoadedTemplate loaded =
        ReportStore::LoadReport(dm, ReportStore::getReportFilename(dm, job.key));
    auto rep = std::make_unique<report::Report>(report::Template::parse(loaded.bytes, loaded.fileName));
    rep->setConnection(dm.ZConnection1);
    for (const auto& v : job.variables)
        rep->setVariable(v.first, v.second);
    if (rows) rep->setDataset(QStringLiteral("frxDBDataset1"), report::datasetSource(*rows));
    return rep;
}

void inventoryList(Tdmtamlo_sql& dm, const FigureContext& ctx, const QString& pdf)
{
    // The inventory job uses default options, the module's collation and empty remaining
    // arguments.
    const PrintData::PrintJob job =
        PrintData::inventoryList(PrintData::InventoryOptions{}, dm.fCollation, {}, {});
    Samples firstPage, whole;
    int pages = 0;
    // The pass count is clamped to 1..3: runs 0 gives 1 pass and runs 10 gives 3.
    for (int i = 0; i < qMax(1, qMin(ctx.runs, 3)); ++i) {
        // A new dataset each pass, so the page-1 time includes setting the statement and opening
        // the query.
        Dataset rows(dm.ZConnection1);
        QElapsedTimer t;
        t.start();
        rows.setSQL(job.sql);
        rows.open();
        auto doc = bound(dm, job, &rows)->prepare();
        doc->ensurePage(0);
        // Page 0 is rendered at 96 dpi.
        report::renderPage(*doc, 0, 96); // what the preview paints
        firstPage.add(msSince(t));
        t.start();
        report::exportPdf(*doc, pdf);
        whole.add(msSince(t));
        // The page count and the PDF size come from the last pass.
        pages = doc->pageCount();
    }
    Report::instance().add(QStringLiteral("print"), QStringLiteral("inventory list: preview shows page 1"),
                           firstPage);
    Report::instance().add(QStringLiteral("print"), QStringLiteral("inventory list: all pages to PDF"), whole,
                           QStringLiteral("%1 pages, %2 pages/s, %3 MB")
                               .arg(pages)
                               .arg(pages / (whole.median() / 1000.0), 0, 'f', 0)
                               .arg(QFile(pdf).size() / 1e6, 0, 'f', 1));
}

// 21 media wait for their label; the marks of the library are put back after.
void labelSheet(Tdmtamlo_sql& dm, const FigureContext& ctx, const QString& pdf)
{
    Connection& c = *dm.ZConnection1;
    // Media already marked 1 are parked as 3. Then the first 21 ids with print_label 0 or null are
    // marked 1, so the sheet holds only those 21 (fewer if fewer are unmarked).
    c.execute(QStringLiteral("update books set print_label = 3 where print_label = 1"));
    c.execute(
        QStringLiteral("update books set print_label = 1 where id in "
                       "(select first 21 id from books where coalesce(print_label, 0) = 0 order by id)"));
    Samples sheet;
    for (int i = 0; i < qMax(1, ctx.runs); ++i) {
        QElapsedTimer t;
        t.start();
        auto doc = bound(dm, PrintData::mediaLabels(1), nullptr)->prepare();
        report::exportPdf(*doc, pdf);
        sheet.add(msSince(t));
    }
    // Undoes the marks in reverse: the sheet's media go to 0, and the parked 3s go back to 1.
    c.execute(QStringLiteral("update books set print_label = 0 where print_label = 1"));
    c.execute(QStringLiteral("update books set print_label = 1 where print_label = 3"));
    Report::instance().add(QStringLiteral("print"), QStringLiteral("21 book-data labels to PDF"), sheet);
}

bool runPrint(const FigureContext& ctx)
{
    Tdmtamlo_sql dm;
    if (!openLibrary(dm, ctx.database)) return false;
    // The temporary folder, with both PDFs, is removed when runPrint returns.
    QTemporaryDir dir;
    try {
        inventoryList(dm, ctx, QDir(dir.path()).filePath(QStringLiteral("Inventarliste.pdf")));
        labelSheet(dm, ctx, QDir(dir.path()).filePath(QStringLiteral("Etiketten.pdf")));
    } catch (const std::exception& e) {
        qWarning("print: %s", e.what());
        return false;
    }
    return true;
}

const bool registered = registerFigure(
    {QStringLiteral("print"), 60,
     QStringLiteral("the inventory list of every medium through the print window's data and the shipped "
                    "template: preview page 1 and all pages to PDF; a sheet of 21 book-data labels to PDF"),
     &runPrint});

} // namespace
