// The media list as the media window opens it: every medium, in each sort
// order the librarian can choose, until the first page is there, and until
// the last row is shown (the librarian pressed Ctrl+End in the table): the
// list reads the keys and the last page; beside it the same list read whole,
// row by row, as lists were read before.

#include "bench/figures.h"
#include "data/dmTamlo.h"
#include "data/filters.h"

namespace {

using namespace Bench;

bool runMediaList(const FigureContext& ctx)
{
    Tdmtamlo_sql dm;
    if (!openLibrary(dm, ctx.database)) return false;
    const struct
    {
        int index;
        QString label;
        bool toEnd;
        bool readWhole; // beside it the list read whole (seconds each)
    } orders[] = {{0, QStringLiteral("Titel"), true, true},
                  {0, QStringLiteral("Titel absteigend"), false, false},
                  {2, QStringLiteral("Barcode"), true, false},
                  {4, QStringLiteral("Autor"), true, true},
                  {5, QStringLiteral("Verlag"), true, false},
                  {6, QStringLiteral("Inventarnummer"), true, false},
                  {10, QStringLiteral("Aufnahmedatum"), false, false},
                  {11, QStringLiteral("-keine-"), true, false}};
    int total = 0;
    for (const auto& o : orders) {
        Samples first, last, whole;
        for (int i = 0; i < ctx.runs + 1; ++i) {
            dm.fSortOrderDirectionBooks = o.label.endsWith(QLatin1String("absteigend"))
                                              ? QStringLiteral(" DESC")
                                              : QStringLiteral(" ASC");
            dm.setSortOrderBooks(o.index);
            QElapsedTimer t;
            t.start();
            dm.SetzeFilter(dm.qryBooks, MediaSearch{});
            dm.qryBooks->moveTo(qMin(49, dm.qryBooks->fetchedCount() - 1)); // one screen of rows
            const double ms = msSince(t);
            if (i > 0) first.add(ms);
            if (o.toEnd) {
                t.start();
                dm.qryBooks->last();
                (void)dm.qryBooks->value(0); // the last page read
                total = dm.qryBooks->fetchedCount();
                if (i > 0) last.add(ms + msSince(t));
                if (!o.readWhole) continue;
                const double msWhole = wholeReadMs(*dm.qryBooks);
                if (i > 0) whole.add(msWhole);
            }
        }
        Report::instance().add(QStringLiteral("media-list"), QStringLiteral("%1, first page").arg(o.label),
                               first);
        if (o.toEnd) {
            Report::instance().add(QStringLiteral("media-list"), QStringLiteral("%1, last row").arg(o.label),
                                   last, QStringLiteral("%1 rows").arg(total));
        }
        if (o.readWhole) {
            Report::instance().add(QStringLiteral("media-list"),
                                   QStringLiteral("%1, last row, read whole").arg(o.label), whole,
                                   QStringLiteral("row by row, no keys"));
        }
    }
    return total > 0;
}

const bool registered =
    registerFigure({QStringLiteral("media-list"), 15,
                    QStringLiteral("the whole media list (SetzeFilter \"Book\" without text) "
                                   "in each sort order: first page and last row"),
                    &runMediaList});

} // namespace
