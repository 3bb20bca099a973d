#pragma once

#include <QColor>
#include <QStringList>
#include <QVariant>
#include <QWidget>
#include <array>

class DataBinder;
class Dataset;
class QAction;
class QBoxLayout;
class QCheckBox;
class QComboBox;
class QGridLayout;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QToolButton;
class Tdmtamlo_sql;

namespace MediaWindow {

class CoverPanel;

// "Details": the fields of the current medium (the data module's qryBooks),
// the school-book, stock and reading-programme groups, the review; beside
// them the cover picture, the loan and the reservation, and the buttons of the
// medium's operations. The window connects the buttons and menu entries.
class DetailsPage : public QWidget
{
    Q_OBJECT
public:
    explicit DetailsPage(Tdmtamlo_sql& dm, QWidget* parent = nullptr);

    // Binds the record's controls; the drop-downs list authors and
    // publishers from their own datasets.
    void bind(DataBinder* binder, Dataset* authorList, Dataset* publisherList);

    // --- record display ---
    // The names of the reader who has the medium and of the one who reserved
    // it, read again only when one of them changed (or after forgetReaderNames).
    void showReaderNames();
    void forgetReaderNames() { m_shownReaderIds = QVariant(); }
    // The subject of a medium put on show (no change of the record).
    void showSubject(const QString& subject);
    // The subject lists are read when they are first needed after
    // fillSubjects(): the distinct subjects of 100,000 media cost a scan,
    // which the window need not pay unless the librarian opens a list.
    void fillSubjects();
    const QStringList& subjects();

    // --- school books ---
    void setSchoolbookControls(bool write);
    // Paints the fields a school book lacks (and a missing media type) red on
    // the ground colour; false when one is missing or it is no school book.
    bool checkSchoolbookFields(bool noMediatype, const QColor& ground);

    // record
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

    // beside the record
    CoverPanel* cover = nullptr;
    QLabel* lblReader = nullptr;
    QLabel* lblDateOut = nullptr;
    QLabel* lblDateBack = nullptr;
    QLabel* lblReservedReader = nullptr;
    QLabel* lblReservedFrom = nullptr;
    QLabel* lblReservedUntil = nullptr;
    QLabel* lblReservedMailSent = nullptr; // "reserv.-Mail am"
    QPushButton* btnLend = nullptr;
    QPushButton* btnReturn = nullptr;
    QPushButton* btnReserve = nullptr;
    QPushButton* btnDeleteReservation = nullptr;
    QPushButton* btnInternetLookup = nullptr;
    QPushButton* btnClassSet = nullptr;
    QPushButton* btnPrintLabel = nullptr;

    // pop-up menus of the barcode field and the two drop-downs
    QAction* mnCreateBarcode = nullptr;
    QAction* mnNewAuthor = nullptr;
    QAction* mnEditAuthors = nullptr;
    QAction* mnNewPublisher = nullptr;
    QAction* mnEditPublishers = nullptr;
    // the same commands as small buttons beside their fields
    QToolButton* btnCreateBarcode = nullptr;
    QToolButton* btnNewAuthor = nullptr;
    QToolButton* btnNewPublisher = nullptr;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void createRecordFields();
    QGridLayout* recordForm();
    QBoxLayout* groups();
    QBoxLayout* sidePanel();
    // The loan and the reservation: a reader's name and two dates ("Leser",
    // "am", "bis") in a group, the group's buttons go below them.
    struct ReaderDates
    {
        QGroupBox* box = nullptr;
        QGridLayout* grid = nullptr;
        QLabel* reader = nullptr;
        QLabel* from = nullptr;
        QLabel* until = nullptr;
    };
    // The object names of the group and its three values.
    using Names = std::array<const char*, 4>;
    ReaderDates readerDatesGroup(const QString& title, const Names& names);
    void buildMenus();
    void setTabOrder();

    void cbSubjectUserChange(const QString& text);
    void showMediatypeHint(bool show);
    void paintMissing(QWidget* w, bool missing, const QColor& ground);

    Tdmtamlo_sql& m_dm;
    Dataset* m_books;
    bool m_loadingSubject = false;
    bool m_subjectsRead = false;
    QStringList m_subjects; // the subjects of all media (pick lists)
    QVariant m_shownReaderIds;
};

} // namespace MediaWindow
