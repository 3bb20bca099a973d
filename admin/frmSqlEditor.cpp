/*
 * Non-modal window in which a typed statement is passed to SqlEditor::run, with the data module's
 * shared qryGeneric shown in a grid through a DatasetModel. While the window is visible it is an
 * application-wide event filter, so that key releases in its child widgets reach eventFilter;
 * showEvent installs it, and hideEvent and the destructor remove it, with m_watching keeping the
 * two in step. The grid's context menu opens the export dialog on it.
 */
#include "admin/frmSqlEditor.h"

#include "admin/sqleditor.h"
#include "data/dmTamlo.h"
#include "platform/DatasetModel.h"
#include "platform/Dialogs.h"
#include "platform/uiListGrid.h"
#include "reports/frmGridExport.h"

#include <QAction>
#include <QApplication>
#include <QFontDatabase>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSplitter>
#include <QTableView>
#include <QVBoxLayout>

TfrmSqlEditor::TfrmSqlEditor(Tdmtamlo_sql& dm, QWidget* parent) : QDialog(parent), m_dm(dm)
{
    setObjectName(QStringLiteral("frmSqlEditor"));
    setWindowTitle(QStringLiteral("SQL Editor"));
    setModal(false);

    memSQL = new QPlainTextEdit(this);
    memSQL->setObjectName(QStringLiteral("memSQL"));
    memSQL->setPlainText(SqlEditor::kInitialText);
    memSQL->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));

    btnAusfuehren = new QPushButton(QStringLiteral("Ausführen"), this);
    btnAusfuehren->setObjectName(QStringLiteral("btnAusfuehren"));
    // Not auto-default, so the button does not become the default button when it takes focus.
    btnAusfuehren->setAutoDefault(false);
    connect(btnAusfuehren, &QPushButton::clicked, this, &TfrmSqlEditor::Ausfuehren);

    // The grid only shows the scratch query: it does not move its row, which
    // other windows use as well.
    m_model = new DatasetModel(m_dm.qryGeneric, this);
    ListGrid::Options options;
    options.singleRow = false;
    options.tabLeaves = false;
    dbgResult = ListGrid::create(this, QStringLiteral("dbgResult"), options);
    dbgResult->setModel(m_model);
    // Right-clicking the grid shows its actions, here only Export.
    dbgResult->setContextMenuPolicy(Qt::ActionsContextMenu);
    mnExport = new QAction(QStringLiteral("Export"), dbgResult);
    mnExport->setObjectName(QStringLiteral("mnExport"));
    connect(mnExport, &QAction::triggered, this, &TfrmSqlEditor::exportGrid);
    dbgResult->addAction(mnExport);

    auto* lower = new QWidget(this);
    auto* lowerLayout = new QVBoxLayout(lower);
    lowerLayout->setContentsMargins(0, 0, 0, 0);
    lowerLayout->addWidget(btnAusfuehren, 0, Qt::AlignLeft);
    lowerLayout->addWidget(dbgResult, 1);

    auto* splitter = new QSplitter(Qt::Vertical, this);
    splitter->addWidget(memSQL);
    splitter->addWidget(lower);
    // The editor keeps its size hint; extra height goes to the results.
    splitter->setStretchFactor(1, 1);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(splitter);
    resize(800, 600);
}

TfrmSqlEditor::~TfrmSqlEditor()
{
    // A window destroyed while still shown removes the application-wide filter here.
    if (m_watching) qApp->removeEventFilter(this);
}

void TfrmSqlEditor::Ausfuehren()
{
    m_dm.fActiveMask = objectName();
    SqlEditor::run(m_dm, memSQL->toPlainText());
}

void TfrmSqlEditor::exportGrid()
{
    // The export dialog is built on the stack for each use, given the grid and the sheet name, run
    // modally and destroyed on return.
    TfrmGridExport frmGridExport(this);
    frmGridExport.theGrid = dbgResult;
    frmGridExport.TabName = SqlEditor::kExportSheet;
    Dialogs::instance().execModal(&frmGridExport);
}

bool TfrmSqlEditor::eventFilter(QObject* watched, QEvent* event)
{
    // The window sees keys before its controls: F9 released in any of them runs.
    if (event->type() == QEvent::KeyRelease) {
        auto* key = static_cast<QKeyEvent*>(event);
        auto* widget = qobject_cast<QWidget*>(watched);
        // Auto-repeat is ignored, so holding F9 runs the statement once; because the filter is
        // application-wide, the widget must belong to this window.
        if (key->key() == Qt::Key_F9 && !key->isAutoRepeat() && widget &&
            (widget == this || isAncestorOf(widget))) {
            key->accept(); // once, not again for each parent
            Ausfuehren();
            // Returning true consumes the release so no other handler sees it.
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void TfrmSqlEditor::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    m_dm.fActiveMask = objectName();
    // m_watching keeps installs and removals paired, so showing twice never installs the filter
    // twice.
    if (!m_watching) qApp->installEventFilter(this);
    m_watching = true;
}

void TfrmSqlEditor::hideEvent(QHideEvent* event)
{
    if (m_watching) qApp->removeEventFilter(this);
    m_watching = false;
    QDialog::hideEvent(event);
}
