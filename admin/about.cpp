/*
 * Gathers what the about window shows: release and build from Release, the port from the data
 * module's server settings, and database name and host from the open connection or, when none is
 * open, from those saved settings. Version and engine are read only from an open database, and a
 * failed query leaves its field empty instead of passing the error on. makerAddress returns the
 * machine setting only when it parses strictly as an http or https address with a host.
 */
#include "admin/about.h"

#include "admin/release.h"
#include "admin/updates.h"
#include "data/dmTamlo.h"
#include "platform/DbError.h"
#include "platform/RegistryStore.h"

#include <QUrl>

namespace About {

namespace {

void readDatabase(Connection& c, Info& info)
{
    try {
        info.databaseVersion = c.scalar(QStringLiteral("Select Database_version from settings")).toString();
        // A version stored as "3,5" is shown as "3.5".
        info.databaseVersion.replace(QLatin1Char(','), QLatin1Char('.'));
    } catch (const DbError&) {
        info.databaseVersion.clear();
    }
    try {
        const ResultSet ods =
            c.select(QStringLiteral("select mon$ods_major, mon$ods_minor from mon$database"));
        // No row from the monitoring table leaves the engine text empty.
        if (!ods.isEmpty())
            info.engine = QStringLiteral("Firebird ODS ") + ods.value(0, 0).toString() + QLatin1Char('.') +
                          ods.value(0, 1).toString();
    } catch (const DbError&) {
        info.engine.clear();
    }
}

} // namespace

Info read(Tdmtamlo_sql& dm)
{
    Info info;
    info.release = Release::version();
    info.build = Release::build();
    info.port = QString::number(dm.serverData.Port);
    Connection* c = dm.ZConnection1;
    const bool open = c && c->isOpen();
    info.database = open ? c->params().database : dm.serverData.DBName;
    info.host = open ? c->params().hostname : dm.serverData.Hostname;
    // An empty host name is shown as "localhost".
    if (info.host.isEmpty()) info.host = QStringLiteral("localhost");
    if (open) readDatabase(*c, info);
    return info;
}

QString makerAddress()
{
    const QString address = RegistryStore(RegistryStore::Scope::Machine)
                                .readString(RegistryStore::baseKey(), Updates::kHomepageSetting)
                                .trimmed();
    // A web page only: the link is handed to the system as it is.
    const QUrl url(address, QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || url.host().isEmpty() ||
        (scheme != QLatin1String("https") && scheme != QLatin1String("http")))
        return {};
    return address;
}

} // namespace About
