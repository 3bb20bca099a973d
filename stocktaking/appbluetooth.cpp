/*
 * Runs the RFCOMM service through which the scanner app connects, and reports each step through
 * the log signal rather than to the caller. start() takes the first local adapter, keeps its name,
 * creates a server that queues at most one pending connection and listens under the fixed service
 * name and UUID. Each accepted socket is handed on through clientConnected(). Without Qt Bluetooth
 * at build time the same methods describe a machine with no adapter, and start() only logs the
 * no-hardware message.
 */
#include "stocktaking/appbluetooth.h"

#include <QMetaEnum>

#ifdef TAMLO_HAVE_BLUETOOTH
#include <QBluetoothLocalDevice>
#include <QBluetoothServer>
#include <QBluetoothServiceInfo>
#include <QBluetoothSocket>
#include <QBluetoothUuid>
#endif

namespace {
// Tag of the log lines from start(); the socket error handler uses its own tag.
const QString kWho = QStringLiteral("BT-SERVER");
}

const QString AppBluetooth::kServiceName = QStringLiteral("Tamlo Inventurservice");
const QString AppBluetooth::kServiceUuid = QStringLiteral("{B62C4E8D-62CC-404B-BBBF-BF3E3BBB1378}");
const QString AppBluetooth::kNoHardware = QStringLiteral("Dieser PC hat keine Bluetooth-Hardware.");

AppBluetooth::AppBluetooth(QObject* parent) : QObject(parent) {}

AppBluetooth::~AppBluetooth() = default;

#ifdef TAMLO_HAVE_BLUETOOTH

bool AppBluetooth::hasAdapter()
{
    return !QBluetoothLocalDevice::allDevices().isEmpty();
}

void AppBluetooth::start()
{
    const QList<QBluetoothHostInfo> adapters = QBluetoothLocalDevice::allDevices();
    if (adapters.isEmpty()) {
        Q_EMIT log(kWho, kNoHardware);
        return;
    }
    const QBluetoothLocalDevice local(adapters.first().address());
    // The adapter's own name when the local device can be opened, otherwise the name from the host
    // list.
    m_name = local.isValid() ? local.name() : adapters.first().name();
    Q_EMIT log(kWho, QStringLiteral("sichtbar als") + QLatin1Char(' ') + QLatin1Char('"') + m_name +
                         QLatin1Char('"'));
    // A child of this object, so it is deleted along with it.
    m_server = new QBluetoothServer(QBluetoothServiceInfo::RfcommProtocol, this);
    m_server->setMaxPendingConnections(1);
    connect(m_server, &QBluetoothServer::errorOccurred, this, [this](QBluetoothServer::Error error) {
        // The flag lets start() tell whether a failed listen() has already been logged here.
        m_errorLogged = true;
        Q_EMIT log(kWho,
                   QString::fromLatin1(QMetaEnum::fromType<QBluetoothServer::Error>().valueToKey(error)));
    });
    connect(m_server, &QBluetoothServer::newConnection, this, &AppBluetooth::onNewConnection);
    // Cleared just before listen(), so only errors from this attempt count.
    m_errorLogged = false;
    const QBluetoothServiceInfo info = m_server->listen(QBluetoothUuid(kServiceUuid), kServiceName);
    if (!info.isValid()) {
        // Without a running BlueZ the service fails here, not earlier.
        if (!m_errorLogged)
            Q_EMIT log(kWho, QStringLiteral("Der Bluetooth-Dienst konnte nicht gestartet werden."));
        // Closed but kept; isListening() then reports false.
        m_server->close();
        return;
    }
    Q_EMIT log(kWho, QStringLiteral(" - Service created: ") + kServiceName);
}

bool AppBluetooth::isListening() const
{
    return m_server && m_server->isListening();
}

void AppBluetooth::onNewConnection()
{
    while (m_server->hasPendingConnections()) {
        QBluetoothSocket* socket = m_server->nextPendingConnection();
        if (!socket) return;
        // The lambda runs in the socket's context, so the connection goes when the socket is
        // deleted; abort() drops unsent data and closes it.
        connect(socket, &QBluetoothSocket::errorOccurred, socket, [this, socket] {
            Q_EMIT log(QStringLiteral("BT-Server"),
                       QStringLiteral("Server Socket closed: ") + socket->errorString());
            socket->abort();
        });
        // Ownership passes to the receiver; this object keeps no pointer to the socket.
        Q_EMIT clientConnected(socket);
    }
}

#else

bool AppBluetooth::hasAdapter()
{
    return false;
}

void AppBluetooth::start()
{
    Q_EMIT log(kWho, kNoHardware);
}

bool AppBluetooth::isListening() const
{
    return false;
}

void AppBluetooth::onNewConnection() {}

#endif
