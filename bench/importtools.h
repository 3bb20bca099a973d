#pragma once

#include "bench/figures.h"
#include "platform/Connection.h"

#include <QString>
#include <QStringList>
#include <functional>

// What the import figures share: a fresh database to import into, the rows
// it ends with, isql-fb on the same rows as a prepared script, and the
// processor time that tells the work from the waiting on a shared machine.
namespace BenchImport {

// Processor time used so far (user and system) by this process
// (RUSAGE_SELF) or by its finished children (RUSAGE_CHILDREN).
double cpuMs(int who);
// A fresh copy of the empty database at path.
bool copyEmpty(const QString& path);
ConnectParams embedded(const QString& path);
// The rows of the statement, each as its values joined by "|" (null as
// "<null>"), to compare what two ways of importing wrote.
QStringList rowsOf(const QString& path, const QString& sql);
// isql-fb on the script into db; the milliseconds, or -1 when it failed (the
// reason printed under the figure's name).
double isqlOnce(const QString& figure, const QString& script, const QString& db, int timeoutMs);

// Our import and isql-fb, each into a fresh copy of the empty database in
// folder, up to three times; the timings, the processor times, and whether
// both ended with the same rows (rowsSql).
struct Comparison
{
    Bench::Samples import, isql, importCpu, isqlCpu;
    QStringList ours, theirs;
    bool sameRows() const { return ours == theirs; }
};
// importOnce(db) returns its milliseconds, or < 0 when it failed; false when
// a run failed (the reason printed).
bool compare(const QString& figure, const QString& folder, int runs,
             const std::function<double(const QString& db)>& importOnce, const QString& script,
             const QString& rowsSql, int isqlTimeoutMs, Comparison& out);

} // namespace BenchImport
