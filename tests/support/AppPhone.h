#pragma once

#include <QByteArray>
#include <QString>
#include <QTcpSocket>
#include <functional>

// The scanner app as a test or a benchmark sees it: a TCP client that sends
// a line and waits for the answer line. Waiting runs the event loop, so a
// server in the same thread answers meanwhile.
class AppPhone
{
public:
    static constexpr int kTimeoutMs = 5000;

    // Connected (true) or refused / timed out.
    bool connectTo(quint16 port, const QString& host = QStringLiteral("127.0.0.1"),
                   int timeoutMs = kTimeoutMs);
    // The next line without its CR LF; a null string when none came in time.
    QString readLine(int timeoutMs = kTimeoutMs);
    // Sends line with CR LF and returns the answer line (null: none came).
    QString request(const QString& line, int timeoutMs = kTimeoutMs);
    void sendLine(const QString& line) { send(line.toUtf8() + "\r\n"); }
    void send(const QByteArray& bytes);
    // Exactly n bytes, or what came until the time ran out.
    QByteArray readBytes(qsizetype n, int timeoutMs = kTimeoutMs);
    // True when nothing arrives within ms (the server stays silent).
    bool staysSilent(int ms);
    bool waitForDisconnected(int timeoutMs = kTimeoutMs);
    bool isConnected() const { return m_socket.state() == QAbstractSocket::ConnectedState; }
    void disconnect();
    QTcpSocket& socket() { return m_socket; }

    // Runs the event loop until done() holds or the time is over.
    static bool waitFor(const std::function<bool()>& done, int timeoutMs = kTimeoutMs);

private:
    QTcpSocket m_socket;
};
