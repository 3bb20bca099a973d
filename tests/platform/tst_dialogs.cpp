/*
 * Tests the Dialogs interface and its three implementations. ScriptedDialogs answers from queues
 * filled beforehand and logs every dialog it is asked to show. Dialogs::instance() returns a
 * fallback when no instance is installed, and QtDialogs shows real Qt boxes. For the scripted
 * dialogs the next queued answer must fit the kind of dialog asked, otherwise UnexpectedDialog is
 * thrown and the text recorded. The QtDialogs tests start a zero-delay timer before the blocking
 * call, so the timer fires inside the dialog's own event loop and acts on the active modal widget.
 */
#include "platform/Dialogs.h"
#include "support/TestDatabase.h"

#include <QApplication>
#include <QDialog>
#include <QInputDialog>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <QtTest>

using Button = Dialogs::Button;
using Buttons = Dialogs::Buttons;

// Which kind of question a table row asks.
enum class Ask
{
    // YesNo, OkCancel and YesNoCancel go through message(); each other value maps to one call in
    // the switch of unexpectedQuestionFails.
    YesNo,
    OkCancel,
    YesNoCancel,
    Input,
    Open,
    Save,
    Folder,
    Modal
};

class TestDialogs : public QObject
{
    Q_OBJECT

private slots:
    void answersAreConsumedInOrder();
    void unexpectedQuestionFails_data();
    void unexpectedQuestionFails();
    void answerTheBoxDoesNotOfferFails();
    void inputsAndFiles();
    void modalWindowGoesToHandler();
    void fallbackAnswersNoOrCancel_data();
    void fallbackAnswersNoOrCancel();
    void qtFilter_data();
    void qtFilter();
    void qtMessageBoxHasGermanButtons_data();
    void qtMessageBoxHasGermanButtons();
    void qtInputHidesPassword();
};

void TestDialogs::answersAreConsumedInOrder()
{
    ScriptedDialogs d;
    // Answers are used in queue order: Yes for the first question, No for the second.
    d.queueAnswer(Button::Yes);
    d.queueAnswer(Button::No);
    QVERIFY(d.ask(QStringLiteral("Erste Frage?")));
    // Plain messages need no answer and leave the queue alone.
    d.showMessage(QStringLiteral("Hinweis"));
    d.warning(QStringLiteral("Warnung"));
    // The second argument is the caption, which the log keeps; the queued No makes ask() return
    // false.
    QVERIFY(!d.ask(QStringLiteral("Zweite Frage?"), QStringLiteral("Bestätigung")));
    QVERIFY(d.allAnswersUsed());
    QCOMPARE(d.messages(), (QStringList{QStringLiteral("Erste Frage?"), QStringLiteral("Hinweis"),
                                        QStringLiteral("Warnung"), QStringLiteral("Zweite Frage?")}));
    // The log keeps every dialog in call order, plain messages included: index 0 is the first
    // question, 2 the warning with its icon, 3 the question with its caption.
    QCOMPARE(d.log().at(0).kind, QStringLiteral("question"));
    QCOMPARE(d.log().at(2).kind, QStringLiteral("message"));
    QCOMPARE(d.log().at(2).icon, Dialogs::Icon::Warning);
    QCOMPARE(d.log().at(3).caption, QStringLiteral("Bestätigung"));
    QVERIFY(d.unexpected().isEmpty());
}

void TestDialogs::unexpectedQuestionFails_data()
{
    QTest::addColumn<Ask>("ask");
    QTest::newRow("yes/no") << Ask::YesNo;
    QTest::newRow("ok/cancel") << Ask::OkCancel;
    QTest::newRow("yes/no/cancel") << Ask::YesNoCancel;
    QTest::newRow("input") << Ask::Input;
    QTest::newRow("open") << Ask::Open;
    QTest::newRow("save") << Ask::Save;
    QTest::newRow("folder") << Ask::Folder;
    QTest::newRow("modal") << Ask::Modal;
}

void TestDialogs::unexpectedQuestionFails()
{
    QFETCH(Ask, ask);
    ScriptedDialogs d;
    // Answers of another kind must not be taken for this question.
    if (ask == Ask::Input || ask == Ask::Open || ask == Ask::Save || ask == Ask::Folder || ask == Ask::Modal)
        d.queueAnswer(Button::Yes);
    else
        d.queueFile(QStringLiteral("/tmp/x"));
    // The text has a non-ASCII letter, to check that it reaches the exception and the log
    // unchanged.
    const QString text = QStringLiteral("Text ä");
    QDialog window;
    // For a modal window the log text is its object name, so the name carries the same text.
    window.setObjectName(text);
    bool ok = true;
    bool thrown = false;
    try {
        switch (ask) {
        case Ask::YesNo:
            d.message(text, Dialogs::Icon::Question, Buttons::YesNo, {});
            break;
        case Ask::OkCancel:
            d.message(text, Dialogs::Icon::Warning, Buttons::OkCancel, {});
            break;
        case Ask::YesNoCancel:
            d.message(text, Dialogs::Icon::Question, Buttons::YesNoCancel, {});
            break;
        case Ask::Input:
            d.inputText(QStringLiteral("Titel"), text, {}, &ok);
            break;
        case Ask::Open:
            d.openFileName(text, {}, {});
            break;
        case Ask::Save:
            d.saveFileName(text, {}, {});
            break;
        case Ask::Folder:
            d.folderName(text, {});
            break;
        case Ask::Modal:
            d.execModal(&window);
            break;
        }
    } catch (const ScriptedDialogs::UnexpectedDialog& e) {
        thrown = true;
        QCOMPARE(e.text, text);
    }
    QVERIFY(thrown);
    // The question is logged once and recorded as unexpected, and the wrong-kind answer stays
    // queued.
    QCOMPARE(d.unexpected(), QStringList{text});
    QCOMPARE(d.log().size(), 1);
    QCOMPARE(d.log().first().text, text);
    QVERIFY(!d.allAnswersUsed());
}

void TestDialogs::answerTheBoxDoesNotOfferFails()
{
    ScriptedDialogs d;
    // Yes is queued for an OK/Cancel box: an answer the box does not offer is not mapped to
    // another button but thrown.
    d.queueAnswer(Button::Yes);
    QVERIFY_THROWS_EXCEPTION(
        ScriptedDialogs::UnexpectedDialog,
        d.message(QStringLiteral("Fortfahren?"), Dialogs::Icon::Warning, Buttons::OkCancel, {}));
    QCOMPARE(d.unexpected(), QStringList{QStringLiteral("Fortfahren?")});
}

void TestDialogs::inputsAndFiles()
{
    ScriptedDialogs d;
    d.queueInput(QStringLiteral("geheim"));
    // The false marks this input as cancelled.
    d.queueInput(QStringLiteral("ignoriert"), false);
    d.queueFile(QStringLiteral("/tmp/sicherung.fbk"));
    d.queueFile(QString()); // cancelled
    // A folder picker takes its answer from the same file queue.
    d.queueFile(QStringLiteral("/tmp"));

    bool ok = false;
    // The last argument true marks a password prompt.
    QCOMPARE(d.inputText(QStringLiteral("Passwortprüfung"), QStringLiteral("Bitte das Passwort"),
                         QStringLiteral("vorbelegt"), &ok, true),
             QStringLiteral("geheim"));
    QVERIFY(ok);
    // Cancelled: the offered value comes back unchanged.
    QCOMPARE(d.inputText(QStringLiteral("Titel"), QStringLiteral("Name"), QStringLiteral("alt"), &ok),
             QStringLiteral("alt"));
    QVERIFY(!ok);
    QCOMPARE(d.openFileName(QStringLiteral("Öffnen"), {}, QStringLiteral("Tamlo-Datensicherungen|*.fbk")),
             QStringLiteral("/tmp/sicherung.fbk"));
    // The cancelled file answer comes back as an empty string.
    QCOMPARE(d.saveFileName(QStringLiteral("Speichern"), {}, {}), QString());
    QCOMPARE(d.folderName(QStringLiteral("Ordner"), QStringLiteral("/home")), QStringLiteral("/tmp"));
    QVERIFY(d.allAnswersUsed());

    // A typed password is never recorded, not even the value offered.
    QCOMPARE(d.log().at(0).kind, QStringLiteral("input"));
    QCOMPARE(d.log().at(0).text, QStringLiteral("Bitte das Passwort"));
    QVERIFY(d.log().at(0).detail.isEmpty());
    // A normal input logs the offered value as its detail, the open picker its filter, and the
    // folder picker its start folder; index 3 is the save call.
    QCOMPARE(d.log().at(1).detail, QStringLiteral("alt"));
    QCOMPARE(d.log().at(2).detail, QStringLiteral("Tamlo-Datensicherungen|*.fbk"));
    QCOMPARE(d.log().at(4).detail, QStringLiteral("/home"));
    // Inputs and pickers are no message texts.
    QVERIFY(d.messages().isEmpty());
}

void TestDialogs::modalWindowGoesToHandler()
{
    ScriptedDialogs d;
    QDialog window;
    window.setObjectName(QStringLiteral("frmCalendarDialog"));
    QWidget* seen = nullptr;
    // The handler receives the widget, and the int it returns becomes execModal's result; the
    // window itself is never shown.
    d.queueModal([&seen](QWidget* w) {
        seen = w;
        return int(QDialog::Accepted);
    });
    QCOMPARE(d.execModal(&window), int(QDialog::Accepted));
    QCOMPARE(seen, &window);
    QVERIFY(!window.isVisible());
    QCOMPARE(d.log().size(), 1);
    QCOMPARE(d.log().first().kind, QStringLiteral("modal"));
    QCOMPARE(d.log().first().text, QStringLiteral("frmCalendarDialog"));
}

void TestDialogs::fallbackAnswersNoOrCancel_data()
{
    QTest::addColumn<Buttons>("buttons");
    QTest::addColumn<Button>("answer");
    // The fallback answers Ok when only Ok is offered, No for yes/no, and Cancel whenever Cancel
    // is offered.
    QTest::newRow("ok") << Buttons::Ok << Button::Ok;
    QTest::newRow("yes/no") << Buttons::YesNo << Button::No;
    QTest::newRow("ok/cancel") << Buttons::OkCancel << Button::Cancel;
    QTest::newRow("yes/no/cancel") << Buttons::YesNoCancel << Button::Cancel;
}

void TestDialogs::fallbackAnswersNoOrCancel()
{
    QFETCH(Buttons, buttons);
    QFETCH(Button, answer);
    // Passing nullptr removes any installed instance, so instance() hands out the fallback.
    Dialogs::setInstance(nullptr);
    Dialogs& d = Dialogs::instance();
    QVERIFY(!dynamic_cast<ScriptedDialogs*>(&d));
    QVERIFY(!dynamic_cast<QtDialogs*>(&d));
    QCOMPARE(d.message(QStringLiteral("Frage?"), Dialogs::Icon::Question, buttons, {}), answer);
    bool ok = true;
    // An input is treated as cancelled: the offered value comes back and ok is cleared.
    QCOMPARE(d.inputText(QStringLiteral("T"), QStringLiteral("P"), QStringLiteral("v"), &ok),
             QStringLiteral("v"));
    QVERIFY(!ok);
    QVERIFY(d.openFileName(QStringLiteral("Öffnen"), {}, {}).isEmpty());
    QDialog window;
    // A modal window counts as rejected without being shown.
    QCOMPARE(d.execModal(&window), int(QDialog::Rejected));

    // An installed instance replaces the fallback, nullptr brings it back.
    auto scripted = std::make_unique<ScriptedDialogs>();
    ScriptedDialogs* raw = scripted.get();
    Dialogs::setInstance(std::move(scripted));
    QCOMPARE(&Dialogs::instance(), raw);
    Dialogs::setInstance(nullptr);
    // After the scripted instance is removed, instance() returns the same fallback object as
    // before.
    QCOMPARE(&Dialogs::instance(), &d);
}

void TestDialogs::qtFilter_data()
{
    QTest::addColumn<QString>("filter");
    QTest::addColumn<QString>("expected");
    // The input alternates description and patterns separated by '|'. Each pair becomes
    // "description (patterns)", with ';' between patterns turned into spaces and "*.*" into "*",
    // and pairs are joined by ";;". A description that already holds its patterns in parentheses
    // is kept as it is; parentheses around other text do not count.
    QTest::newRow("system style") << "Tamlo-Datensicherungen|*.fbk"
                                  << "Tamlo-Datensicherungen (*.fbk)";
    QTest::newRow("several") << "CSV-Dateien|*.csv;*.txt|Alle Dateien|*.*"
                             << "CSV-Dateien (*.csv *.txt);;Alle Dateien (*)";
    QTest::newRow("patterns repeated in text") << "Textdateien (*.txt)|*.txt"
                                               << "Textdateien (*.txt)";
    QTest::newRow("parenthesis without pattern") << "Berichte (alt)|*.fr3"
                                                 << "Berichte (alt) (*.fr3)";
    QTest::newRow("qt style unchanged") << "Bilder (*.png *.jpg);;Alle (*)"
                                        << "Bilder (*.png *.jpg);;Alle (*)";
    QTest::newRow("empty") << ""
                           << "";
}

void TestDialogs::qtFilter()
{
    QFETCH(QString, filter);
    QFETCH(QString, expected);
    // qtFilter is static, so no dialog instance is needed.
    QCOMPARE(Dialogs::qtFilter(filter), expected);
}

void TestDialogs::qtMessageBoxHasGermanButtons_data()
{
    QTest::addColumn<Buttons>("buttons");
    QTest::addColumn<QStringList>("texts");
    QTest::addColumn<QString>("click");
    QTest::addColumn<Button>("answer");
    QTest::newRow("yes/no: Nein") << Buttons::YesNo << QStringList{"Ja", "Nein"} << "Nein" << Button::No;
    QTest::newRow("yes/no: Ja") << Buttons::YesNo << QStringList{"Ja", "Nein"} << "Ja" << Button::Yes;
    QTest::newRow("ok/cancel") << Buttons::OkCancel << QStringList{"OK", "Abbrechen"} << "Abbrechen"
                               << Button::Cancel;
    QTest::newRow("yes/no/cancel") << Buttons::YesNoCancel << QStringList{"Ja", "Nein", "Abbrechen"}
                                   << "Abbrechen" << Button::Cancel;
    QTest::newRow("ok") << Buttons::Ok << QStringList{"OK"} << "OK" << Button::Ok;
}

void TestDialogs::qtMessageBoxHasGermanButtons()
{
    QFETCH(Buttons, buttons);
    QFETCH(QStringList, texts);
    QFETCH(QString, click);
    QFETCH(Button, answer);

    // The owner is shown and made the active window, so the box must take it as parent, which
    // seenParent checks.
    QWidget owner;
    owner.show();
    QApplication::setActiveWindow(&owner);
    QStringList seenTexts;
    QString seenText;
    QWidget* seenParent = nullptr;
    // A zero-delay timer fires once message() has entered the box's modal loop. The lambda finds
    // the box, records its text, parent and buttons, and clicks the button with the wanted text;
    // when none matches it rejects the box, which still ends the call.
    QTimer::singleShot(0, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        QVERIFY(box);
        seenText = box->text();
        seenParent = box->parentWidget();
        QAbstractButton* target = nullptr;
        for (QAbstractButton* b : box->buttons()) {
            seenTexts << b->text();
            if (b->text() == click) target = b;
        }
        if (target)
            target->click();
        else
            box->reject();
    });
    QtDialogs qt;
    const Button result =
        qt.message(QStringLiteral("Wirklich löschen?"), Dialogs::Icon::Question, buttons, {});
    // Both lists are sorted, because the order of buttons in a box depends on the platform style;
    // only the set of texts is compared.
    std::sort(seenTexts.begin(), seenTexts.end());
    std::sort(texts.begin(), texts.end());
    QCOMPARE(seenTexts, texts);
    QCOMPARE(seenText, QStringLiteral("Wirklich löschen?"));
    QCOMPARE(seenParent, &owner);
    QCOMPARE(result, answer);
}

void TestDialogs::qtInputHidesPassword()
{
    QtDialogs qt;
    QLineEdit::EchoMode mode = QLineEdit::Normal;
    QTimer::singleShot(0, [&] {
        // The password prompt must open the input dialog in password echo mode, and the typed
        // value is returned with ok set.
        auto* input = qobject_cast<QInputDialog*>(QApplication::activeModalWidget());
        QVERIFY(input);
        mode = input->textEchoMode();
        input->setTextValue(QStringLiteral("geheim"));
        input->accept();
    });
    bool ok = false;
    QCOMPARE(qt.inputText(QStringLiteral("Passwortprüfung"), QStringLiteral("Bitte nochmals"), {}, &ok, true),
             QStringLiteral("geheim"));
    QVERIFY(ok);
    QCOMPARE(mode, QLineEdit::Password);

    // This prompt gets a typed value and is then rejected, so inputText returns the offered "alt"
    // and clears ok.
    QTimer::singleShot(0, [] {
        if (auto* input = qobject_cast<QInputDialog*>(QApplication::activeModalWidget())) {
            input->setTextValue(QStringLiteral("verworfen"));
            input->reject();
        }
    });
    QCOMPARE(qt.inputText(QStringLiteral("Titel"), QStringLiteral("Name"), QStringLiteral("alt"), &ok),
             QStringLiteral("alt"));
    QVERIFY(!ok);
}

// QTEST_MAIN rather than the GUI-less variant, because the Qt dialog tests need a QApplication and
// widgets.
QTEST_MAIN(TestDialogs)
#include "tst_dialogs.moc"
