#pragma once

#include "lookup/lookupconfig.h"

#include <QByteArray>
#include <QString>

// How a search text becomes a request to one of the book-data services.
namespace LookupRequests {

// Request modes of BuildLookupURL.
enum Mode : quint8
{
    AmazonEan = 0,
    AmazonIsbn10 = 1,
    AmazonAsin = 2,
    AmazonKeywords = 3,
    UnionCatalogue = 4,
    NationalLibrary = 5,
    PriceSearch = 6
};

// The request URL of a mode; empty for any other mode and for a service
// whose host is not configured. startRecord counts for the national library
// only (1 = first record).
QString BuildLookupURL(quint8 mode, const QString& searchText, int startRecord, const LookupConfig& config);
// The URL of a JSON service (google, OpenLibrary, isbnDB, community); the
// search text goes in unchanged. Empty for other services.
QString BuildJSONLookupURL(int service, const QString& searchText, const LookupConfig& config);

// The current UTC time as the product-advertising service wants it, colons
// already encoded: 2024-05-07T09%3A05%3A03Z.
QString RequestTimestamp();
// HMAC-SHA256 of the text with the key, Base64 with "+" and "=" encoded.
QString SignRequest(const QByteArray& stringToSign, const QByteArray& secretKey);
// The text the product-advertising request signs: GET, host, path and the
// parameters sorted by name (the service's signature version 2).
QByteArray AmazonStringToSign(const QString& host, const QString& query);

// Umlauts as UTF-8 percent codes ("ü" -> "%c3%bc").
QString EncodeUmlauts(const QString& text);
// Only "-", digits, "X" and "x" (the empty text too).
bool IsISBNText(const QString& text);
// Characters 4 to 12 of a text longer than 11 and the ISBN-10 check digit.
QString ConvertISBN13To10(const QString& text);
// The check digit of nine ISBN digits: "0".."9" or "X".
QString ISBN10CheckDigit(const QString& nineDigits);
// "978" + the first nine digits of an ISBN-10 + the EAN check digit; other
// texts come back unchanged.
QString ConvertISBN10To13(const QString& isbn10);
// The EAN-13 check digit of twelve digits.
QString EAN13CheckDigit(const QString& twelveDigits);
// Whether the text (hyphens and blanks ignored) is an ISBN-10 or an
// EAN-13/ISBN-13 whose check digit is right.
bool HasValidCheckDigit(const QString& text);

} // namespace LookupRequests
