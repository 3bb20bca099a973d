/*
 * Wraps a DownloadJob in a dialog. The job's text and progress signals feed the labels and gauge
 * directly, and its finished signal goes to jobFinished, which closes the window or enables
 * Installieren once a verified setup exists. The first show runs FormActivate, which after one
 * event-loop turn starts either the update or, in data-file mode, the single file download.
 * Installieren rechecks the file, hands it to the system shell, sets fTermination and queues the
 * application's exit. abbrechen, Esc and the close box cancel the job.
 */
#include "admin/frmDownload.h"

#include "admin/downloadjob.h"
#include "admin/updates.h"
#include "data/dmTamlo.h"
#include "platform/Dialogs.h"
#include "platform/Shell.h"

#include <QCoreApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

TfrmDownload::TfrmDownload(Tdmtamlo_sql& dm, QWidget* parent) : QDialog(parent), m_dm(dm)
{
    setObjectName(QStringLiteral("frmDownload"));
    setWindowTitle(QStringLiteral("Update herunterladen"));
    m_job = new DownloadJob(dm, this);

    Label1 = new QLabel(Updates::Text::kClickStart, this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setWordWrap(true);
    Gauge1 = new QProgressBar(this);
    Gauge1->setObjectName(QStringLiteral("Gauge1"));
    Gauge1->setRange(0, 100);
    Gauge1->setValue(0);
    lblBisher = new QLabel(this);
    lblBisher->setObjectName(QStringLiteral("lblBisher"));
    lblUebrig = new QLabel(this);
    lblUebrig->setObjectName(QStringLiteral("lblUebrig"));
    auto* times = new QGridLayout;
    times->addWidget(new QLabel(QStringLiteral("bisherige Zeit:"), this), 0, 0);
    times->addWidget(lblBisher, 0, 1);
    times->addWidget(new QLabel(QStringLiteral("noch benötigte Zeit:"), this), 1, 0);
    times->addWidget(lblUebrig, 1, 1);
    times->setColumnStretch(1, 1);

    Button1 = new QPushButton(QStringLiteral("Start"), this);
    Button1->setObjectName(QStringLiteral("Button1"));
    Button2 = new QPushButton(QStringLiteral("Installieren"), this);
    Button2->setObjectName(QStringLiteral("Button2"));
    // Only a file whose checksum matched is offered to the system.
    Button2->setEnabled(false);
    Button3 = new QPushButton(QStringLiteral("abbrechen"), this);
    Button3->setObjectName(QStringLiteral("Button3"));
    for (QPushButton* b : {Button1, Button2, Button3})
        b->setAutoDefault(false);
    connect(Button1, &QPushButton::clicked, this, &TfrmDownload::Button1Click);
    connect(Button2, &QPushButton::clicked, this, &TfrmDownload::Button2Click);
    connect(Button3, &QPushButton::clicked, this, &TfrmDownload::Button3Click);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(Button1);
    buttons->addWidget(Button2);
    buttons->addStretch();
    buttons->addWidget(Button3);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(Label1);
    layout->addWidget(Gauge1);
    layout->addLayout(times);
    layout->addLayout(buttons);
    setMinimumWidth(520);

    connect(m_job, &DownloadJob::statusText, Label1, &QLabel::setText);
    connect(m_job, &DownloadJob::gaugeChanged, Gauge1, &QProgressBar::setValue);
    connect(m_job, &DownloadJob::elapsedText, lblBisher, &QLabel::setText);
    connect(m_job, &DownloadJob::remainingText, lblUebrig, &QLabel::setText);
    connect(m_job, &DownloadJob::finished, this, &TfrmDownload::jobFinished);
    // The exit is queued, so done() and the caller's modal loops return before the event loop is
    // left.
    endApplication = [] { QTimer::singleShot(0, qApp, [] { QCoreApplication::exit(0); }); };
}

TfrmDownload::~TfrmDownload()
{
    // Signals are cut first, so cancelling during destruction cannot reach jobFinished or the
    // labels of a dialog being torn down.
    disconnect(m_job, nullptr, nullptr, nullptr);
    m_job->cancel();
}

void TfrmDownload::FormActivate()
{
    m_dm.fActiveMask = objectName();
    Gauge1->setValue(0);
    Label1->setText(Updates::Text::kClickStart);
    // Data-file mode starts on its own and cannot install, so Start and Installieren are hidden.
    if (Antolin) {
        Button1->hide();
        Button2->hide();
    }
    // Once the window is on screen: the first step may already show a message.
    QTimer::singleShot(0, this, [this] {
        if (Antolin)
            m_job->startDataFile(URL, Filename);
        else
            Button1Click();
    });
}

void TfrmDownload::Button1Click()
{
    if (m_job->isRunning()) return;
    Button2->setEnabled(false);
    m_job->startUpdate();
}

void TfrmDownload::jobFinished()
{
    const DownloadJob::Outcome outcome = m_job->outcome();
    // In data-file mode every outcome closes the window through Button3Click, which asks nothing
    // there; the dialog result is Rejected even on success, so callers read downloaded().
    if (Antolin) {
        Button3->setText(QStringLiteral("Weiter"));
        Button3Click();
        return;
    }
    // Up to date and cancelled close the window; failures leave it open so Start can be pressed
    // again.
    if (outcome == DownloadJob::Outcome::UpToDate || outcome == DownloadJob::Outcome::Cancelled) {
        done(QDialog::Rejected);
        return;
    }
    Button2->setEnabled(!m_job->verifiedFile().isEmpty());
    if (Button2->isEnabled()) Button2->setFocus();
}

void TfrmDownload::Button2Click()
{
    if (!Dialogs::instance().ask(Updates::Text::kInstallQuestion)) return;
    // A file that changed since the download is deleted by stillVerified, and Installieren is
    // disabled.
    if (!m_job->stillVerified()) {
        Button2->setEnabled(false);
        return;
    }
    // The system installs it with the program it associates with it; we never run it ourselves.
    if (!Shell::open(m_job->verifiedFile())) return;
    m_dm.fTermination = true;
    // fTermination also makes the update-found dialog close itself after this modal window
    // returns.
    done(QDialog::Accepted);
    if (endApplication) endApplication();
}

void TfrmDownload::Button3Click()
{
    // Only update mode asks; if the question is declined, the job keeps running and the window
    // stays open.
    if (!Antolin && Dialogs::instance().message(Updates::Text::kCancelQuestion, Dialogs::Icon::Warning,
                                                Dialogs::Buttons::YesNo) != Dialogs::Button::Yes)
        return;
    m_job->cancel();
    done(QDialog::Rejected);
}

bool TfrmDownload::downloaded() const
{
    return m_job->outcome() == DownloadJob::Outcome::Downloaded;
}

QString TfrmDownload::downloadedFile() const
{
    // Empty unless the job ended with Downloaded.
    return downloaded() ? m_job->targetFile() : QString();
}

// Because Button3Click asks first in update mode, declining its question keeps the window open and
// the download running.
void TfrmDownload::reject()
{
    // Esc or the window's close box: a running download is cancelled as "abbrechen" does.
    if (m_job->isRunning())
        Button3Click();
    else
        QDialog::reject();
}

void TfrmDownload::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (m_activated) return;
    m_activated = true;
    FormActivate();
}
