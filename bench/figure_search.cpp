// The list windows' quick search: a word in about 1 % of the media titles
// until the first rows are there (the media window shows them), and a name
// part among 5,000 readers (the readers list reads its whole result).

#include "bench/figures.h"
#include "data/dmTamlo.h"
#include "data/filters.h"

#include <QTextStream>

namespace {

using namespace Bench;

// Each pass resets the sort to Title and filters for "drache", then takes three times: the filter
// alone, the filter plus reading every hit, and a separate whole read row by row. Pass 0 only
// warms up.
bool runMediaSearch(const FigureContext& ctx)
{
    Tdmtamlo_sql dm;
    if (!openLibrary(dm, ctx.database)) return false;
    Samples first, sorted, whole;
    int rows = 0, total = 0;
    for (int i = 0; i < ctx.runs + 1; ++i) {
        dm.fSortOrderBooks = QStringLiteral("Title");
        QElapsedTimer t;
        t.start();
        dm.SetzeFilter(dm.qryBooks, MediaSearch{QStringLiteral("drache")});
        const double ms = msSince(t);
        // The rows shown are what the dataset has fetched after filtering, not the hit count.
        rows = dm.qryBooks->fetchedCount();
        if (i > 0) first.add(ms);
        t.start();
        total = dm.qryBooks->recordCount();
        // Reads one row for every kPageRows rows (rows 0, kPageRows, 2·kPageRows, ...), so each
        // page of hits is loaded once.
        for (int r = 0; r < total; r += Dataset::kPageRows)
            (void)dm.qryBooks->valueAt(r, 0); // every hit read, not only counted
        if (i > 0) sorted.add(ms + msSince(t));
        const double msWhole = wholeReadMs(*dm.qryBooks);
        if (i > 0) whole.add(msWhole);
    }
    Report::instance().add(QStringLiteral("media-search"), QStringLiteral("\"drache\" (1 %), first rows"),
                           first, QStringLiteral("%1 rows shown").arg(rows));
    Report::instance().add(QStringLiteral("media-search"), QStringLiteral("\"drache\", every hit read"),
                           sorted, QStringLiteral("%1 hits").arg(total));
    Report::instance().add(QStringLiteral("media-search"), QStringLiteral("\"drache\", every hit read whole"),
                           whole, QStringLiteral("row by row, no keys"));
    // Success needs at least one hit.
    return total > 0;
}

bool runReaderSearch(const FigureContext& ctx)
{
    Tdmtamlo_sql dm;
    if (!openLibrary(dm, ctx.database)) return false;
    // A frequent surname part and a barcode as the scanner sends it.
    const QString name = dm.ZConnection1
                             ->scalar(QStringLiteral("select first 1 lastname from readers where active = 1 "
                                                     "group by lastname order by count(*) desc"))
                             .toString()
                             .left(4);
    const QString code =
        dm.ZConnection1->scalar(QStringLiteral("select max(barcode) from readers where active = 1"))
            .toString();
    for (const auto& [label, text] : {std::pair{QStringLiteral("name part \"%1\"").arg(name), name},
                                      std::pair{QStringLiteral("reader barcode"), code}}) {
        Samples s;
        int rows = 0;
        for (int i = 0; i < ctx.runs + 1; ++i) {
            QElapsedTimer t;
            t.start();
            // Each text gets runs + 1 searches; only the later ones are timed. The row count is
            // what was fetched after the last search.
            dm.SetzeFilter(dm.qryReaders, FilterKind::Reader, text);
            if (i > 0) s.add(msSince(t));
            rows = dm.qryReaders->fetchedCount();
        }
        Report::instance().add(QStringLiteral("reader-search"), label, s,
                               QStringLiteral("%1 rows").arg(rows));
    }
    // Success does not depend on the number of rows found.
    return true;
}

// The reader search registers only when the media search registration returns true.
const bool registered =
    registerFigure(
        {QStringLiteral("media-search"), 20,
         QStringLiteral("quick search of the media list (SetzeFilter \"Book\") until the first rows"),
         &runMediaSearch}) &&
    registerFigure({QStringLiteral("reader-search"), 30,
                    QStringLiteral("quick search of the readers list (SetzeFilter \"Reader\")"),
                    &runReaderSearch});

} // namespace
