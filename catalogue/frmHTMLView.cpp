/*
 * Shows a piece of HTML text in a dialog. An HtmlView fills the window above a single Ok button
 * that accepts it. Each SetHTML call replaces whatever page was shown before.
 */
#include "catalogue/frmHTMLView.h"

#include "admin/uiHtmlView.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

TfrmHTMLView::TfrmHTMLView(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmHTMLView"));
    setWindowTitle(QStringLiteral("HTMLView"));
    auto* root = new QVBoxLayout(this);
    WebBrowser1 = new HtmlView(this);
    WebBrowser1->setObjectName(QStringLiteral("WebBrowser1"));
    // Stretch 1 gives all extra height to the view.
    root->addWidget(WebBrowser1, 1);
    auto* buttons = new QHBoxLayout;
    btnOk = new QPushButton(QStringLiteral("Ok"), this);
    btnOk->setObjectName(QStringLiteral("btnOk"));
    btnOk->setDefault(true);
    buttons->addStretch();
    buttons->addWidget(btnOk);
    root->addLayout(buttons);
    connect(btnOk, &QPushButton::clicked, this, &QDialog::accept);
    resize(640, 480);
}

void TfrmHTMLView::SetHTML(const QString& theText)
{
    // The view is cleared before the new text is set, so nothing of the previous page stays
    // behind.
    WebBrowser1->clear();
    WebBrowser1->setHtml(theText);
}
