/*
 * Shows, in a closable dialog, the open loans of the reader whose id the caller puts in ReaderID.
 * A read-only Dataset built from Protocol::openLoansSql feeds a DatasetModel with six columns,
 * which a ListGrid displays. Showing the dialog and every later activation call FormActivate.
 * FormActivate reopens the query only when the reader changed or the query is closed. done closes
 * the query again, so the next showing always reads afresh.
 */
#include "circulation/frmShowBooks.h"

#include "circulation/protocol.h"
#include "data/dmTamlo.h"
#include "platform/Dataset.h"
#include "platform/DatasetModel.h"
#include "platform/DbError.h"
#include "platform/Dialogs.h"
#include "platform/uiListGrid.h"

#include <QDialogButtonBox>
#include <QEvent>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

TfrmShowBooks::TfrmShowBooks(Tdmtamlo_sql& dm, QWidget* parent) : QDialog(parent), m_dm(dm)
{
    setObjectName(QStringLiteral("frmShowBooks"));
    setWindowTitle(QStringLiteral("ausgeliehene Bücher"));

    // The dialog owns the dataset, which uses the data module's connection.
    qryShowBooks = new Dataset(m_dm.ZConnection1, this, QStringLiteral("qryShowBooks"));
    qryShowBooks->setSQL(Protocol::openLoansSql());
    qryShowBooks->setReadOnly(true);

    m_model = new DatasetModel(qryShowBooks, this);
    // Each pair maps a result column to its German header; the order here is the order of the
    // widths given below.
    m_model->setColumns({{QStringLiteral("INVENTORYNO"), QStringLiteral("Inventarnummer")},
                         {QStringLiteral("TITLE"), QStringLiteral("Titel")},
                         {QStringLiteral("BARCODE"), QStringLiteral("BARCODE")},
                         {QStringLiteral("ISBN"), QStringLiteral("ISBN")},
                         {QStringLiteral("DATE_OUT"), QStringLiteral("Ausgabedatum")},
                         {QStringLiteral("DATE_BACK_EXPECTED"), QStringLiteral("erwartete Rückgabe")}});
    // A plain list to look at: several rows may be selected, Tab walks the cells.
    ListGrid::Options options;
    options.singleRow = false;
    options.tabLeaves = false;
    options.compactRows = false;
    dbgBooks = ListGrid::create(this, QStringLiteral("dbgBooks"), options);
    dbgBooks->setModel(m_model);
    // Six widths, one per column, in the order given to setColumns.
    ListGrid::setColumnWidths(dbgBooks, {110, 300, 120, 130, 100, 120});

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    buttons->button(QDialogButtonBox::Close)->setText(QStringLiteral("Schließen"));
    // The Close button leads through reject to done, which closes the query.
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(dbgBooks, 1);
    layout->addWidget(buttons);
    resize(900, 400);
}

void TfrmShowBooks::FormActivate()
{
    // The data module learns which window is active on every activation, even when the list is not
    // read again.
    m_dm.fActiveMask = objectName();
    // Activation comes back after every message box: read only when the
    // reader changed or the list was closed.
    if (qryShowBooks->isActive() && m_shownReader == ReaderID) return;
    // The query is closed first so that the new id takes effect on a fresh open.
    qryShowBooks->close();
    qryShowBooks->setParam(QStringLiteral("id"), ReaderID);
    try {
        qryShowBooks->open();
        // The reader is remembered only after a successful open; a failed open leaves the query
        // closed, so the next activation tries again.
        m_shownReader = ReaderID;
    } catch (const std::exception& e) {
        // A DbError shows its German text; any other exception shows what() decoded from the local
        // 8-bit encoding.
        if (const auto* db = dynamic_cast<const DbError*>(&e))
            Dialogs::instance().error(db->germanMessage());
        else
            Dialogs::instance().error(QString::fromLocal8Bit(e.what()));
    }
}

void TfrmShowBooks::done(int r)
{
    // With the query closed, isActive is false, so showing the dialog again reads the list even
    // for the same reader.
    qryShowBooks->close();
    QDialog::done(r);
}

void TfrmShowBooks::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    FormActivate();
}

void TfrmShowBooks::changeEvent(QEvent* event)
{
    QDialog::changeEvent(event);
    // Only gaining activation counts; losing it is ignored.
    if (event->type() == QEvent::ActivationChange && isActiveWindow()) FormActivate();
}
