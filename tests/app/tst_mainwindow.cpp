/*
 * Tests the main window on a fresh database without a screen: each test builds a Session, which
 * prepares the database through a Library, points the data module at that file as an embedded
 * server and builds the window over the module. Tests then set the rights on dm.session, register
 * commands with setCommand and call ApplyRights, FormActivate or checkLogin, in that order, before
 * checking actions, buttons, the skins combo, user registry values and database rows. Dialogs
 * never block: modal answers and folder choices are queued in the environment, and messages are
 * recorded there. Global state (the OsAccount instance, the font scale) is set per test and put
 * back at its end or in cleanup.
 */
#include "app/commands.h"
#include "app/menu.h"
#include "app/uiSkins.h"
#include "data/dmTamlo.h"
#include "data/login.h"
#include "data/omLogin.h"
#include "data/osaccount.h"
#include "db/LibraryFixture.h"
#include "platform/Paths.h"
#include "platform/RegistryStore.h"
#include "platform/Shell.h"
#include "support/TestDatabase.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

// The main window offscreen: rights and availability of its entries, skins,
// scale, status bar, the start and close sequences and its own commands.
class TestMainWindow : public QObject
{
    Q_OBJECT

    // A data module on a fresh database and the main window over it.
    struct Session
    {
        // Members are built in this order and destroyed in reverse, so the window goes before the
        // data module it was built over, and the database outlives both.
        TestEnvironment env;
        TestDatabase db;
        Tdmtamlo_sql dm;
        std::unique_ptr<TfrmMain> window;

        // prepare runs on the database before the data module opens it.
        bool open(const std::function<void(Library&)>& prepare = {})
        {
            // Preparation runs on the fixture's own connection, before any of the program's code
            // has opened the file.
            Library lib(db.conn());
            // A public library: no question about outdated school dates.
            lib.setSettings({{"LIBRARYTYPE", QStringLiteral("1")}});
            if (prepare) prepare(lib);
            // The fixture's connection is closed first; from here the data module's connection,
            // which conn() returns, is the one that reads and writes the file.
            db.conn().close();
            // Replaces where the data module would read its server data: it takes the embedded
            // server on this test's file and reports success.
            dm.readServerData = [this](TDBServerData& d) {
                d.Servertype = QStringLiteral("embedded");
                d.DBName = db.path();
                return true;
            };
            dm.DataModuleCreate();
            // A data module that asked to terminate leaves no window, and open() returns false so
            // the caller's QVERIFY fails.
            if (dm.fTermination) return false;
            window = std::make_unique<TfrmMain>(dm);
            return true;
        }
        // Queries made through this connection see what the window itself wrote, with no
        // reopening.
        Connection& conn() { return *dm.ZConnection1; }
        // Found by object name; null if the window has no combo of that name.
        QComboBox* skins() const { return window->findChild<QComboBox*>(QStringLiteral("cbSkins")); }
        void writeUserValue(const QString& name, const QVariant& value)
        {
            RegistryStore reg(RegistryStore::Scope::User);
            // Stored as a string, so QVariant(1) becomes "1" and "ja" stays "ja"; sync makes the
            // value readable by the window's own store at once.
            reg.writeString(RegistryStore::baseKey(), name, value.toString());
            reg.sync();
        }
        QVariant userValue(const QString& name) const
        {
            return RegistryStore(RegistryStore::Scope::User).value(RegistryStore::baseKey(), name);
        }
    };

    // Captions of all menu entries and then all buttons; they are the names given to setCommand,
    // action() and button().
    static QStringList allEntries()
    {
        QStringList names;
        for (const Commands::MenuEntry& e : Commands::menuEntries())
            names << e.caption;
        for (const Commands::ButtonEntry& b : Commands::buttons())
            names << b.caption;
        return names;
    }

    // The application font before any test scales it; scaleMode measures against it.
    QFont m_baseFont;

private Q_SLOTS:
    void initTestCase() { m_baseFont = QApplication::font(); }
    // Puts the font scale back to 1.0 so a scale set by one test does not change the next test's
    // base.
    void cleanup() { UiSkins::applyFontScale(1.0); }

    // Every entry available: what stays disabled is what the rights and
    // settings.READPROMOTION withhold.
    void applyRights_data()
    {
        // Each letter takes away one right: w write, l lend, a administrate, s super-administrate.
        QTest::addColumn<QString>("withheld"); // rights taken away: w l a s
        QTest::addColumn<int>("readPromotion");
        QTest::addColumn<QStringList>("disabled");
        // The entries that the missing write right alone disables.
        const QStringList writeEntries{"&Inventurerfassung", "Import aus &CSV-Datei",
                                       "Import aus &MAB2-Datei", "Pro&tokoll / Buch Abgleich"};
        // READPROMOTION 1 keeps Antolin and disables Lepion; 0 does the opposite, as the next row
        // shows.
        QTest::newRow("all rights, Antolin") << QString() << 1 << QStringList{"&Lepionabgleich"};
        QTest::newRow("all rights, Lepion") << QString() << 0 << QStringList{"&Antolinabgleich"};
        QTest::newRow("no lend right")
            << QStringLiteral("l") << 1
            << QStringList{"&Lepionabgleich", "Ausleihe", "Rückgabe", "Daten&sicherung"};
        QTest::newRow("no write right")
            << QStringLiteral("w") << 1
            << (QStringList{"&Antolinabgleich", "&Lepionabgleich"} + writeEntries);
        // Here Antolin is off because of READPROMOTION 0; the other four entries are the ones the
        // administrate right governs.
        QTest::newRow("no administrate right")
            << QStringLiteral("a") << 0
            << QStringList{"&Antolinabgleich", "&Einstellungen", "&Wiederherstellung", "&Schuljahreswechsel",
                           "&Reparatur der Datenbank"};
        QTest::newRow("no super-administrate right")
            << QStringLiteral("s") << 1
            << QStringList{"&Lepionabgleich", "&Datenübernahme aus Tamlo 2.9",
                           "&Änderung Datenbank (SQL-Datei ausführen)",
                           "Datenbank auf einen Se&rver übertragen"};
        // Every right gone and READPROMOTION 0: the union of the rows above, with Antolin in place
        // of nothing.
        QTest::newRow("reader only") << QStringLiteral("wlas") << 0
                                     << (QStringList{"&Antolinabgleich", "&Lepionabgleich", "Ausleihe",
                                                     "Rückgabe", "Daten&sicherung", "&Einstellungen",
                                                     "&Wiederherstellung", "&Schuljahreswechsel",
                                                     "&Reparatur der Datenbank",
                                                     "&Datenübernahme aus Tamlo 2.9",
                                                     "&Änderung Datenbank (SQL-Datei ausführen)",
                                                     "Datenbank auf einen Se&rver übertragen"} +
                                         writeEntries);
    }
    void applyRights()
    {
        QFETCH(QString, withheld);
        QFETCH(int, readPromotion);
        QFETCH(QStringList, disabled);
        Session s;
        // The setting is written before the data module opens the database.
        QVERIFY(s.open([&](Library& lib) { lib.setSettings({{"READPROMOTION", readPromotion}}); }));
        // A no-op command for every entry, so that none stays disabled merely for lack of a
        // registered command.
        for (const QString& name : allEntries())
            s.window->setCommand(name, [] {});
        s.dm.session.schreibrecht = !withheld.contains('w');
        s.dm.session.ausleihrecht = !withheld.contains('l');
        s.dm.session.adminRecht = !withheld.contains('a');
        s.dm.session.superAdminRecht = !withheld.contains('s');
        s.dm.session.aendernRecht = false; // governs no entry of this window
        // Withheld in every row as well; the expected lists show that it disables nothing here
        // either.
        s.dm.session.leserecht = false;

        s.window->ApplyRights();

        for (const QString& name : allEntries()) {
            // An entry without an action is looked up as a button; each must be enabled exactly
            // when the row does not list it.
            const bool enabled = s.window->action(name) ? s.window->action(name)->isEnabled()
                                                        : s.window->button(name)->isEnabled();
            QVERIFY2(enabled == !disabled.contains(name), qPrintable(name));
        }
    }

    // The programme in use is read again from the database each time.
    void applyRightsRereadsReadPromotion()
    {
        Session s;
        QVERIFY(s.open([](Library& lib) { lib.setSettings({{"READPROMOTION", 1}}); }));
        s.window->setCommand("&Antolinabgleich", [] {});
        s.window->setCommand("&Lepionabgleich", [] {});
        // action() answers to the object name here and to the caption in other tests.
        QVERIFY(s.window->action("mnAntolinabgleich")->isEnabled());
        // Changed behind the window's back; only a new ApplyRights can see it.
        s.conn().execute("update settings set READPROMOTION = null");
        s.window->ApplyRights();
        // A null READPROMOTION acts like 0: Antolin off, Lepion on.
        QVERIFY(!s.window->action("mnAntolinabgleich")->isEnabled());
        QVERIFY(s.window->action("mnLepionabgleich")->isEnabled());
    }

    // Entries of windows that do not exist yet stay disabled until a
    // subsystem registers them; a menu entry and its button are one command.
    void commandsAreAvailableOnceRegistered()
    {
        Session s;
        QVERIFY(s.open());
        QPushButton* btnMedien = s.window->findChild<QPushButton*>("btnMedien");
        QAction* mnMedien = s.window->findChild<QAction*>("mnMedien");
        QVERIFY(btnMedien && mnMedien);
        // Neither the button nor the menu entry works before anything is registered for "Medien".
        QVERIFY(!btnMedien->isEnabled());
        QVERIFY(!mnMedien->isEnabled());
        // Entries the window handles itself are enabled without any setCommand.
        for (const char* own : {"mnSchuljahreswechsel", "mnDubletten", "mnProtokollAbgleich", "mnHandbuch",
                                "mnBeenden", "mnHilfe", "mnLogin", "mnPasswortAendern"})
            QVERIFY2(s.window->findChild<QAction*>(own)->isEnabled(), own);
        // These wait for a later registration and stay disabled.
        for (const char* later : {"mnDatensicherung", "mnWiederherstellung", "mnReparatur", "mnVerkleinern",
                                  "mnSQLDatei", "mnEinstellungen", "mnUpdates", "mnTips"})
            QVERIFY2(!s.window->findChild<QAction*>(later)->isEnabled(), later);

        int opened = 0;
        // Registered as "Medien", the command also answers to the caption "&Medien".
        s.window->setCommand("Medien", [&opened] { ++opened; });
        QVERIFY(s.window->isAvailable("&Medien"));
        QVERIFY(btnMedien->isEnabled());
        QVERIFY(mnMedien->isEnabled());
        QTest::mouseClick(btnMedien, Qt::LeftButton);
        mnMedien->trigger();
        // The click and the trigger ran the one callback: two calls.
        QCOMPARE(opened, 2);

        // A registered command still needs its right.
        int lent = 0;
        s.window->setCommand("Ausleihe", [&lent] { ++lent; });
        QVERIFY(s.window->button("Ausleihe")->isEnabled());
        s.dm.session.ausleihrecht = false;
        s.window->ApplyRights();
        // Taking the lend right away disables the registered "Ausleihe", while "Medien", not tied
        // to that right, stays enabled.
        QVERIFY(!s.window->button("Ausleihe")->isEnabled());
        QVERIFY(s.window->button("Medien")->isEnabled());
    }

    void activationSetsMaskAndFocus()
    {
        Session s;
        QVERIFY(s.open());
        // A registered command keeps the button enabled, and only an enabled button can take the
        // focus checked at the end.
        s.window->setCommand("Ausleihe", [] {});
        // Another window's name is set first, so the check can tell that activation overwrote it.
        s.dm.fActiveMask = QStringLiteral("frmLend");
        s.window->show();
        QVERIFY(QTest::qWaitForWindowActive(s.window.get()));
        QCOMPARE(s.dm.fActiveMask, QStringLiteral("frmMain")); // activation ran
        s.dm.fActiveMask = QStringLiteral("frmLend");
        // A direct call does the same as a real activation.
        s.window->FormActivate();
        QCOMPARE(s.dm.fActiveMask, QStringLiteral("frmMain"));
        QCOMPARE(QApplication::focusWidget(), s.window->button("Ausleihe"));
    }

    // Nobody needs to log in on a fresh database: all rights, no dialog.
    void checkLoginWithoutUserManagement()
    {
        Session s;
        QVERIFY(s.open());
        OsAccount::setInstance(std::make_unique<FixedOsAccount>());
        // The administrate right is taken away first so that checkLogin visibly gives it back.
        s.dm.session.adminRecht = false;
        s.window->ApplyRights();
        QVERIFY(!s.window->action("&Schuljahreswechsel")->isEnabled());
        s.window->checkLogin(); // a dialog would fail the test: none is queued
        // With no user management checkLogin restores all rights, here seen in the school year
        // change.
        QVERIFY(s.window->action("&Schuljahreswechsel")->isEnabled());
        OsAccount::setInstance(nullptr);
    }

    // With administrators' passwords the login dialog comes; the menu follows
    // the user's group and the activation takes the user's look. "L&ogin"
    // changes the user the same way.
    void loginAppliesTheUsersRightsAndLook()
    {
        Session s;
        int teacher = 0, chief = 0;
        QVERIFY(s.open([&](Library& lib) {
            teacher = lib.reader(0, QStringLiteral("Lehrerin"));
            // Two users with passwords: group 2 with skin 3, group 3 with skin 4.
            lib.update(QStringLiteral("readers"), teacher,
                       {{"USERNAME", QStringLiteral("anna")},
                        {"PASSWORD", passwordDigest("geheim")},
                        {"USERGROUP", 2},
                        {"SKIN", 3}});
            chief = lib.reader(0, QStringLiteral("Chef"));
            lib.update(QStringLiteral("readers"), chief,
                       {{"USERNAME", QStringLiteral("chef")},
                        {"PASSWORD", passwordDigest("streng")},
                        {"USERGROUP", 3},
                        {"SKIN", 4}});
        }));
        OsAccount::setInstance(std::make_unique<FixedOsAccount>());
        // Builds a modal answer that fills the login dialog, presses OK and returns the dialog's
        // own result as the modal's result.
        const auto loginAs = [](const QString& user, const QString& password) {
            return [user, password](QWidget* w) {
                auto* dialog = qobject_cast<TfrmLogin*>(w);
                dialog->findChild<QLineEdit*>("edUsername")->setText(user);
                dialog->findChild<QLineEdit*>("edPassword")->setText(password);
                dialog->btnOKClick();
                return dialog->result();
            };
        };

        // "Anna" against the stored "anna": the login still finds the teacher's row.
        s.env.dialogs().queueModal(loginAs("Anna", "geheim"));
        s.window->checkLogin();
        QCOMPARE(s.dm.session.userId, teacher);
        // Group 2 may not change the school year or sync the protocol, but may still mark
        // duplicates.
        QVERIFY(!s.window->action("&Schuljahreswechsel")->isEnabled());
        QVERIFY(!s.window->action("Pro&tokoll / Buch Abgleich")->isEnabled());
        QVERIFY(s.window->action("D&ubletten kennzeichnen")->isEnabled());
        // The look comes from the user's row, skin 3, not from the settings.
        QCOMPARE(s.window->skinIndex(), 3);

        s.env.dialogs().queueModal(loginAs("chef", "streng"));
        // "L&ogin" runs the same dialog again; the next queued answer logs the chief in.
        s.window->action("L&ogin")->trigger();
        QCOMPARE(s.dm.session.userId, chief);
        QVERIFY(s.window->action("&Schuljahreswechsel")->isEnabled());
        QCOMPARE(s.window->skinIndex(), 4);
        // Both queued answers were used, so each login showed exactly one dialog.
        QVERIFY(s.env.dialogs().allAnswersUsed());
        QVERIFY(!s.dm.fTermination);
        OsAccount::setInstance(nullptr);
    }

    void passwordChangeOpensItsWindow()
    {
        Session s;
        QVERIFY(s.open());
        QString shown;
        // Records which window was opened and declines it by returning 0.
        s.env.dialogs().queueModal([&shown](QWidget* w) {
            shown = w->objectName();
            return 0;
        });
        s.window->action("&Passwort ändern")->trigger();
        QCOMPARE(shown, QStringLiteral("frmChangePW"));
    }

    void schoolYearChangeShowsTheClassOverflow()
    {
        Session s;
        int reader = 0;
        QVERIFY(s.open([&reader](Library& lib) {
            // MAXCLASS 10 and an inactive reader in class 13 who still has a loan.
            lib.setSettings({{"MAXCLASS", 10}});
            reader = lib.reader(13);
            lib.lend(lib.book(), reader);
            lib.update(QStringLiteral("readers"), reader, {{"ACTIVE", 0}});
        }));
        QStringList searches;
        // Replaces the media window with a record of the search it would start.
        s.window->showMediaWithSearch = [&searches](const QString& text) { searches << text; };
        s.window->action("&Schuljahreswechsel")->trigger();
        // The school year change starts the media search "#CLASSOVERFLOW#" and reports the one
        // open loan in one message.
        QCOMPARE(searches, QStringList{"#CLASSOVERFLOW#"});
        QCOMPARE(s.env.dialogs().messages().size(), 1);
        QVERIFY(s.env.dialogs().messages().first().startsWith("Es liegen noch 1 Ausleihen"));
        // The reader's class is still 13 afterwards.
        QCOMPARE(s.conn().scalar("select class from readers where id=:ID", {{"ID", reader}}).toInt(), 13);
    }

    // "&Hilfe" and "H&andbuch anzeigen" open the handbook; a system that
    // cannot open it says so, with the path.
    void handbookOpensThePdfOfTheProgramFolder_data()
    {
        QTest::addColumn<QString>("entry");
        QTest::addColumn<bool>("opens");
        QTest::newRow("Handbuch anzeigen") << "H&andbuch anzeigen" << true;
        QTest::newRow("Hilfe") << "&Hilfe" << true;
        QTest::newRow("Handbuch anzeigen, no viewer") << "H&andbuch anzeigen" << false;
        QTest::newRow("Hilfe, no viewer") << "&Hilfe" << false;
    }
    void handbookOpensThePdfOfTheProgramFolder()
    {
        QFETCH(QString, entry);
        QFETCH(bool, opens);
        Session s;
        QVERIFY(s.open());
        // Shell records each open request instead of running it; in the "no viewer" rows the
        // request fails.
        Shell::setRecordedOpenFails(!opens);
        s.window->action(entry)->trigger();
        const QString pdf = Paths::programDir() + QStringLiteral("/handbuch_tamlo_sql.pdf");
        // Exactly one request: open the handbook in the program folder.
        QCOMPARE(Shell::recorded(), QStringList{QStringLiteral("open ") + pdf});
        if (opens)
            QVERIFY(s.env.dialogs().messages().isEmpty());
        else
            QCOMPARE(s.env.dialogs().messages(),
                     QStringList{
                         QStringLiteral("Die Datei „%1“ konnte nicht geöffnet werden. Es ist kein Programm "
                                        "zum Öffnen dieser Art von Dateien eingerichtet.")
                             .arg(pdf)});
        // The build made it from the Markdown text.
        QFile file(pdf);
        QVERIFY2(file.open(QIODevice::ReadOnly), qPrintable(pdf));
        // The file starts with the PDF signature "%PDF-" and holds more than 10000 bytes.
        QVERIFY(file.read(5) == "%PDF-");
        QVERIFY(file.size() > 10000);
    }

    // settings.SKIN without a login; the user's own row once logged in.
    void skinOfTheCurrentUser_data()
    {
        QTest::addColumn<bool>("loggedIn");
        QTest::addColumn<int>("index");
        // settings.SKIN is 2 and the user's row holds 4; the row wins only when userId names that
        // user.
        QTest::newRow("nobody logged in") << false << 2;
        QTest::newRow("user logged in") << true << 4;
    }
    void skinOfTheCurrentUser()
    {
        QFETCH(bool, loggedIn);
        QFETCH(int, index);
        Session s;
        int user = 0;
        QVERIFY(s.open([&user](Library& lib) {
            lib.setSettings({{"SKIN", 2}});
            user = lib.reader();
            lib.update(QStringLiteral("readers"), user, {{"SKIN", 4}});
        }));
        // A userId of 0 means nobody is logged in.
        s.dm.session.userId = loggedIn ? user : 0;
        s.window->FormActivate();
        QComboBox* combo = s.skins();
        QCOMPARE(combo->itemText(0), QStringLiteral("Skins directory..."));
        // Entry 0 is the folder picker, so the combo has one more entry than there are skins and
        // the stored index points straight at a combo entry.
        QCOMPARE(combo->count(), s.window->skinManager().skins().size() + 1);
        QCOMPARE(combo->currentIndex(), index);
        // The applied skin is the one whose name the combo shows.
        QCOMPARE(UiSkins::current(), combo->itemText(index));
    }

    // A pick in the combo is the user's until the program closes; a stored
    // index that no longer exists falls back to the default look.
    void skinChoiceSurvivesActivationAndBadIndexFallsBack()
    {
        Session s;
        // SKIN 99 is beyond the list.
        QVERIFY(s.open([](Library& lib) { lib.setSettings({{"SKIN", 99}}); }));
        s.window->FormActivate();
        QCOMPARE(s.skins()->currentIndex(), SkinManager::defaultIndex());
        QCOMPARE(UiSkins::current(), QStringLiteral("Hell (Standard)"));
        s.skins()->setCurrentIndex(2);
        QCOMPARE(UiSkins::current(), s.skins()->itemText(2));
        s.window->FormActivate();
        // A second activation keeps the user's pick 2 and does not fall back to settings.SKIN.
        QCOMPARE(s.skins()->currentIndex(), 2);
        QCOMPARE(UiSkins::current(), s.skins()->itemText(2));
    }

    void skinsFolder()
    {
        Session s;
        QVERIFY(s.open());
        // A skin file in the default folder; the inner block ends the QFile, so the file is
        // written and closed before the window lists the folder.
        QDir().mkpath(SkinManager::defaultFolder());
        {
            QFile qss(SkinManager::defaultFolder() + QStringLiteral("/Zitrone.qss"));
            QVERIFY(qss.open(QIODevice::WriteOnly));
            qss.write("QPushButton { color: #806000; }");
        }
        s.window->FormActivate();
        const int builtIn = SkinManager::builtIn().size();
        // Entry 0, the built-ins at 1 up to builtIn, then the folder's one skin at builtIn + 1.
        QCOMPARE(s.skins()->count(), builtIn + 2);
        QCOMPARE(s.skins()->itemText(builtIn + 1), QStringLiteral("Zitrone"));
        s.skins()->setCurrentIndex(builtIn + 1);
        // Choosing a folder skin applies its file's text unchanged as the application's style
        // sheet.
        QCOMPARE(qApp->styleSheet(), QStringLiteral("QPushButton { color: #806000; }"));

        // "Skins directory..." asks for another folder and rebuilds the list.
        const QString other = s.env.dataDir() + QStringLiteral("/meine_skins");
        QDir().mkpath(other);
        for (const char* name : {"Wald", "Meer"}) {
            QFile qss(other + '/' + name + ".qss");
            QVERIFY(qss.open(QIODevice::WriteOnly));
            qss.write("QWidget { }");
        }
        // The folder dialog is answered with the new folder.
        s.env.dialogs().queueFile(other);
        // Picking entry 0 opens the folder dialog instead of applying a skin.
        s.skins()->setCurrentIndex(0);
        const auto& log = s.env.dialogs().log();
        QCOMPARE(log.last().kind, QStringLiteral("folder"));
        QCOMPARE(log.last().text, QStringLiteral("Select directory with skins :"));
        QCOMPARE(s.skins()->itemText(0), QStringLiteral("Skins directory..."));
        // The list is rebuilt from the new folder alone: Zitrone is gone, and Meer and Wald follow
        // the built-ins, Meer first although Wald was written first.
        QCOMPARE(s.skins()->itemText(builtIn + 1), QStringLiteral("Meer"));
        QCOMPARE(s.skins()->itemText(builtIn + 2), QStringLiteral("Wald"));
        // The selection moved off the picker entry.
        QVERIFY(s.skins()->currentIndex() > 0);
        // The chosen folder is stored for the user under SkinDirectory.
        QCOMPARE(s.userValue("SkinDirectory").toString(), other);

        // The next start offers the same list, so stored indexes keep their look.
        TfrmMain again(s.dm);
        again.FormActivate();
        QCOMPARE(again.skinManager().folder(), other);
    }

    void skinSelector_data()
    {
        QTest::addColumn<QVariant>("stored");
        QTest::addColumn<bool>("shown");
        QTest::newRow("no value") << QVariant() << false;
        QTest::newRow("1") << QVariant(1) << true;
        QTest::newRow("0") << QVariant(0) << false;
        // Only a stored 1 shows the selector; a missing value, 0 and an unreadable "ja" all hide
        // it.
        QTest::newRow("unreadable") << QVariant("ja") << false;
    }
    void skinSelector()
    {
        QFETCH(QVariant, stored);
        QFETCH(bool, shown);
        Session s;
        QVERIFY(s.open());
        if (stored.isValid()) s.writeUserValue("showSelectSkin", stored);
        // Shown first, because a child of a window that was never shown reports itself as not
        // visible.
        s.window->show();
        s.window->FormActivate();
        QWidget* panel = s.window->findChild<QWidget*>("pnlTop");
        QCheckBox* check = s.window->findChild<QCheckBox*>("cbShowSkins");
        QCOMPARE(s.skins()->isEnabled(), shown);
        QCOMPARE(panel->isVisible(), shown);
        QCOMPARE(check->isChecked(), shown);
        if (shown) {
            // Unticking stores 0 at once, hides the panel and disables the combo.
            QTest::mouseClick(check, Qt::LeftButton);
            QCOMPARE(s.userValue("showSelectSkin").toInt(), 0);
            QVERIFY(!s.skins()->isEnabled());
            QVERIFY(!panel->isVisible());
        }
    }

    void scaleMode_data()
    {
        QTest::addColumn<QVariant>("stored");
        QTest::addColumn<double>("factor");
        QTest::addColumn<double>("font");
        // Without a stored mode the factor becomes 1.25 while the font stays at its base size; 150
        // scales both by 1.5.
        QTest::newRow("no value: automatic") << QVariant() << 1.25 << 1.0;
        QTest::newRow("100") << QVariant(100) << 1.0 << 1.0;
        QTest::newRow("150") << QVariant(150) << 1.5 << 1.5;
    }
    void scaleMode()
    {
        QFETCH(QVariant, stored);
        QFETCH(double, factor);
        QFETCH(double, font);
        Session s;
        QVERIFY(s.open());
        if (stored.isValid()) s.writeUserValue("ScaleMode", stored);
        // Cleared so the check sees the value activation sets.
        s.dm.fScaleFactor = 0;
        s.window->FormActivate();
        QCOMPARE(s.dm.fScaleFactor, factor);
        // For "150": the base point size times 1.5.
        QCOMPARE(QApplication::font().pointSizeF(), m_baseFont.pointSizeF() * font);
        // The mode read back is the stored number, or 0 when nothing was stored.
        QCOMPARE(s.window->scaleMode(), stored.isValid() ? stored.toInt() : 0);
    }

    void statusBar()
    {
        Session s;
        QVERIFY(s.open());
        s.window->show();
        QVERIFY(QTest::qWaitForWindowExposed(s.window.get()));
        QLabel* bar = s.window->findChild<QLabel*>("StatusBar1");
        // The bar stays hidden until a message comes.
        QVERIFY(bar->isHidden());
        const int height = s.window->height();
        s.window->ShowStatusBar(QStringLiteral("Datensicherung wird erstellt..."));
        QVERIFY(bar->isVisible());
        QCOMPARE(bar->text(), QStringLiteral("Datensicherung wird erstellt..."));
        // The window grows after events are processed, so the check retries until it sees the
        // growth.
        QTRY_VERIFY(s.window->height() > height);
        const int grown = s.window->height();
        s.window->ShowStatusBar(QStringLiteral("Datensicherung wird in den lokalen Ordner kopiert..."));
        QTest::qWait(20);
        // A second message on a visible bar leaves the height alone.
        QCOMPARE(s.window->height(), grown);
        s.window->HideStatusBar();
        QVERIFY(bar->isHidden());
        QVERIFY(bar->text().isEmpty());
        // Hiding the bar empties it and returns the window to its first height.
        QTRY_COMPARE(s.window->height(), height);
    }

    void closeSequence()
    {
        Session s;
        int user = 0;
        QVERIFY(s.open([&user](Library& lib) {
            lib.setSettings({{"SKIN", 1}});
            user = lib.reader();
        }));
        // Read during activation, so the window's mode is 150 before the registry value is spoiled
        // below.
        s.writeUserValue("ScaleMode", 150);
        s.dm.session.userId = user;
        s.window->FormActivate();
        // The user's pick is 3 while settings still hold 1.
        s.skins()->setCurrentIndex(3);
        s.writeUserValue("ScaleMode", "kaputt"); // the window writes its own mode back

        QVariant skinDuringBackup;
        // Records settings.SKIN at the moment the daily backup runs during closing.
        s.window->dailyBackup = [&] {
            skinDuringBackup = s.conn().scalar("select skin from settings where mandant=1");
        };
        s.window->show();
        QVERIFY(s.window->close());

        // The backup saw 1, so it ran before the skin was saved; afterwards 3 is in settings and
        // in the user's row, the window's mode 150 replaced "kaputt", and the user has one "Menu"
        // row in windows.
        QCOMPARE(skinDuringBackup.toInt(), 1); // the backup runs first
        QCOMPARE(s.conn().scalar("select skin from settings where mandant=1").toInt(), 3);
        QCOMPARE(s.conn().scalar("select skin from readers where id=:ID", {{"ID", user}}).toInt(), 3);
        QCOMPARE(s.userValue("ScaleMode").toInt(), 150);
        QCOMPARE(s.conn()
                     .scalar("select count(*) from windows where name='Menu' and coalesce(UpdateUser,0)=:U",
                             {{"U", user}})
                     .toInt(),
                 1);
    }

    // A failing step of closing does not keep the window open or skip the rest.
    void closeGoesOnAfterAnError()
    {
        Session s;
        QVERIFY(s.open());
        // The backup throws during closing.
        s.window->dailyBackup = [] { throw std::runtime_error("Sicherung fehlgeschlagen"); };
        s.window->show();
        QVERIFY(s.window->close());
        // The close still succeeds, the error text is shown as one message, and the later step
        // still writes ScaleMode, 0 because nothing was stored.
        QCOMPARE(s.env.dialogs().messages(), QStringList{"Sicherung fehlgeschlagen"});
        QCOMPARE(s.userValue("ScaleMode").toInt(), 0);
    }

    void updateCheck_data()
    {
        QTest::addColumn<bool>("administrator");
        QTest::addColumn<QList<bool>>("calls");
        // An administrator account gets one automatic check with force false; any other account
        // gets none.
        QTest::newRow("administrator") << true << QList<bool>{false};
        QTest::newRow("other account") << false << QList<bool>{};
    }
    void updateCheck()
    {
        QFETCH(bool, administrator);
        QFETCH(QList<bool>, calls);
        Session s;
        QVERIFY(s.open());
        QList<bool> forced;
        auto account = std::make_unique<FixedOsAccount>();
        account->administrator = administrator;
        OsAccount::setInstance(std::move(account));
        // Records the force flag of each update check instead of running it.
        s.window->setUpdateCheck([&forced](bool force) { forced << force; });
        s.window->show();
        QTRY_COMPARE(forced, calls);
        s.window->hide();
        // Only the first showing starts the automatic check.
        s.window->show(); // only the first showing checks
        QTest::qWait(20);
        QCOMPARE(forced, calls);
        s.window->action("nach &Updates suchen")->trigger();
        // The menu entry forces a check on any account.
        QCOMPARE(forced, calls + QList<bool>{true});
        OsAccount::setInstance(nullptr);
    }

    void beendenCloses()
    {
        Session s;
        QVERIFY(s.open());
        s.window->show();
        QVERIFY(QTest::qWaitForWindowExposed(s.window.get()));
        // The close button hides the window.
        QTest::mouseClick(s.window->findChild<QPushButton*>("btnClose"), Qt::LeftButton);
        QVERIFY(!s.window->isVisible());
    }
};

QTEST_MAIN(TestMainWindow)
#include "tst_mainwindow.moc"
