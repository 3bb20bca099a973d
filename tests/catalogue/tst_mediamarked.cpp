/*
 * GUI tests of the media window. They cover bulk return and bulk delete of marked rows, with the
 * confirmation dialog answered ahead of time, a review opening in the HTML view without fetching
 * from the network, and the reservation's mail-sent date on the details page. Marked opens the
 * window on six seeded media with a lending form wired in as the return hook, and marks rows by
 * medium ID. Shown messages are read back in order from the test's message list.
 */
#include "admin/uiHtmlView.h"
#include "catalogue/frmHTMLView.h"
#include "catalogue/markedrows.h"
#include "circulation/frmLend.h"
#include "mediawindowsteps.h"
#include "support/LocalHttpServer.h"

#include <QAction>
#include <QDir>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextBrowser>

// The media window's operations on marked rows (return, delete), the review
// in the HTML view and the reservation's mail date.
namespace {

using namespace MediaWindowSteps;

// A screenshot is saved only when TAMLO_TEST_SHOTS names a directory, which is created when
// missing; otherwise nothing happens.
void keepShot(QWidget* w, const QString& name)
{
    const QString shots = qEnvironmentVariable("TAMLO_TEST_SHOTS");
    if (shots.isEmpty()) return;
    QDir().mkpath(shots);
    w->grab().save(QDir(shots).filePath(name + ".png"));
}

// Six media; 1, 3 and 5 are lent to Anna with an open loan each.
void seedLoans(Connection& c)
{
    seedLibrary(c);
    // Odd IDs are lent to reader 1, out five days ago and due in nine, each with an open protocol
    // row of STATUS 1. Even IDs are free.
    for (int id = 1; id <= 6; ++id) {
        const bool lent = id % 2 == 1;
        c.execute(QStringLiteral("insert into books (ID, TITLE, MEDIATYPE, READERID, DATE_OUT, DATE_BACK) "
                                 "values (%1, 'Band %1', 1, %2, %3, %4)")
                      .arg(id)
                      .arg(lent ? "1" : "null", lent ? "current_date - 5" : "null",
                           lent ? "current_date + 9" : "null"));
        if (lent)
            c.execute(QStringLiteral("insert into protocol (BOOKID, READERID, DATE_OUT, DATE_BACK_EXPECTED, "
                                     "STATUS) values (%1, 1, current_date - 5, current_date + 9, 1)")
                          .arg(id));
    }
}

struct Marked
{
    Catalogue c{seedLoans};
    std::unique_ptr<TfrmLend> lend;

    // The lending form must exist before the hook is set. The hook sends each return through
    // TfrmLend::returnDirect, so a bulk return books loans the way the lending window does. The
    // hook is set on create() before open(), and the table page is shown so that rows are listed.
    Marked()
    {
        lend = std::make_unique<TfrmLend>(*c.t.dm);
        c.create().returnBookHook = [this](int id, bool showMask) {
            return lend->returnDirect(id, showMask);
        };
        c.open();
        c.showPage("tsTable");
    }
    // Marks go by each ID's row position in the listed order. Toggling the same ID twice would
    // unmark it.
    void mark(const QList<int>& ids)
    {
        const QList<int> listed = listedIds(c.books());
        for (int id : ids)
            c.w->tableModel()->toggleMark(listed.indexOf(id));
    }
    int count(const QString& sql) { return c.scalar(sql).toInt(); }
};

} // namespace

class TestMediaMarked : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void bulkReturnGoesThroughTheLending()
    {
        Marked m;
        // Of media 1 to 5, three are lent (1, 3 and 5) and two are free (2 and 4), hence the
        // report {3, 2}.
        m.mark({1, 2, 3, 4, 5});
        m.c.t.dialogs().queueAnswer(Dialogs::Button::Yes);
        m.c.get<QAction>("mnReturnMarked")->trigger();
        const QStringList messages = m.c.t.messages();
        QCOMPARE(messages.first(), MarkedRows::returnQuestion());
        QCOMPARE(messages.last(), MarkedRows::returnReport({3, 2}));
        // The literal pins the exact separators, "\r\n" after the heading and "\n\r" between the
        // two sentences.
        QCOMPARE(
            messages.last(),
            QStringLiteral("Änderungen ausgeführt\r\nEs wurden 3 Datensätze als zurückgegeben gebucht.\n\r"
                           "Es wurden 2 nicht ausgeliehene Titel übersprungen."));
        // every loan was closed by the lending booking, not just the medium's columns
        QCOMPARE(m.count("select count(*) from books where READERID is not null"), 0);
        QCOMPARE(m.count("select count(*) from protocol where DATE_BACK is null"), 0);
        QCOMPARE(m.count("select count(*) from protocol where STATUS = 2 and DATE_BACK = current_date"), 3);
        // Marks are cleared after the operation.
        QVERIFY(m.c.w->tableModel()->marked().isEmpty());
    }

    void bulkDeleteSkipsLentMedia()
    {
        Marked m;
        // The free media 2 and 4 are deleted, while the lent 1 and 5 stay; 6 minus 2 leaves 4,
        // both in the table and in the listed rows.
        m.mark({1, 2, 4, 5});
        m.c.t.dialogs().queueAnswer(Dialogs::Button::Yes);
        m.c.get<QAction>("mnDeleteMarked")->trigger();
        QCOMPARE(
            m.c.t.messages(),
            (QStringList{MarkedRows::deleteQuestion(),
                         QStringLiteral("Änderungen ausgeführt\r\nEs wurden 2 Datensätze gelöscht.\n\rEs "
                                        "wurden 2 ausgeliehene Titel nicht gelöscht.")}));
        QCOMPARE(m.count("select count(*) from books where ID in (2, 4)"), 0);
        QCOMPARE(m.count("select count(*) from books"), 4);
        QCOMPARE(listedIds(m.c.books()).size(), 4);
    }

    void answeringNoChangesNothing_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<QString>("question");
        QTest::newRow("return") << "mnReturnMarked" << MarkedRows::returnQuestion();
        QTest::newRow("delete") << "mnDeleteMarked" << MarkedRows::deleteQuestion();
    }
    void answeringNoChangesNothing()
    {
        QFETCH(QString, action);
        QFETCH(QString, question);
        Marked m;
        m.mark({1, 2});
        m.c.t.dialogs().queueAnswer(Dialogs::Button::No);
        // The object name is passed as Latin-1 text to look up the action.
        m.c.get<QAction>(action.toLatin1().constData())->trigger();
        // A No answer shows the question and then the cancelled message. Three media stay lent and
        // all six remain.
        QCOMPARE(m.c.t.messages(), (QStringList{question, MarkedRows::cancelledMessage()}));
        QCOMPARE(m.count("select count(*) from books where READERID is not null"), 3);
        QCOMPARE(m.count("select count(*) from books"), 6);
    }

    void reviewShowsInTheHtmlViewWithoutFetching()
    {
        LocalHttpServer server;
        // This route must never be requested; the final check counts requests.
        server.route("/cover.png", LocalHttpServer::ok("not fetched", "image/png"));
        Catalogue c(seedLoans);
        const QString review = QStringLiteral("<h2>Ein Klassiker</h2><p>Spannend <b>bis zuletzt</b>.</p>"
                                              "<img src=\"%1/cover.png\"><a href=\"%1/mehr\">mehr</a>")
                                   .arg(server.base());
        c.t.conn().execute("update books set REVIEW = :R where ID = 1", {{"R", review}});
        c.open();
        QVERIFY(c.books()->locate("ID", 1));
        QString shown, title;
        // The queued handler runs when the HTML view opens modally. Its return value stands as the
        // dialog's result.
        c.t.dialogs().queueModal([&](QWidget* w) {
            auto* view = qobject_cast<TfrmHTMLView*>(w);
            title = view->windowTitle();
            shown = view->WebBrowser1->toPlainText();
            view->show();
            keepShot(view, "htmlview");
            // a click on the link goes nowhere either
            Q_EMIT view->WebBrowser1->anchorClicked(QUrl(server.base() + "/mehr"));
            view->btnOk->click();
            return view->result();
        });
        auto* memo = c.get<QPlainTextEdit>("mmReview");
        // Double-clicking the review memo opens the HTML view.
        QTest::mouseDClick(memo->viewport(), Qt::LeftButton, {}, QPoint(10, 10));
        QVERIFY(c.t.dialogs().allAnswersUsed());
        QCOMPARE(title, QStringLiteral("HTMLView"));
        QVERIFY2(shown.contains("Ein Klassiker") && shown.contains("bis zuletzt"), qPrintable(shown));
        // The plain text has no tags, so the review was shown as rich text rather than as source.
        QVERIFY(!shown.contains("<b>"));
        // The wait gives any late fetch time to reach the server before the request count is
        // checked.
        QTest::qWait(300);
        QCOMPARE(server.requests().size(), 0);
    }

    void reservationShowsItsMailDate()
    {
        Catalogue c(seedLoans);
        // The dates are stored as ISO text, and the label must show the mail date as
        // day.month.year.
        c.t.conn().execute("update books set RESERVED_READERID = 1, RESERVED_FROM = '2024-03-01', "
                           "RESERVED_UNTIL = '2024-03-15', RESERVED_MAILSENT = '2024-03-02' where ID = 2");
        c.open();
        QVERIFY(c.books()->locate("ID", 2));
        c.showPage("tsDetails");
        QCOMPARE(c.get<QLabel>("lblReservedMailSent")->text(), QStringLiteral("02.03.2024"));
        keepShot(c.w.get(), "media_details");
    }
};

QTEST_MAIN(TestMediaMarked)
#include "tst_mediamarked.moc"
