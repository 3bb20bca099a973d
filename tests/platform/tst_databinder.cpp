/*
 * Tests DataBinder, which ties widgets to the columns of a Dataset. Each slot builds a Fixture: a
 * test database with two books and one media type, a books dataset that posts to BOOKS, a types
 * dataset for the lookup, and line edits, a memo, a check box, a combo box and a label bound to
 * book columns. The slots move through rows, type with synthesized key events or paste, then
 * require commitPending to succeed before post and read the result back from the database through
 * Fixture::stored. Refused input and questions go through the test environment's dialogs, which
 * record messages and hand out queued answers.
 */
#include "platform/Dataset.h"
#include "platform/uiDataBinder.h"
#include "support/TestDatabase.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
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
        // Declared after the datasets, so it is destroyed first and takes the binder and widgets
        // with it before books and types go away.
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
            // Book 1 has a price, a date and media type 101; book 2 has only a title, so moving to
            // it shows the empty and null cases.
            c.execute("insert into mediatypes (ID, KEYNAME) values (101, 'Hörbuch')");
            c.execute("insert into books (ID, TITLE, PRICE, MEDIATYPE, PUBLISHINGDATE) values "
                      "(1, 'Die Brücke', 12.50, 101, '2020-03-01')");
            c.execute("insert into books (ID, TITLE) values (2, 'Zweites Buch')");
            types = std::make_unique<Dataset>(&c);
            types->setSQL("select ID, KEYNAME from mediatypes order by KEYNAME");
            types->open();
            books = std::make_unique<Dataset>(&c);
            books->setSQL("select * from books order by ID");
            // Names the table that post writes to.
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
            // Parented to window, so the binder lives exactly as long as the widgets it fills.
            binder = new DataBinder(books.get(), &window);
            binder->bindText(title, "TITLE");
            binder->bindDate(date, "PUBLISHINGDATE");
            binder->bindMoney(price, "PRICE");
            binder->bindInteger(number, "SB_CLASS_FROM");
            binder->bindMemo(memo, "REVIEW");
            binder->bindCheck(flag, "PMARK");
            binder->bindLookup(type, "MEDIATYPE", types.get(), "ID", "KEYNAME");
            // Only shows CREATEDATE; a label takes no input.
            binder->bindLabel(label, "CREATEDATE");
            window.show();
        }
        // Reads the stored value with its own query and not from the dataset buffer, so it shows
        // what post wrote. The column text is pasted into the SQL, so a caller may pass an
        // expression such as a cast.
        QVariant stored(const char* column, int id = 1)
        {
            return db.conn().scalar(QStringLiteral("select %1 from books where ID = :ID").arg(column),
                                    {{"ID", id}});
        }
    };

    static void typeInto(QLineEdit* e, const QString& text)
    {
        e->setFocus();
        // Select all plus Delete empties the field first, so the typed text replaces the old
        // value; with empty text the field stays empty.
        e->selectAll();
        QTest::keyClick(e, Qt::Key_Delete);
        typeText(e, text);
    }
    // As a keyboard sends it, umlauts included (keyClicks takes ASCII only).
    static void typeText(QWidget* w, const QString& text)
    {
        // Each character goes out as a press and a release carrying it as text with Key_unknown,
        // so the widget inserts the character itself.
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
        // The stored date 2020-03-01 shows as 01.03.2020 and 12.50 as 12,50, and the lookup shows
        // KEYNAME for MEDIATYPE 101.
        QCOMPARE(f.date->text(), QStringLiteral("01.03.2020"));
        QCOMPARE(f.price->text(), QStringLiteral("12,50"));
        QCOMPARE(f.type->currentText(), QStringLiteral("Hörbuch"));
        f.books->next();
        QCOMPARE(f.title->text(), QStringLiteral("Zweites Buch"));
        QCOMPARE(f.date->text(), QString());
        // Book 2 has no media type, so the combo sits on index 0, the empty entry.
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
        // Typing alone switches the dataset into edit mode.
        QCOMPARE(f.books->state(), Dataset::Edit);
        QCOMPARE(f.title->text(), QStringLiteral("Grüße aus Köln")); // edit mode did not reload the field
        // A two-digit year: 1.2.24 is stored as 2024-02-01.
        typeInto(f.date, QStringLiteral("1.2.24"));
        typeInto(f.price, QStringLiteral("7,05"));
        typeInto(f.number, QStringLiteral("5"));
        f.memo->setFocus();
        typeText(f.memo, QStringLiteral("gut"));
        f.flag->click();
        f.type->setFocus();
        f.type->setCurrentIndex(0);
        // setCurrentIndex from code does not emit activated, so the test emits it the way a user's
        // choice would.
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
        // No dialog was shown on the way.
        QVERIFY(f.env.dialogs().messages().isEmpty());
    }

    // Cleared fields are stored as NULL, not as empty text.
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

    // The expected texts come from DataBinder's own message functions with the typed text in them.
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
        // commitPending fails and exactly one message is shown.
        QVERIFY(!f.binder->commitPending());
        QCOMPARE(f.env.dialogs().messages(), QStringList{message});
        QCOMPARE(e->text(), text); // nothing typed is lost
        // the row keeps its stored value
        QCOMPARE(f.stored("PUBLISHINGDATE").toDate(), QDate(2020, 3, 1));
        QCOMPARE(f.stored("PRICE").value<Money>().cents(), 1250);
        // If editing began, the refused text did not reach the buffer: the field still equals its
        // old value.
        if (f.books->isEditing())
            QCOMPARE(f.books->value(field == "date"    ? "PUBLISHINGDATE"
                                    : field == "price" ? "PRICE"
                                                       : "SB_CLASS_FROM"),
                     f.books->oldValue(field == "date"    ? "PUBLISHINGDATE"
                                       : field == "price" ? "PRICE"
                                                          : "SB_CLASS_FROM"));
    }

    // Without the write right every bound control is disabled, and the title's font turns bold
    // while the check box's does not; with the right restored both changes are undone.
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
    // A text longer than its column is cut to the column when pasted, so the
    // row can be saved (the engine refuses a longer one).
    void textTakesAtMostTheColumnLength_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("column");
        QTest::addColumn<int>("limit");
        QTest::addColumn<QString>("pasted");
        QTest::newRow("title, 5000 letters") << "edit"
                                             << "TITLE" << 510 << QString(5000, QLatin1Char('x'));
        // 600 umlauts are cut to 510, so the limit counts characters and not bytes.
        QTest::newRow("title, umlauts") << "edit"
                                        << "TITLE" << 510 << QString(600, QChar(0x00e4));
        QTest::newRow("barcode") << "edit"
                                 << "BARCODE" << 60 << QString(100, QLatin1Char('2'));
        QTest::newRow("memo on a text column") << "memo"
                                               << "SUBTITLE" << 510 << QString(5000, QLatin1Char('y'));
    }

    void textTakesAtMostTheColumnLength()
    {
        QFETCH(QString, kind);
        QFETCH(QString, column);
        QFETCH(int, limit);
        QFETCH(QString, pasted);
        Fixture f;
        QCOMPARE(DataBinder::maxChars(f.books.get(), column), limit);
        QWidget* target = f.title;
        // Columns other than TITLE get a new widget bound to them on the fixture's window.
        if (column != QLatin1String("TITLE")) {
            target = kind == QLatin1String("memo") ? static_cast<QWidget*>(new QPlainTextEdit(&f.window))
                                                   : static_cast<QWidget*>(new QLineEdit(&f.window));
            if (auto* memo = qobject_cast<QPlainTextEdit*>(target))
                f.binder->bindMemo(memo, column);
            else
                f.binder->bindText(static_cast<QLineEdit*>(target), column);
            target->show();
        }
        target->setFocus();
        QTest::keyClick(target, Qt::Key_A, Qt::ControlModifier); // the paste replaces what is there
        QApplication::clipboard()->setText(pasted);
        QTest::keyClick(target, Qt::Key_V, Qt::ControlModifier);
        QCOMPARE(f.books->state(), Dataset::Edit);
        // The paste switched the dataset into edit mode and stored at most limit characters; 5000
        // x become 510.
        QCOMPARE(f.books->text(column), pasted.left(limit));
        QVERIFY(f.binder->commitPending());
        QVERIFY(f.books->post());
        QCOMPARE(f.stored(qPrintable(column)).toString(), pasted.left(limit));
        QVERIFY(f.env.dialogs().messages().isEmpty());
    }

    void columnLengths_data()
    {
        QTest::addColumn<QString>("column");
        QTest::addColumn<int>("limit");
        QTest::newRow("VARCHAR(510)") << "TITLE" << 510;
        QTest::newRow("VARCHAR(60)") << "BARCODE" << 60;
        // maxChars gives 0 for text blobs, amounts and unknown names, and for every column once
        // the dataset is closed.
        QTest::newRow("text blob: none") << "REVIEW" << 0;
        QTest::newRow("amount: none") << "PRICE" << 0;
        QTest::newRow("unknown column") << "NO_SUCH_COLUMN" << 0;
    }

    void columnLengths()
    {
        QFETCH(QString, column);
        QFETCH(int, limit);
        Fixture f;
        QCOMPARE(DataBinder::maxChars(f.books.get(), column), limit);
        f.books->close();
        QCOMPARE(DataBinder::maxChars(f.books.get(), column), 0);
    }

    // A row just inserted counts as untouched until something changes it;
    // closing drops an untouched one without a question and asks otherwise.
    void closingAsksOnlyForChangedRows_data()
    {
        QTest::addColumn<QString>("change"); // "", "typed", "code", "edit"
        QTest::addColumn<int>("answer");     // -1: no question expected
        QTest::addColumn<int>("result");
        QTest::newRow("untouched new row") << "" << -1 << int(DataBinder::CloseAnswer::Discard);
        QTest::newRow("typed, Ja") << "typed" << int(Dialogs::Button::Yes)
                                   << int(DataBinder::CloseAnswer::Save);
        QTest::newRow("typed, Nein") << "typed" << int(Dialogs::Button::No)
                                     << int(DataBinder::CloseAnswer::Discard);
        QTest::newRow("typed, Abbrechen")
            << "typed" << int(Dialogs::Button::Cancel) << int(DataBinder::CloseAnswer::Stay);
        QTest::newRow("set by code") << "code" << int(Dialogs::Button::Cancel)
                                     << int(DataBinder::CloseAnswer::Stay);
        QTest::newRow("stored row edited")
            << "edit" << int(Dialogs::Button::Yes) << int(DataBinder::CloseAnswer::Save);
    }

    void closingAsksOnlyForChangedRows()
    {
        QFETCH(QString, change);
        QFETCH(int, answer);
        QFETCH(int, result);
        Fixture f;
        if (change == QLatin1String("edit")) {
            typeInto(f.title, QStringLiteral("Geändert"));
            QVERIFY(!f.binder->isUntouchedInsert());
        } else {
            // Sets PMARK during insert; markUntouched runs afterwards, so such a default does not
            // count as a change.
            f.books->afterInsert = [](Dataset& ds) { ds.setValue("PMARK", 0); }; // a default
            f.books->insert();
            f.binder->markUntouched();
            QVERIFY(f.binder->isUntouchedInsert());
            if (change == QLatin1String("typed")) typeInto(f.title, QStringLiteral("Neu"));
            // A value set by code counts as a change, just like typed text.
            if (change == QLatin1String("code"))
                f.books->setValue("SUBTITLE", QStringLiteral("vom Programm"));
            QCOMPARE(f.binder->isUntouchedInsert(), change.isEmpty());
        }
        // Queues the answer for the save question; rows with -1 expect none to be asked.
        if (answer >= 0) f.env.dialogs().queueAnswer(Dialogs::Button(answer));
        QCOMPARE(int(f.binder->askOnClose()), result);
        QCOMPARE(f.env.dialogs().messages(),
                 answer >= 0 ? QStringList{DataBinder::saveOnCloseQuestion()} : QStringList());
        // Every queued answer was taken, so the question was asked when expected.
        QVERIFY(f.env.dialogs().allAnswersUsed());
        f.books->cancel();
        QVERIFY(!f.binder->isUntouchedInsert());
        // After cancel nothing is pending, and closing discards without asking.
        QCOMPARE(int(f.binder->askOnClose()), int(DataBinder::CloseAnswer::Discard));
    }
};

QTEST_MAIN(TestDataBinder)
#include "tst_databinder.moc"
