// The media window: creation, activation and closing, the quick search and
// sort order, the navigator and the save buttons, the barcode field, the
// school-book fields and the reading-programme match. The controls are built
// in frmMediaBuild.cpp; the pages (table, free fields, co-authors, history,
// record info) and the cover picture live in frmMediaPages.cpp.

#include "catalogue/frmMedia.h"

#include "catalogue/fExtSearch.h"
#include "catalogue/mediarules.h"
#include "data/dmTamlo.h"
#include "data/reservations.h"
#include "data/settings.h"
#include "platform/Clock.h"
#include "platform/Dataset.h"
#include "platform/Dialogs.h"
#include "platform/RegistryStore.h"
#include "platform/uiDataBinder.h"
#include "platform/uiGridBinding.h"
#include "platform/ErrorLog.h"
#include "tools/gridlayout.h"
#include "tools/windowpos.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QFileDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QInputDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QSignalBlocker>
#include <QStyle>
#include <QTabWidget>
#include <QTableView>
#include <QVBoxLayout>

namespace {

const QString kWindowKey = QStringLiteral("Media");
const QString kGridName = QStringLiteral("MediaGrid");
const QString kSortOrderValue = QStringLiteral("SortOrderBooks");

template <class T> T* named(T* w, const char* name)
{
    w->setObjectName(QLatin1String(name));
    return w;
}

QPushButton* button(const QString& caption, const char* name, QWidget* parent)
{
    auto* b = named(new QPushButton(caption, parent), name);
    // Enter ends a (scanner) field; it must not press a button of the window.
    b->setAutoDefault(false);
    b->setDefault(false);
    return b;
}

// The title above the pages: however long it is, it ends with "…" at the
// window's edge instead of widening the window.
class ElidedLabel : public QLabel
{
public:
    explicit ElidedLabel(QWidget* parent) : QLabel(parent)
    {
        setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    }
    QSize minimumSizeHint() const override { return {0, QLabel::minimumSizeHint().height()}; }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        const QRect area = contentsRect();
        const QString line = text().section(QLatin1Char('\n'), 0, 0);
        const QString shown = fontMetrics().elidedText(line, Qt::ElideRight, area.width());
        style()->drawItemText(&painter, area, int(alignment()), palette(), isEnabled(), shown,
                              foregroundRole());
    }
};

} // namespace

// ---------------------------------------------------------------- creating

TfrmMedia::TfrmMedia(Tdmtamlo_sql& dm, QWidget* parent) : QDialog(parent), m_dm(dm), m_books(dm.qryBooks)
{
    setObjectName(QStringLiteral("frmMedia"));
    setWindowTitle(QStringLiteral("Medien"));
    setWindowFlag(Qt::WindowMaximizeButtonHint);
    setSizeGripEnabled(true);

    // The drop-downs have lists of their own: the shared author and publisher
    // datasets follow the search of their windows.
    qryAuthorList = new Dataset(dm.ZConnection1, this, QStringLiteral("qryAuthorList"));
    qryAuthorList->setSQL(
        QStringLiteral("select a.ID, coalesce(a.Lastname,'')||','||coalesce(a.firstname,'') as "
                       "FULLNAME from authors a order by a.lastname, a.firstname"));
    qryAuthorList->setReadOnly(true);
    qryPublisherList = new Dataset(dm.ZConnection1, this, QStringLiteral("qryPublisherList"));
    qryPublisherList->setSQL(QStringLiteral("select ID, NAME from publishers order by name"));
    qryPublisherList->setReadOnly(true);
    qryCoAuthors = new Dataset(dm.ZConnection1, this, QStringLiteral("qryCoAuthors"));
    qryCoAuthors->setSQL(MediaRules::coAuthorsSql());
    qryCoAuthors->setReadOnly(true);
    qryHistory = new Dataset(dm.ZConnection1, this, QStringLiteral("qryHistory"));
    qryHistory->setSQL(MediaRules::historySql());
    qryHistory->setReadOnly(true);

    auto* root = new QVBoxLayout(this);
    lblHeading = named(new ElidedLabel(this), "lblHeading");
    QFont headingFont = lblHeading->font();
    headingFont.setBold(true);
    headingFont.setPointSizeF(headingFont.pointSizeF() * 1.4);
    lblHeading->setFont(headingFont);
    lblHeading->setTextFormat(Qt::PlainText);
    buildSearchPanel(this);
    root->addWidget(lblHeading);

    pcMain = named(new QTabWidget(this), "pcMain");
    tsDetails = buildDetailsPage();
    tsTable = buildTablePage();
    tsFreeFields = buildFreeFieldsPage();
    tsCoAuthors = buildCoAuthorsPage();
    tsHistory = buildHistoryPage();
    tsRecordInfo = buildRecordInfoPage();
    pcMain->addTab(tsDetails, QStringLiteral("Details"));
    pcMain->addTab(tsTable, QStringLiteral("Tabelle"));
    pcMain->addTab(tsFreeFields, QStringLiteral("Freifelder"));
    pcMain->addTab(tsCoAuthors, QStringLiteral("Co-Autoren"));
    pcMain->addTab(tsHistory, QStringLiteral("Verleih-Historie"));
    pcMain->addTab(tsRecordInfo, QStringLiteral("Datensatz-Kennung"));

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

    btnNew = button(QStringLiteral("Neu"), "btnNew", this);
    btnSave = button(QStringLiteral("Speichern und Neu"), "btnSave", this);
    btnSaveClose = button(QStringLiteral("Speichern und Schließen"), "btnSaveClose", this);
    btnCancel = button(QStringLiteral("Abbrechen"), "btnCancel", this);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(btnNew);
    buttons->addWidget(btnSave);
    buttons->addStretch();
    buttons->addWidget(btnSaveClose);
    buttons->addWidget(btnCancel);
    root->addLayout(buttons);

    bindDetails();

    connect(btnNew, &QPushButton::clicked, this, [this] { guarded([this] { btnNewClick(); }); });
    connect(btnSave, &QPushButton::clicked, this, [this] { guarded([this] { btnSaveClick(); }); });
    connect(btnSaveClose, &QPushButton::clicked, this, [this] { guarded([this] { btnSaveCloseClick(); }); });
    connect(btnCancel, &QPushButton::clicked, this, [this] { btnCancelClick(); });
    connect(DBNavigator1, &TDBNavigator::clicked, this,
            [this](TDBNavigator::Button b) { guarded([this, b] { DBNavigator1Click(b); }); });
    connect(pcMain, &QTabWidget::currentChanged, this,
            [this](int i) { guarded([this, i] { pcMainChange(i); }); });

    // The record on show follows the media list.
    connect(m_books, &Dataset::currentRowChanged, this, [this] { DataChange(); });
    connect(m_books, &Dataset::rowsReset, this, [this] { DataChange(); });
    connect(m_books, &Dataset::stateChanged, this, [this] { DataChange(); });
    connect(m_books, &Dataset::fieldChanged, this, [this] { DataChange(); });

    // A new medium (from here or elsewhere while the window is up) is typed
    // on the details page, beginning with its barcode.
    dm.onMediaInserted = [this] {
        if (!isVisible()) return;
        pcMain->setCurrentWidget(tsDetails);
        edBarcode->setFocus();
    };

    resize(1180, 780);

    // --- creation steps ---
    int page = pcMain->currentIndex();
    Q_UNUSED(page);
    RestoreWindowPos(this, kWindowKey, pcMain);
    storeGridResetLayout(grdBooks, kGridName, m_dm.fScaleFactor);
    qryCoAuthors->close();
    loadGridSettings();
    bgColor = edTitle->palette().color(QPalette::Base);
}

TfrmMedia::~TfrmMedia()
{
    m_dm.onMediaInserted = nullptr;
}

// ---------------------------------------------------------------- activation and closing

void TfrmMedia::loadGridSettings()
{
    if (!m_books->connection() || !m_books->connection()->isOpen()) return;
    const RegistryStore store(RegistryStore::Scope::User);
    int order = 0;
    if (store.keyExists(RegistryStore::baseKey())) {
        bool ok = false;
        const int saved = store.readInteger(RegistryStore::baseKey(), kSortOrderValue, &ok);
        if (ok && saved >= 0 && saved < cbSortOrder->count()) order = saved;
    }
    lastSortOrder = order;
    setSortCombo(order);
    guarded([this, order] { applySortOrder(order); });
    // a layout that cannot be read leaves the designed one
    loadGridLayout(grdBooks, kGridName, m_dm.fScaleFactor);
}

void TfrmMedia::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    RestoreWindowPos(this, kWindowKey, pcMain);
    // A stored size no screen holds (a window once pushed wide by a long
    // text) or the designed size on a small screen: the window fits.
    if (const QScreen* s = screen()) {
        const QSize room = s->availableGeometry().size();
        if (width() > room.width() || height() > room.height())
            resize(qMin(width(), room.width()), qMin(height(), room.height()));
    }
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
    QWidget* focus = focusWidget();
    guarded([this] { FormActivate(); });
    if (focus) focus->setFocus();
}

void TfrmMedia::FormActivate()
{
    bgColor = edTitle->palette().color(QPalette::Base);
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
    if (!printing) {
        if (!m_books->isActive())
            runFilter();
        else if (!m_books->isEditing())
            m_books->refresh(); // stays on the medium
    }
    edBarcode->setEnabled(true);
    edSearch->setFocus();
    applyRights();
    fillSubjects();
    old_id = -2; // show the record afresh
    DataChange();
    if (pcMain->currentWidget() == tsCoAuthors) refreshCoAuthors();
    if (pcMain->currentWidget() == tsHistory) refreshHistory();
    if (pcMain->currentWidget() == tsTable) tsTableShow();
    if (pcMain->currentWidget() == tsFreeFields) tsFreeFieldsShow();
}

void TfrmMedia::FormClose()
{
    SaveWindowPos(this, kWindowKey, pcMain->currentIndex());
    saveGridLayout(grdBooks, kGridName, m_dm.fScaleFactor);
    RegistryStore store(RegistryStore::Scope::User);
    store.writeInteger(RegistryStore::baseKey(), kSortOrderValue,
                       MediaRules::sortOrderToSave(cbSortOrder->currentIndex(), lastSortOrder));
    store.sync();
    // the list is left unfiltered for the other windows
    if (!edSearch->text().isEmpty())
        edSearch->clear();
    else if (m_extSearch)
        guarded([this] { runFilter(); });
    qryCoAuthors->close();
    qryHistory->close();
}

void TfrmMedia::done(int r)
{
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
    if (!settleBeforeClosing()) return;
    QDialog::reject();
}

void TfrmMedia::applyRights()
{
    const bool write = m_dm.fSchreibrecht;
    const bool create = m_dm.fAendernRecht;
    binder->setWritable(write);
    // the inventory number comes from the database when INV_AUTO is on
    const bool invAuto = TSettings(m_dm.qrySettings).invAuto();
    edInventoryNo->setReadOnly(invAuto || !write);

    dsBooks->setEditable(write);
    grdBooks->setEditTriggers(write ? QAbstractItemView::EditKeyPressed | QAbstractItemView::SelectedClicked
                                    : QAbstractItemView::NoEditTriggers);
    if (!write) {
        dsBooks->clearMarks();
        showMarkedCount();
    }

    btnSaveClose->setEnabled(write);
    btnInternetLookup->setEnabled(write && bool(internetLookup));
    // class sets and single labels come with their own windows
    btnClassSet->setEnabled(false);
    btnPrintLabel->setEnabled(false);
    btnNew->setEnabled(create);
    btnSave->setEnabled(create);
    mnCreateBarcode->setEnabled(write);
    mnNewAuthor->setEnabled(write && bool(newAuthor));
    mnEditAuthors->setEnabled(bool(editAuthors));
    mnNewPublisher->setEnabled(write && bool(newPublisher));
    mnEditPublishers->setEnabled(bool(editPublishers));
    btnAddCoAuthor->setEnabled(write && bool(pickAuthor));
    btnDeleteCoAuthor->setEnabled(write);
    mnResetColumns->setEnabled(true);
    setSchoolbookControls();
    setNavigatorButtons();
}

void TfrmMedia::setNavigatorButtons()
{
    const bool active = m_books->isActive();
    const bool editing = m_books->isEditing();
    const bool hasRow = active && m_books->currentRow() >= 0;
    for (auto b : {TDBNavigator::nbFirst, TDBNavigator::nbPrior, TDBNavigator::nbNext, TDBNavigator::nbLast,
                   TDBNavigator::nbRefresh})
        DBNavigator1->setButtonEnabled(b, active);
    DBNavigator1->setButtonEnabled(TDBNavigator::nbInsert, active && m_dm.fAendernRecht);
    DBNavigator1->setButtonEnabled(TDBNavigator::nbDelete, hasRow && m_dm.fAendernRecht);
    DBNavigator1->setButtonEnabled(TDBNavigator::nbEdit, hasRow && !editing && m_dm.fAendernRecht);
    DBNavigator1->setButtonEnabled(TDBNavigator::nbPost, editing && m_dm.fSchreibrecht);
    DBNavigator1->setButtonEnabled(TDBNavigator::nbCancel, editing && m_dm.fSchreibrecht);
}

// ---------------------------------------------------------------- record display

void TfrmMedia::DataChange()
{
    if (m_inDataChange || !isVisible()) return;
    m_inDataChange = true;
    const bool hasRow = m_books->hasCurrentRow();
    if (pcMain->currentWidget() == tsDetails) showReaderNames();
    showCover();
    const int id = hasRow ? m_books->value(QStringLiteral("ID")).toInt() : -1;
    if (id != old_id) {
        m_loadingSubject = true;
        cbSubject->setEditText(hasRow ? m_books->text(QStringLiteral("SUBJECT")) : QString());
        m_loadingSubject = false;
        old_id = id;
        old_isSchoolbook = hasRow && m_books->value(QStringLiteral("ISSCHOOLBOOK")).toInt() == 1;
        old_class_from = edClassFrom->text();
        old_class_to = edClassTo->text();
        if (pcMain->currentWidget() == tsCoAuthors) refreshCoAuthors();
        if (pcMain->currentWidget() == tsHistory) refreshHistory();
    }
    const bool write = m_dm.fSchreibrecht;
    const bool lent = hasRow && m_books->value(QStringLiteral("READERID")).toInt() > 0;
    const bool reserved = hasRow && m_books->value(QStringLiteral("RESERVED_READERID")).toInt() > 0;
    btnLend->setEnabled(hasRow && !lent && bool(lendBook));
    btnReturn->setEnabled(hasRow && lent && bool(returnBookHook));
    btnReserve->setEnabled(hasRow && write && bool(reserveBook));
    btnDeleteReservation->setEnabled(hasRow && write && reserved);
    setNavigatorButtons();
    setSchoolbookControls();
    gbAntolin->update();
    checkSchoolbookFields();
    m_inDataChange = false;
}

void TfrmMedia::showReaderNames()
{
    const bool hasRow = m_books->hasCurrentRow();
    const QVariant readerId = hasRow ? m_books->value(QStringLiteral("READERID")) : QVariant();
    const QVariant reservedId = hasRow ? m_books->value(QStringLiteral("RESERVED_READERID")) : QVariant();
    const QVariant key = QVariantList{readerId, reservedId};
    if (key == m_shownReaderIds) return;
    m_shownReaderIds = key;
    auto nameOf = [this](const QVariant& id) -> QString {
        if (id.toInt() <= 0) return {};
        const ResultSet r = m_dm.ZConnection1->select(
            QStringLiteral(
                "select id, coalesce(LastName,'') || ',' || coalesce(firstname,'') as Fullname from "
                "readers where id = :ID"),
            {{QStringLiteral("ID"), id.toInt()}});
        return r.isEmpty() ? QString() : r.value(0, 1).toString();
    };
    lblReader->setText(nameOf(readerId));
    lblReservedReader->setText(nameOf(reservedId));
}

// The subject lists are read when they are first needed after an activation
// or a change to the table page: the distinct subjects of 100,000 media cost
// a scan, which the window need not pay unless the librarian opens a list.
void TfrmMedia::fillSubjects()
{
    m_subjectsRead = false;
}

const QStringList& TfrmMedia::subjects()
{
    if (m_subjectsRead) return m_subjects;
    m_subjectsRead = true;
    const ResultSet r =
        m_dm.ZConnection1->select(QStringLiteral("select distinct subject from books where subject > ''"));
    QStringList subjects;
    for (const Row& row : r.rows) {
        const QString s = row.value(0).toString();
        if (!s.isEmpty() && !subjects.contains(s)) subjects << s;
    }
    m_subjects = subjects;
    m_loadingSubject = true;
    const QString current = cbSubject->currentText();
    cbSubject->clear();
    cbSubject->addItems(subjects);
    cbSubject->setEditText(current);
    m_loadingSubject = false;
    return m_subjects;
}

void TfrmMedia::cbSubjectUserChange(const QString& text)
{
    if (m_loadingSubject || !m_books->hasCurrentRow()) return;
    if (m_books->text(QStringLiteral("SUBJECT")) == text) return;
    if (!m_books->isEditing()) m_books->edit();
    m_books->setValue(QStringLiteral("SUBJECT"), text.isEmpty() ? QVariant() : QVariant(text));
}

void TfrmMedia::setSchoolbookControls()
{
    const bool write = m_dm.fSchreibrecht;
    const bool schoolbook = cbSchoolbook->isChecked();
    cbSubject->setEnabled(write && schoolbook);
    edClassFrom->setEnabled(write && schoolbook && cbUseClass->isChecked());
    edClassTo->setEnabled(write && schoolbook && cbUseClass->isChecked());
    cbUseClass->setEnabled(write && schoolbook);
}

void TfrmMedia::paintMissing(QWidget* w, bool missing)
{
    QPalette p = w->palette();
    const QColor c = missing ? QColor(Qt::red) : bgColor;
    if (p.color(QPalette::Base) == c) return;
    p.setColor(QPalette::Base, c);
    p.setColor(QPalette::Button, missing ? c : QWidget::palette().color(QPalette::Button));
    w->setPalette(p);
}

bool TfrmMedia::checkSchoolbookFields()
{
    bool ok = cbSchoolbook->isChecked();
    const bool hasRow = m_books->hasCurrentRow();
    const bool noType = hasRow && m_books->isNull(QStringLiteral("MEDIATYPE"));
    paintMissing(cbMediatype, noType);
    if (noType) ok = false;
    const bool schoolbook = cbSchoolbook->isChecked();
    const bool useClass = schoolbook && cbUseClass->isChecked();
    const bool noFrom = useClass && edClassFrom->text().trimmed().isEmpty();
    const bool noTo = useClass && edClassTo->text().trimmed().isEmpty();
    paintMissing(edClassFrom, noFrom);
    paintMissing(edClassTo, noTo);
    if (noFrom || noTo) ok = false;
    const bool noSubject = schoolbook && cbSubject->currentText().trimmed().isEmpty();
    paintMissing(cbSubject, noSubject);
    if (noSubject) ok = false;
    return ok;
}

void TfrmMedia::showMediatypeHint(bool show)
{
    if (!show || !m_books->hasCurrentRow() || m_books->isNull(QStringLiteral("MEDIATYPE"))) {
        cbMediatype->setToolTip(QString());
        return;
    }
    cbMediatype->setToolTip(m_dm.GetMediatypeNameByID(m_books->value(QStringLiteral("MEDIATYPE")).toInt()));
}

// ---------------------------------------------------------------- quick search and sort

void TfrmMedia::edSearchChange()
{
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
    applySortOrder(cbSortOrder->currentIndex());
}

void TfrmMedia::applySortOrder(int index)
{
    m_dm.fSortOrderDirectionBooks = cbDesc->isChecked() ? QStringLiteral(" DESC") : QStringLiteral(" ASC");
    m_dm.setSortOrderBooks(index);
    runFilter();
}

void TfrmMedia::setSortCombo(int index)
{
    const QSignalBlocker block(cbSortOrder);
    cbSortOrder->setCurrentIndex(index);
}

void TfrmMedia::runFilter()
{
    // Re-reading the list must not throw away what is being typed.
    if (!saveIfEditing()) return;
    try {
        m_dm.SetzeFilter(m_books, QStringLiteral("Book"),
                         MediaRules::bookFilter(edSearch->text(), cbOnlyMarked->isChecked()));
    } catch (const DbError& e) {
        Dialogs::instance().error(e.germanMessage());
    }
    m_extSearch = false;
    dsBooks->clearMarks();
    showMarkedCount();
}

void TfrmMedia::btnExtSearchClick()
{
    TfrmExtSearch dialog(this);
    QList<ExtSearchColumn> columns = mediaExtSearchColumns();
    const TSettings settings(m_dm.qrySettings);
    for (ExtSearchColumn& c : columns)
        for (int n = 1; n <= 5; ++n)
            if (c.field == QStringLiteral("FREETEXT%1").arg(n) && !settings.ftName(n).isEmpty())
                c.caption = settings.ftName(n);
    dialog.setColumns(columns);
    if (!m_extRows.isEmpty()) dialog.setRows(m_extRows);
    const bool confirmed = Dialogs::instance().execModal(&dialog) == QDialog::Accepted;
    const QString condition = confirmed ? dialog.condition() : QString();
    if (confirmed) m_extRows = dialog.rows();
    if (!saveIfEditing()) return;
    m_extSearch = false;
    if (!condition.isEmpty()) {
        {
            const QSignalBlocker block(edSearch);
            edSearch->clear();
        }
        try {
            m_dm.SetzeFilter(m_books, QStringLiteral("BookExtSearch"), condition);
            m_extSearch = true;
        } catch (const DbError& e) {
            // a condition the database refuses leaves the whole list, not none
            Dialogs::instance().error(e.germanMessage());
            m_dm.LoescheFilter(m_books, QStringLiteral("Book"));
        }
    } else {
        m_dm.LoescheFilter(m_books, QStringLiteral("Book"));
    }
    dsBooks->clearMarks();
    showMarkedCount();
}

// ---------------------------------------------------------------- navigator and saving

void TfrmMedia::guarded(const std::function<void()>& action)
{
    try {
        action();
    } catch (const AbortOperation&) {
        // the librarian has been told
    } catch (const DbError& e) {
        Dialogs::instance().error(e.germanMessage());
    }
}

bool TfrmMedia::postRecord()
{
    if (!m_books->isEditing()) return true;
    if (!binder->commitPending()) return false;
    try {
        return m_books->post();
    } catch (const DbError& e) {
        Dialogs::instance().error(e.germanMessage());
        return false;
    }
}

bool TfrmMedia::saveIfEditing()
{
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
    switch (binder->askOnClose()) {
    case DataBinder::CloseAnswer::Stay:
        return false;
    case DataBinder::CloseAnswer::Save: {
        // as "Speichern und Schließen"
        const QString subject = cbSubject->currentText();
        if (m_books->text(QStringLiteral("SUBJECT")) != subject)
            m_books->setValue(QStringLiteral("SUBJECT"), subject.isEmpty() ? QVariant() : QVariant(subject));
        if (!postRecord()) return false;
        if (m_dm.fBookInserting && printLabelPage && MediaRules::checkFullLabelPage(*m_dm.ZConnection1))
            printLabelPage(true);
        m_dm.fBookInserting = false;
        return true;
    }
    case DataBinder::CloseAnswer::Discard:
        break;
    }
    if (m_books->isEditing()) m_books->cancel();
    m_dm.fBookInserting = false;
    return true;
}

bool TfrmMedia::ensureSaved()
{
    if (!m_books->hasCurrentRow()) return false;
    return postRecord();
}

void TfrmMedia::DBNavigator1Click(TDBNavigator::Button b)
{
    // Moving on saves what was typed; a new medium nobody typed into is dropped.
    const bool move = b == TDBNavigator::nbFirst || b == TDBNavigator::nbPrior || b == TDBNavigator::nbNext ||
                      b == TDBNavigator::nbLast;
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
    GridBinding::showCurrentRow(grdBooks, dsBooks, m_books);
}

void TfrmMedia::navigatorInsert()
{
    if (!saveIfEditing()) return;
    m_books->insert();
    if (m_books->state() != Dataset::Insert) return;
    pcMain->setCurrentWidget(tsDetails);
    DataChange();
    edBarcode->setFocus();
    m_dm.fBookInserting = true;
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
    const int id = m_books->value(QStringLiteral("ID")).toInt();
    // the reading-programme match while the saved medium is still the current one
    CheckAntolinLepion();
    m_dm.fBookInserting = false;
    if (!inserting) return;
    // the newest medium comes first
    if (cbSortOrder->currentIndex() != MediaRules::kSortNone) lastSortOrder = cbSortOrder->currentIndex();
    setSortCombo(MediaRules::kSortNone);
    applySortOrder(MediaRules::kSortNone);
    if (printLabelPage && MediaRules::checkFullLabelPage(*m_dm.ZConnection1)) printLabelPage(true);
    m_books->refresh();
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
        if (!postRecord()) return;
        afterNavigatorPost();
    }
    btnNewClick();
}

void TfrmMedia::btnSaveCloseClick()
{
    if (m_books->isEditing()) {
        const QString subject = cbSubject->currentText();
        if (m_books->text(QStringLiteral("SUBJECT")) != subject)
            m_books->setValue(QStringLiteral("SUBJECT"), subject.isEmpty() ? QVariant() : QVariant(subject));
        if (!postRecord()) return;
    }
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

// ---------------------------------------------------------------- barcode

void TfrmMedia::edBarcodeExit()
{
    static bool running = false; // a message box takes the focus and ends the field again
    if (running || !m_books->hasCurrentRow()) return;
    running = true;
    struct Reset
    {
        bool& flag;
        ~Reset() { flag = false; }
    } reset{running};

    const QString barcode = m_books->text(QStringLiteral("BARCODE"));
    m_dm.fNewBarcode.clear();
    m_dm.chkBookDublette(barcode, m_books->value(QStringLiteral("ID")).toInt());
    if (MediaRules::barcodeStartsLookup(barcode, m_books->text(QStringLiteral("ISBN")),
                                        m_books->state() == Dataset::Insert) &&
        internetLookup)
        btnInternetLookupClick();
    if (!m_dm.fNewBarcode.isEmpty()) {
        if (!m_books->isEditing()) m_books->edit();
        m_books->setValue(QStringLiteral("BARCODE"), m_dm.fNewBarcode);
        edBarcode->setText(m_dm.fNewBarcode);
        postRecord();
    }
}

void TfrmMedia::mnCreateBarcodeClick()
{
    if (!m_books->hasCurrentRow()) return;
    if (!m_books->text(QStringLiteral("BARCODE")).isEmpty() &&
        Dialogs::instance().message(
            QStringLiteral("Es ist bereits ein Barcode hinterlegt. Sind Sie sicher, dass Sie "
                           "einen neuen Barcode erzeugen möchten?"),
            Dialogs::Icon::Question, Dialogs::Buttons::YesNo) != Dialogs::Button::Yes)
        return;
    const QString labelType =
        m_dm.ZConnection1->scalar(QStringLiteral("Select BookLabel_type from Settings")).toString().trimmed();
    if (labelType == QLatin1String("1")) {
        m_dm.CreateBookBarcode();
        if (!m_books->isEditing()) m_books->edit();
        m_books->setValue(QStringLiteral("BARCODE"), m_dm.fNewBarcode);
        edBarcode->setText(m_dm.fNewBarcode);
    } else {
        Dialogs::instance().showMessage(QStringLiteral(
            "Ein Barcode kann nur erstellt werden, wenn die Druckoption \"Buchdaten-Labels\" in den "
            "Medieneinstellungen aktiviert ist.\n\rSind die einfachen Labels ausgewählt, drucken Sie vorab "
            "über "
            "Datei -> Drucken -> Buchaufkleber Ihre automatisch erzeugten Barcodes\n\rund kleben diese bei "
            "Bedarf "
            "(mehrfach vorhandene Mendien, Medien ohne Barcode) auf das efasste Medium und scannen den Code "
            "anschließend ein."));
    }
}

// ---------------------------------------------------------------- internet lookup

void TfrmMedia::btnInternetLookupClick()
{
    if (!internetLookup || !m_books->hasCurrentRow()) return;
    if (m_books->isEditing() && !m_books->text(QStringLiteral("TITLE")).isEmpty() && !postRecord()) return;
    const QString key = MediaRules::internetLookupKey(m_books->text(QStringLiteral("ISBN")),
                                                      m_books->text(QStringLiteral("ISBN_SHORT")),
                                                      m_books->text(QStringLiteral("BARCODE")));
    if (key.isEmpty()) {
        if (!MultiAbruf)
            Dialogs::instance().showMessage(
                QStringLiteral("Weder im Barcode noch in den EAN-Feldern wurde ein "
                               "gültiger Inhalte für die Internet-Suche gefunden."));
    } else {
        internetLookup(key);
    }
    if (m_dm.fBookInserting) {
        if (cbSortOrder->currentIndex() != MediaRules::kSortNone) lastSortOrder = cbSortOrder->currentIndex();
        setSortCombo(MediaRules::kSortNone);
        applySortOrder(MediaRules::kSortNone);
        m_dm.fBookInserting = false;
    }
    qryAuthorList->refresh();
    qryPublisherList->refresh();
    if (TSettings(m_dm.qrySettings).invAuto() && !m_books->text(QStringLiteral("TITLE")).isEmpty() &&
        m_books->text(QStringLiteral("INVENTORYNO")).isEmpty() && postRecord())
        m_books->refresh(); // the database has made the number
    CheckAntolinLepion();
}

// ---------------------------------------------------------------- school books

void TfrmMedia::cbSchoolbookClick()
{
    old_isSchoolbook = !cbSchoolbook->isChecked();
    if (cbSchoolbook->isChecked() && TSettings(m_dm.qrySettings).libraryType() == TSettings::PublicLibrary)
        Dialogs::instance().showMessage(QStringLiteral(
            "Unter Datei -> Einstellungen -> Allgemeine Einstellungen ist als Art der "
            "Bücherei\n\r\"Öffentliche "
            "Bücherei\" angegeben. In einer öffentlichen Bücherei ist die Markierung als Lehrmittel\n\rnicht "
            "sinnvoll, da für diese Bücher spezielle Verarbeitungen greifen, die nur für Schulen passen."));
    setSchoolbookControls();
    checkSchoolbookFields();
}

void TfrmMedia::edClassEnter()
{
    old_class_from = edClassFrom->text();
    old_class_to = edClassTo->text();
}

void TfrmMedia::edClassExit()
{
    static bool running = false;
    if (running || !m_books->hasCurrentRow()) return;
    running = true;
    struct Reset
    {
        bool& flag;
        ~Reset() { flag = false; }
    } reset{running};

    // a text the binder refused (with its message) is not a class
    for (QLineEdit* e : {edClassFrom, edClassTo}) {
        bool ok = false;
        DataBinder::parseInteger(e->text(), &ok);
        if (!ok) return;
    }
    const int maxClass =
        m_dm.ZConnection1->scalar(QStringLiteral("select MAXCLASS from Settings where mandant=1")).toInt();
    if (MediaRules::classAboveMax(edClassFrom->text(), edClassTo->text(), maxClass))
        Dialogs::instance().showMessage(
            QStringLiteral("#### ACHTUNG #####\n\rDie angegebene Klassenstufe ist größer als "
                           "die in den Einstellungen angegebene höchste Klassenstufe."));
    const bool schoolbook = cbSchoolbook->isChecked();
    if (edClassFrom->text() == old_class_from && edClassTo->text() == old_class_to &&
        schoolbook == old_isSchoolbook)
        return;
    const int readerId = m_books->value(QStringLiteral("READERID")).toInt();
    if (readerId <= 0) return; // not lent
    old_isSchoolbook = schoolbook;
    old_class_from = edClassFrom->text();
    old_class_to = edClassTo->text();
    if (Dialogs::instance().message(
            QStringLiteral(
                "Sie haben die Klassenstufe bei einem bereits ausgeliehenen Buch geändert.\n\rSoll das "
                "Rückgabedatum mit der neuen Klassenstufe neu berechnet werden?"),
            Dialogs::Icon::Information, Dialogs::Buttons::YesNo) != Dialogs::Button::Yes)
        return;
    if (!postRecord()) return;
    const int id = m_books->value(QStringLiteral("ID")).toInt();
    const QDate backDate = MediaRules::recalcReturnDate(*m_dm.ZConnection1, id, readerId);
    m_books->edit();
    m_books->setValue(QStringLiteral("DATE_BACK"), backDate.isValid() ? QVariant(backDate) : QVariant());
    // saved at once, so the medium and its open loan agree
    postRecord();
}

// ---------------------------------------------------------------- reading programmes

void TfrmMedia::CheckAntolinLepion()
{
    if (!m_books->hasCurrentRow() || m_books->isNull(QStringLiteral("ID"))) return;
    const MediaRules::ProgrammeKeys keys = MediaRules::programmeKeys(
        m_books->text(QStringLiteral("ISBN")), m_books->text(QStringLiteral("BARCODE")),
        m_books->text(QStringLiteral("TITLE")), cbAuthor->currentText());
    const bool wasEditing = m_books->isEditing();
    auto store = [&](const MediaRules::ProgrammeHit& hit) {
        if (!wasEditing) m_books->edit();
        m_books->setValue(QStringLiteral("ANTOLIN_ID"), hit.id);
        m_books->setValue(QStringLiteral("ANTOLIN"), 1);
        m_books->setValue(QStringLiteral("ANTOLIN_SINCE"),
                          hit.since.isValid() ? QVariant(hit.since) : QVariant());
        m_books->setValue(QStringLiteral("ANTOLIN_NUMREAD"), hit.readCount);
        if (hit.antolin)
            m_books->setValue(QStringLiteral("READERSAGE"),
                              hit.readersAge.isEmpty() ? QVariant() : QVariant(hit.readersAge));
        if (!m_books->post()) throw AbortOperation{};
    };
    try {
        if (const auto hit = MediaRules::findAntolin(*m_dm.ZConnection1, keys)) {
            store(*hit);
            MediaRules::markAntolinInStock(*m_dm.ZConnection1, keys);
            return;
        }
        if (m_books->text(QStringLiteral("ISBN_SHORT")).isEmpty()) return;
        if (const auto hit = MediaRules::findLepion(*m_dm.ZConnection1, keys)) store(*hit);
    } catch (const DbError& e) {
        // the medium keeps its previous programme fields
        if (!wasEditing && m_books->isEditing()) m_books->cancel();
        Dialogs::instance().showMessage(e.message());
    } catch (const AbortOperation&) {
        if (!wasEditing && m_books->isEditing()) m_books->cancel();
    }
}

// ---------------------------------------------------------------- for other windows

void TfrmMedia::showWithSearch(const QString& text)
{
    edSearch->setText(text);
    Dialogs::instance().execModal(this);
}

void TfrmMedia::showMedium(int bookId)
{
    guarded([this, bookId] {
        if (!m_books->isActive()) runFilter();
        if (!m_books->locate(QStringLiteral("ID"), bookId)) {
            // the medium is not in the current search result
            if (!edSearch->text().isEmpty())
                edSearch->clear();
            else
                runFilter();
            m_books->locate(QStringLiteral("ID"), bookId);
        }
    });
    pcMain->setCurrentWidget(tsDetails);
    Dialogs::instance().execModal(this);
}

bool TfrmMedia::returnBook(int id, bool showMask)
{
    if (!returnBookHook || !saveIfEditing()) return false;
    const bool ok = returnBookHook(id, showMask);
    reopenOnMedium(id);
    return ok;
}

void TfrmMedia::reopenOnMedium(int id)
{
    guarded([this, id] {
        m_books->close();
        m_books->open();
        m_books->locate(QStringLiteral("ID"), id);
    });
}

bool TfrmMedia::hasValidImage()
{
    if (!m_books->hasCurrentRow()) return false;
    return MediaRules::hasValidImage(*m_dm.ZConnection1, m_books->value(QStringLiteral("IMAGEID")));
}

// ---------------------------------------------------------------- lending buttons and drop-downs

void TfrmMedia::btnLendClick()
{
    if (!lendBook || !ensureSaved()) return;
    lendBook(m_books->value(QStringLiteral("ID")).toInt());
    m_books->refresh();
}

void TfrmMedia::btnReturnClick()
{
    if (!ensureSaved()) return;
    returnBook(m_books->value(QStringLiteral("ID")).toInt(), true);
}

void TfrmMedia::btnReserveClick()
{
    if (!reserveBook || !ensureSaved()) return;
    const int readerId = reserveBook();
    if (readerId == 0) return;
    // Through the dataset, so that the record rules stamp the change.
    m_books->edit();
    for (const auto& [column, value] : Reservations::madeToday(readerId, Clock::today(), m_dm.fReservationDays))
        m_books->setValue(column, value);
    postRecord();
}

void TfrmMedia::btnDeleteReservationClick()
{
    if (!ensureSaved()) return;
    const int id = m_books->value(QStringLiteral("ID")).toInt();
    Reservations::write(*m_dm.ZConnection1, id, Reservations::removed());
    reopenOnMedium(id);
}

// A new author or publisher from its dialog goes into the medium at once.
void TfrmMedia::takeNewReference(const std::function<bool()>& create, int& id, Dataset* list,
                                 const QString& field)
{
    // The medium is saved only with the author or publisher taken: a
    // cancelled dialog leaves a medium being typed as it was, unsaved.
    if (!create || !m_books->hasCurrentRow()) return;
    id = 0;
    if (!create() || id <= 0) return;
    list->refresh();
    m_books->edit();
    m_books->setValue(field, id);
    postRecord();
    binder->reloadLookups();
}

void TfrmMedia::mnNewAuthorClick()
{
    takeNewReference(newAuthor, m_dm.fAuthorID, qryAuthorList, QStringLiteral("AUTHORID"));
}

void TfrmMedia::mnEditAuthorsClick()
{
    if (!editAuthors) return;
    editAuthors();
    qryAuthorList->refresh();
    binder->reloadLookups();
}

void TfrmMedia::mnNewPublisherClick()
{
    takeNewReference(newPublisher, m_dm.fPublisherID, qryPublisherList, QStringLiteral("PUBLISHERID"));
}

void TfrmMedia::mnEditPublishersClick()
{
    if (!editPublishers) return;
    editPublishers();
    qryPublisherList->refresh();
    binder->reloadLookups();
}

// ---------------------------------------------------------------- events

bool TfrmMedia::eventFilter(QObject* watched, QEvent* event)
{
    if (cbSubject && (watched == cbSubject || watched == cbSubject->lineEdit()) &&
        (event->type() == QEvent::FocusIn || event->type() == QEvent::MouseButtonPress)) {
        guarded([this] { subjects(); });
    } else if ((watched == edClassFrom || watched == edClassTo) && event->type() == QEvent::FocusIn) {
        edClassEnter();
    } else if (watched == cbMediatype && (event->type() == QEvent::Enter || event->type() == QEvent::Leave)) {
        guarded([this, event] { showMediatypeHint(event->type() == QEvent::Enter); });
    } else if (grdBooks && watched == grdBooks && (event->type() == QEvent::KeyPress)) {
        if (tableKey(static_cast<QKeyEvent*>(event))) return true;
    } else if (grdBooks && watched == grdBooks && event->type() == QEvent::KeyRelease) {
        showMarkedCount();
    } else if (grdBooks && watched == grdBooks->viewport() && event->type() == QEvent::MouseButtonPress) {
        // Ctrl+click marks and unmarks a row (multi-selection, with the write right)
        auto* mouse = static_cast<QMouseEvent*>(event);
        const int row = grdBooks->rowAt(mouse->position().toPoint().y());
        if ((mouse->modifiers() & Qt::ControlModifier) && row >= 0 && dsBooks->isEditable())
            dsBooks->toggleMark(row);
    } else if (grdBooks && watched == grdBooks->viewport() && event->type() == QEvent::MouseButtonRelease) {
        showMarkedCount();
    }
    return QDialog::eventFilter(watched, event);
}
