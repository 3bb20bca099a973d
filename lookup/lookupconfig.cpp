/*
 * Reads the book-lookup settings into a LookupConfig and answers questions about them. load()
 * walks a table that binds each setting name to its member, taking the machine setting and then,
 * for flagged items, an environment override; the two time-outs go through readNumber in the same
 * order. secrets() and xmlServiceHosts() gather the non-empty values of fixed member groups, and
 * isCommunityUrl() matches a URL's host against hostCommunity.
 */
#include "lookup/lookupconfig.h"

#include "platform/RegistryStore.h"

#include <QStringList>
#include <QUrl>

namespace {

struct TextItem
{
    const char* name;
    QString LookupConfig::*field;
    bool fromEnvironment; // secrets come from the machine settings only
};

// Only entries with fromEnvironment true accept an environment override; every account entry is
// false.
const TextItem kTextItems[] = {
    {"HostAmazon", &LookupConfig::hostAmazon, true},
    {"HostGoogle", &LookupConfig::hostGoogle, true},
    {"HostOpenLibrary", &LookupConfig::hostOpenLibrary, true},
    {"HostGBV", &LookupConfig::hostGBV, true},
    {"HostIsbnDB", &LookupConfig::hostIsbnDB, true},
    {"HostDNB", &LookupConfig::hostDNB, true},
    {"HostDNBCover", &LookupConfig::hostDNBCover, true},
    {"HostEuroBuch", &LookupConfig::hostEuroBuch, true},
    {"HostCommunity", &LookupConfig::hostCommunity, true},
    {"CaFile", &LookupConfig::caFile, true},
    {"AmazonAccessKeyId", &LookupConfig::amazonAccessKeyId, false},
    {"AmazonSecretKey", &LookupConfig::amazonSecretKey, false},
    {"AmazonAssociateTag", &LookupConfig::amazonAssociateTag, false},
    {"DNBAccessToken", &LookupConfig::dnbAccessToken, false},
    {"EuroBuchPartner", &LookupConfig::euroBuchPartner, false},
    {"EuroBuchPassword", &LookupConfig::euroBuchPassword, false},
    {"GoogleApiKey", &LookupConfig::googleApiKey, false},
    {"CommunityUser", &LookupConfig::communityUser, false},
    {"CommunityPassword", &LookupConfig::communityPassword, false},
};

// The variable name is the setting name upper-cased behind the prefix: "TextTimeoutMs" is read
// from TAMLO_LOOKUP_TEXTTIMEOUTMS.
QString environmentValue(const char* name)
{
    return qEnvironmentVariable(QByteArray("TAMLO_LOOKUP_") + QByteArray(name).toUpper());
}

// A set environment value wins over the stored one and its parse decides ok. The member changes
// only for a parsed positive number, so "0", "-5" or "abc" keep the value it had.
void readNumber(const RegistryStore& store, const char* name, int& value)
{
    bool ok = false;
    int v = store.readInteger(LookupConfig::registryKey(), QString::fromLatin1(name), &ok);
    const QString env = environmentValue(name);
    if (!env.isEmpty()) v = env.toInt(&ok);
    if (ok && v > 0) value = v;
}

} // namespace

LookupConfig LookupConfig::load()
{
    LookupConfig c;
    const RegistryStore store(RegistryStore::Scope::Machine);
    for (const TextItem& item : kTextItems) {
        const QString name = QString::fromLatin1(item.name);
        // A name absent from the machine settings leaves the member's default in place.
        if (store.valueExists(registryKey(), name))
            c.*item.field = store.readString(registryKey(), name).trimmed();
        if (!item.fromEnvironment) continue;
        const QString env = environmentValue(item.name);
        // An empty variable counts as unset, so it cannot blank a stored or default host.
        if (!env.isEmpty()) c.*item.field = env.trimmed();
    }
    readNumber(store, "TextTimeoutMs", c.textTimeoutMs);
    readNumber(store, "CoverTimeoutMs", c.coverTimeoutMs);
    return c;
}

QStringList LookupConfig::secrets() const
{
    QStringList out;
    for (const QString* s : {&amazonAccessKeyId, &amazonSecretKey, &dnbAccessToken, &euroBuchPassword,
                             &googleApiKey, &communityPassword})
        if (!s->isEmpty()) out << *s;
    return out;
}

QStringList LookupConfig::xmlServiceHosts() const
{
    QStringList out;
    for (const QString* h : {&hostAmazon, &hostGBV, &hostDNB, &hostEuroBuch})
        if (!h->isEmpty()) out << *h;
    return out;
}

bool LookupConfig::isCommunityUrl(const QString& url) const
{
    if (hostCommunity.isEmpty()) return false;
    const QUrl u(url);
    // A URL without an explicit port gives u.port() of -1 and is compared by host alone.
    const QString hostPort =
        u.port() > 0 ? u.host() + QLatin1Char(':') + QString::number(u.port()) : u.host();
    return hostPort.compare(hostCommunity, Qt::CaseInsensitive) == 0 ||
           u.host().compare(hostCommunity, Qt::CaseInsensitive) == 0;
}
