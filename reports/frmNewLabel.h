#pragma once

#include <QDialog>
#include <functional>

class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;
class Tdmtamlo_sql;

// "Nachetikettierung": media on the shelf are scanned one after the other and
// marked for a book-data label; the marked labels are printed by the sheet.
// Tab in the barcode field acts like Enter, for scanners that end with Tab.
class TfrmNewLabel : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmNewLabel(Tdmtamlo_sql& dm, QWidget* parent = nullptr);

    // Prints the marked labels (the print window's PrintLabelPage), starting
    // at the given label of the first sheet.
    std::function<void(bool askUser, int startLabel)> printLabelPage;

    void FormActivate();
    void edBarcodeKeyPress(); // Enter or Tab in the barcode field
    void btnPrintClick();

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    bool focusNextPrevChild(bool next) override;

private:
    void refreshCount();

    Tdmtamlo_sql& m_dm;
    int m_count = 0;
    QLineEdit* edBarcode = nullptr;
    QLabel* lblMedium = nullptr;
    QLineEdit* edRLabel = nullptr;
    QLabel* lblCount = nullptr;
    QLabel* lblPages = nullptr;
    QSpinBox* seStartLabel = nullptr;
    QPushButton* btnPrint = nullptr;
    QPushButton* btnClose = nullptr;
};
