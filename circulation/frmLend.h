#pragma once

#include "circulation/automatik.h"
#include "circulation/lending.h"

#include <QDialog>
#include <functional>

class DataBinder;
class Dataset;
class QGroupBox;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QSplitter;
class QToolButton;
class TfmProtocolList;
class Tdmtamlo_sql;

// "frmLend" (caption "Ausleihe / Rückgabe", then "Ausleihe" or "Rückgabe"):
// lending and return for a barcode scanner that types and presses Enter.
// The librarian scans the reader's card, then the media one after the other;
// each scan is booked at once through P_PROTOCOL. The loan protocol list is
// the frame below the divider.
//
// Ways in for other windows: showMode (main window), lendDirect (media
// window), returnDirect (media and stocktaking windows), returnById (readers
// window). Or, as the fields say: set directMode, the mode, SearchMode "ID"
// and fbookID, then show the window or call Book_in_out.
class TfrmLend : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmLend(Tdmtamlo_sql& dm, QWidget* parent = nullptr);
    ~TfrmLend() override;

    // --- state (as the callers set and read it) ---
    int fReaderID = 0;
    int fbookID = 0;
    int MaxBooks = 0;
    int BookCount = 0;
    int SchoolbookCount = 0;
    int PrintType = 0;
    QString SearchMode;
    bool directMode = false;

    // --- hooks (empty = the button is disabled) ---
    // Opens the readers window in insert (true) or edit mode on dm.qryReaders'
    // current row; returns its `saved`. The reader is then read from
    // dm.qryReaders' current row.
    std::function<bool(bool insert)> editReader;
    // The media window on one medium ("Buch öffnen").
    std::function<void(int bookId)> showMedium;
    // The reader's open loans ("anzeigen", TfrmShowBooks).
    std::function<void(int readerId)> showLoans;

    // rgMode's third choice: one scanner field lends and takes back.
    static constexpr int AutomatikMode = 2;

    // --- for the lead's wiring ---
    // 0 lending, 1 return: the window shown modally in that mode, or in
    // Automatik when the user last chose it.
    void showMode(int mode);
    // Direct lending of one medium: the librarian only finds the reader.
    // True when the loan was booked.
    bool lendDirect(int bookId);
    // Direct return of one medium, the window shown meanwhile when showMask.
    // True when the return was booked.
    bool returnDirect(int bookId, bool showMask);
    // The readers window's "Zurückgeben": as if the id had been typed in return
    // mode, without showing the window. True when the return was booked.
    bool returnById(int bookId);

    // --- operations ---
    int mode() const;       // 0 lending, 1 return, AutomatikMode
    void setMode(int mode); // as a click on rgMode
    // The user's own choice of the mode, kept for the next time.
    void rememberMode();
    bool automatikRemembered() const;
    void Book_in_out();
    bool ChkBookCount(bool vorher);
    void ClearAllFields();
    void FilterProtocol();
    TfmProtocolList* protocolList() const { return m_protocol; }
    Dataset* searchReader() const { return qrySearchReader; }
    Dataset* searchBook() const { return qrySearchBook; }
    Lending::MaxColour maxColour() const { return m_maxColour; }
    // The reader of the last return booked here (the list's reader in return mode).
    int lastReturnReader() const { return m_lastReturnReader; }

    // --- handlers (public so that callers and tests drive the window) ---
    void FormActivate();
    void rgModeClick();
    void edSearchReaderExit();
    void edSearchBookExit();
    // One scan in Automatik: the code is looked up, booked and told in one line.
    void automatikScan(const QString& code);
    QString automatikLine() const;
    void btnOutClick();
    void btnBackClick();
    void btnNewClick();
    void btnEditClick();
    void btnShowLoansClick();
    void btnOpenBookClick();
    void btnCancelClick();
    // The receipt of the current reader: 0 print, 1 preview, 2 designer.
    void PrintBeleg(int PrintType);

public Q_SLOTS:
    void done(int r) override;

protected:
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildReaderBox(QWidget* host);
    void buildMediumBox(QWidget* host);
    void buildModeGroup();
    QHBoxLayout* buildBottomRow();
    void connectControls();
    void FormCreate();
    void FormClose();
    void showReader();
    void showMediumData();
    // The scanner field of the mode gets the focus (shown or activated).
    void focusScanField();
    void clearReaderLabels();
    void clearMediumLabels();
    void showPicture(const QVariant& imageId);
    void showCounts();
    void setMaxColour(Lending::MaxColour colour);
    void updateBookingButtons();
    void postRemark();
    void findMedium(const Lending::SearchValues& values);
    bool openMediumSearch(Lending::SearchKind kind, const Lending::SearchValues& values);
    bool openReaderSearch(Lending::SearchKind kind, const QString& key);
    void scanReaderCard(const QString& code);
    // Step "Rückgabe buchen" on the found medium; true when booked. outdated:
    // the medium had changed at another workstation, nothing was booked.
    // booking: what P_PROTOCOL answered.
    bool bookReturn(bool* outdated = nullptr, Lending::Booking* booking = nullptr);
    // After a return: a running reservation of the medium is handled.
    void reservationBack(const Lending::Medium& medium);
    // "Ausgabe buchen" on the found medium for the current reader.
    Lending::LoanResult bookLoan();
    Lending::Reader currentReader() const;
    // Another workstation booked the medium since it was shown: say so, show it anew.
    void mediumChangedElsewhere();
    void guarded(const std::function<void()>& action);
    // ClearAllFields; reopenList false when the caller rebuilds the list itself.
    void clearAll(bool reopenList);
    QString modeCaption() const;
    Automatik::Outcome automatikStep(const Automatik::Code& code);
    Automatik::Outcome automatikMedium(const Automatik::Code& code);
    Automatik::Outcome automatikReturn(const Lending::Medium& medium);
    Automatik::Outcome automatikLoan(const Lending::Medium& medium);
    void showAutomatikLine(const Automatik::Outcome& outcome);
    QWidget* buildAutomatikLine();

    Tdmtamlo_sql& m_dm;
    Dataset* qrySearchReader = nullptr;
    Dataset* qrySearchBook = nullptr;
    DataBinder* m_readerBinder = nullptr;
    TfmProtocolList* m_protocol = nullptr;
    Lending::MaxColour m_maxColour = Lending::MaxColour::Black;
    int m_lastReturnReader = 0;
    // The cover on screen (0: none). The medium shown again after its booking
    // keeps it; each search reads it anew.
    int m_pictureId = 0;
    bool m_booked = false;    // the last booking of the window went through
    bool m_searching = false; // a search runs: no second one from a focus change
    QString m_lastReaderKey;  // what the reader field held at its last search
    bool m_created = false;

    QSplitter* m_splitter = nullptr;
    QGroupBox* rgMode = nullptr;
    QRadioButton* rbLend = nullptr;
    QRadioButton* rbReturn = nullptr;
    QRadioButton* rbAuto = nullptr;
    QLabel* lblAutomatik = nullptr; // what the last scan in Automatik did

    // reader
    QLineEdit* edSearchReader = nullptr;
    QPushButton* btnNew = nullptr;
    QPushButton* btnEdit = nullptr;
    QLabel* lblLastname = nullptr;
    QLabel* lblFirstname = nullptr;
    QLabel* lblClass = nullptr;
    QLabel* lblEmail = nullptr;
    QPushButton* btnShowLoans = nullptr;
    QLabel* lblCount = nullptr;
    QLabel* lblMaxBooks = nullptr;
    QLabel* lblFee = nullptr;
    QLabel* lblLastPayment = nullptr;
    QPlainTextEdit* mmInfo = nullptr;

    // medium
    QLineEdit* edSearchBook = nullptr;
    QPushButton* btnOut = nullptr;
    QPushButton* btnBack = nullptr;
    QPushButton* btnOpenBook = nullptr;
    QLabel* lblTitle = nullptr;
    QLabel* lblInventoryNo = nullptr;
    QLabel* lblBarcode = nullptr;
    QLabel* lblISBN = nullptr;
    QLabel* lblReadersAge = nullptr;
    QLabel* lblAuthor = nullptr;
    QLabel* lblPublisher = nullptr;
    QLabel* lblAntolin = nullptr;
    QLabel* lblAntolinSince = nullptr;
    QLabel* lblAntolinNumRead = nullptr;
    QLabel* imgCover = nullptr;
    QLabel* lblDays = nullptr;
    QLabel* lblDunningFee = nullptr;

    // bottom
    QToolButton* btnBeleg = nullptr;
    QPushButton* btnCancel = nullptr;
};
