#pragma once

#include <QWidget>

class QAction;
class QBoxLayout;
class QCheckBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QToolButton;
class TfmReaderLoans;
class Tdmtamlo_sql;

// The readers window's page "Details": who the reader is and where he lives
// (left), his photo, marks, own maximum, fees and record info (middle) and
// his loans (right). The window binds the fields and says what they do.
class TfmReaderDetails : public QWidget
{
    Q_OBJECT
public:
    explicit TfmReaderDetails(Tdmtamlo_sql& dm, QWidget* parent = nullptr);

    // person
    QLineEdit* edLastname = nullptr;
    QLineEdit* edFirstname = nullptr;
    QLineEdit* edSalutation = nullptr;
    QRadioButton* rbM = nullptr;
    QRadioButton* rbW = nullptr;
    QLineEdit* edBirthdate = nullptr;
    QLineEdit* edBarcode = nullptr;
    QLineEdit* edStudentNumber = nullptr;
    QMenu* pmBarcode = nullptr;
    QAction* mnNewBarcode = nullptr;
    QLineEdit* edClassPrefix = nullptr;
    QLineEdit* edClass = nullptr;
    QLineEdit* edClassSuffix = nullptr;
    QLabel* lblClassHint = nullptr; // shown while the class has a letter
    QLineEdit* edZip = nullptr;
    QLineEdit* edCity = nullptr;
    QLineEdit* edStreet = nullptr;
    QLineEdit* edPhone = nullptr;
    QLineEdit* edMobile = nullptr;
    QLineEdit* edEmail = nullptr;
    QPlainTextEdit* mmInfo = nullptr;

    // record
    QLabel* imgPicture = nullptr;
    QPushButton* btnPicture = nullptr;
    QCheckBox* cbChecked = nullptr;
    QCheckBox* cbActive = nullptr;
    QCheckBox* cbMaxTitles = nullptr;
    QLineEdit* edMaxTitles = nullptr;
    QLineEdit* edFee = nullptr;
    QToolButton* btnFeeUp = nullptr;
    QToolButton* btnFeeDown = nullptr;
    QLineEdit* edLastPayment = nullptr;
    QLabel* lblCreateDate = nullptr;
    QLabel* lblCreateUser = nullptr;
    QLabel* lblUpdateDate = nullptr;
    QLabel* lblUpdateUser = nullptr;

    TfmReaderLoans* loans = nullptr;

private:
    QBoxLayout* buildPersonColumn();
    QWidget* buildClassGroup();
    QWidget* buildAddressGroup();
    QWidget* buildContactGroup();
    QBoxLayout* buildRecordColumn();
    QWidget* buildMaxTitlesGroup();
    QWidget* buildFeesGroup();
    QWidget* buildRecordInfoGroup();
};
