#pragma once

#include <QDialog>
#include <functional>

class DownloadJob;
class QLabel;
class QProgressBar;
class QPushButton;
class Tdmtamlo_sql;

// "Update herunterladen": looks for an update and downloads it with a
// progress display (update mode), or downloads one data file of a reading
// programme (Antolin set). Created for one use and shown modally.
class TfrmDownload : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmDownload(Tdmtamlo_sql& dm, QWidget* parent = nullptr);
    ~TfrmDownload() override;

    // Data-file mode: the file at URL (empty: the configured title list)
    // goes into the Downloads folder as Filename (empty: "Antolin.csv").
    bool Antolin = false;
    QString URL;
    QString Filename;

    void FormActivate();
    void Button1Click(); // "Start"
    void Button2Click(); // "Installieren"
    void Button3Click(); // "abbrechen"

    // Data-file mode: the file arrived (it lies at downloadedFile()).
    bool downloaded() const;
    QString downloadedFile() const;
    DownloadJob* job() const { return m_job; }

    // Ends the program once the setup was handed to the system (tests
    // replace it).
    std::function<void()> endApplication;

public Q_SLOTS:
    void reject() override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void jobFinished();

    Tdmtamlo_sql& m_dm;
    DownloadJob* m_job = nullptr;
    QLabel* Label1 = nullptr;
    QProgressBar* Gauge1 = nullptr;
    QLabel* lblBisher = nullptr;
    QLabel* lblUebrig = nullptr;
    QPushButton* Button1 = nullptr;
    QPushButton* Button2 = nullptr;
    QPushButton* Button3 = nullptr;
    bool m_activated = false;
};
