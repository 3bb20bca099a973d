#pragma once

#include "readers/frmChoiceDialog.h"

class QDateEdit;

// "Datum auswählen": picks a date, e.g. an individual due date. The caller
// presets sDateEdit1, shows the window modally and reads result and the date
// field's text (dd.MM.yyyy).
class TfrmCalendarDialog : public TfrmChoiceDialog
{
    Q_OBJECT
public:
    explicit TfrmCalendarDialog(Tdmtamlo_sql& dm, QWidget* parent = nullptr);

    // 1 OK, 0 cancelled (hides QDialog::result(), as the old field did).
    int result = 0;
    QDateEdit* sDateEdit1 = nullptr;

protected:
    void choiceMade(bool ok) override;
    void showEvent(QShowEvent* event) override;
};
