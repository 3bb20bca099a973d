#pragma once

#include <QDialog>
#include <functional>

class QLineEdit;
class QPushButton;
class Tdmtamlo_sql;

// "Passwort ändern": the logged-in user changes their own password.
class TfrmChangePW : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmChangePW(Tdmtamlo_sql& dm, QWidget* parent = nullptr);

    int fFailures = 0; // wrong current passwords in this showing

    // Ends the program (as TfrmLogin does); tests replace it.
    std::function<void()> onEndProgram;

    void FormActivate();

public Q_SLOTS:
    void btnOKClick();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void notLoggedIn(bool whileShowing);

    Tdmtamlo_sql& m_dm;
    QLineEdit* edOldPassword = nullptr;
    QLineEdit* edNewPassword = nullptr;
    QLineEdit* edNewPassword2 = nullptr;
    QPushButton* btnOK = nullptr;
    QPushButton* btnCancel = nullptr;
};
