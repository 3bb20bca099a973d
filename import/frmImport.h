#pragma once

#include "import/csvimport.h"

#include <QDialog>
#include <QList>
#include <QStringList>

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QGridLayout;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QScrollArea;
class QTableWidget;
class QToolButton;
class QVBoxLayout;
class Tdmtamlo_sql;

// The target-field chooser of a mapping row and the catalogue row chosen in it.
struct TTamloFieldCombo
{
    QComboBox* Combobox = nullptr;
    QString Tablename;
    QString Fieldname;
    QString FieldType;
};

// "Daten importieren": readers, media or loans from a CSV file. The user picks
// the file and its separator, maps columns onto the fields of the catalogue,
// chooses the duplicate check and starts the import; its log "Protokoll.txt"
// is saved beside the file and opened. Created fresh for each opening.
// "abbrechen" during the import stops it after the line in work; what was
// written stays.
class TfrmImport : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmImport(Tdmtamlo_sql& dm, QWidget* parent = nullptr);
    ~TfrmImport() override;

    void FormActivate();
    void sfneImportFileButtonClick();
    void sfneImportFileAfterDialog(const QString& fileName);
    void rgSeparatorClick();
    void sfneImportFileExit();
    void scbImport1Change(int row);
    void scbImport2Change(int row);
    void rgIdentifierClick();
    void btnOKClick();
    void btnCancelClick();

    void LoadImportFile();
    void RefreshImportSetup();
    void StartImport();

    // The window's state, as its fields name it.
    QStringList slImport;
    QStringList slImportFields;
    QStringList slImportValues;
    QString strSeparator = QStringLiteral(",");
    int impColCount = 0;
    bool cancelImport = false;
    // Set by "abbrechen" while the import runs.
    bool cancel = false;
    bool importing() const { return m_importing; }
    const TCsvCounters& counters() const { return m_counters; }

public Q_SLOTS:
    void reject() override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    QWidget* buildFileStep();
    QWidget* buildOptions();
    QWidget* buildPreview();
    QWidget* buildMapping();
    QWidget* buildRun();
    QGroupBox* radioGroup(const QString& name, const QString& title, const QStringList& items,
                          QButtonGroup*& group);
    CsvKind kind() const;
    void fillIdentifier();
    void clearRows();
    void buildRows();
    void showClassMessageIf(int row);
    QList<TMappingRow> mappingRows() const;
    TCsvOptions options() const;
    void runImport(const TCsvOptions& o);
    void finishImport(const QStringList& log);
    void setRunning(bool running);

    Tdmtamlo_sql& m_dm;
    QLineEdit* sfneImportFile = nullptr;
    QToolButton* sfneImportFileButton = nullptr;
    QGroupBox* rgImportType = nullptr;
    QButtonGroup* rgImportTypeGroup = nullptr;
    QGroupBox* rgSeparator = nullptr;
    QButtonGroup* rgSeparatorGroup = nullptr;
    QGroupBox* rgEncode = nullptr;
    QButtonGroup* rgEncodeGroup = nullptr;
    QCheckBox* cbHeaders = nullptr;
    QPlainTextEdit* sMemoImport = nullptr;
    QTableWidget* ImportGrid = nullptr;
    QGroupBox* rgIdentifier = nullptr;
    QButtonGroup* rgIdentifierGroup = nullptr;
    QVBoxLayout* rgIdentifierLayout = nullptr;
    QScrollArea* sScrollBox1 = nullptr;
    QGridLayout* mappingGrid = nullptr;
    QLabel* lblColumnLimit = nullptr;
    QProgressBar* sProgressBar1 = nullptr;
    QPushButton* btnOK = nullptr;
    QPushButton* btnCancel = nullptr;
    QList<QLabel*> labelArray;
    QList<QComboBox*> importComboArray;
    QList<TTamloFieldCombo> dataComboArray;
    bool m_importing = false;
    bool m_done = false;
    TCsvCounters m_counters;
};
