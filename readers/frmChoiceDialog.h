#pragma once

#include <QDialog>

class QLabel;
class QPushButton;
class Tdmtamlo_sql;

// The frame of the small modal windows in which the librarian makes one
// choice: a line that says what to do above the choice, "OK" (the default
// button) and a cancel button below. OK and cancel each tell the subclass
// (choiceMade) before the window closes; the caller then reads its fields.
class TfrmChoiceDialog : public QDialog
{
    Q_OBJECT
public:
    void FormActivate();

public Q_SLOTS:
    void btnOKClick();
    void btnCancelClick();
    void reject() override;

protected:
    TfrmChoiceDialog(Tdmtamlo_sql& dm, const QString& name, const QString& title, const QString& prompt,
                     const QString& cancelText, QWidget* parent);

    // Places the choice between the prompt and the buttons. stretches: it
    // takes the height the window gains; otherwise the space below it does.
    void setChoiceWidget(QWidget* choice, bool stretches);
    // True for OK, false for cancel (button, Esc or the title bar).
    virtual void choiceMade(bool ok) = 0;

    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;

    Tdmtamlo_sql& m_dm;
    QLabel* Label1 = nullptr;
    QPushButton* btnOK = nullptr;
    QPushButton* btnCancel = nullptr;
    // Gets the focus each time the window becomes active (none: it stays).
    QWidget* m_activationFocus = nullptr;
};
