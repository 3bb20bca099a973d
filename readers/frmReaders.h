#pragma once

#include "platform/uiDBNavigator.h"
#include "readers/uiReaderModels.h"

#include <QDialog>
#include <QVariant>
#include <functional>

class DataBinder;
class Dataset;
class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;
class QTabWidget;
class TfmReaderDetails;
class TfmReaderLoans;
class TfmReaderLogin;
class TfmReaderTable;
class Tdmtamlo_sql;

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

    ReadersTableModel* tableModel() const;
    Dataset* loansOut() const;
    Dataset* loansBack() const;

public Q_SLOTS:
    void reject() override;
    void done(int r) override;

protected:
    // The record keys and the fee's arrow keys from every field.
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void buildTopBar();
    void buildPages();
    void buildButtons();
    void bindFields();
    void connectControls();
    void connectRecordKeys();
    void restoreSortOrder();
    void FormClose();
    void readerChanged();
    void reopenLoanLists();
    void updateLoanActions();
    void showSex();
    void rbSexClick(const QString& sex);
    void showPicture();
    void showPassword();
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
    QVariant currentReaderId() const;
    void showDbError(const std::exception& e);

    Tdmtamlo_sql& m_dm;
    DataBinder* m_binder = nullptr;
    QVariant m_lastReaderId;
    bool m_loansStale = true; // the loan lists must be read again
    bool m_bulk = false;      // a bulk delete walks the list: no loan lists meanwhile
    bool m_singleRecord = false;
    bool m_closing = false;
    QByteArray m_pictureShown;

    // top
    QLineEdit* edFilter = nullptr;
    QComboBox* cbSortOrder = nullptr;
    QCheckBox* cbDescending = nullptr;
    QCheckBox* cbShowInactive = nullptr;
    TDBNavigator* DBNavigator1 = nullptr;
    QTabWidget* PageControl1 = nullptr;

    // pages
    TfmReaderDetails* tsDetails = nullptr;
    TfmReaderLoans* m_loans = nullptr; // on the details page
    TfmReaderTable* tsTable = nullptr;
    TfmReaderLogin* tsUser = nullptr;

    // buttons
    QPushButton* btnNew = nullptr;
    QPushButton* btnSaveAndNew = nullptr;
    QPushButton* btnSaveAndClose = nullptr;
    QPushButton* btnCancel = nullptr;
};
