#pragma once

#include "platform/report/ReportTemplate.h"

#include <QFont>
#include <QFontMetricsF>
#include <QImage>
#include <QStringList>
#include <QVector>
#include <memory>

class QPainter;

// What a laid-out page holds: a display list of items in page millimetres,
// painted onto any device by one renderer.
namespace report {

// A barcode symbol as zint's vector output gave it, in its own units.
struct BarcodeShape
{
    struct Label
    {
        QPointF pos; // baseline, per halign
        double size = 0;
        int halign = 0; // 0 centre, 1 left, 2 right
        QString text;
    };
    QSizeF size;
    QVector<QRectF> bars;
    QVector<Label> labels;
    bool square = false; // 2D: keep the aspect ratio
};

struct ChartData
{
    QString title;
    QStringList labels;
    QVector<double> values;
    QColor color;
};

struct PageItem
{
    ObjectKind kind = ObjectKind::Text;
    QRectF rect; // mm on the page
    QPointF p1, p2;
    QString text;
    int font = 0;          // index into the font cache
    int flags = 0;         // Qt alignment and wrap flags
    double padding = 0;    // mm left and right inside a framed or filled text
    double textWidth = -1; // mm of a text known to fit on one line (-1: not measured)
    bool totalPages = false;
    QColor color, fill;
    double line = 0; // frame or line width in mm
    double radius = 0;
    std::shared_ptr<const BarcodeShape> barcode;
    QImage image;
    bool stretchImage = false;
    std::shared_ptr<const ChartData> chart;
};

struct Page
{
    QSizeF size; // mm
    QVector<PageItem> items;
};

// Fonts are built in pixel units of 1/10 point, so that measuring and
// painting agree on every device (screen, image, PDF, printer).
class FontCache
{
public:
    int fontId(const QString& family, double points, bool bold, bool italic, bool underline);
    const QFont& font(int id) const { return m_fonts[id]; }
    const QFontMetricsF& metrics(int id) const { return m_metrics[id]; }
    // Height in mm the text needs at width mm.
    double textHeight(int id, const QString& text, double widthMm, int flags) const;
    // Width in mm of the text on one line.
    double textWidth(int id, const QString& text) const;

    static constexpr double unitsPerMm = 720.0 / 25.4;

private:
    QVector<QFont> m_fonts;
    QVector<QFontMetricsF> m_metrics;
    QHash<QString, int> m_ids;
};

// Encodes value; null when zint rejects it (wrong length, bad check digit).
std::shared_ptr<const BarcodeShape> encodeBarcode(BarcodeType type, const QString& value, bool humanText);

// Paints page into target (device coordinates). totalPagesText replaces the
// TotalPages marker of texts that use it.
void paintItems(const Page& page, const FontCache& fonts, QPainter& painter, const QRectF& target,
                const QString& totalPagesText);

} // namespace report
