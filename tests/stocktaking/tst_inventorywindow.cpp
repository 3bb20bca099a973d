// The stocktaking window driven offscreen as a scanner drives it (the code
// typed into the field, then Enter or Tab), with the lending window's real
// direct return behind a lent medium, and the app's scans coming in through
// appScan. With TAMLO_TEST_SHOTS=<folder> the window is saved as PNG.
#include "circulation/frmLend.h"
#include "data/dmTamlo.h"
#include "inventorylibrary.h"
#include "platform/Dataset.h"
#include "platform/Sound.h"
#include "stocktaking/appserver.h"
#include "stocktaking/frmInventory.h"
#include "support/TestDataModule.h"
#include "support/WidgetLookup.h"

#include "support/AppPhone.h"
#include <QAction>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QStandardPaths>
#include <QTableView>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

// Drives the stocktaking window offscreen as a scanner would, each test building its own Fixture
// so that a fresh TestDataModule with the seeded library, a lending window and the stocktaking
// window all start from the same state. Scans go through scan(), which types into edBarcode and
// ends with a key, and results are read back from label texts, from the window's inventory dataset
// and by SQL on the books table. The fixture replaces the window's returnBook and selectMedium
// hooks, so returns run through the lending window's returnDirect and each selection offered is
// recorded and answered from choice. Qt::Key is registered as a metatype here so that QFETCH can
// carry it as a data column.
Q_DECLARE_METATYPE(Qt::Key)

using namespace Inventory;
using namespace InventoryLibrary;

namespace {

struct Fixture
{
    // Declared first, so it is built before and destroyed after the two windows, which both take
    // *m.dm; members are destroyed in reverse order, so w goes before lend.
    TestDataModule m{seedLibrary};
    std::unique_ptr<TfrmLend> lend;
    std::unique_ptr<TfrmInventory> w;
    // Each list of medium IDs handed to selectMedium, in call order; tests compare it with the
    // candidates they expect, or check it stays empty.
    QList<QList<int>> offered;
    // What selectMedium answers: the tests set it to a medium ID to pick that medium, or leave it
    // at 0, after which the scan adds nothing to the list.
    int choice = 0;

    Fixture()
    {
        // Built before w so that the returnBook hook, which reads lend only when it is called,
        // always finds a lending window.
        lend = std::make_unique<TfrmLend>(*m.dm);
        w = std::make_unique<TfrmInventory>(*m.dm);
        // As the program wires it: the lending window's direct return, shown
        // for a scan at the desk, silent for the app's (the phone waits).
        w->returnBook = [this](int id) { return lend->returnDirect(id, !w->scanFromApp()); };
        // Records the offered IDs and answers at once, so no selection dialog ever opens during a
        // test.
        w->selectMedium = [this](const QList<int>& ids) {
            offered << ids;
            return choice;
        };
        // Shown so that focus, visibility checks and the window's own refresh while it is open
        // behave as on the desk.
        w->show();
        // Cleared after construction so that sounds and dialogs raised while the window opens do
        // not count towards any test's expectations.
        Sound::clearRecorded();
        m.dialogs().clear();
    }
    // Looks up a child of the stocktaking window by object name; field() and label() go through
    // it.
    template <class T> T* get(const char* name) const { return child<T>(w.get(), QLatin1String(name)); }
    QLineEdit* field() const { return get<QLineEdit>("edBarcode"); }
    QString label(const char* name) const { return get<QLabel>(name)->text(); }
    // Always in the order total, found, lent, rest. In every expected value in these tests rest
    // equals total minus found minus lent, e.g. 11 − 1 − 2 = 8 after one medium from the shelf is
    // scanned.
    QStringList counts() const
    {
        return {label("lblTotal"), label("lblFound"), label("lblLent"), label("lblRest")};
    }
    // Types the code and then sends the end key, as a scanner sends its suffix; Return is used
    // unless a test passes another key.
    void scan(const QString& code, Qt::Key end = Qt::Key_Return)
    {
        QTest::keyClicks(field(), code);
        QTest::keyClick(field(), end);
    }
    Dataset* list() const { return w->inventoryList(); }
    // Inventory numbers of all rows of the window's list, in the list's current order, so tests
    // can compare the whole list at once.
    QStringList listed() const
    {
        QStringList codes;
        const int col = list()->fieldIndex(QStringLiteral("INVENTORYNO"));
        for (int row = 0; row < list()->recordCount(); ++row)
            codes << list()->valueAt(row, col).toString();
        return codes;
    }
    // The column name is pasted into the SQL text while the ID is bound; callers pass only literal
    // column names.
    QVariant column(int id, const char* col)
    {
        return m.scalar(QStringLiteral("select %1 from books where ID = :ID").arg(QLatin1String(col)),
                        {{"ID", id}});
    }
};

// Does nothing unless TAMLO_TEST_SHOTS is set; the folder is created if missing and the PNG is
// named after the given name.
void keepShot(QWidget* w, const QString& name)
{
    const QString shots = qEnvironmentVariable("TAMLO_TEST_SHOTS");
    if (shots.isEmpty()) return;
    QDir().mkpath(shots);
    w->grab().save(QDir(shots).filePath(name + QStringLiteral(".png")));
}

} // namespace

class TestInventoryWindow : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Runs before every test and silences the tamlo logging categories so the test output holds
    // only test results.
    void init() { QLoggingCategory::setFilterRules(QStringLiteral("tamlo.*=false")); }

    void controlsAndCaptions();
    void scanEndsTheField_data();
    void scanEndsTheField();
    void lentMediumIsReturnedThroughTheLendingWindow();
    void unknownNumber();
    void severalMediaOpenTheSelection();
    void popupRemovesEveryMediumWithTheBarcode();
    void newStocktaking_data();
    void newStocktaking();
    void continueReadsWhatOthersChanged();
    void othersScansShowWithoutAClick();
    void appScans();
    void appButton();
    void exportFile_data();
    void exportFile();
    void closingDuringExportStopsIt();
    void screenshot();
};

void TestInventoryWindow::controlsAndCaptions()
{
    Fixture f;
    QCOMPARE(f.w->windowTitle(), "Inventur erfassen");
    const QList<QPair<const char*, QString>> buttons{{"btnContinue", "begonnene Inventur fortsetzen"},
                                                     {"btnNew", "neue Inventur beginnen"},
                                                     {"btnExport", "Export "},
                                                     {"btnApp", "APP verbinden"},
                                                     {"btnClose", "Beenden"}};
    for (const auto& [name, text] : buttons)
        QCOMPARE(f.get<QPushButton>(name)->text(), text);
    QCOMPARE(f.get<QCheckBox>("cbAllMessages")->text(), "alle Meldungen anzeigen");
    QVERIFY(f.w->cbAllMessages == f.get<QCheckBox>("cbAllMessages"));
    QVERIFY(f.w->Memo1 == f.get<QPlainTextEdit>("Memo1"));
    QVERIFY(f.w->imgQR == f.get<QLabel>("imgQR"));
    QCOMPARE(f.get<QAction>("mnDelete")->text(), "Eintrag löschen");
    QStringList texts;
    for (QLabel* l : f.w->findChildren<QLabel*>())
        texts << l->text();
    for (const char* caption :
         {"Barcode", "Titel", "Rückgabe in Inventur", "Medien gesamt:", "Medien erfasst:",
          "Medien verliehen:", "noch zu erfassen:", "Export Gesamt", "Export Teilbereich"})
        QVERIFY2(texts.contains(QString::fromUtf8(caption)), caption);
    auto* grid = f.get<QTableView>("dbgInventory");
    QStringList headers;
    for (int c = 0; c < grid->model()->columnCount(); ++c)
        headers << grid->model()->headerData(c, Qt::Horizontal).toString();
    QCOMPARE(headers, (QStringList{"Inventarnr.", "Barcode", "InvRück", "Inventuraufnahme", "Titel",
                                   "Ausleihe", "Rückgabe", "Autor", "Leser", "Ort", "Straße"}));
    QCOMPARE(f.list()->objectName(), "qryInventory");
    // Opening continues the stocktaking: the list and the counts are read.
    QVERIFY(f.list()->isActive());
    // Counts before any scan: 11 media, none found, 2 lent, so 9 still to record.
    QCOMPARE(f.counts(), (QStringList{"11", "0", "2", "9"}));
    // Opening the window registers it as the data module's active mask.
    QCOMPARE(f.m.dm->fActiveMask, "frmInventory");
}

void TestInventoryWindow::scanEndsTheField_data()
{
    QTest::addColumn<Qt::Key>("end");
    QTest::newRow("Enter") << Qt::Key_Return;
    QTest::newRow("keypad Enter") << Qt::Key_Enter;
    QTest::newRow("Tab") << Qt::Key_Tab;
}

void TestInventoryWindow::scanEndsTheField()
{
    // The same scan must complete whether the scanner ends with Return, keypad Enter or Tab.
    QFETCH(Qt::Key, end);
    Fixture f;
    f.field()->setFocus();
    f.scan("2000001000017", end);
    // A medium found on the shelf keeps INVRETURN at 0 and gets an INVENTORYDATE; a lent medium
    // returned during stocktaking gets INVRETURN 1 instead (see the next test).
    QCOMPARE(f.column(1, "INVRETURN").toInt(), 0);
    QVERIFY(!f.column(1, "INVENTORYDATE").isNull());
    QCOMPARE(f.label("lblTitle"), "Die kleine Hexe\nOtfried Preußler");
    QCOMPARE(f.label("lblInvReturn"), "0");
    QCOMPARE(f.label("lblStatus"), "aufgenommen");
    QCOMPARE(f.counts(), (QStringList{"11", "1", "2", "8"}));
    // The medium was scanned by barcode but the list shows its inventory number; the second scan
    // below uses the inventory number itself, so both kinds of code are accepted.
    QCOMPARE(f.listed(), QStringList{"00001"});
    // Ready for the next scan.
    QVERIFY(f.field()->text().isEmpty());
    QCOMPARE(f.w->focusWidget(), f.field());
    f.scan("00002", end);
    QCOMPARE(f.listed(), (QStringList{"00001", "00002"}));
    // A plain successful scan raises no message and plays no sound.
    QVERIFY(f.m.messages().isEmpty());
    QVERIFY(Sound::recorded().isEmpty());
}

void TestInventoryWindow::lentMediumIsReturnedThroughTheLendingWindow()
{
    Fixture f;
    f.scan("2000001000031");
    // The first message names the lent title and its reader, and the first recorded tone is
    // checked against the fixed value the window plays for it.
    QCOMPARE(f.m.messages().value(0), lentMessage("Die unendliche Geschichte", kCan));
    QCOMPARE(Sound::recorded().value(0), (Sound::Tone{400, 150}));
    // The return was booked: the loan closed, the medium on the shelf and found.
    QVERIFY(f.column(3, "READERID").isNull());
    QCOMPARE(f.m.scalar("select STATUS from protocol where ID = 1").toInt(), 2);
    QCOMPARE(f.column(3, "INVRETURN").toInt(), 1);
    // The return ran through the lending window without showing it.
    QVERIFY(!f.lend->isVisible());
    QCOMPARE(f.label("lblStatus"), "aufgenommen");
    // Lent falls from 2 to 1 and found rises from 0 to 1, so rest stays 9.
    QCOMPARE(f.counts(), (QStringList{"11", "1", "1", "9"}));
    QCOMPARE(f.listed(), QStringList{"00003"});
    QVERIFY(f.m.dialogs().unexpected().isEmpty());
}

void TestInventoryWindow::unknownNumber()
{
    Fixture f;
    // A known medium is scanned first so a title is on show; the dialog log is then cleared so
    // only the unknown number's messages remain.
    f.scan("00001");
    f.m.dialogs().clear();
    f.scan("123'456");
    QCOMPARE(f.m.messages(), QStringList{kNotFound});
    // Sounds are not cleared after the first scan, which plays none (see scanEndsTheField), so all
    // three come from the unknown number.
    QCOMPARE(Sound::recorded().size(), 3);
    QVERIFY(f.label("lblTitle").isEmpty()); // the last medium is not shown as if it were this one
    QVERIFY(f.label("lblStatus").isEmpty());
    // The counts stay as the first scan left them.
    QCOMPARE(f.counts(), (QStringList{"11", "1", "2", "8"}));
    QVERIFY(f.field()->text().isEmpty());
}

void TestInventoryWindow::severalMediaOpenTheSelection()
{
    Fixture f;
    // Medium 6 is picked from the two that share this barcode, and its inventory number is what
    // the list then shows.
    f.choice = 6;
    f.scan("2000001000055");
    QCOMPARE(f.offered, (QList<QList<int>>{{5, 6}}));
    QCOMPARE(f.label("lblTitle"), "Der Räuber Hotzenplotz\nOtfried Preußler");
    QCOMPARE(f.listed(), QStringList{"2000001000055"});
    // With choice 0 the selection is offered a second time, but nothing is recorded: the list and
    // the counts stay as they were.
    f.choice = 0;
    f.scan("2000001000079");
    QCOMPARE(f.offered.size(), 2);
    QCOMPARE(f.listed(), QStringList{"2000001000055"});
    QCOMPARE(f.counts(), (QStringList{"11", "1", "2", "8"}));
}

void TestInventoryWindow::popupRemovesEveryMediumWithTheBarcode()
{
    Fixture f;
    // Both media sharing the barcode are recorded by scanning it twice and picking a different ID
    // each time.
    for (int id : {7, 8}) {
        f.choice = id;
        f.scan("2000001000079");
    }
    f.scan("00001");
    QCOMPARE(f.listed(), (QStringList{"00001", "00007", "00008"}));
    // Selects the second row, 00007, one of the two media sharing the barcode.
    QVERIFY(f.list()->moveTo(1));
    // The answer is queued before the action is triggered, so the confirmation finds it waiting.
    f.m.dialogs().queueAnswer(Dialogs::Button::Yes);
    f.get<QAction>("mnDelete")->trigger();
    QCOMPARE(f.m.messages().last(), "Soll der Barcode 2000001000079 Titel Das kleine Gespenst\n\rwirklich "
                                    "aus der Inventur entfernt werden?");
    // Both 00007 and 00008 go, though only one row was selected, and found drops back to 1.
    QCOMPARE(f.listed(), QStringList{"00001"});
    QCOMPARE(f.counts(), (QStringList{"11", "1", "2", "8"}));
}

void TestInventoryWindow::newStocktaking_data()
{
    QTest::addColumn<bool>("yes");
    QTest::newRow("Ja") << true;
    QTest::newRow("Nein") << false;
}

void TestInventoryWindow::newStocktaking()
{
    QFETCH(bool, yes);
    Fixture f;
    f.scan("00001");
    f.scan("00002");
    f.m.dialogs().clear();
    // The queued answer decides whether the recorded scans are wiped.
    f.m.dialogs().queueAnswer(yes ? Dialogs::Button::Yes : Dialogs::Button::No);
    QTest::mouseClick(f.get<QPushButton>("btnNew"), Qt::LeftButton);
    QCOMPARE(f.m.messages(), QStringList{kNewQuestion});
    // Yes empties the list and resets found to 0; No keeps both scans, giving 11, 2, 2, 7.
    QCOMPARE(f.listed(), (yes ? QStringList{} : QStringList{"00001", "00002"}));
    QCOMPARE(f.counts(), (yes ? QStringList{"11", "0", "2", "9"} : QStringList{"11", "2", "2", "7"}));
}

void TestInventoryWindow::continueReadsWhatOthersChanged()
{
    Fixture f;
    // Another workstation records a medium and catalogues a new one.
    f.m.conn().execute("update books set INVENTORYDATE = current_date where ID = 4");
    f.m.conn().execute(
        "insert into books (ID, TITLE, BARCODE, INVENTORYNO) values (50, 'Neu', '2000001000505', "
        "'00050')");
    // The window does not see the change yet; it is read only when Continue is clicked.
    QCOMPARE(f.counts(), (QStringList{"11", "0", "2", "9"}));
    QTest::mouseClick(f.get<QPushButton>("btnContinue"), Qt::LeftButton);
    // The inserted medium raises the total to 12, and medium 4 counts as found.
    QCOMPARE(f.counts(), (QStringList{"12", "1", "2", "9"}));
    QCOMPARE(f.listed(), QStringList{"00004"});
}

void TestInventoryWindow::othersScansShowWithoutAClick()
{
    Fixture f;
    QCOMPARE(f.counts(), (QStringList{"11", "0", "2", "9"}));
    // another workstation scans a medium on the shelf and a lent one
    Connection other;
    other.open(f.m.db.params());
    other.execute("update books set INVENTORYDATE = current_timestamp where ID in (1, 9)");
    // The lent medium counts as found, so found rises to 2 and lent falls to 1; the retries for up
    // to 5000 ms give the window time to refresh by itself.
    QTRY_COMPARE_WITH_TIMEOUT(f.counts(), (QStringList{"11", "2", "1", "8"}), 5000);
    QTRY_COMPARE_WITH_TIMEOUT(f.listed().size(), 2, 5000);
    // nothing is read again while the window is closed
    f.w->hide();
    other.execute("update books set INVENTORYDATE = current_timestamp where ID = 2");
    // Waiting 2500 ms with the window hidden must not change the counts, since a hidden window
    // reads nothing again.
    QTest::qWait(2500);
    QCOMPARE(f.counts(), (QStringList{"11", "2", "1", "8"}));
}

void TestInventoryWindow::appScans()
{
    Fixture f;
    f.scan("00001");
    // The app's scan is answered synchronously with an InventoryAppScan, so the phone's reply
    // needs no event loop round trip.
    const InventoryAppScan first = f.w->appScan("2000001000031");
    QCOMPARE(first.count, 1);
    QCOMPARE(first.title, "Die unendliche Geschichte");
    // The counts before the scan; the window shows the ones after it.
    QCOMPARE((QList<int>{first.total, first.found, first.lent, first.rest}), (QList<int>{11, 1, 2, 8}));
    // After the scan the window shows found 2 and lent 1, while the reply above carries the counts
    // from before it.
    QCOMPARE(f.counts(), (QStringList{"11", "2", "1", "8"}));
    QCOMPARE(f.label("lblStatus"), "aufgenommen");
    QVERIFY(f.column(3, "READERID").isNull());
    // No box: neither of the stocktaking window nor of the return (the phone waits).
    QCOMPARE(f.m.messages(), QStringList());
    f.m.dialogs().clear();
    // The list follows a moment later.
    QTRY_COMPARE(f.listed(), (QStringList{"00001", "00003"}));

    // For an unknown code count is 0 and title empty, but the counts are still filled in: found is
    // 2.
    const InventoryAppScan unknown = f.w->appScan("4006381333931");
    QCOMPARE(unknown.count, 0);
    QVERIFY(unknown.title.isEmpty());
    QCOMPARE(unknown.found, 2);
    const InventoryAppScan noTitle = f.w->appScan("2000001000109");
    QCOMPARE(noTitle.count, 0);
    // For a barcode shared by two media the app gets count 2, no selection is offered, no message
    // appears and nothing is recorded, so the counts stay at 11, 2, 1, 8.
    const InventoryAppScan shared = f.w->appScan("2000001000079");
    QCOMPARE(shared.count, 2);
    QVERIFY(f.offered.isEmpty());
    QVERIFY(f.m.messages().isEmpty());
    QCOMPARE(f.counts(), (QStringList{"11", "2", "1", "8"}));
}

void TestInventoryWindow::appButton()
{
    Fixture f;
    // Listening without a port lets the system choose a free one; closing it right away leaves
    // that number for the window's server, stored in settings.invappport.
    QTcpServer probe; // a port nobody uses
    QVERIFY(probe.listen(QHostAddress::LocalHost));
    const quint16 port = probe.serverPort();
    probe.close();
    f.m.conn().execute("update settings set invappport = :P", {{"P", int(port)}});
    // media that share a barcode refuse the app: the shelf is tidied first
    QTest::mouseClick(f.get<QPushButton>("btnApp"), Qt::LeftButton);
    QVERIFY(!f.w->appConnection()->isListening());
    QCOMPARE(f.m.messages().size(), 1);
    QVERIFY(f.m.messages().first().startsWith("Es gibt mindestens einen doppelt vergebenen Barcode."));
    f.m.dialogs().clear();
    // Medium 8 gets its own barcode, so no barcode is shared any more.
    f.m.conn().execute("update books set barcode = '2000001000086' where id = 8");
    // A fixed address source makes the shown address and the QR code independent of the machine's
    // network interfaces.
    f.w->appConnection()->setAddressSource(
        [] { return QList<QHostAddress>{QHostAddress("192.168.178.20")}; });
    QVERIFY(!f.w->appConnection()->isListening());
    QTest::mouseClick(f.get<QPushButton>("btnApp"), Qt::LeftButton);
    QVERIFY(f.w->appConnection()->isListening());
    QVERIFY(f.label("lblAppAddress").contains(QStringLiteral("192.168.178.20")));
    QVERIFY(f.get<QPlainTextEdit>("Memo1")->toPlainText().contains(QStringLiteral("WLAN-STARTED!")));

    // the QR code the window shows is the address the app needs
    const QString zbarimg = QStandardPaths::findExecutable("zbarimg");
    // The QR check runs only where zbarimg is installed; --raw prints just the decoded text and -q
    // keeps the tool quiet.
    if (!zbarimg.isEmpty()) {
        QTemporaryDir dir;
        const QString file = dir.filePath("qr.png");
        QVERIFY(f.get<QLabel>("imgQR")->pixmap().save(file));
        QProcess zbar;
        zbar.start(zbarimg, {"--raw", "-q", file});
        QVERIFY(zbar.waitForFinished(20000));
        QCOMPARE(QString::fromUtf8(zbar.readAllStandardOutput()).trimmed(),
                 QStringLiteral("ConnectionURL=192.168.178.20 Port=%1").arg(port));
    }
    if (!qEnvironmentVariableIsEmpty("TAMLO_TEST_SHOTS"))
        f.w->grab().save(qEnvironmentVariable("TAMLO_TEST_SHOTS") + "/inventory-app.png");

    // a phone scans the medium lent to Can: answered with the counts before,
    // returned without a box, recorded, and the window shows it
    AppPhone phone;
    QVERIFY(phone.connectTo(port));
    QCOMPARE(phone.readLine(), QStringLiteral("Welcome Tamlo APP Client :)"));
    // The reply carries the counts from before the scan: nothing found yet, 2 lent, 9 to record.
    QCOMPARE(phone.request("book/2000001000031"),
             QStringLiteral("{\"type\":\"book\",\"count\":1,\"gesamt\":\"11\",\"erfasst\":\"0\","
                            "\"verliehen\":\"2\",\"rest\":\"9\",\"text\":\"Die unendliche Geschichte\"}"));
    QVERIFY(f.m.messages().isEmpty());
    // coalesce turns a null reader ID into 0, so a closed loan reads as 0.
    QCOMPARE(f.m.scalar("select coalesce(readerid, 0) from books where id = 3").toInt(), 0);
    QCOMPARE(f.m.scalar("select invreturn from books where id = 3").toInt(), 1);
    QCOMPARE(f.counts(), (QStringList{"11", "1", "1", "9"}));
    QVERIFY(f.label("lblTitle").startsWith(QStringLiteral("Die unendliche Geschichte")));
    // the next scan's answer carries the counts this one left
    QVERIFY(phone.request("book/2000001000017").contains(QStringLiteral("\"erfasst\":\"1\"")));

    // closing the window ends the server
    f.w->close();
    // Closing stops the server, so a late phone must fail to connect within 1000 ms.
    QVERIFY(!f.w->appConnection()->isListening());
    AppPhone late;
    QVERIFY(!late.connectTo(port, QStringLiteral("127.0.0.1"), 1000));
}

void TestInventoryWindow::exportFile_data()
{
    QTest::addColumn<QString>("chosen");
    QTest::addColumn<QString>("written");
    // The dialog returns a name without extension and the workbook gets .xlsx appended.
    QTest::newRow("proposed name, workbook") << "InvExp"
                                             << "InvExp.xlsx";
    QTest::newRow("text") << "Inventur.csv"
                          << "Inventur.csv";
    // An empty file name stands for a cancelled dialog, after which nothing is written.
    QTest::newRow("dialog cancelled") << ""
                                      << "";
}

void TestInventoryWindow::exportFile()
{
    QFETCH(QString, chosen);
    QFETCH(QString, written);
    Fixture f;
    f.scan("00001");
    const QString dir = f.m.env.tempDir();
    // An empty QString is queued for the cancel row so the save dialog reports no file.
    f.m.dialogs().queueFile(chosen.isEmpty() ? QString() : dir + "/" + chosen);
    QTest::mouseClick(f.get<QPushButton>("btnExport"), Qt::LeftButton);
    // The last dialog logged is the save dialog, whose title and filter list are checked.
    const auto& save = f.m.dialogs().log().last();
    QCOMPARE(save.kind, "save");
    QCOMPARE(save.text, "Inventurergebnis als CSV speichern");
    QCOMPARE(save.detail, "Excel-Arbeitsmappe (*.xlsx);;Textdatei (*.csv)");
    // Exactly the expected file, or none, must be in the temporary folder.
    QCOMPARE(QDir(dir).entryList(QDir::Files), (written.isEmpty() ? QStringList{} : QStringList{written}));
    if (written.isEmpty()) return;
    QFile file(dir + "/" + written);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray head = file.read(4);
    // An xlsx workbook is a ZIP archive and starts with PK; the CSV file must not.
    QCOMPARE(head.startsWith("PK"), written.endsWith(".xlsx"));
    QCOMPARE(f.get<QProgressBar>("pbTotal")->value(), 3);
    QVERIFY(f.get<QPushButton>("btnExport")->isEnabled());
    QVERIFY(f.m.messages().isEmpty());
}

void TestInventoryWindow::closingDuringExportStopsIt()
{
    Fixture f;
    const QString file = f.m.env.tempDir() + "/InvExp.xlsx";
    f.m.dialogs().queueFile(file);
    // "Beenden" while the export runs.
    QTimer::singleShot(0, f.w.get(),
                       [&] { QTest::mouseClick(f.get<QPushButton>("btnClose"), Qt::LeftButton); });
    QTest::mouseClick(f.get<QPushButton>("btnExport"), Qt::LeftButton);
    // The window closed and the interrupted export left no file behind.
    QVERIFY(!f.w->isVisible());
    QVERIFY(QDir(f.m.env.tempDir()).entryList(QDir::Files).isEmpty());
}

void TestInventoryWindow::screenshot()
{
    Fixture f;
    // A fixed size keeps the saved picture comparable between runs.
    f.w->resize(1100, 720);
    // A lent medium, a shelf medium and one of the two sharing a barcode (picking 7) give the
    // three rows checked at the end.
    f.scan("2000001000031");
    f.scan("00001");
    f.choice = 7;
    f.scan("2000001000079");
    // The server line is appended by hand so the picture shows the message log filled without
    // starting a server.
    f.w->Memo1->appendPlainText("[SERVER] - : WLAN-STARTED!");
    // A short wait lets pending updates paint before the window is grabbed.
    QTest::qWait(50);
    keepShot(f.w.get(), "inventory-window");
    QCOMPARE(f.listed().size(), 3);
}

QTEST_MAIN(TestInventoryWindow)
#include "tst_inventorywindow.moc"
