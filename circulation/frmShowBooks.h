#pragma once

#include <QDialog>

class Dataset;
class DatasetModel;
class QTableView;
class Tdmtamlo_sql;

// "ausgeliehene Bücher": the open loans of one reader. The caller sets
// ReaderID and shows the window modally; the list is read when the window is
// activated and closed with the window.
class TfrmShowBooks : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmShowBooks(Tdmtamlo_sql& dm, QWidget* parent = nullptr);

    int ReaderID = 0;

    void FormActivate();
    Dataset* list() const { return qryShowBooks; }

public Q_SLOTS:
    void done(int r) override;

protected:
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    Tdmtamlo_sql& m_dm;
    Dataset* qryShowBooks = nullptr;
    DatasetModel* m_model = nullptr;
    QTableView* dbgBooks = nullptr;
    int m_shownReader = -1; // the reader the open list belongs to
};
