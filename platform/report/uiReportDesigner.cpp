/*
 * A dialog that pairs a plain-text editor holding template XML with a live page preview. Each edit
 * restarts a 500 ms single-shot timer. When the timer fires, reparse builds a Template and binds
 * it to a Report, either through the factory or as a plain Report. It then prepares a Document and
 * lays out its first page. Only a fully successful run replaces the shown document, so any failure
 * keeps the old preview and puts the reason in the status label. DesignerPage keeps no copy of its
 * own and reads previewDocument and previewPage from the dialog on every paint.
 */
#include "platform/report/uiReportDesigner.h"

#include "platform/Dialogs.h"
#include "platform/report/Report.h"
#include "platform/report/ReportDocument.h"

#include <QFileInfo>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSaveFile>
#include <QSplitter>
#include <QTimer>
#include <QVBoxLayout>

namespace report {

namespace {

// Page preview of the designer, fitted into its area.
class DesignerPage : public QWidget
{
public:
    // The designer is both the data source and the Qt parent here, so the pointer stays valid as
    // long as the page widget exists.
    explicit DesignerPage(const TfrmReportDesigner* designer, QWidget* parent) : QWidget(parent), m_designer(designer)
    {
        setObjectName(QStringLiteral("pagePreview"));
        setMinimumSize(200, 280);
    }
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.fillRect(rect(), palette().color(QPalette::Dark));
        const auto& doc = m_designer->previewDocument();
        // Until the first reparse succeeds there is no document, and a document with no pages
        // leaves only the dark background.
        if (!doc || doc->pageCount() == 0) return;
        const QSizeF mm = doc->pageSizeMm(m_designer->previewPage());
        // Pixels per mm that fit the page into the widget with 8 px to spare on each side. For
        // example, a 400x600 widget and an A4 page of 210x297 give min(384/210, 584/297) =
        // min(1.83, 1.97) = 1.83, so the page is drawn at about 384x543, 8 px from the top and
        // centred across.
        const double s = qMin((width() - 16) / mm.width(), (height() - 16) / mm.height());
        const QRectF page((width() - mm.width() * s) / 2, 8, mm.width() * s, mm.height() * s);
        p.fillRect(page, Qt::white);
        doc->paintPage(m_designer->previewPage(), p, page);
    }

private:
    const TfrmReportDesigner* m_designer;
};

} // namespace

TfrmReportDesigner::TfrmReportDesigner(const QByteArray& source, const QString& fileName, ReportFactory makeReport,
                                       QWidget* parent)
    : QDialog(parent), m_fileName(fileName), m_makeReport(std::move(makeReport))
{
    setObjectName(QStringLiteral("frmReportDesigner"));
    setWindowTitle(QStringLiteral("Berichtsdesigner"));
    setWindowFlag(Qt::WindowMaximizeButtonHint);
    m_editor = new QPlainTextEdit(this);
    m_editor->setObjectName(QStringLiteral("edSource"));
    m_editor->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    m_editor->setLineWrapMode(QPlainTextEdit::NoWrap);
    m_editor->setPlainText(QString::fromUtf8(source));
    m_preview = new DesignerPage(this, this);
    m_status = new QLabel(this);
    m_status->setObjectName(QStringLiteral("lblStatus"));
    m_status->setWordWrap(true);
    m_pageLabel = new QLabel(this);
    m_pageLabel->setObjectName(QStringLiteral("lblPreviewPage"));
    auto* prior = new QPushButton(QStringLiteral("<"), this);
    prior->setObjectName(QStringLiteral("btnPriorPage"));
    auto* next = new QPushButton(QStringLiteral(">"), this);
    next->setObjectName(QStringLiteral("btnNextPage"));
    auto* saveAs = new QPushButton(QStringLiteral("Speichern unter …"), this);
    saveAs->setObjectName(QStringLiteral("btnSaveAs"));
    auto* close = new QPushButton(QStringLiteral("Schließen"), this);
    close->setObjectName(QStringLiteral("btnClose"));

    auto* right = new QWidget(this);
    auto* rightLayout = new QVBoxLayout(right);
    rightLayout->setContentsMargins(0, 0, 0, 0);
    auto* pages = new QHBoxLayout;
    pages->addWidget(prior);
    pages->addWidget(m_pageLabel, 1, Qt::AlignCenter);
    pages->addWidget(next);
    rightLayout->addLayout(pages);
    rightLayout->addWidget(m_preview, 1);
    auto* splitter = new QSplitter(this);
    splitter->addWidget(m_editor);
    splitter->addWidget(right);
    splitter->setStretchFactor(0, 3);
    splitter->setStretchFactor(1, 2);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(m_status, 1);
    buttons->addWidget(saveAs);
    buttons->addWidget(close);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(splitter, 1);
    layout->addLayout(buttons);
    resize(1200, 800);

    m_timer = new QTimer(this);
    m_timer->setSingleShot(true);
    m_timer->setInterval(500);
    connect(m_timer, &QTimer::timeout, this, &TfrmReportDesigner::reparse);
    // Every keystroke restarts the timer, so reparse runs only once typing has paused for 500 ms.
    connect(m_editor, &QPlainTextEdit::textChanged, m_timer, qOverload<>(&QTimer::start));
    // showPreviewPage rejects a negative index and any page the document cannot lay out, so these
    // buttons cannot move past either end.
    connect(prior, &QPushButton::clicked, this, [this] { showPreviewPage(m_page - 1); });
    connect(next, &QPushButton::clicked, this, [this] { showPreviewPage(m_page + 1); });
    connect(saveAs, &QPushButton::clicked, this, &TfrmReportDesigner::saveAs);
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    // Parsing once here fills the preview and the status before the dialog is first shown.
    reparse();
}

TfrmReportDesigner::~TfrmReportDesigner() = default;

QString TfrmReportDesigner::source() const
{
    return m_editor->toPlainText();
}

QString TfrmReportDesigner::statusText() const
{
    return m_status->text();
}

void TfrmReportDesigner::reparse()
{
    // A direct call would otherwise leave a pending timeout that parses the same text a second
    // time.
    m_timer->stop();
    try {
        auto tmpl = Template::parse(source().toUtf8(), m_fileName);
        auto report = m_makeReport ? m_makeReport(tmpl) : std::make_unique<Report>(tmpl);
        auto doc = report->prepare();
        // Page 1 is laid out before m_document is replaced, so a layout exception lands in the
        // std::exception handler with the previous preview still in place.
        doc->ensurePage(0);
        m_document = doc;
        m_errorLine = 0;
        m_status->setText(QStringLiteral("Die Vorlage ist fehlerfrei."));
        // Keeps the page that was on view if the new document still has it, else the new last
        // page. For example, with page index 4 shown and 3 new pages this gives min(4, 2) = 2. A
        // document with no pages gives 0.
        showPreviewPage(qMin(m_page, qMax(0, doc->pageCount() - 1)));
    } catch (const TemplateError& e) {
        m_errorLine = qMax(1, e.line);
        m_status->setText(QString::fromUtf8(e.what()));
    } catch (const std::exception& e) {
        // The template parses but cannot be laid out: say why, keep the old preview.
        m_errorLine = 0;
        m_status->setText(QStringLiteral("Exception-Anzeige: ") + QString::fromUtf8(e.what()));
    }
}

void TfrmReportDesigner::showPreviewPage(int index)
{
    if (!m_document) return;
    try {
        // ensurePage returning false means there is no such page, and the shown page then stays
        // unchanged.
        if (index < 0 || !m_document->ensurePage(index)) return;
    } catch (const std::exception& e) {
        m_status->setText(QStringLiteral("Exception-Anzeige: ") + QString::fromUtf8(e.what()));
        return;
    }
    m_page = index;
    m_pageLabel->setText(QStringLiteral("Seite %1").arg(index + 1));
    m_preview->update();
}

bool TfrmReportDesigner::saveAs()
{
    const QString path = Dialogs::instance().saveFileName(QStringLiteral("Speichern unter"), m_fileName,
                                                          QStringLiteral("Druckvorlagen (*.xml);;Alle Dateien (*)"));
    if (path.isEmpty()) return false;
    QSaveFile file(path);
    // QSaveFile replaces the target only on commit, so a failed open, write or commit leaves an
    // existing file as it was.
    if (!file.open(QIODevice::WriteOnly) || file.write(source().toUtf8()) < 0 || !file.commit()) {
        Dialogs::instance().error(
            QStringLiteral("Die Datei %1 kann nicht geschrieben werden: %2").arg(path, file.errorString()));
        return false;
    }
    // Later saves start from this path, and later parses report errors against it.
    m_fileName = path;
    emit saved(path);
    return true;
}

} // namespace report
