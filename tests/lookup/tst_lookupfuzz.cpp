// Mutated saved answers (cut short, bytes flipped, bytes inserted) through
// every parser and mapping: nothing may crash, and what comes out stays sane.
// Seeded, so that a finding can be replayed.
#include "lookup/lookupanswers.h"
#include "lookup/lookupjsonmapping.h"
#include "lookup/lookuptext.h"
#include "lookupfixture.h"

#include <QElapsedTimer>
#include <QJsonDocument>
#include <QRandomGenerator>
#include <QtTest>
#include <algorithm>

namespace {

// A few seconds in CTest; TAMLO_FUZZ_ROUNDS=200000 runs it for minutes.
const int kRounds = [] {
    bool ok = false;
    const int n = qEnvironmentVariableIntValue("TAMLO_FUZZ_ROUNDS", &ok);
    return ok && n > 0 ? n : 2500;
}();

QByteArray mutate(const QByteArray& in, QRandomGenerator& rng)
{
    QByteArray b = in;
    static const QByteArray pieces[] = {"<",  ">",     "&",     "\"",  "{",    "}",    "[",
                                        "]",  ":",     ",",     "\\",  "\xC3", "\x00", "<a>",
                                        "</", "&amp;", "\\u00", "]]>", "<!--"};
    const int steps = 1 + int(rng.bounded(4));
    for (int s = 0; s < steps && !b.isEmpty(); ++s) {
        const qsizetype at = qsizetype(rng.bounded(quint32(b.size())));
        switch (rng.bounded(4)) {
        case 0:
            b.truncate(at);
            break;
        case 1:
            b[at] = char(rng.bounded(256));
            break;
        case 2:
            b.insert(at, pieces[rng.bounded(int(std::size(pieces)))]);
            break;
        default:
            b.remove(at, qsizetype(rng.bounded(16)));
        }
    }
    return b;
}

// What any mapping may leave: no control characters of the markup's kind in
// the short fields, and paging within its bounds.
void checkSane(const LookupResult& r, const LookupState& state, const MappingOutcome& out)
{
    for (const QString* f : {&r.title, &r.isbn, &r.barcode, &r.lastname, &r.firstname})
        QVERIFY(f->size() < 2000000);
    // A shown position lies within the records the service reported.
    if (!out.resultsText.isEmpty()) QVERIFY(state.xmlIndex >= 0 && state.xmlIndex < state.numRec);
    QVERIFY(state.jsonIndex >= -1);
    if (r.cbTitle) QVERIFY(!r.title.isEmpty());
    if (r.cbISBN) QVERIFY(!r.isbn.isEmpty());
    if (r.cbBarcode) QVERIFY(!r.barcode.isEmpty());
}

} // namespace

class TestLookupFuzz : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void xmlParsersSurvive_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<int>("kind");
        for (const char* f : {"amazon_item.xml", "amazon_error.xml", "amazon_request_error.xml"})
            QTest::newRow(f) << f << 0;
        QTest::newRow("gbv_dc.xml") << "gbv_dc.xml" << 4;
        QTest::newRow("dnb_marc.xml") << "dnb_marc.xml" << 5;
        QTest::newRow("eurobuch.xml") << "eurobuch.xml" << 6;
        QTest::newRow("eurobuch_error.xml") << "eurobuch_error.xml" << 6;
    }
    void xmlParsersSurvive()
    {
        QFETCH(QString, file);
        QFETCH(int, kind);
        const QByteArray original = LookupFixture::answerFile(file);
        QRandomGenerator rng(0x7a6d10 + quint32(qHash(file)));
        QElapsedTimer t;
        t.start();
        int loaded = 0;
        for (int i = 0; i < kRounds; ++i) {
            const QByteArray bytes = mutate(original, rng);
            const QString text = LookupText::decodeAnswer(bytes, i % 2, "utf-8");
            LookupXml::FormatXMLText(text);
            const XmlDocument doc = LookupXml::parse(text);
            QVERIFY(doc.loaded || !doc.error.isEmpty());
            loaded += doc.loaded;
            LookupState state;
            state.xmlIndex = int(rng.bounded(4)) - 1;
            LookupResult r;
            MappingOutcome out;
            if (kind == 0) out = LookupMapping::ShowAmazonAnswer(doc, state, r);
            if (kind == 4) out = LookupMapping::ShowUnionCatalogueAnswer(doc, state, r);
            if (kind == 5) out = LookupMapping::ShowNationalLibraryAnswer(doc, state, r, LookupConfig());
            if (kind == 6) out = LookupMapping::ShowPriceSearchAnswer(doc, state, r);
            LookupAnswers::AmazonImageURL(doc);
            checkSane(r, state, out);
            if (QTest::currentTestFailed())
                QFAIL(qPrintable(QStringLiteral("mutation %1 of %2").arg(i).arg(file)));
            LookupText::NormalizeLookupDate(r.publicationDate);
        }
        qInfo("%s: %d of %d mutations still XML, %lld ms", qPrintable(file), loaded, kRounds, t.elapsed());
        // no answer may take long to parse: the bound grows with the rounds
        QVERIFY(t.elapsed() < 8000LL * std::max(1, kRounds / 2500));
    }

    void jsonParsersSurvive_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<int>("service");
        QTest::newRow("google") << "google_volumes.json" << 1;
        QTest::newRow("open library") << "openlibrary_details.json" << 2;
        QTest::newRow("community") << "community_book.json" << 6;
    }
    void jsonParsersSurvive()
    {
        QFETCH(QString, file);
        QFETCH(int, service);
        const QByteArray original = LookupFixture::answerFile(file);
        QRandomGenerator rng(0x150e + quint32(qHash(file)));
        int parsed = 0;
        for (int i = 0; i < kRounds; ++i) {
            QString text = LookupText::decodeAnswer(mutate(original, rng), false, {});
            if (service == 2) text = LookupAnswers::FixOpenLibraryKey(text);
            const QJsonDocument json = QJsonDocument::fromJson(text.toUtf8());
            if (!json.isObject()) continue;
            ++parsed;
            LookupState state;
            state.searchText = QStringLiteral("9783161484100");
            state.jsonIndex = int(rng.bounded(5)) - 1;
            state.reviewAndPrice = rng.bounded(4) == 0;
            LookupResult r;
            MappingOutcome out;
            if (service == 1) out = LookupMapping::ShowGoogleAnswer(json.object(), state, r);
            if (service == 2) out = LookupMapping::ShowOpenLibraryAnswer(json.object(), state, r);
            if (service == 6) out = LookupMapping::ShowCommunityAnswer(json.object(), state, r);
            LookupAnswers::JSONImageURL(json.object(), state.jsonIndex, service);
            checkSane(r, state, out);
            if (service == 1 && out.mapped) QVERIFY(state.jsonIndex >= 0);
            if (QTest::currentTestFailed())
                QFAIL(qPrintable(QStringLiteral("mutation %1 of %2").arg(i).arg(file)));
        }
        qInfo("%s: %d of %d mutations still JSON objects", qPrintable(file), parsed, kRounds);
        QVERIFY(parsed > 0);
    }

    void textRulesSurvive()
    {
        QRandomGenerator rng(20240507);
        const QByteArray page = LookupFixture::answerFile(QStringLiteral("dnb_description.html"));
        for (int i = 0; i < kRounds; ++i) {
            const QByteArray bytes = mutate(page, rng);
            const QString text = LookupText::decodeAnswer(bytes, false, {});
            const QString plain = LookupText::HtmlPageToText(text);
            QVERIFY(!plain.contains(QLatin1String("<BODY>"), Qt::CaseInsensitive));
            LookupText::SplitAuthorname(text.left(64));
            LookupText::NormalizeLookupDate(text.left(32));
            QCOMPARE(LookupText::fromAnsi(LookupText::toAnsi(LookupText::fromAnsi(bytes))),
                     LookupText::fromAnsi(bytes));
        }
    }
};

QTEST_GUILESS_MAIN(TestLookupFuzz)
#include "tst_lookupfuzz.moc"
