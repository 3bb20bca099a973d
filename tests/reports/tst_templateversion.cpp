// The version dialog of a template: what it says about the key's storage and
// which file and type it hands back.
#include "reports/frmSelectTemplateVersion.h"
#include "reports/templateversion.h"
#include "support/TestDataModule.h"
#include "support/WidgetLookup.h"

#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// Creates or truncates the file with a minimal template; if it cannot be opened, QVERIFY fails the
// test and returns from here.
void touch(const QString& path)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("<report/>");
}

// Inserts the single REP_Lend row with id 1; a null QVariant as blob gives a row without a stored
// copy.
void storeRow(Connection& c, const QString& type, const QVariant& blob)
{
    c.execute(
        "insert into reports (id, mandant, internalname, description, filepath, filename, type, report) "
        "values (1, 1, 'REP_Lend', 'REP_Lend', '/x', 'Lend.fr3', :T, :R)",
        {{"T", type}, {"R", blob}});
}

} // namespace

class TestTemplateVersion : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void describe_data()
    {
        // With an empty type no row is stored, and the status ends right after the colon.
        QTest::addColumn<QString>("type"); // empty: no row
        QTest::addColumn<bool>("blob");
        QTest::addColumn<QString>("status");
        QTest::addColumn<bool>("inDatabase");
        QTest::newRow("no row") << "" << false << "Verwendungsstatus: " << false;
        QTest::newRow("stored copy") << "DB" << true << "Verwendungsstatus: DB" << true;
        QTest::newRow("file in use") << "FILE" << false << "Verwendungsstatus: FILE" << false;
    }
    // In these rows only the DB row with a blob reads as stored in the database; otherwise the
    // location names the file path passed in.
    void describe()
    {
        QFETCH(QString, type);
        QFETCH(bool, blob);
        QFETCH(QString, status);
        QFETCH(bool, inDatabase);
        TestDataModule t([&](Connection& c) {
            if (!type.isEmpty()) storeRow(c, type, blob ? QVariant(QByteArray("<report/>")) : QVariant());
        });
        // the key is looked up without regard to case
        const auto state = TemplateVersion::describe(t.conn(), "rep_lend", "/vorlagen/Lend.fr3");
        QCOMPARE(state.status, status);
        QCOMPARE(state.location, inDatabase ? QString("Ablageort: Datenbank")
                                            : QString("Ablageort: Datei   /vorlagen/Lend.fr3"));
    }

    // The list is empty while no file exists; once both exist the file itself comes first, then
    // _BAK1, although the backup was created first.
    void versionsBesideTheFile()
    {
        QTemporaryDir dir;
        const QString file = dir.filePath("Lend.fr3");
        QCOMPARE(TemplateVersion::versions(file), QStringList());
        touch(file + "_BAK1");
        touch(file);
        QCOMPARE(TemplateVersion::versions(file), (QStringList{file, file + "_BAK1"}));
    }

    void dialogHandsBackChoice_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("type");
        QTest::addColumn<bool>("cancelled");
        QTest::newRow("als Datei verwenden") << "btnUseFile"
                                             << "FILE" << false;
        QTest::newRow("in die Datenbank übernehmen") << "btnUseDB"
                                                     << "DB" << false;
        QTest::newRow("Abbrechen") << "btnCancel"
                                   << "" << true;
    }
    // Index 1 selects the _BAK file; either use button hands back that file with its type, while
    // Cancel sets cancel and leaves the type empty.
    void dialogHandsBackChoice()
    {
        QFETCH(QString, button);
        QFETCH(QString, type);
        QFETCH(bool, cancelled);
        QTemporaryDir dir;
        const QString file = dir.filePath("Lend.fr3");
        touch(file);
        touch(file + "_BAK");
        TestDataModule t;
        TfrmSelectTemplateVersion d(*t.dm);
        d.ReportName = "REP_Lend";
        d.ReportFile = file;
        d.show();
        QCOMPARE(child<QLabel>(&d, "lblReport")->text(), QString("Berichtvorlage: REP_Lend"));
        auto* cbFile = child<QComboBox>(&d, "cbFile");
        QCOMPARE(cbFile->count(), 2);
        cbFile->setCurrentIndex(1); // the _BAK version
        QTest::mouseClick(child<QPushButton>(&d, button), Qt::LeftButton);
        QCOMPARE(d.cancel, cancelled);
        QCOMPARE(d.ReportType, type);
        if (!cancelled) QCOMPARE(d.ReportFile, file + "_BAK");
    }

    // The file from the queued file-dialog answer replaces ReportFile even though it lies outside
    // TemplateFolder, and btnUseDB then sets the type to DB.
    void pickedFileIsHandedBack()
    {
        QTemporaryDir dir;
        TestDataModule t;
        TfrmSelectTemplateVersion d(*t.dm);
        d.ReportName = "REP_Readers";
        d.ReportFile = dir.filePath("Readers.fr3"); // does not exist
        d.TemplateFolder = dir.path();
        d.show();
        t.dialogs().queueFile("/anderswo/Leser_neu.fr3");
        QTest::mouseClick(child<QPushButton>(&d, "btnPick"), Qt::LeftButton);
        QTest::mouseClick(child<QPushButton>(&d, "btnUseDB"), Qt::LeftButton);
        QCOMPARE(d.ReportFile, QString("/anderswo/Leser_neu.fr3"));
        QCOMPARE(d.ReportType, QString("DB"));
    }
};

QTEST_MAIN(TestTemplateVersion)
#include "tst_templateversion.moc"
