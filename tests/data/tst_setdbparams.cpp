/*
 * Tests the profile-selection window and the connection-parameters window against a user-scope
 * store file that the tests write themselves. Each test gets a fresh TestEnvironment and data
 * module. Scripted answers for modal windows are queued in the order the windows will open, before
 * the call that opens them, and cleanup then checks that no unexpected dialog appeared and that
 * every queued answer was used. Selection tests go through ReadServerData. Parameter tests build
 * TfSetDBParams directly over the data module's serverData and drive its widgets by object name.
 */
#include "data/dmTamlo.h"
#include "data/fSelectDBProfile.h"
#include "data/frmSetDBParams.h"
#include "data/profiles.h"
#include "platform/Paths.h"
#include "platform/RegistryStore.h"
#include "support/TestDatabase.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QtTest>

namespace {

// Profile A is embedded and has no Port line. Profile B is a network profile with host, alias and
// port 3051. The 3050 the window shows for A is therefore what it falls back to when no port is
// stored.
const char* kTwoProfiles =
    "[Software\\Orvik\\Tamlo\\A]\nservertype=embedded\nDBName=/db/a.fdb\n"
    "[Software\\Orvik\\Tamlo\\B]\nservertype=network\nhostname=srv\nAlias=bib_b\nPort=3051\n";

// Path of the user-scope store that RegistryStore reads. Tests write it directly, and they check
// whether it exists to tell if anything was saved.
QString userFile()
{
    return RegistryStore::filePath(RegistryStore::Scope::User);
}

// The parent directory is created first because a fresh environment may lack it, and Truncate
// makes the file hold exactly the given content. A failing QVERIFY returns only from this helper,
// so the calling test goes on after recording the failure.
void writeUserFile(const QByteArray& content)
{
    QDir().mkpath(QFileInfo(userFile()).absolutePath());
    QFile f(userFile());
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(content);
}

// On a miss it logs the object name and returns null. Most callers dereference the result at once,
// so the warning names the missing widget before the crash.
template <typename T> T* child(QWidget* window, const char* name)
{
    T* w = window->findChild<T*>(QLatin1String(name));
    if (!w) qWarning("no %s", name);
    return w;
}

// Gives "<missing>" instead of crashing when the label is absent, so the QCOMPARE fails with a
// readable value.
QString labelText(QWidget* window, const char* name)
{
    QLabel* label = child<QLabel>(window, name);
    return label ? label->text() : QStringLiteral("<missing>");
}

} // namespace

// env and dm are rebuilt for every test function, so store files, queued dialogs and data-module
// state never carry over from one test to the next.
class TestSetDBParams : public QObject
{
    Q_OBJECT

    std::unique_ptr<TestEnvironment> env;
    // The data module under test. The windows read its arguments and write fSelectDB and
    // serverData, which the tests then check.
    std::unique_ptr<Tdmtamlo_sql> dm;

    ScriptedDialogs& dialogs() { return env->dialogs(); }

private Q_SLOTS:
    // The environment is created before the data module. cleanup tears them down in the reverse
    // order.
    void init()
    {
        env = std::make_unique<TestEnvironment>();
        dm = std::make_unique<Tdmtamlo_sql>();
        installProfileSelectionWindow();
    }

    // The dialog checks run before any teardown because they read the environment's scripted
    // dialogs. A leftover queued answer means a window the test expected never opened.
    void cleanup()
    {
        QVERIFY2(dialogs().unexpected().isEmpty(), qPrintable(dialogs().unexpected().join(QLatin1Char('|'))));
        QVERIFY(dialogs().allAnswersUsed());
        dm.reset();
        setProfileSelector(nullptr);
        env.reset();
    }

    // --- "Datenbank auswählen" ---

    void selectionStartsTheChosenProfile()
    {
        writeUserFile(kTwoProfiles);
        // The PROFILEMANAGER argument makes ReadServerData open the selection window even though
        // stored profiles exist.
        dm->arguments = {QStringLiteral("PROFILEMANAGER")};
        // -1 shows whether the callback ran at all. The callback records fSelectDB while the
        // window is still open.
        int selectDBWhileOpen = -1;
        dialogs().queueModal([&](QWidget* w) {
            selectDBWhileOpen = dm->fSelectDB;
            // The checks run in a lambda that is called at once. A failing QCOMPARE then returns
            // only from the lambda, so Start is still clicked and the modal loop still ends.
            [&] {
                QCOMPARE(w->windowTitle(), QStringLiteral("Datenbank auswählen"));
                auto* list = child<QListWidget>(w, "lbProfiles");
                QVERIFY(list);
                QCOMPARE(list->count(), 2);
                QCOMPARE(list->currentRow(), 0);
                QCOMPARE(labelText(w, "lblServertype"), QStringLiteral("embedded"));
                QCOMPARE(labelText(w, "lblDBFile"), QStringLiteral("/db/a.fdb"));
                QCOMPARE(labelText(w, "lblPort"), QStringLiteral("3050"));
                list->setCurrentRow(1);
                QCOMPARE(labelText(w, "lblHostname"), QStringLiteral("srv"));
                // For a network profile the database label shows the alias instead of a file path.
                QCOMPARE(labelText(w, "lblDBFile"), QStringLiteral("bib_b"));
                QCOMPARE(labelText(w, "lblPort"), QStringLiteral("3051"));
                QVERIFY(!child<QWidget>(w, "cbStartDefault")->isVisibleTo(w));
                QCOMPARE(child<QPushButton>(w, "btnStart")->text(), QStringLiteral("Tamlo starten"));
            }();
            child<QPushButton>(w, "btnStart")->click();
            // The dialog's own result after the click becomes the modal's exit code, so the click
            // decides whether ReadServerData goes on.
            return static_cast<QDialog*>(w)->result();
        });

        TDBServerData data;
        QVERIFY(ReadServerData(data, *dm));
        // fSelectDB is 0 while the window is open and 1 after a profile is started from it.
        QCOMPARE(selectDBWhileOpen, 0);
        QCOMPARE(dm->fSelectDB, 1);
        QCOMPARE(dm->serverData.ProfileName, QStringLiteral("B"));
        QCOMPARE(data.Alias, QStringLiteral("bib_b"));
        QCOMPARE(data.Port, 3051);
    }

    void closingTheSelectionEndsTheStart()
    {
        // No argument is set, yet the queued modal is still used, since cleanup checks
        // allAnswersUsed. With two stored profiles the window appears anyway.
        writeUserFile(kTwoProfiles);
        dialogs().queueModal([](QWidget*) { return int(QDialog::Rejected); });
        TDBServerData data;
        // Rejecting the window makes ReadServerData fail without choosing a profile or changing
        // fSelectDB.
        QVERIFY(!ReadServerData(data, *dm));
        QCOMPARE(dm->fSelectDB, 0);
        QVERIFY(dm->serverData.ProfileName.isEmpty());
    }

    void nothingSelected_data()
    {
        // Both buttons need a selected row. Each row names one button by its object name.
        QTest::addColumn<QString>("button");
        QTest::newRow("Tamlo starten") << "btnStart";
        QTest::newRow("Profil löschen") << "btnDeleteProfile";
    }

    void nothingSelected()
    {
        QFETCH(QString, button);
        dm->arguments = {QStringLiteral("PROFILEMANAGER")}; // no profile yet: the window comes
        // accepted starts true, so the test also fails if the callback never runs. The callback
        // rejects by itself afterwards so the modal loop ends.
        bool accepted = true;
        dialogs().queueModal([&](QWidget* w) {
            w->findChild<QPushButton*>(button)->click();
            accepted = static_cast<QDialog*>(w)->result() == QDialog::Accepted;
            return int(QDialog::Rejected);
        });
        TDBServerData data;
        QVERIFY(!ReadServerData(data, *dm));
        QVERIFY(!accepted);
        // Exactly one message is expected, the hint to select a profile first.
        QCOMPARE(
            dialogs().messages(),
            QStringList{QStringLiteral("Bitte markieren Sie zuerst das Profil, das verwendet werden soll.")});
    }

    void deletingAProfile()
    {
        // A base-key StartDefault pointing at B is added, so deleting B must also clear that
        // default.
        writeUserFile(QByteArray(kTwoProfiles) + "[Software\\Orvik\\Tamlo]\nStartDefault=B\n");
        dm->arguments = {QStringLiteral("PROFILEMANAGER")};
        dialogs().queueModal([&](QWidget* w) {
            auto* list = child<QListWidget>(w, "lbProfiles");
            list->setCurrentRow(1);
            child<QPushButton>(w, "btnDeleteProfile")->click();
            // The lambda is called at once for the same reason as in the first test: a failing
            // check must not skip the Start click.
            [&] {
                QCOMPARE(list->count(), 1);
                QCOMPARE(list->item(0)->text(), QStringLiteral("A"));
            }();
            child<QPushButton>(w, "btnStart")->click();
            return static_cast<QDialog*>(w)->result();
        });
        TDBServerData data;
        QVERIFY(ReadServerData(data, *dm));
        QCOMPARE(dm->serverData.ProfileName, QStringLiteral("A"));
        RegistryStore reg(RegistryStore::Scope::User);
        QVERIFY(!reg.keyExists(QStringLiteral("Software/Orvik/Tamlo/B")));
        // readString gives an empty QString once the default is removed.
        QCOMPARE(reg.readString(QStringLiteral("Software/Orvik/Tamlo"), QStringLiteral("StartDefault")),
                 QString());
        QVERIFY(dialogs().messages().isEmpty());
    }

    void creatingTheFirstProfile()
    {
        // A real database file that the parameter window's connection test can open.
        TestDatabase db;
        dm->arguments = {QStringLiteral("PROFILEMANAGER")};
        // When the window opens from the selection window, terminate must be false. A window built
        // directly at start-up has it true.
        bool terminateFlag = true;
        int paramsResult = -1;
        dialogs().queueModal([&](QWidget* w) {
            child<QPushButton>(w, "btnCreateProfile")->click();
            auto* list = child<QListWidget>(w, "lbProfiles");
            // Start is clicked only if the new profile showed up in the list. Otherwise the result
            // stays unaccepted and ReadServerData below fails.
            if (list->count() == 1) child<QPushButton>(w, "btnStart")->click();
            return static_cast<QDialog*>(w)->result();
        });
        // The parameter window opens from the Create button, so its scripted answer is queued
        // second.
        dialogs().queueModal([&](QWidget* w) {
            auto* params = static_cast<TfSetDBParams*>(w);
            terminateFlag = params->terminate;
            child<QRadioButton>(w, "rbEmbedded")->setChecked(true);
            child<QLineEdit>(w, "edDBFile")->setText(db.path());
            child<QLineEdit>(w, "edProfileName")->setText(QStringLiteral("Neu"));
            child<QPushButton>(w, "btnTestAndSave")->click();
            paramsResult = params->result();
            return paramsResult;
        });
        dialogs().queueAnswer(Dialogs::Button::Yes); // create the profile "Neu"

        TDBServerData data;
        QVERIFY(ReadServerData(data, *dm));
        QVERIFY(!terminateFlag);
        QCOMPARE(paramsResult, int(QDialog::Accepted));
        QCOMPARE(dm->serverData.ProfileName, QStringLiteral("Neu"));
        QCOMPARE(data.DBName, db.path());
    }

    // --- the connection-parameters window ---

    void fieldStatesFollowTheKind()
    {
        dm->serverData.Servertype = QStringLiteral("embedded");
        dm->serverData.DBName = QStringLiteral("/daten/tamlo.fdb");
        TfSetDBParams w(*dm);
        auto* file = child<QLineEdit>(&w, "edDBFile");
        auto* alias = child<QLineEdit>(&w, "edAlias");
        auto* server = child<QLineEdit>(&w, "edServername");
        auto* port = child<QLineEdit>(&w, "edPort");
        auto* os = child<QComboBox>(&w, "cbServerOS");
        QVERIFY(child<QRadioButton>(&w, "rbEmbedded")->isChecked());
        QCOMPARE(file->text(), QStringLiteral("/daten/tamlo.fdb"));
        QVERIFY(file->isEnabled());
        QVERIFY(!alias->isEnabled() && !server->isEnabled() && !port->isEnabled() && !os->isEnabled());
        QVERIFY(!w.DBSettingsChanged);

        // Switching to network clears the file field, fills the default alias and marks the
        // settings changed but not yet tested OK.
        child<QRadioButton>(&w, "rbNetwork")->setChecked(true);
        QCOMPARE(file->text(), QString());
        QVERIFY(!file->isEnabled());
        QCOMPARE(alias->text(), QStringLiteral("tamlo_sql"));
        QVERIFY(alias->isEnabled() && server->isEnabled() && port->isEnabled() && os->isEnabled());
        QVERIFY(w.DBSettingsChanged);
        QVERIFY(!w.DBSettingsOK);

        server->setText(QStringLiteral("srv"));
        // After switching back, the stored file returns and the network fields are emptied, so
        // values typed for one kind never leak into the other.
        child<QRadioButton>(&w, "rbEmbedded")->setChecked(true);
        QCOMPARE(file->text(), QStringLiteral("/daten/tamlo.fdb"));
        QCOMPARE(alias->text(), QString());
        QCOMPARE(server->text(), QString());
    }

    void prefilledFromAServerConnection()
    {
        // For network profiles DBName holds the alias, which the alias field is expected to show.
        dm->serverData.Servertype = QStringLiteral("network");
        dm->serverData.DBName = QStringLiteral("bib");
        dm->serverData.Hostname = QStringLiteral("srv");
        dm->serverData.Port = 3051;
        dm->serverData.ServerOS = QStringLiteral("LINUX");
        dm->serverData.ProfileName = QStringLiteral("Lehrer");
        TfSetDBParams w(*dm);
        QVERIFY(child<QRadioButton>(&w, "rbNetwork")->isChecked());
        QCOMPARE(child<QLineEdit>(&w, "edAlias")->text(), QStringLiteral("bib"));
        QCOMPARE(child<QLineEdit>(&w, "edServername")->text(), QStringLiteral("srv"));
        QCOMPARE(child<QLineEdit>(&w, "edPort")->text(), QStringLiteral("3051"));
        // The stored upper-case value is matched to the combo entry shown as "Linux".
        QCOMPARE(child<QComboBox>(&w, "cbServerOS")->currentText(), QStringLiteral("Linux"));
        QCOMPARE(child<QLineEdit>(&w, "edProfileName")->text(), QStringLiteral("Lehrer"));
        QCOMPARE(child<QLineEdit>(&w, "edDBFile")->text(), QString());
        // Switching to embedded offers the default file, not the alias.
        child<QRadioButton>(&w, "rbEmbedded")->setChecked(true);
        QCOMPARE(child<QLineEdit>(&w, "edDBFile")->text(), Paths::defaultDatabase());
    }

    void lettersInThePortField()
    {
        dm->serverData.Servertype = QStringLiteral("network");
        TfSetDBParams w(*dm);
        // The window is shown so that isVisible can prove it stayed open after the failed check.
        w.show();
        child<QLineEdit>(&w, "edServername")->setText(QStringLiteral("127.0.0.1"));
        // A letter S stands in place of a zero. The message must quote the rejected text, and
        // nothing may be saved.
        child<QLineEdit>(&w, "edPort")->setText(QStringLiteral("30S0"));
        child<QPushButton>(&w, "btnTestAndSave")->click();
        QCOMPARE(dialogs().messages().size(), 1);
        QVERIFY(dialogs().messages().first().contains(QStringLiteral("30S0")));
        QVERIFY(w.isVisible());
        QVERIFY(!QFile::exists(userFile()));
    }

    void successAtStartUpEndsTheProgram()
    {
        TestDatabase db;
        dm->serverData.Servertype = QStringLiteral("embedded");
        TfSetDBParams w(*dm);
        // A window built directly has terminate set, so after a successful save it asks for a
        // restart.
        QVERIFY(w.terminate);
        w.show();
        child<QLineEdit>(&w, "edDBFile")->setText(db.path());
        child<QPushButton>(&w, "btnTestAndSave")->click();
        QCOMPARE(dialogs().messages(),
                 (QStringList{
                     QStringLiteral("Die Datenbank konnte mit den gewählten Einstellungen geöffnet werden."),
                     QStringLiteral("Ihre Einstellungen wurden gespeichert. Bitte starten Sie nun Tamlo_SQL "
                                    "neu.\n\r")}));
        QVERIFY(w.DBSettingsOK);
        // Success hides the window.
        QVERIFY(!w.isVisible());
        // No profile name: the base key.
        QCOMPARE(RegistryStore(RegistryStore::Scope::User)
                     .readString(QStringLiteral("Software/Orvik/Tamlo"), QStringLiteral("DBName")),
                 db.path());
    }

    void failedTestKeepsTheWindow()
    {
        dm->serverData.Servertype = QStringLiteral("embedded");
        TfSetDBParams w(*dm);
        w.show();
        // The file lies in a directory that does not exist under the data directory, so the open
        // must fail.
        const QString missing = env->dataDir() + QStringLiteral("/fehlt/Tamlo_SQL.FDB");
        child<QLineEdit>(&w, "edDBFile")->setText(missing);
        child<QPushButton>(&w, "btnTestAndSave")->click();
        const QStringList shown = dialogs().messages();
        // Two messages are expected: first the open failure naming the path, then the test
        // summary.
        QCOMPARE(shown.size(), 2);
        QVERIFY2(shown.first().contains(missing), qPrintable(shown.first()));
        QVERIFY(shown.last().startsWith(
            QStringLiteral("Der Test Ihrer Einstellungen ermittelte folgende Ergebnisse:")));
        QVERIFY(!w.DBSettingsOK);
        QVERIFY(w.isVisible());
        // The entered path stays in place so the user can correct it. Nothing is written to the
        // store.
        QCOMPARE(child<QLineEdit>(&w, "edDBFile")->text(), missing);
        QVERIFY(!QFile::exists(userFile()));
    }
};

// QTEST_MAIN creates a QApplication, which the real widgets need.
QTEST_MAIN(TestSetDBParams)
#include "tst_setdbparams.moc"
