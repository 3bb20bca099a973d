/*
 * Draws the program's icons with QPainter instead of loading image files. pixmap paints one Kind
 * at a given size using three shape helpers. Every coordinate and pen width is a fraction of the
 * size, so each size is drawn sharp. icon bundles five sizes into one QIcon.
 */
#include "app/uiIcons.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace Icons {
namespace {

void book(QPainter& p, QRectF r, QColor cover)
{
    // The outline pen is darker than the cover and scales with the book's width.
    p.setPen(QPen(cover.darker(150), r.width() * 0.04));
    p.setBrush(cover);
    p.drawRoundedRect(r, r.width() * 0.08, r.width() * 0.08);
    p.setPen(QPen(QColor(255, 255, 255, 200), r.width() * 0.05));
    // A light spine line a quarter of the width in from the left, inset 10% at the top and bottom.
    p.drawLine(QPointF(r.left() + r.width() * 0.25, r.top() + r.height() * 0.1),
               QPointF(r.left() + r.width() * 0.25, r.bottom() - r.height() * 0.1));
}

void person(QPainter& p, QPointF c, qreal s, QColor color)
{
    p.setPen(Qt::NoPen);
    p.setBrush(color);
    // A head of radius 0.18 s, centred 0.28 s above c; for s = 64 that is a radius of about 11.5
    // pixels.
    p.drawEllipse(c + QPointF(0, -s * 0.28), s * 0.18, s * 0.18);
    QPainterPath body;
    // Shoulders: two quadratic curves from the bottom corners up to a point 0.06 s above c, closed
    // along the base.
    body.moveTo(c + QPointF(-s * 0.32, s * 0.38));
    body.quadTo(c + QPointF(-s * 0.32, -s * 0.06), c + QPointF(0, -s * 0.06));
    body.quadTo(c + QPointF(s * 0.32, -s * 0.06), c + QPointF(s * 0.32, s * 0.38));
    body.closeSubpath();
    p.drawPath(body);
}

void arrow(QPainter& p, QRectF r, bool right, QColor color)
{
    QPainterPath a;
    const qreal y = r.center().y();
    const qreal h = r.height();
    // Seven points: a shaft 0.24 h thick and a head 0.3 h long and 0.6 h tall; the left arrow
    // mirrors the right one.
    if (right) {
        a.moveTo(r.left(), y - h * 0.12);
        a.lineTo(r.right() - h * 0.3, y - h * 0.12);
        a.lineTo(r.right() - h * 0.3, y - h * 0.3);
        a.lineTo(r.right(), y);
        a.lineTo(r.right() - h * 0.3, y + h * 0.3);
        a.lineTo(r.right() - h * 0.3, y + h * 0.12);
        a.lineTo(r.left(), y + h * 0.12);
    } else {
        a.moveTo(r.right(), y - h * 0.12);
        a.lineTo(r.left() + h * 0.3, y - h * 0.12);
        a.lineTo(r.left() + h * 0.3, y - h * 0.3);
        a.lineTo(r.left(), y);
        a.lineTo(r.left() + h * 0.3, y + h * 0.3);
        a.lineTo(r.left() + h * 0.3, y + h * 0.12);
        a.lineTo(r.right(), y + h * 0.12);
    }
    a.closeSubpath();
    p.setPen(QPen(color.darker(140), h * 0.03));
    p.setBrush(color);
    p.drawPath(a);
}

} // namespace

QPixmap pixmap(Kind kind, int size)
{
    QPixmap pm(size, size);
    // Transparent so that only the painted shapes show on any background; a Kind not handled below
    // yields an empty transparent pixmap.
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    const qreal s = size;
    switch (kind) {
    case Kind::Media:
        // The books overlap, and each one painted later covers the one before it.
        book(p, QRectF(s * 0.12, s * 0.2, s * 0.36, s * 0.62), QColor(0x2e, 0x7d, 0xc2));
        book(p, QRectF(s * 0.36, s * 0.14, s * 0.36, s * 0.68), QColor(0xe0, 0x8a, 0x1e));
        book(p, QRectF(s * 0.56, s * 0.24, s * 0.32, s * 0.58), QColor(0x3a, 0x9d, 0x5d));
        break;
    case Kind::Authors: {
        person(p, QPointF(s * 0.42, s * 0.52), s * 0.8, QColor(0x5c, 0x6b, 0xc0));
        QPainterPath pen;
        pen.moveTo(s * 0.62, s * 0.78);
        pen.lineTo(s * 0.88, s * 0.30);
        pen.lineTo(s * 0.95, s * 0.34);
        pen.lineTo(s * 0.69, s * 0.82);
        pen.closeSubpath();
        p.setPen(QPen(QColor(0x6d, 0x4c, 0x41), s * 0.02));
        p.setBrush(QColor(0xff, 0xb3, 0x00));
        p.drawPath(pen);
        break;
    }
    case Kind::Lend:
        book(p, QRectF(s * 0.1, s * 0.18, s * 0.4, s * 0.64), QColor(0x2e, 0x7d, 0xc2));
        // The arrow starts inside the book and points right, away from it.
        arrow(p, QRectF(s * 0.42, s * 0.3, s * 0.5, s * 0.4), true, QColor(0x43, 0xa0, 0x47));
        break;
    case Kind::Readers:
        person(p, QPointF(s * 0.34, s * 0.52), s * 0.66, QColor(0x8e, 0x24, 0xaa));
        person(p, QPointF(s * 0.64, s * 0.56), s * 0.74, QColor(0x00, 0x89, 0x7b));
        break;
    case Kind::Publishers: {
        p.setPen(QPen(QColor(0x45, 0x5a, 0x64), s * 0.03));
        p.setBrush(QColor(0x90, 0xa4, 0xae));
        p.drawRect(QRectF(s * 0.2, s * 0.36, s * 0.6, s * 0.48));
        QPainterPath roof;
        roof.moveTo(s * 0.12, s * 0.38);
        roof.lineTo(s * 0.5, s * 0.12);
        roof.lineTo(s * 0.88, s * 0.38);
        roof.closeSubpath();
        p.setBrush(QColor(0xc6, 0x28, 0x28));
        p.drawPath(roof);
        p.setBrush(QColor(0xff, 0xf8, 0xe1));
        // Three windows at 0.27, 0.44 and 0.61 of the width, each 0.1 wide, inside the wall that
        // runs from 0.2 to 0.8.
        for (int i = 0; i < 3; ++i)
            p.drawRect(QRectF(s * (0.27 + i * 0.17), s * 0.46, s * 0.1, s * 0.12));
        p.setBrush(QColor(0x6d, 0x4c, 0x41));
        // The door is centred, from 0.44 to 0.56.
        p.drawRect(QRectF(s * 0.44, s * 0.64, s * 0.12, s * 0.2));
        break;
    }
    case Kind::Return:
        // The lending picture mirrored: the book on the right, the arrow pointing left, away from
        // it.
        book(p, QRectF(s * 0.5, s * 0.18, s * 0.4, s * 0.64), QColor(0xe0, 0x8a, 0x1e));
        arrow(p, QRectF(s * 0.08, s * 0.3, s * 0.5, s * 0.4), false, QColor(0xef, 0x6c, 0x00));
        break;
    case Kind::Logo:
        book(p, QRectF(s * 0.08, s * 0.16, s * 0.34, s * 0.68), QColor(0x1e, 0x5a, 0x96));
        book(p, QRectF(s * 0.34, s * 0.1, s * 0.34, s * 0.74), QColor(0xe0, 0x8a, 0x1e));
        book(p, QRectF(s * 0.6, s * 0.2, s * 0.3, s * 0.64), QColor(0x3a, 0x9d, 0x5d));
        break;
    }
    return pm;
}

QIcon icon(Kind kind)
{
    QIcon i;
    // Several sizes let Qt pick the one nearest the size asked for instead of scaling a single
    // image.
    for (int size : {32, 48, 64, 96, 128})
        i.addPixmap(pixmap(kind, size));
    return i;
}

} // namespace Icons
