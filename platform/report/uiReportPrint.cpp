// Printing needs QPrinter, which lives with the widgets; the rest of the
// output is in ReportOutput.cpp.
#include "platform/report/ReportDocument.h"
#include "platform/report/ReportOutput.h"

#include <QPageSize>
#include <QPainter>
#include <QPrinter>

namespace report {

// Lays out every page first so the count and the range are final. A page range with fromPage > 0
// is clamped to 1..pages, and toPage 0 means up to the last page. For example, 12 pages with a
// range of 3–20 prints pages 3 to 12.
void printDocument(Document& document, QPrinter& printer)
{
    document.layoutAll();
    const int pages = document.pageCount();
    if (pages == 0) return;
    int from = 1, to = pages;
    if (printer.printRange() == QPrinter::PageRange && printer.fromPage() > 0) {
        from = qMax(1, printer.fromPage());
        to = qMin(pages, printer.toPage() > 0 ? printer.toPage() : pages);
    }
    // Full-page mode places painter coordinates at the paper's corner, so the page is drawn to its
    // full size with no printer margin added.
    printer.setFullPage(true);
    printer.setPageSize(
        QPageSize(document.pageSizeMm(from - 1), QPageSize::Millimeter, QString(), QPageSize::ExactMatch));
    QPainter painter;
    if (!painter.begin(&printer)) throw std::runtime_error("Der Drucker kann nicht angesprochen werden.");
    for (int i = from - 1; i < to; ++i) {
        if (i > from - 1) {
            // Each later page gets its own exact paper size before newPage, so pages of different
            // sizes print at their own size.
            printer.setPageSize(
                QPageSize(document.pageSizeMm(i), QPageSize::Millimeter, QString(), QPageSize::ExactMatch));
            printer.newPage();
        }
        const QSizeF mm = document.pageSizeMm(i);
        // Device dots per mm, so the page rectangle matches the paper in printer pixels.
        const double dotsPerMm = printer.resolution() / 25.4;
        document.paintPage(i, painter, QRectF(0, 0, mm.width() * dotsPerMm, mm.height() * dotsPerMm));
    }
    painter.end();
}

} // namespace report
