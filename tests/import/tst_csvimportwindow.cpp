// The window "Daten importieren" offscreen: a file is loaded, its columns
// mapped by choosing in the combo boxes, the import started; the database
// and the log beside the file are read back. Also the class message, the
// limits on columns and a look at the window.
#include "import/frmImport.h"
#include "platform/Clock.h"
#include "platform/Shell.h"
#include "support/TestDataModule.h"
#include "support/WidgetLookup.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QToolButton>
#include <QtTest>

namespace {

// Writes the bytes to export.csv in the given temporary folder and returns its path. A failed open
// or a short write stops the whole run with qFatal, because every later step would read a file
// that is not there. Each test makes its own temporary folder, so the fixed file name never meets
// an earlier file.
QString writeFile(const QTemporaryDir& dir, const QByteArray& bytes)
{
    const QString path = QDir(dir.path()).filePath(QStringLiteral("export.csv"));
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
        qFatal("cannot write %s", qPrintable(path));
    return path;
}

// As the user chooses: the item with this text, then the change event.
void choose(QComboBox* box, const QString& text)
{
    // findText gives -1 for an absent item; aborting here names the box and the text, instead of
    // letting index -1 clear the box and the test fail far from the cause.
    const int i = box->findText(text);
    if (i < 0) qFatal("%s has no item %s", qPrintable(box->objectName()), qPrintable(text));
    box->setCurrentIndex(i);
    // setCurrentIndex emits currentIndexChanged but not activated, which Qt sends only on user
    // interaction. The signal is emitted by hand with the same index so the window reacts as it
    // would to a user's choice.
    emit box->activated(i);
}

} // namespace

class TestCsvImportWindow : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void importMedia()
    {
        TestDataModule t;
        QTemporaryDir dir;
        const QString file = writeFile(
            dir, QStringLiteral("Titel;Autor;Preis\nDer  dritte Polizist;O'Brien;12,95\nMomo;Ende;9,95\n")
                     .toUtf8());
        // The window works on the test module's data module. Clicking the file button opens the
        // dialog stub, which returns the path queued just before, so the file is loaded the way a
        // user loads it.
        TfrmImport w(*t.dm);
        w.show();
        child<QRadioButton>(&w, "rgImportType1")->click();
        child<QRadioButton>(&w, "rgSeparator1")->click();
        t.dialogs().queueFile(file);
        child<QToolButton>(&w, "sfneImportFileButton")->click();
        // The semicolon-separated header gives three columns, so the chosen separator splits on
        // semicolons.
        QCOMPARE(w.impColCount, 3);
        QVERIFY(child<QRadioButton>(&w, "rgEncode1")->isChecked()); // plain ASCII: ANSI
        choose(child<QComboBox>(&w, "dataCombo1"), "Titel");
        choose(child<QComboBox>(&w, "importCombo1"), "Titel");
        // Once the import column is chosen, the label shows that column's value from the first
        // data row, with its double blank kept.
        QCOMPARE(child<QLabel>(&w, "importLabel1")->text(), QStringLiteral("Der  dritte Polizist"));
        choose(child<QComboBox>(&w, "dataCombo2"), "Autor Nachname");
        choose(child<QComboBox>(&w, "importCombo2"), "Autor");
        choose(child<QComboBox>(&w, "dataCombo3"), "Preis");
        choose(child<QComboBox>(&w, "importCombo3"), "Preis");
        // Runs pending layout and paint events so the grabbed image shows the chosen items.
        QGuiApplication::processEvents();
        w.grab().save(QStringLiteral("/tmp/csvimport-window.png"));
        t.dialogs().queueAnswer(Dialogs::Button::Yes); // without duplicate check
        child<QPushButton>(&w, "btnOK")->click();
        // The two data rows below the header give two books.
        QCOMPARE(t.scalar("select count(*) from books").toInt(), 2);
        QCOMPARE(
            t.scalar(
                 "select a.lastname from books b join authors a on a.id = b.authorid where b.title = 'Der  "
                 "dritte Polizist'")
                .toString(),
            QStringLiteral("O'Brien"));
        const QString log = QDir(dir.path()).filePath("Protokoll.txt");
        // The message names Protokoll.txt in the folder of the imported file, after a line break
        // written as \n\r.
        QCOMPARE(t.messages().last(), "Meldungen zum Import finden Sie in folgender Datei:\n\r" + log);
        QVERIFY(Shell::recorded().contains("open " + log));
        QFile f(log);
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QStringList lines = QString::fromUtf8(f.readAll()).split('\n');
        // QStringList::value gives an empty string for an absent line, so a short log fails this
        // comparison instead of crashing. The date comes from Clock in day.month.year form.
        QCOMPARE(lines.value(0), "Import Start " + Clock::today().toString("dd.MM.yyyy"));
        // The price 12,95 from the file appears in the log with a decimal point.
        QVERIFY2(lines.value(2).startsWith("Insert: 'Der  dritte Polizist', 12.95, "),
                 qPrintable(lines.value(2)));
        // After the import the cancel button reads "Beenden" and OK is disabled.
        QCOMPARE(child<QPushButton>(&w, "btnCancel")->text(), QStringLiteral("Beenden"));
        QVERIFY(!child<QPushButton>(&w, "btnOK")->isEnabled());
    }

    void classMessage()
    {
        TestDataModule t;
        QTemporaryDir dir;
        TfrmImport w(*t.dm);
        // sfneImportFileAfterDialog loads the file directly, without showing the window or a file
        // dialog; this file separates its columns with commas.
        w.sfneImportFileAfterDialog(writeFile(dir, "Name,Klasse\nMeier,7a\n"));
        choose(child<QComboBox>(&w, "dataCombo1"), "Klasse");
        // Choosing the class on the data side alone gives no message. The message comes once the
        // import column is chosen too, because that column's value 7a is not a whole number.
        QVERIFY(t.messages().isEmpty());
        choose(child<QComboBox>(&w, "importCombo1"), "Klasse");
        QVERIFY(t.messages().value(0).startsWith("Die Klassenangabe darf nur eine ganze Zahl sein."));
    }

    void columnLimits_data()
    {
        // Header widths on both sides of the two limits. With 51 and with 80 columns the window
        // still builds 50 mapping rows; with 81 columns it shows the message and builds no rows.
        QTest::addColumn<int>("columns");
        QTest::addColumn<int>("rows");
        QTest::addColumn<bool>("message");
        QTest::newRow("50") << 50 << 50 << false;
        QTest::newRow("51") << 51 << 50 << false;
        QTest::newRow("80") << 80 << 50 << false;
        QTest::newRow("81") << 81 << 0 << true;
    }
    void columnLimits()
    {
        QFETCH(int, columns);
        QFETCH(int, rows);
        QFETCH(bool, message);
        TestDataModule t;
        QTemporaryDir dir;
        QStringList header;
        // Only a header named S1 to Sn is written; no data rows are needed to count columns.
        for (int i = 0; i < columns; ++i)
            header << QStringLiteral("S%1").arg(i + 1);
        TfrmImport w(*t.dm);
        w.sfneImportFileAfterDialog(writeFile(dir, (header.join(',') + '\n').toUtf8()));
        // Mapping rows are counted by their dataCombo objects; the anchored pattern leaves out the
        // importCombo boxes.
        QCOMPARE(w.findChildren<QComboBox*>(QRegularExpression("^dataCombo\\d+$")).size(), rows);
        QCOMPARE(t.messages().size(), message ? 1 : 0);
        if (message)
            QCOMPARE(t.messages().value(0),
                     QStringLiteral(
                         "Ihre Importdatei enthält 81 Spalten bzw. Trennzeichen , . Bei mehr als 80 Spalten "
                         "kann es zu Problemen beim Einlesen der Daten kommen.\n\rBitte entfernen Sie einige "
                         "nicht benötigte Spalten aus der Datei."));
        // every row offers every column
        if (rows > 0) QCOMPARE(child<QComboBox>(&w, "importCombo1")->count(), columns);
        // The column-limit label is visible only from 51 to 80 columns; at 81 the message takes
        // its place.
        QCOMPARE(child<QLabel>(&w, "lblColumnLimit")->isVisibleTo(&w), columns > 50 && !message);
    }
};

QTEST_MAIN(TestCsvImportWindow)
#include "tst_csvimportwindow.moc"
