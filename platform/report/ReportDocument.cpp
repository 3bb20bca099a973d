/*
 * Wraps a Layouter as a Qt object that lays out report pages on demand and paints or inspects the
 * pages already laid out. Three drivers advance the same layouter one step at a time: ensurePage
 * runs up to a given page, layoutAll runs to the end, and a zero-interval timer runs slices from
 * the event loop. Every reader goes through pages() afterwards, so earlier page indices stay valid
 * while later pages are added. Only the timer path catches layout exceptions; the other two let
 * them reach the caller.
 */
#include "platform/report/ReportDocument.h"

#include "platform/report/ReportLayout.h"

#include <QElapsedTimer>
#include <QPainter>
#include <QTimer>

namespace report {

Document::Document(std::unique_ptr<Layouter> layouter, QObject* parent)
    : QObject(parent), m_layouter(std::move(layouter))
{
}

Document::~Document() = default;

int Document::pageCount() const
{
    return int(m_layouter->pages().size());
}

bool Document::isComplete() const
{
    return m_layouter->done();
}

bool Document::ensurePage(int index)
{
    if (index < 0) return false;
    const int before = pageCount();
    // One step may add no page or several, so the count is checked again after every step.
    while (pageCount() <= index && !m_layouter->done())
        m_layouter->step();
    if (pageCount() > before) emit pagesAdded(pageCount());
    // completed is sent only when this call both added pages and left the layout done; finishing
    // without a new page sends nothing.
    if (m_layouter->done() && before != pageCount()) emit completed();
    return index < pageCount();
}

void Document::layoutAll(const std::function<bool(int pages)>& progress)
{
    int reported = pageCount();
    while (!m_layouter->done()) {
        m_layouter->step();
        if (pageCount() != reported) {
            reported = pageCount();
            // Progress is reported only when the count changes, and no signals are emitted on this
            // path.
            if (progress && !progress(reported)) return;
        }
    }
}

void Document::startBackgroundLayout()
{
    // When the layout is already done, completed is emitted at once and no timer is created.
    if (m_layouter->done()) {
        emit completed();
        return;
    }
    if (!m_timer) {
        m_timer = new QTimer(this);
        m_timer->setInterval(0);
        connect(m_timer, &QTimer::timeout, this, &Document::backgroundSlice);
    }
    m_timer->start();
}

void Document::stopBackgroundLayout()
{
    if (m_timer) m_timer->stop();
}

void Document::backgroundSlice()
{
    const int before = pageCount();
    QElapsedTimer clock;
    clock.start();
    try {
        // Keeps each slice near 30 ms so the event loop stays responsive; a single slow step can
        // still run past that.
        while (!m_layouter->done() && clock.elapsed() < 30)
            m_layouter->step();
    } catch (const std::exception& e) {
        m_timer->stop();
        m_lastError = QString::fromUtf8(e.what());
        emit layoutFailed(m_lastError);
        return;
    }
    if (pageCount() != before) emit pagesAdded(pageCount());
    if (m_layouter->done()) {
        m_timer->stop();
        emit completed();
    }
}

QSizeF Document::pageSizeMm(int index) const
{
    const auto& pages = m_layouter->pages();
    if (index >= 0 && index < pages.size()) return pages[index].size;
    const QSizeF s = m_layouter->reportTemplate().pageSize();
    // Pages not yet laid out take the template size; a height of 0 or less becomes a square of the
    // width, so 80 × 0 gives 80 × 80.
    return s.height() > 0 ? s : QSizeF(s.width(), s.width());
}

void Document::paintPage(int index, QPainter& painter, const QRectF& target) const
{
    const auto& pages = m_layouter->pages();
    if (index < 0 || index >= pages.size()) return;
    const QString total = isComplete() ? QString::number(pages.size()) : QStringLiteral("…");
    paintItems(pages[index], m_layouter->fonts(), painter, target, total);
}

QVector<Document::PageText> Document::pageTexts(int index) const
{
    QVector<PageText> out;
    const auto& pages = m_layouter->pages();
    if (index < 0 || index >= pages.size()) return out;
    const QString total = isComplete() ? QString::number(pages.size()) : QStringLiteral("…");
    for (const PageItem& item : pages[index].items) {
        if (item.kind != ObjectKind::Text) continue;
        QString text = item.text;
        // Only items flagged totalPages carry the marker, and it is replaced by the same total
        // that painting uses.
        if (item.totalPages) text.replace(totalPagesMarker(), total);
        out.append({text, item.rect});
    }
    return out;
}

int Document::pageItemCount(int index, int kind) const
{
    const auto& pages = m_layouter->pages();
    if (index < 0 || index >= pages.size()) return 0;
    int n = 0;
    for (const PageItem& item : pages[index].items)
        n += int(item.kind) == kind ? 1 : 0;
    return n;
}

} // namespace report
