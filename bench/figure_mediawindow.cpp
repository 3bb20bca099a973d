// The media window as the librarian opens it on a big library: created and
// shown with its table page until the first page is painted, then the last
// row (the navigator's "last" button, which reads the whole list).

#include "bench/figures.h"
#include "catalogue/frmMedia.h"
#include "data/dmTamlo.h"

#include <QAbstractButton>
#include <QApplication>
#include <QTabWidget>
#include <QTableView>

namespace {

using namespace Bench;

// Lets queued events run so the shown window and the tab switch are laid out, repaints the widget
// at once rather than scheduling it, then runs events again so that work the paint queued is done
// before the caller reads its timer.
void paint(QWidget* w)
{
    QApplication::processEvents();
    w->repaint();
    QApplication::processEvents();
}

// Each pass builds a new window and times two steps: creating and showing it up to the first
// painted table page, then the "last" click up to the next paint. Pass 0 is not added to the
// samples.
bool runMediaWindow(const FigureContext& ctx)
{
    Tdmtamlo_sql dm;
    if (!openLibrary(dm, ctx.database)) return false;
    Samples first, last;
    int rows = 0, lastRow = -1;
    for (int i = 0; i < ctx.runs + 1; ++i) {
        QElapsedTimer t;
        t.start();
        auto window = std::make_unique<TfrmMedia>(dm);
        window->resize(1280, 800);
        auto* pages = window->findChild<QTabWidget*>(QStringLiteral("pcMain"));
        auto* grid = window->findChild<QTableView*>(QStringLiteral("grdBooks"));
        auto* lastButton = window->findChild<QAbstractButton*>(QStringLiteral("nbLast"));
        // Returning here still deletes the window through the unique_ptr.
        if (!pages || !grid || !lastButton) return false;
        window->show();
        pages->setCurrentIndex(1); // "Tabelle"
        paint(grid->viewport());
        const double ms = msSince(t);
        rows = grid->model() ? grid->model()->rowCount() : 0;
        t.start();
        lastButton->click();
        paint(grid->viewport());
        const double msLast = msSince(t);
        // The row is zero-based, so the report adds 1; success needs lastRow > 0, so a grid with
        // one row or none fails the figure.
        lastRow = grid->currentIndex().row();
        if (i > 0) {
            first.add(ms);
            last.add(msLast);
        }
        window->close();
    }
    Report::instance().add(QStringLiteral("media-window"),
                           QStringLiteral("open with the table page, first page"), first,
                           QStringLiteral("%1 rows in the grid").arg(rows));
    Report::instance().add(QStringLiteral("media-window"), QStringLiteral("to the last row (\"last\")"), last,
                           QStringLiteral("cursor on row %1").arg(lastRow + 1));
    return lastRow > 0;
}

const bool registered =
    registerFigure({QStringLiteral("media-window"), 16,
                    QStringLiteral("the media window opened on its table page, first page and "
                                   "last row"),
                    &runMediaWindow});

} // namespace
