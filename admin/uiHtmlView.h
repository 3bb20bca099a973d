#pragma once

#include <QTextBrowser>

// An HTML view for text we hand it (tips, release notes): it runs no
// scripts (it has none), follows no links and fetches nothing, neither from
// the web nor from local files; pictures only from the program's resources.
class HtmlView : public QTextBrowser
{
    Q_OBJECT
public:
    explicit HtmlView(QWidget* parent = nullptr);

    QVariant loadResource(int type, const QUrl& name) override;
};
