#pragma once

#include "lookup/lookupconfig.h"
#include "lookup/lookupxml.h"

#include <QString>
#include <QStringList>

// The book fields an answer fills, with the take-over check box of each.
// "Set from its field": the box is ticked exactly when the field is not
// empty.
struct LookupResult
{
    QString title, subTitle, author, lastname, firstname, publisher, publicationDate, pages, isbn, barcode;
    QString price;            // as shown
    QString unformattedPrice; // as number text
    QString edition, mediaType, keywords, review;
    QString imageUrl;
    bool isSchoolbook = false;
    int classFrom = 0, classTo = 0;
    QString subject;

    bool cbTitle = false, cbSubTitle = false, cbAuthor = false, cbPublisher = false,
         cbPublicationDate = false;
    bool cbISBN = false, cbBarcode = false, cbPrice = false, cbEdition = false, cbMediaType = false;
    bool cbKeywords = false, cbReview = false, cbPicture = false;
    bool noImage = false; // the answer names no picture

    // SplitAuthorname of author into lastname and firstname.
    void splitAuthor();
};

// Paging and mode of one lookup (the lookup window's fields).
struct LookupState
{
    QString searchText;
    int jsonIndex = -1; // current item of a JSON list; -1: choose automatically
    int numRec = 0;     // records the SRU service reports
    int xmlIndex = 0;   // current record within the fetched page
    int xmlIndexOffset = 1;
    bool reviewAndPrice = false; // only description, price and picture wanted
    bool bulk = false;           // several records at once: no messages
};

// What a mapping asks of the window besides the fields.
struct MappingOutcome
{
    bool mapped = false;
    QStringList messages;       // to show, in order
    bool browseVisible = false; // "<" and ">"
    QString resultsText;        // "Suchergebnisse: 3 / 25"; empty = unchanged
    QString coverUrl;           // to download; when it loads, show it and tick cbPicture
    bool clearPicture = false;
    QString reviewUrl; // national library: the review becomes HtmlToText of this page
};

namespace LookupMapping {

QString notFoundText();

MappingOutcome ShowAmazonAnswer(const XmlDocument& doc, LookupState& state, LookupResult& r);
MappingOutcome ShowUnionCatalogueAnswer(const XmlDocument& doc, LookupState& state, LookupResult& r);
MappingOutcome ShowNationalLibraryAnswer(const XmlDocument& doc, LookupState& state, LookupResult& r,
                                         const LookupConfig& config);
MappingOutcome ShowPriceSearchAnswer(const XmlDocument& doc, LookupState& state, LookupResult& r);

// The "not found" message, unless the state forbids messages.
void notFound(const LookupState& state, MappingOutcome& out);
// "Suchergebnisse: " + position + " / " + count.
QString resultsText(const LookupState& state);

} // namespace LookupMapping
