/*
 * Drives the media window the way a librarian would, using the MediaWindowSteps helpers. Each test
 * builds a Catalogue from a seeding lambda that fills the database, opens the TfrmMedia window,
 * works its widgets, and then checks widget state, model data, shown messages and rows read back
 * from the database. Hooks such as pickAuthor, showReader, newAuthor, newPublisher and
 * returnBookHook are assigned on the window returned by create() before open() is called. Message
 * boxes and file pickers are answered ahead of time through the dialogs queue. c.t.messages()
 * collects every text shown, so an empty list proves that no message appeared.
 */
#include "mediawindowsteps.h"

#include <QAction>
#include <QCheckBox>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableView>
#include <QTemporaryDir>

// The media window's pages beside the details and what it does with the
// rights, the reading programmes, the cover picture and the lending window,
// driven as the librarian does.
using namespace MediaWindowSteps;

class TestMediaPages : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // --- reading programmes ---

    void readingProgrammeMatch_data()
    {
        // Each row seeds one book with these ISBN, short ISBN, barcode, title and author values.
        // It names the programme list row the book should be matched to, together with the read
        // count and readers' age that should be copied from it.
        QTest::addColumn<QString>("isbn");
        QTest::addColumn<QString>("isbnShort");
        QTest::addColumn<QString>("barcode");
        QTest::addColumn<QString>("title");
        QTest::addColumn<int>("author");
        QTest::addColumn<int>("programmeId"); // 0: no hit
        QTest::addColumn<int>("numRead");
        QTest::addColumn<QString>("readersAge");
        // The book's ISBN equals the ISBN13 of Antolin row 501, so that row is taken.
        QTest::newRow("Antolin by EAN") << "9783789141633"
                                        << ""
                                        << "9783789141633"
                                        << "Ronja Räubertochter" << 1 << 501 << 120 << "4. Klasse";
        // The book has no ISBN, and row 502 has empty ISBN columns too, so the match has to come
        // from the title and author.
        QTest::newRow("Antolin by title and author") << ""
                                                     << ""
                                                     << "2000001000014"
                                                     << "Die Brüder Löwenherz" << 1 << 502 << 80 << "5";
        // The book and row 503 both lack ISBNs. The expected result shows that two missing ISBNs
        // don't count as equal, so the book ends up with no programme.
        QTest::newRow("a list row without ISBN matches no medium without ISBN")
            << ""
            << ""
            << "2000001000021"
            << "Momo" << 3 << 0 << 0 << "";
        // Rows 48 and 52 share row 701's full ISBN. Only this one, with the short ISBN also set,
        // expects a hit, so the Lepion lookup depends on the short ISBN being present.
        QTest::newRow("Lepion by ISBN") << "9783551551672"
                                        << "3551551677"
                                        << ""
                                        << "Tintenherz" << 2 << 701 << 33 << "";
        QTest::newRow("Lepion only with the short ISBN") << "9783551551672"
                                                         << ""
                                                         << ""
                                                         << "Tintenherz" << 2 << 0 << 0 << "";
    }
    void readingProgrammeMatch()
    {
        QFETCH(QString, isbn);
        QFETCH(QString, isbnShort);
        QFETCH(QString, barcode);
        QFETCH(QString, title);
        QFETCH(int, author);
        QFETCH(int, programmeId);
        QFETCH(int, numRead);
        QFETCH(QString, readersAge);
        // Seeds the two programme lists and one book. orNull turns empty text into NULL, so "no
        // ISBN" or "no barcode" is stored as NULL rather than as an empty string.
        Catalogue c([&](Connection& db) {
            seedLibrary(db);
            db.execute(
                "insert into antolin (ID, ISBN, ISBN13, AUTHOR, TITLE, READCOUNT, SINCE, CLASS) values "
                "(501, '3789141631', '9783789141633', 'Lindgren, Astrid', 'Ronja Räubertochter', 120, "
                "'2010-05-01', '4. Klasse')");
            db.execute(
                "insert into antolin (ID, ISBN, ISBN13, AUTHOR, TITLE, READCOUNT, SINCE, CLASS) values "
                "(502, '', '', 'Lindgren, Astrid', 'Die Brüder Löwenherz', 80, '2012-01-01', '5')");
            db.execute(
                "insert into antolin (ID, ISBN, ISBN13, AUTHOR, TITLE, READCOUNT, SINCE, CLASS) values "
                "(503, '', '', 'Unbekannt', 'Ohne ISBN', 5, '2013-01-01', '2')");
            db.execute("insert into lepion (ID, ISBN, TITLE, READCOUNT, SINCE) values "
                       "(701, '9783551551672', 'Tintenherz', 33, '2015-03-01')");
            auto orNull = [](const QString& s) { return s.isEmpty() ? QVariant() : QVariant(s); };
            db.execute(
                "insert into books (ID, TITLE, ISBN, ISBN_SHORT, BARCODE, AUTHORID) values (1, :T, :I, :S, "
                ":B, :A)",
                {{"T", title},
                 {"I", orNull(isbn)},
                 {"S", orNull(isbnShort)},
                 {"B", orNull(barcode)},
                 {"A", author}});
        });
        TfrmMedia& w = c.open();
        // The programme check is called directly on the opened window, and it must not show any
        // message.
        w.CheckAntolinLepion();
        QCOMPARE(c.t.messages(), QStringList());
        const ResultSet r = c.t.conn().select(
            "select ANTOLIN, ANTOLIN_ID, ANTOLIN_NUMREAD, READERSAGE, ANTOLIN_SINCE from books where ID = 1");
        // Without a hit, the ANTOLIN flag stays 0 and ANTOLIN_ID stays NULL, and nothing else is
        // compared.
        if (programmeId == 0) {
            QCOMPARE(r.value(0, 0).toInt(), 0);
            QVERIFY(r.value(0, 1).isNull());
            return;
        }
        // With a hit, the flag becomes 1 and the list row's ID, read count and class are copied.
        // ANTOLIN_SINCE only has to hold a valid date.
        QCOMPARE(r.value(0, 0).toInt(), 1);
        QCOMPARE(r.value(0, 1).toInt(), programmeId);
        QCOMPARE(r.value(0, 2).toInt(), numRead);
        QCOMPARE(r.value(0, 3).toString(), readersAge);
        QVERIFY(r.value(0, 4).toDate().isValid());
        // Only the EAN match against Antolin row 501 is checked for setting NEW_IN_STOCK on the
        // list row.
        if (programmeId == 501)
            QCOMPARE(c.scalar("select NEW_IN_STOCK from antolin where ID = 501").toInt(), 1);
    }

    // --- rights ---

    void rightsDecideWhatCanBeTouched_data()
    {
        // write sets session.schreibrecht and create sets session.aendernRecht. The middle row
        // grants write without create, to show that the two are separate.
        QTest::addColumn<bool>("write");
        QTest::addColumn<bool>("create");
        QTest::newRow("read only") << false << false;
        QTest::newRow("change, but not create or delete") << true << false;
        QTest::newRow("all rights") << true << true;
    }
    void rightsDecideWhatCanBeTouched()
    {
        QFETCH(bool, write);
        QFETCH(bool, create);
        Catalogue c(seedShelf);
        // The rights are set on the data module's session before open(), so the window opens under
        // them.
        c.dm().session.schreibrecht = write;
        c.dm().session.aendernRecht = create;
        TfrmMedia& w = c.open();
        // Fields that can't be changed are disabled and shown in bold. With write rights they are
        // enabled and drawn in normal weight.
        for (const char* name : {"edTitle", "edBarcode", "edPrice", "edPublishingDate"}) {
            QCOMPARE(c.get<QLineEdit>(name)->isEnabled(), write);
            QCOMPARE(c.get<QLineEdit>(name)->font().bold(), !write);
        }
        QCOMPARE(c.get<QComboBox>("cbAuthor")->isEnabled(), write);
        QCOMPARE(c.get<QCheckBox>("cbSchoolbook")->isEnabled(), write);
        QCOMPARE(c.get<QPushButton>("btnSaveClose")->isEnabled(), write);
        QCOMPARE(c.w->findChild<QAction*>("mnCreateBarcode")->isEnabled(), write);
        // Creating and deleting media follow create alone. The "change, but not create" row proves
        // that write rights don't grant them.
        QCOMPARE(c.get<QPushButton>("btnNew")->isEnabled(), create);
        QCOMPARE(c.nav("nbInsert")->isEnabled(), create);
        QCOMPARE(c.nav("nbDelete")->isEnabled(), create);
        QCOMPARE(c.get<QLineEdit>("edInventoryNo")->isReadOnly(), true); // INV_AUTO
        // The table page's model follows write too: the TITLE cell of the first row is editable
        // only with write rights.
        const QModelIndex title = w.tableModel()->index(0, w.tableModel()->columnOf("TITLE"));
        QCOMPARE(bool(w.tableModel()->flags(title) & Qt::ItemIsEditable), write);
        // Right after opening nothing is being edited, so nbPost is off in every rights case.
        QVERIFY(!c.nav("nbPost")->isEnabled());
    }

    // --- table page ---

    void tableMarksRowsAndPaintsDelisted()
    {
        Catalogue c(seedShelf);
        TfrmMedia& w = c.open();
        c.showPage("tsTable");
        auto* grid = c.get<QTableView>("grdBooks");
        auto* label = c.get<QLabel>("lblMarked");
        MediaWindow::MediaTableModel* model = w.tableModel();
        c.books()->first(); // Die unendliche Geschichte, Momo, Ronja (delisted), Tintenherz
        // Return toggles the mark on the current row. marked() holds book IDs rather than row
        // numbers, and the first listed title has ID 2.
        QTest::keyClick(grid, Qt::Key_Return);
        QCOMPARE(model->marked(), QList<int>{2});
        QVERIFY(label->isHidden()); // one mark is no multi-selection yet
        // Shift+Down moves to the next row and marks it, so ID 1 is added after ID 2 in marking
        // order.
        QTest::keyClick(grid, Qt::Key_Down, Qt::ShiftModifier);
        QCOMPARE(model->marked(), (QList<int>{2, 1}));
        QCOMPARE(c.books()->value("ID").toInt(), 1);
        // The count label appears only once two or more rows are marked.
        QVERIFY(!label->isHidden());
        QCOMPARE(label->text(), QStringLiteral("markiert: 2"));
        QTest::keyClick(grid, Qt::Key_Down); // moves without marking
        QCOMPARE(c.books()->value("ID").toInt(), 4);
        QCOMPARE(model->marked(), (QList<int>{2, 1}));
        QTest::keyClick(grid, Qt::Key_Return);
        QCOMPARE(model->marked(), (QList<int>{2, 1, 4}));
        QTest::keyClick(grid, Qt::Key_Return); // and off again
        QCOMPARE(model->marked(), (QList<int>{2, 1}));

        const int titleColumn = model->columnOf("TITLE");
        // Row 2 is the delisted title, so its TITLE cell has a red background. Row 3 returns no
        // background at all.
        QCOMPARE(model->data(model->index(2, titleColumn), Qt::BackgroundRole).value<QColor>(),
                 QColor(Qt::red));
        QVERIFY(!model->data(model->index(3, titleColumn), Qt::BackgroundRole).isValid());
        // Row 0 (ID 2) is still marked and is drawn in bold.
        QVERIFY(model->data(model->index(0, titleColumn), Qt::FontRole).value<QFont>().bold()); // marked
        // ZEILE shows a 1-based row number, so row index 3 reads 4.
        QCOMPARE(model->data(model->index(3, model->columnOf("ZEILE")), Qt::DisplayRole).toInt(), 4);
        // the free-text titles come from the settings
        QCOMPARE(model->headerData(model->columnOf("FREETEXT2"), Qt::Horizontal).toString(),
                 QStringLiteral("Freitext 2"));
    }

    // --- co-authors, history, cover ---

    void coAuthorsAreAddedAndRemoved()
    {
        // Book 1 starts with co-author 3 linked in R_BO_AU. The generator is set to 10 so that a
        // new link's ID taken from it can't clash with the seeded link ID 1.
        Catalogue c([](Connection& db) {
            seedLibrary(db);
            db.execute("insert into books (ID, TITLE, AUTHORID) values (1, 'Die Brüder Löwenherz', 1)");
            db.execute("insert into R_BO_AU (ID, MASTERID, SLAVEID) values (1, 1, 3)");
            db.setGenerator("R_BO_AU_GEN", 10);
        });
        TfrmMedia& w = c.create();
        // pickAuthor positions qryAuthors on author 2 and returns locate's result. The add button
        // therefore links author 2 without any chooser being shown.
        w.pickAuthor = [&c] { return c.dm().qryAuthors->locate("ID", 2); };
        c.open();
        c.showPage("tsCoAuthors");
        auto* grid = c.get<QTableView>("grdCoAuthors");
        QCOMPARE(grid->model()->rowCount(), 1);
        c.get<QPushButton>("btnAddCoAuthor")->click();
        QCOMPARE(c.t.messages(), QStringList());
        QCOMPARE(grid->model()->rowCount(), 2);
        // The link is written to the database at once, not only added to the grid.
        QCOMPARE(c.scalar("select count(*) from R_BO_AU where MASTERID = 1 and SLAVEID = 2").toInt(), 1);

        grid->setCurrentIndex(grid->model()->index(0, 0)); // Ende, by name
        // Deleting asks a question that names the author. Yes is queued before the click so the
        // question gets answered.
        c.t.dialogs().queueAnswer(Dialogs::Button::Yes);
        c.get<QPushButton>("btnDeleteCoAuthor")->click();
        QCOMPARE(c.t.messages(),
                 QStringList{QStringLiteral("Sind Sie sicher, dass Sie den Autor Ende, Michael aus der Liste "
                                            "entfernen möchten?")});
        QCOMPARE(grid->model()->rowCount(), 1);
        // Ende was author 3, so only the link to author 2 is left.
        QCOMPARE(c.scalar("select SLAVEID from R_BO_AU where MASTERID = 1").toInt(), 2);
    }

    void loanHistoryColoursTheDueDate()
    {
        const QDate today = QDate::currentDate();
        // Dates are counted back from today so that the colours don't depend on the day the test
        // runs.
        Catalogue c([today](Connection& db) {
            seedLibrary(db);
            db.execute("insert into books (ID, TITLE, READERID) values (1, 'Momo', 1)");
            // Each loan gets STATUS 1 while it is out and STATUS 2 once a return date is given.
            auto loan = [&](int id, int outAgo, int dueAgo, QVariant back) {
                db.execute(
                    "insert into protocol (ID, BOOKID, READERID, DATE_OUT, DATE_BACK_EXPECTED, DATE_BACK, "
                    "STATUS) values (:I, 1, 1, :O, :E, :B, :S)",
                    {{"I", id},
                     {"O", today.addDays(-outAgo)},
                     {"E", today.addDays(-dueAgo)},
                     {"B", back},
                     {"S", back.isNull() ? 1 : 2}});
            };
            loan(1, 60, 46, today.addDays(-50)); // back in time
            loan(2, 40, 26, today.addDays(-20)); // back late
            loan(3, 20, 6, QVariant());          // out and overdue
            loan(4, 14, 0, QVariant());          // due today: not overdue here
        });
        int shownReader = 0;
        c.create().showReader = [&](int id) { shownReader = id; };
        c.open();
        c.showPage("tsHistory");
        auto* grid = c.get<QTableView>("grdHistory");
        QAbstractItemModel* model = grid->model();
        QCOMPARE(model->rowCount(), 4);
        // The colour is read from the background role of column 2.
        const auto colour = [&](int row) { return model->data(model->index(row, 2), Qt::BackgroundRole); };
        // The grid lists the newest loan first. Row 0 is loan 4, due today, with no colour. Row 1
        // is the overdue loan 3 (red), row 2 the late return (yellow), and row 3 the return in
        // time (green).
        QVERIFY(!colour(0).isValid());
        QCOMPARE(colour(1).value<QColor>(), QColor(Qt::red));
        QCOMPARE(colour(2).value<QColor>(), QColor(Qt::yellow));
        QCOMPARE(colour(3).value<QColor>(), QColor(Qt::green));
        // Columns 3 and 4 show the reader's name as "last, first" and the reader's class.
        QCOMPARE(model->data(model->index(0, 3)).toString(), QStringLiteral("Müller, Anna"));
        QCOMPARE(model->data(model->index(0, 4)).toString(), QStringLiteral("5a"));
        // Double-clicking a row passes that loan's reader ID to showReader, and every loan here
        // belongs to reader 1.
        Q_EMIT grid->doubleClicked(model->index(1, 0));
        QCOMPARE(shownReader, 1);
    }

    void coverPicture()
    {
        // Creates one real PNG and one .jpg file that holds only plain text. Both live in a
        // temporary directory that is removed when the test ends.
        QTemporaryDir files;
        QImage cover(120, 180, QImage::Format_RGB32);
        cover.fill(QColor(30, 90, 160));
        const QString picture = files.filePath(QStringLiteral("ronja.png"));
        QVERIFY(cover.save(picture));
        const QString notAPicture = files.filePath(QStringLiteral("umschlag.jpg"));
        {
            QFile f(notAPicture);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("Das ist kein Bild.");
        }
        Catalogue c([](Connection& db) {
            seedLibrary(db);
            db.execute(
                "insert into books (ID, TITLE, ISBN) values (1, 'Ronja Räubertochter', '9783789141633')");
        });
        TfrmMedia& w = c.open();
        // A book without a picture has no valid image, so delete starts disabled.
        QVERIFY(!w.hasValidImage());
        QVERIFY(!c.get<QPushButton>("btnDeleteImage")->isEnabled());

        // queueFile answers the next file dialog. A file that isn't an image gives exactly one
        // message and stores nothing in images or books.
        c.t.dialogs().queueFile(notAPicture);
        c.get<QPushButton>("btnInsertImage")->click();
        QCOMPARE(c.t.messages().size(), 1);
        QVERIFY(c.t.messages().first().contains(QLatin1String("ist kein Bild")));
        QCOMPARE(c.scalar("select count(*) from images").toInt(), 0);
        QVERIFY(c.scalar("select IMAGEID from books where ID = 1").isNull());

        c.t.dialogs().queueFile(picture);
        c.get<QPushButton>("btnInsertImage")->click();
        // A valid picture is stored in images under the book's ISBN and linked to the book through
        // books.IMAGEID.
        QCOMPARE(c.scalar("select count(*) from images where ISBN = '9783789141633'").toInt(), 1);
        QCOMPARE(c.scalar("select IMAGEID from books where ID = 1").toInt(),
                 c.scalar("select ID from images").toInt());
        QVERIFY(w.hasValidImage());
        QVERIFY(!c.get<QLabel>("imgCover")->pixmap().isNull());
        QVERIFY(c.get<QPushButton>("btnDeleteImage")->isEnabled());
        // Once a picture is present, insert is off and delete is on.
        QVERIFY(!c.get<QPushButton>("btnInsertImage")->isEnabled());

        c.get<QPushButton>("btnDeleteImage")->click();
        // Deleting clears IMAGEID and empties the cover label.
        QVERIFY(c.scalar("select IMAGEID from books where ID = 1").isNull());
        QCOMPARE(c.scalar("select count(*) from images").toInt(), 0); // this medium was its only user
        QVERIFY(c.get<QLabel>("imgCover")->pixmap().isNull());
        // Deleting asks nothing: the message count is still the single message from the rejected
        // file.
        QCOMPARE(c.t.messages().size(), 1);
    }

    // --- the field commands beside their fields ---

    void commandButtonsSitBesideTheirFields_data()
    {
        // Each row names a tool button, the action it triggers, the field it sits beside, and the
        // button's tooltip.
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("action");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("toolTip");
        QTest::newRow("barcode") << "btnCreateBarcode"
                                 << "mnCreateBarcode"
                                 << "edBarcode"
                                 << "Barcode erzeugen";
        QTest::newRow("author") << "btnNewAuthor"
                                << "mnNewAuthor"
                                << "cbAuthor"
                                << "neuer Autor";
        QTest::newRow("publisher") << "btnNewPublisher"
                                   << "mnNewPublisher"
                                   << "cbPublisher"
                                   << "neuer Verlag";
    }
    void commandButtonsSitBesideTheirFields()
    {
        QFETCH(QString, button);
        QFETCH(QString, action);
        QFETCH(QString, field);
        QFETCH(QString, toolTip);
        Catalogue c(seedShelf);
        TfrmMedia& w = c.create();
        // Both hooks return no ID but are present. commandButtonsFollowTheRights shows that a
        // missing hook leaves its command disabled.
        w.newAuthor = [] { return std::optional<int>(); };
        w.newPublisher = [] { return std::optional<int>(); };
        c.open();
        auto* btn = c.get<QToolButton>(qPrintable(button));
        auto* act = c.get<QAction>(qPrintable(action));
        auto* edit = c.get<QWidget>(qPrintable(field));
        QCOMPARE(btn->toolTip(), toolTip);
        QVERIFY(btn->isVisible());
        // right of the field, on its line, nothing between them
        const QRect f(edit->mapTo(&w, QPoint()), edit->size());
        const QRect b(btn->mapTo(&w, QPoint()), btn->size());
        // The button must start to the right of the field, within 12 pixels of it, and their
        // vertical centres may differ by at most 4 pixels.
        QVERIFY2(b.left() > f.right() && b.left() - f.right() < 12, qPrintable(button));
        QVERIFY(qAbs(b.center().y() - f.center().y()) <= 4);

        QSignalSpy triggered(act, &QAction::triggered);
        // Momo has a barcode: keep it when asked
        if (button == QLatin1String("btnCreateBarcode")) c.t.dialogs().queueAnswer(Dialogs::Button::No);
        QVERIFY(btn->isEnabled());
        QTest::mouseClick(btn, Qt::LeftButton);
        QCOMPARE(triggered.count(), 1);
        // The button mirrors the action's enabled state. While the action is disabled, a click
        // doesn't trigger it and the spy count stays at 1.
        act->setEnabled(false);
        QVERIFY(!btn->isEnabled());
        QTest::mouseClick(btn, Qt::LeftButton);
        QCOMPARE(triggered.count(), 1);
        act->setEnabled(true);
        QVERIFY(btn->isEnabled());
        // the pop-up still offers the command
        auto* combo = qobject_cast<QComboBox*>(edit);
        if (combo) QVERIFY(combo->actions().contains(act));
    }

    void commandButtonsFollowTheRights_data()
    {
        QTest::addColumn<bool>("write");
        QTest::newRow("read only") << false;
        QTest::newRow("change") << true;
    }
    void commandButtonsFollowTheRights()
    {
        QFETCH(bool, write);
        Catalogue c(seedShelf);
        c.dm().session.schreibrecht = write;
        TfrmMedia& w = c.create();
        w.newAuthor = [] { return std::optional<int>(); };
        c.open(); // no hook for a new publisher: that command stays off
        // The barcode and new-author buttons follow the write right, while the new-publisher
        // button is off in both cases.
        QCOMPARE(c.get<QToolButton>("btnCreateBarcode")->isEnabled(), write);
        QCOMPARE(c.get<QToolButton>("btnNewAuthor")->isEnabled(), write);
        QVERIFY(!c.get<QToolButton>("btnNewPublisher")->isEnabled());
    }

    void barcodeButtonFillsANewBarcode()
    {
        Catalogue c([](Connection& db) {
            seedLibrary(db);
            db.execute("update settings set BOOKLABEL_TYPE = '1'");
            db.execute("insert into books (ID, TITLE) values (1, 'Momo')");
        });
        c.open();
        // The generator is read before the click so the test can predict the code that will be
        // produced.
        const qint64 counter = c.t.conn().generatorValue("BARCODE_GEN");
        QTest::mouseClick(c.get<QToolButton>("btnCreateBarcode"), Qt::LeftButton);
        // The expected code is the prefix 2000001 plus the next counter value padded to five
        // digits, passed through BerechnePruefziffer. For example, a counter of 13 gives
        // 200000100014 before that call.
        const QString expected = Tdmtamlo_sql::BerechnePruefziffer(
            QStringLiteral("2000001%1").arg(counter + 1, 5, 10, QChar('0')));
        QCOMPARE(c.t.messages(), QStringList());
        // The new code reaches both the edit field and the dataset's BARCODE field without any
        // message.
        QCOMPARE(c.get<QLineEdit>("edBarcode")->text(), expected);
        QCOMPARE(c.books()->text("BARCODE"), expected);
    }

    // --- an empty library says how to add the first author and publisher ---

    void emptyListsShowHowToAddTheFirstEntry()
    {
        const QString noAuthors = QStringLiteral("Noch keine Autoren – mit + neben dem Feld anlegen");
        const QString noPublishers = QStringLiteral("Noch keine Verlage – mit + neben dem Feld anlegen");
        // seedLibrary isn't called here, so the author and publisher lists are empty.
        Catalogue c([](Connection& db) { db.execute("insert into books (ID, TITLE) values (1, 'Momo')"); });
        TfrmMedia& w = c.create();
        // newAuthor inserts author 7 straight into the database and returns its ID to the window.
        w.newAuthor = [&c] {
            c.t.conn().execute("insert into authors (ID, LASTNAME, FIRSTNAME) values (7, 'Ende', 'Michael')");
            return std::optional<int>(7);
        };
        c.open();
        auto* author = c.get<QComboBox>("cbAuthor");
        auto* publisher = c.get<QComboBox>("cbPublisher");
        QCOMPARE(author->placeholderText(), noAuthors);
        QCOMPARE(author->currentIndex(), -1); // the hint shows only while nothing is chosen
        QCOMPARE(publisher->placeholderText(), noPublishers);
        QCOMPARE(publisher->currentIndex(), -1);

        // After the click, the book's AUTHORID is 7, the author hint is gone and the combo shows
        // the new author. The publisher list is still empty and keeps its hint.
        QTest::mouseClick(c.get<QToolButton>("btnNewAuthor"), Qt::LeftButton);
        QCOMPARE(c.scalar("select AUTHORID from books where ID = 1").toInt(), 7);
        QCOMPARE(author->placeholderText(), QString());
        // The combo joins last and first name with a comma and no space.
        QCOMPARE(author->currentText(), QStringLiteral("Ende,Michael"));
        QCOMPARE(publisher->placeholderText(), noPublishers);
        QCOMPARE(publisher->currentIndex(), -1);
    }

    void filledListsShowNoHint()
    {
        Catalogue c([](Connection& db) {
            seedLibrary(db);
            db.execute("insert into books (ID, TITLE) values (1, 'Ohne Autor')");
        });
        c.open();
        auto* author = c.get<QComboBox>("cbAuthor");
        QCOMPARE(author->placeholderText(), QString());
        QCOMPARE(author->currentIndex(), 0); // the empty entry, as for any medium without author
        QCOMPARE(author->currentText(), QString());
        QCOMPARE(c.get<QComboBox>("cbPublisher")->placeholderText(), QString());
    }

    void returnGoesThroughTheLendingHook()
    {
        Catalogue c([](Connection& db) {
            seedLibrary(db);
            db.execute("insert into books (ID, TITLE) values (1, 'Atlas')");
            db.execute(
                "insert into books (ID, TITLE, READERID, DATE_OUT) values (2, 'Momo', 1, current_date)");
        });
        QList<QPair<int, bool>> calls;
        // The hook records its arguments, clears the loan itself and returns true. This lets the
        // test check what the window does after a successful return.
        c.create().returnBookHook = [&](int id, bool showMask) {
            calls << qMakePair(id, showMask);
            c.t.conn().execute("update books set READERID = null, DATE_OUT = null where ID = :I",
                               {{"I", id}});
            return true;
        };
        c.open();
        QVERIFY(!c.get<QPushButton>("btnReturn")->isEnabled()); // Atlas is on the shelf
        QVERIFY(c.books()->locate("ID", 2));
        QCOMPARE(c.get<QLabel>("lblReader")->text(), QStringLiteral("Müller,Anna"));
        // Returning the lent Momo calls the hook exactly once, with ID 2 and showMask true.
        c.get<QPushButton>("btnReturn")->click();
        QCOMPARE(calls, (QList<QPair<int, bool>>{{2, true}}));
        QCOMPARE(c.books()->value("ID").toInt(), 2); // the list was re-read on the same medium
        QVERIFY(c.books()->isNull("READERID"));
        // After the list is re-read, the reader label is empty.
        QCOMPARE(c.get<QLabel>("lblReader")->text(), QString());
    }
};

QTEST_MAIN(TestMediaPages)
#include "tst_mediapages.moc"
