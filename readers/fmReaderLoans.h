#pragma once

#include <QVariant>
#include <QWidget>

class Dataset;
class QAction;
class QMenu;
class QTableView;
class ReaderLoansModel;
class Tdmtamlo_sql;

// The right column of the readers window's details page: the reader's
// current loans (with their popup menu) above his loan history. The window
// decides when the lists are read and what the menu's entries do.
class TfmReaderLoans : public QWidget
{
    Q_OBJECT
public:
    explicit TfmReaderLoans(Tdmtamlo_sql& dm, QWidget* parent = nullptr);

    // Reads both lists of the reader. Throws DbError.
    void open(const QVariant& readerId);
    void close();
    // The medium under the cursor of the current loans (field BOOKID) or of
    // the history (field ID); 0 when there is none.
    int currentOutBookId() const;
    int currentBackBookId() const;
    // Extends the current loan and shows the list again on it. Throws DbError.
    void extendCurrent();

    Dataset* qryBooks2Readers_out = nullptr;
    Dataset* qryBooks2Readers_Back = nullptr;
    QTableView* dbgBooksOut = nullptr;
    QTableView* dbgBooksBack = nullptr;
    QMenu* pmBooksOut = nullptr;
    QAction* mnOpen = nullptr;
    QAction* mnReturn = nullptr;
    QAction* mnExtend = nullptr;

private:
    Tdmtamlo_sql& m_dm;
    ReaderLoansModel* m_outModel = nullptr;
    ReaderLoansModel* m_backModel = nullptr;
};
