// The readers window: what its controls, menus and keys do.
#include "catalogue/frmMultiEdit.h"
#include "data/dmTamlo.h"
#include "data/filters.h"
#include "data/login.h"
#include "platform/Dataset.h"
#include "platform/DbError.h"
#include "platform/Dialogs.h"
#include "platform/Money.h"
#include "platform/RegistryStore.h"
#include "platform/uiDataBinder.h"
#include "readers/fmReaderDetails.h"
#include "readers/fmReaderLoans.h"
#include "readers/fmReaderLogin.h"
#include "readers/fmReaderTable.h"
#include "readers/frmReaders.h"

#include "readers/readerrecords.h"
#include "reports/frmGridExport.h"
#include "tools/gridlayout.h"
#include "tools/windowpos.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QFileInfo>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QTabWidget>
#include <QTableView>
#include <QTimer>
#include <QToolButton>

namespace {
// Key under which the window's position and page are saved and restored
// (SaveWindowPos/RestoreWindowPos).
const QString kReader = QStringLiteral("Reader");

// Two ids match when both are null, or when both are set and compare equal as integers, so a
// QVariant holding "5" matches one holding 5; a null and a set id never match.
bool sameId(const QVariant& a, const QVariant& b)
{
    if (a.isNull() || b.isNull()) return a.isNull() == b.isNull();
    return a.toInt() == b.toInt();
}

void setBold(QWidget* w, bool bold)
{
    // The font is only replaced when the weight really changes, so repeated calls from applyRights
    // leave an unchanged widget alone.
    QFont f = w->font();
    if (f.bold() == bold) return;
    f.setBold(bold);
    w->setFont(f);
}
} // namespace

void TfrmReaders::showDbError(const std::exception& e)
{
    // Database errors bring their own German text; any other exception shows its what() text, read
    // in the local 8-bit encoding.
    if (const auto* db = dynamic_cast<const DbError*>(&e))
        Dialogs::instance().error(db->germanMessage());
    else
        Dialogs::instance().error(QString::fromLocal8Bit(e.what()));
}

QVariant TfrmReaders::currentReaderId() const
{
    const Dataset* ds = m_dm.qryReaders;
    // An invalid QVariant means "no reader": no dataset, no current row (empty list) or no ID
    // column. applyRights and the loan lists treat that as having nothing to show.
    if (!ds || !ds->hasCurrentRow() || !ds->hasField(QStringLiteral("ID"))) return {};
    return ds->value(QStringLiteral("ID"));
}

// ---------------------------------------------------------------- lifecycle

void TfrmReaders::showEvent(QShowEvent* event)
{
    // The base class shows the window first, so that isVisible() is already true when
    // readerChanged opens the loan lists.
    QDialog::showEvent(event);
    FormActivate();
}

// Qt activates the window again after every message box: only the mask and
// the rights follow then, the list and the page stay as they are.
void TfrmReaders::changeEvent(QEvent* event)
{
    QDialog::changeEvent(event);
    // Only gaining activation while visible counts; losing focus to a message box does nothing.
    if (event->type() == QEvent::ActivationChange && isActiveWindow() && isVisible()) {
        m_dm.fActiveMask = objectName();
        applyRights();
    }
}

void TfrmReaders::FormActivate()
{
    m_closing = false;
    RestoreWindowPos(this, kReader, PageControl1);
    m_dm.fActiveMask = objectName();
    // Either flag from the lending window means one reader only: no list, no search, no
    // navigation.
    const bool single = insert || edit;
    // The three branches: the first opening reads the list; a lending-window call only refreshes,
    // so qryReaders stays on the reader the caller positioned; a normal opening re-applies search,
    // order and inactive filter and stays on the current reader.
    try {
        // The lending window's reader stays where it was put; otherwise the
        // list comes in the chosen order, on the reader shown last.
        if (!m_dm.qryReaders->isActive())
            m_dm.qryReaders->open();
        else if (single)
            m_dm.qryReaders->refresh();
        else
            applyReaderFilter(currentReaderId());
    } catch (...) {
        // the list shows what it had
    }
    // A password left half-typed from an earlier opening is forgotten; with pwChange false,
    // readerChanged shows the stored value again.
    pwChange = false;
    // Forces readerChanged to reopen the loan lists even when the reader id is the same as at the
    // last closing, because FormClose closed them.
    m_loansStale = true;
    readerChanged();

    setSingleRecordMode(single);
    if (single) {
        PageControl1->setCurrentWidget(tsDetails);
        // btnNewClick inserts the empty reader; the flags are cleared afterwards so that a later
        // opening from the main window is not taken for a lending-window call.
        if (insert) btnNewClick();
        // Read by the caller only after this opening.
        insert = false;
        edit = false;
        // saved starts false on each opening; only the "Speichern und Beenden" button or a Save
        // answer on closing sets it again.
        saved = false;
        edLastname->setFocus();
    } else {
        edFilter->setFocus();
    }
    applyRights();
}

void TfrmReaders::FormClose()
{
    // Each step on its own: the window closes whatever one of them meets.
    // The shared list goes back to the active readers for the other windows,
    // still on this reader: the lending window reads the fields afterwards.
    if (!edFilter->text().isEmpty() || cbShowInactive->isChecked()) {
        {
            // The signals are blocked, so clearing the text triggers no filtering of its own; one
            // filter pass follows below, after the check box is also reset.
            const QSignalBlocker block(edFilter);
            edFilter->clear();
        }
        cbShowInactive->setChecked(false);
        applyReaderFilter(currentReaderId());
    }
    try {
        // A failure to save the position is swallowed so that the grid layout and sort order below
        // are still stored.
        SaveWindowPos(this, kReader, PageControl1->currentIndex());
    } catch (...) {
    }
    saveGridLayout(tsTable->dbgReaders, ReaderRecords::kGridName, m_dm.fScaleFactor);
    RegistryStore store(RegistryStore::Scope::User);
    // The sort index is stored for the next session; restoreSortOrder reads the same key.
    store.writeInteger(RegistryStore::baseKey(), ReaderRecords::kSortOrderKey, cbSortOrder->currentIndex());
    // The loan lists give their read transactions back while the window is closed.
    m_loans->close();
    // With the lists closed, the next opening must read them again, whatever reader is current
    // then.
    m_loansStale = true;
    setSingleRecordMode(false);
}

void TfrmReaders::done(int r)
{
    // done() can be reached more than once for one closing (accept, reject and done all end here);
    // the flag runs FormClose only once, and FormActivate clears it on the next opening.
    if (!m_closing) {
        m_closing = true;
        FormClose();
    }
    QDialog::done(r);
}

// Esc and the title bar's close: a reader being typed is not dropped without
// a question.
void TfrmReaders::reject()
{
    // When the librarian chooses to stay, or the save is refused, the window stays open with the
    // reader still in edit.
    if (!settleBeforeClosing()) return;
    QDialog::reject();
}

bool TfrmReaders::settleBeforeClosing()
{
    // Stay keeps the window; Save needs postPending to succeed and then sets saved as "Speichern
    // und Beenden" would; Discard, and every other way out of the switch, cancels the edit and
    // lets the window close.
    switch (m_binder->askOnClose()) {
    case DataBinder::CloseAnswer::Stay:
        return false;
    case DataBinder::CloseAnswer::Save:
        if (!postPending()) return false;
        saved = true;
        return true;
    case DataBinder::CloseAnswer::Discard:
        break;
    }
    cancelPending();
    return true;
}

void TfrmReaders::setSingleRecordMode(bool single)
{
    // Called from the lending window only the one reader is worked on.
    m_singleRecord = single;
    // In single mode search, sort, the inactive filter and the table page are off, so the list
    // cannot be moved away from the caller's reader.
    edFilter->setEnabled(!single);
    cbSortOrder->setEnabled(!single);
    cbDescending->setEnabled(!single);
    cbShowInactive->setEnabled(!single);
    PageControl1->setTabEnabled(PageControl1->indexOf(tsTable), !single);
    // The navigator buttons also depend on m_singleRecord, so the rights are applied again at
    // once.
    applyRights();
}

// ---------------------------------------------------------------- rights

void TfrmReaders::applyRights()
{
    const bool write = m_dm.session.schreibrecht;
    const bool change = m_dm.session.aendernRecht;
    // A row being inserted counts as a row even when no valid ID can be read for it yet, so
    // picture and barcode are available for a new reader.
    const bool hasRow = currentReaderId().isValid() || m_dm.qryReaders->state() == Dataset::Insert;

    m_binder->setWritable(write);
    for (QWidget* w : std::initializer_list<QWidget*>{tsDetails->rbM, tsDetails->rbW, tsDetails->btnFeeUp,
                                                      tsDetails->btnFeeDown})
        w->setEnabled(write);
    // Picture and new barcode write into the current row, so they need both the write right and a
    // row.
    tsDetails->btnPicture->setEnabled(write && hasRow);
    tsDetails->mnNewBarcode->setEnabled(write && hasRow);
    btnSaveAndClose->setEnabled(write);

    tsTable->setWritable(write);
    tsTable->mnMultiEdit->setEnabled(write);
    // Deleting the marked readers needs the change right as well as the write right; multi-edit
    // needs only the write right.
    tsTable->mnDeleteMarked->setEnabled(write && change);

    // Moving is off in single mode; insert, delete, edit, post and cancel, and the two "new"
    // buttons, also need the change right.
    const bool nav = !m_singleRecord;
    for (auto b : {TDBNavigator::nbFirst, TDBNavigator::nbPrior, TDBNavigator::nbNext, TDBNavigator::nbLast,
                   TDBNavigator::nbRefresh})
        DBNavigator1->setButtonEnabled(b, nav);
    for (auto b : {TDBNavigator::nbInsert, TDBNavigator::nbDelete, TDBNavigator::nbEdit, TDBNavigator::nbPost,
                   TDBNavigator::nbCancel})
        DBNavigator1->setButtonEnabled(b, nav && change);
    btnNew->setEnabled(nav && change);
    btnSaveAndNew->setEnabled(nav && change);

    // Groups only for administrators; the login of others as well, one's own always.
    tsUser->cbUserGroup->setEnabled(m_dm.session.adminRecht);
    // A disabled group list is shown bold, so the group stays readable.
    setBold(tsUser->cbUserGroup, !m_dm.session.adminRecht);
    const bool login =
        ReaderRecords::mayEditLogin(currentReaderId(), m_dm.session.userId, m_dm.session.adminRecht);
    for (QLineEdit* e : {tsUser->edUsername, tsUser->edPassword}) {
        e->setEnabled(login);
        setBold(e, !login);
    }
}

// ---------------------------------------------------------------- the current reader

void TfrmReaders::readerChanged()
{
    // During multi-edit and bulk delete the dataset moves over many rows; nothing is shown or read
    // until the operation has finished and calls readerChanged once.
    if (m_bulk) return;
    Dataset* ds = m_dm.qryReaders;
    const QVariant id = currentReaderId();
    // A stale flag reopens the loan lists even when the id did not change, for example after a
    // return, a refresh or a new opening.
    const bool idChanged = m_loansStale || !sameId(id, m_lastReaderId);
    if (idChanged) {
        m_lastReaderId = id;
        reopenLoanLists();
    }
    // While the same reader is being edited, oldUserGroup keeps the group it had before the edit,
    // so cbUserGroupChange can go back to it.
    if (idChanged || !ds->isEditing()) {
        // The group list starts from the stored group of this reader.
        oldUserGroup = ds->hasCurrentRow() ? ds->value(QStringLiteral("USERGROUP")).toInt() : 0;
    }
    showSex();
    showPicture();
    if (!pwChange) showPassword();
    // Whose login the user page shows.
    QString who;
    if (ds->hasCurrentRow()) {
        who = ds->text(QStringLiteral("LASTNAME"));
        const QString first = ds->text(QStringLiteral("FIRSTNAME"));
        // "Meier" and "Anna" give "Meier, Anna"; with no last name only "Anna" is shown, with no
        // first name only "Meier".
        if (!first.isEmpty()) who += (who.isEmpty() ? QString() : QStringLiteral(", ")) + first;
    }
    tsUser->lblLoginReader->setText(who);
    // Open and Return depend on the loan row just read, and the rights depend on the new reader,
    // so both are updated last.
    updateLoanActions();
    applyRights();
}

void TfrmReaders::reopenLoanLists()
{
    m_loans->close();
    // Hidden, the window reads nothing; it catches up when shown.
    if (!isVisible()) {
        m_loansStale = true;
        return;
    }
    m_loansStale = false;
    // With no reader, for example an empty list, the lists stay closed and empty.
    if (m_lastReaderId.isNull()) return;
    try {
        m_loans->open(m_lastReaderId);
    } catch (const std::exception& e) {
        showDbError(e);
    }
}

// "&Öffnen" and "&Zurückgeben" need their windows' hooks and a loan.
void TfrmReaders::updateLoanActions()
{
    // The Extend entry needs only a current loan; Open and Return also need their hooks set by the
    // caller.
    const bool hasLoan = m_loans->qryBooks2Readers_out->hasCurrentRow();
    m_loans->mnOpen->setEnabled(hasLoan && bool(showMedium));
    m_loans->mnReturn->setEnabled(hasLoan && bool(returnMedium));
    m_loans->mnExtend->setEnabled(hasLoan);
}

void TfrmReaders::showSex()
{
    const Dataset* ds = m_dm.qryReaders;
    const QString sex =
        ds->hasCurrentRow() ? ds->value(QStringLiteral("SEX")).toString().trimmed().toUpper() : QString();
    // Any other value leaves both unselected.
    for (QRadioButton* rb : {tsDetails->rbM, tsDetails->rbW})
        rb->setAutoExclusive(false);
    tsDetails->rbM->setChecked(sex == QLatin1String("M"));
    tsDetails->rbW->setChecked(sex == QLatin1String("W"));
    for (QRadioButton* rb : {tsDetails->rbM, tsDetails->rbW})
        rb->setAutoExclusive(true);
}

void TfrmReaders::rbSexClick(const QString& sex)
{
    Dataset* ds = m_dm.qryReaders;
    try {
        // A click without a row changes nothing; otherwise the row goes into edit and SEX gets the
        // value.
        if (!ds->hasCurrentRow()) return;
        if (!ds->isEditing()) ds->edit();
        ds->setValue(QStringLiteral("SEX"), sex);
    } catch (const std::exception& e) {
        showDbError(e);
        // After a failed write the buttons go back to what the row holds.
        showSex();
    }
}

void TfrmReaders::showPicture()
{
    const Dataset* ds = m_dm.qryReaders;
    QByteArray bytes;
    if (ds->hasCurrentRow() && ds->hasField(QStringLiteral("PICTURE")))
        bytes = ds->value(QStringLiteral("PICTURE")).toByteArray();
    tsDetails->btnPicture->setText(bytes.isEmpty() ? QStringLiteral("Bild einfügen")
                                                   : QStringLiteral("Bild entfernen"));
    // Redrawing is skipped when the bytes match the last ones drawn and the label matches them:
    // "kein Bild" text with no bytes, or no text with bytes present.
    if (bytes == m_pictureShown && !tsDetails->imgPicture->text().isEmpty() == bytes.isEmpty()) return;
    m_pictureShown = bytes;
    // Bytes that QImage cannot decode, like empty bytes, show "kein Bild".
    const QImage image = QImage::fromData(bytes);
    if (image.isNull()) {
        tsDetails->imgPicture->setPixmap(QPixmap());
        tsDetails->imgPicture->setText(QStringLiteral("kein Bild"));
        return;
    }
    tsDetails->imgPicture->setText(QString());
    // Scaled 4 pixels smaller than the label on each axis, keeping the aspect ratio.
    tsDetails->imgPicture->setPixmap(QPixmap::fromImage(image.scaled(
        tsDetails->imgPicture->size() - QSize(4, 4), Qt::KeepAspectRatio, Qt::SmoothTransformation)));
}

// The field shows the stored digest (masked); a typed password waits for
// its confirmation.
void TfrmReaders::showPassword()
{
    const Dataset* ds = m_dm.qryReaders;
    const QString stored = ds->hasCurrentRow() ? ds->text(QStringLiteral("PASSWORD")) : QString();
    // The text is only replaced when it differs from the stored value.
    if (tsUser->edPassword->text() != stored) tsUser->edPassword->setText(stored);
}

// ---------------------------------------------------------------- saving

bool TfrmReaders::confirmPendingPassword()
{
    // pwChange is cleared before asking, so a refusal or an error does not leave the same typed
    // text waiting to be confirmed again.
    if (!pwChange) return true;
    pwChange = false;
    Dataset* ds = m_dm.qryReaders;
    if (!ds->hasCurrentRow()) return true;
    bool stored = false;
    try {
        // askAndSetPassword takes the typed text; false means it was not stored, and the field
        // then shows the stored value again.
        stored = askAndSetPassword(ds, tsUser->edPassword->text());
    } catch (const std::exception& e) {
        showDbError(e);
    }
    showPassword();
    if (!stored) {
        // Not saved with an unconfirmed password: typed again first.
        PageControl1->setCurrentWidget(tsUser);
        tsUser->edPassword->setFocus();
    }
    return stored;
}

// The order matters: the binder writes pending field text into the row, the password is confirmed,
// the login name is checked, then the row is posted. A false from any step stops the chain with
// the row left in edit.
bool TfrmReaders::postPending()
{
    Dataset* ds = m_dm.qryReaders;
    // A closed dataset has nothing to post; callers treat that as success.
    if (!ds->isActive()) return true;
    if (!m_binder->commitPending()) return false;
    if (!confirmPendingPassword()) return false;
    if (!ds->isEditing()) return true;
    try {
        // The login name may not have been left yet.
        const QString name = ds->text(QStringLiteral("USERNAME")).trimmed();
        // The check runs only for a non-empty name changed in this edit; the reader's own id is
        // passed so that he does not collide with himself.
        if (!name.isEmpty() && ds->isModified(QStringLiteral("USERNAME")) &&
            !checkUniqueUsername(m_dm, name, currentReaderId().toInt())) {
            // A taken name is removed from the row and the field, and the user page opens with the
            // focus there, so the librarian types another one.
            ds->setValue(QStringLiteral("USERNAME"), QVariant());
            tsUser->edUsername->clear();
            PageControl1->setCurrentWidget(tsUser);
            tsUser->edUsername->setFocus();
            return false;
        }
        return ds->post(); // a refused row stays in edit; the record rules told why
    } catch (const std::exception& e) {
        showDbError(e);
        return false;
    }
}

void TfrmReaders::cancelPending()
{
    pwChange = false;
    Dataset* ds = m_dm.qryReaders;
    // Cancelling an insert drops the new row; cancelling an edit restores the stored values. The
    // password field then shows the stored value again.
    if (ds->isEditing()) ds->cancel();
    showPassword();
}

// ---------------------------------------------------------------- search and sort

// Search text, sort order and "zeige auch gelöschte Leser" always act
// together, so the list matches all three controls (an empty text finds
// every reader). keepId: the reader to stay on when he is still listed.
bool TfrmReaders::applyReaderFilter(const QVariant& keepId)
{
    Dataset* ds = m_dm.qryReaders;
    // A reader being edited is saved before the list is read anew.
    if (ds->isEditing() && !postPending()) return false;
    try {
        // SetzeFilter reads the search text; the sort order and the inactive setting come from the
        // data module and this window.
        m_dm.SetzeFilter(ds, FilterKind::Reader, edFilter->text());
        // A reader no longer listed after filtering is not located; the dataset stays where the
        // new query put it.
        if (!keepId.isNull()) ds->locate(QStringLiteral("ID"), keepId);
    } catch (const std::exception& e) {
        showDbError(e);
        return false;
    }
    return true;
}

void TfrmReaders::edFilterChange()
{
    // A new search gives no reader to stay on.
    applyReaderFilter();
}

void TfrmReaders::cbSortOrderChange()
{
    // The direction is stored on the data module before setSortOrderReaders takes the chosen
    // column index; the list is then read again on the same reader.
    m_dm.fSortOrderDirectionReaders =
        cbDescending->isChecked() ? QStringLiteral(" DESC") : QStringLiteral(" ASC");
    m_dm.setSortOrderReaders(cbSortOrder->currentIndex());
    applyReaderFilter(currentReaderId());
}

void TfrmReaders::cbShowInactiveClick()
{
    // SetzeFilter asks this window whether removed readers count.
    applyReaderFilter(currentReaderId());
}

// ---------------------------------------------------------------- buttons

void TfrmReaders::btnNewClick()
{
    Dataset* ds = m_dm.qryReaders;
    // A pending reader that cannot be saved blocks the new one.
    if (ds->isEditing() && !postPending()) return;
    try {
        // The search text is emptied before the insert.
        edFilter->clear();
        if (!ds->isActive()) ds->open();
        ds->insert(); // the record rules give it a barcode and group 1
        // Marks the binder's fields untouched right after the insert.
        m_binder->markUntouched();
    } catch (const std::exception& e) {
        showDbError(e);
        return;
    }
    PageControl1->setCurrentWidget(tsDetails);
    edLastname->setFocus();
}

void TfrmReaders::btnSaveAndNewClick()
{
    // The new reader is only started once the current one was saved.
    if (!postPending()) return;
    btnNewClick();
}

void TfrmReaders::btnSaveAndCloseClick()
{
    if (!postPending()) return;
    // saved tells the lending window, after closing, that the fields hold a stored reader.
    saved = true;
    accept();
}

// "Abbrechen" says it: what is being typed is dropped.
void TfrmReaders::btnCancelClick()
{
    // Unlike Esc, no question is asked: the edit is cancelled and the window closes through the
    // base reject, skipping settleBeforeClosing.
    cancelPending();
    QDialog::reject();
}

// ---------------------------------------------------------------- navigator

void TfrmReaders::navigate(TDBNavigator::Button action)
{
    Dataset* ds = m_dm.qryReaders;
    try {
        // Every action needs an open list; any database error ends in one message below.
        if (!ds->isActive()) return;
        switch (action) {
        case TDBNavigator::nbFirst:
        case TDBNavigator::nbPrior:
        case TDBNavigator::nbNext:
        case TDBNavigator::nbLast:
            // A pending edit is saved and the list read anew before moving.
            if (ds->isEditing()) {
                if (!postPending()) return;
                ds->refresh();
            }
            if (action == TDBNavigator::nbFirst)
                ds->first();
            else if (action == TDBNavigator::nbPrior)
                ds->prior();
            else if (action == TDBNavigator::nbNext)
                ds->next();
            else
                ds->last();
            break;
        case TDBNavigator::nbInsert:
            // As with btnNewClick, the pending reader is saved first, the new row is marked
            // untouched and the details page opens on the last name.
            if (ds->isEditing() && !postPending()) return;
            ds->insert();
            m_binder->markUntouched();
            PageControl1->setCurrentWidget(tsDetails);
            edLastname->setFocus();
            break;
        case TDBNavigator::nbDelete:
            // A negative currentRow means there is no row to delete.
            if (ds->currentRow() < 0) return;
            // A new reader not yet stored is simply dropped, without the delete question.
            if (ds->state() == Dataset::Insert) {
                cancelPending();
                return;
            }
            if (!DBNavigator1->confirmDelete()) return;
            // Pending changes are dropped before the stored row is removed.
            cancelPending();
            ds->remove(); // a refused delete was explained by the record rules
            break;
        case TDBNavigator::nbEdit:
            // Edit needs a row; a row already in edit stays so.
            if (ds->currentRow() >= 0) ds->edit();
            break;
        case TDBNavigator::nbPost:
            postPending();
            break;
        case TDBNavigator::nbCancel:
            cancelPending();
            break;
        // Refresh closes and reopens the query rather than refreshing in place, then goes back to
        // the same reader and reads its loans again.
        case TDBNavigator::nbRefresh: {
            if (ds->isEditing() && !postPending()) return;
            const QVariant id = currentReaderId();
            ds->close();
            ds->open();
            if (!id.isNull()) ds->locate(QStringLiteral("ID"), id);
            m_loansStale = true;
            readerChanged();
            break;
        }
        }
    } catch (const std::exception& e) {
        showDbError(e);
    }
}

// ---------------------------------------------------------------- details

void TfrmReaders::btnPictureClick()
{
    Dataset* ds = m_dm.qryReaders;
    if (!ds->hasCurrentRow()) return;
    try {
        // The button toggles: a stored picture is removed and posted at once; otherwise a file is
        // chosen and its picture stays pending until saved.
        if (!ds->value(QStringLiteral("PICTURE")).toByteArray().isEmpty()) {
            if (!ds->isEditing()) ds->edit();
            ds->setValue(QStringLiteral("PICTURE"), QVariant());
            postPending();
            return;
        }
        const QString file = Dialogs::instance().openFileName(QStringLiteral("Bild auswählen"), QString(),
                                                              ReaderRecords::pictureFileFilter());
        // An empty name means the file dialog was cancelled.
        if (file.isEmpty()) return;
        const std::optional<QByteArray> bitmap = ReaderRecords::loadPictureAsBitmap(file);
        if (!bitmap) {
            Dialogs::instance().warning(ReaderRecords::notAPictureMessage(file));
            return;
        }
        // A large file is only taken after a Yes to ReaderRecords' size question; the limit is
        // decided there from the file size in bytes.
        if (ReaderRecords::pictureNeedsConfirmation(QFileInfo(file).size()) &&
            Dialogs::instance().message(ReaderRecords::pictureSizeQuestion(), Dialogs::Icon::Warning,
                                        Dialogs::Buttons::YesNo) != Dialogs::Button::Yes)
            return;
        if (!ds->isEditing()) ds->edit();
        ds->setValue(QStringLiteral("PICTURE"), *bitmap);
    } catch (const std::exception& e) {
        showDbError(e);
    }
    showPicture();
}

void TfrmReaders::mnNewBarcodeClick()
{
    Dataset* ds = m_dm.qryReaders;
    if (!ds->hasCurrentRow()) return;
    // Only an existing barcode needs the question before it is replaced; an empty one is filled at
    // once.
    if (!tsDetails->edBarcode->text().trimmed().isEmpty() &&
        !Dialogs::instance().ask(ReaderRecords::newBarcodeQuestion()))
        return;
    try {
        m_dm.CreateBarcode();
    } catch (const std::exception& e) {
        showDbError(e);
    }
    // The field may have the focus, where the binder leaves the text alone.
    tsDetails->edBarcode->setText(ds->text(QStringLiteral("BARCODE")));
}

void TfrmReaders::edUsernameExit()
{
    Dataset* ds = m_dm.qryReaders;
    if (!ds->hasCurrentRow()) return;
    const QString name = tsUser->edUsername->text().trimmed();
    // An empty name is not checked.
    if (name.isEmpty()) return;
    try {
        // A unique name is kept; a taken one is removed from the row and the field, and the focus
        // returns to the field.
        if (checkUniqueUsername(m_dm, name, currentReaderId().toInt())) return;
        if (!ds->isEditing()) ds->edit();
        ds->setValue(QStringLiteral("USERNAME"), QVariant());
    } catch (const std::exception& e) {
        showDbError(e);
    }
    tsUser->edUsername->clear();
    tsUser->edUsername->setFocus();
}

void TfrmReaders::edPasswordExit()
{
    // Leaving the field is what confirms a typed password; its result is not needed here.
    confirmPendingPassword();
}

void TfrmReaders::cbUserGroupChange()
{
    Dataset* ds = m_dm.qryReaders;
    if (!ds->hasCurrentRow()) return;
    // The group the row holds now, which becomes the new oldUserGroup when the choice is allowed.
    const int chosen = ds->value(QStringLiteral("USERGROUP")).toInt();
    // Only a super-admin may choose the super-admin group; for anyone else the row goes back to
    // the group before the choice, or to null when that was 0, and a message explains why.
    if (ReaderRecords::isSuperAdminGroupName(tsUser->cbUserGroup->currentText()) &&
        !m_dm.session.superAdminRecht) {
        try {
            if (!ds->isEditing()) ds->edit();
            ds->setValue(QStringLiteral("USERGROUP"), oldUserGroup > 0 ? QVariant(oldUserGroup) : QVariant());
        } catch (const std::exception& e) {
            showDbError(e);
        }
        Dialogs::instance().showMessage(ReaderRecords::superAdminRefusedMessage());
        return;
    }
    oldUserGroup = chosen;
}

void TfrmReaders::feeStep(int cents)
{
    Dataset* ds = m_dm.qryReaders;
    if (!m_dm.session.schreibrecht || !ds->hasCurrentRow()) return;
    bool ok = false;
    // A text that is not money is refused with a warning; an empty field parses as null and counts
    // as no fee.
    const QVariant typed = DataBinder::parseMoney(tsDetails->edFee->text(), &ok);
    if (!ok) {
        Dialogs::instance().warning(DataBinder::invalidMoneyMessage(tsDetails->edFee->text()));
        return;
    }
    Money fee = typed.isNull() ? Money() : typed.value<Money>();
    // Each step adds the given cents: 2.50 with Up (+10) gives 2.60; 0.05 with Down (−10) would
    // give −0.05 and becomes Money() instead.
    fee = fee + Money::fromCents(cents);
    if (fee.cents() < 0) fee = Money(); // a fee is never negative
    try {
        if (!ds->isEditing()) ds->edit();
        ds->setValue(QStringLiteral("ANNUAL_FEE"), QVariant::fromValue(fee));
    } catch (const std::exception& e) {
        showDbError(e);
    }
    // The field shows what the row holds after the write, so a failed write shows the old fee
    // again.
    tsDetails->edFee->setText(DataBinder::formatValue(ds->value(QStringLiteral("ANNUAL_FEE"))));
}

// ---------------------------------------------------------------- loans

void TfrmReaders::mnOpenClick()
{
    // Ids of 0 and below mean no current loan; nothing opens without the hook.
    const int bookId = m_loans->currentOutBookId();
    if (bookId > 0 && showMedium) showMedium(bookId);
}

void TfrmReaders::mnReturnClick()
{
    const int bookId = m_loans->currentOutBookId();
    if (bookId <= 0 || !returnMedium) return;
    try {
        // The hook's true or false is not used: the lists are read again either way.
        returnMedium(bookId);
    } catch (const std::exception& e) {
        showDbError(e);
    }
    // The loan lists must show the medium gone, though the reader stayed the same.
    m_loansStale = true;
    readerChanged();
}

void TfrmReaders::mnExtendClick()
{
    try {
        m_loans->extendCurrent();
    } catch (const std::exception& e) {
        showDbError(e);
    }
}

// ---------------------------------------------------------------- table

bool TfrmReaders::eventFilter(QObject* watched, QEvent* event)
{
    // Returning true for an ignored ShortcutOverride keeps PageUp/PageDown (plain or with Ctrl)
    // and Ctrl+Insert/Ctrl+Delete away from the edit field, so the window's record shortcuts fire
    // instead.
    if (event->type() == QEvent::ShortcutOverride) {
        // The window's record keys win over what an edit field would make of
        // them (Ctrl+Insert is "copy" there).
        const auto* key = static_cast<QKeyEvent*>(event);
        // The keypad flag is removed, so Insert and Delete on the number block count as well.
        const Qt::KeyboardModifiers mods = key->modifiers() & ~Qt::KeypadModifier;
        const bool pageKey = key->key() == Qt::Key_PageUp || key->key() == Qt::Key_PageDown;
        const bool ctrlKey =
            mods == Qt::ControlModifier && (key->key() == Qt::Key_Insert || key->key() == Qt::Key_Delete);
        if ((pageKey && (mods == Qt::NoModifier || mods == Qt::ControlModifier)) || ctrlKey) {
            event->ignore();
            return true;
        }
    }
    if (event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        // In an editable table, Enter and Shift+Up/Down mark rows through the table page instead
        // of moving or editing.
        if (watched == tsTable->dbgReaders && tsTable->isWritable()) {
            const bool enter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
            const bool shiftArrow = (key->modifiers() & Qt::ShiftModifier) &&
                                    (key->key() == Qt::Key_Up || key->key() == Qt::Key_Down);
            if (enter || shiftArrow) {
                tsTable->markKey(key->key());
                return true;
            }
        }
        if (watched == tsDetails->edFee && (key->key() == Qt::Key_Up || key->key() == Qt::Key_Down)) {
            // Up and Down in the fee field step it by 10 cents, as feeStep above.
            feeStep(key->key() == Qt::Key_Up ? 10 : -10);
            return true;
        }
    } else if (event->type() == QEvent::FocusIn && watched == tsUser->edPassword) {
        // Typing replaces the stored digest instead of adding to it.
        QTimer::singleShot(0, tsUser->edPassword, [e = tsUser->edPassword] { e->selectAll(); });
    }
    return QDialog::eventFilter(watched, event);
}

void TfrmReaders::mnMultiEditClick()
{
    // Nothing marked: the message is shown and no multi-edit window opens.
    if (tsTable->model()->markedCount() == 0) {
        Dialogs::instance().showMessage(ReaderRecords::noRowsMarkedMessage());
        return;
    }
    Dataset* ds = m_dm.qryReaders;
    // A reader still being edited is saved first, not thrown away.
    if (ds->isEditing() && !postPending()) return;
    TfrmMultiEdit w(m_dm, this);
    w.Aufrufer = QStringLiteral("Readers");
    w.markedIds = tsTable->model()->markedIds();
    w.Anzahl = int(w.markedIds.size());
    w.dataset = ds;
    w.FormShow();
    // m_bulk keeps readerChanged quiet while the multi-edit moves the dataset; an exception resets
    // it before being passed on.
    m_bulk = true;
    try {
        Dialogs::instance().execModal(&w);
    } catch (...) {
        m_bulk = false;
        throw;
    }
    m_bulk = false;
    // Marks stay when the multi-edit was not saved, so the librarian can try again on the same
    // readers.
    if (w.saved) tsTable->model()->clearMarks();
    m_loansStale = true;
    readerChanged();
}

void TfrmReaders::mnDeleteMarkedClick()
{
    Dataset* ds = m_dm.qryReaders;
    const QList<int> ids = tsTable->model()->markedIds();
    // A reader still being edited is saved first, not thrown away.
    if (!ids.isEmpty() && ds->isEditing() && !postPending()) return;
    // With nothing marked, as with a No answer, the "cancelled" message is shown.
    if (ids.isEmpty() ||
        Dialogs::instance().message(ReaderRecords::bulkDeleteQuestion(), Dialogs::Icon::Warning,
                                    Dialogs::Buttons::YesNo) != Dialogs::Button::Yes) {
        Dialogs::instance().showMessage(ReaderRecords::bulkDeleteCancelled());
        return;
    }
    m_bulk = true;
    // deleteEach calls the lambda once per marked id: locate, then remove; a missing id, a refused
    // delete or an error counts as not deleted in the count the report shows.
    const ReaderRecords::DeleteCount count = ReaderRecords::deleteEach(ids, [&](int id) {
        try {
            return ds->locate(QStringLiteral("ID"), id) && ds->remove();
        } catch (const std::exception& e) {
            showDbError(e);
            return false;
        }
    });
    m_bulk = false;
    // The marks go, whatever was deleted; one readerChanged then shows where the list stands now.
    tsTable->model()->clearMarks();
    m_loansStale = true;
    readerChanged();
    Dialogs::instance().message(ReaderRecords::bulkDeleteReport(count), Dialogs::Icon::Information,
                                Dialogs::Buttons::Ok);
}

void TfrmReaders::mnExportClick()
{
    TfrmGridExport w(this);
    // The export works on the table's grid as it is shown.
    w.theGrid = tsTable->dbgReaders;
    w.TabName = QStringLiteral("Export Lesertabelle");
    Dialogs::instance().execModal(&w);
}

void TfrmReaders::mnResetLayoutClick()
{
    // The grid goes back to its default layout, adjusted by the data module's scale factor.
    resetGridLayout(tsTable->dbgReaders, ReaderRecords::kGridName, m_dm.fScaleFactor);
}
