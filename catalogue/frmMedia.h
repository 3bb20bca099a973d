#pragma once

#include "catalogue/extsearch.h"
#include "catalogue/uiMediaTablePage.h"
#include "platform/uiDBNavigator.h"

#include <QColor>
#include <QDialog>
#include <QImage>
#include <QList>
#include <functional>
#include <optional>

namespace MarkedRows {
struct Count;
}
class DataBinder;
class QBoxLayout;
class Dataset;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTabWidget;
class Tdmtamlo_sql;
class TfrmClassSet;

namespace MediaWindow {
class CoAuthorsPage;
class DetailsPage;
class FreeFieldsPage;
class HistoryPage;
class RecordInfoPage;
} // namespace MediaWindow

// "frmMedia" (caption "Medien"): the catalogue. Works directly on the data
// module's qryBooks, so the window's current medium is the program's current
// medium. Created once at start and shown modally (Dialogs::execModal).
//
// Other windows use:
//   showWithSearch(text)  puts text into the quick search (e.g.
//                         "#CLASSOVERFLOW#" for the media lent to pupils who
//                         left) and shows the window modally;
//   showMedium(bookId)    positions on the medium and shows the window modally;
//   returnBook(id, mask)  returns the medium through returnBookHook, then
//                         reopens the list on the same medium;
//   hasValidImage()       the current medium has a picture that exists;
//   CheckAntolinLepion()  matches the current medium against the reading-
//                         programme lists and stores the result;
//   MultiAbruf            set while the lookup runs for many marked rows (the
//                         lookup window keeps quiet then);
//   printing              set while a single label prints with the database
//                         closed (no refresh on activation).
//
// Hooks (set by the program; an empty hook disables its button or entry):
//   pickAuthor      shows the authors window as picker; true = the picked
//                   author is dm.qryAuthors' current row ("Autor hinzufügen"
//                   of the co-author page);
//   editAuthors, editPublishers  the authors / publishers windows
//                   ("Autor &ändern" / "Verlag &ändern");
//   newAuthor, newPublisher  the new-author / new-publisher windows: the id
//                   of the author or publisher created or picked (none when
//                   cancelled), which the medium then gets;
//   showReader      shows the readers window on a reader (double click in the
//                   loan history);
//   lendBook        lends the medium in the lending window's direct mode;
//   returnBookHook  returns the medium through the lending window (showMask:
//                   the lending window is shown while it works); true = done;
//   reserveBook     asks for the reader of a reservation (the reader search);
//                   returns the reader's id, 0 when none was chosen;
//   internetLookup  shows the internet lookup window for a search key; it
//                   writes what it finds into the current medium;
//   printLabelPage  prints the pending book-data labels (askUser: ask first);
//   askImageAction  the "Bild einfügen" choice when a picture with the same
//                   ISBN exists: "REPLACE", "ADD" or "CANCEL".
class TfrmMedia : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmMedia(Tdmtamlo_sql& dm, QWidget* parent = nullptr);
    ~TfrmMedia() override;

    // --- for other windows ---
    void showWithSearch(const QString& text);
    void showMedium(int bookId);
    bool returnBook(int id, bool showMask);
    bool hasValidImage();
    void CheckAntolinLepion();
    bool MultiAbruf = false;
    bool printing = false;
    // The subject box shows a subject that another window wrote into the medium.
    void showSubject(const QString& subject);

    // --- hooks ---
    std::function<bool()> pickAuthor;
    std::function<void()> editAuthors;
    std::function<void()> editPublishers;
    std::function<std::optional<int>()> newAuthor;
    std::function<std::optional<int>()> newPublisher;
    std::function<void(int readerId)> showReader;
    std::function<void(int bookId)> lendBook;
    std::function<bool(int bookId, bool showMask)> returnBookHook;
    std::function<int()> reserveBook;
    std::function<void(const QString& searchKey)> internetLookup;
    std::function<void(bool askUser)> printLabelPage;
    std::function<QString(const QImage& present, const QImage& fresh)> askImageAction;

    // --- window state ---
    QColor bgColor;
    int old_id = -1;
    QString old_class_from, old_class_to;
    bool old_isSchoolbook = false;
    int lastSortOrder = 0;

    // --- the window's steps (named as the librarian's actions) ---
    void FormActivate();
    void FormClose();
    void loadGridSettings();
    void applyRights();
    void setNavigatorButtons();
    void setSchoolbookControls();
    bool checkSchoolbookFields();
    void showMarkedCount();

    void edSearchChange();
    void cbOnlyMarkedClick();
    void cbSortOrderChange();
    void btnExtSearchClick();
    void DBNavigator1Click(TDBNavigator::Button b);
    void btnNewClick();
    void btnSaveClick();      // "Speichern und Neu"
    void btnSaveCloseClick(); // "Speichern und Schließen"
    void btnCancelClick();
    void edBarcodeExit();
    void mnCreateBarcodeClick();
    void btnInternetLookupClick();
    void mnMultiLookupClick(); // "&Buchdatenabruf für markierte Zeilen"
    // --- marked rows, review, class set (frmMediaMarked.cpp) ---
    void mnMultiEditClick();    // "&Mehrfachänderung für markierte Zeilen"
    void mnReturnMarkedClick(); // "&Zurückgeben der markierten Medien "
    void mnDeleteMarkedClick(); // "&Löschen der markierten Zeilen"
    void mmReviewDblClick();    // the review in the HTML view
    void btnClassSetClick();    // "Klassensatz erstellen"
    TfrmClassSet* classSetWindow() const { return m_classSet; }
    void btnPrintLabelClick();
    void cbSchoolbookClick();
    void edClassEnter();
    void edClassExit();
    void btnInsertImageClick();
    void btnDeleteImageClick();
    void takeNewReference(const std::function<std::optional<int>()>& create, Dataset* list,
                          const QString& field);
    void mnNewAuthorClick();
    void mnEditAuthorsClick();
    void mnNewPublisherClick();
    void mnEditPublishersClick();
    void btnLendClick();
    void btnReturnClick();
    void btnReserveClick();
    void btnDeleteReservationClick();

    // The table page's marked rows.
    MediaWindow::MediaTableModel* tableModel() const { return table->dsBooks; }

public Q_SLOTS:
    void reject() override;

protected:
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;
    void done(int r) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // --- building (frmMedia.cpp) ---
    void buildPages();
    void buildSearchPanel();
    void buildButtons(QBoxLayout* root);
    void bindRecord();
    void connectDetails();
    void connectPages();

    // --- record display ---
    void DataChange();
    void showLoanButtons(bool hasRow);
    void pcMainChange(int index);
    void tsTableShow();
    // An author or publisher changed in its own window: the drop-down reads
    // its list again.
    void editReferences(const std::function<void()>& edit, Dataset* list);

    // --- saving (frmMediaSaving.cpp) ---
    // Writes what the focused field still holds and posts; false (the row
    // stays in edit, the librarian was told why) when it cannot be saved.
    bool postRecord();
    // Saves a pending edit before the list is re-read; false when refused.
    bool saveIfEditing();
    void navigatorInsert();
    void navigatorPost();
    void afterNavigatorPost();
    // The subject typed into its drop-down goes into the medium before it is saved.
    void takeSubject();
    // After a new medium, the newest comes first in the list.
    void sortNewestFirst();
    void runFilter();
    void applySortOrder(int index);
    void setSortCombo(int index);
    void reopenOnMedium(int id);
    bool ensureSaved();
    // Esc or the title bar while a medium is edited: true when the window may
    // close (saved, dropped, or nothing pending).
    bool settleBeforeClosing();
    // An inserted medium nobody typed into yet is dropped; true when it was.
    bool dropUntouchedInsert();

    Tdmtamlo_sql& m_dm;
    Dataset* m_books;
    DataBinder* binder = nullptr;
    Dataset* qryAuthorList = nullptr;
    Dataset* qryPublisherList = nullptr;

    // search panel
    QLabel* lblHeading = nullptr;
    QLineEdit* edSearch = nullptr;
    QComboBox* cbSortOrder = nullptr;
    QCheckBox* cbDesc = nullptr;
    QCheckBox* cbOnlyMarked = nullptr;
    QPushButton* btnExtSearch = nullptr;
    QLabel* lblMarked = nullptr;
    TDBNavigator* DBNavigator1 = nullptr;

    // pages
    QTabWidget* pcMain = nullptr;
    MediaWindow::DetailsPage* details = nullptr;
    MediaWindow::TablePage* table = nullptr;
    MediaWindow::FreeFieldsPage* freeFields = nullptr;
    MediaWindow::CoAuthorsPage* coAuthors = nullptr;
    MediaWindow::HistoryPage* history = nullptr;
    MediaWindow::RecordInfoPage* recordInfo = nullptr;

    // buttons
    QPushButton* btnNew = nullptr;
    QPushButton* btnSave = nullptr;
    QPushButton* btnSaveClose = nullptr;
    QPushButton* btnCancel = nullptr;

    // Marked rows are returned or deleted one after the other: the record on
    // show is not redrawn for each.
    void walkMarked(const std::function<void()>& walk);
    void runOnMarked(const QString& question, const std::function<bool(int)>& eligible,
                     const std::function<bool(int)>& action, QString (*report)(const MarkedRows::Count&));

    TfrmClassSet* m_classSet = nullptr;
    bool m_skipActivation = false;
    bool m_inDataChange = false;
    bool m_closing = false;
    bool m_extSearch = false;      // the list shows an extended search
    QList<ExtSearchRow> m_extRows; // offered again at the next extended search
};
