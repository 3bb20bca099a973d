/*
 * Draws the start window entirely in paintEvent: a diagonal gradient, the logo from Icons and four
 * lines of text, each placed as a fraction of the window size. The constructor sizes the window
 * from the current font so that the title fits. showAndPaint centres the window and paints it at
 * once, before the event loop runs.
 */
#include "app/splash.h"

#include "app/uiIcons.h"

#include <QApplication>
#include <QLinearGradient>
#include <QPainter>
#include <QScreen>

TfrmSplash::TfrmSplash(QWidget* parent) : QWidget(parent, Qt::SplashScreen | Qt::FramelessWindowHint)
{
    setObjectName(QStringLiteral("frmSplash"));
    // Opaque, since paintEvent fills every pixel of the widget.
    setAttribute(Qt::WA_TranslucentBackground, false);
    // Wide enough for the logo and the title in the current font size.
    const QFontMetrics fm(font());
    const int h = fm.height() * 20;
    // Built the same way as the title font in paintEvent; the two must stay equal or the measured
    // width no longer matches the drawn title.
    QFont title = font();
    title.setPointSizeF(font().pointSizeF() * 2.6);
    title.setBold(true);
    const int titleWidth = QFontMetrics(title).horizontalAdvance(QStringLiteral("Tamlo SQL 2024"));
    // Twenty lines tall. With a 16-pixel line height that is 320 pixels, and a 400-pixel title
    // gives 160 + 400 + 144 = 704 pixels wide, unless 68 'x' widths come to more.
    resize(qMax(fm.horizontalAdvance(QLatin1Char('x')) * 68, int(h * 0.5 + titleWidth + h * 0.45)), h);
}

void TfrmSplash::showAndPaint()
{
    // Without a primary screen the window stays where Qt places it.
    if (QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect avail = screen->availableGeometry();
        move(avail.center() - rect().center());
    }
    show();
    raise();
    // repaint paints at once and processEvents flushes it, so the window shows even while start-up
    // work keeps the event loop from running.
    repaint();
    QApplication::processEvents();
}

void TfrmSplash::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r = rect();
    QLinearGradient g(r.topLeft(), r.bottomRight());
    g.setColorAt(0, QColor(0x1e, 0x3c, 0x72));
    g.setColorAt(1, QColor(0x2a, 0x52, 0x98));
    p.fillRect(r, g);
    p.setPen(QPen(QColor(255, 255, 255, 60), 2));
    // Inset by one pixel so the 2-pixel border lies inside the widget.
    p.drawRect(r.adjusted(1, 1, -1, -1));

    const int logo = int(r.height() * 0.5);
    p.drawPixmap(QPointF(r.width() * 0.06, (r.height() - logo) / 2.0),
                 Icons::pixmap(Icons::Kind::Logo, logo));

    const qreal x = r.width() * 0.06 + logo + r.width() * 0.05;
    QFont title = font();
    title.setPointSizeF(font().pointSizeF() * 2.6);
    title.setBold(true);
    p.setFont(title);
    p.setPen(Qt::white);
    const QFontMetricsF tm(title);
    p.drawText(QPointF(x, r.height() * 0.42), QStringLiteral("Tamlo SQL 2024"));

    QFont sub = font();
    sub.setPointSizeF(font().pointSizeF() * 1.2);
    p.setFont(sub);
    p.setPen(QColor(0xdc, 0xe6, 0xf5));
    p.drawText(QPointF(x, r.height() * 0.42 + tm.height() * 0.9), QStringLiteral("Büchereiverwaltung"));

    QFont small = font();
    p.setFont(small);
    p.setPen(QColor(0xb0, 0xc4, 0xe4));
    const QFontMetricsF sm(small);
    p.drawText(QPointF(x, r.height() - sm.height() * 2.6), QStringLiteral("Orvik"));
    p.drawText(QPointF(x, r.height() - sm.height() * 1.3), QStringLiteral("2015 .. 2024"));
}
