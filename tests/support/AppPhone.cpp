/*
 * Drives the client side of a TCP connection by polling. Every wait goes through waitFor, which
 * runs short event-loop slices until a condition on the socket holds or a deadline passes, so
 * servers in the same thread keep running meanwhile.
 */
#include "support/AppPhone.h"

#include <QDeadlineTimer>
#include <QEventLoop>
#include <QTimer>

bool AppPhone::waitFor(const std::function<bool()>& done, int timeoutMs)
{
    const QDeadlineTimer deadline(timeoutMs);
    while (!done()) {
        // A condition that already holds returns true before the deadline is checked, even with a
        // timeout of zero.
        if (deadline.hasExpired()) return false;
        // Short slices: what we wait for may come from any socket.
        QEventLoop loop;
        // Each slice lasts the remaining time clamped to 1..10 ms: with 25 ms left it is 10 ms,
        // with 3 ms left it is 3 ms.
        QTimer::singleShot(qMin<qint64>(10, qMax<qint64>(1, deadline.remainingTime())), &loop,
                           &QEventLoop::quit);
        loop.exec();
    }
    return true;
}

bool AppPhone::connectTo(quint16 port, const QString& host, int timeoutMs)
{
    m_socket.connectToHost(host, port);
    waitFor(
        [this] {
            return m_socket.state() == QAbstractSocket::ConnectedState ||
                   m_socket.state() == QAbstractSocket::UnconnectedState;
        },
        timeoutMs);
    // A refused connection ends the wait early by falling back to UnconnectedState; a timeout
    // leaves the socket connecting. Both cases give false here.
    return isConnected();
}

QString AppPhone::readLine(int timeoutMs)
{
    if (!waitFor([this] { return m_socket.canReadLine(); }, timeoutMs)) return {};
    QByteArray line = m_socket.readLine();
    while (line.endsWith('\n') || line.endsWith('\r'))
        line.chop(1);
    return QString::fromLatin1(line);
}

QString AppPhone::request(const QString& line, int timeoutMs)
{
    sendLine(line);
    return readLine(timeoutMs);
}

void AppPhone::send(const QByteArray& bytes)
{
    m_socket.write(bytes);
    m_socket.flush();
}

QByteArray AppPhone::readBytes(qsizetype n, int timeoutMs)
{
    waitFor([this, n] { return m_socket.bytesAvailable() >= n; }, timeoutMs);
    return m_socket.read(n);
}

bool AppPhone::staysSilent(int ms)
{
    return !waitFor([this] { return m_socket.bytesAvailable() > 0; }, ms);
}

bool AppPhone::waitForDisconnected(int timeoutMs)
{
    return waitFor([this] { return m_socket.state() == QAbstractSocket::UnconnectedState; }, timeoutMs);
}

void AppPhone::disconnect()
{
    m_socket.disconnectFromHost();
    waitForDisconnected(1000);
}
