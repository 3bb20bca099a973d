#include "admin/transfer.h"

#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkProxyFactory>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <mutex>

namespace {

// Enough for a server that moved the files once or twice; more is a loop.
constexpr int kMaxRedirects = 5;

} // namespace

Transfer::Transfer(QObject* parent) : QObject(parent), m_manager(std::make_unique<QNetworkAccessManager>())
{
    useSystemProxy();
}

Transfer::~Transfer()
{
    // Stops the reply and removes half a file; nobody is told any more.
    blockSignals(true);
    if (isRunning()) finish(Result::Cancelled);
}

void Transfer::useSystemProxy()
{
    static std::once_flag once;
    std::call_once(once, [] { QNetworkProxyFactory::setUseSystemConfiguration(true); });
}

void Transfer::start(const QUrl& url, const QString& targetFile)
{
    if (isRunning()) finish(Result::Cancelled);
    m_url = url;
    m_data.clear();
    m_hash.reset();
    m_sha256.clear();
    m_error.clear();
    m_received = 0;
    m_begun = false;
    m_result = Result::Running;
    // Only the web: no local files, no data: links behind a configured address.
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || url.host().isEmpty() ||
        (scheme != QLatin1String("https") && scheme != QLatin1String("http"))) {
        finish(Result::Failed, QStringLiteral("not a web address: ") + url.toString());
        return;
    }
    if (!targetFile.isEmpty()) {
        m_file.setFileName(targetFile);
        if (!m_file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
            finish(Result::FileError, m_file.errorString());
            return;
        }
    }
    Q_EMIT status(Status::FindingResource, 0, -1);
    if (!isRunning()) return; // cancelled by a receiver of the signal

    QNetworkRequest request(url);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    request.setMaximumRedirectsAllowed(kMaxRedirects);
    request.setTransferTimeout(m_timeoutSeconds * 1000);
    // What the server holds now, not a copy from some cache: a checksum is
    // compared with it.
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    m_reply = m_manager->get(request);
    connect(m_reply, &QNetworkReply::socketStartedConnecting, this, [this] {
        if (isRunning()) Q_EMIT status(Status::Connecting, 0, -1);
    });
    connect(m_reply, &QNetworkReply::readyRead, this, &Transfer::onReadyRead);
    connect(m_reply, &QNetworkReply::downloadProgress, this, [this](qint64 received, qint64 total) {
        if (!isRunning() || !httpOk() || received <= 0) return;
        if (!m_begun) {
            m_begun = true;
            Q_EMIT status(Status::BeginDownload, 0, total);
            if (!isRunning()) return;
        }
        Q_EMIT status(Status::Downloading, received, total);
    });
    connect(m_reply, &QNetworkReply::finished, this, &Transfer::onFinished);
}

Transfer::Result Transfer::run(const QUrl& url, const QString& targetFile)
{
    QEventLoop loop;
    connect(this, &Transfer::finished, &loop, &QEventLoop::quit);
    start(url, targetFile);
    // Windows keep painting; what the librarian clicks waits for the answer.
    if (isRunning()) loop.exec(QEventLoop::ExcludeUserInputEvents);
    return m_result;
}

void Transfer::cancel()
{
    if (isRunning()) finish(Result::Cancelled, QStringLiteral("cancelled"));
}

bool Transfer::httpOk() const
{
    if (!m_reply) return false;
    const QVariant code = m_reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    return code.isValid() && code.toInt() >= 200 && code.toInt() < 300;
}

void Transfer::onReadyRead()
{
    if (!m_reply || !isRunning()) return;
    const QByteArray chunk = m_reply->readAll();
    // The body of an error page is not the file.
    if (chunk.isEmpty() || !httpOk()) return;
    m_received += chunk.size();
    if (m_maxBytes > 0 && m_received > m_maxBytes) {
        finish(Result::TooLarge, QStringLiteral("more than %1 bytes").arg(m_maxBytes));
        return;
    }
    m_hash.addData(chunk);
    if (m_file.isOpen()) {
        if (m_file.write(chunk) != chunk.size()) finish(Result::FileError, m_file.errorString());
    } else {
        m_data += chunk;
    }
}

void Transfer::onFinished()
{
    if (!m_reply || !isRunning()) return;
    onReadyRead(); // the last bytes
    if (!isRunning()) return;
    const QNetworkReply::NetworkError error = m_reply->error();
    const int httpStatus = m_reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (error == QNetworkReply::NoError && httpOk()) {
        if (m_file.isOpen() && !m_file.flush()) {
            finish(Result::FileError, m_file.errorString());
            return;
        }
        if (!m_begun) Q_EMIT status(Status::BeginDownload, 0, m_received);
        m_begun = true;
        if (!isRunning()) return;
        Q_EMIT status(Status::EndDownload, m_received, m_received);
        if (isRunning()) finish(Result::Done);
    } else if (httpStatus >= 400) {
        finish(Result::NotFound, m_reply->errorString());
    } else {
        // Also redirect loops, and the time-out: it aborts the reply as a cancel would.
        finish(Result::Failed, m_reply->errorString());
    }
}

void Transfer::finish(Result result, const QString& error)
{
    m_result = result;
    m_error = error;
    if (QNetworkReply* reply = m_reply) {
        m_reply = nullptr;
        disconnect(reply, nullptr, this, nullptr);
        if (reply->isRunning()) reply->abort();
        reply->deleteLater();
    }
    if (m_file.isOpen()) {
        m_file.close();
        // Half a file is no file.
        if (result != Result::Done) m_file.remove();
    }
    m_file.setFileName(QString());
    if (result == Result::Done) m_sha256 = QString::fromLatin1(m_hash.result().toHex());
    Q_EMIT finished(result);
}
