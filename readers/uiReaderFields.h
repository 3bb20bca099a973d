#pragma once

#include <QString>

class QGroupBox;
class QLabel;
class QLineEdit;
class QWidget;

// The small pieces the readers window's pages are built of.
namespace ReaderFields {
// An edit field named name; maxLength 0: no limit.
QLineEdit* lineEdit(QWidget* parent, const char* name, int maxLength = 0);
// The caption of a field; its accelerator key moves to the field.
QLabel* caption(const QString& text, QWidget* buddy);
// A label named name that shows a value.
QLabel* valueLabel(QWidget* parent, const char* name);
QGroupBox* group(QWidget* parent, const QString& title, const char* name);
} // namespace ReaderFields
