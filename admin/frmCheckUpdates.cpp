/*
 * Shows the update-found dialog. On the first show, FormActivate sets the found text and, when a
 * download server is configured, starts fetching the release notes. The fetch's finished handler
 * puts the body into the HTML view only when the fetch succeeded. Herunterladen runs the download
 * window modally and accepts this dialog when that window has set fTermination.
 */
#include "admin/frmCheckUpdates.h"

#include "admin/frmDownload.h"
#include "admin/transfer.h"
#include "admin/uiHtmlView.h"
#include "admin/updates.h"
#include "data/dmTamlo.h"
#include "platform/Dialogs.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
// Release notes are a page of text.
constexpr qint64 kMaxNotesBytes = 1 << 20;
} // namespace

TfrmCheckUpdates::TfrmCheckUpdates(Tdmtamlo_sql& dm, QWidget* parent) : QDialog(parent), m_dm(dm)
{
    setObjectName(QStringLiteral("frmCheckUpdates"));
    setWindowTitle(QStringLiteral("Update gefunden"));

    lblUpdate = new QLabel(this);
    lblUpdate->setObjectName(QStringLiteral("lblUpdate"));
    lblUpdate->setTextFormat(Qt::RichText);
    lblUpdate->setWordWrap(true);
    WebBrowser1 = new HtmlView(this);
    WebBrowser1->setObjectName(QStringLiteral("WebBrowser1"));
    sButton1 = new QPushButton(QStringLiteral("Herunterladen"), this);
    sButton1->setObjectName(QStringLiteral("sButton1"));
    sButton1->setDefault(true);
    sButton2 = new QPushButton(QStringLiteral("Schließen"), this);
    sButton2->setObjectName(QStringLiteral("sButton2"));
    connect(sButton1, &QPushButton::clicked, this, &TfrmCheckUpdates::sButton1Click);
    connect(sButton2, &QPushButton::clicked, this, &QDialog::reject);

    m_notes = new Transfer(this);
    // Release notes are capped at 1 MiB (1 << 20 bytes).
    m_notes->setMaxBytes(kMaxNotesBytes);
    connect(m_notes, &Transfer::finished, this, [this](Transfer::Result result) {
        // The body is read as UTF-8; a failed or cancelled fetch leaves the view empty.
        if (result == Transfer::Result::Done) WebBrowser1->setHtml(QString::fromUtf8(m_notes->data()));
    });

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(sButton1);
    buttons->addWidget(sButton2);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(lblUpdate);
    layout->addWidget(WebBrowser1, 1);
    layout->addLayout(buttons);
    resize(640, 480);
}

void TfrmCheckUpdates::FormActivate()
{
    m_dm.fActiveMask = objectName();
    lblUpdate->setText(Updates::Text::kFound);
    const QUrl base = Updates::serverBase();
    // Without a configured server base no request is made and the notes stay empty.
    if (!base.isEmpty()) m_notes->start(Updates::releaseNotesUrl(base));
}

void TfrmCheckUpdates::sButton1Click()
{
    // The download window lives on the stack and is destroyed when this method returns; its
    // destructor cancels any job still running.
    TfrmDownload frmDownload(m_dm, this);
    Dialogs::instance().execModal(&frmDownload);
    // The setup was handed over: the program ends.
    if (m_dm.fTermination) accept();
}

void TfrmCheckUpdates::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // m_activated keeps a repeated show from restarting the notes request.
    if (m_activated) return;
    m_activated = true;
    FormActivate();
}
