/*
 * Turns a laid-out report Document into output: exportPdf paints every page into a PDF through one
 * QPainter, and renderPage paints a single page into a white raster image. Both size the paint
 * target from the page's millimetre size times device dots per millimetre, so Document::paintPage
 * always draws into a rectangle of device units that covers the whole page. exportPdf writes to a
 * ".part" file beside the target and replaces path only after the painter has ended successfully.
 */
#include "platform/report/ReportOutput.h"

#include "platform/report/ReportDocument.h"

#include <QFile>
#include <QFileInfo>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>

namespace report {

namespace {

// ExactMatch keeps the exact millimetre size instead of snapping to a nearby standard format.
QPageSize pageSizeOf(const QSizeF& mm)
{
    return QPageSize(mm, QPageSize::Millimeter, QString(), QPageSize::ExactMatch);
}

} // namespace

bool exportPdf(Document& document, const QString& path,
               const std::function<bool(int page, int pages)>& progress)
{
    const QString temporary = path + QStringLiteral(".part");
    // A ".part" file left from an earlier run is removed before writing starts.
    QFile::remove(temporary);
    bool finished = false;
    {
        // Page numbers "of n" need the whole layout first.
        bool cancelled = false;
        // The lambda records a cancel and returns false to stop layoutAll; pages is the count laid
        // out so far.
        document.layoutAll([&](int pages) { return !(cancelled = progress && !progress(0, pages)); });
        if (cancelled) return false;
        // This throw comes before the QPdfWriter is created, so no temporary file exists yet.
        if (!document.ensurePage(0)) throw std::runtime_error("Der Bericht hat keine Seiten.");
        QPdfWriter writer(temporary);
        writer.setCreator(QStringLiteral("Tamlo SQL"));
        writer.setPageMargins(QMarginsF(0, 0, 0, 0));
        // The first page size must be set before painter.begin; later pages change it just before
        // newPage.
        writer.setPageSize(pageSizeOf(document.pageSizeMm(0)));
        QPainter painter;
        if (!painter.begin(&writer))
            throw std::runtime_error(
                QStringLiteral("Die Datei %1 kann nicht geschrieben werden.").arg(path).toStdString());
        // Used on cancel and on any exception: painting ends before the partial file is deleted.
        auto cleanUp = [&] {
            if (painter.isActive()) painter.end();
            QFile::remove(temporary);
        };
        try {
            // ensurePage returns false past the last page, which ends the loop; pageCount is read
            // again for each page.
            for (int i = 0; document.ensurePage(i); ++i) {
                if (progress && !progress(i + 1, document.pageCount())) {
                    cleanUp();
                    return false;
                }
                if (i > 0) {
                    writer.setPageSize(pageSizeOf(document.pageSizeMm(i)));
                    writer.newPage();
                }
                const QSizeF mm = document.pageSizeMm(i);
                // Example: at 1200 dpi, 1200 / 25.4 ≈ 47.24 dots per mm, so a 210 mm wide page
                // becomes about 9921 dots.
                const double dotsPerMm = writer.resolution() / 25.4;
                document.paintPage(i, painter, QRectF(0, 0, mm.width() * dotsPerMm, mm.height() * dotsPerMm));
            }
        } catch (...) {
            cleanUp();
            throw;
        }
        // end() reports whether the PDF could be finished; closing the block then destroys the
        // writer before the rename.
        finished = painter.end();
    }
    if (!finished) {
        QFile::remove(temporary);
        throw std::runtime_error(
            QStringLiteral("Die Datei %1 kann nicht geschrieben werden.").arg(path).toStdString());
    }
    // The old file goes first because QFile::rename does not overwrite an existing target.
    QFile::remove(path);
    if (!QFile::rename(temporary, path)) {
        QFile::remove(temporary);
        throw std::runtime_error(
            QStringLiteral("Die Datei %1 kann nicht geschrieben werden.").arg(path).toStdString());
    }
    return true;
}

QImage renderPage(const Document& document, int index, double dpi)
{
    const QSizeF mm = document.pageSizeMm(index);
    const double dotsPerMm = dpi / 25.4;
    // Example: A4 at 96 dpi gives 210 × 96 / 25.4 ≈ 793.7, rounded to 794 pixels wide, and 297 mm
    // gives 1123 high; qMax keeps a zero-sized page at 1×1.
    QImage image(qMax(1, qRound(mm.width() * dotsPerMm)), qMax(1, qRound(mm.height() * dotsPerMm)),
                 QImage::Format_RGB32);
    // Dots per metre is dots per mm × 1000, so the image records its resolution.
    image.setDotsPerMeterX(qRound(dotsPerMm * 1000));
    image.setDotsPerMeterY(qRound(dotsPerMm * 1000));
    image.fill(Qt::white);
    QPainter painter(&image);
    document.paintPage(index, painter, QRectF(0, 0, image.width(), image.height()));
    return image;
}

} // namespace report
