/*
 * Turns the bytes of one scanner-app connection into requests and encodes the answers. TCP input
 * is cut into lines ending in LF or CR LF of at most kMaxLine bytes; Bluetooth input is decoded as
 * UTF-8 and cut at CR or LF, or taken whole once the sender has been quiet for kBluetoothPauseMs.
 * Each line that is not garbage is emitted as lineReceived(), parsed and emitted as
 * requestReceived(); the receiver answers through send(). Because receivers may run event loops or
 * delete this object, m_reading blocks reentrant reads and each read path checks a QPointer after
 * every emit.
 */
#include "stocktaking/appprotocol.h"

#include <QIODevice>

AppProtocol::AppProtocol(QIODevice* device, Transport transport, QObject* parent)
    : QObject(parent), m_device(device), m_transport(transport)
{
    // Registered so Request can travel through queued signal connections.
    qRegisterMetaType<AppProtocol::Request>();
    // The device becomes a child and is deleted with this object.
    device->setParent(this);
    m_pause.setSingleShot(true);
    m_pause.setInterval(kBluetoothPauseMs);
    connect(device, &QIODevice::readyRead, this, &AppProtocol::onReadyRead);
    connect(device, &QIODevice::aboutToClose, this, &AppProtocol::onEnded);
    // TCP and Bluetooth sockets both say disconnected(); QIODevice has no such signal.
    if (device->metaObject()->indexOfSignal("disconnected()") >= 0)
        connect(device, SIGNAL(disconnected()), this, SLOT(onEnded()));
    // Fires only for Bluetooth, once the client has paused with text still unhandled.
    connect(&m_pause, &QTimer::timeout, this, [this] {
        // A message still being answered further up the stack: try again later.
        if (m_reading) {
            // Restarted rather than dropped: the buffered text waits until the outer read has
            // finished.
            m_pause.start();
            return;
        }
        m_reading = true;
        QPointer<AppProtocol> self(this);
        readBluetooth(true);
        // If a receiver deleted this object during the read, the member must not be touched.
        if (self) m_reading = false;
    });
}

void AppProtocol::send(const QString& answer)
{
    // A closed or read-only device drops the answer without a message.
    if (!m_device->isWritable()) return;
    m_device->write(m_transport == Transport::Tcp ? tcpLine(answer) : bluetoothBytes(answer));
}

void AppProtocol::sendWelcome()
{
    // Bluetooth clients get no welcome.
    if (m_transport == Transport::Tcp) send(welcomeLine());
}

void AppProtocol::onEnded()
{
    // aboutToClose and disconnected() may both fire; only the first counts, and the pause timer
    // stops so no flush follows the end.
    if (m_ended) return;
    m_ended = true;
    m_pause.stop();
    Q_EMIT ended();
}

void AppProtocol::onReadyRead()
{
    // An answer may run an event loop (the booking of a lent medium shows the
    // lending window); the loop further up reads on, so requests stay in order.
    if (m_reading) return;
    m_reading = true;
    QPointer<AppProtocol> self(this);
    if (m_transport == Transport::Tcp)
        readTcp();
    else
        readBluetooth(false);
    if (self) m_reading = false;
}

// Returns false when this object was deleted by a receiver.
bool AppProtocol::readTcp()
{
    QPointer<AppProtocol> self(this);
    for (;;) {
        // At most kMaxUnended bytes per pass, so one call never pulls an unbounded amount into
        // m_pending.
        m_pending += m_device->read(kMaxUnended);
        // While skipping, new bytes belong to the over-long line until its LF; reading goes on
        // only while bytes are still waiting.
        if (m_skipping >= 0 && !dropLongLine()) {
            if (!self) return false;
            if (!m_device->isOpen() || m_device->bytesAvailable() <= 0) return true;
            continue;
        }
        if (!self) return false;
        const qsizetype lf = m_pending.indexOf('\n');
        if (lf < 0) {
            // Example: with kMaxLine 1024, 1025 bytes without LF may still be a 1024-byte line
            // plus its CR, so skipping starts only at 1026 bytes, and those bytes count toward the
            // disconnect limit.
            if (m_pending.size() > kMaxLine + 1) { // the line may still end in CR LF
                m_skipping = m_pending.size();
                m_pending.clear();
            }
            if (m_device->bytesAvailable() <= 0) return true;
            continue;
        }
        QByteArray line = m_pending.left(lf);
        m_pending.remove(0, lf + 1);
        // Accepts both CR LF and a bare LF.
        if (line.endsWith('\r')) line.chop(1);
        // A complete line over 1024 bytes is dropped without closing the connection.
        if (line.size() > kMaxLine) {
            Q_EMIT lineDropped(false);
            if (!self) return false;
            continue;
        }
        // False means this object is gone; return without touching members.
        if (!handleLine(fromTcp(line))) return false;
    }
}

// Skips the rest of an over-long line. False while it has not ended (or the
// client was disconnected for it).
bool AppProtocol::dropLongLine()
{
    const qsizetype lf = m_pending.indexOf('\n');
    if (lf >= 0) {
        // Bytes after the LF stay as the start of the next line.
        m_pending.remove(0, lf + 1);
        m_skipping = -1;
        Q_EMIT lineDropped(false);
        return true;
    }
    m_skipping += m_pending.size();
    m_pending.clear();
    // Example: skipping began at 1026 bytes; once more than 16384 bytes have gone by without an
    // LF, the device is closed, and its aboutToClose ends the session.
    if (m_skipping > kMaxUnended) {
        m_skipping = -1;
        Q_EMIT lineDropped(true);
        m_device->close();
    }
    return false;
}

bool AppProtocol::readBluetooth(bool flush)
{
    QPointer<AppProtocol> self(this);
    for (;;) {
        const QByteArray bytes = m_device->read(kMaxUnended);
        // The stateful decoder holds a UTF-8 sequence split across two reads until its last byte
        // arrives.
        if (!bytes.isEmpty()) m_text += m_utf8.decode(bytes);
        // A line end, if the app sends one, ends a message at once.
        for (;;) {
            qsizetype end = m_text.indexOf(QLatin1Char('\n'));
            const qsizetype cr = m_text.indexOf(QLatin1Char('\r'));
            // Whichever of CR or LF comes first ends the message; a CR LF pair leaves an empty
            // line, which is skipped.
            if (cr >= 0 && (end < 0 || cr < end)) end = cr;
            if (end < 0) break;
            const QString line = m_text.left(end);
            m_text.remove(0, end + 1);
            if (!line.isEmpty() && !handleLine(line)) return false;
        }
        // Text over 1024 characters with no line end is thrown away as a whole.
        if (m_text.size() > kMaxLine) {
            m_text.clear();
            Q_EMIT lineDropped(false);
            if (!self) return false;
        }
        if (m_device->bytesAvailable() <= 0) break;
    }
    // From readyRead the rest waits for the timer; each new read restarts it, so a message is
    // taken only after 100 ms of quiet.
    if (!flush) {
        if (!m_text.isEmpty()) m_pause.start();
        return true;
    }
    // From the timer, whatever text is left is one message.
    const QString message = m_text;
    m_text.clear();
    return message.isEmpty() || handleLine(message);
}

bool AppProtocol::handleLine(const QString& line)
{
    // Garbage is dropped before lineReceived, so it never reaches the log.
    if (isGarbage(line)) return true;
    QPointer<AppProtocol> self(this);
    Q_EMIT lineReceived(line);
    if (!self) return false;
    const Request request = parseRequest(line);
    if (request.kind == Kind::None) return true;
    Q_EMIT requestReceived(request);
    return !self.isNull();
}

AppProtocol::Request AppProtocol::parseRequest(const QString& line)
{
    // Case and surrounding blanks are ignored: " ISALIVE " is a liveness check.
    if (line.trimmed().compare(QLatin1String("isAlive"), Qt::CaseInsensitive) == 0)
        return {Kind::IsAlive, {}};
    // The app sends "book/" and the 13 digits; the code is read by position.
    if (line.contains(QLatin1String("book/"))) return {Kind::Book, line.mid(5, 13)};
    // Anything else is Kind::None, which handleLine() does not pass on.
    return {};
}

QString AppProtocol::welcomeLine()
{
    return QStringLiteral("Welcome ") + QStringLiteral("Tamlo APP") + QLatin1Char(' ') +
           QStringLiteral("Client :)");
}

QString AppProtocol::aliveAnswer()
{
    return QStringLiteral("{\"type\":\"isAlive\",\"isAlive\":\"true\"}");
}

QString AppProtocol::bookAnswer(const AppBook& book)
{
    // count goes out as a JSON number, the other fields as JSON strings.
    return QStringLiteral("{\"type\":\"book\",\"count\":") + QString::number(book.count) +
           QStringLiteral(",\"gesamt\":") + jsonString(book.gesamt) + QStringLiteral(",\"erfasst\":") +
           jsonString(book.erfasst) + QStringLiteral(",\"verliehen\":") + jsonString(book.verliehen) +
           QStringLiteral(",\"rest\":") + jsonString(book.rest) + QStringLiteral(",\"text\":") +
           jsonString(book.text) + QLatin1Char('}');
}

QString AppProtocol::jsonString(const QString& text)
{
    QString out;
    out.reserve(text.size() + 2);
    out += QLatin1Char('"');
    for (const QChar c : text) {
        switch (c.unicode()) {
        case '"':
            out += QLatin1String("\\\"");
            break;
        case '\\':
            out += QLatin1String("\\\\");
            break;
        case '\b':
            out += QLatin1String("\\b");
            break;
        case '\f':
            out += QLatin1String("\\f");
            break;
        case '\n':
            out += QLatin1String("\\n");
            break;
        case '\r':
            out += QLatin1String("\\r");
            break;
        case '\t':
            out += QLatin1String("\\t");
            break;
        default:
            if (c.unicode() < 0x20)
                out += QStringLiteral("\\u%1").arg(c.unicode(), 4, 16, QLatin1Char('0'));
            else
                out += c;
        }
    }
    out += QLatin1Char('"');
    return out;
}

QByteArray AppProtocol::tcpLine(const QString& text)
{
    QByteArray out;
    out.reserve(text.size() + 2);
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c.unicode() < 0x80) {
            out += char(c.unicode());
            continue;
        }
        // One "?" per character, also for one outside the BMP.
        if (c.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) ++i;
        out += '?';
    }
    out += "\r\n";
    return out;
}

QString AppProtocol::fromTcp(const QByteArray& bytes)
{
    // One character per byte, so the string is as long as the line.
    QString out(bytes.size(), Qt::Uninitialized);
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        const auto b = static_cast<unsigned char>(bytes.at(i));
        out[i] = b < 0x80 ? QChar(b) : QLatin1Char('?');
    }
    return out;
}

QByteArray AppProtocol::bluetoothBytes(const QString& text)
{
    QByteArray out;
    out.reserve(text.size() * 2);
    for (const QChar c : text) {
        // UTF-16 little-endian, low byte first: "A" (0x0041) becomes 0x41 0x00.
        out += char(c.unicode() & 0xff);
        out += char(c.unicode() >> 8);
    }
    return out;
}

bool AppProtocol::isGarbage(const QString& line)
{
    // Tab is the only control character allowed; U+FFFD marks bytes the UTF-8 decoder could not
    // read.
    for (const QChar c : line)
        if ((c.unicode() < 0x20 && c != QLatin1Char('\t')) || c.unicode() == 0x7f ||
            c == QChar::ReplacementCharacter)
            return true;
    return false;
}
