#pragma once

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringDecoder>
#include <QTimer>

class QIODevice;

// What the stocktaking window answers for one scanned barcode: the number of
// media with it (0 when nothing was recorded), the four counts as the window
// shows them before this scan, and the title.
struct AppBook
{
    int count = 0;
    QString gesamt, erfasst, verliehen, rest, text;
};

// The scanner app's requests and answers over one connection: a TCP socket
// (7-bit ASCII lines ending CR LF, a welcome line first) or a Bluetooth
// socket (UTF-8 in, UTF-16 LE out, no line end). Splits what arrives into
// requests and hands them on; the server decides the answers.
class AppProtocol : public QObject
{
    Q_OBJECT
public:
    enum class Transport
    {
        Tcp,
        Bluetooth
    };
    enum class Kind
    {
        None,
        IsAlive,
        Book
    };
    struct Request
    {
        Kind kind = Kind::None;
        QString barcode; // Book only
    };

    // A line longer than this is dropped; a client that keeps sending past
    // kMaxUnended bytes without a line end is disconnected.
    static constexpr int kMaxLine = 1024;
    static constexpr int kMaxUnended = 16 * kMaxLine;
    // Bluetooth messages carry no line end: what arrived is taken as one
    // message once the client paused this long.
    static constexpr int kBluetoothPauseMs = 100;

    // Takes ownership of device (it is deleted with this object).
    AppProtocol(QIODevice* device, Transport transport, QObject* parent = nullptr);

    QIODevice* device() const { return m_device; }
    Transport transport() const { return m_transport; }
    // Encodes the answer for the transport and writes it.
    void send(const QString& answer);
    // "Welcome Tamlo APP Client :)", on TCP only.
    void sendWelcome();

    static Request parseRequest(const QString& line);
    static QString welcomeLine();
    static QString aliveAnswer();
    static QString bookAnswer(const AppBook& book);
    // A JSON string literal with its quotation marks.
    static QString jsonString(const QString& text);
    // 7-bit ASCII, each other character "?", with CR LF.
    static QByteArray tcpLine(const QString& text);
    // Bytes above 127 read as "?".
    static QString fromTcp(const QByteArray& bytes);
    static QByteArray bluetoothBytes(const QString& text);
    // Control characters other than tab: not text a scanner app sends.
    static bool isGarbage(const QString& line);

Q_SIGNALS:
    // Every text line read that is not garbage, before it is parsed.
    void lineReceived(const QString& line);
    void requestReceived(const AppProtocol::Request& request);
    // An over-long line was dropped (closed: the client was disconnected).
    void lineDropped(bool closed);
    // The connection ended (disconnected or closed); emitted once.
    void ended();

private Q_SLOTS:
    void onEnded();

private:
    void onReadyRead();
    bool readTcp();
    bool readBluetooth(bool flush);
    bool handleLine(const QString& line);
    bool dropLongLine();

    QIODevice* m_device;
    Transport m_transport;
    QByteArray m_pending;
    QString m_text; // Bluetooth: decoded text not handled yet
    QStringDecoder m_utf8{QStringDecoder::Utf8};
    QTimer m_pause;
    qint64 m_skipping = -1; // bytes of an over-long line dropped so far; -1 when none
    bool m_reading = false;
    bool m_ended = false;
};

Q_DECLARE_METATYPE(AppProtocol::Request)
