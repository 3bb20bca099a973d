#include "readers/fCalendarDialog.h"

#include "data/dmTamlo.h"
#include "platform/Clock.h"

#include <QDateEdit>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

TfrmCalendarDialog::TfrmCalendarDialog(Tdmtamlo_sql& dm, QWidget* parent) : QDialog(parent), m_dm(dm)
{
    setObjectName(QStringLiteral("frmCalendarDialog"));
    setWindowTitle(QStringLiteral("Datum auswählen"));

    Label1 = new QLabel(QStringLiteral("bitte wählen Sie das gewünschte Datum aus"), this);
    Label1->setObjectName(QStringLiteral("Label1"));

    sDateEdit1 = new QDateEdit(Clock::today(), this);
    sDateEdit1->setObjectName(QStringLiteral("sDateEdit1"));
    // Ten characters: the caller reads the text as dd.mm.yyyy.
    sDateEdit1->setDisplayFormat(QStringLiteral("dd.MM.yyyy"));
    sDateEdit1->setCalendarPopup(true);

    btnOK = new QPushButton(QStringLiteral("OK"), this);
    btnOK->setObjectName(QStringLiteral("btnOK"));
    btnOK->setDefault(true);
    btnCancel = new QPushButton(QStringLiteral("abbrechen"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnOK);
    buttons->addWidget(btnCancel);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(Label1);
    layout->addWidget(sDateEdit1);
    layout->addStretch();
    layout->addLayout(buttons);

    connect(btnOK, &QPushButton::clicked, this, &TfrmCalendarDialog::btnOKClick);
    connect(btnCancel, &QPushButton::clicked, this, &TfrmCalendarDialog::btnCancelClick);
}

void TfrmCalendarDialog::FormActivate()
{
    m_dm.fActiveMask = objectName();
    sDateEdit1->setFocus();
}

void TfrmCalendarDialog::showEvent(QShowEvent* event)
{
    resize(Label1->fontMetrics().horizontalAdvance(Label1->text()) + 100, 200);
    QDialog::showEvent(event);
    FormActivate();
}

void TfrmCalendarDialog::changeEvent(QEvent* event)
{
    QDialog::changeEvent(event);
    if (event->type() == QEvent::ActivationChange && isActiveWindow()) FormActivate();
}

void TfrmCalendarDialog::btnOKClick()
{
    result = 1;
    accept();
}

void TfrmCalendarDialog::btnCancelClick()
{
    reject();
}

void TfrmCalendarDialog::reject()
{
    result = 0;
    QDialog::reject();
}
