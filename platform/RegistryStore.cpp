#include "platform/RegistryStore.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QStandardPaths>

#include <grp.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// An empty key has no values of its own; INI files cannot hold an empty group,
// so a created key carries this value (the registry's "default value").
const QString kKeyMarker = QStringLiteral("@");

QStringList keyParts(const QString& key)
{
    QString k = key;
    k.replace(QLatin1Char('\\'), QLatin1Char('/'));
    return k.split(QLatin1Char('/'), Qt::SkipEmptyParts);
}

QString joinKey(const QString& group, const QString& name)
{
    return group.isEmpty() ? name : group + QLatin1Char('/') + name;
}

// Whether the process may write path: the file itself when it exists, else the
// nearest folder above it that exists (QSettings creates the rest).
bool canWrite(const QString& path)
{
    QFileInfo fi(path);
    if (fi.exists())
        return fi.isFile() && ::access(QFile::encodeName(fi.absoluteFilePath()).constData(), W_OK) == 0;
    QDir dir = fi.absoluteDir();
    while (!dir.exists()) {
        if (!dir.cdUp()) return false;
    }
    return ::access(QFile::encodeName(dir.absolutePath()).constData(), W_OK | X_OK) == 0;
}

// Qt parses a file once per process and hands later QSettings objects the
// cached contents with a clean status: a broken file is remembered here (by
// size and time, so that a repaired file counts again).
struct FileStamp
{
    qint64 size = -1;
    QDateTime modified;
    bool operator==(const FileStamp&) const = default;
};

FileStamp stampOf(const QString& path)
{
    const QFileInfo fi(path);
    return {fi.exists() ? fi.size() : -1, fi.lastModified()};
}

QHash<QString, FileStamp>& brokenFiles()
{
    static QHash<QString, FileStamp> files;
    return files;
}

// The machine file holds the engine's and the mail server's passwords. QSettings
// writes a new file and renames it over the old one, which loses the group and
// may widen the mode: what the file had is put back after every write, and a
// new file gets 0640 and the library's group.
struct FileAccess
{
    bool exists = false;
    mode_t mode = 0;
    gid_t group = 0;
};

FileAccess accessOf(const QString& path)
{
    struct stat st;
    if (::stat(QFile::encodeName(path).constData(), &st) != 0) return {};
    return {true, mode_t(st.st_mode & 07777), st.st_gid};
}

void restoreAccess(const QString& path, const FileAccess& before)
{
    const QByteArray name = QFile::encodeName(path);
    if (before.exists) {
        // Failing chown (not root, not a member) leaves the group the writer has.
        [[maybe_unused]] const int changed = ::chown(name.constData(), uid_t(-1), before.group);
        ::chmod(name.constData(), before.mode);
        return;
    }
    const QByteArray groupName = RegistryStore::machineGroup().toLocal8Bit();
    if (const struct group* g = ::getgrnam(groupName.constData())) [[maybe_unused]]
        const int changed = ::chown(name.constData(), uid_t(-1), g->gr_gid);
    ::chmod(name.constData(), S_IRUSR | S_IWUSR | S_IRGRP);
}

} // namespace

RegistryStore::RegistryStore(Scope scope)
    : m_scope(scope), m_settings(std::make_unique<QSettings>(filePath(scope), QSettings::IniFormat))
{
    const QString path = m_settings->fileName();
    if (m_settings->status() == QSettings::FormatError)
        brokenFiles().insert(path, stampOf(path));
    else if (brokenFiles().contains(path) && brokenFiles().value(path) != stampOf(path))
        brokenFiles().remove(path);
}

QString RegistryStore::filePath(Scope scope)
{
    const QString configDir = qEnvironmentVariable("TAMLO_CONFIG_DIR");
    if (!configDir.isEmpty())
        return configDir + (scope == Scope::Machine ? QStringLiteral("/machine/tamlo.ini")
                                                    : QStringLiteral("/user/tamlo.ini"));
    if (scope == Scope::Machine) return QStringLiteral("/etc/xdg/Tamlo/tamlo.ini");
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
           QStringLiteral("/Tamlo/tamlo.ini");
}

QString RegistryStore::rootName() const
{
    return m_scope == Scope::Machine ? QStringLiteral("HKEY_LOCAL_MACHINE")
                                     : QStringLiteral("HKEY_CURRENT_USER");
}

bool RegistryStore::isReadable() const
{
    QFileInfo fi(m_settings->fileName());
    if (!fi.exists()) return true; // nothing stored yet
    if (!fi.isFile() || !fi.isReadable()) return false;
    return m_settings->status() == QSettings::NoError && !brokenFiles().contains(m_settings->fileName());
}

bool RegistryStore::isWritable() const
{
    return isReadable() && canWrite(m_settings->fileName());
}

// Registry names are case-insensitive ("Port" and "port" are one value) while
// QSettings is not: every lookup resolves the stored spelling first.
static QString resolveGroup(QSettings& s, const QString& key, bool* exists = nullptr)
{
    QString path;
    bool found = true;
    for (const QString& part : keyParts(key)) {
        QString match = part;
        if (found) {
            s.beginGroup(path);
            const QStringList groups = s.childGroups();
            s.endGroup();
            found = false;
            for (const QString& g : groups) {
                if (g.compare(part, Qt::CaseInsensitive) == 0) {
                    match = g;
                    found = true;
                    break;
                }
            }
        }
        path = joinKey(path, match);
    }
    if (exists) *exists = found;
    return path;
}

static QString resolveValue(QSettings& s, const QString& group, const QString& name, bool* exists = nullptr)
{
    s.beginGroup(group);
    const QStringList keys = s.childKeys();
    s.endGroup();
    for (const QString& k : keys) {
        if (k.compare(name, Qt::CaseInsensitive) == 0) {
            if (exists) *exists = true;
            return joinKey(group, k);
        }
    }
    if (exists) *exists = false;
    return joinKey(group, name);
}

bool RegistryStore::keyExists(const QString& key) const
{
    bool exists = false;
    resolveGroup(*m_settings, key, &exists);
    return exists;
}

bool RegistryStore::createKey(const QString& key)
{
    if (keyExists(key)) return true;
    if (!isWritable()) return false;
    m_settings->setValue(joinKey(resolveGroup(*m_settings, key), kKeyMarker), QString());
    return sync();
}

bool RegistryStore::deleteKey(const QString& key)
{
    bool exists = false;
    const QString group = resolveGroup(*m_settings, key, &exists);
    if (!exists) return true;
    if (!isWritable() || group.isEmpty()) return false;
    m_settings->remove(group);
    return sync();
}

QStringList RegistryStore::subKeys(const QString& key) const
{
    bool exists = false;
    const QString group = resolveGroup(*m_settings, key, &exists);
    if (!exists) return {};
    m_settings->beginGroup(group);
    const QStringList groups = m_settings->childGroups();
    m_settings->endGroup();
    return groups;
}

bool RegistryStore::valueExists(const QString& key, const QString& name) const
{
    bool exists = false;
    resolveValue(*m_settings, resolveGroup(*m_settings, key), name, &exists);
    return exists;
}

QVariant RegistryStore::value(const QString& key, const QString& name, const QVariant& def) const
{
    bool exists = false;
    const QString path = resolveValue(*m_settings, resolveGroup(*m_settings, key), name, &exists);
    return exists ? m_settings->value(path) : def;
}

QString RegistryStore::readString(const QString& key, const QString& name, const QString& def) const
{
    const QVariant v = value(key, name);
    return v.isValid() ? v.toString() : def;
}

int RegistryStore::readInteger(const QString& key, const QString& name, bool* ok) const
{
    const QVariant v = value(key, name);
    bool converted = false;
    const int result = v.isValid() ? v.toString().trimmed().toInt(&converted) : 0;
    if (ok) *ok = converted;
    return converted ? result : 0;
}

bool RegistryStore::readBool(const QString& key, const QString& name, bool def) const
{
    const QVariant v = value(key, name);
    if (!v.isValid()) return def;
    const QString text = v.toString().trimmed();
    if (text.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0) return true;
    if (text.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0) return false;
    bool isNumber = false;
    const int n = text.toInt(&isNumber);
    return isNumber ? n != 0 : def;
}

bool RegistryStore::writeString(const QString& key, const QString& name, const QString& value)
{
    if (!isWritable()) return false;
    m_settings->setValue(resolveValue(*m_settings, resolveGroup(*m_settings, key), name), value);
    return sync();
}

bool RegistryStore::writeInteger(const QString& key, const QString& name, int value)
{
    if (!isWritable()) return false;
    m_settings->setValue(resolveValue(*m_settings, resolveGroup(*m_settings, key), name), value);
    return sync();
}

bool RegistryStore::writeBool(const QString& key, const QString& name, bool value)
{
    if (!isWritable()) return false;
    m_settings->setValue(resolveValue(*m_settings, resolveGroup(*m_settings, key), name), value);
    return sync();
}

bool RegistryStore::deleteValue(const QString& key, const QString& name)
{
    bool exists = false;
    const QString path = resolveValue(*m_settings, resolveGroup(*m_settings, key), name, &exists);
    if (!exists) return true;
    if (!isWritable()) return false;
    m_settings->remove(path);
    return sync();
}

bool RegistryStore::sync()
{
    if (m_scope != Scope::Machine) {
        m_settings->sync();
        return m_settings->status() == QSettings::NoError;
    }
    const QString path = m_settings->fileName();
    const FileAccess before = accessOf(path);
    // Nobody but the owner sees the new file before its mode is put back.
    const mode_t oldMask = ::umask(S_IRWXG | S_IRWXO);
    m_settings->sync();
    ::umask(oldMask);
    const bool ok = m_settings->status() == QSettings::NoError;
    if (ok && QFileInfo::exists(path)) restoreAccess(path, before);
    return ok;
}
