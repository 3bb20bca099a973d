#pragma once

#include <QList>
#include <QString>
#include <QVariant>
#include <QVector>
#include <functional>
#include <stdexcept>

class Dataset;
struct ColumnInfo;

// Writing a list grid's rows to a file: quoted, semicolon-separated text or
// an .xlsx workbook. The window (frmGridExport) describes the grid's visible
// columns; the records come from the grid's dataset, every one of them.
namespace GridExport {

// What a column holds, which decides the workbook cell and its number format.
enum class Kind
{
    Text,     // fixed or variable length texts, text memos
    Integer,  // 16- and 32-bit integers
    Float,    // floating point and scaled numbers other than money
    Currency, // Money
    Date,     // date, time, date and time
    Other     // 64-bit integers, booleans, raw bytes: left empty in a workbook
};

struct Column
{
    QString title;
    QString field; // empty or unknown: nothing behind the column
    Kind kind = Kind::Other;
};

// The kind of a dataset field.
Kind kindOf(const ColumnInfo& info);
// A column of the grid over ds: its kind from the dataset's field (Other when
// the dataset has no such field).
Column column(const Dataset& ds, const QString& title, const QString& field);

// The records to export, one after the other.
class RowSource
{
public:
    virtual ~RowSource() = default;
    // The next record's values, one per column (an invalid QVariant where
    // nothing can be read); false after the last record.
    virtual bool next(QVector<QVariant>& values) = 0;
    // Records in all; -1 while that is not known yet.
    virtual int total() const = 0;
    // Called once every record was written.
    virtual void finish() {}
};

// Every record of a dataset from the first, also those not fetched yet. Reads
// by row without moving the cursor (each move would run the window's scroll
// handlers); when all is written the dataset stands on its last record.
class DatasetRows : public RowSource
{
public:
    DatasetRows(Dataset& ds, const QList<Column>& columns);
    bool next(QVector<QVariant>& values) override;
    int total() const override;
    void finish() override;

private:
    Dataset& m_ds;
    QVector<int> m_fields;
    int m_row = -1;
};

// Told every kProgressStep records (and at the end) how many are written;
// returning false stops the export and nothing is left on disk.
using Progress = std::function<bool(int done, int total)>;
constexpr int kProgressStep = 500;

enum class Result
{
    Written,
    Cancelled
};

// A file that could not be written; what() is the librarian's message.
struct WriteError : std::runtime_error
{
    explicit WriteError(const QString& message) : std::runtime_error(message.toStdString()) {}
};

// The text format: a line of titles, then a line per record. Each line is a
// quote, each column's text followed by `";"`, and a closing quote (so every
// line ends with an empty field); quotes inside values stay as they are; CR LF.
// Windows-1252 (what the spreadsheet programs of the libraries read) when
// every character fits, else UTF-8 with a byte order mark so that nothing is
// lost. Throws WriteError.
Result writeCsv(const QString& fileName, const QList<Column>& columns, RowSource& rows,
                const Progress& progress = {});
// The workbook: one sheet named sheetName ("Tamlo-Export" when empty), bold
// titles in row 1, a record per row from row 2, values and number formats by
// the columns' kinds, titles frozen above A2. Throws WriteError.
Result writeXlsx(const QString& fileName, const QString& sheetName, const QList<Column>& columns,
                 RowSource& rows, const Progress& progress = {});

// --- the pieces, for the window and tests ---

// A line of the text format (without CR LF).
QString csvLine(const QStringList& texts);
// A value as the grid shows it (dates dd.MM.yyyy, money 1.234,56).
QString cellText(const QVariant& value);
// The text in Windows-1252; false when a character does not fit.
bool toWindows1252(const QString& text, QByteArray* out);
// The column's name in A1 notation, column 1 being "A": A..Z, AA, AB, ...
QString columnName(int column);
// The number format of a kind's column; empty for Other.
QString numberFormat(Kind kind);
// The sheet name Excel accepts: "Tamlo-Export" for an empty one, characters
// it refuses replaced, at most 31 characters.
QString sheetName(const QString& name);
// The part of the name's last path component from its last dot; empty when
// it has none.
QString extensionOf(const QString& fileName);
// The file name with its extension replaced by extension (appended when it
// has none); folders with a dot in their name stay as they are.
QString withExtension(const QString& fileName, const QString& extension);

} // namespace GridExport
