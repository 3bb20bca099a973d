// The template store: which file a key names, the stored copy in the table
// reports against the file in the template folder, the notice about a newer
// file, and the download of a standard template.
#include "data/dmTamlo.h"
#include "data/settings.h"
#include "platform/DbError.h"
#include "platform/Paths.h"
#include "reports/reportstore.h"
#include "support/TestDataModule.h"

#include <QDir>
#include <QFile>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QtTest>
#include <chrono>
#include <semaphore>
#include <thread>

using namespace ReportStore;

namespace {

// A data module whose template folder is a fresh temporary folder.
struct Store
{
    QTemporaryDir folder;
    std::unique_ptr<TestDataModule> t;
    // The marker "<temp>" selects the temporary folder as REP_PATH; any other value is written to
    // REP_PATH exactly as given, which emptyFolderIsTheProgramsTemplates uses for an empty and a
    // trailing-slash folder.
    explicit Store(const QString& repPath = QStringLiteral("<temp>"))
    {
        const QString path = repPath == QLatin1String("<temp>") ? folder.path() : repPath;
        // The setup callback writes the chosen path into the settings of the new test database, so
        // every key in the test resolves against it.
        t = std::make_unique<TestDataModule>([&](Connection& c) {
            c.execute("update settings set REP_PATH = :P", {{"P", path}});
        });
    }
    // The accessors hand out references into t, so they are valid only while this Store lives.
    Tdmtamlo_sql& dm() { return *t->dm; }
    Connection& conn() { return t->conn(); }
    ScriptedDialogs& dialogs() { return t->dialogs(); }
    // Writes bytes to name inside the temporary folder, replacing any earlier content, and returns
    // the full path; an invalid mtime leaves the time the write itself gave.
    QString write(const QString& name, const QByteArray& bytes, const QDateTime& mtime = {})
    {
        const QString path = folder.path() + "/" + name;
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) qFatal("cannot write %s", qPrintable(path));
        f.write(bytes);
        f.flush(); // a later flush would set the time again
        // The tests set this time to make the file older or newer than the stored row, which
        // decides whether the newer-file notice appears.
        if (mtime.isValid()) f.setFileTime(mtime, QFileDevice::FileModificationTime);
        return path;
    }
    // Changes one report setting column, such as REP_LEND, through the settings wrapper; a failed
    // post fails the test and returns from this helper.
    void setSetting(const QString& column, const QString& value)
    {
        TSettings s(dm().qrySettings);
        s.setReportSetting(column, value);
        QVERIFY(s.post());
    }
    // Matches the internal name in any case, so rows stored as 'rep_lend' and as 'REP_Lend' are
    // found by the same key.
    ResultSet rows(const QString& key)
    {
        return conn().select("select * from reports where upper(internalname) = upper(:K)", {{"K", key}});
    }
    // Updates every row of reports, not one key; the tests call it while exactly one row exists.
    void setUpdateDate(const QDateTime& at)
    {
        conn().execute("update reports set updatedate = :D", {{"D", at}});
    }
};

// Answers one HTTP request with status and body.
class HttpStub : public QTcpServer
{
public:
    // Each new connection is answered once, as soon as its request headers are complete, with the
    // status and body given here.
    HttpStub(int status, QByteArray body) : m_status(status), m_body(std::move(body))
    {
        connect(this, &QTcpServer::newConnection, this, [this] {
            QTcpSocket* s = nextPendingConnection();
            connect(s, &QTcpSocket::readyRead, s, [this, s] {
                // Data can arrive in several pieces, so it is collected and the answer waits for
                // the blank line that ends the headers.
                m_request += s->readAll();
                if (!m_request.contains("\r\n\r\n")) return;
                // Every status other than 200 gets the reason text "Not Found".
                const QByteArray reason = m_status == 200 ? "OK" : "Not Found";
                // Content-Length and "Connection: close" tell the client where the body ends,
                // including for an empty body.
                s->write("HTTP/1.1 " + QByteArray::number(m_status) + " " + reason +
                         "\r\nContent-Type: application/xml\r\nContent-Length: " +
                         QByteArray::number(m_body.size()) + "\r\nConnection: close\r\n\r\n" + m_body);
                s->disconnectFromHost();
            });
        });
        // Listens on a port chosen by the system; when that fails, isListening stays false, which
        // downloadFromServer checks.
        listen(QHostAddress::LocalHost);
    }
    // The base has no trailing slash; the download tests pass it with and without one.
    QString base() const { return QStringLiteral("http://127.0.0.1:%1").arg(serverPort()); }
    // Public so a test can check the request line, or that no request arrived at all.
    QByteArray m_request;

private:
    int m_status;
    QByteArray m_body;
};

} // namespace

// Each slot builds its own Store, so no database row or file passes from one test to the next.
class TestReportStore : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void reportFilename_data();
    void reportFilename();
    void emptyFolderIsTheProgramsTemplates();
    void storeInsertsDbRow_data();
    void storeInsertsDbRow();
    void storeDatei();
    void twoWorkstationsStoreTheSameTemplate();
    void storedCopyWins();
    void newerFileNotice();
    void twoKeysShareAFile();
    void missingFile();
    void locationAndDate();
    void downloadNotConfigured();
    void downloadFromServer();
    void downloadNotFound_data();
    void downloadNotFound();
    void downloadDeclined();
};

void TestReportStore::reportFilename_data()
{
    QTest::addColumn<QString>("setting");
    // The test replaces <folder> with the temporary path before comparing.
    QTest::addColumn<QString>("expected"); // <folder> is the template folder
    QTest::newRow("bare name") << "Lend.fr3"
                               << "<folder>/Lend.fr3";
    QTest::newRow("full path") << "/srv/vorlagen/Lend.fr3"
                               << "/srv/vorlagen/Lend.fr3";
    // Backslashes are turned into slashes, so a share path of the form \\srv\... comes back as
    // //srv/....
    QTest::newRow("backslashes of the Windows generation") << "\\\\srv\\vorlagen\\Lend.fr3"
                                                           << "//srv/vorlagen/Lend.fr3";
    QTest::newRow("empty") << ""
                           << "";
}

// The setting holds the name given in the data row; a bare name is joined to REP_PATH, a full path
// is returned as it stands, and an empty setting gives an empty result.
void TestReportStore::reportFilename()
{
    QFETCH(QString, setting);
    QFETCH(QString, expected);
    Store s;
    s.setSetting("REP_LEND", setting);
    expected.replace("<folder>", s.folder.path());
    QCOMPARE(getReportFilename(s.dm(), "REP_Lend"), expected);
    // The key is a column name in any case.
    QCOMPARE(getReportFilename(s.dm(), "rep_lend"), expected);
}

// With REP_PATH empty the name resolves under the program's templates folder; REP_READERS is not
// set here, so Readers.fr3 comes from the default settings, and a trailing slash in REP_PATH is
// not doubled.
void TestReportStore::emptyFolderIsTheProgramsTemplates()
{
    Store s("");
    QCOMPARE(getReportFilename(s.dm(), "REP_Readers"), Paths::programDir() + "/templates/Readers.fr3");
    Store trailing("/srv/vorlagen/");
    QCOMPARE(getReportFilename(trailing.dm(), "REP_Readers"), QStringLiteral("/srv/vorlagen/Readers.fr3"));
}

// Both rows pass no explicit path, and in both cases a DB row is stored.
void TestReportStore::storeInsertsDbRow_data()
{
    QTest::addColumn<QString>("repType");
    QTest::newRow("DB") << "DB";
    QTest::newRow("Datei asked: still DB") << "Datei";
}

// Without a path the file is found through the key's setting; the row keeps the name and the
// folder apart, the key as description and mandant 1.
void TestReportStore::storeInsertsDbRow()
{
    QFETCH(QString, repType);
    Store s;
    s.write("Lend.fr3", "<report>v1</report>");
    saveReportToBLOB(s.dm(), "REP_Lend", {}, repType);
    const ResultSet rs = s.rows("REP_Lend");
    QCOMPARE(rs.size(), 1);
    QCOMPARE(rs.value(0, "TYPE").toString(), QStringLiteral("DB"));
    QCOMPARE(rs.value(0, "REPORT").toByteArray(), QByteArray("<report>v1</report>"));
    QCOMPARE(rs.value(0, "FILENAME").toString(), QStringLiteral("Lend.fr3"));
    QCOMPARE(rs.value(0, "FILEPATH").toString(), s.folder.path());
    QCOMPARE(rs.value(0, "DESCRIPTION").toString(), QStringLiteral("REP_Lend"));
    QCOMPARE(rs.value(0, "MANDANT").toInt(), 1);
    // A second store updates the row instead of adding one.
    s.write("Lend.fr3", "<report>v2</report>");
    // The key in upper case reaches the same row, and this second store leaves FILEPATH null.
    saveReportToBLOB(s.dm(), "REP_LEND", {}, "DB");
    QCOMPARE(s.rows("REP_Lend").size(), 1);
    QCOMPARE(s.rows("REP_Lend").value(0, "REPORT").toByteArray(), QByteArray("<report>v2</report>"));
    QVERIFY(s.rows("REP_Lend").value(0, "FILEPATH").isNull());
}

// Another workstation stores the same template at the same moment (its row
// is not committed yet when this one looks): one row stays, holding this
// workstation's save, which came last.
void TestReportStore::twoWorkstationsStoreTheSameTemplate()
{
    Store s;
    s.write("Lend.fr3", "<report>mine</report>");
    // Released once the other thread's insert is made but not yet committed, or when it fails, so
    // acquire cannot wait forever.
    std::binary_semaphore begun(0);
    QString otherFailed;
    std::thread other([&] {
        try {
            Connection c;
            c.open(s.t->db.params());
            Transaction t = c.beginTransaction();
            // The insert uses the key in lower case, so the store has to treat it as the same
            // template.
            t.execute("insert into reports (MANDANT, INTERNALNAME, FILENAME, TYPE, REPORT) values "
                      "(1, 'rep_lend', 'Lend.fr3', 'DB', :R)",
                      {{"R", QByteArray("<report>other</report>")}});
            begun.release();
            // The sleep keeps the other insert uncommitted while saveReportToBLOB runs on the main
            // thread.
            std::this_thread::sleep_for(std::chrono::milliseconds(800));
            t.commit();
        } catch (const DbError& e) {
            // The message is kept and compared only after join, on the main thread.
            otherFailed = e.message();
            begun.release();
        }
    });
    begun.acquire();
    saveReportToBLOB(s.dm(), "REP_Lend", {}, "DB");
    other.join();
    QCOMPARE(otherFailed, QString());
    const ResultSet rs = s.rows("REP_Lend");
    QCOMPARE(rs.size(), 1);
    QCOMPARE(rs.value(0, "REPORT").toByteArray(), QByteArray("<report>mine</report>"));
    QCOMPARE(getReportLocation(s.dm(), "REP_Lend"), QStringLiteral("DB"));
}

// A store with an explicit path and type "Datei" turns the DB row into a FILE row: no blob, and
// the folder taken from that path.
void TestReportStore::storeDatei()
{
    Store s;
    const QString path = s.write("Lend.fr3", "<report>v1</report>");
    saveReportToBLOB(s.dm(), "REP_Lend", path, "DB");
    QCOMPARE(getReportLocation(s.dm(), "REP_Lend"), QStringLiteral("DB"));
    saveReportToBLOB(s.dm(), "REP_Lend", path, "Datei");
    const ResultSet rs = s.rows("REP_Lend");
    QCOMPARE(rs.value(0, "TYPE").toString(), QStringLiteral("FILE"));
    QVERIFY(rs.value(0, "REPORT").isNull());
    QCOMPARE(rs.value(0, "FILEPATH").toString(), s.folder.path());
    QCOMPARE(getReportLocation(s.dm(), "REP_Lend"), QStringLiteral("FILE"));
    // The next print loads the file.
    s.write("Lend.fr3", "<report>v2</report>");
    // With type FILE the template is read fresh from disk, marked as not stored, and no notice is
    // shown.
    const LoadedTemplate t = LoadReport(s.dm(), path);
    QCOMPARE(t.bytes, QByteArray("<report>v2</report>"));
    QVERIFY(!t.stored);
    QVERIFY(s.dialogs().messages().isEmpty());
}

void TestReportStore::storedCopyWins()
{
    Store s;
    const QString path = s.write("Lend.fr3", "<report>stored</report>");
    // Stores without a path, so the row is found again later by the file name in path.
    saveReportToBLOB(s.dm(), "REP_Lend", {}, "DB");
    // Another workstation's folder holds an older file: the copy is used quietly.
    s.write("Lend.fr3", "<report>local</report>", QDateTime::currentDateTime().addDays(-3));
    const LoadedTemplate t = LoadReport(s.dm(), path);
    QCOMPARE(t.bytes, QByteArray("<report>stored</report>"));
    // The stored copy reports both the full file name and its folder, even though the bytes come
    // from the row.
    QVERIFY(t.stored);
    QCOMPARE(t.fileName, path);
    QCOMPARE(t.folder, s.folder.path());
    QVERIFY(s.dialogs().messages().isEmpty());
    // The file's name is found in any case, the dates of the row are kept.
    QCOMPARE(loadReportFromBLOB(s.dm(), s.folder.path() + "/LEND.FR3"),
             QByteArray("<report>stored</report>"));
    // Loading from the row copies its UPDATEDATE and FILEDATE into the data module fields.
    QCOMPARE(s.dm().fReportUpdateDate, s.rows("REP_Lend").value(0, "UPDATEDATE").toDateTime());
    QCOMPARE(s.dm().fReportFileDate, s.rows("REP_Lend").value(0, "FILEDATE").toDateTime());
    // Even without the file.
    QFile::remove(path);
    QCOMPARE(LoadReport(s.dm(), path).bytes, QByteArray("<report>stored</report>"));
}

// The row is dated two days back and the file one day back, so the file counts as newer than the
// stored copy.
void TestReportStore::newerFileNotice()
{
    Store s;
    const QString path = s.write("Lend.fr3", "<report>stored</report>");
    saveReportToBLOB(s.dm(), "REP_Lend", {}, "DB");
    const QDateTime now = QDateTime::currentDateTime();
    s.setUpdateDate(now.addDays(-2));
    s.write("Lend.fr3", "<report>new</report>", now.addDays(-1));

    // "Ja": asked again at the next print.
    s.dialogs().queueAnswer(Dialogs::Button::Yes);
    // Whatever the answer, the stored bytes are returned; only the notice depends on the answer.
    QCOMPARE(LoadReport(s.dm(), path).bytes, QByteArray("<report>stored</report>"));
    QCOMPARE(s.dialogs().messages(), QStringList{ReportStore::newerFileNotice()});
    QVERIFY(
        ReportStore::newerFileNotice().startsWith("Im Vorlagen-Ordner liegt eine neuere Report-Datei vor."));
    s.dialogs().clear();
    s.dialogs().queueAnswer(Dialogs::Button::No);
    QCOMPARE(LoadReport(s.dm(), path).bytes, QByteArray("<report>stored</report>"));
    // The notice still appears on this load, when the answer is No.
    QCOMPARE(s.dialogs().messages().size(), 1);
    // "Nein": quiet until the file changes again.
    s.dialogs().clear();
    QCOMPARE(LoadReport(s.dm(), path).bytes, QByteArray("<report>stored</report>"));
    QVERIFY(s.dialogs().messages().isEmpty());
    // A time two minutes ahead is later than any time recorded before, so the file counts as
    // changed and the notice returns.
    s.write("Lend.fr3", "<report>newer</report>", QDateTime::currentDateTime().addSecs(120));
    s.dialogs().queueAnswer(Dialogs::Button::Yes);
    LoadReport(s.dm(), path);
    QCOMPARE(s.dialogs().messages(), QStringList{ReportStore::newerFileNotice()});
}

// Two keys name the same file; only the first gets a row.
void TestReportStore::twoKeysShareAFile()
{
    Store s;
    s.setSetting("REP_LEND", "Same.fr3");
    s.setSetting("REP_SCHOOLBOOKS_CLASS", "Same.fr3");
    s.write("Same.fr3", "<report>v1</report>");
    saveReportToBLOB(s.dm(), "REP_Lend", {}, "DB");
    // The other key finds the stored copy by the file name.
    s.write("Same.fr3", "<report>v2</report>", QDateTime::currentDateTime().addDays(-1));
    const LoadedTemplate t = LoadReport(s.dm(), getReportFilename(s.dm(), "REP_Schoolbooks_class"));
    QCOMPARE(t.bytes, QByteArray("<report>v1</report>"));
    // The second key has no row of its own, so its location still reads FILE.
    QCOMPARE(getReportLocation(s.dm(), "REP_Schoolbooks_class"), QStringLiteral("FILE"));
}

// Loading or storing a file that does not exist throws std::runtime_error, and the failed store
// leaves no row behind.
void TestReportStore::missingFile()
{
    Store s;
    QVERIFY_THROWS_EXCEPTION(std::runtime_error, LoadReport(s.dm(), s.folder.path() + "/Fehlt.fr3"));
    s.setSetting("REP_LEND", "Fehlt.fr3");
    QVERIFY_THROWS_EXCEPTION(std::runtime_error, saveReportToBLOB(s.dm(), "REP_Lend", {}, "DB"));
    QCOMPARE(s.rows("REP_Lend").size(), 0);
    // A key the settings do not name: nothing to store.
    saveReportToBLOB(s.dm(), "REP_Unknown", {}, "DB");
    QCOMPARE(s.conn().scalar("select count(*) from reports").toInt(), 0);
}

// Before any store the location is FILE and FileDate is close to now; after the store FileDate is
// the file's modification time and UpdateDate the time of storing.
void TestReportStore::locationAndDate()
{
    Store s;
    QCOMPARE(getReportLocation(s.dm(), "REP_Lend"), QStringLiteral("FILE"));
    const QDateTime before = QDateTime::currentDateTime().addSecs(-1);
    QVERIFY(getReportDate(s.dm(), "REP_Lend", "FileDate") >= before);
    const QDateTime mtime = QDateTime(QDate(2024, 5, 6), QTime(7, 8, 9));
    s.write("Lend.fr3", "<report/>", mtime);
    saveReportToBLOB(s.dm(), "REP_Lend", {}, "DB");
    QCOMPARE(getReportDate(s.dm(), "rep_lend", "FileDate"), mtime);
    QVERIFY(getReportDate(s.dm(), "REP_Lend", "UpdateDate") >= before);
}

// With an empty server base the user is still asked, then told that a path without a host was not
// found; no file is written and the result is empty.
void TestReportStore::downloadNotConfigured()
{
    Store s;
    s.dialogs().queueAnswer(Dialogs::Button::Yes);
    QCOMPARE(downloadStandardTemplate(s.dm(), "REP_Replacement", {}), QString());
    QCOMPARE(
        s.dialogs().messages(),
        (QStringList{"Sind Sie sicher, dass Sie die Vorlage Ersatz durch die Orvik-Standardvorlage ersetzen "
                     "möchten?",
                     "Die Vorlage /download/Replacement.fr3 wurde auf dem Orvik-Server nicht gefunden."}));
    QVERIFY(!QFile::exists(s.folder.path() + "/Replacement.fr3"));
}

// The base ends in a slash, yet the request line is "GET /download/Lend.fr3", so the slash is not
// doubled; the old file is replaced and the bare file name is returned.
void TestReportStore::downloadFromServer()
{
    Store s;
    s.write("Lend.fr3", "<report>old</report>");
    const QByteArray standard = R"(<report page="A4"><band type="reportTitle" height="10">
        <text x="0" y="0" w="100" h="5">Ausleihliste</text></band></report>)";
    HttpStub server(200, standard);
    QVERIFY(server.isListening());
    s.dialogs().queueAnswer(Dialogs::Button::Yes);
    QCOMPARE(downloadStandardTemplate(s.dm(), "REP_Lend", server.base() + "/"), QStringLiteral("Lend.fr3"));
    QVERIFY(server.m_request.startsWith("GET /download/Lend.fr3 "));
    QFile f(s.folder.path() + "/Lend.fr3");
    QVERIFY(f.open(QIODevice::ReadOnly));
    QCOMPARE(f.readAll(), standard);
    QCOMPARE(s.dialogs().messages().last(),
             QStringLiteral("Die Vorlage Ausleihliste wurde in den Ordner %1 kopiert und als Speicherort "
                            "\"Datei\" eingestellt.\n\rSie können auf \"DB\" umstellen, um die Vorlage "
                            "dauerhaft zu übernehmen.")
                 .arg(s.folder.path()));
}

// A 404, a 200 with an HTML page and a 200 with no body are all treated as not found.
void TestReportStore::downloadNotFound_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");
    QTest::newRow("404") << 404 << QByteArray("nicht da");
    QTest::newRow("an error page with 200") << 200 << QByteArray("<html><body>Wartung</body></html>");
    QTest::newRow("empty") << 200 << QByteArray();
}

// The base has no trailing slash here; the not-found message holds the full URL, and the old file
// stays unchanged.
void TestReportStore::downloadNotFound()
{
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    Store s;
    s.write("Lend.fr3", "<report>old</report>");
    HttpStub server(status, body);
    s.dialogs().queueAnswer(Dialogs::Button::Yes);
    QCOMPARE(downloadStandardTemplate(s.dm(), "REP_Lend", server.base()), QString());
    QCOMPARE(s.dialogs().messages().last(), QStringLiteral("Die Vorlage %1/download/Lend.fr3 wurde auf dem "
                                                           "Orvik-Server nicht gefunden.")
                                                .arg(server.base()));
    QFile f(s.folder.path() + "/Lend.fr3");
    QVERIFY(f.open(QIODevice::ReadOnly));
    QCOMPARE(f.readAll(), QByteArray("<report>old</report>"));
}

// Answering No ends after the one question, without any request reaching the server.
void TestReportStore::downloadDeclined()
{
    Store s;
    HttpStub server(200, "<report>standard</report>");
    s.dialogs().queueAnswer(Dialogs::Button::No);
    QCOMPARE(downloadStandardTemplate(s.dm(), "REP_Lend", server.base()), QString());
    QCOMPARE(s.dialogs().messages().size(), 1);
    QVERIFY(server.m_request.isEmpty());
}

QTEST_GUILESS_MAIN(TestReportStore)
#include "tst_reportstore.moc"
