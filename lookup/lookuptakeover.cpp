/*
 * Writes the ticked fields of a lookup result into the current row of dm.qryBooks and saves it.
 * apply puts the row into editing, then runs takeTexts, the media type, takeAuthor, takePublisher
 * and takePicture in that order, and posts only if none of them threw a DbError. Author, publisher
 * and cover go through stored procedures, and the ids they return go into both the row and the
 * Outcome. Text lengths are checked against the dataset's column metadata: plain texts are cut,
 * while codes are skipped when too long. cancel is the other way out: it gives an untitled row a
 * placeholder title before posting.
 */
#include "lookup/lookuptakeover.h"

#include "data/dmTamlo.h"
#include "lookup/lookuptext.h"
#include "platform/Connection.h"
#include "platform/Dataset.h"
#include "platform/DbError.h"
#include "platform/Dialogs.h"
#include "platform/Money.h"

#include <QBuffer>
#include <QDate>
#include <QLocale>

namespace LookupTakeOver {

namespace {

// Characters a text column holds (UTF-8 columns count four bytes each).
int columnChars(const Dataset& books, const QString& field)
{
    // Looks up the column metadata by field name. An unknown field or a dataset without column
    // info gives 0, which callers read as "no limit". Example: a UTF-8 column (charSet 4) of
    // length 400 holds 100 characters.
    const int i = books.fieldIndex(field);
    if (i < 0 || !books.columns()) return 0;
    const ColumnInfo& c = books.columns()->at(i);
    return int(c.length / (c.charSet == 4 ? 4 : 1));
}

// A text cut to what its column holds (0: no limit known).
QString fitted(const Dataset& books, const QString& field, const QString& text)
{
    // Example: with a 100-character column, a 130-character title keeps its first 100 characters;
    // with limit 0 the text passes whole.
    const int n = columnChars(books, field);
    return n > 0 && text.size() > n ? text.left(n) : text;
}

// A code (barcode, ISBN) is taken only whole: a cut code names another medium.
bool fits(const Dataset& books, const QString& field, const QString& text)
{
    // Unlike fitted, an over-long code is not shortened; the caller then leaves the column as it
    // is.
    const int n = columnChars(books, field);
    return n <= 0 || text.size() <= n;
}

// Each field is written only when its box is ticked, and most also need a non-empty value, so an
// empty answer does not clear a filled column; keywords and review are the exception and are
// written even when empty.
void takeTexts(Dataset& b, const LookupResult& r, Outcome& out)
{
    if (r.cbTitle && !r.title.isEmpty()) b.setValue(QStringLiteral("TITLE"), fitted(b, "TITLE", r.title));
    if (r.cbSubTitle && !r.subTitle.isEmpty()) {
        out.subTitleShown = compactSubTitle(r.subTitle);
        const QString& s = out.subTitleShown;
        // The subtitle spills into a second column: a 300-character subtitle puts characters 0-254
        // into SUBTITLE and 255-299 into SUBTITLE2; anything past 510 characters is dropped.
        if (s.size() < 256) {
            b.setValue(QStringLiteral("SUBTITLE"), s);
        } else {
            b.setValue(QStringLiteral("SUBTITLE"), s.left(255));
            b.setValue(QStringLiteral("SUBTITLE2"), s.mid(255, 255));
        }
    }
    // The answer's barcode replaces the row's only when the row's barcode does not start with
    // 2000001. It also fills ISBN when that is still empty; both writes need the code to fit
    // whole.
    if (r.cbBarcode && !r.barcode.isEmpty()) {
        if (!b.text(QStringLiteral("BARCODE")).startsWith(QLatin1String("2000001")) &&
            fits(b, QStringLiteral("BARCODE"), r.barcode))
            b.setValue(QStringLiteral("BARCODE"), r.barcode);
        if (b.text(QStringLiteral("ISBN")).isEmpty() && fits(b, QStringLiteral("ISBN"), r.barcode))
            b.setValue(QStringLiteral("ISBN"), r.barcode);
    }
    if (r.cbISBN && !r.isbn.isEmpty() && fits(b, QStringLiteral("ISBN_SHORT"), r.isbn))
        b.setValue(QStringLiteral("ISBN_SHORT"), r.isbn);
    // The date is brought to dd.MM.yyyy first; if it still does not parse, PUBLISHINGDATE keeps
    // its value.
    if (r.cbPublicationDate && !r.publicationDate.isEmpty()) {
        const QDate d = QDate::fromString(LookupText::NormalizeLookupDate(r.publicationDate),
                                          QStringLiteral("dd.MM.yyyy"));
        if (d.isValid()) b.setValue(QStringLiteral("PUBLISHINGDATE"), d);
    }
    if (r.cbKeywords)
        b.setValue(QStringLiteral("KEYWORDS"), r.keywords.size() < 256 ? r.keywords : r.keywords.left(255));
    if (r.cbReview) b.setValue(QStringLiteral("REVIEW"), r.review);
    // The unformatted price wins; the shown price is tried only when it is empty, so an
    // unformatted price that fails to parse leaves PRICE unchanged.
    double price = 0;
    if (r.cbPrice && !r.unformattedPrice.isEmpty() && priceOf(r.unformattedPrice, price))
        b.setValue(QStringLiteral("PRICE"), QVariant::fromValue(Money::fromDouble(price)));
    // services that give only the shown price ("12.95"): a ticked price is
    // taken as the number it shows (never as cents)
    if (r.cbPrice && r.unformattedPrice.isEmpty() && shownPriceOf(r.price, price))
        b.setValue(QStringLiteral("PRICE"), QVariant::fromValue(Money::fromDouble(price)));
    if (r.cbEdition && !r.edition.isEmpty())
        b.setValue(QStringLiteral("EDITION"), r.edition.size() < 81 ? r.edition : r.edition.left(80));
    // classFrom alone sets both bounds to the same class (3 gives 3-3) and switches SB_USECLASS
    // on. A classTo after it overrides the upper bound (3 and 4 give 3-4). classTo without
    // classFrom sets only the upper bound.
    if (r.isSchoolbook) {
        b.setValue(QStringLiteral("ISSCHOOLBOOK"), 1);
        if (r.classFrom > 0) {
            b.setValue(QStringLiteral("SB_CLASS_FROM"), r.classFrom);
            b.setValue(QStringLiteral("SB_CLASS_TO"), r.classFrom);
            b.setValue(QStringLiteral("SB_USECLASS"), 1);
        }
        if (r.classTo > 0) b.setValue(QStringLiteral("SB_CLASS_TO"), r.classTo);
        b.setValue(QStringLiteral("SUBJECT"), fitted(b, "SUBJECT", r.subject));
        out.subject = r.subject;
    }
}

void takeAuthor(Tdmtamlo_sql& dm, Dataset& b, const Input& in, Outcome& out)
{
    const LookupResult& r = in.result;
    if (!r.cbAuthor) return;
    // A ticked but empty author leaves AUTHORID as it is; the message is shown only outside bulk
    // runs.
    if (r.author.isEmpty()) {
        if (!in.bulk)
            Dialogs::instance().showMessage(QStringLiteral(
                "Der Autor ist zur Übertragung markiert, aber der Name des Autors ist leer.\r\n"
                "Bitte wählen Sie den Autor noch im Buch-Datensatz aus."));
        return;
    }
    // The procedure returns R_AUTHORID for the name; the last name is cut to 250 and the first
    // name to 60 characters before the call.
    const QVariantMap o = dm.ZConnection1->callProcedure(
        QStringLiteral("P_GET_AUTHOR_BY_NAME"), {{QStringLiteral("P_LASTNAME"), r.lastname.left(250)},
                                                 {QStringLiteral("P_FIRSTNAME"), r.firstname.left(60)},
                                                 {QStringLiteral("P_MANDANT"), dm.fMandant},
                                                 {QStringLiteral("P_USERID"), dm.session.userId}});
    // The authors query is refreshed so that an author created by the procedure shows up in it.
    if (dm.qryAuthors && dm.qryAuthors->isActive()) dm.qryAuthors->refresh();
    const QVariant id = o.value(QStringLiteral("R_AUTHORID"));
    if (id.isNull()) return; // no name left after trimming: the medium keeps its author
    out.authorId = id.toInt();
    b.setValue(QStringLiteral("AUTHORID"), out.authorId);
}

void takePublisher(Tdmtamlo_sql& dm, Dataset& b, const Input& in, Outcome& out)
{
    const LookupResult& r = in.result;
    if (!r.cbPublisher) return;
    if (r.publisher.isEmpty()) {
        if (!in.bulk)
            Dialogs::instance().showMessage(QStringLiteral(
                "Der Verlag ist zur Übertragung markiert, aber der Name des Verlags ist leer. \r\n"
                "Bite wählen Sie den Verlag noch im Buch-Datensatz aus."));
        return;
    }
    const QVariantMap o = dm.ZConnection1->callProcedure(QStringLiteral("P_GET_PUBLISHER_BY_NAME"),
                                                         {{QStringLiteral("P_NAME"), r.publisher},
                                                          {QStringLiteral("P_MANDANT"), dm.fMandant},
                                                          {QStringLiteral("P_USERID"), dm.session.userId}});
    if (dm.qryPublishers && dm.qryPublishers->isActive()) dm.qryPublishers->refresh();
    const QVariant id = o.value(QStringLiteral("R_PUBLISHERID"));
    if (id.isNull()) return;
    out.publisherId = id.toInt();
    b.setValue(QStringLiteral("PUBLISHERID"), out.publisherId);
}

void takePicture(Tdmtamlo_sql& dm, Dataset& b, const Input& in, Outcome& out)
{
    const LookupResult& r = in.result;
    const QString recordIsbn = b.text(QStringLiteral("ISBN"));
    // Nothing is stored without a ticked box, a picture, and some ISBN from either the answer or
    // the row.
    if (!r.cbPicture || in.picture.isNull() || (r.isbn.isEmpty() && recordIsbn.isEmpty())) return;
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    // The picture is encoded to JPEG in memory; if encoding fails, nothing is stored and the row
    // keeps its IMAGEID.
    buffer.open(QIODevice::WriteOnly);
    if (!in.picture.save(&buffer, "JPEG")) return;
    // The row's own ISBN is preferred over the answer's; P_REPLACEIMAGE passes on the choice to
    // replace pictures with the same ISBN.
    const QVariantMap o = dm.ZConnection1->callProcedure(
        QStringLiteral("P_INSERT_IMAGE"),
        {{QStringLiteral("P_EAN"), r.barcode},
         {QStringLiteral("P_BOOKID"), b.value(QStringLiteral("ID"))},
         {QStringLiteral("P_ISBN"), recordIsbn.isEmpty() ? r.isbn : recordIsbn},
         {QStringLiteral("P_IMAGE"), jpeg},
         {QStringLiteral("P_REPLACEIMAGE"), in.replaceImage ? 1 : 0}});
    out.imageId = o.value(QStringLiteral("R_ID")).toInt();
    // Puts the row back into editing if it has left that state, so that the IMAGEID and IMG_URL
    // writes go into an edited row.
    if (!b.isEditing()) b.edit();
    b.setValue(QStringLiteral("IMAGEID"), out.imageId);
    b.setValue(QStringLiteral("IMG_URL"), fitted(b, "IMG_URL", r.imageUrl));
}

} // namespace

// Example: "A - B, C" becomes "A - B,C", then "A -B,C", then "A-B,C".
QString compactSubTitle(QString text)
{
    text.replace(QLatin1String(", "), QLatin1String(","));
    text.replace(QLatin1String("; "), QLatin1String(";"));
    text.replace(QLatin1String("- "), QLatin1String("-"));
    text.replace(QLatin1String(" -"), QLatin1String("-"));
    return text;
}

bool priceOf(const QString& unformatted, double& price)
{
    // Every "." becomes ",", so both separators read as the German decimal comma. A text with a
    // comma is taken as it is; one without is taken as cents. Example: "12.95" gives 12.95, "1295"
    // gives 12.95, and "abc" returns false with price untouched.
    QString t = unformatted.trimmed();
    t.replace(QLatin1Char('.'), QLatin1Char(','));
    bool ok = false;
    const double v = QLocale(QLocale::German).toDouble(t, &ok);
    if (!ok) return false;
    price = t.contains(QLatin1Char(',')) ? v : v / 100.0;
    return true;
}

bool shownPriceOf(const QString& shown, double& price)
{
    QString t = shown.trimmed();
    // Uses the same separator handling as priceOf, but takes the number as it is: "12" gives 12,
    // not 0.12.
    t.replace(QLatin1Char('.'), QLatin1Char(','));
    bool ok = false;
    price = QLocale(QLocale::German).toDouble(t, &ok);
    return ok && price >= 0;
}

Outcome apply(Tdmtamlo_sql& dm, const Input& in)
{
    Outcome out;
    Dataset* books = dm.qryBooks;
    // With no medium selected, a default Outcome with posted false comes back and nothing is
    // touched.
    if (!books || !books->hasCurrentRow()) return out;
    Dataset& b = *books;
    if (!b.isEditing()) b.edit();
    // Texts come first, then the steps that call stored procedures; a DbError in any step stops
    // the rest and skips the post.
    try {
        takeTexts(b, in.result, out);
        if (in.result.cbMediaType)
            b.setValue(QStringLiteral("MEDIATYPE"), dm.GetTypeByName(in.result.mediaType));
        takeAuthor(dm, b, in, out);
        takePublisher(dm, b, in, out);
        takePicture(dm, b, in, out);
    } catch (const DbError&) {
        // what was taken so far stays in the edited row; nothing is saved
        return out;
    }
    try {
        out.posted = b.post();
    } catch (const DbError&) {
        out.posted = false; // the media window handles the row in its state
    }
    return out;
}

void cancel(Tdmtamlo_sql& dm)
{
    Dataset* books = dm.qryBooks;
    if (!books || !books->hasCurrentRow()) return;
    if (!books->isEditing()) books->edit();
    // The placeholder is written only when TITLE is empty, so a filled title survives; a failing
    // post is swallowed and the row stays in its state.
    if (books->text(QStringLiteral("TITLE")).isEmpty())
        books->setValue(QStringLiteral("TITLE"),
                        QStringLiteral("Nicht gefunden, Daten bitte manuell ausfüllen"));
    try {
        books->post();
    } catch (const DbError&) {
    }
}

} // namespace LookupTakeOver
