#pragma once

#include <QDialog>

class QDateEdit;
class QLabel;
class QPushButton;
class Tdmtamlo_sql;

// "Datum auswählen": picks a date, e.g. an individual due date. The caller
// presets sDateEdit1, shows the window modally and reads result and the date
// field's text (dd.MM.yyyy).
class TfrmCalendarDialog : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmCalendarDialog(Tdmtamlo_sql& dm, QWidget* parent = nullptr);

    // 1 OK, 0 cancelled (hides QDialog::result(), as the old field did).
    int result = 0;
    QDateEdit* sDateEdit1 = nullptr;

    void FormActivate();

public Q_SLOTS:
    void btnOKClick();
    void btnCancelClick();
    void reject() override;

protected:
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    Tdmtamlo_sql& m_dm;
    QLabel* Label1 = nullptr;
    QPushButton* btnOK = nullptr;
    QPushButton* btnCancel = nullptr;
};
