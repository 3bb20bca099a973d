#pragma once

#include <QDialog>

class Dataset;
class HtmlView;
class QCheckBox;
class QLabel;
class QPushButton;
class Tdmtamlo_sql;

// "Tips & Tricks": one tip of the table tips after another. Created for the
// occasion, shown modally at start (settings.SHOWTIPS) and from the menu.
// Closing it with "Tips und Tricks anzeigen" unticked switches the tips at
// start off.
class TfrmTipps : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmTipps(Tdmtamlo_sql& dm, QWidget* parent = nullptr);

    void FormActivate();
    // "<< vorheriger Tipp" and "nächster Tipp >>".
    void previousTip();
    void nextTip();
    Dataset* tips() const { return qryTips; }

public Q_SLOTS:
    void done(int r) override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void showCurrent();

    Tdmtamlo_sql& m_dm;
    Dataset* qryTips = nullptr;
    QLabel* imgTip = nullptr;
    QLabel* lblCounter = nullptr;
    HtmlView* WebBrowser1 = nullptr;
    QPushButton* btnPrevious = nullptr;
    QPushButton* btnNext = nullptr;
    QPushButton* btnClose = nullptr;
    QCheckBox* cbShowTips = nullptr;
    bool m_activated = false;
};
