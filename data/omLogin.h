#pragma once

#include <QDialog>
#include <functional>

class QLineEdit;
class QPushButton;
class OsAccount;
class Tdmtamlo_sql;

// "Anmeldung": login name and password. Exists for the whole run; shown at
// start-up when a login is needed and from the main menu. Closing it without
// a successful login ends the program.
class TfrmLogin : public QDialog
{
    Q_OBJECT
public:
    // account: the OS account whose password may stand in (the installed one
    // when null).
    explicit TfrmLogin(Tdmtamlo_sql& dm, OsAccount* account = nullptr, QWidget* parent = nullptr);

    bool fLoginOK = false; // the last showing ended with a login
    int fAttempts = 1;

    // Ends the program (the default quits the application and sets the data
    // module's termination flag); tests replace it.
    std::function<void()> onEndProgram;

    void FormActivate();

public Q_SLOTS:
    void btnOKClick();
    void btnCancelClick();
    void done(int result) override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void endProgram();

    Tdmtamlo_sql& m_dm;
    OsAccount* m_account;
    bool m_ended = false;
    QLineEdit* edUsername = nullptr;
    QLineEdit* edPassword = nullptr;
    QPushButton* btnOK = nullptr;
    QPushButton* btnCancel = nullptr;
};

// A password field shown with "*" whatever the style draws.
void maskWithStars(QLineEdit* edit);
// Quits the application (also when its event loop has not started yet) and
// marks the data module for termination.
void quitProgram(Tdmtamlo_sql& dm);
