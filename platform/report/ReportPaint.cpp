/*
 * Builds and paints the display list of a laid-out page. FontCache creates each font once, in
 * pixel sizes of 1/10 point, and answers text measurements in millimetres using the same metrics
 * the painter later uses. encodeBarcode turns a value into a vector shape through zint. paintItems
 * scales the painter from page millimetres to the target rectangle and draws the items in list
 * order, handing texts to TextPainter, which switches into font units while consecutive texts are
 * drawn and back to millimetres before any other item. Font ids in a PageItem index the FontCache
 * passed to paintItems.
 */
#include "platform/report/ReportPaint.h"

#include <cmath>

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <zint.h>

namespace report {

// The key joins all five arguments, so each distinct combination gets one id, and a repeated call
// returns the same index into m_fonts and m_metrics.
int FontCache::fontId(const QString& family, double points, bool bold, bool italic, bool underline)
{
    const QString key = QStringLiteral("%1|%2|%3%4%5")
                            .arg(family)
                            .arg(points)
                            .arg(int(bold))
                            .arg(int(italic))
                            .arg(int(underline));
    const auto it = m_ids.constFind(key);
    if (it != m_ids.constEnd()) return *it;
    QFont f(family);
    // Pixel size is points × 10: a 9 pt font becomes 90 pixels, which at unitsPerMm = 720 / 25.4 ≈
    // 28.35 pixels per mm is about 3.2 mm.
    f.setPixelSize(qMax(1, qRound(points * 10)));
    f.setBold(bold);
    f.setItalic(italic);
    f.setUnderline(underline);
    // No hinting and a preference for outlines keep glyph advances alike on each device, so widths
    // measured here match what gets painted.
    f.setHintingPreference(QFont::PreferNoHinting);
    f.setStyleStrategy(QFont::PreferOutline);
    // m_fonts and m_metrics are appended together, so one index addresses both.
    m_fonts << f;
    m_metrics << QFontMetricsF(f);
    m_ids.insert(key, int(m_fonts.size() - 1));
    return int(m_fonts.size() - 1);
}

double FontCache::textHeight(int id, const QString& text, double widthMm, int flags) const
{
    const QFontMetricsF& fm = m_metrics[id];
    // Most cells hold one short line: no need to lay out the wrapping.
    if (!text.contains(QLatin1Char('\n')) && fm.horizontalAdvance(text) <= widthMm * unitsPerMm)
        return fm.height() / unitsPerMm;
    // Otherwise the text is wrapped within the width inside a rectangle tall enough never to limit
    // it, and at least one line height is returned.
    const QRectF r = fm.boundingRect(QRectF(0, 0, widthMm * unitsPerMm, 1e7), flags, text);
    return qMax(r.height(), fm.height()) / unitsPerMm;
}

double FontCache::textWidth(int id, const QString& text) const
{
    return m_metrics[id].horizontalAdvance(text) / unitsPerMm;
}

std::shared_ptr<const BarcodeShape> encodeBarcode(BarcodeType type, const QString& value, bool humanText)
{
    // Empty values yield null, just as values that zint rejects.
    if (value.isEmpty()) return nullptr;
    zint_symbol* symbol = ZBarcode_Create();
    if (!symbol) return nullptr;
    // EAN-13 maps to zint's EAN symbology and QR to its QR symbology; every other type falls back
    // to Code 128.
    symbol->symbology = type == BarcodeType::Ean13 ? BARCODE_EANX
                        : type == BarcodeType::Qr  ? BARCODE_QRCODE
                                                   : BARCODE_CODE128;
    symbol->input_mode = UNICODE_MODE;
    if (type == BarcodeType::Qr) symbol->eci = 26; // UTF-8, so that scanners read umlauts right
    symbol->show_hrt = humanText ? 1 : 0;
    const QByteArray data = value.toUtf8();
    // Only 12 or 13 bytes go on to zint as EAN-13; any other length returns null without encoding.
    if (type == BarcodeType::Ean13 && (data.size() < 12 || data.size() > 13)) {
        ZBarcode_Delete(symbol);
        return nullptr;
    }
    int rc =
        ZBarcode_Encode(symbol, reinterpret_cast<const unsigned char*>(data.constData()), int(data.size()));
    // The vector output is built only when encoding stayed below ZINT_ERROR; warnings still
    // proceed.
    if (rc < ZINT_ERROR) rc = ZBarcode_Buffer_Vector(symbol, 0);
    if (rc >= ZINT_ERROR || !symbol->vector) {
        ZBarcode_Delete(symbol);
        return nullptr;
    }
    auto shape = std::make_shared<BarcodeShape>();
    // Sizes, bars and labels are copied out of zint's linked lists before ZBarcode_Delete frees
    // the symbol, so the shape owns all its data.
    shape->size = QSizeF(symbol->vector->width, symbol->vector->height);
    shape->square = type == BarcodeType::Qr;
    for (auto* r = symbol->vector->rectangles; r; r = r->next)
        shape->bars << QRectF(r->x, r->y, r->width, r->height);
    for (auto* s = symbol->vector->strings; s; s = s->next)
        shape->labels << BarcodeShape::Label{
            QPointF(s->x, s->y), s->fsize, s->halign,
            QString::fromUtf8(reinterpret_cast<const char*>(s->text), s->length)};
    ZBarcode_Delete(symbol);
    return shape;
}

namespace {

// Texts are drawn in font units (1/10 pt), the painter's state changed only
// where it differs from the text before: a list page holds hundreds of texts.
class TextPainter
{
public:
    TextPainter(QPainter& p, const FontCache& fonts) : m_p(p), m_fonts(fonts) {}

    // Draws a text item's fill and frame in millimetres, then its text in font units; an item
    // whose text is empty after the marker replacement stops after the frame.
    void paint(const PageItem& item, const QString& totalPagesText)
    {
        if (item.fill.isValid() || item.line > 0) {
            // Fill and frame need the millimetre transform, so any text scaling is undone first.
            leave();
            if (item.fill.isValid()) m_p.fillRect(item.rect, item.fill);
            if (item.line > 0) {
                m_p.setPen(QPen(Qt::black, item.line));
                m_p.setBrush(Qt::NoBrush);
                m_p.drawRect(item.rect);
            }
        }
        QString text = item.text;
        // Only items flagged totalPages get the marker replaced, for example by "7" once the page
        // count is known.
        if (item.totalPages) text.replace(totalPagesMarker(), totalPagesText);
        if (text.isEmpty()) return;
        enter();
        // Font and pen are set only when they differ from the previous text; enter() clears this
        // cache, so the first text after a switch sets both.
        if (item.font != m_font) {
            m_p.setFont(m_fonts.font(item.font));
            m_font = item.font;
        }
        if (item.color != m_color || !m_penSet) {
            m_p.setPen(item.color);
            m_color = item.color;
            m_penSet = true;
        }
        constexpr double u = FontCache::unitsPerMm;
        // The box is the item rect without the padding on left and right, in font units. Example:
        // x 10 mm, width 40 mm, padding 1 mm give left 11 × 28.35 ≈ 311.8 and width 38 × 28.35 ≈
        // 1077.3.
        const QRectF box(QPointF(item.rect.left() + item.padding, item.rect.top()) * u,
                         QSizeF(item.rect.width() - 2 * item.padding, item.rect.height()) * u);
        const QFontMetricsF& fm = m_fonts.metrics(item.font);
        // A width measured during layout is reused; a text with a line break is forced past the
        // box width so it takes the wrapping path; otherwise the advance is measured here.
        const double width = item.textWidth >= 0                ? item.textWidth * u
                             : text.contains(QLatin1Char('\n')) ? box.width() + 1
                                                                : fm.horizontalAdvance(text);
        if (width > box.width()) {
            // Wrapped text shows whole lines only: the line that no longer
            // fits the box is left out rather than cut through.
            QRectF lines = box;
            // Only top-aligned wrapped texts are trimmed to whole lines; bottom or centred ones
            // use the full box.
            const bool top = !(item.flags & (Qt::AlignBottom | Qt::AlignVCenter));
            if ((item.flags & Qt::TextWordWrap) && top && box.height() >= fm.lineSpacing())
                lines.setHeight(std::floor(box.height() / fm.lineSpacing()) * fm.lineSpacing());
            m_p.drawText(lines, item.flags, text); // wraps, or is cut at the box
            return;
        }
        // One line that fits: placed by hand, without Qt's text layout.
        const int h = item.flags & Qt::AlignHorizontal_Mask;
        // Horizontal alignment picks the left edge: right-aligned texts end at the box's right
        // edge, centred ones split the spare width evenly.
        const double x = h & Qt::AlignRight     ? box.right() - width
                         : h & Qt::AlignHCenter ? box.left() + (box.width() - width) / 2
                                                : box.left();
        const int v = item.flags & Qt::AlignVertical_Mask;
        // y is the baseline: bottom alignment puts it one descent above the box bottom, vertical
        // centring centres the font height and adds the ascent.
        const double y = v & Qt::AlignBottom    ? box.bottom() - fm.descent()
                         : v & Qt::AlignVCenter ? box.top() + (box.height() - fm.height()) / 2 + fm.ascent()
                                                : box.top() + fm.ascent();
        m_p.drawText(QPointF(x, y), text);
    }

    // Back to millimetres for the other objects.
    void leave()
    {
        // Does nothing outside text mode, so paintItems can call it before every non-text item.
        if (!m_inText) return;
        m_p.restore();
        m_inText = false;
    }

private:
    // Saves the painter and scales by 1 / unitsPerMm so coordinates become font pixels; font and
    // pen are forgotten because the restore in leave() brings back the state from before.
    void enter()
    {
        if (m_inText) return;
        m_p.save();
        m_p.scale(1.0 / FontCache::unitsPerMm, 1.0 / FontCache::unitsPerMm);
        m_inText = true;
        m_font = -1;
        m_penSet = false;
    }

    QPainter& m_p;
    const FontCache& m_fonts;
    bool m_inText = false;
    // -1 means no font has been set since entering text mode.
    int m_font = -1;
    QColor m_color;
    bool m_penSet = false;
};

// Scales zint's units to the item rect on each axis; square shapes take the smaller factor and are
// centred. Example: rect 30×20 mm, shape 25×25 gives sx 1.2, sy 0.8, so both become 0.8 and the 20
// mm symbol sits 5 mm in from the left.
void paintBarcode(const PageItem& item, QPainter& p)
{
    const BarcodeShape& s = *item.barcode;
    if (s.size.isEmpty()) return;
    double sx = item.rect.width() / s.size.width(), sy = item.rect.height() / s.size.height();
    QPointF origin = item.rect.topLeft();
    if (s.square) {
        sx = sy = qMin(sx, sy);
        origin += QPointF((item.rect.width() - s.size.width() * sx) / 2,
                          (item.rect.height() - s.size.height() * sy) / 2);
    }
    p.save();
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::black);
    QPainterPath path;
    // All bars are collected into one path and filled in a single call.
    for (const QRectF& r : s.bars)
        path.addRect(
            QRectF(origin.x() + r.x() * sx, origin.y() + r.y() * sy, r.width() * sx, r.height() * sy));
    p.fillPath(path, Qt::black);
    for (const BarcodeShape::Label& l : s.labels) {
        QFont f(QStringLiteral("DejaVu Sans"));
        // zint's label size is scaled by the smaller axis factor and turned into font pixels, then
        // drawn in a frame scaled down by 1 / unitsPerMm.
        const double px = l.size * qMin(sx, sy) * FontCache::unitsPerMm;
        f.setPixelSize(qMax(1, qRound(px)));
        p.save();
        const double k = 1.0 / FontCache::unitsPerMm;
        p.translate(origin.x() + l.pos.x() * sx, origin.y() + l.pos.y() * sy);
        p.scale(k, k);
        p.setFont(f);
        p.setPen(Qt::black);
        const double w = QFontMetricsF(f).horizontalAdvance(l.text);
        // halign 1 starts the text at the position, 2 ends it there, and any other value centres
        // it.
        const double x = l.halign == 1 ? 0 : l.halign == 2 ? -w : -w / 2;
        p.drawText(QPointF(x, 0), l.text);
        p.restore();
    }
    p.restore();
}

void paintPicture(const PageItem& item, QPainter& p)
{
    if (item.image.isNull()) return;
    QRectF r = item.rect;
    // Without stretching, the image is scaled to fit inside the rect with its aspect ratio kept
    // and centred; with stretchImage it fills the rect.
    if (!item.stretchImage) {
        QSizeF s = item.image.size();
        s.scale(r.size(), Qt::KeepAspectRatio);
        r = QRectF(r.x() + (r.width() - s.width()) / 2, r.y() + (r.height() - s.height()) / 2, s.width(),
                   s.height());
    }
    p.drawImage(r, item.image);
}

// Draws a bar chart: an optional title, a plot area with a baseline, and one bar per value scaled
// to the largest value, with the value above and the label below each bar.
void paintChart(const PageItem& item, const FontCache& fonts, QPainter& p)
{
    const ChartData& c = *item.chart;
    const QRectF r = item.rect;
    const double k = 1.0 / FontCache::unitsPerMm;
    QFont f(QStringLiteral("DejaVu Sans"));
    // 70 pixels at 1/10 pt per pixel.
    f.setPixelSize(70); // 7 pt
    const double lineMm = QFontMetricsF(f).height() * k;
    // Draws s in font pixels inside a millimetre box by translating and scaling down, restoring
    // the painter afterwards.
    auto text = [&](const QRectF& box, int flags, const QString& s) {
        p.save();
        p.translate(box.topLeft());
        p.scale(k, k);
        p.setFont(f);
        p.setPen(Qt::black);
        p.drawText(QRectF(0, 0, box.width() / k, box.height() / k), flags, s);
        p.restore();
    };
    double top = r.top();
    if (!c.title.isEmpty()) {
        text(QRectF(r.left(), top, r.width(), lineMm * 1.2), Qt::AlignHCenter | Qt::AlignTop, c.title);
        top += lineMm * 1.3;
    }
    // The plot keeps 2 mm free on each side, one text line above for values and 1.6 lines below
    // for labels.
    const QRectF plot(r.left() + 2, top + lineMm, r.width() - 4, r.bottom() - top - lineMm * 2.6);
    double maxValue = 0;
    for (double v : c.values)
        maxValue = qMax(maxValue, v);
    p.setPen(QPen(Qt::black, 0.2));
    p.drawLine(plot.bottomLeft(), plot.bottomRight());
    // The baseline is drawn even when there is nothing to plot.
    if (c.values.isEmpty() || plot.height() <= 0) return;
    const double slot = plot.width() / c.values.size();
    for (int i = 0; i < c.values.size(); ++i) {
        // Negative values get no height, and if no value is positive every bar is flat. Example:
        // values 5 and 10 on a 40 mm plot give bars of 20 mm and 40 mm.
        const double h = maxValue > 0 ? plot.height() * qMax(0.0, c.values[i]) / maxValue : 0;
        // Each bar takes the middle 70% of its slot, with 15% free on each side.
        const QRectF bar(plot.left() + i * slot + slot * 0.15, plot.bottom() - h, slot * 0.7, h);
        p.fillRect(bar, c.color);
        QString value = QString::number(c.values[i], 'g', 10);
        // The decimal point is shown as a comma.
        value.replace('.', ',');
        text(QRectF(bar.left() - slot * 0.15, bar.top() - lineMm, slot, lineMm), Qt::AlignCenter, value);
        text(QRectF(plot.left() + i * slot, plot.bottom() + 0.3, slot, lineMm * 1.4),
             Qt::AlignHCenter | Qt::AlignTop, c.labels.value(i));
    }
}

} // namespace

// Maps page millimetres onto target. Example: a 210 mm wide page in a 794-pixel target gives 794 /
// 210 ≈ 3.78 pixels per mm; items then draw in millimetres.
void paintItems(const Page& page, const FontCache& fonts, QPainter& painter, const QRectF& target,
                const QString& totalPagesText)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.translate(target.topLeft());
    painter.scale(target.width() / page.size.width(), target.height() / page.size.height());
    TextPainter texts(painter, fonts);
    for (const PageItem& item : page.items) {
        // Any non-text item first leaves text mode so it draws in millimetres.
        if (item.kind != ObjectKind::Text) texts.leave();
        switch (item.kind) {
        case ObjectKind::Text:
            texts.paint(item, totalPagesText);
            break;
        case ObjectKind::Barcode:
            if (item.barcode) paintBarcode(item, painter);
            break;
        case ObjectKind::Picture:
            paintPicture(item, painter);
            break;
        case ObjectKind::Line:
            painter.setPen(QPen(item.color, item.line, Qt::SolidLine, Qt::FlatCap));
            painter.drawLine(item.p1, item.p2);
            break;
        case ObjectKind::Rect:
            painter.setPen(item.line > 0 ? QPen(item.color, item.line) : QPen(Qt::NoPen));
            painter.setBrush(item.fill.isValid() ? QBrush(item.fill) : QBrush(Qt::NoBrush));
            if (item.radius > 0)
                painter.drawRoundedRect(item.rect, item.radius, item.radius);
            else
                painter.drawRect(item.rect);
            break;
        case ObjectKind::Chart:
            if (item.chart) paintChart(item, fonts, painter);
            break;
        }
    }
    // Ends a text run still open after the last item, so the final restore matches this function's
    // own save.
    texts.leave();
    painter.restore();
}

} // namespace report
