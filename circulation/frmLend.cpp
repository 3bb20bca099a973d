// The lending window: construction, layout and lifecycle. The searches and
// bookings are in frmLendBooking.cpp.
#include "circulation/frmLend.h"

#include "catalogue/uiMediaWidgets.h"
#include "circulation/fmProtocolList.h"
#include "data/dmTamlo.h"
#include "platform/Dataset.h"
#include "platform/Dialogs.h"
#include "platform/Money.h"
#include "platform/RegistryStore.h"
#include "platform/uiApplication.h"
#include "platform/uiButtonRow.h"
#include "platform/uiDataBinder.h"
#include "reports/receipts.h"
#include "reports/reportstore.h"
#include "reports/uiReportRun.h"
#include "tools/windowpos.h"

#include <QEvent>
#include <QFocusEvent>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QSplitter>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Key under which RestoreWindowPos and SaveWindowPos keep this window's position.
const QString kWindowName = QStringLiteral("Lend");
// Height of the upper pane, written by FormClose and read back by FormCreate.
const QString kSliderKey = QStringLiteral("SliderPosition");
// The user chose Automatik when he last picked the mode.
const QString kAutomatikKey = QStringLiteral("LendAutomatik");

// Every value the window displays goes into one of these labels. The label is selectable, so the
// librarian can copy a value. Its minimum width keeps the value column from shrinking to nothing
// while the label is cleared.
QLabel* valueLabel(QWidget* parent, const char* name)
{
    auto* l = new QLabel(parent);
    l->setObjectName(QLatin1String(name));
    l->setTextInteractionFlags(Qt::TextSelectableByMouse);
    l->setMinimumWidth(60);
    return l;
}

// Used for every push button of the window; btnBeleg is a tool button and is built separately.
QPushButton* button(QWidget* parent, const QString& text, const char* name)
{
    auto* b = new QPushButton(text, parent);
    b->setObjectName(QLatin1String(name));
    b->setAutoDefault(false); // Enter belongs to the scanner fields
    return b;
}

// The key handling of a scanner field is added later by connectControls through eventFilter; here
// it only gets its name and placeholder.
QLineEdit* scanField(QWidget* host, const char* name, const QString& placeholder)
{
    auto* field = new QLineEdit(host);
    field->setObjectName(QLatin1String(name));
    field->setPlaceholderText(placeholder);
    return field;
}

// A scanner field with the two buttons beside it.
QHBoxLayout* scanRow(QLineEdit* field, QPushButton* first, QPushButton* second)
{
    // The field takes stretch 1, so it absorbs extra width and the two buttons keep their natural
    // size.
    auto* row = new QHBoxLayout;
    row->addWidget(field, 1);
    row->addWidget(first);
    row->addWidget(second);
    return row;
}

} // namespace

// The order of the steps matters. The datasets exist before the binder that writes mmInfo back.
// rgMode, the protocol and lblAutomatik exist before connectControls and FormCreate, because
// FormCreate ends in rgModeClick, which clears every label and refilters the protocol.
TfrmLend::TfrmLend(Tdmtamlo_sql& dm, QWidget* parent) : QDialog(parent), m_dm(dm)
{
    setObjectName(QStringLiteral("frmLend"));
    setWindowTitle(QStringLiteral("Ausleihe / Rückgabe"));
    setSizeGripEnabled(true);

    // Only the reader query gets modify SQL, so postRemark can write the remark back; the medium
    // query stays read-only.
    qrySearchReader = new Dataset(m_dm.ZConnection1, this, QStringLiteral("qrySearchReader"));
    qrySearchReader->setSQL(Lending::readerSearchSql());
    qrySearchReader->setModifySQL(Lending::readerUpdateSql());
    qrySearchBook = new Dataset(m_dm.ZConnection1, this, QStringLiteral("qrySearchBook"));
    qrySearchBook->setReadOnly(true);

    // rgMode must exist before the top row is assembled below.
    buildModeGroup();

    // --- the lending part: reader left, medium right ---
    auto* upper = new QWidget(this);
    upper->setObjectName(QStringLiteral("pnlLend"));
    auto* readerBox = new QGroupBox(QStringLiteral("Leser"), upper);
    readerBox->setObjectName(QStringLiteral("gbReader"));
    auto* mediumBox = new QGroupBox(QStringLiteral("Medium"), upper);
    mediumBox->setObjectName(QStringLiteral("gbMedium"));
    buildReaderBox(readerBox);
    buildMediumBox(mediumBox);
    auto* upperRow = new QHBoxLayout(upper);
    upperRow->setContentsMargins(0, 0, 0, 0);
    upperRow->addWidget(readerBox, 1);
    upperRow->addWidget(mediumBox, 1);

    // --- the protocol below the divider ---
    m_protocol = new TfmProtocolList(m_dm, this);
    m_protocol->setObjectName(QStringLiteral("fmProtocolList"));
    // The window's own showMedium hook is looked up at call time, so a hook assigned after
    // construction is still used. An empty hook makes the entry do nothing.
    m_protocol->showMedium = [this](int bookId) {
        if (showMedium) showMedium(bookId);
    };
    // The reader field is enabled only in lending mode (see clearAll), so in return and Automatik
    // mode the focus is left alone.
    m_protocol->focusReaderField = [this] {
        if (edSearchReader->isEnabled()) edSearchReader->setFocus();
    };
    m_splitter = new QSplitter(Qt::Vertical, this);
    m_splitter->setObjectName(QStringLiteral("Splitter1"));
    m_splitter->addWidget(upper);
    m_splitter->addWidget(m_protocol);
    // Neither pane can be dragged shut. On resize the upper pane keeps its height and all extra
    // height goes to the protocol.
    m_splitter->setChildrenCollapsible(false);
    m_splitter->setStretchFactor(0, 0);
    m_splitter->setStretchFactor(1, 1);

    QHBoxLayout* bottom = buildBottomRow();

    auto* top = new QHBoxLayout;
    top->addWidget(rgMode);
    top->addWidget(buildAutomatikLine(), 1);
    top->addStretch(); // the mode keeps its width while the line is hidden

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(m_splitter, 1);
    layout->addLayout(bottom);
    // Default size; RestoreWindowPos in FormActivate may replace it when the connection is open.
    resize(1280, 800);

    // --- the remark memo writes back to the reader ---
    m_readerBinder = new DataBinder(qrySearchReader, this);
    // mmInfo is tied to the reader's INFO column; postRemark commits and posts it.
    m_readerBinder->bindMemo(mmInfo, QStringLiteral("INFO"));

    connectControls();
    // Runs last because it needs the splitter, the protocol and lblAutomatik built above.
    FormCreate();
}

// Beside the mode: what the last scan in Automatik did, in one line. A line too long for the window loses the
// middle of the title to "…" rather than widening the window; its start and the due date stay.
QWidget* TfrmLend::buildAutomatikLine()
{
    // Eliding in the middle keeps both ends of the text visible when the line is narrowed.
    auto* line = new MediaWindow::ElidedLabel(this);
    line->setElideMode(Qt::ElideMiddle);
    lblAutomatik = line;
    lblAutomatik->setObjectName(QStringLiteral("lblAutomatik"));
    QFont big = lblAutomatik->font();
    big.setBold(true);
    big.setPointSizeF(big.pointSizeF() * 1.4);
    lblAutomatik->setFont(big);
    lblAutomatik->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    lblAutomatik->setContentsMargins(12, 0, 0, 0);
    // Hidden until rgModeClick finds Automatik selected.
    lblAutomatik->setVisible(false);
    return lblAutomatik;
}

// "Modus ändern": lending, return and Automatik.
void TfrmLend::buildModeGroup()
{
    rgMode = new QGroupBox(QStringLiteral("Modus ändern"), this);
    rgMode->setObjectName(QStringLiteral("rgMode"));
    rbLend = new QRadioButton(QStringLiteral("&Ausleihe"), rgMode);
    rbLend->setObjectName(QStringLiteral("rbLend"));
    rbReturn = new QRadioButton(QStringLiteral("&Rückgabe"), rgMode);
    rbReturn->setObjectName(QStringLiteral("rbReturn"));
    rbAuto = new QRadioButton(QStringLiteral("Au&tomatik"), rgMode);
    rbAuto->setObjectName(QStringLiteral("rbAuto"));
    rbAuto->setToolTip(QStringLiteral("Leserausweis: Leser wählen; ausgeliehenes Medium: Rückgabe; "
                                      "freies Medium: Ausleihe an den gewählten Leser"));
    // Lending is the initial mode; showMode, lendDirect and the other entry points change it
    // through setMode.
    rbLend->setChecked(true);
    // the mode changes from the keyboard, and the next scan goes to the new
    // mode's field, not to the radio button
    clickAtOnceOnAltKey({rbLend, rbReturn, rbAuto});
    auto* modeRow = new QHBoxLayout(rgMode);
    modeRow->addWidget(rbLend);
    modeRow->addWidget(rbReturn);
    modeRow->addWidget(rbAuto);
}

// The receipt button and "Abbrechen" below the protocol.
QHBoxLayout* TfrmLend::buildBottomRow()
{
    btnBeleg = new QToolButton(this);
    btnBeleg->setObjectName(QStringLiteral("btnBeleg"));
    btnBeleg->setText(QStringLiteral("Beleg"));
    btnBeleg->setPopupMode(QToolButton::MenuButtonPopup);
    auto* belegMenu = new QMenu(btnBeleg);
    belegMenu->setObjectName(QStringLiteral("pmBeleg"));
    // The index of each entry is the PrintType handed to PrintBeleg: 0 prints, 1 previews, 2 opens
    // the designer.
    const char* const modes[] = {"mnPrint", "mnPreview", "mnDesign"};
    const QString captions[] = {QStringLiteral("&Drucken"), QStringLiteral("&Vorschau"),
                                QStringLiteral("&Bearbeiten")};
    for (int type = 0; type < 3; ++type) {
        QAction* a = belegMenu->addAction(captions[type]);
        a->setObjectName(QString::fromLatin1(modes[type]));
        connect(a, &QAction::triggered, this, [this, type] { PrintBeleg(type); });
    }
    btnBeleg->setMenu(belegMenu);
    // A click on the button part, rather than its arrow, prints directly, the same as the first
    // menu entry.
    connect(btnBeleg, &QToolButton::clicked, this, [this] { PrintBeleg(0); });
    btnCancel = button(this, QStringLiteral("Abbrechen"), "btnCancel");
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(btnBeleg);
    bottom->addStretch();
    bottom->addWidget(btnCancel);
    return bottom;
}

// Each radio button gets two connections: the mode change first, then rememberMode. Qt emits
// clicked only on user interaction and not on setChecked, so the choice is stored only when the
// librarian picks it. setMode therefore never overwrites the stored Automatik flag.
void TfrmLend::connectControls()
{
    connect(rbLend, &QRadioButton::clicked, this, [this] { rgModeClick(); });
    connect(rbReturn, &QRadioButton::clicked, this, [this] { rgModeClick(); });
    connect(rbAuto, &QRadioButton::clicked, this, [this] { rgModeClick(); });
    for (QRadioButton* choice : {rbLend, rbReturn, rbAuto})
        connect(choice, &QRadioButton::clicked, this, [this] { rememberMode(); });
    connect(edSearchBook, &QLineEdit::textChanged, this, [this] { updateBookingButtons(); });
    // Bookings and reader editing go through guarded. An exception is reported by
    // TamloApplication::handleException instead of leaving the slot.
    connect(btnOut, &QPushButton::clicked, this, [this] { guarded([this] { btnOutClick(); }); });
    connect(btnBack, &QPushButton::clicked, this, [this] { guarded([this] { btnBackClick(); }); });
    connect(btnNew, &QPushButton::clicked, this, [this] { guarded([this] { btnNewClick(); }); });
    connect(btnEdit, &QPushButton::clicked, this, [this] { guarded([this] { btnEditClick(); }); });
    connect(btnShowLoans, &QPushButton::clicked, this, [this] { btnShowLoansClick(); });
    connect(btnOpenBook, &QPushButton::clicked, this, [this] { btnOpenBookClick(); });
    connect(btnCancel, &QPushButton::clicked, this, [this] { btnCancelClick(); });
    // Both scanner fields are watched so that Enter, Tab and focus loss start their searches (see
    // eventFilter).
    edSearchReader->installEventFilter(this);
    edSearchBook->installEventFilter(this);
}

TfrmLend::~TfrmLend() = default;

void TfrmLend::buildReaderBox(QWidget* host)
{
    edSearchReader =
        scanField(host, "edSearchReader", QStringLiteral("Leserausweis scannen oder Name eingeben"));
    btnNew = button(host, QStringLiteral("Neu"), "btnNew");
    btnEdit = button(host, QStringLiteral("Bearbeiten"), "btnEdit");
    QHBoxLayout* search = scanRow(edSearchReader, btnNew, btnEdit);

    lblLastname = valueLabel(host, "lblLastname");
    lblFirstname = valueLabel(host, "lblFirstname");
    lblClass = valueLabel(host, "lblClass");
    lblEmail = valueLabel(host, "lblEmail");
    btnShowLoans = button(host, QStringLiteral("anzeigen"), "btnShowLoans");
    lblCount = valueLabel(host, "lblCount");
    lblMaxBooks = valueLabel(host, "lblMaxBooks");
    lblFee = valueLabel(host, "lblFee");
    lblLastPayment = valueLabel(host, "lblLastPayment");
    // Surname and first name are shown bold at 1.2 times the normal size, so the found reader can
    // be checked at a glance.
    QFont big = lblLastname->font();
    big.setBold(true);
    big.setPointSizeF(big.pointSizeF() * 1.2);
    lblLastname->setFont(big);
    lblFirstname->setFont(big);

    auto* grid = new QGridLayout;
    int row = 0;
    // Puts a caption in column 0, the value in column 1 and an optional extra widget in column 2,
    // then moves to the next row. row is captured by reference, so the hand-placed row below stays
    // in step with it.
    auto add = [&](const QString& caption, QWidget* value, QWidget* extra = nullptr) {
        grid->addWidget(new QLabel(caption, host), row, 0);
        grid->addWidget(value, row, 1);
        if (extra) grid->addWidget(extra, row, 2);
        ++row;
    };
    add(QStringLiteral("Name"), lblLastname);
    add(QStringLiteral("Vorname"), lblFirstname);
    add(QStringLiteral("Klasse"), lblClass);
    add(QStringLiteral("EMail"), lblEmail, btnShowLoans);
    auto* counts = new QHBoxLayout;
    counts->addWidget(lblCount);
    counts->addSpacing(16);
    counts->addWidget(new QLabel(QStringLiteral("max. erlaubt"), host));
    counts->addWidget(lblMaxBooks);
    counts->addStretch();
    grid->addWidget(new QLabel(QStringLiteral("Medien / Schulbücher"), host), row, 0);
    // The counts line spans columns 1 and 2, and row++ advances the same counter the add lambda
    // uses.
    grid->addLayout(counts, row++, 1, 1, 2);
    add(QStringLiteral("Jahresgebühr"), lblFee);
    add(QStringLiteral("letzte Zahlung"), lblLastPayment);
    grid->setColumnStretch(1, 1);

    mmInfo = new QPlainTextEdit(host);
    mmInfo->setObjectName(QStringLiteral("mmInfo"));
    mmInfo->setMaximumHeight(90);

    auto* v = new QVBoxLayout(host);
    v->addLayout(search);
    v->addLayout(grid);
    v->addWidget(
        new QLabel(QStringLiteral("Bemerkungen (Änderungen werden im aktiven Leser gespeichert!)"), host));
    v->addWidget(mmInfo);
    v->addStretch();
}

void TfrmLend::buildMediumBox(QWidget* host)
{
    edSearchBook =
        scanField(host, "edSearchBook", QStringLiteral("Barcode, ISBN, Inventarnummer oder Titel"));
    btnOut = button(host, QStringLiteral("Ausgabe buchen"), "btnOut");
    btnBack = button(host, QStringLiteral("Rückgabe buchen"), "btnBack");
    QHBoxLayout* search = scanRow(edSearchBook, btnOut, btnBack);

    lblTitle = valueLabel(host, "lblTitle");
    lblTitle->setWordWrap(true);
    QFont bold = lblTitle->font();
    bold.setBold(true);
    lblTitle->setFont(bold);
    lblInventoryNo = valueLabel(host, "lblInventoryNo");
    lblBarcode = valueLabel(host, "lblBarcode");
    lblISBN = valueLabel(host, "lblISBN");
    lblReadersAge = valueLabel(host, "lblReadersAge");
    lblAuthor = valueLabel(host, "lblAuthor");
    lblPublisher = valueLabel(host, "lblPublisher");
    lblDays = valueLabel(host, "lblDays");
    lblDunningFee = valueLabel(host, "lblDunningFee");

    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("Titel"), lblTitle);
    form->addRow(QStringLiteral("Inventarnr."), lblInventoryNo);
    form->addRow(QStringLiteral("Barcode"), lblBarcode);
    form->addRow(QStringLiteral("ISBN"), lblISBN);
    form->addRow(QStringLiteral("Lesealter"), lblReadersAge);
    form->addRow(QStringLiteral("Autor"), lblAuthor);
    form->addRow(QStringLiteral("Verlag"), lblPublisher);

    auto* antolin = new QGroupBox(QStringLiteral("Antolin/Lepion"), host);
    antolin->setObjectName(QStringLiteral("gbAntolin"));
    lblAntolin = valueLabel(antolin, "lblAntolin");
    lblAntolinSince = valueLabel(antolin, "lblAntolinSince");
    lblAntolinNumRead = valueLabel(antolin, "lblAntolinNumRead");
    auto* af = new QFormLayout(antolin);
    af->addRow(QStringLiteral("enthalten"), lblAntolin);
    af->addRow(QStringLiteral("Seit"), lblAntolinSince);
    af->addRow(QStringLiteral("Häufigkeit"), lblAntolinNumRead);

    auto* back = new QFormLayout;
    back->addRow(QStringLiteral("Tage verspätet"), lblDays);
    back->addRow(QStringLiteral("Mahngebühr"), lblDunningFee);

    imgCover = new QLabel(host);
    imgCover->setObjectName(QStringLiteral("imgCover"));
    // The cover has a fixed size, so loading or clearing a picture does not move the form beside
    // it.
    imgCover->setFixedSize(110, 150);
    imgCover->setAlignment(Qt::AlignCenter);
    imgCover->setFrameShape(QFrame::StyledPanel);
    btnOpenBook = button(host, QStringLiteral("Buch öffnen"), "btnOpenBook");
    btnOpenBook->setToolTip(
        QStringLiteral("Öffnen Sie den Buchdatensatz, um z.B. eine Beschädigung des Buchs zu erfassen."));
    auto* picture = new QVBoxLayout;
    picture->addWidget(imgCover);
    picture->addWidget(btnOpenBook);
    picture->addStretch();

    auto* left = new QVBoxLayout;
    left->addLayout(form);
    auto* lower = new QHBoxLayout;
    lower->addWidget(antolin);
    lower->addLayout(back);
    left->addLayout(lower);
    left->addStretch();
    auto* body = new QHBoxLayout;
    body->addLayout(left, 1);
    body->addLayout(picture);

    auto* v = new QVBoxLayout(host);
    v->addLayout(search);
    v->addLayout(body);
}

// ---------------------------------------------------------------- lifecycle

void TfrmLend::FormCreate()
{
    // Stored layout and divider; a value that cannot be read is ignored.
    try {
        // If loading the protocol layout throws, the divider is never set and the splitter keeps
        // its own sizes.
        m_protocol->loadLayout();
        const RegistryStore store(RegistryStore::Scope::User);
        bool ok = false;
        // ok stays false when no value is stored or it cannot be read; then the default sizes are
        // used.
        const int slider = store.readInteger(RegistryStore::baseKey(), kSliderKey, &ok);
        // A stored height of 50 or less is not trusted. Otherwise the lower pane gets the
        // remaining window height, but never less than 200. At height 800, a stored 300 gives
        // {300, 500}, and a stored 700 gives {700, 200}.
        if (ok && slider > 50)
            m_splitter->setSizes({slider, qMax(200, height() - slider)});
        else
            m_splitter->setSizes({360, 400});
    } catch (...) {
    }
    rgModeClick(); // builds the list
    // Set only after the first mode setup has cleared the fields and built the list.
    m_created = true;
}

// Runs on every show. It marks this window as the active one and sets the title to the current
// mode. Restoring the position and clearing the fields happen only while the database connection
// is open.
void TfrmLend::FormActivate()
{
    m_dm.fActiveMask = objectName();
    setWindowTitle(modeCaption());
    if (m_dm.ZConnection1 && m_dm.ZConnection1->isOpen()) {
        try {
            RestoreWindowPos(this, kWindowName);
        } catch (...) {
        }
        guarded([this] { ClearAllFields(); });
    }
}

// The pending remark is posted before anything else, while the reader query is still open. Then
// come the position, the grid layout and the upper pane height, which FormCreate reads back. Both
// queries are closed last.
void TfrmLend::FormClose()
{
    guarded([this] { postRemark(); });
    try {
        SaveWindowPos(this, kWindowName);
    } catch (...) {
    }
    m_protocol->saveLayout();
    RegistryStore store(RegistryStore::Scope::User);
    store.writeInteger(RegistryStore::baseKey(), kSliderKey, m_splitter->sizes().value(0));
    qrySearchReader->close();
    qrySearchBook->close();
}

void TfrmLend::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    FormActivate();
    // On a real display the window becomes active only after it is shown;
    // the field must already be the one to get the focus then, or the first
    // scan goes to the mode buttons.
    focusScanField();
}

// Each time the window becomes active again, it marks itself as the active one and puts the focus
// back into the scanner field.
void TfrmLend::changeEvent(QEvent* event)
{
    QDialog::changeEvent(event);
    if (event->type() == QEvent::ActivationChange && isActiveWindow()) {
        m_dm.fActiveMask = objectName();
        focusScanField();
    }
}

// Reader field in lending mode until a reader is found, then the medium
// field; the medium field in return mode. A text field the librarian is in
// (a scanner field, the protocol's search, the remark) keeps the focus.
void TfrmLend::focusScanField()
{
    // Lending mode uses the reader field until the medium field has been enabled; every other case
    // uses the medium field. In Automatik, clearAll leaves only the medium field enabled.
    QWidget* field = mode() == 0 && !edSearchBook->isEnabled() ? edSearchReader : edSearchBook;
    if (!field->isEnabled()) return;
    QWidget* now = focusWidget();
    auto* line = qobject_cast<QLineEdit*>(now);
    auto* memo = qobject_cast<QPlainTextEdit*>(now);
    // The librarian counts as typing when the focused widget is enabled, visible and an editable
    // line edit or plain text edit. That widget keeps the focus.
    const bool typing = now && now->isEnabled() && now->isVisible() &&
                        ((line && !line->isReadOnly()) || (memo && !memo->isReadOnly()));
    if (typing) return;
    field->setFocus(Qt::OtherFocusReason);
}

void TfrmLend::done(int r)
{
    // FormClose runs only while the window is visible, so a window that was never shown stores no
    // position, layout or divider and posts nothing.
    if (isVisible()) FormClose();
    QDialog::done(r);
}

void TfrmLend::btnCancelClick()
{
    // Any pending edit of the list is dropped before closing; whether there was one does not
    // matter here.
    m_protocol->cancelPendingEdit();
    close();
}

// Enter and Tab end a scanner field; Tab never walks on to the next control.
bool TfrmLend::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == edSearchReader || watched == edSearchBook) {
        if (event->type() == QEvent::KeyPress) {
            auto* key = static_cast<QKeyEvent*>(event);
            if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter || key->key() == Qt::Key_Tab ||
                key->key() == Qt::Key_Backtab) {
                if (watched == edSearchReader)
                    edSearchReaderExit();
                else
                    edSearchBookExit();
                // Consuming the key stops Tab from moving the focus and keeps Enter from reaching
                // the dialog.
                return true;
            }
        } else if (event->type() == QEvent::FocusOut && !m_searching) {
            // Leaving the field with the mouse searches too; a message box
            // taking the focus does not.
            const auto reason = static_cast<QFocusEvent*>(event)->reason();
            // Only mouse and shortcut focus changes trigger a search. A message box or another
            // window taking the focus uses a different reason and is ignored.
            if (reason == Qt::MouseFocusReason || reason == Qt::ShortcutFocusReason) {
                // The reader field searches only when its text differs from the last key searched,
                // which clearAll resets. The medium field searches only on non-blank text. Queued
                // calls let the search run after the focus change has finished, outside the event
                // filter.
                if (watched == edSearchReader && edSearchReader->text() != m_lastReaderKey)
                    QMetaObject::invokeMethod(
                        this, [this] { edSearchReaderExit(); }, Qt::QueuedConnection);
                else if (watched == edSearchBook && !edSearchBook->text().trimmed().isEmpty())
                    QMetaObject::invokeMethod(
                        this, [this] { edSearchBookExit(); }, Qt::QueuedConnection);
            }
        }
    }
    return QDialog::eventFilter(watched, event);
}

// Catches every exception and hands it, with this window as parent, to
// TamloApplication::handleException.
void TfrmLend::guarded(const std::function<void()>& action)
{
    try {
        action();
    } catch (...) {
        TamloApplication::handleException(std::current_exception(), this);
    }
}

// ---------------------------------------------------------------- mode

int TfrmLend::mode() const
{
    // Automatik wins. Otherwise the return button gives 1, and lending gives 0.
    if (rbAuto->isChecked()) return AutomatikMode;
    return rbReturn->isChecked() ? 1 : 0;
}

void TfrmLend::setMode(int m)
{
    {
        // The blockers live only in this inner block, so they are released before rgModeClick runs
        // once explicitly.
        const QSignalBlocker b1(rbLend), b2(rbReturn), b3(rbAuto);
        (m == AutomatikMode ? rbAuto : m == 1 ? rbReturn : rbLend)->setChecked(true);
    }
    rgModeClick();
}

QString TfrmLend::modeCaption() const
{
    // Any value other than 0 and 1 is shown as Automatik.
    switch (mode()) {
    case 0:
        return QStringLiteral("Ausleihe");
    case 1:
        return QStringLiteral("Rückgabe");
    default:
        return QStringLiteral("Automatik");
    }
}

void TfrmLend::rgModeClick()
{
    // Every mode change clears all fields and reopens the protocol for the new mode. The Automatik
    // line is shown only in Automatik.
    guarded([this] { ClearAllFields(); });
    setWindowTitle(modeCaption());
    lblAutomatik->setVisible(mode() == AutomatikMode);
}

void TfrmLend::rememberMode()
{
    RegistryStore store(RegistryStore::Scope::User);
    // Only whether Automatik was picked is stored, not lending or return.
    store.writeBool(RegistryStore::baseKey(), kAutomatikKey, mode() == AutomatikMode);
}

bool TfrmLend::automatikRemembered() const
{
    return RegistryStore(RegistryStore::Scope::User).readBool(RegistryStore::baseKey(), kAutomatikKey);
}

void TfrmLend::showMode(int m)
{
    // A stored Automatik choice overrides the mode the caller asks for. execModal then runs the
    // window until it closes.
    setMode(automatikRemembered() ? AutomatikMode : m);
    Dialogs::instance().execModal(this);
}

bool TfrmLend::lendDirect(int bookId)
{
    // Lending mode with SearchMode "ID" and fbookID preset. m_booked is reset before the modal run
    // and returned as it stands afterwards. directMode is cleared again once the window has
    // closed.
    directMode = true;
    setMode(0);
    SearchMode = QStringLiteral("ID");
    fbookID = bookId;
    m_booked = false;
    Dialogs::instance().execModal(this);
    directMode = false;
    return m_booked;
}

bool TfrmLend::returnDirect(int bookId, bool showMask)
{
    directMode = true;
    setMode(1);
    SearchMode = QStringLiteral("ID");
    fbookID = bookId;
    m_booked = false;
    if (showMask) show();
    // Unlike lendDirect, the return is booked at once without waiting for the librarian. The
    // window appears only when showMask is true, and it is closed afterwards if it is still
    // visible.
    Book_in_out();
    directMode = false;
    if (showMask && isVisible()) close();
    return m_booked;
}

// The medium id goes into the medium field as text and is searched by ID. directMode is left
// unchanged, and the field is cleared again after the booking.
bool TfrmLend::returnById(int bookId)
{
    setMode(1);
    SearchMode = QStringLiteral("ID");
    edSearchBook->setText(QString::number(bookId));
    m_booked = false;
    Book_in_out();
    edSearchBook->clear();
    return m_booked;
}

void TfrmLend::FilterProtocol()
{
    // Only return mode counts as return, so Automatik narrows by the current reader like lending.
    // Reader and mode are handed over before the protocol rebuilds its query.
    const bool back = mode() == 1;
    m_protocol->setReturnMode(back);
    m_protocol->setReaderID(back ? m_lastReturnReader : fReaderID);
    m_protocol->FilterProtocol();
}

void TfrmLend::ClearAllFields()
{
    // The Automatik line and its tooltip are cleared here only; clearAll alone keeps them.
    clearAll(true);
    lblAutomatik->clear();
    lblAutomatik->setToolTip(QString());
}

void TfrmLend::clearAll(bool reopenList)
{
    {
        // The search text is cleared with its signals blocked, so its change handler does not
        // refilter. The list is refiltered at most once below.
        const QSignalBlocker block(m_protocol->edSearchProtocol);
        m_protocol->edSearchProtocol->clear();
    }
    // The remark is posted before the reader query closes, or the edit would be lost.
    postRemark();
    qrySearchReader->close();
    qrySearchBook->close();
    // fReaderID is reset before FilterProtocol, so the lending list is no longer narrowed to the
    // previous reader.
    fReaderID = 0;
    BookCount = 0;
    SchoolbookCount = 0;
    MaxBooks = 0;
    if (reopenList) FilterProtocol();
    clearReaderLabels();
    clearMediumLabels();
    edSearchReader->clear();
    m_lastReaderKey.clear();
    edSearchBook->clear();

    // In lending mode only the reader field is enabled and writable. In return and Automatik mode
    // only the medium field is.
    const bool lending = mode() == 0;
    edSearchReader->setEnabled(lending);
    edSearchReader->setReadOnly(!lending);
    edSearchBook->setEnabled(!lending);
    edSearchBook->setReadOnly(lending);
    updateBookingButtons();
    // The focus moves only when this window is active, so a background clear does not pull the
    // focus here.
    if (isActiveWindow()) (lending ? edSearchReader : edSearchBook)->setFocus();
}

void TfrmLend::clearReaderLabels()
{
    for (QLabel* l :
         {lblLastname, lblFirstname, lblClass, lblEmail, lblCount, lblMaxBooks, lblFee, lblLastPayment})
        l->clear();
    lblLastPayment->setStyleSheet(QString());
    setMaxColour(Lending::MaxColour::Black);
    // The remark stays read-only until a reader is loaded. Neu is enabled only when the editReader
    // hook is set.
    mmInfo->setReadOnly(true);
    btnEdit->setEnabled(false);
    btnShowLoans->setEnabled(false);
    btnNew->setEnabled(bool(editReader));
}

void TfrmLend::clearMediumLabels()
{
    for (QLabel* l : {lblTitle, lblInventoryNo, lblBarcode, lblISBN, lblReadersAge, lblAuthor, lblPublisher,
                      lblAntolin, lblAntolinSince, lblAntolinNumRead, lblDays, lblDunningFee})
        l->clear();
    imgCover->clear();
    // Resetting the picture id lets the next medium load its cover afresh.
    m_pictureId = 0;
    btnOpenBook->setEnabled(false);
}

void TfrmLend::updateBookingButtons()
{
    // Each booking button needs text in the medium field and its own mode. In Automatik neither
    // button is enabled, so the scan itself books.
    const bool text = !edSearchBook->text().isEmpty();
    btnOut->setEnabled(text && mode() == 0);
    btnBack->setEnabled(text && mode() == 1);
}

void TfrmLend::setMaxColour(Lending::MaxColour colour)
{
    // The colour is stored in m_maxColour as well as shown. Black is plain text, while yellow and
    // red mark the label with a bold background.
    m_maxColour = colour;
    switch (colour) {
    case Lending::MaxColour::Black:
        lblMaxBooks->setStyleSheet(QStringLiteral("color: black;"));
        break;
    case Lending::MaxColour::Yellow:
        lblMaxBooks->setStyleSheet(
            QStringLiteral("color: black; background-color: #FFFF00; font-weight: bold;"));
        break;
    case Lending::MaxColour::Red:
        lblMaxBooks->setStyleSheet(
            QStringLiteral("color: white; background-color: #FF0000; font-weight: bold;"));
        break;
    }
}

void TfrmLend::showCounts()
{
    // Lending::countText builds the text from the medium and schoolbook counts.
    lblCount->setText(Lending::countText(BookCount, SchoolbookCount));
}

void TfrmLend::postRemark()
{
    // Nothing is done unless the reader dataset is in edit state. commitPending moves the memo
    // text into the dataset before the post.
    if (!qrySearchReader->isEditing()) return;
    m_readerBinder->commitPending();
    qrySearchReader->post();
}

void TfrmLend::PrintBeleg(int PrintType)
{
    QString file;
    PrintData::Variables variables;
    try {
        // The receipt template is chosen by the number of schoolbooks of the current reader. If
        // this or the variable lookup throws, the error is shown and no report runs.
        const int schoolbooks = Receipts::schoolbookCount(*m_dm.ZConnection1, fReaderID);
        file = ReportStore::getReportFilename(m_dm, Receipts::templateKey(schoolbooks));
        variables = Receipts::variables(fReaderID);
    } catch (const std::exception& e) {
        ReportRun::showException(e);
        return;
    }
    // 1 opens the preview, 2 the designer, and any other value prints.
    const ReportRun::Mode mode = PrintType == 1   ? ReportRun::Mode::Preview
                                 : PrintType == 2 ? ReportRun::Mode::Design
                                                  : ReportRun::Mode::Print;
    ReportRun::runTemplate(m_dm, file, variables, mode, this);
}
