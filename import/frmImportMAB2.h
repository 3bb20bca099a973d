#pragma once

#include "import/mab2.h"

#include <QDialog>
#include <QList>

class QButtonGroup;
class QCheckBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QToolButton;
class QVBoxLayout;
class QWidget;
class Tdmtamlo_sql;

// "MAB2 Daten importieren": reads a MAB2 file and writes one book per record,
// with the chosen duplicate check and the free texts and flags stamped on
// every book. Created once at program start and shown modally by the main
// menu. During the import "Schließen" (and Esc) stops it between two records;
// what was complete stays written.
class TfrmImportMAB2 : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmImportMAB2(Tdmtamlo_sql& dm, QWidget* parent = nullptr);
    ~TfrmImportMAB2() override;

    void FormActivate();
    // The file picker of sfneImportFile.
    void sfneImportFileButtonClick();
    void sfneImportFileAfterDialog(const QString& fileName);
    void rgImportTypeClick();
    void btnImportClick();
    void btnCancelClick();
    void ImportData();

    // Set by "Schließen" while the import runs.
    bool cancel = false;
    bool importing() const { return m_importing; }
    // The counters of the last import.
    const TMab2Counters& counters() const { return m_counters; }

public Q_SLOTS:
    void reject() override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void buildFileRow(QVBoxLayout* into);
    QWidget* buildImportType();
    QWidget* buildStamp();
    QWidget* buildSummary();
    TMab2Options options() const;
    void setRunning(bool running);
    void saveLog(const QStringList& lines, const QString& importFile);
    void showCounters();

    Tdmtamlo_sql& m_dm;
    QLineEdit* sfneImportFile = nullptr;
    QToolButton* sfneImportFileButton = nullptr;
    QWidget* rgImportType = nullptr;
    QButtonGroup* rgImportTypeGroup = nullptr;
    QWidget* gbStamp = nullptr;
    QList<QLabel*> lblFT;     // lblFT1 ... lblFT5
    QList<QLineEdit*> ftEdit; // ft1Edit ... ft5Edit
    QList<QCheckBox*> cb;     // cb1 ... cb8
    QLabel* lblDoublets = nullptr;
    QLabel* lblTitlesCount = nullptr;
    QLabel* lblDoubletsCount = nullptr;
    QLabel* lblCheckedCount = nullptr;
    QLabel* lblUpdateCount = nullptr;
    QProgressBar* progressBar = nullptr;
    QPushButton* btnImport = nullptr;
    QPushButton* btnCancel = nullptr;
    bool m_importing = false;
    TMab2Counters m_counters;
};
