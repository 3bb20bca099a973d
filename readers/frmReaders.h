#pragma once

#include "platform/DatasetModel.h"
#include "platform/uiDBNavigator.h"

#include <QDialog>
#include <QPointer>
#include <QSet>
#include <QVariant>
#include <functional>

class DataBinder;
class Dataset;
class QAction;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QTabWidget;
class QTableView;
class QToolButton;
class Tdmtamlo_sql;

// A loan list of the readers window: dates coloured by the loan's state
// ("Termin" of an open loan, "Rückgabe" of a returned one).
class ReaderLoansModel : public DatasetModel
{
    Q_OBJECT
public:
    enum class Kind
    {
        Out,
        Back
    };
    ReaderLoansModel(Dataset* dataset, Kind kind, QObject* parent = nullptr);
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

private:
    Kind m_kind;
};

// The readers table: rows marked by reader id for the bulk commands, cells
// edited in place while the write right allows it.
class ReadersTableModel : public DatasetModel
{
    Q_OBJECT
public:
    explicit ReadersTableModel(Dataset* dataset, QObject* parent = nullptr);

    void setEditable(bool editable) { m_editable = editable; }
    bool isEditable() const { return m_editable; }

    bool isMarked(int row) const;
    void setMarked(int row, bool marked);
    void toggleMarked(int row);
    void clearMarks();
    QList<int> markedIds() const;
    int markedCount() const { return int(m_marked.size()); }

    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;

Q_SIGNALS:
    void marksChanged(int count);

private:
    QVariant idAt(int row) const;
    bool m_editable = true;
    QSet<int> m_marked;
};

// "frmReaders" (caption "Leser und Anwender "): the register of readers, who
// are also the program's users. One reader on "Details" with his current
// loans and loan history, all readers on "Tabelle", the login on
// "Benutzerdaten". Works on the data module's qryReaders with its record rules.
//
// Opened modally from the main window; the lending window sets insert (a new
// reader) or edit (the reader it positioned qryReaders on) before showing it,
// and afterwards reads saved and the edit fields named below.
class TfrmReaders : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmReaders(Tdmtamlo_sql& dm, QWidget* parent = nullptr);
    ~TfrmReaders() override;

    // --- set by the lending window before showing ---
    bool insert = false;
    bool edit = false;
    // Set when the window was closed with "Speichern und Beenden".
    bool saved = false;
    // A password was typed and not yet confirmed.
    bool pwChange = false;
    // The group before the librarian chose another one.
    int oldUserGroup = 0;

    // --- hooks (empty = the entry is disabled) ---
    // Shows a medium in the media window ("&Öffnen", double-click in the loan lists).
    std::function<void(int bookId)> showMedium;
    // Books the return of a medium by its id without showing the lending
    // window ("&Zurückgeben"); true when it was booked.
    std::function<bool(int bookId)> returnMedium;

    // --- the fields the lending window reads after closing ---
    QLineEdit* edLastname = nullptr;
    QLineEdit* edFirstname = nullptr;
    QLineEdit* edClassPrefix = nullptr;
    QLineEdit* edClass = nullptr;
    QLineEdit* edClassSuffix = nullptr;
    QLineEdit* edEmail = nullptr;
    QCheckBox* cbMaxTitles = nullptr;
    QLineEdit* edMaxTitles = nullptr;

    // --- handlers (public so that callers and tests drive the window as a
    //     librarian would) ---
    void FormActivate();
    void applyRights();
    void edFilterChange();
    void cbSortOrderChange();
    void cbShowInactiveClick();
    void btnNewClick();
    void btnSaveAndNewClick();
    void btnSaveAndCloseClick();
    void btnCancelClick();
    void btnPictureClick();
    void mnNewBarcodeClick();
    void edUsernameExit();
    void edPasswordExit();
    void cbUserGroupChange();
    void feeStep(int cents);
    void mnOpenClick();
    void mnReturnClick();
    void mnExtendClick();
    void mnMultiEditClick();
    void mnDeleteMarkedClick();
    void mnExportClick();
    void mnResetLayoutClick();
    // The record navigator's actions (its buttons and keys).
    void navigate(TDBNavigator::Button action);

    ReadersTableModel* tableModel() const { return m_tableModel; }
    Dataset* loansOut() const { return qryBooks2Readers_out; }
    Dataset* loansBack() const { return qryBooks2Readers_Back; }

public Q_SLOTS:
    void reject() override;
    void done(int r) override;

protected:
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildDetailsPage(QWidget* page);
    void buildTablePage(QWidget* page);
    void buildUserPage(QWidget* page);
    void bindFields();
    void FormClose();
    void readerChanged();
    void reopenLoanLists();
    void updateLoanActions();
    void showSex();
    void rbSexClick(const QString& sex);
    void showPicture();
    void showPassword();
    void updateMarkedLabel(int count);
    // Confirms a typed password, checks the login name and the values still
    // in the fields, then posts a pending insert or edit; false when refused.
    bool postPending();
    bool applyReaderFilter(const QVariant& keepId = {});
    bool confirmPendingPassword();
    void cancelPending();
    // Esc or the title bar while a reader is edited: true when the window may
    // close (saved, dropped, or nothing pending).
    bool settleBeforeClosing();
    void setSingleRecordMode(bool single);
    void tableKey(int key, Qt::KeyboardModifiers modifiers);
    int currentLoanBookId(QTableView* grid, Dataset* list, const QString& field) const;
    QVariant currentReaderId() const;
    void showDbError(const std::exception& e);

    Tdmtamlo_sql& m_dm;
    DataBinder* m_binder = nullptr;
    Dataset* qryBooks2Readers_out = nullptr;
    Dataset* qryBooks2Readers_Back = nullptr;
    ReaderLoansModel* m_outModel = nullptr;
    ReaderLoansModel* m_backModel = nullptr;
    ReadersTableModel* m_tableModel = nullptr;
    QVariant m_lastReaderId;
    bool m_loansStale = true; // the loan lists must be read again
    bool m_bulk = false;      // a bulk delete walks the list: no loan lists meanwhile
    bool m_singleRecord = false;
    bool m_closing = false;
    bool m_markingAllowed = true;
    QByteArray m_pictureShown;

    // top
    QLineEdit* edFilter = nullptr;
    QComboBox* cbSortOrder = nullptr;
    QCheckBox* cbDescending = nullptr;
    QCheckBox* cbShowInactive = nullptr;
    TDBNavigator* DBNavigator1 = nullptr;
    QTabWidget* PageControl1 = nullptr;
    QWidget* tsDetails = nullptr;
    QWidget* tsTable = nullptr;
    QWidget* tsUser = nullptr;

    // details
    QLineEdit* edBarcode = nullptr;
    QLineEdit* edSalutation = nullptr;
    QRadioButton* rbM = nullptr;
    QRadioButton* rbW = nullptr;
    QLineEdit* edBirthdate = nullptr;
    QLineEdit* edStudentNumber = nullptr;
    QLineEdit* edZip = nullptr;
    QLineEdit* edCity = nullptr;
    QLineEdit* edStreet = nullptr;
    QLineEdit* edPhone = nullptr;
    QLineEdit* edMobile = nullptr;
    QPlainTextEdit* mmInfo = nullptr;
    QLabel* imgPicture = nullptr;
    QPushButton* btnPicture = nullptr;
    QCheckBox* cbChecked = nullptr;
    QCheckBox* cbActive = nullptr;
    QLineEdit* edFee = nullptr;
    QToolButton* btnFeeUp = nullptr;
    QToolButton* btnFeeDown = nullptr;
    QLineEdit* edLastPayment = nullptr;
    QLabel* lblCreateDate = nullptr;
    QLabel* lblCreateUser = nullptr;
    QLabel* lblUpdateDate = nullptr;
    QLabel* lblUpdateUser = nullptr;
    QMenu* pmBarcode = nullptr;
    QAction* mnNewBarcode = nullptr;

    // loans
    QTableView* dbgBooksOut = nullptr;
    QTableView* dbgBooksBack = nullptr;
    QMenu* pmBooksOut = nullptr;
    QAction* mnOpen = nullptr;
    QAction* mnReturn = nullptr;
    QAction* mnExtend = nullptr;

    // table
    QTableView* dbgReaders = nullptr;
    QLabel* lblMarked = nullptr;
    QMenu* pmReaders = nullptr;
    QAction* mnMultiEdit = nullptr;
    QAction* mnDeleteMarked = nullptr;
    QAction* mnExport = nullptr;
    QAction* mnResetLayout = nullptr;

    // user
    QLabel* lblLoginReader = nullptr;
    QLineEdit* edUsername = nullptr;
    QLineEdit* edPassword = nullptr;
    QComboBox* cbUserGroup = nullptr;

    // buttons
    QPushButton* btnNew = nullptr;
    QPushButton* btnSaveAndNew = nullptr;
    QPushButton* btnSaveAndClose = nullptr;
    QPushButton* btnCancel = nullptr;
};
