/*
 * Answers two questions after a failed database connect: does a TCP port accept connections, and
 * does a host answer at all. echo first resolves the name with resolve. It then tries the system's
 * ping through pingEcho, whose output parsePingOutput turns into the shared EchoResult texts. It
 * falls back to tcpEcho when ping cannot be used or the Tcp method is asked for. isPortOpen stands
 * apart from echo and passes the name straight to the socket. Only resolve spins an event loop;
 * the other probes block their caller while they wait.
 */
#include "data/netprobe.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QHostAddress>
#include <QHostInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTcpSocket>
#include <QTimer>

namespace NetProbe {

namespace {

QString unknownHostText()
{
    return QStringLiteral("Servername unbekannt");
}

// The same success text serves a ping reply and a TCP answer, so callers see one format whichever
// probe answered.
QString responseText(const QString& address, int ms)
{
    return QStringLiteral("response from host %1 in %2 millisec.").arg(address).arg(ms);
}

// The IP of host (IPv4 preferred), empty when the name cannot be resolved in
// time. The lookup runs in Qt's resolver thread so the window keeps painting.
QString resolve(const QString& host, int timeoutMs)
{
    const QString name = host.trimmed();
    if (name.isEmpty()) return {};
    QHostAddress literal;
    if (literal.setAddress(name)) return literal.toString();

    QHostInfo info;
    // Without a QCoreApplication there is no loop to wait in, so the blocking lookup of the else
    // branch is used and timeoutMs does not apply there.
    if (QCoreApplication::instance()) {
        QEventLoop loop;
        bool done = false;
        const int id = QHostInfo::lookupHost(name, &loop, [&](const QHostInfo& result) {
            info = result;
            done = true;
            loop.quit();
        });
        // When the result has already been delivered, done is true and no wait is started.
        if (!done) {
            QTimer::singleShot(timeoutMs, &loop, &QEventLoop::quit);
            // ExcludeUserInputEvents keeps clicks and keys from being handled during the wait,
            // while painting and timers still run; the timer and the callback both end the loop,
            // whichever comes first.
            loop.exec(QEventLoop::ExcludeUserInputEvents);
        }
        if (!done) {
            // On timeout the pending lookup is aborted so that its callback can no longer write to
            // info and done, which live in this stack frame.
            QHostInfo::abortHostLookup(id);
            return {};
        }
    } else {
        info = QHostInfo::fromName(name);
    }
    if (info.error() != QHostInfo::NoError || info.addresses().isEmpty()) return {};
    for (const QHostAddress& a : info.addresses()) {
        if (a.protocol() == QAbstractSocket::IPv4Protocol) return a.toString();
    }
    return info.addresses().first().toString();
}

// A TCP knock: a connection that is accepted or refused (RST) both prove that
// the host is there.
EchoResult tcpEcho(const QString& address, int port, int timeoutMs)
{
    EchoResult r;
    r.address = address;
    QTcpSocket socket;
    QElapsedTimer clock;
    clock.start();
    // A port outside 1..65535 is replaced by 3050, so port 0 knocks on 3050.
    socket.connectToHost(address, quint16(port > 0 && port <= 65535 ? port : 3050));
    const bool connected = socket.waitForConnected(timeoutMs);
    const int ms = int(clock.elapsed());
    // A refusal means the host itself sent the reset, so it counts as answered; ms is then the
    // time until the refusal.
    if (connected || socket.error() == QAbstractSocket::ConnectionRefusedError) {
        r.answered = true;
        r.text = responseText(address, ms);
    } else if (socket.error() == QAbstractSocket::SocketTimeoutError) {
        r.text = QStringLiteral("Timed out.");
    } else if (socket.error() == QAbstractSocket::NetworkError) {
        r.text = QStringLiteral("Host %1 reports destination network unreachable.").arg(address);
    } else {
        r.text = QStringLiteral("Unknown error.");
    }
    // abort drops the connection at once, without a graceful close.
    socket.abort();
    return r;
}

// Runs the system's ping once; false when it cannot be used here (missing,
// not permitted), so that the caller falls back to the TCP knock.
bool pingEcho(const QString& address, int timeoutMs, EchoResult& result)
{
    const QString ping = QStandardPaths::findExecutable(QStringLiteral("ping"));
    if (ping.isEmpty()) return false;
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // LC_ALL=C keeps ping's output in the untranslated form that the patterns of parsePingOutput
    // look for.
    env.insert(QStringLiteral("LC_ALL"), QStringLiteral("C"));
    process.setProcessEnvironment(env);
    // Rounds the milliseconds up to whole seconds for -W, at least 1: 4000 gives 4, 1500 gives 2,
    // 0 gives 1.
    const int seconds = qMax(1, (timeoutMs + 999) / 1000);
    process.start(
        ping, {QStringLiteral("-c1"), QStringLiteral("-n"), QStringLiteral("-W%1").arg(seconds), address});
    if (!process.waitForStarted(2000)) return false;
    // Ping gets 2 s beyond its own timeout; a ping that has to be killed counts as unusable, so
    // echo falls back to the TCP knock.
    if (!process.waitForFinished(timeoutMs + 2000)) {
        process.kill();
        process.waitForFinished(1000);
        return false;
    }
    // Exit code 0 means a reply and 1 means none; a higher code or a crash counts as ping not
    // usable here.
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() > 1) return false;
    result =
        parsePingOutput(QString::fromLocal8Bit(process.readAllStandardOutput()), process.exitCode(), address);
    return true;
}

} // namespace

// An empty host or a port outside 1..65535 gives false without connecting. Name resolution happens
// inside connectToHost, within the same wait.
bool isPortOpen(const QString& host, int port, int timeoutMs)
{
    if (host.trimmed().isEmpty() || port <= 0 || port > 65535) return false;
    QTcpSocket socket;
    socket.connectToHost(host.trimmed(), quint16(port));
    const bool open = socket.waitForConnected(timeoutMs);
    socket.abort();
    return open;
}

EchoResult parsePingOutput(const QString& output, int exitCode, const QString& address)
{
    EchoResult r;
    r.address = address;
    // Matches e.g. "time=0.045 ms" or "time<1ms"; the number is rounded, so 12.6 ms reports 13.
    static const QRegularExpression timeRe(QStringLiteral("time[=<]([0-9]+(?:\\.[0-9]+)?) ?ms"));
    static const QRegularExpression fromRe(QStringLiteral("From ([^ :]+)[^\\n]*"));
    const QRegularExpressionMatch time = timeRe.match(output);
    // Success needs both exit code 0 and a time; exit code 0 without a time line falls through to
    // the error texts.
    if (exitCode == 0 && time.hasMatch()) {
        r.answered = true;
        r.text = responseText(address, qRound(time.captured(1).toDouble()));
        return r;
    }
    const QRegularExpressionMatch from = fromRe.match(output);
    // The reporter is the host named in a "From ..." line, i.e. whoever sent the error report;
    // without such a line it is the probed address.
    const QString reporter = from.hasMatch() ? from.captured(1) : address;
    // The unreachable and TTL texts are checked before exit code 1, so that an error report is not
    // shown as a plain timeout.
    if (output.contains(QLatin1String("Unreachable"), Qt::CaseInsensitive))
        r.text = QStringLiteral("Host %1 reports destination network unreachable.").arg(reporter);
    else if (output.contains(QLatin1String("Time to live exceeded"), Qt::CaseInsensitive))
        r.text = QStringLiteral("Hope %1 %2: TTL expired.").arg(1).arg(reporter);
    else if (exitCode == 1)
        r.text = QStringLiteral("Timed out.");
    else
        r.text = QStringLiteral("Unknown error.");
    return r;
}

EchoResult echo(const QString& host, int port, int timeoutMs, EchoMethod method)
{
    // Resolution and probe each get timeoutMs, so the whole call can take longer than timeoutMs.
    const QString address = resolve(host, timeoutMs);
    if (address.isEmpty()) {
        // An unresolvable name leaves address empty and answered false.
        EchoResult unknown;
        unknown.text = unknownHostText();
        return unknown;
    }
    EchoResult result;
    // result holds a ping answer only when pingEcho returns true; otherwise the TCP knock decides.
    if (method != EchoMethod::Tcp && pingEcho(address, timeoutMs, result)) return result;
    return tcpEcho(address, port, timeoutMs);
}

} // namespace NetProbe
