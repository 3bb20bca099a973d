/*
 * Maps loaded XML answers from four services, a product-advertising service, a union catalogue, a
 * price search and the national library's MARC records, into LookupResult fields and check boxes,
 * returning a MappingOutcome for the caller. Each Show function returns an unmapped outcome when
 * the document did not load, and reports service errors or the not-found message through
 * out.messages. LookupState carries numRec and xmlIndex between browsing steps, and resultsText
 * turns them into the counter line. The national library mapping may leave a reviewUrl for a
 * second fetch of the description page.
 */
#include "lookup/lookupmapping.h"

#include "lookup/lookuptext.h"

// Overwrites both name fields from the split of author, even when author is empty.
void LookupResult::splitAuthor()
{
    const LookupText::AuthorName n = LookupText::SplitAuthorname(author);
    lastname = n.lastname;
    firstname = n.firstname;
}

namespace LookupMapping {

namespace {

bool filled(const QString& s)
{
    return !s.isEmpty();
}

// A null node or a missing child gives an empty text, so callers can chain lookups without checks.
QString childText(const XmlNode* node, const QString& name)
{
    const XmlNode* c = node ? node->child(name) : nullptr;
    return c ? c->text : QString();
}

// Code, line break, Message of an error element; empty without Code.
QString errorText(const XmlNode* error)
{
    if (!error || !error->child(QStringLiteral("Code"))) return {};
    return childText(error, QStringLiteral("Code")) + QStringLiteral("\n\r") +
           childText(error, QStringLiteral("Message"));
}

// A review is never replaced by a shorter one.
bool takeReview(LookupResult& r, const QString& text)
{
    if (text.isEmpty() || text.size() < r.review.size()) return false;
    r.review = text;
    return true;
}

// ListPrice is preferred and LowestNewPrice is the fallback; with neither, the price fields are
// left as they were.
void amazonPrice(const XmlNode* items, LookupResult& r)
{
    const XmlNode* price = LookupXml::FindNodeByName(items, QStringLiteral("ListPrice"));
    if (!price) price = LookupXml::FindNodeByName(items, QStringLiteral("LowestNewPrice"));
    if (!price) return;
    r.price = childText(price, QStringLiteral("FormattedPrice"));
    r.unformattedPrice = childText(price, QStringLiteral("Amount"));
}

void amazonFields(const XmlNode* n, LookupResult& r)
{
    const auto text = [n](const char* name) { return LookupXml::FindNodeText(n, QString::fromLatin1(name)); };
    r.title = text("Title");
    r.author = text("Author");
    if (filled(r.author)) {
        r.splitAuthor();
    } else {
        // Without Author the Artist text is used whole as last name, and the first name is not
        // touched.
        r.author = text("Artist");
        r.lastname = r.author;
    }
    r.publisher = text("Publisher");
    r.publicationDate = text("PublicationDate");
    r.pages = text("NumberOfPages");
    r.isbn = text("ISBN");
    r.barcode = text("EAN");
    r.mediaType = text("Binding");
    r.edition = text("Edition");
    // cbTitle is not set by this mapping.
    amazonPrice(n, r);
    r.cbAuthor = filled(r.author);
    r.cbPublisher = filled(r.publisher);
    r.cbPublicationDate = filled(r.publicationDate);
    r.cbISBN = filled(r.isbn);
    r.cbBarcode = filled(r.barcode);
    r.cbMediaType = filled(r.mediaType);
    r.cbPrice = filled(r.price);
    r.cbEdition = filled(r.edition);
}

} // namespace

QString notFoundText()
{
    return QStringLiteral("Es wurde kein Eintrag mit derm Suchbegriff gefunden");
}

// Bulk runs and reviewAndPrice passes stay silent; the outcome is unmapped either way.
void notFound(const LookupState& state, MappingOutcome& out)
{
    if (!state.bulk && !state.reviewAndPrice) out.messages << notFoundText();
}

// With xmlIndexOffset 10, xmlIndex 3 and numRec 57 the text is "Suchergebnisse: 13 / 57".
QString resultsText(const LookupState& state)
{
    return QStringLiteral("Suchergebnisse: %1 / %2")
        .arg(state.xmlIndexOffset + state.xmlIndex)
        .arg(state.numRec);
}

MappingOutcome ShowAmazonAnswer(const XmlDocument& doc, LookupState& state, LookupResult& r)
{
    MappingOutcome out;
    if (!doc.loaded) return out;
    // A root Error is checked first, then errors inside Items/Request, and only then a missing
    // Items element, which gives the not-found message.
    const QString rootError = errorText(doc.root.child(QStringLiteral("Error")));
    if (!rootError.isEmpty()) {
        out.messages << rootError;
        return out;
    }
    const XmlNode* items = doc.root.child(QStringLiteral("Items"));
    const XmlNode* request = items ? items->child(QStringLiteral("Request")) : nullptr;
    if (const XmlNode* errors = request ? request->child(QStringLiteral("Errors")) : nullptr) {
        const QString text = errorText(errors->child(QStringLiteral("Error")));
        // An id that does not fit lets the window quietly try the next mode.
        if (!text.contains(QLatin1String("is not a valid value for ItemId")))
            out.messages << QStringLiteral("Der Amazon-Webservice meldet den folgenden Fehler:\n\r\n\r") +
                                text;
        return out;
    }
    if (!items) {
        notFound(state, out);
        return out;
    }
    // noImage records whether the answer named a cover; the outcome's coverUrl is not set here.
    const XmlNode* image = LookupXml::FindNodeByName(items, QStringLiteral("MediumImage"));
    r.imageUrl = childText(image, QStringLiteral("URL"));
    r.noImage = r.imageUrl.isEmpty();
    const XmlNode* review = LookupXml::FindNodeByName(items, QStringLiteral("EditorialReview"));
    r.cbReview = takeReview(r, childText(review, QStringLiteral("Content")));
    amazonFields(items, r);
    out.mapped = true;
    return out;
}

MappingOutcome ShowUnionCatalogueAnswer(const XmlDocument& doc, LookupState& state, LookupResult& r)
{
    MappingOutcome out;
    if (!doc.loaded) return out;
    const XmlNode* count = doc.root.child(QStringLiteral("zs:numberOfRecords"));
    // A missing count or a count of "0" gives the not-found message.
    if (!count || count->text.trimmed() == QLatin1String("0")) {
        notFound(state, out);
        return out;
    }
    // browseVisible is already set when the chosen index turns out to lie past numRec; that case
    // returns unmapped without a message.
    state.numRec = count->text.trimmed().toInt();
    out.browseVisible = state.numRec >= 2;
    r.noImage = true; // the catalogue names no pictures
    const XmlNode* records = doc.root.child(QStringLiteral("zs:records"));
    if (state.xmlIndex < 0) state.xmlIndex = 0;
    if (state.xmlIndex >= state.numRec) return out;
    out.resultsText = resultsText(state);
    // The record is picked by its position among the children of zs:records; too few children give
    // the not-found message.
    const XmlNode* record = records && size_t(state.xmlIndex) < records->children.size()
                                ? &records->children.at(size_t(state.xmlIndex))
                                : nullptr;
    const XmlNode* d = record ? record->child(QStringLiteral("zs:recordData")) : nullptr;
    if (!d) {
        notFound(state, out);
        return out;
    }
    const auto text = [d](const char* name) { return LookupXml::FindNodeText(d, QString::fromLatin1(name)); };
    r.cbReview = takeReview(r, text("dc:description"));
    r.title = text("dc:title");
    r.author = text("dc:contributor");
    if (filled(r.author)) r.splitAuthor();
    r.publicationDate = text("dc:date");
    r.pages = text("dc:format");
    r.isbn = text("dc:identifier");
    // Only the text after the first colon is kept: "ISBN: 3123456789" becomes "3123456789".
    if (r.isbn.contains(QLatin1Char(':'))) r.isbn = r.isbn.section(QLatin1Char(':'), 1).trimmed();
    // Publisher, barcode, media type, edition and price are not written, so their boxes follow
    // what earlier services left.
    r.cbAuthor = filled(r.author);
    r.cbPublicationDate = filled(r.publicationDate);
    r.cbISBN = filled(r.isbn);
    r.cbMediaType = filled(r.mediaType);
    r.cbEdition = filled(r.edition);
    r.cbPrice = filled(r.price);
    out.mapped = true;
    return out;
}

MappingOutcome ShowPriceSearchAnswer(const XmlDocument& doc, LookupState& state, LookupResult& r)
{
    MappingOutcome out;
    if (!doc.loaded) return out;
    const QString error = errorText(doc.root.child(QStringLiteral("Error")));
    if (!error.isEmpty()) {
        out.messages << error;
        return out;
    }
    const XmlNode* list = LookupXml::FindNodeByName(&doc.root, QStringLiteral("ResultList"));
    if (!list) {
        notFound(state, out);
        return out;
    }
    // Only the first Book of the result list is read, and its data comes from attributes.
    const XmlNode* book = list->child(QStringLiteral("Book"));
    if (!book) return out;
    const QString comment = book->attribute(QStringLiteral("comment"));
    // The comment replaces the review only when strictly longer; otherwise the review box is
    // unticked even if a review is held.
    if (filled(comment) && comment.size() > r.review.size()) {
        r.review = comment;
        r.cbReview = true;
    } else {
        r.cbReview = false;
    }
    r.title = book->attribute(QStringLiteral("title"));
    if (book->hasAttribute(QStringLiteral("author"))) r.author = book->attribute(QStringLiteral("author"));
    // Runs on the author held before as well when the attribute is missing; "A;B" becomes "A/B"
    // before the split.
    r.author.replace(QLatin1Char(';'), QLatin1Char('/'));
    if (filled(r.author)) r.splitAuthor();
    r.publisher.clear();
    r.barcode.clear();
    r.mediaType.clear();
    r.edition.clear();
    r.price.clear();
    r.unformattedPrice.clear();
    if (book->hasAttribute(QStringLiteral("isbn"))) r.isbn = book->attribute(QStringLiteral("isbn"));
    r.cbAuthor = filled(r.author);
    r.cbISBN = filled(r.isbn);
    r.cbBarcode = r.cbMediaType = r.cbPrice = r.cbEdition = false;
    r.cbPublisher = r.cbPublicationDate = false;
    QString picture = book->attribute(QStringLiteral("picurl"));
    if (picture.left(5).compare(QLatin1String("http:"), Qt::CaseInsensitive) == 0)
        picture = QStringLiteral("https:") + picture.mid(5, 250);
    r.imageUrl = picture;
    r.noImage = picture.isEmpty();
    out.coverUrl = picture;
    out.mapped = true;
    return out;
}

namespace {

// The list stops taking keywords once it reaches 375 characters, but the last keyword taken may
// still push it past that.
constexpr int kMaxKeywordsLength = 375;
constexpr int kMaxKeywordLength = 24;

// What the subfields of one record carry over from one to the next.
struct MarcState
{
    QString linkMediaType; // 856 q, for the 856 u that follows
};

void addKeyword(LookupResult& r, const QString& x)
{
    if (x.isEmpty() || x.size() > kMaxKeywordLength || r.keywords.size() >= kMaxKeywordsLength) return;
    // The duplicate test is a substring test, so "Kunst" is skipped once "Kunstgeschichte" is in
    // the list.
    if (x.contains(QLatin1Char(')')) || r.keywords.contains(x)) return;
    if (!r.keywords.isEmpty()) r.keywords += QStringLiteral(", ");
    r.keywords += x;
}

// Tag 020: code a holds an ISBN with optional text, code 9 a hyphenated form.
void isbnSubfield(const QString& code, const QString& x, LookupResult& r)
{
    if (code == QLatin1String("a")) {
        // "9783123456789 (kart.)" gives the first word "9783123456789"; such a word replaces a
        // barcode already held only when it has 13 characters.
        if (x.size() > 13) {
            const QString w = x.section(QLatin1Char(' '), 0, 0);
            if (r.barcode.isEmpty() || w.size() == 13) r.barcode = w;
        } else if (x.size() == 13) {
            r.barcode = x;
        } else if (!x.isEmpty()) {
            // Shorter values are taken as an ISBN and cut to ten characters.
            r.isbn = x.left(10);
        }
    } else if (code == QLatin1String("9")) {
        QString y = x;
        // "978-3-12-345678-9" loses its hyphens and, with 13 characters, becomes the barcode;
        // shorter values become the ISBN.
        y.remove(QLatin1Char('-'));
        if (y.size() == 13)
            r.barcode = y;
        else if (!y.isEmpty() && y.size() < 13)
            r.isbn = y;
    }
}

void marcSubfield(const QString& tag, const QString& code, const QString& x, LookupResult& r, MarcState& m,
                  MappingOutcome& out)
{
    const bool a = code == QLatin1String("a");
    // Tags 020 and 024 are handled before the empty-value check below; every other tag needs a
    // value.
    if (tag == QLatin1String("020")) {
        isbnSubfield(code, x, r);
    } else if (tag == QLatin1String("024")) {
        if (a && x.size() == 13) r.barcode = x;
    } else if (x.isEmpty()) {
        return; // every rule below wants a value
    } else if (tag == QLatin1String("100") && a) {
        r.author = x;
    } else if (tag == QLatin1String("245")) {
        if (a) r.title = x;
        if (code == QLatin1String("b") || code == QLatin1String("p")) r.subTitle = x;
        // A statement of responsibility fills the author only when field 100 has not done so.
        if (code == QLatin1String("c") && r.author.isEmpty()) r.author = x;
    } else if (tag == QLatin1String("250") && a) {
        r.edition = x;
    } else if (tag == QLatin1String("264")) {
        if (code == QLatin1String("b")) r.publisher = x;
        if (code == QLatin1String("c"))
            r.publicationDate = QString(x).remove(QLatin1Char('[')).remove(QLatin1Char(']'));
    } else if (tag == QLatin1String("300") && a) {
        r.pages = x;
    } else if (tag == QLatin1String("655") && a) {
        if (x == QLatin1String("Schulbuch")) r.isSchoolbook = true;
    } else if ((tag == QLatin1String("650") || tag == QLatin1String("653") || tag == QLatin1String("689")) &&
               a) {
        addKeyword(r, x);
    } else if (tag == QLatin1String("856")) {
        // m lives for the whole record, so a q stays in force for later u subfields, even in
        // another 856 field, until a new q comes.
        if (code == QLatin1String("q")) m.linkMediaType = x;
        if (code == QLatin1String("u") && m.linkMediaType == QLatin1String("text/html")) {
            // Clearing the review lets the description page fetched from reviewUrl replace it.
            r.review.clear();
            out.reviewUrl = x;
        }
    }
}

// The tag of a field, the code of a subfield: by name, else the first
// attribute as the format writes it.
QString keyAttribute(const XmlNode& node, const QString& name)
{
    if (node.hasAttribute(name)) return node.attribute(name);
    return node.attributes.isEmpty() ? QString() : node.attributes.first().second;
}

const XmlNode* nationalLibraryRecord(const XmlNode* response, LookupState& state, MappingOutcome& out)
{
    const XmlNode* count = LookupXml::FindNodeByName(response, QStringLiteral("numberOfRecords"));
    // Every failure path returns null, and the caller then returns an unmapped outcome without a
    // message.
    if (!count || count->text.trimmed() == QLatin1String("0")) return nullptr;
    state.numRec = count->text.trimmed().toInt();
    if (state.numRec <= 0) return nullptr;
    out.browseVisible = state.numRec >= 2;
    // Browsing past the end is held to the last record: xmlIndex 7 with numRec 5 becomes 4.
    state.xmlIndex = qBound(0, state.xmlIndex, state.numRec - 1);
    out.resultsText = resultsText(state);
    const XmlNode* records = response->child(QStringLiteral("records"));
    if (!records || size_t(state.xmlIndex) >= records->children.size()) return nullptr;
    const XmlNode* data = records->children.at(size_t(state.xmlIndex)).child(QStringLiteral("recordData"));
    // The record element is searched for beneath recordData, not taken as its direct child.
    return data ? LookupXml::FindNodeByName(data, QStringLiteral("record")) : nullptr;
}

// The price box is not touched by this mapping.
void nationalLibraryChecks(LookupResult& r)
{
    r.cbReview = filled(r.review);
    r.cbKeywords = filled(r.keywords);
    r.cbEdition = filled(r.edition);
    r.cbBarcode = filled(r.barcode);
    r.cbISBN = filled(r.isbn);
    r.cbAuthor = filled(r.author);
    r.cbTitle = filled(r.title);
    r.cbSubTitle = filled(r.subTitle);
    r.cbPublisher = filled(r.publisher);
    r.cbPublicationDate = filled(r.publicationDate);
    r.cbMediaType = filled(r.mediaType);
}

} // namespace

MappingOutcome ShowNationalLibraryAnswer(const XmlDocument& doc, LookupState& state, LookupResult& r,
                                         const LookupConfig& config)
{
    MappingOutcome out;
    if (!doc.loaded) return out;
    const XmlNode* response = LookupXml::FindNodeByName(&doc.root, QStringLiteral("searchRetrieveResponse"));
    // A diagnostics element anywhere in the response ends the pass unmapped without a message.
    if (!response || LookupXml::FindNodeByName(response, QStringLiteral("diagnostics"))) return out;
    const XmlNode* record = nationalLibraryRecord(response, state, out);
    if (!record) return out;
    MarcState m;
    for (const XmlNode& field : record->children) {
        const QString tag = keyAttribute(field, QStringLiteral("tag"));
        for (const XmlNode& sub : field.children) {
            r.mediaType.clear();
            // Each subfield text passes through RepairText before the rules see it.
            marcSubfield(tag, keyAttribute(sub, QStringLiteral("code")), LookupText::RepairText(sub.text), r,
                         m, out);
        }
    }
    // The author is split only once, after all fields, so whichever rule set it last decides the
    // names.
    if (filled(r.author)) r.splitAuthor();
    nationalLibraryChecks(r);
    // Any record after the first asks the caller to clear the picture shown.
    out.clearPicture = state.xmlIndex > 0;
    if (filled(r.barcode) && !config.hostDNBCover.isEmpty()) {
        // With barcode 9783123456789 the URL ends in "/opac/mvb/cover?isbn=9783123456789&size=m";
        // without a barcode or cover host no cover URL is set.
        r.imageUrl = QStringLiteral("https://") + config.hostDNBCover +
                     QStringLiteral("/opac/mvb/cover?isbn=") + r.barcode + QStringLiteral("&size=m");
        out.coverUrl = r.imageUrl;
    }
    out.mapped = true;
    return out;
}

} // namespace LookupMapping
