/*
 * Serves HTTP/1.1 on the loopback, one request per connection. incomingConnection wraps each
 * socket, using TLS with a self-signed certificate made at construction. onData buffers bytes per
 * socket until the header and body are complete, and answer picks the reply from the login check,
 * then exact routes, then prefix routes. send writes the reply and closes the connection. Every
 * parsed request is kept in m_requests, and the certificate PEM lives in a temp file that the
 * destructor removes.
 */
#include "support/LocalHttpServer.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QPointer>
#include <QSslCertificate>
#include <QSslKey>
#include <QSslSocket>
#include <QTimer>
#include <memory>
#include <openssl/ec.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

namespace {

QByteArray bioText(BIO* bio)
{
    char* data = nullptr;
    const long n = BIO_get_mem_data(bio, &data);
    return QByteArray(data, int(n));
}

// A self-signed certificate for 127.0.0.1 and localhost (P-256, one day).
bool makeCertificate(QByteArray& certPem, QByteArray& keyPem, const QByteArray& commonName)
{
    std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> key(EVP_EC_gen("P-256"), &EVP_PKEY_free);
    std::unique_ptr<X509, decltype(&X509_free)> cert(X509_new(), &X509_free);
    if (!key || !cert) return false;
    X509_set_version(cert.get(), 2);
    ASN1_INTEGER_set(X509_get_serialNumber(cert.get()),
                     long(QDateTime::currentSecsSinceEpoch() & 0x7fffffff));
    // Valid from an hour ago until a day from now.
    X509_gmtime_adj(X509_getm_notBefore(cert.get()), -3600);
    X509_gmtime_adj(X509_getm_notAfter(cert.get()), 86400);
    X509_set_pubkey(cert.get(), key.get());
    X509_NAME* name = X509_get_subject_name(cert.get());
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC,
                               reinterpret_cast<const unsigned char*>(commonName.constData()), -1, -1, 0);
    // Issuer equals subject, which makes the certificate self-signed; the context below names this
    // same certificate as both issuer and subject for the extensions.
    X509_set_issuer_name(cert.get(), name);
    X509V3_CTX ctx;
    X509V3_set_ctx_nodb(&ctx);
    X509V3_set_ctx(&ctx, cert.get(), cert.get(), nullptr, nullptr, 0);
    // The loopback IP and localhost entries let a client match either host. CA:TRUE lets the PEM
    // file serve as the trusted CA for the certificate itself.
    for (const auto& [nid, value] : {std::pair{NID_subject_alt_name, "IP:127.0.0.1,DNS:localhost"},
                                     std::pair{NID_basic_constraints, "critical,CA:TRUE"}}) {
        X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value);
        if (!ext) return false;
        X509_add_ext(cert.get(), ext, -1);
        X509_EXTENSION_free(ext);
    }
    if (!X509_sign(cert.get(), key.get(), EVP_sha256())) return false;
    std::unique_ptr<BIO, decltype(&BIO_free)> c(BIO_new(BIO_s_mem()), &BIO_free),
        k(BIO_new(BIO_s_mem()), &BIO_free);
    PEM_write_bio_X509(c.get(), cert.get());
    PEM_write_bio_PrivateKey(k.get(), key.get(), nullptr, nullptr, 0, nullptr, nullptr);
    certPem = bioText(c.get());
    keyPem = bioText(k.get());
    return true;
}

QByteArray reasonOf(int status)
{
    switch (status) {
    case 200:
        return "OK";
    case 301:
        return "Moved Permanently";
    case 302:
        return "Found";
    case 401:
        return "Unauthorized";
    case 404:
        return "Not Found";
    case 500:
        return "Internal Server Error";
    default:
        return "Status";
    }
}

} // namespace

LocalHttpServer::LocalHttpServer(bool tls, QObject* parent) : QTcpServer(parent), m_tls(tls)
{
    if (m_tls) {
        // A name of its own: two test servers must not share an issuer name.
        const QByteArray name = "Tamlo test " + QByteArray::number(quintptr(this), 16) + ' ' +
                                QByteArray::number(QCoreApplication::applicationPid());
        if (!makeCertificate(m_certPem, m_keyPem, name)) qFatal("cannot make a test certificate");
        // The file name uses the process id and this object's address, so servers alive at the
        // same time and separate test processes write separate files.
        m_certFile = QDir::temp().filePath(QStringLiteral("tamlo-test-ca-%1-%2.pem")
                                               .arg(QCoreApplication::applicationPid())
                                               .arg(quintptr(this), 0, 16));
        QFile f(m_certFile);
        if (!f.open(QIODevice::WriteOnly)) qFatal("cannot write %s", qPrintable(m_certFile));
        f.write(m_certPem);
    }
    // Listening without a port picks a free one on the loopback; hostPort and base report the
    // chosen port.
    if (!listen(QHostAddress::LocalHost)) qFatal("cannot listen on 127.0.0.1");
}

LocalHttpServer::~LocalHttpServer()
{
    if (!m_certFile.isEmpty()) QFile::remove(m_certFile);
}

void LocalHttpServer::route(const QByteArray& path, const Response& response)
{
    // Registering a path again replaces its handler. A fixed response is copied into a handler
    // that ignores the request.
    m_routes[path] = [response](const Request&) { return response; };
}

void LocalHttpServer::route(const QByteArray& path, Handler handler)
{
    m_routes[path] = std::move(handler);
}

void LocalHttpServer::routePrefix(const QByteArray& prefix, Handler handler)
{
    // Prefixes are tried in registration order and only after no exact route matched; the first
    // prefix that matches wins.
    m_prefixes.append({prefix, std::move(handler)});
}

void LocalHttpServer::requireLogin(const QString& user, const QString& password)
{
    // Compared verbatim with the authorization header; user a with password b gives "Basic " plus
    // the base64 of a:b.
    m_login = "Basic " + (user + QLatin1Char(':') + password).toUtf8().toBase64();
}

QString LocalHttpServer::hostPort() const
{
    return QStringLiteral("127.0.0.1:%1").arg(serverPort());
}

QString LocalHttpServer::base() const
{
    return (m_tls ? QStringLiteral("https://") : QStringLiteral("http://")) + hostPort();
}

LocalHttpServer::Response LocalHttpServer::ok(const QByteArray& body, const QByteArray& contentType)
{
    Response r;
    r.body = body;
    r.headers.append(qMakePair(QByteArray("Content-Type"), contentType));
    return r;
}

LocalHttpServer::Response LocalHttpServer::redirect(const QByteArray& location, int status)
{
    Response r;
    r.status = status;
    r.headers.append(qMakePair(QByteArray("Location"), location));
    return r;
}

void LocalHttpServer::incomingConnection(qintptr socketDescriptor)
{
    QTcpSocket* socket = nullptr;
    if (m_tls) {
        auto* ssl = new QSslSocket(this);
        ssl->setSocketDescriptor(socketDescriptor);
        // Each connection gets the certificate and EC key from PEM. The peer is not asked for a
        // certificate, and the handshake starts at once, so readyRead later delivers decrypted
        // bytes.
        ssl->setLocalCertificate(QSslCertificate(m_certPem));
        ssl->setPrivateKey(QSslKey(m_keyPem, QSsl::Ec));
        ssl->setPeerVerifyMode(QSslSocket::VerifyNone);
        ssl->startServerEncryption();
        socket = ssl;
    } else {
        socket = new QTcpSocket(this);
        socket->setSocketDescriptor(socketDescriptor);
    }
    connect(socket, &QTcpSocket::readyRead, this, [this, socket] { onData(socket); });
    // Dropping the buffer on disconnect keeps m_pending from growing. The socket, owned by the
    // server, is deleted later from the event loop, not inside its own signal.
    connect(socket, &QTcpSocket::disconnected, this, [this, socket] {
        m_pending.remove(socket);
        socket->deleteLater();
    });
}

void LocalHttpServer::onData(QTcpSocket* socket)
{
    // Bytes pile up in this socket's buffer until the blank line after the headers arrives;
    // incomplete headers just wait for the next readyRead.
    QByteArray& buffer = m_pending[socket];
    buffer += socket->readAll();
    const qsizetype end = buffer.indexOf("\r\n\r\n");
    if (end < 0) return;
    const QList<QByteArray> lines = buffer.left(end).split('\n');
    Request req;
    const QList<QByteArray> first = lines.value(0).trimmed().split(' ');
    req.method = first.value(0);
    req.target = first.value(1);
    QByteArray target = req.target;
    // A proxy request carries an absolute target. Everything from the first slash after the
    // scheme's // becomes the target, or / when there is no such slash.
    if (target.startsWith("http://") || target.startsWith("https://")) {
        const qsizetype slash = target.indexOf('/', target.indexOf("//") + 2);
        target = slash < 0 ? QByteArray("/") : target.mid(slash);
    }
    const qsizetype q = target.indexOf('?');
    req.path = q < 0 ? target : target.left(q);
    req.query = q < 0 ? QByteArray() : target.mid(q + 1);
    for (int i = 1; i < lines.size(); ++i) {
        const qsizetype colon = lines.at(i).indexOf(':');
        if (colon > 0)
            req.headers[lines.at(i).left(colon).trimmed().toLower()] = lines.at(i).mid(colon + 1).trimmed();
    }
    // A body (POST) is answered once all of it is there.
    const qint64 length = qMax<qint64>(0, req.headers.value("content-length").toLongLong());
    // A missing or negative Content-Length counts as zero. With fewer body bytes than announced,
    // the buffer stays for the next read.
    if (buffer.size() - (end + 4) < length) return;
    req.body = buffer.mid(end + 4, length);
    buffer.clear();
    // Recorded before answering, so requests() also lists requests that got a 401 or a 404.
    m_requests.append(req);
    const Response response = answer(req);
    if (response.delayMs > 0) {
        // The guard turns null if the client disconnected and the socket was deleted before the
        // delay ran out; nothing is sent then.
        QPointer<QTcpSocket> guard(socket);
        QTimer::singleShot(response.delayMs, this, [this, guard, response] {
            if (guard) send(guard, response);
        });
    } else {
        send(socket, response);
    }
}

LocalHttpServer::Response LocalHttpServer::answer(const Request& req) const
{
    // The login check comes first, so without the right header even unknown paths answer 401.
    if (!m_login.isEmpty() && req.headers.value("authorization") != m_login) {
        Response r;
        r.status = 401;
        r.headers.append(qMakePair(QByteArray("WWW-Authenticate"), QByteArray("Basic realm=\"test\"")));
        return r;
    }
    if (m_routes.contains(req.path)) return m_routes.value(req.path)(req);
    for (const auto& p : m_prefixes)
        if (req.path.startsWith(p.first)) return p.second(req);
    Response r;
    r.status = 404;
    r.body = "not found";
    return r;
}

void LocalHttpServer::send(QTcpSocket* socket, const Response& r)
{
    QByteArray out = "HTTP/1.1 " + QByteArray::number(r.status) + ' ' +
                     (r.reason.isEmpty() ? reasonOf(r.status) : r.reason) + "\r\n";
    for (const auto& h : r.headers)
        out += h.first + ": " + h.second + "\r\n";
    // With sendLength false the client sees no length and must read the body until the connection
    // closes.
    if (r.sendLength) out += "Content-Length: " + QByteArray::number(r.body.size()) + "\r\n";
    out += "Connection: close\r\n\r\n" + r.body;
    socket->write(out);
    // Every answer closes the connection after writing, so each request needs a connection of its
    // own.
    socket->disconnectFromHost();
}
