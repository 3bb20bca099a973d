#pragma once

#include "platform/Connection.h"

#include <QChar>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <functional>
#include <optional>

// The CSV import: readers, media or loans from a delimited text file that
// another program exported. Each column of the file is mapped onto a field of
// the catalogue table fieldnames; the import writes one row per line, with
// every value bound as a parameter, in one write transaction per batch.
namespace CsvImport {

// The log of the import, saved beside the import file.
inline const QString kLogFileName = QStringLiteral("Protokoll.txt");
// The mapping holds this many rows; files may have up to kMaxColumns columns.
constexpr int kMappingRows = 50;
constexpr int kMaxColumns = 80;

// Splits a line of the file at the separator. A field that begins with a
// double quote runs to the next double quote followed by the separator, so a
// separator inside it stays; doubled quotes are not unescaped. A line that
// ends with a separator gets a last empty field.
QStringList SplitImportLine(const QString& line, QChar separator);

// The fields of the file's lines cost two characters each; a line whose
// fields and separators come to no more than 4 carries nothing.
bool isEmptyLine(const QStringList& fields);

} // namespace CsvImport

// The item index of "Importdaten:".
enum class CsvKind
{
    Readers = 0, // "Leser"
    Media = 1,   // "Medien"
    Loans = 2    // "Ausleihe"
};

// One row of the catalogue fieldnames.
struct TTamloField
{
    QString Tablename;
    QString Fieldname;
    QString FieldType; // its first letter is the type letter of the value converter
    bool isEmpty() const { return Fieldname.isEmpty(); }
};

// One mapping row: the chosen target field (its display name as the chooser
// shows it) and the chosen column of the file (-1: none).
struct TMappingRow
{
    QString caption;
    TTamloField field;
    int column = -1;
};

// The catalogue as the window offers it.
namespace CsvCatalogue {
// The display names (column german) of the kind's fields, in their order.
QStringList captions(Connection& conn, CsvKind kind);
// The field behind a display name: german when language is 1031, english
// when 1033 (else german). Empty when the name is unknown or the catalogue
// row names no plain column.
TTamloField fieldFor(Connection& conn, CsvKind kind, int language, const QString& caption);
// The items of "Dublettenprüfung" for the kind.
QStringList duplicateChecks(CsvKind kind);
} // namespace CsvCatalogue

// The row (0-based) whose target-chooser text, upper-cased, is name: the first
// such row for "BARCODE", the last one otherwise; -1 when none.
int FindMappedField(const QList<TMappingRow>& rows, const QString& name);

// The file columns of the address of a reader (-1: not mapped).
struct TAddressColumns
{
    int LastNameCol = -1, FirstNameCol = -1, ZipCol = -1, CityCol = -1, StreetCol = -1;
};
TAddressColumns addressColumns(const QList<TMappingRow>& rows);
// Every data line has zip, city and street.
bool CheckAddressColumns(const QStringList& lines, int firstLine, QChar separator,
                         const TAddressColumns& cols);

struct TCsvOptions
{
    CsvKind kind = CsvKind::Readers;
    int check = 0; // the item index of "Dublettenprüfung"
    QChar separator = QLatin1Char(',');
    bool headers = true; // the first line holds the column titles
    int columnCount = 0; // impColCount: fields of the first line
    QList<TMappingRow> rows;
    int keyRow = -1;    // the row of the duplicate key (readers, media) or of the book number (loans)
    int readerRow = -1; // loans: the row of the reader number
    // Lines per write transaction: each commit waits for the disk, so not too few.
    int batchSize = 10000;
    // GetTypeByName for the media-type letter "K".
    std::function<int(const QString&)> typeByName;
};

// The checks of "Import starten" before anything is written: the messages and
// questions of the chosen duplicate check. The options with keyRow (and
// readerRow) set, or nullopt when the user refused or a field is missing.
std::optional<TCsvOptions> StartImport(TCsvOptions options, const QStringList& lines);

enum class TCsvOutcome
{
    Done,
    WrongColumns, // a line with another number of fields ended the import
    Cancelled     // stopped between two lines
};

struct TCsvCounters
{
    int inserted = 0;
    int updated = 0;
    int skipped = 0; // duplicates not updated, loans without book or reader
    int refused = 0; // lines the database or the value check refused
};

// A whole import of the lines of a file. What was written before the end
// stays committed, also when the import ends early.
class TCsvImport
{
public:
    TCsvImport(Connection& conn, TCsvOptions options);
    ~TCsvImport(); // an uncommitted batch is rolled back
    TCsvImport(const TCsvImport&) = delete;
    TCsvImport& operator=(const TCsvImport&) = delete;

    // progress is called after each line with its index; when it returns
    // false the import stops there. Throws DbError only when the connection
    // itself fails (the batch in work is then lost, earlier ones stay).
    TCsvOutcome ImportData(const QStringList& lines, const std::function<bool(int)>& progress = {});

    // "Die Importzeile enthält nicht die richtige Anzahl Spalten..." with the line.
    static QString wrongColumnsMessage(const QString& line);

    const QStringList& slProtokoll() const { return m_log; }
    const TCsvCounters& counters() const { return m_counters; }
    const QString& wrongLine() const { return m_wrongLine; }
    // Saves the log as Protokoll.txt beside the import file; the path, or
    // empty when it cannot be written.
    static QString saveLog(const QStringList& lines, const QString& importFile);

private:
    struct Line;
    struct Statement;
    Transaction& transaction();
    void commit();
    void importLine(Line& line);
    void ImportReaders(Line& line);
    void ImportMedia(Line& line);
    void ImportLoans(Line& line);
    void InsertReader(Line& line);
    void UpdateReader(Line& line, const QVariant& key, const QString& keyText);
    void InsertBook(Line& line);
    void UpdateBook(Line& line, const QVariant& key, const QString& keyText);
    void InsertLoan(Line& line, int bookId, int readerId);
    void convert(Line& line, const QString& table);
    QVariant findOrInsert(Line& line, const QString& table);
    int lookupId(Line& line, bool book, const QString& number);
    QString nextReaderBarcode();
    void logError(const Line& line, const QString& message, const QString& detail);
    int duplicateCount(const QString& sql, const QVariant& key);
    void buildStatements();

    Connection& m_conn;
    TCsvOptions m_o;
    std::optional<Transaction> m_tra;
    int m_inBatch = 0;
    QStringList m_log;
    TCsvCounters m_counters;
    QString m_wrongLine;
    TAddressColumns m_address;
    QString m_today;        // the date as the log shows it
    QString m_lastLoanStep; // the step the previous loan statement reached
    QString m_lastBarcode;  // the reader code made last in this run
    bool m_barcodeFailed = false;
    QHash<QString, int> m_types;
    // Authors and publishers found or made in this run: key of values -> id.
    QHash<QString, QVariant> m_ids;
    QHash<QString, QString> m_sql; // the statements of this import, built once
};
