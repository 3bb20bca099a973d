#pragma once

#include "catalogue/classset.h"

#include <QDialog>

class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;
class Tdmtamlo_sql;

// "frmClassSet" (caption "Klassensatz aus Vorlage erstellen"): copies the
// current medium of qryBooks (the template) into a class set. The media
// window calls FormShow() and shows it modally, then re-reads its list.
class TfrmClassSet : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmClassSet(Tdmtamlo_sql& dm, QWidget* parent = nullptr);

    // The template already carries a system barcode.
    bool bVorlageHatBarcode = false;

    void FormShow();
    void edBarcodeExit();
    void edCountExit();
    void btnCreateClick();
    void btnPrintLabelsClick();
    void btnHelpClick();

    QLabel* lblTitle = nullptr;
    QLabel* lblAuthor = nullptr;
    QLabel* lblBarcode = nullptr;
    QLineEdit* edBarcode = nullptr;
    QSpinBox* edCount = nullptr;
    QLabel* lblLastCode = nullptr;
    QLabel* lblControl = nullptr;
    QPushButton* btnCreate = nullptr;
    QPushButton* btnPrintLabels = nullptr;
    QCheckBox* cbEditTemplate = nullptr;
    QPushButton* btnHelp = nullptr;
    QGroupBox* gbHelp = nullptr;
    QPushButton* btnClose = nullptr;

private:
    void buildTemplateAndCodes(class QVBoxLayout* root);
    void buildHelp(class QVBoxLayout* root);
    ClassSet::LabelMethod method() const;
    // Empties the barcode field after a refusal and puts the cursor back.
    void refuseCode(const QString& message);
    // The start code passes the format and the range check (with a message when not).
    bool startCodeAccepted(const QString& code);
    // Simple labels: the template gets the scanned code when it has none yet.
    bool labelTemplate(const QString& code);

    Tdmtamlo_sql& m_dm;
    bool m_checking = false;
};
