#pragma once

#include "stocktaking/appprotocol.h"

#include <QHostAddress>
#include <QImage>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <functional>

class AppBluetooth;
class Connection;
class QIODevice;
class QTcpServer;
class QTcpSocket;

// The connection of the scanner app for the stocktaking window ("APP
// verbinden"): a TCP server on the local network, announced by a QR code and
// in plain text, and the Bluetooth RFCOMM service. Everything runs on the
// thread of the event loop that owns it: requests of all clients are
// answered one after the other, in the order they arrived, and the book
// handler (database work) runs there too.
//
// Log sources: SERVER (the TCP server), CLIENT (TCP clients), APP (start and
// book requests), BT-SERVER (the Bluetooth service), BT-Server (its client).
class AppConnection : public QObject
{
    Q_OBJECT
public:
    // Looks a barcode up, records the scan and returns the answer's values.
    using BookHandler = std::function<AppBook(const QString& barcode)>;
    using AddressSource = std::function<QList<QHostAddress>()>;

    // A further TCP client is accepted and closed at once, without the
    // welcome line.
    static constexpr int kMaxClients = 20;
    static constexpr int kQrMinSize = 200;

    static const QString kDuplicatesMessage;
    static const QString kNoAddressMessage;

    explicit AppConnection(Connection& conn, QObject* parent = nullptr);
    ~AppConnection() override;

    void setBookHandler(BookHandler handler) { m_bookHandler = std::move(handler); }
    // A round of requests (all that arrived together) is answered after one
    // commit: begin before its first book handler, end after its last; end
    // returns the barcodes whose recording did not go through, and those
    // phones are told "nothing found" so that they scan again.
    using RoundEnd = std::function<QSet<QString>()>;
    void setRoundHooks(std::function<void()> begin, RoundEnd end)
    {
        m_roundBegin = std::move(begin);
        m_roundEnd = std::move(end);
    }
    // "alle Meldungen anzeigen": also the lines of every request.
    void setVerbose(bool on) { m_verbose = on; }
    bool verbose() const { return m_verbose; }
    // Where the workstation's addresses come from (tests); the network
    // interfaces by default.
    void setAddressSource(AddressSource source) { m_addresses = std::move(source); }

    // "APP verbinden": refuses while media share a barcode, then starts the
    // TCP server and (once) the Bluetooth service. False when refused or the
    // server could not start; the user has been told why.
    bool start();
    // Stops listening and disconnects the TCP clients. The Bluetooth service
    // stays for the lifetime of this object.
    void stop();
    bool isListening() const;
    int port() const { return m_port; }
    QString address() const { return m_address; }
    // "ConnectionURL=<address> Port=<port>", the content of the QR code.
    QString connectionText() const { return m_connectionText; }
    QImage qrImage() const { return m_qrImage; }
    // The Bluetooth adapter's name; empty without Bluetooth.
    QString bluetoothName() const;
    // "Bluetooth-Name:\n\r" and the name, as the window shows it; empty
    // without Bluetooth.
    QString bluetoothText() const;
    int clientCount() const { return int(m_clients.size()); }

    // Serves a connected Bluetooth client (the RFCOMM service hands its
    // sockets here); one at a time, a further one is closed.
    void serveBluetooth(QIODevice* socket);

    // Marks media with duplicate barcodes (PMARK=1, all others 0); returns how
    // many are marked.
    static int markDuplicateBarcodes(Connection& conn);
    // INVAPPPORT of the settings row; 0 or empty is 20010.
    static int readPort(Connection& conn);
    // The first IPv4 address that is not a loopback address; empty when none.
    static QString firstIPv4(const QList<QHostAddress>& addresses);
    static QString connectionTextFor(const QString& address, int port);
    // "[who] - : message"
    static QString formatLog(const QString& who, const QString& message);

Q_SIGNALS:
    void logLine(const QString& line);

private:
    struct Pending
    {
        QPointer<AppProtocol> session;
        AppProtocol::Request request;
        QString address; // of a TCP client
    };

    void log(const QString& who, const QString& message);
    bool listen();
    void startBluetooth();
    void onNewConnection();
    void addClient(QTcpSocket* socket);
    struct Answer
    {
        QPointer<AppProtocol> session;
        QString text;
        QString barcode;
        QString address;
        bool book = false; // not isAlive
    };
    void enqueue(AppProtocol* session, const AppProtocol::Request& request, const QString& address);
    void pump();
    // False when this object was deleted meanwhile.
    bool answerRound(const QList<Pending>& round);
    void send(const Answer& answer, const QSet<QString>& failed);
    QString getBookData(const QString& barcode);

    Connection& m_conn;
    BookHandler m_bookHandler;
    std::function<void()> m_roundBegin;
    RoundEnd m_roundEnd;
    bool m_pumpPosted = false;
    AddressSource m_addresses;
    bool m_verbose = false;
    QTcpServer* m_server = nullptr;
    AppBluetooth* m_bluetooth = nullptr;
    QPointer<AppProtocol> m_bluetoothClient;
    QList<AppProtocol*> m_clients;
    QList<Pending> m_queue;
    bool m_pumping = false;
    int m_port = 0;
    QString m_address;
    QString m_connectionText;
    QImage m_qrImage;
};
