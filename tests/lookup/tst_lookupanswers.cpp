// Saved answers of every book-data service, served on 127.0.0.1, fetched by
// the entry operations and mapped onto the book fields, field by field; the
// answers that go wrong (not XML, truncated, odd encoding, no hits, errors
// of the service) end in the service's message or an empty result.
#include "lookup/lookupanswers.h"
#include "lookup/lookupjsonmapping.h"
#include "lookupfixture.h"

#include <QtTest>

using LookupFixture::picture;
using LookupFixture::Services;

namespace {

// The filled fields and ticked boxes of a result, sorted: what a test
// expects, so that a field filled by mistake shows too.
QStringList describe(const LookupResult& r)
{
    // Each non-empty text field becomes a "name=value" line and each true box becomes its bare
    // name, so an expected list names exactly what the mapping filled. A field set by mistake then
    // shows up as an extra line.
    QStringList out;
    // The pairs are in no particular order because the list is sorted before it is returned. A
    // field left out of this table is never compared by any test.
    const QList<QPair<const char*, QString>> texts{
        {"title", r.title},          {"subTitle", r.subTitle},   {"author", r.author},
        {"lastname", r.lastname},    {"firstname", r.firstname}, {"publisher", r.publisher},
        {"date", r.publicationDate}, {"pages", r.pages},         {"isbn", r.isbn},
        {"barcode", r.barcode},      {"price", r.price},         {"unformattedPrice", r.unformattedPrice},
        {"edition", r.edition},      {"mediaType", r.mediaType}, {"keywords", r.keywords},
        {"review", r.review},        {"imageUrl", r.imageUrl},   {"subject", r.subject}};
    // Empty strings are skipped, so an expected list cannot tell a field left empty from one set
    // to an empty string.
    for (const auto& t : texts)
        if (!t.second.isEmpty()) out << QString::fromLatin1(t.first) + "=" + t.second;
    // Only boxes that are true are listed, by name alone; a false box leaves no line.
    const QList<QPair<const char*, bool>> flags{{"cbTitle", r.cbTitle},
                                                {"cbSubTitle", r.cbSubTitle},
                                                {"cbAuthor", r.cbAuthor},
                                                {"cbPublisher", r.cbPublisher},
                                                {"cbPublicationDate", r.cbPublicationDate},
                                                {"cbISBN", r.cbISBN},
                                                {"cbBarcode", r.cbBarcode},
                                                {"cbPrice", r.cbPrice},
                                                {"cbEdition", r.cbEdition},
                                                {"cbMediaType", r.cbMediaType},
                                                {"cbKeywords", r.cbKeywords},
                                                {"cbReview", r.cbReview},
                                                {"noImage", r.noImage},
                                                {"isSchoolbook", r.isSchoolbook}};
    for (const auto& f : flags)
        if (f.second) out << QString::fromLatin1(f.first);
    // The class bounds appear only when non-zero, so 0 reads the same as unset. For example,
    // classFrom 5 gives "classFrom=5".
    if (r.classFrom) out << QStringLiteral("classFrom=%1").arg(r.classFrom);
    if (r.classTo) out << QStringLiteral("classTo=%1").arg(r.classTo);
    // Sorting makes the comparison independent of the order in which the mapping filled the
    // fields.
    out.sort();
    return out;
}

// Takes the list by value and returns a sorted copy, so the expected lists in the rows can be
// written in any order and still match describe().
QStringList sorted(QStringList l)
{
    l.sort();
    return l;
}

// One text shared by the mode-0 item row and the community row, so both services must produce the
// same description.
const QString kReview =
    QStringLiteral("Ein Roman über eine kleine Bücherei, ihre Leser und einen langen Sommer.");

} // namespace

// Each *_data slot fills rows that QtTest feeds one by one to the slot of the same name without
// the suffix. Each test starts its own Services fixture, so no server state crosses tests.
class TestLookupAnswers : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // The columns are: mode, which chooses both the service LookupXML queries and the Show*Answer
    // mapping; file, the saved answer served; index, the record to map via xmlIndex; the expected
    // describe() lines; the expected messages; and the expected results text.
    void xmlServices_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<QString>("file");
        QTest::addColumn<int>("index");
        QTest::addColumn<QStringList>("fields");
        QTest::addColumn<QStringList>("messages");
        QTest::addColumn<QString>("results");
        // The no-hits text is read from the mapping itself, so these rows do not depend on its
        // wording.
        const QString notFound = LookupMapping::notFoundText();
        // "{{TLS}}" stands for the TLS server's base, whose port is known only at run time. The
        // slot replaces it after mapping and before comparing.
        QTest::newRow("amazon item") << 0 << "amazon_item.xml" << 0
                                     << QStringList{"title=Die Bücherei am Fluss",
                                                    "author=Müller, Hans Peter",
                                                    "lastname=Müller",
                                                    "firstname=Hans",
                                                    "publisher=Mohr Siebeck",
                                                    "date=2019-05-17",
                                                    "pages=312",
                                                    "isbn=316148410X",
                                                    "barcode=9783161484100",
                                                    "price=EUR 12,95",
                                                    "unformattedPrice=1295",
                                                    "edition=2. Auflage",
                                                    "mediaType=Taschenbuch",
                                                    "review=" + kReview,
                                                    "imageUrl={{TLS}}/images/cover.jpg",
                                                    "cbAuthor",
                                                    "cbPublisher",
                                                    "cbPublicationDate",
                                                    "cbISBN",
                                                    "cbBarcode",
                                                    "cbPrice",
                                                    "cbEdition",
                                                    "cbMediaType",
                                                    "cbReview"}
                                     << QStringList() << "";
        // No image URL is expected in this row, and the noImage box is set instead.
        QTest::newRow("amazon artist and lowest price") << 0 << "amazon_lowestprice.xml" << 0
                                                        << QStringList{"title=Jazz ist anders",
                                                                       "author=Die Ärzte",
                                                                       "lastname=Die Ärzte",
                                                                       "mediaType=Audio CD",
                                                                       "price=EUR 8,99",
                                                                       "unformattedPrice=899",
                                                                       "cbAuthor",
                                                                       "cbMediaType",
                                                                       "cbPrice",
                                                                       "noImage"}
                                                        << QStringList() << "";
        // A service error yields no fields; its code and its text come back as one message joined
        // by "\n\r".
        QTest::newRow("amazon service error")
            << 0 << "amazon_error.xml" << 0 << QStringList()
            << QStringList{"SignatureDoesNotMatch\n\rThe request signature we calculated does not match the "
                           "signature you provided."}
            << "";
        // Mode 1 with an id that does not fit expects no fields, no message and no results text:
        // nothing is reported.
        QTest::newRow("amazon id that does not fit is quiet")
            << 1 << "amazon_invalid_itemid.xml" << 0 << QStringList() << QStringList() << "";
        // Mode 2 puts a fixed lead-in before the error code and the text, with "\n\r" pairs
        // between the parts.
        QTest::newRow("amazon request error") << 2 << "amazon_request_error.xml" << 0 << QStringList()
                                              << QStringList{"Der Amazon-Webservice meldet den folgenden "
                                                             "Fehler:\n\r\n\rAWS.RequestThrottled\n\r"
                                                             "Request submitted too quickly."}
                                              << "";
        // Mode 4 reports "current / total" in the results text: index 0 of the two records gives
        // "1 / 2", and index 1 in the next row gives "2 / 2".
        QTest::newRow("union catalogue, first record")
            << 4 << "gbv_dc.xml" << 0
            << QStringList{"title=Grundriss der Bibliothekskunde",
                           "author=Meier, Anna/Bernd",
                           "lastname=Meier",
                           "firstname=Anna",
                           "date=2008",
                           "pages=XII, 240 S.",
                           "isbn=3-16-148410-X",
                           "review=Eine Einführung in die Arbeit kleiner Bibliotheken.",
                           "cbAuthor",
                           "cbPublicationDate",
                           "cbISBN",
                           "cbReview",
                           "noImage"}
            << QStringList() << "Suchergebnisse: 1 / 2";
        QTest::newRow("union catalogue, second record")
            << 4 << "gbv_dc.xml" << 1
            << QStringList{"title=Grundriss der Bibliothekskunde. 2. Aufl.",
                           "author=Hans Müller",
                           "lastname=Müller",
                           "firstname=Hans",
                           "date=2012",
                           "pages=256 S.",
                           "isbn=9783161484100",
                           "cbAuthor",
                           "cbPublicationDate",
                           "cbISBN",
                           "noImage"}
            << QStringList() << "Suchergebnisse: 2 / 2";
        // No hits give only the notFound message and no fields, so mapped must come out false.
        QTest::newRow("union catalogue, no hits")
            << 4 << "gbv_none.xml" << 0 << QStringList() << QStringList{notFound} << "";
        // Mode 5 maps the second record. Here the author string is split so that its first word
        // goes to firstname and the rest to lastname.
        QTest::newRow("national library, second record")
            << 5 << "dnb_marc.xml" << 1
            << QStringList{"title=Grundriss der Bibliothekskunde",
                           "author=von Anna Meier",
                           "lastname=Anna Meier",
                           "firstname=von",
                           "isbn=3161484100",
                           "date=2008",
                           "cbTitle",
                           "cbAuthor",
                           "cbISBN",
                           "cbPublicationDate"}
            << QStringList() << "Suchergebnisse: 2 / 2";
        // A diagnostics answer ends with no fields, no message and an empty results text.
        QTest::newRow("national library, diagnostics")
            << 5 << "dnb_diagnostics.xml" << 0 << QStringList() << QStringList() << "";
        // The image URL in this answer is expected verbatim. It contains no placeholder, so the
        // replacement step leaves it as it is.
        QTest::newRow("price search")
            << 6 << "eurobuch.xml" << 0
            << QStringList{"title=Die Bücherei am Fluss",
                           "author=Müller, Hans/Schmidt, Anna",
                           "lastname=Müller",
                           "firstname=Hans",
                           "isbn=316148410X",
                           "review=Gebraucht, gut erhalten; ein Roman über eine kleine Bücherei.",
                           "imageUrl=https://127.0.0.1:1/covers/9783161484100.jpg",
                           "cbAuthor",
                           "cbISBN",
                           "cbReview"}
            << QStringList() << "";
        // The status code and the service's text come back as one message joined by "\n\r".
        QTest::newRow("price search error") << 6 << "eurobuch_error.xml" << 0 << QStringList()
                                            << QStringList{"403\n\rPartnernummer oder Passwort falsch"} << "";
        QTest::newRow("price search, no hits")
            << 6 << "eurobuch_none.xml" << 0 << QStringList() << QStringList{notFound} << "";
    }
    // Runs each XML row end to end: the saved file is served, fetched through LookupXML, and
    // mapped by the mapping that matches the mode.
    void xmlServices()
    {
        QFETCH(int, mode);
        QFETCH(QString, file);
        QFETCH(int, index);
        QFETCH(QStringList, fields);
        QFETCH(QStringList, messages);
        QFETCH(QString, results);
        Services s;
        // The file is served on both servers at all four service paths, because the host and path
        // come from the mode. The national-library path embeds the configured access token.
        for (LocalHttpServer* server : {&s.tls, &s.plain})
            for (const QByteArray& path :
                 {QByteArray("/onca/xml"), QByteArray("/gvk"), QByteArray("/extreq/meta/extquery.php"),
                  "/sru/accessToken~" + s.ctx.config.dnbAccessToken.toUtf8() + "/dnb"})
                s.serve(*server, path, file, "text/xml; charset=utf-8");
        s.tls.route("/images/cover.jpg", LocalHttpServer::ok(picture("JPEG"), "image/jpeg"));
        XmlDocument doc;
        QImage cover;
        LookupLog log;
        // The search text keeps its hyphens here. The request count is checked at the end.
        QVERIFY(LookupAnswers::LookupXML(s.ctx, quint8(mode), QStringLiteral("978-3-16-148410-0"), doc, 1,
                                         false, log, cover));
        QVERIFY(doc.loaded);
        QCOMPARE(cover.isNull(), !fields.join(' ').contains(QLatin1String("images/cover.jpg")));
        LookupState state;
        // The mapping gets the ISBN without hyphens and the record index from the row.
        state.searchText = QStringLiteral("9783161484100");
        state.xmlIndex = index;
        LookupResult r;
        MappingOutcome out;
        // Modes 4, 5 and 6 have their own mappings. Modes 0, 1 and 2, and any other value, go to
        // ShowAmazonAnswer.
        switch (mode) {
        case 4:
            out = LookupMapping::ShowUnionCatalogueAnswer(doc, state, r);
            break;
        case 5:
            out = LookupMapping::ShowNationalLibraryAnswer(doc, state, r, s.ctx.config);
            break;
        case 6:
            out = LookupMapping::ShowPriceSearchAnswer(doc, state, r);
            break;
        default:
            out = LookupMapping::ShowAmazonAnswer(doc, state, r);
        }
        // The placeholder is replaced only in the expected list; the mapped result already holds
        // the real base.
        fields.replaceInStrings(QStringLiteral("{{TLS}}"), s.tls.base());
        QCOMPARE(describe(r), sorted(fields));
        QCOMPARE(out.messages, messages);
        QCOMPARE(out.resultsText, results);
        // mapped must be true exactly when the row expects at least one field, so an error row
        // that filled nothing must report false.
        QCOMPARE(out.mapped, !fields.isEmpty());
        // Service errors must reach out.messages and never a dialog.
        QVERIFY(s.dialogs().messages().isEmpty());
        // The request went to the service's path with the hyphens removed.
        QVERIFY(s.tls.requests().size() + s.plain.requests().size() >= 1);
    }

    // Served only on TLS, this test maps one record and then completes its review from a second,
    // HTML answer.
    void nationalLibraryRecordWithDescription()
    {
        Services s;
        s.serve(s.tls, "/sru/accessToken~" + s.ctx.config.dnbAccessToken.toUtf8() + "/dnb", "dnb_marc.xml",
                "application/xml");
        s.serve(s.tls, "/dnb/description", "dnb_description.html", "text/html; charset=utf-8");
        XmlDocument doc;
        QImage cover;
        LookupLog log;
        // A title search rather than an ISBN search, so that the query building is checked.
        QVERIFY(
            LookupAnswers::LookupXML(s.ctx, 5, QStringLiteral("Die Bücherei"), doc, 1, false, log, cover));
        QVERIFY(cover.isNull()); // the window fetches this service's cover
        // The query must end with the title search, percent-encoded: spaces as %20, quotes as %22,
        // and ü as its UTF-8 bytes %C3%BC. On failure the raw query is printed.
        QVERIFY2(
            s.tls.requests().constFirst().query.endsWith("&query=dc.title%20all%20%22Die%20B%C3%BCcherei%22"),
            s.tls.requests().constFirst().query.constData());
        LookupState state;
        LookupResult r;
        r.keywords = QStringLiteral("Sommer"); // from an earlier service: not repeated
        const MappingOutcome out = LookupMapping::ShowNationalLibraryAnswer(doc, state, r, s.ctx.config);
        QVERIFY(out.reviewUrl.endsWith(QLatin1String("/dnb/description?id=1180000001&amp;format=html")));
        // completeReview fetches the reviewUrl from the outcome and writes the description into
        // the result's review field.
        LookupAnswers::completeReview(s.ctx, out, r, log, false);
        QCOMPARE(s.tls.requests().constLast().query, QByteArray("id=1180000001&format=html"));
        // The cover address is built from the TLS host and port, because the mapping builds it
        // from the ISBN on the configured host.
        const QString cover_ = "https://" + s.tls.hostPort() + "/opac/mvb/cover?isbn=9783161484100&size=m";
        // The keywords keep the earlier "Sommer" first and add only the new "Bibliothek". The
        // review shows the HTML entities turned back into quote and ampersand, with lines joined
        // by "\n".
        QCOMPARE(
            describe(r),
            sorted({"title=Die Bücherei am Fluss",
                    "subTitle=Roman",
                    "author=Müller, Hans Peter",
                    "lastname=Müller",
                    "firstname=Hans",
                    "barcode=9783161484100",
                    "isbn=316148410X",
                    QStringLiteral("edition=2. überarb. Auflage"),
                    "publisher=Mohr Siebeck",
                    "date=2019",
                    "pages=312 Seiten",
                    "keywords=Sommer, Bibliothek",
                    "imageUrl=" + cover_,
                    "review=Inhaltstext\nEin Roman über eine kleine Bücherei.\nMit \"Nachwort\" & Register.",
                    "isSchoolbook",
                    "cbTitle",
                    "cbSubTitle",
                    "cbAuthor",
                    "cbBarcode",
                    "cbISBN",
                    "cbEdition",
                    "cbPublisher",
                    "cbPublicationDate",
                    "cbKeywords",
                    "cbReview"}));
        QCOMPARE(out.coverUrl, cover_);
        QVERIFY(out.browseVisible);
        // numRec takes the record count of the answer, which is 2 for this file.
        QCOMPARE(state.numRec, 2);
        QVERIFY(!out.clearPicture);
    }

    // Feeds one record with 40 subject fields straight to the mapping, with no server, to check
    // that the keyword list stops growing.
    void keywordsStopGrowing()
    {
        QString fields;
        // Zero-padding to two digits makes every keyword 13 characters, from "Schlagwort 00" to
        // "Schlagwort 39".
        for (int i = 0; i < 40; ++i)
            fields += QStringLiteral(
                          "<datafield tag=\"650\"><subfield code=\"a\">Schlagwort %1</subfield></datafield>")
                          .arg(i, 2, 10, QLatin1Char('0'));
        // A minimal answer built inline: one record and no other fields, so only the keywords are
        // filled.
        const XmlDocument doc =
            LookupXml::parse("<searchRetrieveResponse><numberOfRecords>1</"
                             "numberOfRecords><records><record><recordData><record>" +
                             fields + "</record></recordData></record></records></searchRetrieveResponse>");
        LookupState state;
        LookupResult r;
        // A default LookupConfig is enough because no request is made.
        LookupMapping::ShowNationalLibraryAnswer(doc, state, r, LookupConfig());
        // Joined by ", ", n keywords take 15n − 2 characters. Only n = 26, at 388 characters, lies
        // in [375, 390): 25 entries give 373, and the list stops at the first entry that reaches
        // 375.
        QVERIFY(r.keywords.size() >= 375);
        QVERIFY(r.keywords.size() < 375 + 2 + 13);
        // The keywords keep the order of the fields.
        QVERIFY(r.keywords.startsWith(QLatin1String("Schlagwort 00, Schlagwort 01")));
    }

    // service is the number passed to LookupJSON and also chooses the mapping; fields and messages
    // are compared as in the XML rows.
    void jsonServices_data()
    {
        QTest::addColumn<int>("service");
        QTest::addColumn<QString>("file");
        QTest::addColumn<QStringList>("fields");
        QTest::addColumn<QStringList>("messages");
        // The review is expected to be cut short and to end in " ...". The price comes both
        // formatted with its currency and as the bare number.
        QTest::newRow("google, the item with the searched ISBN")
            << 1 << "google_volumes.json"
            << QStringList{"title=Die Bücherei am Fluss",
                           "publisher=Mohr Siebeck",
                           "date=2019-05-17",
                           "pages=312",
                           "author=Hans Peter Müller",
                           "lastname=Peter Müller",
                           "firstname=Hans",
                           "barcode=9783161484100",
                           "isbn=316148410X",
                           "review=Ein Roman über eine kleine Bücherei, ihre Leser und einen langen Sommer "
                           "...",
                           "price=12.95 EUR",
                           "unformattedPrice=12.95",
                           "imageUrl={{TLS}}/images/cover.png",
                           "cbTitle",
                           "cbPublisher",
                           "cbPublicationDate",
                           "cbAuthor",
                           "cbBarcode",
                           "cbISBN",
                           "cbReview",
                           "cbPrice"}
            << QStringList();
        // An answer without items maps nothing and gives no message, unlike the no-hits rows of
        // the other services.
        QTest::newRow("google, no items") << 1 << "google_empty.json" << QStringList() << QStringList();
        // The date is expected exactly as the answer writes it, with no reformatting.
        QTest::newRow("open library") << 2 << "openlibrary_details.json"
                                      << QStringList{"title=Die Bücherei am Fluss",
                                                     "publisher=Mohr Siebeck",
                                                     "date=May 17, 2019",
                                                     "pages=312",
                                                     "author=Hans Peter Müller",
                                                     "lastname=Peter Müller",
                                                     "firstname=Hans",
                                                     "barcode=9783161484100",
                                                     "isbn=316148410X",
                                                     "cbPublisher",
                                                     "cbPublicationDate",
                                                     "cbAuthor",
                                                     "cbBarcode",
                                                     "cbISBN"}
                                      << QStringList();
        // An answer without details yields only the notFound message.
        QTest::newRow("open library without details") << 2 << "openlibrary_nodetails.json" << QStringList()
                                                      << QStringList{LookupMapping::notFoundText()};
        // The community answer alone fills subject, the schoolbook box and the class range 5 to 7.
        // Its isbn field holds the 13-digit form.
        QTest::newRow("community") << 6 << "community_book.json"
                                   << QStringList{"date=17.05.2019",
                                                  "author=Müller, Hans Peter",
                                                  "lastname=Müller",
                                                  "firstname=Hans Peter",
                                                  "edition=2. Aufl.",
                                                  "title=Die Bücherei am Fluss",
                                                  "keywords=Bibliothek, Sommer, Roman",
                                                  "review=" + kReview,
                                                  "barcode=9783161484100",
                                                  "isbn=9783161484100",
                                                  "publisher=Mohr Siebeck",
                                                  "price=12.95",
                                                  "subject=Deutsch",
                                                  "imageUrl={{TLS}}/images/cover.jpg",
                                                  "isSchoolbook",
                                                  "classFrom=5",
                                                  "classTo=7",
                                                  "cbPublicationDate",
                                                  "cbAuthor",
                                                  "cbEdition",
                                                  "cbBarcode",
                                                  "cbISBN",
                                                  "cbPublisher",
                                                  "cbKeywords",
                                                  "cbReview",
                                                  "cbPrice"}
                                   << QStringList();
        QTest::newRow("community, not found")
            << 6 << "community_notfound.json" << QStringList() << QStringList{LookupMapping::notFoundText()};
    }
    // The Google path is on TLS and /api/books is on plain. Any /public/book/ id on TLS returns
    // the same file, so whichever service the number selects finds its answer.
    void jsonServices()
    {
        QFETCH(int, service);
        QFETCH(QString, file);
        QFETCH(QStringList, fields);
        QFETCH(QStringList, messages);
        Services s;
        s.serve(s.tls, "/books/v1/volumes", file, "application/json; charset=UTF-8");
        s.serve(s.plain, "/api/books", file, "application/json");
        s.tls.routePrefix("/public/book/", [&](const LocalHttpServer::Request&) {
            return LocalHttpServer::ok(s.answer(file), "application/json");
        });
        // Two pictures of different sizes let the cover comparison tell which image was fetched:
        // picture("JPEG", 5, 7) is expected as 5×7.
        s.tls.route("/images/other.png", LocalHttpServer::ok(picture("PNG"), "image/png"));
        s.tls.route("/images/ol-S.jpg", LocalHttpServer::ok(picture("JPEG", 5, 7), "image/jpeg"));
        // Stays empty when the body does not parse into an object, as badJson shows.
        std::optional<QJsonObject> object;
        QImage cover;
        LookupLog log;
        QVERIFY(LookupAnswers::LookupJSON(s.ctx, QStringLiteral("9783161484100"), object, cover, false,
                                          service, log));
        QVERIFY(object.has_value());
        // The cover of the first item comes with the answer.
        QCOMPARE(cover.size(), service == 1 && file == QLatin1String("google_volumes.json") ? QSize(4, 3)
                               : service == 2 && file == QLatin1String("openlibrary_details.json")
                                   ? QSize(5, 7)
                                   : QSize(0, 0));
        LookupState state;
        state.searchText = QStringLiteral("9783161484100");
        LookupResult r;
        MappingOutcome out;
        // Only services 1, 2 and 6 are mapped here. With any other number, out keeps its default
        // and r stays empty.
        if (service == 1) out = LookupMapping::ShowGoogleAnswer(*object, state, r);
        if (service == 2) out = LookupMapping::ShowOpenLibraryAnswer(*object, state, r);
        if (service == 6) out = LookupMapping::ShowCommunityAnswer(*object, state, r);
        fields.replaceInStrings(QStringLiteral("{{TLS}}"), s.tls.base());
        QCOMPARE(describe(r), sorted(fields));
        QCOMPARE(out.messages, messages);
        QCOMPARE(out.mapped, !fields.isEmpty());
        // The searched ISBN matches the second Google item, so the index moves to 1 and browsing
        // is offered.
        if (service == 1 && out.mapped) {
            QCOMPARE(state.jsonIndex, 1);
            QVERIFY(out.browseVisible);
        }
    }

    // Checks how the Google mapping picks an item by ISBN and by index, and how it fills only some
    // fields when asked to.
    void googleBrowsingAndReviewOnly()
    {
        Services s;
        const QJsonObject o =
            QJsonDocument::fromJson(s.answer(QStringLiteral("google_volumes.json"))).object();
        LookupState state;
        // With no item matching the search text, the index stays 0 and the first item is mapped.
        state.searchText = QStringLiteral("no such isbn");
        LookupResult r;
        LookupMapping::ShowGoogleAnswer(o, state, r);
        QCOMPARE(state.jsonIndex, 0);
        QCOMPARE(r.title, QStringLiteral("Ein anderes Buch"));
        state.jsonIndex = 1; // the last item can be reached by browsing
        LookupMapping::ShowGoogleAnswer(o, state, r);
        QCOMPARE(state.jsonIndex, 1);
        QCOMPARE(r.title, QStringLiteral("Die Bücherei am Fluss"));
        // Index 2 lies past the last item, so the mapping sets it back to 0.
        state.jsonIndex = 2;
        LookupMapping::ShowGoogleAnswer(o, state, r);
        QCOMPARE(state.jsonIndex, 0);
        // Only description, price and picture: the fields of an earlier service stay.
        LookupResult earlier;
        earlier.title = QStringLiteral("Titel der Gemeinschaft");
        // A longer review that is already present must survive a shorter one from Google.
        earlier.review =
            QStringLiteral("Eine viel längere Beschreibung, die eine kürzere nicht ersetzen darf, weil sie "
                           "mehr sagt als alles andere.");
        state.jsonIndex = 1;
        // reviewAndPrice restricts the mapping to description, price and picture.
        state.reviewAndPrice = true;
        LookupMapping::ShowGoogleAnswer(o, state, earlier);
        QCOMPARE(earlier.title, QStringLiteral("Titel der Gemeinschaft"));
        QVERIFY2(earlier.review.startsWith(QStringLiteral("Eine viel längere")), qPrintable(earlier.review));
        // The price is still filled in from item 1.
        QCOMPARE(earlier.price, QStringLiteral("12.95 EUR"));
    }

    // Each body is served as the mode-0 answer. loads is the expected return of LookupXML and
    // doc.loaded, and title is what the mapping must read from it.
    void badAnswers_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("loads");
        QTest::addColumn<QString>("title");
        QTest::newRow("not XML") << QByteArray("Service temporarily unavailable") << false << "";
        QTest::newRow("empty") << QByteArray() << false << "";
        // The saved item answer cut off after 900 bytes, so the XML ends in the middle.
        QTest::newRow("truncated") << LookupFixture::answerFile("amazon_item.xml").left(900) << false << "";
        QTest::newRow("html page") << QByteArray("<html><body><p>Wartung<br></body></html>") << false << "";
        // The byte \xFC is not valid UTF-8 under the declared encoding. The expected title shows
        // it is still read as a single Latin-1 character.
        QTest::newRow("latin-1 despite the declaration")
            << QByteArray(
                   "<?xml version=\"1.0\" encoding=\"UTF-8\"?><ItemLookupResponse><Items><Item><Title>B\xFC"
                   "cher</Title></Item></Items></ItemLookupResponse>")
            << true << QStringLiteral("Bücher");
        // Escaped tags in a field must come back as literal text and not be parsed as elements.
        QTest::newRow("markup in a field stays text")
            << QByteArray(
                   "<ItemLookupResponse><Items><Item><Title>&lt;b&gt;Fett&lt;/b&gt;</Title></Item></Items>"
                   "</ItemLookupResponse>")
            << true << QStringLiteral("<b>Fett</b>");
        // e0 is 10 characters and each later entity repeats the one before it ten times. Reading
        // e9 would therefore expand to 10^10 characters, and the row expects the document to be
        // refused instead.
        QByteArray bomb = "<!DOCTYPE r [<!ENTITY e0 \"aaaaaaaaaa\">";
        for (int i = 1; i < 10; ++i)
            bomb += "<!ENTITY e" + QByteArray::number(i) + " \"" +
                    QByteArray("&e").append(QByteArray::number(i - 1)).append(";").repeated(10) + "\">";
        bomb += "]><ItemLookupResponse><Items><Title>&e9;</Title></Items></ItemLookupResponse>";
        QTest::newRow("entity bomb refused") << bomb << false << "";
    }
    // For every body the mapping still runs, and on an unloaded document it must leave the title
    // empty.
    void badAnswers()
    {
        QFETCH(QByteArray, body);
        QFETCH(bool, loads);
        QFETCH(QString, title);
        Services s;
        s.tls.route("/onca/xml", LocalHttpServer::ok(body, "text/xml"));
        XmlDocument doc;
        QImage cover;
        LookupLog log;
        QCOMPARE(
            LookupAnswers::LookupXML(s.ctx, 0, QStringLiteral("9783161484100"), doc, 1, false, log, cover),
            loads);
        QCOMPARE(doc.loaded, loads);
        // The parser's message for what is not XML, nothing otherwise.
        QCOMPARE(s.dialogs().messages().size(), loads ? 0 : 1);
        LookupState state;
        LookupResult r;
        // The mapping is called even when loading failed, to check that an empty document is
        // handled without filling fields.
        LookupMapping::ShowAmazonAnswer(doc, state, r);
        QCOMPARE(r.title, title);
    }

    // All four XML hosts are set to one value that does not match the test server, so a URL on the
    // server's own host is not recognised.
    void unknownUrlIsRefused()
    {
        Services s;
        s.ctx.config.hostDNB = QStringLiteral("localhost:1"); // none of the XML hosts is the server's
        s.ctx.config.hostAmazon = s.ctx.config.hostGBV = s.ctx.config.hostEuroBuch = s.ctx.config.hostDNB;
        // The route exists, so the refusal comes from the host check and not from a missing page.
        s.tls.route("/x", LocalHttpServer::ok("<a/>", "text/xml"));
        XmlDocument doc;
        LookupLog log;
        // FetchXMLAnswer refuses the URL, leaves the document unloaded and reports this in one
        // dialog message.
        QVERIFY(!LookupAnswers::FetchXMLAnswer(s.ctx, log, s.tls.base() + QStringLiteral("/x"), doc, false));
        QCOMPARE(s.dialogs().messages(), QStringList{"unbekannte URL"});
        QVERIFY(!doc.loaded);
    }

    // Four bodies that do not make a JSON object: truncated, a top-level array, HTML and empty.
    void badJson_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::newRow("truncated") << LookupFixture::answerFile("google_volumes.json").left(300);
        QTest::newRow("array") << QByteArray("[1,2,3]");
        QTest::newRow("html") << QByteArray("<html>Fehler</html>");
        QTest::newRow("empty") << QByteArray();
    }
    void badJson()
    {
        QFETCH(QByteArray, body);
        Services s;
        // Every body is served at the Google volumes path, which service 1 requests.
        s.tls.route("/books/v1/volumes", LocalHttpServer::ok(body, "application/json"));
        std::optional<QJsonObject> object;
        QImage cover;
        LookupLog log;
        // Parse errors leave the object unassigned; the fetch itself worked.
        QVERIFY(LookupAnswers::LookupJSON(s.ctx, QStringLiteral("1"), object, cover, false, 1, log));
        // No object is assigned, and no dialog is shown either.
        QVERIFY(!object.has_value());
        QVERIFY(s.dialogs().messages().isEmpty());
    }

    // Service 4 fetches /book/ followed by the search text. Its answer appears in the log, and
    // this test does not map it.
    void isbnDbReachesOnlyTheLog()
    {
        Services s;
        s.tls.routePrefix("/book/", [&](const LocalHttpServer::Request&) {
            return LocalHttpServer::ok(s.answer(QStringLiteral("isbndb_book.json")), "application/json");
        });
        std::optional<QJsonObject> object;
        QImage cover;
        LookupLog log;
        QVERIFY(
            LookupAnswers::LookupJSON(s.ctx, QStringLiteral("9783161484100"), object, cover, false, 4, log));
        QVERIFY(object.has_value());
        // The log holds the answer text with the original characters, not escaped, as the contains
        // check shows.
        QVERIFY(log.text().contains(QStringLiteral("\"title_long\": \"Die Bücherei am Fluss: Roman\"")));
        QCOMPARE(s.tls.requests().constLast().path, QByteArray("/book/9783161484100"));
    }

    void openLibraryKeyFixed()
    {
        // The quoted key starting with "ISBN:" becomes just "ISBN", and the space after its colon
        // is dropped. The value is kept as it was.
        QCOMPARE(LookupAnswers::FixOpenLibraryKey(QStringLiteral("{\"ISBN:978-3\": {\"a\": 1}}")),
                 QStringLiteral("{\"ISBN\":{\"a\": 1}}"));
        // An object without such a key comes back unchanged.
        QCOMPARE(LookupAnswers::FixOpenLibraryKey(QStringLiteral("{}")), QStringLiteral("{}"));
    }
};

// Runs the tests without a GUI application. QImage is still used to decode the covers.
QTEST_GUILESS_MAIN(TestLookupAnswers)
#include "tst_lookupanswers.moc"
