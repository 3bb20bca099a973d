#pragma once

#include <QProcess>
#include <QString>
#include <QTemporaryDir>

#include <memory>

namespace Bench {

// A private Firebird server on 127.0.0.1 for the figures over TCP, set up as
// scripts/test sets up the one of the tests: its own temporary folder with a
// firebird.conf (RemoteBindAddress 127.0.0.1, the first free port from 3051
// on), its own security database and lock folder, and a random SYSDBA
// password that lives only in this process. The server is stopped by its
// PID when the object goes, and dies with the bench if the bench dies.
class FbServer
{
public:
    FbServer();
    ~FbServer();
    FbServer(const FbServer&) = delete;
    FbServer& operator=(const FbServer&) = delete;

    // False with the reason in *error when the server could not be started.
    bool start(QString* error);
    void stop();
    bool isRunning() const;

    QString host() const { return QStringLiteral("127.0.0.1"); }
    int port() const { return m_port; }
    QString address() const; // "127.0.0.1/3051", as FigureContext::server takes it
    QString user() const { return QStringLiteral("SYSDBA"); }
    QString password() const { return m_password; }
    // The server's data folder; a library copied there is reachable by path.
    QString dataDir() const;

private:
    QProcessEnvironment serverEnvironment() const;
    bool writeConfig(QString* error);
    bool runIsql(const QStringList& args, const QByteArray& input, QString* error);
    bool waitUntilListening(QString* error);

    QTemporaryDir m_dir;
    std::unique_ptr<QProcess> m_server;
    int m_port = 0;
    QString m_password;
};

} // namespace Bench
