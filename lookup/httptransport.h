#pragma once

#include "lookup/lookupconfig.h"
#include "lookup/lookupproxy.h"

#include <QByteArray>
#include <QImage>
#include <QNetworkReply>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <QUrl>

class QNetworkAccessManager;

// The communication log of a lookup (the lookup window's memo).
class LookupLog
{
public:
    void clear() { m_lines.clear(); }
    void add(const QString& line) { m_lines.append(line); }
    // Text with line breaks of any kind, as further lines.
    void appendText(const QString& text);
    const QStringList& lines() const { return m_lines; }
    QString text() const { return m_lines.join(QLatin1Char('\n')); }

private:
    QStringList m_lines;
};

// Lets a window stop a request that a blocking call waits for, and the steps
// after it.
class HttpCancel : public QObject
{
    Q_OBJECT
public:
    bool isCancelled() const { return m_cancelled; }
    void reset() { m_cancelled = false; }
public Q_SLOTS:
    void cancel()
    {
        m_cancelled = true;
        Q_EMIT cancelled();
    }
Q_SIGNALS:
    void cancelled();

private:
    bool m_cancelled = false;
};

// What every request of a lookup runs with.
struct LookupContext
{
    LookupConfig config;
    LookupProxy::ProxySetting proxy;
    HttpCancel* cancel = nullptr;
    // The machine's configuration and the proxy of the settings row of conn.
    static LookupContext load(Connection* conn);
};

struct HttpOptions
{
    QUrl url;
    int timeoutMs = 3000;
    qint64 maxBodySize = 1000000;
    int maxRedirects = 5;
    LookupProxy::ProxySetting proxy;
    QString user, password; // basic authentication when user is set
    QString caFile;         // extra trusted root certificates (PEM)
};

enum class HttpError
{
    None,
    BadUrl,
    Connection, // refused, unknown host, reset, ...
    Tls,        // the peer could not be verified
    Timeout,
    TooLarge,
    TooManyRedirects,
    InsecureRedirect, // https -> http
    HttpStatus,       // the server answered with an error status
    Cancelled
};

struct HttpResult
{
    HttpError error = HttpError::None;
    QString errorMessage; // German where it is ours, the stack's otherwise
    int status = 0;
    QString reason;
    QByteArray body;
    QByteArray charset; // as the Content-Type declares it
    QUrl finalUrl;
    bool ok() const { return error == HttpError::None; }
};

// One GET without blocking: start() returns at once, finished() comes from
// the event loop. Redirects (limited, never from https to http), a total
// time-out, a body limit and TLS with peer verification.
class HttpGet : public QObject
{
    Q_OBJECT
public:
    explicit HttpGet(HttpOptions options, QObject* parent = nullptr);
    ~HttpGet() override;
    void start();
    bool isRunning() const { return m_reply != nullptr; }
    const HttpResult& result() const { return m_result; }
public Q_SLOTS:
    void cancel();
Q_SIGNALS:
    void finished(const HttpResult& result);

protected:
    // Sends the prepared request: a GET here.
    virtual QNetworkReply* send(QNetworkAccessManager& manager, QNetworkRequest& request);

private:
    void onReadyRead();
    void onFinished();
    void fail(HttpError error, const QString& message, bool queued = false);
    void finish();

    HttpOptions m_options;
    QNetworkAccessManager* m_manager = nullptr;
    QPointer<QNetworkReply> m_reply;
    QTimer m_timer;
    HttpResult m_result;
    HttpError m_abortReason = HttpError::None;
    QString m_abortMessage;
    int m_authTries = 0;
};

// One POST of a body (a URL-encoded form, ...), with everything else as
// HttpGet does it: redirects, time-out, body limit, TLS, the login after the
// server's challenge.
class HttpPost : public HttpGet
{
    Q_OBJECT
public:
    HttpPost(HttpOptions options, QByteArray body, QByteArray contentType, QObject* parent = nullptr);

protected:
    QNetworkReply* send(QNetworkAccessManager& manager, QNetworkRequest& request) override;

private:
    QByteArray m_body;
    QByteArray m_contentType;
};

namespace HttpTransport {

// Waits for one GET in a local event loop (windows keep painting); the
// cancel object stops it.
HttpResult fetch(const HttpOptions& options, HttpCancel* cancel = nullptr);
// The same for one POST of body with its Content-Type.
HttpResult post(const HttpOptions& options, const QByteArray& body, const QByteArray& contentType,
                HttpCancel* cancel = nullptr);

// The URL as it may be logged: values of secret query parameters and every
// configured secret replaced by "***".
QString maskSecrets(const QString& url, const QStringList& secrets);

// The text GET of the lookup: logs into log, reports a failed connection in
// a warning; false for 404 (silently), any failure, or a cancel.
bool HttpGetText(const LookupContext& ctx, LookupLog& log, const QString& url, QString& text,
                 bool charsetFlag);

enum ImageType : quint8
{
    Unknown = 0,
    Jpeg = 1,
    Gif = 2,
    Bmp = 3,
    Png = 4,
    Tiff = 5
};
ImageType DetectImageType(const QByteArray& bytes);
QString ImageTypeName(quint8 type);

// The cover: JPEG or PNG, checked and read by QImageReader; a null image on
// any failure ("unbekannter Grafiktyp" for other kinds of picture).
QImage DownloadCoverImage(const LookupContext& ctx, const QString& url, LookupLog& log);

// "Interneterror.txt" in the common data folder; the path.
QString writeInternetErrorFile(const LookupLog& log);
// The log as "Buchabfrage.log" in the temporary folder (for the report to
// the maker); the path.
QString saveLookupLog(const LookupLog& log);

// The warning for a failed connection, with the stack's message.
QString connectionFailedText(const QString& message);

} // namespace HttpTransport
