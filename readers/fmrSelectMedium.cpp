#include "readers/fmrSelectMedium.h"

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

TfmrSelectMedium::TfmrSelectMedium(Tdmtamlo_sql& dm, QWidget* parent) : QDialog(parent), m_dm(dm)
{
    setObjectName(QStringLiteral("fmrSelectMedium"));
    setWindowTitle(QStringLiteral("Titel auswählen"));

    Label1 = new QLabel(
        QStringLiteral("Es wurden mehrere Medien mit der angegebenen Nummer gefunden. Bitte wählen "
                       "Sie den gesuchten Titel aus."),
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
    connect(DBGrid1, &QTableView::doubleClicked, this, &TfmrSelectMedium::btnOKClick);
    connect(btnOK, &QPushButton::clicked, this, &TfmrSelectMedium::btnOKClick);
    connect(btnCancel, &QPushButton::clicked, this, &TfmrSelectMedium::btnCancelClick);

    setDataSet(dm.qryGeneric);
}

void TfmrSelectMedium::setDataSet(Dataset* dataset)
{
    if (dsMediaList) {
        DBGrid1->setModel(nullptr);
        delete dsMediaList;
        dsMediaList = nullptr;
    }
    m_dataset = dataset;
    if (!dataset) return;
    dsMediaList = new DatasetModel(dataset, this);
    dsMediaList->setColumns({{QStringLiteral("TITLE"), QStringLiteral("Titel")},
                             {QStringLiteral("INVENTORYNO"), QStringLiteral("Inv.-Nummer")},
                             {QStringLiteral("BARCODE"), QStringLiteral("BARCODE")},
                             {QStringLiteral("AUTHORNAME"), QStringLiteral("Autor")},
                             {QStringLiteral("READERNAME"), QStringLiteral("ausgeliehen an")}});
    DBGrid1->setModel(dsMediaList);
    GridBinding::followSelection(DBGrid1, dsMediaList, m_dataset);
    showCurrentRow();
}

// The grid's cursor stands on the data set's current row.
void TfmrSelectMedium::showCurrentRow()
{
    GridBinding::showCurrentRow(DBGrid1, dsMediaList, m_dataset);
}

void TfmrSelectMedium::FormActivate()
{
    m_dm.fActiveMask = objectName();
    DBGrid1->setFocus();
}

void TfmrSelectMedium::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    showCurrentRow();
    FormActivate();
}

void TfmrSelectMedium::changeEvent(QEvent* event)
{
    QDialog::changeEvent(event);
    if (event->type() == QEvent::ActivationChange && isActiveWindow()) FormActivate();
}

void TfmrSelectMedium::btnOKClick()
{
    bCancelSelection = false;
    selectedMedium = m_dataset && m_dataset->hasCurrentRow() ? m_dataset->toInt(QStringLiteral("ID")) : 0;
    accept();
}

void TfmrSelectMedium::btnCancelClick()
{
    reject();
}

void TfmrSelectMedium::reject()
{
    bCancelSelection = true;
    QDialog::reject();
}
