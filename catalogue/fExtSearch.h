#pragma once

#include "catalogue/extsearch.h"

#include <QDialog>
#include <QList>

class QComboBox;
class QGridLayout;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QScrollArea;
class QWidget;

// "Erweiterte Suche": the librarian builds conditions row by row (joiner,
// column, comparison, value) and sees the where-condition they make. OK with
// an invalid value shows the message and keeps the dialog open; OK without
// rows gives an empty condition (the caller then removes its filter).
//
// Controls of row n (counted from 1): cbJoiner<n>, cbColumn<n>, cbOperator<n>,
// edValue<n>, edValueTo<n> (upper bound of "zwischen"), btnRemove<n>.
class TfrmExtSearch : public QDialog
{
    Q_OBJECT

public:
    explicit TfrmExtSearch(QWidget* parent = nullptr);

    // The columns offered (mediaExtSearchColumns() until set); starts over
    // with one empty row.
    void setColumns(const QList<ExtSearchColumn>& columns);
    const QList<ExtSearchColumn>& columns() const { return fColumns; }
    // The where-condition; empty when there is none or a value is not valid.
    QString condition() const;

    // The rows as built, to offer them again the next time; rows naming a
    // column that is not offered are dropped.
    QList<ExtSearchRow> rows() const { return fRows; }
    void setRows(const QList<ExtSearchRow>& rows);

    void accept() override;

private:
    struct RowWidgets
    {
        QComboBox* joiner = nullptr;
        QComboBox* column = nullptr;
        QComboBox* op = nullptr;
        QLineEdit* value = nullptr;
        QLabel* andLabel = nullptr;
        QLineEdit* value2 = nullptr;
        QPushButton* remove = nullptr;
    };

    ExtSearchRow newRow() const;
    const ExtSearchColumn& columnOf(const ExtSearchRow& row) const;
    void rebuildRows();
    void addRowWidgets(int i, QWidget* panel, QGridLayout* grid);
    void connectRow(int i);
    void fillOperators(int i);
    void showValueEditors(int i);
    void updatePreview();
    void updateTabOrder();
    void focusRow(int i);

    void btnAddRowClick();
    void btnClearAllClick();
    void btnRemoveClick(int i);
    void cbColumnChange(int i);

    QList<ExtSearchColumn> fColumns;
    QList<ExtSearchRow> fRows;
    QList<RowWidgets> fRowWidgets;

    QScrollArea* scrollRows = nullptr;
    QPushButton* btnAddRow = nullptr;
    QPushButton* btnClearAll = nullptr;
    QPlainTextEdit* edPreview = nullptr;
    QLabel* lblError = nullptr;
    QPushButton* btnOK = nullptr;
    QPushButton* btnCancel = nullptr;
};
