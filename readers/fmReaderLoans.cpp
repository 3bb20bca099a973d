/*
 * Builds the details page's loan column from two read-only data sets on the data module's
 * ZConnection1: the reader's current loans and the loan history. Each data set is shown through
 * its own ReaderLoansModel in a ListGrid. open gives both lists the reader's ID and reads them,
 * and close drops them again. The current-id getters and extendCurrent work on the row under each
 * list's cursor. The current-loans popup menu and its actions are only created here; the window
 * opens the menu and handles its entries.
 */
#include "readers/fmReaderLoans.h"

#include "circulation/loans.h"
#include "data/dmTamlo.h"
#include "platform/Dataset.h"
#include "platform/uiListGrid.h"
#include "readers/readerrecords.h"
#include "readers/uiReaderFields.h"
#include "readers/uiReaderModels.h"

#include <QAction>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QTableView>
#include <QVBoxLayout>

TfmReaderLoans::TfmReaderLoans(Tdmtamlo_sql& dm, QWidget* parent) : QWidget(parent), m_dm(dm)
{
    setObjectName(QStringLiteral("fmReaderLoans"));
    // Both lists get their SQL from ReaderRecords and are read-only, so the grids only display
    // rows and never write them back.
    qryBooks2Readers_out = new Dataset(m_dm.ZConnection1, this, QStringLiteral("qryBooks2Readers_out"));
    qryBooks2Readers_out->setSQL(ReaderRecords::booksOutSql());
    qryBooks2Readers_out->setReadOnly(true);
    qryBooks2Readers_Back = new Dataset(m_dm.ZConnection1, this, QStringLiteral("qryBooks2Readers_Back"));
    qryBooks2Readers_Back->setSQL(ReaderRecords::booksBackSql());
    qryBooks2Readers_Back->setReadOnly(true);

    // Kind tells the model which of the two lists it shows; setColumns maps each field name to its
    // header text, in display order.
    m_outModel = new ReaderLoansModel(qryBooks2Readers_out, ReaderLoansModel::Kind::Out, this);
    m_outModel->setColumns({{QStringLiteral("TITLE"), QStringLiteral("Titel")},
                            {QStringLiteral("DATE_OUT"), QStringLiteral("Ausleihe")},
                            {QStringLiteral("DATE_BACK_EXPECTED"), QStringLiteral("Termin")}});
    m_backModel = new ReaderLoansModel(qryBooks2Readers_Back, ReaderLoansModel::Kind::Back, this);
    m_backModel->setColumns({{QStringLiteral("TITLE"), QStringLiteral("Titel")},
                             {QStringLiteral("DATE_OUT"), QStringLiteral("Ausleihe")},
                             {QStringLiteral("DATE_BACK"), QStringLiteral("Rückgabe")}});
    dbgBooksOut = ListGrid::create(this, QStringLiteral("dbgBooksOut"), m_outModel, qryBooks2Readers_out);
    dbgBooksBack = ListGrid::create(this, QStringLiteral("dbgBooksBack"), m_backModel, qryBooks2Readers_Back);
    // Both grids have the same layout: the title in column 0 takes the spare width, and the two
    // date columns stay at 90 pixels each, so the two lists line up column for column.
    for (QTableView* grid : {dbgBooksOut, dbgBooksBack}) {
        grid->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
        grid->setColumnWidth(1, 90);
        grid->setColumnWidth(2, 90);
    }

    pmBooksOut = new QMenu(dbgBooksOut);
    pmBooksOut->setObjectName(QStringLiteral("pmBooksOut"));
    mnOpen = pmBooksOut->addAction(QStringLiteral("&Öffnen"));
    mnOpen->setObjectName(QStringLiteral("mnOpen"));
    mnReturn = pmBooksOut->addAction(QStringLiteral("&Zurückgeben"));
    mnReturn->setObjectName(QStringLiteral("mnReturn"));
    mnExtend = pmBooksOut->addAction(QStringLiteral("Rückgabetermin &verlängern"));
    mnExtend->setObjectName(QStringLiteral("mnExtend"));
    // With a custom policy the grid only emits customContextMenuRequested and shows no menu of its
    // own; nothing here connects that signal to pmBooksOut.
    dbgBooksOut->setContextMenuPolicy(Qt::CustomContextMenu);

    using ReaderFields::caption;
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(caption(QStringLiteral("aktuell ausgeliehene Medien"), dbgBooksOut));
    column->addWidget(dbgBooksOut, 1);
    column->addWidget(caption(QStringLiteral("Ausleihhistorie"), dbgBooksBack));
    // Each grid has stretch factor 1, so the two lists share any height the column gains equally.
    column->addWidget(dbgBooksBack, 1);
}

void TfmReaderLoans::open(const QVariant& readerId)
{
    // Both lists get the same ID parameter, so they always show one reader. If the first open
    // throws, the history list is not reread.
    for (Dataset* list : {qryBooks2Readers_out, qryBooks2Readers_Back}) {
        list->setParam(QStringLiteral("ID"), readerId);
        list->open();
    }
}

void TfmReaderLoans::close()
{
    qryBooks2Readers_out->close();
    qryBooks2Readers_Back->close();
}

int TfmReaderLoans::currentOutBookId() const
{
    // 0 stands for no row, so a caller cannot tell it apart from a medium whose ID is 0.
    if (!qryBooks2Readers_out->hasCurrentRow()) return 0;
    return qryBooks2Readers_out->value(QStringLiteral("BOOKID")).toInt();
}

int TfmReaderLoans::currentBackBookId() const
{
    if (!qryBooks2Readers_Back->hasCurrentRow()) return 0;
    // The history list gives the medium in field ID, while the current-loans list uses BOOKID.
    return qryBooks2Readers_Back->value(QStringLiteral("ID")).toInt();
}

void TfmReaderLoans::extendCurrent()
{
    Dataset* list = qryBooks2Readers_out;
    if (!list->hasCurrentRow()) return;
    // The protocol ID is kept as a QVariant before the list is closed, because closing drops the
    // row it came from and locate needs the value afterwards.
    const QVariant protocolId = list->value(QStringLiteral("PROTOCOLID"));
    // The database decides the new due date.
    Loans::extend(*m_dm.ZConnection1, protocolId.toInt());
    // Closing and reopening rereads the list so the new due date shows; locate then puts the
    // cursor back on the same loan by its PROTOCOLID.
    list->close();
    list->open();
    list->locate(QStringLiteral("PROTOCOLID"), protocolId);
}
