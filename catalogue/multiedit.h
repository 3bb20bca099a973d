#pragma once

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <exception>
#include <functional>
#include <optional>

class Connection;
class Dataset;

// The bulk edit of marked media or readers without widgets: which fields it
// offers, how a ticked field changes a row, and the walk over the marked rows
// through the dataset (so the record rules apply to every row).
namespace MultiEdit {

enum class Table
{
    Books,
    Readers
};
// "Books" or "Readers" as the callers name the table.
Table tableOf(const QString& aufrufer);

enum class Kind
{
    Text,      // the text as typed
    Number,    // a whole number; empty clears the column
    MaxTitles, // a number into MAXTITLES, B_MAXTITLES follows it
    Date,
    Flag,     // 1 when ticked, else 0
    MediaType // the type's id
};

struct Field
{
    QString name;    // object names: cb<name> ticks it, ed<name> holds the value
    QString caption; // the check box's text
    QString column;
    Kind kind = Kind::Text;
    bool appendable = false;  // "ersetzen" / "anhängen"
    bool subjectList = false; // a drop-down of the subjects in use
    QString flagText;         // the value box of a flag ("ist ein Schulbuch")
};
// The fields of a page in the order they are applied.
QList<Field> fields(Table table);

// A ticked field with its value (text, QDate, bool or the media type's id).
struct Entry
{
    Field field;
    QVariant value;
    bool append = false;
};

// A German message for a value that cannot go into its column; empty when
// every value fits.
QString checkEntries(const QList<Entry>& entries);
// Writes the entries into the current row, which is being edited.
void apply(Dataset& ds, const QList<Entry>& entries);
// "Klasse bis" is among the changes: lent school books may get a new return date.
bool changesClassTo(const QList<Entry>& entries);

// --- lists of the value controls ---

struct MediaType
{
    int id = 0;
    QString key;
    QString description;
    // "Keyname: Description" as the drop-down shows it.
    QString text() const;
};
QList<MediaType> mediaTypes(Connection& conn);
// The type with exactly this key and description (bound, so a ":" or a quote
// in either is just text).
std::optional<int> mediaTypeId(Connection& conn, const QString& key, const QString& description);
// Each subject in use once.
QStringList subjects(Connection& conn);

// --- the walk ---

struct Outcome
{
    int changed = 0;
    int failed = 0;
};
// Changes the rows with these IDs one after the other, in the given order:
// edit, apply, post. With changeBackDate a lent school book gets the return
// date of its new class range once its row is saved (the open loan follows).
// A row that fails is handed to onError and the walk goes on; progress gets
// the number of rows done.
Outcome run(Dataset& ds, const QList<int>& ids, const QList<Entry>& entries, bool changeBackDate,
            const std::function<void(int done)>& progress,
            const std::function<void(const QString&)>& onError);

// "<class> error raised, with message : <text>"
QString errorText(const std::exception& e);

// --- texts ---
QString explanation();
QString confirmQuestion();
QString backDateQuestion();
QString doneMessage(int changed);
QString nothingTicked();
QString mediaTypeMissing();

} // namespace MultiEdit
