/*
 * Works out the HTTP proxy for the book-data lookup and tests internet access through it.
 * GetSystemProxyString gathers the environment's or the desktop's proxies into a
 * "http=...;https=..." list, and GetSystemProxy picks one protocol's host and port out of such a
 * list. chooseProxy weighs that against the settings row's proxy columns, and toNetworkProxy turns
 * the result into a Qt proxy. The settings window's detect and test actions reuse the same
 * parsing, and a failed test saves the server's answer to a file that showConnectionTest opens.
 */
#include "lookup/lookupproxy.h"

#include "data/settings.h"

#include "lookup/httptransport.h"
#include "platform/Connection.h"
#include "platform/Dialogs.h"
#include "platform/Paths.h"
#include "platform/Shell.h"

#include <QFile>
#include <QNetworkProxy>
#include <QUrl>

namespace LookupProxy {

QString ProxyProtocolName(int protocol)
{
    // Indices 0 to 4 map in this order; this file always asks for 1, so the https entry is the one
    // used.
    static const char* names[] = {"http", "https", "ftp", "gopher", "socks"};
    return protocol >= 0 && protocol < 5 ? QString::fromLatin1(names[protocol]) : QString();
}

namespace {

// "http://user:pw@host:3128/" -> "host:3128"; credentials stay out of it.
QString hostPortOf(const QString& value)
{
    QString v = value.trimmed();
    if (v.isEmpty()) return {};
    if (!v.contains(QLatin1String("://"))) v.prepend(QLatin1String("http://"));
    const QUrl url(v);
    // An unparsable or host-less value gives empty, which callers treat as no proxy.
    if (url.host().isEmpty()) return {};
    return url.port() > 0 ? url.host() + QLatin1Char(':') + QString::number(url.port()) : url.host();
}

QString environmentProxy(const char* lower, const char* upper)
{
    // The lower-case variable wins; the upper-case one is read only when the lower one is unset or
    // empty.
    const QString v = qEnvironmentVariable(lower);
    return hostPortOf(v.isEmpty() ? qEnvironmentVariable(upper) : v);
}

// The desktop's proxy for a scheme (what the system's proxy configuration
// gives Qt: the desktop settings where Qt reads them, else the environment).
QString desktopProxy(const char* scheme)
{
    const QUrl probe(QString::fromLatin1(scheme) + QStringLiteral("://www.example.org/"));
    // Only the first HTTP-type entry that names a host counts; no-proxy and other entry types are
    // skipped, so a direct-only answer gives empty.
    for (const QNetworkProxy& p : QNetworkProxyFactory::systemProxyForQuery(QNetworkProxyQuery(probe))) {
        if (p.type() != QNetworkProxy::HttpProxy || p.hostName().isEmpty()) continue;
        return p.port() > 0 ? p.hostName() + QLatin1Char(':') + QString::number(p.port()) : p.hostName();
    }
    return {};
}

} // namespace

QString GetSystemProxyString()
{
    QStringList parts;
    QString http = environmentProxy("http_proxy", "HTTP_PROXY");
    QString https = environmentProxy("https_proxy", "HTTPS_PROXY");
    // The desktop is asked only when neither scheme has an environment value, so an environment
    // setting for one scheme also suppresses the desktop's value for the other.
    if (http.isEmpty() && https.isEmpty()) {
        http = desktopProxy("http");
        https = desktopProxy("https");
    }
    if (!http.isEmpty()) parts << QStringLiteral("http=") + http;
    if (!https.isEmpty()) parts << QStringLiteral("https=") + https;
    return parts.join(QLatin1Char(';'));
}

SystemProxy GetSystemProxy(int protocol, const QString& proxyString)
{
    SystemProxy p;
    // The whole list is lowered, so matching ignores case and the returned host comes back in
    // lower case.
    QString s = proxyString.toLower();
    if (s.isEmpty()) return p;
    const QString prefix = ProxyProtocolName(protocol) + QLatin1Char('=');
    const qsizetype at = s.indexOf(prefix);
    if (at >= 0) {
        // Example: "http=a:80;https=p:3128" with protocol 1 cuts to "p:3128" and gives host "p",
        // port 3128; a found entry without a colon, as "https=p4", stays found with an empty host.
        s = s.mid(at + prefix.size());
        qsizetype end = s.indexOf(QLatin1Char(';'));
        if (end < 0) end = s.indexOf(QLatin1Char(' '));
        if (end >= 0) s = s.left(end);
        p.found = true;
    } else if (s.contains(QLatin1Char('='))) {
        return p; // entries for other protocols only: "http=host" is no host
    }
    const qsizetype colon = s.indexOf(QLatin1Char(':'));
    if (colon < 0) return p;
    p.port = s.mid(colon + 1).toInt(); // 0 when not a number
    p.host = s.left(colon);
    p.found = true;
    return p;
}

ProxyColumns readProxyColumns(Connection& conn)
{
    ProxyColumns c;
    const ResultSet rs = conn.select(QStringLiteral("Select proxyname, proxyport, proxyuser from Settings"));
    if (rs.rows.isEmpty()) return c;
    c.name = rs.value(0, 0).toString().trimmed();
    c.port = rs.value(0, 1).toString().trimmed();
    c.user = rs.value(0, 2).toString();
    c.password = TSettings::storedProxyPassword();
    return c;
}

ProxySetting chooseProxy(const SystemProxy& system, const ProxyColumns& columns)
{
    ProxySetting s;
    if (system.found) {
        s.host = system.host;
        s.port = QString::number(system.port);
    }
    // The system proxy wins only when it has a host and no stored password exists; otherwise all
    // four fields come from the columns, even empty ones, so a row with a password always replaces
    // the system proxy.
    if (!s.host.isEmpty() && columns.password.isEmpty()) return s;
    s.host = columns.name;
    s.port = columns.port;
    s.password = columns.password;
    s.user = columns.user;
    return s;
}

ProxySetting ApplyProxySettings(Connection* conn)
{
    ProxyColumns columns;
    // conn may be null; the columns then stay empty and only the system proxy can apply.
    if (conn) {
        try {
            columns = readProxyColumns(*conn);
        } catch (...) {
            // Without the settings row the system's proxy (or none) serves.
        }
    }
    // Protocol 1 is https: the https entry of the system's list, or a plain host:port.
    return chooseProxy(GetSystemProxy(1), columns);
}

QNetworkProxy toNetworkProxy(const ProxySetting& setting)
{
    // An empty host means a direct connection.
    if (setting.host.trimmed().isEmpty()) return QNetworkProxy(QNetworkProxy::NoProxy);
    bool ok = false;
    int port = setting.port.trimmed().toInt(&ok);
    // A missing, non-numeric or out-of-range port falls back to 80.
    if (!ok || port <= 0 || port > 65535) port = 80;
    return QNetworkProxy(QNetworkProxy::HttpProxy, setting.host.trimmed(), quint16(port), setting.user,
                         setting.password);
}

ProxyDetection detectProxy(const QString& proxyString)
{
    ProxyDetection d;
    // The same parsing as the lookup itself, so detection shows the proxy a lookup would use.
    const SystemProxy p = GetSystemProxy(1, proxyString);
    if (p.found) {
        d.found = true;
        d.host = p.host;
        d.port = p.port;
        return d;
    }
    d.message = QStringLiteral(
        "In Ihrem Netzwerk ist kein Proxy-Server eingerichtet oder die Daten konnten nicht automatisch "
        "ermittelt werden.\n\rBitte wenden Sie sich an Ihren Administrator, wenn bei einem Klick auf den "
        "Test-Schalter keine Meldung zu einem erfolgreichen Zugriff angezeigt wird.");
    return d;
}

namespace {

QString writeResponsePage(const QByteArray& body)
{
    const QString path = Paths::commonData() + QStringLiteral("/HtmlResponse.html");
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) return {};
    QByteArray line = body;
    // Line breaks become blanks so the body is written as a single line; a file that cannot be
    // opened gives an empty path, and showConnectionTest then opens nothing.
    line.replace('\r', ' ').replace('\n', ' ');
    f.write(line + '\n');
    return path;
}

} // namespace

ConnectionTest testInternetAccess(const LookupContext& ctx, const ProxyColumns& fields,
                                  const QString& proxyString)
{
    HttpOptions o;
    o.url =
        QUrl(QStringLiteral("https://%1/books/v1/volumes?q=xxxxxyyyyyzzzzz1234").arg(ctx.config.hostGoogle));
    o.timeoutMs = ctx.config.textTimeoutMs;
    o.maxBodySize = ctx.config.maxBodySize;
    o.maxRedirects = ctx.config.maxRedirects;
    o.caFile = ctx.config.caFile;
    // The request uses the window's unsaved fields directly, without chooseProxy, so neither the
    // stored row nor the system proxy affects it.
    o.proxy = ProxySetting{fields.name, fields.port, fields.user, fields.password};
    const HttpResult r = HttpTransport::fetch(o, ctx.cancel);
    ConnectionTest t;
    t.status = r.status;
    const QString success =
        QStringLiteral("Mit den angegebenen Daten konnte der Aufruf erfolgreich durchgeführt werden.");
    const SystemProxy system = GetSystemProxy(1, proxyString);
    // A success with a system proxy present also hands its host and port to the window's fields
    // through setFields.
    if (r.status == 200 && system.found) {
        t.message =
            success + QStringLiteral("\n\r") +
            QStringLiteral("Es ist ein Proxyserver konfiguriert. Bitte lassen Sie einen Administrator "
                           "Ihres Netzwerkes prüfen, ob alle Internetzugriffe über diesen Proxy-Server "
                           "möglich sind.");
        t.setFields = true;
        t.host = system.host;
        t.port = system.port;
    } else if (r.status == 200) {
        t.message = success;
    } else {
        // Any status other than 200 counts as failure, and the answer's body is saved for the
        // browser.
        t.message =
            QStringLiteral("Mit den angegebenen Daten ist kein Internetzugriff möglich.\n\rAntwort-Code "
                           "bei Internetaufruf: %1\n\r\n\rErweiterte Informationen werden nach Klick "
                           "auf OK in Ihrem Browser angezeigt.")
                .arg(r.status);
        t.responseFile = writeResponsePage(r.body);
    }
    return t;
}

void showConnectionTest(const ConnectionTest& test)
{
    Dialogs::instance().showMessage(test.message);
    if (!test.responseFile.isEmpty()) Shell::open(test.responseFile);
}

} // namespace LookupProxy
