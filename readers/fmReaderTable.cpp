/*
 * Shows the data module's qryReaders as one table through a ReadersTableModel. A row header shows
 * the marks, a popup menu holds the bulk commands and a label counts the marked rows. The model's
 * marksChanged signal drives that label. setWritable switches the model's editability and the
 * grid's edit triggers together. markKey turns a key press into mark changes on the model and
 * moves the cursor. The menu actions are only created here; the window connects them.
 */
#include "readers/fmReaderTable.h"

#include "data/dmTamlo.h"
#include "platform/Dataset.h"
#include "platform/uiListGrid.h"
#include "readers/uiReaderModels.h"

#include <QAction>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QTableView>
#include <QVBoxLayout>

namespace {
// Editing starts on a double click, on the platform's edit key, or on any typed key. setWritable
// restores these same triggers when the write right returns.
const QAbstractItemView::EditTriggers kTyping =
    QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed | QAbstractItemView::AnyKeyPressed;
}

TfmReaderTable::TfmReaderTable(Tdmtamlo_sql& dm, QWidget* parent) : QWidget(parent), m_dm(dm)
{
    setObjectName(QStringLiteral("tsTable"));
    m_model = new ReadersTableModel(m_dm.qryReaders, this);
    m_model->setColumns({
        {QStringLiteral("LASTNAME"), QStringLiteral("Name")},
        {QStringLiteral("FIRSTNAME"), QStringLiteral("Vorname")},
        {QStringLiteral("CLASS_PREFIX"), QStringLiteral("Vorspann")},
        {QStringLiteral("CLASS"), QStringLiteral("Klasse")},
        {QStringLiteral("CLASS_SUFFIX"), QStringLiteral("Nachspann")},
        {QStringLiteral("BARCODE"), QStringLiteral("Barcode")},
        {QStringLiteral("STUDENT_NUMBER"), QStringLiteral("Leser-Nummer")},
        {QStringLiteral("BIRTHDATE"), QStringLiteral("Geburtsdatum")},
        {QStringLiteral("ZIP"), QStringLiteral("PLZ")},
        {QStringLiteral("CITY"), QStringLiteral("Ort")},
        {QStringLiteral("STREET"), QStringLiteral("Straße")},
        {QStringLiteral("PHONE"), QStringLiteral("Telefon")},
        {QStringLiteral("EMAIL"), QStringLiteral("EMail")},
        {QStringLiteral("USERNAME"), QStringLiteral("Benutzername")},
        {QStringLiteral("INFOASSTRING"), QStringLiteral("Info")},
    });
    // The row header shows the marks.
    ListGrid::Options options;
    options.rowHeader = true;
    dbgReaders = ListGrid::create(this, QStringLiteral("dbgReaders"), m_model, m_dm.qryReaders, options);
    dbgReaders->setEditTriggers(kTyping);
    dbgReaders->setAlternatingRowColors(true);
    dbgReaders->verticalHeader()->setMinimumWidth(24);
    // Fifteen widths in the order of the fifteen columns above, for example 140 for Name and 220
    // for Info.
    ListGrid::setColumnWidths(dbgReaders,
                              {140, 110, 80, 60, 90, 115, 110, 110, 60, 120, 160, 110, 180, 110, 220});
    // buildMenu parents the menu on dbgReaders and connects its signal, so it must run after the
    // grid exists.
    buildMenu();

    lblMarked = new QLabel(this);
    lblMarked->setObjectName(QStringLiteral("lblMarked"));
    auto* hint =
        new QLabel(QStringLiteral("Zeilen markieren: Eingabetaste oder Umschalt + Pfeiltasten"), this);
    hint->setEnabled(false);
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(hint);
    bottom->addStretch();
    bottom->addWidget(lblMarked);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(dbgReaders, 1);
    layout->addLayout(bottom);
    // marksChanged carries the number of marked rows, which updateMarkedLabel receives as its
    // count.
    connect(m_model, &ReadersTableModel::marksChanged, this, &TfmReaderTable::updateMarkedLabel);
}

void TfmReaderTable::buildMenu()
{
    pmReaders = new QMenu(dbgReaders);
    pmReaders->setObjectName(QStringLiteral("pmReaders"));
    mnMultiEdit = pmReaders->addAction(QStringLiteral("&Mehrfachänderung für markierte Zeilen"));
    mnMultiEdit->setObjectName(QStringLiteral("mnMultiEdit"));
    mnDeleteMarked = pmReaders->addAction(QStringLiteral("&Löschen der markierten Zeilen"));
    mnDeleteMarked->setObjectName(QStringLiteral("mnDeleteMarked"));
    mnExport = pmReaders->addAction(QStringLiteral("&Export"));
    mnExport->setObjectName(QStringLiteral("mnExport"));
    pmReaders->addSeparator();
    mnResetLayout = pmReaders->addAction(QStringLiteral("&Zurücksetzen auf Standardansicht"));
    mnResetLayout->setObjectName(QStringLiteral("mnResetLayout"));
    dbgReaders->setContextMenuPolicy(Qt::CustomContextMenu);
    // pos is given in viewport coordinates; mapToGlobal turns it into screen coordinates for exec,
    // which blocks until an entry is chosen or the menu closes.
    connect(dbgReaders, &QTableView::customContextMenuRequested, this,
            [this](const QPoint& pos) { pmReaders->exec(dbgReaders->viewport()->mapToGlobal(pos)); });
}

void TfmReaderTable::setWritable(bool write)
{
    // The model and the grid are switched together, so the grid never opens an editor that the
    // model would refuse.
    m_writable = write;
    m_model->setEditable(write);
    dbgReaders->setEditTriggers(write ? kTyping : QAbstractItemView::NoEditTriggers);
}

void TfmReaderTable::updateMarkedLabel(int count)
{
    // One marked row shows nothing: a count of 1 gives an empty text, and 3 gives "markiert: 3".
    lblMarked->setText(count >= 2 ? QStringLiteral("markiert: %1").arg(count) : QString());
}

void TfmReaderTable::markKey(int key)
{
    const QModelIndex current = dbgReaders->currentIndex();
    // Without a current grid index the data set's current row is used instead; a negative row
    // means there is no reader, so nothing is marked.
    const int row = current.isValid() ? current.row() : m_dm.qryReaders->currentRow();
    if (row < 0) return;
    // Return or Enter only toggles the mark on the row and leaves the cursor where it is.
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
        m_model->toggleMarked(row);
        return;
    }
    // Any other key marks the current row and steps the cursor: one row up for Key_Up, one row
    // down for any other key. For example, row 5 with Key_Up marks rows 5 and 4 and moves the
    // cursor to row 4.
    m_model->setMarked(row, true);
    const int next = key == Qt::Key_Up ? row - 1 : row + 1;
    // When the step goes past the rows loaded so far, more rows are fetched first. For example,
    // with rows 0 to 99 loaded, Key_Down on row 99 fetches more, and row 100 exists afterwards if
    // the data set had more rows.
    if (next >= m_model->rowCount() && m_model->canFetchMore({})) m_model->fetchMore({});
    // At the first row with Up (next is -1), or at the last row when nothing more can be fetched,
    // only the current row is marked.
    if (next < 0 || next >= m_model->rowCount()) return;
    // qMax keeps column 0 when there was no valid index, whose column is -1.
    dbgReaders->setCurrentIndex(m_model->index(next, qMax(current.column(), 0)));
    m_model->setMarked(next, true);
}
