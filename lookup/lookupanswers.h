#pragma once

#include "lookup/httptransport.h"
#include "lookup/lookupmapping.h"
#include "lookup/lookupxml.h"

#include <QImage>
#include <QJsonObject>
#include <optional>

// Fetching and loading the answers of the book-data services, and the two
// entry operations the lookup window calls.
namespace LookupAnswers {

// GET, check that the URL belongs to one of the XML services ("unbekannte
// URL" otherwise), log the pretty-printed answer and load it. An answer that
// is not well-formed XML shows the parser's message; false then, and for any
// failed fetch.
bool FetchXMLAnswer(const LookupContext& ctx, LookupLog& log, const QString& url, XmlDocument& doc,
                    bool charsetFlag);
// GET and parse; the OpenLibrary answer's outer key (named after the ISBN)
// becomes "ISBN". A parse error leaves the object unassigned and still gives
// true; a failed fetch gives false.
bool FetchJSONAnswer(const LookupContext& ctx, LookupLog& log, const QString& url,
                     std::optional<QJsonObject>& object, bool charsetFlag, int service);
// The OpenLibrary key fix on the answer text.
QString FixOpenLibraryKey(const QString& text);

// The memo text + line break + the list's text pretty-printed.
void AppendFormattedXML(const QString& answer, LookupLog& log);

// The cover of a product-advertising answer (text of URL below the first
// MediumImage under Items). A service error gives an empty URL and its text
// (Code, line break, Message) in errorMessage.
QString AmazonImageURL(const XmlDocument& doc, QString* errorMessage = nullptr);
// The cover of item i of a JSON answer: google's smallThumbnail, the
// OpenLibrary answer's thumbnail_url; empty for the others.
QString JSONImageURL(const QJsonObject& object, int item, int service);

// A description page of the national library as text ("&amp;" in the URL
// becomes "&"); the fetch's lines are added to log. Empty on any failure.
QString HtmlToText(const LookupContext& ctx, const QString& url, LookupLog& log, bool charsetFlag);

// The national library's description page of a mapping, fetched into the
// review (its box ticked when text came).
void completeReview(const LookupContext& ctx, const MappingOutcome& outcome, LookupResult& r, LookupLog& log,
                    bool charsetFlag);

// Build the URL of the mode, fetch and load the answer, fetch the cover the
// answer names (modes 0-4). The result is that of FetchXMLAnswer.
bool LookupXML(const LookupContext& ctx, quint8 mode, const QString& searchText, XmlDocument& doc,
               int startRecord, bool charsetFlag, LookupLog& log, QImage& picture);
// The same for the JSON services 1, 2, 4 and 6.
bool LookupJSON(const LookupContext& ctx, const QString& searchText, std::optional<QJsonObject>& object,
                QImage& picture, bool charsetFlag, int service, LookupLog& log);

} // namespace LookupAnswers
