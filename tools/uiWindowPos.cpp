// The widget side of tools/windowpos.h (the widgets library holds it).
#include "tools/windowpos.h"

#include <QGuiApplication>
#include <QScreen>
#include <QTabWidget>
#include <QWidget>

QList<QRect> screenWorkAreas()
{
    QList<QRect> areas;
    if (QScreen* primary = QGuiApplication::primaryScreen()) areas << primary->availableGeometry();
    for (QScreen* screen : QGuiApplication::screens())
        if (screen != QGuiApplication::primaryScreen()) areas << screen->availableGeometry();
    return areas;
}

void RestoreWindowPos(QWidget* w, const QString& name, QTabWidget* pages)
{
    if (!w) return;
    QRect geometry;
    int page = pages ? pages->currentIndex() : 0;
    if (!RestoreWindowPos(name, geometry, page, screenWorkAreas())) return;
    // pos() and size() are what SaveWindowPos stores: the frame's corner and
    // the client size, so a window reopens exactly as it was left.
    w->move(geometry.topLeft());
    w->resize(geometry.size());
    if (pages && page >= 0 && page < pages->count()) pages->setCurrentIndex(page);
}

void SaveWindowPos(QWidget* w, const QString& name, int activePage)
{
    if (!w) return;
    SaveWindowPos(name, w->x(), w->y(), activePage, w->height(), w->width());
}
