// The readers window: construction, layout, bindings and the two grid models.
// What the controls do is in frmReadersActions.cpp.
#include "readers/frmReaders.h"

#include "data/dmTamlo.h"
#include "platform/Clock.h"
#include "platform/Dataset.h"
#include "platform/DbError.h"
#include "platform/Dialogs.h"
#include "platform/RegistryStore.h"
#include "platform/uiDataBinder.h"
#include "platform/uiGridBinding.h"
#include "readers/readerrecords.h"
#include "tools/gridlayout.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QShortcut>
#include <QSplitter>
#include <QTabWidget>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

// ---------------------------------------------------------------- loan lists

ReaderLoansModel::ReaderLoansModel(Dataset* dataset, Kind kind, QObject* parent)
    : DatasetModel(dataset, parent), m_kind(kind)
{
}

QVariant ReaderLoansModel::data(const QModelIndex& index, int role) const
{
    if (role != Qt::BackgroundRole) return DatasetModel::data(index, role);
    Dataset* ds = dataset();
    if (!ds || !index.isValid() || index.row() >= rowCount()) return {};
    const QString field = fieldAt(index.column()).toUpper();
    const QVariant due = ds->valueAt(index.row(), ds->fieldIndex(QStringLiteral("DATE_BACK_EXPECTED")));
    std::optional<QColor> colour;
    if (m_kind == Kind::Out && field == QLatin1String("DATE_BACK_EXPECTED"))
        colour = ReaderRecords::dueDateColour(due, Clock::now());
    else if (m_kind == Kind::Back && field == QLatin1String("DATE_BACK"))
        colour = ReaderRecords::returnDateColour(
            due, ds->valueAt(index.row(), ds->fieldIndex(QStringLiteral("DATE_BACK"))));
    if (colour) return *colour;
    return {};
}

// ---------------------------------------------------------------- readers table

namespace {
// Columns typed into in the table, and how their text is read.
enum class CellKind
{
    None,
    Text,
    Integer,
    Date
};
CellKind cellKind(const QString& field)
{
    static const QStringList texts{
        QStringLiteral("LASTNAME"),     QStringLiteral("FIRSTNAME"),   QStringLiteral("CLASS_PREFIX"),
        QStringLiteral("CLASS_SUFFIX"), QStringLiteral("BARCODE"),     QStringLiteral("STUDENT_NUMBER"),
        QStringLiteral("ZIP"),          QStringLiteral("CITY"),        QStringLiteral("STREET"),
        QStringLiteral("PHONE"),        QStringLiteral("MOBILEPHONE"), QStringLiteral("EMAIL"),
        QStringLiteral("SALUTATION")};
    const QString f = field.toUpper();
    if (texts.contains(f)) return CellKind::Text;
    if (f == QLatin1String("CLASS")) return CellKind::Integer;
    if (f == QLatin1String("BIRTHDATE")) return CellKind::Date;
    return CellKind::None;
}

const QColor kMarkedRow(0xB5, 0xD3, 0xF3);
} // namespace

ReadersTableModel::ReadersTableModel(Dataset* dataset, QObject* parent) : DatasetModel(dataset, parent)
{
    // A reopened list (other search, sort or filter) starts without marks.
    connect(dataset, &Dataset::opened, this, &ReadersTableModel::clearMarks);
    connect(dataset, &Dataset::closed, this, &ReadersTableModel::clearMarks);
}

QVariant ReadersTableModel::idAt(int row) const
{
    Dataset* ds = dataset();
    if (!ds || row < 0 || row >= ds->fetchedCount()) return {};
    return ds->valueAt(row, ds->fieldIndex(QStringLiteral("ID")));
}

bool ReadersTableModel::isMarked(int row) const
{
    const QVariant id = idAt(row);
    return !id.isNull() && m_marked.contains(id.toInt());
}

void ReadersTableModel::setMarked(int row, bool marked)
{
    const QVariant id = idAt(row);
    if (id.isNull() || isMarked(row) == marked) return;
    if (marked)
        m_marked.insert(id.toInt());
    else
        m_marked.remove(id.toInt());
    Q_EMIT dataChanged(index(row, 0), index(row, columnCount() - 1));
    Q_EMIT headerDataChanged(Qt::Vertical, row, row);
    Q_EMIT marksChanged(markedCount());
}

void ReadersTableModel::toggleMarked(int row)
{
    setMarked(row, !isMarked(row));
}

void ReadersTableModel::clearMarks()
{
    if (m_marked.isEmpty()) return;
    m_marked.clear();
    if (rowCount() > 0) Q_EMIT dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1));
    Q_EMIT marksChanged(0);
}

QList<int> ReadersTableModel::markedIds() const
{
    // In the order the list shows them.
    QList<int> ids;
    Dataset* ds = dataset();
    if (!ds) return ids;
    for (int row = 0; row < ds->fetchedCount(); ++row) {
        const QVariant id = idAt(row);
        if (!id.isNull() && m_marked.contains(id.toInt())) ids << id.toInt();
    }
    return ids;
}

QVariant ReadersTableModel::data(const QModelIndex& index, int role) const
{
    if (role == Qt::BackgroundRole && index.isValid() && isMarked(index.row())) return kMarkedRow;
    return DatasetModel::data(index, role);
}

QVariant ReadersTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Vertical && role == Qt::DisplayRole)
        return isMarked(section) ? QStringLiteral("✔") : QString();
    return DatasetModel::headerData(section, orientation, role);
}

Qt::ItemFlags ReadersTableModel::flags(const QModelIndex& index) const
{
    Qt::ItemFlags f = DatasetModel::flags(index);
    if (m_editable && index.isValid() && cellKind(fieldAt(index.column())) != CellKind::None)
        f |= Qt::ItemIsEditable;
    return f;
}

bool ReadersTableModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    Dataset* ds = dataset();
    if (role != Qt::EditRole || !ds || !m_editable || !index.isValid()) return false;
    const QString field = fieldAt(index.column());
    const QString text = value.toString();
    QVariant v;
    bool ok = true;
    switch (cellKind(field)) {
    case CellKind::None:
        return false;
    case CellKind::Text:
        v = text.trimmed().isEmpty() ? QVariant() : QVariant(text);
        break;
    case CellKind::Integer:
        v = DataBinder::parseInteger(text, &ok);
        if (!ok) Dialogs::instance().warning(DataBinder::invalidNumberMessage(text));
        break;
    case CellKind::Date:
        v = DataBinder::parseDate(text, &ok);
        if (!ok) Dialogs::instance().warning(DataBinder::invalidDateMessage(text));
        break;
    }
    if (!ok) return false;
    try {
        if (!ds->moveTo(index.row())) return false;
        ds->edit();
        ds->setValue(field, v);
        return ds->post(); // a refused row stays in edit, the librarian was told why
    } catch (const DbError& e) {
        Dialogs::instance().error(e.germanMessage());
    } catch (const std::exception& e) {
        Dialogs::instance().error(QString::fromLocal8Bit(e.what()));
    }
    if (ds->isEditing()) ds->cancel();
    return false;
}

// ---------------------------------------------------------------- the window

namespace {

QLineEdit* lineEdit(QWidget* parent, const char* name, int maxLength = 0)
{
    auto* e = new QLineEdit(parent);
    e->setObjectName(QLatin1String(name));
    if (maxLength > 0) e->setMaxLength(maxLength);
    return e;
}

QLabel* caption(const QString& text, QWidget* buddy)
{
    auto* l = new QLabel(text);
    l->setBuddy(buddy);
    return l;
}

QGroupBox* group(QWidget* parent, const QString& title, const char* name)
{
    auto* g = new QGroupBox(title, parent);
    g->setObjectName(QLatin1String(name));
    return g;
}

} // namespace

TfrmReaders::TfrmReaders(Tdmtamlo_sql& dm, QWidget* parent) : QDialog(parent), m_dm(dm)
{
    setObjectName(QStringLiteral("frmReaders"));
    setWindowTitle(QStringLiteral("Leser und Anwender "));
    setSizeGripEnabled(true);

    // --- top: search, sort, removed readers, navigator ---
    auto* top = new QHBoxLayout;
    edFilter = lineEdit(this, "edFilter");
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
    connect(DBNavigator1, &TDBNavigator::clicked, this, &TfrmReaders::navigate);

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

    // --- pages ---
    PageControl1 = new QTabWidget(this);
    PageControl1->setObjectName(QStringLiteral("PageControl1"));
    tsDetails = new QWidget;
    tsDetails->setObjectName(QStringLiteral("tsDetails"));
    tsTable = new QWidget;
    tsTable->setObjectName(QStringLiteral("tsTable"));
    tsUser = new QWidget;
    tsUser->setObjectName(QStringLiteral("tsUser"));
    PageControl1->addTab(tsDetails, QStringLiteral("Details"));
    PageControl1->addTab(tsTable, QStringLiteral("Tabelle"));
    PageControl1->addTab(tsUser, QStringLiteral("Benutzerdaten"));
    buildDetailsPage(tsDetails);
    buildTablePage(tsTable);
    buildUserPage(tsUser);

    // --- buttons ---
    btnNew = new QPushButton(QStringLiteral("Neu"), this);
    btnNew->setObjectName(QStringLiteral("btnNew"));
    btnSaveAndNew = new QPushButton(QStringLiteral("Speichern und Neu"), this);
    btnSaveAndNew->setObjectName(QStringLiteral("btnSaveAndNew"));
    btnSaveAndClose = new QPushButton(QStringLiteral("Speichern und Beenden"), this);
    btnSaveAndClose->setObjectName(QStringLiteral("btnSaveAndClose"));
    btnCancel = new QPushButton(QStringLiteral("Abbrechen"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    for (QPushButton* b : {btnNew, btnSaveAndNew, btnSaveAndClose, btnCancel})
        b->setAutoDefault(false); // Enter belongs to the fields and the table's marking
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(btnNew);
    buttons->addWidget(btnSaveAndNew);
    buttons->addStretch();
    buttons->addWidget(btnSaveAndClose);
    buttons->addWidget(btnCancel);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(PageControl1, 1);
    layout->addLayout(buttons);
    resize(1180, 720);

    bindFields();

    // --- wiring ---
    connect(edFilter, &QLineEdit::textChanged, this, [this] { edFilterChange(); });
    connect(cbSortOrder, &QComboBox::activated, this, [this] { cbSortOrderChange(); });
    connect(cbDescending, &QCheckBox::clicked, this, [this] { cbSortOrderChange(); });
    connect(cbShowInactive, &QCheckBox::clicked, this, [this] { cbShowInactiveClick(); });
    connect(btnNew, &QPushButton::clicked, this, [this] { btnNewClick(); });
    connect(btnSaveAndNew, &QPushButton::clicked, this, [this] { btnSaveAndNewClick(); });
    connect(btnSaveAndClose, &QPushButton::clicked, this, [this] { btnSaveAndCloseClick(); });
    connect(btnCancel, &QPushButton::clicked, this, [this] { btnCancelClick(); });
    connect(btnPicture, &QPushButton::clicked, this, [this] { btnPictureClick(); });
    connect(mnNewBarcode, &QAction::triggered, this, [this] { mnNewBarcodeClick(); });
    connect(edUsername, &QLineEdit::editingFinished, this, [this] { edUsernameExit(); });
    connect(edPassword, &QLineEdit::textEdited, this, [this] { pwChange = true; });
    connect(edPassword, &QLineEdit::editingFinished, this, [this] { edPasswordExit(); });
    connect(m_binder, &DataBinder::edited, this, [this](const QString& field) {
        if (field.compare(QLatin1String("USERGROUP"), Qt::CaseInsensitive) == 0) cbUserGroupChange();
    });
    connect(btnFeeUp, &QToolButton::clicked, this, [this] { feeStep(10); });
    connect(btnFeeDown, &QToolButton::clicked, this, [this] { feeStep(-10); });
    connect(rbM, &QRadioButton::clicked, this, [this] { rbSexClick(QStringLiteral("M")); });
    connect(rbW, &QRadioButton::clicked, this, [this] { rbSexClick(QStringLiteral("W")); });
    connect(mnOpen, &QAction::triggered, this, [this] { mnOpenClick(); });
    connect(mnReturn, &QAction::triggered, this, [this] { mnReturnClick(); });
    connect(mnExtend, &QAction::triggered, this, [this] { mnExtendClick(); });
    connect(dbgBooksOut, &QTableView::doubleClicked, this, [this] { mnOpenClick(); });
    connect(dbgBooksBack, &QTableView::doubleClicked, this, [this] {
        const int id = currentLoanBookId(dbgBooksBack, qryBooks2Readers_Back, QStringLiteral("ID"));
        if (id > 0 && showMedium) showMedium(id);
    });
    connect(mnMultiEdit, &QAction::triggered, this, [this] { mnMultiEditClick(); });
    connect(mnDeleteMarked, &QAction::triggered, this, [this] { mnDeleteMarkedClick(); });
    connect(mnExport, &QAction::triggered, this, [this] { mnExportClick(); });
    connect(mnResetLayout, &QAction::triggered, this, [this] { mnResetLayoutClick(); });
    connect(m_tableModel, &ReadersTableModel::marksChanged, this, &TfrmReaders::updateMarkedLabel);

    // The details follow the current reader wherever it moves.
    Dataset* readers = m_dm.qryReaders;
    connect(readers, &Dataset::currentRowChanged, this, [this] { readerChanged(); });
    connect(readers, &Dataset::rowsReset, this, [this] { readerChanged(); });
    connect(readers, &Dataset::stateChanged, this, [this] { readerChanged(); });
    connect(readers, &Dataset::rowChanged, this, [this](int row) {
        if (row == m_dm.qryReaders->currentRow()) readerChanged();
    });

    // --- keys ---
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

    // --- creation: stored sort order and table layout ---
    // The readers window decides whether the reader filter shows removed readers.
    m_dm.readersShowInactive = [guard = QPointer<TfrmReaders>(this)] {
        return guard && guard->cbShowInactive->isChecked();
    };
    storeGridResetLayout(dbgReaders, ReaderRecords::kGridName, m_dm.fScaleFactor);
    int sortIndex = 0;
    {
        const RegistryStore store(RegistryStore::Scope::User);
        bool ok = false;
        const int stored = store.readInteger(RegistryStore::baseKey(), ReaderRecords::kSortOrderKey, &ok);
        if (ok && stored >= 0 && stored < cbSortOrder->count()) sortIndex = stored;
    }
    cbSortOrder->setCurrentIndex(sortIndex);
    m_dm.fSortOrderDirectionReaders = QStringLiteral(" ASC");
    m_dm.setSortOrderReaders(sortIndex);
    loadGridLayout(dbgReaders, ReaderRecords::kGridName, m_dm.fScaleFactor);

    // The record keys reach the window from every field.
    for (QWidget* w : findChildren<QWidget*>())
        if (qobject_cast<QLineEdit*>(w) || qobject_cast<QPlainTextEdit*>(w) || qobject_cast<QTableView*>(w))
            w->installEventFilter(this);
}

TfrmReaders::~TfrmReaders()
{
    m_dm.readersShowInactive = nullptr;
}

void TfrmReaders::buildDetailsPage(QWidget* page)
{
    // Left: who the reader is and where he lives.
    edLastname = lineEdit(page, "edLastname", 30);
    edFirstname = lineEdit(page, "edFirstname", 30);
    edSalutation = lineEdit(page, "edSalutation", 100);
    rbM = new QRadioButton(QStringLiteral("M"), page);
    rbM->setObjectName(QStringLiteral("rbM"));
    rbW = new QRadioButton(QStringLiteral("W"), page);
    rbW->setObjectName(QStringLiteral("rbW"));
    edBirthdate = lineEdit(page, "edBirthdate");
    edBarcode = lineEdit(page, "edBarcode", 13);
    edStudentNumber = lineEdit(page, "edStudentNumber", 60);

    auto* sexBox = new QWidget(page);
    sexBox->setObjectName(QStringLiteral("rgSex"));
    auto* sexRow = new QHBoxLayout(sexBox);
    sexRow->setContentsMargins(0, 0, 0, 0);
    sexRow->addWidget(rbM);
    sexRow->addWidget(rbW);
    sexRow->addStretch();

    pmBarcode = new QMenu(edBarcode);
    pmBarcode->setObjectName(QStringLiteral("pmBarcode"));
    mnNewBarcode = pmBarcode->addAction(QStringLiteral("&Neuen Barcode erzeugen"));
    mnNewBarcode->setObjectName(QStringLiteral("mnNewBarcode"));
    edBarcode->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(edBarcode, &QLineEdit::customContextMenuRequested, this,
            [this](const QPoint& pos) { pmBarcode->exec(edBarcode->mapToGlobal(pos)); });

    auto* person = new QFormLayout;
    person->addRow(caption(QStringLiteral("Name"), edLastname), edLastname);
    person->addRow(caption(QStringLiteral("Vorname"), edFirstname), edFirstname);
    person->addRow(caption(QStringLiteral("Anrede"), edSalutation), edSalutation);
    person->addRow(QStringLiteral("Geschlecht"), sexBox);
    person->addRow(caption(QStringLiteral("Geburtsdatum"), edBirthdate), edBirthdate);
    person->addRow(caption(QStringLiteral("Barcode"), edBarcode), edBarcode);
    person->addRow(caption(QStringLiteral("Leser-Nummer"), edStudentNumber), edStudentNumber);

    auto* gbClass = group(page, QStringLiteral("Klasse"), "gbClass");
    edClassPrefix = lineEdit(gbClass, "edClassPrefix", 20);
    edClass = lineEdit(gbClass, "edClass");
    edClassSuffix = lineEdit(gbClass, "edClassSuffix", 20);
    auto* classRow = new QGridLayout(gbClass);
    classRow->addWidget(caption(QStringLiteral("Vorspann"), edClassPrefix), 0, 0);
    classRow->addWidget(caption(QStringLiteral("Klasse"), edClass), 0, 1);
    classRow->addWidget(caption(QStringLiteral("Nachspann"), edClassSuffix), 0, 2);
    classRow->addWidget(edClassPrefix, 1, 0);
    classRow->addWidget(edClass, 1, 1);
    classRow->addWidget(edClassSuffix, 1, 2);

    auto* gbAddress = group(page, QStringLiteral("Adresse"), "gbAddress");
    edZip = lineEdit(gbAddress, "edZip", 10);
    edCity = lineEdit(gbAddress, "edCity", 30);
    edStreet = lineEdit(gbAddress, "edStreet", 30);
    auto* address = new QGridLayout(gbAddress);
    address->addWidget(caption(QStringLiteral("PLZ"), edZip), 0, 0);
    address->addWidget(edZip, 0, 1);
    address->addWidget(caption(QStringLiteral("Ort"), edCity), 0, 2);
    address->addWidget(edCity, 0, 3);
    address->addWidget(caption(QStringLiteral("Straße"), edStreet), 1, 0);
    address->addWidget(edStreet, 1, 1, 1, 3);
    address->setColumnStretch(1, 1);
    address->setColumnStretch(3, 3);

    auto* gbContact = group(page, QStringLiteral("Kommunikation"), "gbContact");
    edPhone = lineEdit(gbContact, "edPhone", 30);
    edMobile = lineEdit(gbContact, "edMobile", 30);
    edEmail = lineEdit(gbContact, "edEmail", 100);
    auto* contact = new QFormLayout(gbContact);
    contact->addRow(caption(QStringLiteral("Telefon"), edPhone), edPhone);
    contact->addRow(caption(QStringLiteral("Mobiltelefon"), edMobile), edMobile);
    contact->addRow(caption(QStringLiteral("EMail"), edEmail), edEmail);

    mmInfo = new QPlainTextEdit(page);
    mmInfo->setObjectName(QStringLiteral("mmInfo"));
    mmInfo->setTabChangesFocus(true);

    auto* left = new QVBoxLayout;
    left->addLayout(person);
    left->addWidget(gbClass);
    left->addWidget(gbAddress);
    left->addWidget(gbContact);
    left->addWidget(caption(QStringLiteral("Bemerkungen:"), mmInfo));
    left->addWidget(mmInfo, 1);

    // Middle: photo, marks, own maximum, fees, record info.
    imgPicture = new QLabel(page);
    imgPicture->setObjectName(QStringLiteral("imgPicture"));
    imgPicture->setFixedSize(150, 190);
    imgPicture->setAlignment(Qt::AlignCenter);
    imgPicture->setFrameShape(QFrame::StyledPanel);
    imgPicture->setAutoFillBackground(true);
    btnPicture = new QPushButton(QStringLiteral("Bild einfügen"), page);
    btnPicture->setObjectName(QStringLiteral("btnPicture"));
    btnPicture->setAutoDefault(false);
    cbChecked = new QCheckBox(QStringLiteral("markiert"), page);
    cbChecked->setObjectName(QStringLiteral("cbChecked"));
    cbChecked->setToolTip(
        QStringLiteral("Markierung z.B. bei neu aufgenommenen Lesern zum Drucken der Ausweise"));
    cbActive = new QCheckBox(QStringLiteral("aktiv"), page);
    cbActive->setObjectName(QStringLiteral("cbActive"));

    auto* gbMax = group(page, QStringLiteral("Individuelle Anzahl Medien"), "gbMaxTitles");
    cbMaxTitles = new QCheckBox(QStringLiteral("individuelle Anzahl Medien verwenden"), gbMax);
    cbMaxTitles->setObjectName(QStringLiteral("cbMaxTitles"));
    edMaxTitles = lineEdit(gbMax, "edMaxTitles");
    edMaxTitles->setMaximumWidth(80);
    auto* maxRow = new QGridLayout(gbMax);
    maxRow->addWidget(cbMaxTitles, 0, 0, 1, 3);
    maxRow->addWidget(caption(QStringLiteral("Anzahl"), edMaxTitles), 1, 0);
    maxRow->addWidget(edMaxTitles, 1, 1);
    maxRow->setColumnStretch(2, 1);

    auto* gbFees = group(page, QStringLiteral("Gebühren"), "gbFees");
    edFee = lineEdit(gbFees, "edFee");
    edFee->setMaximumWidth(110);
    btnFeeUp = new QToolButton(gbFees);
    btnFeeUp->setObjectName(QStringLiteral("btnFeeUp"));
    btnFeeUp->setArrowType(Qt::UpArrow);
    btnFeeUp->setToolTip(QStringLiteral("Jahresgebühr um 0,10 erhöhen"));
    btnFeeDown = new QToolButton(gbFees);
    btnFeeDown->setObjectName(QStringLiteral("btnFeeDown"));
    btnFeeDown->setArrowType(Qt::DownArrow);
    btnFeeDown->setToolTip(QStringLiteral("Jahresgebühr um 0,10 verringern"));
    for (QToolButton* b : {btnFeeUp, btnFeeDown}) {
        b->setFocusPolicy(Qt::NoFocus);
        b->setAutoRepeat(true);
    }
    edLastPayment = lineEdit(gbFees, "edLastPayment");
    edLastPayment->setMaximumWidth(110);
    auto* fees = new QGridLayout(gbFees);
    fees->addWidget(caption(QStringLiteral("Jahresgebühr"), edFee), 0, 0);
    fees->addWidget(edFee, 0, 1);
    fees->addWidget(btnFeeUp, 0, 2);
    fees->addWidget(btnFeeDown, 0, 3);
    fees->addWidget(caption(QStringLiteral("letzte Zahlung:"), edLastPayment), 1, 0);
    fees->addWidget(edLastPayment, 1, 1);
    fees->setColumnStretch(4, 1);

    auto* gbInfo = group(page, QStringLiteral("Datensatzinfos"), "gbRecordInfo");
    lblCreateDate = new QLabel(gbInfo);
    lblCreateDate->setObjectName(QStringLiteral("lblCreateDate"));
    lblCreateUser = new QLabel(gbInfo);
    lblCreateUser->setObjectName(QStringLiteral("lblCreateUser"));
    lblUpdateDate = new QLabel(gbInfo);
    lblUpdateDate->setObjectName(QStringLiteral("lblUpdateDate"));
    lblUpdateUser = new QLabel(gbInfo);
    lblUpdateUser->setObjectName(QStringLiteral("lblUpdateUser"));
    auto* info = new QGridLayout(gbInfo);
    info->addWidget(new QLabel(QStringLiteral("angelegt am")), 0, 0);
    info->addWidget(lblCreateDate, 0, 1);
    info->addWidget(new QLabel(QStringLiteral("von")), 0, 2);
    info->addWidget(lblCreateUser, 0, 3);
    info->addWidget(new QLabel(QStringLiteral("geändert am")), 1, 0);
    info->addWidget(lblUpdateDate, 1, 1);
    info->addWidget(new QLabel(QStringLiteral("von")), 1, 2);
    info->addWidget(lblUpdateUser, 1, 3);
    info->setColumnStretch(3, 1);

    auto* photo = new QHBoxLayout;
    auto* photoButtons = new QVBoxLayout;
    photoButtons->addWidget(btnPicture);
    photoButtons->addSpacing(8);
    photoButtons->addWidget(cbChecked);
    photoButtons->addWidget(cbActive);
    photoButtons->addStretch();
    photo->addWidget(imgPicture);
    photo->addLayout(photoButtons);

    auto* middle = new QVBoxLayout;
    middle->addLayout(photo);
    middle->addWidget(gbMax);
    middle->addWidget(gbFees);
    middle->addWidget(gbInfo);
    middle->addStretch();

    // Right: the reader's loans.
    auto makeLoanGrid = [page](const char* name) {
        auto* grid = new QTableView(page);
        grid->setObjectName(QLatin1String(name));
        grid->setSelectionBehavior(QAbstractItemView::SelectRows);
        grid->setSelectionMode(QAbstractItemView::SingleSelection);
        grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
        grid->setTabKeyNavigation(false);
        grid->verticalHeader()->hide();
        grid->verticalHeader()->setDefaultSectionSize(grid->fontMetrics().height() + 6);
        grid->horizontalHeader()->setStretchLastSection(false);
        grid->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
        return grid;
    };
    dbgBooksOut = makeLoanGrid("dbgBooksOut");
    dbgBooksBack = makeLoanGrid("dbgBooksBack");

    qryBooks2Readers_out = new Dataset(m_dm.ZConnection1, this, QStringLiteral("qryBooks2Readers_out"));
    qryBooks2Readers_out->setSQL(ReaderRecords::booksOutSql());
    qryBooks2Readers_out->setReadOnly(true);
    qryBooks2Readers_Back = new Dataset(m_dm.ZConnection1, this, QStringLiteral("qryBooks2Readers_Back"));
    qryBooks2Readers_Back->setSQL(ReaderRecords::booksBackSql());
    qryBooks2Readers_Back->setReadOnly(true);

    m_outModel = new ReaderLoansModel(qryBooks2Readers_out, ReaderLoansModel::Kind::Out, this);
    m_outModel->setColumns({{QStringLiteral("TITLE"), QStringLiteral("Titel")},
                            {QStringLiteral("DATE_OUT"), QStringLiteral("Ausleihe")},
                            {QStringLiteral("DATE_BACK_EXPECTED"), QStringLiteral("Termin")}});
    m_backModel = new ReaderLoansModel(qryBooks2Readers_Back, ReaderLoansModel::Kind::Back, this);
    m_backModel->setColumns({{QStringLiteral("TITLE"), QStringLiteral("Titel")},
                             {QStringLiteral("DATE_OUT"), QStringLiteral("Ausleihe")},
                             {QStringLiteral("DATE_BACK"), QStringLiteral("Rückgabe")}});
    dbgBooksOut->setModel(m_outModel);
    dbgBooksBack->setModel(m_backModel);
    GridBinding::followSelection(dbgBooksOut, m_outModel, qryBooks2Readers_out);
    GridBinding::followSelection(dbgBooksBack, m_backModel, qryBooks2Readers_Back);
    for (QTableView* grid : {dbgBooksOut, dbgBooksBack}) {
        grid->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
        grid->setColumnWidth(1, 90);
        grid->setColumnWidth(2, 90);
    }

    pmBooksOut = new QMenu(dbgBooksOut);
    pmBooksOut->setObjectName(QStringLiteral("pmBooksOut"));
    mnOpen = pmBooksOut->addAction(QStringLiteral("&Öffnen"));
    mnOpen->setObjectName(QStringLiteral("mnOpen"));
    mnReturn = pmBooksOut->addAction(QStringLiteral("&Zurückgeben"));
    mnReturn->setObjectName(QStringLiteral("mnReturn"));
    mnExtend = pmBooksOut->addAction(QStringLiteral("Rückgabetermin &verlängern"));
    mnExtend->setObjectName(QStringLiteral("mnExtend"));
    dbgBooksOut->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(dbgBooksOut, &QTableView::customContextMenuRequested, this, [this](const QPoint& pos) {
        updateLoanActions();
        pmBooksOut->exec(dbgBooksOut->viewport()->mapToGlobal(pos));
    });

    auto* right = new QVBoxLayout;
    right->addWidget(caption(QStringLiteral("aktuell ausgeliehene Medien"), dbgBooksOut));
    right->addWidget(dbgBooksOut, 1);
    right->addWidget(caption(QStringLiteral("Ausleihhistorie"), dbgBooksBack));
    right->addWidget(dbgBooksBack, 1);

    auto* columns = new QHBoxLayout(page);
    columns->addLayout(left, 4);
    columns->addSpacing(6);
    columns->addLayout(middle, 3);
    columns->addSpacing(6);
    columns->addLayout(right, 4);
}

void TfrmReaders::buildTablePage(QWidget* page)
{
    dbgReaders = new QTableView(page);
    dbgReaders->setObjectName(QStringLiteral("dbgReaders"));
    dbgReaders->setSelectionBehavior(QAbstractItemView::SelectRows);
    dbgReaders->setSelectionMode(QAbstractItemView::SingleSelection);
    dbgReaders->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                                QAbstractItemView::AnyKeyPressed);
    dbgReaders->setTabKeyNavigation(false);
    dbgReaders->setAlternatingRowColors(true);
    dbgReaders->verticalHeader()->setDefaultSectionSize(dbgReaders->fontMetrics().height() + 6);
    dbgReaders->verticalHeader()->setMinimumWidth(24);

    m_tableModel = new ReadersTableModel(m_dm.qryReaders, this);
    m_tableModel->setColumns({
        {QStringLiteral("LASTNAME"), QStringLiteral("Name")},
        {QStringLiteral("FIRSTNAME"), QStringLiteral("Vorname")},
        {QStringLiteral("CLASS_PREFIX"), QStringLiteral("Vorspann")},
        {QStringLiteral("CLASS"), QStringLiteral("Klasse")},
        {QStringLiteral("CLASS_SUFFIX"), QStringLiteral("Nachspann")},
        {QStringLiteral("BARCODE"), QStringLiteral("Barcode")},
        {QStringLiteral("STUDENT_NUMBER"), QStringLiteral("Leser-Nummer")},
        {QStringLiteral("BIRTHDATE"), QStringLiteral("Geburtsdatum")},
        {QStringLiteral("ZIP"), QStringLiteral("PLZ")},
        {QStringLiteral("CITY"), QStringLiteral("Ort")},
        {QStringLiteral("STREET"), QStringLiteral("Straße")},
        {QStringLiteral("PHONE"), QStringLiteral("Telefon")},
        {QStringLiteral("EMAIL"), QStringLiteral("EMail")},
        {QStringLiteral("USERNAME"), QStringLiteral("Benutzername")},
        {QStringLiteral("INFOASSTRING"), QStringLiteral("Info")},
    });
    dbgReaders->setModel(m_tableModel);
    GridBinding::followSelection(dbgReaders, m_tableModel, m_dm.qryReaders);
    const int widths[] = {140, 110, 80, 60, 90, 115, 110, 110, 60, 120, 160, 110, 180, 110, 220};
    for (int i = 0; i < int(std::size(widths)); ++i)
        dbgReaders->setColumnWidth(i, widths[i]);

    pmReaders = new QMenu(dbgReaders);
    pmReaders->setObjectName(QStringLiteral("pmReaders"));
    mnMultiEdit = pmReaders->addAction(QStringLiteral("&Mehrfachänderung für markierte Zeilen"));
    mnMultiEdit->setObjectName(QStringLiteral("mnMultiEdit"));
    mnDeleteMarked = pmReaders->addAction(QStringLiteral("&Löschen der markierten Zeilen"));
    mnDeleteMarked->setObjectName(QStringLiteral("mnDeleteMarked"));
    mnExport = pmReaders->addAction(QStringLiteral("&Export"));
    mnExport->setObjectName(QStringLiteral("mnExport"));
    pmReaders->addSeparator();
    mnResetLayout = pmReaders->addAction(QStringLiteral("&Zurücksetzen auf Standardansicht"));
    mnResetLayout->setObjectName(QStringLiteral("mnResetLayout"));
    // Bulk edit and the grid export come with their own windows later.
    mnMultiEdit->setEnabled(false);
    mnExport->setEnabled(false);
    dbgReaders->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(dbgReaders, &QTableView::customContextMenuRequested, this,
            [this](const QPoint& pos) { pmReaders->exec(dbgReaders->viewport()->mapToGlobal(pos)); });

    lblMarked = new QLabel(page);
    lblMarked->setObjectName(QStringLiteral("lblMarked"));
    auto* hint =
        new QLabel(QStringLiteral("Zeilen markieren: Eingabetaste oder Umschalt + Pfeiltasten"), page);
    hint->setEnabled(false);
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(hint);
    bottom->addStretch();
    bottom->addWidget(lblMarked);

    auto* layout = new QVBoxLayout(page);
    layout->addWidget(dbgReaders, 1);
    layout->addLayout(bottom);
}

void TfrmReaders::buildUserPage(QWidget* page)
{
    edUsername = lineEdit(page, "edUsername", 30);
    edPassword = lineEdit(page, "edPassword", 64);
    edPassword->setEchoMode(QLineEdit::Password);
    cbUserGroup = new QComboBox(page);
    cbUserGroup->setObjectName(QStringLiteral("cbUserGroup"));

    lblLoginReader = new QLabel(page);
    lblLoginReader->setObjectName(QStringLiteral("lblLoginReader"));
    QFont heading = lblLoginReader->font();
    heading.setBold(true);
    lblLoginReader->setFont(heading);

    auto* gbLogin = group(page, QStringLiteral("Anmeldung am Programm"), "gbLogin");
    auto* form = new QFormLayout(gbLogin);
    form->addRow(caption(QStringLiteral("Benutzername"), edUsername), edUsername);
    form->addRow(caption(QStringLiteral("Passwort"), edPassword), edPassword);
    form->addRow(caption(QStringLiteral("Benutzergruppe"), cbUserGroup), cbUserGroup);

    auto* note = new QLabel(
        QStringLiteral(
            "Leser mit Benutzername, Passwort und Benutzergruppe können sich am Programm anmelden. "
            "Die Rechte ergeben sich aus der Benutzergruppe."),
        page);
    note->setWordWrap(true);
    note->setEnabled(false);

    auto* box = new QWidget(page);
    box->setMaximumWidth(520);
    auto* inner = new QVBoxLayout(box);
    inner->addWidget(lblLoginReader);
    inner->addWidget(gbLogin);
    inner->addSpacing(12);
    inner->addWidget(note);

    auto* layout = new QVBoxLayout(page);
    layout->addWidget(box);
    layout->addStretch();
}

void TfrmReaders::bindFields()
{
    m_binder = new DataBinder(m_dm.qryReaders, this);
    m_binder->bindText(edLastname, QStringLiteral("LASTNAME"));
    m_binder->bindText(edFirstname, QStringLiteral("FIRSTNAME"));
    m_binder->bindText(edSalutation, QStringLiteral("SALUTATION"));
    m_binder->bindDate(edBirthdate, QStringLiteral("BIRTHDATE"));
    m_binder->bindText(edBarcode, QStringLiteral("BARCODE"));
    m_binder->bindText(edStudentNumber, QStringLiteral("STUDENT_NUMBER"));
    m_binder->bindText(edClassPrefix, QStringLiteral("CLASS_PREFIX"));
    m_binder->bindInteger(edClass, QStringLiteral("CLASS"));
    m_binder->bindText(edClassSuffix, QStringLiteral("CLASS_SUFFIX"));
    m_binder->bindText(edZip, QStringLiteral("ZIP"));
    m_binder->bindText(edCity, QStringLiteral("CITY"));
    m_binder->bindText(edStreet, QStringLiteral("STREET"));
    m_binder->bindText(edPhone, QStringLiteral("PHONE"));
    m_binder->bindText(edMobile, QStringLiteral("MOBILEPHONE"));
    m_binder->bindText(edEmail, QStringLiteral("EMAIL"));
    m_binder->bindMemo(mmInfo, QStringLiteral("INFO"));
    m_binder->bindCheck(cbChecked, QStringLiteral("B_CHECKED"));
    m_binder->bindCheck(cbActive, QStringLiteral("ACTIVE"));
    m_binder->bindCheck(cbMaxTitles, QStringLiteral("B_MAXTITLES"));
    m_binder->bindInteger(edMaxTitles, QStringLiteral("MAXTITLES"));
    m_binder->bindMoney(edFee, QStringLiteral("ANNUAL_FEE"));
    m_binder->bindDate(edLastPayment, QStringLiteral("LAST_PAYMENT"));
    m_binder->bindText(edUsername, QStringLiteral("USERNAME"));
    m_binder->bindLookup(cbUserGroup, QStringLiteral("USERGROUP"), m_dm.qryGroups, QStringLiteral("ID"),
                         QStringLiteral("GROUPNAME"));
    m_binder->bindLabel(lblCreateDate, QStringLiteral("CREATEDATE"));
    m_binder->bindLabel(lblCreateUser, QStringLiteral("CREATEUSERNAME"));
    m_binder->bindLabel(lblUpdateDate, QStringLiteral("UPDATEDATE"));
    m_binder->bindLabel(lblUpdateUser, QStringLiteral("UPDATEUSERNAME"));
}
