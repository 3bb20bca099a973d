#pragma once

#include "catalogue/extsearch.h"
#include "platform/DatasetModel.h"
#include "platform/uiDBNavigator.h"

#include <QColor>
#include <QDialog>
#include <QHash>
#include <QImage>
#include <QList>
#include <QPointer>
#include <QSet>
#include <functional>

class DataBinder;
class Dataset;
class QAction;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QKeyEvent;
class QLabel;
class QLineEdit;
class QMenu;
class QPlainTextEdit;
class QPushButton;
class QTabWidget;
class QTableView;
class QToolButton;
class Tdmtamlo_sql;

namespace MediaWindow {

// The table page: the media list with a row-number column ("Zeile"), red rows
// for delisted media, marked rows, flags as check boxes, in-place editing
// with the write right.
class MediaTableModel : public DatasetModel
{
    Q_OBJECT
public:
    explicit MediaTableModel(Dataset* dataset, QObject* parent = nullptr);

    void setEditable(bool editable) { m_editable = editable; }
    bool isEditable() const { return m_editable; }
    // Marked rows by the medium's ID, in marking order.
    const QList<int>& marked() const { return m_marked; }
    bool isMarked(int row) const;
    void toggleMark(int row);
    void mark(int row);
    void clearMarks();
    // Column titles that come from the settings (the free texts).
    void setCaption(const QString& field, const QString& caption);

    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

    static const QString kRowNumber; // the "Zeile" column's field

private:
    int idAt(int row) const;
    bool isFlag(const QString& field) const;
    bool isReadOnly(const QString& field) const;
    bool write(int row, const QString& field, const QVariant& value);

    bool m_editable = false;
    QList<int> m_marked;
    QSet<int> m_markedSet;
    QHash<QString, QString> m_captions;
};

// The loan history: the "Termin" cell coloured by the due date.
class HistoryModel : public DatasetModel
{
    Q_OBJECT
public:
    using DatasetModel::DatasetModel;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
};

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
//   newAuthor, newPublisher  the new-author / new-publisher windows; true =
//                   dm.fAuthorID / dm.fPublisherID holds the new id, which the
//                   medium then gets;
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

    // --- hooks ---
    std::function<bool()> pickAuthor;
    std::function<void()> editAuthors;
    std::function<void()> editPublishers;
    std::function<bool()> newAuthor;
    std::function<bool()> newPublisher;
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
    void cbSchoolbookClick();
    void edClassEnter();
    void edClassExit();
    void btnInsertImageClick();
    void btnDeleteImageClick();
    void btnAddCoAuthorClick();
    void btnDeleteCoAuthorClick();
    void takeNewReference(const std::function<bool()>& create, int& id, Dataset* list, const QString& field);
    void mnNewAuthorClick();
    void mnEditAuthorsClick();
    void mnNewPublisherClick();
    void mnEditPublishersClick();
    void btnLendClick();
    void btnReturnClick();
    void btnReserveClick();
    void btnDeleteReservationClick();
    void mnResetColumnsClick();

    // The table page's marked rows.
    MediaWindow::MediaTableModel* tableModel() const { return dsBooks; }

public Q_SLOTS:
    void reject() override;

protected:
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;
    void done(int r) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // --- building (frmMedia.cpp, frmMediaPages.cpp) ---
    void buildSearchPanel(QWidget* host);
    QWidget* buildDetailsPage();
    QWidget* buildTablePage();
    QWidget* buildFreeFieldsPage();
    QWidget* buildCoAuthorsPage();
    QWidget* buildHistoryPage();
    QWidget* buildRecordInfoPage();
    void bindDetails();

    // --- record display ---
    void DataChange();
    void showReaderNames();
    void showCover();
    void showPicture(const QImage& image);
    void refreshCoAuthors();
    void refreshHistory();
    void pcMainChange(int index);
    void tsTableShow();
    void tsFreeFieldsShow();
    void fillSubjects();
    // The distinct subjects, read on first use after fillSubjects().
    const QStringList& subjects();
    void cbSubjectUserChange(const QString& text);
    void paintMissing(QWidget* w, bool missing);
    void showMediatypeHint(bool show);

    // --- saving ---
    // Writes what the focused field still holds and posts; false (the row
    // stays in edit, the librarian was told why) when it cannot be saved.
    bool postRecord();
    // Saves a pending edit before the list is re-read; false when refused.
    bool saveIfEditing();
    void navigatorInsert();
    void navigatorPost();
    void afterNavigatorPost();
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
    // Runs an action and shows a database error as a message instead of
    // letting it end the action half-way.
    void guarded(const std::function<void()>& action);

    // --- table page ---
    bool tableKey(QKeyEvent* event);

    Tdmtamlo_sql& m_dm;
    Dataset* m_books;
    DataBinder* binder = nullptr;
    Dataset* qryAuthorList = nullptr;
    Dataset* qryPublisherList = nullptr;
    Dataset* qryCoAuthors = nullptr;
    Dataset* qryHistory = nullptr;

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
    QWidget* tsDetails = nullptr;
    QWidget* tsTable = nullptr;
    QWidget* tsFreeFields = nullptr;
    QWidget* tsCoAuthors = nullptr;
    QWidget* tsHistory = nullptr;
    QWidget* tsRecordInfo = nullptr;

    // details
    QLineEdit* edBarcode = nullptr;
    QLineEdit* edISBN = nullptr;
    QLineEdit* edISBNShort = nullptr;
    QLineEdit* edTitle = nullptr;
    QLineEdit* edSubTitle = nullptr;
    QComboBox* cbAuthor = nullptr;
    QComboBox* cbPublisher = nullptr;
    QLineEdit* edInventoryNo = nullptr;
    QComboBox* cbMediatype = nullptr;
    QLineEdit* edPublishingDate = nullptr;
    QLineEdit* edEdition = nullptr;
    QLineEdit* edPrice = nullptr;
    QLineEdit* edReadersAge = nullptr;
    QLineEdit* edRLabel = nullptr;
    QLineEdit* edKeywords = nullptr;
    QLineEdit* edHyperlink = nullptr;
    QLineEdit* edDelisted = nullptr;
    QCheckBox* cbPMark = nullptr;
    QCheckBox* cbPrintLabel = nullptr;
    QGroupBox* gbSchoolbook = nullptr;
    QCheckBox* cbSchoolbook = nullptr;
    QCheckBox* cbUseClass = nullptr;
    QLineEdit* edClassFrom = nullptr;
    QLineEdit* edClassTo = nullptr;
    QComboBox* cbSubject = nullptr;
    QGroupBox* gbAntolin = nullptr;
    QCheckBox* cbAntolin = nullptr;
    QLineEdit* edAntolinSince = nullptr;
    QLineEdit* edAntolinNumRead = nullptr;
    QPlainTextEdit* mmReview = nullptr;
    QLabel* imgCover = nullptr;
    QPushButton* btnInsertImage = nullptr;
    QPushButton* btnDeleteImage = nullptr;
    QLabel* lblReader = nullptr;
    QLabel* lblDateOut = nullptr;
    QLabel* lblDateBack = nullptr;
    QLabel* lblReservedReader = nullptr;
    QLabel* lblReservedFrom = nullptr;
    QLabel* lblReservedUntil = nullptr;
    QPushButton* btnLend = nullptr;
    QPushButton* btnReturn = nullptr;
    QPushButton* btnReserve = nullptr;
    QPushButton* btnDeleteReservation = nullptr;
    QPushButton* btnInternetLookup = nullptr;
    QPushButton* btnClassSet = nullptr;
    QPushButton* btnPrintLabel = nullptr;
    QAction* mnCreateBarcode = nullptr;
    QAction* mnNewAuthor = nullptr;
    QAction* mnEditAuthors = nullptr;
    QAction* mnNewPublisher = nullptr;
    QAction* mnEditPublishers = nullptr;

    // free fields
    QList<QLabel*> lblFreetext;
    QList<QLineEdit*> edFreetext;
    QList<QCheckBox*> cbFreeBoolean;

    // table
    QTableView* grdBooks = nullptr;
    MediaWindow::MediaTableModel* dsBooks = nullptr;
    QMenu* pmTable = nullptr;
    QAction* mnResetColumns = nullptr;

    // co-authors and history
    QTableView* grdCoAuthors = nullptr;
    DatasetModel* dsCoAuthors = nullptr;
    QPushButton* btnAddCoAuthor = nullptr;
    QPushButton* btnDeleteCoAuthor = nullptr;
    QTableView* grdHistory = nullptr;
    MediaWindow::HistoryModel* dsHistory = nullptr;

    // record info
    QLabel* lblCreateDate = nullptr;
    QLabel* lblCreateUser = nullptr;
    QLabel* lblUpdateDate = nullptr;
    QLabel* lblUpdateUser = nullptr;

    // buttons
    QPushButton* btnNew = nullptr;
    QPushButton* btnSave = nullptr;
    QPushButton* btnSaveClose = nullptr;
    QPushButton* btnCancel = nullptr;

    bool m_loadingSubject = false;
    bool m_subjectsRead = false;
    bool m_skipActivation = false;
    bool m_inDataChange = false;
    bool m_closing = false;
    QVariant m_shownImageId;      // the picture on show belongs to this IMAGEID ...
    int m_shownImageBook = -1;    // ... of this medium
    bool m_imageValid = false;    // its row exists
    bool m_imageReadable = false; // and it could be decoded
    QVariant m_shownReaderIds;
    bool m_extSearch = false;      // the list shows an extended search
    QList<ExtSearchRow> m_extRows; // offered again at the next extended search
    QStringList m_subjects;        // the subjects of all media (pick lists)
};
