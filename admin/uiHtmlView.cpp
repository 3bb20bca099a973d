/*
 * A QTextBrowser that follows no links and serves only qrc: resources; every other resource
 * request gets an empty result.
 */
#include "admin/uiHtmlView.h"

#include <QUrl>

HtmlView::HtmlView(QWidget* parent) : QTextBrowser(parent)
{
    setOpenLinks(false);
    setOpenExternalLinks(false);
    setReadOnly(true);
}

QVariant HtmlView::loadResource(int type, const QUrl& name)
{
    if (name.scheme() == QLatin1String("qrc")) return QTextBrowser::loadResource(type, name);
    return {};
}
