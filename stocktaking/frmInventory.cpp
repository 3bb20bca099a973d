/*
 * The stocktaking window: it records barcodes typed or scanned into the scanner field and barcodes
 * sent in through appScan, shows the medium's title, return count and status, the running counts
 * and a list of stocktaking entries, and exports the result with two progress bars. Each command
 * runs inside guarded, which sets m_inStep for the whole step, reports exceptions and restarts
 * m_quiet at the end. FormActivate reads the list and counts again on activation, unless a step or
 * an export is running or the last step ended within kQuietMs. Two single-shot timers delay list
 * refreshes after app scans and count reads after other workstations' changes. Closing during an
 * export is put off until the export has returned.
 */
#include "stocktaking/frmInventory.h"

#include "data/dmTamlo.h"
#include "data/liveupdates.h"
#include "platform/Dataset.h"
#include "platform/DatasetModel.h"
#include "platform/Dialogs.h"
#include "platform/uiApplication.h"
#include "platform/uiListGrid.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QEvent>
#include <QFocusEvent>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScopeGuard>
#include <QSplitter>
#include <QStandardPaths>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>

#include <utility>

using namespace Inventory;

namespace {

// Activation comes back after every message box and after the lending
// window's return; counts read or moved this recently are not read again
// (counting a big library would hold up the next scan).
constexpr int kQuietMs = 1000;
// App scans refresh the list at most this often.
constexpr int kAppListDelayMs = 1500;
// Counting the whole stock takes a moment: at most every other second.
constexpr int kLiveCountsMs = 2000;

// Every button made here has autoDefault turned off, and its object name is set from a Latin-1 C
// string.
QPushButton* button(QWidget* parent, const QString& text, const char* name)
{
    auto* b = new QPushButton(text, parent);
    b->setObjectName(QLatin1String(name));
    b->setAutoDefault(false); // Enter belongs to the scanner field
    return b;
}

// The label shows a value that the user can select with the mouse but not edit.
QLabel* valueLabel(QWidget* parent, const char* name)
{
    auto* l = new QLabel(parent);
    l->setObjectName(QLatin1String(name));
    l->setTextInteractionFlags(Qt::TextSelectableByMouse);
    return l;
}

// Export dialogs start in the desktop folder when Qt knows one and it exists; otherwise they start
// in the home folder.
QString desktopFolder()
{
    const QString desktop = QStandardPaths::writableLocation(QStandardPaths::DesktopLocation);
    return !desktop.isEmpty() && QDir(desktop).exists() ? desktop : QDir::homePath();
}

} // namespace

TfrmInventory::TfrmInventory(Tdmtamlo_sql& dm, QWidget* parent)
    : QDialog(parent), m_dm(dm), m_stock(*dm.ZConnection1)
{
    setObjectName(QStringLiteral("frmInventory"));
    setWindowTitle(QStringLiteral("Inventur erfassen"));
    setSizeGripEnabled(true);

    // The list query is read-only, and the model's columns follow its field names in this order.
    qryInventory = new Dataset(m_dm.ZConnection1, this, QStringLiteral("qryInventory"));
    qryInventory->setSQL(listSql());
    qryInventory->setReadOnly(true);
    m_model = new DatasetModel(qryInventory, this);
    m_model->setColumns({{QStringLiteral("INVENTORYNO"), QStringLiteral("Inventarnr.")},
                         {QStringLiteral("BARCODE"), QStringLiteral("Barcode")},
                         {QStringLiteral("INVRETURN"), QStringLiteral("InvRück")},
                         {QStringLiteral("INVENTORYDATE"), QStringLiteral("Inventuraufnahme")},
                         {QStringLiteral("TITLE"), QStringLiteral("Titel")},
                         {QStringLiteral("DATE_OUT"), QStringLiteral("Ausleihe")},
                         {QStringLiteral("DATE_BACK"), QStringLiteral("Rückgabe")},
                         {QStringLiteral("AUTHOR"), QStringLiteral("Autor")},
                         {QStringLiteral("READER"), QStringLiteral("Leser")},
                         {QStringLiteral("CITY"), QStringLiteral("Ort")},
                         {QStringLiteral("STREET"), QStringLiteral("Straße")}});
    dbgInventory = ListGrid::create(this, QStringLiteral("dbgInventory"), m_model, qryInventory);
    // There are eleven widths, one for each model column in the same order, so adding a column
    // means adding a width here.
    ListGrid::setColumnWidths(dbgInventory, {90, 120, 60, 130, 260, 80, 80, 160, 160, 110, 140});
    // ActionsContextMenu shows the grid's own actions on right click, so mnDelete becomes the
    // list's context menu.
    dbgInventory->setContextMenuPolicy(Qt::ActionsContextMenu);
    mnDelete = new QAction(QStringLiteral("Eintrag löschen"), dbgInventory);
    mnDelete->setObjectName(QStringLiteral("mnDelete"));
    dbgInventory->addAction(mnDelete);

    auto* top = new QWidget(this);
    auto* topRow = new QHBoxLayout(top);
    topRow->setContentsMargins(0, 0, 0, 0);
    // The stretch factors 3, 1 and 0 split spare width three to one between the scan and count
    // panels, while the button column keeps its natural width.
    topRow->addWidget(buildScanPanel(), 3);
    topRow->addWidget(buildCountsPanel(), 1);
    topRow->addWidget(buildButtonPanel(), 0);

    auto* splitter = new QSplitter(Qt::Vertical, this);
    splitter->setObjectName(QStringLiteral("Splitter1"));
    splitter->addWidget(top);
    splitter->addWidget(buildMessagePanel());
    splitter->addWidget(dbgInventory);
    // Only the list grows when the window is resized, and no pane can be dragged shut.
    splitter->setChildrenCollapsible(false);
    splitter->setStretchFactor(0, 0);
    splitter->setStretchFactor(1, 0);
    splitter->setStretchFactor(2, 1);
    splitter->setSizes({170, 80, 450});

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(splitter, 1);
    layout->addWidget(buildExportRow());

    // The list timer must exist before connectControls, which connects its timeout.
    m_listTimer = new QTimer(this);
    m_listTimer->setSingleShot(true);
    m_listTimer->setInterval(kAppListDelayMs);
    connectControls();
    createApp();
    // The filter turns Enter and Tab in the scanner field into a recording.
    edBarcode->installEventFilter(this);
    setTabOrder(edBarcode, btnContinue);
    resize(1100, 720);
}

TfrmInventory::~TfrmInventory() = default;

QWidget* TfrmInventory::buildScanPanel()
{
    auto* box = new QGroupBox(this);
    box->setObjectName(QStringLiteral("gbScan"));
    edBarcode = new QLineEdit(box);
    edBarcode->setObjectName(QStringLiteral("edBarcode"));
    // Big enough to read from a step away with the scanner in hand.
    QFont big = edBarcode->font();
    // Fonts set in points grow by 40 percent and fonts set in pixels by integer math, so 10 pt
    // becomes 14 pt and 20 px becomes 28 px.
    if (big.pointSizeF() > 0)
        big.setPointSizeF(big.pointSizeF() * 1.4);
    else
        big.setPixelSize(big.pixelSize() * 14 / 10);
    edBarcode->setFont(big);
    lblTitle = valueLabel(box, "lblTitle");
    lblTitle->setWordWrap(true);
    // Two lines of height are kept free, so a title that wraps does not change the panel's height.
    lblTitle->setMinimumHeight(lblTitle->fontMetrics().lineSpacing() * 2);
    lblInvReturn = valueLabel(box, "lblInvReturn");
    lblStatus = valueLabel(box, "lblStatus");
    lblStatus->setWordWrap(true);
    QFont bold = lblStatus->font();
    bold.setBold(true);
    lblStatus->setFont(bold);

    auto* form = new QFormLayout(box);
    auto* lblBarcode = new QLabel(QStringLiteral("Barcode"), box);
    lblBarcode->setBuddy(edBarcode);
    form->addRow(lblBarcode, edBarcode);
    form->addRow(new QLabel(QStringLiteral("Titel"), box), lblTitle);
    form->addRow(new QLabel(QStringLiteral("Rückgabe in Inventur"), box), lblInvReturn);
    form->addRow(lblStatus);
    return box;
}

// The app connection's messages.
QWidget* TfrmInventory::buildMessagePanel()
{
    auto* panel = new QWidget(this);
    Memo1 = new QPlainTextEdit(panel);
    Memo1->setObjectName(QStringLiteral("Memo1"));
    Memo1->setReadOnly(true);
    // Only the newest 5000 blocks are kept, and older lines drop off the top.
    Memo1->setMaximumBlockCount(5000);
    Memo1->setMinimumHeight(Memo1->fontMetrics().lineSpacing() * 4);
    cbAllMessages = new QCheckBox(QStringLiteral("alle Meldungen anzeigen"), panel);
    cbAllMessages->setObjectName(QStringLiteral("cbAllMessages"));
    auto* layout = new QVBoxLayout(panel);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(Memo1, 1);
    layout->addWidget(cbAllMessages);
    return panel;
}

QWidget* TfrmInventory::buildCountsPanel()
{
    auto* box = new QGroupBox(this);
    box->setObjectName(QStringLiteral("gbCounts"));
    lblTotal = valueLabel(box, "lblTotal");
    lblFound = valueLabel(box, "lblFound");
    lblLent = valueLabel(box, "lblLent");
    lblRest = valueLabel(box, "lblRest");
    auto* form = new QFormLayout(box);
    for (QLabel* l : {lblTotal, lblFound, lblLent, lblRest})
        l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    form->addRow(QStringLiteral("Medien gesamt:"), lblTotal);
    form->addRow(QStringLiteral("Medien erfasst:"), lblFound);
    form->addRow(QStringLiteral("Medien verliehen:"), lblLent);
    form->addRow(QStringLiteral("noch zu erfassen:"), lblRest);
    return box;
}

QWidget* TfrmInventory::buildButtonPanel()
{
    auto* panel = new QWidget(this);
    btnContinue = button(panel, QStringLiteral("begonnene Inventur fortsetzen"), "btnContinue");
    btnNew = button(panel, QStringLiteral("neue Inventur beginnen"), "btnNew");
    btnExport = button(panel, QStringLiteral("Export "), "btnExport");
    btnApp = button(panel, QStringLiteral("APP verbinden"), "btnApp");
    // The app's QR code, the address in plain text and the Bluetooth name.
    imgQR = new QLabel(panel);
    imgQR->setObjectName(QStringLiteral("imgQR"));
    // The QR code label never shrinks below 160 by 160 pixels.
    imgQR->setMinimumSize(160, 160);
    imgQR->setAlignment(Qt::AlignCenter);
    lblAppAddress = new QLabel(panel);
    lblAppAddress->setObjectName(QStringLiteral("lblAppAddress"));
    lblAppAddress->setAlignment(Qt::AlignCenter);
    lblAppAddress->setTextInteractionFlags(Qt::TextSelectableByMouse);
    auto* column = new QVBoxLayout(panel);
    column->setContentsMargins(0, 0, 0, 0);
    for (QPushButton* b : {btnContinue, btnNew, btnExport, btnApp})
        column->addWidget(b);
    column->addWidget(imgQR, 1);
    column->addWidget(lblAppAddress);
    return panel;
}

QWidget* TfrmInventory::buildExportRow()
{
    auto* row = new QWidget(this);
    pbTotal = new QProgressBar(row);
    pbTotal->setObjectName(QStringLiteral("pbTotal"));
    // One step per export part: the progress callback sets the part's index, and finish sets the
    // maximum after a written export.
    pbTotal->setRange(0, exportParts().size());
    pbTotal->setValue(0);
    pbPart = new QProgressBar(row);
    pbPart->setObjectName(QStringLiteral("pbPart"));
    // The range stays 0 to 1 until the first progress call sets the part's real total.
    pbPart->setRange(0, 1);
    pbPart->setValue(0);
    lblExportPart = valueLabel(row, "lblExportPart");
    btnClose = button(row, QStringLiteral("Beenden"), "btnClose");
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new QLabel(QStringLiteral("Export Gesamt"), row));
    layout->addWidget(pbTotal, 1);
    layout->addWidget(new QLabel(QStringLiteral("Export Teilbereich"), row));
    layout->addWidget(pbPart, 1);
    layout->addWidget(lblExportPart);
    layout->addSpacing(20);
    layout->addWidget(btnClose);
    return row;
}

void TfrmInventory::connectControls()
{
    connect(btnContinue, &QPushButton::clicked, this, [this] { btnContinueClick(); });
    connect(btnNew, &QPushButton::clicked, this, [this] { btnNewClick(); });
    connect(btnExport, &QPushButton::clicked, this, [this] { btnExportClick(); });
    connect(btnApp, &QPushButton::clicked, this, [this] { btnAppClick(); });
    connect(btnClose, &QPushButton::clicked, this, [this] { close(); });
    connect(mnDelete, &QAction::triggered, this, [this] { mnDeleteClick(); });
    // The timer's refresh goes through guarded, so a failing query is reported and counts as a
    // step for m_quiet.
    connect(m_listTimer, &QTimer::timeout, this, [this] { guarded([this] { refreshList(); }); });
    m_liveTimer = new QTimer(this);
    m_liveTimer->setSingleShot(true);
    m_liveTimer->setInterval(kLiveCountsMs);
    connect(m_liveTimer, &QTimer::timeout, this, [this] { followOthers(); });
    // Without LiveUpdates for this data module, changes from elsewhere are not followed. Otherwise
    // each change starts the single-shot timer only while the window is visible and the timer is
    // idle, so a burst of changes within 2000 ms gives one followOthers.
    if (LiveUpdates* live = LiveUpdates::of(m_dm))
        connect(live, &LiveUpdates::booksChanged, this, [this] {
            if (isVisible() && !m_liveTimer->isActive()) m_liveTimer->start();
        });
}

void TfrmInventory::followOthers()
{
    // Not in the middle of a recording, an export or a round of phone scans
    // (its own counts move with it); the next change comes again.
    if (!isVisible() || m_inStep || m_exporting || m_stock.batching()) return;
    // The counts are read at once, but the list is only refreshed when the list timer fires, and a
    // running timer is not restarted.
    guarded([this] {
        m_stock.readCounts();
        ShowCounts();
        if (!m_listTimer->isActive()) m_listTimer->start();
    });
}

Hooks TfrmInventory::hooks() const
{
    return {returnBook, selectMedium};
}

// Only the outermost call clears m_inStep and restarts m_quiet. For example, an export's
// processEvents can fire the list timer, and that nested guarded call leaves m_inStep set.
// Exceptions from the action are reported through handleException and do not reach the caller.
void TfrmInventory::guarded(const std::function<void()>& action)
{
    const bool outer = !m_inStep;
    m_inStep = true;
    try {
        action();
    } catch (...) {
        TamloApplication::handleException(std::current_exception(), this);
    }
    if (outer) {
        m_inStep = false;
        m_quiet.start();
    }
}

// ---------------------------------------------------------------- activation and the list

void TfrmInventory::showEvent(QShowEvent* event)
{
    // Showing the window reads the list and counts before the scanner field takes the focus.
    QDialog::showEvent(event);
    FormActivate();
    edBarcode->setFocus(Qt::OtherFocusReason);
}

void TfrmInventory::changeEvent(QEvent* event)
{
    QDialog::changeEvent(event);
    // ActivationChange also arrives when the window loses activation, so only gaining activation
    // reads again.
    if (event->type() == QEvent::ActivationChange && isActiveWindow()) FormActivate();
}

void TfrmInventory::FormActivate()
{
    // fActiveMask is set on every activation, even when the reading is skipped.
    m_dm.fActiveMask = objectName();
    // m_quiet is invalid until the first step ends, so the first activation always reads. After
    // that, an activation within 1000 ms of the last step, such as when a message box closes, is
    // skipped.
    if (m_inStep || m_exporting || (m_quiet.isValid() && m_quiet.elapsed() < kQuietMs)) return;
    btnContinueClick();
}

void TfrmInventory::btnContinueClick()
{
    guarded([this] {
        openList();
        m_stock.readCounts();
        ShowCounts();
    });
}

void TfrmInventory::openList()
{
    // Any pending delayed refresh is dropped, because closing and opening the query runs its SQL
    // again anyway.
    m_listTimer->stop();
    qryInventory->close();
    qryInventory->open();
}

void TfrmInventory::refreshList()
{
    // Refresh works only on an open query, so a closed one is opened instead.
    m_listTimer->stop();
    if (qryInventory->isActive())
        qryInventory->refresh();
    else
        qryInventory->open();
}

void TfrmInventory::ShowCounts()
{
    const Counts& c = m_stock.counts();
    lblTotal->setText(QString::number(c.total));
    lblFound->setText(QString::number(c.found));
    lblLent->setText(QString::number(c.lent));
    // The rest comes from Counts::rest, not from the labels shown.
    lblRest->setText(QString::number(c.rest()));
}

// ---------------------------------------------------------------- recording

// Enter and Tab end the scanner field; Tab never walks on to the next control.
bool TfrmInventory::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == edBarcode) {
        if (event->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent*>(event)->key();
            // Backtab is caught as well, and returning true keeps these keys from both the line
            // edit and the focus chain.
            if (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Tab ||
                key == Qt::Key_Backtab) {
                edBarcodeExit();
                return true;
            }
        } else if (event->type() == QEvent::FocusOut && !m_inStep && !edBarcode->text().trimmed().isEmpty()) {
            // Leaving the field with the mouse records too; a message box
            // taking the focus does not.
            const auto reason = static_cast<QFocusEvent*>(event)->reason();
            // The queued call records after the focus change has finished, not inside the event
            // handling. Recording is skipped while a step runs or when the field holds only
            // blanks.
            if (reason == Qt::MouseFocusReason || reason == Qt::ShortcutFocusReason)
                QMetaObject::invokeMethod(
                    this, [this] { edBarcodeExit(); }, Qt::QueuedConnection);
        }
    }
    return QDialog::eventFilter(watched, event);
}

void TfrmInventory::edBarcodeExit()
{
    if (m_inStep) return; // a scan while a box of the last one is open
    const QString code = edBarcode->text();
    // The recording captures the field's text by reference from before the field is cleared.
    guarded([&] {
        const Recording r = m_stock.recordCode(code, Source::Keyboard, hooks());
        showRecording(r);
        // Only a recorded scan refreshes the list at once.
        if (r.outcome == Outcome::Recorded) refreshList();
    });
    // The field is cleared and takes the focus back even when the recording threw, because guarded
    // has already caught it.
    edBarcode->clear();
    edBarcode->setFocus(Qt::OtherFocusReason);
}

InventoryAppScan TfrmInventory::appScan(const QString& barcode)
{
    InventoryAppScan answer;
    // The answer's counts are those before the scan, also when a box of
    // the desk is open; the recording waits for no box.
    guarded([&] {
        Recording r;
        // m_fromApp is reset by the scope guard on every exit, including the early return and
        // exceptions.
        m_fromApp = true;
        const auto done = qScopeGuard([this] { m_fromApp = false; });
        answer = m_stock.appScan(barcode, hooks(), &r);
        // An empty outcome leaves the labels and counts untouched.
        if (r.outcome == Outcome::Empty) return;
        showRecording(r);
        // A run of app scans refreshes the list once: the first scan starts the timer, and later
        // ones within 1500 ms leave it running.
        if (r.outcome == Outcome::Recorded && !m_listTimer->isActive()) m_listTimer->start();
    });
    // When the step threw, the caller gets a default-constructed answer.
    return answer;
}

void TfrmInventory::clearMediumLabels()
{
    lblTitle->clear();
    lblInvReturn->clear();
    lblStatus->clear();
}

void TfrmInventory::showRecording(const Recording& r)
{
    // An empty outcome keeps the previous scan's labels.
    if (r.outcome == Outcome::Empty) return;
    clearMediumLabels();
    // The labels are always cleared but only filled when the recording is to be shown. The counts
    // are updated in both cases.
    if (r.shown()) {
        lblTitle->setText(titleText(r.medium));
        // A return count that is not a number shows as 0.
        lblInvReturn->setText(QString::number(r.medium.invReturn.toInt()));
        lblStatus->setText(r.status);
    }
    ShowCounts();
}

// ---------------------------------------------------------------- the other commands

void TfrmInventory::btnNewClick()
{
    guarded([this] {
        // When startNew returns false, the labels, list and counts stay as they were.
        if (!m_stock.startNew()) return;
        clearMediumLabels();
        openList();
        ShowCounts();
    });
    // The focus goes back to the scanner field even after a failure.
    edBarcode->setFocus(Qt::OtherFocusReason);
}

void TfrmInventory::mnDeleteClick()
{
    guarded([this] {
        // Without a current row, nothing is removed.
        if (!qryInventory->hasCurrentRow()) return;
        const QString barcode = qryInventory->text(QStringLiteral("BARCODE"));
        const QString title = qryInventory->text(QStringLiteral("TITLE"));
        // The entry is found by its ID field, and the barcode and title are passed along with it.
        // A false result leaves the list and counts as they were.
        if (!m_stock.removeEntry(barcode, title, qryInventory->toInt(QStringLiteral("ID")))) return;
        refreshList();
        ShowCounts();
    });
}

void TfrmInventory::btnExportClick()
{
    // A second export is ignored while one is running.
    if (m_exporting) return;
    const QString chosen = Dialogs::instance().saveFileName(
        QStringLiteral("Inventurergebnis als CSV speichern"), desktopFolder() + QStringLiteral("/InvExp"),
        QStringLiteral("Excel-Arbeitsmappe (*.xlsx);;Textdatei (*.csv)"));
    // An empty name from the dialog means it was cancelled, so nothing is written.
    if (chosen.isEmpty()) return;
    guarded([&] { exportTo(exportFileName(chosen)); });
    // When done was called during the export, the window now closes with the saved result.
    // std::exchange resets the value to -1, so this happens only once.
    if (m_closeAfterExport >= 0) QDialog::done(std::exchange(m_closeAfterExport, -1));
}

void TfrmInventory::exportTo(const QString& fileName)
{
    // m_exporting holds off activation reads, live counts and a second export. APP verbinden and
    // Beenden stay enabled, so Beenden can cancel the export through done.
    m_exporting = true;
    m_cancelExport = false;
    for (QPushButton* b : {btnContinue, btnNew, btnExport})
        b->setEnabled(false);
    // processEvents keeps the window responsive and lets done set m_cancelExport, and a false
    // return asks the export to stop. A part reporting a total of 0 gets the range 0 to 1, and its
    // value is capped at 1.
    const ExportProgress progress = [this](int part, int done, int total) {
        pbTotal->setValue(part);
        lblExportPart->setText(exportParts().at(part).progressText);
        pbPart->setRange(0, qMax(total, 1));
        pbPart->setValue(qMin(done, qMax(total, 1)));
        QApplication::processEvents();
        return !m_cancelExport;
    };
    // A written export fills the total bar. Anything else empties the total bar and resets the
    // part bar.
    const auto finish = [this](bool written) {
        pbTotal->setValue(written ? pbTotal->maximum() : 0);
        if (!written) pbPart->setValue(0);
        lblExportPart->clear();
        for (QPushButton* b : {btnContinue, btnNew, btnExport})
            b->setEnabled(true);
        m_exporting = false;
    };
    try {
        // Only ExportResult::Written counts as written, so any other result, such as a cancelled
        // export, resets the bars.
        finish(m_stock.exportTo(fileName, formatOf(fileName), progress) == ExportResult::Written);
    } catch (const ExportError& e) {
        finish(false);
        Dialogs::instance().error(QString::fromStdString(e.what()));
    } catch (...) {
        finish(false);
        throw;
    }
}

void TfrmInventory::done(int r)
{
    // Closing during an export stops it first; the window closes after.
    if (m_exporting) {
        m_cancelExport = true;
        m_closeAfterExport = r;
        return;
    }
    // The delayed refresh, the app connection and the query are all stopped before the dialog
    // closes.
    m_listTimer->stop();
    stopApp();
    qryInventory->close();
    QDialog::done(r);
}
