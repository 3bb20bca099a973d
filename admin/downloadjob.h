#pragma once

#include "admin/transfer.h"

#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <QUrl>

class Tdmtamlo_sql;

// What the download window does, without the window: in update mode the
// release information, the comparison and the setup file, which is kept as
// "Update.exe" only when its SHA-256 is the one the release information
// names; in data-file mode one file of a reading programme. Progress comes
// as texts and numbers for the window's labels and gauge; messages go
// through Dialogs. Runs on the event loop: nothing here waits.
class DownloadJob : public QObject
{
    Q_OBJECT
public:
    enum class Outcome
    {
        Idle,
        Running,
        UpToDate,     // nothing newer: the window closes
        NoConnection, // no server configured, no answer, or unreadable release information
        NotFound,     // the file could not be downloaded
        Corrupt,      // the setup file's checksum did not match (or was missing): deleted
        Downloaded,
        Cancelled
    };

    explicit DownloadJob(Tdmtamlo_sql& dm, QObject* parent = nullptr);

    // "Start" in update mode.
    void startUpdate();
    // Data-file mode: url (empty: the configured list of the Antolin
    // programme) into the Downloads folder as fileName (empty: "Antolin.csv").
    void startDataFile(const QString& url, const QString& fileName);
    void cancel();

    bool isRunning() const { return m_outcome == Outcome::Running; }
    Outcome outcome() const { return m_outcome; }
    // The setup file once its checksum matched; empty before.
    const QString& verifiedFile() const { return m_verified; }
    // Checks the kept setup file once more right before it is handed to the
    // system; one that changed since is deleted (and the librarian told).
    bool stillVerified();
    // Data-file mode: where the file goes.
    const QString& targetFile() const { return m_target; }

Q_SIGNALS:
    void statusText(const QString& text);
    void gaugeChanged(int percent);
    void elapsedText(const QString& text);
    void remainingText(const QString& text);
    void finished(DownloadJob::Outcome outcome);

private:
    enum class Step
    {
        Idle,
        VersInfo,
        Setup,
        DataFile
    };
    void versInfoArrived(Transfer::Result result);
    void setupArrived(Transfer::Result result);
    void dataFileArrived(Transfer::Result result);
    void onStatus(Transfer::Status status, qint64 received, qint64 total);
    void downloading(qint64 received, qint64 total);
    void fail(Outcome outcome, const QString& message);
    void end(Outcome outcome);

    Tdmtamlo_sql& m_dm;
    Transfer* m_transfer = nullptr;
    Step m_step = Step::Idle;
    Outcome m_outcome = Outcome::Idle;
    QString m_expectedSha;
    QString m_verified;
    QString m_target;
    QUrl m_fileUrl;
    QElapsedTimer m_clock;
};
