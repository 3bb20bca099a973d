#pragma once

#include "data/dmTamlo.h"
#include "support/TestDatabase.h"

#include <functional>
#include <memory>

// A data module opened on a fresh embedded database (test environment,
// scripted dialogs), filled by seed before it opens. Windows under test take
// *dm; the global dmtamlo_sql points to it while it lives.
struct TestDataModule
{
    TestEnvironment env;
    TestDatabase db;
    std::unique_ptr<Tdmtamlo_sql> dm;

    explicit TestDataModule(const std::function<void(Connection&)>& seed = {});
    ~TestDataModule();

    Connection& conn() { return *dm->ZConnection1; }
    QVariant scalar(const QString& sql, const SqlParams& p = {}) { return dm->ZConnection1->scalar(sql, p); }
    ScriptedDialogs& dialogs() { return env.dialogs(); }
    QStringList messages() { return env.dialogs().messages(); }
};
