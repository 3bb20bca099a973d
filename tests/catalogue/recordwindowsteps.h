#pragma once

#include "platform/Dataset.h"

#include <QTableView>
#include <QtTest>
#include <algorithm>

// The librarian's steps in the authors and publishers windows, shared by
// their tests.
namespace RecordWindowSteps {

inline bool showActive(QWidget* w)
{
    w->show();
    w->activateWindow();
    return QTest::qWaitForWindowActive(w);
}

// The IDs of a list as it is read, in its order.
inline QList<int> ids(Dataset* ds)
{
    QList<int> r;
    if (!ds->isActive()) return r;
    const int n = ds->recordCount();
    const int col = ds->fieldIndex("ID");
    for (int i = 0; i < n; ++i)
        r << ds->valueAt(i, col).toInt();
    return r;
}

inline QList<int> sorted(QList<int> l)
{
    std::sort(l.begin(), l.end());
    return l;
}

// keyClicks aborts on umlauts: those go in as text events.
inline void typeText(QWidget* w, const QString& text)
{
    for (const QChar ch : text) {
        if (ch.unicode() < 128) {
            QTest::keyClicks(w, QString(ch));
        } else {
            QTest::sendKeyEvent(QTest::KeyAction::Press, w, Qt::Key_unknown, QString(ch), Qt::NoModifier);
            QTest::sendKeyEvent(QTest::KeyAction::Release, w, Qt::Key_unknown, QString(ch), Qt::NoModifier);
        }
    }
}

// QTest's double click has no press before it: a view needs one.
inline void doubleClickRow(QTableView* grid, int row)
{
    const QPoint at = grid->visualRect(grid->model()->index(row, 0)).center();
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, at);
    QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, at);
}

} // namespace RecordWindowSteps
