// The upload to the community book-data server against a local HTTPS server
// and a fresh database: which records are offered, what one POST carries
// (and what it never carries), the login, every kind of answer in the memo,
// the marking of each record passed, the server's count, cancelling, and the
// window offscreen. With TAMLO_TEST_SHOTS=<folder> the window is saved as PNG.
#include "lookup/bookapi.h"
#include "lookup/frmBookAPI.h"
#include "platform/ErrorLog.h"
#include "platform/RegistryStore.h"
#include "support/LocalHttpServer.h"
#include "support/SeedRows.h"
#include "support/TestDataModule.h"
#include "support/TestDatabase.h"
#include "support/WidgetLookup.h"

#include <QDir>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QUrlQuery>
#include <QtTest>

namespace {

const QString kUser = QStringLiteral("TamloBookAPI");
const QString kPassword = QStringLiteral("qwertzuiopasdfghjklY");

QVariant price(qint64 cents)
{
    return QVariant::fromValue(Money::fromCents(cents));
}

// Authors, publishers, a reader and five media; 1 to 4 are candidates, 2 and
// 3 share an ISBN, 5 has a library-internal ISBN. Medium 1 is lent.
void seedLibrary(Connection& c)
{
    SeedRows{"authors", {"ID", "LASTNAME", "FIRSTNAME"}, {{1, "Ende", "Michael"}, {2, "Funke", "Cornelia"}}}
        .insertInto(c);
    SeedRows{"publishers", {"ID", "NAME"}, {{1, "Thienemann"}, {2, "Dressler"}}}.insertInto(c);
    SeedRows{
        "readers", {"ID", "BARCODE", "LASTNAME", "FIRSTNAME"}, {{1, "2000002000013", "Lesewurm", "Anna"}}}
        .insertInto(c);
    const QVariant none;
    SeedRows{"books",
             {"ID", "TITLE", "AUTHORID", "PUBLISHERID", "READERID", "ISBN", "ISBN_SHORT", "BARCODE",
              "INVENTORYNO", "PRICE", "PUBLISHINGDATE", "REVIEW", "KEYWORDS", "SUBJECT", "EDITION",
              "ISSCHOOLBOOK", "SB_CLASS_FROM", "SB_CLASS_TO", "IMG_URL"},
             {{1, "Momo", 1, 1, 1, "978-3-522-17684-5", none, "2000001000012", "INV-0001", price(1500),
               QDate(1973, 9, 1), "Die Geschichte von den Zeit-Dieben & dem Kind", "Zeit; Fantasie",
               "Jugendbuch", "3. Aufl.", 0, none, none, "https://covers.example/momo.jpg?size=m"},
              {2, "Tintenherz", 2, 2, none, "978-3-7915-0465-6", "3791504657", "2000001000029", "INV-0002",
               price(1995), QDate(2003, 9, 23), none, none, none, none, 0, none, none, none},
              {3, "Tintenherz", 2, 2, none, "978-3-7915-0465-6", none, "2000001000036", "INV-0003", none,
               none, none, none, none, none, 0, none, none, none},
              {4, "Mathematik 3/4", none, none, none, "3 12 700412 7", none, "2000001000043", "INV-0004",
               price(123450), none, none, none, "Mathematik", none, 1, 3, 4, none},
              {5, "Intern", 1, 1, none, "0012345678", none, "2000001000050", "INV-0005", none, none, none,
               none, none, none, 0, none, none, none}}}
        .insertInto(c);
}

QString basicLogin()
{
    return QStringLiteral("Basic ") + QString::fromLatin1((kUser + ':' + kPassword).toUtf8().toBase64());
}

// The community server: counts and accepts books under the login.
struct Community
{
    LocalHttpServer server{true};
    int status = 201;
    qint64 count = 12345;
    LookupConfig config;

    Community()
    {
        server.requireLogin(kUser, kPassword);
        server.route("/public/createbook", [this](const LocalHttpServer::Request&) {
            LocalHttpServer::Response r;
            r.status = status;
            if (status == 201 || status == 202) ++count;
            return r;
        });
        server.route("/public/count", [this](const LocalHttpServer::Request&) {
            return LocalHttpServer::ok("{\"count\":" + QByteArray::number(count) + "}", "application/json");
        });
        config.hostCommunity = server.hostPort();
        config.caFile = server.caFile();
        config.communityPassword = kPassword;
    }
    // The POSTs that came with the login (the server refused the others).
    QList<LocalHttpServer::Request> posts() const
    {
        QList<LocalHttpServer::Request> out;
        for (const LocalHttpServer::Request& r : server.requests())
            if (r.method == "POST" && r.headers.value("authorization") == basicLogin().toLatin1()) out << r;
        return out;
    }
};

QMap<QString, QString> decoded(const QByteArray& body)
{
    QMap<QString, QString> out;
    const QUrlQuery query(QString::fromLatin1(body));
    for (const auto& [name, value] : query.queryItems(QUrl::FullyDecoded))
        out.insert(name, value);
    return out;
}

QList<int> marked(Connection& c)
{
    QList<int> ids;
    const ResultSet rs = c.select(QStringLiteral("select id from books where bookapi = 1 order by id"));
    for (const Row& row : rs.rows)
        ids << row.value(0).toInt();
    return ids;
}

QStringList runToEnd(BookTransfer& t)
{
    QStringList lines;
    while (t.step())
        if (!t.lastLine().isEmpty()) lines << t.lastLine();
    return lines;
}

// Machine settings and environment as an installation has them, for the window.
struct Installation
{
    explicit Installation(const Community& community)
    {
        RegistryStore(RegistryStore::Scope::Machine)
            .writeString(LookupConfig::registryKey(), QStringLiteral("CommunityPassword"), kPassword);
        qputenv("TAMLO_LOOKUP_HOSTCOMMUNITY", community.server.hostPort().toUtf8());
        qputenv("TAMLO_LOOKUP_CAFILE", community.server.caFile().toUtf8());
    }
    ~Installation()
    {
        qunsetenv("TAMLO_LOOKUP_HOSTCOMMUNITY");
        qunsetenv("TAMLO_LOOKUP_CAFILE");
    }
};

void keepShot(QWidget* w, const QString& name)
{
    const QString shots = qEnvironmentVariable("TAMLO_TEST_SHOTS");
    if (shots.isEmpty()) return;
    QDir().mkpath(shots);
    w->grab().save(QDir(shots).filePath(name + QStringLiteral(".png")));
}

} // namespace

class TestBookAPI : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void candidates_data()
    {
        QTest::addColumn<QVariant>("isbn");
        QTest::addColumn<QVariant>("barcode");
        QTest::addColumn<QVariant>("title");
        QTest::addColumn<QVariant>("bookapi");
        QTest::addColumn<bool>("offered");
        const QVariant none;
        const QVariant title = QStringLiteral("Momo");
        const QVariant own = QStringLiteral("2000001000012");
        QTest::newRow("ISBN-13 with hyphens")
            << QVariant("978-3-522-17684-5") << own << title << QVariant(0) << true;
        QTest::newRow("never marked (null)") << QVariant("9783522176845") << own << title << none << true;
        QTest::newRow("7 characters") << QVariant("3-12-45") << own << title << QVariant(0) << true;
        QTest::newRow("6 characters") << QVariant("312-45") << own << title << QVariant(0) << false;
        QTest::newRow("starts with 00") << QVariant("0012345678") << own << title << QVariant(0) << false;
        QTest::newRow("starts with a single 0")
            << QVariant("0140449132") << own << title << QVariant(0) << true;
        QTest::newRow("no title") << QVariant("9783522176845") << own << none << QVariant(0) << false;
        QTest::newRow("already transferred")
            << QVariant("9783522176845") << own << title << QVariant(1) << false;
        QTest::newRow("own barcode, no ISBN") << none << own << title << QVariant(0) << false;
        QTest::newRow("publisher's barcode, no ISBN")
            << none << QVariant("4006381333931") << title << QVariant(0) << false;
    }
    void candidates()
    {
        QFETCH(QVariant, isbn);
        QFETCH(QVariant, barcode);
        QFETCH(QVariant, title);
        QFETCH(QVariant, bookapi);
        QFETCH(bool, offered);
        TestEnvironment env;
        TestDatabase db;
        SeedRows{"books",
                 {"ID", "ISBN", "BARCODE", "TITLE", "BOOKAPI"},
                 {{7, isbn, barcode, title, bookapi}, {8, "9780000000002", "2000001000999", "Anker", 0}}}
            .insertInto(db.conn());
        QList<int> ids;
        for (const Row& row : db.conn().select(BookAPI::kBooksSql).rows)
            ids << row.value(0).toInt();
        QCOMPARE(ids.contains(7), offered);
        QVERIFY(ids.contains(8));
        QCOMPARE(db.conn().scalar(BookAPI::countBooksSql()).toInt(), ids.size());
    }

    void transferSendsEachIsbnOnceAndMarksEveryRecord()
    {
        TestEnvironment env;
        TestDatabase db;
        seedLibrary(db.conn());
        Community community;
        BookTransfer t(db.conn(), community.config);
        QVERIFY(t.start());
        QCOMPARE(t.recordCount(), 4);
        const QStringList lines = runToEnd(t);
        QCOMPARE(lines, (QStringList{"übertrage ISBN 3 12 700412 7, Titel Mathematik 3/4  --> eingefügt",
                                     "übertrage ISBN 978-3-522-17684-5, Titel Momo  --> eingefügt",
                                     "übertrage ISBN 978-3-7915-0465-6, Titel Tintenherz  --> eingefügt"}));
        QCOMPARE(t.position(), 4);
        QCOMPARE(t.sentCount(), 3);
        const QList<LocalHttpServer::Request> posts = community.posts();
        QCOMPARE(posts.size(), 3);
        QCOMPARE(decoded(posts.at(0).body).value("isbn"), QStringLiteral("3127004127"));
        QCOMPARE(decoded(posts.at(2).body).value("isbn"), QStringLiteral("9783791504656"));
        // Both copies of the shared ISBN are marked; the internal medium is not offered.
        QCOMPARE(marked(db.conn()), (QList<int>{1, 2, 3, 4}));
        // A second run finds nothing left.
        QVERIFY(t.start());
        QCOMPARE(t.recordCount(), 0);
        QVERIFY(!t.step());
        QCOMPARE(community.posts().size(), 3);
    }

    void postCarriesTheBookDataOnly()
    {
        TestEnvironment env;
        TestDatabase db;
        seedLibrary(db.conn());
        Community community;
        BookTransfer t(db.conn(), community.config);
        QVERIFY(t.start());
        runToEnd(t);
        const QList<LocalHttpServer::Request> posts = community.posts();
        QCOMPARE(posts.size(), 3);
        const LocalHttpServer::Request& momo = posts.at(1);
        QCOMPARE(momo.path, QByteArray("/public/createbook"));
        QCOMPARE(momo.headers.value("content-type"), QByteArray("application/x-www-form-urlencoded"));
        const QMap<QString, QString> expected{{"isbn", "9783522176845"},
                                              {"title", "Momo"},
                                              {"price", "15,00"},
                                              {"review", "Die Geschichte von den Zeit-Dieben & dem Kind"},
                                              {"keywords", "Zeit; Fantasie"},
                                              {"subject", "Jugendbuch"},
                                              {"barcode", "2000001000012"},
                                              {"isbn_short", "2000001000012"},
                                              {"publishingdate", "01.09.1973"},
                                              {"isschoolbook", "0"},
                                              {"edition", "3. Aufl."},
                                              {"sb_class_from", ""},
                                              {"sb_class_to", ""},
                                              {"firstname", "Michael"},
                                              {"lastname", "Ende"},
                                              {"name", "Thienemann"},
                                              {"image_url", "https://covers.example/momo.jpg?size=m"}};
        QCOMPARE(decoded(momo.body), expected);
        const QMap<QString, QString> school = decoded(posts.at(0).body);
        QCOMPARE(school.value("price"), QStringLiteral("1.234,50"));
        QCOMPARE(school.value("isschoolbook"), QStringLiteral("1"));
        QCOMPARE(school.value("sb_class_from") + "-" + school.value("sb_class_to"), QStringLiteral("3-4"));
        QCOMPARE(school.value("firstname") + school.value("name"), QString());
        QCOMPARE(decoded(posts.at(2).body).value("isbn_short"), QStringLiteral("3791504657"));
        // Nothing of the library's own: no inventory number, no reader.
        for (const LocalHttpServer::Request& r : posts)
            for (const QByteArray& internal : {QByteArray("INV-"), QByteArray("Lesewurm"), QByteArray("Anna"),
                                               QByteArray("2000002000013")})
                QVERIFY2(!r.body.contains(internal), r.body.constData());
    }

    void loginIsSentAndNeverLogged()
    {
        TestEnvironment env;
        TestDatabase db;
        seedLibrary(db.conn());
        Community community;
        BookTransfer t(db.conn(), community.config);
        QVERIFY(t.start());
        QCOMPARE(runToEnd(t).size(), 3);
        // Every book reached the server with the login, and nothing went in without it.
        QCOMPARE(community.posts().size(), 3);
        QCOMPARE(community.count, qint64(12348));
        QCOMPARE(BookAPI::getBookCount(community.config), std::optional<qint64>(12348));
        QFile log(ErrorLog::applicationCallsLog());
        QVERIFY(log.open(QIODevice::ReadOnly));
        const QByteArray calls = log.readAll();
        QVERIFY(calls.contains("/public/createbook"));
        QVERIFY(!calls.contains(kPassword.toLatin1()));
        // A wrong password is refused: the server's answer shows, the records still count as passed.
        TestDatabase other;
        seedLibrary(other.conn());
        community.config.communityPassword = QStringLiteral("falsch");
        BookTransfer wrong(other.conn(), community.config);
        QVERIFY(wrong.start());
        QVERIFY(runToEnd(wrong).first().endsWith(QStringLiteral("  --> Rückmeldung = 401")));
        QCOMPARE(community.count, qint64(12348));
        QCOMPARE(BookAPI::getBookCount(community.config), std::nullopt);
    }

    void answersInTheMemo_data()
    {
        QTest::addColumn<int>("status"); // 0: nobody listens
        QTest::addColumn<QString>("shown");
        QTest::newRow("inserted") << 201 << "  --> eingefügt";
        QTest::newRow("updated") << 202 << "  --> aktualisiert";
        QTest::newRow("server error") << 500 << "  --> Rückmeldung = 500";
        QTest::newRow("plain OK") << 200 << "  --> Rückmeldung = 200";
    }
    void answersInTheMemo()
    {
        QFETCH(int, status);
        QFETCH(QString, shown);
        TestEnvironment env;
        TestDatabase db;
        seedLibrary(db.conn());
        Community community;
        community.status = status;
        BookTransfer t(db.conn(), community.config);
        QVERIFY(t.start());
        const QStringList lines = runToEnd(t);
        QCOMPARE(lines.size(), 3);
        for (const QString& line : lines)
            QVERIFY2(line.startsWith(QStringLiteral("übertrage ISBN ")) && line.endsWith(shown),
                     qPrintable(line));
        QCOMPARE(lines.at(1), QStringLiteral("übertrage ISBN 978-3-522-17684-5, Titel Momo") + shown);
        QCOMPARE(community.posts().size(), 3);
        QCOMPARE(marked(db.conn()), (QList<int>{1, 2, 3, 4}));
    }

    // A server that cannot be reached ends the transfer at the first record
    // and marks nothing: an outage must not mark the whole stock as sent.
    void unreachableServerStopsAndMarksNothing_data()
    {
        QTest::addColumn<QString>("fault");
        QTest::newRow("connection refused") << "refused";
        QTest::newRow("certificate not trusted") << "untrusted";
    }
    void unreachableServerStopsAndMarksNothing()
    {
        QFETCH(QString, fault);
        TestEnvironment env;
        TestDatabase db;
        seedLibrary(db.conn());
        Community community;
        if (fault == QLatin1String("refused")) {
            LocalHttpServer gone;
            community.config.hostCommunity = gone.hostPort();
        } else {
            community.config.caFile.clear();
        }
        BookTransfer t(db.conn(), community.config);
        QVERIFY(t.start());
        QVERIFY(runToEnd(t).isEmpty());
        QVERIFY(!t.failure().isEmpty());
        QCOMPARE(t.lastLine(), QStringLiteral("übertrage ISBN 3 12 700412 7, Titel Mathematik 3/4  --> keine "
                                              "Verbindung zum Server"));
        QVERIFY(!t.step());
        QVERIFY(marked(db.conn()).isEmpty());
        QVERIFY(community.posts().isEmpty());
    }

    void unsafeAnswersAreRefused_data()
    {
        QTest::addColumn<QString>("fault");
        QTest::newRow("redirect from https to http") << "downgrade";
        QTest::newRow("answer over the limit") << "large";
    }
    void unsafeAnswersAreRefused()
    {
        QFETCH(QString, fault);
        TestEnvironment env;
        TestDatabase db;
        seedLibrary(db.conn());
        Community community;
        LocalHttpServer plain;
        plain.route("/public/createbook", LocalHttpServer::ok("{}", "application/json"));
        if (fault == QLatin1String("downgrade"))
            community.server.route(
                "/public/createbook",
                LocalHttpServer::redirect(plain.base().toUtf8() + "/public/createbook", 307));
        if (fault == QLatin1String("large"))
            community.server.route("/public/createbook",
                                   LocalHttpServer::ok(QByteArray(1000001, 'x'), "text/plain"));
        BookTransfer t(db.conn(), community.config);
        QVERIFY(t.start());
        const QStringList lines = runToEnd(t);
        QCOMPARE(lines.size(), 3);
        for (const QString& line : lines)
            QVERIFY2(line.endsWith(QStringLiteral("  --> bereits vorhanden")), qPrintable(line));
        QVERIFY(plain.requests().isEmpty());
    }

    void noServerSendsNothing()
    {
        TestEnvironment env;
        TestDatabase db;
        seedLibrary(db.conn());
        Community community;
        community.config.hostCommunity.clear();
        BookTransfer t(db.conn(), community.config);
        QVERIFY(!t.start());
        QVERIFY(!t.step());
        QVERIFY(marked(db.conn()).isEmpty());
        QCOMPARE(BookAPI::getBookCount(community.config), std::nullopt);
        QVERIFY(community.server.requests().isEmpty());
    }

    void cancelLeavesTheRestUnmarked()
    {
        TestEnvironment env;
        TestDatabase db;
        seedLibrary(db.conn());
        Community community;
        BookTransfer t(db.conn(), community.config);
        QVERIFY(t.start());
        QVERIFY(t.step());
        QVERIFY(t.step());
        t.cancel();
        QVERIFY(!t.step());
        QVERIFY(!t.isRunning());
        QCOMPARE(t.position(), 2);
        QCOMPARE(marked(db.conn()), (QList<int>{1, 4}));
        QCOMPARE(community.posts().size(), 2);
        // The next transfer offers only what was left.
        QVERIFY(t.start());
        QCOMPARE(t.recordCount(), 2);
        QCOMPARE(runToEnd(t).size(), 1);
        QCOMPARE(marked(db.conn()), (QList<int>{1, 2, 3, 4}));
    }

    void countLabel_data()
    {
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<QString>("label");
        QTest::newRow("five digits") << QByteArray("{\"count\":12345}") << "aktueller Bestand: 12.345";
        QTest::newRow("blanks, more members")
            << QByteArray("{\"status\":\"ok\", \"count\" : 12345 }") << "aktueller Bestand: 12.345";
        QTest::newRow("as text") << QByteArray("{\"count\":\"54321\"}") << "aktueller Bestand: 54.321";
        QTest::newRow("three digits") << QByteArray("{\"count\":987}") << "aktueller Bestand: 987";
        QTest::newRow("seven digits") << QByteArray("{\"count\":1234567}") << "aktueller Bestand: 1.234.567";
        QTest::newRow("none yet") << QByteArray("{\"count\":0}") << "aktueller Bestand: 0";
        QTest::newRow("no count") << QByteArray("{\"total\":12345}") << "aktueller Bestand: ";
        QTest::newRow("not a number") << QByteArray("{\"count\":null}") << "aktueller Bestand: ";
        QTest::newRow("empty") << QByteArray() << "aktueller Bestand: ";
    }
    void countLabel()
    {
        QFETCH(QByteArray, answer);
        QFETCH(QString, label);
        QCOMPARE(BookAPI::countLabelText(BookAPI::parseCount(answer)), label);
    }

    void remainingTime_data()
    {
        QTest::addColumn<int>("elapsed");
        QTest::addColumn<int>("handled");
        QTest::addColumn<int>("remaining");
        QTest::addColumn<QString>("text");
        QTest::newRow("one second each") << 10 << 10 << 90 << "Rest Min:Sek 01:30";
        QTest::newRow("rounded up") << 7 << 3 << 2 << "Rest Min:Sek 00:05";
        QTest::newRow("half rounds up") << 3 << 2 << 1 << "Rest Min:Sek 00:02";
        QTest::newRow("an hour") << 360 << 10 << 100 << "Rest Min:Sek 60:00";
        QTest::newRow("over 99 minutes") << 100 << 10 << 700 << "Rest Min:Sek 116:40";
        QTest::newRow("nothing handled yet") << 5 << 0 << 2 << "Rest Min:Sek 00:10";
        QTest::newRow("done") << 100 << 10 << 0 << "Rest Min:Sek 00:00";
    }
    void remainingTime()
    {
        QFETCH(int, elapsed);
        QFETCH(int, handled);
        QFETCH(int, remaining);
        QFETCH(QString, text);
        QCOMPARE(BookAPI::remainingText(elapsed, handled, remaining), text);
    }

    void windowShowsCountAndTransfers()
    {
        Community community;
        TestDataModule m(seedLibrary);
        // Only three books to go.
        m.conn().execute(QStringLiteral("update books set bookapi = 1 where id = 3"));
        Installation installation(community);
        TBookAPI w(*m.dm);
        QCOMPARE(w.windowTitle(), QStringLiteral("Tamlo Buchdaten Community"));
        const QString text = child<QLabel>(&w, "sLabel1")->text();
        QVERIFY(
            text.startsWith(QStringLiteral(".\n   Buchdaten der Tamlo-Community können mit Ihrer Hilfe")));
        QVERIFY(text.endsWith(QStringLiteral("mit anderen Anwendern.\n.")));
        QVERIFY(!text.contains('\r'));
        QCOMPARE(text.count('\n'), 9);
        QCOMPARE(child<QPushButton>(&w, "sButton1")->text(),
                 QStringLiteral("jetzt Buchdaten für die Tamlo Community übertragen"));
        QCOMPARE(child<QPushButton>(&w, "sBitBtn1")->text(), QStringLiteral("abbrechen"));
        QCOMPARE(child<QLabel>(&w, "lblDuration")->text(), QStringLiteral("Zeitbedarf: "));
        w.show();
        QTRY_COMPARE(child<QLabel>(&w, "lblBookCount")->text(), QStringLiteral("aktueller Bestand: 12.345"));
        QCOMPARE(m.dm->fActiveMask, QStringLiteral("BookAPI"));
        // The window while the last book is on its way.
        int progressSeen = -1;
        community.server.route("/public/createbook", [&](const LocalHttpServer::Request&) {
            if (++community.count == 12348) {
                progressSeen = child<QProgressBar>(&w, "sProgressBar1")->value();
                keepShot(&w, QStringLiteral("bookapi-running"));
            }
            LocalHttpServer::Response inserted;
            inserted.status = 201;
            return inserted;
        });

        QTest::mouseClick(child<QPushButton>(&w, "sButton1"), Qt::LeftButton);
        QCOMPARE(child<QPlainTextEdit>(&w, "sMemo1")->toPlainText().split('\n'),
                 (QStringList{"übertrage ISBN 3 12 700412 7, Titel Mathematik 3/4  --> eingefügt",
                              "übertrage ISBN 978-3-522-17684-5, Titel Momo  --> eingefügt",
                              "übertrage ISBN 978-3-7915-0465-6, Titel Tintenherz  --> eingefügt"}));
        QCOMPARE(m.messages(), QStringList{BookAPI::Text::kThanks});
        // The count after the transfer includes the three new books.
        QCOMPARE(child<QLabel>(&w, "lblBookCount")->text(), QStringLiteral("aktueller Bestand: 12.348"));
        QCOMPARE(progressSeen, 2);
        QCOMPARE(child<QProgressBar>(&w, "sProgressBar1")->value(), 0);
        QVERIFY(child<QPushButton>(&w, "sButton1")->isEnabled());
        QCOMPARE(marked(m.conn()), (QList<int>{1, 2, 3, 4}));
        QVERIFY(w.isVisible());
        keepShot(&w, QStringLiteral("bookapi"));

        // Nothing left: said so.
        m.dialogs().clear();
        QTest::mouseClick(child<QPushButton>(&w, "sButton1"), Qt::LeftButton);
        QCOMPARE(m.messages(), QStringList{BookAPI::Text::kNothingFound});
        QCOMPARE(community.posts().size(), 3);
    }

    void windowEstimatesEveryTenthRecord()
    {
        Community community;
        TestDataModule m([](Connection& c) {
            for (int id = 1; id <= 12; ++id)
                c.execute(QStringLiteral("insert into books (id, title, isbn) values (:ID, :T, :I)"),
                          {{"ID", id},
                           {"T", QStringLiteral("Band %1").arg(id)},
                           {"I", QStringLiteral("97830000%1").arg(id, 5, 10, QChar('0'))}});
        });
        Installation installation(community);
        TBookAPI w(*m.dm);
        w.show();
        QTRY_COMPARE(child<QLabel>(&w, "lblBookCount")->text(), QStringLiteral("aktueller Bestand: 12.345"));
        // The progress bar's range is the number of candidates.
        int maximumSeen = 0;
        community.server.route("/public/createbook", [&](const LocalHttpServer::Request&) {
            maximumSeen = child<QProgressBar>(&w, "sProgressBar1")->maximum();
            LocalHttpServer::Response inserted;
            inserted.status = 201;
            return inserted;
        });
        QTest::mouseClick(child<QPushButton>(&w, "sButton1"), Qt::LeftButton);
        QCOMPARE(maximumSeen, 12);
        QVERIFY2(child<QLabel>(&w, "lblDuration")->text().startsWith(QStringLiteral("Rest Min:Sek 00:0")),
                 qPrintable(child<QLabel>(&w, "lblDuration")->text()));
        int countRequests = 0;
        for (const LocalHttpServer::Request& r : community.server.requests())
            if (r.path == "/public/count" && r.headers.contains("authorization")) ++countRequests;
        QCOMPARE(countRequests, 3); // on showing, after the tenth record, at the end
        QCOMPARE(marked(m.conn()).size(), 12);
    }

    void windowCancelStopsAfterTheCurrentRecord()
    {
        Community community;
        TestDataModule m(seedLibrary);
        Installation installation(community);
        TBookAPI w(*m.dm);
        w.show();
        QTRY_COMPARE(child<QLabel>(&w, "lblBookCount")->text(), QStringLiteral("aktueller Bestand: 12.345"));
        LocalHttpServer::Response slow;
        slow.status = 201;
        slow.delayMs = 300;
        community.server.route("/public/createbook", slow);
        QTimer::singleShot(100, &w,
                           [&w] { QTest::mouseClick(child<QPushButton>(&w, "sBitBtn1"), Qt::LeftButton); });
        QTest::mouseClick(child<QPushButton>(&w, "sButton1"), Qt::LeftButton);
        QVERIFY(w.cancelTransfer);
        QVERIFY(!w.isVisible());
        // The record on its way was finished and marked; the others wait for the next time.
        QCOMPARE(marked(m.conn()), QList<int>{4});
        QCOMPARE(community.posts().size(), 1);
        QVERIFY(m.messages().isEmpty());
    }

    void windowWithoutServerSaysSo()
    {
        TestDataModule m(seedLibrary);
        TBookAPI w(*m.dm);
        w.config.hostCommunity.clear();
        w.show();
        QTest::mouseClick(child<QPushButton>(&w, "sButton1"), Qt::LeftButton);
        QCOMPARE(m.messages(), QStringList{BookAPI::Text::kNoServer});
        QVERIFY(marked(m.conn()).isEmpty());
        QCOMPARE(child<QLabel>(&w, "lblBookCount")->text(), QStringLiteral("aktueller Bestand: "));
    }
};

QTEST_MAIN(TestBookAPI)
#include "tst_bookapi.moc"
