/*
 * Turns a search text into the request URL of each book-data service and supplies the ISBN and EAN
 * arithmetic these requests rely on. BuildLookupURL prepares the text once (hyphens removed,
 * blanks as %20, "&" and "#" escaped) and hands it to the builder of the chosen mode, while
 * BuildJSONLookupURL only escapes "&" and "#". Product-advertising requests are signed: the
 * parameters are assembled, AmazonStringToSign sorts them into the signed text, SignRequest hashes
 * that with HMAC-SHA256, and the signature is appended. A service whose host is not configured
 * yields an empty URL.
 */
#include "lookup/lookuprequests.h"

#include "platform/Clock.h"

#include <QList>
#include <QStringList>
#include <QUrl>
#include <algorithm>
#include <memory>
#include <openssl/evp.h>

namespace LookupRequests {

namespace {

// "&" and "#" would end the query value or the URL: a typed title must not
// add parameters.
QString guardQueryValue(QString text)
{
    // Example: "Tom & Jerry" becomes "Tom %26 Jerry"; "%" itself is left alone, so the %20 added
    // by prepared survives.
    text.replace(QLatin1Char('&'), QLatin1String("%26"));
    text.replace(QLatin1Char('#'), QLatin1String("%23"));
    return text;
}

// Common preparation of the XML services: no hyphens, blanks as %20.
QString prepared(const QString& searchText)
{
    QString q = searchText;
    // Hyphens go first, so "978-3-16-148410-0" reaches the services as bare digits.
    q.remove(QLatin1Char('-'));
    q.replace(QLatin1Char(' '), QLatin1String("%20"));
    return guardQueryValue(q);
}

QString encodeNonAscii(const QString& text)
{
    QString out;
    // Each character at or above 0x80 is written as its UTF-8 bytes in upper-case percent codes,
    // e.g. "ü" becomes "%C3%BC"; ASCII, including an existing "%20", passes unchanged.
    for (QChar c : text) {
        if (c.unicode() < 0x80) {
            out += c;
            continue;
        }
        for (char byte : QString(c).toUtf8())
            out += QStringLiteral("%%1").arg(uchar(byte), 2, 16, QLatin1Char('0')).toUpper();
    }
    return out;
}

QString amazonModeParameters(quint8 mode, const QString& q)
{
    const QString groups = QStringLiteral("&ResponseGroup=Medium%2COfferFull");
    switch (mode) {
    // EAN lookups search all indexes; the two ASIN lookups pass no SearchIndex.
    case AmazonEan:
        return QStringLiteral("&IdType=EAN&ItemId=") + q + QStringLiteral("&Operation=ItemLookup") + groups +
               QStringLiteral("&SearchIndex=All");
    case AmazonIsbn10:
        // The ISBN-10 with its own check digit is the item's ASIN.
        return QStringLiteral("&IdType=ASIN&ItemId=") + ConvertISBN13To10(q) +
               QStringLiteral("&Operation=ItemLookup") + groups;
    case AmazonAsin:
        return QStringLiteral("&IdType=ASIN&ItemId=") + q + QStringLiteral("&Operation=ItemLookup") + groups;
    // Every other mode value, AmazonKeywords among them, becomes a keyword search in books.
    default:
        return QStringLiteral("&Keywords=") + q + QStringLiteral("&Operation=ItemSearch") + groups +
               QStringLiteral("&SearchIndex=Books");
    }
}

QString amazonURL(quint8 mode, const QString& q, const LookupConfig& c)
{
    if (c.hostAmazon.isEmpty()) return {};
    // Signed bytes must be what is sent: anything beyond ASCII percent-encoded
    // (the %20 of the preparation stays).
    const QString value = encodeNonAscii(q);
    // The parameters are sent in this order; only the signed text is sorted, and the signature is
    // appended after signing, so it is not part of what is signed.
    const QString params = QStringLiteral("AssociateTag=") + c.amazonAssociateTag +
                           amazonModeParameters(mode, value) +
                           QStringLiteral("&Service=AWSECommerceService&Timestamp=") + RequestTimestamp();
    const QString query = QStringLiteral("AWSAccessKeyId=") + c.amazonAccessKeyId + QLatin1Char('&') + params;
    // The secret key is used as UTF-8 bytes; a failed signing gives an empty signature, which is
    // still appended.
    const QString signature =
        SignRequest(AmazonStringToSign(c.hostAmazon, query), c.amazonSecretKey.toUtf8());
    return QStringLiteral("https://") + c.hostAmazon + QStringLiteral("/onca/xml?") + query +
           QStringLiteral("&Signature=") + signature;
}

QString nationalLibraryURL(const QString& q, int startRecord, const LookupConfig& c)
{
    if (c.hostDNB.isEmpty()) return {};
    QString text = EncodeUmlauts(q);
    // Example: "Der Hobbit" arrives as "Der%20Hobbit", is quoted as a phrase and, not being ISBN
    // text, becomes dc.title%20all%20"Der%20Hobbit"; a bare "9783161484100" is sent as it is.
    if (text.contains(QLatin1String("%20"))) text = QLatin1Char('"') + text + QLatin1Char('"');
    if (!IsISBNText(text)) text.prepend(QLatin1String("dc.title%20all%20"));
    // Ten records per page; startRecord is 1-based and comes from LookupSearch's paging.
    return QStringLiteral("https://") + c.hostDNB + QStringLiteral("/sru/accessToken~") + c.dnbAccessToken +
           QStringLiteral(
               "/dnb?version=1.1&operation=searchRetrieve&recordSchema=MARC21-xml&maximumRecords=10"
               "&startRecord=") +
           QString::number(startRecord) + QStringLiteral("&query=") + text;
}

} // namespace

QString BuildLookupURL(quint8 mode, const QString& searchText, int startRecord, const LookupConfig& config)
{
    const QString q = prepared(searchText);
    switch (mode) {
    case AmazonEan:
    case AmazonIsbn10:
    case AmazonAsin:
    case AmazonKeywords:
        return amazonURL(mode, q, config);
    case UnionCatalogue:
        if (config.hostGBV.isEmpty()) return {};
        // Plain HTTP and a query on the ISBN index, its "=" sent as %3D; startRecord plays no part
        // here.
        return QStringLiteral("http://") + config.hostGBV +
               QStringLiteral("/gvk?version=1.1&operation=searchRetrieve&maximumRecords=10&recordSchema=dc"
                              "&query=pica.isb%3D") +
               q;
    case NationalLibrary:
        return nationalLibraryURL(q, startRecord, config);
    case PriceSearch:
        if (config.hostEuroBuch.isEmpty()) return {};
        // The doubled "&&" and the placeholder of clientip are what the
        // service expects.
        return QStringLiteral("https://") + config.hostEuroBuch +
               QStringLiteral("/extreq/meta/extquery.php?platform=") + config.euroBuchPartner +
               QStringLiteral("&password=") + config.euroBuchPassword +
               QStringLiteral("&author=&title=&search=&isbn=") + q +
               QStringLiteral("&&mediatype=0&clientip=%3CEnduser-IP-Adresse%3E&format=xml");
    default:
        return {};
    }
}

QString BuildJSONLookupURL(int service, const QString& searchText, const LookupConfig& c)
{
    // Unlike the XML services, no hyphens are removed and blanks are not encoded here.
    const QString text = guardQueryValue(searchText);
    switch (LookupService(service)) {
    case LookupService::Google:
        if (c.hostGoogle.isEmpty()) return {};
        return QStringLiteral("https://") + c.hostGoogle + QStringLiteral("/books/v1/volumes?q=") + text +
               (c.googleApiKey.isEmpty() ? QString() : QStringLiteral("&key=") + c.googleApiKey);
    case LookupService::OpenLibrary:
        if (c.hostOpenLibrary.isEmpty()) return {};
        return QStringLiteral("http://") + c.hostOpenLibrary + QStringLiteral("/api/books?bibkeys=ISBN:") +
               text + QStringLiteral("&format=JSon&jscmd=details");
    case LookupService::IsbnDB:
        if (c.hostIsbnDB.isEmpty()) return {};
        return QStringLiteral("https://") + c.hostIsbnDB + QStringLiteral("/book/") + text;
    case LookupService::Community:
        if (c.hostCommunity.isEmpty()) return {};
        return QStringLiteral("https://") + c.hostCommunity + QStringLiteral("/public/book/") + text;
    default:
        return {};
    }
}

QString RequestTimestamp()
{
    // The time is converted to UTC before formatting, so the literal Z holds; the colons are
    // quoted literals that are already percent-encoded.
    return Clock::now().toUTC().toString(QStringLiteral("yyyy-MM-dd'T'HH'%3A'mm'%3A'ss'Z'"));
}

QString SignRequest(const QByteArray& stringToSign, const QByteArray& secretKey)
{
    // An empty key is the same as a key of one zero byte (keys are padded
    // with zeros), and OpenSSL takes no empty key.
    const QByteArray key = secretKey.isEmpty() ? QByteArray(1, '\0') : secretKey;
    // Both OpenSSL objects are owned by unique_ptr with their free functions, so every return path
    // releases them.
    std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> pkey(
        EVP_PKEY_new_raw_private_key(EVP_PKEY_HMAC, nullptr,
                                     reinterpret_cast<const unsigned char*>(key.constData()),
                                     size_t(key.size())),
        &EVP_PKEY_free);
    std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> ctx(EVP_MD_CTX_new(), &EVP_MD_CTX_free);
    unsigned char digest[EVP_MAX_MD_SIZE];
    size_t length = sizeof(digest);
    // A failed allocation or a failed OpenSSL call gives an empty signature.
    if (!pkey || !ctx || EVP_DigestSignInit(ctx.get(), nullptr, EVP_sha256(), nullptr, pkey.get()) != 1 ||
        EVP_DigestSign(ctx.get(), digest, &length,
                       reinterpret_cast<const unsigned char*>(stringToSign.constData()),
                       size_t(stringToSign.size())) != 1)
        return {};
    QString sig =
        QString::fromLatin1(QByteArray(reinterpret_cast<const char*>(digest), int(length)).toBase64());
    // HMAC-SHA256 gives 32 bytes, so the Base64 text has 44 characters ending in one "=", which
    // becomes "%3D".
    sig.replace(QLatin1Char('+'), QLatin1String("%2B"));
    sig.replace(QLatin1Char('='), QLatin1String("%3D"));
    return sig;
}

QByteArray AmazonStringToSign(const QString& host, const QString& query)
{
    // Empty pieces from "&&" are dropped; only the name before the first "=" decides the order,
    // compared as UTF-8 bytes, and stable_sort keeps equal names in their sent order.
    QStringList params = query.split(QLatin1Char('&'), Qt::SkipEmptyParts);
    std::stable_sort(params.begin(), params.end(), [](const QString& a, const QString& b) {
        return a.section(QLatin1Char('='), 0, 0).toUtf8() < b.section(QLatin1Char('='), 0, 0).toUtf8();
    });
    // Example: query "b=2&a=1" and host "HOST" give "GET\nhost\n/onca/xml\na=1&b=2".
    return "GET\n" + host.toLower().toUtf8() + "\n/onca/xml\n" + params.join(QLatin1Char('&')).toUtf8();
}

QString EncodeUmlauts(const QString& text)
{
    static const QList<QPair<QString, QString>> codes{
        {QStringLiteral("ä"), QStringLiteral("%c3%a4")}, {QStringLiteral("ö"), QStringLiteral("%c3%b6")},
        {QStringLiteral("ü"), QStringLiteral("%c3%bc")}, {QStringLiteral("Ä"), QStringLiteral("%c3%84")},
        {QStringLiteral("Ö"), QStringLiteral("%c3%96")}, {QStringLiteral("Ü"), QStringLiteral("%c3%9c")},
        {QStringLiteral("ß"), QStringLiteral("%c3%9f")}};
    QString t = text;
    // Only these seven characters are replaced, in lower-case hex; other non-ASCII characters pass
    // through unchanged.
    for (const auto& c : codes)
        t.replace(c.first, c.second);
    return t;
}

bool IsISBNText(const QString& text)
{
    // An empty text counts as ISBN text, since all_of over nothing is true.
    return std::all_of(text.begin(), text.end(), [](QChar c) {
        return c == QLatin1Char('-') || (c >= QLatin1Char('0') && c <= QLatin1Char('9')) ||
               c == QLatin1Char('X') || c == QLatin1Char('x');
    });
}

QString ISBN10CheckDigit(const QString& nineDigits)
{
    int sum = 0;
    // Weights run from 1 to 9; non-digits count as 0, and a shorter text simply adds fewer terms.
    // Example: "030640615" sums to 145, and 145 % 11 = 2 gives "2".
    for (int i = 0; i < 9 && i < nineDigits.size(); ++i) {
        const int d = nineDigits.at(i).digitValue();
        sum += (d < 0 ? 0 : d) * (i + 1);
    }
    const int rest = sum % 11;
    return rest == 10 ? QStringLiteral("X") : QString::number(rest);
}

QString ConvertISBN13To10(const QString& text)
{
    // Texts of 11 characters or fewer come back unchanged; a longer text loses its first three
    // characters, whatever they are, without hyphen removal. Example: "9780306406157" gives
    // "030640615" + "2".
    if (text.size() <= 11) return text;
    const QString nine = text.mid(3, 9);
    return nine + ISBN10CheckDigit(nine);
}

QString EAN13CheckDigit(const QString& twelveDigits)
{
    int sum = 0;
    for (int i = 0; i < 12 && i < twelveDigits.size(); ++i) {
        const int d = twelveDigits.at(i).digitValue();
        // Weights alternate 1 and 3 from the first digit. Example: "978030640615" sums to 93, so
        // (10 - 3) % 10 gives "7".
        sum += (d < 0 ? 0 : d) * (i % 2 ? 3 : 1);
    }
    return QString::number((10 - sum % 10) % 10);
}

QString ConvertISBN10To13(const QString& isbn10)
{
    QString t = isbn10;
    t.remove(QLatin1Char('-'));
    // Only a text of 10 characters after hyphen removal converts; anything else is returned as
    // given, hyphens included.
    if (t.size() != 10) return isbn10;
    const QString twelve = QStringLiteral("978") + t.left(9);
    return twelve + EAN13CheckDigit(twelve);
}

bool HasValidCheckDigit(const QString& text)
{
    QString t = text;
    t.remove(QLatin1Char('-'));
    t.remove(QLatin1Char(' '));
    const auto digits = [](const QString& s) {
        // isDigit alone accepts digits of other scripts; the ASCII bound keeps only "0" to "9".
        return std::all_of(s.begin(), s.end(), [](QChar c) { return c.isDigit() && c.unicode() < 128; });
    };
    // For ten characters only the first nine must be digits; the last is compared ignoring case,
    // so "x" matches an "X" check digit.
    if (t.size() == 10 && digits(t.left(9)))
        return t.right(1).compare(ISBN10CheckDigit(t.left(9)), Qt::CaseInsensitive) == 0;
    // Thirteen digits are checked as an EAN-13, which covers ISBN-13.
    if (t.size() == 13 && digits(t)) return t.right(1) == EAN13CheckDigit(t.left(12));
    return false;
}

} // namespace LookupRequests
