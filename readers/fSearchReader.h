#pragma once

#include <QDialog>

class Dataset;
class QLabel;
class QLineEdit;
class QPushButton;
class Tdmtamlo_sql;

// "Leser Suchen": finds one reader by barcode, name or e-mail, for a
// reservation. The caller shows it modally and reads OK and ReaderID. A
// scanner types the card's code and Enter: the search runs and a single
// reader is taken at once.
class TfrmSearchReader : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmSearchReader(Tdmtamlo_sql& dm, QWidget* parent = nullptr);

    int OK = 0;       // 1 taken, 0 cancelled
    int ReaderID = 0; // 0 = none

    void FormActivate();

public Q_SLOTS:
    void btnSearchClick();
    void btnTakeOverClick();
    void btnCancelClick();
    void reject() override;

protected:
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void showReader();

    Tdmtamlo_sql& m_dm;
    Dataset* qrySearchReader = nullptr;
    QLineEdit* edBarcode = nullptr;
    QLineEdit* edLastName = nullptr;
    QLineEdit* edFirstname = nullptr;
    QLineEdit* edEmail = nullptr;
    QLabel* lblLeser = nullptr;
    QPushButton* btnSearch = nullptr;
    QPushButton* btnTakeOver = nullptr;
    QPushButton* btnCancel = nullptr;
};
