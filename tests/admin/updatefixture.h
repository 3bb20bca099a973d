#pragma once

// What the update tests share: a database, a download server on 127.0.0.1
// configured as the update server, a Downloads folder of their own, and a
// setup file with its checksum.
#include "HttpStub.h"
#include "admin/updates.h"
#include "platform/RegistryStore.h"
#include "support/TestDataModule.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace UpdateTests {

inline const QByteArray kSetup = QByteArray("MZ setup program ").repeated(4000);

inline QString sha256Of(const QByteArray& bytes)
{
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
}

inline void setMachine(const QString& name, const QString& value)
{
    RegistryStore machine(RegistryStore::Scope::Machine);
    machine.writeString(RegistryStore::baseKey(), name, value);
    machine.sync();
}

inline QByteArray readFile(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

struct UpdateFixture
{
    TestDataModule m;
    HttpStub server;
    QTemporaryDir downloads;
    double local = 0;

    UpdateFixture()
    {
        qputenv("TAMLO_DOWNLOAD_DIR", QFile::encodeName(downloads.path()));
        setMachine(Updates::kServerSetting, server.base().toString());
        local = Updates::localDatabaseVersion(m.conn());
    }
    ~UpdateFixture() { qunsetenv("TAMLO_DOWNLOAD_DIR"); }

    QString download(const QString& name) const { return QDir(downloads.path()).filePath(name); }
};

} // namespace UpdateTests
