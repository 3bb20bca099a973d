// The lookup window on a real embedded database: the services it asks (saved
// answers served on 127.0.0.1), what it shows, the take-over into the medium
// with the author, the publisher and the cover, cancelling, bulk mode and the
// media window's lookup of marked rows.
#include "catalogue/mediawindowsteps.h"
#include "lookup/frmInternetLookup.h"
#include "lookup/lookuptakeover.h"
#include "lookupfixture.h"
#include "platform/Money.h"
#include "platform/RegistryStore.h"

#include <QCheckBox>
#include <QComboBox>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QtTest>

using LookupFixture::answerFile;
using LookupFixture::picture;
using MediaWindowSteps::Catalogue;

namespace {

// Tests the lookup window TfrmInternetLookup and LookupTakeOver::apply against a seeded embedded
// catalogue. Every lookup host is redirected through TAMLO_LOOKUP_ environment variables to two
// LocalHttpServer instances that serve saved answer files. A typical test builds the Catalogue,
// then LocalServices, stores the service in the settings table, and positions qryBooks with
// onMedium. It then calls prepare and FormActivate, which runs the search, and btnOKClick writes
// the ticked fields into the medium. Assertions read back rows, widget states, the requests each
// server saw and the messages recorded by the test dialogs.
const QString kIsbn = QStringLiteral("9783161484100");
// Appears in the national library route path, so that route only matches a request built with the
// token from the machine settings.
const QString kToken = QStringLiteral("0123456789abcdef0123456789abcde");
// Goes into the Basic login of the first test, which also checks that it never reaches the search
// log.
const QString kCommunityPassword = QStringLiteral("abcdefghijklmnopqrst");

// The services of a lookup, all on two local servers, and the machine
// settings that name them.
struct LocalServices
{
    // Serves the two hosts marked plain in the table below; every other host points at tls.
    LocalHttpServer plain;
    // The TLS server; its CA file is exported as CAFILE so the lookup code can reach it.
    LocalHttpServer tls{true};
    // Every environment variable that set() wrote, kept so the destructor can unset exactly those.
    QList<QByteArray> names;

    LocalServices()
    {
        // Seven host variables point at tls and two at plain; each value is the server's
        // host:port.
        const QList<QPair<const char*, LocalHttpServer*>> hosts{
            {"HOSTAMAZON", &tls},    {"HOSTGOOGLE", &tls},   {"HOSTISBNDB", &tls},
            {"HOSTDNB", &tls},       {"HOSTDNBCOVER", &tls}, {"HOSTEUROBUCH", &tls},
            {"HOSTCOMMUNITY", &tls}, {"HOSTGBV", &plain},    {"HOSTOPENLIBRARY", &plain}};
        // Each pair becomes TAMLO_LOOKUP_<name>=host:port, for example TAMLO_LOOKUP_HOSTGBV
        // pointing at the plain server.
        for (const auto& [name, server] : hosts)
            set(name, server->hostPort().toUtf8());
        set("CAFILE", QFile::encodeName(tls.caFile()));
        // the accounts live in the machine settings only
        RegistryStore store(RegistryStore::Scope::Machine);
        // Written to machine scope under LookupConfig::registryKey(); the Catalogue's environment
        // holds those settings, so it must be built before this runs.
        store.writeString(LookupConfig::registryKey(), QStringLiteral("DNBAccessToken"), kToken);
        store.writeString(LookupConfig::registryKey(), QStringLiteral("CommunityPassword"),
                          kCommunityPassword);
        // Cover routes are always registered, so covers named in any answer resolve; the 80x120
        // JPEG is the size the take-over test later reads back.
        tls.route("/images/cover.jpg", LocalHttpServer::ok(picture("JPEG", 80, 120), "image/jpeg"));
        tls.route("/images/cover.png", LocalHttpServer::ok(picture("PNG", 80, 120), "image/png"));
        // A separate 60x90 cover, so a stored 80x120 image shows which cover was taken.
        tls.route("/opac/mvb/cover", LocalHttpServer::ok(picture("JPEG", 60, 90), "image/jpeg"));
    }
    // Only the environment is restored here; routes, recorded requests and the machine-settings
    // values are not touched.
    ~LocalServices()
    {
        for (const QByteArray& n : names)
            qunsetenv(n.constData());
    }
    // The full name is appended first and then read back through constLast(), so qputenv gets a
    // buffer that stays alive in names.
    void set(const char* name, const QByteArray& value)
    {
        names << QByteArray("TAMLO_LOOKUP_") + name;
        qputenv(names.constLast().constData(), value);
    }
    // Saved answers carry {{TLS}} and {{HTTP}} placeholders, replaced by each server's base URL;
    // this is why IMG_URL later equals tls.base() + "/images/cover.jpg".
    QByteArray answer(const QString& file) const
    {
        QByteArray a = answerFile(file);
        a.replace("{{TLS}}", tls.base().toUtf8());
        a.replace("{{HTTP}}", plain.base().toUtf8());
        return a;
    }
    // Unlike the handler in the first test, this route answers without checking any login.
    void community(const QString& isbn = kIsbn)
    {
        tls.route("/public/book/" + isbn.toUtf8(),
                  LocalHttpServer::ok(answer(QStringLiteral("community_book.json")), "application/json"));
    }
    void google()
    {
        tls.route("/books/v1/volumes",
                  LocalHttpServer::ok(answer("google_volumes.json"), "application/json"));
    }
    // The first route answers the record search, the second the description page; both come from
    // the TLS server.
    void nationalLibrary()
    {
        tls.route("/sru/accessToken~" + kToken.toUtf8() + "/dnb",
                  LocalHttpServer::ok(answer("dnb_marc.xml"), "application/xml"));
        tls.route("/dnb/description",
                  LocalHttpServer::ok(answer("dnb_description.html"), "text/html; charset=utf-8"));
    }
    // Counts the requests on both servers whose path starts with prefix; for example
    // "/public/book/" matches "/public/book/9783161484100".
    int requestsTo(const QByteArray& prefix) const
    {
        int n = 0;
        for (const LocalHttpServer* s : {&plain, &tls})
            for (const LocalHttpServer::Request& r : s->requests())
                n += r.path.startsWith(prefix) ? 1 : 0;
        return n;
    }
};

// Media 1 and 2 share kIsbn as barcode and ISBN and have no title. Medium 3 is titled Momo with
// its own code and no ISBN; it is the record that must stay unchanged and that feeds the
// own-barcode rules.
void seedMedia(Connection& c)
{
    MediaWindowSteps::seedLibrary(c);
    c.execute(
        "insert into books (ID, TITLE, BARCODE, ISBN) values (1, NULL, '9783161484100', '9783161484100')");
    c.execute(
        "insert into books (ID, TITLE, BARCODE, ISBN) values (2, NULL, '9783161484100', '9783161484100')");
    c.execute("insert into books (ID, TITLE, BARCODE, ISBN) values (3, 'Momo', '2000001000038', NULL)");
}

// There is no where clause, so every settings row gets the service; tests read it back with
// min(itemdataservice).
void chooseService(Connection& c, LookupService s)
{
    c.execute("update settings set itemdataservice = :S", {{"S", int(s)}});
}

// The media list on medium id, as the media window leaves it before a lookup.
void onMedium(Tdmtamlo_sql& dm, int id)
{
    // An open query is refreshed, so rows changed by direct SQL in the test become visible before
    // the record is located.
    if (dm.qryBooks->isActive()) {
        dm.qryBooks->refresh();
    } else {
        dm.qryBooks->setSQL(QStringLiteral("select * from books order by id"));
        dm.qryBooks->open();
    }
    // Leaves qryBooks on medium id, which the window and the take-over treat as the medium to
    // fill.
    QVERIFY(dm.qryBooks->locate(QStringLiteral("ID"), id));
}

template <class T> T* child(QWidget* w, const char* name)
{
    // qFatal aborts the whole run when a control name is missing, instead of letting a test
    // dereference null.
    T* c = w->findChild<T*>(QLatin1String(name));
    if (!c) qFatal("no control %s", name);
    return c;
}

} // namespace

// Each private slot is one test. QtTest runs a slot's _data function first and then calls the slot
// once for each row it adds.
class TestLookupWindow : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // --- searching and showing ---

    void communityAnswerIsShownWithItsBoxes()
    {
        Catalogue c(seedMedia); // first: its environment holds the machine settings
        LocalServices net;
        // the community server answers only its account (the cover lies elsewhere, open)
        const QByteArray login =
            "Basic " + QByteArray("TamloBookAPI:" + kCommunityPassword.toUtf8()).toBase64();
        // Returns the answer only when the authorization header equals "Basic " plus the base64 of
        // the user and the password. Any other request gets a 401 with a Basic challenge, so the
        // checks below pass only if the client sent the machine-settings password.
        net.tls.route("/public/book/" + kIsbn.toUtf8(), [&](const LocalHttpServer::Request& r) {
            if (r.headers.value("authorization") == login)
                return LocalHttpServer::ok(net.answer(QStringLiteral("community_book.json")),
                                           "application/json");
            LocalHttpServer::Response challenge;
            challenge.status = 401;
            challenge.headers.append(
                qMakePair(QByteArray("WWW-Authenticate"), QByteArray("Basic realm=\"community\"")));
            return challenge;
        });
        chooseService(c.t.conn(), LookupService::Community);
        onMedium(c.dm(), 1);
        // The labels are read right after FormActivate returns, so the search finishes inside that
        // call.
        TfrmInternetLookup w(c.dm());
        w.prepare(kIsbn, false);
        w.FormActivate();
        QCOMPARE(child<QLabel>(&w, "lblTitle")->text(), QStringLiteral("Die Bücherei am Fluss"));
        QCOMPARE(child<QLabel>(&w, "lblAuthor")->text(), QStringLiteral("Müller, Hans Peter"));
        QCOMPARE(child<QLabel>(&w, "lblPublisher")->text(), QStringLiteral("Mohr Siebeck"));
        // the community's title is offered, not ticked: the librarian decides
        QVERIFY(!child<QCheckBox>(&w, "cbTitle")->isChecked());
        QVERIFY(child<QCheckBox>(&w, "cbAuthor")->isChecked());
        QVERIFY(child<QCheckBox>(&w, "cbPicture")->isChecked());
        // The pixmap comes from the cover route, which asks for no login.
        QVERIFY(!child<QLabel>(&w, "sImage1")->pixmap().isNull());
        QCOMPARE(child<QComboBox>(&w, "cbItemDataService")->currentText(), QStringLiteral("Orvik"));
        // The label puts the search type and the search text on two lines.
        QCOMPARE(child<QLabel>(&w, "lblSearchText")->text(),
                 QStringLiteral("Suche mit Typ ISBN\nnach ") + kIsbn);
        // the community server gets the account of the machine settings, and the log never shows it
        QVERIFY(!w.search().log.text().contains(kCommunityPassword));
        // An empty list means no dialog was shown during the whole lookup.
        QCOMPARE(c.t.messages(), QStringList());
        // Only when TAMLO_TEST_SHOTS names a directory; the 50 ms wait lets the shown window lay
        // out before it is grabbed.
        if (!qEnvironmentVariableIsEmpty("TAMLO_TEST_SHOTS")) {
            w.show();
            QTest::qWait(50);
            w.grab().save(qEnvironmentVariable("TAMLO_TEST_SHOTS") + "/lookup-window.png");
        }
    }

    // A stored product-service choice shows its notice once, is rewritten to Combined in the
    // settings, and the combined search then asks three services.
    void storedProductServiceSwitchesToTheCombinedSearch()
    {
        Catalogue c(seedMedia); // first: its environment holds the machine settings
        LocalServices net;
        net.google();
        net.community();
        net.nationalLibrary();
        chooseService(c.t.conn(), LookupService::Amazon);
        onMedium(c.dm(), 1);
        TfrmInternetLookup w(c.dm());
        w.prepare(kIsbn, false);
        w.FormActivate();
        QCOMPARE(c.t.messages(), QStringList{LookupServiceSetting::amazonNotice()});
        QCOMPARE(c.t.scalar("select min(itemdataservice) from settings").toInt(),
                 int(LookupService::Combined));
        QCOMPARE(net.requestsTo("/onca"), 0); // the product service is never asked
        // Each of the three services of the combined search is asked exactly once.
        QCOMPARE(net.requestsTo("/books/v1/volumes"), 1);
        QCOMPARE(net.requestsTo("/public/book/"), 1);
        QCOMPARE(net.requestsTo("/sru/"), 1);
        // the national library gives the record; google and the community add review, price and picture
        QCOMPARE(w.search().result.title, QStringLiteral("Die Bücherei am Fluss"));
        QCOMPARE(child<QComboBox>(&w, "cbItemDataService")->currentIndex(), int(LookupService::Combined));
    }

    void shortSearchTextAsksNothing_data()
    {
        // The four services for which a nine-digit search text must send no request.
        QTest::addColumn<int>("service");
        QTest::newRow("union catalogue") << int(LookupService::GBV);
        QTest::newRow("national library") << int(LookupService::DNB);
        QTest::newRow("combined") << int(LookupService::Combined);
        QTest::newRow("price search") << int(LookupService::EuroBuch);
    }
    void shortSearchTextAsksNothing()
    {
        QFETCH(int, service);
        Catalogue c(seedMedia); // first: its environment holds the machine settings
        LocalServices net;
        chooseService(c.t.conn(), LookupService(service));
        onMedium(c.dm(), 1);
        TfrmInternetLookup w(c.dm());
        // Nine digits, shorter than the ISBN used elsewhere; none of the four services may be
        // asked.
        w.prepare(QStringLiteral("316148410"), false);
        w.FormActivate();
        // Both servers together saw no request.
        QCOMPARE(net.plain.requests().size() + net.tls.requests().size(), 0);
        // The only message is the not-found text.
        QCOMPARE(c.t.messages(),
                 QStringList{QStringLiteral("Es wurde kein Eintrag mit derm Suchbegriff gefunden")});
    }

    void badAnswersEndInNotFoundAndLeaveTheMedium_data()
    {
        // Four bad answers to the volume search: an HTML body, the first 300 bytes of a valid
        // answer, a status 500 and a valid answer with no hits.
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::newRow("not JSON") << 200 << QByteArray("<html><body>Wartung</body></html>");
        QTest::newRow("truncated") << 200 << answerFile("google_volumes.json").left(300);
        QTest::newRow("server error") << 500 << QByteArray("oops");
        QTest::newRow("no hits") << 200 << answerFile("google_empty.json");
    }
    void badAnswersEndInNotFoundAndLeaveTheMedium()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        Catalogue c(seedMedia); // first: its environment holds the machine settings
        LocalServices net;
        // ok() builds the response from the body; the status is overwritten afterwards, so the 500
        // row still carries "oops".
        LocalHttpServer::Response r = LocalHttpServer::ok(body, "application/json");
        r.status = status;
        net.tls.route("/books/v1/volumes", r);
        chooseService(c.t.conn(), LookupService::Google);
        // Medium 3 is used so its title Momo can prove the medium was left alone.
        onMedium(c.dm(), 3);
        TfrmInternetLookup w(c.dm());
        w.prepare(kIsbn, false);
        w.FormActivate();
        // Only requires the not-found text to be among the messages shown.
        QVERIFY(
            c.t.messages().contains(QStringLiteral("Es wurde kein Eintrag mit derm Suchbegriff gefunden")));
        w.btnOKClick(); // nothing ticked: nothing changes
        QCOMPARE(c.t.scalar("select title from books where id = 3").toString(), QStringLiteral("Momo"));
        // seedLibrary leaves three authors; a take-over that created one would raise this count.
        QCOMPARE(c.t.scalar("select count(*) from authors").toInt(), 3);
        // The medium must not be left in edit mode after the empty take-over.
        QVERIFY(!c.dm().qryBooks->isEditing());
    }

    // After the code search, the free-text field is shown; btnRepeatClick sends the typed text to
    // the volume search.
    void freeTextSearchAfterTheCode()
    {
        Catalogue c(seedMedia); // first: its environment holds the machine settings
        LocalServices net;
        net.google();
        chooseService(c.t.conn(), LookupService::Google);
        onMedium(c.dm(), 3);
        TfrmInternetLookup w(c.dm());
        w.prepare(kIsbn, false);
        w.FormActivate();
        auto* free = child<QLineEdit>(&w, "edSearchText");
        QVERIFY(!free->isHidden()); // google takes a free text
        free->setText(QStringLiteral("Die Bücherei"));
        w.btnRepeatClick();
        QByteArray query;
        // The last matching request wins, so the query read here belongs to the repeated text
        // search and not to the first code search.
        for (const LocalHttpServer::Request& r : net.tls.requests())
            if (r.path == "/books/v1/volumes") query = r.query;
        // The query arrives percent-encoded, so it is decoded before it is compared with the
        // umlaut text.
        QVERIFY2(QUrl::fromPercentEncoding(query).contains(QStringLiteral("Die Bücherei")),
                 query.constData());
        QVERIFY(child<QLabel>(&w, "lblSearchText")->text().startsWith(QStringLiteral("Suche mit Typ Text")));
        // another service hides the field and searches the medium's code again
        w.cbItemDataServiceChange(int(LookupService::Community));
        QVERIFY(free->isHidden());
        QVERIFY(free->text().isEmpty());
        QCOMPARE(c.t.scalar("select min(itemdataservice) from settings").toInt(),
                 int(LookupService::Community));
        // After the service change, the search text is the medium's code again, not the typed
        // text.
        QCOMPARE(w.SearchText, kIsbn);
    }

    // The saved national library answer holds two hits, which the window pages through with
    // btnNext and btnPrev.
    void browsingThroughTheNationalLibrarysHits()
    {
        Catalogue c(seedMedia); // first: its environment holds the machine settings
        LocalServices net;
        net.nationalLibrary();
        chooseService(c.t.conn(), LookupService::DNB);
        onMedium(c.dm(), 1);
        TfrmInternetLookup w(c.dm());
        w.prepare(kIsbn, false);
        w.FormActivate();
        auto* next = child<QPushButton>(&w, "btnNext");
        auto* prev = child<QPushButton>(&w, "btnPrev");
        QVERIFY(!next->isHidden());
        QCOMPARE(w.search().result.title, QStringLiteral("Die Bücherei am Fluss"));
        w.btnNextClick();
        QCOMPARE(w.search().result.title, QStringLiteral("Grundriss der Bibliothekskunde"));
        // At hit 2 of 2 the counter shows the end, so next is disabled and prev is enabled.
        QCOMPARE(child<QLabel>(&w, "lblResults")->text(), QStringLiteral("Suchergebnisse: 2 / 2"));
        QVERIFY(prev->isEnabled());
        QVERIFY(!next->isEnabled()); // the last hit
        w.btnPrevClick();
        QCOMPARE(w.search().result.title, QStringLiteral("Die Bücherei am Fluss"));
        QVERIFY(next->isEnabled());
    }

    // --- take-over ---

    void takeOverWritesTheMediumWithAuthorPublisherAndCover()
    {
        Catalogue c(seedMedia); // first: its environment holds the machine settings
        LocalServices net;
        net.community();
        chooseService(c.t.conn(), LookupService::Community);
        // Each pass opens a fresh window on medium 1 and then on medium 2. The title box is ticked
        // by hand, because the community title is offered unticked.
        for (const int id : {1, 2}) {
            onMedium(c.dm(), id);
            TfrmInternetLookup w(c.dm());
            QString subject;
            // The subject is caught through this callback instead of being shown, so the test can
            // compare it.
            w.showSubject = [&](const QString& s) { subject = s; };
            w.prepare(kIsbn, false);
            w.FormActivate();
            child<QCheckBox>(&w, "cbTitle")->setChecked(true);
            w.btnOKClick();
            QCOMPARE(subject, QStringLiteral("Deutsch"));
        }
        // Left joins keep a medium in the result even without author or publisher, so rows.size()
        // counts only the media.
        const ResultSet rows = c.t.conn().select(
            "select b.id, b.title, a.lastname, a.firstname, p.name, b.price, b.isschoolbook, "
            "b.sb_class_from, "
            "b.sb_class_to, b.sb_useclass, b.subject, b.keywords, b.publishingdate, b.isbn_short, b.imageid, "
            "b.img_url, b.review from books b left join authors a on a.id = b.authorid "
            "left join publishers p on p.id = b.publisherid where b.id in (1, 2) order by b.id");
        QCOMPARE(rows.size(), 2);
        for (int i = 0; i < 2; ++i) {
            QCOMPARE(rows.value(i, "TITLE").toString(), QStringLiteral("Die Bücherei am Fluss"));
            QCOMPARE(rows.value(i, "LASTNAME").toString(), QStringLiteral("Müller"));
            QCOMPARE(rows.value(i, "FIRSTNAME").toString(), QStringLiteral("Hans Peter"));
            QCOMPARE(rows.value(i, "NAME").toString(), QStringLiteral("Mohr Siebeck"));
            QCOMPARE(rows.value(i, "PRICE").value<Money>(), Money::fromCents(1295)); // the shown "12.95"
            QCOMPARE(rows.value(i, "ISSCHOOLBOOK").toInt(), 1);
            QCOMPARE(rows.value(i, "SB_CLASS_FROM").toInt(), 5);
            QCOMPARE(rows.value(i, "SB_CLASS_TO").toInt(), 7);
            QCOMPARE(rows.value(i, "SB_USECLASS").toInt(), 1);
            QCOMPARE(rows.value(i, "SUBJECT").toString(), QStringLiteral("Deutsch"));
            QCOMPARE(rows.value(i, "PUBLISHINGDATE").toDate(), QDate(2019, 5, 17));
            QCOMPARE(rows.value(i, "ISBN_SHORT").toString(), kIsbn); // what the community calls its ISBN
            // Any positive id shows that an image row was linked.
            QVERIFY(rows.value(i, "IMAGEID").toInt() > 0);
            QCOMPARE(rows.value(i, "IMG_URL").toString(), net.tls.base() + "/images/cover.jpg");
        }
        // the second lookup found the author, the publisher and the picture of the first
        QCOMPARE(c.t.scalar("select count(*) from authors where lastname = 'Müller'").toInt(), 1);
        QCOMPARE(c.t.scalar("select count(*) from publishers where name = 'Mohr Siebeck'").toInt(), 1);
        QCOMPARE(rows.value(0, "IMAGEID"), rows.value(1, "IMAGEID"));
        QCOMPARE(c.t.scalar("select count(*) from images").toInt(), 1);
        // The stored bytes decode as a JPEG of 80x120, the size served at /images/cover.jpg, so
        // the downloaded cover itself was saved.
        const QByteArray jpeg = c.t.scalar("select image from images").toByteArray();
        QCOMPARE(QImage::fromData(jpeg, "JPEG").size(), QSize(80, 120));
        QCOMPARE(c.t.messages(), QStringList());
    }

    // Columns: the target field, the medium's barcode and ISBN before the take-over, the value
    // found and the text expected in the column. Worked cases: "1295" as an unformatted price is
    // stored as 12.95, a shown "12" becomes 12.00, and "EUR 12,95" or "zwölf" leave an empty
    // value.
    void takeOverRules_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("recordBarcode");
        QTest::addColumn<QString>("recordIsbn");
        QTest::addColumn<QString>("found");
        QTest::addColumn<QString>("expected");
        QTest::newRow("price in cents") << "PRICE"
                                        << ""
                                        << ""
                                        << "1295"
                                        << "12.95";
        QTest::newRow("price with point") << "PRICE"
                                          << ""
                                          << ""
                                          << "12.95"
                                          << "12.95";
        QTest::newRow("price that is no number") << "PRICE"
                                                 << ""
                                                 << ""
                                                 << "zwölf"
                                                 << "";
        QTest::newRow("shown price only") << "SHOWNPRICE"
                                          << ""
                                          << ""
                                          << "12"
                                          << "12.00";
        QTest::newRow("shown price with currency") << "SHOWNPRICE"
                                                   << ""
                                                   << ""
                                                   << "EUR 12,95"
                                                   << "";
        // The barcode 2000001000038 stays, while the ISBN column receives the found kIsbn.
        QTest::newRow("own barcode stays") << "BARCODE"
                                           << "2000001000038"
                                           << "" << kIsbn << "2000001000038";
        QTest::newRow("own barcode: ISBN filled") << "ISBN"
                                                  << "2000001000038"
                                                  << "" << kIsbn << kIsbn;
        // A barcode of 4000000000006 is replaced by the found code, and an overlong found code of
        // 70 characters leaves it as it was.
        QTest::newRow("foreign barcode replaced") << "BARCODE"
                                                  << "4000000000006"
                                                  << "" << kIsbn << kIsbn;
        QTest::newRow("ISBN kept") << "ISBN"
                                   << ""
                                   << "9780000000002" << kIsbn << "9780000000002";
        QTest::newRow("overlong barcode refused") << "BARCODE"
                                                  << "4000000000006"
                                                  << "" << QString(70, '7') << "4000000000006";
        // Spaces around the separators are removed: "Roman - Teil 1, Band 2; neu" becomes
        // "Roman-Teil 1,Band 2;neu".
        QTest::newRow("subtitle compacted") << "SUBTITLE"
                                            << ""
                                            << ""
                                            << "Roman - Teil 1, Band 2; neu"
                                            << "Roman-Teil 1,Band 2;neu";
        // The found subtitle is 300 characters long; the SUBTITLE2 column ends up holding 45 of
        // them.
        QTest::newRow("subtitle of 300 characters") << "SUBTITLE2"
                                                    << ""
                                                    << "" << QString(300, 'u') << QString(45, 'u');
        // Titles longer than the column are cut, 600 characters down to 510; editions are cut to
        // 80.
        QTest::newRow("title cut to the column") << "TITLE"
                                                 << ""
                                                 << "" << QString(600, 't') << QString(510, 't');
        QTest::newRow("edition cut to 80") << "EDITION"
                                           << ""
                                           << "" << QString(100, 'e') << QString(80, 'e');
        // A bare year is stored as the first of January of that year; text that is no date leaves
        // the value empty.
        QTest::newRow("date from a year") << "PUBLISHINGDATE"
                                          << ""
                                          << ""
                                          << "2019"
                                          << "2019-01-01";
        QTest::newRow("date that is none") << "PUBLISHINGDATE"
                                           << ""
                                           << ""
                                           << "irgendwann"
                                           << "";
    }
    void takeOverRules()
    {
        QFETCH(QString, field);
        QFETCH(QString, recordBarcode);
        QFETCH(QString, recordIsbn);
        QFETCH(QString, found);
        QFETCH(QString, expected);
        // No LocalServices: apply is called directly, so nothing is asked over the network.
        Catalogue c(seedMedia);
        // Empty strings become NULL through an invalid QVariant, so "no barcode" means a NULL
        // column.
        c.t.conn().execute("update books set barcode = :B, isbn = :I where id = 3",
                           {{"B", recordBarcode.isEmpty() ? QVariant() : QVariant(recordBarcode)},
                            {"I", recordIsbn.isEmpty() ? QVariant() : QVariant(recordIsbn)}});
        onMedium(c.dm(), 3);
        LookupTakeOver::Input in;
        LookupResult& r = in.result;
        // Fills exactly one found value and ticks its box. SHOWNPRICE sets the formatted price and
        // is renamed PRICE, so the same column is read. Both BARCODE and ISBN rows feed the found
        // barcode, and any other field is the publication date.
        if (field == "PRICE") {
            r.unformattedPrice = found;
            r.cbPrice = true;
        } else if (field == "SHOWNPRICE") {
            field = QStringLiteral("PRICE");
            r.price = found;
            r.cbPrice = true;
        } else if (field == "BARCODE" || field == "ISBN") {
            r.barcode = found;
            r.cbBarcode = true;
        } else if (field.startsWith("SUBTITLE")) {
            r.subTitle = found;
            r.cbSubTitle = true;
        } else if (field == "TITLE") {
            r.title = found;
            r.cbTitle = true;
        } else if (field == "EDITION") {
            r.edition = found;
            r.cbEdition = true;
        } else {
            r.publicationDate = found;
            r.cbPublicationDate = true;
        }
        const LookupTakeOver::Outcome out = LookupTakeOver::apply(c.dm(), in);
        // Each rule row must end with the medium posted.
        QVERIFY(out.posted);
        const QVariant v = c.t.scalar(QStringLiteral("select %1 from books where id = 3").arg(field));
        // Turns the column into comparable text: Money through toPlainString, so 1295 cents reads
        // "12.95"; dates in ISO form; everything else through toString, where NULL reads as empty.
        const QString stored = v.userType() == qMetaTypeId<Money>() ? v.value<Money>().toPlainString()
                               : v.userType() == QMetaType::QDate   ? v.toDate().toString(Qt::ISODate)
                                                                    : v.toString();
        QCOMPARE(stored, expected);
        // Every field other than the title leaves Momo in place, so one ticked field touches no
        // other column.
        if (field != "TITLE")
            QCOMPARE(c.t.scalar("select title from books where id = 3").toString(), QStringLiteral("Momo"));
    }

    void pictureNeedsAnIsbn()
    {
        Catalogue c(seedMedia);
        onMedium(c.dm(), 3); // no ISBN in the medium
        LookupTakeOver::Input in;
        // The picture is ticked, but at first only an unticked barcode is found and no ISBN, and
        // the medium itself has none.
        in.picture = QImage::fromData(picture("PNG", 20, 30));
        in.result.cbPicture = true;
        in.result.barcode = kIsbn; // found, but not ticked and no ISBN found
        LookupTakeOver::apply(c.dm(), in);
        QCOMPARE(c.t.scalar("select count(*) from images").toInt(), 0);
        // Once an ISBN is found, the same input stores one image row carrying that ISBN and links
        // it to medium 3.
        in.result.isbn = QStringLiteral("316148410X");
        LookupTakeOver::apply(c.dm(), in);
        QCOMPARE(c.t.scalar("select count(*) from images").toInt(), 1);
        QCOMPARE(c.t.scalar("select i.isbn from images i join books b on b.imageid = i.id where b.id = 3")
                     .toString(),
                 QStringLiteral("316148410X"));
    }

    void tickedNamesThatAreEmptyAsk()
    {
        Catalogue c(seedMedia);
        onMedium(c.dm(), 3);
        LookupTakeOver::Input in;
        // Both boxes are ticked while the author and publisher names stay empty.
        in.result.cbAuthor = in.result.cbPublisher = true;
        LookupTakeOver::apply(c.dm(), in);
        QCOMPARE(c.t.messages(),
                 (QStringList{
                     QStringLiteral("Der Autor ist zur Übertragung markiert, aber der Name des Autors ist "
                                    "leer.\r\nBitte wählen Sie den Autor noch im Buch-Datensatz aus."),
                     QStringLiteral("Der Verlag ist zur Übertragung markiert, aber der Name des Verlags ist "
                                    "leer. \r\nBite wählen Sie den Verlag noch im Buch-Datensatz aus.")}));
        // Clears the recorded messages, so the following check sees only what bulk mode produced.
        c.t.dialogs().clear();
        // In bulk mode the same empty names ask nothing.
        in.bulk = true;
        LookupTakeOver::apply(c.dm(), in);
        QCOMPARE(c.t.messages(), QStringList());
    }

    void untickedFieldsStayAsTheyWere()
    {
        Catalogue c(seedMedia); // first: its environment holds the machine settings
        LocalServices net;
        net.community();
        chooseService(c.t.conn(), LookupService::Community);
        c.t.conn().execute("update books set title = 'Mein Titel', authorid = 1 where id = 1");
        onMedium(c.dm(), 1);
        TfrmInternetLookup w(c.dm());
        w.prepare(kIsbn, false);
        w.FormActivate();
        // Title, author and picture are unticked; the publisher box is left as the window set it,
        // so only the publisher is written.
        child<QCheckBox>(&w, "cbTitle")->setChecked(false);
        child<QCheckBox>(&w, "cbAuthor")->setChecked(false);
        child<QCheckBox>(&w, "cbPicture")->setChecked(false);
        w.btnOKClick();
        QCOMPARE(c.t.scalar("select title from books where id = 1").toString(), QStringLiteral("Mein Titel"));
        QCOMPARE(c.t.scalar("select authorid from books where id = 1").toInt(), 1);
        QCOMPARE(c.t.scalar("select count(*) from images").toInt(), 0);
        // Still three authors: the unticked author created no row.
        QCOMPARE(c.t.scalar("select count(*) from authors").toInt(), 3);
        QCOMPARE(
            c.t.scalar("select p.name from books b join publishers p on p.id = b.publisherid where b.id = 1")
                .toString(),
            QStringLiteral("Mohr Siebeck"));
    }

    // --- cancelling ---

    void cancelKeepsANewMediumWithThePlaceholderTitle()
    {
        Catalogue c(seedMedia);
        onMedium(c.dm(), 1);
        // A new, unposted medium with only a barcode, as a failed lookup would leave it; prepare
        // and FormActivate are never called.
        c.dm().qryBooks->append();
        c.dm().qryBooks->setValue(QStringLiteral("BARCODE"), kIsbn);
        TfrmInternetLookup w(c.dm());
        w.btnCancelClick();
        // id > 3 proves that the new record was posted with the placeholder title rather than
        // discarded.
        QCOMPARE(c.t.scalar("select count(*) from books where title = 'Nicht gefunden, Daten bitte manuell "
                            "ausfüllen' and barcode = '9783161484100' and id > 3")
                     .toInt(),
                 1);
    }

    void cancelDuringASlowAnswerStopsIt()
    {
        Catalogue c(seedMedia); // first: its environment holds the machine settings
        LocalServices net;
        LocalHttpServer::Response slow =
            LocalHttpServer::ok(net.answer("community_book.json"), "application/json");
        // The answer is held back for 2500 ms, longer than the 2000 ms limit checked below.
        slow.delayMs = 2500;
        net.tls.route("/public/book/" + kIsbn.toUtf8(), slow);
        chooseService(c.t.conn(), LookupService::Community);
        onMedium(c.dm(), 3);
        TfrmInternetLookup w(c.dm());
        w.prepare(kIsbn, false);
        // Fires while FormActivate waits for the answer: the window must still be searching, and
        // the cancel ends the wait.
        QTimer::singleShot(300, &w, [&w] {
            QVERIFY(w.isSearching());
            w.btnCancelClick();
        });
        QElapsedTimer t;
        t.start();
        w.FormActivate();
        // Returning before 2000 ms shows that the cancel ended the wait rather than the delayed
        // answer.
        QVERIFY2(t.elapsed() < 2000, qPrintable(QString::number(t.elapsed())));
        QVERIFY(!w.isSearching());
        // nothing of the answer reached the medium, and no message either
        QCOMPARE(c.t.scalar("select title from books where id = 3").toString(), QStringLiteral("Momo"));
        QCOMPARE(c.t.messages(), QStringList());
    }

    // --- bulk ---

    void bulkLookupOfMarkedRows()
    {
        Catalogue c(seedMedia); // first: its environment holds the machine settings
        LocalServices net;
        net.google();
        net.community();
        net.nationalLibrary();
        chooseService(c.t.conn(), LookupService::Combined);
        TfrmMedia& media = c.create();
        TfrmInternetLookup lookup(c.dm());
        // The media window's lookup hook is replaced so each key runs the shared window through
        // Dialogs::execModal with the current MultiAbruf flag.
        media.internetLookup = [&](const QString& key) {
            lookup.prepare(key, media.MultiAbruf);
            Dialogs::instance().execModal(&lookup);
        };
        c.open();
        auto* grid = c.get<QTableView>("grdBooks");
        auto* model = static_cast<MediaWindow::MediaTableModel*>(grid->model());
        // mark the media 1 and 2 (the third has only its own code: nothing to look up)
        for (int row = 0; row < c.books()->recordCount(); ++row)
            model->mark(row);
        int shown = 0;
        // Three handlers are queued, but only two are used: each runs FormActivate and returns 1
        // as the dialog's result.
        for (int i = 0; i < 3; ++i)
            c.t.dialogs().queueModal([&](QWidget*) {
                ++shown;
                lookup.FormActivate();
                return 1;
            });
        // Answers the confirmation that starts the bulk lookup.
        c.t.dialogs().queueAnswer(Dialogs::Button::Yes);
        media.mnMultiLookupClick();
        // Medium 3 has only its own code, so the window is shown for media 1 and 2 only.
        QCOMPARE(shown, 2);
        QCOMPARE(c.t.messages(),
                 (QStringList{
                     QStringLiteral("Sind Sie sicher, dass Sie für 3 markierte Zeilen den Buchdatenabruf "
                                    "starten möchten?\n\rDer Abruf dauert voraussichtlich 30 Sekunden  (pro "
                                    "Zeile bis zu 10 Sekunden) und kann nicht abgebrochen werden."),
                     QStringLiteral("Änderungen ausgeführt\r\nEs wurden 3 Datensätze abgerufen.")}));
        QCOMPARE(
            c.t.scalar("select count(*) from books where id in (1, 2) and title = 'Die Bücherei am Fluss'")
                .toInt(),
            2);
        QCOMPARE(net.requestsTo("/books/v1/volumes"), 0); // bulk mode leaves the web book search out
        // The bulk flag is reset once the marked rows are done.
        QVERIFY(!media.MultiAbruf);
    }
};

// Builds the test application and runs every private slot; the moc include is needed because the
// Q_OBJECT class lives in this .cpp file.
QTEST_MAIN(TestLookupWindow)
#include "tst_lookupwindow.moc"
