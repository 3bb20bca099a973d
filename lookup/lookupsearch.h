#pragma once

#include "lookup/httptransport.h"
#include "lookup/lookupmapping.h"
#include "lookup/lookupxml.h"

#include <QImage>
#include <QJsonObject>
#include <functional>
#include <optional>

// One lookup as the lookup window runs it: the chosen service (or the
// combined search) asked for the search text, its answer mapped onto the
// result, the cover and the description pages fetched, and the browsing
// through the hits. No widgets: the window shows what the search holds and
// is told through the callbacks while the search runs.
class LookupSearch
{
public:
    explicit LookupSearch(LookupContext ctx);

    LookupContext ctx;
    LookupState state; // state.searchText is the window's SearchText
    LookupResult result;
    LookupLog log;
    XmlDocument doc;                 // the last XML answer
    std::optional<QJsonObject> json; // the last JSON answer
    QImage picture;                  // the cover shown

    int service = int(LookupService::Combined); // the chooser's index
    QString editText;                           // the free-text field (services 1 and 5)
    QString recordTitle;                        // the medium's title: the combined search's last try
    bool charsetFlag = false;                   // "Japan. Zeichen"

    // Told while the search runs (each may be empty).
    std::function<void(const QString& line)> onSearchLine; // "Suche mit Typ …"
    std::function<void(const QString& text)> onMessage;    // to show now, in order
    std::function<void(int index)> onServiceShown;         // the chooser shows another index
    std::function<void(bool busy)> onBusy;                 // a request is under way

    // The search from start record startRecord (the national library's
    // paging); what the answers do not fill keeps its value.
    void run(int startRecord);
    // Every result field, box and the picture emptied; browsing hidden.
    void clearResult();

    // Browsing through the hits ("<" and ">").
    bool browseVisible = false;
    bool prevEnabled = false, nextEnabled = false;
    QString resultsText; // "Suchergebnisse: …"
    void next();
    void prev();

    bool cancelled() const { return ctx.cancel && ctx.cancel->isCancelled(); }

    // "Suche mit Typ %s\n\rnach %s".
    static QString searchLine(const QString& kind, const QString& text);

private:
    void askAmazon(quint8 mode);
    void askJSON(int jsonService);
    void askUnionCatalogue();
    void askNationalLibrary(int startRecord);
    void askPriceSearch();
    void runCombined(int startRecord);
    bool pagesNationalLibrary() const;
    void fetchPage(int startRecord);
    bool stepList(int step);
    void showNationalLibraryRecord();
    void apply(const MappingOutcome& outcome);
    void showPicture(const QImage& image);
    void showSearchLine(const QString& kind);
    void busy(bool on);
    void showService(int index);

    QString m_searchAtStart;
};

class Connection;

// The chosen service, kept in the settings (column ITEMDATASERVICE).
namespace LookupServiceSetting {
// The stored index; the product-advertising service (0) no longer answers
// libraries: it is switched to the combined search, with the notice (unless
// quiet). The notice's text is amazonNotice().
int load(Connection& conn, bool quiet = false);
// Every settings row gets the index.
void store(Connection& conn, int index);
QString amazonNotice();
} // namespace LookupServiceSetting
