#pragma once

#include <QWidget>

// The borderless start window: picture, product name with the year, the
// maker's name and the years.
class TfrmSplash : public QWidget
{
    Q_OBJECT
public:
    explicit TfrmSplash(QWidget* parent = nullptr);
    void showAndPaint();

protected:
    void paintEvent(QPaintEvent* event) override;
};
