#include "platform/Dataset.h"
#include "platform/uiDataBinder.h"
#include "support/TestDatabase.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTest>
#include <QVBoxLayout>

// Data-bound controls: they follow the current row, write what is typed,
// and refuse dates, numbers and amounts that are none.
class TestDataBinder : public QObject
{
    Q_OBJECT

    struct Fixture
    {
        TestEnvironment env;
        TestDatabase db;
        std::unique_ptr<Dataset> books, types;
        QWidget window;
        QLineEdit *title, *date, *price, *number;
        QPlainTextEdit* memo;
        QCheckBox* flag;
        QComboBox* type;
        QLabel* label;
        DataBinder* binder;

        Fixture()
        {
            Connection& c = db.conn();
            c.execute("insert into mediatypes (ID, KEYNAME) values (101, 'Hörbuch')");
            c.execute("insert into books (ID, TITLE, PRICE, MEDIATYPE, PUBLISHINGDATE) values "
                      "(1, 'Die Brücke', 12.50, 101, '2020-03-01')");
            c.execute("insert into books (ID, TITLE) values (2, 'Zweites Buch')");
            types = std::make_unique<Dataset>(&c);
            types->setSQL("select ID, KEYNAME from mediatypes order by KEYNAME");
            types->open();
            books = std::make_unique<Dataset>(&c);
            books->setSQL("select * from books order by ID");
            books->setUpdateTable("BOOKS");
            books->open();
            auto* l = new QVBoxLayout(&window);
            l->addWidget(title = new QLineEdit);
            l->addWidget(date = new QLineEdit);
            l->addWidget(price = new QLineEdit);
            l->addWidget(number = new QLineEdit);
            l->addWidget(memo = new QPlainTextEdit);
            l->addWidget(flag = new QCheckBox);
            l->addWidget(type = new QComboBox);
            l->addWidget(label = new QLabel);
            binder = new DataBinder(books.get(), &window);
            binder->bindText(title, "TITLE");
            binder->bindDate(date, "PUBLISHINGDATE");
            binder->bindMoney(price, "PRICE");
            binder->bindInteger(number, "SB_CLASS_FROM");
            binder->bindMemo(memo, "REVIEW");
            binder->bindCheck(flag, "PMARK");
            binder->bindLookup(type, "MEDIATYPE", types.get(), "ID", "KEYNAME");
            binder->bindLabel(label, "CREATEDATE");
            window.show();
        }
        QVariant stored(const char* column, int id = 1)
        {
            return db.conn().scalar(QStringLiteral("select %1 from books where ID = :ID").arg(column),
                                    {{"ID", id}});
        }
    };

    static void typeInto(QLineEdit* e, const QString& text)
    {
        e->setFocus();
        e->selectAll();
        QTest::keyClick(e, Qt::Key_Delete);
        typeText(e, text);
    }
    // As a keyboard sends it, umlauts included (keyClicks takes ASCII only).
    static void typeText(QWidget* w, const QString& text)
    {
        for (const QChar ch : text) {
            QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(ch));
            QApplication::sendEvent(w, &press);
            QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, QString(ch));
            QApplication::sendEvent(w, &release);
        }
    }

private Q_SLOTS:
    void controlsFollowTheCurrentRow()
    {
        Fixture f;
        QCOMPARE(f.title->text(), QStringLiteral("Die Brücke"));
        QCOMPARE(f.date->text(), QStringLiteral("01.03.2020"));
        QCOMPARE(f.price->text(), QStringLiteral("12,50"));
        QCOMPARE(f.type->currentText(), QStringLiteral("Hörbuch"));
        f.books->next();
        QCOMPARE(f.title->text(), QStringLiteral("Zweites Buch"));
        QCOMPARE(f.date->text(), QString());
        QCOMPARE(f.type->currentIndex(), 0);
        // a value set by code while editing shows at once
        f.books->edit();
        f.books->setValue("TITLE", QStringLiteral("Neu gesetzt"));
        QCOMPARE(f.title->text(), QStringLiteral("Neu gesetzt"));
    }

    void typedValuesAreWrittenAndPosted()
    {
        Fixture f;
        typeInto(f.title, QStringLiteral("Grüße aus Köln"));
        QCOMPARE(f.books->state(), Dataset::Edit);
        QCOMPARE(f.title->text(), QStringLiteral("Grüße aus Köln")); // edit mode did not reload the field
        typeInto(f.date, QStringLiteral("1.2.24"));
        typeInto(f.price, QStringLiteral("7,05"));
        typeInto(f.number, QStringLiteral("5"));
        f.memo->setFocus();
        typeText(f.memo, QStringLiteral("gut"));
        f.flag->click();
        f.type->setFocus();
        f.type->setCurrentIndex(0);
        emit f.type->activated(0); // the empty entry: no type
        QVERIFY(f.binder->commitPending());
        QVERIFY(f.books->post());
        QCOMPARE(f.stored("TITLE").toString(), QStringLiteral("Grüße aus Köln"));
        QCOMPARE(f.stored("PUBLISHINGDATE").toDate(), QDate(2024, 2, 1));
        QCOMPARE(f.stored("PRICE").value<Money>().cents(), 705);
        QCOMPARE(f.stored("SB_CLASS_FROM").toInt(), 5);
        QCOMPARE(f.stored("cast(REVIEW as varchar(100))").toString(), QStringLiteral("gut"));
        QCOMPARE(f.stored("PMARK").toInt(), 1);
        QVERIFY(f.stored("MEDIATYPE").isNull());
        QVERIFY(f.env.dialogs().messages().isEmpty());
    }

    void emptyTextIsNull()
    {
        Fixture f;
        typeInto(f.title, QString());
        typeInto(f.price, QString());
        QVERIFY(f.binder->commitPending());
        QVERIFY(f.books->post());
        QVERIFY(f.stored("TITLE").isNull());
        QVERIFY(f.stored("PRICE").isNull());
    }

    void invalidValuesAreRefused_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("message");
        QTest::newRow("31st of February") << "date"
                                          << "31.02.2024" << DataBinder::invalidDateMessage("31.02.2024");
        QTest::newRow("date with letters") << "date"
                                           << "morgen" << DataBinder::invalidDateMessage("morgen");
        QTest::newRow("price with letters") << "price"
                                            << "12a" << DataBinder::invalidMoneyMessage("12a");
        QTest::newRow("class as word") << "number"
                                       << "fünf" << DataBinder::invalidNumberMessage("fünf");
    }

    void invalidValuesAreRefused()
    {
        QFETCH(QString, field);
        QFETCH(QString, text);
        QFETCH(QString, message);
        Fixture f;
        QLineEdit* e = field == "date" ? f.date : field == "price" ? f.price : f.number;
        typeInto(e, text);
        QVERIFY(!f.binder->commitPending());
        QCOMPARE(f.env.dialogs().messages(), QStringList{message});
        QCOMPARE(e->text(), text); // nothing typed is lost
        // the row keeps its stored value
        QCOMPARE(f.stored("PUBLISHINGDATE").toDate(), QDate(2020, 3, 1));
        QCOMPARE(f.stored("PRICE").value<Money>().cents(), 1250);
        if (f.books->isEditing())
            QCOMPARE(f.books->value(field == "date"    ? "PUBLISHINGDATE"
                                    : field == "price" ? "PRICE"
                                                       : "SB_CLASS_FROM"),
                     f.books->oldValue(field == "date"    ? "PUBLISHINGDATE"
                                       : field == "price" ? "PRICE"
                                                          : "SB_CLASS_FROM"));
    }

    void readOnlyWithoutTheWriteRight()
    {
        Fixture f;
        f.binder->setWritable(false);
        for (QWidget* w : f.binder->controls())
            QVERIFY(!w->isEnabled());
        QVERIFY(f.title->font().bold());
        QVERIFY(!f.flag->font().bold());
        f.binder->setWritable(true);
        QVERIFY(f.title->isEnabled());
        QVERIFY(!f.title->font().bold());
    }
};

QTEST_MAIN(TestDataBinder)
#include "tst_databinder.moc"
