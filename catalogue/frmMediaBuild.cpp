// The media window's controls: the navigator, the search panel and the
// details page, and the binding of the record's fields.

#include "catalogue/frmMedia.h"

#include "catalogue/mediarules.h"
#include "data/dmTamlo.h"
#include "platform/Dataset.h"
#include "platform/uiDataBinder.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Sets the widget's object name and returns the same pointer with its own type, so a widget can be
// created, named and stored in a member in one expression, as most assignments below do.
template <class T> T* named(T* w, const char* name)
{
    w->setObjectName(QLatin1String(name));
    return w;
}

// Every window button is made through this helper. In a QDialog a push button is auto-default
// unless told otherwise, and a focused auto-default button becomes the dialog's default. Clearing
// both flags means no button reacts to Return, whether it has focus or not.
QPushButton* button(const QString& caption, const char* name, QWidget* parent)
{
    auto* b = named(new QPushButton(caption, parent), name);
    // Enter ends a (scanner) field; it must not press a button of the window.
    b->setAutoDefault(false);
    b->setDefault(false);
    return b;
}

// No validator or length limit is set here. What the field accepts depends on how bindDetails
// binds it: as text, date, money or integer.
QLineEdit* lineEdit(const char* name, QWidget* parent)
{
    return named(new QLineEdit(parent), name);
}

// The label shows a value from the record, such as a reader or a date. Mouse selection lets the
// librarian copy it. The 80 pixel minimum keeps an empty label from collapsing inside its grid.
QLabel* valueLabel(const char* name, QWidget* parent)
{
    auto* l = named(new QLabel(parent), name);
    l->setTextInteractionFlags(Qt::TextSelectableByMouse);
    l->setMinimumWidth(80);
    return l;
}

} // namespace

// The search controls are children of host. Each one is connected to its window handler through
// guarded. Both the sort combo and the descending box lead to the same cbSortOrderChange, so that
// handler has to read both controls itself.
void TfrmMedia::buildSearchPanel(QWidget* host)
{
    edSearch = lineEdit("edSearch", host);
    edSearch->setPlaceholderText(QStringLiteral("Titel, Autor, Barcode, ISBN, Stichwort ..."));
    edSearch->setClearButtonEnabled(true);
    edSearch->setToolTip(QStringLiteral("Die Suche beginnt ab dem dritten Zeichen."));
    cbSortOrder = named(new QComboBox(host), "cbSortOrder");
    cbSortOrder->addItems(MediaRules::sortOrderItems());
    cbDesc = named(new QCheckBox(QStringLiteral("absteigend"), host), "cbDesc");
    cbOnlyMarked = named(new QCheckBox(QStringLiteral("nur markierte"), host), "cbOnlyMarked");
    btnExtSearch = button(QStringLiteral("erweiterte Suche"), "btnExtSearch", host);
    lblMarked = named(new QLabel(host), "lblMarked");
    // The marked-rows label starts hidden and takes no room until code elsewhere shows it.
    lblMarked->hide();
    DBNavigator1 = new TDBNavigator(host);
    // The navigator's delete button asks for confirmation with Yes/No buttons.
    DBNavigator1->setDeleteButtons(Dialogs::Buttons::YesNo);

    // textChanged fires on every keystroke. It also fires on text set from code, such as the text
    // showWithSearch puts in, and on the clear button. edSearchChange therefore runs for all of
    // these.
    connect(edSearch, &QLineEdit::textChanged, this, [this] { guarded([this] { edSearchChange(); }); });
    // QCheckBox::clicked fires only on user interaction, not on setChecked. Changing the box from
    // code does not re-run cbOnlyMarkedClick.
    connect(cbOnlyMarked, &QCheckBox::clicked, this, [this] { guarded([this] { cbOnlyMarkedClick(); }); });
    // Unlike the check boxes, currentIndexChanged also fires when the index is set from code. Any
    // code that sets the sort combo's index runs cbSortOrderChange as well.
    connect(cbSortOrder, &QComboBox::currentIndexChanged, this,
            [this] { guarded([this] { cbSortOrderChange(); }); });
    connect(cbDesc, &QCheckBox::clicked, this, [this] { guarded([this] { cbSortOrderChange(); }); });
    connect(btnExtSearch, &QPushButton::clicked, this, [this] { guarded([this] { btnExtSearchClick(); }); });
}

// The page holds the record form, school book, stock and reading-programme groups, and the review
// on the left. The cover, loan, reservation and operation buttons are on the right. It fills the
// member pointers bindDetails later dereferences, so it must run before bindDetails. The page is
// returned without a parent; whoever adds it to the tab widget owns it.
QWidget* TfrmMedia::buildDetailsPage()
{
    auto* page = named(new QWidget, "tsDetails");
    auto* outer = new QHBoxLayout(page);

    // --- left: the record ---
    auto* left = new QVBoxLayout;
    auto* form = new QGridLayout;
    edBarcode = lineEdit("edBarcode", page);
    edISBN = lineEdit("edISBN", page);
    edISBNShort = lineEdit("edISBNShort", page);
    edTitle = lineEdit("edTitle", page);
    edSubTitle = lineEdit("edSubTitle", page);
    cbAuthor = named(new QComboBox(page), "cbAuthor");
    cbPublisher = named(new QComboBox(page), "cbPublisher");
    cbMediatype = named(new QComboBox(page), "cbMediatype");
    edInventoryNo = lineEdit("edInventoryNo", page);
    edPublishingDate = lineEdit("edPublishingDate", page);
    edEdition = lineEdit("edEdition", page);
    edPrice = lineEdit("edPrice", page);
    edReadersAge = lineEdit("edReadersAge", page);
    edRLabel = lineEdit("edRLabel", page);
    edKeywords = lineEdit("edKeywords", page);
    edHyperlink = lineEdit("edHyperlink", page);
    // With a minimum contents length of 12 characters, a long author or publisher name does not
    // widen the combo. The grid's column stretch decides the width.
    for (QComboBox* c : {cbAuthor, cbPublisher, cbMediatype}) {
        c->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
        c->setMinimumContentsLength(12);
    }
    cbAuthor->setToolTip(QStringLiteral("Rechte Maustaste: neuer Autor / Autor ändern"));
    cbPublisher->setToolTip(QStringLiteral("Rechte Maustaste: neuer Verlag / Verlag ändern"));
    edBarcode->setToolTip(QStringLiteral("Rechte Maustaste: Barcode erzeugen"));

    // The buddy ties each caption to its field. A caption given an & shortcut would then move
    // focus to that field.
    auto label = [page](const QString& text, QWidget* buddy) {
        auto* l = new QLabel(text, page);
        l->setBuddy(buddy);
        return l;
    };
    // The form is a six-column grid with label/field pairs in columns 0-1, 2-3 and 4-5. A
    // full-width field starts at column 1 with span 5, so it covers columns 1 through 5. Author
    // and publisher span 3 (columns 1-3), leaving 4-5 for medium type and inventory number.
    int row = 0;
    form->addWidget(label(QStringLiteral("Barcode"), edBarcode), row, 0);
    form->addWidget(edBarcode, row, 1);
    form->addWidget(label(QStringLiteral("ISBN-13"), edISBN), row, 2);
    form->addWidget(edISBN, row, 3);
    form->addWidget(label(QStringLiteral("ISBN-10"), edISBNShort), row, 4);
    form->addWidget(edISBNShort, row, 5);
    ++row;
    form->addWidget(label(QStringLiteral("Titel"), edTitle), row, 0);
    form->addWidget(edTitle, row, 1, 1, 5);
    ++row;
    form->addWidget(label(QStringLiteral("Untertitel"), edSubTitle), row, 0);
    form->addWidget(edSubTitle, row, 1, 1, 5);
    ++row;
    form->addWidget(label(QStringLiteral("Autor"), cbAuthor), row, 0);
    form->addWidget(cbAuthor, row, 1, 1, 3);
    form->addWidget(label(QStringLiteral("Medientyp"), cbMediatype), row, 4);
    form->addWidget(cbMediatype, row, 5);
    ++row;
    form->addWidget(label(QStringLiteral("Verlag"), cbPublisher), row, 0);
    form->addWidget(cbPublisher, row, 1, 1, 3);
    form->addWidget(label(QStringLiteral("Inventarnummer"), edInventoryNo), row, 4);
    form->addWidget(edInventoryNo, row, 5);
    ++row;
    form->addWidget(label(QStringLiteral("Ersch.-Datum"), edPublishingDate), row, 0);
    form->addWidget(edPublishingDate, row, 1);
    form->addWidget(label(QStringLiteral("Ausgabe"), edEdition), row, 2);
    form->addWidget(edEdition, row, 3);
    form->addWidget(label(QStringLiteral("Preis"), edPrice), row, 4);
    form->addWidget(edPrice, row, 5);
    ++row;
    form->addWidget(label(QStringLiteral("Lesealter"), edReadersAge), row, 0);
    form->addWidget(edReadersAge, row, 1);
    form->addWidget(label(QStringLiteral("Rückenlabel"), edRLabel), row, 2);
    form->addWidget(edRLabel, row, 3, 1, 3);
    ++row;
    form->addWidget(label(QStringLiteral("Stichwörter"), edKeywords), row, 0);
    form->addWidget(edKeywords, row, 1, 1, 5);
    ++row;
    form->addWidget(label(QStringLiteral("Link"), edHyperlink), row, 0);
    form->addWidget(edHyperlink, row, 1, 1, 5);
    // Only the field columns 1, 3 and 5 stretch, each with weight 2. Label columns keep their
    // natural width, and spare width is shared equally by the three field columns.
    form->setColumnStretch(1, 2);
    form->setColumnStretch(3, 2);
    form->setColumnStretch(5, 2);
    left->addLayout(form);

    // school book, state and reading programme side by side
    auto* groups = new QHBoxLayout;
    gbSchoolbook = named(new QGroupBox(QStringLiteral("Lehrmittel"), page), "gbSchoolbook");
    cbSchoolbook = named(new QCheckBox(QStringLiteral("Lehrmittel"), gbSchoolbook), "cbSchoolbook");
    cbUseClass = named(new QCheckBox(QStringLiteral("Klasse verwenden"), gbSchoolbook), "cbUseClass");
    edClassFrom = lineEdit("edClassFrom", gbSchoolbook);
    edClassTo = lineEdit("edClassTo", gbSchoolbook);
    edClassFrom->setMaximumWidth(60);
    edClassTo->setMaximumWidth(60);
    // The subject box is editable, but NoInsert keeps typed text out of its item list. Typed
    // subjects reach the record through the window's own handlers, not through the combo's items.
    cbSubject = named(new QComboBox(gbSchoolbook), "cbSubject");
    cbSubject->setEditable(true);
    cbSubject->setInsertPolicy(QComboBox::NoInsert);
    // In an editable combo, keys and focus go to its inner line edit. The filter is therefore
    // installed on both, so eventFilter sees events from either.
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
    // The three group boxes share the row's width 3:2:2, with the school book group widest.
    groups->addWidget(gbSchoolbook, 3);

    auto* gbState = named(new QGroupBox(QStringLiteral("Bestand"), page), "gbState");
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

    gbAntolin = named(new QGroupBox(QStringLiteral("Antolin / Lepion"), page), "gbAntolin");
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
    left->addLayout(groups);

    left->addWidget(new QLabel(QStringLiteral("Rezension"), page));
    mmReview = named(new QPlainTextEdit(page), "mmReview");
    mmReview->setMinimumHeight(60);
    // Stretch 1 gives the review all spare height in the left column.
    left->addWidget(mmReview, 1);
    // The left column gets three parts of the page width for each part of the right column.
    outer->addLayout(left, 3);

    // --- right: cover, loan, reservation, operations ---
    auto* right = new QVBoxLayout;
    imgCover = named(new QLabel(page), "imgCover");
    // The cover area has a fixed size, 160 by 215 pixels, so loading a picture never resizes the
    // page. It reads "kein Bild" until a picture is set.
    imgCover->setFixedSize(160, 215);
    imgCover->setAlignment(Qt::AlignCenter);
    imgCover->setFrameShape(QFrame::StyledPanel);
    imgCover->setText(QStringLiteral("kein Bild"));
    right->addWidget(imgCover, 0, Qt::AlignHCenter);
    btnInsertImage = button(QStringLiteral("Bild einfügen"), "btnInsertImage", page);
    btnInsertImage->setToolTip(
        QStringLiteral("Einfügen eines Covers, das bereits auf Ihrer Fetsplatte vorhnaden ist."));
    btnDeleteImage = button(QStringLiteral("Bild entfernen"), "btnDeleteImage", page);
    auto* imageButtons = new QHBoxLayout;
    imageButtons->addWidget(btnInsertImage);
    imageButtons->addWidget(btnDeleteImage);
    right->addLayout(imageButtons);

    auto* gbLoan = named(new QGroupBox(QStringLiteral("Ausleihe"), page), "gbLoan");
    lblReader = valueLabel("lblReader", gbLoan);
    lblDateOut = valueLabel("lblDateOut", gbLoan);
    lblDateBack = valueLabel("lblDateBack", gbLoan);
    btnLend = button(QStringLiteral("jetzt ausleihen"), "btnLend", gbLoan);
    btnLend->setToolTip(QStringLiteral("Das aktuelle Buch einem Leser zuordnen und die Ausleihe speichern"));
    btnReturn = button(QStringLiteral("jetzt zurückgeben"), "btnReturn", gbLoan);
    btnReturn->setToolTip(QStringLiteral("Das aktuelle Buch in den Bestand zurückbuchen"));
    auto* lo = new QGridLayout(gbLoan);
    lo->addWidget(new QLabel(QStringLiteral("Leser"), gbLoan), 0, 0);
    lo->addWidget(lblReader, 0, 1, 1, 3);
    lo->addWidget(new QLabel(QStringLiteral("am"), gbLoan), 1, 0);
    lo->addWidget(lblDateOut, 1, 1);
    lo->addWidget(new QLabel(QStringLiteral("bis"), gbLoan), 1, 2);
    lo->addWidget(lblDateBack, 1, 3);
    lo->addWidget(btnLend, 2, 0, 1, 2);
    lo->addWidget(btnReturn, 2, 2, 1, 2);
    right->addWidget(gbLoan);

    auto* gbReservation = named(new QGroupBox(QStringLiteral("Reservierung"), page), "gbReservation");
    lblReservedReader = valueLabel("lblReservedReader", gbReservation);
    lblReservedFrom = valueLabel("lblReservedFrom", gbReservation);
    lblReservedUntil = valueLabel("lblReservedUntil", gbReservation);
    btnReserve = button(QStringLiteral("jetzt reservieren"), "btnReserve", gbReservation);
    btnReserve->setToolTip(QStringLiteral("das aktuelle Buch für einen Leser reservieren"));
    btnDeleteReservation =
        button(QStringLiteral("Reservierung entfernen"), "btnDeleteReservation", gbReservation);
    btnDeleteReservation->setToolTip(QStringLiteral("die vorhandene Reservierung entfernen"));
    auto* re = new QGridLayout(gbReservation);
    re->addWidget(new QLabel(QStringLiteral("Leser"), gbReservation), 0, 0);
    re->addWidget(lblReservedReader, 0, 1, 1, 3);
    re->addWidget(new QLabel(QStringLiteral("am"), gbReservation), 1, 0);
    re->addWidget(lblReservedFrom, 1, 1);
    re->addWidget(new QLabel(QStringLiteral("bis"), gbReservation), 1, 2);
    re->addWidget(lblReservedUntil, 1, 3);
    re->addWidget(btnReserve, 2, 0, 1, 4);
    re->addWidget(btnDeleteReservation, 3, 0, 1, 4);
    right->addWidget(gbReservation);

    btnInternetLookup = button(QStringLiteral("Internet-Datenabruf"), "btnInternetLookup", page);
    btnClassSet = button(QStringLiteral("Klassensatz erstellen"), "btnClassSet", page);
    btnPrintLabel = button(QStringLiteral("Etikett drucken"), "btnPrintLabel", page);
    right->addWidget(btnInternetLookup);
    right->addWidget(btnClassSet);
    right->addWidget(btnPrintLabel);
    right->addStretch();
    outer->addLayout(right, 1);

    // pop-up menus of the barcode field and the two drop-downs
    mnCreateBarcode = named(new QAction(QStringLiteral("Barcode erzeugen"), this), "mnCreateBarcode");
    // A custom menu is used so the standard edit entries (cut, copy, paste) stay and the barcode
    // action is added below them. The menu is built fresh each time and deleted after exec
    // returns. The action belongs to the window, so it survives the menu's deletion.
    edBarcode->setContextMenuPolicy(Qt::CustomContextMenu);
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
    // ActionsContextMenu makes a right click list exactly the actions added to the combo. Here
    // that is new and edit for authors, and new and edit for publishers, as the tool tips say.
    cbAuthor->setContextMenuPolicy(Qt::ActionsContextMenu);
    cbAuthor->addAction(mnNewAuthor);
    cbAuthor->addAction(mnEditAuthors);
    cbPublisher->setContextMenuPolicy(Qt::ActionsContextMenu);
    cbPublisher->addAction(mnNewPublisher);
    cbPublisher->addAction(mnEditPublishers);

    // the librarian's way through a new medium: scan, then the title data
    QWidget* order[] = {edBarcode,      edISBN,           edISBNShort,  edTitle,       edSubTitle,
                        cbAuthor,       cbPublisher,      cbMediatype,  edInventoryNo, edPublishingDate,
                        edEdition,      edPrice,          edReadersAge, edRLabel,      edKeywords,
                        edHyperlink,    cbSchoolbook,     cbUseClass,   edClassFrom,   edClassTo,
                        cbSubject,      edDelisted,       cbPMark,      cbPrintLabel,  cbAntolin,
                        edAntolinSince, edAntolinNumRead, mmReview};
    // The loop links each neighbour pair, starting at index 1, so the 28 widgets in order take 27
    // setTabOrder calls. Tab then moves from barcode through the title data to the review.
    for (size_t i = 1; i < std::size(order); ++i)
        QWidget::setTabOrder(order[i - 1], order[i]);

    // Return in the barcode field moves focus on to the ISBN field. Focus arrives with
    // TabFocusReason, so that field is entered as if Tab had been pressed.
    connect(edBarcode, &QLineEdit::returnPressed, this, [this] {
        // the scanner's Enter ends the field like Tab
        edISBN->setFocus(Qt::TabFocusReason);
    });
    // From here on, every menu action and page button is connected to its handler through guarded,
    // as in the search panel.
    connect(mnCreateBarcode, &QAction::triggered, this,
            [this] { guarded([this] { mnCreateBarcodeClick(); }); });
    connect(mnNewAuthor, &QAction::triggered, this, [this] { guarded([this] { mnNewAuthorClick(); }); });
    connect(mnEditAuthors, &QAction::triggered, this, [this] { guarded([this] { mnEditAuthorsClick(); }); });
    connect(mnNewPublisher, &QAction::triggered, this,
            [this] { guarded([this] { mnNewPublisherClick(); }); });
    connect(mnEditPublishers, &QAction::triggered, this,
            [this] { guarded([this] { mnEditPublishersClick(); }); });
    connect(btnInsertImage, &QPushButton::clicked, this,
            [this] { guarded([this] { btnInsertImageClick(); }); });
    connect(btnDeleteImage, &QPushButton::clicked, this,
            [this] { guarded([this] { btnDeleteImageClick(); }); });
    connect(btnLend, &QPushButton::clicked, this, [this] { guarded([this] { btnLendClick(); }); });
    connect(btnReturn, &QPushButton::clicked, this, [this] { guarded([this] { btnReturnClick(); }); });
    connect(btnReserve, &QPushButton::clicked, this, [this] { guarded([this] { btnReserveClick(); }); });
    connect(btnDeleteReservation, &QPushButton::clicked, this,
            [this] { guarded([this] { btnDeleteReservationClick(); }); });
    connect(btnInternetLookup, &QPushButton::clicked, this,
            [this] { guarded([this] { btnInternetLookupClick(); }); });
    return page;
}

// Binds the record's controls to qryBooks; the window's own handlers are
// connected after the binder's, so they see the value already written.
void TfrmMedia::bindDetails()
{
    // The binder is a child of the window and is destroyed with it. qryAuthorList and
    // qryPublisherList are handed to bindLookup below, so they must already be set when this runs.
    binder = new DataBinder(m_books, this);
    // The heading and the title field are both bound to TITLE, so the heading shows the current
    // medium's title.
    binder->bindLabel(lblHeading, QStringLiteral("TITLE"));
    binder->bindText(edBarcode, QStringLiteral("BARCODE"));
    binder->bindText(edISBN, QStringLiteral("ISBN"));
    binder->bindText(edISBNShort, QStringLiteral("ISBN_SHORT"));
    binder->bindText(edTitle, QStringLiteral("TITLE"));
    binder->bindText(edSubTitle, QStringLiteral("SUBTITLE"));
    // A lookup binding stores the list row's ID in AUTHORID and shows that row's FULLNAME.
    // Publisher uses NAME and medium type uses KEYNAME the same way.
    binder->bindLookup(cbAuthor, QStringLiteral("AUTHORID"), qryAuthorList, QStringLiteral("ID"),
                       QStringLiteral("FULLNAME"));
    binder->bindLookup(cbPublisher, QStringLiteral("PUBLISHERID"), qryPublisherList, QStringLiteral("ID"),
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
    // The free fields are numbered from 1 in the database: i = 0 binds edFreetext[0] to
    // "FREETEXT1", up to "FREETEXT5". The eight check boxes go to FREEBOOLEAN1 to FREEBOOLEAN8.
    // These arrays belong to the free-fields page, which must be built first.
    for (int i = 0; i < 5; ++i)
        binder->bindText(edFreetext[i], QStringLiteral("FREETEXT%1").arg(i + 1));
    for (int i = 0; i < 8; ++i)
        binder->bindCheck(cbFreeBoolean[i], QStringLiteral("FREEBOOLEAN%1").arg(i + 1));
    // The creation and update stamps are shown as labels only, so the librarian cannot edit them.
    binder->bindLabel(lblCreateDate, QStringLiteral("CREATEDATE"));
    binder->bindLabel(lblCreateUser, QStringLiteral("CREATEUSERNAME"));
    binder->bindLabel(lblUpdateDate, QStringLiteral("UPDATEDATE"));
    binder->bindLabel(lblUpdateUser, QStringLiteral("UPDATEUSERNAME"));

    // editingFinished, not textChanged, is used, so edBarcodeExit runs once when the barcode is
    // finished rather than for each scanned character.
    connect(edBarcode, &QLineEdit::editingFinished, this, [this] { guarded([this] { edBarcodeExit(); }); });
    connect(cbSchoolbook, &QCheckBox::clicked, this, [this] { guarded([this] { cbSchoolbookClick(); }); });
    // Unlike the other handlers, this one calls its two steps directly, without guarded. It first
    // sets the school book controls and then checks the school book fields.
    connect(cbUseClass, &QCheckBox::clicked, this, [this] {
        setSchoolbookControls();
        checkSchoolbookFields();
    });
    // QLineEdit has no signal for gaining focus. Entering the class fields can only be seen
    // through the event filter installed here, while leaving them runs edClassExit.
    for (QLineEdit* e : {edClassFrom, edClassTo}) {
        e->installEventFilter(this);
        connect(e, &QLineEdit::editingFinished, this, [this] { guarded([this] { edClassExit(); }); });
    }
    // textEdited fires only when the user types, not when the binder or code sets the text.
    // cbSubjectUserChange therefore sees user changes only. The text is captured by value, so the
    // inner lambda keeps its own copy.
    connect(cbSubject->lineEdit(), &QLineEdit::textEdited, this,
            [this](const QString& text) { guarded([this, text] { cbSubjectUserChange(text); }); });
    // activated fires only when the user picks an entry, not on index changes from code. The
    // picked item's text goes to the same handler as typed text.
    connect(cbSubject, &QComboBox::activated, this,
            [this](int i) { guarded([this, i] { cbSubjectUserChange(cbSubject->itemText(i)); }); });
    // The medium-type drop-down's events also pass through the window's eventFilter.
    cbMediatype->installEventFilter(this);
}
