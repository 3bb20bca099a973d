#pragma once

#include "platform/Connection.h"
#include "tools/textfile.h"

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <array>
#include <functional>
#include <optional>

// The MAB2 import: catalogue records in the line form of the German library
// exchange format, one book per record. A field line holds the field number
// in characters 1-3, an indicator in character 4 and the content from
// character 5 on; an empty line ends a record.
namespace Mab2 {

// The log of the import, saved in the folder the user picks.
inline const QString kLogFileName = QStringLiteral("MAB-Import.LOG");

// The import file's code page and lines (the rules live with the other text files).
using TextFile::decode;
using TextFile::detectEncoding;
using TextFile::Encoding;
using TextFile::splitLines;
// The lines of a file; nullopt when it cannot be read.
inline std::optional<QStringList> readFile(const QString& fileName, Encoding* encoding = nullptr)
{
    return TextFile::readFile(fileName, encoding);
}

// The settings' names of the five free texts and the eight free flags.
QStringList freeFieldNames(Connection& conn);

// Where the log goes: the folder the user chose, else the import file's own.
QString logFolder(const QString& chosen, const QString& importFile);
// Saves the log lines as MAB-Import.LOG (UTF-8) in the folder; the path, or
// empty when it cannot be written.
QString saveLog(const QStringList& lines, const QString& folder);

} // namespace Mab2

// The item index of the radio group "Dublettenprüfung".
enum class Mab2DuplicateCheck
{
    None = 0,          // "keine (alles ungeprüft importieren)"
    ImportAndMark = 1, // "ISBN-Dubletten importieren und markieren"
    Update = 2,        // "ISBN-Dubletten mit Import-Daten aktualisieren"
    Skip = 3           // "ISBN-Dubletten übergehen"
};

// One record as its field lines fill it; every value is the text of the file.
struct TMab2Record
{
    QString Title, Subtitle1, Subtitle2, Subtitle3;
    std::array<QString, 10> Author; // Author1 ... Author10
    QString ISBN10, ISBN13, EAN, Price, PublisherCity, Publisher, PublishingDate, ImageURL, Ausgabe, Keywords;
    int line = 0; // the file line of its first field, for the log

    // Nothing was collected: no book is made of it.
    bool isEmpty() const;
};

// What the user stamps on every imported book: the free texts ft1Edit ...
// ft5Edit and the flags cb1 ... cb8.
struct TMab2Stamp
{
    std::array<QString, 5> freeTexts;
    std::array<bool, 8> flags{};
};

struct TMab2Options
{
    Mab2DuplicateCheck check = Mab2DuplicateCheck::None;
    TMab2Stamp stamp;
    QString countryCode = QStringLiteral("DE"); // fCountryCode: finds the price in field 540
    int userId = 0;                             // fUserID
    int mandant = 1;                            // fMandant
    // Records per write transaction: each commit waits for the disk, so not too few.
    int batchSize = 10000;
};

// The counters of one run. anzAbgelehnt counts the records the database (or
// the value check) refused; they are listed in the log.
struct TMab2Counters
{
    int anzTitel = 0;
    int anzDubletten = 0;
    int anzMarkiert = 0;
    int anzUpdate = 0;
    int anzIgnoriert = 0;
    int anzAbgelehnt = 0;
};

// Collects the fields of a record line by line.
class TMab2Parser
{
public:
    explicit TMab2Parser(const QString& countryCode = QStringLiteral("DE"));

    // One line of the file (numbered from 1). True when it is empty, i.e. it
    // ends the record collected so far (record() holds it until clear()).
    bool ParseLine(const QString& line, int lineNumber = 0);
    const TMab2Record& record() const { return m_record; }
    // Empties all record fields.
    void clear();

    // The parsers of the field numbers.
    void ParseAuthor(const QString& field, const QString& content);
    void ParseTitle(const QString& field, const QString& content);
    void ParseAusgabe(const QString& field, const QString& content);
    void ParsePublisher(const QString& field, const QString& content);
    void ParseISBN_EAN(const QString& field, const QString& line);
    void ParseKeywords(const QString& content);

private:
    QString m_countryCode;
    TMab2Record m_record;
};

// Writes records into books, finding or creating publisher and author. All
// values are bound parameters. Records go in one write transaction per batch;
// each record is written whole or not at all (a refused record is logged and
// the import goes on).
class TMab2Writer
{
public:
    TMab2Writer(Connection& conn, const TMab2Options& options);
    ~TMab2Writer(); // an uncommitted batch is rolled back
    TMab2Writer(const TMab2Writer&) = delete;
    TMab2Writer& operator=(const TMab2Writer&) = delete;

    // One record; a record without any field is skipped. Throws DbError only
    // when the connection itself fails.
    void InsertRecord(const TMab2Record& record);
    // Commits the running batch.
    void commit();

    const TMab2Counters& counters() const { return m_counters; }
    const QStringList& slProtokoll() const { return m_protokoll; }
    // Ids found or made in this run (publisher: name and city; author: field 100).
    int cachedPublishers() const { return int(m_publishers.size()); }
    int cachedAuthors() const { return int(m_authors.size()); }

private:
    struct Values;
    struct Outcome;
    Transaction& transaction();
    bool valuesOf(const TMab2Record& r, Values& v, QString& problem) const;
    void writeWhole(const TMab2Record& r, const Values& v);
    void write(const TMab2Record& r, const Values& v, Outcome& out);
    QVariant publisherId(const TMab2Record& r, Outcome& out);
    QVariant authorId(const TMab2Record& r, Outcome& out);
    int duplicateCount(const Values& v);
    void insertBook(const Values& v, bool marked);
    bool updateBooks(const Values& v);
    void refuse(const TMab2Record& r, const QString& reason);

    Connection& m_conn;
    TMab2Options m_options;
    std::optional<Transaction> m_tra;
    int m_inBatch = 0;
    TMab2Counters m_counters;
    QStringList m_protokoll;
    QHash<QString, QVariant> m_publishers;
    QHash<QString, QVariant> m_authors;
};

// A whole import: the lines of a file through the parser into the writer.
class TMab2Import
{
public:
    TMab2Import(Connection& conn, const TMab2Options& options);

    // Every line in order; the record that the file ends without an empty
    // line is written too. progress is called after each line with the number
    // of lines done; when it returns false the import stops before the next
    // line (the record being collected is dropped) and commits what was
    // complete. True when all lines were read.
    bool ImportData(const QStringList& lines, const std::function<bool(int)>& progress = {});

    const TMab2Counters& counters() const { return m_writer.counters(); }
    const QStringList& slProtokoll() const { return m_writer.slProtokoll(); }
    const TMab2Writer& writer() const { return m_writer; }

private:
    TMab2Parser m_parser;
    TMab2Writer m_writer;
};
