/*
 * Seeds the fresh database through its own connection, then closes that connection so the data
 * module can open the same file as an embedded server. If module creation terminates, it throws
 * with the dialog messages.
 */
#include "support/TestDataModule.h"

#include <stdexcept>

TestDataModule::TestDataModule(const std::function<void(Connection&)>& seed)
{
    if (seed) seed(db.conn());
    db.conn().close();
    dm = std::make_unique<Tdmtamlo_sql>();
    dm->readServerData = [this](TDBServerData& d) {
        d.Servertype = QStringLiteral("embedded");
        d.DBName = db.path();
        return true;
    };
    dm->DataModuleCreate();
    if (dm->fTermination) throw std::runtime_error(env.dialogs().messages().join('|').toStdString());
    env.dialogs().clear();
}

TestDataModule::~TestDataModule()
{
    dm.reset();
}
