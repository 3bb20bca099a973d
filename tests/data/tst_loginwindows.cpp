/*
 * Drives the login and password-change windows by their widgets' object names, and the start-up
 * check with the real login dialog. Before each test, including each data row, init creates a
 * fresh environment and database with an Admin reader (password "geheim") and a teacher Lehrer1
 * ("lehrerpw"), then opens the data module on them. The windows get the test's FixedOsAccount, and
 * their onEndProgram only counts into ended, so "ending the program" can be checked without
 * quitting. Afterwards cleanup requires that no unexpected dialog appeared and that every queued
 * answer was used, then tears down the data module, database and environment in that order.
 */
#include "data/dmTamlo.h"
#include "data/fChangePW.h"
#include "data/login.h"
#include "data/omLogin.h"
#include "data/osaccount.h"
#include "platform/RegistryStore.h"
#include "support/TestDatabase.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QtTest>
#include <optional>

namespace {

// The values are the seeded IDs of the groups table and are written as USERGROUP, so they must
// match the seed data.
enum Group
{
    Schueler = 1,
    Lehrer = 2,
    SuperAdmin = 3,
    Bibliothekar = 4
};

// The message a failed login attempt shows.
const QString kInvalid = QStringLiteral("Ungültiger Benutzername oder Passwort");

// Looks widgets up by object name. The warning names the missing object, so a renamed widget shows
// up in the test log.
template <typename T> T* child(QWidget* window, const char* name)
{
    T* w = window->findChild<T*>(QLatin1String(name));
    if (!w) qWarning("no %s", name);
    return w;
}

} // namespace

// The login and password-change windows, driven through their object names.
class TestLoginWindows : public QObject
{
    Q_OBJECT

    std::unique_ptr<TestEnvironment> env;
    // The data module, database and environment are re-created by init and released by cleanup in
    // reverse order of creation.
    std::unique_ptr<TestDatabase> db;
    std::unique_ptr<Tdmtamlo_sql> dm;
    // Handed to each window by pointer. init resets it so that a password checker set by one test
    // does not reach the next.
    FixedOsAccount os;
    // Counts onEndProgram calls, which are how the windows end the program.
    int ended = 0;
    int adminId = 0, teacherId = 0;

    ScriptedDialogs& dialogs() { return env->dialogs(); }

    // The login is written as both LASTNAME and USERNAME. ACTIVE is left to the table's default.
    int addReader(const QString& login, const QVariant& password, int group)
    {
        const QVariant stored =
            password.isNull() ? QVariant() : QVariant(passwordDigest(password.toString()));
        return db->conn()
            .scalar("insert into readers (LASTNAME, USERNAME, PASSWORD, USERGROUP) values (:U, :U, :P, :G) "
                    "returning ID",
                    {{"U", login}, {"P", stored}, {"G", group}})
            .toInt();
    }

    // Closes the test connection before the data module opens the same file, so readers must be
    // added before this runs.
    void openDataModule()
    {
        db->conn().close();
        dm = std::make_unique<Tdmtamlo_sql>();
        const QString path = db->path();
        dm->readServerData = [path](TDBServerData& d) {
            d.Servertype = "embedded";
            d.DBName = path;
            return true;
        };
        dm->DataModuleCreate();
        QVERIFY(!dm->fTermination);
        dialogs().clear();
    }

    // onEndProgram is replaced before show(), so ending the program only counts. The form is shown
    // so that its visibility after each attempt means something.
    std::unique_ptr<TfrmLogin> loginWindow()
    {
        auto form = std::make_unique<TfrmLogin>(*dm, &os);
        form->onEndProgram = [this] { ++ended; };
        form->show();
        return form;
    }

    // Fills both fields and clicks OK, the same path a user takes.
    void attempt(TfrmLogin& form, const QString& name, const QString& password)
    {
        child<QLineEdit>(&form, "edUsername")->setText(name);
        child<QLineEdit>(&form, "edPassword")->setText(password);
        QTest::mouseClick(child<QPushButton>(&form, "btnOK"), Qt::LeftButton);
    }

    // A NULL column becomes an empty string here, which the recovery test checks with isEmpty.
    QString storedPassword(int id)
    {
        return dm->ZConnection1->scalar("select PASSWORD from readers where ID = :ID", {{"ID", id}})
            .toString();
    }

private Q_SLOTS:
    void init()
    {
        env = std::make_unique<TestEnvironment>();
        db = std::make_unique<TestDatabase>();
        // os.user "lokal" matches no reader, so the account on its own recognises nobody.
        os = FixedOsAccount();
        os.user = "lokal";
        ended = 0;
        adminId = addReader("Admin", "geheim", SuperAdmin);
        teacherId = addReader("Lehrer1", "lehrerpw", Lehrer);
        openDataModule();
    }

    void cleanup()
    {
        // Any dialog that no test scripted fails the test and is listed.
        QVERIFY2(dialogs().unexpected().isEmpty(), qPrintable(dialogs().unexpected().join('|')));
        QVERIFY(dialogs().allAnswersUsed());
        dm.reset();
        db.reset();
        env.reset();
    }

    // --- "Anmeldung" ---

    void loginWindowLayout()
    {
        auto form = loginWindow();
        QCOMPARE(form->windowTitle(), QStringLiteral("Anmeldung"));
        QStringList labels;
        for (QLabel* l : form->findChildren<QLabel*>())
            labels << l->text();
        for (const char* text :
             {"Benutzername", "Passwort", "Bitte geben Sie Ihren Benutzernamen und das Passwort ein"})
            QVERIFY2(labels.contains(QString::fromUtf8(text)), text);
        auto* password = child<QLineEdit>(form.get(), "edPassword");
        QCOMPARE(password->echoMode(), QLineEdit::Password);
        // The masking character is asked of the widget's style, so the test checks what the user
        // actually sees.
        QCOMPARE(password->style()->styleHint(QStyle::SH_LineEdit_PasswordCharacter, nullptr, password),
                 int('*'));
        QCOMPARE(child<QPushButton>(form.get(), "btnOK")->text(), QStringLiteral("OK"));
        QVERIFY(child<QPushButton>(form.get(), "btnOK")->isDefault());
        QCOMPARE(child<QPushButton>(form.get(), "btnCancel")->text(), QStringLiteral("Abbrechen"));
    }

    // In both rows the typed password is also passed to the OS account check. Only the account's
    // own password, "kontopw", passes that check.
    void loginSucceeds_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("password");
        QTest::addColumn<bool>("osPassword"); // the typed password is the OS account's
        QTest::addColumn<QString>("username");
        QTest::newRow("own password") << "lehrer1"
                                      << "lehrerpw" << false << "LEHRER1";
        QTest::newRow("OS password admits any login name") << "Admin"
                                                           << "kontopw" << true << "ADMIN";
    }
    void loginSucceeds()
    {
        QFETCH(QString, name);
        QFETCH(QString, password);
        QFETCH(bool, osPassword);
        QFETCH(QString, username);
        QString checked;
        // Records what the window passed to the OS check and accepts only "kontopw".
        os.passwordChecker = [&checked](const QString& pw) {
            checked = pw;
            return pw == "kontopw";
        };
        auto form = loginWindow();
        attempt(*form, name, password);
        QVERIFY(form->fLoginOK);
        QVERIFY(!form->isVisible());
        QCOMPARE(form->result(), int(QDialog::Accepted));
        QCOMPARE(ended, 0);
        QCOMPARE(dm->session.userName, username);
        // The OS check receives the typed password in both rows, even when the reader's own
        // password already matched.
        QCOMPARE(checked, password); // the OS account's password, whatever name was typed
        // Superadmin is expected only in the row logged in with the account's password. A login
        // with the teacher's own password must not have it.
        QCOMPARE(dm->session.superAdminRecht, osPassword);
        QVERIFY(dialogs().messages().isEmpty());
    }

    void fourthOkAfterThreeFailuresEndsTheProgram()
    {
        auto form = loginWindow();
        // Each of the first three failures shows kInvalid and leaves the window open without
        // ending the program.
        for (int i = 1; i <= 3; ++i) {
            attempt(*form, "Admin", "falsch");
            QCOMPARE(ended, 0);
            QVERIFY(form->isVisible());
        }
        QCOMPARE(dialogs().messages(), (QStringList{kInvalid, kInvalid, kInvalid}));
        // Even the right password comes too late.
        attempt(*form, "Admin", "geheim");
        QCOMPARE(ended, 1);
        QVERIFY(!form->isVisible());
        QVERIFY(!form->fLoginOK);
        // The last dialog is an error that the attempts are used up. The session stays empty and
        // fLoginOK false.
        QCOMPARE(dialogs().log().last().text,
                 QStringLiteral("Die maximale Anzahl an Login-Versuchen wurde überschritten"));
        QCOMPARE(dialogs().log().last().icon, Dialogs::Icon::Error);
        QCOMPARE(dm->session.userName, QString());
    }

    void showingAgainStartsAfresh()
    {
        auto form = loginWindow();
        attempt(*form, "Admin", "falsch");
        attempt(*form, "Admin", "falsch");
        // Hiding and showing again resets the attempt counter to 1 and empties both fields, so the
        // two failures before no longer count.
        form->hide(); // not through done(): no end of the program
        form->show();
        QCOMPARE(form->fAttempts, 1);
        QCOMPARE(child<QLineEdit>(form.get(), "edUsername")->text(), QString());
        QCOMPARE(child<QLineEdit>(form.get(), "edPassword")->text(), QString());
        attempt(*form, "Admin", "geheim");
        QVERIFY(form->fLoginOK);
    }

    void closingWithoutLoginEndsTheProgram_data()
    {
        QTest::addColumn<bool>("failedFirst");
        QTest::newRow("cancel") << false;
        QTest::newRow("cancel after a failure") << true;
    }
    void closingWithoutLoginEndsTheProgram()
    {
        QFETCH(bool, failedFirst);
        auto form = loginWindow();
        if (failedFirst) attempt(*form, "Admin", "x");
        // Cancel ends the program whether or not an attempt failed first, and leaves the session
        // empty.
        QTest::mouseClick(child<QPushButton>(form.get(), "btnCancel"), Qt::LeftButton);
        QCOMPARE(ended, 1);
        QVERIFY(!form->isVisible());
        QCOMPARE(dm->session.userName, QString());
    }

    void injectionDoesNotLogIn()
    {
        auto form = loginWindow();
        // Quotes in both fields must be taken literally: the window stays open with one kInvalid.
        attempt(*form, "x' or '1'='1", "x' or '1'='1");
        QVERIFY(!form->fLoginOK);
        QVERIFY(form->isVisible());
        QCOMPARE(dialogs().messages(), QStringList{kInvalid});
        QCOMPARE(dm->session.userName, QString());
    }

    void emptyPasswordDoesNotLogIn()
    {
        // The OS check refuses too, so an empty password cannot get in through the account either.
        os.passwordChecker = [](const QString&) { return false; };
        auto form = loginWindow();
        attempt(*form, "Admin", "");
        QVERIFY(!form->fLoginOK);
        QCOMPARE(dialogs().messages(), QStringList{kInvalid});
    }

    // Without the recovery settings, "Wartung"/"Kennwrt" is an ordinary failed login and no
    // question is asked.
    void recovery_data()
    {
        QTest::addColumn<bool>("configured");
        QTest::addColumn<bool>("yes");
        QTest::newRow("confirmed") << true << true;
        QTest::newRow("declined") << true << false;
        QTest::newRow("not configured") << false << false;
    }
    void recovery()
    {
        QFETCH(bool, configured);
        QFETCH(bool, yes);
        const QString question =
            QStringLiteral("Sind Sie sicher, dass Sie alle Passworte von Administratoren löschen möchten?");
        if (configured) {
            RegistryStore machine(RegistryStore::Scope::Machine);
            machine.writeString(RegistryStore::baseKey(), "MaintenanceUser", "Wartung");
            machine.writeString(RegistryStore::baseKey(), "RecoveryPassword", "Kennwrt");
            machine.sync();
            // The answer is queued only when the question is expected, because cleanup requires
            // every queued answer to be used.
            dialogs().queueAnswer(yes ? Dialogs::Button::Yes : Dialogs::Button::No);
        }
        auto form = loginWindow();
        attempt(*form, "Wartung", "Kennwrt");
        // On "yes" the question, a warning icon on it and the notice follow. The program ends,
        // administrator passwords become NULL and the teacher's digest stays.
        if (configured && yes) {
            QCOMPARE(dialogs().messages(),
                     (QStringList{question,
                                  "Die Passwörter aller Administratoren wurden gelöscht.\n\rSie müssen "
                                  "mindestens bei einem Administrator wieder ein Passwort eingeben,\n\rum "
                                  "die Benutzerverwaltung nutzen zu können."}));
            QCOMPARE(dialogs().log().first().icon, Dialogs::Icon::Warning);
            QCOMPARE(ended, 1);
            QVERIFY(storedPassword(adminId).isEmpty());
            QCOMPARE(storedPassword(teacherId), passwordDigest("lehrerpw"));
        } else {
            // Goes on as an ordinary, failed attempt.
            QCOMPARE(dialogs().messages(),
                     configured ? (QStringList{question, kInvalid}) : QStringList{kInvalid});
            QCOMPARE(ended, 0);
            // The declined or unconfigured recovery counts as one failed attempt, moving the
            // counter from 1 to 2.
            QCOMPARE(form->fAttempts, 2);
            QCOMPARE(storedPassword(adminId), passwordDigest("geheim"));
        }
    }

    // --- the start-up check with the real dialog ---

    void startUpShowsTheDialog()
    {
        QStringList calls;
        // A form on the stack, shown through Dialogs::instance().execModal from the dialog hook.
        // The queued modal callback plays the user: it shows the form, logs in as Lehrer1 and
        // returns the form's result as the modal's result.
        TfrmLogin form(*dm, &os);
        form.onEndProgram = [this] { ++ended; };
        LoginHooks hooks;
        hooks.applyRights = [&] { calls << "applyRights"; };
        hooks.activate = [&] { calls << "activate"; };
        hooks.showLoginDialog = [&] { Dialogs::instance().execModal(&form); };
        dialogs().queueModal([this](QWidget* w) {
            auto* login = static_cast<TfrmLogin*>(w);
            login->show();
            attempt(*login, "Lehrer1", "lehrerpw");
            return login->result();
        });
        checkLogin(*dm, os, hooks);
        // No directory group is mapped, so no status is shown. The dialog runs, then activate,
        // then applyRights.
        QCOMPARE(calls, (QStringList{"activate", "applyRights"}));
        QCOMPARE(dm->session.userName, QStringLiteral("LEHRER1"));
        QCOMPARE(dm->session.userId, teacherId);
        // The teacher's group allows rental but not writing or administration.
        QVERIFY(dm->session.ausleihrecht && !dm->session.schreibrecht && !dm->session.adminRecht);
        QCOMPARE(ended, 0);
    }

    // --- "Passwort ändern" ---

    void changePasswordStoresTheDigestOnly()
    {
        // The window needs a reader's login, so the test logs in as Lehrer1 first.
        QVERIFY(dm->getUserRights("Lehrer1", "lehrerpw", true, QString()));
        TfrmChangePW form(*dm);
        form.onEndProgram = [this] { ++ended; };
        form.show();
        QCOMPARE(form.windowTitle(), QStringLiteral("Passwort ändern"));
        for (const char* name : {"edOldPassword", "edNewPassword", "edNewPassword2"})
            QCOMPARE(child<QLineEdit>(&form, name)->echoMode(), QLineEdit::Password);
        QStringList labels;
        for (QLabel* l : form.findChildren<QLabel*>())
            labels << l->text();
        for (const char* text : {"aktuelles Passwort", "neues Passwort", "neues Passwort (Kontrolle)"})
            QVERIFY2(labels.contains(QString::fromUtf8(text)), text);
        child<QLineEdit>(&form, "edOldPassword")->setText("lehrerpw");
        child<QLineEdit>(&form, "edNewPassword")->setText("neu123");
        child<QLineEdit>(&form, "edNewPassword2")->setText("neu124");
        QTest::mouseClick(child<QPushButton>(&form, "btnOK"), Qt::LeftButton);
        // A mismatched confirmation is refused with one message. The old digest stays and the
        // window stays open for another try.
        QCOMPARE(dialogs().messages(),
                 QStringList{"Die Eingaben für das neue Passwort stimmen nicht überein."});
        QCOMPARE(storedPassword(teacherId), passwordDigest("lehrerpw"));
        QVERIFY(form.isVisible());

        child<QLineEdit>(&form, "edNewPassword2")->setText("neu123");
        QTest::mouseClick(child<QPushButton>(&form, "btnOK"), Qt::LeftButton);
        QCOMPARE(dialogs().messages().last(), QStringLiteral("Ihr Password wurde geändert"));
        QVERIFY(!form.isVisible());
        // Compared with a fixed hex literal rather than passwordDigest, so a change to the digest
        // function would show here.
        QCOMPARE(storedPassword(teacherId), QStringLiteral("65e04aa6d0dce209a8d0d3895acc5f4c"));
        QCOMPARE(storedPassword(adminId), passwordDigest("geheim"));
        // Only the teacher's row changed, and the new password now works with the login name in
        // lower case.
        QVERIFY(dm->getUserRights("lehrer1", "neu123", true, QString()));
        QCOMPARE(ended, 0);
    }

    // The success message follows only a change the database took; a refusal
    // says so and leaves the window open with the old password stored.
    void changePasswordRefusedByTheDatabase_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("rule of the database") << "trigger";
        QTest::newRow("row held by another workstation") << "lock";
    }
    void changePasswordRefusedByTheDatabase()
    {
        QFETCH(QString, how);
        QVERIFY(dm->getUserRights("Lehrer1", "lehrerpw", true, QString()));
        std::unique_ptr<Connection> other;
        // In the lock row, another connection keeps the teacher's row updated in an open
        // transaction. With a one-second lock timeout, the window's update gives up instead of
        // waiting.
        std::optional<Transaction> holding;
        if (how == "trigger") {
            // The trigger raises an exception whenever PASSWORD changes, so the database itself
            // refuses the update.
            dm->ZConnection1->execute(
                "create exception E_KEEP_PASSWORD 'Passwörter werden zentral verwaltet'");
            dm->ZConnection1->execute("create trigger T_KEEP_PASSWORD for readers before update as begin "
                                      "if (new.PASSWORD is distinct from old.PASSWORD) then exception "
                                      "E_KEEP_PASSWORD; end");
        } else {
            dm->ZConnection1->setLockTimeout(1);
            other = std::make_unique<Connection>();
            other->open(db->params());
            holding.emplace(other->beginTransaction());
            holding->execute("update readers set FIRSTNAME = 'anderswo' where ID = :ID", {{"ID", teacherId}});
        }
        TfrmChangePW form(*dm);
        form.onEndProgram = [this] { ++ended; };
        form.show();
        child<QLineEdit>(&form, "edOldPassword")->setText("lehrerpw");
        child<QLineEdit>(&form, "edNewPassword")->setText("neu123");
        child<QLineEdit>(&form, "edNewPassword2")->setText("neu123");
        QTest::mouseClick(child<QPushButton>(&form, "btnOK"), Qt::LeftButton);
        // Rolls back the other connection after the click, so the held row is released before
        // teardown.
        if (holding) holding->rollback();

        const QStringList shown = dialogs().messages();
        // Exactly one message, an error that starts with the fixed refusal text, and no success
        // message. The window stays open and the old digest is still stored.
        QCOMPARE(shown.size(), 1);
        QVERIFY2(shown[0].startsWith("Das Passwort wurde nicht geändert."), qPrintable(shown[0]));
        QCOMPARE(dialogs().log().last().icon, Dialogs::Icon::Error);
        QVERIFY(form.isVisible());
        QCOMPARE(storedPassword(teacherId), passwordDigest("lehrerpw"));
        QCOMPARE(ended, 0);
    }

    void fifthOkAfterFourWrongCurrentPasswordsEndsTheProgram()
    {
        QVERIFY(dm->getUserRights("Lehrer1", "lehrerpw", true, QString()));
        TfrmChangePW form(*dm);
        form.onEndProgram = [this] { ++ended; };
        form.show();
        const QString wrong = QStringLiteral("Das aktuelle Passwort wurde nicht korrekt eingegeben.");
        for (const char* name : {"edOldPassword", "edNewPassword", "edNewPassword2"})
            child<QLineEdit>(&form, name)->setText("falsch");
        // Each of the first four wrong current passwords shows a warning and leaves the program
        // running.
        for (int i = 1; i <= 4; ++i) {
            QTest::mouseClick(child<QPushButton>(&form, "btnOK"), Qt::LeftButton);
            QCOMPARE(ended, 0);
            QCOMPARE(dialogs().log().last().icon, Dialogs::Icon::Warning);
        }
        // The fifth attempt ends the program. All five messages have the same text, but the last
        // is an error.
        QTest::mouseClick(child<QPushButton>(&form, "btnOK"), Qt::LeftButton);
        QCOMPARE(ended, 1);
        QCOMPARE(dialogs().messages(), QStringList(5, wrong));
        QCOMPARE(dialogs().log().last().icon, Dialogs::Icon::Error);
        QCOMPARE(storedPassword(teacherId), passwordDigest("lehrerpw"));
    }

    void changePasswordNeedsALoginName_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("nobody") << "nobody";
        QTest::newRow("directory group") << "group";
        QTest::newRow("unrecognised workstation") << "default";
    }
    // The three rows reach a session without a reader's login: nobody logged in, a group-only
    // login, and the "default" of an unrecognised workstation.
    void changePasswordNeedsALoginName()
    {
        QFETCH(QString, how);
        if (how == "group") QVERIFY(dm->getUserRights(QString(), QString(), false, "Lehrer"));
        if (how == "default") {
            // os.user "lokal" matches no reader, so CheckWindowsLogin returns false and names the
            // session "default".
            QVERIFY(!CheckWindowsLogin(*dm, os));
            QCOMPARE(dm->session.userName, QStringLiteral("default"));
        }
        TfrmChangePW form(*dm);
        form.onEndProgram = [this] { ++ended; };
        form.show();
        QCOMPARE(dialogs().messages(),
                 QStringList{
                     "Passwortänderung nicht möglich. Sie sind nicht mit einem Benutzernamen angemeldet."});
        // Polls until the window has closed, because it closes itself after the message.
        QTRY_VERIFY(!form.isVisible());
        // Closing this window does not end the program.
        QCOMPARE(ended, 0);
    }

    void readerRecognisedByAccountCanChangeThePassword()
    {
        // Mapping group 1 to any directory group makes CheckWindowsLogin try the account. os.user
        // then matches the teacher's login name, case aside.
        dm->ZConnection1->execute("update groups set AD_GROUP = 'irgendeine' where ID = 1");
        os.user = "lehrer1";
        // The call returns false here, yet it ties the session to the teacher's id, and that is
        // enough for the change.
        QVERIFY(!CheckWindowsLogin(*dm, os));
        QCOMPARE(dm->session.userId, teacherId);
        TfrmChangePW form(*dm);
        form.show();
        child<QLineEdit>(&form, "edOldPassword")->setText("lehrerpw");
        child<QLineEdit>(&form, "edNewPassword")->setText("neu123");
        child<QLineEdit>(&form, "edNewPassword2")->setText("neu123");
        QTest::mouseClick(child<QPushButton>(&form, "btnOK"), Qt::LeftButton);
        QCOMPARE(dialogs().messages(), QStringList{"Ihr Password wurde geändert"});
        QCOMPARE(storedPassword(teacherId), passwordDigest("neu123"));
    }
};

// The windows need a full widget application, unlike the other test file.
QTEST_MAIN(TestLoginWindows)
#include "tst_loginwindows.moc"
