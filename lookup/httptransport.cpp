/*
 * Runs the lookup's HTTP traffic: HttpGet and HttpPost wrap one QNetworkReply each with a
 * single-shot timer, a body limit and a fixed mapping of failures to HttpError, and report through
 * finished(). HttpTransport::fetch and post drive one such request in a local event loop, with an
 * HttpCancel wired to its cancel slot. HttpGetText and DownloadCoverImage build HttpOptions from a
 * LookupContext, mask secrets before anything is logged, append to the window's LookupLog and
 * decide which failures warn the user. The remaining functions write the log to a file.
 */
#include "lookup/httptransport.h"

#include "lookup/lookuptext.h"
#include "lookup/lookupxml.h"
#include "platform/Dialogs.h"
#include "platform/ErrorLog.h"
#include "platform/Paths.h"

#include <QAuthenticator>
#include <QBuffer>
#include <QEventLoop>
#include <QFile>
#include <QImageReader>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QRegularExpression>
#include <QSslConfiguration>
#include <QTextStream>

void LookupLog::appendText(const QString& text)
{
    // Alternatives are ordered so that a two-character break ("\r\n" or "\n\r") is taken as one
    // break rather than two, which would leave an empty line between them.
    static const QRegularExpression breaks(QStringLiteral("\r\n|\n\r|\n|\r"));
    m_lines.append(text.split(breaks));
}

LookupContext LookupContext::load(Connection* conn)
{
    LookupContext ctx;
    ctx.config = LookupConfig::load();
    ctx.proxy = LookupProxy::ApplyProxySettings(conn);
    return ctx;
}

// The timer measures the whole request from start(), not idle time between packets; its message
// shows seconds, e.g. timeoutMs 3000 gives "3".
HttpGet::HttpGet(HttpOptions options, QObject* parent) : QObject(parent), m_options(std::move(options))
{
    m_timer.setSingleShot(true);
    connect(&m_timer, &QTimer::timeout, this, [this] {
        fail(HttpError::Timeout, QStringLiteral("Zeitüberschreitung nach %1 Sekunden")
                                     .arg(m_options.timeoutMs / 1000.0, 0, 'g', 3));
    });
}

HttpGet::~HttpGet()
{
    // Disconnecting first keeps the abort's finished() from reaching onFinished while this object
    // is being destroyed.
    if (m_reply) {
        m_reply->disconnect(this);
        m_reply->abort();
        delete m_reply;
    }
}

namespace {

QSslConfiguration sslConfiguration(const QString& caFile)
{
    QSslConfiguration conf = QSslConfiguration::defaultConfiguration();
    conf.setPeerVerifyMode(QSslSocket::VerifyPeer);
    if (!caFile.isEmpty()) conf.addCaCertificates(caFile, QSsl::Pem);
    return conf;
}

QByteArray charsetOf(const QByteArray& contentType)
{
    static const QRegularExpression re(QStringLiteral("charset\\s*=\\s*\"?([A-Za-z0-9._:-]+)"),
                                       QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch m = re.match(QString::fromLatin1(contentType));
    return m.hasMatch() ? m.captured(1).toLatin1() : QByteArray();
}

} // namespace

// The result is reset so a restarted object never reports the previous run's body or error. A bad
// URL emits finished() synchronously and leaves m_reply null, so isRunning() is already false when
// start() returns.
void HttpGet::start()
{
    m_result = HttpResult{};
    const QUrl& url = m_options.url;
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || url.host().isEmpty() ||
        (scheme != QLatin1String("http") && scheme != QLatin1String("https"))) {
        m_result.error = HttpError::BadUrl;
        m_result.errorMessage = QStringLiteral("Ungültige Adresse");
        Q_EMIT finished(m_result);
        return;
    }
    // The manager is created once and reused by later start() calls on the same object, together
    // with its authentication handler.
    if (!m_manager) {
        m_manager = new QNetworkAccessManager(this);
        connect(m_manager, &QNetworkAccessManager::authenticationRequired, this,
                [this](QNetworkReply* reply, QAuthenticator* auth) {
                    // Credentials once, and only to the host they are meant for.
                    if (m_options.user.isEmpty() || m_authTries++ > 0) return;
                    // A challenge from a host other than the configured one (e.g. after a
                    // redirect) gets no credentials; because m_authTries is counted before this
                    // check, that challenge also uses up the single try.
                    if (reply->url().host().compare(m_options.url.host(), Qt::CaseInsensitive) != 0) return;
                    auth->setUser(m_options.user);
                    auth->setPassword(m_options.password);
                });
    }
    m_manager->setProxy(LookupProxy::toNetworkProxy(m_options.proxy));
    QNetworkRequest req(url);
    req.setRawHeader("User-Agent", "Mozilla/4.0");
    req.setRawHeader("Accept", "image/gif, image/x-xbitmap, image/jpeg, image/pjpeg, */*");
    req.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    // Over plain http no header is preset; credentials can then come only from the challenge
    // handler above.
    if (!m_options.user.isEmpty() && scheme == QLatin1String("https")) {
        // The login goes with the request itself (over TLS only), so that a
        // form is not sent twice; with it a redirect may not leave the host.
        req.setRawHeader("Authorization",
                         "Basic " +
                             (m_options.user + QLatin1Char(':') + m_options.password).toUtf8().toBase64());
        req.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::SameOriginRedirectPolicy);
    }
    req.setMaximumRedirectsAllowed(m_options.maxRedirects);
    req.setSslConfiguration(sslConfiguration(m_options.caFile));
    // Both are reset per run; a non-None abort reason is what makes fail() and onReadyRead ignore
    // later calls.
    m_abortReason = HttpError::None;
    m_authTries = 0;
    m_reply = send(*m_manager, req);
    // Signals are connected after send() returns, and no signal of the reply can be delivered
    // before control returns to the event loop.
    connect(m_reply, &QNetworkReply::readyRead, this, &HttpGet::onReadyRead);
    connect(m_reply, &QNetworkReply::finished, this, &HttpGet::onFinished);
    m_timer.start(m_options.timeoutMs);
}

QNetworkReply* HttpGet::send(QNetworkAccessManager& manager, QNetworkRequest& request)
{
    return manager.get(request);
}

HttpPost::HttpPost(HttpOptions options, QByteArray body, QByteArray contentType, QObject* parent)
    : HttpGet(std::move(options), parent), m_body(std::move(body)), m_contentType(std::move(contentType))
{
}

QNetworkReply* HttpPost::send(QNetworkAccessManager& manager, QNetworkRequest& request)
{
    // The Content-Type is set on the request here, so every POST carries the type given to the
    // constructor.
    request.setHeader(QNetworkRequest::ContentTypeHeader, m_contentType);
    // Kept by the manager for a second sending after the login challenge.
    return manager.post(request, m_body);
}

void HttpGet::cancel()
{
    fail(HttpError::Cancelled, QStringLiteral("Abgebrochen"));
}

void HttpGet::fail(HttpError error, const QString& message, bool queued)
{
    // Only the first failure counts: a time-out after a cancel, or a second oversize report, is
    // ignored, and after finish() has cleared m_reply nothing happens.
    if (!m_reply || m_abortReason != HttpError::None) return;
    m_abortReason = error;
    m_abortMessage = message;
    // Inside the reply's own signal the abort has to wait for the event loop.
    if (queued)
        QMetaObject::invokeMethod(m_reply, &QNetworkReply::abort, Qt::QueuedConnection);
    else
        m_reply->abort(); // finished() follows at once
}

void HttpGet::onReadyRead()
{
    if (!m_reply || m_abortReason != HttpError::None) return;
    // The declared Content-Length is checked as well, so an oversized answer is stopped on its
    // first chunk instead of after maxBodySize bytes have arrived; with no header toLongLong gives
    // 0 and only the received size counts.
    const qint64 declared = m_reply->header(QNetworkRequest::ContentLengthHeader).toLongLong();
    m_result.body += m_reply->readAll();
    if (declared > m_options.maxBodySize || m_result.body.size() > m_options.maxBodySize)
        fail(HttpError::TooLarge,
             QStringLiteral("Die Antwort ist größer als %1 Bytes").arg(m_options.maxBodySize), true);
}

// Classification order matters: our own abort reason wins over everything, redirect errors come
// next, then any status of 400 or more, and only then TLS and other network errors. So a 404 whose
// reply also carries a network error is still reported as HttpStatus.
void HttpGet::onFinished()
{
    QNetworkReply* reply = m_reply;
    if (!reply) return;
    if (m_abortReason == HttpError::None) {
        m_result.body += reply->readAll();
        // A body that grew past the limit only in the last read is caught here without an abort,
        // since the transfer is already over.
        if (m_result.body.size() > m_options.maxBodySize) {
            m_abortReason = HttpError::TooLarge;
            m_abortMessage = QStringLiteral("Die Antwort ist größer als %1 Bytes").arg(m_options.maxBodySize);
        }
    }
    // On an aborted or unconnected reply the status attribute is absent and toInt() yields 0.
    m_result.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    m_result.reason = reply->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toString();
    m_result.charset = charsetOf(reply->rawHeader("Content-Type"));
    m_result.finalUrl = reply->url();
    const QNetworkReply::NetworkError e = reply->error();
    if (m_abortReason != HttpError::None) {
        m_result.error = m_abortReason;
        m_result.errorMessage = m_abortMessage;
    } else if (e == QNetworkReply::TooManyRedirectsError) {
        m_result.error = HttpError::TooManyRedirects;
        m_result.errorMessage =
            QStringLiteral("Zu viele Weiterleitungen (mehr als %1)").arg(m_options.maxRedirects);
    } else if (e == QNetworkReply::InsecureRedirectError) {
        m_result.error = HttpError::InsecureRedirect;
        m_result.errorMessage = QStringLiteral("Weiterleitung von https auf http abgelehnt");
    } else if (m_result.status >= 400) {
        m_result.error = HttpError::HttpStatus;
        // With an empty reason phrase the message is the bare number, e.g. "503".
        m_result.errorMessage =
            m_result.reason.isEmpty() ? QString::number(m_result.status) : m_result.reason;
    } else if (e == QNetworkReply::SslHandshakeFailedError) {
        m_result.error = HttpError::Tls;
        m_result.errorMessage = reply->errorString();
    } else if (e != QNetworkReply::NoError) {
        m_result.error = HttpError::Connection;
        m_result.errorMessage = reply->errorString();
    }
    // An error page of the server is kept for the log; a broken transfer is not.
    if (!m_result.ok() && m_result.error != HttpError::HttpStatus) m_result.body.clear();
    finish();
}

void HttpGet::finish()
{
    // Emitting last, after the reply is released, lets a slot of finished() call start() again or
    // delete this object.
    m_timer.stop();
    if (m_reply) {
        m_reply->disconnect(this);
        m_reply->deleteLater();
        m_reply = nullptr;
    }
    Q_EMIT finished(m_result);
}

namespace HttpTransport {

namespace {

HttpResult cancelledResult()
{
    HttpResult r;
    r.error = HttpError::Cancelled;
    r.errorMessage = QStringLiteral("Abgebrochen");
    return r;
}

// finished is connected to quit before start(), because start() may emit synchronously for a bad
// URL; loop.exec() is then skipped through isRunning().
HttpResult waitFor(HttpGet& request, HttpCancel* cancel)
{
    QEventLoop loop;
    QObject::connect(&request, &HttpGet::finished, &loop, &QEventLoop::quit);
    if (cancel) QObject::connect(cancel, &HttpCancel::cancelled, &request, &HttpGet::cancel);
    request.start();
    if (request.isRunning()) loop.exec();
    return request.result();
}

} // namespace

HttpResult fetch(const HttpOptions& options, HttpCancel* cancel)
{
    // A cancel that came before the call returns at once without creating a request.
    if (cancel && cancel->isCancelled()) return cancelledResult();
    HttpGet get(options);
    return waitFor(get, cancel);
}

HttpResult post(const HttpOptions& options, const QByteArray& body, const QByteArray& contentType,
                HttpCancel* cancel)
{
    if (cancel && cancel->isCancelled()) return cancelledResult();
    HttpPost request(options, body, contentType);
    return waitFor(request, cancel);
}

QString maskSecrets(const QString& url, const QStringList& secrets)
{
    static const QRegularExpression param(
        QStringLiteral("([?&](?:key|password|AWSAccessKeyId|Signature)=)[^&#]*"),
        QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression token(QStringLiteral("(accessToken~)[^/?#]*"),
                                          QRegularExpression::CaseInsensitiveOption);
    QString out = url;
    out.replace(param, QStringLiteral("\\1***"));
    out.replace(token, QStringLiteral("\\1***"));
    for (const QString& s : secrets)
        if (s.size() >= 4) out.replace(s, QStringLiteral("***"));
    return out;
}

QString connectionFailedText(const QString& message)
{
    return QStringLiteral("Es konnte keine Verbindung zum Internet hergestellt werden. Bitte überprüfen Sie "
                          "Ihre Online-Verbindung.\r\nMöglicherweise nutzen Sie einen Proxy-Server. Dann "
                          "benötigen Sie einen Benutzernamen und\r\nein Passwort von Ihrem Administrator. "
                          "\n\r\n\rFehlermeldung des Aufrufs:\n\r") +
           message;
}

namespace {

// A failure reads as status plus message, e.g. "404 Not Found"; a success as the status alone.
QString outcome(const HttpResult& r)
{
    return r.ok() ? QString::number(r.status) : QStringLiteral("%1 %2").arg(r.status).arg(r.errorMessage);
}

} // namespace

// The log is cleared first, so it holds only this request. Outcomes: an empty URL, a cancel and a
// 404 all return false without a warning; any other failure warns with the masked message; only
// success fills text.
bool HttpGetText(const LookupContext& ctx, LookupLog& log, const QString& url, QString& text,
                 bool charsetFlag)
{
    const QStringList secrets = ctx.config.secrets();
    const QString shown = maskSecrets(url, secrets);
    log.clear();
    log.add(QStringLiteral("URL:") + shown);
    log.add(QString());
    if (url.isEmpty()) {
        // A service without a configured host: nothing to ask, nothing to warn about.
        log.add(QStringLiteral("Für diesen Dienst ist keine Adresse eingerichtet."));
        return false;
    }
    HttpOptions o;
    o.url = QUrl(url);
    o.timeoutMs = ctx.config.textTimeoutMs;
    o.maxBodySize = ctx.config.maxBodySize;
    o.maxRedirects = ctx.config.maxRedirects;
    o.proxy = ctx.proxy;
    o.caFile = ctx.config.caFile;
    // Credentials are attached only to URLs the configuration marks as community URLs, never to
    // other services.
    if (ctx.config.isCommunityUrl(url)) {
        o.user = ctx.config.communityUser;
        o.password = ctx.config.communityPassword;
    }
    const HttpResult r = fetch(o, ctx.cancel);
    ErrorLog::appendApplicationCall(
        QStringLiteral("Buchabfrage GET %1 -> %2").arg(shown, maskSecrets(outcome(r), secrets)));
    log.add(QStringLiteral("Response-Code: %1").arg(r.status));
    log.add(QStringLiteral("Connection-Port: "));
    // A cancel is logged but not shown, since the user caused it.
    if (r.error == HttpError::Cancelled) {
        log.add(r.errorMessage);
        return false;
    }
    if (r.error == HttpError::HttpStatus && r.status == 404) return false;
    if (!r.ok()) {
        const QString message = maskSecrets(r.errorMessage, secrets);
        Dialogs::instance().warning(connectionFailedText(message));
        log.add(QStringLiteral("Fehlermeldung des Aufrufs: ") + message);
        return false;
    }
    log.add(QStringLiteral("Connected"));
    // The charset from the Content-Type is handed to the decoder alongside the caller's flag.
    text = LookupText::decodeAnswer(r.body, charsetFlag, r.charset);
    return true;
}

// Only the leading signature bytes decide; a body of four bytes or fewer is always Unknown.
ImageType DetectImageType(const QByteArray& b)
{
    if (b.size() <= 4) return Unknown;
    if (b.startsWith("\xFF\xD8\xFF")) return Jpeg;
    if (b.startsWith("GIF")) return Gif;
    if (b.startsWith("\x89PNG")) return Png;
    if (b.startsWith("BM")) return Bmp;
    if (b.startsWith("II*")) return Tiff;
    return Unknown;
}

// Takes a plain quint8 so stored numbers can be named directly; any value outside the enum gives
// "Unknown Type".
QString ImageTypeName(quint8 type)
{
    switch (type) {
    case Jpeg:
        return QStringLiteral("Image/JPEG");
    case Gif:
        return QStringLiteral("Image/GIF");
    case Bmp:
        return QStringLiteral("Image/BMP");
    case Png:
        return QStringLiteral("Image/PNG");
    case Tiff:
        return QStringLiteral("Image/TIFF");
    default:
        return QStringLiteral("Unknown Type");
    }
}

namespace {

// Covers are a few hundred pixels; anything huge is not a cover.
constexpr int kMaxCoverSide = 8000;

// The format is forced from the detected type instead of sniffed, and the size comes from the
// header before decoding, so e.g. a 9000 x 300 image is refused before any pixel memory is
// allocated. If the header gives no size, the check passes and a failing read() is logged instead.
QImage readPicture(const QByteArray& bytes, ImageType type, LookupLog& log)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, type == Jpeg ? "jpeg" : "png");
    reader.setDecideFormatFromContent(false);
    const QSize size = reader.size();
    if (size.width() > kMaxCoverSide || size.height() > kMaxCoverSide) {
        log.add(QStringLiteral("Bild zu groß: %1 x %2").arg(size.width()).arg(size.height()));
        return {};
    }
    QImage image = reader.read();
    if (image.isNull()) log.add(QStringLiteral("Bild nicht lesbar: ") + reader.errorString());
    return image;
}

// A 404 is only logged. Every other failure warns, logs, dumps at most 65536 bytes of the body
// (present only for HttpStatus errors, as onFinished clears it otherwise) plus an XML-formatted
// copy when formatting changes it, and writes Interneterror.txt.
void reportCoverFailure(const HttpResult& r, const QString& shownUrl, const QString& message, LookupLog& log)
{
    if (r.error == HttpError::HttpStatus && r.status == 404) {
        log.add(QStringLiteral("Meldung bei Bildsuche:"));
        log.add(QString());
        log.add(shownUrl);
        log.add(message);
        return;
    }
    Dialogs::instance().warning(message);
    log.add(QString());
    log.add(QStringLiteral("Meldung bei Bildsuche:"));
    log.add(shownUrl);
    log.add(message);
    if (!r.body.isEmpty()) {
        const QString body = LookupText::decodeAnswer(r.body.left(65536), false, r.charset);
        log.appendText(body);
        const QString formatted = LookupXml::FormatXMLText(body);
        if (formatted != body) log.appendText(formatted);
    }
    writeInternetErrorFile(log);
}

} // namespace

// Unlike HttpGetText this keeps the caller's log, sends no credentials, and uses the cover
// time-out and size limit. An empty URL returns a null image without a log line.
QImage DownloadCoverImage(const LookupContext& ctx, const QString& url, LookupLog& log)
{
    if (url.isEmpty()) return {};
    const QStringList secrets = ctx.config.secrets();
    const QString shown = maskSecrets(url, secrets);
    HttpOptions o;
    o.url = QUrl(url);
    o.timeoutMs = ctx.config.coverTimeoutMs;
    o.maxBodySize = ctx.config.maxCoverSize;
    o.maxRedirects = ctx.config.maxRedirects;
    o.proxy = ctx.proxy;
    o.caFile = ctx.config.caFile;
    const HttpResult r = fetch(o, ctx.cancel);
    ErrorLog::appendApplicationCall(
        QStringLiteral("Buchabfrage Bild %1 -> %2").arg(shown, maskSecrets(outcome(r), secrets)));
    if (r.error == HttpError::Cancelled) {
        log.add(r.errorMessage);
        return {};
    }
    if (!r.ok()) {
        reportCoverFailure(r, shown, maskSecrets(r.errorMessage, secrets), log);
        return {};
    }
    const ImageType type = DetectImageType(r.body);
    log.add(QStringLiteral("StatusCode   = %1").arg(r.status));
    log.add(QStringLiteral("ReasonPhrase = ") + r.reason);
    log.add(QStringLiteral("Size: %1 Bytes").arg(r.body.size()));
    log.add(QStringLiteral("Type: ") + ImageTypeName(type));
    // GIF, BMP and TIFF are recognised for the log but refused for reading.
    if (type != Jpeg && type != Png) {
        Dialogs::instance().showMessage(QStringLiteral("unbekannter Grafiktyp"));
        return {};
    }
    return readPicture(r.body, type, log);
}

namespace {

// The file is truncated and written with one line per log entry; an empty string is returned if it
// cannot be opened.
QString writeLines(const QString& path, const LookupLog& log)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Text)) return {};
    QTextStream out(&f);
    for (const QString& line : log.lines())
        out << line << '\n';
    return path;
}

} // namespace

QString writeInternetErrorFile(const LookupLog& log)
{
    return writeLines(Paths::commonData() + QStringLiteral("/Interneterror.txt"), log);
}

QString saveLookupLog(const LookupLog& log)
{
    return writeLines(Paths::tempDir() + QStringLiteral("/Buchabfrage.log"), log);
}

} // namespace HttpTransport
