// The media window's operations on the rows marked in its table (bulk edit,
// bulk return, bulk delete), the review viewer and the class set.

#include "catalogue/classset.h"
#include "catalogue/frmClassSet.h"
#include "catalogue/frmHTMLView.h"
#include "catalogue/frmMedia.h"
#include "catalogue/frmMultiEdit.h"
#include "catalogue/markedrows.h"
#include "catalogue/uiMediaDetailsPage.h"
#include "catalogue/uiMediaWidgets.h"
#include "data/dmTamlo.h"
#include "platform/Dataset.h"
#include "platform/Dialogs.h"

#include <QPlainTextEdit>
#include <QTableView>

using namespace MediaWindow;

// walk runs with the grid's repainting off and m_inDataChange set, and both are restored whether
// walk returns or throws; an exception is passed on after the restore.
void TfrmMedia::walkMarked(const std::function<void()>& walk)
{
    table->grdBooks->setUpdatesEnabled(false);
    m_inDataChange = true;
    try {
        walk();
    } catch (...) {
        m_inDataChange = false;
        table->grdBooks->setUpdatesEnabled(true);
        throw;
    }
    m_inDataChange = false;
    table->grdBooks->setUpdatesEnabled(true);
}

void TfrmMedia::mnMultiEditClick()
{
    const QList<int> ids = table->dsBooks->marked();
    if (ids.isEmpty()) {
        Dialogs::instance().showMessage(QStringLiteral("Es wurden keine Zeilen markiert."));
        return;
    }
    // Pending edits are saved first; if that fails, the dialog does not open.
    if (!saveIfEditing()) return;
    TfrmMultiEdit w(m_dm, this);
    w.Aufrufer = QStringLiteral("Books");
    w.Anzahl = int(ids.size());
    w.markedIds = ids;
    w.dataset = m_books;
    w.FormShow();
    // The dialog is handed the dataset, so it runs inside walkMarked with grid updates off while
    // it works.
    walkMarked([&] { Dialogs::instance().execModal(&w); });
    // The marks are cleared only when the dialog reports that it saved.
    if (w.saved) {
        table->dsBooks->clearMarks();
        showMarkedCount();
    }
    m_books->refresh();
    old_id = -2;
    DataChange();
}

void TfrmMedia::mnReturnMarkedClick()
{
    runOnMarked(
        MarkedRows::returnQuestion(),
        [this](int id) {
            // A marked row is returned only if it can be located and is currently lent.
            return m_books->locate(QStringLiteral("ID"), id) &&
                   m_books->value(QStringLiteral("READERID")).toInt() > 0;
        },
        // the lending window's return: protocol, reservation and all
        [this](int id) { return returnBook(id, false); }, &MarkedRows::returnReport);
}

void TfrmMedia::mnDeleteMarkedClick()
{
    runOnMarked(
        MarkedRows::deleteQuestion(),
        [this](int id) {
            // A marked row is deleted only if it can be located and is not lent.
            return m_books->locate(QStringLiteral("ID"), id) &&
                   m_books->value(QStringLiteral("READERID")).toInt() <= 0;
        },
        // through the dataset, so the record rules still decide
        [this](int) { return m_books->remove(); }, &MarkedRows::deleteReport);
}

// Bulk return and bulk delete: the question, the walk over the marked rows
// from the last marked to the first, then the marks cleared, the list read
// again and the report.
void TfrmMedia::runOnMarked(const QString& question, const std::function<bool(int)>& eligible,
                            const std::function<bool(int)>& action,
                            QString (*report)(const MarkedRows::Count&))
{
    // The marked IDs are read before saveIfEditing, and that list drives the walk.
    const QList<int> ids = table->dsBooks->marked();
    if (!saveIfEditing()) return;
    MarkedRows::Count count;
    if (Dialogs::instance().message(question, Dialogs::Icon::Warning, Dialogs::Buttons::YesNo) ==
        Dialogs::Button::Yes) {
        walkMarked([&] {
            count = MarkedRows::walk(ids, eligible, action,
                                     [](const QString& error) { Dialogs::instance().error(error); });
        });
    }
    // Marks are cleared and the list is read again even when the answer was No.
    table->dsBooks->clearMarks();
    showMarkedCount();
    m_books->refresh();
    old_id = -2;
    DataChange();
    // A visited count of 0, as after a No, shows the cancelled message instead of the report.
    Dialogs::instance().showMessage(count.visited() == 0 ? MarkedRows::cancelledMessage() : report(count));
}

void TfrmMedia::mmReviewDblClick()
{
    TfrmHTMLView w(this);
    w.SetHTML(details->mmReview->toPlainText());
    Dialogs::instance().execModal(&w);
}

void TfrmMedia::btnClassSetClick()
{
    if (!m_books->hasCurrentRow()) return;
    // The class set needs the school-book fields complete; otherwise the template message is
    // shown.
    if (!checkSchoolbookFields()) {
        Dialogs::instance().showMessage(ClassSet::incompleteTemplate());
        return;
    }
    takeSubject();
    // Pending edits are saved before the class-set window opens; a failed save stops it.
    if (m_books->isEditing() && !postRecord()) return;
    const int id = m_books->value(QStringLiteral("ID")).toInt();
    m_classSet->FormShow();
    Dialogs::instance().execModal(m_classSet);
    m_books->refresh();
    // The refresh may move the cursor, so the medium is located again by its ID.
    if (m_books->value(QStringLiteral("ID")).toInt() != id) m_books->locate(QStringLiteral("ID"), id);
}
