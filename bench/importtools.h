#pragma once

#include "platform/Connection.h"

#include <QString>
#include <QStringList>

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

} // namespace BenchImport
