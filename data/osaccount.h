#pragma once

#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

// The operating-system account this program runs under: it recognises a
// workstation's user without a login dialog (user name, directory groups)
// and lets the account's own password stand in for a program password.
// One interface so that tests can fake the account.
class OsAccount
{
public:
    virtual ~OsAccount() = default;

    // The instance in use: the system account unless a test installed another.
    static OsAccount& instance();
    static void setInstance(std::unique_ptr<OsAccount> account);

    virtual QString userName() const = 0;
    // The names of the account's groups joined with ","; ok=false when they
    // cannot be read (the directory is not reachable).
    virtual QString groupNames(bool* ok = nullptr) const = 0;
    // Whether password is this account's own password (an enabled account).
    // Nothing is kept or logged.
    virtual bool checkPassword(const QString& password) const = 0;
    // root, or a member of one of the administrators' groups.
    virtual bool isAdministrator() const = 0;

    // Groups whose members administer the machine.
    static QStringList administratorGroups();
    static bool isAdministrator(unsigned uid, const QStringList& groups);
};

// The account of the running process: getpwuid, getgrouplist (which also
// yields directory groups through NSS) and PAM.
class SystemOsAccount : public OsAccount
{
public:
    QString userName() const override;
    QString groupNames(bool* ok = nullptr) const override;
    bool checkPassword(const QString& password) const override;
    bool isAdministrator() const override;

    // "tamlo" when the system has a PAM service of that name, else "login".
    static QString pamService();
};

// An account with given values (tests, and anything that must not touch the
// real one). The password checker defaults to "never".
class FixedOsAccount : public OsAccount
{
public:
    QString user;
    QString groups;
    bool groupsReadable = true;
    bool administrator = false;
    std::function<bool(const QString&)> passwordChecker;
    // How often checkPassword was asked.
    mutable int passwordChecks = 0;

    QString userName() const override { return user; }
    QString groupNames(bool* ok = nullptr) const override
    {
        if (ok) *ok = groupsReadable;
        return groupsReadable ? groups : QString();
    }
    bool checkPassword(const QString& password) const override
    {
        ++passwordChecks;
        return passwordChecker && passwordChecker(password);
    }
    bool isAdministrator() const override { return administrator; }
};
