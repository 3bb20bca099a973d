#pragma once

#include "stocktaking/inventory.h"

#include <QDialog>
#include <QElapsedTimer>
#include <QList>
#include <QStringList>
#include <functional>

class AppConnection;
struct AppBook;
class Dataset;
class DatasetModel;
class QAction;
class QCheckBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QTableView;
class QTimer;
class Tdmtamlo_sql;

// "Inventur erfassen": the librarian scans (or types) the barcode or inventory
// number of every medium on the shelves; each is marked as found. A lent one
// is returned first. The counts show what is found, lent and still missing;
// the export writes the three lists. The phone app's scans come in through
// appScan and take the same step.
class TfrmInventory : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmInventory(Tdmtamlo_sql& dm, QWidget* parent = nullptr);
    ~TfrmInventory() override;

    // --- hooks, set by the program ---
    // The lending window's direct return of one medium; true when booked.
    std::function<bool(int bookId)> returnBook;
    // The title selection for several media with one number; the chosen id, 0 = cancel.
    std::function<int(const QList<int>& bookIds)> selectMedium;

    // --- for the app connection ---
    // One barcode from the app: counts before the scan and the title; the
    // medium is recorded when it has a title (no message boxes, several
    // media with the code are not recorded).
    InventoryAppScan appScan(const QString& barcode);
    // Whether the scan in work came from the app (the return then shows no
    // window and no box: the phone waits for its answer).
    bool scanFromApp() const { return m_fromApp; }
    // The app connection ("APP verbinden" starts it).
    AppConnection* appConnection() const { return m_app; }
    QPlainTextEdit* Memo1 = nullptr;
    QCheckBox* cbAllMessages = nullptr;
    QLabel* imgQR = nullptr;

    // --- handlers (public so that callers and tests drive the window) ---
    void FormActivate();
    void edBarcodeExit();
    void ShowCounts();
    void btnContinueClick();
    void btnNewClick();
    void btnExportClick();
    void btnAppClick();
    void mnDeleteClick();

    Inventory::Stocktaking& stocktaking() { return m_stock; }
    Dataset* inventoryList() const { return qryInventory; }

public Q_SLOTS:
    void done(int r) override;

protected:
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* buildScanPanel();
    QWidget* buildMessagePanel();
    QWidget* buildCountsPanel();
    QWidget* buildButtonPanel();
    QWidget* buildExportRow();
    void connectControls();
    Inventory::Hooks hooks() const;
    void showRecording(const Inventory::Recording& r);
    void clearMediumLabels();
    void openList();
    void refreshList();
    void exportTo(const QString& fileName);
    // Runs a step of the window; what escapes is logged and shown.
    void guarded(const std::function<void()>& action);
    void createApp();
    AppBook appBook(const QString& barcode);
    void stopApp();
    // The app connection's log lines reach the memo in bunches: laying out
    // each line at once would cost a busy stocktaking more than the scans.
    void appendLog(const QString& line);
    void flushLog();

    Tdmtamlo_sql& m_dm;
    Inventory::Stocktaking m_stock;
    Dataset* qryInventory = nullptr;
    DatasetModel* m_model = nullptr;
    // App scans come in quick succession: their list refresh waits a moment.
    QTimer* m_listTimer = nullptr;
    QTimer* m_logTimer = nullptr;
    // Other workstations' scans: the counts and the list are read again a
    // moment after the database says that media changed.
    QTimer* m_liveTimer = nullptr;
    void followOthers();
    QStringList m_logLines;
    // Since the counts were last read or moved by a step of this window.
    QElapsedTimer m_quiet;
    bool m_inStep = false;
    bool m_fromApp = false;
    AppConnection* m_app = nullptr;
    bool m_exporting = false;
    bool m_cancelExport = false;
    int m_closeAfterExport = -1;

    QLineEdit* edBarcode = nullptr;
    QLabel* lblTitle = nullptr;
    QLabel* lblInvReturn = nullptr;
    QLabel* lblStatus = nullptr;
    QLabel* lblTotal = nullptr;
    QLabel* lblFound = nullptr;
    QLabel* lblLent = nullptr;
    QLabel* lblRest = nullptr;
    QTableView* dbgInventory = nullptr;
    QAction* mnDelete = nullptr;
    QPushButton* btnContinue = nullptr;
    QPushButton* btnNew = nullptr;
    QPushButton* btnExport = nullptr;
    QPushButton* btnApp = nullptr;
    QPushButton* btnClose = nullptr;
    QProgressBar* pbTotal = nullptr;
    QProgressBar* pbPart = nullptr;
    QLabel* lblExportPart = nullptr;
    QLabel* lblAppAddress = nullptr;
};
