// The book-data lookup after the bytes arrive: decoding, parsing and mapping
// one answer of each service onto the book fields (a full page of ten
// records where the service sends pages), as the lookup window does it. No
// network: the answers are built here in the services' formats.

#include "bench/figures.h"
#include "data/dmTamlo.h"
#include "lookup/frmInternetLookup.h"
#include "lookup/lookupjsonmapping.h"
#include "lookup/lookupmapping.h"
#include "lookup/lookuptakeover.h"
#include "lookup/lookuptext.h"
#include "platform/Dataset.h"

#include <QApplication>
#include <QJsonDocument>
#include <QTcpServer>
#include <QTcpSocket>
#include <functional>

namespace {

using namespace Bench;

// Repeated to give the answers' description fields a realistic size.
const QString kText =
    QStringLiteral("Ein Roman über eine kleine Bücherei, ihre Leser und einen langen Sommer. ");

// Builds ten items. Chained arg() fills every %1 with i, %2 with i % 10 and %3 with twenty copies
// of kText. For example, i = 3 gives EAN 9783161484103.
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

// numberOfRecords says 57 while ten records are sent, as in one page of a larger hit list.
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

// Each record carries the bibliographic fields plus 25 subject fields, which makes this the most
// field-heavy of the XML answers.
QByteArray nationalLibraryAnswer()
{
    // Builds one datafield with blank indicators and a single subfield, with tag and code as
    // given.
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
        // Odd k gives tag 650 and even k gives tag 689, so there are 12 of the first and 13 of the
        // second.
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

// Every offer lives in one element's attributes. The author attribute holds two names separated by
// ';'.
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

// arg(i + 10) fills %1 with 10 to 19, so the ISBN_13 identifiers run from 9783161484110 to
// 9783161484119. The first matches the JSON search text used in services().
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
    // totalItems equals the ten items sent.
    return ("{\"kind\":\"books#volumes\",\"totalItems\":10,\"items\":[" + items.join(',') + "]}").toUtf8();
}

// A single book object rather than a list, with one kText-based review of ten copies.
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

// Pairs a prebuilt answer with the function that parses and maps it. runLookup only needs these
// two plus the label.
struct Service
{
    QString label;
    QByteArray answer;
    std::function<bool(const QString&)> parseAndMap; // true when mapped
};

// The xml and json adapters turn each mapping function into a text-to-bool function. Each call
// parses the text and builds a fresh state with a fixed search text, so repeated runs do not carry
// results over.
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
    // Default-constructed and captured by value for the one mapping that takes a config as its
    // fourth argument.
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

// For each service, times decoding plus parse-and-map over ctx.runs × 10 rounds after one untimed
// warm-up. The figure succeeds only if every service's last round mapped.
bool runLookup(const FigureContext& ctx)
{
    bool ok = true;
    for (const Service& s : services()) {
        Samples samples;
        bool mapped = false;
        for (int i = 0; i < ctx.runs * 10 + 1; ++i) {
            QElapsedTimer t;
            t.start();
            // Decoding sits inside the timed span, so each sample covers the path from raw bytes
            // to mapped fields.
            mapped = s.parseAndMap(LookupText::decodeAnswer(s.answer, false, {}));
            if (i > 0) samples.add(msSince(t));
        }
        Report::instance().add(QStringLiteral("lookup"), s.label + QStringLiteral(", parse and map"), samples,
                               QStringLiteral("%1 KB, target < 50 ms").arg(s.answer.size() / 1024));
        // Only the last round's mapped result counts toward the outcome.
        ok = ok && mapped;
    }
    return ok;
}

// Answers every request with the same body, on 127.0.0.1: the union
// catalogue's host for the window figure.
class FixedAnswerServer : public QTcpServer
{
public:
    // listen() without a port lets the system pick a free one, and serverPort() reads it
    // afterwards. Every accepted socket deletes itself once it is disconnected.
    explicit FixedAnswerServer(QByteArray body) : m_body(std::move(body))
    {
        listen(QHostAddress::LocalHost);
        connect(this, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* s = nextPendingConnection()) {
                connect(s, &QTcpSocket::readyRead, s, [this, s] {
                    // Data is ignored until a read chunk contains the blank line that ends the
                    // request headers. Only then is the fixed reply sent.
                    if (!s->readAll().contains("\r\n\r\n")) return;
                    // Content-Length and Connection: close let the client read the whole body and
                    // see the end of the answer.
                    s->write("HTTP/1.1 200 OK\r\nContent-Type: text/xml; charset=utf-8\r\nContent-Length: " +
                             QByteArray::number(m_body.size()) + "\r\nConnection: close\r\n\r\n" + m_body);
                    s->disconnectFromHost();
                });
                connect(s, &QTcpSocket::disconnected, s, &QObject::deleteLater);
            }
        });
    }

private:
    QByteArray m_body;
};

QImage coverPicture()
{
    // A solid-colour 240 × 360 image serves as the cover for the take-over.
    QImage image(240, 360, QImage::Format_RGB32);
    image.fill(QColor(40, 90, 160));
    return image;
}

// A new medium with only its scanned code, as the media window leaves it
// before the lookup.
int newMedium(Tdmtamlo_sql& dm, const QString& ean)
{
    Dataset& books = *dm.qryBooks;
    books.append();
    books.setValue(QStringLiteral("BARCODE"), ean);
    books.setValue(QStringLiteral("ISBN"), ean);
    books.setValue(QStringLiteral("TITLE"), QStringLiteral("Neu"));
    books.post();
    // The ID is read after post(), from the row just stored.
    return books.value(QStringLiteral("ID")).toInt();
}

bool runLookupWindow(const FigureContext& ctx)
{
    Tdmtamlo_sql dm;
    // ctx.database is passed here instead of the whole context.
    if (!openLibrary(dm, ctx.database)) return false;
    Connection& conn = *dm.ZConnection1;
    FixedAnswerServer server(unionCatalogueAnswer());
    // Points the union-catalogue host at the local server, so searches never leave the machine.
    qputenv("TAMLO_LOOKUP_HOSTGBV", QByteArray("127.0.0.1:") + QByteArray::number(server.serverPort()));
    // The old service setting of mandant 1 is read first so it can be written back at the end.
    const int serviceBefore =
        conn.scalar(QStringLiteral("select itemdataservice from settings where mandant = 1")).toInt();
    // The chosen service is set for every settings row, without a mandant filter.
    conn.execute(QStringLiteral("update settings set itemdataservice = 3"));
    // An ID of -1 leaves qryBooks open but without rows, ready for newMedium's appends.
    dm.qryBooks->setSQL(QStringLiteral("select * from books where id = -1"));
    dm.qryBooks->open();

    TfrmInternetLookup window(dm);
    window.resize(940, 660);
    // prepare() comes before show(), and processEvents() lets that first search settle before any
    // timing.
    window.prepare(QStringLiteral("9783161484100"), false); // showing starts a first search
    window.show();
    QApplication::processEvents();
    Samples shown, takeOver;
    QList<int> created;
    bool ok = true;
    // Runs ctx.runs × 4 rounds after a warm-up. Each round creates its own new medium.
    for (int i = 0; i < ctx.runs * 4 + 1; ++i) {
        // The round number plus 90000 is padded to five digits, so round 0 gives 9783161490000 and
        // round 12 gives 9783161490012.
        const QString ean = QStringLiteral("97831614%1").arg(90000 + i, 5, 10, QLatin1Char('0'));
        created << newMedium(dm, ean);
        QElapsedTimer t;
        t.start();
        window.prepare(ean, false);
        // Activation and a synchronous repaint are inside the span, so the time covers search and
        // display.
        window.FormActivate();
        window.repaint();
        const double msShown = msSince(t);
        // Every title in the local answer starts with "Titel", so any other title means the search
        // did not reach the server.
        ok = ok && window.search().result.title.startsWith(QLatin1String("Titel"));
        // everything ticked, with a cover: the heaviest take-over
        LookupTakeOver::Input in;
        in.result = window.search().result;
        in.result.cbTitle = in.result.cbAuthor = in.result.cbPublisher = in.result.cbPicture = true;
        // Author and publisher alternate between two names with fixed prefixes, which the cleanup
        // below removes by prefix.
        in.result.author = in.result.lastname = QStringLiteral("Bench-Autor %1").arg(i % 2);
        in.result.publisher = QStringLiteral("Bench-Verlag %1").arg(i % 2);
        in.picture = coverPicture();
        t.start();
        const LookupTakeOver::Outcome out = LookupTakeOver::apply(dm, in);
        const double msTaken = msSince(t);
        // A take-over counts only if the medium was posted and an image row was created.
        ok = ok && out.posted && out.imageId > 0;
        if (i > 0) {
            shown.add(msShown);
            takeOver.add(msTaken);
        }
    }
    window.hide();
    // the library as it was
    for (const int id : created) {
        const QVariant image = conn.scalar(QStringLiteral("select imageid from books where id = :I"),
                                           {{QStringLiteral("I"), id}});
        conn.execute(QStringLiteral("delete from books where id = :I"), {{QStringLiteral("I"), id}});
        if (!image.isNull())
            conn.execute(QStringLiteral("delete from images where id = :I"), {{QStringLiteral("I"), image}});
    }
    conn.execute(QStringLiteral("delete from authors where lastname starting with 'Bench-Autor'"));
    conn.execute(QStringLiteral("delete from publishers where name starting with 'Bench-Verlag'"));
    conn.execute(QStringLiteral("update settings set itemdataservice = :S"),
                 {{QStringLiteral("S"), serviceBefore}});
    // Unsetting the variable sends later lookups to the host configured in the settings again.
    qunsetenv("TAMLO_LOOKUP_HOSTGBV");
    Report::instance().add(QStringLiteral("lookup-window"),
                           QStringLiteral("search (GBV, 10 records, local) and shown"), shown,
                           QStringLiteral("target < 50 ms after the bytes arrive"));
    Report::instance().add(QStringLiteral("lookup-window"),
                           QStringLiteral("take-over: author, publisher, cover, saved"), takeOver,
                           QStringLiteral("into the library, new medium"));
    return ok;
}

// Registered during static initialization like the other figures. Unlike lending's entries, this
// one passes no trailing flags.
const bool registeredWindow =
    registerFigure({QStringLiteral("lookup-window"), 81,
                    QStringLiteral("the lookup window's search shown, and the take-over into the library"),
                    &runLookupWindow});

const bool registered = registerFigure(
    {QStringLiteral("lookup"), 80,
     QStringLiteral("book-data answers decoded, parsed and mapped (per service)"), &runLookup});

} // namespace
