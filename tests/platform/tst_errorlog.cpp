/*
 * Tests the error log: the layout of one entry, appending entries to the log file in the data
 * directory, the separate diagnostic format, and how the application's exception handler turns a
 * caught exception into a log entry plus an error dialog. init gives each test a fresh
 * TestEnvironment and a fixed clock, so every expected entry can be written out literally with
 * that timestamp in day.month.year hour:minute:second form. The mask name comes from a provider
 * function that is cleared before and after each test; tests that expect a mask line install
 * activeMaskForTests. The environment scripts the dialogs, so their messages and icons can be
 * checked without a user.
 */
#include "platform/Clock.h"
#include "platform/Dataset.h"
#include "platform/DbError.h"
#include "platform/ErrorLog.h"
#include "platform/uiApplication.h"
#include "support/TestDatabase.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableView>
#include <QTimer>
#include <QtTest>
#include <memory>
#include <optional>
#include <stdexcept>

namespace {

// The separator that closes every entry is 48 hash characters; building it once keeps the expected
// strings readable.
const QString hashes = QString(48, QLatin1Char('#'));

// If the file cannot be opened this returns a marker text rather than an empty string, so a
// missing log shows up as a readable comparison mismatch.
QString readAll(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return QStringLiteral("<missing>");
    return QString::fromUtf8(f.readAll());
}

// Mask provider for the tests that expect the "Mask: TfrmLend" line; it is a plain function
// because setActiveMaskProvider is handed its address.
QString activeMaskForTests()
{
    return QStringLiteral("TfrmLend");
}

// Thrown by the "anything else" row. It derives from nothing, so the handler has no what() to read
// and falls back to the generic message, while the logged class name is the demangled type name
// including the anonymous namespace.
struct NotAStdException
{
};

} // namespace

class TestErrorLog : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void entryHasTheLogFormat();
    void objectLineNamesKnownKinds_data();
    void objectLineNamesKnownKinds();
    void appendCreatesThenAppends();
    void diagnosticEntry();
    void handleExceptionLogsAndShows_data();
    void handleExceptionLogsAndShows();
    void abortOperationIsSilent();
    void notifyCatchesAndTheProgramGoesOn();

private:
    // Optional, so that init can build a new environment for every test and cleanup can destroy
    // it, leaving no log file or dialog record for the next test.
    std::optional<TestEnvironment> m_env;
};

void TestErrorLog::init()
{
    m_env.emplace();
    // Fixes the time that every entry is stamped with; all expected strings rely on it.
    Clock::setFixed(QDateTime(QDate(2024, 3, 5), QTime(8, 9, 10)));
    // Starts with no mask provider, so a provider left set by an earlier test cannot leak into
    // this one.
    ErrorLog::setActiveMaskProvider(nullptr);
}

void TestErrorLog::cleanup()
{
    // Clears the provider again, so a test that installed one leaves none behind when its
    // environment goes away.
    ErrorLog::setActiveMaskProvider(nullptr);
    m_env.reset();
}

void TestErrorLog::entryHasTheLogFormat()
{
    // The button is never shown; formatEntry needs only its class and object name.
    QPushButton button;
    button.setObjectName(QStringLiteral("btnOut"));
    // Entry layout: the timestamp, " :--> " and the message on the first line, then the exception
    // class, the mask and the sender as class:objectName, each on its own line, closed by the hash
    // separator and a newline.
    QCOMPARE(ErrorLog::formatEntry(QStringLiteral("Fehler beim Buchen"), QStringLiteral("DbError"),
                                   QStringLiteral("TfrmLend"), &button),
             QStringLiteral("05.03.2024 08:09:10 :--> Fehler beim Buchen\n"
                            "Exception Classname: DbError\n"
                            "Mask: TfrmLend\n"
                            "Object:QPushButton:btnOut\n") +
                 hashes + QLatin1Char('\n'));
    // The log file is Error.log, directly in the environment's data directory.
    QCOMPARE(ErrorLog::path(), m_env->dataDir() + QStringLiteral("/Error.log"));
}

void TestErrorLog::objectLineNamesKnownKinds_data()
{
    // kind names the sender type to build (empty means no sender); line is the expected fourth
    // line of the entry.
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("line");
    QTest::newRow("button") << "QPushButton"
                            << "Object:QPushButton:ctl";
    QTest::newRow("check box") << "QCheckBox"
                               << "Object:QCheckBox:ctl";
    QTest::newRow("edit") << "QLineEdit"
                          << "Object:QLineEdit:ctl";
    QTest::newRow("memo") << "QPlainTextEdit"
                          << "Object:QPlainTextEdit:ctl";
    QTest::newRow("grid") << "QTableView"
                          << "Object:QTableView:ctl";
    QTest::newRow("combo box") << "QComboBox"
                               << "Object:QComboBox:ctl";
    QTest::newRow("date edit") << "QDateEdit"
                               << "Object:QDateEdit:ctl";
    QTest::newRow("query") << "Dataset"
                           << "Object:Dataset:ctl";
    // Types outside the recognised set still report their class name, but their object name
    // becomes Unknown even though it was set to ctl.
    QTest::newRow("label") << "QLabel"
                           << "Object:QLabel:Unknown";
    QTest::newRow("timer") << "QTimer"
                           << "Object:QTimer:Unknown";
    // With no sender at all, the line carries neither a class nor a name.
    QTest::newRow("no sender") << ""
                               << "Object:Unknown";
}

void TestErrorLog::objectLineNamesKnownKinds()
{
    QFETCH(QString, kind);
    QFETCH(QString, line);
    // Stays null for the empty kind, which then passes nullptr to formatEntry.
    std::unique_ptr<QObject> sender;
    if (kind == QLatin1String("QPushButton"))
        sender = std::make_unique<QPushButton>();
    else if (kind == QLatin1String("QCheckBox"))
        sender = std::make_unique<QCheckBox>();
    else if (kind == QLatin1String("QLineEdit"))
        sender = std::make_unique<QLineEdit>();
    else if (kind == QLatin1String("QPlainTextEdit"))
        sender = std::make_unique<QPlainTextEdit>();
    else if (kind == QLatin1String("QTableView"))
        sender = std::make_unique<QTableView>();
    else if (kind == QLatin1String("QComboBox"))
        sender = std::make_unique<QComboBox>();
    else if (kind == QLatin1String("QDateEdit"))
        sender = std::make_unique<QDateEdit>();
    else if (kind == QLatin1String("Dataset"))
        sender = std::make_unique<Dataset>(nullptr);
    else if (kind == QLatin1String("QLabel"))
        sender = std::make_unique<QLabel>();
    else if (kind == QLatin1String("QTimer"))
        sender = std::make_unique<QTimer>();
    // Every constructed sender gets the same object name, so the expected lines differ only in the
    // class name or in Unknown.
    if (sender) sender->setObjectName(QStringLiteral("ctl"));
    const QStringList lines =
        ErrorLog::formatEntry(QStringLiteral("x"), QStringLiteral("y"), QStringLiteral("z"), sender.get())
            .split(QLatin1Char('\n'));
    // Splitting on newlines puts the Object line at index 3 (message, class, mask, object). value
    // returns an empty string when there are fewer lines, so a short entry fails the comparison
    // instead of crashing.
    QCOMPARE(lines.value(3), line);
}

void TestErrorLog::appendCreatesThenAppends()
{
    const QString path = ErrorLog::path();
    // Each test has its own data directory, so the log does not exist yet and append must create
    // it.
    QVERIFY(!QFile::exists(path));
    ErrorLog::append(QStringLiteral("erster"), QStringLiteral("A"), QStringLiteral("TfrmMain"), nullptr);
    const QString first = ErrorLog::formatEntry(QStringLiteral("erster"), QStringLiteral("A"),
                                                QStringLiteral("TfrmMain"), nullptr);
    // The new file holds exactly one formatted entry, with nothing before it.
    QCOMPARE(readAll(path), first);

    // An older log is kept; the new entry goes to its end.
    QFile f(path);
    // Writes an older log by hand, to show that append neither truncates nor rewrites existing
    // content.
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write("alter Eintrag\n");
    f.close();
    // A new clock value shows that each append stamps the current time, not a time fixed when the
    // log was created.
    Clock::setFixed(QDateTime(QDate(2024, 12, 31), QTime(23, 59, 58)));
    // The umlaut checks that the message is written as UTF-8, the encoding readAll decodes with.
    ErrorLog::append(QStringLiteral("zweiter ü"), QStringLiteral("B"), QStringLiteral("TfrmMedia"), nullptr);
    // An empty mask still writes the "Mask: " line, which then ends in a space.
    ErrorLog::append(QStringLiteral("dritter"), QStringLiteral("C"), QString(), nullptr);
    QCOMPARE(readAll(path), QStringLiteral("alter Eintrag\n"
                                           "31.12.2024 23:59:58 :--> zweiter ü\n"
                                           "Exception Classname: B\n"
                                           "Mask: TfrmMedia\n"
                                           "Object:Unknown\n") +
                                hashes +
                                QStringLiteral("\n"
                                               "31.12.2024 23:59:58 :--> dritter\n"
                                               "Exception Classname: C\n"
                                               "Mask: \n"
                                               "Object:Unknown\n") +
                                hashes + QLatin1Char('\n'));
}

void TestErrorLog::diagnosticEntry()
{
    // appendDiagnostic takes its file path from the caller, whereas append always writes to
    // ErrorLog::path().
    const QString file = m_env->dataDir() + QStringLiteral("/diag/Error.log");
    // The folder is created here, so the test does not rely on appendDiagnostic creating it.
    QDir().mkpath(m_env->dataDir() + QStringLiteral("/diag"));
    // Each call writes the timestamp alone on the first line, then every given line, then the hash
    // separator followed by an empty line.
    ErrorLog::appendDiagnostic(file, {QStringLiteral("Save to HKEY_CURRENT_USER"),
                                      QStringLiteral("ProfileName:Schule"),
                                      QStringLiteral("useLocalMachine=false")});
    ErrorLog::appendDiagnostic(file, {QStringLiteral("AdminSaveDbSettings fehlt")});
    QCOMPARE(readAll(file), QStringLiteral("05.03.2024 08:09:10\n"
                                           "Save to HKEY_CURRENT_USER\n"
                                           "ProfileName:Schule\n"
                                           "useLocalMachine=false\n") +
                                hashes +
                                QStringLiteral("\n\n"
                                               "05.03.2024 08:09:10\n"
                                               "AdminSaveDbSettings fehlt\n") +
                                hashes + QStringLiteral("\n\n"));
}

void TestErrorLog::handleExceptionLogsAndShows_data()
{
    // which selects the exception to throw; message and className are the expected log text, and
    // shown is the expected dialog text.
    QTest::addColumn<int>("which");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("className");
    QTest::addColumn<QString>("shown");
    // Built only to take its message and its German translation, so the row does not have to
    // repeat either text.
    const DbError lock(QStringLiteral("lock conflict on no wait transaction"), DbError::LockConflict);
    // For a lock conflict the log keeps the engine message, but the dialog shows the German text.
    QTest::newRow("database error, shown in German")
        << 0 << lock.message() << "DbError" << lock.germanMessage();
    // A database error of another kind is shown with its message unchanged.
    QTest::newRow("database error") << 1 << "violation of FOREIGN KEY constraint"
                                    << "DbError"
                                    << "violation of FOREIGN KEY constraint";
    // For a standard exception both the log and the dialog use what(), and the class name is the
    // demangled std type.
    QTest::newRow("std exception") << 2 << "Ungültiges Datum"
                                   << "std::out_of_range"
                                   << "Ungültiges Datum";
    // An exception of an unknown type logs and shows the fixed text "Unbekannter Fehler".
    QTest::newRow("anything else") << 3 << "Unbekannter Fehler"
                                   << "(anonymous namespace)::NotAStdException"
                                   << "Unbekannter Fehler";
}

void TestErrorLog::handleExceptionLogsAndShows()
{
    QFETCH(int, which);
    QFETCH(QString, message);
    QFETCH(QString, className);
    QFETCH(QString, shown);
    std::exception_ptr error;
    switch (which) {
    case 0:
        // Built with the same text and kind as the DbError in the data row, so its message and
        // German message match the expected columns.
        error = std::make_exception_ptr(
            DbError(QStringLiteral("lock conflict on no wait transaction"), DbError::LockConflict));
        break;
    case 1:
        error = std::make_exception_ptr(DbError(message, DbError::ForeignKey));
        break;
    case 2:
        // toStdString yields UTF-8, so the umlaut has to survive back into the log and the dialog.
        error = std::make_exception_ptr(std::out_of_range(message.toStdString()));
        break;
    default:
        error = std::make_exception_ptr(NotAStdException{});
    }
    // The mask reaches the log through this provider, not through an argument to handleException.
    ErrorLog::setActiveMaskProvider(&activeMaskForTests);
    QLineEdit field;
    field.setObjectName(QStringLiteral("edBarcode"));

    // handleException receives the exception as an exception_ptr together with the object it came
    // from, and must both append to the log and show a dialog.
    TamloApplication::handleException(error, &field);

    QCOMPARE(readAll(ErrorLog::path()), QStringLiteral("05.03.2024 08:09:10 :--> ") + message +
                                            QStringLiteral("\nException Classname: ") + className +
                                            QStringLiteral("\nMask: TfrmLend\nObject:QLineEdit:edBarcode\n") +
                                            hashes + QLatin1Char('\n'));
    ScriptedDialogs& d = m_env->dialogs();
    // Exactly one dialog opens, showing the expected text with the error icon.
    QCOMPARE(d.messages(), QStringList{shown});
    QCOMPARE(d.log().first().icon, Dialogs::Icon::Error);
}

void TestErrorLog::abortOperationIsSilent()
{
    QPushButton button;
    // AbortOperation is swallowed: no log file is created and no dialog is opened.
    TamloApplication::handleException(std::make_exception_ptr(AbortOperation{}), &button);
    QVERIFY(!QFile::exists(ErrorLog::path()));
    QVERIFY(m_env->dialogs().log().isEmpty());
}

void TestErrorLog::notifyCatchesAndTheProgramGoesOn()
{
    // The exception is caught by the application object, so the test only holds when main created
    // a TamloApplication.
    QVERIFY(qobject_cast<TamloApplication*>(QCoreApplication::instance()));
    ErrorLog::setActiveMaskProvider(&activeMaskForTests);
    QWidget window;
    // The window owns the button, so the button is freed with it.
    auto* button = new QPushButton(QStringLiteral("Ausleihen"), &window);
    button->setObjectName(QStringLiteral("btnOut"));
    int clicks = 0;
    // The slot throws from inside the clicked signal; the application has to catch the exception
    // during event delivery, or it would leave the event loop and end the test run.
    connect(button, &QPushButton::clicked, this, [&clicks] {
        ++clicks;
        throw std::runtime_error("Medium ist bereits verliehen");
    });
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));

    // A second click shows that the first exception did not stop later events: the slot runs again
    // and a second entry follows.
    QTest::mouseClick(button, Qt::LeftButton);
    QTest::mouseClick(button, Qt::LeftButton);

    QCOMPARE(clicks, 2);
    const QString entry = QStringLiteral("05.03.2024 08:09:10 :--> Medium ist bereits verliehen\n"
                                         "Exception Classname: std::runtime_error\n"
                                         "Mask: TfrmLend\n"
                                         "Object:QPushButton:btnOut\n") +
                          hashes + QLatin1Char('\n');
    // The clock is fixed, so both entries are identical and the log holds exactly the two of them
    // in a row.
    QCOMPARE(readAll(ErrorLog::path()), entry + entry);
    QCOMPARE(m_env->dialogs().messages(), (QStringList{QStringLiteral("Medium ist bereits verliehen"),
                                                       QStringLiteral("Medium ist bereits verliehen")}));
}

int main(int argc, char** argv)
{
    // handleException and the catching tested in notifyCatchesAndTheProgramGoesOn need this
    // application type, which is why main is written by hand instead of using a QTest main macro
    // that creates a QApplication.
    TamloApplication app(argc, argv);
    TestErrorLog test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_errorlog.moc"
