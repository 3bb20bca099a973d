#include "readers/fSelectReader.h"

#include "data/dmTamlo.h"
#include "platform/Dataset.h"
#include "platform/DatasetModel.h"
#include "platform/uiGridBinding.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

TfrmSelectReader::TfrmSelectReader(Tdmtamlo_sql& dm, QWidget* parent) : QDialog(parent), m_dm(dm)
{
    setObjectName(QStringLiteral("frmSelectReader"));
    setWindowTitle(QStringLiteral("frmSelectReader"));

    Label1 =
        new QLabel(QStringLiteral("Es wurden mehrere Leser mit dem angegebenen Namen gefunden. Bitte wählen "
                                  "Sie den gesuchten Leser aus."),
                   this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setWordWrap(true);

    DBGrid1 = new QTableView(this);
    DBGrid1->setObjectName(QStringLiteral("DBGrid1"));
    DBGrid1->setSelectionBehavior(QAbstractItemView::SelectRows);
    DBGrid1->setSelectionMode(QAbstractItemView::SingleSelection);
    DBGrid1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    DBGrid1->setTabKeyNavigation(false);
    DBGrid1->verticalHeader()->hide();
    DBGrid1->horizontalHeader()->setStretchLastSection(true);

    btnOK = new QPushButton(QStringLiteral("OK"), this);
    btnOK->setObjectName(QStringLiteral("btnOK"));
    btnOK->setDefault(true);
    btnCancel = new QPushButton(QStringLiteral("Abbrechen"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnOK);
    buttons->addWidget(btnCancel);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(Label1);
    layout->addWidget(DBGrid1, 1);
    layout->addLayout(buttons);
    resize(640, 320);

    // Enter in the grid reaches the default button; a double-click chooses too.
    connect(DBGrid1, &QTableView::doubleClicked, this, &TfrmSelectReader::btnOKClick);
    connect(btnOK, &QPushButton::clicked, this, &TfrmSelectReader::btnOKClick);
    connect(btnCancel, &QPushButton::clicked, this, &TfrmSelectReader::btnCancelClick);
}

void TfrmSelectReader::setDataSet(Dataset* dataset)
{
    if (DataSource1) {
        DBGrid1->setModel(nullptr);
        delete DataSource1;
        DataSource1 = nullptr;
    }
    m_dataset = dataset;
    if (!dataset) return;
    DataSource1 = new DatasetModel(dataset, this);
    DataSource1->setColumns({{QStringLiteral("FIRSTNAME"), QStringLiteral("Vorname")},
                             {QStringLiteral("LASTNAME"), QStringLiteral("Nachname")},
                             {QStringLiteral("CLASSNAME"), QStringLiteral("Klasse")},
                             {QStringLiteral("ZIP"), QStringLiteral("PLZ")},
                             {QStringLiteral("CITY"), QStringLiteral("Ort")},
                             {QStringLiteral("STREET"), QStringLiteral("Straße")}});
    DBGrid1->setModel(DataSource1);
    GridBinding::followSelection(DBGrid1, DataSource1, m_dataset);
    showCurrentRow();
}

// The grid's cursor stands on the data set's current row.
void TfrmSelectReader::showCurrentRow()
{
    GridBinding::showCurrentRow(DBGrid1, DataSource1, m_dataset);
}

void TfrmSelectReader::FormActivate()
{
    m_dm.fActiveMask = objectName();
}

void TfrmSelectReader::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    showCurrentRow();
    DBGrid1->setFocus();
    FormActivate();
}

void TfrmSelectReader::changeEvent(QEvent* event)
{
    QDialog::changeEvent(event);
    if (event->type() == QEvent::ActivationChange && isActiveWindow()) FormActivate();
}

void TfrmSelectReader::btnOKClick()
{
    bCancelSelection = false;
    accept();
}

void TfrmSelectReader::btnCancelClick()
{
    reject();
}

void TfrmSelectReader::reject()
{
    bCancelSelection = true;
    QDialog::reject();
}
