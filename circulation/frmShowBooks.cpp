#include "circulation/frmShowBooks.h"

#include "circulation/protocol.h"
#include "data/dmTamlo.h"
#include "platform/Dataset.h"
#include "platform/DatasetModel.h"
#include "platform/DbError.h"
#include "platform/Dialogs.h"

#include <QDialogButtonBox>
#include <QEvent>
#include <QHeaderView>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

TfrmShowBooks::TfrmShowBooks(Tdmtamlo_sql& dm, QWidget* parent) : QDialog(parent), m_dm(dm)
{
    setObjectName(QStringLiteral("frmShowBooks"));
    setWindowTitle(QStringLiteral("ausgeliehene Bücher"));

    qryShowBooks = new Dataset(m_dm.ZConnection1, this, QStringLiteral("qryShowBooks"));
    qryShowBooks->setSQL(Protocol::openLoansSql());
    qryShowBooks->setReadOnly(true);

    m_model = new DatasetModel(qryShowBooks, this);
    m_model->setColumns({{QStringLiteral("INVENTORYNO"), QStringLiteral("Inventarnummer")},
                         {QStringLiteral("TITLE"), QStringLiteral("Titel")},
                         {QStringLiteral("BARCODE"), QStringLiteral("BARCODE")},
                         {QStringLiteral("ISBN"), QStringLiteral("ISBN")},
                         {QStringLiteral("DATE_OUT"), QStringLiteral("Ausgabedatum")},
                         {QStringLiteral("DATE_BACK_EXPECTED"), QStringLiteral("erwartete Rückgabe")}});
    dbgBooks = new QTableView(this);
    dbgBooks->setObjectName(QStringLiteral("dbgBooks"));
    dbgBooks->setModel(m_model);
    dbgBooks->setEditTriggers(QAbstractItemView::NoEditTriggers);
    dbgBooks->setSelectionBehavior(QAbstractItemView::SelectRows);
    dbgBooks->verticalHeader()->hide();
    const int widths[] = {110, 300, 120, 130, 100, 120};
    for (int c = 0; c < m_model->columnCount(); ++c)
        dbgBooks->horizontalHeader()->resizeSection(c, widths[c]);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    buttons->button(QDialogButtonBox::Close)->setText(QStringLiteral("Schließen"));
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(dbgBooks, 1);
    layout->addWidget(buttons);
    resize(900, 400);
}

void TfrmShowBooks::FormActivate()
{
    m_dm.fActiveMask = objectName();
    // Activation comes back after every message box: read only when the
    // reader changed or the list was closed.
    if (qryShowBooks->isActive() && m_shownReader == ReaderID) return;
    qryShowBooks->close();
    qryShowBooks->setParam(QStringLiteral("id"), ReaderID);
    try {
        qryShowBooks->open();
        m_shownReader = ReaderID;
    } catch (const std::exception& e) {
        if (const auto* db = dynamic_cast<const DbError*>(&e))
            Dialogs::instance().error(db->germanMessage());
        else
            Dialogs::instance().error(QString::fromLocal8Bit(e.what()));
    }
}

void TfrmShowBooks::done(int r)
{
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
    if (event->type() == QEvent::ActivationChange && isActiveWindow()) FormActivate();
}
