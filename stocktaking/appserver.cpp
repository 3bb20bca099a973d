/*
 * Runs the stocktaking server that scanner apps reach over TCP and, optionally, Bluetooth, and
 * answers their barcode scans. start() refuses to run while duplicate barcodes exist, then takes
 * the port from the settings and the first non-loopback IPv4 address, builds the connection text
 * and its QR code, listens and starts the Bluetooth service once. Each connection is wrapped in an
 * AppProtocol session whose requests go into one shared queue; a queued call to pump() answers
 * them in rounds, bracketed by the optional round-begin and round-end hooks, and barcodes the
 * round end reports as failed get an empty answer. Sessions may end while answers are pending, so
 * queue entries and answers are checked for a null session before use.
 */
#include "stocktaking/appserver.h"

#include "data/settings.h"
#include "platform/Connection.h"
#include "platform/Dialogs.h"
#include "stocktaking/appbluetooth.h"
#include "stocktaking/appqrcode.h"

#include <QMetaEnum>
#include <QNetworkInterface>
#include <QTcpServer>
#include <QTcpSocket>
#include <utility>

namespace {
const QString kServer = QStringLiteral("SERVER");
const QString kClient = QStringLiteral("CLIENT");
const QString kApp = QStringLiteral("APP");
const QString kBtClient = QStringLiteral("BT-Server");

// A dual-stack server sees IPv4 clients as ::ffff:a.b.c.d.
QString hostText(const QHostAddress& address)
{
    bool v4 = false;
    const quint32 ip = address.toIPv4Address(&v4);
    return v4 ? QHostAddress(ip).toString() : address.toString();
}

QString startError(const QString& kind, const QString& message)
{
    return QStringLiteral("**** ") + kind + QStringLiteral(": ") + message + QStringLiteral(" ****");
}
} // namespace

const QString AppConnection::kDuplicatesMessage = QStringLiteral(
    "Es gibt mindestens einen doppelt vergebenen Barcode.\n\rVor einer Inventur-Aufnahme mit der APP müssen "
    "Sie zunächst diese Doubletten bereinigen.\n\rBitte führen Sie zuerst im Start-Bildschirm [Extras -> "
    "Dubletten kennzeichnen] aus\n\rund vergeben bei den gefundenen Barcode-Doubletten jeweils eindeutige "
    "Barcodes.");
const QString AppConnection::kNoAddressMessage =
    QStringLiteral("Es konte keine Lokale IP-Adresse ermittel werden. Bitte prüfen Sie, ob der PC mit einem "
                   "netzwerk oder WLAN verbunden ist.");

AppConnection::AppConnection(Connection& conn, QObject* parent) : QObject(parent), m_conn(conn) {}

AppConnection::~AppConnection()
{
    // The sessions are children; their sockets must not call back while
    // they go.
    for (AppProtocol* session : std::as_const(m_clients))
        session->disconnect(this);
    // Only the pointers are dropped here; the session objects are deleted with their parent.
    m_clients.clear();
    m_queue.clear();
}

bool AppConnection::start()
{
    Dialogs& dialogs = Dialogs::instance();
    // The check rewrites PMARK on every book, so each start leaves the marks of the current
    // duplicates behind.
    if (markDuplicateBarcodes(m_conn) > 0) {
        dialogs.showMessage(kDuplicatesMessage);
        return false;
    }
    m_port = readPort(m_conn);
    // m_addresses, when set, takes the place of the machine's interface list.
    m_address = firstIPv4(m_addresses ? m_addresses() : QNetworkInterface::allAddresses());
    if (m_address.isEmpty()) {
        dialogs.showMessage(kNoAddressMessage);
        return false;
    }
    m_connectionText = connectionTextFor(m_address, m_port);
    QString error;
    m_qrImage = AppQrCode::make(m_connectionText, kQrMinSize, &error);
    // A QR failure is shown but does not stop the start; the address and port are still logged for
    // typing in.
    if (m_qrImage.isNull()) dialogs.showMessage(error);
    if (!listen()) return false;
    log(kServer, QStringLiteral("WLAN-STARTED!"));
    startBluetooth();
    log(kApp, QStringLiteral("QR-Code scannen oder IP %1 und Port %2 ").arg(m_address).arg(m_port));
    log(kApp, QStringLiteral("in der APP abtippen um die APP zu verbinden"));
    return true;
}

// A second start while listening tries a second server on the same port: it
// fails with the start error and the running one stays.
bool AppConnection::listen()
{
    // Example: a stored port of 0 or 70000 is refused before any socket is made.
    if (m_port < 1 || m_port > 65535) {
        Dialogs::instance().showMessage(startError(QStringLiteral("InvalidPort"), QString::number(m_port)));
        return false;
    }
    auto* server = new QTcpServer(this);
    // QHostAddress::Any accepts IPv4 and IPv6, which is why peers can appear as mapped addresses.
    if (!server->listen(QHostAddress::Any, quint16(m_port))) {
        const char* kind =
            QMetaEnum::fromType<QAbstractSocket::SocketError>().valueToKey(server->serverError());
        Dialogs::instance().showMessage(startError(QString::fromLatin1(kind), server->errorString()));
        delete server;
        return false;
    }
    // On success an earlier server is replaced and deleted.
    delete m_server;
    m_server = server;
    connect(server, &QTcpServer::newConnection, this, &AppConnection::onNewConnection);
    connect(server, &QTcpServer::acceptError, this,
            [this, server] { log(kServer, QStringLiteral("SERVER: ") + server->errorString()); });
    return true;
}

void AppConnection::startBluetooth()
{
    if (m_bluetooth) return; // set up once; it keeps running
    m_bluetooth = new AppBluetooth(this);
    connect(m_bluetooth, &AppBluetooth::log, this, &AppConnection::log);
    connect(m_bluetooth, &AppBluetooth::clientConnected, this, &AppConnection::serveBluetooth);
    m_bluetooth->start();
}

void AppConnection::stop()
{
    if (m_server) {
        m_server->close();
        m_server->deleteLater();
        m_server = nullptr;
    }
    const QList<AppProtocol*> clients = std::exchange(m_clients, {});
    // Queue entries of these sessions, and of sessions already gone, are removed so pump() never
    // answers them.
    m_queue.removeIf(
        [&clients](const Pending& p) { return !p.session || clients.contains(p.session.data()); });
    for (AppProtocol* session : clients) {
        // Disconnected first, so the abort below does not reach the ended handler, which would log
        // and delete the session again.
        session->disconnect(this);
        if (auto* socket = qobject_cast<QAbstractSocket*>(session->device())) socket->abort();
        session->deleteLater();
    }
}

bool AppConnection::isListening() const
{
    return m_server && m_server->isListening();
}

QString AppConnection::bluetoothName() const
{
    return m_bluetooth ? m_bluetooth->name() : QString();
}

QString AppConnection::bluetoothText() const
{
    const QString name = bluetoothName();
    return name.isEmpty() ? QString() : QStringLiteral("Bluetooth-Name:\n\r") + name;
}

void AppConnection::onNewConnection()
{
    while (m_server && m_server->hasPendingConnections()) {
        QTcpSocket* socket = m_server->nextPendingConnection();
        // Clients above kMaxClients are logged and closed; the count drops again as sessions end.
        if (m_clients.size() < kMaxClients) {
            addClient(socket);
            continue;
        }
        log(kServer,
            QStringLiteral("SERVER: Verbindung von %1:%2 abgelehnt, es sind schon %3 Clients verbunden")
                .arg(hostText(socket->peerAddress()))
                .arg(socket->peerPort())
                .arg(kMaxClients));
        socket->close();
        // Still a child of the server; deleteLater removes it once control returns to the event
        // loop.
        socket->deleteLater();
    }
}

void AppConnection::addClient(QTcpSocket* socket)
{
    const QString address = hostText(socket->peerAddress());
    // Captured as text in the handlers below, since the socket may already be gone when ended() is
    // logged.
    const QString peer = address + QLatin1Char(':') + QString::number(socket->peerPort());
    // A client that floods without line ends is read in bounded portions.
    socket->setReadBufferSize(AppProtocol::kMaxUnended);
    // Each answer is one short line the phone waits for: out at once.
    socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
    auto* session = new AppProtocol(socket, AppProtocol::Transport::Tcp, this);
    m_clients.append(session);
    connect(session, &AppProtocol::ended, this, [this, session, peer] {
        // removeOne fails when stop() has already taken the session, so nothing is logged or
        // deleted twice.
        if (!m_clients.removeOne(session)) return;
        log(kClient, QStringLiteral("Client Disconnected! Peer=") + peer);
        session->deleteLater();
    });
    connect(session, &AppProtocol::lineReceived, this, [this, peer](const QString& line) {
        if (m_verbose) log(kClient, QStringLiteral("Peer=") + peer + QStringLiteral(") ") + line);
    });
    connect(session, &AppProtocol::requestReceived, this,
            [this, session, address](const AppProtocol::Request& request) {
                enqueue(session, request, address);
            });
    connect(session, &AppProtocol::lineDropped, this, [this, peer](bool closed) {
        log(kClient, QStringLiteral("Peer=") + peer +
                         (closed ? QStringLiteral(") Zeile ohne Ende zu lang, Verbindung getrennt")
                                 : QStringLiteral(") Zeile zu lang, verworfen")));
    });
    log(kClient, QStringLiteral("Client Connected!"));
    log(kClient, QStringLiteral("Port=") + QString::number(socket->localPort()) +
                     QStringLiteral(" (PeerIP=") + address + QStringLiteral(" - ") +
                     QStringLiteral("PeerPort=") + QString::number(socket->peerPort()) + QLatin1Char(')'));
    // The welcome is the first line a TCP client receives.
    session->sendWelcome();
}

void AppConnection::serveBluetooth(QIODevice* socket)
{
    // One Bluetooth client at a time; a second one is closed at once.
    if (m_bluetoothClient) {
        socket->close();
        socket->deleteLater();
        return;
    }
    auto* session = new AppProtocol(socket, AppProtocol::Transport::Bluetooth, this);
    m_bluetoothClient = session;
    connect(session, &AppProtocol::ended, this, [this, session] {
        // Frees the slot so the next phone can connect.
        if (m_bluetoothClient == session) m_bluetoothClient = nullptr;
        session->deleteLater();
    });
    connect(session, &AppProtocol::lineReceived, this, [this](const QString& text) { log(kBtClient, text); });
    connect(session, &AppProtocol::requestReceived, this,
            [this, session](const AppProtocol::Request& request) { enqueue(session, request, {}); });
}

void AppConnection::enqueue(AppProtocol* session, const AppProtocol::Request& request, const QString& address)
{
    m_queue.append({session, request, address});
    // Answered in the next turn of the event loop, together with what the
    // other phones sent meanwhile.
    if (m_pumpPosted) return;
    // Only one queued call is posted at a time; later requests join the same queue.
    m_pumpPosted = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            m_pumpPosted = false;
            // Cleared before pump() so requests arriving during the round post a new call.
            pump();
        },
        Qt::QueuedConnection);
}

// A book handler may run an event loop (the booking of a lent medium shows
// the lending window), in which further requests arrive: they wait here
// until the round before them is answered.
void AppConnection::pump()
{
    // A nested call from an event loop inside a handler returns at once; the outer loop picks up
    // what arrived.
    if (m_pumping) return;
    m_pumping = true;
    while (!m_queue.isEmpty()) {
        // Each round takes the queue as it is now; requests arriving meanwhile form the next
        // round.
        const QList<Pending> round = std::exchange(m_queue, {});
        // When this object was deleted, m_pumping must not be touched, so return at once.
        if (!answerRound(round)) return;
    }
    m_pumping = false;
}

bool AppConnection::answerRound(const QList<Pending>& round)
{
    QPointer<AppConnection> self(this);
    QList<Answer> answers;
    // Called before any book of the round is looked up.
    if (m_roundBegin) m_roundBegin();
    for (const Pending& pending : round) {
        // A session that ended after its request was queued is skipped.
        if (!pending.session) continue;
        Answer a{pending.session, {}, {}, pending.address, false};
        if (pending.request.kind == AppProtocol::Kind::IsAlive) {
            a.text = AppProtocol::aliveAnswer();
            if (m_verbose && pending.session->transport() == AppProtocol::Transport::Tcp)
                log(kClient, QStringLiteral("isAlive von Client ") + pending.address);
        } else {
            a.book = true;
            a.barcode = pending.request.barcode;
            // getBookData may run an event loop or delete this object.
            a.text = getBookData(a.barcode);
            if (!self) return false;
        }
        answers.append(a);
    }
    QSet<QString> failed;
    if (m_roundEnd) {
        try {
            // The hook returns the barcodes whose booking was not kept.
            failed = m_roundEnd();
        } catch (const std::exception& e) {
            // nothing of the round is known to be kept: every phone scans again
            for (const Answer& a : std::as_const(answers))
                if (a.book) failed.insert(a.barcode);
            log(kApp, QString::fromUtf8(e.what()));
        }
        if (!self) return false;
    }
    // Answers go out only after the round end, so no phone is told of a scan that was not kept.
    for (const Answer& a : std::as_const(answers))
        send(a, failed);
    return true;
}

void AppConnection::send(const Answer& a, const QSet<QString>& failed)
{
    if (!a.session) return;
    const bool book = a.book;
    // A failed barcode is answered with an AppBook of count 0, the answer for nothing recorded.
    const QString text = book && failed.contains(a.barcode) ? AppProtocol::bookAnswer(AppBook{}) : a.text;
    // Only book answers are logged, tagged by transport.
    if (book && m_verbose && a.session->transport() == AppProtocol::Transport::Tcp)
        log(kServer, QStringLiteral("msgToClient ") + a.address + QLatin1Char(':') + text);
    else if (book && m_verbose)
        log(kBtClient, QStringLiteral("msgToClient :") + text);
    a.session->send(text);
}

QString AppConnection::getBookData(const QString& barcode)
{
    if (m_verbose) log(kApp, QStringLiteral("getBookdata(") + barcode + QLatin1Char(')'));
    AppBook book;
    if (m_bookHandler) {
        QPointer<AppConnection> self(this);
        try {
            // A handler exception gives the app count 0 and is logged.
            book = m_bookHandler(barcode);
        } catch (const std::exception& e) {
            // The app gets "nothing found"; the scan can be repeated.
            if (!self) return {};
            book = AppBook{};
            log(kApp, QString::fromUtf8(e.what()));
        }
        // The handler may have deleted this object; nothing more may be touched then.
        if (!self) return {};
    }
    const QString retVal = AppProtocol::bookAnswer(book);
    log(kApp, QStringLiteral("retVal in PROC: ") + retVal);
    log(kApp, QStringLiteral("getBookData := RetVal: ") + retVal);
    return retVal;
}

void AppConnection::log(const QString& who, const QString& message)
{
    Q_EMIT logLine(formatLog(who, message));
}

int AppConnection::markDuplicateBarcodes(Connection& conn)
{
    // All marks are reset first, so only current duplicates stay marked.
    conn.execute(QStringLiteral("update books set PMARK=0"));
    // Null and empty barcodes are never duplicates. Example: two books with barcode X and one with
    // Y mark the two X books, and the count returns 2.
    conn.execute(QStringLiteral("update books set PMARK=1 where barcode in (\n"
                                "select BARCODE from BOOKS where barcode is not null and barcode !=''\n"
                                "group by BARCODE having count(*) >1\n"
                                ")"));
    return conn.scalar(QStringLiteral("select count(*) as anzahl from books where PMARK =1")).toInt();
}

int AppConnection::readPort(Connection& conn)
{
    return TSettings::invAppPortOrDefault(
        conn.scalar(QStringLiteral("select INVAPPPORT from settings where mandant=1")));
}

QString AppConnection::firstIPv4(const QList<QHostAddress>& addresses)
{
    for (const QHostAddress& a : addresses)
        if (a.protocol() == QAbstractSocket::IPv4Protocol && !a.isLoopback()) return a.toString();
    return {};
}

QString AppConnection::connectionTextFor(const QString& address, int port)
{
    return QStringLiteral("ConnectionURL=") + address + QStringLiteral(" Port=") + QString::number(port);
}

QString AppConnection::formatLog(const QString& who, const QString& message)
{
    // Example: who APP and message x give "[APP] - : x".
    return QLatin1Char('[') + who + QStringLiteral("] - ") + QStringLiteral(": ") + message;
}
