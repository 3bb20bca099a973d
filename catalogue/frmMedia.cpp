// The media window: creation and the wiring of its pages, activation and
// closing, rights, the record on show, the lending and reservation buttons
// and what other windows call. The pages are classes of their own
// (uiMedia*Page.h, the cover picture uiMediaCoverPanel.h); the search, the
// navigator and saving are in frmMediaSaving.cpp; the medium's fields
// (barcode, lookup, school books, reading programmes, pictures, authors and
// publishers) in frmMediaFields.cpp.

#include "catalogue/frmMedia.h"

#include "catalogue/frmClassSet.h"
#include "catalogue/mediacovers.h"
#include "catalogue/medialists.h"
#include "catalogue/mediarules.h"
#include "catalogue/uiMediaCoAuthorsPage.h"
#include "catalogue/uiMediaCoverPanel.h"
#include "catalogue/uiMediaDetailsPage.h"
#include "catalogue/uiMediaFreeFieldsPage.h"
#include "catalogue/uiMediaHistoryPage.h"
#include "catalogue/uiMediaRecordInfoPage.h"
#include "catalogue/uiMediaWidgets.h"
#include "data/dmTamlo.h"
#include "data/reservations.h"
#include "data/settings.h"
#include "platform/Clock.h"
#include "platform/Dataset.h"
#include "platform/Dialogs.h"
#include "platform/RegistryStore.h"
#include "platform/uiButtonRow.h"
#include "platform/uiDataBinder.h"
#include "tools/gridlayout.h"
#include "tools/windowpos.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QFileDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QTabWidget>
#include <QTableView>
#include <QVBoxLayout>

using namespace MediaWindow;

namespace {

// This key stores the window's position and current page.
const QString kWindowKey = QStringLiteral("Media");
// This name stores the grid's column layout.
const QString kGridName = QStringLiteral("MediaGrid");
// This user registry value holds the index of the chosen sort order.
const QString kSortOrderValue = QStringLiteral("SortOrderBooks");

} // namespace

// ---------------------------------------------------------------- creating

TfrmMedia::TfrmMedia(Tdmtamlo_sql& dm, QWidget* parent) : QDialog(parent), m_dm(dm), m_books(dm.qryBooks)
{
    setObjectName(QStringLiteral("frmMedia"));
    setWindowTitle(QStringLiteral("Medien"));
    // The maximize button is added because a dialog has none by default.
    setWindowFlag(Qt::WindowMaximizeButtonHint);
    setSizeGripEnabled(true);

    // The drop-downs have lists of their own: the shared author and publisher
    // datasets follow the search of their windows.
    qryAuthorList = new Dataset(dm.ZConnection1, this, QStringLiteral("qryAuthorList"));
    // Both lists are read-only.
    qryAuthorList->setSQL(MediaLists::authorListSql());
    qryAuthorList->setReadOnly(true);
    qryPublisherList = new Dataset(dm.ZConnection1, this, QStringLiteral("qryPublisherList"));
    qryPublisherList->setSQL(MediaLists::publisherListSql());
    qryPublisherList->setReadOnly(true);

    auto* root = new QVBoxLayout(this);
    lblHeading = named(new ElidedLabel(this), "lblHeading");
    QFont headingFont = lblHeading->font();
    headingFont.setBold(true);
    // The heading is bold and 1.4 times the default point size.
    headingFont.setPointSizeF(headingFont.pointSizeF() * 1.4);
    lblHeading->setFont(headingFont);
    // Plain text, so a title containing markup characters is shown as typed.
    lblHeading->setTextFormat(Qt::PlainText);
    // The search panel's widgets and DBNavigator1 must exist before the group box and navigator
    // row below place them.
    buildSearchPanel();
    root->addWidget(lblHeading);
    // The pages must exist before buildButtons, which reaches into details->btnReserve, and before
    // binding.
    buildPages();

    // search panel and navigator above the pages
    auto* searchBox = named(new QGroupBox(this), "pnlSearch");
    auto* search = new QGridLayout(searchBox);
    search->addWidget(new QLabel(QStringLiteral("Suchbegriff"), searchBox), 0, 0);
    search->addWidget(edSearch, 0, 1);
    search->addWidget(new QLabel(QStringLiteral("Sortierung"), searchBox), 0, 2);
    search->addWidget(cbSortOrder, 0, 3);
    search->addWidget(cbDesc, 0, 4);
    search->addWidget(cbOnlyMarked, 0, 5);
    search->addWidget(btnExtSearch, 0, 6);
    search->addWidget(lblMarked, 0, 7);
    search->setColumnStretch(1, 3);
    search->setColumnStretch(8, 1);
    root->addWidget(searchBox);
    auto* navRow = new QHBoxLayout;
    navRow->addWidget(DBNavigator1);
    navRow->addStretch();
    root->addLayout(navRow);
    root->addWidget(pcMain, 1);
    buildButtons(root);

    // bindRecord runs before connectDetails, so the binder's connections come first on the shared
    // controls.
    bindRecord();
    connectDetails();
    connectPages();

    resize(1180, 780);
    RestoreWindowPos(this, kWindowKey, pcMain);
    // The layout as designed is stored before loadGridSettings applies the saved one.
    storeGridResetLayout(table->grdBooks, kGridName, m_dm.fScaleFactor);
    coAuthors->close();
    loadGridSettings();
    // The title field's normal base colour is kept; checkSchoolbookFields receives it as bgColor.
    bgColor = details->edTitle->palette().color(QPalette::Base);
    // The class-set dialog is made once and owned by this window.
    m_classSet = new TfrmClassSet(dm, this);
}

TfrmMedia::~TfrmMedia()
{
    // The data module's callback is cleared, so an insert after destruction no longer calls into
    // this window.
    m_dm.onMediaInserted = nullptr;
}

void TfrmMedia::buildSearchPanel()
{
    edSearch = lineEdit("edSearch", this);
    edSearch->setPlaceholderText(QStringLiteral("Titel, Autor, Barcode, ISBN, Stichwort ..."));
    edSearch->setClearButtonEnabled(true);
    edSearch->setToolTip(QStringLiteral("Die Suche beginnt ab dem dritten Zeichen."));
    cbSortOrder = named(new QComboBox(this), "cbSortOrder");
    cbSortOrder->addItems(MediaRules::sortOrderItems());
    cbDesc = named(new QCheckBox(QStringLiteral("absteigend"), this), "cbDesc");
    cbOnlyMarked = named(new QCheckBox(QStringLiteral("nur markierte"), this), "cbOnlyMarked");
    btnExtSearch = button(QStringLiteral("erweiterte Suche"), "btnExtSearch", this);
    lblMarked = named(new QLabel(this), "lblMarked");
    lblMarked->hide();
    DBNavigator1 = new TDBNavigator(this);
    DBNavigator1->setDeleteButtons(Dialogs::Buttons::YesNo);

    // Every keystroke calls edSearchChange.
    connect(edSearch, &QLineEdit::textChanged, this, [this] { guarded([this] { edSearchChange(); }); });
    connect(cbOnlyMarked, &QCheckBox::clicked, this, [this] { guarded([this] { cbOnlyMarkedClick(); }); });
    connect(cbSortOrder, &QComboBox::currentIndexChanged, this,
            [this] { guarded([this] { cbSortOrderChange(); }); });
    connect(cbDesc, &QCheckBox::clicked, this, [this] { guarded([this] { cbSortOrderChange(); }); });
    connect(btnExtSearch, &QPushButton::clicked, this, [this] { guarded([this] { btnExtSearchClick(); }); });
}

void TfrmMedia::buildPages()
{
    pcMain = named(new QTabWidget(this), "pcMain");
    details = new DetailsPage(m_dm);
    table = new TablePage(m_dm);
    // The lambda reads details at call time, so the table always gets the current subject list.
    table->subjects = [this] { return details->subjects(); };
    // the grid follows the medium while its page is shown
    connect(m_books, &Dataset::currentRowChanged, this, [this] {
        if (pcMain->currentWidget() == table) table->syncRow();
    });
    freeFields = new FreeFieldsPage;
    coAuthors = new CoAuthorsPage(m_dm);
    history = new HistoryPage(m_dm);
    recordInfo = new RecordInfoPage;
    pcMain->addTab(details, QStringLiteral("Details"));
    pcMain->addTab(table, QStringLiteral("Tabelle"));
    pcMain->addTab(freeFields, QStringLiteral("Freifelder"));
    pcMain->addTab(coAuthors, QStringLiteral("Co-Autoren"));
    pcMain->addTab(history, QStringLiteral("Verleih-Historie"));
    pcMain->addTab(recordInfo, QStringLiteral("Datensatz-Kennung"));
}

void TfrmMedia::buildButtons(QBoxLayout* root)
{
    // Alt keys, so that a medium is captured without leaving the keyboard;
    // the same keys as in the readers window where the captions allow.
    btnNew = button(QStringLiteral("&Neu"), "btnNew", this);
    btnSave = button(QStringLiteral("Speichern &und Neu"), "btnSave", this);
    btnSaveClose = button(QStringLiteral("Speichern und &Schließen"), "btnSaveClose", this);
    btnCancel = button(QStringLiteral("Abbrechen"), "btnCancel", this);
    clickAtOnceOnAltKey({btnNew, btnSave, btnSaveClose, details->btnReserve});
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(btnNew);
    buttons->addWidget(btnSave);
    buttons->addStretch();
    buttons->addWidget(btnSaveClose);
    buttons->addWidget(btnCancel);
    root->addLayout(buttons);
}

// Binds the record's controls to qryBooks; the window's own handlers are
// connected after the binder's, so they see the value already written.
void TfrmMedia::bindRecord()
{
    // The binder works on qryBooks and is the one that applyRights later makes writable or not.
    binder = new DataBinder(m_books, this);
    binder->bindLabel(lblHeading, QStringLiteral("TITLE"));
    details->bind(binder, qryAuthorList, qryPublisherList);
    freeFields->bind(binder);
    recordInfo->bind(binder);
}

// The details page's fields, buttons and menu entries run the window's steps.
void TfrmMedia::connectDetails()
{
    DetailsPage* d = details;
    // The helper connects a signal to a member step wrapped in guarded. The step pointer is
    // captured by value for each connection.
    auto on = [this](auto* sender, auto signal, void (TfrmMedia::*step)()) {
        connect(sender, signal, this, [this, step] { guarded([this, step] { (this->*step)(); }); });
    };
    on(d->edBarcode, &QLineEdit::editingFinished, &TfrmMedia::edBarcodeExit);
    on(d->cbSchoolbook, &QCheckBox::clicked, &TfrmMedia::cbSchoolbookClick);
    // The class checkbox is not wrapped. It refreshes the school-book controls and re-checks the
    // fields at once.
    connect(d->cbUseClass, &QCheckBox::clicked, this, [this] {
        setSchoolbookControls();
        checkSchoolbookFields();
    });
    for (QLineEdit* e : {d->edClassFrom, d->edClassTo}) {
        // The filter routes focus-in on both class fields to edClassEnter.
        e->installEventFilter(this);
        on(e, &QLineEdit::editingFinished, &TfrmMedia::edClassExit);
    }
    on(d->mnCreateBarcode, &QAction::triggered, &TfrmMedia::mnCreateBarcodeClick);
    on(d->mnNewAuthor, &QAction::triggered, &TfrmMedia::mnNewAuthorClick);
    on(d->mnEditAuthors, &QAction::triggered, &TfrmMedia::mnEditAuthorsClick);
    on(d->mnNewPublisher, &QAction::triggered, &TfrmMedia::mnNewPublisherClick);
    on(d->mnEditPublishers, &QAction::triggered, &TfrmMedia::mnEditPublishersClick);
    on(d->cover->btnInsertImage, &QPushButton::clicked, &TfrmMedia::btnInsertImageClick);
    on(d->cover->btnDeleteImage, &QPushButton::clicked, &TfrmMedia::btnDeleteImageClick);
    on(d->btnLend, &QPushButton::clicked, &TfrmMedia::btnLendClick);
    on(d->btnReturn, &QPushButton::clicked, &TfrmMedia::btnReturnClick);
    on(d->btnReserve, &QPushButton::clicked, &TfrmMedia::btnReserveClick);
    on(d->btnDeleteReservation, &QPushButton::clicked, &TfrmMedia::btnDeleteReservationClick);
    on(d->btnInternetLookup, &QPushButton::clicked, &TfrmMedia::btnInternetLookupClick);
    on(d->btnPrintLabel, &QPushButton::clicked, &TfrmMedia::btnPrintLabelClick);
    on(d->btnClassSet, &QPushButton::clicked, &TfrmMedia::btnClassSetClick);
    // QPlainTextEdit receives mouse events on its viewport, so the filter sits there to see the
    // double-click.
    d->mmReview->viewport()->installEventFilter(this);
}

void TfrmMedia::connectPages()
{
    connect(btnNew, &QPushButton::clicked, this, [this] { guarded([this] { btnNewClick(); }); });
    connect(btnSave, &QPushButton::clicked, this, [this] { guarded([this] { btnSaveClick(); }); });
    connect(btnSaveClose, &QPushButton::clicked, this, [this] { guarded([this] { btnSaveCloseClick(); }); });
    // Cancel is connected without guarded.
    connect(btnCancel, &QPushButton::clicked, this, [this] { btnCancelClick(); });
    connect(DBNavigator1, &TDBNavigator::clicked, this,
            [this](TDBNavigator::Button b) { guarded([this, b] { DBNavigator1Click(b); }); });
    connect(pcMain, &QTabWidget::currentChanged, this,
            [this](int i) { guarded([this, i] { pcMainChange(i); }); });
    connect(table, &TablePage::marksChanged, this, [this] { showMarkedCount(); });
    connect(table, &TablePage::detailsWanted, this, [this] { pcMain->setCurrentWidget(details); });
    connect(table, &TablePage::multiLookupWanted, this, [this] { mnMultiLookupClick(); });
    connect(table, &TablePage::multiEditWanted, this, [this] { guarded([this] { mnMultiEditClick(); }); });
    connect(table, &TablePage::returnMarkedWanted, this,
            [this] { guarded([this] { mnReturnMarkedClick(); }); });
    connect(table, &TablePage::deleteMarkedWanted, this,
            [this] { guarded([this] { mnDeleteMarkedClick(); }); });
    // The chain stops at the first false: there is no picker, the record cannot be saved, or
    // nothing was picked.
    coAuthors->pickAuthor = [this] { return pickAuthor && ensureSaved() && pickAuthor(); };
    history->showReader = [this](int readerId) {
        if (showReader) showReader(readerId);
    };

    // The record on show follows the media list.
    connect(m_books, &Dataset::currentRowChanged, this, [this] { DataChange(); });
    connect(m_books, &Dataset::rowsReset, this, [this] { DataChange(); });
    connect(m_books, &Dataset::stateChanged, this, [this] { DataChange(); });
    connect(m_books, &Dataset::fieldChanged, this, [this] { DataChange(); });

    // A new medium (from here or elsewhere while the window is up) is typed
    // on the details page, beginning with its barcode.
    m_dm.onMediaInserted = [this] {
        if (!isVisible()) return;
        pcMain->setCurrentWidget(details);
        details->edBarcode->setFocus();
    };
}

// ---------------------------------------------------------------- activation and closing

void TfrmMedia::loadGridSettings()
{
    // Without an open connection, the sort order and grid layout stay as built.
    if (!m_books->connection() || !m_books->connection()->isOpen()) return;
    const RegistryStore store(RegistryStore::Scope::User);
    int order = 0;
    if (store.keyExists(RegistryStore::baseKey())) {
        bool ok = false;
        const int saved = store.readInteger(RegistryStore::baseKey(), kSortOrderValue, &ok);
        // A saved index is used only if it fits the combo. For example, with five items a stored 7
        // falls back to 0.
        if (ok && saved >= 0 && saved < cbSortOrder->count()) order = saved;
    }
    lastSortOrder = order;
    setSortCombo(order);
    guarded([this, order] { applySortOrder(order); });
    // a layout that cannot be read leaves the designed one
    loadGridLayout(table->grdBooks, kGridName, m_dm.fScaleFactor);
}

void TfrmMedia::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // The position is restored again on each showing, not only at construction.
    RestoreWindowPos(this, kWindowKey, pcMain);
    // A stored size no screen holds (a window once pushed wide by a long
    // text) or the designed size on a small screen: the window fits.
    if (const QScreen* s = screen()) {
        const QSize room = s->availableGeometry().size();
        // The window is clamped to the screen's free area. For example, 1180x780 on an area of
        // 1024x738 becomes 1024x738.
        if (width() > room.width() || height() > room.height())
            resize(qMin(width(), room.width()), qMin(height(), room.height()));
    }
    // The show runs FormActivate itself and then sets m_skipActivation, so the activation change
    // that follows the show does not run it a second time.
    guarded([this] { FormActivate(); });
    edSearch->setFocus();
    m_skipActivation = true;
}

void TfrmMedia::changeEvent(QEvent* event)
{
    QDialog::changeEvent(event);
    if (event->type() != QEvent::ActivationChange || !isVisible()) return;
    if (!isActiveWindow()) {
        // A message box or picker of this window's own is no other window
        // that could have changed the medium.
        QWidget* now = QApplication::activeWindow();
        // The flag is ORed, so an earlier request to skip survives a switch to any other window.
        m_skipActivation = m_skipActivation || qobject_cast<QMessageBox*>(now) ||
                           qobject_cast<QInputDialog*>(now) || qobject_cast<QFileDialog*>(now);
        return;
    }
    if (m_skipActivation) {
        m_skipActivation = false; // the showing (or the box) has done it
        return;
    }
    // Back from another window: it may have changed the medium. A record
    // being typed stays as it is, and the focus stays where the librarian was.
    if (m_books->isEditing()) return;
    // The focus is saved because FormActivate moves it to edSearch; it is put back afterwards.
    QWidget* focus = focusWidget();
    guarded([this] { FormActivate(); });
    if (focus) focus->setFocus();
}

void TfrmMedia::FormActivate()
{
    bgColor = details->edTitle->palette().color(QPalette::Base);
    m_dm.fActiveMask = objectName();
    if (!m_dm.qryMediatypes->isActive()) m_dm.qryMediatypes->open();
    // authors and publishers made elsewhere appear in the drop-downs
    if (qryAuthorList->isActive())
        qryAuthorList->refresh();
    else
        qryAuthorList->open();
    if (qryPublisherList->isActive())
        qryPublisherList->refresh();
    else
        qryPublisherList->open();
    // While printing, the list is left untouched. Otherwise a closed list is filtered anew, and an
    // open one is refreshed unless it is being edited.
    if (!printing) {
        if (!m_books->isActive())
            runFilter();
        else if (!m_books->isEditing())
            m_books->refresh(); // stays on the medium
    }
    details->edBarcode->setEnabled(true);
    edSearch->setFocus();
    applyRights();
    details->fillSubjects();
    // -2 differs from every ID and from the -1 used for no row, so DataChange always takes its
    // new-medium branch here.
    old_id = -2; // show the record afresh
    DataChange();
    // Only the page currently shown is re-read.
    if (pcMain->currentWidget() == coAuthors) coAuthors->refreshCoAuthors();
    if (pcMain->currentWidget() == history) history->refreshHistory();
    if (pcMain->currentWidget() == table) tsTableShow();
    if (pcMain->currentWidget() == freeFields) freeFields->tsFreeFieldsShow(TSettings(m_dm.qrySettings));
}

void TfrmMedia::FormClose()
{
    SaveWindowPos(this, kWindowKey, pcMain->currentIndex());
    saveGridLayout(table->grdBooks, kGridName, m_dm.fScaleFactor);
    RegistryStore store(RegistryStore::Scope::User);
    store.writeInteger(RegistryStore::baseKey(), kSortOrderValue,
                       MediaRules::sortOrderToSave(cbSortOrder->currentIndex(), lastSortOrder));
    store.sync();
    // the list is left unfiltered for the other windows
    if (!edSearch->text().isEmpty())
        edSearch->clear();
    else if (m_extSearch)
        guarded([this] { runFilter(); });
    coAuthors->close();
    history->close();
}

void TfrmMedia::done(int r)
{
    // m_closing keeps FormClose to a single run if done is reached again while it works.
    if (!m_closing) {
        m_closing = true;
        FormClose();
        m_closing = false;
    }
    QDialog::done(r);
}

// Esc and the title bar's close: a medium being typed is not dropped without
// a question.
void TfrmMedia::reject()
{
    // When settleBeforeClosing returns false, the window stays open.
    if (!settleBeforeClosing()) return;
    QDialog::reject();
}

void TfrmMedia::applyRights()
{
    // schreibrecht gates writing to a record; aendernRecht gates new records and deletion.
    const bool write = m_dm.session.schreibrecht;
    const bool create = m_dm.session.aendernRecht;
    binder->setWritable(write);
    // the inventory number comes from the database when INV_AUTO is on
    const bool invAuto = TSettings(m_dm.qrySettings).invAuto();
    // The field is read-only when INV_AUTO is on or the user lacks the write right.
    details->edInventoryNo->setReadOnly(invAuto || !write);
    table->applyRights(write, create);

    btnSaveClose->setEnabled(write);
    // Buttons and entries that hand work to another window are enabled only when that callback is
    // set.
    details->btnInternetLookup->setEnabled(write && bool(internetLookup));
    details->btnClassSet->setEnabled(write);
    details->btnPrintLabel->setEnabled(write);
    btnNew->setEnabled(create);
    btnSave->setEnabled(create);
    details->mnCreateBarcode->setEnabled(write);
    details->mnNewAuthor->setEnabled(write && bool(newAuthor));
    details->mnEditAuthors->setEnabled(bool(editAuthors));
    details->mnNewPublisher->setEnabled(write && bool(newPublisher));
    details->mnEditPublishers->setEnabled(bool(editPublishers));
    coAuthors->applyRights(write, bool(pickAuthor));
    setSchoolbookControls();
    setNavigatorButtons();
}

void TfrmMedia::setNavigatorButtons()
{
    const bool active = m_books->isActive();
    const bool editing = m_books->isEditing();
    // hasRow needs an open list with a current row at 0 or above.
    const bool hasRow = active && m_books->currentRow() >= 0;
    for (auto b : {TDBNavigator::nbFirst, TDBNavigator::nbPrior, TDBNavigator::nbNext, TDBNavigator::nbLast,
                   TDBNavigator::nbRefresh})
        DBNavigator1->setButtonEnabled(b, active);
    DBNavigator1->setButtonEnabled(TDBNavigator::nbInsert, active && m_dm.session.aendernRecht);
    DBNavigator1->setButtonEnabled(TDBNavigator::nbDelete, hasRow && m_dm.session.aendernRecht);
    // Edit needs a row and no edit already running. Post and cancel need an edit running.
    DBNavigator1->setButtonEnabled(TDBNavigator::nbEdit, hasRow && !editing && m_dm.session.aendernRecht);
    DBNavigator1->setButtonEnabled(TDBNavigator::nbPost, editing && m_dm.session.schreibrecht);
    DBNavigator1->setButtonEnabled(TDBNavigator::nbCancel, editing && m_dm.session.schreibrecht);
}

void TfrmMedia::setSchoolbookControls()
{
    details->setSchoolbookControls(m_dm.session.schreibrecht);
}

bool TfrmMedia::checkSchoolbookFields()
{
    // noType is true only when there is a row whose MEDIATYPE is null.
    const bool noType = m_books->hasCurrentRow() && m_books->isNull(QStringLiteral("MEDIATYPE"));
    return details->checkSchoolbookFields(noType, bgColor);
}

void TfrmMedia::showMarkedCount()
{
    const QString text = MediaRules::markedCountText(int(table->dsBooks->marked().size()));
    lblMarked->setText(text);
    // The label is hidden whenever markedCountText returns empty text.
    lblMarked->setVisible(!text.isEmpty());
}

// ---------------------------------------------------------------- record display

void TfrmMedia::DataChange()
{
    // Calls while hidden are dropped. FormActivate later catches up by forcing a full pass with
    // old_id = -2.
    if (m_inDataChange || !isVisible()) return;
    m_inDataChange = true;
    const bool hasRow = m_books->hasCurrentRow();
    if (pcMain->currentWidget() == details) details->showReaderNames();
    details->cover->showCover();
    // -1 stands for no row, so moving from an empty list to a medium always counts as a change.
    const int id = hasRow ? m_books->value(QStringLiteral("ID")).toInt() : -1;
    // The subject, the remembered school-book values and the co-author and history pages are
    // refreshed only when the medium changes; everything below runs on every call.
    if (id != old_id) {
        details->showSubject(hasRow ? m_books->text(QStringLiteral("SUBJECT")) : QString());
        old_id = id;
        old_isSchoolbook = hasRow && m_books->value(QStringLiteral("ISSCHOOLBOOK")).toInt() == 1;
        old_class_from = details->edClassFrom->text();
        old_class_to = details->edClassTo->text();
        if (pcMain->currentWidget() == coAuthors) coAuthors->refreshCoAuthors();
        if (pcMain->currentWidget() == history) history->refreshHistory();
    }
    showLoanButtons(hasRow);
    setNavigatorButtons();
    setSchoolbookControls();
    details->gbAntolin->update();
    checkSchoolbookFields();
    m_inDataChange = false;
}

void TfrmMedia::showLoanButtons(bool hasRow)
{
    const bool write = m_dm.session.schreibrecht;
    // A medium counts as lent when READERID is above 0, and as reserved when RESERVED_READERID is
    // above 0. A null value reads as 0.
    const bool lent = hasRow && m_books->value(QStringLiteral("READERID")).toInt() > 0;
    const bool reserved = hasRow && m_books->value(QStringLiteral("RESERVED_READERID")).toInt() > 0;
    // Lend needs a medium that is not lent, and return needs one that is lent. Reserving needs the
    // write right and its callback. Deleting a reservation needs the write right and an existing
    // reservation.
    details->btnLend->setEnabled(hasRow && !lent && bool(lendBook));
    details->btnReturn->setEnabled(hasRow && lent && bool(returnBookHook));
    details->btnReserve->setEnabled(hasRow && write && bool(reserveBook));
    details->btnDeleteReservation->setEnabled(hasRow && write && reserved);
}

// ---------------------------------------------------------------- entering pages

void TfrmMedia::pcMainChange(int)
{
    QWidget* page = pcMain->currentWidget();
    // The history page is closed whenever another page is entered.
    if (page != history) history->close();
    if (page == table) tsTableShow();
    if (page == freeFields) freeFields->tsFreeFieldsShow(TSettings(m_dm.qrySettings));
    if (page == coAuthors) coAuthors->refreshCoAuthors();
    if (page == history) history->refreshHistory();
    if (page == details) {
        // The remembered names are dropped first, so showReaderNames reads them afresh.
        details->forgetReaderNames();
        details->showReaderNames();
    }
}

void TfrmMedia::tsTableShow()
{
    table->tsTableShow();
    details->fillSubjects();
    table->syncRow();
    showMarkedCount();
}

// ---------------------------------------------------------------- for other windows

void TfrmMedia::showWithSearch(const QString& text)
{
    // Setting the text starts the search through textChanged before the window is shown modally.
    edSearch->setText(text);
    Dialogs::instance().execModal(this);
}

void TfrmMedia::showMedium(int bookId)
{
    guarded([this, bookId] {
        if (!m_books->isActive()) runFilter();
        // If the medium is outside the current result, the search is cleared (which refilters
        // through textChanged) or the full list is reloaded. Then the locate is tried once more.
        if (!m_books->locate(QStringLiteral("ID"), bookId)) {
            // the medium is not in the current search result
            if (!edSearch->text().isEmpty())
                edSearch->clear();
            else
                runFilter();
            m_books->locate(QStringLiteral("ID"), bookId);
        }
    });
    pcMain->setCurrentWidget(details);
    Dialogs::instance().execModal(this);
}

bool TfrmMedia::returnBook(int id, bool showMask)
{
    // The hook is not called when it is missing or the record being edited cannot be saved.
    if (!returnBookHook || !saveIfEditing()) return false;
    const bool ok = returnBookHook(id, showMask);
    // The list is reopened on the same medium, so its loan state shows the return.
    reopenOnMedium(id);
    return ok;
}

void TfrmMedia::reopenOnMedium(int id)
{
    guarded([this, id] {
        m_books->close();
        // The list is closed and reopened, then the cursor is put back on the medium by its ID.
        m_books->open();
        m_books->locate(QStringLiteral("ID"), id);
    });
}

bool TfrmMedia::hasValidImage()
{
    if (!m_books->hasCurrentRow()) return false;
    // The check goes to the database with the row's IMAGEID.
    return MediaCovers::hasValidImage(*m_dm.ZConnection1, m_books->value(QStringLiteral("IMAGEID")));
}

// ---------------------------------------------------------------- lending buttons

void TfrmMedia::btnLendClick()
{
    // The record is saved before lending. The refresh afterwards shows the new lender.
    if (!lendBook || !ensureSaved()) return;
    lendBook(m_books->value(QStringLiteral("ID")).toInt());
    m_books->refresh();
}

void TfrmMedia::btnReturnClick()
{
    // returnBook itself checks that the return hook exists.
    if (!ensureSaved()) return;
    returnBook(m_books->value(QStringLiteral("ID")).toInt(), true);
}

void TfrmMedia::btnReserveClick()
{
    if (!reserveBook || !ensureSaved()) return;
    const int readerId = reserveBook();
    // 0 means no reader was chosen, and the record stays unchanged.
    if (readerId == 0) return;
    // Through the dataset, so that the record rules stamp the change.
    m_books->edit();
    for (const auto& [column, value] :
         Reservations::madeToday(readerId, Clock::today(), m_dm.fReservationDays))
        m_books->setValue(column, value);
    postRecord();
}

void TfrmMedia::btnDeleteReservationClick()
{
    if (!ensureSaved()) return;
    const int id = m_books->value(QStringLiteral("ID")).toInt();
    // The removal is written straight through the connection, not the dataset, so the list is
    // reopened to show it.
    Reservations::write(*m_dm.ZConnection1, id, Reservations::removed());
    reopenOnMedium(id);
}

// ---------------------------------------------------------------- events

bool TfrmMedia::eventFilter(QObject* watched, QEvent* event)
{
    if ((watched == details->edClassFrom || watched == details->edClassTo) &&
        event->type() == QEvent::FocusIn)
        edClassEnter();
    if (watched == details->mmReview->viewport() && event->type() == QEvent::MouseButtonDblClick) {
        guarded([this] { mmReviewDblClick(); });
        // The double-click is consumed, so the editor does not also act on it.
        return true;
    }
    return QDialog::eventFilter(watched, event);
}
