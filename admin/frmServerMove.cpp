/*
 * Collects a target server, port, database, server OS and profile name, and runs the move to that
 * server when Übertragen is pressed. btnStartClick first asks ServerMove::checkTarget for a reason
 * to refuse and shows it if there is one. Otherwise it disables both buttons, runs moveToServer
 * with a callback that appends each step to the protocol box, and enables the buttons again. The
 * dialog is accepted only when the move reports ok, so a refused or failed move leaves it open
 * with the protocol visible.
 */
#include "admin/frmServerMove.h"

#include "data/dmTamlo.h"
#include "data/servermove.h"
#include "platform/Dialogs.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

TfrmServerMove::TfrmServerMove(Tdmtamlo_sql& dm, QWidget* parent) : QDialog(parent), m_dm(dm)
{
    setObjectName(QStringLiteral("frmServerMove"));
    setWindowTitle(QStringLiteral("Datenbank auf einen Server übertragen"));
    auto* outer = new QVBoxLayout(this);
    // The intro names the local database file from the saved server settings and is filled once,
    // when the dialog is built.
    auto* intro = new QLabel(
        QStringLiteral(
            "Die Datenbank dieses Arbeitsplatzes wird gesichert, auf dem Firebird-Server "
            "wiederhergestellt und dort Tabelle für Tabelle geprüft. Danach arbeitet Tamlo mit dem "
            "neuen Profil auf dem Server.\nDie Datei %1 bleibt unverändert erhalten.")
            .arg(dm.serverData.DBName),
        this);
    intro->setObjectName(QStringLiteral("lbIntro"));
    intro->setWordWrap(true);
    outer->addWidget(intro);

    auto* form = new QFormLayout;
    edHostname = new QLineEdit(this);
    edHostname->setObjectName(QStringLiteral("edHostname"));
    edPort = new QSpinBox(this);
    edPort->setObjectName(QStringLiteral("edPort"));
    // Ports are limited to 1 to 65535; 3050 is the usual Firebird port.
    edPort->setRange(1, 65535);
    edPort->setValue(3050);
    edDatabase = new QLineEdit(QStringLiteral("tamlo_sql"), this);
    edDatabase->setObjectName(QStringLiteral("edDatabase"));
    cbServerOS = new QComboBox(this);
    cbServerOS->setObjectName(QStringLiteral("cbServerOS"));
    // The chosen item's text, not its index, is passed on as serverOS.
    cbServerOS->addItems({QStringLiteral("Linux"), QStringLiteral("Windows")});
    edProfileName = new QLineEdit(QStringLiteral("Server"), this);
    edProfileName->setObjectName(QStringLiteral("edProfileName"));
    cbReplace = new QCheckBox(QStringLiteral("eine vorhandene Datenbank dieses Namens ersetzen"), this);
    cbReplace->setObjectName(QStringLiteral("cbReplace"));
    form->addRow(QStringLiteral("&Server:"), edHostname);
    form->addRow(QStringLiteral("&Port:"), edPort);
    form->addRow(QStringLiteral("&Datenbank (Alias oder Pfad auf dem Server):"), edDatabase);
    form->addRow(QStringLiteral("Betriebssystem des Servers:"), cbServerOS);
    form->addRow(QStringLiteral("Name des neuen &Profils:"), edProfileName);
    // An empty caption aligns the checkbox with the input fields.
    form->addRow(QString(), cbReplace);
    outer->addLayout(form);

    mmProtocol = new QPlainTextEdit(this);
    mmProtocol->setObjectName(QStringLiteral("mmProtocol"));
    mmProtocol->setReadOnly(true);
    mmProtocol->setMinimumHeight(90);
    outer->addWidget(mmProtocol, 1);

    auto* buttons = new QDialogButtonBox(this);
    btnStart = buttons->addButton(QStringLiteral("Übertragen"), QDialogButtonBox::AcceptRole);
    btnStart->setObjectName(QStringLiteral("btnStart"));
    btnClose = buttons->addButton(QStringLiteral("Schließen"), QDialogButtonBox::RejectRole);
    btnClose->setObjectName(QStringLiteral("btnClose"));
    outer->addWidget(buttons);
    // The button's own clicked signal is used instead of the box's accepted signal, so only a
    // successful move closes the dialog.
    connect(btnStart, &QPushButton::clicked, this, [this] {
        if (btnStartClick()) accept();
    });
    connect(btnClose, &QPushButton::clicked, this, &QDialog::reject);
    // The width is fixed at 560 and the height comes from the laid-out contents.
    resize(560, sizeHint().height());
}

bool TfrmServerMove::btnStartClick()
{
    ServerMove::Target t;
    t.hostname = edHostname->text();
    t.port = edPort->value();
    t.database = edDatabase->text();
    t.serverOS = cbServerOS->currentText();
    t.profileName = edProfileName->text();
    t.replace = cbReplace->isChecked();
    // An empty reason means the target is acceptable and the move may start.
    if (const QString why = ServerMove::checkTarget(m_dm, t); !why.isEmpty()) {
        Dialogs::instance().showMessage(why);
        return false;
    }
    // moveToServer returns only when it has finished, so both buttons stay disabled for the whole
    // move.
    btnStart->setEnabled(false);
    btnClose->setEnabled(false);
    mmProtocol->clear();
    const ServerMove::Outcome out =
        ServerMove::moveToServer(m_dm, t, [this](const QString& step) { mmProtocol->appendPlainText(step); });
    // The final message goes both into the protocol and into a message box.
    mmProtocol->appendPlainText(out.message);
    btnStart->setEnabled(true);
    btnClose->setEnabled(true);
    Dialogs::instance().showMessage(out.message);
    return out.ok;
}
