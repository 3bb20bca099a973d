// The book-data lookup after the bytes arrive: decoding, parsing and mapping
// one answer of each service onto the book fields (a full page of ten
// records where the service sends pages), as the lookup window does it. No
// network: the answers are built here in the services' formats.

#include "bench/figures.h"
#include "lookup/lookupjsonmapping.h"
#include "lookup/lookupmapping.h"
#include "lookup/lookuptext.h"

#include <QJsonDocument>
#include <functional>

namespace {

using namespace Bench;

const QString kText =
    QStringLiteral("Ein Roman über eine kleine Bücherei, ihre Leser und einen langen Sommer. ");

QByteArray amazonAnswer()
{
    QString items;
    for (int i = 0; i < 10; ++i)
        items += QStringLiteral(
                     "<Item><ASIN>B%1</ASIN><MediumImage><URL>https://img.test/%1.jpg</URL></MediumImage>"
                     "<ItemAttributes><Author>Müller, Hans</Author><Binding>Taschenbuch</Binding>"
                     "<EAN>978316148410%2</EAN><ISBN>316148410X</ISBN><ListPrice><Amount>1295</Amount>"
                     "<FormattedPrice>EUR 12,95</FormattedPrice></ListPrice><NumberOfPages>312"
                     "</NumberOfPages><PublicationDate>2019-05-17</PublicationDate><Publisher>Mohr"
                     "</Publisher><Title>Titel %1</Title></ItemAttributes><EditorialReviews>"
                     "<EditorialReview><Content>%3</Content></EditorialReview></EditorialReviews></Item>")
                     .arg(i)
                     .arg(i % 10)
                     .arg(kText.repeated(20));
    return ("<?xml version=\"1.0\"?><ItemSearchResponse><Items><Request><IsValid>True</IsValid></Request>" +
            items + "</Items></ItemSearchResponse>")
        .toUtf8();
}

QByteArray unionCatalogueAnswer()
{
    QString records;
    for (int i = 0; i < 10; ++i)
        records += QStringLiteral(
                       "<zs:record><zs:recordData><record xmlns:dc=\"http://purl.org/dc/elements/1.1/\">"
                       "<dc:title>Titel %1</dc:title><dc:contributor>Meier, Anna</dc:contributor>"
                       "<dc:date>2008</dc:date><dc:format>240 S.</dc:format><dc:identifier>ISBN:3161484100"
                       "</dc:identifier><dc:description>%2</dc:description></record></zs:recordData>"
                       "</zs:record>")
                       .arg(i)
                       .arg(kText.repeated(5));
    return ("<zs:searchRetrieveResponse xmlns:zs=\"http://www.loc.gov/zing/srw/\"><zs:numberOfRecords>57"
            "</zs:numberOfRecords><zs:records>" +
            records + "</zs:records></zs:searchRetrieveResponse>")
        .toUtf8();
}

QByteArray nationalLibraryAnswer()
{
    const auto field = [](const char* tag, const char* code, const QString& value) {
        return QStringLiteral(
                   "<datafield tag=\"%1\" ind1=\" \" ind2=\" \"><subfield code=\"%2\">%3</subfield>"
                   "</datafield>")
            .arg(QLatin1String(tag), QLatin1String(code), value);
    };
    QString records;
    for (int i = 0; i < 10; ++i) {
        QString f = field("020", "a", QStringLiteral("9783161484100 kart. : EUR 12.95")) +
                    field("100", "a", QStringLiteral("Müller, Hans Peter")) + field("245", "a", kText) +
                    field("245", "b", QStringLiteral("Roman")) +
                    field("250", "a", QStringLiteral("2. Ã¼berarb. Aufl.")) +
                    field("264", "b", QStringLiteral("Mohr Siebeck")) +
                    field("264", "c", QStringLiteral("[2019]")) +
                    field("300", "a", QStringLiteral("312 Seiten"));
        for (int k = 0; k < 25; ++k)
            f += field(k % 2 ? "650" : "689", "a", QStringLiteral("Schlagwort %1").arg(k));
        records += QStringLiteral(
                       "<record><recordData><record type=\"Bibliographic\">%1</record></recordData></record>")
                       .arg(f);
    }
    return ("<searchRetrieveResponse><numberOfRecords>42</numberOfRecords><records>" + records +
            "</records></searchRetrieveResponse>")
        .toUtf8();
}

QByteArray priceSearchAnswer()
{
    QString books;
    for (int i = 0; i < 10; ++i)
        books += QStringLiteral(
                     "<Book title=\"Titel %1\" author=\"Müller, Hans;Schmidt, Anna\" isbn=\"316148410X\" "
                     "comment=\"%2\" picurl=\"http://img.test/%1.jpg\"/>")
                     .arg(i)
                     .arg(kText.repeated(3));
    return ("<EuroBuchMetaSearch><ResultList>" + books + "</ResultList></EuroBuchMetaSearch>").toUtf8();
}

QByteArray googleAnswer()
{
    QStringList items;
    for (int i = 0; i < 10; ++i)
        items
            << QStringLiteral(
                   "{\"volumeInfo\":{\"title\":\"Titel %1\",\"authors\":[\"Hans MÃ¼ller\"],\"publisher\":"
                   "\"Mohr\",\"publishedDate\":\"2019-05-17\",\"description\":\"%2\",\"industryIdentifiers\":"
                   "[{\"type\":\"ISBN_13\",\"identifier\":\"97831614841%1\"},{\"type\":\"ISBN_10\","
                   "\"identifier\":\"316148410X\"}],\"pageCount\":312,\"imageLinks\":{\"smallThumbnail\":"
                   "\"https://img.test/%1.jpg\"}},\"saleInfo\":{\"listPrice\":{\"amount\":12.95,"
                   "\"currencyCode\":\"EUR\"}}}")
                   .arg(i + 10)
                   .arg(kText.repeated(10));
    return ("{\"kind\":\"books#volumes\",\"totalItems\":10,\"items\":[" + items.join(',') + "]}").toUtf8();
}

QByteArray communityAnswer()
{
    return QStringLiteral(
               "{\"book\":{\"isbn\":\"9783161484100\",\"barcode\":\"9783161484100\",\"title\":\"Die BÃ¼cherei"
               "\",\"auth_firstname\":\"Hans\",\"auth_lastname\":\"Müller\",\"publishername\":\"Mohr\","
               "\"publishingdate\":\"2019-05-17\",\"keywords\":\"Bibliothek, Sommer\",\"review\":\"%1\","
               "\"price\":\"12.95\",\"isschoolbook\":\"1\",\"sb_class_from\":\"5\",\"sb_class_to\":\"7\","
               "\"subject\":\"Deutsch\",\"image_url\":\"https://img.test/c.jpg\"}}")
        .arg(kText.repeated(10))
        .toUtf8();
}

struct Service
{
    QString label;
    QByteArray answer;
    std::function<bool(const QString&)> parseAndMap; // true when mapped
};

QVector<Service> services()
{
    const auto xml = [](auto map) {
        return [map](const QString& text) {
            const XmlDocument doc = LookupXml::parse(text);
            LookupState state;
            state.searchText = QStringLiteral("9783161484100");
            LookupResult r;
            return map(doc, state, r).mapped;
        };
    };
    const auto json = [](auto map) {
        return [map](const QString& text) {
            const QJsonDocument doc = QJsonDocument::fromJson(text.toUtf8());
            LookupState state;
            state.searchText = QStringLiteral("9783161484110");
            LookupResult r;
            return map(doc.object(), state, r).mapped;
        };
    };
    const LookupConfig config;
    return {
        {QStringLiteral("amazon, 10 items"), amazonAnswer(), xml(&LookupMapping::ShowAmazonAnswer)},
        {QStringLiteral("GBV, 10 records"), unionCatalogueAnswer(),
         xml(&LookupMapping::ShowUnionCatalogueAnswer)},
        {QStringLiteral("DNB, 10 MARC records"), nationalLibraryAnswer(),
         xml([config](const XmlDocument& d, LookupState& s, LookupResult& r) {
             return LookupMapping::ShowNationalLibraryAnswer(d, s, r, config);
         })},
        {QStringLiteral("EuroBuch, 10 offers"), priceSearchAnswer(),
         xml(&LookupMapping::ShowPriceSearchAnswer)},
        {QStringLiteral("google, 10 volumes"), googleAnswer(), json(&LookupMapping::ShowGoogleAnswer)},
        {QStringLiteral("community, 1 book"), communityAnswer(), json(&LookupMapping::ShowCommunityAnswer)},
    };
}

bool runLookup(const FigureContext& ctx)
{
    bool ok = true;
    for (const Service& s : services()) {
        Samples samples;
        bool mapped = false;
        for (int i = 0; i < ctx.runs * 10 + 1; ++i) {
            QElapsedTimer t;
            t.start();
            mapped = s.parseAndMap(LookupText::decodeAnswer(s.answer, false, {}));
            if (i > 0) samples.add(msSince(t));
        }
        Report::instance().add(QStringLiteral("lookup"), s.label + QStringLiteral(", parse and map"), samples,
                               QStringLiteral("%1 KB, target < 50 ms").arg(s.answer.size() / 1024));
        ok = ok && mapped;
    }
    return ok;
}

const bool registered = registerFigure(
    {QStringLiteral("lookup"), 80,
     QStringLiteral("book-data answers decoded, parsed and mapped (per service)"), &runLookup});

} // namespace
