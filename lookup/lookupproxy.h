#pragma once

#include <QNetworkProxy>
#include <QString>

class Connection;
struct LookupContext;

// The proxy of the book-data lookup: the system's proxy for https combined
// with the proxy columns of the settings row.
namespace LookupProxy {

// Protocol index -> "http", "https", "ftp", "gopher", "socks"; empty otherwise.
QString ProxyProtocolName(int protocol);

// The system's proxy list in the form "http=host:port;https=host:port" (or a
// plain "host:port"): the environment's https_proxy and http_proxy (either
// case), else the desktop's proxy as Qt's system configuration reads it;
// empty when none is set.
QString GetSystemProxyString();

struct SystemProxy
{
    bool found = false;
    QString host;
    int port = 0;
};
// Host and port for one protocol out of a proxy list string (the rules of
// the system's proxy setting; "https=p4" is found with an empty host).
SystemProxy GetSystemProxy(int protocol, const QString& proxyString);
inline SystemProxy GetSystemProxy(int protocol)
{
    return GetSystemProxy(protocol, GetSystemProxyString());
}

// The proxy columns of the settings row (the first row counts); the password
// comes from the machine settings (TSettings::storedProxyPassword).
struct ProxyColumns
{
    QString name, port, user, password;
};
ProxyColumns readProxyColumns(Connection& conn);

// What a client is given: host empty = no proxy.
struct ProxySetting
{
    QString host;
    QString port = QStringLiteral("80");
    QString user;
    QString password;
    bool operator==(const ProxySetting&) const = default;
};
// ApplyProxySettings: the system proxy for https unless the settings row
// brings a password (or the system names no host); then the four columns.
ProxySetting chooseProxy(const SystemProxy& system, const ProxyColumns& columns);
// The system proxy and the settings row of conn (none: the system alone).
ProxySetting ApplyProxySettings(Connection* conn);
QNetworkProxy toNetworkProxy(const ProxySetting& setting);

// "Proxy ermitteln" of the settings window: found = the fields get host and
// port; otherwise message is the text to show.
struct ProxyDetection
{
    bool found = false;
    QString host;
    int port = 0;
    QString message;
};
ProxyDetection detectProxy(const QString& proxyString = GetSystemProxyString());

// "Internetzugriff testen": a GET of the web book-search API through the
// proxy given by the window's fields (not the stored row).
struct ConnectionTest
{
    int status = 0;
    QString message;        // the text to show
    bool setFields = false; // the fields get the system proxy's host and port
    QString host;
    int port = 0;
    QString responseFile; // HtmlResponse.html written and opened on failure
};
ConnectionTest testInternetAccess(const LookupContext& ctx, const ProxyColumns& fields,
                                  const QString& proxyString = GetSystemProxyString());
// Shows the test's message and, after a failure, opens the saved answer.
void showConnectionTest(const ConnectionTest& test);

} // namespace LookupProxy
