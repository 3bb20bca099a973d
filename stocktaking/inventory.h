#pragma once

#include <QDate>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <functional>
#include <memory>
#include <stdexcept>

class Connection;
class Transaction;

// What the phone app is told about one scanned barcode: the media with that
// barcode (0 when none or when the first has no title), the four counts as
// they stood before the scan, and the title.
struct InventoryAppScan
{
    int count = 0;
    int total = 0;
    int found = 0;
    int lent = 0;
    int rest = 0;
    QString title;
};

// Stocktaking: the state lives in books.INVENTORYDATE alone, so a stocktaking
// can be left and continued. Every value typed or scanned reaches SQL bound.
namespace Inventory {

// "Medien gesamt:", "Medien erfasst:", "Medien verliehen:", "noch zu erfassen:".
struct Counts
{
    int total = 0;
    int found = 0;
    int lent = 0;
    int rest() const { return total - found - lent; }
};

// One medium as the lookup by barcode or inventory number reads it.
struct Medium
{
    int id = 0;
    QString title;
    QString barcode;
    QString inventoryNo;
    int readerId = 0; // 0: on the shelf
    QVariant invReturn;
    QDate delisted;
    QString readerName;
    QString authorName;
    bool found = false; // already recorded in this stocktaking
    bool lent() const { return readerId > 0; }
};

enum class Source
{
    Keyboard,
    App // no message boxes; several hits are not recorded
};

enum class Outcome
{
    Empty,          // nothing in the field
    NotFound,       // no medium has the number
    NotChosen,      // several media, the librarian chose none
    SeveralFromApp, // several media for a scan from the app
    Declined,       // withdrawn medium, "Nein"
    Recorded
};

// What one scan came to, for the window's labels.
struct Recording
{
    Outcome outcome = Outcome::Empty;
    Medium medium;  // the medium shown (not for Empty, NotFound and the several cases)
    QString status; // the status label: "aufgenommen" or "ausgeliehen an: ..."
    bool returned = false;
    bool takenBack = false; // the withdrawal was taken back
    bool shown() const { return medium.id > 0; }
};

// What the program lends the recording step: the lending window's direct
// return (true when booked) and the title selection (the chosen id, 0 when
// cancelled). Missing hooks return nothing and choose nothing.
struct Hooks
{
    std::function<bool(int bookId)> returnBook;
    std::function<int(const QList<int>& bookIds)> selectMedium;
};

// The window's texts.
extern const QString kNotFound;
extern const QString kRecorded;
extern const QString kLentTo;
extern const QString kWithdrawnQuestion;
extern const QString kNewQuestion;
extern const QString kRemoveQuestion;

// The list of media found so far (qryInventory); the ID rides along for
// "Eintrag löschen" of a medium without barcode.
QString listSql();
// The media of a scan with several hits, as the title selection lists them
// (TITLE, INVENTORYNO, BARCODE, AUTHORNAME, READERNAME, ID).
QString candidatesSql(const QList<int>& ids);
// "Das Medium\r\n<title> ist <status>\n\r\n\rEs erfolgt nun ...".
QString lentMessage(const QString& title, const QString& status);
// The title on the first line, the author on the second.
QString titleText(const Medium& medium);

// ---------------------------------------------------------------- export

enum class ExportFormat
{
    Workbook, // .xlsx, a sheet per part
    Text      // tab-separated, every value quoted
};
enum class ExportResult
{
    Written,
    Cancelled
};
// A file that could not be written; what() is the librarian's message.
struct ExportError : std::runtime_error
{
    explicit ExportError(const QString& message) : std::runtime_error(message.toStdString()) {}
};

// The three parts in order: found, lent, missing.
struct ExportPart
{
    QString condition;
    QString sheet;
    QString progressText;
};
const QList<ExportPart>& exportParts();
// The part's statement: the shared select, its condition, the order.
QString exportSql(const ExportPart& part);

// One medium of the export: the seven values.
struct ExportRow
{
    QString inventoryNo;
    QString barcode;
    QDate dateOut;
    QString reader;
    bool present = false;
    QString author;
    QString title;
};
// The values of the text file, each as written between the quotes.
QStringList textValues(const ExportRow& row);
// "\"a\"\t\"b\"...".
QString textLine(const QStringList& values);
QString textHeader();
QStringList sheetHeader();
// Line feeds and carriage returns removed.
QString singleLine(const QString& title);

// Told after every block of rows and at the end of every part: part 0..2,
// rows done and in the part. Returning false cancels; nothing is left on disk.
using ExportProgress = std::function<bool(int part, int done, int total)>;
constexpr int kExportStep = 250;

// The save dialog's name: a name without extension gets ".xlsx". Text for
// ".csv" and ".txt", else a workbook.
QString exportFileName(const QString& chosen);
ExportFormat formatOf(const QString& fileName);

// ---------------------------------------------------------------- the stocktaking

class Stocktaking
{
public:
    explicit Stocktaking(Connection& conn);
    // An open batch is committed.
    ~Stocktaking();
    Stocktaking(const Stocktaking&) = delete;
    Stocktaking& operator=(const Stocktaking&) = delete;

    Connection& connection() const { return m_conn; }
    // The counts as this workstation knows them: read by readCounts, moved by
    // every recording and removal (counting 100,000 media takes longer than a
    // scan may).
    const Counts& counts() const { return m_counts; }
    void readCounts();

    // Media whose barcode or inventory number is code.
    QList<Medium> lookup(const QString& code);
    // "ausgeliehen an: " with the reader's name and address.
    QString borrowerText(int readerId);
    // Marks the medium as found now; moves the counts.
    void record(const Medium& medium, bool returned, bool takeBack);

    // The whole recording step for one scanned or typed code: lookup, the
    // beep and messages, selection, return, withdrawal, record.
    Recording recordCode(const QString& code, Source source, const Hooks& hooks);
    // The app's scan: counts before, title; recorded when it has a title.
    InventoryAppScan appScan(const QString& barcode, const Hooks& hooks, Recording* recording = nullptr);

    // Group commit for the phones: from beginBatch to commitBatch the
    // recordings go into one write transaction, so a round of scans from many
    // phones waits for one commit instead of one each. A return of a lent
    // medium commits what came before it (the return books in a transaction
    // of its own on the same rows).
    void beginBatch();
    // Commits the batch. When the commit fails, each recording is tried on
    // its own; returns the codes whose recording did not go through (their
    // counts are taken back).
    QSet<QString> commitBatch();
    bool batching() const { return m_batching; }

    // "neue Inventur beginnen" after its question; true when cleared.
    bool startNew();
    // "Eintrag löschen" of the row (barcode, title, id) after its question:
    // every medium with that barcode leaves the stocktaking; the id only when
    // the medium has none. True when removed.
    bool removeEntry(const QString& barcode, const QString& title, int bookId);

    // Writes the three parts to fileName (a ".part" file renamed at the end).
    ExportResult exportTo(const QString& fileName, ExportFormat format, const ExportProgress& progress = {});

private:
    // One recording of the open batch, kept to be tried alone.
    struct PendingRecord
    {
        QString code;
        QString sql;
        QVariantMap params;
        int foundDelta = 0;
        int lentDelta = 0;
    };
    // The recording step for the media a code found.
    Recording recordHits(const QString& code, const QList<Medium>& hits, Source source, const Hooks& hooks);
    void write(const QString& code, const QString& sql, const QVariantMap& params, int foundDelta,
               int lentDelta);
    void flushBatch();

    Connection& m_conn;
    Counts m_counts;
    bool m_batching = false;
    std::unique_ptr<Transaction> m_batch;
    QList<PendingRecord> m_pending;
    QSet<int> m_batchIds;   // media recorded in the uncommitted batch
    QSet<QString> m_failed; // codes of the batch that were not recorded
    QString m_code;         // the code of the recording step in work
};

} // namespace Inventory
