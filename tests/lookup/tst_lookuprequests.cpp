// How a search text becomes the request of each book-data service: the URL of
// every mode, the signed product-advertising request checked against a
// signature computed here with Qt's own HMAC, and the ISBN forms.
#include "lookup/lookuprequests.h"
#include "platform/Clock.h"

#include <QMessageAuthenticationCode>
#include <QTimeZone>
#include <QtTest>

using namespace LookupRequests;

namespace {

LookupConfig testConfig()
{
    LookupConfig c;
    c.amazonAccessKeyId = QStringLiteral("AKIATESTKEY000000001");
    c.amazonSecretKey = QStringLiteral("tEsTsEcReTkEy0123456789abcdefABCDEF01234");
    c.dnbAccessToken = QStringLiteral("0123456789abcdef0123456789abcde");
    c.euroBuchPartner = QStringLiteral("12345");
    c.euroBuchPassword = QStringLiteral("pW0rd1234");
    c.googleApiKey = QStringLiteral("AIzaTestKey0123456789abcdefghijklmnopqr");
    c.hostCommunity = QStringLiteral("books.community.test");
    return c;
}

QString independentSignature(const QByteArray& text, const QByteArray& key)
{
    QString s = QString::fromLatin1(
        QMessageAuthenticationCode::hash(text, key, QCryptographicHash::Sha256).toBase64());
    return s.replace(QLatin1String("+"), QLatin1String("%2B"))
        .replace(QLatin1String("="), QLatin1String("%3D"));
}

} // namespace

class TestLookupRequests : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init()
    {
        // 11:05:03 in Berlin (summer time) is 09:05:03 UTC.
        Clock::setFixed(QDateTime(QDate(2024, 5, 7), QTime(11, 5, 3), QTimeZone("Europe/Berlin")));
    }
    void cleanup() { Clock::reset(); }

    void timestampIsUtcWithEncodedColons()
    {
        QCOMPARE(RequestTimestamp(), QStringLiteral("2024-05-07T09%3A05%3A03Z"));
        Clock::setFixed(QDateTime(QDate(2031, 12, 31), QTime(23, 59, 9), QTimeZone::utc()));
        QCOMPARE(RequestTimestamp(), QStringLiteral("2031-12-31T23%3A59%3A09Z"));
    }

    void xmlServiceUrls_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("start");
        QTest::addColumn<QString>("url");
        const QString dnb =
            QStringLiteral("https://services.dnb.de/sru/accessToken~0123456789abcdef0123456789abcde/dnb"
                           "?version=1.1&operation=searchRetrieve&recordSchema=MARC21-xml"
                           "&maximumRecords=10&startRecord=");
        QTest::newRow("union catalogue, hyphens removed")
            << 4 << "978-3-16-148410-0" << 1
            << "http://sru.gbv.de/gvk?version=1.1&operation=searchRetrieve&maximumRecords=10&recordSchema=dc"
               "&query=pica.isb%3D9783161484100";
        QTest::newRow("national library, ISBN-10 with X")
            << 5 << "3-16-148410-X" << 1 << dnb + "1&query=316148410X";
        QTest::newRow("national library, title in quotes")
            << 5 << "Der kleine Prinz" << 11 << dnb + "11&query=dc.title%20all%20\"Der%20kleine%20Prinz\"";
        QTest::newRow("national library, umlaut")
            << 5 << QStringLiteral("Müller") << 1 << dnb + "1&query=dc.title%20all%20M%c3%bcller";
        QTest::newRow("national library, empty text is ISBN-like") << 5 << "" << 1 << dnb + "1&query=";
        QTest::newRow("national library, & does not add a parameter")
            << 5 << "Max & Moritz" << 1 << dnb + "1&query=dc.title%20all%20\"Max%20%26%20Moritz\"";
        QTest::newRow("price search, doubled && and placeholder")
            << 6 << "978-3-16-148410-0" << 7
            << "https://www.eurobuch.com/extreq/meta/extquery.php?platform=12345&password=pW0rd1234"
               "&author=&title=&search=&isbn=9783161484100&&mediatype=0&clientip=%3CEnduser-IP-Adresse%3E"
               "&format=xml";
        QTest::newRow("mode 7 gives nothing") << 7 << "9783161484100" << 1 << "";
        QTest::newRow("mode 255 gives nothing") << 255 << "9783161484100" << 1 << "";
    }
    void xmlServiceUrls()
    {
        QFETCH(int, mode);
        QFETCH(QString, text);
        QFETCH(int, start);
        QFETCH(QString, url);
        QCOMPARE(BuildLookupURL(quint8(mode), text, start, testConfig()), url);
    }

    void unconfiguredHostGivesNoUrl()
    {
        LookupConfig c = testConfig();
        c.hostDNB.clear();
        QCOMPARE(BuildLookupURL(NationalLibrary, QStringLiteral("3161484100"), 1, c), QString());
        QCOMPARE(BuildJSONLookupURL(6, QStringLiteral("3161484100"), LookupConfig()), QString());
    }

    // The URL in full, and the signature over the parameters sorted by name
    // (the service's scheme), computed here independently.
    void signedRequest_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("modeParams");   // as the URL carries them
        QTest::addColumn<QString>("sortedParams"); // between AssociateTag and Service
        const QString groups = QStringLiteral("&ResponseGroup=Medium%2COfferFull");
        QTest::newRow("EAN") << 0 << "978-3-16-148410-0"
                             << "&IdType=EAN&ItemId=9783161484100&Operation=ItemLookup" + groups +
                                    "&SearchIndex=All"
                             << "&IdType=EAN&ItemId=9783161484100&Operation=ItemLookup" + groups +
                                    "&SearchIndex=All";
        QTest::newRow("ISBN-10 from an EAN, real check digit")
            << 1 << "9783161484100"
            << "&IdType=ASIN&ItemId=316148410X&Operation=ItemLookup" + groups
            << "&IdType=ASIN&ItemId=316148410X&Operation=ItemLookup" + groups;
        QTest::newRow("ASIN as typed") << 2 << "B00TEST123"
                                       << "&IdType=ASIN&ItemId=B00TEST123&Operation=ItemLookup" + groups
                                       << "&IdType=ASIN&ItemId=B00TEST123&Operation=ItemLookup" + groups;
        QTest::newRow("keywords with blank and umlaut")
            << 3 << QStringLiteral("kleine Bücherei")
            << "&Keywords=kleine%20B%C3%BCcherei&Operation=ItemSearch" + groups + "&SearchIndex=Books"
            << "&Keywords=kleine%20B%C3%BCcherei&Operation=ItemSearch" + groups + "&SearchIndex=Books";
    }
    void signedRequest()
    {
        QFETCH(int, mode);
        QFETCH(QString, text);
        QFETCH(QString, modeParams);
        QFETCH(QString, sortedParams);
        const LookupConfig c = testConfig();
        const QString url = BuildLookupURL(quint8(mode), text, 1, c);
        const QString unsignedPart =
            "https://webservices.amazon.de/onca/xml?AWSAccessKeyId=AKIATESTKEY000000001"
            "&AssociateTag=quillmarkboks-21" +
            modeParams + "&Service=AWSECommerceService&Timestamp=2024-05-07T09%3A05%3A03Z&Signature=";
        QVERIFY2(url.startsWith(unsignedPart), qPrintable(url));
        const QByteArray canonical =
            "GET\nwebservices.amazon.de\n/onca/xml\nAWSAccessKeyId=AKIATESTKEY000000001"
            "&AssociateTag=quillmarkboks-21" +
            sortedParams.toUtf8() + "&Service=AWSECommerceService&Timestamp=2024-05-07T09%3A05%3A03Z";
        QCOMPARE(url.mid(unsignedPart.size()), independentSignature(canonical, c.amazonSecretKey.toUtf8()));
    }

    void signatureEscapesPlusAndEqualsOnly()
    {
        // RFC 4231, test case 2.
        QCOMPARE(SignRequest("what do ya want for nothing?", "Jefe"),
                 QString::fromLatin1(
                     QByteArray::fromHex("5bdcc146bf60754e6a042426089575c75a003f089d2739839dec58b964ec3843")
                         .toBase64())
                     .replace(QLatin1String("="), QLatin1String("%3D")));
        // A text whose signature holds "+" and "/": "+" is sent encoded, "/" as it is.
        bool sawPlusAndSlash = false;
        for (int i = 0; i < 500 && !sawPlusAndSlash; ++i) {
            const QByteArray text = "GET\nhost\n/onca/xml\nTimestamp=" + QByteArray::number(i);
            const QByteArray raw =
                QMessageAuthenticationCode::hash(text, "key", QCryptographicHash::Sha256).toBase64();
            if (!raw.contains('+') || !raw.contains('/')) continue;
            sawPlusAndSlash = true;
            const QString sig = SignRequest(text, "key");
            QVERIFY(!sig.contains(QLatin1Char('+')) && !sig.contains(QLatin1Char('=')));
            QVERIFY(sig.contains(QLatin1String("%2B")) && sig.contains(QLatin1Char('/')) &&
                    sig.endsWith(QLatin1String("%3D")));
            QCOMPARE(sig, independentSignature(text, "key"));
        }
        QVERIFY(sawPlusAndSlash);
        QCOMPARE(SignRequest("text", ""), independentSignature("text", ""));
    }

    void jsonServiceUrls_data()
    {
        QTest::addColumn<int>("service");
        QTest::addColumn<QString>("url");
        QTest::newRow("google") << 1
                                << "https://www.googleapis.com/books/v1/volumes?q=978-3-16-148410-0"
                                   "&key=AIzaTestKey0123456789abcdefghijklmnopqr";
        QTest::newRow("open library") << 2
                                      << "http://openlibrary.org/api/books?bibkeys=ISBN:978-3-16-148410-0"
                                         "&format=JSon&jscmd=details";
        QTest::newRow("isbnDB") << 4 << "https://api2.isbndb.com/book/978-3-16-148410-0";
        QTest::newRow("community") << 6 << "https://books.community.test/public/book/978-3-16-148410-0";
        QTest::newRow("price search is no JSON service") << 8 << "";
        QTest::newRow("unknown") << 42 << "";
    }
    void jsonServiceUrls()
    {
        QFETCH(int, service);
        QFETCH(QString, url);
        QCOMPARE(BuildJSONLookupURL(service, QStringLiteral("978-3-16-148410-0"), testConfig()), url);
    }

    void googleWithoutKeySendsNoKey()
    {
        LookupConfig c = testConfig();
        c.googleApiKey.clear();
        QCOMPARE(BuildJSONLookupURL(1, QStringLiteral("x"), c),
                 QStringLiteral("https://www.googleapis.com/books/v1/volumes?q=x"));
    }

    void umlautsEncoded()
    {
        QCOMPARE(EncodeUmlauts(QStringLiteral("äöüÄÖÜß-é")),
                 QStringLiteral("%c3%a4%c3%b6%c3%bc%c3%84%c3%96%c3%9c%c3%9f-é"));
    }

    void isbnText_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("isbn");
        QTest::newRow("digits and hyphens") << "3-16-148410-X" << true;
        QTest::newRow("lower x") << "316148410x" << true;
        QTest::newRow("empty") << "" << true;
        QTest::newRow("blank") << "316 148410" << false;
        QTest::newRow("quote") << "\"3161484100\"" << false;
        QTest::newRow("letters") << "Prinz" << false;
        QTest::newRow("arabic-indic digit") << QString::fromUtf8("٣١٦") << false;
    }
    void isbnText()
    {
        QFETCH(QString, text);
        QFETCH(bool, isbn);
        QCOMPARE(IsISBNText(text), isbn);
    }

    void isbnForms_data()
    {
        QTest::addColumn<QString>("in");
        QTest::addColumn<QString>("isbn10");
        QTest::newRow("check digit X") << "9783161484100"
                                       << "316148410X";
        QTest::newRow("check digit 0") << "9780306406157"
                                       << "0306406152";
        QTest::newRow("12 characters are cut too") << "978030640615"
                                                   << "0306406152";
        QTest::newRow("11 characters unchanged") << "97803064061"
                                                 << "97803064061";
        QTest::newRow("ISBN-10 unchanged") << "316148410X"
                                           << "316148410X";
    }
    void isbnForms()
    {
        QFETCH(QString, in);
        QFETCH(QString, isbn10);
        QCOMPARE(ConvertISBN13To10(in), isbn10);
    }

    void checkDigits()
    {
        QCOMPARE(ISBN10CheckDigit(QStringLiteral("316148410")), QStringLiteral("X"));
        QCOMPARE(ISBN10CheckDigit(QStringLiteral("030640615")), QStringLiteral("2"));
        QCOMPARE(ConvertISBN10To13(QStringLiteral("3-16-148410-X")), QStringLiteral("9783161484100"));
        QCOMPARE(ConvertISBN10To13(QStringLiteral("0306406152")), QStringLiteral("9780306406157"));
        QCOMPARE(ConvertISBN10To13(QStringLiteral("12345")), QStringLiteral("12345"));
        QVERIFY(HasValidCheckDigit(QStringLiteral("978-3-16-148410-0")));
        QVERIFY(HasValidCheckDigit(QStringLiteral("3-16-148410-x")));
        QVERIFY(!HasValidCheckDigit(QStringLiteral("9783161484101")));
        QVERIFY(!HasValidCheckDigit(QStringLiteral("3161484109")));
        QVERIFY(!HasValidCheckDigit(QStringLiteral("31614841")));
    }
};

QTEST_GUILESS_MAIN(TestLookupRequests)
#include "tst_lookuprequests.moc"
