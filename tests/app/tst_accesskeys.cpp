// The Alt keys of the media and readers windows, where a librarian captures
// one record after the other from the keyboard and a scanner, and of the
// lending window's modes. A key clicks
// its button at once: what is typed right after it lands in the field the
// button leads to, not in the field that had the focus before. And no two
// controls of a window share a key (Qt then only moves the focus between
// them).
#include "catalogue/frmMedia.h"
#include "circulation/frmLend.h"
#include "data/dmTamlo.h"
#include "platform/Dataset.h"
#include "readers/frmReaders.h"
#include "support/TestDataModule.h"
#include "support/WidgetLookup.h"

#include <QAbstractButton>
#include <QApplication>
#include <QGroupBox>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QtTest>
#include <memory>

namespace {

void seed(Connection& c)
{
    c.execute("insert into readers (ID, LASTNAME, FIRSTNAME, CLASS, CLASS_SUFFIX, ACTIVE) "
              "values (1, 'Müller', 'Anna', 5, 'a', 1)");
    c.execute("insert into books (ID, TITLE, BARCODE, MEDIATYPE) values (1, 'Momo', '2000001000038', 1)");
    for (const char* gen : {"BOOKS_GEN", "READERS_GEN"})
        c.setGenerator(gen, 100);
}

// Controls of the window whose captions claim the same Alt key.
QStringList sharedAltKeys(QWidget* window)
{
    QMultiHash<QKeySequence, QString> owners;
    auto note = [&owners](const QString& text, const QString& name) {
        const QKeySequence key = QKeySequence::mnemonic(text);
        if (!key.isEmpty()) owners.insert(key, name + QStringLiteral(" \"") + text + QLatin1Char('"'));
    };
    for (auto* b : window->findChildren<QAbstractButton*>())
        note(b->text(), b->objectName());
    for (auto* l : window->findChildren<QLabel*>())
        if (l->buddy()) note(l->text(), l->buddy()->objectName());
    for (auto* g : window->findChildren<QGroupBox*>())
        note(g->title(), g->objectName());
    QStringList shared;
    for (const QKeySequence& key : owners.uniqueKeys())
        if (owners.count(key) > 1) shared << QStringList(owners.values(key)).join(QStringLiteral(", "));
    return shared;
}

// The key, then at once what the librarian (or the scanner) types next.
void altThenType(QWidget* window, Qt::Key key, const QString& next)
{
    QTest::keyClick(window, key, Qt::AltModifier);
    if (!next.isEmpty()) QTest::keyClicks(QApplication::focusWidget(), next);
}

template <class Window> bool showActive(Window& w)
{
    w.show();
    w.activateWindow();
    return QTest::qWaitForWindowActive(&w);
}

} // namespace

class TestAccessKeys : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void mediaWindow_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<bool>("newMediumFirst"); // a title typed into a new medium before the key
        QTest::addColumn<int>("saved");           // media with the typed title afterwards
        QTest::addColumn<bool>("open");           // the window afterwards
        QTest::newRow("&Neu") << int(Qt::Key_N) << false << 0 << true;
        QTest::newRow("Speichern &und Neu") << int(Qt::Key_U) << true << 1 << true;
        QTest::newRow("Speichern und &Schließen") << int(Qt::Key_S) << true << 1 << false;
    }
    void mediaWindow()
    {
        QFETCH(int, key);
        QFETCH(bool, newMediumFirst);
        QFETCH(int, saved);
        QFETCH(bool, open);
        TestDataModule t(seed);
        TfrmMedia w(*t.dm);
        QVERIFY(showActive(w));
        QVERIFY2(sharedAltKeys(&w).isEmpty(), qPrintable(sharedAltKeys(&w).join(QStringLiteral("; "))));
        if (newMediumFirst) {
            QTest::keyClick(&w, Qt::Key_N, Qt::AltModifier);
            QTest::keyClicks(child<QLineEdit>(&w, QStringLiteral("edTitle")), QStringLiteral("Das Sams"));
        }

        const QString scanned = open ? QStringLiteral("2000001000045") : QString();
        altThenType(&w, Qt::Key(key), scanned);

        QCOMPARE(t.messages(), QStringList());
        QCOMPARE(t.scalar("select count(*) from books where TITLE = 'Das Sams'").toInt(), saved);
        QCOMPARE(w.isVisible(), open);
        if (open) {
            // a new medium, the scanned code in its barcode field
            QCOMPARE(t.dm->qryBooks->state(), Dataset::Insert);
            QCOMPARE(child<QLineEdit>(&w, QStringLiteral("edBarcode"))->text(), scanned);
            QCOMPARE(child<QLineEdit>(&w, QStringLiteral("edSearch"))->text(), QString());
        }
    }

    // "jetzt &reservieren" asks for the reader and reserves the medium on show.
    void mediaWindowReserves()
    {
        TestDataModule t(seed);
        TfrmMedia w(*t.dm);
        int asked = 0;
        w.reserveBook = [&asked] { return ++asked; };
        QVERIFY(showActive(w));
        QTest::keyClicks(child<QLineEdit>(&w, QStringLiteral("edSearch")), QStringLiteral("Momo"));
        QCOMPARE(t.dm->qryBooks->value(QStringLiteral("ID")).toInt(), 1);

        QTest::keyClick(&w, Qt::Key_R, Qt::AltModifier);

        QCOMPARE(asked, 1);
        QCOMPARE(t.messages(), QStringList());
        QCOMPARE(t.scalar("select RESERVED_READERID from books where ID = 1").toInt(), 1);
    }

    void readersWindow_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<bool>("newReaderFirst"); // a name typed into a new reader before the key
        QTest::addColumn<int>("saved");           // readers with the typed name afterwards
        QTest::addColumn<bool>("open");
        QTest::newRow("&Neu") << int(Qt::Key_N) << false << 0 << true;
        QTest::newRow("Speichern &und Neu") << int(Qt::Key_U) << true << 1 << true;
        QTest::newRow("Speichern und &Beenden") << int(Qt::Key_B) << true << 1 << false;
    }
    void readersWindow()
    {
        QFETCH(int, key);
        QFETCH(bool, newReaderFirst);
        QFETCH(int, saved);
        QFETCH(bool, open);
        TestDataModule t(seed);
        TfrmReaders w(*t.dm);
        QVERIFY(showActive(w));
        QVERIFY2(sharedAltKeys(&w).isEmpty(), qPrintable(sharedAltKeys(&w).join(QStringLiteral("; "))));
        if (newReaderFirst) {
            QTest::keyClick(&w, Qt::Key_Insert, Qt::ControlModifier);
            QTest::keyClicks(child<QLineEdit>(&w, QStringLiteral("edLastname")), QStringLiteral("Schmidt"));
        }

        const QString typed = open ? QStringLiteral("Berger") : QString();
        altThenType(&w, Qt::Key(key), typed);

        QCOMPARE(t.messages(), QStringList());
        QCOMPARE(t.scalar("select count(*) from readers where LASTNAME = 'Schmidt'").toInt(), saved);
        QCOMPARE(w.isVisible(), open);
        if (open) {
            // a new reader, the typed name in its name field
            QCOMPARE(t.dm->qryReaders->state(), Dataset::Insert);
            QCOMPARE(child<QLineEdit>(&w, QStringLiteral("edLastname"))->text(), typed);
            QCOMPARE(child<QLineEdit>(&w, QStringLiteral("edFilter"))->text(), QString());
        }
    }

    // The desk's mode by its Alt key: the next scan goes to the new mode's
    // field at once.
    void lendingWindowModes_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("mode");
        QTest::addColumn<QString>("field");
        QTest::newRow("Au&tomatik") << int(Qt::Key_T) << TfrmLend::AutomatikMode << "edSearchBook";
        QTest::newRow("&Rückgabe") << int(Qt::Key_R) << 1 << "edSearchBook";
        QTest::newRow("&Ausleihe") << int(Qt::Key_A) << 0 << "edSearchReader";
    }
    void lendingWindowModes()
    {
        QFETCH(int, key);
        QFETCH(int, mode);
        QFETCH(QString, field);
        TestDataModule t(seed);
        TfrmLend w(*t.dm);
        QVERIFY(showActive(w));
        QVERIFY2(sharedAltKeys(&w).isEmpty(), qPrintable(sharedAltKeys(&w).join(QStringLiteral("; "))));
        if (mode == 0) QTest::keyClick(&w, Qt::Key_R, Qt::AltModifier); // from another mode

        altThenType(&w, Qt::Key(key), QStringLiteral("2000001000038"));

        QCOMPARE(w.mode(), mode);
        QCOMPARE(QApplication::focusWidget()->objectName(), field);
        QCOMPARE(child<QLineEdit>(&w, field)->text(), QStringLiteral("2000001000038"));
        QCOMPARE(t.messages(), QStringList());
    }
};

QTEST_MAIN(TestAccessKeys)
#include "tst_accesskeys.moc"
