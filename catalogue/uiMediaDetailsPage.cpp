/*
 * Builds the details tab of the media window. The left side holds the record fields of qryBooks'
 * current medium; the right side holds the cover, loan and reservation boxes and the command
 * buttons. The constructor only creates and lays out widgets. bind later ties them to qryBooks
 * columns through a DataBinder, and the window calls the show and check methods as the record
 * changes. The subject combo is not bound: its list is read lazily on first focus or click. User
 * edits to it are written to SUBJECT by hand, with m_loadingSubject keeping text set by the code
 * from being written back.
 */
#include "catalogue/uiMediaDetailsPage.h"

#include "catalogue/medialists.h"
#include "catalogue/uiMediaCoverPanel.h"
#include "catalogue/uiMediaWidgets.h"
#include "data/dmTamlo.h"
#include "platform/Dataset.h"
#include "platform/uiDataBinder.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace MediaWindow {

DetailsPage::DetailsPage(Tdmtamlo_sql& dm, QWidget* parent) : QWidget(parent), m_dm(dm), m_books(dm.qryBooks)
{
    setObjectName(QStringLiteral("tsDetails"));
    auto* outer = new QHBoxLayout(this);

    // --- left: the record ---
    auto* left = new QVBoxLayout;
    // The order of these calls matters. buildMenus needs edBarcode, cbAuthor and cbPublisher to
    // exist already, and recordForm places the tool buttons that buildMenus creates.
    createRecordFields();
    buildMenus();
    left->addLayout(recordForm());
    left->addLayout(groups());
    left->addWidget(new QLabel(QStringLiteral("Rezension"), this));
    mmReview = named(new QPlainTextEdit(this), "mmReview");
    mmReview->setMinimumHeight(60);
    mmReview->setTabChangesFocus(true); // as every memo of the record windows
    left->addWidget(mmReview, 1);
    outer->addLayout(left, 3);

    // --- right: cover, loan, reservation, operations ---
    outer->addLayout(sidePanel(), 1);

    // This runs last because it chains widgets created by every builder above, including the
    // groups and the review memo.
    setTabOrder();
    connect(edBarcode, &QLineEdit::returnPressed, this, [this] {
        // the scanner's Enter ends the field like Tab
        edISBN->setFocus(Qt::TabFocusReason);
    });
}

void DetailsPage::createRecordFields()
{
    edBarcode = lineEdit("edBarcode", this);
    edISBN = lineEdit("edISBN", this);
    edISBNShort = lineEdit("edISBNShort", this);
    edTitle = lineEdit("edTitle", this);
    edSubTitle = lineEdit("edSubTitle", this);
    cbAuthor = named(new QComboBox(this), "cbAuthor");
    cbPublisher = named(new QComboBox(this), "cbPublisher");
    cbMediatype = named(new QComboBox(this), "cbMediatype");
    edInventoryNo = lineEdit("edInventoryNo", this);
    edPublishingDate = lineEdit("edPublishingDate", this);
    edEdition = lineEdit("edEdition", this);
    edPrice = lineEdit("edPrice", this);
    edReadersAge = lineEdit("edReadersAge", this);
    edRLabel = lineEdit("edRLabel", this);
    edKeywords = lineEdit("edKeywords", this);
    edHyperlink = lineEdit("edHyperlink", this);
    // The three combos size to a minimum of 12 characters instead of growing to their widest
    // entry.
    for (QComboBox* c : {cbAuthor, cbPublisher, cbMediatype}) {
        c->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
        c->setMinimumContentsLength(12);
    }
    cbAuthor->setToolTip(QStringLiteral("Rechte Maustaste: neuer Autor / Autor ändern"));
    cbPublisher->setToolTip(QStringLiteral("Rechte Maustaste: neuer Verlag / Verlag ändern"));
    edBarcode->setToolTip(QStringLiteral("Rechte Maustaste: Barcode erzeugen"));
    hintWhenEmpty(cbAuthor, QStringLiteral("Noch keine Autoren – mit + neben dem Feld anlegen"));
    hintWhenEmpty(cbPublisher, QStringLiteral("Noch keine Verlage – mit + neben dem Feld anlegen"));
}

QGridLayout* DetailsPage::recordForm()
{
    auto* form = new QGridLayout;
    // a row of captioned fields: {caption, field, columns it spans, the
    // button of the field's command beside it}
    struct Cell
    {
        const char* caption;
        QWidget* field;
        int span;
        QToolButton* command = nullptr;
    };
    // In each row a caption goes in column c and its field fills span columns from c+1. For
    // example, "Autor" takes column 0 with its field in 1–3, and "Medientyp" takes column 4 with
    // its field in 5. Every row therefore ends at column 5.
    const QList<QList<Cell>> rows{
        {{"Barcode", edBarcode, 1, btnCreateBarcode}, {"ISBN-13", edISBN, 1}, {"ISBN-10", edISBNShort, 1}},
        {{"Titel", edTitle, 5}},
        {{"Untertitel", edSubTitle, 5}},
        {{"Autor", cbAuthor, 3, btnNewAuthor}, {"Medientyp", cbMediatype, 1}},
        {{"Verlag", cbPublisher, 3, btnNewPublisher}, {"Inventarnummer", edInventoryNo, 1}},
        {{"Ersch.-Datum", edPublishingDate, 1}, {"Ausgabe", edEdition, 1}, {"Preis", edPrice, 1}},
        {{"Lesealter", edReadersAge, 1}, {"Rückenlabel", edRLabel, 3}},
        {{"Stichwörter", edKeywords, 5}},
        {{"Link", edHyperlink, 5}},
    };
    for (int row = 0; row < rows.size(); ++row) {
        int column = 0;
        for (const Cell& cell : rows[row]) {
            auto* label = new QLabel(QString::fromUtf8(cell.caption), this);
            label->setBuddy(cell.field);
            form->addWidget(label, row, column);
            // With a command button, the field and the button share one box spanning the field's
            // columns, and the field takes the spare width.
            if (cell.command) {
                auto* withCommand = new QHBoxLayout;
                withCommand->setSpacing(2);
                withCommand->addWidget(cell.field, 1);
                withCommand->addWidget(cell.command);
                form->addLayout(withCommand, row, column + 1, 1, cell.span);
            } else {
                form->addWidget(cell.field, row, column + 1, 1, cell.span);
            }
            // The next caption starts after this cell's caption and its spanned columns: 0 + 1 + 3
            // gives column 4 in the "Autor" row.
            column += 1 + cell.span;
        }
    }
    // Only the field columns 1, 3 and 5 stretch, so caption columns keep their natural width.
    form->setColumnStretch(1, 2);
    form->setColumnStretch(3, 2);
    form->setColumnStretch(5, 2);
    return form;
}

// school book, state and reading programme side by side
QBoxLayout* DetailsPage::groups()
{
    auto* groups = new QHBoxLayout;
    gbSchoolbook = named(new QGroupBox(QStringLiteral("Lehrmittel"), this), "gbSchoolbook");
    cbSchoolbook = named(new QCheckBox(QStringLiteral("Lehrmittel"), gbSchoolbook), "cbSchoolbook");
    cbUseClass = named(new QCheckBox(QStringLiteral("Klasse verwenden"), gbSchoolbook), "cbUseClass");
    edClassFrom = lineEdit("edClassFrom", gbSchoolbook);
    edClassTo = lineEdit("edClassTo", gbSchoolbook);
    edClassFrom->setMaximumWidth(60);
    edClassTo->setMaximumWidth(60);
    cbSubject = named(new QComboBox(gbSchoolbook), "cbSubject");
    // The subject is typed freely; NoInsert keeps typed text out of the item list, which holds
    // only what subjects() read.
    cbSubject->setEditable(true);
    cbSubject->setInsertPolicy(QComboBox::NoInsert);
    // Both the combo and its line edit are filtered, so focus on or a click into either one loads
    // the subject list through eventFilter.
    cbSubject->installEventFilter(this);
    cbSubject->lineEdit()->installEventFilter(this);
    auto* sb = new QGridLayout(gbSchoolbook);
    sb->addWidget(cbSchoolbook, 0, 0, 1, 2);
    sb->addWidget(cbUseClass, 0, 2, 1, 3);
    sb->addWidget(new QLabel(QStringLiteral("Klasse von"), gbSchoolbook), 1, 0);
    sb->addWidget(edClassFrom, 1, 1);
    sb->addWidget(new QLabel(QStringLiteral("bis"), gbSchoolbook), 1, 2);
    sb->addWidget(edClassTo, 1, 3);
    sb->addWidget(new QLabel(QStringLiteral("Schulfach"), gbSchoolbook), 2, 0);
    sb->addWidget(cbSubject, 2, 1, 1, 4);
    groups->addWidget(gbSchoolbook, 3);

    auto* gbState = named(new QGroupBox(QStringLiteral("Bestand"), this), "gbState");
    edDelisted = lineEdit("edDelisted", gbState);
    cbPMark = named(new QCheckBox(QStringLiteral("Dublette"), gbState), "cbPMark");
    cbPrintLabel = named(new QCheckBox(QStringLiteral("drucken"), gbState), "cbPrintLabel");
    cbPrintLabel->setToolTip(QStringLiteral("Für dieses Medium ist noch ein Buchdaten-Etikett zu drucken"));
    auto* st = new QGridLayout(gbState);
    st->addWidget(new QLabel(QStringLiteral("Ausgelistet"), gbState), 0, 0);
    st->addWidget(edDelisted, 0, 1);
    st->addWidget(cbPMark, 1, 0);
    st->addWidget(cbPrintLabel, 1, 1);
    groups->addWidget(gbState, 2);

    gbAntolin = named(new QGroupBox(QStringLiteral("Antolin / Lepion"), this), "gbAntolin");
    cbAntolin = named(new QCheckBox(QStringLiteral("aufgenommen"), gbAntolin), "cbAntolin");
    edAntolinSince = lineEdit("edAntolinSince", gbAntolin);
    edAntolinNumRead = lineEdit("edAntolinNumRead", gbAntolin);
    auto* an = new QGridLayout(gbAntolin);
    an->addWidget(cbAntolin, 0, 0, 1, 2);
    an->addWidget(new QLabel(QStringLiteral("seit"), gbAntolin), 1, 0);
    an->addWidget(edAntolinSince, 1, 1);
    an->addWidget(new QLabel(QStringLiteral("Lesehäufigkeit"), gbAntolin), 2, 0);
    an->addWidget(edAntolinNumRead, 2, 1);
    groups->addWidget(gbAntolin, 2);
    return groups;
}

DetailsPage::ReaderDates DetailsPage::readerDatesGroup(const QString& title, const Names& names)
{
    ReaderDates g;
    // names supplies, in order, the object names of the box, the reader label, the from label and
    // the until label. Grid rows 0 and 1 are filled here; callers add their own rows from 2 on.
    g.box = named(new QGroupBox(title, this), names[0]);
    g.reader = valueLabel(names[1], g.box);
    g.from = valueLabel(names[2], g.box);
    g.until = valueLabel(names[3], g.box);
    g.grid = new QGridLayout(g.box);
    g.grid->addWidget(new QLabel(QStringLiteral("Leser"), g.box), 0, 0);
    g.grid->addWidget(g.reader, 0, 1, 1, 3);
    g.grid->addWidget(new QLabel(QStringLiteral("am"), g.box), 1, 0);
    g.grid->addWidget(g.from, 1, 1);
    g.grid->addWidget(new QLabel(QStringLiteral("bis"), g.box), 1, 2);
    g.grid->addWidget(g.until, 1, 3);
    return g;
}

QBoxLayout* DetailsPage::sidePanel()
{
    auto* right = new QVBoxLayout;
    cover = new CoverPanel(m_dm, this);
    right->addWidget(cover);

    const ReaderDates loan =
        readerDatesGroup(QStringLiteral("Ausleihe"), {"gbLoan", "lblReader", "lblDateOut", "lblDateBack"});
    lblReader = loan.reader;
    lblDateOut = loan.from;
    lblDateBack = loan.until;
    btnLend = button(QStringLiteral("jetzt ausleihen"), "btnLend", loan.box);
    btnLend->setToolTip(QStringLiteral("Das aktuelle Buch einem Leser zuordnen und die Ausleihe speichern"));
    btnReturn = button(QStringLiteral("jetzt zurückgeben"), "btnReturn", loan.box);
    btnReturn->setToolTip(QStringLiteral("Das aktuelle Buch in den Bestand zurückbuchen"));
    loan.grid->addWidget(btnLend, 2, 0, 1, 2);
    loan.grid->addWidget(btnReturn, 2, 2, 1, 2);
    right->addWidget(loan.box);

    const ReaderDates reservation =
        readerDatesGroup(QStringLiteral("Reservierung"),
                         {"gbReservation", "lblReservedReader", "lblReservedFrom", "lblReservedUntil"});
    lblReservedReader = reservation.reader;
    lblReservedFrom = reservation.from;
    lblReservedUntil = reservation.until;
    lblReservedMailSent = valueLabel("lblReservedMailSent", reservation.box);
    reservation.grid->addWidget(new QLabel(QStringLiteral("reserv.-Mail am"), reservation.box), 2, 0, 1, 2);
    reservation.grid->addWidget(lblReservedMailSent, 2, 2, 1, 2);
    btnReserve = button(QStringLiteral("jetzt &reservieren"), "btnReserve", reservation.box);
    btnReserve->setToolTip(QStringLiteral("das aktuelle Buch für einen Leser reservieren"));
    btnDeleteReservation =
        button(QStringLiteral("Reservierung entfernen"), "btnDeleteReservation", reservation.box);
    btnDeleteReservation->setToolTip(QStringLiteral("die vorhandene Reservierung entfernen"));
    reservation.grid->addWidget(btnReserve, 3, 0, 1, 4);
    reservation.grid->addWidget(btnDeleteReservation, 4, 0, 1, 4);
    right->addWidget(reservation.box);

    btnInternetLookup = button(QStringLiteral("Internet-Datenabruf"), "btnInternetLookup", this);
    btnClassSet = button(QStringLiteral("Klassensatz erstellen"), "btnClassSet", this);
    btnPrintLabel = button(QStringLiteral("Etikett drucken"), "btnPrintLabel", this);
    right->addWidget(btnInternetLookup);
    right->addWidget(btnClassSet);
    right->addWidget(btnPrintLabel);
    right->addStretch();
    return right;
}

void DetailsPage::buildMenus()
{
    mnCreateBarcode = named(new QAction(QStringLiteral("Barcode erzeugen"), this), "mnCreateBarcode");
    edBarcode->setContextMenuPolicy(Qt::CustomContextMenu);
    // The barcode field's menu is the standard edit menu plus the barcode action. It is built anew
    // on each request and deleted once exec returns.
    connect(edBarcode, &QWidget::customContextMenuRequested, this, [this](const QPoint& pos) {
        QMenu* menu = edBarcode->createStandardContextMenu();
        menu->addSeparator();
        menu->addAction(mnCreateBarcode);
        menu->exec(edBarcode->mapToGlobal(pos));
        delete menu;
    });
    mnNewAuthor = named(new QAction(QStringLiteral("&neuer Autor"), this), "mnNewAuthor");
    mnEditAuthors = named(new QAction(QStringLiteral("Autor &ändern"), this), "mnEditAuthors");
    mnNewPublisher = named(new QAction(QStringLiteral("&neuer Verlag"), this), "mnNewPublisher");
    mnEditPublishers = named(new QAction(QStringLiteral("Verlag &ändern"), this), "mnEditPublishers");
    // With ActionsContextMenu, a right click on the combo lists exactly the actions added to it
    // below.
    cbAuthor->setContextMenuPolicy(Qt::ActionsContextMenu);
    cbAuthor->addAction(mnNewAuthor);
    cbAuthor->addAction(mnEditAuthors);
    cbPublisher->setContextMenuPolicy(Qt::ActionsContextMenu);
    cbPublisher->addAction(mnNewPublisher);
    cbPublisher->addAction(mnEditPublishers);
    // The tool buttons are created here because recordForm places them beside their fields.
    btnCreateBarcode = actionButton(mnCreateBarcode, "btnCreateBarcode", this);
    btnNewAuthor = actionButton(mnNewAuthor, "btnNewAuthor", this);
    btnNewPublisher = actionButton(mnNewPublisher, "btnNewPublisher", this);
}

// the librarian's way through a new medium: scan, then the title data
void DetailsPage::setTabOrder()
{
    QWidget* order[] = {edBarcode,      edISBN,           edISBNShort,  edTitle,       edSubTitle,
                        cbAuthor,       cbPublisher,      cbMediatype,  edInventoryNo, edPublishingDate,
                        edEdition,      edPrice,          edReadersAge, edRLabel,      edKeywords,
                        edHyperlink,    cbSchoolbook,     cbUseClass,   edClassFrom,   edClassTo,
                        cbSubject,      edDelisted,       cbPMark,      cbPrintLabel,  cbAntolin,
                        edAntolinSince, edAntolinNumRead, mmReview};
    // Each widget is linked to the next one in the list, order[0] to order[1] and so on, so the 28
    // widgets give 27 links.
    for (size_t i = 1; i < std::size(order); ++i)
        QWidget::setTabOrder(order[i - 1], order[i]);
}

// Binds the record's controls to qryBooks; the window's own handlers are
// connected after the binder's, so they see the value already written.
void DetailsPage::bind(DataBinder* binder, Dataset* authorList, Dataset* publisherList)
{
    binder->bindText(edBarcode, QStringLiteral("BARCODE"));
    binder->bindText(edISBN, QStringLiteral("ISBN"));
    binder->bindText(edISBNShort, QStringLiteral("ISBN_SHORT"));
    binder->bindText(edTitle, QStringLiteral("TITLE"));
    binder->bindText(edSubTitle, QStringLiteral("SUBTITLE"));
    // Lookup combos show FULLNAME or NAME from the given list and store that row's ID in the
    // record column.
    binder->bindLookup(cbAuthor, QStringLiteral("AUTHORID"), authorList, QStringLiteral("ID"),
                       QStringLiteral("FULLNAME"));
    binder->bindLookup(cbPublisher, QStringLiteral("PUBLISHERID"), publisherList, QStringLiteral("ID"),
                       QStringLiteral("NAME"));
    binder->bindLookup(cbMediatype, QStringLiteral("MEDIATYPE"), m_dm.qryMediatypes, QStringLiteral("ID"),
                       QStringLiteral("KEYNAME"));
    binder->bindText(edInventoryNo, QStringLiteral("INVENTORYNO"));
    binder->bindDate(edPublishingDate, QStringLiteral("PUBLISHINGDATE"));
    binder->bindText(edEdition, QStringLiteral("EDITION"));
    binder->bindMoney(edPrice, QStringLiteral("PRICE"));
    binder->bindText(edReadersAge, QStringLiteral("READERSAGE"));
    binder->bindText(edRLabel, QStringLiteral("RLABEL"));
    binder->bindText(edKeywords, QStringLiteral("KEYWORDS"));
    binder->bindText(edHyperlink, QStringLiteral("HYPERLINK"));
    binder->bindCheck(cbSchoolbook, QStringLiteral("ISSCHOOLBOOK"));
    binder->bindCheck(cbUseClass, QStringLiteral("SB_USECLASS"));
    binder->bindInteger(edClassFrom, QStringLiteral("SB_CLASS_FROM"));
    binder->bindInteger(edClassTo, QStringLiteral("SB_CLASS_TO"));
    binder->bindDate(edDelisted, QStringLiteral("DELISTED"));
    binder->bindCheck(cbPMark, QStringLiteral("PMARK"));
    binder->bindCheck(cbPrintLabel, QStringLiteral("PRINT_LABEL"));
    binder->bindCheck(cbAntolin, QStringLiteral("ANTOLIN"));
    binder->bindDate(edAntolinSince, QStringLiteral("ANTOLIN_SINCE"));
    binder->bindInteger(edAntolinNumRead, QStringLiteral("ANTOLIN_NUMREAD"));
    binder->bindMemo(mmReview, QStringLiteral("REVIEW"));
    binder->bindLabel(lblDateOut, QStringLiteral("DATE_OUT"));
    binder->bindLabel(lblDateBack, QStringLiteral("DATE_BACK"));
    binder->bindLabel(lblReservedFrom, QStringLiteral("RESERVED_FROM"));
    binder->bindLabel(lblReservedUntil, QStringLiteral("RESERVED_UNTIL"));
    binder->bindLabel(lblReservedMailSent, QStringLiteral("RESERVED_MAILSENT"));

    // textEdited fires only when the user types, and activated only when the user chooses an item.
    // Text set by the code therefore never reaches cbSubjectUserChange through these connections.
    connect(cbSubject->lineEdit(), &QLineEdit::textEdited, this,
            [this](const QString& text) { guarded([this, text] { cbSubjectUserChange(text); }); });
    connect(cbSubject, &QComboBox::activated, this,
            [this](int i) { guarded([this, i] { cbSubjectUserChange(cbSubject->itemText(i)); }); });
    // The filter is installed here, so the media type tooltip works only after bind has run.
    cbMediatype->installEventFilter(this);
}

// ---------------------------------------------------------------- record display

void DetailsPage::showReaderNames()
{
    const bool hasRow = m_books->hasCurrentRow();
    const QVariant readerId = hasRow ? m_books->value(QStringLiteral("READERID")) : QVariant();
    const QVariant reservedId = hasRow ? m_books->value(QStringLiteral("RESERVED_READERID")) : QVariant();
    // The pair of reader IDs is cached, so moving to a medium with the same reader and reservation
    // does not query the names again.
    const QVariant key = QVariantList{readerId, reservedId};
    if (key == m_shownReaderIds) return;
    m_shownReaderIds = key;
    // A null reader ID is passed to readerName as 0.
    lblReader->setText(MediaLists::readerName(*m_dm.ZConnection1, readerId.toInt()));
    lblReservedReader->setText(MediaLists::readerName(*m_dm.ZConnection1, reservedId.toInt()));
}

void DetailsPage::showSubject(const QString& subject)
{
    // The flag is set around the code's own text change, so cbSubjectUserChange ignores it.
    m_loadingSubject = true;
    cbSubject->setEditText(subject);
    m_loadingSubject = false;
}

void DetailsPage::fillSubjects()
{
    // This only marks the list as stale; the next call to subjects() reads it from the database
    // again.
    m_subjectsRead = false;
}

const QStringList& DetailsPage::subjects()
{
    if (m_subjectsRead) return m_subjects;
    m_subjectsRead = true;
    m_subjects = MediaLists::subjects(*m_dm.ZConnection1);
    m_loadingSubject = true;
    // The current text is saved and put back, because clear and addItems would otherwise replace
    // the shown subject.
    const QString current = cbSubject->currentText();
    cbSubject->clear();
    cbSubject->addItems(m_subjects);
    cbSubject->setEditText(current);
    m_loadingSubject = false;
    return m_subjects;
}

void DetailsPage::cbSubjectUserChange(const QString& text)
{
    if (m_loadingSubject || !m_books->hasCurrentRow()) return;
    // Unchanged text does not put qryBooks into edit mode.
    if (m_books->text(QStringLiteral("SUBJECT")) == text) return;
    if (!m_books->isEditing()) m_books->edit();
    // Empty text is stored as NULL rather than as an empty string.
    m_books->setValue(QStringLiteral("SUBJECT"), text.isEmpty() ? QVariant() : QVariant(text));
}

void DetailsPage::showMediatypeHint(bool show)
{
    // The tooltip is cleared when the mouse leaves, when there is no row, or when MEDIATYPE is
    // null.
    if (!show || !m_books->hasCurrentRow() || m_books->isNull(QStringLiteral("MEDIATYPE"))) {
        cbMediatype->setToolTip(QString());
        return;
    }
    cbMediatype->setToolTip(m_dm.GetMediatypeNameByID(m_books->value(QStringLiteral("MEDIATYPE")).toInt()));
}

// ---------------------------------------------------------------- school books

void DetailsPage::setSchoolbookControls(bool write)
{
    const bool schoolbook = cbSchoolbook->isChecked();
    cbSubject->setEnabled(write && schoolbook);
    // The class range is editable only for a school book with "Klasse verwenden" checked and the
    // write right.
    edClassFrom->setEnabled(write && schoolbook && cbUseClass->isChecked());
    edClassTo->setEnabled(write && schoolbook && cbUseClass->isChecked());
    cbUseClass->setEnabled(write && schoolbook);
}

void DetailsPage::paintMissing(QWidget* w, bool missing, const QColor& ground)
{
    QPalette p = w->palette();
    const QColor c = missing ? QColor(Qt::red) : ground;
    // When the base colour is already the wanted one, the palette is left untouched.
    if (p.color(QPalette::Base) == c) return;
    p.setColor(QPalette::Base, c);
    // The Button role is coloured too, so a combo's button area turns red as well; otherwise it
    // gets the page's own button colour back.
    p.setColor(QPalette::Button, missing ? c : QWidget::palette().color(QPalette::Button));
    w->setPalette(p);
}

bool DetailsPage::checkSchoolbookFields(bool noMediatype, const QColor& ground)
{
    // The result starts from the school book box, so it is false whenever that box is unchecked. A
    // missing media type, or for school books a missing class bound or subject, also makes it
    // false. For example, a school book with classes in use and an empty "bis" field paints
    // edClassTo red and returns false.
    bool ok = cbSchoolbook->isChecked();
    paintMissing(cbMediatype, noMediatype, ground);
    if (noMediatype) ok = false;
    const bool schoolbook = cbSchoolbook->isChecked();
    const bool useClass = schoolbook && cbUseClass->isChecked();
    const bool noFrom = useClass && edClassFrom->text().trimmed().isEmpty();
    const bool noTo = useClass && edClassTo->text().trimmed().isEmpty();
    paintMissing(edClassFrom, noFrom, ground);
    paintMissing(edClassTo, noTo, ground);
    if (noFrom || noTo) ok = false;
    const bool noSubject = schoolbook && cbSubject->currentText().trimmed().isEmpty();
    paintMissing(cbSubject, noSubject, ground);
    if (noSubject) ok = false;
    return ok;
}

// ---------------------------------------------------------------- events

bool DetailsPage::eventFilter(QObject* watched, QEvent* event)
{
    // Focus on or a press into the subject combo or its line edit loads the list on first use.
    if (cbSubject && (watched == cbSubject || watched == cbSubject->lineEdit()) &&
        (event->type() == QEvent::FocusIn || event->type() == QEvent::MouseButtonPress)) {
        guarded([this] { subjects(); });
    } else if (watched == cbMediatype && (event->type() == QEvent::Enter || event->type() == QEvent::Leave)) {
        // Entering cbMediatype shows the type name as a tooltip, and leaving it clears the
        // tooltip.
        guarded([this, event] { showMediatypeHint(event->type() == QEvent::Enter); });
    }
    // Every event is passed on; the filter only reacts and never consumes events.
    return QWidget::eventFilter(watched, event);
}

} // namespace MediaWindow
