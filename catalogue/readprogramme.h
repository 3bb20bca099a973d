#pragma once

#include "catalogue/readprogrammelist.h"

#include <QElapsedTimer>
#include <QSet>
#include <functional>

class Connection;
class DbError;
class Transaction;

namespace ReadProgramme {

// The keys a medium is looked up by. Antolin: the short ISBN's first 10
// characters, the ISBN without "-", the ISBN as stored, the barcode; each "*"
// when the medium has none. Lepion: the ISBN's first 10 characters (empty:
// the medium is not looked up). Title and author as the media list has them.
struct MediumKeys
{
    qint64 id = 0;
    QString isbn, isbn13, isbnDelim, ean, title, author; // author: "Last, First"
    QString lastName, firstName;
};
MediumKeys keysOf(Kind kind, const QString& isbnShort, const QString& isbn, const QString& barcode,
                  const QString& title, const QString& lastName, const QString& firstName);
// The protocol line of a medium: found by number (byNumber), by title and
// author, or not found (found false).
QString searchLine(Kind kind, const MediumKeys& keys, bool found, bool byNumber);

// A medium's reading-programme columns.
struct Mark
{
    int antolin = 0;
    qint64 listId = 0; // -1: null
    QDate since;
    qint64 numRead = 0; // -1: null (as listId)
    QString readersAge;
    bool operator==(const Mark& o) const = default;
};

// One run of the matching: the list file into the programme's table, then
// every medium against it. Writes in batches, each one transaction; a cancel
// between two batches (or the cancel flag seen inside one) rolls the open
// batch back, so every medium is either matched by this run or as it was.
class TReadProgrammeRun
{
public:
    enum class Stage
    {
        Import,
        Matching
    };
    TReadProgrammeRun(Connection& conn, Kind kind);

    // Called at the checkpoints: the stage, rows done and rows of the stage,
    // and the remaining time ("m:ss"). The window shows it and handles its
    // pending messages (where "beenden" sets the cancel flag).
    std::function<void(Stage stage, int done, int total, const QString& remaining)> onProgress;
    std::function<bool()> cancelled;
    // Overwrite the media's reading age with the list's class or age.
    bool useReadersAge = false;
    // Stamped as UPDATEUSER on the media a Lepion run changes.
    int userId = 0;
    // Where the protocol and the error log are saved.
    QString folder;
    // Media written per transaction.
    int batchSize = 2000;

    // Media with the mark set ("vorher" / "nachher").
    int countMarked();
    int countMedia();
    // The list lines (the first is the header) into the list table: all of
    // them or, when cancelled, none (the table keeps the list it had).
    // Returns false when cancelled.
    bool importList(const QStringList& lines);
    // Every medium against the list table. False when cancelled.
    bool matchStock();
    // Saves "Protokoll.txt"; its path, empty when it could not be written.
    QString saveProtocol();

    const Protocol& protocol() const { return m_protocol; }
    int storedLines() const { return m_stored; }
    int matched() const { return m_matched; }

private:
    struct ListIndex;
    bool isCancelled() const { return cancelled && cancelled(); }
    void progress(Stage stage, int done, int total);
    void saveErrorLog();
    void importLines(Transaction& tra, const QStringList& lines, bool& stopped);
    void switchIndices(bool active);
    void matchMedium(const ListIndex& list, const QVector<QVariant>& row, Protocol& batch, Transaction& tra);
    void writeMark(Transaction& tra, const MediumKeys& keys, const Mark& now, const Mark& wanted,
                   Protocol& batch);
    void flagNewInStock(Transaction& tra, const ListIndex& list, const MediumKeys& keys, qint64 listId,
                        Protocol& batch);
    void markError(const MediumKeys& keys, qint64 listId, const class DbError& e, Protocol& batch);

    Connection& m_conn;
    Kind m_kind;
    Protocol m_protocol;
    QElapsedTimer m_clock;
    bool m_errorsDirty = false;
    int m_stored = 0;
    int m_matched = 0;
    QSet<qint64> m_flagged; // list rows flagged as in stock by this run
};

} // namespace ReadProgramme
