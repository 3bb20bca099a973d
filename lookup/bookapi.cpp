/*
 * Sends book records to a community book-data service and asks it how many books it holds. The
 * query picks books not yet sent, ordered by ISBN; each record becomes a URL-encoded form, and the
 * answer's HTTP status becomes a PostOutcome and a log line. BookTransfer drives this one record
 * per step(): start() counts the rows and opens a cursor, and each step() fetches rows in batches
 * of 100, posts once per distinct ISBN and marks the row as sent. A failed connection or a cancel
 * ends the run, and finish() closes the cursor.
 */
#include "lookup/bookapi.h"

#include "platform/DatasetModel.h"
#include "platform/ErrorLog.h"

#include <QLocale>
#include <QRegularExpression>
#include <QStringList>
#include <QUrl>

namespace BookAPI {

// Leaves out books with no title or that are already marked, ISBNs beginning "00" or of six
// characters or fewer, and barcodes beginning "20" that have no ISBN. The order by ISBN puts equal
// ISBNs next to each other, which step() needs so that it posts each one only once.
const QString kBooksSql =
    QStringList{QStringLiteral("select b.*, a.firstname, a.lastname, p.name"),
                QStringLiteral("from books b"),
                QStringLiteral("left outer join authors a on (a.id=b.authorid)"),
                QStringLiteral("left outer join publishers p on (p.id=b.publisherid)"),
                QStringLiteral("where "),
                QStringLiteral("  (b.ISBN is not null or b.barcode not like '20%') and"),
                QStringLiteral("  b.isbn not like '00%' and"),
                QStringLiteral("  char_length(b.isbn)>6 and"),
                QStringLiteral("  b.title is not null and"),
                QStringLiteral("  (bookapi is null or bookapi=0) "),
                QStringLiteral("order by b.isbn")}
        .join(QLatin1Char('\n'));

// Sets the mark that the query's last condition checks, so a marked book is not selected again.
const QString kMarkTransferredSql = QStringLiteral("UPDATE Books set bookapi =1 where ID = :ID");

QString countBooksSql()
{
    // Wraps the same query, so the count matches the rows the cursor delivers.
    return QStringLiteral("select count(*) from (") + kBooksSql + QStringLiteral(")");
}

namespace {

// The client's own default: long enough for a slow server, the window stays usable meanwhile.
constexpr int kTimeoutMs = 30000;

QString communityUrl(const LookupConfig& config, const char* path)
{
    // Without a configured host the URL is empty, and the callers then send no request.
    if (config.hostCommunity.isEmpty()) return {};
    return QStringLiteral("https://") + config.hostCommunity + QLatin1String(path);
}

QString outcomeForLog(const HttpResult& r)
{
    // Shows the status alone on success, otherwise the status followed by the error message.
    return r.ok() ? QString::number(r.status) : QStringLiteral("%1 %2").arg(r.status).arg(r.errorMessage);
}

} // namespace

QString countUrl(const LookupConfig& config)
{
    return communityUrl(config, "/public/count");
}

QString createBookUrl(const LookupConfig& config)
{
    return communityUrl(config, "/public/createbook");
}

HttpOptions requestOptions(const LookupConfig& config, const QString& url)
{
    HttpOptions o;
    o.url = QUrl(url);
    o.timeoutMs = kTimeoutMs;
    o.maxBodySize = config.maxBodySize;
    o.maxRedirects = config.maxRedirects;
    o.user = config.communityUser;
    o.password = config.communityPassword;
    o.caFile = config.caFile;
    return o; // proxy: none
}

// "3-12 345678-9" becomes "3123456789".
QString normalizedIsbn(const QString& isbn)
{
    QString out = isbn;
    out.remove(QLatin1Char(' '));
    out.remove(QLatin1Char('-'));
    return out;
}

// Column names are looked up in upper case, as nextRecord() stores them; NAME is the publisher's
// name from the join.
QList<QPair<QString, QString>> formParameters(const QVariantMap& record)
{
    const auto shown = [&record](const char* column) {
        return DatasetModel::displayText(record.value(QLatin1String(column)));
    };
    QString isbnShort = shown("ISBN_SHORT");
    // An empty short ISBN falls back to the barcode.
    if (isbnShort.isEmpty()) isbnShort = shown("BARCODE");
    return {
        {QStringLiteral("isbn"), normalizedIsbn(shown("ISBN"))},
        {QStringLiteral("title"), shown("TITLE")},
        {QStringLiteral("price"), shown("PRICE")},
        {QStringLiteral("review"), shown("REVIEW")},
        {QStringLiteral("keywords"), shown("KEYWORDS")},
        {QStringLiteral("subject"), shown("SUBJECT")},
        {QStringLiteral("barcode"), shown("BARCODE")},
        {QStringLiteral("isbn_short"), isbnShort},
        {QStringLiteral("publishingdate"), shown("PUBLISHINGDATE")},
        {QStringLiteral("isschoolbook"), shown("ISSCHOOLBOOK")},
        {QStringLiteral("edition"), shown("EDITION")},
        {QStringLiteral("sb_class_from"), shown("SB_CLASS_FROM")},
        {QStringLiteral("sb_class_to"), shown("SB_CLASS_TO")},
        {QStringLiteral("firstname"), shown("FIRSTNAME")},
        {QStringLiteral("lastname"), shown("LASTNAME")},
        {QStringLiteral("name"), shown("NAME")},
        {QStringLiteral("image_url"), shown("IMG_URL")},
    };
}

QByteArray encodeForm(const QList<QPair<QString, QString>>& parameters)
{
    QByteArray out;
    for (const auto& [name, value] : parameters) {
        if (!out.isEmpty()) out += '&';
        // Names and values are percent-encoded, so {"title", "A&B"} becomes "title=A%26B" and
        // cannot break the form apart.
        out += QUrl::toPercentEncoding(name) + '=' + QUrl::toPercentEncoding(value);
    }
    return out;
}

std::optional<qint64> parseCount(const QByteArray& answer)
{
    // Accepts the count both as a number and as a quoted text, such as "count": 42 or
    // "count":"42"; the 18-digit limit keeps the value within qint64.
    static const QRegularExpression count(QStringLiteral("\"count\"\\s*:\\s*\"?(\\d{1,18})\\b"));
    const QRegularExpressionMatch m = count.match(QString::fromUtf8(answer));
    if (!m.hasMatch()) return std::nullopt;
    return m.captured(1).toLongLong();
}

QString countLabelText(std::optional<qint64> count)
{
    if (!count) return Text::kCountLabel;
    // Formatted with German grouping, so 12345 is shown as "12.345".
    return Text::kCountLabel + QLocale(QLocale::German, QLocale::Germany).toString(*count);
}

std::optional<qint64> getBookCount(const LookupConfig& config, HttpCancel* cancel)
{
    const QString url = countUrl(config);
    if (url.isEmpty()) return std::nullopt;
    // Each request is logged with its outcome, even one that fails.
    const HttpResult r = HttpTransport::fetch(requestOptions(config, url), cancel);
    ErrorLog::appendApplicationCall(
        QStringLiteral("Buchdaten-Community GET %1 -> %2").arg(url, outcomeForLog(r)));
    if (!r.ok()) return std::nullopt;
    return parseCount(r.body);
}

PostOutcome outcomeOf(const HttpResult& r)
{
    // A status the server sent is its answer; anything else means no answer.
    if (r.ok() || r.error == HttpError::HttpStatus) {
        // 201 and 202 are the only statuses read as success; every other status becomes
        // OtherStatus.
        if (r.status == 201) return PostOutcome::Inserted;
        if (r.status == 202) return PostOutcome::Updated;
        return PostOutcome::OtherStatus;
    }
    if (r.error == HttpError::Connection || r.error == HttpError::Tls || r.error == HttpError::Timeout ||
        r.error == HttpError::BadUrl)
        return PostOutcome::NoConnection;
    // Transport errors other than those listed above end up here.
    return PostOutcome::RequestFailed;
}

QString memoLine(const QString& isbn, const QString& title, PostOutcome outcome, int status)
{
    QString line = QStringLiteral("übertrage ISBN ") + isbn + QStringLiteral(", Titel ") + title;
    switch (outcome) {
    case PostOutcome::Inserted:
        return line + QStringLiteral("  --> eingefügt");
    case PostOutcome::Updated:
        return line + QStringLiteral("  --> aktualisiert");
    case PostOutcome::OtherStatus:
        return line + QStringLiteral("  --> Rückmeldung = ") + QString::number(status);
    case PostOutcome::NoConnection:
        return line + QStringLiteral("  --> keine Verbindung zum Server");
    case PostOutcome::RequestFailed:
        break;
    }
    // RequestFailed leaves the switch and ends here.
    return line + QStringLiteral("  --> bereits vorhanden");
}

QString remainingText(qint64 elapsedSeconds, int handled, int remaining)
{
    // The average time per record handled so far, times the records left. 120 s for 40 records
    // with 100 left gives 300 s, shown as "Rest Min:Sek 05:00". qMax keeps the division defined
    // before the first record.
    const double perRecord = double(elapsedSeconds) / double(qMax(handled, 1));
    const qint64 seconds = qRound64(double(qMax(remaining, 0)) * perRecord);
    return QStringLiteral("Rest Min:Sek %1:%2")
        .arg(seconds / 60, 2, 10, QLatin1Char('0'))
        .arg(seconds % 60, 2, 10, QLatin1Char('0'));
}

} // namespace BookAPI

BookTransfer::BookTransfer(Connection& conn, LookupConfig config, QObject* parent)
    : QObject(parent), m_conn(conn), m_config(std::move(config))
{
}

BookTransfer::~BookTransfer() = default;

bool BookTransfer::start()
{
    // Closes any earlier cursor and resets the counters, so start() can begin a new run.
    finish();
    m_rows.clear();
    m_rowIndex = 0;
    m_position = 0;
    m_sent = 0;
    m_cancelled = false;
    m_lastIsbn.clear();
    m_lastLine.clear();
    // With no host, no cursor is opened, so step() returns false right away.
    if (m_config.hostCommunity.isEmpty()) {
        m_count = 0;
        return false;
    }
    m_count = m_conn.scalar(BookAPI::countBooksSql()).toInt();
    m_cursor = m_conn.openCursor(BookAPI::kBooksSql);
    m_columns = m_cursor->columns();
    m_clock.start();
    return true;
}

bool BookTransfer::nextRecord(QVariantMap& record)
{
    if (m_rowIndex >= m_rows.size()) {
        m_rows.clear();
        m_rowIndex = 0;
        // Refills the buffer 100 rows at a time; a fetch that returns nothing ends the run.
        if (m_cursor->fetch(m_rows, 100) == 0) return false;
    }
    const Columns& columns = *m_columns;
    const Row& row = m_rows.at(m_rowIndex++);
    for (int i = 0; i < columns.count(); ++i)
        record.insert(columns.at(i).name.toUpper(), row.value(i));
    return true;
}

bool BookTransfer::step()
{
    m_lastLine.clear();
    if (!m_cursor) return false;
    QVariantMap record;
    if (m_cancelled || !nextRecord(record)) {
        finish();
        return false;
    }
    const QString isbn = BookAPI::normalizedIsbn(record.value(QStringLiteral("ISBN")).toString());
    // A row with the same ISBN as the one before is not posted again, but it is still marked
    // below.
    if (isbn != m_lastIsbn) {
        m_lastIsbn = isbn;
        const QString url = BookAPI::createBookUrl(m_config);
        const HttpResult r = HttpTransport::post(BookAPI::requestOptions(m_config, url),
                                                 BookAPI::encodeForm(BookAPI::formParameters(record)),
                                                 QByteArrayLiteral("application/x-www-form-urlencoded"));
        ErrorLog::appendApplicationCall(QStringLiteral("Buchdaten-Community POST %1 ISBN %2 -> %3")
                                            .arg(url, isbn, BookAPI::outcomeForLog(r)));
        const BookAPI::PostOutcome outcome = BookAPI::outcomeOf(r);
        m_lastLine = BookAPI::memoLine(record.value(QStringLiteral("ISBN")).toString(),
                                       record.value(QStringLiteral("TITLE")).toString(), outcome, r.status);
        // Without a connection the run stops before the row is marked, so the row is selected
        // again next time; every other outcome counts as sent.
        if (outcome == BookAPI::PostOutcome::NoConnection) {
            m_failure = r.errorMessage;
            finish();
            return false;
        }
        ++m_sent;
    }
    m_conn.execute(BookAPI::kMarkTransferredSql,
                   {{QStringLiteral("ID"), record.value(QStringLiteral("ID"))}});
    ++m_position;
    return true;
}

QString BookTransfer::remainingText() const
{
    // Before start() the clock is invalid, so the elapsed time counts as 0.
    const qint64 elapsed = m_clock.isValid() ? m_clock.elapsed() / 1000 : 0;
    return BookAPI::remainingText(elapsed, m_position, m_count - m_position);
}

void BookTransfer::finish()
{
    // Can be called repeatedly; after it, step() returns false because the cursor is gone.
    if (m_cursor) m_cursor->close();
    m_cursor.reset();
}
