#pragma once

#include <initializer_list>

class QAbstractButton;
class QHBoxLayout;
class QPushButton;
class QWidget;

// The "OK" / "Abbrechen" pair at the foot of a dialog, right-aligned: OK is
// the default button (Enter), Abbrechen never takes the default. Object names
// btnOK and btnCancel.
QHBoxLayout* okCancelRow(QWidget* dialog, QPushButton*& ok, QPushButton*& cancel);

// The buttons' Alt keys (the & of their captions) click them at once. Qt
// shows a button pressed for 100 ms first and clicks afterwards: what is
// typed in that time (a scanner types faster) would still go to the field
// that had the focus, not to the one the button leads to.
void clickAtOnceOnAltKey(std::initializer_list<QAbstractButton*> buttons);
