#pragma once

#include "lookup/httptransport.h"
#include "lookup/lookupconfig.h"

#include <QDialog>

class BookTransfer;
class QLabel;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class Tdmtamlo_sql;

// "Tamlo Buchdaten Community": shares the library's general book data with
// the community book-data server, one record at a time, and shows the
// server's count. Created when opened, shown modally, freed after closing.
class TBookAPI : public QDialog
{
    Q_OBJECT
public:
    explicit TBookAPI(Tdmtamlo_sql& dm, QWidget* parent = nullptr);
    ~TBookAPI() override;

    // What the main menu's command runs: the window, modally, for one use.
    static int execute(Tdmtamlo_sql& dm, QWidget* parent = nullptr);

    void FormActivate();
    // The server's count into lblBookCount.
    void getBookCount();
    // "jetzt Buchdaten für die Tamlo Community übertragen"
    void sButton1Click();
    // "abbrechen": the running transfer stops after the current record.
    void sBitBtn1Click();

    bool cancelTransfer = false;
    // Hosts and login as the machine settings give them (tests may change it before showing).
    LookupConfig config;
    BookTransfer* transfer() const { return m_transfer; }

public Q_SLOTS:
    void reject() override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void runTransfer();

    Tdmtamlo_sql& m_dm;
    BookTransfer* m_transfer = nullptr;
    HttpCancel m_cancel; // ends a waiting count request when the window closes
    QLabel* sLabel1 = nullptr;
    QPlainTextEdit* sMemo1 = nullptr;
    QProgressBar* sProgressBar1 = nullptr;
    QLabel* lblBookCount = nullptr;
    QLabel* lblDuration = nullptr;
    QPushButton* sButton1 = nullptr;
    QPushButton* sBitBtn1 = nullptr;
    bool m_activated = false;
};
