/*
 * Factories for the readers window's widgets: each creates one widget, names it where a name is
 * passed and returns it. caption's label gets no parent, so it is owned by whatever later takes it
 * into a layout.
 */
#include "readers/uiReaderFields.h"

#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>

namespace ReaderFields {

QLineEdit* lineEdit(QWidget* parent, const char* name, int maxLength)
{
    auto* e = new QLineEdit(parent);
    e->setObjectName(QLatin1String(name));
    if (maxLength > 0) e->setMaxLength(maxLength);
    return e;
}

QLabel* caption(const QString& text, QWidget* buddy)
{
    auto* l = new QLabel(text);
    l->setBuddy(buddy);
    return l;
}

QLabel* valueLabel(QWidget* parent, const char* name)
{
    auto* l = new QLabel(parent);
    l->setObjectName(QLatin1String(name));
    return l;
}

QGroupBox* group(QWidget* parent, const QString& title, const char* name)
{
    auto* g = new QGroupBox(title, parent);
    g->setObjectName(QLatin1String(name));
    return g;
}

} // namespace ReaderFields
