#include "data/dmTamlo.h"
#include "platform/Dataset.h"
#include "readers/frmReaders.h"
#include "support/TestDataModule.h"
#include "support/WidgetLookup.h"

#include <QLabel>
#include <QLineEdit>
#include <QtTest>

// The class field of the readers window: a letter typed into the class is
// pointed to the class suffix, and what is typed stays as it is.
class TestReaderClassHint : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void hintFollowsTheTypedClass_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("hint"); // empty: no hint shown
        QTest::newRow("class with letter")
            << "5a" << QStringLiteral("Der Buchstabe gehört in den Klassen-Nachspann: Klasse 5, Nachspann a");
        QTest::newRow("two digits, capital")
            << "10B"
            << QStringLiteral("Der Buchstabe gehört in den Klassen-Nachspann: Klasse 10, Nachspann B");
        QTest::newRow("letter only") << "a"
                                     << QStringLiteral("Der Buchstabe gehört in den Klassen-Nachspann.");
        QTest::newRow("number only") << "5" << QString();
        QTest::newRow("empty") << "" << QString();
    }
    void hintFollowsTheTypedClass()
    {
        QFETCH(QString, typed);
        QFETCH(QString, hint);
        TestDataModule m([](Connection& c) {
            c.execute("insert into readers (ID, LASTNAME, FIRSTNAME, CLASS, ACTIVE) values (1, 'Müller', "
                      "'Anna', 4, 1)");
        });
        TfrmReaders w(*m.dm);
        w.show();
        w.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&w));
        auto* edClass = child<QLineEdit>(&w, QLatin1String("edClass"));
        auto* label = child<QLabel>(&w, QLatin1String("lblClassHint"));
        QVERIFY(!label->isVisible()); // the record's class 4
        edClass->setFocus();
        edClass->selectAll();
        QTest::keyClick(edClass, Qt::Key_Backspace);
        QTest::keyClicks(edClass, typed);
        QCOMPARE(edClass->text(), typed); // nothing is changed while typing
        QCOMPARE(label->isVisible(), !hint.isEmpty());
        if (!hint.isEmpty()) QCOMPARE(label->text(), hint);
        // the letter taken away again: the hint goes
        QTest::keyClick(edClass, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(edClass, QStringLiteral("5"));
        QVERIFY(!label->isVisible());
        QCOMPARE(m.messages(), QStringList());
    }
};

QTEST_MAIN(TestReaderClassHint)
#include "tst_readerclasshint.moc"
