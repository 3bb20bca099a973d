#pragma once

#include "platform/DatasetModel.h"
#include "readers/frmChoiceDialog.h"

#include <QPointer>

class Dataset;
class QTableView;

// The librarian picks one row out of a search result. The caller hands the
// result (setDataSet), shows the window modally and, when bCancelSelection is
// false, reads the data set's current row: that is the choice. Enter in the
// grid reaches the default button; a double-click chooses too.
class TfrmSelectRow : public TfrmChoiceDialog
{
    Q_OBJECT
public:
    // Set unless the librarian chose a row with OK.
    bool bCancelSelection = true;

    // The list to choose from; the grid follows and moves its current row.
    void setDataSet(Dataset* dataset);
    Dataset* dataSet() const { return m_dataset; }

protected:
    TfrmSelectRow(Tdmtamlo_sql& dm, const QString& name, const QString& title, const QString& prompt,
                  const QList<DatasetModel::Column>& columns, QWidget* parent);

    void choiceMade(bool ok) override;
    void showEvent(QShowEvent* event) override;

    QPointer<Dataset> m_dataset;
    QTableView* DBGrid1 = nullptr;

private:
    // The grid's cursor stands on the data set's current row.
    void showCurrentRow();

    QList<DatasetModel::Column> m_columns;
    DatasetModel* m_model = nullptr;
};
