// The readers window: construction, layout, bindings and wiring. The pages
// are in fmReaderDetails, fmReaderLoans, fmReaderTable and fmReaderLogin;
// what the controls do is in frmReadersActions.cpp.
#include "readers/frmReaders.h"

#include "data/dmTamlo.h"
#include "platform/Dataset.h"
#include "platform/Dialogs.h"
#include "platform/RegistryStore.h"
#include "platform/uiButtonRow.h"
#include "platform/uiDataBinder.h"
#include "readers/fmReaderDetails.h"
#include "readers/fmReaderLoans.h"
#include "readers/fmReaderLogin.h"
#include "readers/fmReaderTable.h"
#include "readers/readerrecords.h"
#include "readers/uiReaderFields.h"
#include "tools/gridlayout.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QShortcut>
#include <QTabWidget>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

// The order of the build steps matters. The pages and the top bar must exist before buildButtons
// lays them out. bindFields creates m_binder, which connectControls then connects to.
// connectRecordKeys triggers DBNavigator1.
TfrmReaders::TfrmReaders(Tdmtamlo_sql& dm, QWidget* parent) : QDialog(parent), m_dm(dm)
{
    setObjectName(QStringLiteral("frmReaders"));
    setWindowTitle(QStringLiteral("Leser und Anwender "));
    setSizeGripEnabled(true);

    buildTopBar();
    buildPages();
    buildButtons();
    bindFields();
    connectControls();
    connectRecordKeys();

    // The readers window decides whether the reader filter shows removed readers.
    m_dm.readersShowInactive = [guard = QPointer<TfrmReaders>(this)] {
        return guard && guard->cbShowInactive->isChecked();
    };
    // restoreSortOrder uses tsTable's grid and cbSortOrder, so it runs after both are built.
    restoreSortOrder();

    // The record keys reach the window from every field.
    for (QWidget* w : findChildren<QWidget*>())
        if (qobject_cast<QLineEdit*>(w) || qobject_cast<QPlainTextEdit*>(w) || qobject_cast<QTableView*>(w))
            w->installEventFilter(this);
}

TfrmReaders::~TfrmReaders()
{
    // The callback is cleared so the data module stops reaching into this window after it is
    // destroyed.
    m_dm.readersShowInactive = nullptr;
}

ReadersTableModel* TfrmReaders::tableModel() const
{
    return tsTable->model();
}

Dataset* TfrmReaders::loansOut() const
{
    return m_loans->qryBooks2Readers_out;
}

Dataset* TfrmReaders::loansBack() const
{
    return m_loans->qryBooks2Readers_Back;
}

// Search, sort, removed readers and the record navigator.
void TfrmReaders::buildTopBar()
{
    edFilter = ReaderFields::lineEdit(this, "edFilter");
    edFilter->setClearButtonEnabled(true);
    edFilter->setPlaceholderText(QStringLiteral("Barcode, Name, Vorname oder Benutzername"));
    cbSortOrder = new QComboBox(this);
    cbSortOrder->setObjectName(QStringLiteral("cbSortOrder"));
    cbSortOrder->addItems(ReaderRecords::sortOrderItems());
    cbDescending = new QCheckBox(QStringLiteral("absteigend"), this);
    cbDescending->setObjectName(QStringLiteral("cbDescending"));
    cbShowInactive = new QCheckBox(QStringLiteral("zeige auch gelöschte Leser"), this);
    cbShowInactive->setObjectName(QStringLiteral("cbShowInactive"));
    cbShowInactive->setToolTip(QStringLiteral(
        "Schalten Sie diese Markiereung ein, um auch Leser zu sehen, die z.B. durch einen Schuljahreswechsel "
        "und "
        "Überschreiten der höchsten Klassenstufe gelöscht wurden. \r\nLeser die mit der Löschtastet entfernt "
        "wurden, können nicht wieder angezeigt werden."));
    DBNavigator1 = new TDBNavigator(this);
    DBNavigator1->setDeleteButtons(Dialogs::Buttons::YesNo);
    // Clicks on the navigator's buttons are handled by navigate.
    connect(DBNavigator1, &TDBNavigator::clicked, this, &TfrmReaders::navigate);
}

void TfrmReaders::buildPages()
{
    PageControl1 = new QTabWidget(this);
    PageControl1->setObjectName(QStringLiteral("PageControl1"));
    // The pages are built without a parent; addTab reparents each one to the tab widget.
    tsDetails = new TfmReaderDetails(m_dm);
    tsTable = new TfmReaderTable(m_dm);
    tsUser = new TfmReaderLogin;
    PageControl1->addTab(tsDetails, QStringLiteral("Details"));
    PageControl1->addTab(tsTable, QStringLiteral("Tabelle"));
    PageControl1->addTab(tsUser, QStringLiteral("Benutzerdaten"));
    // The loans column is built by the details page and only referenced here.
    m_loans = tsDetails->loans;

    // The window keeps its own pointers to these details fields, so its code reaches them without
    // going through tsDetails.
    edLastname = tsDetails->edLastname;
    edFirstname = tsDetails->edFirstname;
    edClassPrefix = tsDetails->edClassPrefix;
    edClass = tsDetails->edClass;
    edClassSuffix = tsDetails->edClassSuffix;
    edEmail = tsDetails->edEmail;
    cbMaxTitles = tsDetails->cbMaxTitles;
    edMaxTitles = tsDetails->edMaxTitles;
}

// The buttons below the pages, and the window's layout.
void TfrmReaders::buildButtons()
{
    // Alt keys as in the media window; Alt+S is the search field's here.
    btnNew = new QPushButton(QStringLiteral("&Neu"), this);
    btnNew->setObjectName(QStringLiteral("btnNew"));
    btnSaveAndNew = new QPushButton(QStringLiteral("Speichern &und Neu"), this);
    btnSaveAndNew->setObjectName(QStringLiteral("btnSaveAndNew"));
    btnSaveAndClose = new QPushButton(QStringLiteral("Speichern und &Beenden"), this);
    btnSaveAndClose->setObjectName(QStringLiteral("btnSaveAndClose"));
    btnCancel = new QPushButton(QStringLiteral("Abbrechen"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    clickAtOnceOnAltKey({btnNew, btnSaveAndNew, btnSaveAndClose});
    for (QPushButton* b : {btnNew, btnSaveAndNew, btnSaveAndClose, btnCancel})
        b->setAutoDefault(false); // Enter belongs to the fields and the table's marking
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(btnNew);
    buttons->addWidget(btnSaveAndNew);
    buttons->addStretch();
    buttons->addWidget(btnSaveAndClose);
    buttons->addWidget(btnCancel);

    using ReaderFields::caption;
    auto* top = new QHBoxLayout;
    top->addWidget(caption(QStringLiteral("&Suchen"), edFilter));
    top->addWidget(edFilter, 2);
    top->addSpacing(12);
    top->addWidget(caption(QStringLiteral("S&ortierung"), cbSortOrder));
    top->addWidget(cbSortOrder, 1);
    top->addWidget(cbDescending);
    top->addSpacing(12);
    top->addWidget(cbShowInactive);
    top->addStretch();
    top->addWidget(DBNavigator1);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(PageControl1, 1);
    layout->addLayout(buttons);
    // Starting size; the size grip lets the user change it.
    resize(1180, 720);
}

void TfrmReaders::connectControls()
{
    TfmReaderDetails* d = tsDetails;
    // textChanged also fires when the text is set from code, so the filter runs on every change,
    // not only on typing.
    connect(edFilter, &QLineEdit::textChanged, this, [this] { edFilterChange(); });
    // activated and clicked fire only on user action, so setting the index in restoreSortOrder
    // does not run cbSortOrderChange.
    connect(cbSortOrder, &QComboBox::activated, this, [this] { cbSortOrderChange(); });
    connect(cbDescending, &QCheckBox::clicked, this, [this] { cbSortOrderChange(); });
    connect(cbShowInactive, &QCheckBox::clicked, this, [this] { cbShowInactiveClick(); });
    connect(btnNew, &QPushButton::clicked, this, [this] { btnNewClick(); });
    connect(btnSaveAndNew, &QPushButton::clicked, this, [this] { btnSaveAndNewClick(); });
    connect(btnSaveAndClose, &QPushButton::clicked, this, [this] { btnSaveAndCloseClick(); });
    connect(btnCancel, &QPushButton::clicked, this, [this] { btnCancelClick(); });
    connect(d->btnPicture, &QPushButton::clicked, this, [this] { btnPictureClick(); });
    connect(d->mnNewBarcode, &QAction::triggered, this, [this] { mnNewBarcodeClick(); });
    connect(tsUser->edUsername, &QLineEdit::editingFinished, this, [this] { edUsernameExit(); });
    // textEdited fires only on typing, so loading the bound password from the record never sets
    // pwChange.
    connect(tsUser->edPassword, &QLineEdit::textEdited, this, [this] { pwChange = true; });
    connect(tsUser->edPassword, &QLineEdit::editingFinished, this, [this] { edPasswordExit(); });
    // The binder reports the combo's edits by field name; the comparison ignores case.
    connect(m_binder, &DataBinder::edited, this, [this](const QString& field) {
        if (field.compare(QLatin1String("USERGROUP"), Qt::CaseInsensitive) == 0) cbUserGroupChange();
    });
    // Each button changes the fee by 10, upward or downward.
    connect(d->btnFeeUp, &QToolButton::clicked, this, [this] { feeStep(10); });
    connect(d->btnFeeDown, &QToolButton::clicked, this, [this] { feeStep(-10); });
    connect(d->rbM, &QRadioButton::clicked, this, [this] { rbSexClick(QStringLiteral("M")); });
    connect(d->rbW, &QRadioButton::clicked, this, [this] { rbSexClick(QStringLiteral("W")); });
    // The loan actions are updated before the menu opens, so each entry's state matches the row
    // under the cursor at that moment.
    connect(m_loans->dbgBooksOut, &QTableView::customContextMenuRequested, this, [this](const QPoint& pos) {
        updateLoanActions();
        m_loans->pmBooksOut->exec(m_loans->dbgBooksOut->viewport()->mapToGlobal(pos));
    });
    connect(m_loans->mnOpen, &QAction::triggered, this, [this] { mnOpenClick(); });
    connect(m_loans->mnReturn, &QAction::triggered, this, [this] { mnReturnClick(); });
    connect(m_loans->mnExtend, &QAction::triggered, this, [this] { mnExtendClick(); });
    connect(m_loans->dbgBooksOut, &QTableView::doubleClicked, this, [this] { mnOpenClick(); });
    // A history row opens its medium only when there is a row (id above 0) and a showMedium
    // callback is set.
    connect(m_loans->dbgBooksBack, &QTableView::doubleClicked, this, [this] {
        const int id = m_loans->currentBackBookId();
        if (id > 0 && showMedium) showMedium(id);
    });
    connect(tsTable->mnMultiEdit, &QAction::triggered, this, [this] { mnMultiEditClick(); });
    connect(tsTable->mnDeleteMarked, &QAction::triggered, this, [this] { mnDeleteMarkedClick(); });
    connect(tsTable->mnExport, &QAction::triggered, this, [this] { mnExportClick(); });
    connect(tsTable->mnResetLayout, &QAction::triggered, this, [this] { mnResetLayoutClick(); });

    // The details follow the current reader wherever it moves.
    Dataset* readers = m_dm.qryReaders;
    // The details reload when the cursor moves, the rows are reread or the state changes. A
    // changed row reloads them only if it is the current one, so edits to other rows on the table
    // page do not.
    connect(readers, &Dataset::currentRowChanged, this, [this] { readerChanged(); });
    connect(readers, &Dataset::rowsReset, this, [this] { readerChanged(); });
    connect(readers, &Dataset::stateChanged, this, [this] { readerChanged(); });
    connect(readers, &Dataset::rowChanged, this, [this](int row) {
        if (row == m_dm.qryReaders->currentRow()) readerChanged();
    });
}

// The navigator's keys, from wherever the focus is in the window.
void TfrmReaders::connectRecordKeys()
{
    // With Qt::WindowShortcut the keys work wherever the focus is in this window; each key
    // triggers the navigator's button, so a key does exactly what that button does.
    auto shortcut = [this](const QKeySequence& keys, TDBNavigator::Button action) {
        auto* s = new QShortcut(keys, this);
        s->setContext(Qt::WindowShortcut);
        connect(s, &QShortcut::activated, this, [this, action] { DBNavigator1->trigger(action); });
    };
    shortcut(QKeySequence(Qt::Key_PageUp), TDBNavigator::nbPrior);
    shortcut(QKeySequence(Qt::Key_PageDown), TDBNavigator::nbNext);
    shortcut(QKeySequence(Qt::CTRL | Qt::Key_PageUp), TDBNavigator::nbFirst);
    shortcut(QKeySequence(Qt::CTRL | Qt::Key_PageDown), TDBNavigator::nbLast);
    shortcut(QKeySequence(Qt::CTRL | Qt::Key_Insert), TDBNavigator::nbInsert);
    shortcut(QKeySequence(Qt::CTRL | Qt::Key_Delete), TDBNavigator::nbDelete);
}

// The stored sort order and table layout of the current user.
void TfrmReaders::restoreSortOrder()
{
    // This runs before loadGridLayout, so whatever it stores comes from the grid as built, not
    // from the user's saved layout.
    storeGridResetLayout(tsTable->dbgReaders, ReaderRecords::kGridName, m_dm.fScaleFactor);
    int sortIndex = 0;
    {
        // The registry store lives only inside this block and is gone before the sort order is
        // applied.
        const RegistryStore store(RegistryStore::Scope::User);
        bool ok = false;
        const int stored = store.readInteger(RegistryStore::baseKey(), ReaderRecords::kSortOrderKey, &ok);
        // A stored index is used only if it was read and fits the combo; for example, 7 with five
        // entries falls back to 0.
        if (ok && stored >= 0 && stored < cbSortOrder->count()) sortIndex = stored;
    }
    cbSortOrder->setCurrentIndex(sortIndex);
    // Every open starts in ascending order; cbDescending is not read here.
    m_dm.fSortOrderDirectionReaders = QStringLiteral(" ASC");
    m_dm.setSortOrderReaders(sortIndex);
    loadGridLayout(tsTable->dbgReaders, ReaderRecords::kGridName, m_dm.fScaleFactor);
}

void TfrmReaders::bindFields()
{
    const TfmReaderDetails* d = tsDetails;
    // The binder ties each widget to a field of qryReaders by name, and the bind call chosen
    // decides how the value is shown and read back.
    m_binder = new DataBinder(m_dm.qryReaders, this);
    m_binder->bindText(d->edLastname, QStringLiteral("LASTNAME"));
    m_binder->bindText(d->edFirstname, QStringLiteral("FIRSTNAME"));
    m_binder->bindText(d->edSalutation, QStringLiteral("SALUTATION"));
    m_binder->bindDate(d->edBirthdate, QStringLiteral("BIRTHDATE"));
    m_binder->bindText(d->edBarcode, QStringLiteral("BARCODE"));
    m_binder->bindText(d->edStudentNumber, QStringLiteral("STUDENT_NUMBER"));
    m_binder->bindText(d->edClassPrefix, QStringLiteral("CLASS_PREFIX"));
    m_binder->bindInteger(d->edClass, QStringLiteral("CLASS"));
    m_binder->bindText(d->edClassSuffix, QStringLiteral("CLASS_SUFFIX"));
    m_binder->bindText(d->edZip, QStringLiteral("ZIP"));
    m_binder->bindText(d->edCity, QStringLiteral("CITY"));
    m_binder->bindText(d->edStreet, QStringLiteral("STREET"));
    m_binder->bindText(d->edPhone, QStringLiteral("PHONE"));
    m_binder->bindText(d->edMobile, QStringLiteral("MOBILEPHONE"));
    m_binder->bindText(d->edEmail, QStringLiteral("EMAIL"));
    m_binder->bindMemo(d->mmInfo, QStringLiteral("INFO"));
    m_binder->bindCheck(d->cbChecked, QStringLiteral("B_CHECKED"));
    m_binder->bindCheck(d->cbActive, QStringLiteral("ACTIVE"));
    m_binder->bindCheck(d->cbMaxTitles, QStringLiteral("B_MAXTITLES"));
    m_binder->bindInteger(d->edMaxTitles, QStringLiteral("MAXTITLES"));
    m_binder->bindMoney(d->edFee, QStringLiteral("ANNUAL_FEE"));
    m_binder->bindDate(d->edLastPayment, QStringLiteral("LAST_PAYMENT"));
    m_binder->bindText(tsUser->edUsername, QStringLiteral("USERNAME"));
    // The combo lists GROUPNAME from qryGroups and writes the matching ID into USERGROUP.
    m_binder->bindLookup(tsUser->cbUserGroup, QStringLiteral("USERGROUP"), m_dm.qryGroups,
                         QStringLiteral("ID"), QStringLiteral("GROUPNAME"));
    // The record info fields are bound to labels, so they are shown but cannot be edited.
    m_binder->bindLabel(d->lblCreateDate, QStringLiteral("CREATEDATE"));
    m_binder->bindLabel(d->lblCreateUser, QStringLiteral("CREATEUSERNAME"));
    m_binder->bindLabel(d->lblUpdateDate, QStringLiteral("UPDATEDATE"));
    m_binder->bindLabel(d->lblUpdateUser, QStringLiteral("UPDATEUSERNAME"));
}
