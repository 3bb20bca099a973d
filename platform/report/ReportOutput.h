#pragma once

#include <QImage>
#include <QString>
#include <functional>

class QPrinter;

namespace report {

class Document;

// Writes the whole document as a PDF (vector text) to path. Writes to a
// temporary file beside it and renames it at the end, so that a cancelled or
// failed export leaves nothing behind. progress(0, pages so far) is called
// while the layout runs, then progress(page, pages) before each page (page
// counted from 1); returning false cancels. Returns false when
// cancelled; throws std::runtime_error (German) when the file cannot be
// written or the layout fails.
bool exportPdf(Document& document, const QString& path,
               const std::function<bool(int page, int pages)>& progress = {});

// One page as an image at dpi (white background).
QImage renderPage(const Document& document, int index, double dpi);

// Prints every page (or the printer's page range) on printer. Lays out the
// whole document first. Defined with the windows (QPrinter needs QtWidgets).
void printDocument(Document& document, QPrinter& printer);

} // namespace report
