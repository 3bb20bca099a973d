// Backup and restore of the library through the service manager as the
// program runs them (FbService, verbose, restore checked and swapped in),
// next to the engine's own gbak tool on the same file, in MB per second.

#include "bench/figures.h"
#include "platform/Connection.h"
#include "platform/FbService.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTextStream>

namespace {

using namespace Bench;

const QString kFigure = QStringLiteral("backup");

double mb(const QString& file)
{
    // Size in MiB (1024 × 1024 bytes). A missing file gives 0.
    return double(QFileInfo(file).size()) / (1024.0 * 1024.0);
}

// gbak in a child process on the embedded engine; -1 when it failed.
double gbak(const QStringList& args)
{
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    QElapsedTimer t;
    t.start();
    p.start(QStringLiteral("gbak"), args);
    // Waits with no time limit. A failed run prints at most the first 400 characters of gbak's
    // merged output.
    if (!p.waitForFinished(-1) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        QTextStream(stdout) << "gbak failed: " << QString::fromLocal8Bit(p.readAll()).left(400) << '\n';
        return -1;
    }
    return msSince(t);
}

QString rate(double megabytes, const Samples& s)
{
    // Throughput comes from the median time in ms. For example, 200 MB at a median of 4000 ms
    // gives 50.0 MB/s.
    return QStringLiteral("%1 MB/s (%2 MB)")
        .arg(megabytes / (s.median() / 1000.0), 0, 'f', 1)
        .arg(megabytes, 0, 'f', 1);
}

bool runBackup(const FigureContext& ctx)
{
    // All four files live in one temporary folder that is removed when the function returns.
    QTemporaryDir dir;
    const QString fbk = dir.filePath(QStringLiteral("ours.fbk"));
    const QString restored = dir.filePath(QStringLiteral("restored.fdb"));
    const QString gbk = dir.filePath(QStringLiteral("gbak.fbk"));
    const QString gdb = dir.filePath(QStringLiteral("gbak.fdb"));
    Connection::prepareEnvironment(); // gbak inherits the lock folder
    FbService svc(ServiceParams{});
    Samples ourBackup, ourRestore, toolBackup, toolRestore;
    try {
        // Each run backs up the library, then restores the file it has just written, timing the
        // two steps apart. The progress callbacks throw the verbose lines away.
        for (int i = 0; i < ctx.runs; ++i) {
            QElapsedTimer t;
            t.start();
            svc.backup(ctx.database, fbk, [](const QString&) {});
            ourBackup.add(msSince(t));
            t.start();
            svc.restore(fbk, restored, true, [](const QString&) {});
            ourRestore.add(msSince(t));
        }
    } catch (const DbError& e) {
        QTextStream(stdout) << "backup failed: " << e.message() << '\n';
        return false;
    }
    for (int i = 0; i < ctx.runs; ++i) {
        const double b = gbak(
            {QStringLiteral("-b"), QStringLiteral("-user"), QStringLiteral("SYSDBA"), ctx.database, gbk});
        // The old restore target is removed first, so gbak -c creates it anew on every run.
        QFile::remove(gdb);
        const double r =
            gbak({QStringLiteral("-c"), QStringLiteral("-user"), QStringLiteral("SYSDBA"), gbk, gdb});
        // If either gbak call fails, the figure ends. gbak's output has already been printed.
        if (b < 0 || r < 0) return false;
        toolBackup.add(b);
        toolRestore.add(r);
    }
    // Backup rates use the size of the database. Restore rates use the size of the service's last
    // backup file.
    const double dbMb = mb(ctx.database), fbkMb = mb(fbk);
    Report& rep = Report::instance();
    rep.add(kFigure, QStringLiteral("backup (FbService, verbose)"), ourBackup, rate(dbMb, ourBackup));
    rep.add(kFigure, QStringLiteral("backup (gbak -b)"), toolBackup, rate(dbMb, toolBackup));
    rep.add(kFigure, QStringLiteral("restore (FbService, checked, swapped in)"), ourRestore,
            rate(fbkMb, ourRestore));
    rep.add(kFigure, QStringLiteral("restore (gbak -c)"), toolRestore, rate(fbkMb, toolRestore));
    // A ratio of medians. Above 1 means the service took longer: 6000 ms against 4000 ms gives
    // 1.50x.
    rep.detail(kFigure, QStringLiteral("ours / gbak, median: backup %1x, restore %2x")
                            .arg(ourBackup.median() / toolBackup.median(), 0, 'f', 2)
                            .arg(ourRestore.median() / toolRestore.median(), 0, 'f', 2));
    return true;
}

// Registers the figure during static initialisation. The flag itself is not read anywhere in this
// file.
const bool registered = registerFigure(
    {kFigure, 95,
     QStringLiteral("backup and restore of the library through the service manager, next to gbak"),
     &runBackup});

} // namespace
