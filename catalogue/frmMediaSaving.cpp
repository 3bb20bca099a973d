// The media window's search, sort order and navigator, and saving: what is
// typed is saved before the list is read again, and a new medium nobody typed
// into gives way without a question.

#include "catalogue/frmMedia.h"

#include "catalogue/fExtSearch.h"
#include "catalogue/mediarules.h"
#include "catalogue/uiMediaDetailsPage.h"
#include "data/dmTamlo.h"
#include "data/filters.h"
#include "data/settings.h"
#include "platform/Dataset.h"
#include "platform/Dialogs.h"
#include "platform/ErrorLog.h"
#include "platform/uiDataBinder.h"
#include "platform/uiGridBinding.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QSignalBlocker>
#include <QTabWidget>

using namespace MediaWindow;

// ---------------------------------------------------------------- quick search and sort

void TfrmMedia::edSearchChange()
{
    // Typing re-reads the list only when MediaRules says the text filters; otherwise the current
    // list and marks stay as they are.
    if (!MediaRules::searchTextFilters(edSearch->text())) return;
    runFilter();
}

void TfrmMedia::cbOnlyMarkedClick()
{
    runFilter();
}

void TfrmMedia::cbSortOrderChange()
{
    // the librarian's own choice is what a forced "-keine-" gives way to
    lastSortOrder = cbSortOrder->currentIndex();
    // The direction is not passed here: applySortOrder reads the cbDesc box afresh each time it
    // runs.
    applySortOrder(cbSortOrder->currentIndex());
}

void TfrmMedia::applySortOrder(int index)
{
    // The leading space is kept so the direction can follow the sort column directly.
    m_dm.fSortOrderDirectionBooks = cbDesc->isChecked() ? QStringLiteral(" DESC") : QStringLiteral(" ASC");
    m_dm.setSortOrderBooks(index);
    runFilter();
}

void TfrmMedia::setSortCombo(int index)
{
    // Without the blocker, setting the index would fire cbSortOrderChange, which would overwrite
    // lastSortOrder and read the list a second time.
    const QSignalBlocker block(cbSortOrder);
    cbSortOrder->setCurrentIndex(index);
}

void TfrmMedia::runFilter()
{
    // Re-reading the list must not throw away what is being typed.
    if (!saveIfEditing()) return;
    try {
        // A quick search replaces any extended search, so m_extSearch is cleared below even when
        // the database refuses the filter.
        m_dm.SetzeFilter(m_books, MediaSearch::typed(edSearch->text(), cbOnlyMarked->isChecked()));
    } catch (const DbError& e) {
        Dialogs::instance().error(e.germanMessage());
    }
    m_extSearch = false;
    // The rows may now be different ones, so old marks are dropped and the count is shown again.
    table->dsBooks->clearMarks();
    showMarkedCount();
}

void TfrmMedia::btnExtSearchClick()
{
    TfrmExtSearch dialog(this);
    QList<ExtSearchColumn> columns = mediaExtSearchColumns();
    // Captions for FREETEXT1 to FREETEXT5 are replaced by the names set in the settings; a column
    // whose name is empty keeps its default caption.
    const TSettings settings(m_dm.qrySettings);
    for (ExtSearchColumn& c : columns)
        for (int n = 1; n <= 5; ++n)
            if (c.field == QStringLiteral("FREETEXT%1").arg(n) && !settings.ftName(n).isEmpty())
                c.caption = settings.ftName(n);
    dialog.setColumns(columns);
    if (!m_extRows.isEmpty()) dialog.setRows(m_extRows);
    // A cancelled dialog yields an empty condition and falls to the branch that clears the filter;
    // its rows are kept only when the dialog is confirmed.
    const bool confirmed = Dialogs::instance().execModal(&dialog) == QDialog::Accepted;
    const QString condition = confirmed ? dialog.condition() : QString();
    if (confirmed) m_extRows = dialog.rows();
    // Saving comes after the dialog closes; if it fails, the list and its filter stay unchanged.
    if (!saveIfEditing()) return;
    m_extSearch = false;
    if (!condition.isEmpty()) {
        {
            // Clearing the box would otherwise run edSearchChange and a quick filter just before
            // the extended one is set.
            const QSignalBlocker block(edSearch);
            edSearch->clear();
        }
        try {
            m_dm.SetzeFilter(m_books, FilterKind::BookExtSearch, condition);
            m_extSearch = true;
        } catch (const DbError& e) {
            // a condition the database refuses leaves the whole list, not none
            Dialogs::instance().error(e.germanMessage());
            m_dm.LoescheFilter(m_books, FilterKind::Book);
        }
    } else {
        // An empty condition, whether from a cancelled or a blank dialog, shows the whole list.
        m_dm.LoescheFilter(m_books, FilterKind::Book);
    }
    table->dsBooks->clearMarks();
    showMarkedCount();
}

void TfrmMedia::sortNewestFirst()
{
    // the order the librarian chose is what the next start of the window shows
    if (cbSortOrder->currentIndex() != MediaRules::kSortNone) lastSortOrder = cbSortOrder->currentIndex();
    setSortCombo(MediaRules::kSortNone);
    applySortOrder(MediaRules::kSortNone);
}

// ---------------------------------------------------------------- navigator and saving

bool TfrmMedia::postRecord()
{
    // Not editing means there is nothing to save, which counts as success.
    if (!m_books->isEditing()) return true;
    // Values still held in the widgets are written into the record first; if that fails, nothing
    // is posted.
    if (!binder->commitPending()) return false;
    try {
        return m_books->post();
    } catch (const DbError& e) {
        Dialogs::instance().error(e.germanMessage());
        return false;
    }
}

void TfrmMedia::takeSubject()
{
    const QString subject = details->cbSubject->currentText();
    // The field is set only when the text differs, so an unchanged subject does not alter the
    // record; an empty subject is stored as null.
    if (m_books->text(QStringLiteral("SUBJECT")) != subject)
        m_books->setValue(QStringLiteral("SUBJECT"), subject.isEmpty() ? QVariant() : QVariant(subject));
}

bool TfrmMedia::saveIfEditing()
{
    // A new medium nobody typed into is cancelled, and that counts as saved.
    if (dropUntouchedInsert()) return true;
    return postRecord();
}

bool TfrmMedia::dropUntouchedInsert()
{
    if (!binder->isUntouchedInsert()) return false;
    m_books->cancel();
    m_dm.fBookInserting = false;
    return true;
}

bool TfrmMedia::settleBeforeClosing()
{
    // Stay keeps the window open; Save and Discard both close it.
    switch (binder->askOnClose()) {
    case DataBinder::CloseAnswer::Stay:
        return false;
    case DataBinder::CloseAnswer::Save: {
        // as "Speichern und Schließen"
        takeSubject();
        if (!postRecord()) return false;
        // The label page is offered only for a new medium, only when printLabelPage is set and
        // only when the page is full.
        if (m_dm.fBookInserting && printLabelPage && MediaRules::checkFullLabelPage(*m_dm.ZConnection1))
            printLabelPage(true);
        m_dm.fBookInserting = false;
        return true;
    }
    case DataBinder::CloseAnswer::Discard:
        break;
    }
    // Discard drops whatever is being typed.
    if (m_books->isEditing()) m_books->cancel();
    m_dm.fBookInserting = false;
    return true;
}

bool TfrmMedia::ensureSaved()
{
    // Without a current row this returns false, although there is nothing to save.
    if (!m_books->hasCurrentRow()) return false;
    return postRecord();
}

void TfrmMedia::DBNavigator1Click(TDBNavigator::Button b)
{
    // Moving on saves what was typed; a new medium nobody typed into is dropped.
    const bool move = b == TDBNavigator::nbFirst || b == TDBNavigator::nbPrior || b == TDBNavigator::nbNext ||
                      b == TDBNavigator::nbLast;
    // Only the four move buttons save here; Insert and Refresh save for themselves, and Post posts
    // directly.
    if (move && !saveIfEditing()) return;
    switch (b) {
    case TDBNavigator::nbFirst:
        m_books->first();
        break;
    case TDBNavigator::nbPrior:
        m_books->prior();
        break;
    case TDBNavigator::nbNext:
        m_books->next();
        break;
    case TDBNavigator::nbLast:
        m_books->last();
        break;
    case TDBNavigator::nbInsert:
        navigatorInsert();
        break;
    case TDBNavigator::nbDelete:
        // With no current row, or when deletion is not confirmed, the grid is not resynced.
        if (m_books->currentRow() < 0) return;
        if (!DBNavigator1->confirmDelete()) return;
        m_books->remove();
        break;
    case TDBNavigator::nbEdit:
        m_books->edit();
        break;
    case TDBNavigator::nbPost:
        navigatorPost();
        break;
    case TDBNavigator::nbCancel:
        m_books->cancel();
        m_dm.fBookInserting = false;
        break;
    case TDBNavigator::nbRefresh:
        if (saveIfEditing()) m_books->refresh();
        break;
    }
    // The grid is brought to the current row after each button that did not return early.
    GridBinding::showCurrentRow(table->grdBooks, table->dsBooks, m_books);
}

void TfrmMedia::navigatorInsert()
{
    if (!saveIfEditing()) return;
    m_books->insert();
    // If the dataset refused the insert, the tab, focus and flags are left untouched.
    if (m_books->state() != Dataset::Insert) return;
    pcMain->setCurrentWidget(details);
    DataChange();
    details->edBarcode->setFocus();
    m_dm.fBookInserting = true;
    // This comes last, so the set-up above does not count as typing, and a medium left as it is
    // can later be dropped.
    binder->markUntouched();
}

void TfrmMedia::navigatorPost()
{
    if (!postRecord()) return;
    afterNavigatorPost();
}

void TfrmMedia::afterNavigatorPost()
{
    const bool inserting = m_dm.fBookInserting;
    // Both values are taken now, because sorting and refreshing below can move the cursor to
    // another row.
    const int id = m_books->value(QStringLiteral("ID")).toInt();
    // the reading-programme match while the saved medium is still the current one
    CheckAntolinLepion();
    m_dm.fBookInserting = false;
    if (!inserting) return;
    // This re-reads the list through runFilter; nothing is being edited any more, so its save step
    // passes.
    sortNewestFirst();
    if (printLabelPage && MediaRules::checkFullLabelPage(*m_dm.ZConnection1)) printLabelPage(true);
    m_books->refresh();
    // If the refresh lands elsewhere, the saved medium is found again by its ID, e.g. id 42 while
    // the cursor sits on 17.
    if (m_books->value(QStringLiteral("ID")).toInt() != id) m_books->locate(QStringLiteral("ID"), id);
}

void TfrmMedia::btnNewClick()
{
    edSearch->clear();
    navigatorInsert();
}

void TfrmMedia::btnSaveClick()
{
    ErrorLog::appendApplicationCall(
        QStringLiteral("Media.btnSave - imageid=") +
        (m_books->hasCurrentRow() ? m_books->text(QStringLiteral("IMAGEID")) : QString()));
    // A new medium gets the steps of a saved new medium too (sort order,
    // label page, reading programmes), not only an edited one.
    if (m_books->isEditing()) {
        // If saving fails, the window stays on the record and no new medium is started.
        if (!postRecord()) return;
        afterNavigatorPost();
    }
    // A new medium is started even when nothing was being edited.
    btnNewClick();
}

void TfrmMedia::btnSaveCloseClick()
{
    if (m_books->isEditing()) {
        takeSubject();
        if (!postRecord()) return;
    }
    // Unlike Save, this runs even when nothing was being edited, as long as a new medium is still
    // flagged.
    if (m_dm.fBookInserting && printLabelPage && MediaRules::checkFullLabelPage(*m_dm.ZConnection1))
        printLabelPage(true);
    m_dm.fBookInserting = false;
    accept();
}

// "Abbrechen" says it: what is being typed is dropped.
void TfrmMedia::btnCancelClick()
{
    if (m_books->isEditing()) m_books->cancel();
    m_dm.fBookInserting = false;
    QDialog::reject();
}
