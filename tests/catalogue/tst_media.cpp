/*
 * Drives the media window through its widgets and checks the outcome in the database rows, in the
 * window's dataset state and in the collected messages. Each test builds a Catalogue, sometimes
 * with a seeding function run against the connection. It then opens the window and types, clicks
 * and triggers actions through the MediaWindowSteps helpers. Dialog answers are queued before the
 * step that asks, so each question is answered in order. Hooks such as internetLookup, newAuthor,
 * newPublisher and printLabelPage are replaced between create() and open(), so the test records
 * the calls. Data-driven tests pair a _data slot that fills rows with the slot of the same name
 * that fetches them.
 */
#include "mediawindowsteps.h"
#include "platform/RegistryStore.h"
#include "platform/uiDataBinder.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QLabel>
#include <QPushButton>
#include <QScreen>

// The media window driven as the librarian does: typing into its fields,
// clicking its buttons, answering its questions; the database and the
// messages tell what happened.
namespace {

using namespace MediaWindowSteps;

// The window's messages are compared with these texts character for character, including the
// "\n\r" separators, so any change of wording in the window must be copied here.
const QString kEmptyRecord = QStringLiteral("Ein leerer Datensatz kann nicht gespeichert werden.\n\rBitte "
                                            "füllen Sie mindestens das Feld Name / Titel aus.");
// Expected when a barcode is requested while BOOKLABEL_TYPE is '0'; the createBarcode row for
// simple labels also checks that no code is drawn.
const QString kSimpleLabels = QStringLiteral(
    "Ein Barcode kann nur erstellt werden, wenn die Druckoption \"Buchdaten-Labels\" in den "
    "Medieneinstellungen "
    "aktiviert ist.\n\rSind die einfachen Labels ausgewählt, drucken Sie vorab über Datei -> Drucken -> "
    "Buchaufkleber Ihre automatisch erzeugten Barcodes\n\rund kleben diese bei Bedarf (mehrfach vorhandene "
    "Mendien, Medien ohne Barcode) auf das efasste Medium und scannen den Code anschließend ein.");
// The question asked before an existing barcode is overwritten; the Yes and No rows of
// createBarcode both expect it, but only Yes leads to a new code.
const QString kReplaceBarcode = QStringLiteral(
    "Es ist bereits ein Barcode hinterlegt. Sind Sie sicher, dass Sie einen neuen Barcode erzeugen möchten?");
// Asked after SB_CLASS_TO of a lent schoolbook changes; the answer decides whether DATE_BACK in
// books and DATE_BACK_EXPECTED in protocol are recomputed.
const QString kClassQuestion =
    QStringLiteral("Sie haben die Klassenstufe bei einem bereits ausgeliehenen Buch "
                   "geändert.\n\rSoll das Rückgabedatum mit der neuen Klassenstufe neu "
                   "berechnet werden?");
// Recorded before the class question when the entered class is above the highest class in
// settings; the '11' row expects it first and the question second.
const QString kClassWarning =
    QStringLiteral("#### ACHTUNG #####\n\rDie angegebene Klassenstufe ist größer als die "
                   "in den Einstellungen angegebene höchste Klassenstufe.");

} // namespace

// Each private slot is one test run by QTest; a slot ending in _data supplies the rows for the
// slot of the same name, which reads them with QFETCH.
class TestMedia : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // --- creating, editing, deleting ---

    void createEditAndDeleteAMedium()
    {
        // Built without a seeding function; the author, publisher and media type chosen below are
        // expected to be stored as ID 1.
        Catalogue c;
        c.open();
        // btnNew puts the dataset into Insert, switches to the details tab and focuses the barcode
        // field, which the next three checks confirm.
        c.get<QPushButton>("btnNew")->click();
        QCOMPARE(c.books()->state(), Dataset::Insert);
        QCOMPARE(c.get<QTabWidget>("pcMain")->currentWidget()->objectName(), QStringLiteral("tsDetails"));
        auto* edBarcode = c.get<QLineEdit>("edBarcode");
        QCOMPARE(QApplication::focusWidget(), edBarcode);

        // Like the 'own code' row of barcodeStartsTheLookupOnlyForNewForeignCodes, this code
        // begins with 2000001, for which no lookup is expected when Tab leaves the field.
        typeInto(edBarcode, QStringLiteral("2000001000021"));
        QTest::keyClick(edBarcode, Qt::Key_Tab);
        typeInto(c.get<QLineEdit>("edTitle"), QStringLiteral("Ronja Räubertochter"));
        choose(c.get<QComboBox>("cbAuthor"), QStringLiteral("Lindgren,Astrid"));
        choose(c.get<QComboBox>("cbPublisher"), QStringLiteral("Oetinger"));
        choose(c.get<QComboBox>("cbMediatype"), QStringLiteral("Buch"));
        // The price is typed with a decimal comma; the select below multiplies PRICE by 100 and
        // casts it, so 12,50 must come back as the integer 1250.
        typeInto(c.get<QLineEdit>("edPrice"), QStringLiteral("12,50"));
        // Posting through the navigator saves the insert; an empty message list afterwards shows
        // that no validation message or question came up.
        c.nav("nbPost")->click();

        QCOMPARE(c.t.messages(), QStringList());
        QCOMPARE(c.books()->state(), Dataset::Browse);
        // All checked columns are read from the rows matching the barcode, so a size of exactly 1
        // also proves the code was stored once.
        const ResultSet saved = c.t.conn().select(
            "select ID, TITLE, AUTHORID, PUBLISHERID, MEDIATYPE, cast(PRICE * 100 as integer), PRINT_LABEL, "
            "INVENTORYNO from books where BARCODE = '2000001000021'");
        QCOMPARE(saved.size(), 1);
        const int id = saved.value(0, 0).toInt();
        QCOMPARE(saved.value(0, 1).toString(), QStringLiteral("Ronja Räubertochter"));
        QCOMPARE(saved.value(0, 2).toInt(), 1);
        QCOMPARE(saved.value(0, 3).toInt(), 1);
        QCOMPARE(saved.value(0, 4).toInt(), 1);
        QCOMPARE(saved.value(0, 5).toInt(), 1250);
        // The new medium carries PRINT_LABEL 1, the same flag fullLabelPageOffersPrinting seeds
        // for the media it counts as pending.
        QCOMPARE(saved.value(0, 6).toInt(), 1);
        QVERIFY(!saved.value(0, 7).toString().isEmpty()); // INV_AUTO: the database numbered it
        // the window shows the saved medium with its inventory number
        QCOMPARE(c.books()->value("ID").toInt(), id);
        // The inventory number is assigned by the database on post, so the field showing it proves
        // the window read the saved row back.
        QCOMPARE(c.get<QLineEdit>("edInventoryNo")->text(), saved.value(0, 7).toString());
        QCOMPARE(c.get<QLabel>("lblHeading")->text(), QStringLiteral("Ronja Räubertochter"));

        // editing: a change and "Speichern und Schließen"
        typeInto(c.get<QLineEdit>("edSubTitle"), QStringLiteral("Roman"));
        // Typing alone moves the dataset from Browse to Edit; no separate edit call is made.
        QCOMPARE(c.books()->state(), Dataset::Edit);
        c.get<QPushButton>("btnSaveClose")->click();
        // btnSaveClose saves and hides the window; the SUBTITLE query then confirms the change
        // reached the database.
        QVERIFY(!c.w->isVisible());
        QCOMPARE(c.scalar(QStringLiteral("select SUBTITLE from books where ID = %1").arg(id)).toString(),
                 QStringLiteral("Roman"));

        // deleting after the confirmation
        c.open();
        // Reopening lands on the saved medium, which is the record the delete acts on.
        QCOMPARE(c.books()->value("ID").toInt(), id);
        // The Yes answer is queued before the click because the confirmation is asked inside it;
        // allAnswersUsed then proves the question was really asked.
        c.t.dialogs().queueAnswer(Dialogs::Button::Yes);
        c.nav("nbDelete")->click();
        QVERIFY(c.t.dialogs().allAnswersUsed());
        QCOMPARE(c.scalar(QStringLiteral("select count(*) from books where ID = %1").arg(id)).toInt(), 0);
    }

    // Each row holds a title (empty: none typed), a field object name with text for it (empty:
    // skipped) and the single message expected on post.
    void badInputIsRefusedAndNothingSaved_data()
    {
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("message");
        QTest::newRow("empty medium") << ""
                                      << ""
                                      << "" << kEmptyRecord;
        // Expected messages come from DataBinder's own builders, so these rows follow the binder's
        // wording instead of copying it.
        QTest::newRow("price with letters")
            << "Momo"
            << "edPrice"
            << "12,5x" << DataBinder::invalidMoneyMessage(QStringLiteral("12,5x"));
        QTest::newRow("31 February") << "Momo"
                                     << "edPublishingDate"
                                     << "31.02.2024"
                                     << DataBinder::invalidDateMessage(QStringLiteral("31.02.2024"));
        QTest::newRow("number with letters")
            << "Momo"
            << "edAntolinNumRead"
            << "viel" << DataBinder::invalidNumberMessage(QStringLiteral("viel"));
    }
    void badInputIsRefusedAndNothingSaved()
    {
        QFETCH(QString, title);
        QFETCH(QString, field);
        QFETCH(QString, text);
        QFETCH(QString, message);
        Catalogue c;
        c.open();
        c.get<QPushButton>("btnNew")->click();
        if (!title.isEmpty()) typeInto(c.get<QLineEdit>("edTitle"), title);
        // get takes a C string, so the field name from the data row is converted with toLatin1
        // first.
        if (!field.isEmpty()) typeInto(c.get<QLineEdit>(field.toLatin1().constData()), text);
        c.nav("nbPost")->click();
        QCOMPARE(c.t.messages(), QStringList{message});
        QCOMPARE(c.books()->state(), Dataset::Insert); // nothing typed is lost
        // The default Catalogue holds no media here, so a count of 0 proves the refused post wrote
        // nothing.
        QCOMPARE(c.scalar("select count(*) from books").toInt(), 0);
    }

    void lentMediumIsNotDeleted()
    {
        // The seed makes reader 1 the holder with today's DATE_OUT, so the only medium is a lent
        // one.
        Catalogue c([](Connection& db) {
            seedLibrary(db);
            db.execute(
                "insert into books (ID, TITLE, READERID, DATE_OUT) values (1, 'Momo', 1, current_date)");
        });
        c.open();
        // Yes is given to the delete confirmation, so the refusal must come from the lent check
        // and not from a declined question.
        c.t.dialogs().queueAnswer(Dialogs::Button::Yes);
        c.nav("nbDelete")->click();
        // Only the last message is compared, because the confirmation question is recorded in the
        // messages before the refusal.
        QCOMPARE(
            c.t.messages().last(),
            QStringLiteral(
                "Das Medium kann nicht gelöscht werden, so lange es noch an einen Leser augeliehen ist"));
        QCOMPARE(c.scalar("select count(*) from books").toInt(), 1);
    }

    // --- barcodes ---

    void createBarcode_data()
    {
        // labelType is written to settings.BOOKLABEL_TYPE; present is the stored barcode, with
        // empty seeding NULL; created says whether edBarcode should end up with a fresh code.
        QTest::addColumn<QString>("labelType");
        QTest::addColumn<QString>("present");
        QTest::addColumn<int>("answer"); // -1: no question expected
        QTest::addColumn<bool>("created");
        QTest::addColumn<QStringList>("messages");
        QTest::newRow("book-data labels, no code yet") << "1"
                                                       << "" << -1 << true << QStringList();
        QTest::newRow("book-data labels, replaced after Yes")
            << "1"
            << "9783789141633" << int(Dialogs::Button::Yes) << true << QStringList{kReplaceBarcode};
        QTest::newRow("book-data labels, No keeps the code")
            << "1"
            << "9783789141633" << int(Dialogs::Button::No) << false << QStringList{kReplaceBarcode};
        QTest::newRow("simple labels refuse") << "0"
                                              << "" << -1 << false << QStringList{kSimpleLabels};
    }
    void createBarcode()
    {
        QFETCH(QString, labelType);
        QFETCH(QString, present);
        QFETCH(int, answer);
        QFETCH(bool, created);
        QFETCH(QStringList, messages);
        // Captures by reference so the seed sees this row's labelType and present.
        Catalogue c([&](Connection& db) {
            seedLibrary(db);
            db.execute("update settings set BOOKLABEL_TYPE = :T", {{"T", labelType}});
            db.execute("insert into books (ID, TITLE, BARCODE) values (1, 'Momo', :B)",
                       {{"B", present.isEmpty() ? QVariant() : QVariant(present)}});
        });
        c.open();
        // BARCODE_GEN is read before the action; a created code is built from the next value, and
        // after a refusal the generator must still read the same number.
        const qint64 counter = c.t.conn().generatorValue("BARCODE_GEN");
        // Rows with -1 queue nothing; an unexpected question would still be recorded in messages
        // and break the comparison below.
        if (answer >= 0) c.t.dialogs().queueAnswer(Dialogs::Button(answer));
        c.w->findChild<QAction*>("mnCreateBarcode")->trigger();

        QCOMPARE(c.t.messages(), messages);
        // The expected code is "2000001" followed by counter + 1 padded to five digits with zeros,
        // passed through Tdmtamlo_sql::BerechnePruefziffer; with counter 7 the input is
        // "200000100008".
        const QString expected = Tdmtamlo_sql::BerechnePruefziffer(
            QStringLiteral("2000001%1").arg(counter + 1, 5, 10, QChar('0')));
        if (created) {
            QCOMPARE(c.get<QLineEdit>("edBarcode")->text(), expected);
            // A created code is only written into the record, which stays in Edit and is not
            // posted.
            QCOMPARE(c.books()->state(), Dataset::Edit);
            QCOMPARE(c.books()->text("BARCODE"), expected);
        } else {
            QCOMPARE(c.get<QLineEdit>("edBarcode")->text(), present);
            // An unchanged generator shows that no number was drawn for a code that was then not
            // used.
            QCOMPARE(c.t.conn().generatorValue("BARCODE_GEN"), counter); // no code used up
        }
    }

    void duplicateBarcodeOnLeavingTheField_data()
    {
        QTest::addColumn<QString>("labelType");
        QTest::newRow("book-data labels: a fresh code, saved") << "1";
        QTest::newRow("simple labels: told, code stays") << "0";
    }
    void duplicateBarcodeOnLeavingTheField()
    {
        QFETCH(QString, labelType);
        Catalogue c([&](Connection& db) {
            seedLibrary(db);
            db.execute("update settings set BOOKLABEL_TYPE = :T", {{"T", labelType}});
            db.execute("insert into books (ID, TITLE, BARCODE) values (1, 'Momo', '9783522202601')");
            db.execute("insert into books (ID, TITLE) values (2, 'Momo (zweites Exemplar)')");
        });
        c.open();
        // Medium 2 has no barcode; moving to it makes the typed code collide with the one stored
        // on medium 1.
        QVERIFY(c.books()->locate("ID", 2));
        auto* edBarcode = c.get<QLineEdit>("edBarcode");
        typeInto(edBarcode, QStringLiteral("9783522202601"));
        // Tab leaves the field, which is the step after which the duplicate is expected to be
        // handled.
        QTest::keyClick(edBarcode, Qt::Key_Tab);

        // Read from the database, so the book-data case proves the replacement was saved and not
        // only shown.
        const QVariant stored = c.scalar("select BARCODE from books where ID = 2");
        if (labelType == QLatin1String("1")) {
            QCOMPARE(c.t.messages(), QStringList());
            // With book-data labels the duplicate is replaced by a 13-character code beginning
            // with 2000001, shown in the field and posted, as Browse confirms.
            QVERIFY(stored.toString().startsWith(QLatin1String("2000001")));
            QCOMPARE(stored.toString().size(), 13);
            QCOMPARE(edBarcode->text(), stored.toString());
            QCOMPARE(c.books()->state(), Dataset::Browse);
        } else {
            // With simple labels one message names one other medium, the field keeps the typed
            // code, medium 2's stored BARCODE stays NULL and the record waits in Edit.
            QCOMPARE(c.t.messages(), QStringList{QStringLiteral(
                                         "Dieser Barcode ist bereits in 1 anderen Medien verwendet.")});
            QVERIFY(stored.isNull());
            QCOMPARE(edBarcode->text(), QStringLiteral("9783522202601"));
            QCOMPARE(c.books()->state(), Dataset::Edit);
        }
    }

    // The lookup starts for a new medium whose code looks like an EAN, not
    // for the library's own codes nor for media already catalogued.
    void barcodeStartsTheLookupOnlyForNewForeignCodes_data()
    {
        // newMedium says whether btnNew is clicked first; key is the code the lookup hook should
        // receive, empty when the hook must not run.
        QTest::addColumn<bool>("newMedium");
        QTest::addColumn<QString>("barcode");
        QTest::addColumn<QString>("key");
        QTest::newRow("EAN of a new medium") << true << "9783522202601"
                                             << "9783522202601";
        QTest::newRow("own code of a new medium") << true << "2000001000045"
                                                  << "";
        QTest::newRow("EAN typed into a catalogued medium") << false << "9783522202601"
                                                            << "";
    }
    void barcodeStartsTheLookupOnlyForNewForeignCodes()
    {
        QFETCH(bool, newMedium);
        QFETCH(QString, barcode);
        QFETCH(QString, key);
        Catalogue c([](Connection& db) {
            seedLibrary(db);
            db.execute("insert into books (ID, TITLE) values (1, 'Momo')");
        });
        QStringList keys;
        // create() returns the window before open(), so the hook is in place before any barcode is
        // entered.
        TfrmMedia& w = c.create();
        // The hook appends every key it receives, so a second call would also show up in the
        // comparison below.
        w.internetLookup = [&](const QString& k) {
            keys << k;
            c.books()->setValue("TITLE", QStringLiteral("Momo")); // what the lookup found
        };
        c.open();
        // Without btnNew the barcode is typed into medium 1, which is already catalogued.
        if (newMedium) c.get<QPushButton>("btnNew")->click();
        auto* edBarcode = c.get<QLineEdit>("edBarcode");
        typeInto(edBarcode, barcode);
        QTest::keyClick(edBarcode, Qt::Key_Tab);
        // An empty key means the list must stay empty, that is, the hook never ran.
        QCOMPARE(keys, key.isEmpty() ? QStringList() : QStringList{key});
        QCOMPARE(c.t.messages(), QStringList());
    }

    // --- search and sort ---

    void sortOrderDirectionAndOnlyMarked()
    {
        // seedShelf holds four media; the first check confirms the window opens sorted by title.
        Catalogue c(seedShelf);
        c.open();
        QCOMPARE(c.get<QComboBox>("cbSortOrder")->currentText(), QStringLiteral("Titel"));
        QCOMPARE(listedIds(c.books()), (QList<int>{2, 1, 4, 3}));
        c.get<QComboBox>("cbSortOrder")->setCurrentIndex(2); // "Barcode"
        QCOMPARE(listedIds(c.books()), (QList<int>{2, 3, 1, 4}));
        c.get<QCheckBox>("cbDesc")->click();
        // Descending reverses the barcode order exactly: 2, 3, 1, 4 becomes 4, 1, 3, 2.
        QCOMPARE(listedIds(c.books()), (QList<int>{4, 1, 3, 2}));
        // only the duplicates, by barcode
        c.get<QCheckBox>("cbOnlyMarked")->click();
        QCOMPARE(listedIds(c.books()), (QList<int>{2, 3}));
        // Unticking cbOnlyMarked lifts the filter again and all four media are listed.
        c.get<QCheckBox>("cbOnlyMarked")->click();
        QCOMPARE(listedIds(c.books()).size(), 4);
    }

    void quickSearchStartsWithTheThirdCharacter()
    {
        // Typing adds one key at a time: with one or two characters the list stays unfiltered, and
        // the third narrows it to medium 3 alone.
        Catalogue c(seedShelf);
        c.open();
        auto* edSearch = c.get<QLineEdit>("edSearch");
        typeInto(edSearch, QStringLiteral("t"));
        QCOMPARE(listedIds(c.books()).size(), 4);
        typeInto(edSearch, QStringLiteral("i")); // "ti" would find Tintenherz alone
        QCOMPARE(listedIds(c.books()).size(), 4);
        typeInto(edSearch, QStringLiteral("n"));
        QCOMPARE(listedIds(c.books()), QList<int>{3});
        // Clearing the field brings back the unfiltered list.
        edSearch->clear();
        QCOMPARE(listedIds(c.books()).size(), 4);
        // a scanned code finds its medium
        typeInto(edSearch, QStringLiteral("2000001000045"));
        QCOMPARE(listedIds(c.books()), QList<int>{4});
        QCOMPARE(c.t.messages(), QStringList());
    }

    // After a new medium the list shows newest first; the user's own order
    // comes back with the next start of the window.
    void newMediumShowsNewestFirstAndTheOrderComesBack_data()
    {
        // saveWith picks the saving control: the navigator's post, or btnSave, which also starts
        // the next new medium.
        QTest::addColumn<QString>("saveWith");
        QTest::newRow("navigator post") << "nbPost";
        QTest::newRow("Speichern und Neu") << "btnSave";
    }
    void newMediumShowsNewestFirstAndTheOrderComesBack()
    {
        QFETCH(QString, saveWith);
        Catalogue c(seedShelf);
        c.open();
        auto* sort = c.get<QComboBox>("cbSortOrder");
        sort->setCurrentIndex(5); // "Verlag"
        c.get<QPushButton>("btnNew")->click();
        typeInto(c.get<QLineEdit>("edTitle"), QStringLiteral("Das Sams"));
        if (saveWith == QLatin1String("nbPost"))
            c.nav("nbPost")->click();
        else
            c.get<QPushButton>("btnSave")->click();

        QCOMPARE(c.t.messages(), QStringList());
        const int newId = c.scalar("select ID from books where TITLE = 'Das Sams'").toInt();
        QVERIFY(newId > 4);
        // Both the combo and the data module's fSortOrderBooks must switch; the next start then
        // shows whether NONE was kept as the user's order.
        QCOMPARE(sort->currentText(), QStringLiteral("-keine-"));
        QCOMPARE(c.dm().fSortOrderBooks, QStringLiteral("NONE"));
        if (saveWith == QLatin1String("btnSave")) {
            QCOMPARE(c.books()->state(), Dataset::Insert); // the next one is being captured
            // The first listed entry is skipped; the saved medium comes next, then medium 4.
            QCOMPARE(listedIds(c.books()).mid(1, 2), (QList<int>{newId, 4}));
        } else {
            QCOMPARE(c.books()->value("ID").toInt(), newId);
            QCOMPARE(listedIds(c.books()).first(), newId);
        }
        // btnCancel on the untouched record closes the window without a question, as
        // closingWhileTypingAsks also expects.
        c.get<QPushButton>("btnCancel")->click();
        QVERIFY(!c.w->isVisible());

        c.w.reset(); // the next start of the program
        // A fresh window brings back "Verlag" and an fSortOrderBooks starting with Publishername,
        // so NONE was not kept as the user's order.
        c.create();
        QCOMPARE(c.get<QComboBox>("cbSortOrder")->currentText(), QStringLiteral("Verlag"));
        QVERIFY(c.dm().fSortOrderBooks.startsWith(QLatin1String("Publishername")));
    }

    void fullLabelPageOffersPrinting_data()
    {
        // pending is how many media are seeded with PRINT_LABEL 1 before the new one is posted.
        QTest::addColumn<QString>("labelType");
        QTest::addColumn<int>("pending");
        QTest::addColumn<bool>("offered");
        // With 20 pending the posted medium is the 21st and the hook is called once with true;
        // with 19 it is the 20th and is not called; simple labels never call it.
        QTest::newRow("book-data labels, 21st medium") << "1" << 20 << true;
        QTest::newRow("book-data labels, 20th medium") << "1" << 19 << false;
        QTest::newRow("simple labels never") << "0" << 20 << false;
    }
    void fullLabelPageOffersPrinting()
    {
        QFETCH(QString, labelType);
        QFETCH(int, pending);
        QFETCH(bool, offered);
        Catalogue c([&](Connection& db) {
            seedLibrary(db);
            db.execute("update settings set BOOKLABEL_TYPE = :T", {{"T", labelType}});
            for (int i = 1; i <= pending; ++i)
                db.execute("insert into books (ID, TITLE, PRINT_LABEL) values (:I, :T, 1)",
                           {{"I", i}, {"T", QStringLiteral("Band %1").arg(i)}});
        });
        QList<bool> asked;
        // printLabelPage is replaced so each offer is recorded with its askUser flag instead of
        // printing.
        c.create().printLabelPage = [&](bool askUser) { asked << askUser; };
        c.open();
        c.get<QPushButton>("btnNew")->click();
        typeInto(c.get<QLineEdit>("edTitle"), QStringLiteral("Das Sams"));
        c.nav("nbPost")->click();
        QCOMPARE(asked, offered ? QList<bool>{true} : QList<bool>());
    }

    // Media lent to pupils who have left and are more than two classes past
    // the highest class, whatever "nur markierte" says.
    void classOverflowList()
    {
        // Only book 1 is expected: its reader 11 has left with class 13, reader 12 has left with
        // class 12, reader 13 is still active with class 14, and book 4 is not lent.
        Catalogue c([](Connection& db) {
            seedLibrary(db);
            db.execute("insert into readers (ID, LASTNAME, CLASS, ACTIVE) values (11, 'Abgang', 13, 0)");
            db.execute("insert into readers (ID, LASTNAME, CLASS, ACTIVE) values (12, 'Knapp', 12, 0)");
            db.execute("insert into readers (ID, LASTNAME, CLASS, ACTIVE) values (13, 'Aktiv', 14, 1)");
            db.execute("insert into books (ID, TITLE, READERID, PMARK) values (1, 'Atlas', 11, 0)");
            db.execute("insert into books (ID, TITLE, READERID, PMARK) values (2, 'Biologie', 12, 1)");
            db.execute("insert into books (ID, TITLE, READERID, PMARK) values (3, 'Chemie', 13, 1)");
            db.execute("insert into books (ID, TITLE, PMARK) values (4, 'Deutsch', 1)");
        });
        TfrmMedia& w = c.create();
        // Book 1 has PMARK 0 while books 2 and 3 have 1, so a result of {1} shows the tick does
        // not filter this list.
        c.get<QCheckBox>("cbOnlyMarked")->setChecked(true);
        QList<int> shown;
        // The list is captured inside the queued modal handler while the window is up, and only
        // when the window passed in is w; the handler returns 0.
        c.t.dialogs().queueModal([&](QWidget* window) {
            if (window == &w) shown = listedIds(c.books());
            return 0;
        });
        // #CLASSOVERFLOW# is the search text that selects the overflow list.
        w.showWithSearch(QStringLiteral("#CLASSOVERFLOW#"));
        QCOMPARE(shown, QList<int>{1});
    }

    // --- school books ---

    void classRangeOfALentSchoolbook_data()
    {
        // classTo is typed over SB_CLASS_TO, which is 5; years is the expected offset, or -1 when
        // the seeded return date must stay.
        QTest::addColumn<QString>("classTo");
        QTest::addColumn<int>("answer");
        QTest::addColumn<int>("years"); // the new return date: years after the school's return date
        // The offsets match classTo minus SB_CLASS_FROM (5): 8 gives 3 and 11 gives 6.
        QTest::newRow("Yes recomputes") << "8" << int(Dialogs::Button::Yes) << 3;
        QTest::newRow("No changes nothing") << "8" << int(Dialogs::Button::No) << -1;
        QTest::newRow("above the highest class: warned, then asked")
            << "11" << int(Dialogs::Button::Yes) << 6;
    }
    void classRangeOfALentSchoolbook()
    {
        QFETCH(QString, classTo);
        QFETCH(int, answer);
        QFETCH(int, years);
        Catalogue c([](Connection& db) {
            seedLibrary(db);
            // Medium 1 is a schoolbook for classes 5 to 5, lent to reader 1, with an open protocol
            // row holding the same dates, so both places must change together.
            db.execute(
                "insert into books (ID, TITLE, ISSCHOOLBOOK, SB_USECLASS, SB_CLASS_FROM, SB_CLASS_TO, "
                "MEDIATYPE, SUBJECT, READERID, DATE_OUT, DATE_BACK) values (1, 'Mathematik 5', 1, 1, 5, 5, "
                "1, 'Mathematik', 1, '2024-08-20', '2025-07-15')");
            db.execute(
                "insert into protocol (ID, BOOKID, READERID, DATE_OUT, DATE_BACK_EXPECTED, STATUS) values "
                "(1, 1, 1, '2024-08-20', '2025-07-15', 1)");
        });
        c.open();
        auto* edClassTo = c.get<QLineEdit>("edClassTo");
        // edClassTo must be enabled for the lent schoolbook, or the typing below would change
        // nothing.
        QVERIFY(edClassTo->isEnabled());
        // replaceText is used here; typeInto adds to the existing text, as the quick-search test
        // shows.
        replaceText(edClassTo, classTo);
        // One answer is queued for the single question; in the '11' row the warning comes before
        // it in the messages.
        c.t.dialogs().queueAnswer(Dialogs::Button(answer));
        QTest::keyClick(edClassTo, Qt::Key_Tab);

        QVERIFY(c.t.dialogs().allAnswersUsed());
        const QStringList expectedMessages = classTo == QLatin1String("11")
                                                 ? QStringList{kClassWarning, kClassQuestion}
                                                 : QStringList{kClassQuestion};
        QCOMPARE(c.t.messages(), expectedMessages);
        const QDate old(2025, 7, 15);
        // The expected date is computed by the database from settings.SCHOOLBOOKRETURNDATE, so the
        // test does not depend on the seeded settings value.
        const QDate expected =
            years < 0
                ? old
                : c.scalar(QStringLiteral("select dateadd(%1 year to SCHOOLBOOKRETURNDATE) from settings")
                               .arg(years))
                      .toDate();
        QCOMPARE(c.scalar("select DATE_BACK from books where ID = 1").toDate(), expected);
        QCOMPARE(c.scalar("select DATE_BACK_EXPECTED from protocol where ID = 1").toDate(), expected);
        // On No the class change is dropped too and SB_CLASS_TO stays 5.
        QCOMPARE(c.scalar("select SB_CLASS_TO from books where ID = 1").toInt(),
                 years < 0 ? 5 : classTo.toInt());
    }

    void missingSchoolbookFieldsArePaintedRed()
    {
        Catalogue c([](Connection& db) {
            seedLibrary(db);
            // SB_CLASS_TO and SUBJECT are left empty while SB_CLASS_FROM is 7, so only those two
            // fields should be flagged.
            db.execute("insert into books (ID, TITLE, ISSCHOOLBOOK, SB_USECLASS, SB_CLASS_FROM, MEDIATYPE) "
                       "values (1, 'Englisch 7', 1, 1, 7, 1)");
        });
        TfrmMedia& w = c.open();
        // The flag is read from the palette's Base role of each widget.
        const auto base = [](QWidget* x) { return x->palette().color(QPalette::Base); };
        QCOMPARE(base(c.get<QLineEdit>("edClassTo")), QColor(Qt::red));
        QCOMPARE(base(c.get<QComboBox>("cbSubject")), QColor(Qt::red));
        QVERIFY(base(c.get<QLineEdit>("edClassFrom")) != QColor(Qt::red));
        // checkSchoolbookFields agrees with the colouring: false while fields are missing, true
        // once both are filled.
        QVERIFY(!w.checkSchoolbookFields());

        typeInto(c.get<QLineEdit>("edClassTo"), QStringLiteral("8"));
        QTest::keyClick(c.get<QLineEdit>("edClassTo"), Qt::Key_Tab);
        typeInto(c.get<QComboBox>("cbSubject")->lineEdit(), QStringLiteral("Englisch"));
        // After filling, edClassTo's base colour is the window's bgColor.
        QCOMPARE(base(c.get<QLineEdit>("edClassTo")), w.bgColor);
        QVERIFY(w.checkSchoolbookFields());
        // Saving proves the filled values are in the record and not only in the widgets.
        c.get<QPushButton>("btnSaveClose")->click();
        QCOMPARE(c.scalar("select SUBJECT from books where ID = 1").toString(), QStringLiteral("Englisch"));
        QCOMPARE(c.scalar("select SB_CLASS_TO from books where ID = 1").toInt(), 8);
    }

    // The subject list holds each subject once, also after a new subject was
    // saved and the window activated again.
    void subjectListHoldsEachSubjectOnce()
    {
        Catalogue c([](Connection& db) {
            seedLibrary(db);
            // Mathe is on two media, so a list built without dropping duplicates would hold it
            // twice.
            db.execute("insert into books (ID, TITLE, ISSCHOOLBOOK, SUBJECT, MEDIATYPE) values (1, 'A', 1, "
                       "'Mathe', 1)");
            db.execute("insert into books (ID, TITLE, ISSCHOOLBOOK, SUBJECT, MEDIATYPE) values (2, 'B', 1, "
                       "'Deutsch', 1)");
            db.execute("insert into books (ID, TITLE, ISSCHOOLBOOK, SUBJECT, MEDIATYPE) values (3, 'C', 1, "
                       "'Mathe', 1)");
            db.execute("insert into books (ID, TITLE, MEDIATYPE) values (4, 'D', 1)");
        });
        TfrmMedia& w = c.open();
        auto* subject = c.get<QComboBox>("cbSubject");
        // Items are sorted before comparing, so which subjects appear and how often is checked,
        // not their order.
        const auto items = [subject] {
            QStringList l;
            for (int i = 0; i < subject->count(); ++i)
                l << subject->itemText(i);
            std::sort(l.begin(), l.end());
            return l;
        };
        // Focus is moved onto the combo before each read, and off and on again after FormActivate,
        // so each read follows a fresh entry into the combo.
        subject->setFocus();
        QCOMPARE(items(), (QStringList{"Deutsch", "Mathe"}));
        // The update goes straight to the database, so only FormActivate and the new focus can
        // bring Englisch into the list.
        c.t.conn().execute("update books set SUBJECT = 'Englisch' where ID = 4");
        w.FormActivate();
        subject->clearFocus();
        subject->setFocus();
        QCOMPARE(items(), (QStringList{"Deutsch", "Englisch", "Mathe"}));
    }

    // A new author or publisher from its dialog is written into the medium
    // and shown in the drop-down; a cancelled dialog changes nothing.
    void newAuthorAndPublisherGoIntoTheMedium()
    {
        Catalogue c([](Connection& db) {
            seedLibrary(db);
            db.execute("insert into books (ID, TITLE, MEDIATYPE) values (1, 'Ohne Autor', 1)");
        });
        TfrmMedia& w = c.create();
        // The author hook draws an ID from AUTHORS_GEN, inserts the author and returns the ID.
        int author = 0;
        w.newAuthor = [&c, &author] {
            author = int(c.t.conn().nextValue("AUTHORS_GEN"));
            c.t.conn().execute(
                "insert into authors (ID, LASTNAME, FIRSTNAME) values (:ID, 'Preußler', 'Otfried')",
                {{"ID", author}});
            return std::optional<int>(author);
        };
        bool cancelled = false;
        // The publisher hook records that it ran and returns an empty optional, the cancelled
        // case.
        w.newPublisher = [&cancelled] {
            cancelled = true;
            return std::optional<int>();
        };
        c.open();
        c.books()->locate("ID", 1);
        c.get<QAction>("mnNewAuthor")->trigger();
        QVERIFY(author > 0);
        // The returned ID is saved as AUTHORID, and the combo shows the name as
        // LASTNAME,FIRSTNAME.
        QCOMPARE(c.scalar("select AUTHORID from books where ID = 1").toInt(), author);
        QCOMPARE(c.get<QComboBox>("cbAuthor")->currentText(), QStringLiteral("Preußler,Otfried"));
        c.get<QAction>("mnNewPublisher")->trigger();
        QVERIFY(cancelled);
        // After the cancelled dialog PUBLISHERID stays NULL and the record is in Browse, so
        // neither action left anything pending.
        QVERIFY(c.scalar("select PUBLISHERID from books where ID = 1").isNull());
        QCOMPARE(c.books()->state(), Dataset::Browse);
    }

    // --- what is being typed is not lost, and nothing half-typed is saved ---

    // "&neuer Autor" / "&neuer Verlag" on a medium being captured: it is saved
    // with the author or publisher taken; a cancelled dialog saves nothing and
    // leaves the typing as it was.
    void newReferenceSavesTheNewMediumOnlyWhenTaken_data()
    {
        // entry is the action triggered, column is where a taken ID must be stored, and taken
        // decides whether the hook returns an ID.
        QTest::addColumn<QString>("entry");
        QTest::addColumn<QString>("column");
        QTest::addColumn<bool>("taken");
        QTest::newRow("Autor übernommen") << "mnNewAuthor"
                                          << "AUTHORID" << true;
        QTest::newRow("Autor abgebrochen") << "mnNewAuthor"
                                           << "AUTHORID" << false;
        QTest::newRow("Verlag übernommen") << "mnNewPublisher"
                                           << "PUBLISHERID" << true;
        QTest::newRow("Verlag abgebrochen") << "mnNewPublisher"
                                            << "PUBLISHERID" << false;
    }

    void newReferenceSavesTheNewMediumOnlyWhenTaken()
    {
        QFETCH(QString, entry);
        QFETCH(QString, column);
        QFETCH(bool, taken);
        Catalogue c(seedShelf);
        TfrmMedia& w = c.create();
        int created = 0;
        // One lambda serves both hooks; column decides which table gets the row with ID 50.
        auto create = [&c, &created, taken, column]() -> std::optional<int> {
            if (!taken) return std::nullopt;
            if (column == QLatin1String("AUTHORID")) {
                created = 50;
                c.t.conn().execute(
                    "insert into authors (ID, LASTNAME, FIRSTNAME) values (50, 'Maar', 'Paul')");
            } else {
                created = 50;
                c.t.conn().execute("insert into publishers (ID, NAME) values (50, 'Beltz')");
            }
            return created;
        };
        // Assigned before open(), so the actions triggered below call these hooks.
        w.newAuthor = create;
        w.newPublisher = create;
        c.open();
        c.get<QPushButton>("btnNew")->click();
        typeInto(c.get<QLineEdit>("edTitle"), QStringLiteral("Eine Woche voller Samstage"));
        // qPrintable turns the row's action name into the C string get expects.
        c.get<QAction>(qPrintable(entry))->trigger();

        const QString count =
            QStringLiteral("select count(*) from books where TITLE = 'Eine Woche voller Samstage'");
        QCOMPARE(c.t.messages(), QStringList());
        // Taken: the medium being captured is saved with column set to 50 and is back in Browse.
        // Cancelled: nothing is saved, the record stays in Insert and the typed title is kept.
        if (taken) {
            QCOMPARE(c.scalar(count).toInt(), 1);
            QCOMPARE(
                c.scalar(QStringLiteral("select %1 from books where TITLE = 'Eine Woche voller Samstage'")
                             .arg(column))
                    .toInt(),
                created);
            QCOMPARE(c.books()->state(), Dataset::Browse);
        } else {
            QCOMPARE(c.scalar(count).toInt(), 0);
            QCOMPARE(c.books()->state(), Dataset::Insert);
            QCOMPARE(c.get<QLineEdit>("edTitle")->text(), QStringLiteral("Eine Woche voller Samstage"));
        }
    }

    // After "Speichern und Neu" the next medium has not been touched yet: a
    // search or a move drops it instead of trying to save an empty record. A
    // medium with something typed is saved, as before.
    void untouchedNewMediumGivesWayToSearchAndMoves_data()
    {
        // Media count afterwards: 4 seeded plus Das Sams make 5, and a typed Momo II makes 6.
        QTest::addColumn<QString>("typed"); // into the new medium
        QTest::addColumn<QString>("action");
        QTest::addColumn<int>("saved"); // media in the database afterwards
        QTest::newRow("Schnellsuche") << ""
                                      << "search" << 5;
        QTest::newRow("erster Datensatz") << ""
                                          << "nbFirst" << 5;
        QTest::newRow("nächster Datensatz") << ""
                                            << "nbNext" << 5;
        QTest::newRow("letzter Datensatz") << ""
                                           << "nbLast" << 5;
        QTest::newRow("aktualisieren") << ""
                                       << "nbRefresh" << 5;
        QTest::newRow("getippt, dann Schnellsuche") << "Momo II"
                                                    << "search" << 6;
        QTest::newRow("getippt, dann erster") << "Momo II"
                                              << "nbFirst" << 6;
    }

    void untouchedNewMediumGivesWayToSearchAndMoves()
    {
        QFETCH(QString, typed);
        QFETCH(QString, action);
        QFETCH(int, saved);
        Catalogue c(seedShelf);
        c.open();
        c.get<QPushButton>("btnNew")->click();
        typeInto(c.get<QLineEdit>("edTitle"), QStringLiteral("Das Sams"));
        // btnSave posts Das Sams and starts the next new medium in Insert, which is the record the
        // action below must deal with.
        c.get<QPushButton>("btnSave")->click();
        QCOMPARE(c.books()->state(), Dataset::Insert);
        if (!typed.isEmpty()) typeInto(c.get<QLineEdit>("edTitle"), typed);

        if (action == QLatin1String("search")) {
            auto* edSearch = c.get<QLineEdit>("edSearch");
            // Three characters reach the quick-search threshold, so the list is filtered.
            typeInto(edSearch, QStringLiteral("Mom"));
            QCOMPARE(edSearch->text(), QStringLiteral("Mom")); // every key landed there
            QVERIFY(listedIds(c.books()).contains(1));
            // Each listed medium is checked in the database for Mom in its title, so a list left
            // unfiltered would fail.
            for (int id : listedIds(c.books()))
                QVERIFY(c.scalar(QStringLiteral("select TITLE from books where ID = %1").arg(id))
                            .toString()
                            .contains(QStringLiteral("Mom")));
        } else {
            c.nav(qPrintable(action))->click();
        }
        QCOMPARE(c.t.messages(), QStringList());
        QCOMPARE(c.books()->state(), Dataset::Browse);
        QCOMPARE(c.scalar("select count(*) from books").toInt(), saved);
        // When the untouched record was dropped, fBookInserting in the data module must be cleared
        // as well.
        if (typed.isEmpty()) QVERIFY(!c.dm().fBookInserting);
    }

    // Esc (or the title bar) while a medium is being typed asks before the
    // typing is dropped; "Abbrechen" drops it as it says; an untouched new
    // medium goes without a question.
    void closingWhileTypingAsks_data()
    {
        // how is esc, close or btnCancel; answer -1 means no question may be asked; saved counts
        // media titled Das Sams afterwards.
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("how");
        QTest::addColumn<int>("answer"); // -1: no question
        QTest::addColumn<bool>("closed");
        QTest::addColumn<int>("saved"); // media called "Das Sams" afterwards
        QTest::newRow("Esc, Ja") << "Das Sams"
                                 << "esc" << int(Dialogs::Button::Yes) << true << 1;
        QTest::newRow("Esc, Nein") << "Das Sams"
                                   << "esc" << int(Dialogs::Button::No) << true << 0;
        // Cancel keeps the window open with the typing kept, still in Insert.
        QTest::newRow("Esc, Abbrechen") << "Das Sams"
                                        << "esc" << int(Dialogs::Button::Cancel) << false << 0;
        QTest::newRow("Fenster schließen, Ja") << "Das Sams"
                                               << "close" << int(Dialogs::Button::Yes) << true << 1;
        QTest::newRow("Abbrechen-Knopf") << "Das Sams"
                                         << "btnCancel" << -1 << true << 0;
        QTest::newRow("Esc, nichts getippt") << ""
                                             << "esc" << -1 << true << 0;
    }

    void closingWhileTypingAsks()
    {
        QFETCH(QString, typed);
        QFETCH(QString, how);
        QFETCH(int, answer);
        QFETCH(bool, closed);
        QFETCH(int, saved);
        Catalogue c(seedShelf);
        c.open();
        c.get<QPushButton>("btnNew")->click();
        auto* edTitle = c.get<QLineEdit>("edTitle");
        if (!typed.isEmpty()) typeInto(edTitle, typed);
        // The answer is queued before the closing step because the question is asked during it.
        if (answer >= 0) c.t.env.dialogs().queueAnswer(Dialogs::Button(answer));
        // Escape goes to whichever widget has focus, as a real key press would.
        if (how == QLatin1String("esc"))
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        else if (how == QLatin1String("close"))
            c.w->close();
        else
            c.get<QPushButton>("btnCancel")->click();

        // The only message is DataBinder's save-on-close question, and only in rows that answer
        // it.
        QCOMPARE(c.t.messages(),
                 answer >= 0 ? QStringList{DataBinder::saveOnCloseQuestion()} : QStringList());
        QVERIFY(c.t.env.dialogs().allAnswersUsed());
        QCOMPARE(c.w->isVisible(), !closed);
        QCOMPARE(c.scalar("select count(*) from books where TITLE = 'Das Sams'").toInt(), saved);
        // Counting all media as well catches a save of anything else; seedShelf holds 4.
        QCOMPARE(c.scalar("select count(*) from books").toInt(), 4 + saved);
        if (!closed) {
            QCOMPARE(c.books()->state(), Dataset::Insert);
            QCOMPARE(edTitle->text(), typed);
        } else {
            QCOMPARE(c.books()->state(), Dataset::Browse);
        }
    }

    // A pasted 5,000-character title is cut to the column, the medium is
    // saved, and neither the title nor a stored size makes the window wider
    // than the screen.
    void longTitleKeepsTheWindowOnTheScreen()
    {
        Catalogue c(seedShelf);
        c.open();
        // the window fits the screen, or is as narrow as its controls allow
        // (the offscreen screen is smaller than any desk's)
        const int screenWidth =
            qMax(c.w->screen()->availableGeometry().width(), c.w->minimumSizeHint().width());
        // minimumWidth is the narrowest the layout allowed before the long title, and it must not
        // grow afterwards.
        const int minimumWidth = c.w->minimumSizeHint().width();
        c.get<QPushButton>("btnNew")->click();
        auto* edTitle = c.get<QLineEdit>("edTitle");
        edTitle->setFocus();
        // The 5,000 characters go in through the clipboard and Ctrl+V, and the field keeps 510 of
        // them.
        const QString title = QString(5000, QLatin1Char('W'));
        QApplication::clipboard()->setText(title);
        QTest::keyClick(edTitle, Qt::Key_V, Qt::ControlModifier);
        QCOMPARE(edTitle->text().size(), 510);
        c.nav("nbPost")->click();
        QCOMPARE(c.t.messages(), QStringList());
        // char_length on the stored title confirms that 510 characters reached the database, not
        // only the field.
        QCOMPARE(c.scalar("select char_length(TITLE) from books where TITLE starting with 'WWW'").toInt(),
                 510);
        QTest::qWait(50); // the layout settles
        QVERIFY2(c.w->width() <= screenWidth, qPrintable(QString::number(c.w->width())));
        QVERIFY2(c.w->minimumSizeHint().width() <= minimumWidth,
                 qPrintable(QString::number(c.w->minimumSizeHint().width())));
        // frameGeometry includes the window frame, so 50 pixels are allowed above the screen
        // width.
        QVERIFY(c.w->frameGeometry().width() <= screenWidth + 50);
        // The heading holds the long title, so the width checks above were made with it shown.
        QVERIFY(c.get<QLabel>("lblHeading")->text().startsWith(QStringLiteral("WWW")));

        // a size stored by an older program that let the window grow
        c.w->resize(32767, 700);
        // The window is closed at this width; after reopening it must be back within screenWidth
        // and still wider than 200.
        c.get<QPushButton>("btnSaveClose")->click();
        QVERIFY(!c.w->isVisible());
        c.open();
        QVERIFY2(c.w->width() <= screenWidth, qPrintable(QString::number(c.w->width())));
        QVERIFY(c.w->width() > 200);
    }
};

// QTEST_MAIN creates the QApplication the widgets need and runs every private slot of TestMedia;
// the moc include supplies the Q_OBJECT code for a class defined in this .cpp file.
QTEST_MAIN(TestMedia)
#include "tst_media.moc"
