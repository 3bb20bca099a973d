#pragma once

#include <QDialog>
#include <QPointer>

class Dataset;
class DatasetModel;
class QLabel;
class QPushButton;
class QTableView;
class Tdmtamlo_sql;

// "Titel auswählen": the librarian picks one medium out of several found by
// the same number. The caller hands the result (setDataSet, the old
// dsMediaList; the data module's qryGeneric unless told otherwise), shows the
// window modally and, when bCancelSelection is false, reads the data set's
// current row or selectedMedium.
class TfmrSelectMedium : public QDialog
{
    Q_OBJECT
public:
    explicit TfmrSelectMedium(Tdmtamlo_sql& dm, QWidget* parent = nullptr);

    // Set unless the librarian chose a row with OK.
    bool bCancelSelection = true;
    // ID of the chosen medium.
    int selectedMedium = 0;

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
    DatasetModel* dsMediaList = nullptr;
    QLabel* Label1 = nullptr;
    QTableView* DBGrid1 = nullptr;
    QPushButton* btnOK = nullptr;
    QPushButton* btnCancel = nullptr;
};
