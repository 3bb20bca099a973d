/*
 * Runs the relabeling dialog. Each barcode scanned into edBarcode goes to NewLabel::scan on the
 * data module's connection, and the result fills the medium and spine-label fields. The count of
 * marked media is then reloaded, and the print button is enabled only while that count is above
 * zero. The event filter turns Enter, Return, Tab and Backtab in the barcode field into
 * edBarcodeKeyPress. Printing goes through the printLabelPage callback that the caller sets, with
 * the spin box's start label, and the dialog then closes with accept. Exceptions derived from
 * std::exception are caught and shown in a message, not passed on.
 */
#include "reports/frmNewLabel.h"

#include "data/dmTamlo.h"
#include "platform/DbError.h"
#include "platform/Dialogs.h"
#include "reports/newlabel.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

namespace {

QLabel* label(QWidget* parent, const QString& text, const char* name)
{
    auto* l = new QLabel(text, parent);
    l->setObjectName(QString::fromLatin1(name));
    return l;
}

// A DbError shows its germanMessage; any other std::exception shows what(), decoded in the local
// 8-bit encoding.
void showDbError(const std::exception& e)
{
    if (const auto* db = dynamic_cast<const DbError*>(&e))
        Dialogs::instance().error(db->germanMessage());
    else
        Dialogs::instance().error(QString::fromLocal8Bit(e.what()));
}

} // namespace

TfrmNewLabel::TfrmNewLabel(Tdmtamlo_sql& dm, QWidget* parent) : QDialog(parent), m_dm(dm)
{
    setObjectName(QStringLiteral("frmNewLabel"));
    setWindowTitle(QStringLiteral("Nachetikettierung"));

    auto* intro =
        label(this,
              QStringLiteral("Um Medien nachträglich zu etikettieren, können Sie hier nach und nach jedes "
                             "Medium scannen. \r\nTamlo zeigt Ihnen an, wie viele Medien bereits auf diese "
                             "Weise markiert sind.\r\nNach jeweils 21 Medien (eine Seite Etiketten) sollten "
                             "Sie die Etiketten drucken und aufkleben,\r\ndamit Sie die passenden Medien zu "
                             "den Etiketten leichter finden können."),
              "lblIntro");
    intro->setWordWrap(true);
    auto* note =
        label(this,
              QStringLiteral("Die Funktion ist für einzelne Etiketten gedacht, z.B. für beschädigte oder "
                             "verlorene Etiketten. Neue Medien erhalten ihr Etikett bei der Erfassung."),
              "lblNote");
    note->setWordWrap(true);
    note->setStyleSheet(QStringLiteral("color: #555;"));

    edBarcode = new QLineEdit(this);
    edBarcode->setObjectName(QStringLiteral("edBarcode"));
    // The filter installed here lets eventFilter see the field's key presses before the line edit
    // handles them.
    edBarcode->installEventFilter(this);
    lblMedium = label(this, QString(), "lblMedium");
    lblMedium->setWordWrap(true);
    edRLabel = new QLineEdit(this);
    edRLabel->setObjectName(QStringLiteral("edRLabel"));
    edRLabel->setReadOnly(true);
    // The read-only field and both buttons take no focus, so clicking them leaves the cursor in
    // edBarcode for the next scan.
    edRLabel->setFocusPolicy(Qt::NoFocus);
    lblCount = label(this, QString(), "lblCount");
    lblPages = label(this, QString(), "lblPages");
    seStartLabel = new QSpinBox(this);
    seStartLabel->setObjectName(QStringLiteral("seStartLabel"));
    // The value is the first free cell of a started sheet and is passed on as startLabel; the
    // upper bound is one full sheet.
    seStartLabel->setRange(1, NewLabel::labelsPerSheet);
    seStartLabel->setToolTip(QStringLiteral("Erstes freies Etikett auf einem angebrochenen Bogen"));

    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("Barcode scannen"), edBarcode);
    form->addRow(QString(), lblMedium);
    form->addRow(QStringLiteral("Signatur/Rückenlabel:"), edRLabel);
    form->addRow(QStringLiteral("Anzahl markierter Medien: "), lblCount);
    form->addRow(QStringLiteral("Seiten/Einzeletiketten:"), lblPages);
    form->addRow(QStringLiteral("Start bei Etikett Nr."), seStartLabel);

    btnPrint = new QPushButton(QStringLiteral("Etiketten für markierte Medien jetzt Drucken"), this);
    btnPrint->setObjectName(QStringLiteral("btnPrint"));
    btnPrint->setFocusPolicy(Qt::NoFocus);
    btnClose = new QPushButton(QStringLiteral("Beenden"), this);
    btnClose->setObjectName(QStringLiteral("btnClose"));
    btnClose->setFocusPolicy(Qt::NoFocus);
    // Neither button is auto-default, so Enter pressed elsewhere in the dialog does not print or
    // close it.
    btnClose->setAutoDefault(false);
    btnPrint->setAutoDefault(false);
    connect(btnPrint, &QPushButton::clicked, this, [this] { btnPrintClick(); });
    connect(btnClose, &QPushButton::clicked, this, &QDialog::reject);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(btnPrint);
    buttons->addStretch();
    buttons->addWidget(btnClose);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(intro);
    layout->addWidget(note);
    layout->addSpacing(8);
    layout->addLayout(form);
    layout->addStretch();
    layout->addLayout(buttons);
    resize(640, 420);
}

void TfrmNewLabel::FormActivate()
{
    m_dm.fActiveMask = objectName();
    refreshCount();
    edBarcode->setFocus();
}

void TfrmNewLabel::refreshCount()
{
    // If markedCount throws, m_count keeps its previous value (0 before the first success), and
    // the labels and button below still update from it.
    try {
        m_count = NewLabel::markedCount(*m_dm.ZConnection1);
    } catch (const std::exception& e) {
        showDbError(e);
    }
    lblCount->setText(QString::number(m_count));
    lblPages->setText(NewLabel::pagesText(m_count));
    btnPrint->setEnabled(m_count > 0);
}

void TfrmNewLabel::edBarcodeKeyPress()
{
    // A scan of only whitespace counts as empty: nothing is looked up, but the field is still
    // cleared and keeps the focus.
    const QString code = edBarcode->text().trimmed();
    if (!code.isEmpty()) {
        try {
            const NewLabel::Scan scan = NewLabel::scan(*m_dm.ZConnection1, code);
            lblMedium->setText(scan.describe());
            edRLabel->setText(scan.spineLabel);
        } catch (const std::exception& e) {
            showDbError(e);
        }
        // The count is reloaded even when the scan failed, so the display follows the database
        // rather than the last scan.
        refreshCount();
    }
    edBarcode->clear();
    // On the empty-code path refreshCount is not called, so this re-applies the rule from the
    // current count.
    btnPrint->setEnabled(m_count > 0);
    edBarcode->setFocus();
}

void TfrmNewLabel::btnPrintClick()
{
    const QString question = NewLabel::remainderQuestion(m_count);
    // An empty question prints without asking; otherwise only Yes prints. Either way accept()
    // closes the dialog, also after No or when no callback is set.
    const bool print =
        question.isEmpty() || Dialogs::instance().message(question, Dialogs::Icon::Warning,
                                                          Dialogs::Buttons::YesNo) == Dialogs::Button::Yes;
    // askUser is false because any question about the remainder was already asked above.
    if (print && printLabelPage) printLabelPage(false, seStartLabel->value());
    accept();
}

void TfrmNewLabel::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Called on every show, so the count is fresh each time the dialog opens.
    FormActivate();
}

bool TfrmNewLabel::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == edBarcode && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Tab || key == Qt::Key_Backtab) {
            edBarcodeKeyPress();
            // Returning true swallows the key: Tab never reaches the focus chain, and Enter never
            // reaches the dialog's default-button handling.
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

// Tab never moves the focus out of the barcode field.
bool TfrmNewLabel::focusNextPrevChild(bool)
{
    return false;
}
