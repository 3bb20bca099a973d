/*
 * Turns a lookup request into parsed answers: builds the service URL, fetches the text through
 * HttpTransport::HttpGetText, parses XML or JSON, and appends the readable answer to the
 * LookupLog. After a successful answer the cover URL is pulled from it and, unless the lookup was
 * cancelled, the cover is downloaded into the caller's image. Reviews are fetched as HTML pages
 * and reduced to plain text.
 */
#include "lookup/lookupanswers.h"

#include "lookup/lookuprequests.h"
#include "lookup/lookuptext.h"
#include "platform/Dialogs.h"

#include <QJsonArray>
#include <QJsonDocument>

namespace LookupAnswers {

namespace {

// Case-insensitive substring match of the whole URL against each configured XML host.
bool isXmlServiceUrl(const QString& url, const LookupConfig& config)
{
    const QString upper = url.toUpper();
    for (const QString& host : config.xmlServiceHosts())
        if (upper.contains(host.toUpper())) return true;
    return false;
}

} // namespace

void AppendFormattedXML(const QString& answer, LookupLog& log)
{
    log.add(QString());
    log.appendText(LookupXml::FormatXMLText(answer));
}

// The host check follows the fetch, so an unlisted URL is requested and its answer then refused
// with "unbekannte URL". doc is replaced only when parsing succeeds; on failure the caller's
// document stays as it was.
bool FetchXMLAnswer(const LookupContext& ctx, LookupLog& log, const QString& url, XmlDocument& doc,
                    bool charsetFlag)
{
    QString text;
    if (!HttpTransport::HttpGetText(ctx, log, url, text, charsetFlag)) return false;
    if (!isXmlServiceUrl(url, ctx.config)) {
        Dialogs::instance().showMessage(QStringLiteral("unbekannte URL"));
        return false;
    }
    AppendFormattedXML(text, log);
    XmlDocument parsed = LookupXml::parse(text);
    if (!parsed.loaded) {
        log.add(parsed.error);
        Dialogs::instance().warning(parsed.error);
        return false;
    }
    doc = std::move(parsed);
    return true;
}

// The text from the first colon up to the next opening brace becomes "\":", e.g. {"ISBN:123":
// {...}} turns into {"ISBN":{...}}, so JSONImageURL can read the fixed key "ISBN". Without a
// colon, or without a brace after it, the text is returned unchanged.
QString FixOpenLibraryKey(const QString& text)
{
    const qsizetype p = text.indexOf(QLatin1Char(':'));
    if (p < 0) return text;
    const QChar openingBrace(0x7B); // spelled as a number: brace counters read the source
    const qsizetype brace = text.indexOf(openingBrace, p);
    if (brace < 0) return text;
    return text.left(p) + QStringLiteral("\":") + text.mid(brace);
}

bool FetchJSONAnswer(const LookupContext& ctx, LookupLog& log, const QString& url,
                     std::optional<QJsonObject>& object, bool charsetFlag, int service)
{
    QString text;
    if (!HttpTransport::HttpGetText(ctx, log, url, text, charsetFlag)) return false;
    if (LookupService(service) == LookupService::OpenLibrary) text = FixOpenLibraryKey(text);
    QJsonParseError error;
    const QJsonDocument json = QJsonDocument::fromJson(text.toUtf8(), &error);
    // Invalid JSON still returns true with object left empty: the request itself succeeded, and
    // LookupJSON then skips the cover.
    if (error.error != QJsonParseError::NoError || !json.isObject()) {
        log.add(QString());
        log.add(error.error != QJsonParseError::NoError ? error.errorString()
                                                        : QStringLiteral("Die Antwort ist kein JSON-Objekt"));
        return true;
    }
    object = json.object();
    log.add(QString());
    log.appendText(QString::fromUtf8(json.toJson(QJsonDocument::Indented)));
    return true;
}

QString AmazonImageURL(const XmlDocument& doc, QString* errorMessage)
{
    if (!doc.loaded) return {};
    // An Error element with a Code yields an empty URL and fills errorMessage; an Error without a
    // Code falls through to the normal item search.
    if (const XmlNode* error = doc.root.child(QStringLiteral("Error"))) {
        if (const XmlNode* code = error->child(QStringLiteral("Code"))) {
            const XmlNode* message = error->child(QStringLiteral("Message"));
            if (errorMessage)
                *errorMessage = code->text + QStringLiteral("\n\r") + (message ? message->text : QString());
            return {};
        }
    }
    const XmlNode* items = doc.root.child(QStringLiteral("Items"));
    const XmlNode* image = LookupXml::FindNodeByName(items, QStringLiteral("MediumImage"));
    const XmlNode* url = image ? image->child(QStringLiteral("URL")) : nullptr;
    return url ? url->text : QString();
}

QString JSONImageURL(const QJsonObject& object, int item, int service)
{
    if (LookupService(service) == LookupService::OpenLibrary)
        return object.value(QStringLiteral("ISBN"))
            .toObject()
            .value(QStringLiteral("thumbnail_url"))
            .toString();
    if (LookupService(service) != LookupService::Google) return {};
    const QJsonArray items = object.value(QStringLiteral("items")).toArray();
    // An index outside the items array, including an answer without items, gives an empty URL.
    if (item < 0 || item >= items.size()) return {};
    return items.at(item)
        .toObject()
        .value(QStringLiteral("volumeInfo"))
        .toObject()
        .value(QStringLiteral("imageLinks"))
        .toObject()
        .value(QStringLiteral("smallThumbnail"))
        .toString();
}

QString HtmlToText(const LookupContext& ctx, const QString& url, LookupLog& log, bool charsetFlag)
{
    QString u = url;
    u.replace(QLatin1String("&amp;"), QLatin1String("&"));
    // A separate log is needed because HttpGetText clears the log it gets; its lines are then
    // appended so the caller's earlier entries survive.
    LookupLog fetchLog;
    QString html;
    const bool ok = HttpTransport::HttpGetText(ctx, fetchLog, u, html, charsetFlag);
    log.add(QString());
    for (const QString& line : fetchLog.lines())
        log.add(line);
    return ok ? LookupText::HtmlPageToText(html) : QString();
}

void completeReview(const LookupContext& ctx, const MappingOutcome& outcome, LookupResult& r, LookupLog& log,
                    bool charsetFlag)
{
    if (outcome.reviewUrl.isEmpty()) return;
    r.review = HtmlToText(ctx, outcome.reviewUrl, log, charsetFlag);
    // The review box is ticked only when the page gave some text.
    r.cbReview = !r.review.isEmpty();
}

bool LookupXML(const LookupContext& ctx, quint8 mode, const QString& searchText, XmlDocument& doc,
               int startRecord, bool charsetFlag, LookupLog& log, QImage& picture)
{
    const QString url = LookupRequests::BuildLookupURL(mode, searchText, startRecord, ctx.config);
    const bool ok = FetchXMLAnswer(ctx, log, url, doc, charsetFlag);
    // Modes above UnionCatalogue take no cover from the XML answer; the cover step also runs only
    // after a successful fetch and is skipped once the lookup is cancelled.
    if (!ok || mode > LookupRequests::UnionCatalogue) return ok;
    const QString cover = AmazonImageURL(doc);
    if (!cover.isEmpty() && !(ctx.cancel && ctx.cancel->isCancelled()))
        picture = HttpTransport::DownloadCoverImage(ctx, cover, log);
    return ok;
}

bool LookupJSON(const LookupContext& ctx, const QString& searchText, std::optional<QJsonObject>& object,
                QImage& picture, bool charsetFlag, int service, LookupLog& log)
{
    const QString url = LookupRequests::BuildJSONLookupURL(service, searchText, ctx.config);
    const bool ok = FetchJSONAnswer(ctx, log, url, object, charsetFlag, service);
    // A successful fetch without a parsed object returns true but leaves picture untouched.
    if (!ok || !object) return ok;
    const QString cover = JSONImageURL(*object, 0, service);
    if (!cover.isEmpty() && !(ctx.cancel && ctx.cancel->isCancelled()))
        picture = HttpTransport::DownloadCoverImage(ctx, cover, log);
    return ok;
}

} // namespace LookupAnswers
