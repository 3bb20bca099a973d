#pragma once

#include <QObject>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <QVector>
#include <functional>
#include <memory>

class QPainter;
class QTimer;

namespace report {

class Layouter;

// The pages of a prepared report. Pages are laid out lazily, in order; each
// laid-out page keeps a display list, so painting any page is cheap.
// Layout errors (bad expression, SQL error of own data) are thrown as
// std::runtime_error with a German message.
class Document : public QObject
{
    Q_OBJECT
public:
    explicit Document(std::unique_ptr<Layouter> layouter, QObject* parent = nullptr);
    ~Document() override;

    int pageCount() const; // laid out so far
    bool isComplete() const;
    // Lays out up to page index; false when the report has fewer pages.
    bool ensurePage(int index);
    // progress gets the page count so far; returning false cancels.
    void layoutAll(const std::function<bool(int pages)>& progress = {});
    // Goes on laying out on the main thread in slices of ~30 ms through a zero
    // timer; emits pagesAdded and completed. An error stops it and is kept in
    // lastError().
    void startBackgroundLayout();
    void stopBackgroundLayout();
    QString lastError() const { return m_lastError; }

    QSizeF pageSizeMm(int index) const;
    // Paints page index scaled from mm into target (device coordinates of
    // painter). TotalPages shows as "…" until the layout is complete.
    void paintPage(int index, QPainter& painter, const QRectF& target) const;

    // The texts of a laid-out page in paint order with their place in mm
    // (TotalPages resolved as when painting): for searching and for tests.
    struct PageText
    {
        QString text;
        QRectF rect;
    };
    QVector<PageText> pageTexts(int index) const;
    // How many objects of each kind a page holds, e.g. barcodes drawn.
    int pageItemCount(int index, int kind) const;

Q_SIGNALS:
    void pagesAdded(int count);
    void completed();
    void layoutFailed(const QString& message);

private:
    void backgroundSlice();

    std::unique_ptr<Layouter> m_layouter;
    QTimer* m_timer = nullptr;
    QString m_lastError;
};

} // namespace report
