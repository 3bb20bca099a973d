// The scanner app's connection: the requests and answers, the TCP line
// handling with its safe forms, the start with its refusals, the QR code and
// the Bluetooth path, spoken over TCP on 127.0.0.1 against a fresh database.
#include "stocktaking/appbluetooth.h"
#include "stocktaking/appprotocol.h"
#include "stocktaking/appqrcode.h"
#include "stocktaking/appserver.h"
#include "support/AppPhone.h"
#include "support/TestDatabase.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkInterface>
#include <QProcess>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>
#include <memory>

// Registers the request kind with Qt's meta-type system, so requests_data can put it in a QTest
// data column and requests can read it back with QFETCH.
Q_DECLARE_METATYPE(AppProtocol::Kind)

namespace {

// The first line the server sends each new TCP client; Fixture::phone and welcomeAndConnectLog
// compare it exactly, so any change to the greeting must be made here as well.
const QString kWelcome = QStringLiteral("Welcome Tamlo APP Client :)");
// The single-line JSON answer to an isAlive request; the Bluetooth tests compare against it after
// converting it with AppProtocol::bluetoothBytes.
const QString kAlive = QStringLiteral("{\"type\":\"isAlive\",\"isAlive\":\"true\"}");

// Listens on port 0 so the system picks an unused port, then reads that number. The probe closes
// when the function returns, so the port is free again but not held. A failed listen yields 0, and
// defaultPort_data shows that a stored 0 makes the connection use 20010.
quint16 freePort()
{
    QTcpServer probe;
    if (!probe.listen(QHostAddress::Any, 0)) return 0;
    return probe.serverPort();
}

// A fresh database, the app connection on it with a free port, and every
// log line and book request it makes.
struct Fixture
{
    // Records the messages the connection shows in dialogs; the refusal tests read them through
    // env.dialogs().
    TestEnvironment env;
    // The connection reads its port from this database's settings row for mandant 1, so the
    // constructor writes that row before creating the connection.
    TestDatabase db;
    // Created in the constructor after the port is stored, because AppConnection takes the
    // database connection when it is built; the destructor resets it explicitly before flushing
    // deferred deletions.
    std::unique_ptr<AppConnection> app;
    // Every logLine the connection emits, in order; tests check whole lines, prefixes, counts and
    // positions such as first and last.
    QStringList log;
    // Appended before answer runs, so a barcode whose answer throws is still recorded here.
    QStringList barcodes; // as the handler was asked
    // The default answer has count 1, fixed totals and the title "Titel " plus the barcode, so a
    // test can tell which request a line answers. The installed handler calls this member on each
    // request, so a test may replace it after construction, as bookRequest and
    // roundsAnswerAfterTheirEnd do.
    std::function<AppBook(const QString&)> answer = [](const QString& barcode) {
        return AppBook{1, "920", "311", "42", "567", QStringLiteral("Titel ") + barcode};
    };

    // The default argument runs freePort() once per Fixture, so each test gets its own port; the
    // port is written to settings before the connection exists.
    explicit Fixture(quint16 port = freePort())
    {
        db.conn().execute(QStringLiteral("update settings set INVAPPPORT = :P where mandant=1"),
                          {{"P", int(port)}});
        app = std::make_unique<AppConnection>(db.conn());
        // The connection carries no context object, so it lasts as long as the AppConnection, and
        // app is destroyed before log.
        QObject::connect(app.get(), &AppConnection::logLine, [this](const QString& l) { log << l; });
        app->setBookHandler([this](const QString& barcode) {
            barcodes << barcode;
            return answer(barcode);
        });
    }
    // Resetting app first and then delivering DeferredDelete events makes the sessions and sockets
    // the connection scheduled with deleteLater go away while db and env still exist; the tests
    // run no event loop of their own at this point that would deliver them.
    ~Fixture()
    {
        app.reset();
        // Deferred deletions of sessions and sockets.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    // Returns false on each refusal the tests cover: duplicate barcodes, no usable address, or a
    // port already in use; each of these leaves one dialog message.
    bool start() { return app->start(); }
    // Narrowed to quint16 for AppPhone; noAddressRefuses also calls it after a failed start to
    // check that nobody answers on it.
    quint16 port() const { return quint16(app->port()); }
    // Gives no ID, only title and barcode. A null QVariant stores a null barcode, which is not the
    // same as the empty string; duplicateBarcodesRefuse inserts both kinds twice.
    void addBook(const QString& title, const QVariant& barcode)
    {
        db.conn().execute(QStringLiteral("insert into books (TITLE, BARCODE) values (:T, :B)"),
                          {{"T", title}, {"B", barcode}});
    }
    // A phone connected and welcomed.
    std::unique_ptr<AppPhone> phone()
    {
        // Returns nullptr when the connection fails or the first line is not the welcome, and
        // callers check the pointer with QVERIFY before using it.
        auto p = std::make_unique<AppPhone>();
        if (!p->connectTo(port())) return nullptr;
        if (p->readLine() != kWelcome) return nullptr;
        return p;
    }
    bool logged(const QString& line) const { return log.contains(line); }
    // Used where the rest of a log line holds a peer port that the test does not know in advance,
    // so only the prefix can be compared.
    int loggedStartingWith(const QString& prefix) const
    {
        int n = 0;
        for (const QString& l : log)
            n += l.startsWith(prefix) ? 1 : 0;
        return n;
    }
};

// Builds the expected book answer with the fixed totals 920, 311, 42 and 567. The title is
// inserted without escaping, so it only fits titles that need none; bookJson(0, QString()) gives
// "count":0 and "text":"".
QString bookJson(int count, const QString& title)
{
    return QStringLiteral(
               "{\"type\":\"book\",\"count\":%1,\"gesamt\":\"920\",\"erfasst\":\"311\",\"verliehen\":"
               "\"42\",\"rest\":\"567\",\"text\":\"%2\"}")
        .arg(count)
        .arg(title);
}

} // namespace

// The protocol slots call AppProtocol and AppConnection functions directly. Each TCP slot builds
// its own Fixture on a fresh port, so no server state carries over from one slot to the next.
class TestAppConnection : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // The protocol without a connection
    void requests_data();
    void requests();
    void bookAnswerShape();
    void jsonEscaping_data();
    void jsonEscaping();
    void tcpCharacters_data();
    void tcpCharacters();
    void firstAddress_data();
    void firstAddress();

    // Over TCP
    void welcomeAndConnectLog();
    void isAliveAnyCase_data();
    void isAliveAnyCase();
    void bookRequest_data();
    void bookRequest();
    void titlesOverTcp_data();
    void titlesOverTcp();
    void handlerFailureAnswersNothingFound();
    void twoClientsInOrder();
    void roundsAnswerAfterTheirEnd();
    void handlerWithEventLoopIsNotReentered();
    void clientLimit();
    void disconnectMidLine();
    void halfLineWaitsForItsEnd();
    void overLongLines_data();
    void overLongLines();
    void binaryGarbage_data();
    void binaryGarbage();
    void silentClientBlocksNobody();

    // Start and stop
    void duplicateBarcodesRefuse();
    void defaultPort_data();
    void defaultPort();
    void noAddressRefuses();
    void startLogAndConnectionText();
    void qrCodeDecodes_data();
    void qrCodeDecodes();
    void stopClosesThePort();
    void secondStartFailsFirstStays();
    void bluetoothWithoutAdapter();
    void bluetoothSession();
    void bluetoothOneClientAtATime();
};

// The rows pin down how parseRequest works. isAlive matches in any case once surrounding blanks
// are trimmed, but nothing may follow it. A book barcode is at most 13 characters taken from
// offset 5, so longer codes are cut to 13. In "xbook/2000001000012" that offset falls on the
// slash, giving "/200000100001". "BOOK" in capitals is not recognised.
void TestAppConnection::requests_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<AppProtocol::Kind>("kind");
    QTest::addColumn<QString>("barcode");
    using K = AppProtocol::Kind;
    QTest::newRow("isAlive") << "isAlive" << K::IsAlive << QString();
    QTest::newRow("capitals") << "ISALIVE" << K::IsAlive << QString();
    QTest::newRow("small") << "isalive" << K::IsAlive << QString();
    QTest::newRow("blanks around") << " isAlive " << K::IsAlive << QString();
    QTest::newRow("more after isAlive") << "isAlive?" << K::None << QString();
    QTest::newRow("book") << "book/2000001000012" << K::Book << "2000001000012";
    QTest::newRow("13 characters only") << "book/20000010000129999" << K::Book << "2000001000012";
    QTest::newRow("short code") << "book/123" << K::Book << "123";
    QTest::newRow("read by position") << "xbook/2000001000012" << K::Book << "/200000100001";
    QTest::newRow("BOOK in capitals") << "BOOK/2000001000012" << K::None << QString();
    QTest::newRow("other text") << "hello" << K::None << QString();
    QTest::newRow("empty") << "" << K::None << QString();
}

// For kinds other than Book the expected barcode is a null QString, so parseRequest must leave the
// field empty in those cases.
void TestAppConnection::requests()
{
    QFETCH(QString, line);
    QFETCH(AppProtocol::Kind, kind);
    QFETCH(QString, barcode);
    const AppProtocol::Request r = AppProtocol::parseRequest(line);
    QCOMPARE(r.kind, kind);
    QCOMPARE(r.barcode, barcode);
}

// The key order is fixed: type, count, gesamt, erfasst, verliehen, rest, text. count is an
// unquoted number and the four totals are strings. An empty title still gives "text":"".
void TestAppConnection::bookAnswerShape()
{
    QCOMPARE(AppProtocol::aliveAnswer(), kAlive);
    QCOMPARE(
        AppProtocol::bookAnswer({1, "920", "311", "42", "567", "Der kleine Drache"}),
        QStringLiteral("{\"type\":\"book\",\"count\":1,\"gesamt\":\"920\",\"erfasst\":\"311\",\"verliehen\":"
                       "\"42\",\"rest\":\"567\",\"text\":\"Der kleine Drache\"}"));
    QCOMPARE(AppProtocol::bookAnswer({0, "920", "311", "42", "567", ""}), bookJson(0, QString()));
    QCOMPARE(AppProtocol::bookAnswer({12, "7", "3", "1", "3", "x"}),
             QStringLiteral(
                 "{\"type\":\"book\",\"count\":12,\"gesamt\":\"7\",\"erfasst\":\"3\",\"verliehen\":\"1\","
                 "\"rest\":\"3\",\"text\":\"x\"}"));
}

void TestAppConnection::jsonEscaping_data()
{
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("escaped");
    QTest::newRow("plain") << "Der kleine Drache"
                           << "\"Der kleine Drache\"";
    QTest::newRow("quotes") << "Der \"kleine\" Drache"
                            << "\"Der \\\"kleine\\\" Drache\"";
    QTest::newRow("backslash") << "C:\\Bücher"
                               << "\"C:\\\\Bücher\"";
    QTest::newRow("line breaks") << "Band 1\r\nBand 2"
                                 << "\"Band 1\\r\\nBand 2\"";
    QTest::newRow("tab and controls")
        << QStringLiteral("a\tb") + QChar(1) + QChar(0x1f) << "\"a\\tb\\u0001\\u001f\"";
    QTest::newRow("slash stays") << "1/2"
                                 << "\"1/2\"";
    QTest::newRow("umlauts stay") << "Grüße"
                                  << "\"Grüße\"";
}

void TestAppConnection::jsonEscaping()
{
    QFETCH(QString, title);
    QFETCH(QString, escaped);
    QCOMPARE(AppProtocol::jsonString(title), escaped);
    // Whatever the title, the answer stays one line of valid JSON with the
    // title in it unchanged.
    const QString answer = AppProtocol::bookAnswer({1, "1", "2", "3", "4", title});
    // If a line break were left unescaped, the answer would arrive at the phone as two TCP lines.
    QVERIFY(!answer.contains(QLatin1Char('\n')) && !answer.contains(QLatin1Char('\r')));
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(answer.toUtf8(), &error);
    QCOMPARE(error.error, QJsonParseError::NoError);
    QCOMPARE(doc.object().value("text").toString(), title);
    // Exactly seven keys, so no title can add or break a field.
    QCOMPARE(doc.object().keys().size(), 7);
}

// tcpLine appends CR LF and writes each non-ASCII character as one '?'. A character outside the
// BMP, two UTF-16 units in a QString, still becomes a single '?', giving "a?b".
void TestAppConnection::tcpCharacters_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("ASCII") << "isAlive" << QByteArray("isAlive\r\n");
    QTest::newRow("umlauts") << "Grüße aus Köln" << QByteArray("Gr??e aus K?ln\r\n");
    QTest::newRow("euro sign") << "5 €" << QByteArray("5 ?\r\n");
    QTest::newRow("outside the BMP") << QString::fromUtf8("a\xF0\x9F\x93\x9A"
                                                          "b")
                                     << QByteArray("a?b\r\n");
    QTest::newRow("empty") << "" << QByteArray("\r\n");
}

void TestAppConnection::tcpCharacters()
{
    QFETCH(QString, text);
    QFETCH(QByteArray, bytes);
    QCOMPARE(AppProtocol::tcpLine(text), bytes);
    // Reading: every byte above 127 is one "?".
    QCOMPARE(AppProtocol::fromTcp(text.toUtf8()).size(), text.toUtf8().size());
    // No replacement character means the bytes are not decoded as UTF-8 on reading.
    QVERIFY(!AppProtocol::fromTcp(text.toUtf8()).contains(QChar(0xfffd)));
    // Bluetooth: UTF-16 little endian, no line end.
    const QByteArray utf16 = AppProtocol::bluetoothBytes(text);
    // Two bytes per UTF-16 unit, with no byte-order mark and no terminator.
    QCOMPARE(utf16.size(), text.size() * 2);
    QCOMPARE(QString::fromUtf16(reinterpret_cast<const char16_t*>(utf16.constData()), text.size()), text);
    // Byte 1 is the high byte of the first unit, where little-endian order puts it; for 'i' (0x69)
    // it is 0.
    if (!text.isEmpty()) QCOMPARE(utf16.at(1), char(text.at(0).unicode() >> 8));
}

// firstIPv4 skips loopback and IPv6 addresses and returns the first remaining address in list
// order; it returns an empty string when none remains.
void TestAppConnection::firstAddress_data()
{
    QTest::addColumn<QStringList>("addresses");
    QTest::addColumn<QString>("first");
    QTest::newRow("loopback skipped") << QStringList{"127.0.0.1", "192.168.1.20"} << "192.168.1.20";
    QTest::newRow("IPv6 skipped") << QStringList{"::1", "fe80::1", "10.0.0.5", "10.0.0.6"} << "10.0.0.5";
    QTest::newRow("only loopback") << QStringList{"127.0.0.1", "::1"} << QString();
    QTest::newRow("none") << QStringList{} << QString();
}

void TestAppConnection::firstAddress()
{
    QFETCH(QStringList, addresses);
    QFETCH(QString, first);
    QList<QHostAddress> list;
    for (const QString& a : addresses)
        list << QHostAddress(a);
    QCOMPARE(AppConnection::firstIPv4(list), first);
}

void TestAppConnection::welcomeAndConnectLog()
{
    Fixture f;
    QVERIFY(f.start());
    QVERIFY(f.app->isListening());
    AppPhone phone;
    QVERIFY(phone.connectTo(f.port()));
    QCOMPARE(phone.readLine(), kWelcome);
    QCOMPARE(f.app->clientCount(), 1);
    QVERIFY(f.logged("[CLIENT] - : Client Connected!"));
    // The connect log holds the server port and the peer port, which is the phone socket's local
    // port; the whole log is printed if the check fails.
    QVERIFY2(f.logged(QStringLiteral("[CLIENT] - : Port=%1 (PeerIP=127.0.0.1 - PeerPort=%2)")
                          .arg(f.port())
                          .arg(phone.socket().localPort())),
             qPrintable(f.log.join('\n')));
    const quint16 peerPort = phone.socket().localPort();
    phone.disconnect();
    // The server notices the disconnect asynchronously, so the count is polled instead of read at
    // once.
    QVERIFY(AppPhone::waitFor([&] { return f.app->clientCount() == 0; }));
    QVERIFY(f.logged(QStringLiteral("[CLIENT] - : Client Disconnected! Peer=127.0.0.1:%1").arg(peerPort)));
}

void TestAppConnection::isAliveAnyCase_data()
{
    QTest::addColumn<QByteArray>("request");
    QTest::newRow("isAlive CR LF") << QByteArray("isAlive\r\n");
    QTest::newRow("capitals") << QByteArray("ISALIVE\r\n");
    QTest::newRow("small, LF only") << QByteArray("isalive\n");
}

void TestAppConnection::isAliveAnyCase()
{
    QFETCH(QByteArray, request);
    Fixture f;
    // Verbose is needed for the "isAlive von Client" line. The "small, LF only" row shows that a
    // bare LF also ends a line.
    f.app->setVerbose(true);
    QVERIFY(f.start());
    auto phone = f.phone();
    QVERIFY(phone);
    phone->send(request);
    QCOMPARE(phone->readLine(), kAlive);
    QVERIFY(f.logged("[CLIENT] - : isAlive von Client 127.0.0.1"));
    QVERIFY(f.barcodes.isEmpty());
}

void TestAppConnection::bookRequest_data()
{
    QTest::addColumn<bool>("verbose");
    QTest::newRow("quiet") << false;
    QTest::newRow("alle Meldungen anzeigen") << true;
}

// Two log lines appear in every case; the three verbose lines appear only with verbose on.
// Comparing with == verbose also checks that they are absent when it is off.
void TestAppConnection::bookRequest()
{
    QFETCH(bool, verbose);
    Fixture f;
    f.answer = [](const QString&) { return AppBook{2, "1500", "700", "80", "720", "Momo"}; };
    f.app->setVerbose(verbose);
    QVERIFY(f.start());
    auto phone = f.phone();
    QVERIFY(phone);
    const QString json =
        QStringLiteral("{\"type\":\"book\",\"count\":2,\"gesamt\":\"1500\",\"erfasst\":\"700\","
                       "\"verliehen\":\"80\",\"rest\":\"720\",\"text\":\"Momo\"}");
    QCOMPARE(phone->request("book/2000001000012"), json);
    QCOMPARE(f.barcodes, QStringList{"2000001000012"});
    // Always logged: the answer twice.
    QVERIFY(f.logged("[APP] - : retVal in PROC: " + json));
    QVERIFY(f.logged("[APP] - : getBookData := RetVal: " + json));
    const QString peer = QStringLiteral("127.0.0.1:%1").arg(phone->socket().localPort());
    const QStringList verboseLines{"[CLIENT] - : Peer=" + peer + ") book/2000001000012",
                                   "[APP] - : getBookdata(2000001000012)",
                                   "[SERVER] - : msgToClient 127.0.0.1:" + json};
    for (const QString& line : verboseLines)
        QVERIFY2(f.logged(line) == verbose, qPrintable(line));
}

// Over TCP each umlaut or ß arrives as one '?', because the JSON is sent as 7-bit text. Quotes,
// backslashes and line breaks survive, because their JSON escapes are plain ASCII.
void TestAppConnection::titlesOverTcp_data()
{
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("received"); // the title the app reads from the JSON
    QTest::newRow("plain") << "Der kleine Drache"
                           << "Der kleine Drache";
    QTest::newRow("umlauts") << "Die Brüder Löwenherz"
                             << "Die Br?der L?wenherz";
    QTest::newRow("sharp s") << "Grüße"
                             << "Gr??e";
    QTest::newRow("quotes") << "Das \"Sams\""
                            << "Das \"Sams\"";
    QTest::newRow("backslash") << "A\\B"
                               << "A\\B";
    QTest::newRow("line break") << "Band 1\nBand 2"
                                << "Band 1\nBand 2";
    QTest::newRow("not found") << ""
                               << "";
}

void TestAppConnection::titlesOverTcp()
{
    QFETCH(QString, title);
    QFETCH(QString, received);
    Fixture f;
    f.answer = [title](const QString&) {
        return AppBook{title.isEmpty() ? 0 : 1, "9", "3", "1", "5", title};
    };
    QVERIFY(f.start());
    auto phone = f.phone();
    QVERIFY(phone);
    const QString line = phone->request("book/2000001000012");
    QJsonParseError error;
    // Latin-1 is enough here because the loop below checks that every character is below 0x80.
    const QJsonObject answer = QJsonDocument::fromJson(line.toLatin1(), &error).object();
    QCOMPARE(error.error, QJsonParseError::NoError);
    QCOMPARE(answer.value("text").toString(), received);
    QCOMPARE(answer.value("count").toInt(), title.isEmpty() ? 0 : 1);
    for (const QChar c : line)
        QVERIFY(c.unicode() < 0x80);
}

// A handler that throws still gets an answer: count 0 with every total and the title empty. The
// exception message is logged, and the connection goes on serving.
void TestAppConnection::handlerFailureAnswersNothingFound()
{
    Fixture f;
    f.answer = [](const QString&) -> AppBook { throw std::runtime_error("lock conflict"); };
    QVERIFY(f.start());
    auto phone = f.phone();
    QVERIFY(phone);
    QCOMPARE(
        phone->request("book/2000001000012"),
        QStringLiteral("{\"type\":\"book\",\"count\":0,\"gesamt\":\"\",\"erfasst\":\"\",\"verliehen\":\"\","
                       "\"rest\":\"\",\"text\":\"\"}"));
    QVERIFY(f.logged("[APP] - : lock conflict"));
    QCOMPARE(phone->request("isAlive"), kAlive);
}

// Several requests arrive in one packet and the two clients are interleaved. Each client must
// receive only its own answers, one per line, in the order it sent them.
void TestAppConnection::twoClientsInOrder()
{
    Fixture f;
    f.answer = [](const QString& b) { return AppBook{1, "1", "2", "3", "4", b}; };
    QVERIFY(f.start());
    auto a = f.phone();
    auto b = f.phone();
    QVERIFY(a && b);
    QCOMPARE(f.app->clientCount(), 2);
    // Several requests in one packet each, the two clients interleaved.
    a->send("book/A000000000001\r\nbook/A000000000002\r\n");
    b->send("book/B000000000001\r\nisAlive\r\nbook/B000000000002\r\n");
    a->send("isAlive\r\nbook/A000000000003\r\n");
    const auto title = [](const QString& line) {
        return QJsonDocument::fromJson(line.toLatin1()).object().value("text").toString();
    };
    QCOMPARE(title(a->readLine()), "A000000000001");
    QCOMPARE(title(a->readLine()), "A000000000002");
    QCOMPARE(a->readLine(), kAlive);
    QCOMPARE(title(a->readLine()), "A000000000003");
    QCOMPARE(title(b->readLine()), "B000000000001");
    QCOMPARE(b->readLine(), kAlive);
    QCOMPARE(title(b->readLine()), "B000000000002");
    // The 100 ms wait looks for a stray extra answer on a; b needs no further wait, because that
    // time has already passed.
    QVERIFY(a->staysSilent(100));
    QVERIFY(b->staysSilent(0));
    QCOMPARE(f.barcodes.size(), 5);
    // Each client's requests reached the handler in the order it sent them.
    QCOMPARE(f.barcodes.filter("A"), (QStringList{"A000000000001", "A000000000002", "A000000000003"}));
    QCOMPARE(f.barcodes.filter("B"), (QStringList{"B000000000001", "B000000000002"}));
}

// The begin hook opens a round and the end hook closes it, returning the barcodes that could not
// be kept; those are answered with count 0. No answer leaves before the end of its round.
void TestAppConnection::roundsAnswerAfterTheirEnd()
{
    Fixture f;
    QStringList events;
    f.answer = [&](const QString& b) {
        events << b;
        return AppBook{1, "1", "2", "3", "4", b};
    };
    // The second phone's scan could not be kept: it is told "nothing found".
    f.app->setRoundHooks([&] { events << "begin"; },
                         [&] {
                             events << "end";
                             return QSet<QString>{"B000000000001"};
                         });
    QVERIFY(f.start());
    auto a = f.phone();
    auto b = f.phone();
    QVERIFY(a && b);
    a->send("book/A000000000001\r\nisAlive\r\nbook/A000000000002\r\n");
    b->send("book/B000000000001\r\n");
    const auto count = [](const QString& line) {
        return QJsonDocument::fromJson(line.toLatin1()).object().value("count").toInt(-1);
    };
    QCOMPARE(count(a->readLine()), 1);
    QCOMPARE(a->readLine(), kAlive);
    QCOMPARE(count(a->readLine()), 1);
    QCOMPARE(count(b->readLine()), 0);
    // Every scan ran inside a round, and a round ends before it is answered.
    QCOMPARE(events.first(), "begin");
    QCOMPARE(events.last(), "end");
    QCOMPARE(events.count("begin"), events.count("end"));
    // "000" appears in every scanned barcode and never in "begin" or "end", so this counts the
    // three scans.
    QCOMPARE(events.filter("000").size(), 3);
    // Running nesting depth: rounds never overlap (depth stays 0 or 1), and every scan happens
    // while exactly one round is open.
    int open = 0;
    for (const QString& e : events) {
        open += e == "begin" ? 1 : e == "end" ? -1 : 0;
        QVERIFY(open == 0 || open == 1);
        if (e.contains("000")) QCOMPARE(open, 1);
    }
    // A failing end: nothing of its round is reported as kept.
    f.app->setRoundHooks({}, []() -> QSet<QString> { throw std::runtime_error("commit failed"); });
    QCOMPARE(count(a->request("book/A000000000003")), 0);
    QCOMPARE(a->request("isAlive"), kAlive);
    QVERIFY(f.logged("[APP] - : commit failed"));
}

void TestAppConnection::handlerWithEventLoopIsNotReentered()
{
    // The booking of a lent medium shows the lending window: an event loop
    // inside the handler, in which the next requests arrive.
    Fixture f;
    // depth counts handler calls that are currently running; deepest records the maximum, and a
    // value of 1 shows the handler was never entered twice.
    int depth = 0, deepest = 0;
    std::function<void()> meanwhile;
    f.answer = [&](const QString& b) {
        deepest = qMax(deepest, ++depth);
        // std::exchange empties meanwhile before calling it, so only the first handler call sends
        // the extra requests.
        if (meanwhile) std::exchange(meanwhile, {})();
        QEventLoop loop;
        // The nested loop runs for 60 ms and delivers the requests sent meanwhile; the connection
        // must queue them rather than call the handler again.
        QTimer::singleShot(60, &loop, &QEventLoop::quit);
        loop.exec();
        --depth;
        return AppBook{1, "1", "2", "3", "4", b};
    };
    QVERIFY(f.start());
    auto a = f.phone();
    auto b = f.phone();
    QVERIFY(a && b);
    // While the first request is being answered, both clients send more.
    meanwhile = [&] {
        b->sendLine("book/B000000000001");
        a->send("isAlive\r\nbook/A000000000002\r\n");
    };
    a->sendLine("book/A000000000001");
    QVERIFY(a->readLine().contains("A000000000001"));
    QCOMPARE(a->readLine(), kAlive);
    QVERIFY(a->readLine().contains("A000000000002"));
    QVERIFY(b->readLine().contains("B000000000001"));
    QCOMPARE(deepest, 1);
    // the first is answered before the others are looked at; each client's
    // requests in the order it sent them
    QCOMPARE(f.barcodes.value(0), "A000000000001");
    QCOMPARE(f.barcodes.filter("A"), (QStringList{"A000000000001", "A000000000002"}));
    QCOMPARE(f.barcodes.filter("B"), QStringList{"B000000000001"});
}

// kMaxClients is compared with 20. The 21st connection is accepted and closed with no greeting,
// and one log line records it. A place freed by a disconnect can be taken again.
void TestAppConnection::clientLimit()
{
    Fixture f;
    QVERIFY(f.start());
    std::vector<std::unique_ptr<AppPhone>> phones;
    for (int i = 0; i < AppConnection::kMaxClients; ++i) {
        phones.push_back(f.phone());
        QVERIFY2(phones.back(), qPrintable(QString::number(i)));
    }
    QCOMPARE(f.app->clientCount(), 20);
    // The 21st is accepted and closed at once, without a word.
    AppPhone extra;
    extra.connectTo(f.port());
    QVERIFY(extra.waitForDisconnected());
    QCOMPARE(extra.socket().bytesAvailable(), 0);
    QVERIFY(AppPhone::waitFor(
        [&] { return f.loggedStartingWith("[SERVER] - : SERVER: Verbindung von 127.0.0.1:") == 1; }));
    QCOMPARE(f.app->clientCount(), 20);
    // The others still work; a place that becomes free can be taken.
    QCOMPARE(phones.front()->request("isAlive"), kAlive);
    phones.back()->disconnect();
    QVERIFY(AppPhone::waitFor([&] { return f.app->clientCount() == 19; }));
    auto again = f.phone();
    QVERIFY(again);
    QCOMPARE(again->request("isAlive"), kAlive);
    QCOMPARE(f.app->clientCount(), 20);
}

// A partial line is dropped when its client disconnects: the handler is never called, and exactly
// one disconnect line is logged.
void TestAppConnection::disconnectMidLine()
{
    Fixture f;
    QVERIFY(f.start());
    auto a = f.phone();
    QVERIFY(a);
    a->send("book/20000010");
    QVERIFY(a->staysSilent(50));
    a->disconnect();
    QVERIFY(AppPhone::waitFor([&] { return f.app->clientCount() == 0; }));
    QVERIFY(f.barcodes.isEmpty());
    QCOMPARE(f.loggedStartingWith("[CLIENT] - : Client Disconnected! Peer=127.0.0.1:"), 1);
    auto b = f.phone();
    QVERIFY(b);
    QCOMPARE(b->request("isAlive"), kAlive);
}

// A CR alone does not end a line; the request is answered only once the LF arrives, and the
// barcode reaches the handler without the CR.
void TestAppConnection::halfLineWaitsForItsEnd()
{
    Fixture f;
    QVERIFY(f.start());
    auto phone = f.phone();
    QVERIFY(phone);
    phone->send("book/2000001");
    QVERIFY(phone->staysSilent(150));
    QVERIFY(f.barcodes.isEmpty());
    phone->send("000012\r");
    QVERIFY(phone->staysSilent(50));
    phone->send("\n");
    QVERIFY(phone->readLine().contains("Titel 2000001000012"));
    QCOMPARE(f.barcodes, QStringList{"2000001000012"});
}

// book is 18 characters, so padding it with limit minus 18 spaces gives a line of exactly kMaxLine
// without CR LF. That line is answered, and the 13-character cut drops the spaces. One more space
// makes the line dropped unanswered, but the connection stays open. Sending more than kMaxUnended
// bytes with no line end closes the connection.
void TestAppConnection::overLongLines_data()
{
    QTest::addColumn<QByteArray>("payload");
    QTest::addColumn<int>("answers"); // book answers expected
    QTest::addColumn<bool>("closed");
    const QByteArray book = "book/2000001000012";
    const int limit = AppProtocol::kMaxLine;
    QTest::newRow("at the limit") << book + QByteArray(limit - book.size(), ' ') + "\r\n" << 1 << false;
    QTest::newRow("one over the limit") << book + QByteArray(limit - book.size() + 1, ' ') + "\r\n"
                                        << 0 << false;
    QTest::newRow("long, then a request") << book + QByteArray(5000, 'x') + "\r\n" + book + "\r\n"
                                          << 1 << false;
    QTest::newRow("never ending") << book + QByteArray(AppProtocol::kMaxUnended + 2000, 'x') << 0 << true;
}

void TestAppConnection::overLongLines()
{
    QFETCH(QByteArray, payload);
    QFETCH(int, answers);
    QFETCH(bool, closed);
    Fixture f;
    QVERIFY(f.start());
    auto phone = f.phone();
    QVERIFY(phone);
    phone->send(payload);
    for (int i = 0; i < answers; ++i)
        QVERIFY(phone->readLine().contains("Titel 2000001000012"));
    if (closed) {
        QVERIFY(phone->waitForDisconnected());
        // The closing is logged once, under a prefix that holds the peer port.
        QVERIFY(f.loggedStartingWith("[CLIENT] - : Peer=127.0.0.1:") == 1);
        QVERIFY(AppPhone::waitFor([&] { return f.app->clientCount() == 0; }));
    } else {
        QCOMPARE(phone->request("isAlive"), kAlive);
    }
    QCOMPARE(f.barcodes.size(), answers);
}

void TestAppConnection::binaryGarbage_data()
{
    QTest::addColumn<QByteArray>("garbage");
    QTest::addColumn<int>("traces"); // log lines it leaves with "alle Meldungen anzeigen"
    QTest::newRow("zero bytes") << QByteArray("\0\0\0\0\r\n", 6) << 0;
    QTest::newRow("book request with control bytes") << QByteArray("book/2000001000012\x01\x02\r\n") << 0;
    QTest::newRow("NUL inside a book request") << QByteArray("book/20000\0"
                                                             "01000012\r\n",
                                                             21)
                                               << 0;
    // Read as 7-bit text: "????", a line like any other that asks nothing.
    QTest::newRow("high bytes") << QByteArray("\xff\xfe\x80\x81\r\n") << 1;
    QByteArray random;
    // 37 is odd, so the first 256 values of i give every byte value once; the line therefore holds
    // control bytes, and the one '\n' is changed to NUL below so it stays one line.
    for (int i = 0; i < 600; ++i)
        random += char((i * 37 + 11) % 256);
    random.replace('\n', '\0'); // one line
    QTest::newRow("pseudo random") << random + "\r\n" << 0;
}

void TestAppConnection::binaryGarbage()
{
    QFETCH(QByteArray, garbage);
    QFETCH(int, traces);
    Fixture f;
    f.app->setVerbose(true);
    QVERIFY(f.start());
    auto phone = f.phone();
    QVERIFY(phone);
    const int logged = f.log.size();
    phone->send(garbage);
    QCOMPARE(phone->request("isAlive"), kAlive);
    QVERIFY(f.barcodes.isEmpty());
    // The isAlive leaves two lines.
    QCOMPARE(f.log.size() - logged, traces + 2);
}

// One idle client and one with half a line must not delay a third: its isAlive is answered within
// a second, with exactly one line. The half line is answered once it is finished.
void TestAppConnection::silentClientBlocksNobody()
{
    Fixture f;
    QVERIFY(f.start());
    auto silent = f.phone();
    auto halfLine = f.phone();
    QVERIFY(silent && halfLine);
    halfLine->send("book/2000");
    auto other = f.phone();
    QVERIFY(other);
    QElapsedTimer t;
    t.start();
    QCOMPARE(other->request("isAlive", 1000), kAlive);
    QVERIFY(other->readLine(10).isNull());
    QVERIFY(t.elapsed() < 1000);
    halfLine->send("001000012\r\n");
    QVERIFY(halfLine->readLine().contains("Titel 2000001000012"));
    QVERIFY(silent->staysSilent(0));
    QCOMPARE(f.app->clientCount(), 3);
}

// Two books share a non-empty barcode, so start refuses, shows one message and logs nothing. Null
// and empty barcodes, two of each, do not count as duplicates. The refused start marks only the
// duplicates with PMARK=1 and clears the mark that Drittes had. After the clash is resolved, start
// succeeds and clears every mark.
void TestAppConnection::duplicateBarcodesRefuse()
{
    Fixture f;
    f.addBook("Erstes", "2000001000012");
    f.addBook("Zweites", "2000001000012");
    f.addBook("Drittes", "2000001000029");
    f.addBook("Ohne Barcode 1", QVariant());
    f.addBook("Ohne Barcode 2", QVariant());
    f.addBook("Leer 1", "");
    f.addBook("Leer 2", "");
    f.db.conn().execute("update books set PMARK=1 where TITLE = 'Drittes'");
    QVERIFY(!f.start());
    QCOMPARE(
        f.env.dialogs().messages(),
        QStringList{
            "Es gibt mindestens einen doppelt vergebenen Barcode.\n\rVor einer Inventur-Aufnahme mit der "
            "APP müssen Sie zunächst diese Doubletten bereinigen.\n\rBitte führen Sie zuerst im "
            "Start-Bildschirm [Extras -> Dubletten kennzeichnen] aus\n\rund vergeben bei den gefundenen "
            "Barcode-Doubletten jeweils eindeutige Barcodes."});
    QVERIFY(!f.app->isListening());
    AppPhone phone;
    // readPort reads the configured port from the database; the refused start must leave it
    // closed.
    QVERIFY(!phone.connectTo(quint16(AppConnection::readPort(f.db.conn())), "127.0.0.1", 1000));
    QVERIFY(f.log.isEmpty());
    const ResultSet marked = f.db.conn().select("select TITLE from books where PMARK=1 order by TITLE");
    QCOMPARE(marked.size(), 2);
    QCOMPARE(marked.value(0, "TITLE").toString(), "Erstes");
    QCOMPARE(marked.value(1, "TITLE").toString(), "Zweites");

    // Once the duplicates are cleared the start goes through.
    f.db.conn().execute("update books set BARCODE='2000001000036' where TITLE = 'Zweites'");
    f.env.dialogs().clear();
    QVERIFY(f.start());
    QVERIFY(f.env.dialogs().messages().isEmpty());
    QCOMPARE(f.db.conn().scalar("select count(*) from books where PMARK=1").toInt(), 0);
}

void TestAppConnection::defaultPort_data()
{
    QTest::addColumn<QVariant>("stored");
    QTest::newRow("0") << QVariant(0);
    QTest::newRow("empty") << QVariant();
}

// Both a stored 0 and a null value make the connection listen on 20010. The probe only checks that
// the port is free and releases it when the block ends.
void TestAppConnection::defaultPort()
{
    QFETCH(QVariant, stored);
    {
        QTcpServer probe;
        if (!probe.listen(QHostAddress::Any, 20010)) QSKIP("port 20010 is busy on this machine");
    }
    Fixture f;
    f.db.conn().execute("update settings set INVAPPPORT = :P where mandant=1", {{"P", stored}});
    QVERIFY(f.start());
    QCOMPARE(f.app->port(), 20010);
    QVERIFY(f.app->connectionText().endsWith(" Port=20010"));
    AppPhone phone;
    QVERIFY(phone.connectTo(20010));
    QCOMPARE(phone.readLine(), kWelcome);
}

void TestAppConnection::noAddressRefuses()
{
    Fixture f;
    // The address source can be replaced. With only loopback addresses, start refuses with a
    // message and does not listen.
    f.app->setAddressSource([] {
        return QList<QHostAddress>{QHostAddress::LocalHost, QHostAddress::LocalHostIPv6};
    });
    QVERIFY(!f.start());
    QCOMPARE(
        f.env.dialogs().messages(),
        QStringList{"Es konte keine Lokale IP-Adresse ermittel werden. Bitte prüfen Sie, ob der PC mit einem "
                    "netzwerk oder WLAN verbunden ist."});
    QVERIFY(!f.app->isListening());
    AppPhone phone;
    QVERIFY(!phone.connectTo(f.port(), "127.0.0.1", 1000));
}

void TestAppConnection::startLogAndConnectionText()
{
    Fixture f;
    f.app->setAddressSource([] {
        return QList<QHostAddress>{QHostAddress::LocalHost, QHostAddress("fe80::2"),
                                   QHostAddress("192.168.17.4"), QHostAddress("10.1.1.1")};
    });
    QVERIFY(f.start());
    QCOMPARE(f.app->address(), "192.168.17.4");
    QCOMPARE(f.app->connectionText(), QStringLiteral("ConnectionURL=192.168.17.4 Port=%1").arg(f.port()));
    QCOMPARE(f.log.first(), "[SERVER] - : WLAN-STARTED!");
    QCOMPARE(f.log.at(f.log.size() - 2),
             QStringLiteral("[APP] - : QR-Code scannen oder IP 192.168.17.4 und Port %1 ").arg(f.port()));
    QCOMPARE(f.log.last(), "[APP] - : in der APP abtippen um die APP zu verbinden");
    QVERIFY(f.env.dialogs().messages().isEmpty());
    // Without a source of its own it announces the machine's first IPv4 address.
    Fixture g;
    QVERIFY(g.start());
    QCOMPARE(g.app->address(), AppConnection::firstIPv4(QNetworkInterface::allAddresses()));
}

void TestAppConnection::qrCodeDecodes_data()
{
    QTest::addColumn<QString>("text");
    QTest::newRow("connection text") << QString();
    QTest::newRow("umlauts") << "Bücherei Grüße";
    QTest::newRow("long") << QString(300, QLatin1Char('7'));
}

// Needs the external zbarimg tool. An empty text row means checking the connection's own QR image
// against its connectionText. The image must be square and at least 200 pixels on each side.
void TestAppConnection::qrCodeDecodes()
{
    QFETCH(QString, text);
    const QString zbarimg = QStandardPaths::findExecutable("zbarimg");
    if (zbarimg.isEmpty()) QSKIP("zbarimg (zbar-tools) is not installed");
    QImage image;
    if (text.isEmpty()) {
        Fixture f;
        QVERIFY(f.start());
        text = f.app->connectionText();
        image = f.app->qrImage();
    } else {
        QString error;
        image = AppQrCode::make(text, AppConnection::kQrMinSize, &error);
        QVERIFY2(error.isEmpty(), qPrintable(error));
    }
    QVERIFY(image.width() >= 200 && image.height() >= 200);
    QCOMPARE(image.width(), image.height());
    QTemporaryDir dir;
    const QString file = dir.filePath("qr.png");
    QVERIFY(image.save(file, "PNG"));
    QProcess zbar;
    zbar.start(zbarimg, {"--raw", "-q", file});
    QVERIFY(zbar.waitForFinished(20000));
    // trimmed removes the line end that zbarimg prints after the decoded text.
    QCOMPARE(QString::fromUtf8(zbar.readAllStandardOutput()).trimmed(), text);
}

// stop closes the listener and every client, and new connections are refused. A later start on the
// same object serves again.
void TestAppConnection::stopClosesThePort()
{
    Fixture f;
    QVERIFY(!f.app->isListening());
    QVERIFY(f.start());
    auto phone = f.phone();
    QVERIFY(phone);
    f.app->stop();
    QVERIFY(!f.app->isListening());
    QCOMPARE(f.app->clientCount(), 0);
    QVERIFY(phone->waitForDisconnected());
    AppPhone late;
    QVERIFY(!late.connectTo(f.port(), "127.0.0.1", 1000));
    // Started again it serves again.
    QVERIFY(f.start());
    auto again = f.phone();
    QVERIFY(again);
    QCOMPARE(again->request("isAlive"), kAlive);
}

// A second start on the same object fails with one AddressInUseError message; the first listener
// keeps answering and still accepts new clients.
void TestAppConnection::secondStartFailsFirstStays()
{
    Fixture f;
    QVERIFY(f.start());
    auto phone = f.phone();
    QVERIFY(phone);
    QVERIFY(!f.start());
    const QStringList messages = f.env.dialogs().messages();
    QCOMPARE(messages.size(), 1);
    QVERIFY2(messages.first().startsWith("**** AddressInUseError: ") && messages.first().endsWith(" ****"),
             qPrintable(messages.first()));
    QVERIFY(f.app->isListening());
    QCOMPARE(phone->request("isAlive"), kAlive);
    auto second = f.phone();
    QVERIFY(second);
}

// Without an adapter the Bluetooth setup logs one line and leaves the name and text empty, while
// TCP works as usual. The setup runs once per object, so a restart does not log the line again.
void TestAppConnection::bluetoothWithoutAdapter()
{
    if (AppBluetooth::hasAdapter()) QSKIP("this machine has a Bluetooth adapter");
    Fixture f;
    QVERIFY(f.start());
    QVERIFY(f.logged("[BT-SERVER] - : Dieser PC hat keine Bluetooth-Hardware."));
    QVERIFY(f.app->bluetoothName().isEmpty());
    QVERIFY(f.app->bluetoothText().isEmpty());
    auto phone = f.phone();
    QVERIFY(phone);
    QCOMPARE(phone->request("isAlive"), kAlive);
    // Set up once: a later start does not try again.
    f.app->stop();
    f.log.clear();
    QVERIFY(f.start());
    QVERIFY(!f.logged("[BT-SERVER] - : Dieser PC hat keine Bluetooth-Hardware."));
}

// A Bluetooth client is served from any connected socket: here one end of a
// TCP connection stands in for the RFCOMM socket.
struct BluetoothPair
{
    QTcpServer listener;
    AppPhone phone;
    // The accepted server side, which is handed to serveBluetooth; null until open succeeds.
    QTcpSocket* serverSide = nullptr;
    bool open()
    {
        if (!listener.listen(QHostAddress::LocalHost, 0)) return false;
        if (!phone.connectTo(listener.serverPort())) return false;
        // The wait's result is not checked; if nothing arrived, nextPendingConnection returns null
        // and open reports false.
        AppPhone::waitFor([this] { return listener.hasPendingConnections(); });
        serverSide = listener.nextPendingConnection();
        // Detached from the listener so the listener's destruction does not delete it;
        // bluetoothOneClientAtATime watches it being deleted after its peer leaves.
        if (serverSide) serverSide->setParent(nullptr);
        return serverSide != nullptr;
    }
};

// Bluetooth sends no welcome, and a message ends at a pause instead of a line end. The reply is
// UTF-16 little endian with no line end. Unlike TCP, umlauts arrive unchanged, and the log prefix
// is "[BT-Server]".
void TestAppConnection::bluetoothSession()
{
    Fixture f;
    f.answer = [](const QString& b) { return AppBook{1, "9", "3", "1", "5", QStringLiteral("Grüße ") + b}; };
    f.app->setVerbose(true);
    BluetoothPair bt;
    QVERIFY(bt.open());
    f.app->serveBluetooth(bt.serverSide);
    QVERIFY(bt.phone.staysSilent(50)); // no welcome
    // No line end: what arrives before a pause is one message.
    const QByteArray request = QStringLiteral("book/2000001000012").toUtf8();
    bt.phone.send(request.left(7));
    bt.phone.send(request.mid(7));
    const QString expected =
        QStringLiteral("{\"type\":\"book\",\"count\":1,\"gesamt\":\"9\",\"erfasst\":\"3\","
                       "\"verliehen\":\"1\",\"rest\":\"5\",\"text\":\"Grüße 2000001000012\"}");
    // One UTF-16 unit per QChar, so the answer is exactly twice its length in bytes.
    const QByteArray utf16 = bt.phone.readBytes(expected.size() * 2);
    QCOMPARE(QString::fromUtf16(reinterpret_cast<const char16_t*>(utf16.constData()), utf16.size() / 2),
             expected);
    QVERIFY(bt.phone.staysSilent(150)); // no line end after it
    QCOMPARE(f.barcodes, QStringList{"2000001000012"});
    QVERIFY(f.logged("[BT-Server] - : book/2000001000012"));
    QVERIFY(f.logged("[BT-Server] - : msgToClient :" + expected));
    // UTF-8 in, split inside a character; a message that asks nothing gets
    // no answer.
    const QByteArray greeting = QStringLiteral("Grüß dich").toUtf8();
    // The first three bytes are "G", "r" and the first byte of the two-byte ü, so the split falls
    // inside a character and must still be decoded as "Grüß dich".
    bt.phone.send(greeting.left(3));
    bt.phone.send(greeting.mid(3));
    QVERIFY(bt.phone.staysSilent(300));
    QVERIFY(f.logged("[BT-Server] - : Grüß dich"));
    bt.phone.send("ISALIVE");
    const QByteArray alive = bt.phone.readBytes(kAlive.size() * 2);
    QCOMPARE(alive, AppProtocol::bluetoothBytes(kAlive));
}

// While one Bluetooth client is served, another socket is closed at once. After the first client's
// socket has been deleted, the next one is served.
void TestAppConnection::bluetoothOneClientAtATime()
{
    Fixture f;
    BluetoothPair first, second, third;
    QVERIFY(first.open() && second.open());
    f.app->serveBluetooth(first.serverSide);
    f.app->serveBluetooth(second.serverSide);
    QVERIFY(second.phone.waitForDisconnected());
    first.phone.send("isAlive");
    QCOMPARE(first.phone.readBytes(kAlive.size() * 2), AppProtocol::bluetoothBytes(kAlive));
    // When the first leaves, the next one is served.
    QPointer<QTcpSocket> firstSocket = first.serverSide;
    first.phone.disconnect();
    QVERIFY(AppPhone::waitFor([&] { return firstSocket.isNull(); }));
    QVERIFY(third.open());
    f.app->serveBluetooth(third.serverSide);
    third.phone.send("isAlive");
    QCOMPARE(third.phone.readBytes(kAlive.size() * 2), AppProtocol::bluetoothBytes(kAlive));
}

// Runs the tests under a QCoreApplication, which is enough for the sockets, event loops and QImage
// work above.
QTEST_GUILESS_MAIN(TestAppConnection)
#include "tst_appconnection.moc"
