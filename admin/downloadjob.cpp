/*
 * Runs the download steps as a small state machine on one Transfer. m_step records which request
 * is in flight, and the Transfer's finished signal dispatches to the matching handler. Update mode
 * fetches the release information and compares it with the local database and program versions. If
 * an update is needed, it downloads the setup to a ".part" file, which is renamed into place only
 * when its SHA-256 matches. Data-file mode downloads one file the same way but without a checksum.
 * Every path ends in end(), directly or through fail(); end() sets m_outcome and emits finished,
 * and while m_outcome is Running a second start is ignored.
 */
#include "admin/downloadjob.h"

#include "admin/release.h"
#include "admin/updates.h"
#include "data/dmTamlo.h"
#include "platform/DbError.h"
#include "platform/Dialogs.h"

#include <QFile>

namespace {

// A setup program or a title list; more is not what we asked for.
constexpr qint64 kMaxFileBytes = qint64(1) << 30;

// Downloads go to a separate name, so a broken transfer never sits under the final name.
QString partFile(const QString& target)
{
    return target + QStringLiteral(".part");
}

// Replaces target by the finished download (target + ".part").
bool settle(const QString& target)
{
    // The old target is removed first because QFile::rename does not overwrite an existing file;
    // if the removal fails, the rename fails too.
    QFile::remove(target);
    return QFile::rename(partFile(target), target);
}

} // namespace

DownloadJob::DownloadJob(Tdmtamlo_sql& dm, QObject* parent)
    : QObject(parent), m_dm(dm), m_transfer(new Transfer(this))
{
    connect(m_transfer, &Transfer::status, this, &DownloadJob::onStatus);
    connect(m_transfer, &Transfer::finished, this, [this](Transfer::Result result) {
        // The step is copied and reset before dispatch, so a handler that starts the next transfer
        // can set m_step anew without having it overwritten afterwards.
        const Step step = m_step;
        m_step = Step::Idle;
        if (step == Step::VersInfo) versInfoArrived(result);
        if (step == Step::Setup) setupArrived(result);
        if (step == Step::DataFile) dataFileArrived(result);
    });
}

void DownloadJob::startUpdate()
{
    if (isRunning()) return;
    m_outcome = Outcome::Running;
    // Clears a setup file verified by an earlier run, so it cannot be offered for this one.
    m_verified.clear();
    const QUrl base = Updates::serverBase();
    if (base.isEmpty()) {
        fail(Outcome::NoConnection, Updates::Text::kNoConnection);
        return;
    }
    m_step = Step::VersInfo;
    m_transfer->setMaxBytes(Updates::kMaxVersInfoBytes);
    m_transfer->start(Updates::versInfoUrl(base), Updates::downloadsFolder() + Updates::kVersInfoFile);
}

void DownloadJob::versInfoArrived(Transfer::Result result)
{
    if (result == Transfer::Result::Cancelled) return end(Outcome::Cancelled);
    QFile file(Updates::downloadsFolder() + Updates::kVersInfoFile);
    // A failed fetch, an unreadable file or release information without a valid database version
    // are all reported as no connection.
    if (result != Transfer::Result::Done || !file.open(QIODevice::ReadOnly))
        return fail(Outcome::NoConnection, Updates::Text::kNoConnection);
    const Updates::VersInfo info = Updates::parseVersInfo(file.readAll());
    if (!info.databaseVersionValid) return fail(Outcome::NoConnection, Updates::Text::kNoConnection);
    double local = 0;
    try {
        // The local version comes from the open connection; a database error is shown in its
        // German text and ends the job.
        local = Updates::localDatabaseVersion(*m_dm.ZConnection1);
    } catch (const DbError& e) {
        return fail(Outcome::NoConnection, e.germanMessage());
    }
    if (Updates::isUpToDate(info.databaseVersion, local, info.programVersion, Release::version())) {
        Dialogs::instance().message(Updates::Text::kUpToDate, Dialogs::Icon::Information,
                                    Dialogs::Buttons::Ok);
        return end(Outcome::UpToDate);
    }
    // The expected checksum is kept both for setupArrived and for the later recheck in
    // stillVerified.
    m_expectedSha = info.sha256;
    m_fileUrl = Updates::setupUrl(Updates::serverBase());
    m_target = Updates::downloadsFolder() + Updates::kUpdateFile;
    // The clock starts here, so elapsed and remaining times cover only the setup download and not
    // the release information.
    m_clock.start();
    m_step = Step::Setup;
    m_transfer->setMaxBytes(kMaxFileBytes);
    m_transfer->start(m_fileUrl, partFile(m_target));
}

void DownloadJob::setupArrived(Transfer::Result result)
{
    // Whatever came of it, the window asks for "installieren" next.
    Q_EMIT gaugeChanged(0);
    Q_EMIT statusText(Updates::Text::kClickInstall);
    if (result == Transfer::Result::Cancelled) return end(Outcome::Cancelled);
    if (result != Transfer::Result::Done)
        return fail(Outcome::NotFound, Updates::Text::notFound(m_fileUrl.toString()));
    // Without a checksum to compare with, nothing downloaded is kept.
    if (m_expectedSha.isEmpty() || m_transfer->sha256Hex() != m_expectedSha) {
        QFile::remove(partFile(m_target));
        return fail(Outcome::Corrupt, Updates::Text::kCorrupt);
    }
    // A failed rename is reported like a failed download, and the leftover part file is removed.
    if (!settle(m_target)) {
        QFile::remove(partFile(m_target));
        return fail(Outcome::NotFound, Updates::Text::notFound(m_fileUrl.toString()));
    }
    m_verified = m_target;
    end(Outcome::Downloaded);
}

bool DownloadJob::stillVerified()
{
    if (m_verified.isEmpty()) return false;
    // Recomputes the hash of the kept file. A mismatch, or a lost expected checksum, deletes the
    // file and clears m_verified, so the caller sees false.
    if (!m_expectedSha.isEmpty() && Updates::fileSha256(m_verified) == m_expectedSha) return true;
    QFile::remove(m_verified);
    m_verified.clear();
    Dialogs::instance().error(Updates::Text::kCorrupt);
    return false;
}

void DownloadJob::startDataFile(const QString& url, const QString& fileName)
{
    if (isRunning()) return;
    m_outcome = Outcome::Running;
    const QString address = url.isEmpty() ? Updates::defaultListUrl() : url;
    // The given name goes through safeFileName; if nothing usable remains, the default list name
    // is used.
    QString name = Updates::safeFileName(fileName);
    if (name.isEmpty()) name = Updates::kDefaultListFile;
    const QString folder = Updates::downloadsFolder();
    m_fileUrl = QUrl(address);
    m_target = folder + name;
    Q_EMIT statusText(Updates::Text::fetchingTo(folder));
    m_clock.start();
    m_step = Step::DataFile;
    m_transfer->setMaxBytes(kMaxFileBytes);
    m_transfer->start(m_fileUrl, partFile(m_target));
}

void DownloadJob::dataFileArrived(Transfer::Result result)
{
    if (result == Transfer::Result::Cancelled) return end(Outcome::Cancelled);
    if (result != Transfer::Result::Done || !settle(m_target)) {
        QFile::remove(partFile(m_target));
        return fail(Outcome::NotFound, Updates::Text::notFound(m_fileUrl.toString()));
    }
    Q_EMIT statusText(Updates::Text::fetchedTo(Updates::downloadsFolder()));
    end(Outcome::Downloaded);
}

void DownloadJob::cancel()
{
    if (!isRunning()) return;
    // With a transfer in flight, ending is left to its finished signal so the job does not end
    // twice; otherwise it ends here.
    if (m_transfer->isRunning())
        m_transfer->cancel(); // its finished signal ends the job
    else
        end(Outcome::Cancelled);
}

void DownloadJob::onStatus(Transfer::Status status, qint64 received, qint64 total)
{
    // Status from the release-information request is ignored; only the two file downloads drive
    // the labels and gauge.
    if (m_step != Step::Setup && m_step != Step::DataFile) return;
    switch (status) {
    case Transfer::Status::FindingResource:
        Q_EMIT statusText(Updates::Text::kFileFound);
        break;
    case Transfer::Status::Connecting:
        Q_EMIT statusText(Updates::Text::kConnecting);
        break;
    case Transfer::Status::BeginDownload:
        Q_EMIT gaugeChanged(0);
        Q_EMIT statusText(Updates::Text::kStarted);
        break;
    case Transfer::Status::Downloading:
        downloading(received, total);
        break;
    case Transfer::Status::EndDownload:
        Q_EMIT gaugeChanged(100);
        Q_EMIT statusText(Updates::Text::kFinished);
        break;
    }
}

void DownloadJob::downloading(qint64 received, qint64 total)
{
    const int gauge = Updates::gaugeOf(received, total);
    // Whole seconds since the file download began.
    const qint64 elapsed = m_clock.elapsed() / 1000;
    Q_EMIT gaugeChanged(gauge);
    Q_EMIT statusText(Updates::Text::kDownloading);
    Q_EMIT elapsedText(Updates::minutesSeconds(elapsed));
    // The remaining time is refreshed only at multiples of ten percent: at 30 % it updates, at 31
    // % the last estimate stays.
    if (gauge % 10 == 0)
        Q_EMIT remainingText(Updates::minutesSeconds(Updates::remainingSeconds(elapsed, gauge)));
}

void DownloadJob::fail(Outcome outcome, const QString& message)
{
    Dialogs::instance().error(message);
    end(outcome);
}

void DownloadJob::end(Outcome outcome)
{
    // m_outcome is set before finished is emitted, so handlers that read outcome() see the final
    // value.
    m_outcome = outcome;
    Q_EMIT finished(outcome);
}
