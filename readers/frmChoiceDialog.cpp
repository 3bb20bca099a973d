/*
 * Builds the prompt label and the two buttons. The subclass supplies its choice through
 * setChoiceWidget, which also gives the window its layout. OK calls choiceMade(true) and then
 * accept. The cancel button, Esc and the title bar all end in reject, which calls
 * choiceMade(false). Each show or activation records the window's name in the data module and
 * moves the focus to m_activationFocus.
 */
#include "readers/frmChoiceDialog.h"

#include "data/dmTamlo.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

TfrmChoiceDialog::TfrmChoiceDialog(Tdmtamlo_sql& dm, const QString& name, const QString& title,
                                   const QString& prompt, const QString& cancelText, QWidget* parent)
    : QDialog(parent), m_dm(dm)
{
    setObjectName(name);
    setWindowTitle(title);

    Label1 = new QLabel(prompt, this);
    Label1->setObjectName(QStringLiteral("Label1"));

    btnOK = new QPushButton(QStringLiteral("OK"), this);
    btnOK->setObjectName(QStringLiteral("btnOK"));
    // As the default button, OK is pressed by Enter anywhere in the window.
    btnOK->setDefault(true);
    btnCancel = new QPushButton(cancelText, this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));

    connect(btnOK, &QPushButton::clicked, this, &TfrmChoiceDialog::btnOKClick);
    connect(btnCancel, &QPushButton::clicked, this, &TfrmChoiceDialog::btnCancelClick);
}

void TfrmChoiceDialog::setChoiceWidget(QWidget* choice, bool stretches)
{
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnOK);
    buttons->addWidget(btnCancel);

    // This installs the window's only layout, so the label and the buttons have no place until a
    // subclass calls setChoiceWidget.
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(Label1);
    if (stretches) {
        layout->addWidget(choice, 1);
    } else {
        layout->addWidget(choice);
        layout->addStretch();
    }
    layout->addLayout(buttons);
}

void TfrmChoiceDialog::FormActivate()
{
    // The data module's fActiveMask is set to this window's object name on every show and every
    // activation.
    m_dm.fActiveMask = objectName();
    if (m_activationFocus) m_activationFocus->setFocus();
}

void TfrmChoiceDialog::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    FormActivate();
}

void TfrmChoiceDialog::changeEvent(QEvent* event)
{
    QDialog::changeEvent(event);
    // Only gaining activation counts here; losing it also sends ActivationChange, and the
    // isActiveWindow check filters that case out.
    if (event->type() == QEvent::ActivationChange && isActiveWindow()) FormActivate();
}

void TfrmChoiceDialog::btnOKClick()
{
    // choiceMade runs before accept, so the subclass's fields are already set when the caller's
    // exec returns.
    choiceMade(true);
    accept();
}

void TfrmChoiceDialog::btnCancelClick()
{
    // The cancel button goes through reject, so it shares one path with Esc and the title bar.
    reject();
}

void TfrmChoiceDialog::reject()
{
    choiceMade(false);
    QDialog::reject();
}
