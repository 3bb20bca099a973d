#pragma once

#include "lookup/lookupsearch.h"

#include <QDialog>
#include <functional>
#include <memory>

class HttpCancel;
class QCheckBox;
class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;
class QMenu;
class QPlainTextEdit;
class QPushButton;
class Tdmtamlo_sql;

// "Buchdatenabruf in Internet-Datenbanken": asks the chosen book-data service
// for the current medium of dm.qryBooks, shows what it found with a box per
// field and writes the ticked fields into the medium. Created once and shown
// modally; each showing starts a new lookup. In bulk mode (MultiAbruf) it
// takes over what the search ticked and closes by itself, without messages.
//
// Hooks (set by the program; empty = skipped):
//   fullLabelPage   a page of book-data labels is full after the save;
//   printLabelPage  prints it (askUser: ask first);
//   showSubject     the media window shows a school book's subject.
class TfrmInternetLookup : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmInternetLookup(Tdmtamlo_sql& dm, QWidget* parent = nullptr);
    ~TfrmInternetLookup() override;

    QString SearchText;     // set by the caller before showing
    QString SearchText_old; // the search text as the caller gave it
    bool MultiAbruf = false;

    std::function<bool()> fullLabelPage;
    std::function<void(bool askUser)> printLabelPage;
    std::function<void(const QString& subject)> showSubject;

    // The caller's part before showing: the search text (the free text
    // emptied) and the mode.
    void prepare(const QString& searchText, bool bulk);

    // The window's steps.
    void FormActivate();
    void RunSearch(int startRecord);
    void ClearResult();
    void cbItemDataServiceChange(int index);
    void btnRepeatClick();
    void btnPrevClick();
    void btnNextClick();
    void btnOKClick();
    void btnCancelClick();
    void sendLookupErrorClick();

    // What the last lookup holds (tests, and the bulk lookup's caller).
    const LookupSearch& search() const { return *m_search; }
    bool isSearching() const { return m_searching; }

public Q_SLOTS:
    void reject() override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    struct FieldRow
    {
        QCheckBox* box = nullptr;
        QLabel* label = nullptr;
    };
    void buildResultPanel(QWidget* panel);
    void buildImagePanel(QWidget* panel);
    void buildBar();
    void showResult();
    void readBoxes();
    void runGuarded(const std::function<void()>& step);
    void setBrowseStates();
    void finishClose(int result);

    Tdmtamlo_sql& m_dm;
    std::unique_ptr<HttpCancel> m_cancel;
    std::unique_ptr<LookupSearch> m_search;
    bool m_searching = false;
    bool m_closeWanted = false;
    bool m_shownOnce = false;

public:
    // Controls (names as the program's other parts and the tests know them).
    QWidget* panelResult = nullptr;
    QWidget* panelImage = nullptr;
    FieldRow rowTitle, rowSubTitle, rowAuthor, rowPublisher, rowPublicationDate, rowISBN, rowBarcode,
        rowPrice, rowEdition, rowMediaType;
    QLabel* lblTitle = nullptr;
    QLabel* lblPages = nullptr;
    QLabel* lblPagesCaption = nullptr;
    QLabel* lblUnformattedPrice = nullptr;
    QCheckBox* cbKeywords = nullptr;
    QCheckBox* cbReview = nullptr;
    QPlainTextEdit* memKeywords = nullptr;
    QPlainTextEdit* sMemoReview = nullptr;
    QPushButton* btnPrev = nullptr;
    QPushButton* btnNext = nullptr;
    QLabel* sImage1 = nullptr;
    QLabel* lblNoImage = nullptr;
    QLabel* lblSearchText = nullptr;
    QLabel* lblResults = nullptr;
    QCheckBox* cbReplaceImage = nullptr;
    QCheckBox* cbPicture = nullptr;
    QPlainTextEdit* sMemo1 = nullptr;
    QMenu* pmLog = nullptr;
    QComboBox* cbItemDataService = nullptr;
    QLineEdit* edSearchText = nullptr;
    QCheckBox* sCBJapanese = nullptr;
    QPushButton* btnOk = nullptr;
    QPushButton* Button1 = nullptr;
    QPushButton* btnCancel = nullptr;
};
