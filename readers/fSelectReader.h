#pragma once

#include <QDialog>
#include <QPointer>

class Dataset;
class DatasetModel;
class QLabel;
class QPushButton;
class QTableView;
class Tdmtamlo_sql;

// "frmSelectReader": the librarian picks one reader out of a search result.
// The caller hands the result (setDataSet, the old DataSource1), shows the
// window modally and, when bCancelSelection is false, reads the data set's
// current row: that is the choice.
class TfrmSelectReader : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmSelectReader(Tdmtamlo_sql& dm, QWidget* parent = nullptr);

    // Set unless the librarian chose a row with OK.
    bool bCancelSelection = true;

    // The list to choose from; the grid follows and moves its current row.
    void setDataSet(Dataset* dataset);
    Dataset* dataSet() const { return m_dataset; }

    void FormActivate();

public Q_SLOTS:
    void btnOKClick();
    void btnCancelClick();
    void reject() override;

protected:
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void showCurrentRow();

    Tdmtamlo_sql& m_dm;
    QPointer<Dataset> m_dataset;
    DatasetModel* DataSource1 = nullptr;
    QLabel* Label1 = nullptr;
    QTableView* DBGrid1 = nullptr;
    QPushButton* btnOK = nullptr;
    QPushButton* btnCancel = nullptr;
};
