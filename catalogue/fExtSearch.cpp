/*
 * Implements the extended-search dialog, where fRows holds the conditions, fRowWidgets holds the
 * controls made for them, and fColumns holds the columns offered. Every change in the number of
 * rows (set, add, remove, clear) goes through rebuildRows, which recreates all controls, fills the
 * operators, reconnects the signals, resets the tab order and refreshes the preview. Edits inside
 * a row are written straight into fRows[i] by lambdas, and each edit refreshes the preview. The
 * preview, the error line, condition() and accept() all call buildExtSearchCondition on the same
 * fRows and fColumns, so what the librarian sees is what the caller gets.
 */
#include "catalogue/fExtSearch.h"

#include "platform/Dialogs.h"
#include "platform/uiButtonRow.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// Picks the grey hint of the value editors from the column type, with a ";"-separated form for
// InList. Text columns leave the switch and reach the last return. For example, Number with InList
// gives "Zahl; Zahl; …" and Text with Equal gives "Text".
QString placeholder(ExtSearchColumn::Type type, ExtSearchOp op)
{
    const bool list = op == ExtSearchOp::InList;
    switch (type) {
    case ExtSearchColumn::Type::Date:
        return list ? QStringLiteral("TT.MM.JJJJ; TT.MM.JJJJ; …") : QStringLiteral("TT.MM.JJJJ");
    case ExtSearchColumn::Type::Number:
        return list ? QStringLiteral("Zahl; Zahl; …") : QStringLiteral("Zahl");
    case ExtSearchColumn::Type::Text:
        break;
    }
    return list ? QStringLiteral("Wert; Wert; …") : QStringLiteral("Text");
}

// Counts rows from 1, so rowName("edValue", 0) gives "edValue1", matching the control names listed
// with the dialog class.
QString rowName(const char* name, int i)
{
    return QLatin1String(name) + QString::number(i + 1);
}

} // namespace

// Lays out the intro, the scrolling row panel, the row buttons, the preview and the error line
// above OK/Cancel. Every widget must exist before setColumns runs at the end, because rebuildRows,
// updateTabOrder and focusRow use btnClearAll, btnAddRow, edPreview, lblError and the OK/Cancel
// buttons.
TfrmExtSearch::TfrmExtSearch(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmExtSearch"));
    setWindowTitle(QStringLiteral("Erweiterte Suche"));

    auto* lblIntro =
        new QLabel(QStringLiteral("Medien anzeigen, für die gilt („und“ gilt vor „oder“):"), this);
    lblIntro->setObjectName(QStringLiteral("lblIntro"));

    scrollRows = new QScrollArea(this);
    scrollRows->setObjectName(QStringLiteral("scrollRows"));
    scrollRows->setWidgetResizable(true);
    scrollRows->setFrameShape(QFrame::StyledPanel);
    scrollRows->setFocusPolicy(Qt::NoFocus);

    btnAddRow = new QPushButton(QStringLiteral("&Bedingung hinzufügen"), this);
    btnAddRow->setObjectName(QStringLiteral("btnAddRow"));
    btnAddRow->setAutoDefault(false);
    btnClearAll = new QPushButton(QStringLiteral("Alle &löschen"), this);
    btnClearAll->setObjectName(QStringLiteral("btnClearAll"));
    btnClearAll->setAutoDefault(false);
    auto* rowButtons = new QHBoxLayout;
    rowButtons->addWidget(btnAddRow);
    rowButtons->addWidget(btnClearAll);
    rowButtons->addStretch();

    auto* lblPreview = new QLabel(QStringLiteral("&Suchbedingung:"), this);
    edPreview = new QPlainTextEdit(this);
    edPreview->setObjectName(QStringLiteral("edPreview"));
    edPreview->setReadOnly(true);
    edPreview->setTabChangesFocus(true);
    // Four text lines high, plus 12 pixels for the frame and margins.
    edPreview->setFixedHeight(edPreview->fontMetrics().lineSpacing() * 4 + 12);
    lblPreview->setBuddy(edPreview);

    lblError = new QLabel(this);
    lblError->setObjectName(QStringLiteral("lblError"));
    lblError->setWordWrap(true);
    lblError->setTextFormat(Qt::PlainText);
    // keeps its line when empty, so the rows do not jump while typing
    lblError->setMinimumHeight(lblError->fontMetrics().lineSpacing());

    auto* buttons = okCancelRow(this, btnOK, btnCancel);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(lblIntro);
    layout->addWidget(scrollRows, 1);
    layout->addLayout(rowButtons);
    layout->addWidget(lblPreview);
    layout->addWidget(edPreview);
    layout->addWidget(lblError);
    layout->addLayout(buttons);

    connect(btnAddRow, &QPushButton::clicked, this, &TfrmExtSearch::btnAddRowClick);
    connect(btnClearAll, &QPushButton::clicked, this, &TfrmExtSearch::btnClearAllClick);
    // OK goes to the overridden accept, which closes the dialog only when every row is valid.
    connect(btnOK, &QPushButton::clicked, this, &TfrmExtSearch::accept);
    connect(btnCancel, &QPushButton::clicked, this, &TfrmExtSearch::reject);

    resize(820, 420);
    setColumns(mediaExtSearchColumns());
}

// Starts over with one default row. With no columns there is no row, because newRow takes
// fColumns.first() when TITLE is missing.
void TfrmExtSearch::setColumns(const QList<ExtSearchColumn>& columns)
{
    fColumns = columns;
    fRows.clear();
    if (!fColumns.isEmpty()) fRows << newRow();
    rebuildRows();
    // With no rows, focusRow(0) is out of range and puts the focus on btnAddRow.
    focusRow(0);
}

// Recomputed from the rows on each call, so while any row is invalid this returns an empty string.
QString TfrmExtSearch::condition() const
{
    return buildExtSearchCondition(fRows, fColumns).condition;
}

// Drops rows whose field is not among fColumns, so columnOf finds each kept row's own column. A
// kept row's operator is not checked here; buildExtSearchCondition reports a misfit as an error
// row.
void TfrmExtSearch::setRows(const QList<ExtSearchRow>& rows)
{
    fRows.clear();
    for (const ExtSearchRow& row : rows) {
        const bool offered = std::any_of(fColumns.cbegin(), fColumns.cend(),
                                         [&](const ExtSearchColumn& c) { return c.field == row.field; });
        if (offered) fRows << row;
    }
    rebuildRows();
    focusRow(0);
}

// On an invalid result, shows the message, focuses the row named by errorRow and then moves the
// cursor into its value editor, leaving the dialog open. An errorRow of -1 makes focusRow fall
// back to btnAddRow.
void TfrmExtSearch::accept()
{
    const ExtSearchResult result = buildExtSearchCondition(fRows, fColumns);
    if (!result.ok()) {
        Dialogs::instance().warning(result.error);
        focusRow(result.errorRow);
        // Bounds check, because errorRow keeps its default of -1 when the error is not about a
        // row.
        if (result.errorRow >= 0 && result.errorRow < fRowWidgets.size()) {
            const RowWidgets& w = fRowWidgets[result.errorRow];
            // the bound still missing of "zwischen" gets the cursor
            if (w.value2->isVisible() && !w.value->text().trimmed().isEmpty() &&
                w.value2->text().trimmed().isEmpty())
                w.value2->setFocus();
            else if (w.value->isVisible())
                w.value->setFocus();
        }
        return;
    }
    QDialog::accept();
}

// The caller must make sure fColumns is not empty, as setColumns and btnAddRowClick do. The
// operator is the first one the chosen column's type offers, which is also the first entry of its
// drop-down.
ExtSearchRow TfrmExtSearch::newRow() const
{
    ExtSearchRow row;
    // most searches are by title
    const auto title = std::find_if(fColumns.cbegin(), fColumns.cend(),
                                    [](const ExtSearchColumn& c) { return c.field == u"TITLE"; });
    const ExtSearchColumn& column = title != fColumns.cend() ? *title : fColumns.first();
    row.field = column.field;
    row.op = extSearchOperators(column.type).first();
    return row;
}

// Linear search by field name; the fallback to the first column also needs a non-empty fColumns.
const ExtSearchColumn& TfrmExtSearch::columnOf(const ExtSearchRow& row) const
{
    for (const ExtSearchColumn& c : fColumns)
        if (c.field == row.field) return c;
    return fColumns.first(); // setRows keeps only offered columns
}

// The rows' controls are made anew whenever rows come or go; the old panel is
// taken out at once (so its names are gone) and deleted later, since a remove
// button may be the one whose click got us here.
void TfrmExtSearch::rebuildRows()
{
    if (QWidget* old = scrollRows->takeWidget()) {
        old->hide();
        old->setParent(nullptr);
        old->deleteLater();
    }
    // The stored pointers belong to the old panel, which is already taken out, so they are dropped
    // before new ones are added.
    fRowWidgets.clear();

    auto* panel = new QWidget;
    panel->setObjectName(QStringLiteral("pnlRows"));
    auto* grid = new QGridLayout(panel);
    // The empty first header sits above the joiner column.
    const QStringList headers{QString(), QStringLiteral("Spalte"), QStringLiteral("Vergleich"),
                              QStringLiteral("Wert")};
    for (int c = 0; c < headers.size(); ++c) {
        auto* header = new QLabel(headers[c], panel);
        QFont bold = header->font();
        bold.setBold(true);
        header->setFont(bold);
        grid->addWidget(header, 0, c);
    }

    // addRowWidgets appends to fRowWidgets at index i, which fillOperators and connectRow then
    // index, so this order and counting up from 0 are required. Filling the operators before
    // connecting means that selecting the row's operator triggers no handler.
    for (int i = 0; i < fRows.size(); ++i) {
        addRowWidgets(i, panel, grid);
        fillOperators(i);
        connectRow(i);
    }
    if (fRows.isEmpty()) {
        auto* none = new QLabel(QStringLiteral("Keine Bedingung: die Liste zeigt alle Medien. "
                                               "„Bedingung hinzufügen“ legt eine an."),
                                panel);
        none->setObjectName(QStringLiteral("lblNoRows"));
        none->setWordWrap(true);
        // The hint spans all five grid columns: joiner, column, operator, values and remove.
        grid->addWidget(none, 1, 0, 1, 5);
    }
    grid->setColumnStretch(3, 1);
    grid->setRowStretch(fRows.size() + 1 + (fRows.isEmpty() ? 1 : 0), 1);

    scrollRows->setWidget(panel);
    // Clearing is offered only when there is something to clear.
    btnClearAll->setEnabled(!fRows.isEmpty());
    updateTabOrder();
    updatePreview();
}

// The controls of row i in line i + 1 of the grid (line 0 holds the headers).
void TfrmExtSearch::addRowWidgets(int i, QWidget* panel, QGridLayout* grid)
{
    RowWidgets w;
    w.joiner = new QComboBox(panel);
    w.joiner->setObjectName(rowName("cbJoiner", i));
    // The joiner is stored as item data and read back in connectRow.
    w.joiner->addItem(QStringLiteral("und"), int(ExtSearchRow::Joiner::And));
    w.joiner->addItem(QStringLiteral("oder"), int(ExtSearchRow::Joiner::Or));
    w.joiner->setCurrentIndex(fRows[i].joiner == ExtSearchRow::Joiner::Or ? 1 : 0);
    w.joiner->setToolTip(QStringLiteral("„und“ gilt vor „oder“"));
    if (i == 0) {
        // the first row joins nothing; it keeps the place so the columns line up
        QSizePolicy keep = w.joiner->sizePolicy();
        keep.setRetainSizeWhenHidden(true);
        w.joiner->setSizePolicy(keep);
        w.joiner->hide();
    }

    w.column = new QComboBox(panel);
    w.column->setObjectName(rowName("cbColumn", i));
    w.column->setMaxVisibleItems(20);
    for (const ExtSearchColumn& c : fColumns)
        w.column->addItem(c.caption, c.field);
    // A field not among the columns would give -1 and an empty box; setRows and newRow only
    // produce offered fields.
    w.column->setCurrentIndex(w.column->findData(fRows[i].field));

    w.op = new QComboBox(panel);
    w.op->setObjectName(rowName("cbOperator", i));

    auto* values = new QWidget(panel);
    auto* valuesLayout = new QHBoxLayout(values);
    valuesLayout->setContentsMargins(0, 0, 0, 0);
    w.value = new QLineEdit(fRows[i].value, values);
    w.value->setObjectName(rowName("edValue", i));
    w.andLabel = new QLabel(QStringLiteral("und"), values);
    // The upper bound is always created, and showValueEditors hides it unless the operator takes
    // two values.
    w.value2 = new QLineEdit(fRows[i].value2, values);
    w.value2->setObjectName(rowName("edValueTo", i));
    valuesLayout->addWidget(w.value, 1);
    valuesLayout->addWidget(w.andLabel);
    valuesLayout->addWidget(w.value2, 1);

    w.remove = new QPushButton(QStringLiteral("Entfernen"), panel);
    w.remove->setObjectName(rowName("btnRemove", i));
    w.remove->setAutoDefault(false);
    w.remove->setToolTip(QStringLiteral("Diese Bedingung entfernen"));

    grid->addWidget(w.joiner, i + 1, 0);
    grid->addWidget(w.column, i + 1, 1);
    grid->addWidget(w.op, i + 1, 2);
    grid->addWidget(values, i + 1, 3);
    grid->addWidget(w.remove, i + 1, 4);
    // Appended, so the index matches i only because rebuildRows adds rows in order from 0.
    fRowWidgets << w;
}

// Each lambda captures the row index i. This holds because any change in the number of rows
// rebuilds every control and connection, and the old controls are deleted together with their
// connections. Each handler writes its value into fRows[i] and then refreshes the preview.
void TfrmExtSearch::connectRow(int i)
{
    const RowWidgets& w = fRowWidgets[i];
    connect(w.joiner, &QComboBox::currentIndexChanged, this, [this, i](int index) {
        fRows[i].joiner = ExtSearchRow::Joiner(fRowWidgets[i].joiner->itemData(index).toInt());
        updatePreview();
    });
    connect(w.column, &QComboBox::currentIndexChanged, this, [this, i] { cbColumnChange(i); });
    connect(w.op, &QComboBox::currentIndexChanged, this, [this, i](int index) {
        // The operator box reports -1 when it is cleared; fillOperators blocks its signals, and
        // this guard covers any other path to an empty box.
        if (index < 0) return;
        fRows[i].op = ExtSearchOp(fRowWidgets[i].op->itemData(index).toInt());
        showValueEditors(i);
        updatePreview();
    });
    connect(w.value, &QLineEdit::textChanged, this, [this, i](const QString& text) {
        fRows[i].value = text;
        updatePreview();
    });
    connect(w.value2, &QLineEdit::textChanged, this, [this, i](const QString& text) {
        fRows[i].value2 = text;
        updatePreview();
    });
    // btnRemoveClick rebuilds the very panel this button lives in, which is why rebuildRows
    // deletes the old panel later instead of at once.
    connect(w.remove, &QPushButton::clicked, this, [this, i] { btnRemoveClick(i); });
}

// Signals are blocked so that clearing and refilling the box does not write a passing index back
// into fRows[i].op. If the row's operator is not offered, findData gives -1 and nothing is
// selected; cbColumnChange makes the operator fit before calling this.
void TfrmExtSearch::fillOperators(int i)
{
    const ExtSearchColumn& column = columnOf(fRows[i]);
    QComboBox* op = fRowWidgets[i].op;
    const QSignalBlocker block(op);
    op->clear();
    for (ExtSearchOp o : extSearchOperators(column.type))
        op->addItem(extSearchOperatorCaption(o, column.type), int(o));
    op->setCurrentIndex(op->findData(int(fRows[i].op)));
    showValueEditors(i);
}

// The value count decides what is shown: 0 (empty or not empty) hides all editors, 1 shows the
// first one, and 2 (Between) shows both joined by "und". Both editors get the same hint.
void TfrmExtSearch::showValueEditors(int i)
{
    const RowWidgets& w = fRowWidgets[i];
    const ExtSearchColumn& column = columnOf(fRows[i]);
    const int count = extSearchValueCount(fRows[i].op);
    w.value->setVisible(count >= 1);
    w.andLabel->setVisible(count == 2);
    w.value2->setVisible(count == 2);
    w.value->setPlaceholderText(placeholder(column.type, fRows[i].op));
    w.value2->setPlaceholderText(placeholder(column.type, fRows[i].op));
}

// The combo index equals the column index, because addRowWidgets adds one item for each entry of
// fColumns in order.
void TfrmExtSearch::cbColumnChange(int i)
{
    const int index = fRowWidgets[i].column->currentIndex();
    if (index < 0) return;
    const ExtSearchColumn& column = fColumns[index];
    fRows[i].field = column.field;
    // "zwischen" survives a change from a date to a number column, "enthält" does not
    const QList<ExtSearchOp> ops = extSearchOperators(column.type);
    if (!ops.contains(fRows[i].op)) fRows[i].op = ops.first();
    fillOperators(i);
    updatePreview();
}

// Runs on every keystroke. Since the condition is empty on an error, the preview goes blank while
// any row is invalid.
void TfrmExtSearch::updatePreview()
{
    const ExtSearchResult result = buildExtSearchCondition(fRows, fColumns);
    edPreview->setPlainText(result.condition);
    lblError->setText(result.error);
    // a value not typed yet is a hint; one that cannot be used is an error
    lblError->setStyleSheet(result.missingValue ? QString() : QStringLiteral("color: #b00000;"));
}

// Row by row as the librarian fills them, then the buttons below.
void TfrmExtSearch::updateTabOrder()
{
    QList<QWidget*> chain;
    for (const RowWidgets& w : fRowWidgets)
        chain << w.joiner << w.column << w.op << w.value << w.value2 << w.remove;
    chain << btnAddRow << btnClearAll << edPreview << btnOK << btnCancel;
    // Links consecutive widgets pairwise. Hidden ones, such as the first row's joiner or the upper
    // bound outside Between, stay in the chain, but they cannot take the focus while hidden.
    for (int k = 1; k < chain.size(); ++k)
        setTabOrder(chain[k - 1], chain[k]);
}

// Any out-of-range index, including -1, puts the focus on btnAddRow. For a valid row the scroll
// area also scrolls that row into view.
void TfrmExtSearch::focusRow(int i)
{
    if (i >= 0 && i < fRowWidgets.size()) {
        fRowWidgets[i].column->setFocus();
        scrollRows->ensureWidgetVisible(fRowWidgets[i].column);
    } else {
        btnAddRow->setFocus();
    }
}

void TfrmExtSearch::btnAddRowClick()
{
    // Returns without columns, because newRow needs at least one.
    if (fColumns.isEmpty()) return;
    fRows << newRow();
    rebuildRows();
    focusRow(fRows.size() - 1);
}

void TfrmExtSearch::btnClearAllClick()
{
    fRows.clear();
    rebuildRows();
    focusRow(-1);
}

// The focus goes to the row now at index i, or to the new last row. For example, removing index 2
// of 3 rows focuses index 1, and removing the only row gives -1, which focuses btnAddRow.
void TfrmExtSearch::btnRemoveClick(int i)
{
    fRows.removeAt(i);
    rebuildRows();
    focusRow(std::min(i, int(fRows.size()) - 1));
}
