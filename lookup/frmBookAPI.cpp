/*
 * Offers the library's own book records to the community server and shows the server's count. On
 * its first showing the window fetches the count. The transfer button builds a fresh BookTransfer
 * and steps it one record at a time in runTransfer, processing events between records. It then
 * reports thanks, nothing found or the connection failure. The cancel button, Esc and the close
 * box set cancelTransfer, the transfer's own cancel flag and m_cancel together, so the loop, the
 * current record and any waiting count request all stop.
 */
#include "lookup/frmBookAPI.h"

#include "data/dmTamlo.h"
#include "lookup/bookapi.h"
#include "platform/Dialogs.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// Shown as stored, with its dots and leading blanks; "\r\n" becomes a line break.
const QString kExplanation = QStringLiteral(
    ".\r\n   Buchdaten der Tamlo-Community können mit Ihrer Hilfe anderen Anwendern zur Verfügung gestellt "
    "werden. \r\n   Übertragen werden nur allgemeine Daten, wie sie auch bei google-books oder der Deutschen "
    "Nationalbibliothek verfügbar sind. \r\n   Bücherei-interne Daten wie Inventarnummern, Ausleihdaten etc. "
    "werden nicht übertragen.\r\n\r\n   Je mehr Bücher von Anwendern zur Verfügung gestellt werden, desto "
    "größer ist der Nutzen für alle Anwender. Insbesondere Daten \r\n   für seltene Bücher, die bei anderen "
    "Anbietern nicht gefunden werden, können so bei der Erfassung automatisch gefüllt werden.\r\n\r\n  Die "
    "Übertragung kann bis zu 10 Minuten dauern - bitte teilen Sie trotzdem Ihre Buchdaten mit anderen "
    "Anwendern.\r\n.");

} // namespace

TBookAPI::TBookAPI(Tdmtamlo_sql& dm, QWidget* parent) : QDialog(parent), m_dm(dm)
{
    setObjectName(QStringLiteral("BookAPI"));
    setWindowTitle(QStringLiteral("Tamlo Buchdaten Community"));
    config = LookupConfig::load();

    sLabel1 = new QLabel(QString(kExplanation).replace(QStringLiteral("\r\n"), QStringLiteral("\n")), this);
    sLabel1->setObjectName(QStringLiteral("sLabel1"));
    // Plain text keeps Qt from taking the explanation for rich text, which would collapse its
    // leading blanks.
    sLabel1->setTextFormat(Qt::PlainText);
    sMemo1 = new QPlainTextEdit(this);
    sMemo1->setObjectName(QStringLiteral("sMemo1"));
    sMemo1->setReadOnly(true);
    sMemo1->setLineWrapMode(QPlainTextEdit::NoWrap);
    sProgressBar1 = new QProgressBar(this);
    sProgressBar1->setObjectName(QStringLiteral("sProgressBar1"));
    // 0..100 only until runTransfer sets the range to the number of candidates.
    sProgressBar1->setRange(0, 100);
    sProgressBar1->setValue(0);
    lblBookCount = new QLabel(BookAPI::Text::kCountLabel, this);
    lblBookCount->setObjectName(QStringLiteral("lblBookCount"));
    lblDuration = new QLabel(BookAPI::Text::kDurationLabel, this);
    lblDuration->setObjectName(QStringLiteral("lblDuration"));
    sButton1 = new QPushButton(QStringLiteral("jetzt Buchdaten für die Tamlo Community übertragen"), this);
    sButton1->setObjectName(QStringLiteral("sButton1"));
    sBitBtn1 = new QPushButton(QStringLiteral("abbrechen"), this);
    sBitBtn1->setObjectName(QStringLiteral("sBitBtn1"));
    // With auto-default off, Enter does not press whichever button has the focus, so a keystroke
    // cannot start a transfer.
    for (QPushButton* b : {sButton1, sBitBtn1})
        b->setAutoDefault(false);
    connect(sButton1, &QPushButton::clicked, this, &TBookAPI::sButton1Click);
    connect(sBitBtn1, &QPushButton::clicked, this, &TBookAPI::sBitBtn1Click);

    auto* figures = new QHBoxLayout;
    figures->addWidget(lblBookCount);
    figures->addStretch();
    figures->addWidget(lblDuration);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(sButton1);
    buttons->addStretch();
    buttons->addWidget(sBitBtn1);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(sLabel1);
    layout->addWidget(sMemo1, 1);
    layout->addWidget(sProgressBar1);
    layout->addLayout(figures);
    layout->addLayout(buttons);
    // The extra 160 pixels of height go to the memo, which has the layout's only stretch.
    resize(sizeHint().width(), sizeHint().height() + 160);
}

TBookAPI::~TBookAPI() = default;

int TBookAPI::execute(Tdmtamlo_sql& dm, QWidget* parent)
{
    // The window lives on the stack: it is destroyed when execModal returns, and the transfer goes
    // with it because the window is its parent.
    TBookAPI window(dm, parent);
    return Dialogs::instance().execModal(&window);
}

void TBookAPI::FormActivate()
{
    m_dm.fActiveMask = objectName();
    // Once the window is on screen: the request waits in an event loop of its own.
    QTimer::singleShot(0, this, [this] { getBookCount(); });
}

void TBookAPI::getBookCount()
{
    // With no host or no usable answer, countLabelText shows the bare caption; m_cancel lets
    // closing the window end a waiting request.
    lblBookCount->setText(BookAPI::countLabelText(BookAPI::getBookCount(config, &m_cancel)));
}

void TBookAPI::sButton1Click()
{
    // Ignores a click while a transfer runs; otherwise a finished transfer from an earlier click
    // is freed before the new one.
    if (m_transfer && m_transfer->isRunning()) return;
    delete m_transfer;
    m_transfer = new BookTransfer(*m_dm.ZConnection1, config, this);
    cancelTransfer = false;
    // False only when no community server is configured; then nothing was read, so the button
    // stays enabled.
    if (!m_transfer->start()) {
        Dialogs::instance().showMessage(BookAPI::Text::kNoServer);
        return;
    }
    // Disabled during the loop so that processEvents in runTransfer cannot start a second
    // transfer.
    sButton1->setEnabled(false);
    runTransfer();
    if (cancelTransfer) return; // the window is closed already
    getBookCount();
    // The position also counts records added after start counted them: recordCount 0 but position
    // 1 still thanks the user.
    const bool hadRecords = m_transfer->recordCount() > 0 || m_transfer->position() > 0;
    // A connection failure takes precedence over the thanks, even when some records were sent
    // before it.
    if (!m_transfer->failure().isEmpty())
        Dialogs::instance().warning(BookAPI::Text::kNoConnection.arg(m_transfer->failure()));
    else
        Dialogs::instance().showMessage(hadRecords ? BookAPI::Text::kThanks : BookAPI::Text::kNothingFound);
    sProgressBar1->setValue(0);
    sButton1->setEnabled(true);
}

void TBookAPI::runTransfer()
{
    // With no candidates the range is 0..0, which QProgressBar draws as a busy indicator.
    sProgressBar1->setRange(0, m_transfer->recordCount());
    sProgressBar1->setValue(0);
    while (!cancelTransfer && m_transfer->step()) {
        if (!m_transfer->lastLine().isEmpty()) sMemo1->appendPlainText(m_transfer->lastLine());
        const int position = m_transfer->position();
        // Another workstation may have added candidates since they were counted.
        if (position > sProgressBar1->maximum()) sProgressBar1->setMaximum(position);
        sProgressBar1->setValue(position);
        // Lets the cancel button and Esc run between records; their flag is checked in the loop
        // condition before the next step.
        QCoreApplication::processEvents();
        // Every tenth record (positions 10, 20, ...) the estimate and the server's count are
        // refreshed, except once cancelling has begun.
        if (position % 10 == 0 && !cancelTransfer) {
            lblDuration->setText(m_transfer->remainingText());
            getBookCount();
        }
    }
    // The failing step returned false, so the loop body did not show its line; it is added here.
    if (!m_transfer->failure().isEmpty()) sMemo1->appendPlainText(m_transfer->lastLine());
}

void TBookAPI::sBitBtn1Click()
{
    // Flags first so the loop stops, then the waiting count request is ended; QDialog::reject is
    // called directly because this class's reject calls back here.
    cancelTransfer = true;
    if (m_transfer) m_transfer->cancel();
    m_cancel.cancel();
    QDialog::reject();
}

void TBookAPI::reject()
{
    // Esc and the close box end a running transfer as "abbrechen" does.
    sBitBtn1Click();
}

void TBookAPI::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // FormActivate runs only on the first showing, so the count is fetched once per window.
    if (m_activated) return;
    m_activated = true;
    FormActivate();
}
