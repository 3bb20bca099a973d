/*
 * Tests the mail routes: building and opening the mailto link, the confirmation text, handing a
 * message to a mail program found on PATH, and sending through an SMTP relay, plus a few text
 * helpers. An SMTP test starts an SmtpTestServer on a local port, points the machine-scope
 * settings at it with setRelay, calls the route, and afterwards reads the commands and message the
 * server recorded. FakeMailProgram decides what the route finds on PATH and restores PATH when
 * destroyed. TestEnvironment supplies the scripted dialogs whose messages are compared, and
 * Shell's recording captures opened links and started programs.
 */
#include "data/dmTamlo.h"
#include "data/reservations.h"
#include "platform/Mail.h"
#include "platform/Paths.h"
#include "platform/RegistryStore.h"
#include "platform/Shell.h"
#include "platform/Text.h"
#include "support/TestDataModule.h"
#include "tools/allgemein.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QMutex>
#include <QTcpServer>
#include <QTcpSocket>
#include <QWaitCondition>
#include <QtTest>
#include <thread>

namespace {

// The relay password that setRelay stores; tests check that it reaches the server in the login but
// shows up in no log file and no dialog text.
const QString kPassword = QStringLiteral("Xq7#k2Lp");

// Just enough SMTP on 127.0.0.1, in a thread of its own (the route blocks the
// test's thread while it talks). Accept delivers, Refuse answers 550 to every
// recipient, Silent accepts the connection and never greets.
class SmtpTestServer
{
public:
    enum Mode
    {
        Accept,
        Refuse,
        Silent
    };

    // The constructor blocks until run() has published a listening port, so port() is valid as
    // soon as construction returns; the loop guards against spurious wake-ups.
    explicit SmtpTestServer(Mode mode) : m_mode(mode)
    {
        // run() takes the same mutex to set m_port, and wait() releases it while sleeping, so the
        // wake-up cannot be missed even if the thread is quick.
        m_thread = std::thread([this] { run(); });
        QMutexLocker lock(&m_mutex);
        while (m_port == 0)
            m_ready.wait(&m_mutex);
    }
    // Joining waits for run() to return: after QUIT, after a 10 s silence from the client, after a
    // disconnect, or when no client connects within 10 s.
    ~SmtpTestServer() { m_thread.join(); }

    int port() const { return m_port; }
    // Commands and the message as received; read once the route returned.
    QStringList commands()
    {
        // Copied under the lock because the server thread appends while the route is still
        // talking.
        QMutexLocker lock(&m_mutex);
        return m_commands;
    }
    QByteArray message()
    {
        QMutexLocker lock(&m_mutex);
        return m_data;
    }

private:
    void run()
    {
        QTcpServer server;
        // Port 0 lets the system pick a free port, which serverPort() then reports.
        server.listen(QHostAddress::LocalHost, 0);
        {
            QMutexLocker lock(&m_mutex);
            m_port = server.serverPort();
            m_ready.wakeAll();
        }
        // Only one connection is served; without one in 10 s the thread ends so the destructor
        // does not hang.
        if (!server.waitForNewConnection(10000)) return;
        QTcpSocket* s = server.nextPendingConnection();
        // Silent never sends the 220 greeting, so the client waits until its own time-out and
        // closes the connection.
        if (m_mode == Silent) {
            s->waitForDisconnected(10000);
            return;
        }
        // Each reply is flushed and waited for at once because this thread runs no event loop that
        // would write it later.
        auto send = [s](const QByteArray& line) {
            s->write(line);
            s->flush();
            s->waitForBytesWritten(1000);
        };
        send("220 localhost ESMTP test\r\n");
        QByteArray buf;
        // inData marks the bytes after DATA's 354 as message text rather than commands;
        // authPending marks the next line as the credentials answering a 334 challenge.
        bool inData = false, authPending = false;
        while (s->state() == QAbstractSocket::ConnectedState) {
            if (!s->waitForReadyRead(10000)) break;
            buf += s->readAll();
            // Handles every complete command or message already in the buffer; an incomplete line
            // breaks out to wait for more bytes.
            for (;;) {
                if (inData) {
                    const qsizetype end = buf.indexOf("\r\n.\r\n");
                    if (end < 0) break;
                    {
                        QMutexLocker lock(&m_mutex);
                        // left(end + 2) keeps the message with its final CRLF but without the dot
                        // line, and remove(0, end + 5) drops CRLF, dot, CRLF: for
                        // "X\r\n.\r\nQUIT\r\n" end is 1, the message is "X\r\n" and "QUIT\r\n"
                        // stays in the buffer.
                        m_data = buf.left(end + 2);
                    }
                    buf.remove(0, end + 5);
                    inData = false;
                    send("250 2.0.0 queued\r\n");
                    continue;
                }
                const qsizetype eol = buf.indexOf("\r\n");
                if (eol < 0) break;
                const QByteArray line = buf.left(eol);
                buf.remove(0, eol + 2);
                {
                    QMutexLocker lock(&m_mutex);
                    m_commands << QString::fromUtf8(line);
                }
                // Commands are told apart by their first four characters in any case; "MAIL
                // FROM:<...>" therefore falls through to the plain 250 reply.
                const QByteArray verb = line.left(4).toUpper();
                // Whatever line follows a 334 is taken as the credentials and accepted.
                if (authPending) {
                    authPending = false;
                    send("235 2.7.0 ok\r\n");
                } else if (verb == "EHLO" || verb == "HELO") {
                    // A two-line reply: "250-" continues, "250 " ends it; only AUTH PLAIN is
                    // offered.
                    send("250-localhost\r\n250 AUTH PLAIN\r\n");
                } else if (verb == "AUTH") {
                    // "AUTH PLAIN <credentials>" has two blanks and is accepted at once; a bare
                    // "AUTH PLAIN" gets an empty 334 challenge. Either way the credentials land in
                    // m_commands, where the test decodes them.
                    if (line.trimmed().count(' ') >= 2) {
                        send("235 2.7.0 ok\r\n");
                    } else {
                        authPending = true;
                        send("334 \r\n");
                    }
                } else if (verb == "RCPT") {
                    // This reply is the only difference between Refuse and Accept.
                    send(m_mode == Refuse ? "550 5.1.1 mailbox unavailable\r\n" : "250 ok\r\n");
                } else if (verb == "DATA") {
                    inData = true;
                    send("354 go ahead\r\n");
                } else if (verb == "QUIT") {
                    send("221 bye\r\n");
                    // Waits briefly for the close before the socket and listener go out of scope
                    // with the function.
                    s->disconnectFromHost();
                    if (s->state() != QAbstractSocket::UnconnectedState) s->waitForDisconnected(1000);
                    return;
                } else {
                    // Every other command, MAIL FROM included, is accepted.
                    send("250 ok\r\n");
                }
            }
        }
    }

    Mode m_mode;
    std::thread m_thread;
    QMutex m_mutex;
    QWaitCondition m_ready;
    // Stays 0 until run() listens; the constructor waits on this value.
    int m_port = 0;
    QStringList m_commands;
    QByteArray m_data;
};

// The relay of the test: 127.0.0.1 without TLS, a short time-out.
void setRelay(int port)
{
    // The relay lives in the machine-scope settings; sync() writes them before the route reads
    // them. SmtpTimeout is kept small so a silent relay fails within the time
    // relayFailureFallsBackToTheLink allows.
    RegistryStore machine(RegistryStore::Scope::Machine);
    const QString key = RegistryStore::baseKey();
    machine.writeString(key, "SmtpServer", "127.0.0.1");
    machine.writeInteger(key, "SmtpPort", port);
    machine.writeString(key, "SmtpUser", "tamlo");
    machine.writeString(key, "SmtpPassword", kPassword);
    machine.writeInteger(key, "SmtpTls", 0);
    machine.writeInteger(key, "SmtpTimeout", 2);
    machine.sync();
}

// The text part of a single-part message, decoded.
QString bodyOf(const QByteArray& message)
{
    // The body begins after the first blank line and is decoded as base64, the single-part
    // transfer encoding these messages are expected to use.
    const qsizetype split = message.indexOf("\r\n\r\n");
    return QString::fromUtf8(QByteArray::fromBase64(message.mid(split + 4)));
}

QByteArray header(const QByteArray& message, const QByteArray& name)
{
    // Only lines before the blank line are searched, first match wins and a missing header gives
    // an empty array; splitting at '\n' leaves a trailing '\r' that trimmed() removes.
    for (const QByteArray& line : message.left(message.indexOf("\r\n\r\n")).split('\n'))
        if (line.startsWith(name + ": ")) return line.mid(name.size() + 2).trimmed();
    return {};
}

// Every file the program writes logs into.
QString allLogs()
{
    QString text;
    // Reads every file below the common data folder, recursively, so the password check covers any
    // log the program writes; files that cannot be opened are skipped.
    QDirIterator it(Paths::commonData(), QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        QFile f(it.next());
        if (f.open(QIODevice::ReadOnly)) text += QString::fromUtf8(f.readAll());
    }
    return text;
}

// A mail program on PATH (or none): a script that writes its arguments and
// ends with the given status.
struct FakeMailProgram
{
    QTemporaryDir dir;
    // Captured as the object is built, before the constructor body changes PATH.
    QByteArray oldPath = qgetenv("PATH");
    explicit FakeMailProgram(bool present, int exitCode = 0)
    {
        if (present) {
            QFile f(dir.filePath("xdg-email"));
            f.open(QIODevice::WriteOnly);
            // The script writes each argument followed by '|' into a file "args" beside itself and
            // exits with exitCode; arguments --utf8 and --cc give "--utf8|--cc|".
            f.write("#!/bin/sh\nfor a in \"$@\"; do printf '%s|' \"$a\"; done > \"$(dirname "
                    "\"$0\")/args\"\nexit " +
                    QByteArray::number(exitCode) + "\n");
            f.close();
            // Owner execute permission lets the route start the script by its name on PATH.
            f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        }
        // With a program, PATH is the temporary folder, then /usr/bin and /bin so the script's
        // shell finds dirname and printf; without one, PATH is only the empty temporary folder, so
        // no mail program can be found.
        qputenv("PATH", QFile::encodeName(dir.path()) + ":/usr/bin:/bin");
        if (!present) qputenv("PATH", QFile::encodeName(dir.path()));
    }
    ~FakeMailProgram() { qputenv("PATH", oldPath); }
    QString args()
    {
        QFile f(dir.filePath("args"));
        // Empty when the script never ran.
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    }
};

TMailMessage notice()
{
    TMailMessage m;
    m.Subject = QStringLiteral("Reserviertes Buch jetzt verfügbar");
    // "\n\r" is the line break of these texts; the mail program receives it as "\n" and the relay
    // as "\r\n", as the tests below show.
    m.Body = QStringLiteral("Liebe Anna,\n\rdas Buch liegt bereit.\n\rSchulbücherei");
    m.FromName = QStringLiteral("Schulbücherei Lindenau");
    m.FromAddress = QStringLiteral("buecherei@schule.de");
    m.ToName = QStringLiteral("Anna Meier");
    m.ToAddress = QStringLiteral("anna.meier@schule.de");
    // With ShowDialog the confirmation names the recipient as well as the sender copy.
    m.ShowDialog = true;
    return m;
}

} // namespace

class TestMail : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // --- the mail link ---

    void mailtoLink_data()
    {
        QTest::addColumn<QString>("subject");
        QTest::addColumn<QString>("body");
        QTest::addColumn<QString>("link");
        // Both "\n\r" and "\r\n" become %0D%0A; blanks, '?', '&' and '=' are percent-encoded so no
        // field can end early, and non-ASCII characters are encoded as their UTF-8 bytes, e.g. ü
        // as %C3%BC.
        QTest::newRow("two lines") << "Hallo"
                                   << "Zeile 1\n\rZeile 2"
                                   << "mailto:a@b.de?Subject=Hallo&Body=Zeile%201%0D%0AZeile%202";
        QTest::newRow("CR LF is one break too") << "x"
                                                << "a\r\n\r\nb"
                                                << "mailto:a@b.de?Subject=x&Body=a%0D%0A%0D%0Ab";
        QTest::newRow("& and ? cannot end a field")
            << "Frage? Ja & nein"
            << "a=1&b=2"
            << "mailto:a@b.de?Subject=Frage%3F%20Ja%20%26%20nein&Body=a%3D1%26b%3D2";
        QTest::newRow("umlauts as UTF-8") << "verfügbar"
                                          << "Grüße"
                                          << "mailto:a@b.de?Subject=verf%C3%BCgbar&Body=Gr%C3%BC%C3%9Fe";
    }
    void mailtoLink()
    {
        QFETCH(QString, subject);
        QFETCH(QString, body);
        QFETCH(QString, link);
        TestEnvironment env;
        TMailMessage m;
        m.Subject = subject;
        m.Body = body;
        m.ToAddress = QStringLiteral("a@b.de");
        QCOMPARE(Mail::mailtoLink(m), link);
        // SendMailLink opens the same link through Shell, recorded as "open <link>", and shows
        // nothing when opening works.
        SendMailLink(m);
        QCOMPARE(Shell::recorded(), QStringList{"open " + link});
        QVERIFY(env.dialogs().messages().isEmpty());
    }

    void mailLinkThatCannotOpenIsToldOnce()
    {
        TestEnvironment env;
        // With opening made to fail, exactly one message appears and it contains the link, so the
        // user can still reach it by hand.
        Shell::setRecordedOpenFails(true);
        TMailMessage m;
        m.ToAddress = QStringLiteral("a@b.de");
        SendMailLink(m);
        const QStringList msgs = env.dialogs().messages();
        QCOMPARE(msgs.size(), 1);
        QVERIFY(msgs.first().contains(Mail::mailtoLink(m)));
        // Resets Shell's recorded state so the failing open does not carry over into later tests.
        Shell::clearRecorded();
    }

    void addressCannotAddFields()
    {
        TMailMessage m;
        m.ToAddress = QStringLiteral("x@y.de?cc=fremd@example.org");
        // The '?' and '=' of the address are encoded, so the first plain '?' is the one before
        // Subject and the address cannot bring in a cc field; '@' stays.
        QVERIFY(Mail::mailtoLink(m).startsWith("mailto:x@y.de%3Fcc%3Dfremd@example.org?Subject="));
    }

    // --- confirmation ---

    void confirmation_data()
    {
        QTest::addColumn<bool>("showDialog");
        QTest::addColumn<bool>("copy");
        QTest::addColumn<QString>("text");
        // With ShowDialog a line for the recipient precedes the sender-copy line, joined by
        // "\n\r"; without ShowDialog only the copy line remains; without a copy the text is empty
        // even when ShowDialog is set.
        QTest::newRow("dialog and copy")
            << true << true
            << QStringLiteral("Email wurde an Anna Meier(anna.meier@schule.de) gesendet.\n\rEmail wurde an "
                              "Schulbücherei Lindenau(buecherei@schule.de) gesendet.");
        QTest::newRow("copy only") << false << true
                                   << QStringLiteral(
                                          "Email wurde an Schulbücherei Lindenau(buecherei@schule.de) "
                                          "gesendet.");
        QTest::newRow("no copy, no box") << true << false << QString();
    }
    void confirmation()
    {
        QFETCH(bool, showDialog);
        QFETCH(bool, copy);
        QFETCH(QString, text);
        TMailMessage m = notice();
        m.ShowDialog = showDialog;
        m.CopyToSender = copy;
        QCOMPARE(Mail::confirmationText(m), text);
    }

    // --- the mail program ---

    void mailProgramGetsTheMessage()
    {
        TestEnvironment env;
        FakeMailProgram program(true);
        TMailMessage m = notice();
        m.CopyToSender = true;
        // With a mail program on PATH and Shell recording, exactly one "start" call is made: the
        // program path, --utf8, --cc for the sender copy, subject, body with "\n" breaks, and the
        // recipient last as a mailto: argument. The confirmation is then the only message.
        SendMailMapi(m);
        const QStringList calls = Shell::recorded();
        QCOMPARE(calls.size(), 1);
        QCOMPARE(calls.first(),
                 "start " + program.dir.filePath("xdg-email") +
                     " --utf8 --cc buecherei@schule.de --subject Reserviertes Buch jetzt verfügbar "
                     "--body Liebe Anna,\ndas Buch liegt bereit.\nSchulbücherei "
                     "mailto:anna.meier@schule.de");
        QCOMPARE(env.dialogs().messages(), QStringList{Mail::confirmationText(m)});
    }

    // The real process: its exit status decides (the shell is not recording).
    void mailProgramStatus_data()
    {
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QStringList>("messages");
        QTest::newRow("handed over") << 0
                                     << QStringList{
                                            QStringLiteral("Email wurde an Anna Meier(anna.meier@schule.de) "
                                                           "gesendet.\n\rEmail wurde an Schulbücherei "
                                                           "Lindenau(buecherei@schule.de) gesendet.")};
        QTest::newRow("file missing")
            << 2 << QStringList{QStringLiteral("Datei zum Anhängen nicht gefunden")};
        QTest::newRow("failed") << 4 << QStringList{QStringLiteral("Unbekannter Fehler.")};
    }
    void mailProgramStatus()
    {
        QFETCH(int, exitCode);
        QFETCH(QStringList, messages);
        TestEnvironment env;
        FakeMailProgram program(true, exitCode);
        // Recording is off so the script really runs and its exit code decides the message: 0 the
        // confirmation, 2 the missing-file message, 4 the unknown error. Recording is switched
        // back on before the comparisons, so a failing row does not leave it off for the next
        // test.
        Shell::setRecording(false);
        TMailMessage m = notice();
        m.CopyToSender = true;
        SendMailMapi(m);
        Shell::setRecording(true);
        QCOMPARE(env.dialogs().messages(), messages);
        // The args file proves the script ran and received its arguments in this order.
        QVERIFY(program.args().startsWith("--utf8|--cc|buecherei@schule.de|--subject|"));
    }

    void missingAttachmentStopsTheRoute()
    {
        TestEnvironment env;
        FakeMailProgram program(true);
        TMailMessage m = notice();
        // A path inside the temporary folder that is never created; the route must stop with its
        // message before starting any program.
        m.AttachPath1 = QDir(env.tempDir()).filePath("Buchabfrage.log");
        SendMailMapi(m);
        QCOMPARE(env.dialogs().messages(), QStringList{"Datei zum Anhängen nicht gefunden"});
        QVERIFY(Shell::recorded().isEmpty());
    }

    // --- SMTP ---

    // No mail program: the notice, then the relay; the copy the notice
    // announces is sent, the password stays out of every log.
    void noMailProgramSendsThroughTheRelay()
    {
        TestEnvironment env;
        // No mail program on PATH: the route shows its notice first and then sends through the
        // relay.
        FakeMailProgram program(false);
        SmtpTestServer server(SmtpTestServer::Accept);
        setRelay(server.port());
        TMailMessage m = notice();
        // The "%s" checks that the body text is sent as is and never used as a format.
        m.Body = QStringLiteral("Zeile 1\n\rZeile 2 mit %s");
        SendMailMapi(m);

        // The confirmation expected is the one with a sender copy, since the relay route sends the
        // copy although m leaves CopyToSender unset.
        TMailMessage background = m;
        background.CopyToSender = true;
        QCOMPARE(env.dialogs().messages(),
                 (QStringList{Mail::noMailProgramNotice(m), Mail::confirmationText(background)}));
        const QStringList cmds = server.commands();
        QVERIFY(cmds.contains("MAIL FROM:<buecherei@schule.de>"));
        QVERIFY(cmds.contains("RCPT TO:<anna.meier@schule.de>"));
        QVERIFY(cmds.contains("RCPT TO:<buecherei@schule.de>"));
        // The account logged in with the configured password.
        QVERIFY(std::any_of(cmds.begin(), cmds.end(), [](const QString& c) {
            // The last word of some recorded line, base64-decoded, holds the password: the AUTH
            // PLAIN credentials sent inline or as the line after 334.
            return QByteArray::fromBase64(c.section(' ', -1).toLatin1()).contains(kPassword.toUtf8());
        }));
        const QByteArray msg = server.message();
        // The "\n\r" break of the body arrives as "\r\n".
        QCOMPARE(bodyOf(msg), QStringLiteral("Zeile 1\r\nZeile 2 mit %s"));
        QCOMPARE(header(msg, "To"), QByteArray("\"Anna Meier\" <anna.meier@schule.de>"));
        QVERIFY(header(msg, "Cc").endsWith("<buecherei@schule.de>"));
        QCOMPARE(header(msg, "X-Priority"), QByteArray("1"));
        // The subject contains ü, so it must arrive as a UTF-8 base64 encoded word.
        QVERIFY(header(msg, "Subject").startsWith("=?UTF-8?B?"));
        QVERIFY(Shell::recorded().isEmpty());
        const QString logs = allLogs();
        QVERIFY(logs.contains("SendMailSmtp 127.0.0.1"));
        QVERIFY(!logs.contains(kPassword));
        QVERIFY(!env.dialogs().messages().join(' ').contains(kPassword));
    }

    // A relay that refuses or does not answer: its message, then the link.
    void relayFailureFallsBackToTheLink_data()
    {
        QTest::addColumn<int>("mode");
        QTest::newRow("refuses") << int(SmtpTestServer::Refuse);
        QTest::newRow("does not answer") << int(SmtpTestServer::Silent);
    }
    void relayFailureFallsBackToTheLink()
    {
        QFETCH(int, mode);
        TestEnvironment env;
        // Braces keep this a variable: with parentheses, Mode(mode) would be read as a parameter
        // and the line would declare a function.
        SmtpTestServer server{SmtpTestServer::Mode(mode)};
        setRelay(server.port());
        QElapsedTimer timer;
        timer.start();
        SendMailSmtp(notice());
        // The silent relay must make the route give up within its time-out, well below 10 s here.
        QVERIFY(timer.elapsed() < 10000);
        const QStringList msgs = env.dialogs().messages();
        QCOMPARE(msgs.size(), 1);
        // Exactly one error message, then the link opens as fallback; for Refuse the message
        // carries the server's 550 reply.
        QCOMPARE(env.dialogs().log().first().icon, Dialogs::Icon::Error);
        QVERIFY(!msgs.first().contains(kPassword));
        if (mode == SmtpTestServer::Refuse) QVERIFY2(msgs.first().contains("550"), qPrintable(msgs.first()));
        QCOMPARE(Shell::recorded(), QStringList{"open " + Mail::mailtoLink(notice())});
        QVERIFY(!allLogs().contains(kPassword));
    }

    // The whole way: a returned reserved medium, handling 2, no mail program,
    // the relay delivers the library's text with its four values filled.
    void reservationNoticeThroughTheRelay()
    {
        // The salutation holds its own "%s" so the test can show that filled-in values are not
        // scanned for placeholders again.
        TestDataModule t([](Connection& c) {
            c.execute("insert into readers (ID, LASTNAME, FIRSTNAME, EMAIL, SALUTATION, ACTIVE) values "
                      "(1, 'Meier', 'Anna', 'anna.meier@schule.de', 'Liebe %s Anna', 1)");
            c.execute("insert into books (ID, TITLE, BARCODE) values (10, 'Momo', '2000001000108')");
            // The mail text has four placeholders, filled here with salutation, title, the date
            // the medium is held until, and library name; RES_TIME 5 sets how many days it is
            // held.
            c.execute(
                "update settings set RES_TIME = 5, RES_MAILHANDLING = 2, LIBRARYNAME = 'Schulbücherei', "
                "EMAIL = 'buecherei@schule.de', RES_MAILTEXT = :T",
                {{"T", QStringLiteral("%s,\r\n%s liegt bis %s bereit.\r\n%s")}});
        });
        FakeMailProgram program(false);
        SmtpTestServer server(SmtpTestServer::Accept);
        setRelay(server.port());
        const QDate today = QDate::currentDate();
        // Returning medium 10 must succeed; with no mail program on PATH the resulting notice goes
        // through the relay.
        QVERIFY(t.dm->HandleReservation(LoanDirection::Back, 10, 0, 1, today.addDays(-1), today.addDays(1)));
        // The date held until is today plus RES_TIME days, in the format dd.MM.yyyy that the mail
        // text shows.
        const QString held = today.addDays(5).toString("dd.MM.yyyy");
        // The salutation's own "%s" comes through unchanged, and the \r\n breaks of the stored
        // text are kept.
        QCOMPARE(bodyOf(server.message()), QStringLiteral("Liebe %s Anna,\r\nMomo liegt bis ") + held +
                                               QStringLiteral(" bereit.\r\nSchulbücherei"));
        QVERIFY(server.message().contains(
            "Subject: =?UTF-8?B?" + QStringLiteral("Reserviertes Buch jetzt verfügbar").toUtf8().toBase64()));
        QCOMPARE(t.messages().size(), 3); // put aside, no mail program, confirmation
        // The database records the same date as the mail announces.
        QCOMPARE(t.scalar("select RESERVED_UNTIL from books where id = 10").toDate(), today.addDays(5));
        QVERIFY(!allLogs().contains(kPassword));
    }

    // --- helpers of the general unit ---

    void fillPlaceholders_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("values");
        QTest::addColumn<QString>("filled");
        // Each %s takes the next value in order; a %s inside a value stays as it is; extra values
        // are ignored; missing values leave nothing, so "%s %s %s" with one value gives "a" and
        // two blanks; %% becomes %, while a lone % and %d stay.
        QTest::newRow("in order") << "%s-%s" << QStringList{"a", "b"} << "a-b";
        QTest::newRow("a placeholder in a value") << "%s/%s" << QStringList{"%s", "b"} << "%s/b";
        QTest::newRow("too few") << "%s" << QStringList{"a", "b"} << "a";
        QTest::newRow("too many") << "%s %s %s" << QStringList{"a"} << "a  ";
        QTest::newRow("percent signs") << "50% %% %d %s" << QStringList{"a"} << "50% % %d a";
    }
    void fillPlaceholders()
    {
        QFETCH(QString, text);
        QFETCH(QStringList, values);
        QFETCH(QString, filled);
        QCOMPARE(Text::fillPlaceholders(text, values), filled);
    }

    void isbn13To10_data()
    {
        QTest::addColumn<QString>("isbn");
        QTest::addColumn<QString>("isbn10");
        // The 978 prefix is dropped and the check digit recomputed with weights 10 down to 2: for
        // 030640615 the sum is 130, 130 mod 11 is 9 and 11 − 9 gives 2; a result of 10 is written
        // X, and ten-digit input comes back unchanged.
        QTest::newRow("digit") << "9780306406157"
                               << "0306406152";
        QTest::newRow("X") << "9783161484100"
                           << "316148410X";
        QTest::newRow("short") << "3161484100"
                               << "3161484100";
    }
    void isbn13To10()
    {
        QFETCH(QString, isbn);
        QFETCH(QString, isbn10);
        QCOMPARE(Allgemein::isbn13To10(isbn), isbn10);
    }

    void delimitedField()
    {
        // Fields count from 1; surrounding blanks and quotes are removed, quotes and apostrophes
        // inside become ´, the separator may have several characters, and a field past the end
        // gives an empty string.
        QCOMPARE(Allgemein::delimitedField("1;\"O'Brien\" ; x", ";", 2), QStringLiteral("O´Brien"));
        QCOMPARE(Allgemein::delimitedField("a|#|b \"c\"", "|#|", 2), QStringLiteral("b ´c´"));
        QCOMPARE(Allgemein::delimitedField("a;b", ";", 3), QString());
    }
};

QTEST_MAIN(TestMail)
#include "tst_mail.moc"
