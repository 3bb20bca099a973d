/*
 * A date choice built on TfrmChoiceDialog. The constructor installs a date editor preset to today
 * as the choice widget, showEvent widens the window to fit the prompt, and choiceMade turns the
 * base's OK or cancel into result.
 */
#include "readers/fCalendarDialog.h"

#include "platform/Clock.h"

#include <QDateEdit>
#include <QLabel>

TfrmCalendarDialog::TfrmCalendarDialog(Tdmtamlo_sql& dm, QWidget* parent)
    : TfrmChoiceDialog(dm, QStringLiteral("frmCalendarDialog"), QStringLiteral("Datum auswählen"),
                       QStringLiteral("bitte wählen Sie das gewünschte Datum aus"),
                       QStringLiteral("abbrechen"), parent)
{
    sDateEdit1 = new QDateEdit(Clock::today(), this);
    sDateEdit1->setObjectName(QStringLiteral("sDateEdit1"));
    // Ten characters: the caller reads the text as dd.mm.yyyy.
    sDateEdit1->setDisplayFormat(QStringLiteral("dd.MM.yyyy"));
    sDateEdit1->setCalendarPopup(true);
    setChoiceWidget(sDateEdit1, false);
    m_activationFocus = sDateEdit1;
}

void TfrmCalendarDialog::showEvent(QShowEvent* event)
{
    // Width is the prompt's text width plus 100 pixels, e.g. a 300-pixel prompt gives a 400×200
    // window, set on every show.
    resize(Label1->fontMetrics().horizontalAdvance(Label1->text()) + 100, 200);
    TfrmChoiceDialog::showEvent(event);
}

void TfrmCalendarDialog::choiceMade(bool ok)
{
    // Shadows QDialog::result(), so callers must read this field, not the dialog's exec code.
    result = ok ? 1 : 0;
}
