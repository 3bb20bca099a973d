#pragma once

#include <QByteArray>
#include <QCryptographicHash>
#include <QFile>
#include <QObject>
#include <QPointer>
#include <QUrl>
#include <memory>

class QNetworkAccessManager;
class QNetworkReply;

// One HTTP(S) download through Qt Network: the system's proxy settings,
// TLS with the peer verified (certificate errors are never ignored), at most
// a few redirects and never from https to http, a time-out when the server
// stops answering. The bytes go into a file as they come, or stay in memory;
// their SHA-256 is computed on the way. Everything runs on the event loop:
// the windows keep painting and cancel() takes effect at once.
class Transfer : public QObject
{
    Q_OBJECT
public:
    // The steps a download goes through, numbered as the system's download
    // service numbered them (the progress texts belong to these numbers).
    enum class Status
    {
        FindingResource = 1,
        Connecting = 2,
        BeginDownload = 4,
        Downloading = 5,
        EndDownload = 6
    };
    enum class Result
    {
        Idle,
        Running,
        Done,
        NotFound,  // the server answered with an error (404 and the like)
        Failed,    // no connection, TLS refused, time-out, too many redirects
        Cancelled, // cancel()
        TooLarge,  // more than the allowed bytes
        FileError  // the target file could not be written
    };

    explicit Transfer(QObject* parent = nullptr);
    ~Transfer() override;

    // At most this many bytes are accepted (0: no limit).
    void setMaxBytes(qint64 bytes) { m_maxBytes = bytes; }
    // Seconds without any data before the transfer gives up.
    void setTimeoutSeconds(int seconds) { m_timeoutSeconds = seconds; }
    // Starts fetching url. With a target file the bytes are written there
    // (an existing file is replaced; a failed transfer removes it again);
    // without one they are kept for data().
    void start(const QUrl& url, const QString& targetFile = {});
    // Starts and waits until the transfer ends, processing events meanwhile.
    Result run(const QUrl& url, const QString& targetFile = {});
    void cancel();

    bool isRunning() const { return m_result == Result::Running; }
    Result result() const { return m_result; }
    const QUrl& url() const { return m_url; }
    // The server's or the network's error text (for the log, not for the librarian).
    const QString& errorString() const { return m_error; }
    const QByteArray& data() const { return m_data; }
    // Lower-case hex of the SHA-256 of every byte received.
    QString sha256Hex() const { return m_sha256; }

    // Settles how every transfer reaches the network (the system's proxy
    // configuration); called by the first transfer.
    static void useSystemProxy();

Q_SIGNALS:
    // received and total are bytes (total -1 while unknown).
    void status(Transfer::Status status, qint64 received, qint64 total);
    void finished(Transfer::Result result);

private:
    void onReadyRead();
    void onFinished();
    void finish(Result result, const QString& error = {});
    bool httpOk() const;

    std::unique_ptr<QNetworkAccessManager> m_manager;
    QPointer<QNetworkReply> m_reply;
    QUrl m_url;
    QFile m_file;
    QByteArray m_data;
    QCryptographicHash m_hash{QCryptographicHash::Sha256};
    QString m_sha256;
    QString m_error;
    qint64 m_received = 0;
    qint64 m_maxBytes = 0;
    int m_timeoutSeconds = 30;
    bool m_begun = false;
    Result m_result = Result::Idle;
};
