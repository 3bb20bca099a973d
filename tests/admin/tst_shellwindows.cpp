// The SQL editor, the tips window and the about window, offscreen, and how
// the main window reaches them.
#include "HttpStub.h"
#include "admin/about.h"
#include "admin/frmAbout.h"
#include "admin/frmSqlEditor.h"
#include "admin/frmTipps.h"
#include "admin/sqleditor.h"
#include "admin/uiHtmlView.h"
#include "admin/updates.h"
#include "app/menu.h"
#include "app/startup.h"
#include "app/uiDeskWindows.h"
#include "platform/Dataset.h"
#include "platform/RegistryStore.h"
#include "platform/Shell.h"
#include "reports/frmGridExport.h"
#include "support/TestDataModule.h"
#include "support/WidgetLookup.h"

#include <QAction>
#include <QCheckBox>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableView>
#include <QTemporaryDir>
#include <QTextDocument>
#include <QtTest>

namespace {

// Adds three books with IDs 1 to 3. By ID the first title is Momo; in descending title order it is
// Tintenherz, and the select rows rely on both.
void seedBooks(Connection& c)
{
    c.execute("insert into books (ID, TITLE) values (1, 'Momo')");
    c.execute("insert into books (ID, TITLE) values (2, 'Tintenherz')");
    c.execute("insert into books (ID, TITLE) values (3, 'Die kleine Hexe')");
}

// Tips 1, 3 and 4 are shown; 2 is switched off (DISPLAYED null).
void seedTips(Connection& c)
{
    // Clears the table so only these four rows exist. Tip 4 is inserted first, yet the tips window
    // pages through 1, 3 and 4 in ID order.
    c.execute("delete from tips");
    c.execute("insert into tips (ID, TEXT, DISPLAYED) values (4, '<p>Tipp vier</p>', 1)");
    c.execute("insert into tips (ID, TEXT, DISPLAYED) values (1, '<p>Tipp <b>eins</b></p>', 1)");
    c.execute("insert into tips (ID, TEXT, DISPLAYED) values (2, '<p>Tipp zwei</p>', null)");
    // DISPLAYED 0 still counts as shown; only null hides a tip, so three of the four are shown.
    c.execute("insert into tips (ID, TEXT, DISPLAYED) values (3, '<p>Tipp drei</p>', 0)");
}

QString bookTitle(TestDataModule& m, int id)
{
    // A missing row gives an empty string, which the delete rows expect.
    return m.scalar(QStringLiteral("select TITLE from books where ID = :ID"), {{"ID", id}}).toString();
}

int showTipsSetting(TestDataModule& m)
{
    return m.scalar(QStringLiteral("select SHOWTIPS from settings")).toInt();
}

void setMachine(const QString& name, const QString& value)
{
    RegistryStore machine(RegistryStore::Scope::Machine);
    machine.writeString(RegistryStore::baseKey(), name, value);
    // Synced at once, so a window built right after reads the value.
    machine.sync();
}

// Members initialise in order: the seeded module, then the editor on it, then the lookups of its
// memo and result grid, which need the window to exist.
struct Editor
{
    TestDataModule m{seedBooks};
    TfrmSqlEditor w{*m.dm};
    QPlainTextEdit* memo = child<QPlainTextEdit>(&w, "memSQL");
    QTableView* grid = child<QTableView>(&w, "dbgResult");

    void run(const QString& text)
    {
        // Replaces the whole statement and runs it through the button, as a user would.
        memo->setPlainText(text);
        QTest::mouseClick(child<QPushButton>(&w, "btnAusfuehren"), Qt::LeftButton);
    }
    int rows() const { return grid->model()->rowCount(); }
    QString cell(int row, int column) const { return grid->model()->index(row, column).data().toString(); }
};

} // namespace

class TestShellWindows : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // --- SQL editor ---

    void editorStartsWithItsStatement()
    {
        Editor e;
        QCOMPARE(e.w.windowTitle(), QStringLiteral("SQL Editor"));
        // The editor opens with a ready statement, which runs without any prompt and lists the
        // three books.
        QCOMPARE(e.memo->toPlainText(), QStringLiteral("select * from books;"));
        QTest::mouseClick(child<QPushButton>(&e.w, "btnAusfuehren"), Qt::LeftButton);
        QCOMPARE(e.rows(), 3);
        QVERIFY(e.m.messages().isEmpty());
    }

    void selectShowsItsRows_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("rows");
        QTest::addColumn<QString>("first");
        // Statements that begin with select show rows in any letter case, with a trailing
        // semicolon or over several lines. A query with no match shows an empty grid.
        QTest::newRow("a count in lower case") << "select count(*) from books" << 1 << "3";
        QTest::newRow("capitals") << "SELECT TITLE FROM BOOKS ORDER BY ID" << 3 << "Momo";
        QTest::newRow("mixed case with terminator")
            << "Select TITLE from books where ID = 2;" << 1 << "Tintenherz";
        QTest::newRow("over several lines")
            << "select TITLE\nfrom books\norder by TITLE desc" << 3 << "Tintenherz";
        QTest::newRow("no rows") << "select * from books where ID = 99" << 0 << "";
    }
    void selectShowsItsRows()
    {
        QFETCH(QString, text);
        QFETCH(int, rows);
        QFETCH(QString, first);
        Editor e;
        e.run(text);
        QCOMPARE(e.rows(), rows);
        // Only rows that came back have a first cell to check.
        if (rows > 0) QCOMPARE(e.cell(0, 0), first);
        // Rows are looked at, not confirmed.
        QVERIFY(e.m.messages().isEmpty());
    }

    void otherStatementsAsk_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("yes");
        QTest::addColumn<QString>("title"); // of book 1 afterwards
        // Each row here is something other than a plain select, so each asks Yes or No before
        // running. The title of book 1 shows whether the statement ran.
        const QString update = QStringLiteral("update books set TITLE = 'Momo (neu)' where ID = 1");
        QTest::newRow("update, No") << update << false << "Momo";
        QTest::newRow("update, Yes") << update << true << "Momo (neu)";
        QTest::newRow("with a comment before it, Yes")
            << "/* Korrektur */ update books set TITLE = 'Momo (neu)' where ID = 1;" << true << "Momo (neu)";
        QTest::newRow("delete, No") << "delete from books where ID = 1" << false << "Momo";
        // After the delete, the title reads empty because book 1 is gone.
        QTest::newRow("delete, Yes") << "delete from books where ID = 1" << true << "";
        // Begins with a blank: a change to the editor, no rows shown.
        QTest::newRow("select after a blank, Yes") << " select * from books" << true << "Momo";
    }
    void otherStatementsAsk()
    {
        QFETCH(QString, text);
        QFETCH(bool, yes);
        QFETCH(QString, title);
        Editor e;
        // Fills the grid first, so the check at the end proves that a non-select empties it
        // whatever the answer.
        e.run(QStringLiteral("select * from books"));
        QCOMPARE(e.rows(), 3);
        // The answer waits in the scripted dialogs and is used up by the prompt.
        e.m.dialogs().queueAnswer(yes ? Dialogs::Button::Yes : Dialogs::Button::No);
        e.run(text);
        // Exactly one message, the confirmation text, is shown for both answers.
        QCOMPARE(e.m.messages(), QStringList{SqlEditor::kConfirmation});
        const ScriptedDialogs::Entry& asked = e.m.dialogs().log().first();
        // The prompt offers Yes and No.
        QCOMPARE(asked.buttons, Dialogs::Buttons::YesNo);
        QCOMPARE(bookTitle(e.m, 1), title);
        // The grid no longer shows the rows of the last SELECT.
        QCOMPARE(e.rows(), 0);
    }

    void errorsAreShownWithTheirKind_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("asks");
        QTest::addColumn<QString>("mentions");
        // Broken selects fail without a prompt. Anything else, including text that is not SQL and
        // an empty statement, is asked about first, so the error is the second message.
        QTest::newRow("unknown table") << "select * from NOSUCHTABLE" << false << "NOSUCHTABLE";
        QTest::newRow("unknown column") << "select NOSUCHCOLUMN from books" << false << "NOSUCHCOLUMN";
        QTest::newRow("broken update") << "update NOSUCHTABLE set X = 1" << true << "NOSUCHTABLE";
        QTest::newRow("not SQL at all") << "hallo welt" << true << "hallo";
        QTest::newRow("empty") << "" << true << "";
    }
    void errorsAreShownWithTheirKind()
    {
        QFETCH(QString, text);
        QFETCH(bool, asks);
        QFETCH(QString, mentions);
        Editor e;
        // The Yes answer lets the non-select reach the database, where it fails.
        if (asks) e.m.dialogs().queueAnswer(Dialogs::Button::Yes);
        e.run(text);
        const QStringList messages = e.m.messages();
        QCOMPARE(messages.size(), asks ? 2 : 1);
        const QString error = messages.last();
        // The error text is the kind, the fixed " error raised, with message : ", a newline and a
        // carriage return, then the database's message.
        QVERIFY2(error.startsWith(QStringLiteral("EDatabaseError error raised, with message : \n\r")),
                 qPrintable(error));
        // An empty mention matches any text, so for the empty statement only the prefix is really
        // checked.
        QVERIFY2(error.contains(mentions, Qt::CaseInsensitive), qPrintable(error));
        // Errors come with the error icon.
        QCOMPARE(e.m.dialogs().log().last().icon, Dialogs::Icon::Error);
        // The next statement replaces the failed one.
        e.run(QStringLiteral("select count(*) from books"));
        // A later select still runs and shows its count, so the editor stays usable after a
        // failure.
        QCOMPARE(e.cell(0, 0), QStringLiteral("3"));
    }

    void errorTextOfOtherKinds()
    {
        // Each exception type maps to its own kind: logic_error to EInvalidOperation, bad_alloc to
        // EOutOfMemory, DbError to EDatabaseError, and the plain runtime_error to Exception.
        QCOMPARE(SqlEditor::errorText(SqlEditor::errorKind(std::logic_error("x")), "x"),
                 QStringLiteral("EInvalidOperation error raised, with message : \n\rx"));
        QCOMPARE(SqlEditor::errorKind(std::bad_alloc()), QStringLiteral("EOutOfMemory"));
        QCOMPARE(SqlEditor::errorKind(std::runtime_error("x")), QStringLiteral("Exception"));
        QCOMPARE(SqlEditor::errorKind(DbError("x")), QStringLiteral("EDatabaseError"));
    }

    void f9_data()
    {
        QTest::addColumn<QString>("target");
        QTest::addColumn<bool>("release");
        QTest::addColumn<bool>("runs");
        // Releasing F9 on the memo, the grid or the run button runs the statement. A press without
        // a release does nothing, and neither does a release in another window.
        QTest::newRow("released in the memo") << "memSQL" << true << true;
        QTest::newRow("released in the grid") << "dbgResult" << true << true;
        QTest::newRow("released on the button") << "btnAusfuehren" << true << true;
        QTest::newRow("only pressed") << "memSQL" << false << false;
        QTest::newRow("released in another window") << "other" << true << false;
    }
    void f9()
    {
        QFETCH(QString, target);
        QFETCH(bool, release);
        QFETCH(bool, runs);
        Editor e;
        // A second top-level window gives the release a target outside the editor.
        QWidget other;
        other.show();
        e.w.show();
        e.memo->setPlainText(QStringLiteral("select TITLE from books"));
        QWidget* w = target == QLatin1String("other") ? &other : child<QWidget>(&e.w, target);
        if (release)
            QTest::keyRelease(w, Qt::Key_F9);
        else
            QTest::keyPress(w, Qt::Key_F9);
        // Nothing ran before, so the grid has 3 rows only if F9 ran the statement.
        QCOMPARE(e.rows(), runs ? 3 : 0);
    }

    void f9AfterTheWindowWasHidden()
    {
        Editor e;
        e.w.show();
        e.w.hide();
        e.memo->setPlainText(QStringLiteral("select TITLE from books"));
        QTest::keyRelease(e.memo, Qt::Key_F9);
        // A hidden editor ignores F9, even on its own memo.
        QCOMPARE(e.rows(), 0);
    }

    // "Export" on the result grid: the grid export window with the sheet
    // "Protokoll-Export", writing the rows the grid shows.
    void exportWritesTheResult()
    {
        Editor e;
        e.w.show();
        e.run(QStringLiteral("select ID, TITLE from books order by ID"));
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("ergebnis.CSV"));
        QTableView* shownGrid = nullptr;
        QString shownTab;
        // The callback takes the place of the modal run. It rejects anything that is not the grid
        // export window; otherwise it records the grid and sheet name it got, enters the file
        // name, confirms, and returns the window's own result.
        e.m.dialogs().queueModal([&](QWidget* modal) {
            auto* x = qobject_cast<TfrmGridExport*>(modal);
            if (!x) return int(QDialog::Rejected);
            shownGrid = x->theGrid;
            shownTab = x->TabName;
            x->show();
            x->fnEdit->setText(file);
            x->btnOK->click();
            return x->result();
        });
        QAction* mnExport = child<QAction>(&e.w, "mnExport");
        QVERIFY(mnExport->isEnabled());
        // The export action is attached to the result grid itself.
        QVERIFY(e.grid->actions().contains(mnExport));
        mnExport->trigger();
        // All queued answers being used means the export window was actually shown.
        QVERIFY(e.m.dialogs().allAnswersUsed());
        QCOMPARE(shownGrid, e.grid);
        QCOMPARE(shownTab, QStringLiteral("Protokoll-Export"));
        QFile f(file);
        QVERIFY(f.open(QIODevice::ReadOnly));
        // The file is read as Latin-1 and split on CRLF, dropping empty parts: a header plus one
        // line per book, 4 in all.
        const QStringList lines =
            QString::fromLatin1(f.readAll()).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
        QCOMPARE(lines.size(), 4);
        QVERIFY2(lines.at(0).startsWith(QStringLiteral("\"ID\";\"TITLE\";")), qPrintable(lines.at(0)));
        QVERIFY2(lines.at(2).startsWith(QStringLiteral("\"2\";\"Tintenherz\";")), qPrintable(lines.at(2)));
    }

    // --- tips ---

    void tipsPageThroughTheShownOnes_data()
    {
        // "n" clicks Next and "p" clicks Previous. Paging stops at both ends, so "nnnn" stays on 3
        // / 3 and "npp" on 1 / 3.
        QTest::addColumn<QString>("clicks"); // n next, p previous
        QTest::addColumn<QString>("counter");
        QTest::addColumn<QString>("tip");
        QTest::newRow("at first") << ""
                                  << "1 / 3"
                                  << "Tipp eins";
        QTest::newRow("next") << "n"
                              << "2 / 3"
                              << "Tipp drei";
        QTest::newRow("to the last") << "nn"
                                     << "3 / 3"
                                     << "Tipp vier";
        QTest::newRow("beyond the last") << "nnnn"
                                         << "3 / 3"
                                         << "Tipp vier";
        QTest::newRow("back before the first") << "npp"
                                               << "1 / 3"
                                               << "Tipp eins";
        QTest::newRow("back and forth") << "nnp"
                                        << "2 / 3"
                                        << "Tipp drei";
    }
    void tipsPageThroughTheShownOnes()
    {
        QFETCH(QString, clicks);
        QFETCH(QString, counter);
        QFETCH(QString, tip);
        TestDataModule m(seedTips);
        TfrmTipps w(*m.dm);
        QCOMPARE(w.windowTitle(), QStringLiteral("Tips & Tricks"));
        // The box starts ticked because the seeded settings row has SHOWTIPS 1.
        QVERIFY(child<QCheckBox>(&w, "cbShowTips")->isChecked());
        w.show();
        for (QChar c : clicks)
            QTest::mouseClick(child<QPushButton>(&w, c == 'n' ? "btnNext" : "btnPrevious"), Qt::LeftButton);
        QCOMPARE(child<QLabel>(&w, "lblCounter")->text(), counter);
        // The view holds HTML and its plain text drops the markup, so "<p>Tipp <b>eins</b></p>"
        // reads "Tipp eins".
        QCOMPARE(child<HtmlView>(&w, "WebBrowser1")->toPlainText(), tip);
    }

    void tipsWithoutAnyToShow_data()
    {
        QTest::addColumn<QString>("prepare");
        QTest::newRow("table empty") << "delete from tips";
        // An empty table and a table with every tip switched off must end the same way.
        QTest::newRow("all switched off") << "update tips set DISPLAYED = null";
    }
    void tipsWithoutAnyToShow()
    {
        QFETCH(QString, prepare);
        // The seed runs inside the module's constructor, while prepare is still in scope.
        TestDataModule m([&](Connection& c) { c.execute(prepare); });
        TfrmTipps w(*m.dm);
        w.show();
        QTest::mouseClick(child<QPushButton>(&w, "btnNext"), Qt::LeftButton);
        QTest::mouseClick(child<QPushButton>(&w, "btnPrevious"), Qt::LeftButton);
        // Both buttons do nothing: the counter reads "0 / 0", the view stays empty, and no message
        // appears.
        QCOMPARE(child<QLabel>(&w, "lblCounter")->text(), QStringLiteral("0 / 0"));
        QVERIFY(child<HtmlView>(&w, "WebBrowser1")->toPlainText().isEmpty());
        QVERIFY(m.messages().isEmpty());
    }

    void closingTipsWithTheBoxUnticked_data()
    {
        QTest::addColumn<bool>("ticked");
        QTest::addColumn<int>("showTips");
        QTest::newRow("ticked: tips at the next start") << true << 1;
        QTest::newRow("unticked: none at the next start") << false << 0;
    }
    void closingTipsWithTheBoxUnticked()
    {
        QFETCH(bool, ticked);
        QFETCH(int, showTips);
        TestDataModule m(seedTips);
        // The seed leaves SHOWTIPS at 1, so the ticked case shows that closing keeps it.
        QCOMPARE(showTipsSetting(m), 1);
        TfrmTipps w(*m.dm);
        w.show();
        if (!ticked) QTest::mouseClick(child<QCheckBox>(&w, "cbShowTips"), Qt::LeftButton);
        QTest::mouseClick(child<QPushButton>(&w, "btnClose"), Qt::LeftButton);
        QVERIFY(!w.isVisible());
        // Closing closes the window's tips dataset and stores the box's state as SHOWTIPS 1 or 0.
        QVERIFY(!w.tips()->isActive());
        QCOMPARE(showTipsSetting(m), showTips);
    }

    void htmlViewFetchesNothing()
    {
        HttpStub server;
        // The stub answers for /bild.png, so a request would have something to fetch and would be
        // recorded.
        server.set(QStringLiteral("/bild.png"), QByteArray("png"));
        QTemporaryDir dir;
        const QString local = dir.filePath(QStringLiteral("bild.png"));
        QImage image(4, 4, QImage::Format_RGB32);
        image.fill(Qt::red);
        QVERIFY(image.save(local));
        HtmlView view;
        // loadResource returns nothing for either a local file or a web address.
        QVERIFY(view.loadResource(QTextDocument::ImageResource, QUrl::fromLocalFile(local)).isNull());
        QVERIFY(view.loadResource(QTextDocument::ImageResource, server.url(QStringLiteral("/bild.png")))
                    .isNull());
        view.setHtml(QStringLiteral("<p>Text</p><img src=\"%1\"><img src=\"%2\">")
                         .arg(server.url(QStringLiteral("/bild.png")).toString(),
                              QUrl::fromLocalFile(local).toString()));
        view.show();
        // The short wait gives any fetch the rendering might start time to reach the stub before
        // its request list is read.
        QTest::qWait(200);
        QVERIFY(server.requests().isEmpty());
        // Links in the view do not open on their own.
        QVERIFY(!view.openLinks());
    }

    // --- about ---

    void aboutShowsWhereTheDatabaseLives()
    {
        TestDataModule m;
        TfrmAbout w(*m.dm);
        w.show();
        QCOMPARE(w.windowTitle(), QStringLiteral("über Tamlo"));
        // The release the main window's title carries, the build from the same project version.
        QCOMPARE(child<QLabel>(&w, "lblRelease")->text(), Startup::programVersion());
        // The release is zero-padded ("2024.09.1") while the build number is not ("2024.9.1.0").
        QCOMPARE(child<QLabel>(&w, "lblRelease")->text(), QStringLiteral("2024.09.1"));
        QCOMPARE(child<QLabel>(&w, "lblBuild")->text(), QStringLiteral("2024.9.1.0"));
        QCOMPARE(child<QLabel>(&w, "lblDatabase")->text(), m.db.path());
        // The version shown comes from DATABASE_VERSION in the settings row.
        const QString version = m.scalar("select DATABASE_VERSION from settings").toString();
        QVERIFY(!version.isEmpty());
        QCOMPARE(child<QLabel>(&w, "lblDBVersion")->text(), version);
        // The engine line is built from mon$ods_major and mon$ods_minor, joined by a dot.
        const ResultSet ods = m.conn().select("select mon$ods_major, mon$ods_minor from mon$database");
        QCOMPARE(
            child<QLabel>(&w, "lblEngine")->text(),
            QStringLiteral("Firebird ODS %1.%2").arg(ods.value(0, 0).toInt()).arg(ods.value(0, 1).toInt()));
        // Embedded: no host name.
        QCOMPARE(child<QLabel>(&w, "lblHost")->text(), QStringLiteral("localhost"));
        // The port shown is whatever the data module holds.
        QCOMPARE(child<QLabel>(&w, "lblPort")->text(), QString::number(m.dm->serverData.Port));
        QCOMPARE(child<QLabel>(&w, "lblTitle")->text(), QStringLiteral("Tamlo 2024"));
        // The OpenSSL label carries the OpenSSL Project credit.
        QVERIFY(child<QLabel>(&w, "lblOpenSSL")->text().contains(QStringLiteral("OpenSSL Project")));
    }

    void aboutShowsTheServer()
    {
        TestDataModule m;
        // Changing only the data module's port is enough for About::read to report it as text,
        // while the host stays localhost.
        m.dm->serverData.Port = 3051;
        About::Info info = About::read(*m.dm);
        QCOMPARE(info.port, QStringLiteral("3051"));
        QCOMPARE(info.host, QStringLiteral("localhost"));
    }

    void aboutLink_data()
    {
        QTest::addColumn<QString>("configured");
        QTest::addColumn<bool>("shown");
        QTest::newRow("none configured") << "" << false;
        // Of these four, only the https address is shown; an empty setting, a file URL and a
        // javascript URL hide the label.
        QTest::newRow("a web page") << "https://www.example.org/tamlo" << true;
        QTest::newRow("a local file") << "file:///etc/passwd" << false;
        QTest::newRow("a script") << "javascript:alert(1)" << false;
    }
    void aboutLink()
    {
        QFETCH(QString, configured);
        QFETCH(bool, shown);
        TestDataModule m;
        // Written to the machine scope before the window is built, so the window reads the new
        // value.
        setMachine(Updates::kHomepageSetting, configured);
        TfrmAbout w(*m.dm);
        w.show();
        auto* link = child<QLabel>(&w, "lblHomepage");
        QCOMPARE(link->isVisible(), shown);
        if (!shown) return;
        QVERIFY(link->text().contains(configured));
        // Activating the link goes through Shell, which records "open " plus the address.
        Q_EMIT link->linkActivated(configured);
        QCOMPARE(Shell::recorded(), QStringList{QStringLiteral("open ") + configured});
    }

    // --- from the main window ---

    void mainWindowOpensThem()
    {
        TestDataModule m(seedTips);
        TfrmMain main(*m.dm);
        DeskWindows desk(*m.dm);
        desk.connectTo(main);
        // All four menu entries are enabled on a fresh main window.
        for (const char* entry : {"mnSQLEditor", "mnUeber", "mnTips", "mnUpdates"})
            QVERIFY2(main.action(entry)->isEnabled(), entry);

        // The SQL editor stays open beside the main window.
        main.action("mnSQLEditor")->trigger();
        // The SQL editor is shown modeless, so the main window stays usable.
        QVERIFY(desk.sqlEditor()->isVisible());
        QVERIFY(!desk.sqlEditor()->isModal());

        QStringList shown;
        // Stands in for each modal run: it records the window's object name and returns 0 without
        // showing the window.
        const auto record = [&shown](QWidget* w) {
            shown << w->objectName();
            return 0;
        };
        m.dialogs().queueModal(record);
        main.action("mnUeber")->trigger();
        m.dialogs().queueModal(record);
        main.action("mnTips")->trigger();
        // About and tips each run modally, in the order they were triggered.
        QCOMPARE(shown, (QStringList{"frmAbout", "frmTipps"}));
        // No update server is configured: the forced check finds nothing.
        main.action("mnUpdates")->trigger();
        // The forced check shows exactly the message for being current.
        QCOMPARE(m.messages(), QStringList{Updates::Text::kCurrent});
    }

    void tipsAtStartFollowTheSetting()
    {
        TestDataModule m(seedTips);
        TfrmMain main(*m.dm);
        DeskWindows desk(*m.dm);
        desk.connectTo(main);
        // At start the tips show; the librarian unticks the box and closes.
        m.dialogs().queueModal([](QWidget* w) {
            w->show();
            QTest::mouseClick(child<QCheckBox>(w, "cbShowTips"), Qt::LeftButton);
            QTest::mouseClick(child<QPushButton>(w, "btnClose"), Qt::LeftButton);
            return 0;
        });
        // The queued modal shows the tips, unticks the box and closes them, which stores SHOWTIPS
        // 0.
        main.showTips();
        // The queued modal was used, so the start-time call did open the tips.
        QVERIFY(m.dialogs().allAnswersUsed());
        QCOMPARE(showTipsSetting(m), 0);
        // The next start (the settings row read afresh) skips them ...
        main.ApplyRights();
        // Nothing is queued for this call; the empty unexpected list checked below shows that no
        // modal window ran without an answer.
        main.showTips();
        // ... the menu still shows them.
        m.dialogs().queueModal([](QWidget*) { return 0; });
        // The menu entry opens the tips even with SHOWTIPS 0, using the one queued answer.
        main.action("mnTips")->trigger();
        QVERIFY(m.dialogs().allAnswersUsed());
        QVERIFY(m.dialogs().unexpected().isEmpty());
    }
};

// QTEST_MAIN provides the application object the windows need.
QTEST_MAIN(TestShellWindows)
#include "tst_shellwindows.moc"
