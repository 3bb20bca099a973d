// Writes one database profile to the machine scope. The program starts it
// through pkexec (or the administrator runs it with sudo) when the profiles
// live in the machine-wide file, which only root may change:
//   AdminSaveDbSettings /servertype=1 /profilename=Schüler /Hostname=srv
//     /Port=3050 /DBFileName= /Alias=tamlo_sql /ServerOs=Linux /useICS=-1
//     /sKeypath=Software/Orvik/Tamlo

#include "data/profiles.h"
#include "platform/RegistryStore.h"

#include <QCoreApplication>
#include <QTextStream>

namespace {

int fail(const QString& text)
{
    QTextStream(stderr) << "AdminSaveDbSettings: " << text << Qt::endl;
    return 1;
}

QString normalizedKey(QString key)
{
    key.replace(QLatin1Char('\\'), QLatin1Char('/'));
    while (key.endsWith(QLatin1Char('/')))
        key.chop(1);
    while (key.startsWith(QLatin1Char('/')))
        key.remove(0, 1);
    return key;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);

    ProfileValues values;
    QString keyPath;
    QString error;
    if (!parseAdminSaveArguments(app.arguments().mid(1), values, keyPath, &error)) return fail(error);
    // Running as root: write nothing but the profiles' own key.
    if (normalizedKey(keyPath).compare(ProfileStore::baseKey(), Qt::CaseInsensitive) != 0)
        return fail(QStringLiteral("Unerwarteter Schlüssel: %1").arg(keyPath));
    if (values.profileName.contains(QLatin1Char('/')) || values.profileName.contains(QLatin1Char('\\')))
        return fail(QStringLiteral("Ungültiger Profilname: %1").arg(values.profileName));

    RegistryStore reg(RegistryStore::Scope::Machine);
    if (!reg.isReadable())
        return fail(QStringLiteral("Die Datei %1 kann nicht gelesen werden.")
                        .arg(RegistryStore::filePath(RegistryStore::Scope::Machine)));
    const QString key = ProfileStore::profileKey(values.profileName);
    if (!reg.createKey(key) || !writeProfileValues(reg, key, values))
        return fail(QStringLiteral("Die Datei %1 kann nicht geschrieben werden.")
                        .arg(RegistryStore::filePath(RegistryStore::Scope::Machine)));
    // The file keeps its mode and group (RegistryStore): it holds passwords,
    // so it is never opened to every local user here.
    return 0;
}
