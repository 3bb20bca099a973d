#pragma once

#include "platform/Connection.h"
#include "platform/Dialogs.h"

#include <QString>
#include <QTemporaryDir>
#include <memory>

// A fresh embedded database for one test case: a copy of the built empty
// database in a temporary folder, opened through our Connection as SYSDBA.
class TestDatabase
{
public:
    TestDatabase();
    ~TestDatabase();

    Connection& conn() { return *m_conn; }
    const QString& path() const { return m_path; }
    const QString& dir() const { return m_dirPath; }
    ConnectParams params() const;
    // Closes and reopens the connection (e.g. after DDL).
    void reopen();

private:
    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_dirPath;
    QString m_path;
    std::unique_ptr<Connection> m_conn;
};

// The Firebird server that scripts/test starts on 127.0.0.1 (null params when
// the environment does not name one; tests then QSKIP).
struct TestServer
{
    static bool available();
    static int port();
    static QString password();
    // Connection parameters for the alias "tamlo_sql" on the test server.
    static ConnectParams aliasParams();
    // A fresh database on the server: a copy of the empty database in the
    // server's data folder, reached by its path.
    static ConnectParams freshDatabase(const QString& name);
};

// Temporary config, data and temp folders for the test process
// (TAMLO_CONFIG_DIR, TAMLO_DATA_DIR, TAMLO_TEMP_DIR), scripted dialogs,
// recording Shell and Sound. Construct one per test case (or in init()).
class TestEnvironment
{
public:
    TestEnvironment();
    ~TestEnvironment();
    QString configDir() const;
    QString dataDir() const;
    QString tempDir() const;
    // The scripted dialogs installed for this test.
    ScriptedDialogs& dialogs() { return *m_dialogs; }

private:
    QTemporaryDir m_root;
    ScriptedDialogs* m_dialogs = nullptr;
};
