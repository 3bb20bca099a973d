#pragma once

#include <QObject>
#include <QString>
#include <QtGlobal>

// The control of a window by its object name; a test that names a control the
// window does not have stops at once, naming it.
template <class T> T* child(QObject* parent, const QString& name)
{
    T* w = parent->findChild<T*>(name);
    if (!w) qFatal("no child %s", qPrintable(name));
    return w;
}
