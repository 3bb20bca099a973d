/*
 * Works out the folders and files the program uses, each first from an environment variable and
 * otherwise from system defaults. commonData, commonDocuments and firebirdLockDir create their
 * folder when it is missing. defaultDatabase and emptyDatabase append the same file name to
 * commonData and programDir respectively.
 */
#include "platform/Paths.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

#include <unistd.h>

namespace Paths {

QString commonData()
{
    QString dir = qEnvironmentVariable("TAMLO_DATA_DIR");
    if (dir.isEmpty())
        dir = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
              QStringLiteral("/Tamlo_SQL");
    dir = QDir::cleanPath(dir);
    // Runs on every call, so a folder removed between calls is made again.
    QDir().mkpath(dir);
    return dir;
}

QString defaultDatabase()
{
    return commonData() + QStringLiteral("/Tamlo_SQL.FDB");
}

QString programDir()
{
    const QString fromEnv = qEnvironmentVariable("TAMLO_PROGRAM_DIR");
    if (!fromEnv.isEmpty()) return QDir::cleanPath(fromEnv);
    // applicationDirPath needs an application object; without one only the build folder is left.
    if (QCoreApplication::instance()) {
        const QString installed =
            QDir::cleanPath(QCoreApplication::applicationDirPath() + QStringLiteral("/../share/tamlo_sql"));
        if (QFileInfo(installed).isDir()) return installed;
    }
    return QDir::cleanPath(QStringLiteral(TAMLO_BUILD_PROGRAM_DIR));
}

QString emptyDatabase()
{
    return programDir() + QStringLiteral("/Tamlo_SQL.FDB");
}

QString tempDir()
{
    const QString fromEnv = qEnvironmentVariable("TAMLO_TEMP_DIR");
    return QDir::cleanPath(fromEnv.isEmpty() ? QDir::tempPath() : fromEnv);
}

QString commonDocuments()
{
    QString dir = qEnvironmentVariable("TAMLO_DOCUMENTS_DIR");
    if (dir.isEmpty()) dir = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    // Falls back to the home folder when the system names no documents location.
    if (dir.isEmpty()) dir = QDir::homePath();
    QDir().mkpath(dir);
    return QDir::cleanPath(dir);
}

QString firebirdLockDir()
{
    // Not tempDir(): every process of this user (tests included) must share
    // the folder, or two of them opening one file would not see each other.
    const QString dir = QDir::tempPath() + QStringLiteral("/tamlo-firebird-") + QString::number(::getuid());
    if (!QFileInfo(dir).isDir()) {
        QDir().mkpath(dir);
        // The owner-only mode is set only when the folder is created here; an existing folder
        // keeps its mode.
        QFile::setPermissions(dir, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    return dir;
}

} // namespace Paths
