/*
 * Serves fixed HTTP answers from a free port on the loopback address for tests. set() maps a
 * request path to an Answer. Each accepted connection is read until its header block ends, and the
 * path is taken from the request line and logged in requests(). The connection is then answered
 * from the map, or with 404 if the path is not mapped. Every answer closes the connection after
 * the body, which is written all at once or on a timer in pieces, so a client can show partial
 * progress and cancel midway.
 */
#pragma once

#include <QByteArray>
#include <QHash>
#include <QHostAddress>
#include <QPointer>
#include <QStringList>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <QUrl>
#include <memory>

// A small HTTP/1.1 server on 127.0.0.1 for the download tests: each path
// answers with a status and a body, all at once or in slow chunks; every
// request path is recorded. Paths it does not know answer 404.
class HttpStub : public QObject
{
public:
    struct Answer
    {
        // The defaults give 200 with an empty body and no Location header. A chunkBytes of zero or
        // less writes the body in one piece whatever chunkDelayMs is.
        Answer(int status = 200, QByteArray body = {}, QByteArray location = {}, int chunkBytes = 0,
               int chunkDelayMs = 0)
            : status(status), body(std::move(body)), location(std::move(location)), chunkBytes(chunkBytes),
              chunkDelayMs(chunkDelayMs)
        {
        }
        int status;
        QByteArray body;
        QByteArray location; // for redirects
        int chunkBytes;      // > 0: the body in chunks of this size ...
        int chunkDelayMs;    // ... one every so many milliseconds
    };

    HttpStub()
    {
        // Port 0 lets the system pick any free port, and base() reads the port that was actually
        // bound. A failed listen aborts the run, because otherwise every URL would point nowhere.
        if (!m_server.listen(QHostAddress::LocalHost, 0)) qFatal("HttpStub: cannot listen");
        QObject::connect(&m_server, &QTcpServer::newConnection, this, [this] {
            // Drains every pending connection, since one newConnection signal can stand for
            // several.
            while (QTcpSocket* s = m_server.nextPendingConnection())
                serve(s);
        });
    }

    QUrl base() const { return QUrl(QStringLiteral("http://127.0.0.1:%1").arg(m_server.serverPort())); }
    QUrl url(const QString& path) const
    {
        QUrl u = base();
        u.setPath(path);
        return u;
    }
    // A later set() for the same path replaces the earlier answer.
    void set(const QString& path, const Answer& answer) { m_answers.insert(path, answer); }
    void set(const QString& path, const QByteArray& body) { m_answers.insert(path, Answer{200, body}); }
    const QStringList& requests() const { return m_requests; }

private:
    static QByteArray reason(int status)
    {
        switch (status) {
        case 200:
            return "OK";
        case 302:
            return "Found";
        case 404:
            return "Not Found";
        default:
            // Any other code is sent with this placeholder phrase, for example "HTTP/1.1 500
            // Status".
            return "Status";
        }
    }

    void serve(QTcpSocket* socket)
    {
        // The buffer is on the heap because both lambdas share it. It is freed together with the
        // socket when the client disconnects.
        auto* buffer = new QByteArray;
        QObject::connect(socket, &QTcpSocket::disconnected, socket, [socket, buffer] {
            delete buffer;
            socket->deleteLater();
        });
        QObject::connect(socket, &QTcpSocket::readyRead, this, [this, socket, buffer] {
            *buffer += socket->readAll();
            const int end = int(buffer->indexOf("\r\n\r\n"));
            // Nothing is parsed until the blank line that ends the headers has arrived; any
            // request body is ignored.
            if (end < 0) return;
            const QList<QByteArray> requestLine = buffer->left(buffer->indexOf("\r\n")).split(' ');
            buffer->clear();
            // From "GET /download/VersInfo.txt HTTP/1.1" the second space-separated token is the
            // path. A query string stays part of that token.
            const QString path = requestLine.size() > 1 ? QString::fromLatin1(requestLine.at(1)) : QString();
            m_requests << path;
            // Unknown paths get 404 with a short body and are still logged in requests().
            answer(socket, m_answers.value(path, Answer{404, "not here"}));
        });
    }

    void answer(QTcpSocket* socket, const Answer& a)
    {
        QByteArray head = "HTTP/1.1 " + QByteArray::number(a.status) + ' ' + reason(a.status) + "\r\n";
        // Content-Length is the full body size even when the body goes out in pieces, so the
        // client can reckon its progress. These are timed writes, not chunked transfer encoding.
        head += "Content-Length: " + QByteArray::number(a.body.size()) + "\r\n";
        head += "Content-Type: application/octet-stream\r\nConnection: close\r\n";
        if (!a.location.isEmpty()) head += "Location: " + a.location + "\r\n";
        socket->write(head + "\r\n");
        if (a.chunkBytes <= 0) {
            socket->write(a.body);
            socket->disconnectFromHost();
            return;
        }
        // The body bit by bit, until it is all out or the client hung up.
        QPointer<QTcpSocket> guard(socket);
        // The timer is parented to the socket and dies with it. The QPointer covers a timeout that
        // arrives after the socket is gone.
        auto* timer = new QTimer(socket);
        // The offset is shared, so that the copied lambda advances one counter across firings.
        auto sent = std::make_shared<int>(0);
        QObject::connect(timer, &QTimer::timeout, socket, [guard, timer, sent, a] {
            if (!guard || guard->state() != QAbstractSocket::ConnectedState) return;
            // mid() clips the last piece. A 10-byte body in 4-byte chunks goes out as 4, 4 and 2
            // bytes; sent then reaches 12, which ends the transfer.
            guard->write(a.body.mid(*sent, a.chunkBytes));
            *sent += a.chunkBytes;
            if (*sent >= a.body.size()) {
                timer->stop();
                guard->disconnectFromHost();
            }
        });
        // The first piece is written only after one full delay.
        timer->start(a.chunkDelayMs);
    }

    QTcpServer m_server;
    QHash<QString, Answer> m_answers;
    QStringList m_requests;
};
