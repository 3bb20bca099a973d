/*
 * Builds the record navigator as a row of ten tool buttons, each with a glyph painted in code, a
 * German tooltip and an object name matching its enum value. A click on any button turns into the
 * one clicked(Button) signal, and the widget carries out no action itself. The buttons sit in a
 * hash keyed by the enum, which setButtonEnabled, isButtonEnabled and trigger look up, so a
 * window's keys can fire the same signal only while the button is enabled. confirmDelete asks the
 * delete question through Dialogs with whichever buttons setDeleteButtons chose.
 */
#include "platform/uiDBNavigator.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QToolButton>

namespace {

// The glyphs, drawn so they stay sharp in every scale mode.
QIcon navigatorIcon(TDBNavigator::Button b)
{
    // The pixmap is painted at twice the 16×16 logical size (32×32 pixels) with a device pixel
    // ratio of 2, so a scaled screen still gets detail; all drawing coordinates below stay in
    // 16×16 logical units.
    const qreal ratio = 2;
    QPixmap pm(QSize(16, 16) * ratio);
    pm.setDevicePixelRatio(ratio);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor ink(0x1f, 0x4e, 0x8c);
    p.setPen(Qt::NoPen);
    p.setBrush(ink);
    // Fills a closed three-point path with the current brush; with the pen off, the edges are not
    // widened by a stroke.
    auto triangle = [&p](QPointF a, QPointF b2, QPointF c) {
        QPainterPath path;
        path.moveTo(a);
        path.lineTo(b2);
        path.lineTo(c);
        path.closeSubpath();
        p.drawPath(path);
    };
    switch (b) {
    case TDBNavigator::nbFirst:
        p.drawRect(QRectF(3, 3, 2, 10));
        triangle({12, 3}, {12, 13}, {6, 8});
        break;
    case TDBNavigator::nbPrior:
        triangle({11, 3}, {11, 13}, {5, 8});
        break;
    case TDBNavigator::nbNext:
        triangle({5, 3}, {5, 13}, {11, 8});
        break;
    case TDBNavigator::nbLast:
        triangle({4, 3}, {4, 13}, {10, 8});
        p.drawRect(QRectF(11, 3, 2, 10));
        break;
    case TDBNavigator::nbInsert:
        p.drawRect(QRectF(7, 3, 2, 10));
        p.drawRect(QRectF(3, 7, 10, 2));
        break;
    case TDBNavigator::nbDelete:
        p.drawRect(QRectF(3, 7, 10, 2));
        break;
    case TDBNavigator::nbEdit:
        triangle({3, 11}, {13, 11}, {8, 5});
        break;
    case TDBNavigator::nbPost:
        // The check mark is stroked, not filled, so the brush is cleared and a round-capped green
        // pen does the drawing.
        p.setPen(QPen(QColor(0x2e, 0x7d, 0x32), 2.2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.setBrush(Qt::NoBrush);
        p.drawPolyline(QPolygonF({QPointF(3, 8.5), QPointF(6.5, 12), QPointF(13, 4)}));
        break;
    case TDBNavigator::nbCancel:
        p.setPen(QPen(QColor(0xc6, 0x28, 0x28), 2.2, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(4, 4), QPointF(12, 12));
        p.drawLine(QPointF(12, 4), QPointF(4, 12));
        break;
    case TDBNavigator::nbRefresh:
        p.setPen(QPen(ink, 1.8, Qt::SolidLine, Qt::RoundCap));
        p.setBrush(Qt::NoBrush);
        // Qt angles are in sixteenths of a degree: the arc starts at 90° (top) and sweeps 270°
        // counter-clockwise, leaving the top-right quarter open for the arrow head drawn next at
        // the top of the circle.
        p.drawArc(QRectF(3, 3, 10, 10), 90 * 16, 270 * 16);
        // The pen goes off and the ink brush comes back, so the arrow head is filled like the
        // other triangles.
        p.setPen(Qt::NoPen);
        p.setBrush(ink);
        triangle({8, 0.5}, {8, 5.5}, {11.5, 3});
        break;
    }
    return QIcon(pm);
}

} // namespace

TDBNavigator::TDBNavigator(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("DBNavigator1"));
    struct Info
    {
        Button b;
        const char* name;
        const char* hint;
    };
    // The array order is the left-to-right order of the buttons; static, so it is built once for
    // all navigators.
    static const Info kButtons[] = {
        {nbFirst, "nbFirst", "Erster Datensatz"},        {nbPrior, "nbPrior", "Vorheriger Datensatz"},
        {nbNext, "nbNext", "Nächster Datensatz"},        {nbLast, "nbLast", "Letzter Datensatz"},
        {nbInsert, "nbInsert", "Datensatz einfügen"},    {nbDelete, "nbDelete", "Datensatz löschen"},
        {nbEdit, "nbEdit", "Datensatz bearbeiten"},      {nbPost, "nbPost", "Datensatz speichern"},
        {nbCancel, "nbCancel", "Bearbeitung abbrechen"}, {nbRefresh, "nbRefresh", "Daten aktualisieren"},
    };
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(1);
    for (const Info& info : kButtons) {
        auto* button = new QToolButton(this);
        button->setObjectName(QLatin1String(info.name));
        button->setToolTip(QString::fromUtf8(info.hint));
        button->setIcon(navigatorIcon(info.b));
        button->setIconSize(QSize(16, 16));
        button->setAutoRaise(false);
        // the field being typed in keeps the focus
        button->setFocusPolicy(Qt::NoFocus);
        // The enum value is copied into the lambda so that each button's connection emits its own
        // value.
        const Button b = info.b;
        connect(button, &QToolButton::clicked, this, [this, b] { Q_EMIT clicked(b); });
        layout->addWidget(button);
        // The hash key is the enum's int value; lookups for a key not in the hash yield null.
        m_buttons.insert(b, button);
    }
}

void TDBNavigator::setButtonEnabled(Button b, bool enabled)
{
    // An unknown button is ignored instead of being dereferenced.
    if (QToolButton* button = m_buttons.value(b)) button->setEnabled(enabled);
}

bool TDBNavigator::isButtonEnabled(Button b) const
{
    QToolButton* button = m_buttons.value(b);
    return button && button->isEnabled();
}

bool TDBNavigator::confirmDelete() const
{
    // Which answer counts as agreement depends on the buttons: Ok for OK/Abbrechen, Yes for any
    // other set; every other result, such as cancel, no or closing the box, returns false.
    const Dialogs::Button yes =
        m_deleteButtons == Dialogs::Buttons::OkCancel ? Dialogs::Button::Ok : Dialogs::Button::Yes;
    return Dialogs::instance().message(QStringLiteral("Datensatz löschen?"), Dialogs::Icon::Question,
                                       m_deleteButtons) == yes;
}

bool TDBNavigator::trigger(Button b)
{
    // Same gate as the mouse: a disabled button cannot be clicked, so the key is refused as well
    // and the caller gets false.
    if (!isButtonEnabled(b)) return false;
    Q_EMIT clicked(b);
    return true;
}
