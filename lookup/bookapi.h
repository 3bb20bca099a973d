#pragma once

#include "lookup/httptransport.h"
#include "lookup/lookupconfig.h"
#include "platform/Connection.h"

#include <QElapsedTimer>
#include <QList>
#include <QObject>
#include <QPair>
#include <QString>
#include <QVariantMap>
#include <memory>
#include <optional>

// The upload of the library's own book records to the community book-data
// server: which records are offered, what of a record is sent (general book
// data only, never inventory numbers, loans or readers), and how the
// server's answers are shown.
namespace BookAPI {

namespace Text {
inline const QString kCountLabel = QStringLiteral("aktueller Bestand: ");
inline const QString kDurationLabel = QStringLiteral("Zeitbedarf: ");
inline const QString kThanks =
    QStringLiteral("Vielen Dank, dass Sie Ihrer Buchdaten der Tamlo-Community zur Verfügung gestellt haben!");
inline const QString kNothingFound = QStringLiteral("Es wurden keine neuen Bücher zur Übertragung gefunden.");
inline const QString kNoConnection = QStringLiteral(
    "Die Tamlo-Community ist nicht erreichbar: %1\n\rDie Übertragung wurde angehalten. Die noch "
    "nicht übertragenen Bücher werden beim nächsten Mal wieder angeboten.");
inline const QString kNoServer = QStringLiteral("Für die Tamlo-Community ist kein Server eingerichtet.");
} // namespace Text

// The candidates: records with a usable ISBN and a title that were not
// transferred yet, with their author's and publisher's names, by ISBN.
extern const QString kBooksSql;
// How many records kBooksSql offers.
QString countBooksSql();
// A record is offered only once: marked after the loop passed it.
extern const QString kMarkTransferredSql;

// The community server's addresses; empty when no host is configured.
QString countUrl(const LookupConfig& config);
QString createBookUrl(const LookupConfig& config);
// Basic login, no proxy, a 30-second time-out: this client keeps its own
// defaults, not those of the lookup's text requests.
HttpOptions requestOptions(const LookupConfig& config, const QString& url);

// The ISBN without blanks and "-".
QString normalizedIsbn(const QString& isbn);
// The form of "/public/createbook" for one record of kBooksSql (column names
// in upper case), in the server's order; values as the fields show them
// (dates dd.MM.yyyy, price 12,50).
QList<QPair<QString, QString>> formParameters(const QVariantMap& record);
// The parameters URL-encoded (UTF-8) for the request body.
QByteArray encodeForm(const QList<QPair<QString, QString>>& parameters);

// The number behind "count" in the server's answer.
std::optional<qint64> parseCount(const QByteArray& answer);
// "aktueller Bestand: 12.345": the count with German thousands separators
// (for any number of digits); the bare caption when it is unknown.
QString countLabelText(std::optional<qint64> count);
// GET "/public/count"; no value when there is no host or no usable answer.
std::optional<qint64> getBookCount(const LookupConfig& config, HttpCancel* cancel = nullptr);

// The memo line of one sent record.
enum class PostOutcome
{
    Inserted,      // 201
    Updated,       // 202
    OtherStatus,   // any other status the server answered with
    RequestFailed, // the request failed after reaching the server: the book counts as present already
    NoConnection,  // the server was not reached (refused, not trusted, no answer in time)
};
PostOutcome outcomeOf(const HttpResult& result);
QString memoLine(const QString& isbn, const QString& title, PostOutcome outcome, int status);

// "Rest Min:Sek 02:05": the records still to go times the seconds per record
// so far (whole seconds elapsed / records handled, at least 1), rounded.
QString remainingText(qint64 elapsedSeconds, int handled, int remaining);

} // namespace BookAPI

// One transfer, driven a record at a time (the window processes its events
// between the steps; a test runs it without a window).
class BookTransfer : public QObject
{
    Q_OBJECT
public:
    BookTransfer(Connection& conn, LookupConfig config, QObject* parent = nullptr);
    ~BookTransfer() override;

    // Opens the candidates. False when no community server is configured:
    // then nothing is read, sent or marked.
    bool start();
    // Sends the next record unless its ISBN is the one sent last, then marks
    // it as transferred whatever the server answered. False when no record
    // was left or the transfer was cancelled, and when the server could not
    // be reached: then the record stays unmarked and the transfer ends, so
    // that an outage does not mark the whole stock as transferred.
    bool step();
    // Why the server could not be reached; empty while it could.
    const QString& failure() const { return m_failure; }
    // Stops after the current record.
    void cancel() { m_cancelled = true; }
    bool isCancelled() const { return m_cancelled; }
    bool isRunning() const { return m_cursor != nullptr; }

    int recordCount() const { return m_count; }
    int position() const { return m_position; }
    int sentCount() const { return m_sent; }
    // What the last step showed: empty when it sent nothing.
    const QString& lastLine() const { return m_lastLine; }
    // The estimate after the records handled so far.
    QString remainingText() const;

private:
    bool nextRecord(QVariantMap& record);
    void finish();

    Connection& m_conn;
    LookupConfig m_config;
    std::unique_ptr<Cursor> m_cursor;
    std::shared_ptr<const Columns> m_columns; // the cursor lets go of them at its end
    QVector<Row> m_rows;
    int m_rowIndex = 0;
    int m_count = 0;
    int m_position = 0;
    int m_sent = 0;
    bool m_cancelled = false;
    QString m_lastIsbn;
    QString m_lastLine;
    QString m_failure;
    QElapsedTimer m_clock;
};
