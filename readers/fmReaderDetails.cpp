/*
 * Builds the details page of a reader as three columns side by side. The person's fields are on
 * the left; photo, flags, media limit, fees and record info are in the middle; a TfmReaderLoans
 * panel is on the right. Each build method creates its widgets into the member pointers and
 * returns a group or layout for its caller to place, so the constructor only has to arrange the
 * columns. Of the widgets built here, only the class field reacts to input on this page, through
 * its hint label, and the barcode field opens its own menu.
 */
#include "readers/fmReaderDetails.h"

#include "readers/fmReaderLoans.h"
#include "readers/readerrecords.h"
#include "readers/uiReaderFields.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QToolButton>
#include <QVBoxLayout>

using ReaderFields::caption;
using ReaderFields::group;
using ReaderFields::lineEdit;

TfmReaderDetails::TfmReaderDetails(Tdmtamlo_sql& dm, QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("tsDetails"));
    // The columns are built before they are placed; the column builders call the group builders.
    QBoxLayout* left = buildPersonColumn();
    QBoxLayout* middle = buildRecordColumn();
    loans = new TfmReaderLoans(dm, this);

    auto* columns = new QHBoxLayout(this);
    // Stretch factors 4, 3 and 4 share spare width in elevenths; e.g. 1100 extra pixels give about
    // 400, 300 and 400.
    columns->addLayout(left, 4);
    columns->addSpacing(6);
    columns->addLayout(middle, 3);
    columns->addSpacing(6);
    columns->addWidget(loans, 4);
}

// ---------------------------------------------------------------- left: the person

QBoxLayout* TfmReaderDetails::buildPersonColumn()
{
    edLastname = lineEdit(this, "edLastname", 30);
    edFirstname = lineEdit(this, "edFirstname", 30);
    edSalutation = lineEdit(this, "edSalutation", 100);
    // Both buttons end up as children of sexBox once its layout takes them. As auto-exclusive
    // radio buttons with one parent, checking one unchecks the other without a button group.
    rbM = new QRadioButton(QStringLiteral("M"), this);
    rbM->setObjectName(QStringLiteral("rbM"));
    rbW = new QRadioButton(QStringLiteral("W"), this);
    rbW->setObjectName(QStringLiteral("rbW"));
    edBirthdate = lineEdit(this, "edBirthdate");
    edBarcode = lineEdit(this, "edBarcode", 13);
    edStudentNumber = lineEdit(this, "edStudentNumber", 60);

    auto* sexBox = new QWidget(this);
    sexBox->setObjectName(QStringLiteral("rgSex"));
    auto* sexRow = new QHBoxLayout(sexBox);
    sexRow->setContentsMargins(0, 0, 0, 0);
    sexRow->addWidget(rbM);
    sexRow->addWidget(rbW);
    sexRow->addStretch();

    // The menu is a child of the barcode field and replaces the field's standard context menu.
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
    // This row has two buttons as its field, so it gets a plain text label.
    person->addRow(QStringLiteral("Geschlecht"), sexBox);
    person->addRow(caption(QStringLiteral("Geburtsdatum"), edBirthdate), edBirthdate);
    person->addRow(caption(QStringLiteral("Barcode"), edBarcode), edBarcode);
    person->addRow(caption(QStringLiteral("Leser-Nummer"), edStudentNumber), edStudentNumber);

    QWidget* gbClass = buildClassGroup();
    QWidget* gbAddress = buildAddressGroup();
    QWidget* gbContact = buildContactGroup();
    mmInfo = new QPlainTextEdit(this);
    mmInfo->setObjectName(QStringLiteral("mmInfo"));
    // Tab moves to the next control instead of typing a tab into the remarks.
    mmInfo->setTabChangesFocus(true);

    auto* left = new QVBoxLayout;
    left->addLayout(person);
    left->addWidget(gbClass);
    left->addWidget(gbAddress);
    left->addWidget(gbContact);
    left->addWidget(caption(QStringLiteral("Bemerkungen:"), mmInfo));
    // Stretch 1 gives the remarks any spare height of the left column.
    left->addWidget(mmInfo, 1);
    return left;
}

QWidget* TfmReaderDetails::buildClassGroup()
{
    auto* gbClass = group(this, QStringLiteral("Klasse"), "gbClass");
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
    // The field takes what is typed; saving decides about it. The hint only
    // says where the letter of "5a" belongs.
    lblClassHint = ReaderFields::valueLabel(gbClass, "lblClassHint");
    lblClassHint->setWordWrap(true);
    // Hidden until the class text first changes and the hint is not empty.
    lblClassHint->hide();
    classRow->addWidget(lblClassHint, 2, 0, 1, 3);
    // A non-empty hint from classLetterHint is shown on the next line; an empty one hides the
    // label again. The typed text is never changed here.
    connect(edClass, &QLineEdit::textChanged, lblClassHint, [this](const QString& text) {
        const QString hint = ReaderRecords::classLetterHint(text);
        lblClassHint->setText(hint);
        lblClassHint->setVisible(!hint.isEmpty());
    });
    return gbClass;
}

QWidget* TfmReaderDetails::buildAddressGroup()
{
    auto* gbAddress = group(this, QStringLiteral("Adresse"), "gbAddress");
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
    // Zip and city columns take spare width 1:3, while the street spans from column 1 to column 3.
    address->setColumnStretch(1, 1);
    address->setColumnStretch(3, 3);
    return gbAddress;
}

QWidget* TfmReaderDetails::buildContactGroup()
{
    auto* gbContact = group(this, QStringLiteral("Kommunikation"), "gbContact");
    auto* contact = new QFormLayout(gbContact);
    // One table row per contact field; each loop pass stores its new edit through the field
    // pointer into the member and adds a labelled form row.
    const struct
    {
        QLineEdit** field;
        const char* name;
        int maxLength;
        QString caption;
    } rows[] = {{&edPhone, "edPhone", 30, QStringLiteral("Telefon")},
                {&edMobile, "edMobile", 30, QStringLiteral("Mobiltelefon")},
                {&edEmail, "edEmail", 100, QStringLiteral("EMail")}};
    for (const auto& row : rows) {
        *row.field = lineEdit(gbContact, row.name, row.maxLength);
        contact->addRow(caption(row.caption, *row.field), *row.field);
    }
    return gbContact;
}

// ---------------------------------------------------------------- middle: the record

QBoxLayout* TfmReaderDetails::buildRecordColumn()
{
    imgPicture = new QLabel(this);
    imgPicture->setObjectName(QStringLiteral("imgPicture"));
    // A fixed 150×190 frame, so a loaded picture cannot resize the middle column.
    imgPicture->setFixedSize(150, 190);
    imgPicture->setAlignment(Qt::AlignCenter);
    imgPicture->setFrameShape(QFrame::StyledPanel);
    imgPicture->setAutoFillBackground(true);
    btnPicture = new QPushButton(QStringLiteral("Bild einfügen"), this);
    btnPicture->setObjectName(QStringLiteral("btnPicture"));
    // Not auto-default, so it does not become the default button pressed by Enter if the page sits
    // in a dialog.
    btnPicture->setAutoDefault(false);
    cbChecked = new QCheckBox(QStringLiteral("markiert"), this);
    cbChecked->setObjectName(QStringLiteral("cbChecked"));
    cbChecked->setToolTip(
        QStringLiteral("Markierung z.B. bei neu aufgenommenen Lesern zum Drucken der Ausweise"));
    cbActive = new QCheckBox(QStringLiteral("aktiv"), this);
    cbActive->setObjectName(QStringLiteral("cbActive"));

    QWidget* gbMax = buildMaxTitlesGroup();
    QWidget* gbFees = buildFeesGroup();
    QWidget* gbInfo = buildRecordInfoGroup();

    auto* photo = new QHBoxLayout;
    auto* photoButtons = new QVBoxLayout;
    photoButtons->addWidget(btnPicture);
    photoButtons->addSpacing(8);
    photoButtons->addWidget(cbChecked);
    // Both checkboxes sit under the picture button, beside the photo.
    photoButtons->addWidget(cbActive);
    photoButtons->addStretch();
    photo->addWidget(imgPicture);
    photo->addLayout(photoButtons);

    auto* middle = new QVBoxLayout;
    middle->addLayout(photo);
    middle->addWidget(gbMax);
    middle->addWidget(gbFees);
    middle->addWidget(gbInfo);
    // The final stretch keeps the groups packed at the top of the middle column.
    middle->addStretch();
    return middle;
}

QWidget* TfmReaderDetails::buildMaxTitlesGroup()
{
    auto* gbMax = group(this, QStringLiteral("Individuelle Anzahl Medien"), "gbMaxTitles");
    cbMaxTitles = new QCheckBox(QStringLiteral("individuelle Anzahl Medien verwenden"), gbMax);
    cbMaxTitles->setObjectName(QStringLiteral("cbMaxTitles"));
    edMaxTitles = lineEdit(gbMax, "edMaxTitles");
    // Capped at 80 pixels, so the number field stays small on a wide column.
    edMaxTitles->setMaximumWidth(80);
    auto* maxRow = new QGridLayout(gbMax);
    maxRow->addWidget(cbMaxTitles, 0, 0, 1, 3);
    maxRow->addWidget(caption(QStringLiteral("Anzahl"), edMaxTitles), 1, 0);
    maxRow->addWidget(edMaxTitles, 1, 1);
    // Column 2 takes spare width, keeping the count field beside its caption.
    maxRow->setColumnStretch(2, 1);
    return gbMax;
}

QWidget* TfmReaderDetails::buildFeesGroup()
{
    auto* gbFees = group(this, QStringLiteral("Gebühren"), "gbFees");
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
        // NoFocus keeps the focus in the fee field while the arrows are clicked. With autoRepeat,
        // holding an arrow keeps clicking it.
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
    // The empty column 4 takes spare width, keeping fields and arrows together at the left.
    fees->setColumnStretch(4, 1);
    return gbFees;
}

QWidget* TfmReaderDetails::buildRecordInfoGroup()
{
    auto* gbInfo = group(this, QStringLiteral("Datensatzinfos"), "gbRecordInfo");
    lblCreateDate = ReaderFields::valueLabel(gbInfo, "lblCreateDate");
    lblCreateUser = ReaderFields::valueLabel(gbInfo, "lblCreateUser");
    lblUpdateDate = ReaderFields::valueLabel(gbInfo, "lblUpdateDate");
    lblUpdateUser = ReaderFields::valueLabel(gbInfo, "lblUpdateUser");
    auto* info = new QGridLayout(gbInfo);
    // These captions are created without a parent; adding them to the layout makes them children
    // of gbInfo.
    info->addWidget(new QLabel(QStringLiteral("angelegt am")), 0, 0);
    info->addWidget(lblCreateDate, 0, 1);
    info->addWidget(new QLabel(QStringLiteral("von")), 0, 2);
    info->addWidget(lblCreateUser, 0, 3);
    info->addWidget(new QLabel(QStringLiteral("geändert am")), 1, 0);
    info->addWidget(lblUpdateDate, 1, 1);
    info->addWidget(new QLabel(QStringLiteral("von")), 1, 2);
    info->addWidget(lblUpdateUser, 1, 3);
    // Column 3, where the user names are shown, takes the spare width.
    info->setColumnStretch(3, 1);
    return gbInfo;
}
