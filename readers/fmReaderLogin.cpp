/*
 * Builds the login page: a username field, a masked password field and a user-group combo in a
 * group box, under a bold heading label whose text is set elsewhere, and above a greyed hint. The
 * box is capped at 520 pixels wide and held at the top of the page by a stretch.
 */
#include "readers/fmReaderLogin.h"

#include "readers/uiReaderFields.h"

#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

using ReaderFields::caption;

TfmReaderLogin::TfmReaderLogin(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("tsUser"));
    edUsername = ReaderFields::lineEdit(this, "edUsername", 30);
    edPassword = ReaderFields::lineEdit(this, "edPassword", 64);
    // Password echo mode shows placeholders in place of the typed characters.
    edPassword->setEchoMode(QLineEdit::Password);
    cbUserGroup = new QComboBox(this);
    cbUserGroup->setObjectName(QStringLiteral("cbUserGroup"));

    lblLoginReader = new QLabel(this);
    lblLoginReader->setObjectName(QStringLiteral("lblLoginReader"));
    // The label's own font is copied and only made bold, so the heading keeps the family and size
    // the window uses.
    QFont heading = lblLoginReader->font();
    heading.setBold(true);
    lblLoginReader->setFont(heading);

    auto* gbLogin = ReaderFields::group(this, QStringLiteral("Anmeldung am Programm"), "gbLogin");
    auto* form = new QFormLayout(gbLogin);
    form->addRow(caption(QStringLiteral("Benutzername"), edUsername), edUsername);
    form->addRow(caption(QStringLiteral("Passwort"), edPassword), edPassword);
    form->addRow(caption(QStringLiteral("Benutzergruppe"), cbUserGroup), cbUserGroup);

    auto* note = new QLabel(
        QStringLiteral(
            "Leser mit Benutzername, Passwort und Benutzergruppe können sich am Programm anmelden. "
            "Die Rechte ergeben sich aus der Benutzergruppe."),
        this);
    note->setWordWrap(true);
    // Disabling the note draws it greyed, so it reads as a hint and not as a control.
    note->setEnabled(false);

    auto* box = new QWidget(this);
    box->setMaximumWidth(520);
    auto* inner = new QVBoxLayout(box);
    inner->addWidget(lblLoginReader);
    inner->addWidget(gbLogin);
    inner->addSpacing(12);
    inner->addWidget(note);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(box);
    // The stretch below the box takes all extra height, so the form stays at the top of a tall
    // page.
    layout->addStretch();
}
