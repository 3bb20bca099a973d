/*
 * Builds the media window's controls with the settings they share. Each factory names its widget
 * through named(), sets what the window relies on and hands the widget back for the caller's
 * layout. actionButton and hintWhenEmpty keep a control in step with something else: they connect
 * a small lambda and also run it once at the start. syncGridRow puts a grid's cursor on a
 * dataset's row, guarded turns database errors into messages, and ElidedLabel draws only the first
 * line of its text, cut to its width.
 */
#include "catalogue/uiMediaWidgets.h"

#include "platform/Connection.h"
#include "platform/Dataset.h"
#include "platform/DatasetModel.h"
#include "platform/Dialogs.h"

#include <QAction>
#include <QComboBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QStyle>
#include <QTableView>
#include <QToolButton>

namespace MediaWindow {

QPushButton* button(const QString& caption, const char* name, QWidget* parent)
{
    auto* b = named(new QPushButton(caption, parent), name);
    // The button is neither auto-default nor default, so Enter in a field never presses it.
    b->setAutoDefault(false);
    b->setDefault(false);
    return b;
}

QLineEdit* lineEdit(const char* name, QWidget* parent)
{
    return named(new QLineEdit(parent), name);
}

QToolButton* actionButton(QAction* action, const char* name, QWidget* parent)
{
    auto* b = named(new QToolButton(parent), name);
    b->setText(QStringLiteral("+"));
    b->setFocusPolicy(Qt::NoFocus);
    auto follow = [b, action] {
        b->setEnabled(action->isEnabled());
        b->setToolTip(action->toolTip()); // the command's text without its "&"
    };
    // Run once now so the button starts out matching the action, then again on each change of the
    // action.
    follow();
    QObject::connect(action, &QAction::changed, b, follow);
    QObject::connect(b, &QToolButton::clicked, action, [action] { action->trigger(); });
    return b;
}

void hintWhenEmpty(QComboBox* combo, const QString& hint)
{
    auto follow = [combo, hint] {
        // A combo whose single item carries no data counts as empty, for example one that holds
        // only a "none" entry added without item data.
        const bool empty = combo->count() == 0 || (combo->count() == 1 && !combo->itemData(0).isValid());
        combo->setPlaceholderText(empty ? hint : QString());
    };
    follow();
    QAbstractItemModel* model = combo->model();
    // These three model signals re-run the check whenever items come, go or are reset.
    QObject::connect(model, &QAbstractItemModel::rowsInserted, combo, follow);
    QObject::connect(model, &QAbstractItemModel::rowsRemoved, combo, follow);
    QObject::connect(model, &QAbstractItemModel::modelReset, combo, follow);
}

QLabel* valueLabel(const char* name, QWidget* parent)
{
    auto* l = named(new QLabel(parent), name);
    l->setTextInteractionFlags(Qt::TextSelectableByMouse);
    l->setMinimumWidth(80);
    return l;
}

QTableView* makeGrid(const char* name, QWidget* parent)
{
    auto* grid = named(new QTableView(parent), name);
    grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid->setSelectionMode(QAbstractItemView::SingleSelection);
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid->verticalHeader()->hide();
    // Row height is the font's line height plus 6 pixels, for example 16 + 6 = 22.
    grid->verticalHeader()->setDefaultSectionSize(grid->fontMetrics().height() + 6);
    grid->horizontalHeader()->setStretchLastSection(true);
    grid->setTabKeyNavigation(false);
    return grid;
}

void syncGridRow(QTableView* grid, DatasetModel* model, Dataset* dataset)
{
    // With no current row, or a row the model does not have yet, the cursor stays where it is.
    if (!dataset->hasCurrentRow() || dataset->currentRow() >= model->rowCount()) return;
    // An invalid current index has column -1, so a grid that has no cursor lands in column 0.
    const int column = qMax(grid->currentIndex().column(), 0);
    const QModelIndex index = model->index(dataset->currentRow(), column);
    // setCurrentIndex is called only when the index differs, so a cursor already in place causes
    // no selection signals.
    if (grid->currentIndex() != index) grid->setCurrentIndex(index);
    grid->scrollTo(index);
}

void guarded(const std::function<void()>& action)
{
    try {
        // AbortOperation is swallowed and DbError is shown. Any other exception passes on to the
        // caller.
        action();
    } catch (const AbortOperation&) {
        // the librarian has been told
    } catch (const DbError& e) {
        Dialogs::instance().error(e.germanMessage());
    }
}

ElidedLabel::ElidedLabel(QWidget* parent) : QLabel(parent)
{
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
}

QSize ElidedLabel::minimumSizeHint() const
{
    // A minimum width of zero lets the layout shrink the label below its text; the height stays
    // the label's own.
    return {0, QLabel::minimumSizeHint().height()};
}

void ElidedLabel::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const QRect area = contentsRect();
    // Only the first line is drawn. elidedText then cuts it to the contents width, placing the "…"
    // where m_elide says.
    const QString line = text().section(QLatin1Char('\n'), 0, 0);
    const QString shown = fontMetrics().elidedText(line, m_elide, area.width());
    style()->drawItemText(&painter, area, int(alignment()), palette(), isEnabled(), shown, foregroundRole());
}

} // namespace MediaWindow
