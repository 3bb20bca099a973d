// The rules behind the settings window, without widgets.
#include "admin/settingslogic.h"

#include <QtTest>

using namespace SettingsLogic;

// Checks the pure rules in SettingsLogic one at a time; no widget is built, so the runner at the
// end starts no application object.
class TestSettingsLogic : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Each row keeps the prefix "S" and the year 2024 from the test body and varies the rest.
    // addYear 0 adds no year, 1 appends "-2024", and 2 puts "2024-" before the number. The number
    // is 1, padded to the clamped length.
    void inventoryPreview_data()
    {
        QTest::addColumn<bool>("invAuto");
        QTest::addColumn<int>("length");
        QTest::addColumn<int>("addYear");
        QTest::addColumn<QString>("text");
        QTest::newRow("no year") << true << 5 << 0 << "S00001";
        QTest::newRow("year after") << true << 5 << 1 << "S00001-2024";
        QTest::newRow("year before") << true << 5 << 2 << "S2024-00001";
        // With automatic numbering off, the preview is empty even though a length and a year mode
        // are set.
        QTest::newRow("automatic off") << false << 5 << 2 << "";
        // Length 1 is raised to 3, so 1 is padded to "001". Length 12 is cut to 9, which gives
        // eight zeros before the 1.
        QTest::newRow("length below 3 counts as 3") << true << 1 << 0 << "S001";
        QTest::newRow("length above 9 counts as 9") << true << 12 << 0 << "S000000001";
    }
    void inventoryPreview()
    {
        QFETCH(bool, invAuto);
        QFETCH(int, length);
        QFETCH(int, addYear);
        QFETCH(QString, text);
        const InventoryPreview p = SettingsLogic::inventoryPreview(invAuto, "S", length, addYear, 2024);
        QCOMPARE(p.text, text);
        // The inventory controls are enabled exactly when automatic numbering is on.
        QCOMPARE(p.controlsEnabled, invAuto);
    }

    void lengthRange()
    {
        // Each boundary is checked from both sides: 2 and 3 give 3, and 9 and 10 give 9.
        QCOMPARE(clampInvLength(2), 3);
        QCOMPARE(clampInvLength(3), 3);
        QCOMPARE(clampInvLength(9), 9);
        QCOMPARE(clampInvLength(10), 9);
    }

    void nearMax_data()
    {
        QTest::addColumn<QString>("maxBooks");
        QTest::addColumn<int>("hint");
        QTest::addColumn<bool>("allowed");
        QTest::addColumn<int>("hintAfter");
        // A hint of 2 with a lending limit of 1 is refused, and the hint falls back to 0. A hint
        // of 1 with the same limit passes unchanged, as do a hint of 2 with limit 2 and any hint
        // with an empty limit.
        QTest::newRow("1 at the maximum") << "1" << 2 << false << 0;
        QTest::newRow("2 at the maximum") << "2" << 2 << true << 2;
        QTest::newRow("1 one before") << "1" << 1 << true << 1;
        QTest::newRow("empty at the maximum") << "" << 2 << true << 2;
        // Blanks around the limit are ignored, so " 1 " is refused just like "1".
        QTest::newRow("blanks around 1") << " 1 " << 2 << false << 0;
    }
    void nearMax()
    {
        QFETCH(QString, maxBooks);
        QFETCH(int, hint);
        QFETCH(bool, allowed);
        QFETCH(int, hintAfter);
        const NearMaxCheck c = checkNearMax(maxBooks, hint);
        QCOMPARE(c.allowed, allowed);
        QCOMPARE(c.hint, hintAfter);
        // A message is present exactly when the combination is refused.
        QCOMPARE(c.message.isEmpty(), allowed);
    }

    void readPromotion()
    {
        // true maps to 1 and back, and false maps to 0 and back.
        QCOMPARE(readPromotionFor(true), 1);
        QCOMPARE(readPromotionFor(false), 0);
        QVERIFY(antolinTicked(1));
        QVERIFY(!antolinTicked(0));
    }

    void scale_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<int>("index");
        QTest::addColumn<QSize>("size");
        // Modes 0 and 100 keep a 1000x800 window, while 125 and 150 both give 805x645, so the two
        // largest modes shrink alike.
        QTest::newRow("auto") << 0 << 0 << QSize(1000, 800);
        QTest::newRow("100") << 100 << 1 << QSize(1000, 800);
        QTest::newRow("125") << 125 << 2 << QSize(805, 645);
        QTest::newRow("150 shrinks like 125") << 150 << 3 << QSize(805, 645);
    }
    void scale()
    {
        QFETCH(int, mode);
        QFETCH(int, index);
        QFETCH(QSize, size);
        QCOMPARE(scaleIndexOfMode(mode), index);
        // Index and mode convert both ways, so each row is checked as a round trip.
        QCOMPARE(scaleModeOfIndex(index), mode);
        QCOMPARE(scaledWindowSize(QSize(1000, 800), mode), size);
    }

    // The third argument acts as a floor: the sum 350 stays when the floor is 0, and 500 replaces
    // it.
    void windowHeightRule()
    {
        // (200 + 5) + (30 + 5) + 40 + 70
        QCOMPARE(windowHeight({200, 30}, 40, 0), 350);
        // never below what the layout needs
        QCOMPARE(windowHeight({200, 30}, 40, 500), 500);
    }

    void connectionStates()
    {
        ConnectionFields f;
        f.kind = InstallKind::Einzelplatz;
        f.server = "srv";
        f.port = "3050";
        f.alias = "tamlo_sql";
        f.backupDir = "/srv/backup";
        f.backupDirShare = "/mnt/backup";
        // For a single workstation, every server-side field is emptied and the database file is
        // taken from the second argument. Only the file control stays enabled.
        ConnectionStates s = applyConnectionStates(f, "/data/Tamlo_SQL.FDB", false);
        QCOMPARE((QStringList{f.server, f.port, f.alias, f.backupDir, f.backupDirShare}),
                 (QStringList{"", "", "", "", ""}));
        QCOMPARE(f.dbFile, QString("/data/Tamlo_SQL.FDB"));
        QVERIFY(s.dbFile && !s.server && !s.port && !s.alias && !s.serverOS && !s.backupPaths);
        QVERIFY(!s.saveDBSettings);

        f.kind = InstallKind::Mehrplatz;
        // Switching to Mehrplatz empties the file and enables all server controls. The alias,
        // emptied by the first call, comes back as "tamlo_sql".
        s = applyConnectionStates(f, "/data/Tamlo_SQL.FDB", true);
        QVERIFY(f.dbFile.isEmpty());
        QCOMPARE(f.alias, QString("tamlo_sql"));
        QVERIFY(!s.dbFile && s.server && s.port && s.alias && s.serverOS && s.backupPaths &&
                s.saveDBSettings);
    }

    void profileFromFields()
    {
        ConnectionFields f;
        f.kind = InstallKind::Einzelplatz;
        f.dbFile = "/data/x.fdb";
        // An embedded profile is not networked and sets useICS to 1.
        const ProfileValues v = profileValues(f);
        QVERIFY(!v.network);
        QCOMPARE(v.port, 3050); // an empty port counts as 3050
        QCOMPARE(v.useICS, 1);
        QCOMPARE(v.dbFile, QString("/data/x.fdb"));
        TDBServerData server;
        server.Servertype = "network";
        server.Hostname = "srv";
        server.Alias = "lib";
        server.Port = 3051;
        server.ServerOS = "Linux";
        // Servertype "network" switches the fields to Mehrplatz. The port number becomes text, and
        // the server OS is upper-cased, so "Linux" becomes "LINUX".
        fillFromProfile(f, server);
        QVERIFY(f.kind == InstallKind::Mehrplatz);
        QCOMPARE((QStringList{f.server, f.port, f.alias, f.serverOS}),
                 (QStringList{"srv", "3051", "lib", "LINUX"}));
    }

    void saveOrder()
    {
        // Only relative order is pinned. Changed values come first, and the server paths are
        // checked and the hint choice written before the row is posted. The profile is saved after
        // the row, and the skin selector is applied last.
        const QList<SaveStep> all = saveSteps(true);
        QCOMPARE(all.first(), SaveStep::WriteChangedValues);
        QVERIFY(all.indexOf(SaveStep::CheckServerPaths) < all.indexOf(SaveStep::PostRow));
        QVERIFY(all.indexOf(SaveStep::WriteHintChoice) < all.indexOf(SaveStep::PostRow));
        QVERIFY(all.indexOf(SaveStep::PostRow) < all.indexOf(SaveStep::SaveProfile));
        QCOMPARE(all.last(), SaveStep::ApplySkinSelector);
        // Without the flag, the step that writes changed values is left out.
        QVERIFY(!saveSteps(false).contains(SaveStep::WriteChangedValues));
        // A blank in either path counts, and two paths without blanks pass.
        QVERIFY(hasBlankInServerPaths("/srv/my backup", ""));
        QVERIFY(hasBlankInServerPaths("", "//nas/a b"));
        QVERIFY(!hasBlankInServerPaths("/srv/backup", "//nas/backup"));
        // the count list is not taken into the database with the others
        QVERIFY(!allTemplatesToDatabaseOrder().contains("REP_INV_COUNTLIST", Qt::CaseInsensitive));
        QCOMPARE(allTemplatesToDatabaseOrder().size(), 13);
    }
};

// The appless runner fits here because no test in this class builds a widget.
QTEST_APPLESS_MAIN(TestSettingsLogic)
#include "tst_settingslogic.moc"
