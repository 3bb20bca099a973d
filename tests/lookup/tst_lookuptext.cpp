// The pure rules of the lookup: text repair, HTML descriptions, author names,
// dates, answer decoding, the proxy choice, picture kinds and the masking of
// secrets in logged addresses.
#include "lookup/httptransport.h"
#include "lookup/lookupproxy.h"
#include "lookup/lookuptext.h"
#include "lookup/lookupxml.h"

#include <QtTest>

using namespace LookupText;
using LookupProxy::ProxyColumns;
using LookupProxy::ProxySetting;
using LookupProxy::SystemProxy;

class TestLookupText : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void repairText_data()
    {
        QTest::addColumn<QString>("in");
        QTest::addColumn<QString>("out");
        // UTF-8 read one byte per character in the Windows code page.
        const auto misread = [](const char* utf8) { return fromAnsi(QByteArray(utf8)); };
        QTest::newRow("utf-8 umlauts misread") << misread("M\xC3\xBCller K\xC3\xA4se \xC3\xB6l Stra\xC3\x9F"
                                                          "e")
                                               << QStringLiteral("Müller Käse öl Straße");
        QTest::newRow("capital Ü and Ä misread") << misread("\xC3\x9C"
                                                            "ber \xC3\x84rzte")
                                                 << QStringLiteral("Über Ärzte");
        QTest::newRow("entities") << "&amp;auml;&amp;Ouml;&amp;uuml;&amp;Uuml;" << QStringLiteral("äÖüÜ");
        QTest::newRow("combining diaeresis o and u")
            << QStringLiteral("o\u0308u\u0308") << QStringLiteral("öü");
        QTest::newRow("no rule for decomposed a") << QStringLiteral("a\u0308") << QStringLiteral("a\u0308");
        QTest::newRow("diaeresis signs")
            << QStringLiteral("a¨ A¨ o¨ O¨ u¨ U¨") << QStringLiteral("ä Ä ö Ö ü Ü");
        QTest::newRow("typography") << misread("\xE2\x80\xA2 Punkt \xE2\x80\xA6 \xE2\x80\x9E"
                                               "Zitat")
                                    << QStringLiteral("*  Punkt ... \"Zitat");
        QTest::newRow("acute accent")
            << QStringLiteral("Rock\u00C2\u00B4n Roll") << QStringLiteral("Rock'n Roll");
        QTest::newRow("control characters") << QStringLiteral("a\u0098b\u009Cc") << QStringLiteral("abc");
        QTest::newRow("clean text unchanged")
            << QStringLiteral("Die Bücherei") << QStringLiteral("Die Bücherei");
    }
    void repairText()
    {
        QFETCH(QString, in);
        QFETCH(QString, out);
        QCOMPARE(RepairText(in), out);
    }

    void htmlPage()
    {
        const QString page =
            QStringLiteral("<!DOCTYPE html><html><BODY><h3>Angaben aus der Verlagsmeldung</h3><br>"
                           "Ein   Roman <b>über</b>  eine\tBÃ¼cherei.<BR/>Mit &quot;Nachwort&quot; &amp; "
                           "Register &lt;2&gt;.<p>"
                           "</BODY></html>");
        const QString text = HtmlPageToText(page);
        // A blank before a tag goes, so "Roman <b>über" runs together.
        QCOMPARE(text.split(QLatin1Char('\n')),
                 QStringList({QStringLiteral("Ein Romanüber eine\tBücherei."),
                              QStringLiteral("Mit \"Nachwort\" & Register <2>.")}));
    }

    void authorNames_data()
    {
        QTest::addColumn<QString>("author");
        QTest::addColumn<QString>("last");
        QTest::addColumn<QString>("first");
        QTest::newRow("comma, two first names")
            << QStringLiteral("Müller, Hans Peter") << QStringLiteral("Müller") << "Hans";
        QTest::newRow("first name first")
            << QStringLiteral("Hans Müller") << QStringLiteral("Müller") << "Hans";
        QTest::newRow("one word") << "Goethe"
                                  << "Goethe"
                                  << "";
        QTest::newRow("slash") << "Meier, Anna/Bernd"
                               << "Meier"
                               << "Anna";
        QTest::newRow("three words") << "Johann Wolfgang Goethe"
                                     << "Wolfgang Goethe"
                                     << "Johann";
        QTest::newRow("blanks around") << "  Meier ,  Anna  "
                                       << "Meier"
                                       << "Anna";
        QTest::newRow("empty") << ""
                               << ""
                               << "";
    }
    void authorNames()
    {
        QFETCH(QString, author);
        QFETCH(QString, last);
        QFETCH(QString, first);
        const AuthorName n = SplitAuthorname(author);
        QCOMPARE(n.lastname, last);
        QCOMPARE(n.firstname, first);
    }

    void dates_data()
    {
        QTest::addColumn<QString>("in");
        QTest::addColumn<QString>("out");
        QTest::newRow("year") << "2019"
                              << "01.01.2019";
        QTest::newRow("iso date") << "2019-05-17"
                                  << "17.05.2019";
        QTest::newRow("year and month") << "2019-05"
                                        << "01.05.2019";
        QTest::newRow("american") << "05/17/2019"
                                  << "17.05.2019";
        QTest::newRow("month and year") << "5/2019"
                                        << "01.5.2019";
        QTest::newRow("german month name") << QStringLiteral("März 2019") << "01.03.2019";
        // The comma stays: the take-over's date conversion then refuses it.
        QTest::newRow("english month") << "May 17, 2019"
                                       << "17,.05.2019";
        QTest::newRow("year in parentheses") << "(2019)"
                                             << "01.01.2019";
        QTest::newRow("german date unchanged") << "17.05.2019"
                                               << "17.05.2019";
        QTest::newRow("brackets unchanged") << "[2019]"
                                            << "[2019]";
        QTest::newRow("empty") << ""
                               << "";
    }
    void dates()
    {
        QFETCH(QString, in);
        QFETCH(QString, out);
        QCOMPARE(NormalizeLookupDate(in), out);
    }

    void monthNames()
    {
        QCOMPARE(MonthNamesToNumbers(QStringLiteral("Januar JAN january Dezember dec")),
                 QStringLiteral("01 01 01y 12 12"));
        QCOMPARE(MonthNamesToNumbers(QStringLiteral("Oktober Okt oct")), QStringLiteral("10 10 10"));
    }

    void answerDecoding_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("flag");
        QTest::addColumn<QByteArray>("charset");
        QTest::addColumn<QString>("text");
        QTest::newRow("utf-8") << QByteArray("B\xC3\xBC"
                                             "cher")
                               << false << QByteArray() << QStringLiteral("Bücher");
        QTest::newRow("latin-1 falls back to the code page")
            << QByteArray("B\xFC"
                          "cher \x80")
            << false << QByteArray() << QStringLiteral("Bücher €");
        QTest::newRow("declared latin-1 with the flag")
            << QByteArray("B\xFC"
                          "cher")
            << true << QByteArray("ISO-8859-1") << QStringLiteral("Bücher");
        QTest::newRow("declared shift_jis with the flag")
            << QByteArray("\x93\xfa\x96\x7b") << true << QByteArray("Shift_JIS") << QStringLiteral("日本");
        QTest::newRow("flag without a charset reads utf-8")
            << QByteArray("\xE6\x97\xA5") << true << QByteArray() << QStringLiteral("日");
    }
    void answerDecoding()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(bool, flag);
        QFETCH(QByteArray, charset);
        QFETCH(QString, text);
        QCOMPARE(decodeAnswer(bytes, flag, charset), text);
    }

    void codePageRoundTrip()
    {
        QByteArray all;
        for (int b = 0; b < 256; ++b)
            all += char(b);
        QCOMPARE(toAnsi(fromAnsi(all)), all);
        QCOMPARE(toAnsi(QStringLiteral("€ä日")), QByteArray("\x80\xE4?"));
    }

    void systemProxy_data()
    {
        QTest::addColumn<QString>("proxyString");
        QTest::addColumn<int>("protocol");
        QTest::addColumn<bool>("found");
        QTest::addColumn<QString>("host");
        QTest::addColumn<int>("port");
        QTest::newRow("per protocol, https") << "http=p1:8080;https=p2:3128" << 1 << true << "p2" << 3128;
        QTest::newRow("per protocol, http") << "http=p1:8080;https=p2:3128" << 0 << true << "p1" << 8080;
        QTest::newRow("plain host and port") << "p3:8080" << 1 << true << "p3" << 8080;
        QTest::newRow("https without port") << "https=p4" << 1 << true << "" << 0;
        QTest::newRow("blank ends the entry") << "https=p5:81 ftp=p6:21" << 1 << true << "p5" << 81;
        QTest::newRow("upper case") << "HTTPS=Proxy.Example:3128" << 1 << true << "proxy.example" << 3128;
        QTest::newRow("port not a number") << "https=p7:abc" << 1 << true << "p7" << 0;
        QTest::newRow("other protocol only, no colon") << "ftp=p8" << 1 << false << "" << 0;
        QTest::newRow("empty") << "" << 1 << false << "" << 0;
    }
    void systemProxy()
    {
        QFETCH(QString, proxyString);
        QFETCH(int, protocol);
        QFETCH(bool, found);
        QFETCH(QString, host);
        QFETCH(int, port);
        const SystemProxy p = LookupProxy::GetSystemProxy(protocol, proxyString);
        QCOMPARE(p.found, found);
        QCOMPARE(p.host, host);
        QCOMPARE(p.port, port);
    }

    void proxyChoice_data()
    {
        QTest::addColumn<QString>("systemString");
        QTest::addColumn<QStringList>("columns"); // name, port, user, password
        QTest::addColumn<QStringList>("chosen");  // host, port, user, password
        const QStringList stored{"stored", "8888", "anna", "geheim"};
        const QStringList storedNoPassword{"stored", "8888", "anna", ""};
        QTest::newRow("system proxy, no stored password: system wins")
            << "https=sys:3128" << storedNoPassword << QStringList{"sys", "3128", "", ""};
        QTest::newRow("system proxy and a stored password: the stored four")
            << "https=sys:3128" << stored << stored;
        QTest::newRow("no system proxy: stored values") << "" << storedNoPassword << storedNoPassword;
        QTest::newRow("system names no host: stored values")
            << "https=sys" << storedNoPassword << storedNoPassword;
        QTest::newRow("nothing anywhere: no proxy")
            << "" << QStringList{"", "", "", ""} << QStringList{"", "", "", ""};
        QTest::newRow("system http only: not for https")
            << "http=sys:80" << QStringList{"", "", "", ""} << QStringList{"", "", "", ""};
    }
    void proxyChoice()
    {
        QFETCH(QString, systemString);
        QFETCH(QStringList, columns);
        QFETCH(QStringList, chosen);
        const ProxySetting s =
            LookupProxy::chooseProxy(LookupProxy::GetSystemProxy(1, systemString),
                                     ProxyColumns{columns[0], columns[1], columns[2], columns[3]});
        QCOMPARE((QStringList{s.host, s.port, s.user, s.password}), chosen);
    }

    void networkProxy()
    {
        QCOMPARE(LookupProxy::toNetworkProxy({}).type(), QNetworkProxy::NoProxy);
        const QNetworkProxy p =
            LookupProxy::toNetworkProxy({QStringLiteral("proxy.lan"), QStringLiteral("x"), "u", "pw"});
        QCOMPARE(p.type(), QNetworkProxy::HttpProxy);
        QCOMPARE(p.hostName(), QStringLiteral("proxy.lan"));
        QCOMPARE(p.port(), quint16(80));
        QCOMPARE(p.user(), QStringLiteral("u"));
    }

    void systemProxyFromEnvironment()
    {
        const QByteArray saved = qgetenv("https_proxy"), savedHttp = qgetenv("http_proxy");
        qputenv("https_proxy", "http://user:secret@proxy.lan:3128/");
        qunsetenv("http_proxy");
        qunsetenv("HTTP_PROXY");
        QCOMPARE(LookupProxy::GetSystemProxyString(), QStringLiteral("https=proxy.lan:3128"));
        const LookupProxy::ProxyDetection d = LookupProxy::detectProxy();
        QVERIFY(d.found);
        QCOMPARE(d.host, QStringLiteral("proxy.lan"));
        QCOMPARE(d.port, 3128);
        qunsetenv("https_proxy");
        qunsetenv("HTTPS_PROXY");
        const LookupProxy::ProxyDetection none = LookupProxy::detectProxy();
        QVERIFY(!none.found);
        QVERIFY(
            none.message.startsWith(QStringLiteral("In Ihrem Netzwerk ist kein Proxy-Server eingerichtet")));
        if (!saved.isEmpty()) qputenv("https_proxy", saved);
        if (!savedHttp.isEmpty()) qputenv("http_proxy", savedHttp);
    }

    void imageTypes_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("name");
        QTest::newRow("jpeg") << QByteArray("\xFF\xD8\xFF\xE0\x00\x10", 6) << "Image/JPEG";
        QTest::newRow("gif") << QByteArray("GIF89a") << "Image/GIF";
        QTest::newRow("png") << QByteArray("\x89PNG\r\n") << "Image/PNG";
        QTest::newRow("bmp") << QByteArray("BM....") << "Image/BMP";
        QTest::newRow("tiff") << QByteArray("II*\x00..", 6) << "Image/TIFF";
        QTest::newRow("four bytes are too few") << QByteArray("\xFF\xD8\xFF\xE0") << "Unknown Type";
        QTest::newRow("html") << QByteArray("<html>") << "Unknown Type";
    }
    void imageTypes()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, name);
        QCOMPARE(HttpTransport::ImageTypeName(HttpTransport::DetectImageType(bytes)), name);
    }

    void secretsMasked_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<QString>("masked");
        QTest::newRow("api key") << "https://h/books/v1/volumes?q=1&key=AIzaXYZ"
                                 << "https://h/books/v1/volumes?q=1&key=***";
        QTest::newRow("password and partner kept")
            << "https://h/x.php?platform=12345&password=pW0rd1234&isbn=1"
            << "https://h/x.php?platform=12345&password=***&isbn=1";
        QTest::newRow("signed request")
            << "https://h/onca/xml?AWSAccessKeyId=AKIA1&AssociateTag=t&Signature=abc%3D"
            << "https://h/onca/xml?AWSAccessKeyId=***&AssociateTag=t&Signature=***";
        QTest::newRow("token in the path") << "https://h/sru/accessToken~0123abc/dnb?q=1"
                                           << "https://h/sru/accessToken~***/dnb?q=1";
        QTest::newRow("configured secret anywhere") << "https://h/x?q=topsecretvalue"
                                                    << "https://h/x?q=***";
    }
    void secretsMasked()
    {
        QFETCH(QString, url);
        QFETCH(QString, masked);
        QCOMPARE(HttpTransport::maskSecrets(url, {QStringLiteral("topsecretvalue")}), masked);
    }

    void xmlLimits()
    {
        QString deep;
        for (int i = 0; i < LookupXml::kMaxDepth + 5; ++i)
            deep += QStringLiteral("<a>");
        const XmlDocument d = LookupXml::parse(deep);
        QVERIFY(!d.loaded);
        QVERIFY(!d.error.isEmpty());
        const XmlDocument ok = LookupXml::parse(QStringLiteral("<r><A x='1'>t</A><b><a>second</a></b></r>"));
        QVERIFY(ok.loaded);
        QCOMPARE(LookupXml::FindNodeText(&ok.root, QStringLiteral("a")), QStringLiteral("t"));
        QCOMPARE(ok.root.child(QStringLiteral("a"))->attribute(QStringLiteral("X")), QStringLiteral("1"));
        QCOMPARE(LookupXml::FindNodeText(&ok.root, QStringLiteral("missing")), QString());
    }
};

QTEST_GUILESS_MAIN(TestLookupText)
#include "tst_lookuptext.moc"
