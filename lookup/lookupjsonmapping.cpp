/*
 * Maps a parsed JSON answer from one of three services into LookupResult fields and their check
 * boxes, and returns a MappingOutcome telling the caller whether anything was mapped, which cover
 * URL to fetch, whether browsing makes sense and which messages to show. LookupState is shared
 * with the caller: jsonIndex selects the item among several Google results, searchText drives the
 * automatic choice, and reviewAndPrice limits a pass to review, price and cover. A box is ticked
 * from whether its field ended up holding text.
 */
#include "lookup/lookupjsonmapping.h"

#include "lookup/lookuptext.h"

#include <QJsonArray>

namespace LookupMapping {

namespace {

bool filled(const QString& s)
{
    return !s.isEmpty();
}

// Text values go through RepairText; dates, page counts and prices use jsonText directly.
QString repaired(const QJsonValue& v)
{
    return LookupText::RepairText(jsonText(v));
}

// A missing key or a non-object value gives an empty object, so chained lookups never fail.
QJsonObject objectOf(const QJsonObject& o, const char* key)
{
    return o.value(QLatin1String(key)).toObject();
}

// The automatic choice: the item whose identifiers hold the search text;
// -2 when an item without volume data stops the search.
int chooseGoogleItem(const QJsonArray& items, const QString& searchText)
{
    for (qsizetype i = 0; i < items.size(); ++i) {
        const QJsonObject item = items.at(i).toObject();
        if (!item.contains(QLatin1String("volumeInfo"))) return -2;
        const QJsonArray ids =
            objectOf(item, "volumeInfo").value(QLatin1String("industryIdentifiers")).toArray();
        for (const QJsonValue& id : ids)
            if (jsonText(id.toObject().value(QLatin1String("identifier"))) == searchText) return int(i);
    }
    return -1;
}

// Used when the answer has no items: the boxes then follow the fields already filled by an earlier
// service, cbTitle included.
void googleChecksFromFields(LookupResult& r)
{
    r.cbTitle = filled(r.title);
    r.cbPublisher = filled(r.publisher);
    r.cbPublicationDate = filled(r.publicationDate);
    r.cbMediaType = filled(r.mediaType);
    r.cbEdition = filled(r.edition);
    r.cbAuthor = filled(r.author);
    r.cbBarcode = filled(r.barcode);
    r.cbISBN = filled(r.isbn);
    r.cbReview = filled(r.review);
    r.cbPrice = filled(r.price);
}

// Overwrites the descriptive fields; mediaType and edition are cleared, so their boxes end
// unticked.
void googleVolume(const QJsonObject& v, LookupResult& r)
{
    r.title = repaired(v.value(QLatin1String("title")));
    r.cbTitle = filled(r.title);
    r.publisher = repaired(v.value(QLatin1String("publisher")));
    r.publicationDate = jsonText(v.value(QLatin1String("publishedDate")));
    r.mediaType.clear();
    r.pages = jsonText(v.value(QLatin1String("pageCount")));
    r.edition.clear();
    // A missing or empty authors array gives an undefined value, so author becomes empty.
    r.author = repaired(v.value(QLatin1String("authors")).toArray().at(0));
    r.splitAuthor();
    // Both boxes start unticked; a barcode or ISBN from earlier stays in its field unless an
    // identifier of that type replaces it.
    r.cbBarcode = r.cbISBN = false;
    for (const QJsonValue& idValue : v.value(QLatin1String("industryIdentifiers")).toArray()) {
        const QJsonObject id = idValue.toObject();
        const QString type = jsonText(id.value(QLatin1String("type")));
        if (type == QLatin1String("ISBN_13")) {
            r.barcode = jsonText(id.value(QLatin1String("identifier")));
            r.cbBarcode = filled(r.barcode);
        } else if (type == QLatin1String("ISBN_10")) {
            r.isbn = jsonText(id.value(QLatin1String("identifier")));
            r.cbISBN = filled(r.isbn);
        }
    }
    r.cbPublisher = filled(r.publisher);
    r.cbPublicationDate = filled(r.publicationDate);
    r.cbMediaType = filled(r.mediaType);
    r.cbEdition = filled(r.edition);
    r.cbAuthor = filled(r.author);
}

// Without listPrice the price, unformattedPrice and their box are left as they were. An amount of
// 12.5 with currency EUR gives price "12.5 EUR" and unformattedPrice "12.5".
void googlePrice(const QJsonObject& item, LookupResult& r)
{
    const QJsonObject sale = objectOf(item, "saleInfo");
    if (!sale.contains(QLatin1String("listPrice"))) return;
    const QJsonObject price = objectOf(sale, "listPrice");
    const QString amount = jsonText(price.value(QLatin1String("amount")));
    r.unformattedPrice = amount;
    r.price = amount + QLatin1Char(' ') + jsonText(price.value(QLatin1String("currencyCode")));
    r.cbPrice = filled(r.price);
}

} // namespace

// Numbers use the 'g' format with 15 digits, so 320.0 gives "320" and 0.1 gives "0.1"; booleans,
// null, arrays and objects give an empty text.
QString jsonText(const QJsonValue& value)
{
    if (value.isString()) return value.toString();
    if (value.isDouble()) return QString::number(value.toDouble(), 'g', 15);
    return {};
}

MappingOutcome ShowGoogleAnswer(const QJsonObject& object, LookupState& state, LookupResult& r)
{
    MappingOutcome out;
    // A missing items array yields an outcome with mapped false and no message.
    if (!object.value(QLatin1String("items")).isArray()) {
        // An earlier service of the same search keeps its check boxes.
        googleChecksFromFields(r);
        return out;
    }
    const QJsonArray items = object.value(QLatin1String("items")).toArray();
    out.browseVisible = items.size() > 1;
    // jsonIndex -1 means no item chosen yet. A chooser result of -1 falls back to the first item,
    // while -2 ends the pass with the not-found message.
    if (state.jsonIndex == -1) {
        const int chosen = chooseGoogleItem(items, state.searchText);
        if (chosen == -2) {
            notFound(state, out);
            return out;
        }
        state.jsonIndex = chosen < 0 ? 0 : chosen;
    } else if (state.jsonIndex < 0 || state.jsonIndex >= items.size()) {
        state.jsonIndex = 0;
    }
    // Reached with an empty items array after the chooser gave -1; nothing is mapped then.
    if (items.isEmpty()) return out;
    const QJsonObject item = items.at(state.jsonIndex).toObject();
    const QJsonObject v = objectOf(item, "volumeInfo");
    // With reviewAndPrice set only review, price and cover are taken, leaving the fields of an
    // earlier service untouched.
    if (!state.reviewAndPrice) googleVolume(v, r);
    const QString description = repaired(v.value(QLatin1String("description")));
    // The description replaces the review only when it is at least as long as the review already
    // held.
    if (filled(description) && description.size() >= r.review.size()) r.review = description;
    r.cbReview = filled(r.review);
    googlePrice(item, r);
    // An item without imageLinks gives an empty cover URL.
    r.imageUrl = jsonText(objectOf(v, "imageLinks").value(QLatin1String("smallThumbnail")));
    out.coverUrl = r.imageUrl;
    out.mapped = true;
    return out;
}

MappingOutcome ShowOpenLibraryAnswer(const QJsonObject& object, LookupState& state, LookupResult& r)
{
    MappingOutcome out;
    // The fetch renames the outer key to "ISBN"; without it nothing is mapped and no message is
    // added, while an entry without details gives the not-found message.
    if (!object.contains(QLatin1String("ISBN"))) return out;
    const QJsonObject entry = objectOf(object, "ISBN");
    if (!entry.contains(QLatin1String("details"))) {
        notFound(state, out);
        return out;
    }
    const QJsonObject b = objectOf(entry, "details");
    // This mapping does not look at reviewAndPrice, and it never writes cbTitle, review, price or
    // a cover URL; their boxes follow what earlier services left.
    r.title = repaired(b.value(QLatin1String("title")));
    // Publishers and authors come as names or as objects with a name.
    const QJsonValue publisher = b.value(QLatin1String("publishers")).toArray().at(0);
    r.publisher =
        repaired(publisher.isObject() ? publisher.toObject().value(QLatin1String("name")) : publisher);
    r.publicationDate = jsonText(b.value(QLatin1String("publish_date")));
    r.mediaType.clear();
    r.pages = jsonText(b.value(QLatin1String("number_of_pages")));
    r.edition.clear();
    const QJsonValue author = b.value(QLatin1String("authors")).toArray().at(0);
    r.author = repaired(author.isObject() ? author.toObject().value(QLatin1String("name")) : author);
    if (filled(r.author)) r.splitAuthor();
    // Only the first ISBN-13 and ISBN-10 of their arrays are taken; an absent array makes the
    // field empty.
    r.barcode = repaired(b.value(QLatin1String("isbn_13")).toArray().at(0));
    r.isbn = repaired(b.value(QLatin1String("isbn_10")).toArray().at(0));
    r.cbPublisher = filled(r.publisher);
    r.cbPublicationDate = filled(r.publicationDate);
    r.cbMediaType = filled(r.mediaType);
    r.cbEdition = filled(r.edition);
    r.cbReview = filled(r.review);
    r.cbAuthor = filled(r.author);
    r.cbBarcode = filled(r.barcode);
    r.cbISBN = filled(r.isbn);
    r.cbPrice = filled(r.price);
    out.mapped = true;
    return out;
}

namespace {

// "2019-05-17" -> "17.05.2019"; too short a text gives nothing.
QString communityDate(const QString& d)
{
    if (d.size() < 10) return {};
    return d.mid(8, 2) + QLatin1Char('.') + d.mid(5, 2) + QLatin1Char('.') + d.left(4);
}

// With a first name, author is built as "last, first" and the two name fields are set directly:
// "Lee" and "Ann" give "Lee, Ann". Without one, the last-name text is the whole author and is
// split.
void communityAuthor(const QJsonObject& b, LookupResult& r)
{
    const QString first = repaired(b.value(QLatin1String("auth_firstname")));
    const QString last = repaired(b.value(QLatin1String("auth_lastname")));
    if (filled(first)) {
        r.firstname = first;
        r.lastname = last;
        r.author = last + QStringLiteral(", ") + first;
        return;
    }
    r.author = last;
    if (filled(r.author)) r.splitAuthor();
}

void communityBook(const QJsonObject& b, LookupResult& r)
{
    r.publicationDate = communityDate(jsonText(b.value(QLatin1String("publishingdate"))));
    communityAuthor(b, r);
    r.edition = jsonText(b.value(QLatin1String("edition")));
    r.title = repaired(b.value(QLatin1String("title")));
    const QString keywords = repaired(b.value(QLatin1String("keywords")));
    // Keywords replace earlier ones only when strictly longer, the review when at least as long;
    // each box needs more than one character.
    if (keywords.size() > r.keywords.size()) r.keywords = keywords;
    r.cbKeywords = r.keywords.size() > 1;
    const QString review = repaired(b.value(QLatin1String("review")));
    if (review.size() >= r.review.size()) r.review = review;
    r.cbReview = r.review.size() > 1;
    r.barcode = repaired(b.value(QLatin1String("barcode")));
    r.isbn = repaired(b.value(QLatin1String("isbn")));
    r.publisher = repaired(b.value(QLatin1String("publishername")));
    r.cbPublicationDate = filled(r.publicationDate);
    r.cbAuthor = filled(r.author);
    r.cbEdition = filled(r.edition);
    r.cbBarcode = filled(r.barcode);
    r.cbISBN = filled(r.isbn);
    r.cbPublisher = filled(r.publisher);
    r.cbMediaType = filled(r.mediaType);
}

int classNumber(const QJsonValue& v, int current)
{
    // An empty or missing value keeps the class already held; "5" gives 5.
    const QString t = jsonText(v);
    if (t.isEmpty()) return current;
    return t.toInt(); // 0 when not a number
}

} // namespace

MappingOutcome ShowCommunityAnswer(const QJsonObject& object, LookupState& state, LookupResult& r)
{
    MappingOutcome out;
    // Without a book object the pass ends with the not-found message, unless bulk or
    // reviewAndPrice suppresses it.
    if (!object.value(QLatin1String("book")).isObject()) {
        notFound(state, out);
        return out;
    }
    const QJsonObject b = objectOf(object, "book");
    // Price, school data, subject and cover are written even in a reviewAndPrice pass.
    if (!state.reviewAndPrice) communityBook(b, r);
    r.price = jsonText(b.value(QLatin1String("price")));
    r.cbPrice = filled(r.price);
    // The flag is set only for the text or number 1; anything else clears it.
    r.isSchoolbook = jsonText(b.value(QLatin1String("isschoolbook"))).toInt() == 1;
    r.classFrom = classNumber(b.value(QLatin1String("sb_class_from")), r.classFrom);
    r.classTo = classNumber(b.value(QLatin1String("sb_class_to")), r.classTo);
    r.subject = repaired(b.value(QLatin1String("subject")));
    r.imageUrl = jsonText(b.value(QLatin1String("image_url")));
    out.coverUrl = r.imageUrl;
    out.mapped = true;
    return out;
}

} // namespace LookupMapping
