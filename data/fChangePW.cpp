/*
 * Lets the logged-in user change their own password in a modal dialog. The constructor builds
 * three star-masked fields and an OK/Cancel row. Each showing runs FormActivate, which resets the
 * failure counter and closes the dialog when nobody is logged in by name. btnOKClick checks, in
 * order, the login, the failure count, the current password and the two new entries. Only then
 * does it call changePassword, and it accepts the dialog only when that call returns true.
 */
#include "data/fChangePW.h"

#include "data/dmTamlo.h"
#include "data/login.h"
#include "data/omLogin.h"
#include "platform/DbError.h"
#include "platform/Dialogs.h"
#include "platform/uiButtonRow.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QMetaObject>
#include <QPushButton>
#include <QVBoxLayout>

TfrmChangePW::TfrmChangePW(Tdmtamlo_sql& dm, QWidget* parent) : QDialog(parent), m_dm(dm)
{
    setObjectName(QStringLiteral("frmChangePW"));
    setWindowTitle(QStringLiteral("Passwort ändern"));
    // By default, too many wrong current passwords end the whole program, not just this dialog;
    // tests replace the hook before clicking.
    onEndProgram = [this] { quitProgram(m_dm); };

    auto makeField = [this](const char* name) {
        auto* edit = new QLineEdit(this);
        edit->setObjectName(QLatin1String(name));
        maskWithStars(edit);
        return edit;
    };
    edOldPassword = makeField("edOldPassword");
    edNewPassword = makeField("edNewPassword");
    edNewPassword2 = makeField("edNewPassword2");
    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("aktuelles Passwort"), edOldPassword);
    form->addRow(QStringLiteral("neues Passwort"), edNewPassword);
    form->addRow(QStringLiteral("neues Passwort (Kontrolle)"), edNewPassword2);

    auto* buttons = okCancelRow(this, btnOK, btnCancel);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addLayout(buttons);

    connect(btnOK, &QPushButton::clicked, this, &TfrmChangePW::btnOKClick);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
}

void TfrmChangePW::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    FormActivate();
}

// Shows the error first, then closes the dialog, so the user learns why it vanished.
void TfrmChangePW::notLoggedIn(bool whileShowing)
{
    Dialogs::instance().error(
        QStringLiteral("Passwortänderung nicht möglich. Sie sind nicht mit einem Benutzernamen angemeldet."));
    // While showing, a modal loop is just about to start: close it from there.
    if (whileShowing)
        QMetaObject::invokeMethod(this, &QDialog::reject, Qt::QueuedConnection);
    else
        reject();
}

void TfrmChangePW::FormActivate()
{
    fFailures = 0;
    // Runs on every showing, so the count of wrong passwords starts at zero each time the dialog
    // opens.
    if (!isLoggedInByName(m_dm)) notLoggedIn(true);
}

void TfrmChangePW::btnOKClick()
{
    Dialogs& dlg = Dialogs::instance();
    if (!isLoggedInByName(m_dm)) {
        notLoggedIn(false);
        return;
    }
    // Checked before the password is compared. fFailures counts up on each wrong entry, so after
    // four wrong entries (fFailures = 4) the fifth click ends the program without reading the
    // field.
    if (fFailures > 3) {
        dlg.error(QStringLiteral("Das aktuelle Passwort wurde nicht korrekt eingegeben."));
        if (onEndProgram) onEndProgram();
        reject();
        return;
    }
    const QString current = edOldPassword->text();
    // The user name and current password must match exactly one row; no row and more than one row
    // are both treated as a wrong password.
    if (countCurrentPassword(m_dm, m_dm.session.userName, current) != 1) {
        dlg.warning(QStringLiteral("Das aktuelle Passwort wurde nicht korrekt eingegeben."));
        ++fFailures;
        return;
    }
    // Reached only with a correct current password; a mismatch here does not count as a failure.
    if (edNewPassword->text() != edNewPassword2->text()) {
        dlg.warning(QStringLiteral("Die Eingaben für das neue Passwort stimmen nicht überein."));
        return;
    }
    // Told as changed only when the database took the new digest.
    bool changed = false;
    try {
        changed = changePassword(m_dm, m_dm.session.userName, current, edNewPassword->text());
    } catch (const DbError& e) {
        dlg.error(QStringLiteral("Das Passwort wurde nicht geändert. Die Datenbank hat die Änderung "
                                 "abgelehnt:\n\r") +
                  e.germanMessage());
        return;
    }
    if (!changed) {
        // The current password no longer matched when the update ran
        // (changed meanwhile at another workstation).
        dlg.error(
            QStringLiteral("Das Passwort wurde nicht geändert: das aktuelle Passwort stimmt nicht mehr mit "
                           "dem gespeicherten überein. Vielleicht wurde es inzwischen an einem anderen "
                           "Arbeitsplatz geändert."));
        return;
    }
    dlg.showMessage(QStringLiteral("Ihr Password wurde geändert"));
    accept();
}
