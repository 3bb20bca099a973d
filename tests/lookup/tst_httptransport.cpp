// The transport of the lookup against local servers: the text GET and its
// log, every way a request fails (each with the warning and false, a 404
// without), redirects and limits, TLS with peer verification, basic
// authentication only for the community server, the proxy, the cover
// download, cancelling, and the settings window's connection test.
#include "data/settings.h"
#include "lookup/httptransport.h"
#include "lookupfixture.h"
#include "platform/ErrorLog.h"
#include "platform/Paths.h"
#include "platform/Shell.h"

#include <QElapsedTimer>
#include <QSignalSpy>
#include <QtTest>

using LookupFixture::picture;
using LookupFixture::Services;

namespace {

const QString kFailurePrefix = QStringLiteral("Es konnte keine Verbindung zum Internet hergestellt werden.");

// Returns an empty array when the file can't be opened, so a missing log makes every contains()
// check fail while every !contains() check passes.
QByteArray fileText(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

// Each test builds a fresh Services fixture, so routes, config changes and recorded dialogs don't
// carry over from one test to the next.
class TestHttpTransport : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void textGetLogsAndDecodes()
    {
        Services s;
        // the community server lives elsewhere: its login must not reach this service
        s.ctx.config.hostCommunity = QStringLiteral("community.invalid");
        // The body is UTF-8 bytes, and the comparison below checks that HttpGetText hands back the
        // same text as a QString, not the raw bytes.
        s.tls.route("/books/v1/volumes", LocalHttpServer::ok("{\"title\":\"B\xC3\xBC"
                                                             "cher\"}",
                                                             "application/json"));
        // The line added here is absent from the expected lines below, so HttpGetText must start
        // the log anew for each request rather than append to it.
        LookupLog log;
        log.add(QStringLiteral("from an earlier request"));
        QString text;
        const QString url =
            s.tls.base() + QStringLiteral("/books/v1/volumes?q=1&key=") + s.ctx.config.googleApiKey;
        QVERIFY(HttpTransport::HttpGetText(s.ctx, log, url, text, false));
        QCOMPARE(text, QStringLiteral("{\"title\":\"Bücher\"}"));
        // The logged URL masks the key after "key=" as ***, and a successful call ends its log
        // with "Connected".
        QCOMPARE(log.lines(), (QStringList{"URL:" + s.tls.base() + "/books/v1/volumes?q=1&key=***", "",
                                           "Response-Code: 200", "Connection-Port: ", "Connected"}));
        QVERIFY(s.dialogs().messages().isEmpty());
        const LocalHttpServer::Request& req = s.tls.requests().constLast();
        // Every request sends this fixed user agent and accept list, whatever the target service.
        QCOMPARE(req.headers.value("user-agent"), QByteArray("Mozilla/4.0"));
        QCOMPARE(req.headers.value("accept"),
                 QByteArray("image/gif, image/x-xbitmap, image/jpeg, image/pjpeg, */*"));
        QVERIFY(!req.headers.contains("authorization"));
        // The key reaches the service but no log.
        QVERIFY(req.query.contains(s.ctx.config.googleApiKey.toUtf8()));
        QVERIFY(!fileText(ErrorLog::applicationCallsLog()).contains(s.ctx.config.googleApiKey.toUtf8()));
        QVERIFY(fileText(ErrorLog::applicationCallsLog()).contains("key=***"));
    }

    // A 404 returns false like any failure, but it shows no dialog and never logs "Connected";
    // only its response code goes into the log.
    void notFoundIsSilent()
    {
        Services s;
        LookupLog log;
        QString text;
        QVERIFY(
            !HttpTransport::HttpGetText(s.ctx, log, s.tls.base() + QStringLiteral("/nothing"), text, false));
        QVERIFY(s.dialogs().messages().isEmpty());
        QVERIFY(log.lines().contains(QStringLiteral("Response-Code: 404")));
        QVERIFY(!log.lines().contains(QStringLiteral("Connected")));
    }

    // Each row names a route on the TLS server, whether its CA stays trusted, and a piece of text
    // the single warning must contain; an empty reason only checks the prefix.
    void failures_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("trustServer");
        QTest::addColumn<QString>("reason");
        QTest::newRow("server error") << "/error" << true << "Internal Server Error";
        QTest::newRow("time-out") << "/slow" << true << "Zeitüberschreitung";
        QTest::newRow("body over the limit") << "/large" << true << "größer als 1000000 Bytes";
        QTest::newRow("declared length over the limit") << "/declared" << true << "größer als 1000000 Bytes";
        QTest::newRow("redirect loop") << "/loop" << true << "Zu viele Weiterleitungen";
        QTest::newRow("https to http") << "/downgrade" << true << "https auf http abgelehnt";
        QTest::newRow("certificate not trusted") << "/books/v1/volumes" << false << "";
        QTest::newRow("refused connection") << "<closed>" << true << "";
    }
    void failures()
    {
        QFETCH(QString, path);
        QFETCH(bool, trustServer);
        QFETCH(QString, reason);
        Services s;
        // With a 300 ms limit against the 2000 ms delay of /slow, the time-out must fire long
        // before the reply, which the 1900 ms bound below checks.
        s.ctx.config.textTimeoutMs = 300;
        LocalHttpServer::Response error;
        error.status = 500;
        error.body = "<html>kaputt</html>";
        s.tls.route("/error", error);
        LocalHttpServer::Response slow = LocalHttpServer::ok("late", "text/plain");
        slow.delayMs = 2000;
        s.tls.route("/slow", slow);
        // One byte over the 1000000 limit named in the expected reason.
        s.tls.route("/large", LocalHttpServer::ok(QByteArray(1000001, 'x'), "text/plain"));
        // The body is only five bytes, but the added header declares 5000000, so the limit must
        // trip on the declared length alone.
        LocalHttpServer::Response declared = LocalHttpServer::ok("short", "text/plain");
        declared.sendLength = false;
        declared.headers.append(qMakePair(QByteArray("Content-Length"), QByteArray("5000000")));
        s.tls.route("/declared", declared);
        // /loop redirects to itself, so only the redirect limit can end it.
        s.tls.route("/loop", LocalHttpServer::redirect("/loop"));
        // The TLS server sends the client to the plain server, which would answer, so the failure
        // can only come from refusing to leave https for http.
        s.tls.route("/downgrade", LocalHttpServer::redirect(s.plain.base().toUtf8() + "/books/v1/volumes"));
        s.tls.route("/books/v1/volumes", LocalHttpServer::ok("{}", "application/json"));
        s.plain.route("/books/v1/volumes", LocalHttpServer::ok("{}", "application/json"));
        // Without the CA file the test server's certificate can't be verified, so the same route
        // that succeeds elsewhere must fail here.
        if (!trustServer) s.ctx.config.caFile.clear();
        QString url = s.tls.base() + path;
        if (path == QLatin1String("<closed>")) {
            // gone is destroyed when this block ends, so the URL points at a server that no longer
            // exists.
            LocalHttpServer gone;
            url = gone.base() + QStringLiteral("/x");
        }
        LookupLog log;
        // A failed call must leave the output string as it was.
        QString text = QStringLiteral("unchanged");
        QElapsedTimer t;
        t.start();
        QVERIFY(!HttpTransport::HttpGetText(s.ctx, log, url, text, false));
        QVERIFY2(t.elapsed() < 1900, "the time-out must end the wait");
        QCOMPARE(text, QStringLiteral("unchanged"));
        const QStringList shown = s.dialogs().messages();
        // Exactly one warning per failed call: it starts with the common prefix and carries the
        // reason, and the log records the call's error message.
        QCOMPARE(shown.size(), 1);
        QVERIFY(shown.first().startsWith(kFailurePrefix));
        QVERIFY2(shown.first().contains(reason), qPrintable(shown.first()));
        QVERIFY(log.text().contains(QStringLiteral("Fehlermeldung des Aufrufs: ")));
        QVERIFY(!log.lines().contains(QStringLiteral("Connected")));
    }

    void redirectsFollowedUpToFive_data()
    {
        // hops counts redirects before the final answer; for five, /r0 leads through /r1 to /r4
        // and on to /r5, which answers, while six redirects exceed the limit and give false, an
        // empty text and one warning.
        QTest::addColumn<int>("hops");
        QTest::addColumn<bool>("ok");
        QTest::newRow("one") << 1 << true;
        QTest::newRow("five") << 5 << true;
        QTest::newRow("six") << 6 << false;
    }
    void redirectsFollowedUpToFive()
    {
        QFETCH(int, hops);
        QFETCH(bool, ok);
        Services s;
        // Route /rN redirects to /r(N+1) for N from 0 to hops−1.
        for (int i = 0; i < hops; ++i)
            s.tls.route("/r" + QByteArray::number(i),
                        LocalHttpServer::redirect("/r" + QByteArray::number(i + 1)));
        // Only the last hop answers with a body.
        s.tls.route("/r" + QByteArray::number(hops), LocalHttpServer::ok("arrived", "text/plain"));
        LookupLog log;
        QString text;
        QCOMPARE(HttpTransport::HttpGetText(s.ctx, log, s.tls.base() + QStringLiteral("/r0"), text, false),
                 ok);
        QCOMPARE(text, ok ? QStringLiteral("arrived") : QString());
        QCOMPARE(s.dialogs().messages().size(), ok ? 0 : 1);
    }

    void loginNeverFollowsARedirectToAnotherHost()
    {
        Services s;
        // A second TLS server, set below as hostCommunity, so requests to it carry the login.
        LocalHttpServer community(true);
        community.route("/public/book/9",
                        LocalHttpServer::redirect(s.tls.base().toUtf8() + "/elsewhere", 302));
        s.tls.route("/elsewhere", LocalHttpServer::ok("{}", "application/json"));
        LookupConfig& c = s.ctx.config;
        c.hostCommunity = community.hostPort();
        // One PEM file holding both servers' CA certificates, so both pass peer verification; the
        // process id keeps the file name apart between parallel runs.
        QFile both(QDir::temp().filePath(
            QStringLiteral("tamlo-test-both-r-%1.pem").arg(QCoreApplication::applicationPid())));
        QVERIFY(both.open(QIODevice::WriteOnly));
        both.write(fileText(s.tls.caFile()) + fileText(community.caFile()));
        both.close();
        c.caFile = both.fileName();
        LookupLog log;
        QString text;
        QVERIFY(!HttpTransport::HttpGetText(s.ctx, log, community.base() + QStringLiteral("/public/book/9"),
                                            text, false));
        // The first request, to the community host, carries basic authentication; no request
        // reaching the other host may carry it.
        QVERIFY(community.requests().constFirst().headers.value("authorization").startsWith("Basic "));
        for (const LocalHttpServer::Request& r : s.tls.requests())
            QVERIFY(!r.headers.contains("authorization"));
        // Removed only when every check above has passed; a failing QVERIFY returns early and
        // leaves the file in the temp folder.
        both.remove();
    }

    void loginOnlyForTheCommunityServer()
    {
        Services s;
        LocalHttpServer community(true);
        // Both servers demand the same login, so only the client's choice of host decides which
        // request gets through.
        community.requireLogin(QStringLiteral("TamloBookAPI"), s.ctx.config.communityPassword);
        community.route("/public/book/123", LocalHttpServer::ok("{\"book\":{}}", "application/json"));
        s.tls.requireLogin(QStringLiteral("TamloBookAPI"), s.ctx.config.communityPassword);
        s.tls.route("/book/123", LocalHttpServer::ok("{}", "application/json"));
        s.ctx.config.hostCommunity = community.hostPort();
        LookupConfig& c = s.ctx.config;
        c.caFile.clear(); // both certificates
        QFile both(QDir::temp().filePath(
            QStringLiteral("tamlo-test-both-%1.pem").arg(QCoreApplication::applicationPid())));
        QVERIFY(both.open(QIODevice::WriteOnly));
        both.write(fileText(s.tls.caFile()) + fileText(community.caFile()));
        both.close();
        c.caFile = both.fileName();
        LookupLog log;
        QString text;
        // Succeeds only if the login was sent to the community host; on failure the message shows
        // the dialogs and the log.
        const bool got = HttpTransport::HttpGetText(
            s.ctx, log, community.base() + QStringLiteral("/public/book/123"), text, false);
        QVERIFY2(got, qPrintable(s.dialogs().messages().join("|") + log.text()));
        QCOMPARE(text, QStringLiteral("{\"book\":{}}"));
        // The password itself must never appear in the log.
        QVERIFY(!log.text().contains(c.communityPassword));
        // Another host never gets the login: its 401 is a failure.
        QVERIFY(
            !HttpTransport::HttpGetText(s.ctx, log, s.tls.base() + QStringLiteral("/book/123"), text, false));
        // The one warning comes from the refused second call; the first call showed none.
        QCOMPARE(s.dialogs().messages().size(), 1);
        for (const LocalHttpServer::Request& r : s.tls.requests())
            QVERIFY(!r.headers.contains("authorization"));
        both.remove();
    }

    void proxyOfTheSettingsIsUsed()
    {
        Services s;
        // The plain server stands in as the proxy: the requested host ends in .invalid and can't
        // resolve, so the answer can only arrive through the proxy.
        s.plain.route("/api/books", LocalHttpServer::ok("{\"via\":\"proxy\"}", "application/json"));
        s.ctx.proxy = LookupProxy::ProxySetting{QStringLiteral("127.0.0.1"),
                                                QString::number(s.plain.serverPort()), QString(), QString()};
        LookupLog log;
        QString text;
        QVERIFY(HttpTransport::HttpGetText(
            s.ctx, log, QStringLiteral("http://books.example.invalid/api/books?bibkeys=1"), text, false));
        QCOMPARE(text, QStringLiteral("{\"via\":\"proxy\"}"));
        // A proxied request carries the full absolute URL as its target, not just the path.
        QCOMPARE(s.plain.requests().constLast().target,
                 QByteArray("http://books.example.invalid/api/books?bibkeys=1"));
    }

    void proxyColumnsFromTheDatabase()
    {
        // Proxy name, port and user come from the settings row; the password is read from the
        // machine setting stored below.
        TestEnvironment env;
        TestDatabase db;
        db.conn().execute(
            QStringLiteral("update settings set proxyname = :N, proxyport = :P, proxyuser = :U"),
            {{"N", "proxy.lan"}, {"P", "3128"}, {"U", "anna"}});
        // The password is a machine setting, never a column of the row.
        QVERIFY(TSettings::storeProxyPassword(QStringLiteral("geheim")));
        const LookupProxy::ProxyColumns c = LookupProxy::readProxyColumns(db.conn());
        QCOMPARE((QStringList{c.name, c.port, c.user, c.password}),
                 (QStringList{"proxy.lan", "3128", "anna", "geheim"}));
        // The current https_proxy is saved and restored at the end so the system proxy set here
        // doesn't leak into later tests.
        const QByteArray saved = qgetenv("https_proxy");
        qputenv("https_proxy", "sys.lan:8080");
        // A stored password: the stored four replace the system's proxy.
        QCOMPARE(LookupProxy::ApplyProxySettings(&db.conn()),
                 (LookupProxy::ProxySetting{"proxy.lan", "3128", "anna", "geheim"}));
        // With the stored password emptied, the system proxy from https_proxy wins, split at the
        // colon into host and port, with no user or password.
        QVERIFY(TSettings::storeProxyPassword(QString()));
        QCOMPARE(LookupProxy::ApplyProxySettings(&db.conn()),
                 (LookupProxy::ProxySetting{"sys.lan", "8080", "", ""}));
        // Restores the saved value, or unsets the variable if it had none before; this step is
        // skipped if a comparison above fails.
        saved.isEmpty() ? qunsetenv("https_proxy") : qputenv("https_proxy", saved);
    }

    // Each row gives a body and status for /cover, whether an image must load, the one dialog text
    // expected (empty for none), and a piece of text the log must contain.
    void covers_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<int>("status");
        QTest::addColumn<bool>("loads");
        QTest::addColumn<QString>("message"); // dialog text, empty = none
        QTest::addColumn<QString>("logged");
        QTest::newRow("jpeg") << picture("JPEG") << 200 << true << ""
                              << "Type: Image/JPEG";
        QTest::newRow("png") << picture("PNG") << 200 << true << ""
                             << "Type: Image/PNG";
        QTest::newRow("gif") << QByteArray("GIF89a\x01\x00\x01\x00", 10) << 200 << false
                             << "unbekannter Grafiktyp"
                             << "Type: Image/GIF";
        QTest::newRow("html page") << QByteArray("<html>no picture</html>") << 200 << false
                                   << "unbekannter Grafiktyp"
                                   << "Type: Unknown Type";
        QTest::newRow("broken jpeg") << QByteArray("\xFF\xD8\xFF\xE0garbage-garbage", 19) << 200 << false
                                     << ""
                                     << "Bild nicht lesbar";
        QTest::newRow("not found") << QByteArray() << 404 << false << ""
                                   << "Meldung bei Bildsuche:";
        QTest::newRow("server error")
            << QByteArray("<err><code>1</code></err>") << 500 << false << "Internal Server Error"
            << "Meldung bei Bildsuche:";
    }
    void covers()
    {
        QFETCH(QByteArray, body);
        QFETCH(int, status);
        QFETCH(bool, loads);
        QFETCH(QString, message);
        QFETCH(QString, logged);
        Services s;
        // Every row is served as image/jpeg, yet the expected log names PNG, GIF or unknown, so
        // the type must be judged from the body bytes rather than the header.
        LocalHttpServer::Response r = LocalHttpServer::ok(body, "image/jpeg");
        r.status = status;
        s.tls.route("/cover", r);
        LookupLog log;
        const QImage image =
            HttpTransport::DownloadCoverImage(s.ctx, s.tls.base() + QStringLiteral("/cover"), log);
        QCOMPARE(!image.isNull(), loads);
        // The pictures from the fixture must load at 4 by 3 pixels.
        if (loads) QCOMPARE(image.size(), QSize(4, 3));
        QCOMPARE(s.dialogs().messages(), message.isEmpty() ? QStringList() : QStringList{message});
        QVERIFY2(log.text().contains(logged), qPrintable(log.text()));
        // Only a 500 leaves the error file, and it holds the server's body.
        const QString errorFile = Paths::commonData() + QStringLiteral("/Interneterror.txt");
        QCOMPARE(QFile::exists(errorFile), status == 500);
        if (status == 500) QVERIFY(fileText(errorFile).contains("<code>1</code>"));
    }

    // An empty URL returns a null image at once: no request, no log line and no dialog.
    void emptyCoverUrlAsksNothing()
    {
        Services s;
        LookupLog log;
        QVERIFY(HttpTransport::DownloadCoverImage(s.ctx, QString(), log).isNull());
        QVERIFY(s.tls.requests().isEmpty());
        QVERIFY(log.lines().isEmpty());
    }

    void cancelEndsTheWait()
    {
        Services s;
        // The 3000 ms delay can't end within the 2000 ms bound below, so only the cancel can end
        // the wait.
        LocalHttpServer::Response slow = LocalHttpServer::ok("late", "text/plain");
        slow.delayMs = 3000;
        s.tls.route("/slow", slow);
        // The cancel object is shared through the context and fires after 100 ms from the event
        // loop, which must keep running while HttpGetText waits.
        HttpCancel cancel;
        s.ctx.cancel = &cancel;
        QTimer::singleShot(100, &cancel, &HttpCancel::cancel);
        QElapsedTimer t;
        t.start();
        LookupLog log;
        QString text;
        QVERIFY(!HttpTransport::HttpGetText(s.ctx, log, s.tls.base() + QStringLiteral("/slow"), text, false));
        QVERIFY(t.elapsed() < 2000);
        // A cancel is not a failure: no warning, only "Abgebrochen" in the log.
        QVERIFY(s.dialogs().messages().isEmpty());
        QVERIFY(log.lines().contains(QStringLiteral("Abgebrochen")));
        // Later steps of the same lookup do not start.
        QVERIFY(!HttpTransport::HttpGetText(s.ctx, log, s.tls.base() + QStringLiteral("/slow"), text, false));
        // The second call sees the cancel still set and returns false without sending, so the
        // server has seen just one request.
        QCOMPARE(s.tls.requests().size(), 1);
    }

    void asyncGetDoesNotBlock()
    {
        Services s;
        // The 200 ms delay is longer than the 150 ms bound, so start() has to return before the
        // reply arrives.
        LocalHttpServer::Response later = LocalHttpServer::ok("done", "text/plain");
        later.delayMs = 200;
        s.plain.route("/x", later);
        HttpOptions o;
        o.url = QUrl(s.plain.base() + QStringLiteral("/x"));
        HttpGet get(o);
        QSignalSpy spy(&get, &HttpGet::finished);
        QElapsedTimer t;
        t.start();
        get.start();
        QVERIFY(t.elapsed() < 150);
        QVERIFY(get.isRunning());
        // finished is emitted later from the event loop that the spy runs, and the result then
        // holds the status and body.
        QVERIFY(spy.wait(3000));
        QVERIFY(get.result().ok());
        QCOMPARE(get.result().body, QByteArray("done"));
        QCOMPARE(get.result().status, 200);
    }

    // Each row gives the service's status, a system proxy string, the start of the expected
    // message, and whether the proxy fields should be filled from that string.
    void connectionTest_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("systemProxy");
        QTest::addColumn<QString>("start");
        QTest::addColumn<bool>("setFields");
        QTest::newRow("works, no system proxy")
            << 200 << ""
            << "Mit den angegebenen Daten konnte der Aufruf erfolgreich durchgeführt werden." << false;
        QTest::newRow("works, system proxy")
            << 200 << "https=sys.lan:3128"
            << "Mit den angegebenen Daten konnte der Aufruf erfolgreich durchgeführt "
               "werden.\n\rEs ist ein Proxyserver konfiguriert."
            << true;
        QTest::newRow("refused by the service")
            << 403 << ""
            << "Mit den angegebenen Daten ist kein Internetzugriff möglich.\n\r"
               "Antwort-Code bei Internetaufruf: 403\n\r"
            << false;
    }
    void connectionTest()
    {
        QFETCH(int, status);
        QFETCH(QString, systemProxy);
        QFETCH(QString, start);
        QFETCH(bool, setFields);
        Services s;
        LocalHttpServer::Response r = LocalHttpServer::ok("<html>Antwort</html>", "text/html");
        r.status = status;
        s.tls.route("/books/v1/volumes", r);
        // An empty setting is passed with the system proxy string; "https=sys.lan:3128" yields
        // host sys.lan and port 3128 for the fields.
        const LookupProxy::ConnectionTest t = LookupProxy::testInternetAccess(s.ctx, {}, systemProxy);
        QCOMPARE(t.status, status);
        QVERIFY2(t.message.startsWith(start), qPrintable(t.message));
        QCOMPARE(t.setFields, setFields);
        if (setFields) QCOMPARE(t.host + ":" + QString::number(t.port), QStringLiteral("sys.lan:3128"));
        // The test always sends this fixed query to the books route.
        QCOMPARE(s.tls.requests().constLast().query, QByteArray("q=xxxxxyyyyyzzzzz1234"));
        // Clears earlier shell actions so the check below sees only what showConnectionTest opens.
        Shell::clearRecorded();
        LookupProxy::showConnectionTest(t);
        QCOMPARE(s.dialogs().messages(), QStringList{t.message});
        // Only a failed test saves the response to a file; showing it then opens that file, whose
        // content is the body with a newline added.
        QCOMPARE(t.responseFile.isEmpty(), status == 200);
        if (status != 200) {
            QCOMPARE(Shell::recorded(), QStringList{"open " + t.responseFile});
            QCOMPARE(fileText(t.responseFile), QByteArray("<html>Antwort</html>\n"));
        }
    }
};

QTEST_GUILESS_MAIN(TestHttpTransport)
#include "tst_httptransport.moc"
