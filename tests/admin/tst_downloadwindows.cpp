// The update windows offscreen against a local HTTP server: "Update
// gefunden" with its release notes, "Update herunterladen" in update mode
// (download, checksum, "Installieren", "abbrechen") and in data-file mode,
// and the check the main window runs.
#include "admin/frmCheckUpdates.h"
#include "admin/frmDownload.h"
#include "admin/uiHtmlView.h"
#include "admin/updates.h"
#include "app/menu.h"
#include "app/uiDeskWindows.h"
#include "platform/RegistryStore.h"
#include "platform/Shell.h"
#include "support/TestDataModule.h"
#include "support/WidgetLookup.h"
#include "updatefixture.h"

#include <QAction>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>

namespace {

using namespace UpdateTests;

// The path the update window fetches the setup from. Tests serve kSetup here, or leave the path
// unset to get a 404.
const QString kSetupPath = QStringLiteral("/download/setup_Tamlo_SQL_UPDATE.exe");

// The shared fixture, with release information for a program version.
struct Fixture : UpdateFixture
{
    void versInfo(const QString& programVersion, const QString& checksum = {})
    {
        // The version file has three lines: the fixture's local value with three decimals, the
        // checksum (possibly empty), and the remote program version. In these tests 2099.01.1 is
        // newer and 2024.09.1 counts as current.
        server.set(
            QStringLiteral("/download/VersInfo.txt"),
            (QString::number(local, 'f', 3) + '\n' + checksum + '\n' + programVersion + '\n').toLatin1());
    }
};

// The download window in update mode, shown; "Installieren" ends nothing but a counter.
struct UpdateWindow
{
    TfrmDownload w;
    int ended = 0;
    explicit UpdateWindow(Fixture& f) : w(*f.m.dm)
    {
        // Replacing endApplication makes an accepted install count up instead of ending the test
        // process. The tests then rely on show() alone to start the check and download.
        w.endApplication = [this] { ++ended; };
        w.show();
    }
    // Controls are found by object name, so renaming them in the window breaks these lookups.
    QPushButton* start() { return child<QPushButton>(&w, "Button1"); }
    QPushButton* install() { return child<QPushButton>(&w, "Button2"); }
    QPushButton* cancel() { return child<QPushButton>(&w, "Button3"); }
    QString status() { return child<QLabel>(&w, "Label1")->text(); }
    int gauge() { return child<QProgressBar>(&w, "Gauge1")->value(); }
};

} // namespace

class TestDownloadWindows : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void updateIsDownloadedAndHandedToTheSystem()
    {
        Fixture f;
        f.versInfo("2099.01.1", sha256Of(kSetup));
        f.server.set(kSetupPath, kSetup);
        UpdateWindow u(f);
        QCOMPARE(u.w.windowTitle(), QStringLiteral("Update herunterladen"));
        // QTRY_ keeps the event loop running until the download and its checksum check are done
        // and the install button is enabled.
        QTRY_VERIFY(u.install()->isEnabled());
        QCOMPARE(u.status(), Updates::Text::kClickInstall);
        // The gauge is back at 0 once the file is complete.
        QCOMPARE(u.gauge(), 0);
        QVERIFY(!child<QLabel>(&u.w, "lblBisher")->text().isEmpty());
        // The setup is kept as Update.exe in the downloads folder, byte for byte as served.
        QCOMPARE(readFile(f.download("Update.exe")), kSetup);
        QVERIFY(f.m.messages().isEmpty());

        // The queued answer goes to the next question. Yes makes the window hand the file to the
        // shell with "open", set fTermination, call endApplication once and hide itself.
        f.m.dialogs().queueAnswer(Dialogs::Button::Yes);
        QTest::mouseClick(u.install(), Qt::LeftButton);
        QCOMPARE(f.m.messages(), QStringList{Updates::Text::kInstallQuestion});
        QCOMPARE(Shell::recorded(), QStringList{QStringLiteral("open ") + f.download("Update.exe")});
        QVERIFY(f.m.dm->fTermination);
        QCOMPARE(u.ended, 1);
        QVERIFY(!u.w.isVisible());
    }

    void installDeclined()
    {
        Fixture f;
        f.versInfo("2099.01.1", sha256Of(kSetup));
        f.server.set(kSetupPath, kSetup);
        UpdateWindow u(f);
        QTRY_VERIFY(u.install()->isEnabled());
        // No leaves everything as it was: no shell call, no termination, and the window stays
        // shown.
        f.m.dialogs().queueAnswer(Dialogs::Button::No);
        QTest::mouseClick(u.install(), Qt::LeftButton);
        QVERIFY(Shell::recorded().isEmpty());
        QVERIFY(!f.m.dm->fTermination);
        QCOMPARE(u.ended, 0);
        QVERIFY(u.w.isVisible());
    }

    void setupNotKept_data()
    {
        QTest::addColumn<QString>("checksum");
        QTest::addColumn<bool>("onServer");
        QTest::addColumn<QString>("message"); // %1: the setup file's address
        // A wrong checksum and an empty checksum both end in kCorrupt. A 404 ends in a not-found
        // message, whose %1 the test fills with the setup's full URL.
        QTest::newRow("checksum of another file") << sha256Of("other") << true << Updates::Text::kCorrupt;
        QTest::newRow("no checksum") << QString() << true << Updates::Text::kCorrupt;
        QTest::newRow("not on the server") << sha256Of(kSetup) << false << "Download %1 nicht gefunden.";
    }
    void setupNotKept()
    {
        QFETCH(QString, checksum);
        QFETCH(bool, onServer);
        QFETCH(QString, message);
        Fixture f;
        f.versInfo("2099.01.1", checksum);
        if (onServer) f.server.set(kSetupPath, kSetup);
        UpdateWindow u(f);
        // Exactly one message is expected. After it, neither the setup nor its .part file may
        // remain on disk.
        QTRY_COMPARE(f.m.messages().size(), 1);
        QCOMPARE(f.m.messages().first(), message.replace("%1", f.server.url(kSetupPath).toString()));
        QVERIFY(!QFile::exists(f.download("Update.exe")));
        QVERIFY(!QFile::exists(f.download("Update.exe.part")));
        // The window stays, with nothing to install.
        QVERIFY(u.w.isVisible());
        QVERIFY(!u.install()->isEnabled());
        QCOMPARE(u.status(), Updates::Text::kClickInstall);
        QCOMPARE(u.gauge(), 0);
    }

    void setupChangedBeforeInstalling()
    {
        Fixture f;
        f.versInfo("2099.01.1", sha256Of(kSetup));
        f.server.set(kSetupPath, kSetup);
        UpdateWindow u(f);
        QTRY_VERIFY(u.install()->isEnabled());
        // Overwriting the verified file after the download shows that the checksum is checked
        // again at install time. The question is asked, then kCorrupt follows, the file is deleted
        // and the install button turns off.
        QFile file(f.download("Update.exe"));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("something else");
        file.close();
        f.m.dialogs().queueAnswer(Dialogs::Button::Yes);
        QTest::mouseClick(u.install(), Qt::LeftButton);
        QCOMPARE(f.m.messages(), (QStringList{Updates::Text::kInstallQuestion, Updates::Text::kCorrupt}));
        QVERIFY(Shell::recorded().isEmpty());
        QVERIFY(!QFile::exists(f.download("Update.exe")));
        QVERIFY(!f.m.dm->fTermination);
        QVERIFY(!u.install()->isEnabled());
    }

    void upToDateClosesTheWindow_data()
    {
        QTest::addColumn<QString>("remote");
        // A remote version equal to or older than 2024.09.1 counts as up to date.
        QTest::newRow("same version") << "2024.09.1";
        QTest::newRow("older version") << "2024.08.3";
    }
    void upToDateClosesTheWindow()
    {
        QFETCH(QString, remote);
        Fixture f;
        f.versInfo(remote);
        f.server.set(kSetupPath, kSetup);
        UpdateWindow u(f);
        QTRY_VERIFY(!u.w.isVisible());
        QCOMPARE(f.m.messages(), QStringList{Updates::Text::kUpToDate});
        // Only the version file is requested; the setup is served but never fetched.
        QCOMPARE(f.server.requests(), QStringList{"/download/VersInfo.txt"});
    }

    void noServerKeepsTheWindow()
    {
        Fixture f;
        // With an empty server setting no request can be made, so kNoConnection is shown and the
        // window stays open.
        setMachine(Updates::kServerSetting, QString());
        UpdateWindow u(f);
        QTRY_COMPARE(f.m.messages(), QStringList{Updates::Text::kNoConnection});
        QVERIFY(u.w.isVisible());
        // "Start" tries again.
        setMachine(Updates::kServerSetting, f.server.base().toString());
        f.versInfo("2024.09.1");
        // Start repeats the check with the restored setting. The check now ends as up to date and
        // closes the window.
        QTest::mouseClick(u.start(), Qt::LeftButton);
        QTRY_VERIFY(!u.w.isVisible());
        QCOMPARE(f.m.messages().last(), Updates::Text::kUpToDate);
    }

    void cancelDuringTheDownload_data()
    {
        QTest::addColumn<bool>("viaButton"); // else the window's close box
        QTest::addColumn<bool>("sure");
        QTest::newRow("abbrechen, Yes") << true << true;
        QTest::newRow("abbrechen, No") << true << false;
        QTest::newRow("close box, Yes") << false << true;
    }
    void cancelDuringTheDownload()
    {
        QFETCH(bool, viaButton);
        QFETCH(bool, sure);
        Fixture f;
        f.versInfo("2099.01.1", sha256Of(kSetup));
        // 68 kB in 4 kB pieces every 40 ms.
        f.server.set(kSetupPath, HttpStub::Answer{200, kSetup, {}, 4096, 40});
        UpdateWindow u(f);
        // Waits until some but not all of the body has arrived, so the cancel falls mid-download.
        QTRY_VERIFY(u.gauge() > 0);
        QVERIFY(u.gauge() < 100);
        f.m.dialogs().queueAnswer(sure ? Dialogs::Button::Yes : Dialogs::Button::No);
        if (viaButton)
            QTest::mouseClick(u.cancel(), Qt::LeftButton);
        else
            u.w.reject();
        QCOMPARE(f.m.messages(), QStringList{Updates::Text::kCancelQuestion});
        QCOMPARE(f.m.dialogs().log().first().icon, Dialogs::Icon::Warning);
        if (sure) {
            QVERIFY(!u.w.isVisible());
            // The short wait lets the aborted transfer wind down before checking that neither file
            // is left.
            QTest::qWait(200);
            QVERIFY(!QFile::exists(f.download("Update.exe")));
            QVERIFY(!QFile::exists(f.download("Update.exe.part")));
        } else {
            // No lets the download run to its end; the long timeout covers the remaining pieces.
            QTRY_VERIFY_WITH_TIMEOUT(u.install()->isEnabled(), 10000);
            QCOMPARE(readFile(f.download("Update.exe")), kSetup);
        }
    }

    void dataFileMode_data()
    {
        QTest::addColumn<QString>("path"); // empty: the configured list
        QTest::addColumn<QString>("fileName");
        QTest::addColumn<QString>("savedAs");
        // With no URL and no file name, the window takes the list setting's address and saves the
        // file as Antolin.csv.
        QTest::newRow("the configured Antolin list") << ""
                                                     << ""
                                                     << "Antolin.csv";
        QTest::newRow("another list and name") << "/lepion.csv"
                                               << "Lepion.csv"
                                               << "Lepion.csv";
    }
    void dataFileMode()
    {
        QFETCH(QString, path);
        QFETCH(QString, fileName);
        QFETCH(QString, savedAs);
        Fixture f;
        const QByteArray list = "ISBN;Titel\n978-3-12-345678-9;Die kleine Hexe\n";
        f.server.set("/antolin.csv", list);
        f.server.set("/lepion.csv", list);
        setMachine(Updates::kListSetting, f.server.url("/antolin.csv").toString());
        TfrmDownload w(*f.m.dm);
        // Antolin switches the window to data-file mode. Start and install are hidden, and the
        // window closes on its own once the file is saved.
        w.Antolin = true;
        if (!path.isEmpty()) w.URL = f.server.url(path).toString();
        w.Filename = fileName;
        w.show();
        QVERIFY(child<QPushButton>(&w, "Button1")->isHidden());
        QVERIFY(child<QPushButton>(&w, "Button2")->isHidden());
        // Closes by itself once the file is there, without asking.
        QTRY_VERIFY(!w.isVisible());
        QVERIFY(w.downloaded());
        QCOMPARE(w.downloadedFile(), f.download(savedAs));
        QCOMPARE(readFile(f.download(savedAs)), list);
        QCOMPARE(child<QPushButton>(&w, "Button3")->text(), QStringLiteral("Weiter"));
        QCOMPARE(child<QLabel>(&w, "Label1")->text(), Updates::Text::fetchedTo(Updates::downloadsFolder()));
        QVERIFY(f.m.messages().isEmpty());
        // Exactly one request is made, to the configured or the given path.
        QCOMPARE(f.server.requests(), QStringList{path.isEmpty() ? QStringLiteral("/antolin.csv") : path});
    }

    void dataFileMissing()
    {
        Fixture f;
        TfrmDownload w(*f.m.dm);
        w.Antolin = true;
        w.URL = f.server.url("/fehlt.csv").toString();
        w.show();
        QTRY_VERIFY(!w.isVisible());
        QVERIFY(!w.downloaded());
        QCOMPARE(f.m.messages(), QStringList{Updates::Text::notFound(w.URL)});
        // A failed data-file download leaves no file at all in the downloads folder.
        QVERIFY(QDir(f.downloads.path()).entryList(QDir::Files).isEmpty());
    }

    // --- "Update gefunden" ---

    void checkWindowShowsTheReleaseNotes()
    {
        Fixture f;
        // The notes point at an image on the same server, which lets the test check that the
        // viewer does not load it.
        const QString picture = f.server.url("/download/neu.png").toString();
        f.server.set("/download/releasenotes.html",
                     QStringLiteral("<h1>Neu in 2099.01</h1><p>Schnellere Ausleihe</p><img src=\"%1\">")
                         .arg(picture)
                         .toUtf8());
        f.server.set("/download/neu.png", QByteArray("png"));
        TfrmCheckUpdates w(*f.m.dm);
        w.show();
        QCOMPARE(w.windowTitle(), QStringLiteral("Update gefunden"));
        QCOMPARE(child<QLabel>(&w, "lblUpdate")->text(), Updates::Text::kFound);
        QTRY_VERIFY(w.releaseNotes()->toPlainText().contains(QStringLiteral("Schnellere Ausleihe")));
        // Gives a late image request time to reach the server before the log is compared.
        QTest::qWait(200);
        // The picture is not fetched.
        QCOMPARE(f.server.requests(), QStringList{"/download/releasenotes.html"});
    }

    void checkWindowOpensTheDownload()
    {
        Fixture f;
        TfrmCheckUpdates w(*f.m.dm);
        w.show();
        QString opened;
        // Intercepts the next modal window. The callback stands in for the download window: it
        // records its object name, marks the setup as handed over and returns 1.
        f.m.dialogs().queueModal([&](QWidget* window) {
            opened = window->objectName();
            // The setup was handed over.
            f.m.dm->fTermination = true;
            return 1;
        });
        QTest::mouseClick(child<QPushButton>(&w, "sButton1"), Qt::LeftButton);
        QCOMPARE(opened, QStringLiteral("frmDownload"));
        // With fTermination set, the check window is expected to be closed once the download
        // window returns.
        QVERIFY(!w.isVisible());
    }

    void mainWindowCheck_data()
    {
        QTest::addColumn<QString>("remote");
        QTest::addColumn<QStringList>("modals");
        QTest::addColumn<QStringList>("messages");
        QTest::newRow("newer") << "2099.01.1" << QStringList{"frmCheckUpdates"} << QStringList();
        QTest::newRow("current") << "2024.09.1" << QStringList() << QStringList{Updates::Text::kCurrent};
    }
    void mainWindowCheck()
    {
        QFETCH(QString, remote);
        QFETCH(QStringList, modals);
        QFETCH(QStringList, messages);
        Fixture f;
        f.versInfo(remote);
        TfrmMain main(*f.m.dm);
        DeskWindows desk(*f.m.dm);
        desk.connectTo(main);
        QStringList shown;
        // Every modal window is logged and answered with 0. A newer version brings up
        // frmCheckUpdates; a current one shows only the kCurrent message.
        f.m.dialogs().queueModal([&shown](QWidget* w) {
            shown << w->objectName();
            return 0;
        });
        main.action("mnUpdates")->trigger();
        QCOMPARE(shown, modals);
        QCOMPARE(f.m.messages(), messages);
    }
};

QTEST_MAIN(TestDownloadWindows)
#include "tst_downloadwindows.moc"
