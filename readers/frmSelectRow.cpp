/*
 * Builds the row-picking dialog on the choice dialog base: the constructor puts a list grid into
 * the choice slot, setDataSet swaps the model over a new data set, and each showing moves the grid
 * cursor to the data set's current row before the base's FormActivate runs.
 */
#include "readers/frmSelectRow.h"

#include "platform/Dataset.h"
#include "platform/uiGridBinding.h"
#include "platform/uiListGrid.h"

#include <QLabel>
#include <QTableView>

TfrmSelectRow::TfrmSelectRow(Tdmtamlo_sql& dm, const QString& name, const QString& title,
                             const QString& prompt, const QList<DatasetModel::Column>& columns,
                             QWidget* parent)
    : TfrmChoiceDialog(dm, name, title, prompt, QStringLiteral("Abbrechen"), parent), m_columns(columns)
{
    Label1->setWordWrap(true);
    ListGrid::Options options;
    options.compactRows = false;
    options.stretchLastColumn = true;
    DBGrid1 = ListGrid::create(this, QStringLiteral("DBGrid1"), options);
    setChoiceWidget(DBGrid1, true);
    resize(640, 320);
    connect(DBGrid1, &QTableView::doubleClicked, this, &TfrmSelectRow::btnOKClick);
}

void TfrmSelectRow::setDataSet(Dataset* dataset)
{
    // The old model is detached from the grid before it is deleted, so the view never keeps a
    // pointer to a freed model.
    if (m_model) {
        DBGrid1->setModel(nullptr);
        delete m_model;
        m_model = nullptr;
    }
    m_dataset = dataset;
    if (!dataset) return;
    m_model = new DatasetModel(dataset, this);
    m_model->setColumns(m_columns);
    ListGrid::bind(DBGrid1, m_model, m_dataset);
    showCurrentRow();
}

void TfrmSelectRow::showCurrentRow()
{
    GridBinding::showCurrentRow(DBGrid1, m_model, m_dataset);
}

void TfrmSelectRow::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    showCurrentRow();
    DBGrid1->setFocus();
    FormActivate();
}

void TfrmSelectRow::choiceMade(bool ok)
{
    // Any outcome other than ok, including Cancel, leaves the selection cancelled.
    bCancelSelection = !ok;
}
