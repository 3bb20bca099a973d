#pragma once

#include "platform/Dialogs.h"

#include <QHash>
#include <QWidget>

class QToolButton;

// Record navigator: first, prior, next, last, insert, delete, edit, post,
// cancel and refresh as tool buttons. It only shows the buttons and reports
// the clicks; each window runs the actions and decides which buttons its
// rights allow (the windows differ there on purpose).
class TDBNavigator : public QWidget
{
    Q_OBJECT
public:
    enum Button
    {
        nbFirst,
        nbPrior,
        nbNext,
        nbLast,
        nbInsert,
        nbDelete,
        nbEdit,
        nbPost,
        nbCancel,
        nbRefresh
    };

    explicit TDBNavigator(QWidget* parent = nullptr);

    QToolButton* button(Button b) const { return m_buttons.value(b); }
    void setButtonEnabled(Button b, bool enabled);
    bool isButtonEnabled(Button b) const;

    // The buttons of the delete question ("Datensatz löschen?"): OK/Abbrechen
    // unless a window asks with Ja/Nein.
    void setDeleteButtons(Dialogs::Buttons buttons) { m_deleteButtons = buttons; }
    // Asks before a delete; true when the librarian agreed.
    bool confirmDelete() const;

    // For the window's keys: emits clicked when the button is enabled, so a
    // key does not work round a button the rights switched off.
    bool trigger(Button b);

Q_SIGNALS:
    void clicked(TDBNavigator::Button b);

private:
    QHash<int, QToolButton*> m_buttons;
    Dialogs::Buttons m_deleteButtons = Dialogs::Buttons::OkCancel;
};
