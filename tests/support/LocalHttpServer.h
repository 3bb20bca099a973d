#pragma once

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QPair>
#include <QString>
#include <QTcpServer>
#include <functional>

class QTcpSocket;

// A small HTTP/1.1 server on 127.0.0.1 for tests of the network code: routes
// by path, answers with saved bodies, can delay, redirect, challenge for
// basic authentication and act as a proxy (requests in absolute form). With
// tls it speaks HTTPS with a certificate made for 127.0.0.1, whose PEM file
// (caFile()) a client must trust. Runs in the test's thread: the client's
// waiting event loop serves it.
class LocalHttpServer : public QTcpServer
{
    Q_OBJECT
public:
    struct Request
    {
        QByteArray method;
        QByteArray target; // as sent: "/path?query" or "http://host/path" through a proxy
        QByteArray path;   // without query
        QByteArray query;
        QMap<QByteArray, QByteArray> headers; // names in lower case
        QByteArray body;                      // Content-Length bytes after the header
    };
    struct Response
    {
        int status = 200;
        QByteArray body;
        QList<QPair<QByteArray, QByteArray>> headers; // Content-Type etc.
        int delayMs = 0;                              // wait before answering
        bool sendLength = true;                       // Content-Length
        QByteArray reason;                            // default from the status
    };
    using Handler = std::function<Response(const Request&)>;

    explicit LocalHttpServer(bool tls = false, QObject* parent = nullptr);
    ~LocalHttpServer() override;

    // Exact path (without query); the fallback answers 404.
    void route(const QByteArray& path, const Response& response);
    void route(const QByteArray& path, Handler handler);
    // Paths starting with the prefix.
    void routePrefix(const QByteArray& prefix, Handler handler);
    // Only requests with this basic login get the routes; others get 401.
    void requireLogin(const QString& user, const QString& password);

    QString hostPort() const; // "127.0.0.1:<port>"
    QString base() const;     // "http(s)://127.0.0.1:<port>"
    bool isTls() const { return m_tls; }
    QString caFile() const { return m_certFile; }
    const QList<Request>& requests() const { return m_requests; }
    void clearRequests() { m_requests.clear(); }

    static Response ok(const QByteArray& body, const QByteArray& contentType);
    static Response redirect(const QByteArray& location, int status = 302);

protected:
    void incomingConnection(qintptr socketDescriptor) override;

private:
    void onData(QTcpSocket* socket);
    Response answer(const Request& request) const;
    void send(QTcpSocket* socket, const Response& response);

    bool m_tls;
    QString m_certFile;
    QByteArray m_certPem, m_keyPem;
    QMap<QByteArray, Handler> m_routes;
    QList<QPair<QByteArray, Handler>> m_prefixes;
    QByteArray m_login; // "Basic ..." or empty
    QList<Request> m_requests;
    QMap<QTcpSocket*, QByteArray> m_pending;
};
