/*
 * The login dialog, plus two helpers that the rest of the program uses too. The constructor builds
 * the form and wires the buttons. Every showing resets the fields, the attempt counter and the end
 * guard through showEvent and FormActivate. btnOKClick checks for the recovery login, then the
 * attempt limit, then the data module's user rights. Any close of the dialog without fLoginOK set
 * calls endProgram, which runs onEndProgram once per showing.
 */
#include "data/omLogin.h"

#include "data/dmTamlo.h"
#include "data/login.h"
#include "data/osaccount.h"
#include "platform/Dialogs.h"
#include "platform/uiButtonRow.h"

#include <QCoreApplication>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProxyStyle>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
// A proxy style that answers only the password-character hint, so that the mask is "*" whatever
// the platform style uses; every other hint is passed on.
class StarPasswordStyle : public QProxyStyle
{
public:
    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                  QStyleHintReturn* returnData) const override
    {
        if (hint == SH_LineEdit_PasswordCharacter) return '*';
        return QProxyStyle::styleHint(hint, option, widget, returnData);
    }
};
} // namespace

void maskWithStars(QLineEdit* edit)
{
    edit->setEchoMode(QLineEdit::Password);
    // The style gets the edit as its parent so that it is deleted with it; setStyle does not take
    // ownership.
    auto* style = new StarPasswordStyle;
    style->setParent(edit);
    edit->setStyle(style);
}

void quitProgram(Tdmtamlo_sql& dm)
{
    // The flag is set before the quit is queued, so code that runs before the loop handles the
    // quit can already see that the program is ending.
    dm.fTermination = true;
    // Queued, so that it also ends a loop that starts only after the login.
    QMetaObject::invokeMethod(QCoreApplication::instance(), &QCoreApplication::quit, Qt::QueuedConnection);
}

TfrmLogin::TfrmLogin(Tdmtamlo_sql& dm, OsAccount* account, QWidget* parent)
    : QDialog(parent), m_dm(dm), m_account(account)
{
    setObjectName(QStringLiteral("frmLogin"));
    setWindowTitle(QStringLiteral("Anmeldung"));
    // The default action; tests replace onEndProgram after construction.
    onEndProgram = [this] { quitProgram(m_dm); };

    auto* lblInfo =
        new QLabel(QStringLiteral("Bitte geben Sie Ihren Benutzernamen und das Passwort ein"), this);
    lblInfo->setObjectName(QStringLiteral("lblInfo"));
    lblInfo->setWordWrap(true);

    edUsername = new QLineEdit(this);
    edUsername->setObjectName(QStringLiteral("edUsername"));
    edPassword = new QLineEdit(this);
    edPassword->setObjectName(QStringLiteral("edPassword"));
    maskWithStars(edPassword);

    auto* lblUsername = new QLabel(QStringLiteral("Benutzername"), this);
    lblUsername->setObjectName(QStringLiteral("lblUsername"));
    lblUsername->setBuddy(edUsername);
    auto* lblPassword = new QLabel(QStringLiteral("Passwort"), this);
    lblPassword->setObjectName(QStringLiteral("lblPassword"));
    lblPassword->setBuddy(edPassword);
    auto* form = new QFormLayout;
    form->addRow(lblUsername, edUsername);
    form->addRow(lblPassword, edPassword);

    auto* buttons = okCancelRow(this, btnOK, btnCancel);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(lblInfo);
    layout->addLayout(form);
    layout->addLayout(buttons);

    setTabOrder(edUsername, edPassword);
    setTabOrder(edPassword, btnOK);
    setTabOrder(btnOK, btnCancel);

    connect(btnOK, &QPushButton::clicked, this, &TfrmLogin::btnOKClick);
    connect(btnCancel, &QPushButton::clicked, this, &TfrmLogin::btnCancelClick);
}

void TfrmLogin::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // FormActivate runs on every show, so reopening the dialog from the menu starts with empty
    // fields, fAttempts at 1 and a cleared end guard.
    FormActivate();
}

void TfrmLogin::FormActivate()
{
    edUsername->clear();
    edPassword->clear();
    fAttempts = 1;
    fLoginOK = false;
    m_ended = false;
    edUsername->setFocus();
}

void TfrmLogin::btnOKClick()
{
    Dialogs& dlg = Dialogs::instance();
    const QString user = edUsername->text();
    const QString password = edPassword->text();

    // The account's own password (not the typed name's) admits any login
    // name; the check leaves nothing open behind it.
    OsAccount& account = m_account ? *m_account : OsAccount::instance();
    // The OS password is checked once per click, before the recovery test; its result goes,
    // negated, into the rights check below.
    const bool osLogon = account.checkPassword(password);

    // After a declined or failed reset, the normal login below still runs with the same name and
    // password.
    if (isRecoveryLogin(user, password)) {
        if (dlg.message(QStringLiteral(
                            "Sind Sie sicher, dass Sie alle Passworte von Administratoren löschen möchten?"),
                        Dialogs::Icon::Warning, Dialogs::Buttons::YesNo) == Dialogs::Button::Yes) {
            if (m_dm.ResetAdminPasswords()) {
                dlg.showMessage(QStringLiteral("Die Passwörter aller Administratoren wurden gelöscht.\n\rSie "
                                               "müssen mindestens bei einem "
                                               "Administrator wieder ein Passwort eingeben,\n\rum die "
                                               "Benutzerverwaltung nutzen zu können."));
                // A successful reset ends the program instead of logging in.
                endProgram();
                return;
            }
            dlg.showMessage(QStringLiteral("Die Passwörter konnten nicht gelöscht werden."));
        }
    }

    // fAttempts starts at 1 and rises after each failed check. Clicks 1 to 3 check the rights; if
    // all three fail, fAttempts is 4, and the fourth click reports the limit and ends the program
    // without checking.
    if (fAttempts > 3) {
        dlg.error(QStringLiteral("Die maximale Anzahl an Login-Versuchen wurde überschritten"));
        endProgram();
        return;
    }

    if (m_dm.getUserRights(user, password, !osLogon, QString())) {
        fLoginOK = true;
        // fLoginOK is set before accept because accept goes through done, which ends the program
        // while fLoginOK is false.
        accept();
    } else {
        ++fAttempts;
    }
}

void TfrmLogin::btnCancelClick()
{
    reject();
}

// Accept, reject, Escape and closing the window all pass through done, so any close without a
// login ends the program.
void TfrmLogin::done(int result)
{
    QDialog::done(result);
    if (!fLoginOK) endProgram();
}

void TfrmLogin::endProgram()
{
    // Runs onEndProgram at most once until FormActivate clears m_ended again.
    if (m_ended) return;
    m_ended = true;
    if (onEndProgram) onEndProgram();
    // The program ends: the dialog does not wait for more input.
    if (isVisible()) QDialog::done(QDialog::Rejected);
}
