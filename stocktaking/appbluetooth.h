#pragma once

#include <QObject>
#include <QString>

class QBluetoothServer;
class QIODevice;

// The RFCOMM service "Tamlo Inventurservice" through which the scanner app
// connects by Bluetooth. Builds without Qt Bluetooth too: the machine then
// counts as one without Bluetooth hardware.
class AppBluetooth : public QObject
{
    Q_OBJECT
public:
    static const QString kServiceName;
    static const QString kServiceUuid;
    static const QString kNoHardware; // "Dieser PC hat keine Bluetooth-Hardware."

    explicit AppBluetooth(QObject* parent = nullptr);
    ~AppBluetooth() override;

    static bool hasAdapter();
    // Registers the service on the first adapter; every step and failure is
    // reported through log().
    void start();
    bool isListening() const;
    // The adapter's name; empty without one.
    QString name() const { return m_name; }

Q_SIGNALS:
    void log(const QString& who, const QString& message);
    // A client connected; the receiver takes the socket.
    void clientConnected(QIODevice* socket);

private:
    void onNewConnection();

    QBluetoothServer* m_server = nullptr;
    QString m_name;
    bool m_errorLogged = false;
};
