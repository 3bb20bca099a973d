/*
 * Creates a class set from the medium that is current in qryBooks. FormShow reads the template's
 * title, author and barcode, and prepares the barcode field according to the label method in the
 * settings. Editing the barcode checks the start code, and editing the count shows the control
 * code the set would reach. The create button checks once more, writes the set through
 * ClassSet::create on the shared connection and, for book-data labels, prints them. edBarcodeExit
 * skips its check while m_checking is set, and the Running guard marks that flag around both the
 * check and the creation.
 */
#include "catalogue/frmClassSet.h"

#include "catalogue/uiMediaWidgets.h"
#include "data/dmTamlo.h"
#include "data/settings.h"
#include "platform/Dataset.h"
#include "platform/Dialogs.h"
#include "reports/reportstore.h"
#include "reports/uiReportRun.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

using namespace MediaWindow;

TfrmClassSet::TfrmClassSet(Tdmtamlo_sql& dm, QWidget* parent) : QDialog(parent), m_dm(dm)
{
    setObjectName(QStringLiteral("frmClassSet"));
    setWindowTitle(QStringLiteral("Klassensatz aus Vorlage erstellen"));
    auto* root = new QVBoxLayout(this);
    buildTemplateAndCodes(root);
    buildHelp(root);

    // editingFinished fires on Return and on losing focus, and focus is also lost when a message
    // box opens. The m_checking test in edBarcodeExit keeps that from running the check a second
    // time.
    connect(edBarcode, &QLineEdit::editingFinished, this, [this] { guarded([this] { edBarcodeExit(); }); });
    connect(edCount, &QSpinBox::editingFinished, this, [this] { edCountExit(); });
    // Both signals are connected, so lblLastCode follows each step of the spin box as well as the
    // end of typing.
    connect(edCount, &QSpinBox::valueChanged, this, [this] { edCountExit(); });
    connect(btnCreate, &QPushButton::clicked, this, [this] { guarded([this] { btnCreateClick(); }); });
    connect(btnPrintLabels, &QPushButton::clicked, this,
            [this] { guarded([this] { btnPrintLabelsClick(); }); });
    connect(btnHelp, &QPushButton::clicked, this, [this] { btnHelpClick(); });
    connect(btnClose, &QPushButton::clicked, this, &QDialog::reject);
}

void TfrmClassSet::buildTemplateAndCodes(QVBoxLayout* root)
{
    auto* gbTemplate = named(new QGroupBox(QStringLiteral("Titel / Autor der Vorlage"), this), "gbTemplate");
    auto* t = new QVBoxLayout(gbTemplate);
    lblTitle = named(new QLabel(gbTemplate), "lblTitle");
    lblAuthor = named(new QLabel(gbTemplate), "lblAuthor");
    QFont bold = lblTitle->font();
    bold.setBold(true);
    lblTitle->setFont(bold);
    for (QLabel* l : {lblTitle, lblAuthor}) {
        l->setTextFormat(Qt::PlainText);
        t->addWidget(l);
    }
    root->addWidget(gbTemplate);

    auto* codes = new QGridLayout;
    lblBarcode = named(new QLabel(this), "lblBarcode");
    codes->addWidget(lblBarcode, 0, 0, 1, 3);
    edBarcode = lineEdit("edBarcode", this);
    edBarcode->setMaxLength(13);
    codes->addWidget(edBarcode, 1, 0);
    lblLastCode = named(new QLabel(this), "lblLastCode");
    // The label is sized for a sample code string. The grid column then keeps its width whether
    // lblLastCode is empty or filled.
    lblLastCode->setMinimumWidth(
        lblLastCode->fontMetrics().horizontalAdvance(QStringLiteral("2000001000000X")));
    codes->addWidget(lblLastCode, 1, 1);
    lblControl = named(new QLabel(ClassSet::controlCaption(), this), "lblControl");
    codes->addWidget(lblControl, 1, 2);
    codes->addWidget(new QLabel(QStringLiteral("Anzahl Medien im Satz"), this), 2, 0);
    edCount = named(new QSpinBox(this), "edCount");
    // A set holds from 1 to 999 media.
    edCount->setRange(1, 999);
    codes->addWidget(edCount, 3, 0);
    codes->setColumnStretch(2, 1);
    root->addLayout(codes);

    auto* buttons = new QHBoxLayout;
    btnCreate = button(QStringLiteral("Klassensatz erstellen"), "btnCreate", this);
    btnPrintLabels = button(QStringLiteral("Medienaufkleber drucken"), "btnPrintLabels", this);
    cbEditTemplate =
        named(new QCheckBox(QStringLiteral("Vorlage dem Ausdruck bearbeiten"), this), "cbEditTemplate");
    buttons->addWidget(btnCreate);
    buttons->addWidget(btnPrintLabels);
    buttons->addWidget(cbEditTemplate);
    buttons->addStretch();
    root->addLayout(buttons);
}

void TfrmClassSet::buildHelp(QVBoxLayout* root)
{
    gbHelp = named(new QGroupBox(QStringLiteral("Hilfe"), this), "gbHelp");
    auto* help = new QVBoxLayout(gbHelp);
    // There are three help paragraphs, from ClassSet::helpText(1) to helpText(3), named lblHelp1
    // to lblHelp3. Their group box stays hidden until btnHelp is pressed.
    for (int n = 1; n <= 3; ++n) {
        auto* text = new QLabel(ClassSet::helpText(n), gbHelp);
        text->setObjectName(QStringLiteral("lblHelp%1").arg(n));
        text->setWordWrap(true);
        help->addWidget(text);
    }
    gbHelp->hide();
    root->addWidget(gbHelp);
    auto* bottom = new QHBoxLayout;
    btnHelp = button(QStringLiteral("Hilfe anzeigen"), "btnHelp", this);
    btnClose = button(QStringLiteral("Schließen"), "btnClose", this);
    bottom->addWidget(btnHelp);
    bottom->addStretch();
    bottom->addWidget(btnClose);
    root->addLayout(bottom);
}

ClassSet::LabelMethod TfrmClassSet::method() const
{
    // qrySettings is opened on demand, because the label method can be asked for before anything
    // has opened it.
    if (!m_dm.qrySettings->isActive()) m_dm.qrySettings->open();
    return ClassSet::labelMethod(TSettings(m_dm.qrySettings).bookLabelType());
}

void TfrmClassSet::FormShow()
{
    m_dm.fActiveMask = objectName();
    gbHelp->hide();
    btnHelp->setText(QStringLiteral("Hilfe anzeigen"));
    btnPrintLabels->setEnabled(false);
    lblLastCode->clear();
    // The settings are re-read on every showing, so a label type changed since the last use takes
    // effect.
    m_dm.qrySettings->refresh();
    Dataset* books = m_dm.qryBooks;
    lblTitle->setText(books->text(QStringLiteral("TITLE")));
    lblAuthor->setText(books->text(QStringLiteral("AuthorName")));
    const QString code = books->text(QStringLiteral("BARCODE")).trimmed();
    // edBarcode's signals stay blocked until FormShow returns, so filling the field here does not
    // start a check.
    const QSignalBlocker quiet(edBarcode);
    edCount->setValue(1);
    // With book-data labels, the barcode is the template's own and cannot be edited. With simple
    // labels, the librarian types the start code; it is prefilled only when the template already
    // carries a system barcode.
    if (method() == ClassSet::LabelMethod::BookData) {
        edBarcode->setEnabled(false);
        edBarcode->setText(code);
        lblBarcode->setText(ClassSet::bookDataCaption());
    } else {
        edBarcode->clear();
        edBarcode->setEnabled(true);
        lblBarcode->setText(ClassSet::simpleCaption());
        bVorlageHatBarcode = ClassSet::hasSystemBarcode(code);
        if (bVorlageHatBarcode)
            edBarcode->setText(code);
        else
            Dialogs::instance().showMessage(ClassSet::templateWithoutLabel());
    }
    adjustSize();
    edCount->setFocus();
    edCount->selectAll();
}

void TfrmClassSet::refuseCode(const QString& message)
{
    Dialogs::instance().showMessage(message);
    edBarcode->clear();
    lblLastCode->clear();
    edBarcode->setFocus();
}

bool TfrmClassSet::startCodeAccepted(const QString& code)
{
    // The range check runs only for a code that starts with "20" and passes the format check. A
    // code that fails the format gets invalidStartCode. A valid code with any other prefix is
    // accepted without a range check.
    if (code.startsWith(QLatin1String("20")) && ClassSet::isValidStartCode(code) &&
        !ClassSet::rangeFree(*m_dm.ZConnection1, code, edCount->value(),
                             m_dm.qryBooks->value(QStringLiteral("ID")).toInt())) {
        refuseCode(ClassSet::rangeTaken());
        return false;
    }
    if (!ClassSet::isValidStartCode(code)) {
        refuseCode(ClassSet::invalidStartCode());
        return false;
    }
    return true;
}

void TfrmClassSet::edBarcodeExit()
{
    // The check applies only to simple labels. An empty field is left alone without a message.
    if (m_checking || method() != ClassSet::LabelMethod::Simple) return;
    const Running step(m_checking);
    const QString code = edBarcode->text().trimmed();
    if (code.isEmpty()) return;
    if (startCodeAccepted(code)) edCountExit();
}

void TfrmClassSet::edCountExit()
{
    lblLastCode->setText(ClassSet::controlCode(edBarcode->text().trimmed(), edCount->value()));
}

bool TfrmClassSet::labelTemplate(const QString& code)
{
    // A template without a system barcode gets the start code as its barcode. If posting fails,
    // the edit is cancelled and the creation stops before any copy is written.
    if (bVorlageHatBarcode) return true;
    Dataset* books = m_dm.qryBooks;
    books->edit();
    books->setValue(QStringLiteral("BARCODE"), code);
    if (books->post()) return true;
    books->cancel();
    return false;
}

void TfrmClassSet::btnCreateClick()
{
    const Running step(m_checking);
    const ClassSet::LabelMethod labels = method();
    const QString code = edBarcode->text().trimmed();
    const int count = edCount->value();
    // the count may have changed since the code was checked
    if (labels == ClassSet::LabelMethod::Simple && !startCodeAccepted(code)) return;
    const int templateId = m_dm.qryBooks->value(QStringLiteral("ID")).toInt();
    int start = 0;
    if (labels == ClassSet::LabelMethod::Simple) {
        if (!labelTemplate(code)) return;
        // The copies number on from the start code. For example, if runningNumber gives 41, the
        // first copy gets 42. With book-data labels, start stays 0.
        start = ClassSet::runningNumber(code) + 1;
    }
    // The returned value is the last code of the set, and it is shown in lblLastCode.
    const QString last = ClassSet::create(*m_dm.ZConnection1, templateId, start, count, m_dm.session.userId);
    lblLastCode->setText(last);
    QString first = code;
    if (labels == ClassSet::LabelMethod::BookData) {
        // For book-data labels, the first code to print is read back from the database and put
        // into edBarcode. An empty result skips printing.
        first = ClassSet::firstPrintCode(*m_dm.ZConnection1);
        edBarcode->setText(first);
    }
    Dialogs::instance().showMessage(ClassSet::resultMessage(count, first, last, labels));
    btnPrintLabels->setEnabled(labels == ClassSet::LabelMethod::BookData);
    // a set of one medium has no new labels to print
    if (labels == ClassSet::LabelMethod::BookData && !first.isEmpty()) btnPrintLabelsClick();
    accept();
}

void TfrmClassSet::btnPrintLabelsClick()
{
    // The label report comes from REP_MediaLabel. The checkbox decides between opening the
    // designer and printing straight away.
    const QString file = ReportStore::getReportFilename(m_dm, QStringLiteral("REP_MediaLabel"));
    ReportRun::runTemplate(
        m_dm, file, {}, cbEditTemplate->isChecked() ? ReportRun::Mode::Design : ReportRun::Mode::PrintDirect,
        this);
}

void TfrmClassSet::btnHelpClick()
{
    // The help box toggles, and adjustSize grows or shrinks the dialog to fit.
    const bool show = gbHelp->isHidden();
    gbHelp->setVisible(show);
    btnHelp->setText(show ? QStringLiteral("Hilfe ausblenden") : QStringLiteral("Hilfe anzeigen"));
    adjustSize();
}
