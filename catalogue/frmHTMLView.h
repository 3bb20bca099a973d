#pragma once

#include <QDialog>

class HtmlView;
class QPushButton;

// "frmHTMLView" (caption "HTMLView"): a medium's review shown as a web page.
// The view runs no scripts, follows no links and fetches nothing from outside
// (a review comes from book-data services and is not trusted).
class TfrmHTMLView : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmHTMLView(QWidget* parent = nullptr);

    void SetHTML(const QString& theText);

    HtmlView* WebBrowser1 = nullptr;
    QPushButton* btnOk = nullptr;
};
