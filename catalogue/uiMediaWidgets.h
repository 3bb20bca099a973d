#pragma once

#include <QLabel>
#include <QString>
#include <functional>

class Dataset;
class DatasetModel;
class QLineEdit;
class QAction;
class QComboBox;
class QPushButton;
class QToolButton;
class QTableView;

// What the media window and its pages build their controls with.
namespace MediaWindow {

template <class T> T* named(T* w, const char* name)
{
    w->setObjectName(QLatin1String(name));
    return w;
}

// Enter ends a (scanner) field; it must not press a button of the window.
QPushButton* button(const QString& caption, const char* name, QWidget* parent);
QLineEdit* lineEdit(const char* name, QWidget* parent);
// A small "+" beside a field that runs one of the field's pop-up commands:
// it triggers the action and is enabled exactly when the action is. It takes
// no focus, so Tab still goes from field to field.
QToolButton* actionButton(QAction* action, const char* name, QWidget* parent);
// An empty drop-down (only the entry for "none") shows the hint instead.
void hintWhenEmpty(QComboBox* combo, const QString& hint);
// A value shown beside its caption, selectable for copying.
QLabel* valueLabel(const char* name, QWidget* parent);
// A list grid: whole rows, one chosen, read-only, no row headers.
QTableView* makeGrid(const char* name, QWidget* parent);
// The grid's cursor on the dataset's current row, in the column it stood in.
void syncGridRow(QTableView* grid, DatasetModel* model, Dataset* dataset);

// Runs an action and shows a database error as a message instead of letting
// it end the action half-way.
void guarded(const std::function<void()>& action);

// Marks a step as running while it lives, so that a step which a message box
// of its own can set off again (by taking the focus from a field) sees it.
class Running
{
public:
    explicit Running(bool& flag) : m_flag(flag) { m_flag = true; }
    ~Running() { m_flag = false; }
    Running(const Running&) = delete;
    Running& operator=(const Running&) = delete;

private:
    bool& m_flag;
};

// The title above the pages: however long it is, it ends with "…" at the
// window's edge instead of widening the window.
class ElidedLabel : public QLabel
{
public:
    explicit ElidedLabel(QWidget* parent);
    QSize minimumSizeHint() const override;
    // Where the "…" goes; at the end unless said otherwise.
    void setElideMode(Qt::TextElideMode mode) { m_elide = mode; }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    Qt::TextElideMode m_elide = Qt::ElideRight;
};

} // namespace MediaWindow
