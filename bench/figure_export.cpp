// The media list handed to the grid export as the librarian does it: the
// media window opened on its table page, "&Export", the whole list written as
// a workbook and as a text file; once right after opening (reading every row
// from the database is part of it) and once more with the list read.

#include "bench/figures.h"
#include "catalogue/frmMedia.h"
#include "data/dmTamlo.h"
#include "platform/Shell.h"
#include "reports/frmGridExport.h"

#include <QApplication>
#include <QFileInfo>
#include <QTabWidget>
#include <QTableView>
#include <QTemporaryDir>

namespace {

using namespace Bench;

struct Timings
{
    Samples fresh, again;
    int rows = 0;
};

// Exports from a freshly opened media window (the list is read as the export
// goes), then once more from the same window with the list already read.
bool exportTwice(Tdmtamlo_sql& dm, const QString& file, bool workbook, Timings& t)
{
    auto window = std::make_unique<TfrmMedia>(dm);
    window->resize(1280, 800);
    auto* pages = window->findChild<QTabWidget*>(QStringLiteral("pcMain"));
    auto* grid = window->findChild<QTableView*>(QStringLiteral("grdBooks"));
    if (!pages || !grid) return false;
    window->show();
    pages->setCurrentIndex(1); // "Tabelle"
    QApplication::processEvents();
    for (Samples* samples : {&t.fresh, &t.again}) {
        TfrmGridExport w(window.get());
        w.theGrid = grid;
        w.TabName = QStringLiteral("Export Medientabelle");
        QElapsedTimer clock;
        clock.start();
        const bool written = workbook ? w.CreateXLSFile(file, grid, w.TabName) : w.CreateCSVFile(file, grid);
        if (!written) return false;
        samples->add(msSince(clock));
    }
    t.rows = grid->model()->rowCount();
    window->close();
    return true;
}

bool runExport(const FigureContext& ctx)
{
    Tdmtamlo_sql dm;
    if (!openLibrary(dm, ctx.database)) return false;
    // The written file is not handed to a spreadsheet program.
    Shell::setRecording(true);
    QTemporaryDir dir;
    const struct
    {
        bool workbook;
        QString name, label;
    } kinds[] = {{true, QStringLiteral("Export.XLSX"), QStringLiteral("workbook (.xlsx)")},
                 {false, QStringLiteral("Export.CSV"), QStringLiteral("text (.CSV)")}};
    bool ok = true;
    for (const auto& k : kinds) {
        Timings t;
        const QString file = dir.filePath(k.name);
        for (int i = 0; i < qMin(ctx.runs, 3); ++i)
            if (!exportTwice(dm, file, k.workbook, t)) return false;
        const qint64 size = QFileInfo(file).size();
        ok = ok && size > 0;
        const QString note = QStringLiteral("%1 rows, %2 MB").arg(t.rows).arg(double(size) / 1e6, 0, 'f', 1);
        Report::instance().add(QStringLiteral("export"), k.label + QStringLiteral(", window just opened"),
                               t.fresh, note);
        Report::instance().add(QStringLiteral("export"), k.label + QStringLiteral(", list already read"),
                               t.again, note);
    }
    Shell::setRecording(false);
    return ok;
}

const bool registered =
    registerFigure({QStringLiteral("export"), 17,
                    QStringLiteral("the media window's table exported whole (\"&Export\"): "
                                   "workbook and text file, from a freshly opened window"),
                    &runExport});

} // namespace
