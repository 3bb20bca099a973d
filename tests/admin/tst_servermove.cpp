/*
 * Tests the server-move window by calling btnStartClick() directly. It is called first with an
 * empty host, database or profile, then with a host and port that nobody listens on. Each case
 * must return false and leave exactly one message. The test data module's connection must stay
 * open, so a refused move leaves the library working where it was.
 */
#include "admin/frmServerMove.h"
#include "support/TestDataModule.h"
#include "support/WidgetLookup.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QtTest>

// The window that moves the library to a server: what it refuses before it
// starts, and what it shows when the server says no.
class TestServerMoveWindow : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void incompleteInputIsRefused_data()
    {
        QTest::addColumn<QString>("host");
        QTest::addColumn<QString>("database");
        QTest::addColumn<QString>("profile");
        QTest::addColumn<QString>("message");
        QTest::newRow("no server") << ""
                                   << "tamlo_sql"
                                   << "Server"
                                   << "Bitte geben Sie den Namen des Servers an.";
        // A database of a single space still counts as missing, so the input is checked after
        // trimming.
        QTest::newRow("no database")
            << "srv"
            << " "
            << "Server"
            << "Bitte geben Sie den Alias oder den Pfad der Datenbank auf dem Server an.";
        QTest::newRow("no profile") << "srv"
                                    << "tamlo_sql"
                                    << ""
                                    << "Bitte geben Sie einen Namen für das Profil an.";
    }
    void incompleteInputIsRefused()
    {
        QFETCH(QString, host);
        QFETCH(QString, database);
        QFETCH(QString, profile);
        QFETCH(QString, message);
        TestDataModule t;
        TfrmServerMove w(*t.dm);
        child<QLineEdit>(&w, "edHostname")->setText(host);
        child<QLineEdit>(&w, "edDatabase")->setText(database);
        child<QLineEdit>(&w, "edProfileName")->setText(profile);
        QVERIFY(!w.btnStartClick());
        QCOMPARE(t.messages(), QStringList{message});
        QVERIFY(t.conn().isOpen());
    }

    void refusedServerLeavesTheLibraryWhereItIs()
    {
        TestDataModule t;
        TfrmServerMove w(*t.dm);
        w.show();
        child<QLineEdit>(&w, "edHostname")->setText("127.0.0.1");
        // A closed port on loopback normally refuses the connection at once, so the move fails
        // without waiting for a timeout.
        child<QSpinBox>(&w, "edPort")->setValue(1); // nobody listens there
        QVERIFY(!w.btnStartClick());
        QCOMPARE(t.messages().size(), 1);
        QVERIFY(
            t.messages().first().startsWith("Die Datenbank konnte nicht auf den Server übertragen werden."));
        // The protocol shows the backup step was reached before the transfer failed.
        QVERIFY(
            child<QPlainTextEdit>(&w, "mmProtocol")->toPlainText().contains("Datensicherung der Datenbank"));
        QVERIFY(child<QPushButton>(&w, "btnStart")->isEnabled());
        // Servertype stays embedded, so the data module still points at the local database.
        QCOMPARE(t.dm->serverData.Servertype, QStringLiteral("embedded"));
        QVERIFY(t.conn().isOpen());
        // Saves a picture of the window's final state; nothing in the test checks it.
        w.grab().save("/tmp/tamlo_frmServerMove.png");
    }
};

QTEST_MAIN(TestServerMoveWindow)
#include "tst_servermove.moc"
