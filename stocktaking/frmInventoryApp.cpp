// The stocktaking window's side of the scanner app: "APP verbinden", the QR
// code and address shown, the app's scans recorded through the window's own
// step, the server stopped when the window closes.
#include "data/dmTamlo.h"
#include "platform/Sound.h"
#include "stocktaking/appserver.h"
#include "stocktaking/frmInventory.h"

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QTimer>

namespace {
// Delay in milliseconds before collected log lines reach the memo; lines arriving within it share
// one append.
constexpr int kLogDelayMs = 150;
}

void TfrmInventory::createApp()
{
    // Nothing listens before "APP verbinden".
    m_app = new AppConnection(*m_dm.ZConnection1, this);
    // Single-shot: the first line of a bunch starts the timer, and lines arriving before it fires
    // wait for the same flush.
    m_logTimer = new QTimer(this);
    m_logTimer->setSingleShot(true);
    m_logTimer->setInterval(kLogDelayMs);
    connect(m_logTimer, &QTimer::timeout, this, &TfrmInventory::flushLog);
    connect(m_app, &AppConnection::logLine, this, &TfrmInventory::appendLog);
    connect(cbAllMessages, &QCheckBox::toggled, m_app, &AppConnection::setVerbose);
    m_app->setBookHandler([this](const QString& barcode) { return appBook(barcode); });
    // A round of app scans runs as one batch: the first hook opens it, the second commits it and
    // hands back the codes whose writes failed; the counts are shown again only then, because a
    // failure took back its deltas.
    m_app->setRoundHooks([this] { m_stock.beginBatch(); },
                         [this] {
                             const QSet<QString> failed = m_stock.commitBatch();
                             if (!failed.isEmpty()) ShowCounts();
                             return failed;
                         });
}

void TfrmInventory::appendLog(const QString& line)
{
    m_logLines << line;
    if (!m_logTimer->isActive()) m_logTimer->start();
}

void TfrmInventory::flushLog()
{
    // flushLog is also called directly, so the pending timer is stopped to keep it from firing a
    // second, empty flush.
    m_logTimer->stop();
    if (m_logLines.isEmpty()) return;
    Memo1->appendPlainText(m_logLines.join(QLatin1Char('\n')));
    m_logLines.clear();
}

void TfrmInventory::btnAppClick()
{
    m_app->setVerbose(cbAllMessages->isChecked());
    QApplication::setOverrideCursor(Qt::WaitCursor);
    m_app->start();
    QApplication::restoreOverrideCursor();
    // The lines logged while starting show at once instead of after the delay.
    flushLog();
    const QImage qr = m_app->qrImage();
    if (!qr.isNull()) {
        // The QR code is scaled to a square of the label's smaller side, at least 160 pixels; fast
        // transformation keeps its pixels sharp-edged.
        const int side = qMax(160, qMin(imgQR->width(), imgQR->height()));
        imgQR->setPixmap(
            QPixmap::fromImage(qr.scaled(side, side, Qt::KeepAspectRatio, Qt::FastTransformation)));
    }
    QString where;
    if (!m_app->address().isEmpty())
        where = QStringLiteral("IP %1  Port %2").arg(m_app->address()).arg(m_app->port());
    // The Bluetooth text follows the IP line, its "\n\r" pairs turned into plain line breaks.
    if (!m_app->bluetoothText().isEmpty())
        where += (where.isEmpty() ? QString() : QStringLiteral("\n")) +
                 QString(m_app->bluetoothText()).replace(QLatin1String("\n\r"), QLatin1String("\n"));
    lblAppAddress->setText(where);
}

AppBook TfrmInventory::appBook(const QString& barcode)
{
    // The counts come from before this scan; the title is empty, and nothing is recorded, when no
    // medium has this barcode and a title.
    const InventoryAppScan scan = appScan(barcode);
    AppBook book;
    book.count = scan.count;
    book.gesamt = QString::number(scan.total);
    book.erfasst = QString::number(scan.found);
    book.verliehen = QString::number(scan.lent);
    book.rest = QString::number(scan.rest);
    book.text = scan.title;
    // the workstation sounds as for a scan at the desk
    if (!scan.title.isEmpty()) Sound::beep(800, 80);
    return book;
}

void TfrmInventory::stopApp()
{
    // The window may close without "APP verbinden" ever having made the connection.
    if (!m_app) return;
    m_app->stop();
    flushLog();
}
