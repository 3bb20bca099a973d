/*
 * Shared steps of the import figures: each run puts two fresh copies of the empty database side by
 * side, times the figure's own import into one and isql-fb with a prepared script into the other,
 * and records wall time and processor time of both. Afterwards the rows each one left are read
 * back as text, so the figure can check that both wrote the same. Processor time of the import is
 * taken from this process (RUSAGE_SELF) around the call, that of isql-fb from the ended children
 * (RUSAGE_CHILDREN) around the child process.
 */
#include "bench/importtools.h"

#include "bench/figures.h"
#include "platform/Paths.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTextStream>

#include <sys/resource.h>

namespace BenchImport {

double cpuMs(int who)
{
    // User and system time summed, e.g. 1 s 200000 µs user and 300000 µs system give 1000 + 200 +
    // 300 = 1500 ms.
    rusage u{};
    getrusage(who, &u);
    return (u.ru_utime.tv_sec + u.ru_stime.tv_sec) * 1000.0 +
           (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1000.0;
}

bool copyEmpty(const QString& path)
{
    // QFile::copy does not overwrite an existing file, so the old copy is removed first; the
    // permissions are then set so the copy is writable whatever the source allows.
    QFile::remove(path);
    if (!QFile::copy(Paths::emptyDatabase(), path)) return false;
    QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    return true;
}

ConnectParams embedded(const QString& path)
{
    ConnectParams p;
    p.database = path;
    return p;
}

QStringList rowsOf(const QString& path, const QString& sql)
{
    // Opens its own connection and closes it again; null prints as "<null>" so that a null and an
    // empty string do not compare equal.
    Connection conn;
    conn.open(embedded(path));
    const ResultSet rs = conn.select(sql);
    QStringList rows;
    for (const Row& r : rs.rows) {
        QStringList cells;
        for (const QVariant& v : r)
            cells << (v.isNull() ? QStringLiteral("<null>") : v.toString());
        rows << cells.join('|');
    }
    conn.close();
    return rows;
}

double isqlOnce(const QString& figure, const QString& script, const QString& db, int timeoutMs)
{
    QProcess isql;
    // Merged channels, so the failure message below shows error and normal output together.
    isql.setProcessChannelMode(QProcess::MergedChannels);
    QElapsedTimer t;
    t.start();
    // The timer starts before the process, so the time includes starting isql-fb and connecting;
    // -b makes it stop at the first error with a non-zero exit code, which is counted as failed
    // below.
    isql.start(QStringLiteral("isql-fb"),
               {QStringLiteral("-q"), QStringLiteral("-b"), QStringLiteral("-user"), QStringLiteral("SYSDBA"),
                QStringLiteral("-ch"), QStringLiteral("UTF8"), QStringLiteral("-i"), script,
                embedded(db).connectionString()});
    // A timeout or a non-zero exit gives -1; at most the first 2000 bytes of the output are
    // printed.
    if (!isql.waitForFinished(timeoutMs) || isql.exitCode() != 0) {
        QTextStream(stderr) << figure << ": isql-fb failed: " << isql.errorString() << '\n'
                            << QString::fromUtf8(isql.readAll().left(2000)) << '\n';
        return -1;
    }
    return Bench::msSince(t);
}

bool compare(const QString& figure, const QString& folder, int runs,
             const std::function<double(const QString& db)>& importOnce, const QString& script,
             const QString& rowsSql, int isqlTimeoutMs, Comparison& out)
{
    const QString ours = QDir(folder).filePath(QStringLiteral("import.fdb"));
    const QString theirs = QDir(folder).filePath(QStringLiteral("isql.fdb"));
    // The run count is held to 1..3: runs 5 gives three rounds, runs 0 one.
    for (int i = 0; i < qMax(1, qMin(runs, 3)); ++i) {
        // Both databases are copied afresh every round, so each import starts from the empty
        // database and one round's rows never carry into the next.
        if (!copyEmpty(ours) || !copyEmpty(theirs)) return false;
        double cpu = cpuMs(RUSAGE_SELF);
        const double ms = importOnce(ours);
        if (ms < 0) return false;
        out.import.add(ms);
        out.importCpu.add(cpuMs(RUSAGE_SELF) - cpu);
        // RUSAGE_CHILDREN counts only children that have ended and been waited for, so the
        // difference is the processor time of this one isql-fb.
        cpu = cpuMs(RUSAGE_CHILDREN);
        const double isqlMs = isqlOnce(figure, script, theirs, isqlTimeoutMs);
        if (isqlMs < 0) return false;
        out.isql.add(isqlMs);
        out.isqlCpu.add(cpuMs(RUSAGE_CHILDREN) - cpu);
    }
    // The rows are read once, after the last round, from the databases that round wrote.
    out.ours = rowsOf(ours, rowsSql);
    out.theirs = rowsOf(theirs, rowsSql);
    return true;
}

} // namespace BenchImport
