// The matching windows offscreen: a run from a chosen file up to the result
// page, a missing file, "beenden" in the middle of a run, and how they look.
#include "catalogue/fReadProgramme.h"
#include "platform/Shell.h"
#include "support/TestDataModule.h"
#include "support/WidgetLookup.h"
#include "tools/textfile.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QTimer>
#include <QtTest>

namespace {

// Folder for the offscreen screenshots. shoot() creates it on demand, and a failed save does not
// fail a test.
const QString kShots = QStringLiteral("/tmp/readprog_shots");

// Three books for the run. antolinRun expects lblTotal to read 3 from these rows, and exactly one
// of them to end up marked, with READERSAGE going from 9 to 4.
void seed(Connection& c)
{
    c.execute(
        "insert into BOOKS (TITLE, ISBN_SHORT, READERSAGE) values ('Die Schöne Straße', '3-12-34567', '9')");
    c.execute("insert into BOOKS (TITLE, ISBN) values ('Zweites', '3000000001')");
    c.execute("insert into BOOKS (TITLE) values ('Nicht drauf')");
}

void shoot(QWidget& w, const QString& name)
{
    QDir().mkpath(kShots);
    // QPixmap::save takes the PNG format from the ".png" suffix.
    w.grab().save(kShots + u'/' + name + QStringLiteral(".png"));
}

} // namespace

class TestReadProgrammeWindow : public QObject
{
    Q_OBJECT
    QTemporaryDir m_docs;

    // Writes the list into the temporary documents folder and returns the full path, which the
    // tests type into sFilenameEdit1.
    QString writeList(const QString& name, const QStringList& lines)
    {
        const QString path = QDir(m_docs.path()).filePath(name);
        TextFile::writeAnsiLines(path, lines);
        return path;
    }

private slots:
    // The variable points at the temporary folder before any window is built, so the opened
    // protocol lands there. antolinRun checks that path for Protokoll.txt.
    void initTestCase() { qputenv("TAMLO_DOCUMENTS_DIR", QFile::encodeName(m_docs.path())); }

    void antolinRun()
    {
        TestDataModule lib(seed);
        TfrmAntolin w(*lib.dm);
        QCOMPARE(w.windowTitle(), "Antolin-Abgleich");
        QCOMPARE(w.objectName(), "frmAntolin");
        w.show();
        // cbInternet starts checked with the file field disabled. Unchecking it is what makes a
        // local file usable.
        QVERIFY(child<QCheckBox>(&w, "cbInternet")->isChecked());
        QVERIFY(!child<QLineEdit>(&w, "sFilenameEdit1")->isEnabled());
        child<QCheckBox>(&w, "cbInternet")->click();
        QVERIFY(child<QLineEdit>(&w, "sFilenameEdit1")->isEnabled());
        QCOMPARE(child<QLabel>(&w, "lblStep")->text(), "Daten von ANTOLIN herunterladen");
        QVERIFY(child<QLabel>(&w, "lblStepDownload")->font().bold());
        shoot(w, "antolin_start");
        // A header line plus one data row. Its title matches the first seeded book, and its "ab
        // Klasse 4" is what the READERSAGE check further down expects as 4.
        const QString file =
            writeList("antolin.csv", {"\"Autor\";\"Titel\"",
                                      "\"A, B\";\"Die Schöne Straße\";\"V\";\"3-12-345678\";\"20.03.2015\";"
                                      "\"ab Klasse 4\";\"12\";\"\";\"\""});
        child<QLineEdit>(&w, "sFilenameEdit1")->setText(file);
        child<QCheckBox>(&w, "cbUseReadersAge")->setChecked(true);
        child<QPushButton>(&w, "btnContinue")->click();
        // Page 1 is the result page. lblBefore is 0 because no seeded book carries an ANTOLIN
        // mark, and lblAfter is 1 for the one matched row.
        QCOMPARE(child<QStackedWidget>(&w, "pcPages")->currentIndex(), 1);
        QCOMPARE(child<QLabel>(&w, "lblTotal")->text(), "3");
        QCOMPARE(child<QLabel>(&w, "lblBefore")->text(), "0");
        QCOMPARE(child<QLabel>(&w, "lblAfter")->text(), "1");
        QCOMPARE(w.AntolinJetzt, 1);
        QVERIFY(child<QLabel>(&w, "lblStepResult")->font().bold());
        QVERIFY(!child<QPushButton>(&w, "btnContinue")->isEnabled());
        QCOMPARE(lib.scalar("select READERSAGE from BOOKS where ANTOLIN = 1").toString(), "4");
        // Shell records the open request instead of launching a program, so the test can compare
        // it.
        QCOMPARE(Shell::recorded(), QStringList{"open " + QDir(m_docs.path()).filePath("Protokoll.txt")});
        QVERIFY(lib.messages().isEmpty());
        shoot(w, "antolin_result");
    }

    void missingFile()
    {
        TestDataModule lib(seed);
        TfrmLepion w(*lib.dm);
        QCOMPARE(w.windowTitle(), "Lepion-Abgleich");
        w.show();
        child<QCheckBox>(&w, "cbInternet")->click();
        const QString missing = QDir(m_docs.path()).filePath("fehlt.csv");
        child<QLineEdit>(&w, "sFilenameEdit1")->setText(missing);
        // With a missing file the window shows one message and stays on page 0. btnContinue stays
        // enabled and nothing is opened.
        child<QPushButton>(&w, "btnContinue")->click();
        QCOMPARE(lib.messages(), QStringList{"Die Datei " + missing + " wurde nicht gefunden."});
        QCOMPARE(child<QStackedWidget>(&w, "pcPages")->currentIndex(), 0);
        QVERIFY(child<QPushButton>(&w, "btnContinue")->isEnabled());
        QVERIFY(Shell::recorded().isEmpty());
        shoot(w, "lepion_start");
    }

    // "beenden" while the list is read: the window closes, the marks and the
    // list stay as they were, the protocol (empty lists) is still opened.
    void cancelDuringRun()
    {
        TestDataModule lib(seed);
        // A prior mark, so the test can show that cancelling leaves it alone.
        lib.conn().execute("update BOOKS set ANTOLIN = 1, ANTOLIN_ID = 3 where TITLE = 'Zweites'");
        QStringList lines{"\"Vorname\";\"Nachname\""};
        // Four hundred rows give the run many lines to read.
        for (int i = 0; i < 400; ++i)
            lines << QStringLiteral("\"M\";\"X\";\"T%1\";\"K\";\"%1\";\"T\";\"8\";\"1\";\"1\";\"2015-03-20\"")
                         .arg(i);
        const QString file = writeList("lepion.csv", lines);
        TfrmLepion w(*lib.dm);
        w.show();
        child<QCheckBox>(&w, "cbInternet")->click();
        child<QLineEdit>(&w, "sFilenameEdit1")->setText(file);
        // A zero-delay timer fires only when the event loop runs. Queued before the synchronous
        // click on btnContinue, it can only be delivered once that click is being handled, so the
        // cancel arrives during the run rather than before it.
        QTimer::singleShot(0, child<QPushButton>(&w, "btnCancel"), &QPushButton::click);
        child<QPushButton>(&w, "btnContinue")->click();
        QVERIFY(w.cancel);
        QVERIFY(!w.isVisible());
        // After the cancel, LEPION stays empty and only the book marked above keeps ANTOLIN = 1.
        // The protocol is still opened once.
        QCOMPARE(lib.scalar("select count(*) from LEPION").toInt(), 0);
        QCOMPARE(lib.scalar("select count(*) from BOOKS where ANTOLIN = 1").toInt(), 1);
        QCOMPARE(w.LepionJetzt, 1);
        QCOMPARE(Shell::recorded().size(), 1);
    }
};

// QTEST_MAIN supplies main() and the application object. The moc include is needed because the
// Q_OBJECT class lives in this .cpp file.
QTEST_MAIN(TestReadProgrammeWindow)
#include "tst_readprogrammewindow.moc"
