/*
 * Drives the bulk edit window TfrmMultiEdit from the media table and from the readers window. Rows
 * are marked in a table model, and the mnMultiEdit action opens the window modally. A handler
 * queued beforehand ticks fields, may save a screenshot, clicks Save and returns the dialog
 * result. Questions are answered from the queue in the order they are asked, and the shown texts
 * are compared with MultiEdit's message functions. Results are read back from the books and
 * readers tables, including the rows that weren't marked, so untouched data is checked too.
 */
#include "catalogue/frmMultiEdit.h"
#include "catalogue/multiedit.h"
#include "mediawindowsteps.h"
#include "readers/frmReaders.h"
#include "readers/uiReaderModels.h"
#include "support/SeedRows.h"

#include <QAction>
#include <QCheckBox>
#include <QDateEdit>
#include <QDir>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>

// The bulk edit of marked rows, called from the media table and the readers
// table as the librarian does it: mark rows, open the window from the pop-up
// menu, tick fields, save, answer the questions.
namespace {

using namespace MediaWindowSteps;

// Saves a picture only when TAMLO_TEST_SHOTS names a folder. The folder is created if needed, and
// the file is the given name plus .png.
void keepShot(QWidget* w, const QString& name)
{
    const QString shots = qEnvironmentVariable("TAMLO_TEST_SHOTS");
    if (shots.isEmpty()) return;
    QDir().mkpath(shots);
    w->grab().save(QDir(shots).filePath(name + ".png"));
}

// Five media. 1 and 2 are lent school books of grade 5 pupils, 3 a school
// book on the shelf, 4 a lent novel, 5 stays unmarked. One media type has a
// ":" in its key and a quote in its description.
void seedMedia(Connection& c)
{
    seedLibrary(c);
    c.execute("insert into readers (ID, LASTNAME, FIRSTNAME, CLASS, ACTIVE) values (2, 'Kaya', 'Ela', 5, 1)");
    // The doubled quote escapes the apostrophe in SQL, and the key holds a colon, so the combo
    // text "CD:ROM: Kinder's Software" contains two colons.
    c.execute("insert into mediatypes (ID, KEYNAME, DESCRIPTION, MAXPERIOD) values (20, 'CD:ROM', "
              "'Kinder''s Software', 21)");
    // The school book return date and a highest class of 10 are the basis for the back date
    // recomputed in the class-to test.
    c.execute("update settings set SCHOOLBOOKRETURNDATE = '2031-07-15', MAXCLASS = 10");
    // The values follow the column order of the insert below. Book 1's FREETEXT4 starts with a
    // blank, so an append can show that the blank is kept.
    const char* rows[] = {
        "(1, 'Mathe 5', ' alt', 1, 1, 5, 5, 1, current_date - 3, '2031-07-15', 'Mathematik', 1)",
        "(2, 'Deutsch 5', null, 1, 1, 5, 5, 2, current_date - 3, '2031-07-15', 'Deutsch', 1)",
        "(3, 'Englisch 5', 'x', 1, 1, 5, 5, null, null, null, 'Englisch', 1)",
        "(4, 'Momo', 'Roman', 0, 0, null, null, 1, current_date - 3, current_date + 11, null, 1)",
        "(5, 'Tintenherz', 'Fantasy', 0, 0, null, null, null, null, null, null, 1)"};
    for (const char* r : rows)
        c.execute(
            QStringLiteral("insert into books (ID, TITLE, FREETEXT4, ISSCHOOLBOOK, SB_USECLASS, "
                           "SB_CLASS_FROM, SB_CLASS_TO, READERID, DATE_OUT, DATE_BACK, SUBJECT, MEDIATYPE) "
                           "values ") +
            QLatin1String(r));
    // Open protocol rows for books 1 and 4 let a changed back date be checked in the protocol as
    // well.
    c.execute("insert into protocol (ID, BOOKID, READERID, DATE_OUT, DATE_BACK_EXPECTED, STATUS) values "
              "(1, 1, 1, current_date - 3, '2031-07-15', 1)");
    c.execute("insert into protocol (ID, BOOKID, READERID, DATE_OUT, DATE_BACK_EXPECTED, STATUS) values "
              "(2, 4, 1, current_date - 3, current_date + 11, 1)");
    // The generator starts above the seeded protocol IDs.
    c.setGenerator("PROTOCOL_GEN", 100);
}

// Ticks a field of the bulk edit window and gives its value.
void tick(QWidget* w, const QString& name, const QString& value = {}, bool append = false)
{
    // The checkbox is named "cb" plus the field name, and the control "ed" plus the field name.
    // The value is set according to the control's kind: text for line edits and editable combos,
    // the matching item for other combos, checked for a non-empty value on a checkbox, or an ISO
    // date.
    child<QCheckBox>(w, QStringLiteral("cb") + name)->setChecked(true);
    QWidget* control = child<QWidget>(w, QStringLiteral("ed") + name);
    if (auto* edit = qobject_cast<QLineEdit*>(control))
        edit->setText(value);
    else if (auto* combo = qobject_cast<QComboBox*>(control); combo && combo->isEditable())
        combo->setEditText(value);
    else if (combo)
        combo->setCurrentIndex(combo->findText(value));
    else if (auto* flag = qobject_cast<QCheckBox*>(control))
        flag->setChecked(!value.isEmpty());
    else if (auto* date = qobject_cast<QDateEdit*>(control))
        date->setDate(QDate::fromString(value, Qt::ISODate));
    // append selects the field's Append radio button. Otherwise the radio buttons are left as they
    // are.
    if (append)
        child<QRadioButton>(w, QStringLiteral("rb") + name + QStringLiteral("Append"))->setChecked(true);
}

struct Media
{
    Catalogue c{seedMedia};

    // Opens the catalogue window on the five seeded media as soon as a Media is constructed.
    Media() { c.open(); }
    void mark(const QList<int>& ids)
    {
        c.showPage("tsTable");
        // Marks are set by book ID: each ID is looked up in the current listing and its row index
        // is toggled.
        const QList<int> listed = listedIds(c.books());
        for (int id : ids)
            c.w->tableModel()->toggleMark(listed.indexOf(id));
    }
    // Opens the bulk edit from the table's pop-up menu; fill ticks and saves.
    void bulkEdit(const std::function<void(TfrmMultiEdit*)>& fill, const QString& shot = {})
    {
        // The handler is queued before the action fires, because the action opens the window
        // modally.
        c.t.dialogs().queueModal([&](QWidget* w) {
            auto* me = qobject_cast<TfrmMultiEdit*>(w);
            fill(me);
            if (!shot.isEmpty()) {
                me->show();
                keepShot(me, shot);
            }
            // Save is clicked inside the handler, and the window's result is returned as the modal
            // result.
            me->btnSave->click();
            return me->result();
        });
        c.get<QAction>("mnMultiEdit")->trigger();
    }
    QVariant value(int id, const char* column)
    {
        // Reads one column of one book straight from the database, not from the window's dataset.
        return c.scalar(
            QStringLiteral("select %1 from books where ID = %2").arg(QLatin1String(column)).arg(id));
    }
};

} // namespace

class TestMultiEdit : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void onlyTickedFieldsOfMarkedMediaChange()
    {
        Media m;
        m.mark({3, 1, 4});
        // Yes answers the confirmation asked before any row is changed.
        m.c.t.dialogs().queueAnswer(Dialogs::Button::Yes);
        m.bulkEdit(
            [](TfrmMultiEdit* w) {
                QCOMPARE(w->windowTitle(), QStringLiteral("Mehrfachänderungen durchführen"));
                QCOMPARE(w->pcMain->currentWidget()->objectName(), QStringLiteral("tsMedia"));
                QVERIFY(!w->pcMain->isTabVisible(1)); // no reader fields for media
                // Anzahl holds the number of marked rows.
                QCOMPARE(w->Anzahl, 3);
                // Title and Subject append their text, while Freetext4 and Mediatype replace the
                // old value. The media type is picked by its combo text, which joins key and
                // description with ": ".
                tick(w, "Title", " (Neuauflage)", true);
                tick(w, "Freetext4", "Regal B");
                tick(w, "Mediatype", "CD:ROM: Kinder's Software");
                tick(w, "Subject", "Kunst", true);
                // typed but not ticked: stays out
                child<QLineEdit>(w, "edKeywords")->setText("nicht übernehmen");
            },
            "multiedit_media");
        // Exactly two messages appear: the confirmation, and the done message counting three rows.
        QCOMPARE(m.c.t.messages(), (QStringList{MultiEdit::confirmQuestion(), MultiEdit::doneMessage(3)}));
        for (int id : {1, 3, 4}) {
            QCOMPARE(m.value(id, "FREETEXT4").toString(), QStringLiteral("Regal B"));
            QCOMPARE(m.value(id, "MEDIATYPE").toInt(), 20);
            QVERIFY(m.value(id, "KEYWORDS").isNull());
        }
        // appended directly, the leading blank kept; an empty subject gets the text alone
        QCOMPARE(m.value(1, "TITLE").toString(), QStringLiteral("Mathe 5 (Neuauflage)"));
        QCOMPARE(m.value(4, "TITLE").toString(), QStringLiteral("Momo (Neuauflage)"));
        QCOMPARE(m.value(1, "SUBJECT").toString(), QStringLiteral("MathematikKunst"));
        QCOMPARE(m.value(4, "SUBJECT").toString(), QStringLiteral("Kunst"));
        // the unmarked medium is untouched, and the marks are gone
        QCOMPARE(m.value(5, "TITLE").toString(), QStringLiteral("Tintenherz"));
        QCOMPARE(m.value(5, "MEDIATYPE").toInt(), 1);
        QVERIFY(m.c.w->tableModel()->marked().isEmpty());
        // the record rules stamped every row
        QCOMPARE(
            m.c.scalar("select count(*) from books where UPDATEDATE is not null and ID in (1, 3, 4)").toInt(),
            3);
    }

    void freetextReplaceOrAppend_data()
    {
        // Book 1's FREETEXT4 is " alt" and book 2's is NULL. Replacing gives "-neu" for both,
        // while appending gives " alt-neu" and, for the NULL value, "-neu" alone.
        QTest::addColumn<bool>("append");
        QTest::addColumn<QString>("first");
        QTest::addColumn<QString>("second");
        QTest::newRow("ersetzen") << false << "-neu"
                                  << "-neu";
        QTest::newRow("anhängen") << true << " alt-neu"
                                  << "-neu";
    }
    void freetextReplaceOrAppend()
    {
        QFETCH(bool, append);
        Media m;
        m.mark({1, 2});
        m.c.t.dialogs().queueAnswer(Dialogs::Button::Yes);
        m.bulkEdit([&](TfrmMultiEdit* w) {
            QCOMPARE(child<QCheckBox>(w, "cbFreetext4")->text(), QStringLiteral("Freetext 4"));
            tick(w, "Freetext4", "-neu", append);
        });
        QTEST(m.value(1, "FREETEXT4").toString(), "first");
        QTEST(m.value(2, "FREETEXT4").toString(), "second");
    }

    void classToRecomputesBackDateOfLentSchoolbooks_data()
    {
        QTest::addColumn<Dialogs::Button>("answer");
        QTest::newRow("ja") << Dialogs::Button::Yes;
        QTest::newRow("nein") << Dialogs::Button::No;
    }
    void classToRecomputesBackDateOfLentSchoolbooks()
    {
        QFETCH(Dialogs::Button, answer);
        Media m;
        const QVariant novelDue = m.value(4, "DATE_BACK");
        m.mark({1, 3, 4});
        // The first Yes confirms the save, and the second queued answer decides the back date
        // question.
        m.c.t.dialogs().queueAnswer(Dialogs::Button::Yes);
        m.c.t.dialogs().queueAnswer(answer);
        m.bulkEdit([](TfrmMultiEdit* w) {
            // The progress bar is still at 0 while the fields are being filled.
            tick(w, "ClassTo", "7");
            QCOMPARE(w->pbProgress->value(), 0);
        });
        QCOMPARE(m.c.t.messages(), (QStringList{MultiEdit::confirmQuestion(), MultiEdit::backDateQuestion(),
                                                MultiEdit::doneMessage(3)}));
        // Ticking class-to also sets SB_USECLASS to 1, even for the novel that had 0.
        for (int id : {1, 3, 4}) {
            QCOMPARE(m.value(id, "SB_CLASS_TO").toInt(), 7);
            QCOMPARE(m.value(id, "SB_USECLASS").toInt(), 1);
        }
        // grade 5 with books up to grade 7: two more school years
        const QDate expected = answer == Dialogs::Button::Yes ? QDate(2033, 7, 15) : QDate(2031, 7, 15);
        // Book 1 is lent to a class 5 pupil. With class-to 7, Yes moves the seeded return date two
        // years on, and No keeps it. The protocol row follows the book.
        QCOMPARE(m.value(1, "DATE_BACK").toDate(), expected);
        QCOMPARE(m.c.scalar("select DATE_BACK_EXPECTED from protocol where ID = 1").toDate(), expected);
        // the school book on the shelf gets no date, the lent novel keeps its own
        QVERIFY(m.value(3, "DATE_BACK").isNull());
        QCOMPARE(m.value(4, "DATE_BACK"), novelDue);
        QCOMPARE(m.value(2, "SB_CLASS_TO").toInt(), 5); // not marked
    }

    void failingRowIsReportedAndTheOthersGoOn()
    {
        Media m;
        // medium 2's title cannot take the appended text
        m.c.t.conn().execute("update books set TITLE = :T where ID = 2",
                             {{"T", QString(505, QLatin1Char('a'))}});
        m.c.books()->refresh();
        m.mark({1, 2, 3});
        m.c.t.dialogs().queueAnswer(Dialogs::Button::Yes);
        m.bulkEdit([](TfrmMultiEdit* w) { tick(w, "Title", " Band 2", true); });
        // The messages are the confirmation, a database error for book 2, and then a done message
        // counting two rows instead of three.
        const QStringList messages = m.c.t.messages();
        QCOMPARE(messages.size(), 3);
        QVERIFY2(messages[1].startsWith("DbError error raised, with message : "), qPrintable(messages[1]));
        QCOMPARE(messages[2], MultiEdit::doneMessage(2));
        QCOMPARE(m.value(1, "TITLE").toString(), QStringLiteral("Mathe 5 Band 2"));
        QCOMPARE(m.value(3, "TITLE").toString(), QStringLiteral("Englisch 5 Band 2"));
        QCOMPARE(m.value(2, "TITLE").toString().size(), 505);
        // The dataset is back in browse state after the failed row, not left in an edit state.
        QCOMPARE(m.c.books()->state(), Dataset::Browse);
    }

    void badInputChangesNothing_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("message");
        // "5a" is rejected with a message naming the field and the value. Saving with nothing
        // ticked shows MultiEdit::nothingTicked().
        QTest::newRow("class with letters")
            << "ClassFrom"
            << "5a"
            << "Bei \"Klasse von\" ist \"5a\" keine gültige Zahl.\n\rBitte geben "
               "Sie eine ganze Zahl ein oder lassen Sie das Feld leer.";
        QTest::newRow("nothing ticked") << ""
                                        << "" << MultiEdit::nothingTicked();
    }
    void badInputChangesNothing()
    {
        QFETCH(QString, field);
        QFETCH(QString, text);
        Media m;
        m.mark({1, 2});
        // No answer is queued, because bad input must stop before the confirmation question. The
        // joined messages then hold only the error.
        m.c.t.dialogs().queueModal([&](QWidget* w) {
            auto* me = qobject_cast<TfrmMultiEdit*>(w);
            if (!field.isEmpty()) tick(me, field, text);
            me->btnSave->click();
            return me->result();
        });
        m.c.get<QAction>("mnMultiEdit")->trigger();
        QTEST(m.c.t.messages().join("|"), "message");
        // Book 1 keeps class-from 5 after the rejected input.
        QCOMPARE(m.value(1, "SB_CLASS_FROM").toInt(), 5);
        QCOMPARE(m.c.w->tableModel()->marked().size(), 2); // the marks stay for another try
    }

    void noMarkedRowsNoWindow()
    {
        Media m;
        m.c.showPage("tsTable");
        // With no marks, the action shows one message and opens no window, so no modal handler is
        // queued.
        m.c.get<QAction>("mnMultiEdit")->trigger();
        QCOMPARE(m.c.t.messages(), QStringList{"Es wurden keine Zeilen markiert."});
    }

    void markedReadersChange()
    {
        TestDataModule t([](Connection& c) {
            // Three readers share a maximum of 3 titles and one ZIP, and only readers 1 and 3 get
            // marked.
            SeedRows{"readers",
                     {"ID", "LASTNAME", "FIRSTNAME", "ACTIVE", "CLASS", "ZIP", "B_MAXTITLES", "MAXTITLES",
                      "B_CHECKED"},
                     {{1, "Berger", "Sabine", 1, 5, "12345", 1, 3, 0},
                      {2, "Müller", "Anna", 1, 5, "12345", 1, 3, 0},
                      {3, "Özdemir", "Can", 1, 6, "12345", 1, 3, 0}}}
                .insertInto(c);
        });
        TfrmReaders w(*t.dm);
        w.show();
        QVERIFY(QTest::qWaitForWindowActive(&w));
        child<QTabWidget>(&w, "PageControl1")->setCurrentIndex(1);
        Dataset* ds = t.dm->qryReaders;
        for (int id : {1, 3}) {
            QVERIFY(ds->locate("ID", id));
            // After locate, the dataset's current row is the located reader, so setMarked marks
            // IDs 1 and 3.
            w.tableModel()->setMarked(ds->currentRow(), true);
        }
        t.dialogs().queueAnswer(Dialogs::Button::Yes);
        QString page;
        t.dialogs().queueModal([&](QWidget* window) {
            auto* me = qobject_cast<TfrmMultiEdit*>(window);
            page = me->pcMain->currentWidget()->objectName();
            // MaxTitles ticked with an empty value clears MAXTITLES to NULL and sets B_MAXTITLES
            // to 0. Checked with any text sets B_CHECKED to 1.
            tick(me, "MaxTitles", "");
            tick(me, "ClassPrefix", "Kl. ");
            tick(me, "Class", "7");
            tick(me, "Checked", "x");
            me->show();
            keepShot(me, "multiedit_readers");
            me->btnSave->click();
            return me->result();
        });
        child<QAction>(&w, "mnMultiEdit")->trigger();
        // Opened from the readers window, the bulk edit shows the tsReaders page.
        QCOMPARE(page, QStringLiteral("tsReaders"));
        QCOMPARE(t.messages(), (QStringList{MultiEdit::confirmQuestion(), MultiEdit::doneMessage(2)}));
        const ResultSet r =
            t.conn().select("select ID, MAXTITLES, B_MAXTITLES, CLASS_PREFIX, CLASS, B_CHECKED, ZIP "
                            "from readers order by ID");
        for (int row : {0, 2}) {
            QVERIFY(r.value(row, 1).isNull());
            QCOMPARE(r.value(row, 2).toInt(), 0);
            QCOMPARE(r.value(row, 3).toString(), QStringLiteral("Kl. "));
            QCOMPARE(r.value(row, 4).toInt(), 7);
            QCOMPARE(r.value(row, 5).toInt(), 1);
            // ZIP wasn't ticked, so it keeps its seeded value.
            QCOMPARE(r.value(row, 6).toString(), QStringLiteral("12345"));
        }
        QCOMPARE(r.value(1, 1).toInt(), 3); // Anna was not marked
        QCOMPARE(r.value(1, 4).toInt(), 5);
        // Saving removes the marks from the readers table.
        QCOMPARE(w.tableModel()->markedCount(), 0);
    }
};

QTEST_MAIN(TestMultiEdit)
#include "tst_multiedit.moc"
