/*
 * Runs one book-data search and the browsing through its hits for the lookup window. run chooses
 * the service, and each ask method fetches the answer into doc or json through LookupXML or
 * LookupJSON. A mapping function then fills result and a MappingOutcome, which apply carries out:
 * messages, browse buttons, results text, review and cover picture. The window is reached only
 * through the optional callbacks onSearchLine, onBusy, onServiceShown and onMessage. next and prev
 * step within a loaded list or, for the national library, move a position made of xmlIndex within
 * a page of ten plus xmlIndexOffset, fetching a new page when it leaves the current one.
 */
#include "lookup/lookupsearch.h"

#include "lookup/lookupanswers.h"
#include "lookup/lookupjsonmapping.h"
#include "lookup/lookuprequests.h"
#include "platform/Connection.h"
#include "platform/Dialogs.h"

#include <QJsonArray>
#include <algorithm>

using namespace LookupAnswers;
using namespace LookupMapping;

LookupSearch::LookupSearch(LookupContext context) : ctx(std::move(context)) {}

QString LookupSearch::searchLine(const QString& kind, const QString& text)
{
    return QStringLiteral("Suche mit Typ %1\n\rnach %2").arg(kind, text);
}

void LookupSearch::showSearchLine(const QString& kind)
{
    // Shows the text as it was when run started, not the edited or encoded text actually sent.
    if (onSearchLine) onSearchLine(searchLine(kind, m_searchAtStart));
}

void LookupSearch::busy(bool on)
{
    if (onBusy) onBusy(on);
}

void LookupSearch::showService(int index)
{
    service = index;
    if (onServiceShown) onServiceShown(index);
}

void LookupSearch::showPicture(const QImage& image)
{
    // A null image, as from a failed download, leaves the earlier picture and its tick in place.
    if (image.isNull()) return;
    picture = image;
    result.cbPicture = true;
}

void LookupSearch::apply(const MappingOutcome& outcome)
{
    // Messages are dropped when no onMessage handler is set.
    for (const QString& m : outcome.messages)
        if (onMessage) onMessage(m);
    // browseVisible is only ever raised here; clearResult lowers it.
    if (outcome.browseVisible) browseVisible = true;
    if (!outcome.resultsText.isEmpty()) resultsText = outcome.resultsText;
    if (outcome.clearPicture) {
        picture = QImage();
        result.cbPicture = false;
    }
    // The review is completed before the cover download, so the outcome's reviewUrl is handled
    // even when a cancel skips the cover.
    completeReview(ctx, outcome, result, log, charsetFlag);
    if (!outcome.coverUrl.isEmpty() && !cancelled())
        showPicture(HttpTransport::DownloadCoverImage(ctx, outcome.coverUrl, log));
}

void LookupSearch::clearResult()
{
    // the school-book values too: they must not pass on to the next medium
    result = LookupResult();
    picture = QImage();
    browseVisible = false;
    prevEnabled = nextEnabled = false;
}

void LookupSearch::askAmazon(quint8 mode)
{
    if (cancelled()) return;
    busy(true);
    // The document is reset before each fetch, so a failed load cannot map the previous answer.
    doc = XmlDocument();
    QImage image;
    if (LookupXML(ctx, mode, state.searchText, doc, 1, charsetFlag, log, image))
        apply(ShowAmazonAnswer(doc, state, result));
    showPicture(image);
    busy(false);
}

void LookupSearch::askJSON(int jsonService)
{
    if (cancelled()) return;
    busy(true);
    json.reset();
    QImage image;
    const bool loaded = LookupJSON(ctx, state.searchText, json, image, charsetFlag, jsonService, log);
    // Reset after every load, so the mapping chooses the item itself instead of keeping an index
    // from an earlier list.
    state.jsonIndex = -1;
    if (loaded && json) {
        if (jsonService == int(LookupService::Google)) apply(ShowGoogleAnswer(*json, state, result));
        if (jsonService == int(LookupService::OpenLibrary))
            apply(ShowOpenLibraryAnswer(*json, state, result));
        if (jsonService == int(LookupService::Community)) apply(ShowCommunityAnswer(*json, state, result));
        // isbnDB has no mapping: its answer only reaches the log
    }
    showPicture(image);
    busy(false);
}

void LookupSearch::askUnionCatalogue()
{
    if (cancelled()) return;
    busy(true);
    doc = XmlDocument();
    QImage image;
    if (LookupXML(ctx, LookupRequests::UnionCatalogue, state.searchText, doc, 1, charsetFlag, log, image))
        apply(ShowUnionCatalogueAnswer(doc, state, result));
    showPicture(image);
    busy(false);
}

void LookupSearch::askNationalLibrary(int startRecord)
{
    if (cancelled()) return;
    busy(true);
    doc = XmlDocument();
    QImage image;
    if (LookupXML(ctx, LookupRequests::NationalLibrary, state.searchText, doc, startRecord, charsetFlag, log,
                  image))
        apply(ShowNationalLibraryAnswer(doc, state, result, ctx.config));
    showPicture(image);
    busy(false);
}

void LookupSearch::askPriceSearch()
{
    if (cancelled()) return;
    busy(true);
    doc = XmlDocument();
    QImage image;
    if (LookupXML(ctx, LookupRequests::PriceSearch, state.searchText, doc, 1, charsetFlag, log, image))
        apply(ShowPriceSearchAnswer(doc, state, result));
    showPicture(image);
    busy(false);
}

void LookupSearch::runCombined(int startRecord)
{
    showSearchLine(QStringLiteral("ISBN"));
    showService(int(LookupService::Google));
    // The JSON services contribute only description, price and picture here; a bulk run skips the
    // first of them and asks only the community service.
    state.reviewAndPrice = true;
    if (!state.bulk) askJSON(int(LookupService::Google));
    showService(int(LookupService::Community));
    askJSON(int(LookupService::Community));
    showService(int(LookupService::Combined));
    // the national library gives the whole record
    state.reviewAndPrice = false;
    askNationalLibrary(startRecord);
    // The fallback runs only when no title was found, recordTitle is set and the search has not
    // been cancelled.
    if (result.title.isEmpty() && !recordTitle.isEmpty() && !cancelled()) {
        // no hit for the code: the medium's title as a title search
        const QString code = state.searchText;
        QString title = recordTitle;
        // Only "ä" is encoded and blanks become "+"; the code is restored afterwards, so paging
        // and later searches use it again.
        title.replace(QStringLiteral("ä"), QStringLiteral("%C3%A4"))
            .replace(QLatin1Char(' '), QLatin1Char('+'));
        state.searchText = title;
        askNationalLibrary(startRecord);
        state.searchText = code;
    }
}

void LookupSearch::run(int startRecord)
{
    m_searchAtStart = state.searchText;
    // An edited text replaces the search text, with its blanks already as %20 before the request
    // builders see it.
    if (!editText.isEmpty()) {
        state.searchText = editText;
        state.searchText.replace(QLatin1Char(' '), QStringLiteral("%20"));
    }
    // Cleared so that the not-found check at the end reflects only this run.
    result.title.clear();
    const qsizetype L = state.searchText.size();
    switch (LookupService(service)) {
    case LookupService::Amazon:
        // A ten-character text is tried as ISBN-10 and anything else as EAN; an empty title then
        // retries the same text as ASIN.
        showSearchLine(L == 10 ? QStringLiteral("ISBN") : QStringLiteral("EAN"));
        askAmazon(L == 10 ? LookupRequests::AmazonIsbn10 : LookupRequests::AmazonEan);
        if (result.title.isEmpty()) {
            showSearchLine(QStringLiteral("ASIN"));
            askAmazon(LookupRequests::AmazonAsin);
        }
        break;
    case LookupService::Google:
    case LookupService::OpenLibrary:
    case LookupService::IsbnDB:
    case LookupService::Community:
        showSearchLine(editText.isEmpty() ? QStringLiteral("ISBN") : QStringLiteral("Text"));
        askJSON(service);
        break;
    case LookupService::GBV:
        // Texts of nine characters or fewer skip this service and, outside bulk runs, end in the
        // not-found message.
        if (L > 9) {
            showSearchLine(QStringLiteral("ISBN"));
            askUnionCatalogue();
        }
        break;
    case LookupService::DNB:
        if (L > 9) {
            showSearchLine(editText.isEmpty() ? QStringLiteral("ISBN") : QStringLiteral("Text"));
            askNationalLibrary(startRecord);
        }
        break;
    case LookupService::Combined:
        if (L > 9) runCombined(startRecord);
        break;
    case LookupService::EuroBuch:
        if (L > 9) {
            showSearchLine(QStringLiteral("ISBN"));
            askPriceSearch();
        }
        break;
    }
    // Not shown during bulk runs or after a cancel.
    if (result.title.isEmpty() && !state.bulk && !cancelled() && onMessage) onMessage(notFoundText());
}

bool LookupSearch::pagesNationalLibrary() const
{
    // the combined search's hit list is the national library's
    return service == int(LookupService::DNB) || service == int(LookupService::Combined);
}

void LookupSearch::fetchPage(int startRecord)
{
    // For the national library alone the whole search runs again with the new start record; for
    // the combined search only the national library is asked, so the other services are not
    // fetched again.
    if (service == int(LookupService::DNB)) {
        run(startRecord);
        return;
    }
    askNationalLibrary(startRecord);
}

// Returns true when the step was handled here or there is nothing to step through; false only for
// services paged through the national library, which next and prev then handle themselves.
bool LookupSearch::stepList(int step)
{
    if (service == int(LookupService::Google)) {
        if (!json) return true;
        const qsizetype items = json->value(QLatin1String("items")).toArray().size();
        // Example: three items at index 2 and step +1 stay at 2, and next is disabled because 2 is
        // not below 2.
        state.jsonIndex = std::clamp<int>(state.jsonIndex + step, 0, int(std::max<qsizetype>(items - 1, 0)));
        state.reviewAndPrice = false;
        apply(ShowGoogleAnswer(*json, state, result));
        prevEnabled = state.jsonIndex > 0;
        nextEnabled = state.jsonIndex < items - 1;
        return true;
    }
    if (service == int(LookupService::GBV)) {
        // The union catalogue steps through the records already fetched, bounded by numRec,
        // without fetching a new page.
        state.xmlIndex = std::clamp(state.xmlIndex + step, 0, std::max(state.numRec - 1, 0));
        apply(ShowUnionCatalogueAnswer(doc, state, result));
        prevEnabled = state.xmlIndex > 0;
        nextEnabled = state.xmlIndex < state.numRec - 1;
        return true;
    }
    return !pagesNationalLibrary(); // any other service: nothing to step through
}

void LookupSearch::showNationalLibraryRecord()
{
    // clearResult hides the browse buttons, so their visibility is carried across the record
    // change.
    const bool visible = browseVisible;
    clearResult();
    browseVisible = visible;
    apply(ShowNationalLibraryAnswer(doc, state, result, ctx.config));
}

void LookupSearch::next()
{
    prevEnabled = nextEnabled = false;
    if (stepList(1)) return;
    // xmlIndex + xmlIndexOffset is the 1-based number of the shown record; once it reaches numRec
    // there is no next record.
    if (state.xmlIndex + state.xmlIndexOffset >= state.numRec) {
        prevEnabled = state.xmlIndex + state.xmlIndexOffset > 1;
        return; // the last record: "next" stays off
    }
    ++state.xmlIndex;
    if (state.xmlIndex >= 10) {
        // the next page of ten records
        state.xmlIndex = 0;
        // The offset moves ten on but at most to numRec - 10. Example: numRec 25, offset 1, index
        // 9: the index wraps to 0, the offset becomes 11, and record 11 is fetched and shown.
        state.xmlIndexOffset =
            state.xmlIndexOffset + 10 < state.numRec - 10 ? state.xmlIndexOffset + 10 : state.numRec - 10;
        fetchPage(state.xmlIndexOffset);
    }
    showNationalLibraryRecord();
    prevEnabled = true;
    nextEnabled = state.xmlIndex + state.xmlIndexOffset < state.numRec;
}

void LookupSearch::prev()
{
    const bool wasPrev = prevEnabled;
    prevEnabled = nextEnabled = false;
    if (stepList(-1)) return;
    bool first = false;
    // At the start of a page the offset either returns to 1, with prev then off, or steps ten back
    // with the last record of that page shown. Example: offset 11 at index 0 gives offset 1 and
    // index 9, which is record 10.
    if (state.xmlIndex == 0) {
        if (state.xmlIndexOffset <= 10) {
            state.xmlIndexOffset = 1;
            first = true;
        } else {
            state.xmlIndex = 9;
            state.xmlIndexOffset -= 10;
        }
        fetchPage(state.xmlIndexOffset);
    } else {
        --state.xmlIndex;
    }
    showNationalLibraryRecord();
    // prev stays on if it was on before or if a record precedes the shown one.
    prevEnabled = !first && (wasPrev || state.xmlIndex + state.xmlIndexOffset > 1);
    nextEnabled = true;
}

namespace LookupServiceSetting {

QString amazonNotice()
{
    return QStringLiteral(
        "Sie haben AMAZON als Dienstleister für den Buchdatenabruf eingestellt.\n\rAMAZON liefert Buchdaten "
        "nur "
        "noch an Händler aus. Ihre Sucheinstellung wird nun automatisch\n\rauf den Wert \"Kombi-Suche\" "
        "geändert. Die Daten werden dabei nacheinander bei google,\n\rder Deutschen Nationalbibliothek und "
        "der "
        "Tamlo-Community abgerufen und zusammengefasst.");
}

int load(Connection& conn, bool quiet)
{
    // Only the row of mandant 1 is read.
    const int index =
        conn.scalar(QStringLiteral("select ItemDataService from settings where mandant=1")).toInt();
    // Values other than Amazon are clamped into the range 0 to EuroBuch.
    if (index != int(LookupService::Amazon)) return std::clamp(index, 0, int(LookupService::EuroBuch));
    if (!quiet) Dialogs::instance().showMessage(amazonNotice());
    // A stored Amazon choice is replaced in the database by the combined search, and the notice is
    // shown unless quiet is set.
    store(conn, int(LookupService::Combined));
    return int(LookupService::Combined);
}

void store(Connection& conn, int index)
{
    // Writes the index into itemdataservice of every row of settings.
    conn.execute(QStringLiteral("update settings set itemdataservice = :I"), {{QStringLiteral("I"), index}});
}

} // namespace LookupServiceSetting
