/*
 * Shows a laid-out Document page by page in a scroll area. The constructor lays out page 1 at once
 * and starts background layout. After that, the document's pagesAdded, completed and layoutFailed
 * signals keep the page label, buttons and status line current while pages arrive. setZoom turns
 * the zoom mode into pixels per mm through scale and gives PageView a fixed size. PageView then
 * paints the current page into that area, and showPage and resizeEvent call setZoom again. Print
 * and PDF export hand the whole document to printDocument and exportPdf, and the destructor stops
 * the background layout.
 */
#include "platform/report/uiReportPreview.h"

#include "platform/Dialogs.h"
#include "platform/report/ReportDocument.h"
#include "platform/report/ReportOutput.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QProgressDialog>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace report {

// Paints one page of the document at the preview's scale.
class PageView : public QWidget
{
public:
    explicit PageView(TfrmReportPreview* preview) : QWidget(preview), m_preview(preview)
    {
        setObjectName(QStringLiteral("pagePreview"));
        // paintEvent fills its whole rectangle, so Qt need not clear it first.
        setAttribute(Qt::WA_OpaquePaintEvent);
    }
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.fillRect(rect(), palette().color(QPalette::Dark));
        // setZoom makes the widget the scaled page plus 2*margin each way, so this rectangle has
        // the page's proportions.
        const QRectF page(margin, margin, width() - 2 * margin, height() - 2 * margin);
        p.fillRect(page, Qt::white);
        try {
            m_preview->document().paintPage(m_preview->currentPage(), p, page);
        } catch (const std::exception&) {
            // painting reads only laid-out pages; nothing to report here
        }
    }
    static constexpr int margin = 8;

private:
    TfrmReportPreview* m_preview;
};

namespace {

// Makes a flat tool button with an object name, text and tooltip.
QToolButton* toolButton(QWidget* parent, const char* name, const QString& text, const QString& tip)
{
    auto* b = new QToolButton(parent);
    b->setObjectName(QLatin1String(name));
    b->setText(text);
    b->setToolTip(tip);
    b->setAutoRaise(true);
    return b;
}

} // namespace

TfrmReportPreview::TfrmReportPreview(std::shared_ptr<Document> document, QWidget* parent)
    : QDialog(parent), m_document(std::move(document))
{
    setObjectName(QStringLiteral("frmReportPreview"));
    setWindowTitle(QStringLiteral("Vorschau"));
    setWindowFlag(Qt::WindowMaximizeButtonHint);
    m_first = toolButton(this, "btnFirstPage", QStringLiteral("|<"), QStringLiteral("Erste Seite"));
    m_prior = toolButton(this, "btnPriorPage", QStringLiteral("<"), QStringLiteral("Vorige Seite"));
    m_next = toolButton(this, "btnNextPage", QStringLiteral(">"), QStringLiteral("Nächste Seite"));
    m_last = toolButton(this, "btnLastPage", QStringLiteral(">|"), QStringLiteral("Letzte Seite"));
    m_pageLabel = new QLabel(this);
    m_pageLabel->setObjectName(QStringLiteral("lblPage"));
    m_zoomBox = new QComboBox(this);
    m_zoomBox->setObjectName(QStringLiteral("cbZoom"));
    // The item data is the code setZoom takes: 0 fits the whole page, -1 fits the page width, and
    // any other value is a percentage.
    m_zoomBox->addItem(QStringLiteral("Ganze Seite"), 0);
    m_zoomBox->addItem(QStringLiteral("Seitenbreite"), -1);
    for (int z : {50, 75, 100, 150, 200, 400})
        m_zoomBox->addItem(QStringLiteral("%1 %").arg(z), z);
    auto* print = new QPushButton(QStringLiteral("Drucken"), this);
    print->setObjectName(QStringLiteral("btnPrint"));
    auto* pdf = new QPushButton(QStringLiteral("als PDF speichern"), this);
    pdf->setObjectName(QStringLiteral("btnSavePdf"));
    auto* close = new QPushButton(QStringLiteral("Schließen"), this);
    close->setObjectName(QStringLiteral("btnClose"));
    m_status = new QLabel(this);
    m_status->setObjectName(QStringLiteral("lblStatus"));
    m_status->setWordWrap(true);
    m_status->hide();

    auto* bar = new QHBoxLayout;
    for (QWidget* w : {static_cast<QWidget*>(m_first), static_cast<QWidget*>(m_prior)})
        bar->addWidget(w);
    bar->addWidget(m_pageLabel);
    bar->addWidget(m_next);
    bar->addWidget(m_last);
    bar->addSpacing(12);
    bar->addWidget(m_zoomBox);
    bar->addStretch();
    bar->addWidget(print);
    bar->addWidget(pdf);
    bar->addWidget(close);
    m_scroll = new QScrollArea(this);
    m_scroll->setObjectName(QStringLiteral("scrPage"));
    m_scroll->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    m_scroll->setBackgroundRole(QPalette::Dark);
    m_view = new PageView(this);
    m_scroll->setWidget(m_view);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(bar);
    layout->addWidget(m_status);
    layout->addWidget(m_scroll, 1);
    resize(900, 1000);

    connect(m_first, &QToolButton::clicked, this, [this] { showPage(0); });
    connect(m_prior, &QToolButton::clicked, this, [this] { showPage(m_page - 1); });
    connect(m_next, &QToolButton::clicked, this, [this] { showPage(m_page + 1); });
    // Jumping to the last page needs the final count, so this lays out every remaining page first
    // and waits until it is done.
    connect(m_last, &QToolButton::clicked, this, [this] {
        if (!m_document->isComplete()) m_document->layoutAll();
        showPage(m_document->pageCount() - 1);
    });
    // activated fires only on a user's choice, so setZoom setting the current index does not call
    // back here.
    connect(m_zoomBox, &QComboBox::activated, this, [this](int i) { setZoom(m_zoomBox->itemData(i).toInt()); });
    connect(print, &QPushButton::clicked, this, &TfrmReportPreview::print);
    connect(pdf, &QPushButton::clicked, this, &TfrmReportPreview::savePdf);
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_document.get(), &Document::pagesAdded, this, &TfrmReportPreview::updateControls);
    connect(m_document.get(), &Document::completed, this, &TfrmReportPreview::updateControls);
    connect(m_document.get(), &Document::layoutFailed, this, &TfrmReportPreview::showError);

    // If page 1 cannot be laid out, the dialog still opens and shows the reason in the status
    // line.
    try {
        m_document->ensurePage(0);
        m_document->startBackgroundLayout();
    } catch (const std::exception& e) {
        showError(QString::fromUtf8(e.what()));
    }
    // Sizes the view to the whole page and fills the page label and buttons for the first time.
    setZoom(0);
}

TfrmReportPreview::~TfrmReportPreview()
{
    m_document->stopBackgroundLayout();
}

void TfrmReportPreview::showError(const QString& message)
{
    // The status line stays hidden until the first error, and each later error replaces its text.
    m_status->setText(QStringLiteral("Exception-Anzeige: ") + message);
    m_status->show();
}

void TfrmReportPreview::showPage(int index)
{
    try {
        if (index < 0 || !m_document->ensurePage(index)) return;
    } catch (const std::exception& e) {
        showError(QString::fromUtf8(e.what()));
        return;
    }
    m_page = index;
    // Re-applying the zoom resizes the view, because pages can differ in size.
    setZoom(m_zoom); // pages may differ in size
    // Every page shown starts at its top.
    m_scroll->verticalScrollBar()->setValue(0);
}

double TfrmReportPreview::scale() const
{
    const QSizeF mm = m_document->pageSizeMm(m_page);
    const QSize room = m_scroll->viewport()->size() - QSize(2 * PageView::margin, 2 * PageView::margin);
    // The fitting scales have a floor of 0.5 px per mm. For example, a 900x916 viewport leaves
    // 884x900 of room, and A4 gives min(884/210, 900/297) = min(4.21, 3.03) = 3.03.
    if (m_zoom == 0) return qMax(0.5, qMin(room.width() / mm.width(), room.height() / mm.height()));
    // The width of a vertical scroll bar is kept free, since a page fitted to the width is usually
    // taller than the viewport.
    if (m_zoom < 0) return qMax(0.5, (room.width() - m_scroll->verticalScrollBar()->sizeHint().width()) / mm.width());
    // Real size in pixels per mm is logical dpi / 25.4. For example, 96 dpi at 150 % gives 3.78 *
    // 1.5 = 5.67.
    return logicalDpiX() / 25.4 * m_zoom / 100.0;
}

void TfrmReportPreview::setZoom(int percent)
{
    m_zoom = percent;
    // A value not in the list leaves the combo box unchanged.
    const int i = m_zoomBox->findData(percent);
    if (i >= 0) m_zoomBox->setCurrentIndex(i);
    const QSizeF mm = m_document->pageSizeMm(m_page);
    const double s = scale();
    m_view->setFixedSize(qRound(mm.width() * s) + 2 * PageView::margin, qRound(mm.height() * s) + 2 * PageView::margin);
    m_view->update();
    updateControls();
}

void TfrmReportPreview::updateControls()
{
    const int count = m_document->pageCount();
    // While background layout runs, more pages may still come, so the total shows as "…".
    const QString total = m_document->isComplete() ? QString::number(count) : QStringLiteral("…");
    // An empty document reads "Seite 0".
    m_pageLabel->setText(QStringLiteral("Seite %1 von %2").arg(count == 0 ? 0 : m_page + 1).arg(total));
    m_first->setEnabled(m_page > 0);
    m_prior->setEnabled(m_page > 0);
    // While layout is incomplete, next and last stay enabled, since showPage lays out pages on
    // demand through ensurePage.
    const bool more = m_page + 1 < count || !m_document->isComplete();
    m_next->setEnabled(more);
    m_last->setEnabled(more);
    m_view->update(); // "von …" on the page becomes the count
}

void TfrmReportPreview::resizeEvent(QResizeEvent* event)
{
    QDialog::resizeEvent(event);
    // Only the two fitting modes depend on the viewport, and a fixed percentage keeps its size.
    if (m_zoom <= 0) setZoom(m_zoom);
}

void TfrmReportPreview::print()
{
    QPrinter printer(QPrinter::HighResolution);
    QPrintDialog dialog(&printer, this);
    dialog.setWindowTitle(QStringLiteral("Drucken"));
    // Cancelling the print dialog returns without emitting printed.
    if (dialog.exec() != QDialog::Accepted) return;
    try {
        // The wait cursor is restored on both the normal and the exception path.
        QApplication::setOverrideCursor(Qt::WaitCursor);
        printDocument(*m_document, printer);
        QApplication::restoreOverrideCursor();
    } catch (const std::exception& e) {
        QApplication::restoreOverrideCursor();
        Dialogs::instance().error(QStringLiteral("Exception-Anzeige: ") + QString::fromUtf8(e.what()));
        return;
    }
    emit printed();
}

bool TfrmReportPreview::savePdf()
{
    const QString path = Dialogs::instance().saveFileName(QStringLiteral("als PDF speichern"), QDir::homePath(),
                                                          QStringLiteral("PDF-Dateien (*.pdf)"));
    if (path.isEmpty()) return false;
    // With minimum and maximum both 0 the bar runs as a busy indicator, and the dialog appears
    // only if the export takes longer than 500 ms.
    QProgressDialog progress(QStringLiteral("PDF wird geschrieben …"), QStringLiteral("Abbrechen"), 0, 0, this);
    progress.setObjectName(QStringLiteral("dlgPdfProgress"));
    progress.setWindowTitle(QStringLiteral("als PDF speichern"));
    progress.setMinimumDuration(500);
    progress.setAutoClose(false);
    try {
        // Page 0 keeps the busy mode, and later calls show page out of pages. processEvents lets
        // the dialog repaint and register Cancel, and the callback returns false once Cancel was
        // pressed.
        const bool written = exportPdf(*m_document, path, [&](int page, int pages) {
            progress.setMaximum(page == 0 ? 0 : pages);
            progress.setValue(page);
            QApplication::processEvents();
            return !progress.wasCanceled();
        });
        // Refreshes the page count and buttons after the export.
        updateControls();
        return written;
    } catch (const std::exception& e) {
        Dialogs::instance().error(QStringLiteral("Exception-Anzeige: ") + QString::fromUtf8(e.what()));
        return false;
    }
}

} // namespace report
