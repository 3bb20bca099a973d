// The settings window, offscreen on a fresh embedded database: every page
// opens, saving writes the row, and the order of saving keeps what others
// wrote.
#include "admin/frmSettings.h"
#include "data/login.h"
#include "data/settings.h"
#include "platform/Dataset.h"
#include "platform/RegistryStore.h"
#include "support/TestDataModule.h"
#include "support/WidgetLookup.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QScrollArea>
#include <QTabWidget>
#include <QtTest>

namespace {

// While it lives, this replaces the static TfrmSettings::shell with closures over its own fields.
// Windows built in that time read and write the scale mode and skin-choice flag held here, and
// each writeUserChoices call is recorded in written.
struct Shell
{
    int scaleMode = 0;
    bool showSelectSkin = false;
    // Holds one entry per writeUserChoices call, as (show skin selector, scale mode); a single
    // save is expected to add exactly one.
    QList<std::pair<bool, int>> written;
    Shell()
    {
        SettingsShell s;
        // Offers two skin names with index 1 as the current one; choosing a skin does nothing.
        s.skinNames = [] { return QStringList{"Hell", "Dunkel"}; };
        s.skinIndex = [] { return 1; };
        s.selectSkin = [](int) {};
        s.scaleMode = [this] { return scaleMode; };
        s.setScaleMode = [this](int m) { scaleMode = m; };
        s.readShowSelectSkin = [this] { return showSelectSkin; };
        s.writeUserChoices = [this](bool show, int mode) { written.append({show, mode}); };
        TfrmSettings::shell = s;
    }
    // The closures capture this, so the static hook is emptied before the object goes away and no
    // later window calls into a destroyed Shell.
    ~Shell() { TfrmSettings::shell = {}; }
};

// Members are destroyed in reverse order. The window goes first, then the shell hook is cleared,
// and the data module the window refers to through *m.dm outlives both.
struct Window
{
    TestDataModule m;
    Shell shell;
    std::unique_ptr<TfrmSettings> w;
    // The optional seed changes the fresh database before the window is built, so the window reads
    // the seeded row.
    explicit Window(const std::function<void(Connection&)>& seed = {}) : m(seed)
    {
        // The window is built after shell is installed, so its constructor already sees the fake
        // hooks.
        w = std::make_unique<TfrmSettings>(*m.dm);
        w->show();
    }
    template <class T> T* c(const char* name) { return child<T>(w.get(), name); }
    void type(const char* name, const QString& text)
    {
        QLineEdit* ed = c<QLineEdit>(name);
        // Selecting everything first makes the typed text replace the old value instead of being
        // appended to it.
        ed->selectAll();
        QTest::keyClicks(ed, text);
        Q_EMIT ed->editingFinished(); // the librarian leaves the field
    }
    // Clicking the button runs the window's whole save path, not a single method.
    void save() { QTest::mouseClick(c<QPushButton>("btnSave"), Qt::LeftButton); }
    QVariant sql(const QString& s) { return m.scalar(s); }
};

} // namespace

class TestSettingsWindow : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void everyPageOpensAndIsShot()
    {
        Window t;
        QTabWidget* pages = t.w->pages();
        QCOMPARE(pages->count(), 7);
        // The file name suffix is "150" only when QT_SCALE_FACTOR is exactly "1.5"; any other
        // value, or none, gives "100".
        const QString scale = qEnvironmentVariable("QT_SCALE_FACTOR", "1") == "1.5" ? "150" : "100";
        QDir().mkpath("/tmp/settings_shots");
        for (int i = 0; i < pages->count(); ++i) {
            pages->setCurrentIndex(i);
            // Opening every fold group makes the page as tall as it can get before the height rule
            // is applied.
            for (TFoldGroup* g : pages->currentWidget()->findChildren<TFoldGroup*>())
                g->setOpen(true);
            t.w->adjustHeight();
            // The window must be at least as tall as its layout needs, or else capped at the
            // screen's available height.
            QVERIFY(t.w->height() >= t.w->minimumSizeHint().height() ||
                    t.w->height() == t.w->screen()->availableGeometry().height());
            // Every page sits in a scroll area. The window is grabbed as shown, and the scroll
            // contents are grabbed again at full size.
            auto* scroll = qobject_cast<QScrollArea*>(pages->currentWidget());
            QVERIFY(scroll);
            const QString name = pages->currentWidget()->objectName();
            QVERIFY(t.w->grab().save(QString("/tmp/settings_shots/%1_%2.png").arg(name, scale)));
            QVERIFY(scroll->widget()->grab().save(
                QString("/tmp/settings_shots/%1_%2_full.png").arg(name, scale)));
        }
        // "Druckvorlagen" widens the window
        pages->setCurrentWidget(t.w->findChild<QWidget*>("tsTemplates"));
        QVERIFY(t.w->width() >= 1150);
    }

    void savingWritesTheRow()
    {
        Window t;
        t.type("edLibraryName", "Stadtbuecherei Nord");
        t.type("edCity", "Kiel");
        t.type("edFT1Name", "Signatur");
        t.type("edProxyName", "proxy.lan");
        t.type("edProxyPassword", "pw123");
        t.save();
        // A successful save closes the window.
        QVERIFY(!t.w->isVisible());
        QCOMPARE(t.sql("select LIBRARYNAME from settings").toString(), QString("Stadtbuecherei Nord"));
        QCOMPARE(t.sql("select CITY from settings").toString(), QString("Kiel"));
        QCOMPARE(t.sql("select FT1NAME from settings").toString(), QString("Signatur"));
        QCOMPARE(t.sql("select PROXYNAME from settings").toString(), QString("proxy.lan"));
        // the proxy password is a machine setting, never a column
        QVERIFY(t.sql("select PROXYPASSWORD from settings").isNull());
        QCOMPARE(TSettings::storedProxyPassword(), QString("pw123"));
        QVERIFY(!t.m.dm->qrySettings->isActive()); // closing closes the shared row
        // Expects exactly one writeUserChoices call for the one save.
        QCOMPARE(t.shell.written.size(), 1);
    }

    void directWritesSurviveSaving()
    {
        Window t;
        // The first window is destroyed before the direct update, and the second is built
        // afterwards. Saving after editing only the city must then leave SHOWTIPS at 0 and
        // INV_YEAR at 2031.
        t.w.reset();
        // written by the tips window and the start's yearly restart meanwhile
        t.m.conn().execute("update settings set SHOWTIPS = 0, INV_YEAR = 2031");
        t.w = std::make_unique<TfrmSettings>(*t.m.dm);
        t.w->show();
        t.type("edCity", "Ulm");
        t.save();
        QCOMPARE(t.sql("select SHOWTIPS from settings").toInt(), 0);
        QCOMPARE(t.sql("select INV_YEAR from settings").toInt(), 2031);
        QCOMPARE(t.sql("select CITY from settings").toString(), QString("Ulm"));
    }

    void cancelKeepsWhatIsStoredAtOnce()
    {
        Window t(
            [](Connection& c) { c.execute("update settings set INVAPPPORT = null, RES_MAILHANDLING = 0"); });
        t.w->pages()->setCurrentWidget(t.w->findChild<QWidget*>("tsReservations"));
        t.c<QComboBox>("cbResMailHandling")->setCurrentIndex(2);
        t.type("edCity", "Verworfen");
        QTest::mouseClick(t.c<QPushButton>("btnCancel"), Qt::LeftButton);
        // After cancelling, the port holds 20010 and the mail handling holds the chosen index 2,
        // both stored without saving. The typed city is dropped.
        QCOMPARE(t.sql("select INVAPPPORT from settings").toInt(), 20010);
        QCOMPARE(t.sql("select RES_MAILHANDLING from settings").toInt(), 2);
        QVERIFY(t.sql("select CITY from settings").toString() != QString("Verworfen"));
    }

    void blankInServerBackupPathKeepsTheWindowOpen()
    {
        Window t;
        // The backup directory is editable only in network mode.
        QTest::mouseClick(t.c<QRadioButton>("rbNetwork"), Qt::LeftButton);
        QVERIFY(t.c<QLineEdit>("edBackupDir")->isEnabled());
        t.type("edBackupDir", "/srv/tamlo backup");
        // The message log is emptied first, so only what saving reports is checked.
        t.m.dialogs().clear();
        t.save();
        // A blank in the server path stops the save: the window stays open, the message names the
        // rule, and BACKUPDIR keeps its empty value.
        QVERIFY(t.w->isVisible());
        QVERIFY(t.m.messages().join("|").contains("keine Leerzeichen erlaubt"));
        QVERIFY(t.sql("select BACKUPDIR from settings").toString().isEmpty());
    }

    void singleWorkstationEmptiesServerFieldsAndSavesEmbeddedProfile()
    {
        Window t([](Connection& c) {
            c.execute("update settings set BACKUPDIR = '/srv/b', BACKUPDIR_SHARE = '/mnt/b'");
        });
        // The fresh database is embedded, so the embedded choice is ticked on open, and the seeded
        // backup paths are no longer shown.
        QVERIFY(t.c<QRadioButton>("rbEmbedded")->isChecked());
        for (const char* name : {"edBackupDir", "edBackupDirShare", "edServername", "edPort", "edAlias"}) {
            QVERIFY2(t.c<QLineEdit>(name)->text().isEmpty(), name);
            QVERIFY2(!t.c<QLineEdit>(name)->isEnabled(), name);
        }
        QVERIFY(t.c<QLineEdit>("edDBFile")->isEnabled());
        QCOMPARE(t.c<QLineEdit>("edDBFile")->text(), t.m.db.path());
        t.save();
        QVERIFY(t.sql("select BACKUPDIR from settings").toString().isEmpty());
        QVERIFY(t.sql("select BACKUPDIR_SHARE from settings").toString().isEmpty());
        // Saving writes the embedded profile to the per-user registry scope, with server type
        // "embedded" and the database path as DBName.
        RegistryStore user(RegistryStore::Scope::User);
        QCOMPARE(user.readString(RegistryStore::baseKey(), "servertype"), QString("embedded"));
        QCOMPARE(user.readString(RegistryStore::baseKey(), "DBName"), t.m.db.path());
    }

    void simplePassword()
    {
        Window t;
        t.w->pages()->setCurrentWidget(t.w->findChild<QWidget*>("tsUsers"));
        QLineEdit* ed = t.c<QLineEdit>("edSimplePassword");
        QCOMPARE(ed->echoMode(), QLineEdit::Password);
        QTest::keyClicks(ed, "geheim");
        // The queued text answers the repeat prompt shown when the field is left. "anders" differs
        // from what was typed, so the mismatch message follows.
        t.m.dialogs().queueInput("anders");
        t.w->edSimplePasswordExit();
        QVERIFY(t.m.messages().join("|").contains("stimmen nicht"));
        QCOMPARE(ed->text(), QString("geheim")); // the field keeps what was typed
        // Saving asks for the repeat again; this time it matches, and the column stores the digest
        // rather than the text.
        t.m.dialogs().queueInput("geheim");
        t.save();
        QCOMPARE(t.sql("select SIMPLEPASSWORD from settings").toString(), passwordDigest("geheim"));
    }

    void mediaTypeIsSaved()
    {
        Window t;
        t.w->pages()->setCurrentWidget(t.w->findChild<QWidget*>("tsMedia"));
        // Reads the ID of the media type row that is current when the page opens, so the check
        // reads back exactly the edited row.
        const int id = t.m.dm->qryMediatypes->value("ID").toInt();
        t.type("edDescription", "Sachbuch neu");
        t.type("edMaxPeriod", "21");
        QTest::mouseClick(t.c<QPushButton>("btnSaveMediatype"), Qt::LeftButton);
        QCOMPARE(t.m.scalar("select DESCRIPTION from mediatypes where ID = :ID", {{"ID", id}}).toString(),
                 QString("Sachbuch neu"));
        QCOMPARE(t.m.scalar("select MAXPERIOD from mediatypes where ID = :ID", {{"ID", id}}).toInt(), 21);
    }

    void lendingLimitAndReadPromotion()
    {
        Window t;
        t.type("edMaxBooks", "1");
        // Limit 1 with hint index 2 is refused with a message, and the combo drops back to 0, as
        // checkNearMax does for "1" and 2.
        t.c<QComboBox>("cbShowNearMaxCount")->setCurrentIndex(2);
        QVERIFY(t.m.messages().join("|").contains("Die Kombination 1 Buch"));
        QCOMPARE(t.c<QComboBox>("cbShowNearMaxCount")->currentIndex(), 0);
        t.type("edMaxBooks", "2");
        t.c<QComboBox>("cbShowNearMaxCount")->setCurrentIndex(2);
        QCOMPARE(t.c<QComboBox>("cbShowNearMaxCount")->currentIndex(), 2);
        // Ticking Lepion unticks Antolin, and saving then stores READPROMOTION 0, the value
        // readPromotionFor gives for false.
        QTest::mouseClick(t.c<QCheckBox>("cbLepion"), Qt::LeftButton);
        QVERIFY(!t.c<QCheckBox>("cbAntolin")->isChecked());
        t.save();
        QCOMPARE(t.sql("select READPROMOTION from settings").toInt(), 0);
        QCOMPARE(t.sql("select SHOW_NEARMAXCOUNT from settings").toInt(), 2);
        QCOMPARE(t.sql("select MAXBOOKS from settings").toInt(), 2);
    }

    void inventoryControls()
    {
        Window t;
        t.w->pages()->setCurrentWidget(t.w->findChild<QWidget*>("tsMedia"));
        QCheckBox* automatic = t.c<QCheckBox>("cbInvAuto");
        // Clicks only if needed, so the next click is sure to switch automatic numbering off.
        if (!automatic->isChecked()) automatic->click();
        QVERIFY(t.c<QLineEdit>("edInvPrefix")->isEnabled());
        QVERIFY(!t.c<QLabel>("lblInvExample")->text().isEmpty());
        automatic->click();
        // With automatic numbering off, the example is empty and each inventory control is
        // disabled, matching inventoryPreview with invAuto false.
        QVERIFY(t.c<QLabel>("lblInvExample")->text().isEmpty());
        for (const char* name : {"edInvPrefix", "seInvLength", "cbInvAddYear", "cbInvResetYear"})
            QVERIFY2(!t.c<QWidget>(name)->isEnabled(), name);
        // Toggling the box marks the window as changed.
        QVERIFY(t.w->changeMark);
    }

    void templateLocationGoesThroughTheStore()
    {
        Window t;
        const QString dir = QDir(t.m.env.dataDir()).filePath("vorlagen");
        QDir().mkpath(dir);
        QFile::copy(qEnvironmentVariable("TAMLO_PROGRAM_DIR") + "/templates/Lend.fr3", dir + "/Lend.fr3");
        QVERIFY(QFile::exists(dir + "/Lend.fr3"));
        t.w->pages()->setCurrentWidget(t.w->findChild<QWidget*>("tsTemplates"));
        QComboBox* where = t.c<QComboBox>("cbREP_Lend");
        QLineEdit* file = t.c<QLineEdit>("edREP_Lend");
        where->setCurrentText("Datei");
        // "Datei" enables the path field, and "DB" disables it again.
        QVERIFY(file->isEnabled());
        file->setText(dir + "/Lend.fr3");
        where->setCurrentText("DB"); // a full path is stored at once
        QVERIFY(!file->isEnabled());
        const QString row = "from reports where upper(INTERNALNAME) = 'REP_LEND'";
        // Switching to DB stores the file into the reports row at once, before any save.
        QCOMPARE(t.sql("select TYPE " + row).toString(), QString("DB"));
        QVERIFY(!t.sql("select REPORT " + row).isNull());
        where->setCurrentText("Datei");
        t.save();
        QVERIFY(!t.w->isVisible());
        // Switching back to a file and saving turns the row to FILE and clears the stored content.
        QCOMPARE(t.sql("select TYPE " + row).toString(), QString("FILE"));
        QVERIFY(t.sql("select REPORT " + row).isNull());
        // another folder than the template folder: the full path is the setting
        QCOMPARE(t.sql("select REP_LEND from settings").toString(), dir + "/Lend.fr3");
    }

    void schoolDataOpensItsGroup()
    {
        // Built by hand rather than through Window, because showSchoolData has to run before show
        // and Window shows in its constructor. Declaring the shell after the module keeps Window's
        // destruction order.
        TestDataModule m;
        Shell shell;
        TfrmSettings w(*m.dm);
        w.showSchoolData();
        w.show();
        // The school data group opens on the first page, and edSchoolPeriodEnd is the field
        // focused after activation.
        QVERIFY(w.group("gbSchuldaten")->isOpen());
        QCOMPARE(w.pages()->currentIndex(), 0);
        QCOMPARE(w.focusAfterActivation.data(), w.findChild<QWidget*>("edSchoolPeriodEnd"));
    }
};

// QTEST_MAIN creates the application object the widgets need.
QTEST_MAIN(TestSettingsWindow)
#include "tst_settingswindow.moc"
