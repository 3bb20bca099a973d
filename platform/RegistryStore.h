#pragma once

#include <QSettings>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <memory>

// The registry "Software\Orvik\Tamlo\" kept in INI files: a machine scope
// (readable by the library's group, writable by the administrator) and a user
// scope. Keys are
// paths with "\" or "/" ("Software\Orvik\Tamlo\Profil1"); values live in the
// key's group. The folders come from TAMLO_CONFIG_DIR when set (tests: the
// machine file is $TAMLO_CONFIG_DIR/machine/tamlo.ini, the user file
// $TAMLO_CONFIG_DIR/user/tamlo.ini), else /etc/xdg/Tamlo and the user's
// configuration folder.
class RegistryStore
{
public:
    enum class Scope
    {
        Machine,
        User
    };

    explicit RegistryStore(Scope scope);

    static QString baseKey() { return QStringLiteral("Software/Orvik/Tamlo"); }
    static QString filePath(Scope scope);
    // The group of the library's users, who may read the machine file (it
    // holds passwords): a new machine file is created 0640 with this group
    // when it exists, else with the writer's group; an existing file keeps
    // its mode and group through every write.
    static QString machineGroup() { return QStringLiteral("tamlo"); }

    Scope scope() const { return m_scope; }
    QString rootName() const; // "HKEY_LOCAL_MACHINE" / "HKEY_CURRENT_USER"
    // False when the file exists but cannot be read or parsed.
    bool isReadable() const;
    // Whether this process may write the scope's file.
    bool isWritable() const;

    bool keyExists(const QString& key) const;
    bool createKey(const QString& key); // false when not writable
    bool deleteKey(const QString& key); // with all sub-keys and values
    QStringList subKeys(const QString& key) const;
    bool valueExists(const QString& key, const QString& name) const;
    QVariant value(const QString& key, const QString& name, const QVariant& def = {}) const;
    QString readString(const QString& key, const QString& name, const QString& def = {}) const;
    // ok=false when missing or not a number.
    int readInteger(const QString& key, const QString& name, bool* ok = nullptr) const;
    bool readBool(const QString& key, const QString& name, bool def = false) const;
    bool writeString(const QString& key, const QString& name, const QString& value);
    bool writeInteger(const QString& key, const QString& name, int value);
    bool writeBool(const QString& key, const QString& name, bool value);
    bool deleteValue(const QString& key, const QString& name);
    bool sync();

private:
    Scope m_scope;
    std::unique_ptr<QSettings> m_settings;
};
