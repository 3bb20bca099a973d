// Start-up: the data module's OpenDB on the benchmark library, as the
// program runs it after the splash screen (connect, open every shared
// dataset, schema version check, media code counter).

#include "bench/figures.h"
#include "data/dmTamlo.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QTextStream>

namespace {

using namespace Bench;

// kChild is the argument that starts the child run and also the word the child prints before its
// time, which runOpenDb looks for in the child's output.
const QString kFigure = QStringLiteral("opendb");
const QString kChild = QStringLiteral("opendb-once");

// One static stream on stdout serves the child's result line and every error message; Qt::endl
// flushes each line.
QTextStream& out()
{
    static QTextStream s(stdout);
    return s;
}

// One start of the data module; -1 when the database did not open.
double openOnce(const FigureContext& ctx)
{
    Tdmtamlo_sql dm;
    useLibrary(dm, ctx);
    QElapsedTimer t;
    t.start();
    dm.DataModuleCreate();
    const double ms = msSince(t);
    // Success is read before CloseDB, which runs in both cases.
    const bool ok = !dm.fTermination && dm.ZConnection1->isOpen();
    dm.CloseDB();
    return ok ? ms : -1;
}

// The parts of OpenDB one by one, on an opened data module.
void breakdown(const FigureContext& ctx, int runs)
{
    Tdmtamlo_sql dm;
    useLibrary(dm, ctx);
    dm.DataModuleCreate();
    if (dm.fTermination) return;
    // The parameters of the first open are kept so that each pass reconnects with the same ones
    // after CloseDB.
    const ConnectParams params = dm.ZConnection1->params();
    QVector<QPair<QString, Samples>> parts;
    // Looks up a part by name and adds the time to it; a new name is appended. The list therefore
    // keeps the order of first measurement (connect, each dataset, version check, code counter),
    // and after 3 runs each part holds 3 samples.
    auto add = [&](const QString& name, double ms) {
        for (auto& p : parts)
            if (p.first == name) {
                p.second.add(ms);
                return;
            }
        Samples s;
        s.add(ms);
        parts.append({name, s});
    };
    for (int i = 0; i < runs; ++i) {
        dm.CloseDB();
        QElapsedTimer t;
        t.start();
        dm.ZConnection1->open(params);
        add(QStringLiteral("connect"), msSince(t));
        for (Dataset* ds : {dm.qrySettings, dm.qryAuthors, dm.qryReaders, dm.qryPublishers, dm.qryGroups,
                            dm.qryBooks, dm.qryMediatypes}) {
            t.start();
            ds->open();
            ds->first();
            // The dataset's object name labels its part; a dataset's time includes opening it and
            // moving to its first row.
            add(ds->objectName(), msSince(t));
        }
        t.start();
        dm.Reindex(false);
        add(QStringLiteral("version check"), msSince(t));
        t.start();
        dm.SyncBarcodeCounter(false);
        add(QStringLiteral("code counter"), msSince(t));
    }
    QStringList items;
    for (const auto& p : parts)
        items << QStringLiteral("%1 %2").arg(p.first, formatMs(p.second.median()));
    // Only the median of each part is reported, as one detail line.
    Report::instance().detail(kFigure, QStringLiteral("parts, median of %1: ").arg(runs) +
                                           items.join(QStringLiteral(", ")));
    dm.CloseDB();
}

bool runOpenDb(const FigureContext& ctx)
{
    if (!QFile::exists(ctx.database)) {
        out() << QStringLiteral("%1: no library at %2").arg(kFigure, ctx.database) << Qt::endl;
        return false;
    }
    Report& report = Report::instance();

    // Cold: every start in a new process (engine loaded, its page cache
    // empty; the system's file cache stays warm). The file must not be
    // attached here meanwhile: the embedded engine allows one process.
    Samples cold;
    // Each cold start runs this same executable with kChild and the library path, waiting up to
    // 300000 ms (5 minutes). A timeout or a nonzero exit code ends the whole figure and prints the
    // child's error output.
    for (int i = 0; i < ctx.coldRuns; ++i) {
        QProcess child;
        QStringList args = {kChild, QStringLiteral("--db"), ctx.database};
        if (!ctx.server.isEmpty()) args << QStringLiteral("--server") << ctx.server;
        child.start(QCoreApplication::applicationFilePath(), args);
        if (!child.waitForFinished(300000) || child.exitCode() != 0) {
            out() << QStringLiteral("%1: the child process failed: %2")
                         .arg(kFigure, QString::fromUtf8(child.readAllStandardError()).trimmed())
                  << Qt::endl;
            return false;
        }
        // The child's output is split on spaces and the word after kChild is taken as the time, so
        // "opendb-once 812.345" gives 812.345; without that word the run adds no sample.
        const QStringList words =
            QString::fromUtf8(child.readAllStandardOutput()).split(QChar(' '), Qt::SkipEmptyParts);
        const int at = int(words.indexOf(kChild));
        if (at >= 0 && at + 1 < words.size()) cold.add(words[at + 1].toDouble());
    }
    if (!cold.isEmpty()) report.add(kFigure, QStringLiteral("cold (new process each)"), cold);

    Samples first, warm;
    // There are runs + 1 opens: the first goes to "first", the rest to "warm". With runs = 0, warm
    // stays empty and no breakdown is made.
    for (int i = 0; i <= ctx.runs; ++i) {
        const double ms = openOnce(ctx);
        if (ms < 0) {
            out() << QStringLiteral("%1: the data module did not open %2").arg(kFigure, ctx.database)
                  << Qt::endl;
            return false;
        }
        (i == 0 ? first : warm).add(ms);
    }
    report.add(kFigure, QStringLiteral("first in this process"), first);
    if (!warm.isEmpty()) {
        report.add(kFigure, QStringLiteral("warm (engine loaded)"), warm);
        breakdown(ctx, ctx.runs);
    }
    return true;
}

bool runOpenDbChild(const FigureContext& ctx)
{
    const double ms = openOnce(ctx);
    if (ms < 0) return false;
    // Three decimals, in the form that runOpenDb parses.
    out() << kChild << ' ' << QString::number(ms, 'f', 3) << Qt::endl;
    return true;
}

// The child registers only when the first registerFigure call returns true, because &&
// short-circuits.
const bool registered =
    registerFigure(
        {kFigure, 10,
         QStringLiteral("start-up: the data module's OpenDB (connect, shared datasets, version check, "
                        "code counter)"),
         &runOpenDb, false, true}) &&
    registerFigure({kChild, 0, QStringLiteral("one OpenDB, for the cold figure"), &runOpenDbChild, true});

} // namespace
