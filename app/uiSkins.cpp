/*
 * Applies a look to the whole application, skipping a repeat of the last name, file and style
 * sheet, and scales the font from the one seen first.
 */
#include "app/uiSkins.h"

#include <QApplication>
#include <QFont>
#include <QStyle>
#include <QStyleFactory>

namespace UiSkins {
namespace {
QString& appliedKey()
{
    static QString key;
    return key;
}
QString& appliedName()
{
    static QString name;
    return name;
}
} // namespace

void apply(const Skin& skin)
{
    // A look from a file may have been edited: its text is part of the key.
    const QString key = skin.name + QLatin1Char('\n') + skin.file + QLatin1Char('\n') + skin.styleSheet;
    if (key == appliedKey()) return;
    if (QStyle* style = QStyleFactory::create(skin.styleName)) QApplication::setStyle(style);
    // Set after the style, so a look without its own palette takes the new style's standard
    // palette.
    QApplication::setPalette(skin.hasPalette ? skin.palette : QApplication::style()->standardPalette());
    qApp->setStyleSheet(skin.styleSheet);
    appliedKey() = key;
    appliedName() = skin.name;
}

QString current()
{
    return appliedName();
}

void applyFontScale(double factor)
{
    // Read once on the first call, so factors never compound: 1.2 then 1.1 gives the base size
    // times 1.1.
    static const QFont base = QApplication::font();
    QFont f = base;
    if (base.pointSizeF() > 0)
        f.setPointSizeF(base.pointSizeF() * factor);
    else if (base.pixelSize() > 0)
        f.setPixelSize(qRound(base.pixelSize() * factor));
    if (f != QApplication::font()) QApplication::setFont(f);
}
} // namespace UiSkins
