#pragma once

#include <QDialog>

class HtmlView;
class QLabel;
class QPushButton;
class Tdmtamlo_sql;
class Transfer;

// "Update gefunden": says that an update exists and shows its release notes
// (fetched from the download server as text). "Herunterladen" opens the
// download window. Created for one use and shown modally.
class TfrmCheckUpdates : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmCheckUpdates(Tdmtamlo_sql& dm, QWidget* parent = nullptr);

    void FormActivate();
    void sButton1Click(); // "Herunterladen"
    HtmlView* releaseNotes() const { return WebBrowser1; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    Tdmtamlo_sql& m_dm;
    Transfer* m_notes = nullptr;
    QLabel* lblUpdate = nullptr;
    HtmlView* WebBrowser1 = nullptr;
    QPushButton* sButton1 = nullptr;
    QPushButton* sButton2 = nullptr;
    bool m_activated = false;
};
