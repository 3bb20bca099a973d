// The update check and the downloads without windows: the release
// information, the version comparison, and transfers from a local HTTP
// server (the setup file with a good and a bad checksum, missing files,
// cancelling a slow transfer, the data files of the reading programmes).
#include "admin/downloadjob.h"
#include "admin/release.h"
#include "admin/transfer.h"
#include "admin/updates.h"
#include "data/dmTamlo.h"
#include "platform/RegistryStore.h"
#include "support/TestDataModule.h"
#include "updatefixture.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

// Registers the enum with the meta-type system so that isUpdateNewer_data can use it as a column
// type and isUpdateNewer can read it back with QFETCH.
Q_DECLARE_METATYPE(Updates::News)

namespace {

using namespace UpdateTests;

// The shared fixture, with release information given as text.
struct Fixture : UpdateFixture
{
    // Serves the given bytes as the release information at the path where versInfoUrl puts it
    // under the server root, so the code under test reads exactly this text.
    void versInfo(const QByteArray& text) { server.set(QStringLiteral("/download/VersInfo.txt"), text); }
    // Release information that offers a newer program with the given checksum line.
    void offerNewerProgram(const QString& checksumLine)
    {
        versInfo(QByteArray::number(local, 'f', 3) + '\n' + checksumLine.toLatin1() + "\n2099.01.1\n");
    }
    // Puts the setup file, or an error status, at the path that setupUrl builds.
    void setup(const HttpStub::Answer& answer)
    {
        server.set(QStringLiteral("/download/setup_Tamlo_SQL_UPDATE.exe"), answer);
    }
};

} // namespace

// Each test builds its own fixture and local server, so no state carries over from one row to the
// next.
class TestUpdates : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // The kind strings are what newsKind gives back: empty for nothing newer, APP for the program,
    // DB for the database, BOTH for both.
    void compare_data()
    {
        QTest::addColumn<double>("remoteDb");
        QTest::addColumn<double>("localDb");
        QTest::addColumn<QString>("remoteProgram");
        QTest::addColumn<QString>("kind");
        // The local program version used by compare() in every row.
        const QString own = QStringLiteral("2024.09.1");
        QTest::newRow("same database, same program") << 25.1 << 25.1 << own << "";
        QTest::newRow("next month") << 25.1 << 25.1 << "2024.10.1"
                                    << "APP";
        QTest::newRow("next year, lower month") << 25.1 << 25.1 << "2025.01.1"
                                                << "APP";
        QTest::newRow("next patch") << 25.1 << 25.1 << "2024.09.2"
                                    << "APP";
        // 10 must beat 9, so the parts are compared as numbers and not as text, which would put
        // "10" before "9".
        QTest::newRow("patch 10 above 9 (numbers)") << 25.1 << 25.1 << "2024.09.10"
                                                    << "APP";
        // The year decides first: 2023.12.9 is older than 2024.09.1 even though its month and
        // patch are higher.
        QTest::newRow("older year, higher month") << 25.1 << 25.1 << "2023.12.9"
                                                  << "";
        QTest::newRow("older month, higher patch") << 25.1 << 25.1 << "2024.08.9"
                                                   << "";
        QTest::newRow("database only") << 25.2 << 25.1 << own << "DB";
        QTest::newRow("database and program") << 25.2 << 25.1 << "2024.10.1"
                                              << "BOTH";
        QTest::newRow("older database") << 25.0 << 25.1 << own << "";
        QTest::newRow("missing program version") << 25.1 << 25.1 << Updates::kMissingProgramVersion << "";
        // Each malformed program version counts as "not newer" and does not stop the database
        // comparison, as the last row shows with DB.
        QTest::newRow("malformed: no dots") << 25.1 << 25.1 << "20251001"
                                            << "";
        QTest::newRow("malformed: letters") << 25.1 << 25.1 << "2025.ab.1"
                                            << "";
        QTest::newRow("malformed: short year") << 25.1 << 25.1 << "25.10.1"
                                               << "";
        // The program text cannot be read, yet the newer database is still reported.
        QTest::newRow("malformed, database newer") << 25.2 << 25.1 << "next"
                                                   << "DB";
    }
    void compare()
    {
        QFETCH(double, remoteDb);
        QFETCH(double, localDb);
        QFETCH(QString, remoteProgram);
        QFETCH(QString, kind);
        QCOMPARE(Updates::newsKind(
                     Updates::compare(remoteDb, localDb, remoteProgram, QStringLiteral("2024.09.1"))),
                 kind);
    }

    // isUpToDate is checked on its own because its program comparison differs from compare(), as
    // the last row shows.
    void upToDate_data()
    {
        QTest::addColumn<double>("remoteDb");
        QTest::addColumn<double>("localDb");
        QTest::addColumn<QString>("remoteProgram");
        QTest::addColumn<bool>("upToDate");
        QTest::newRow("25.1 against 25.1, same program") << 25.1 << 25.1 << "2024.09.1" << true;
        QTest::newRow("2024.10.1 against 2024.09.1") << 25.1 << 25.1 << "2024.10.1" << false;
        QTest::newRow("newer database") << 25.2 << 25.1 << "2024.09.1" << false;
        QTest::newRow("older remote program") << 25.1 << 25.1 << "2024.08.1" << true;
        QTest::newRow("line 3 missing") << 25.1 << 25.1 << Updates::kMissingProgramVersion << true;
        // A plain character comparison: "2024.9.1" sorts after "2024.09.1".
        QTest::newRow("month without its zero") << 25.1 << 25.1 << "2024.9.1" << false;
    }
    void upToDate()
    {
        QFETCH(double, remoteDb);
        QFETCH(double, localDb);
        QFETCH(QString, remoteProgram);
        QFETCH(bool, upToDate);
        QCOMPARE(Updates::isUpToDate(remoteDb, localDb, remoteProgram, QStringLiteral("2024.09.1")),
                 upToDate);
    }

    void releaseIsTheProjectVersion()
    {
        // The release text keeps the zero in the month, while the build text drops it and adds a
        // fourth part.
        QCOMPARE(Release::version(), QStringLiteral("2024.09.1"));
        QCOMPARE(Release::build(), QStringLiteral("2024.9.1.0"));
        // The project's own version must pass splitVersion, or every comparison against it would
        // treat it as malformed.
        QVERIFY(Updates::splitVersion(Release::version()).valid);
    }

    void parseVersInfo_data()
    {
        // A genuine 64-digit lowercase SHA-256, so the rows can test exact length and letter case.
        const QByteArray sha = sha256Of("x").toLatin1();
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<bool>("valid");
        QTest::addColumn<double>("database");
        QTest::addColumn<QString>("sha256");
        QTest::addColumn<QString>("program");
        // lines counts the lines in the text; a final line break adds none, since "25.1\n" gives 1
        // and the CR LF row gives 3.
        QTest::addColumn<int>("lines");
        QTest::newRow("three lines") << "1.002\n" + sha + "\n2024.10.1" << true << 1.002 << QString(sha)
                                     << "2024.10.1" << 3;
        QTest::newRow("line breaks CR LF, last one ends the file")
            << "25.1\r\n" + sha + "\r\n2024.10.1\r\n"
            << true << 25.1 << QString(sha) << "2024.10.1" << 3;
        // A checksum in capitals is accepted and stored in lowercase, which is how it is compared
        // with sha256Hex.
        QTest::newRow("checksum in capitals")
            << "25.1\n" + sha.toUpper() + "\n2024.10.1" << true << 25.1 << QString(sha) << "2024.10.1" << 3;
        QTest::newRow("old file: line 2 unused")
            << QByteArray("25.1\n\n2024.10.1\n") << true << 25.1 << QString() << "2024.10.1" << 3;
        QTest::newRow("line 2 no checksum")
            << QByteArray("25.1\nabc\n2024.10.1") << true << 25.1 << QString() << "2024.10.1" << 3;
        QTest::newRow("checksum one digit short")
            << "25.1\n" + sha.left(63) + "\n2024.10.1" << true << 25.1 << QString() << "2024.10.1" << 3;
        QTest::newRow("only line 1") << QByteArray("25.1\n") << true << 25.1 << QString() << "2016.1.2" << 1;
        QTest::newRow("line 3 empty") << "25.1\n" + sha + "\n \n"
                                      << true << 25.1 << QString(sha) << "2016.1.2" << 3;
        QTest::newRow("decimal comma is no number")
            << QByteArray("25,1\n\n2024.10.1") << false << 0.0 << QString() << "2024.10.1" << 3;
        // An error page in place of the file is rejected as one line with no valid number.
        QTest::newRow("words") << QByteArray("<html>Not found</html>") << false << 0.0 << QString()
                               << "2016.1.2" << 1;
        QTest::newRow("empty") << QByteArray() << false << 0.0 << QString() << "2016.1.2" << 0;
        QTest::newRow("byte order mark") << QByteArray("\xEF\xBB\xBF"
                                                       "3.5\n\n2024.10.1")
                                         << true << 3.5 << QString() << "2024.10.1" << 3;
        // Lines after the third are counted but not parsed.
        QTest::newRow("four lines") << QByteArray("3.5\n\n2024.10.1\nmore") << true << 3.5 << QString()
                                    << "2024.10.1" << 4;
    }
    void parseVersInfo()
    {
        QFETCH(QByteArray, text);
        QFETCH(bool, valid);
        QFETCH(double, database);
        QFETCH(QString, sha256);
        QFETCH(QString, program);
        QFETCH(int, lines);
        const Updates::VersInfo v = Updates::parseVersInfo(text);
        QCOMPARE(v.databaseVersionValid, valid);
        if (valid) QCOMPARE(v.databaseVersion, database);
        QCOMPARE(v.sha256, sha256);
        QCOMPARE(v.programVersion, program);
        QCOMPARE(v.lineCount, lines);
    }

    void acceptableServer_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("https") << "https://updates.example.org" << true;
        QTest::newRow("https with a folder") << "https://example.org/tamlo/" << true;
        // Plain http is accepted only for this computer, which lets the tests use the local server
        // without TLS.
        QTest::newRow("http to this computer") << "http://127.0.0.1:8080" << true;
        QTest::newRow("http elsewhere") << "http://updates.example.org" << false;
        // Only https, and http to this computer, pass; other schemes and addresses without a host
        // are refused.
        QTest::newRow("a local file") << "file:///etc" << false;
        QTest::newRow("ftp") << "ftp://example.org" << false;
        QTest::newRow("empty") << "" << false;
        QTest::newRow("no host") << "https://" << false;
    }
    void acceptableServer()
    {
        QFETCH(QString, address);
        QFETCH(bool, accepted);
        QCOMPARE(Updates::isAcceptableServer(QUrl(address)), accepted);
    }

    void addresses()
    {
        // The trailing slash keeps the folder, so "download/..." is added after "tamlo/" and does
        // not replace it.
        const QUrl base(QStringLiteral("https://example.org/tamlo/"));
        QCOMPARE(Updates::versInfoUrl(base).toString(),
                 QStringLiteral("https://example.org/tamlo/download/VersInfo.txt"));
        QCOMPARE(Updates::setupUrl(QUrl(QStringLiteral("https://example.org"))).toString(),
                 QStringLiteral("https://example.org/download/setup_Tamlo_SQL_UPDATE.exe"));
        QCOMPARE(Updates::releaseNotesUrl(QUrl(QStringLiteral("https://example.org"))).toString(),
                 QStringLiteral("https://example.org/download/releasenotes.html"));
    }

    // Only the last part of the path is kept, whether it is split by "/" or "\", so a downloaded
    // data file cannot land outside its folder.
    void safeFileName_data()
    {
        QTest::addColumn<QString>("given");
        QTest::addColumn<QString>("kept");
        QTest::newRow("plain") << "Lepion.csv"
                               << "Lepion.csv";
        QTest::newRow("up and out") << "../../.bashrc"
                                    << ".bashrc";
        QTest::newRow("absolute") << "/etc/passwd"
                                  << "passwd";
        QTest::newRow("windows folders") << "C:\\temp\\liste.csv"
                                         << "liste.csv";
        // A name of dots alone leaves nothing, and callers must fall back to their own default
        // name.
        QTest::newRow("only dots") << ".."
                                   << "";
    }
    void safeFileName()
    {
        QFETCH(QString, given);
        QFETCH(QString, kept);
        QCOMPARE(Updates::safeFileName(given), kept);
    }

    // remaining is elapsed × (100 − gauge) / gauge, and gauge 0 is taken as one second per
    // percent. Examples: 30 s at 10 % → 30 × 90 / 10 = 270 s = "4:30"; 10 s at 30 % → 10 × 70 / 30
    // ≈ 23 s.
    void timeTexts_data()
    {
        QTest::addColumn<qint64>("elapsed");
        QTest::addColumn<int>("gauge");
        QTest::addColumn<QString>("sofar");
        QTest::addColumn<QString>("remaining");
        // The seconds carry no leading zero: 0 s is "0:0" and 65 s is "1:5".
        QTest::newRow("start: a second per percent") << qint64(0) << 0 << "0:0"
                                                     << "1:40";
        QTest::newRow("10 % after 30 s") << qint64(30) << 10 << "0:30"
                                         << "4:30";
        QTest::newRow("50 % after 65 s") << qint64(65) << 50 << "1:5"
                                         << "1:5";
        QTest::newRow("30 % after 10 s, rounded") << qint64(10) << 30 << "0:10"
                                                  << "0:23";
        QTest::newRow("done") << qint64(600) << 100 << "10:0"
                              << "0:0";
    }
    void timeTexts()
    {
        QFETCH(qint64, elapsed);
        QFETCH(int, gauge);
        QFETCH(QString, sofar);
        QFETCH(QString, remaining);
        QCOMPARE(Updates::minutesSeconds(elapsed), sofar);
        QCOMPARE(Updates::minutesSeconds(Updates::remainingSeconds(elapsed, gauge)), remaining);
    }

    // gaugeOf gives the percent of bytes received out of the total: 50 of 200 gives 25.
    void gauge()
    {
        QCOMPARE(Updates::gaugeOf(0, 100), 0);
        QCOMPARE(Updates::gaugeOf(50, 200), 25);
        QCOMPARE(Updates::gaugeOf(200, 200), 100);
        // A negative total, when the server sends no size, shows 0 and does not divide by it.
        QCOMPARE(Updates::gaugeOf(500, -1), 0); // size unknown
    }

    // --- the check at start and from the menu ---

    void isUpdateNewer_data()
    {
        // One step in the third decimal of the database version is enough to count as newer.
        QTest::addColumn<QString>("text"); // %1 = the local database version, %2 = plus 0.001
        QTest::addColumn<Updates::News>("news");
        QTest::newRow("nothing newer") << "%1\n\n2024.09.1\n" << Updates::News::None;
        QTest::newRow("newer program") << "%1\n\n2024.10.1\n" << Updates::News::Program;
        QTest::newRow("newer database") << "%2\n\n2024.09.1\n" << Updates::News::Database;
        QTest::newRow("both") << "%2\n\n2025.01.1\n" << Updates::News::Both;
        QTest::newRow("four lines: line 3 does not count") << "%1\n\n2030.01.1\nx\n" << Updates::News::None;
        QTest::newRow("line 1 no number") << "Fehler\n\n2030.01.1\n" << Updates::News::None;
    }
    void isUpdateNewer()
    {
        QFETCH(QString, text);
        QFETCH(Updates::News, news);
        Fixture f;
        // Both versions are formatted with three decimals, the same way offerNewerProgram writes
        // them.
        text.replace(QLatin1String("%1"), QString::number(f.local, 'f', 3));
        text.replace(QLatin1String("%2"), QString::number(f.local + 0.001, 'f', 3));
        f.versInfo(text.toLatin1());
        QTemporaryDir folder;
        // isUpdateNewer stores its copy of VersInfo.txt in the folder it is given, and the check
        // below finds it there.
        QCOMPARE(Updates::isUpdateNewer(*f.m.dm, folder.path()), news);
        // The copy stays in the folder.
        QVERIFY(QFile::exists(QDir(folder.path()).filePath(QStringLiteral("VersInfo.txt"))));
    }

    void isUpdateNewerWithoutServer_data()
    {
        QTest::addColumn<QString>("server");
        QTest::newRow("none configured") << "";
        // An address that isAcceptableServer refuses is treated like no server at all.
        QTest::newRow("plain http to another host") << "http://updates.example.org";
    }
    void isUpdateNewerWithoutServer()
    {
        QFETCH(QString, server);
        Fixture f;
        f.versInfo("99\n\n2099.01.1\n");
        // The release information stays on the server, so the request check below proves the
        // refusal comes before any network access.
        setMachine(Updates::kServerSetting, server);
        QTemporaryDir folder;
        QCOMPARE(Updates::isUpdateNewer(*f.m.dm, folder.path()), Updates::News::None);
        // The check must give up before it sends any request.
        QVERIFY(f.server.requests().isEmpty());
    }

    // force marks the check from the menu. Only then does a missing or current file lead to the
    // kCurrent message; at start these cases say nothing.
    void checkForUpdates_data()
    {
        QTest::addColumn<bool>("newer");
        QTest::addColumn<bool>("missing"); // VersInfo.txt not on the server
        QTest::addColumn<bool>("force");
        QTest::addColumn<bool>("shown");
        QTest::addColumn<QStringList>("messages");
        const QStringList current{Updates::Text::kCurrent};
        QTest::newRow("newer, at start") << true << false << false << true << QStringList();
        QTest::newRow("newer, from the menu") << true << false << true << true << QStringList();
        QTest::newRow("current, at start: says nothing") << false << false << false << false << QStringList();
        QTest::newRow("current, from the menu") << false << false << true << false << current;
        // A missing file gets the same answer as an up-to-date one, with no separate error.
        QTest::newRow("no file, at start: says nothing") << false << true << false << false << QStringList();
        QTest::newRow("no file, from the menu") << false << true << true << false << current;
    }
    void checkForUpdates()
    {
        QFETCH(bool, newer);
        QFETCH(bool, missing);
        QFETCH(bool, force);
        QFETCH(bool, shown);
        QFETCH(QStringList, messages);
        Fixture f;
        if (!missing)
            f.versInfo(QByteArray::number(f.local, 'f', 3) + (newer ? "\n\n2099.01.1" : "\n\n2024.09.1"));
        // Set beforehand so the check below shows that checkForUpdates clears it on every path,
        // including when nothing is found.
        f.m.dm->updateShown = true;
        bool found = false;
        // The callback runs only when a newer version is found, and found records whether it did.
        Updates::checkForUpdates(*f.m.dm, force, [&] { found = true; });
        QCOMPARE(found, shown);
        QCOMPARE(f.m.messages(), messages);
        QVERIFY(!f.m.dm->updateShown);
        // Each row makes exactly one request for the release information, whether or not the file
        // is there.
        QCOMPARE(f.server.requests(), QStringList{QStringLiteral("/download/VersInfo.txt")});
    }

    // --- transfers ---

    void transferResults_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("location");
        QTest::addColumn<qint64>("maxBytes");
        QTest::addColumn<int>("result");
        const QByteArray none;
        // A maxBytes of 0 sets no limit in these rows.
        QTest::newRow("found") << 200 << none << qint64(0) << int(Transfer::Result::Done);
        QTest::newRow("404") << 404 << none << qint64(0) << int(Transfer::Result::NotFound);
        // The stub answers with the given status and Location header; /target holds the real
        // bytes, so one redirect ends in Done.
        QTest::newRow("one redirect")
            << 302 << QByteArray("/target") << qint64(0) << int(Transfer::Result::Done);
        // A redirect that points back to /file never ends, and the transfer must stop with Failed.
        QTest::newRow("redirect loop")
            << 302 << QByteArray("/file") << qint64(0) << int(Transfer::Result::Failed);
        // The 16-byte body is over the 10-byte limit.
        QTest::newRow("more than allowed") << 200 << none << qint64(10) << int(Transfer::Result::TooLarge);
    }
    void transferResults()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, location);
        QFETCH(qint64, maxBytes);
        QFETCH(int, result);
        HttpStub server;
        server.set(QStringLiteral("/file"), HttpStub::Answer{status, "the file's bytes", location});
        server.set(QStringLiteral("/target"), QByteArray("the file's bytes"));
        QTemporaryDir dir;
        const QString target = QDir(dir.path()).filePath(QStringLiteral("file"));
        Transfer t;
        t.setMaxBytes(maxBytes);
        QCOMPARE(int(t.run(server.url(QStringLiteral("/file")), target)), result);
        // A failed transfer leaves no file at the target, so a partial download is never mistaken
        // for a finished one.
        QCOMPARE(QFile::exists(target), result == int(Transfer::Result::Done));
        if (result == int(Transfer::Result::Done)) {
            QCOMPARE(readFile(target), QByteArray("the file's bytes"));
            // The checksum is taken from the bytes received and comes out as lowercase hex, the
            // form parseVersInfo keeps.
            QCOMPARE(t.sha256Hex(), sha256Of("the file's bytes"));
        }
    }

    void transferRefusesOtherSchemes()
    {
        QTemporaryDir dir;
        Transfer t;
        // The run without a target is refused for a file URL, and its in-memory data stays empty.
        QCOMPARE(t.run(QUrl::fromLocalFile(QStringLiteral("/etc/hostname"))), Transfer::Result::Failed);
        QVERIFY(t.data().isEmpty());
    }

    // --- the download window's work ---

    void setupWithGoodChecksumIsKept()
    {
        Fixture f;
        f.offerNewerProgram(sha256Of(kSetup));
        f.setup(HttpStub::Answer{200, kSetup});
        // The job reports through signals and emits finished when the work is done; the spy waits
        // on the event loop that QTEST_GUILESS_MAIN provides.
        DownloadJob job(*f.m.dm);
        QStringList texts;
        QList<int> gauges;
        connect(&job, &DownloadJob::statusText, this, [&](const QString& t) { texts << t; });
        connect(&job, &DownloadJob::gaugeChanged, this, [&](int g) { gauges << g; });
        QSignalSpy finished(&job, &DownloadJob::finished);
        job.startUpdate();
        QVERIFY(finished.wait(10000));
        QCOMPARE(job.outcome(), DownloadJob::Outcome::Downloaded);
        // The verified setup goes to the downloads folder as Update.exe, and the ".part" file it
        // was written to is gone afterwards.
        QCOMPARE(job.verifiedFile(), f.download(QStringLiteral("Update.exe")));
        QCOMPARE(readFile(job.verifiedFile()), kSetup);
        QVERIFY(!QFile::exists(f.download(QStringLiteral("Update.exe.part"))));
        // The release information is also kept in the downloads folder.
        QVERIFY(QFile::exists(f.download(QStringLiteral("VersInfo.txt"))));
        QVERIFY(f.m.messages().isEmpty());
        // The progress texts in their order, ending with the hint to install.
        QCOMPARE(texts.first(), Updates::Text::kFileFound);
        QVERIFY(texts.indexOf(Updates::Text::kStarted) > 0);
        QVERIFY(texts.indexOf(Updates::Text::kDownloading) > texts.indexOf(Updates::Text::kStarted));
        QVERIFY(texts.indexOf(Updates::Text::kFinished) > texts.indexOf(Updates::Text::kDownloading));
        QCOMPARE(texts.last(), Updates::Text::kClickInstall);
        // The gauge reaches 100 during the transfer and is reset to 0 at the end.
        QVERIFY(gauges.contains(100));
        QCOMPARE(gauges.last(), 0);
        // A file left unchanged still matches the checksum from the release information.
        QVERIFY(job.stillVerified());
    }

    void setupIsDeletedUnlessItsChecksumMatches_data()
    {
        QTest::addColumn<QString>("checksumLine");
        QTest::newRow("another file's checksum") << sha256Of("another setup");
        // An empty or unreadable checksum line counts as a mismatch, so the setup is never kept
        // unchecked.
        QTest::newRow("no checksum") << QString();
        QTest::newRow("not a checksum") << QStringLiteral("unknown");
    }
    void setupIsDeletedUnlessItsChecksumMatches()
    {
        QFETCH(QString, checksumLine);
        Fixture f;
        // An earlier download must not pass for this one.
        f.offerNewerProgram(checksumLine);
        f.setup(HttpStub::Answer{200, kSetup});
        DownloadJob job(*f.m.dm);
        QSignalSpy finished(&job, &DownloadJob::finished);
        job.startUpdate();
        QVERIFY(finished.wait(10000));
        QCOMPARE(job.outcome(), DownloadJob::Outcome::Corrupt);
        QVERIFY(job.verifiedFile().isEmpty());
        // Neither the final name nor the ".part" file is left behind, and the user gets one
        // kCorrupt message.
        QVERIFY(!QFile::exists(f.download(QStringLiteral("Update.exe"))));
        QVERIFY(!QFile::exists(f.download(QStringLiteral("Update.exe.part"))));
        QCOMPARE(f.m.messages(), QStringList{Updates::Text::kCorrupt});
        QVERIFY(!job.stillVerified());
    }

    void setupChangedAfterTheCheckIsDeleted()
    {
        Fixture f;
        f.offerNewerProgram(sha256Of(kSetup));
        f.setup(HttpStub::Answer{200, kSetup});
        DownloadJob job(*f.m.dm);
        QSignalSpy finished(&job, &DownloadJob::finished);
        job.startUpdate();
        QVERIFY(finished.wait(10000));
        QFile file(job.verifiedFile());
        QVERIFY(file.open(QIODevice::Append));
        file.write("appended");
        file.close();
        // The path is saved before stillVerified runs, so the check below can still look at the
        // file.
        const QString path = job.verifiedFile();
        // stillVerified hashes the file again, deletes it on a mismatch and reports kCorrupt.
        QVERIFY(!job.stillVerified());
        QVERIFY(!QFile::exists(path));
        QCOMPARE(f.m.messages(), QStringList{Updates::Text::kCorrupt});
    }

    void updateStops_data()
    {
        QTest::addColumn<QString>("versInfo"); // empty: not on the server; %1 = local database version
        QTest::addColumn<bool>("setupMissing");
        QTest::addColumn<int>("outcome");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QStringList>("requests");
        const QString vi = QStringLiteral("/download/VersInfo.txt");
        const QString setup = QStringLiteral("/download/setup_Tamlo_SQL_UPDATE.exe");
        // An empty versInfo means no release information on the server, and %1 becomes the local
        // database version.
        QTest::newRow("up to date") << "%1\n\n2024.09.1\n"
                                    << false << int(DownloadJob::Outcome::UpToDate)
                                    << Updates::Text::kUpToDate << QStringList{vi};
        QTest::newRow("up to date, line 3 missing")
            << "%1\n"
            << false << int(DownloadJob::Outcome::UpToDate) << Updates::Text::kUpToDate << QStringList{vi};
        QTest::newRow("no release information") << "" << false << int(DownloadJob::Outcome::NoConnection)
                                                << Updates::Text::kNoConnection << QStringList{vi};
        QTest::newRow("line 1 no number") << "neu\n\n2099.01.1\n"
                                          << false << int(DownloadJob::Outcome::NoConnection)
                                          << Updates::Text::kNoConnection << QStringList{vi};
        // %2 is filled in with the setup address at run time, because the server's port is only
        // known then.
        QTest::newRow("setup file missing") << "%1\n\n2099.01.1\n"
                                            << true << int(DownloadJob::Outcome::NotFound)
                                            << "Download %2 nicht gefunden." << QStringList{vi, setup};
    }
    void updateStops()
    {
        QFETCH(QString, versInfo);
        QFETCH(bool, setupMissing);
        QFETCH(int, outcome);
        QFETCH(QString, message);
        QFETCH(QStringList, requests);
        Fixture f;
        versInfo.replace(QLatin1String("%1"), QString::number(f.local, 'f', 3));
        if (!versInfo.isEmpty()) f.versInfo(versInfo.toLatin1());
        if (!setupMissing) f.setup(HttpStub::Answer{200, kSetup});
        DownloadJob job(*f.m.dm);
        QSignalSpy finished(&job, &DownloadJob::finished);
        job.startUpdate();
        QVERIFY(finished.wait(10000));
        QCOMPARE(int(job.outcome()), outcome);
        message.replace(QLatin1String("%2"),
                        f.server.url(QStringLiteral("/download/setup_Tamlo_SQL_UPDATE.exe")).toString());
        QCOMPARE(f.m.messages(), QStringList{message});
        QCOMPARE(f.server.requests(), requests);
        // No row leaves an Update.exe behind, whatever the outcome.
        QVERIFY(!QFile::exists(f.download(QStringLiteral("Update.exe"))));
    }

    void updateWithoutServer()
    {
        Fixture f;
        // With no server set, the job sets its outcome and message before startUpdate returns, so
        // this test does not wait for finished.
        setMachine(Updates::kServerSetting, QString());
        DownloadJob job(*f.m.dm);
        job.startUpdate();
        QCOMPARE(job.outcome(), DownloadJob::Outcome::NoConnection);
        QCOMPARE(f.m.messages(), QStringList{Updates::Text::kNoConnection});
    }

    void cancelDuringASlowTransfer()
    {
        Fixture f;
        f.offerNewerProgram(sha256Of(kSetup));
        // 68 kB in 2 kB pieces every 50 ms: well over a second.
        f.setup(HttpStub::Answer{200, kSetup, {}, 2048, 50});
        DownloadJob job(*f.m.dm);
        QSignalSpy finished(&job, &DownloadJob::finished);
        int gauge = 0;
        connect(&job, &DownloadJob::gaugeChanged, this, [&](int g) {
            gauge = g;
            // Cancel at the first gauge between 0 and 100, while the transfer is surely still
            // running.
            if (g > 0 && g < 100) job.cancel();
        });
        job.startUpdate();
        QVERIFY(finished.wait(10000));
        QCOMPARE(job.outcome(), DownloadJob::Outcome::Cancelled);
        QVERIFY(gauge < 100);
        QVERIFY(!QFile::exists(f.download(QStringLiteral("Update.exe"))));
        QVERIFY(!QFile::exists(f.download(QStringLiteral("Update.exe.part"))));
        // A cancel removes both file names and shows no message.
        QVERIFY(f.m.messages().isEmpty());
    }

    void dataFile_data()
    {
        // An empty fileName makes the job use its default name, Antolin.csv in the first row.
        QTest::addColumn<QString>("url"); // empty: the configured list
        QTest::addColumn<QString>("fileName");
        QTest::addColumn<QString>("savedAs");
        QTest::newRow("defaults") << ""
                                  << ""
                                  << "Antolin.csv";
        QTest::newRow("another programme's list") << "/lepion/titel.csv"
                                                  << "Lepion.csv"
                                                  << "Lepion.csv";
        // The folders in the name are dropped, so the file is saved in the downloads folder, not
        // its parent.
        QTest::newRow("a name with folders stays in Downloads") << "/lepion/titel.csv"
                                                                << "../Lepion.csv"
                                                                << "Lepion.csv";
    }
    void dataFile()
    {
        QFETCH(QString, url);
        QFETCH(QString, fileName);
        QFETCH(QString, savedAs);
        Fixture f;
        const QByteArray list = "ISBN;Titel;Klasse\n978-3-12-345678-9;Die kleine Hexe;2\n";
        f.server.set(QStringLiteral("/antolin/titel.csv"), list);
        f.server.set(QStringLiteral("/lepion/titel.csv"), list);
        // The configured list address, which the job uses when it is given no URL.
        setMachine(Updates::kListSetting, f.server.url(QStringLiteral("/antolin/titel.csv")).toString());
        DownloadJob job(*f.m.dm);
        QStringList texts;
        connect(&job, &DownloadJob::statusText, this, [&](const QString& t) { texts << t; });
        QSignalSpy finished(&job, &DownloadJob::finished);
        // The job is handed a null QString when no URL is given, so it falls back to the
        // configured list.
        job.startDataFile(url.isEmpty() ? QString() : f.server.url(url).toString(), fileName);
        QVERIFY(finished.wait(10000));
        QCOMPARE(job.outcome(), DownloadJob::Outcome::Downloaded);
        QCOMPARE(job.targetFile(), f.download(savedAs));
        QCOMPARE(readFile(f.download(savedAs)), list);
        QCOMPARE(texts.first(), Updates::Text::fetchingTo(Updates::downloadsFolder()));
        QCOMPARE(texts.last(), Updates::Text::fetchedTo(Updates::downloadsFolder()));
        // Exactly one file lands in the downloads folder, under the expected name.
        QCOMPARE(QDir(f.downloads.path()).entryList(QDir::Files), QStringList{savedAs});
    }

    void dataFileMissing()
    {
        Fixture f;
        DownloadJob job(*f.m.dm);
        QSignalSpy finished(&job, &DownloadJob::finished);
        const QString url = f.server.url(QStringLiteral("/gone.csv")).toString();
        // The stub has nothing at this path, so the transfer gets a not-found answer.
        job.startDataFile(url, QString());
        QVERIFY(finished.wait(10000));
        QCOMPARE(job.outcome(), DownloadJob::Outcome::NotFound);
        QCOMPARE(f.m.messages(), QStringList{Updates::Text::notFound(url)});
        // A missing list leaves no file in the downloads folder.
        QVERIFY(QDir(f.downloads.path()).entryList(QDir::Files).isEmpty());
    }
};

// Runs the tests with a core application and no GUI; its event loop lets QSignalSpy::wait receive
// the job's signals. The moc include is needed because TestUpdates is a Q_OBJECT declared in this
// .cpp file.
QTEST_GUILESS_MAIN(TestUpdates)
#include "tst_updates.moc"
