/*
 * Drives the preview and designer windows offscreen, finding buttons, labels and editors by object
 * name and clicking or typing as a user would. TestEnvironment supplies the data directory and a
 * queue of file dialog answers, so saving proceeds without real dialogs. The preview is checked
 * for incremental layout, page navigation, zoom, PDF saving and showing layout errors. The
 * designer is checked for reparsing after edits, reporting the error line while keeping the last
 * good preview, and Save As.
 */
#include "platform/report/Report.h"
#include "platform/report/ReportDocument.h"
#include "platform/report/uiReportDesigner.h"
#include "platform/report/uiReportPreview.h"
#include "support/TestDatabase.h"
#include "support/WidgetLookup.h"

#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QToolButton>

using namespace report;

namespace {

const QByteArray listXml = R"(<?xml version="1.0" encoding="UTF-8"?>
<report title="Liste" page="A5" margins="10 10 10 10">
  <dataset name="T"/>
  <band type="pageHeader" height="8"><text x="0" y="0" w="100" h="8" bold="true">Leserliste</text></band>
  <band type="masterData" dataset="T" height="6"><text x="0" y="0" w="100" h="6">[T.NAME]</text></band>
  <band type="pageFooter" height="6"><text x="0" y="0" w="100" h="6">Seite [Page] von [TotalPages]</text></band>
</report>
)";

std::shared_ptr<DataSource> names(int n)
{
    QVector<QVariantList> rows;
    for (int i = 1; i <= n; ++i)
        rows << QVariantList{QStringLiteral("Jürgen Müller %1").arg(i)};
    return tableSource({"NAME"}, rows);
}

// The designer tests call this from their lambda, so each template the designer parses is bound to
// freshly generated rows.
std::unique_ptr<Report> bind(std::shared_ptr<const Template> t, int rows)
{
    auto r = std::make_unique<Report>(std::move(t));
    r->setDataset(QStringLiteral("T"), names(rows));
    return r;
}

} // namespace

// The preview and the designer, offscreen through their object names.
class TestReportWindows : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void previewNavigatesAndGrows()
    {
        TestEnvironment env;
        // With 5000 rows the document starts incomplete right after prepare and grows while the
        // event loop runs.
        auto doc = bind(Template::parse(listXml, QStringLiteral("liste.xml")), 5000)->prepare();
        TfrmReportPreview preview(doc);
        preview.show();
        QCOMPARE(preview.windowTitle(), QStringLiteral("Vorschau"));
        auto* label = child<QLabel>(&preview, QStringLiteral("lblPage"));
        QVERIFY(doc->pageCount() >= 1);
        QVERIFY(!doc->isComplete());
        // While the page total is unknown, the label shows an ellipsis instead of a number.
        QCOMPARE(label->text(), QStringLiteral("Seite 1 von …"));
        QVERIFY(!child<QToolButton>(&preview, QStringLiteral("btnPriorPage"))->isEnabled());
        const int first = doc->pageCount();
        QTRY_VERIFY_WITH_TIMEOUT(doc->isComplete(), 30000); // laid out while the window keeps running
        QVERIFY(doc->pageCount() > first);
        const int pages = doc->pageCount();
        QCOMPARE(label->text(), QStringLiteral("Seite 1 von %1").arg(pages));

        child<QToolButton>(&preview, QStringLiteral("btnNextPage"))->click();
        child<QToolButton>(&preview, QStringLiteral("btnNextPage"))->click();
        // currentPage is zero-based while the label counts from 1: after two clicks, index 2 shows
        // as Seite 3.
        QCOMPARE(preview.currentPage(), 2);
        QCOMPARE(label->text(), QStringLiteral("Seite 3 von %1").arg(pages));
        child<QToolButton>(&preview, QStringLiteral("btnPriorPage"))->click();
        QCOMPARE(preview.currentPage(), 1);
        child<QToolButton>(&preview, QStringLiteral("btnLastPage"))->click();
        QCOMPARE(preview.currentPage(), pages - 1);
        QVERIFY(!child<QToolButton>(&preview, QStringLiteral("btnNextPage"))->isEnabled());
        // The disabled button ignores the click, so the last page stays current.
        child<QToolButton>(&preview, QStringLiteral("btnNextPage"))->click(); // disabled: stays
        QCOMPARE(preview.currentPage(), pages - 1);
        child<QToolButton>(&preview, QStringLiteral("btnFirstPage"))->click();
        QCOMPARE(preview.currentPage(), 0);
    }

    void previewZoom()
    {
        TestEnvironment env;
        auto doc = bind(Template::parse(listXml, QStringLiteral("liste.xml")), 10)->prepare();
        TfrmReportPreview preview(doc);
        preview.resize(800, 700);
        preview.show();
        QVERIFY(QTest::qWaitForWindowExposed(&preview));
        auto* zoom = child<QComboBox>(&preview, QStringLiteral("cbZoom"));
        auto* view = child<QWidget>(&preview, QStringLiteral("pagePreview"));
        auto choose = [&](const QString& text) {
            const int i = zoom->findText(text);
            QVERIFY(i >= 0);
            zoom->setCurrentIndex(i);
            emit zoom->activated(i);
        };
        choose(QStringLiteral("100 %"));
        const int at100 = view->width();
        choose(QStringLiteral("200 %"));
        // 16 pixels of the view's width are treated as fixed, not zoomed. If the view is 416 wide
        // at 100 %, then 200 % must give 16 + 2 * 400 = 816 and 50 % must give 216, each within 2
        // pixels.
        QVERIFY(qAbs(view->width() - 16 - 2 * (at100 - 16)) <= 2);
        choose(QStringLiteral("50 %"));
        QVERIFY(qAbs(view->width() - 16 - (at100 - 16) / 2) <= 2);
        // Ganze Seite must fit the height of the scroll area; Seitenbreite must fit its width and
        // fill more than three quarters of it.
        choose(QStringLiteral("Ganze Seite"));
        const QSize room = child<QWidget>(&preview, QStringLiteral("scrPage"))->size();
        QVERIFY(view->height() <= room.height());
        choose(QStringLiteral("Seitenbreite"));
        QVERIFY(view->width() <= room.width());
        QVERIFY(view->width() > room.width() * 3 / 4);
    }

    void previewSavesPdf()
    {
        TestEnvironment env;
        auto doc = bind(Template::parse(listXml, QStringLiteral("liste.xml")), 100)->prepare();
        TfrmReportPreview preview(doc);
        const QString path = env.dataDir() + QStringLiteral("/liste.pdf");
        // Queues the answer the file dialog will return; allAnswersUsed then confirms the dialog
        // was actually asked.
        env.dialogs().queueFile(path);
        child<QPushButton>(&preview, QStringLiteral("btnSavePdf"))->click();
        QVERIFY(QFile::exists(path));
        QVERIFY(QFile(path).size() > 1000);
        QVERIFY(env.dialogs().allAnswersUsed());
        // Cancelling the file picker writes nothing.
        env.dialogs().queueFile(QString());
        // An empty answer is taken as cancel, so savePdf returns false.
        QVERIFY(!preview.savePdf());
    }

    void previewShowsLayoutErrors()
    {
        TestEnvironment env;
        QByteArray xml = listXml;
        // Only row 40 refers to the unknown field NOPE, so prepare succeeds and the error appears
        // once layout reaches that row; the status label must then report it.
        xml.replace("[T.NAME]", "[T.NAME] [IIF(Line = 40, T.NOPE, '')]");
        auto doc = bind(Template::parse(xml, QStringLiteral("liste.xml")), 100)->prepare();
        TfrmReportPreview preview(doc);
        auto* status = child<QLabel>(&preview, QStringLiteral("lblStatus"));
        QTRY_VERIFY_WITH_TIMEOUT(!doc->lastError().isEmpty(), 10000);
        QVERIFY(status->text().startsWith(QStringLiteral("Exception-Anzeige: Das Feld „NOPE“")));
    }

    void designerShowsErrorsAndKeepsPreview()
    {
        TestEnvironment env;
        TfrmReportDesigner designer(listXml, QStringLiteral("liste.xml"),
                                    [](std::shared_ptr<const Template> t) { return bind(std::move(t), 30); });
        QCOMPARE(designer.windowTitle(), QStringLiteral("Berichtsdesigner"));
        QCOMPARE(designer.errorLine(), 0);
        auto good = designer.previewDocument();
        QVERIFY(good && good->pageCount() >= 1);
        QCOMPARE(good->pageTexts(0).value(1).text, QStringLiteral("Jürgen Müller 1"));

        auto* editor = child<QPlainTextEdit>(&designer, QStringLiteral("edSource"));
        QTextCursor c(editor->document()->findBlockByNumber(4)); // line 5: the data band
        c.movePosition(QTextCursor::EndOfBlock);
        editor->setTextCursor(c);
        QTest::keyClicks(editor, "<oops");
        auto* status = child<QLabel>(&designer, QStringLiteral("lblStatus"));
        QTRY_VERIFY_WITH_TIMEOUT(designer.errorLine() != 0, 5000); // after the pause in typing
        // The broken tag may be reported on its own line or the next, so both 5 and 6 are
        // accepted.
        QVERIFY2(designer.errorLine() >= 5 && designer.errorLine() <= 6, qPrintable(status->text()));
        QVERIFY(status->text().contains(QStringLiteral("(Zeile %1)").arg(designer.errorLine())));
        QCOMPARE(designer.previewDocument(), good); // the last good preview stays

        // Five backspaces remove the five characters of <oops. The added XML comment keeps the
        // source valid, and reparse is called directly instead of waiting for the pause in typing.
        for (int i = 0; i < 5; ++i)
            QTest::keyClick(editor, Qt::Key_Backspace);
        QTest::keyClick(editor, Qt::Key_Return);
        QTest::keyClicks(editor, "<!-- neu -->");
        designer.reparse();
        QCOMPARE(designer.errorLine(), 0);
        // A successful reparse replaces the preview with a new document.
        QVERIFY(designer.previewDocument() != good);
    }

    void designerSavesAs()
    {
        TestEnvironment env;
        TfrmReportDesigner designer(listXml, QStringLiteral("liste.xml"),
                                    [](std::shared_ptr<const Template> t) { return bind(std::move(t), 3); });
        auto* editor = child<QPlainTextEdit>(&designer, QStringLiteral("edSource"));
        // Changes only the header text, so the saved file still parses to three bands.
        editor->setPlainText(QString::fromUtf8(listXml).replace(QStringLiteral("Leserliste"), QStringLiteral("Ausweise für Schüler")));
        QSignalSpy saved(&designer, &TfrmReportDesigner::saved);
        const QString path = env.dataDir() + QStringLiteral("/neu.xml");
        env.dialogs().queueFile(path);
        child<QPushButton>(&designer, QStringLiteral("btnSaveAs"))->click();
        // saved fires once, carrying the chosen path.
        QCOMPARE(saved.size(), 1);
        QCOMPARE(saved.first().first().toString(), path);
        QFile f(path);
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QByteArray written = f.readAll();
        QVERIFY(QString::fromUtf8(written).contains(QStringLiteral("Ausweise für Schüler")));
        QCOMPARE(Template::parse(written, path)->bands().size(), 3);
        env.dialogs().queueFile(QString());
        // Cancelling Save As returns false and emits nothing further.
        QVERIFY(!designer.saveAs());
        QCOMPARE(saved.size(), 1);
    }
};

QTEST_MAIN(TestReportWindows)
#include "tst_report_windows.moc"
