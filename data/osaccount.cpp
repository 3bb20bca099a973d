#include "data/osaccount.h"

#include <QFile>
#include <QSet>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <grp.h>
#include <pwd.h>
#include <unistd.h>
#include <vector>

#if __has_include(<security/pam_appl.h>)
#include <security/pam_appl.h>
#define TAMLO_HAVE_PAM 1
#endif

namespace {
std::unique_ptr<OsAccount>& installed()
{
    static std::unique_ptr<OsAccount> account;
    return account;
}

QString currentUserName()
{
    std::vector<char> buffer(16384);
    passwd pw{};
    passwd* result = nullptr;
    if (getpwuid_r(getuid(), &pw, buffer.data(), buffer.size(), &result) == 0 && result)
        return QString::fromLocal8Bit(result->pw_name);
    return {};
}

// The names of the user's groups, primary group first; empty with ok=false
// when the account or its groups cannot be read.
QStringList groupList(bool* ok)
{
    if (ok) *ok = false;
    std::vector<char> buffer(16384);
    passwd pw{};
    passwd* account = nullptr;
    if (getpwuid_r(getuid(), &pw, buffer.data(), buffer.size(), &account) != 0 || !account) return {};
    int count = 64;
    std::vector<gid_t> gids(count);
    while (getgrouplist(account->pw_name, account->pw_gid, gids.data(), &count) < 0) {
        // count now holds the number needed.
        if (count <= int(gids.size())) count = int(gids.size()) * 2;
        gids.resize(count);
    }
    gids.resize(count);
    QStringList names;
    QSet<QString> seen;
    std::vector<char> groupBuffer(65536);
    for (gid_t gid : gids) {
        group gr{};
        group* found = nullptr;
        int rc;
        while ((rc = getgrgid_r(gid, &gr, groupBuffer.data(), groupBuffer.size(), &found)) == ERANGE)
            groupBuffer.resize(groupBuffer.size() * 2);
        // A group without a name (no NSS entry) shows by its number.
        const QString name = rc == 0 && found ? QString::fromLocal8Bit(found->gr_name) : QString::number(gid);
        if (!seen.contains(name)) {
            seen.insert(name);
            names << name;
        }
    }
    if (ok) *ok = true;
    return names;
}

#ifdef TAMLO_HAVE_PAM
struct PamSecret
{
    QByteArray password;
};

int conversation(int count, const pam_message** messages, pam_response** responses, void* data)
{
    if (count <= 0 || !responses) return PAM_CONV_ERR;
    auto* replies = static_cast<pam_response*>(calloc(size_t(count), sizeof(pam_response)));
    if (!replies) return PAM_BUF_ERR;
    const auto* secret = static_cast<const PamSecret*>(data);
    for (int i = 0; i < count; ++i) {
        // The only thing asked without echo is the password; everything
        // else (information, errors) needs no answer.
        if (messages[i]->msg_style == PAM_PROMPT_ECHO_OFF) {
            replies[i].resp = strdup(secret->password.constData());
            if (!replies[i].resp) {
                for (int j = 0; j < i; ++j)
                    free(replies[j].resp);
                free(replies);
                return PAM_BUF_ERR;
            }
        }
    }
    *responses = replies;
    return PAM_SUCCESS;
}

// Instead of the service's sleep after a wrong password: the typed password
// is usually the program's own, not the account's, so every login would wait.
void noFailDelay(int, unsigned, void*) {}
#endif
} // namespace

OsAccount& OsAccount::instance()
{
    auto& account = installed();
    if (!account) account = std::make_unique<SystemOsAccount>();
    return *account;
}

void OsAccount::setInstance(std::unique_ptr<OsAccount> account)
{
    installed() = std::move(account);
}

QStringList OsAccount::administratorGroups()
{
    return {QStringLiteral("sudo"), QStringLiteral("wheel"), QStringLiteral("admin")};
}

bool OsAccount::isAdministrator(unsigned uid, const QStringList& groups)
{
    if (uid == 0) return true;
    for (const QString& g : administratorGroups())
        if (groups.contains(g)) return true;
    return false;
}

QString SystemOsAccount::userName() const
{
    return currentUserName();
}

QString SystemOsAccount::groupNames(bool* ok) const
{
    return groupList(ok).join(QLatin1Char(','));
}

bool SystemOsAccount::isAdministrator() const
{
    bool ok = false;
    const QStringList groups = groupList(&ok);
    return OsAccount::isAdministrator(getuid(), groups);
}

QString SystemOsAccount::pamService()
{
    return QFile::exists(QStringLiteral("/etc/pam.d/tamlo")) ? QStringLiteral("tamlo")
                                                             : QStringLiteral("login");
}

bool SystemOsAccount::checkPassword(const QString& password) const
{
#ifdef TAMLO_HAVE_PAM
    // An empty password never stands for the account: a passwordless account
    // must not open every login name.
    const QString user = currentUserName();
    if (password.isEmpty() || user.isEmpty()) return false;
    PamSecret secret{password.toUtf8()};
    const pam_conv conv{&conversation, &secret};
    pam_handle_t* handle = nullptr;
    const QByteArray service = pamService().toLocal8Bit();
    const QByteArray name = user.toLocal8Bit();
    if (pam_start(service.constData(), name.constData(), &conv, &handle) != PAM_SUCCESS) return false;
    pam_set_item(handle, PAM_FAIL_DELAY, reinterpret_cast<const void*>(&noFailDelay));
    int rc = pam_authenticate(handle, PAM_SILENT | PAM_DISALLOW_NULL_AUTHTOK);
    // A disabled, locked or expired account does not count.
    if (rc == PAM_SUCCESS) rc = pam_acct_mgmt(handle, PAM_SILENT | PAM_DISALLOW_NULL_AUTHTOK);
    pam_end(handle, rc);
    secret.password.fill('\0');
    return rc == PAM_SUCCESS;
#else
    return false;
#endif
}
