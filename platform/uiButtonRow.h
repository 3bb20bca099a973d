#pragma once

class QHBoxLayout;
class QPushButton;
class QWidget;

// The "OK" / "Abbrechen" pair at the foot of a dialog, right-aligned: OK is
// the default button (Enter), Abbrechen never takes the default. Object names
// btnOK and btnCancel.
QHBoxLayout* okCancelRow(QWidget* dialog, QPushButton*& ok, QPushButton*& cancel);
