#pragma once

#include "platform/Connection.h"

#include <QDate>
#include <QList>
#include <QPair>
#include <QString>
#include <QVariant>
#include <array>

class TSettings;
struct TDBServerData;

// What each printout of the print window hands its template: the template
// key, the rows (statement and bound parameters), the report variables and
// whether the template reads data of its own; and the updates that follow a
// printout. Values typed by the librarian reach SQL only as parameters.
namespace PrintData {

enum class Printout
{
    Lend,        // "ausgeliehene Medien"
    Inventory,   // "Inventarliste"
    Readers,     // "Leserliste"
    IdCards,     // "Bibliothekskarten"
    Labels,      // "Buchaufkleber"
    Statistics,  // "Statistik"
    Reminders,   // "Mahnungen"
    Replacement, // "Ersatz"
    Schoolbooks, // "Schulbücher"
    OwnReports   // "eigene Berichte"
};

using Variables = QList<QPair<QString, QVariant>>;

struct PrintJob
{
    QString key;      // template key (settings column); own reports: INTERNALNAME
    QString sql;      // the rows handed over as frxDBDataset1; empty: none
    SqlParams params; // bound into sql
    Variables variables;
    bool ownData = false; // the template runs statements of its own
    // A value of variables by "Category.Name" (invalid when absent).
    QVariant variable(const QString& name) const;
};

// A text as the report engine expects a text variable: 'O''Brien'.
QString quoted(const QString& text);

struct LendOptions
{
    enum Media
    {
        OnlySchoolbooks,
        NoSchoolbooks,
        AllMedia
    };
    bool onlyOverdue = true;
    bool onlyClass = false;
    QString prefix, className, suffix;
    Media media = AllMedia;
};
PrintJob lendList(const LendOptions& o);

struct InventoryOptions
{
    enum Sort
    {
        ByInventoryNo,
        ByBarcode,
        ByAuthor,
        ByTitle,
        ByAntolinReads,
        BySpineLabel
    };
    enum Group
    {
        BySubject,
        ByMediaType,
        NoGroup
    };
    enum Delisted
    {
        InStock,
        OnlyDelisted,
        AllMedia
    };
    bool fillInList = false; // "Liste zum Ausfüllen": the same data, the variable Liste.Ausfuellen
    Sort sort = ByInventoryNo;
    Group group = BySubject;
    bool onlyAntolin = false, onlySchoolbooks = false, onlyMarked = false, onlyDuplicates = false,
         onlyNotLent = false;
    Delisted delisted = InStock;
};
// ftNames/fbNames: the captions FT1NAME..FT5NAME and FB1NAME..FB8NAME.
PrintJob inventoryList(const InventoryOptions& o, const QString& collation, const QStringList& ftNames,
                       const QStringList& fbNames);

struct ReaderListOptions
{
    enum Filter
    {
        Active,
        Deleted,
        All
    };
    bool byClass = true;
    Filter filter = Active;
};
PrintJob readerList(const ReaderListOptions& o, const QString& collation);

struct IdCardOptions
{
    bool onlyMarked = false;
    bool grouped = true;
    bool pageBreak = true;
    int labelStart = 1;
};
PrintJob idCards(const IdCardOptions& o, bool readerPicture, const QString& collation);

// Simple labels: the codes come from P_CREATE_BARCODE_LABELS (PRINTCODES).
PrintJob simpleLabels(int labelStart);
// Book-data labels: the template selects the media marked PRINT_LABEL = 1.
PrintJob mediaLabels(int labelStart);
PrintJob statistics(const QDate& from, const QDate& until);
PrintJob reminders();
// boxes[n]: "AND freeboolean<n+1>=1".
PrintJob replacement(const std::array<bool, 8>& boxes, const QString& collation);
PrintJob schoolbooks(const QString& prefix, const QString& className, const QString& suffix,
                     const QString& collation);
// An own report: the row's INTERNALNAME is the key to store a designer save under.
PrintJob ownReport(const QString& internalName);

// The variables every printout gets: Database.Path (the database file or
// alias of the open connection), HostName, DBName.
Variables databaseVariables(const TDBServerData& server, const QString& connectedDatabase);

// The file of an own report: the template folder + name, else the row's
// folder + name. When neither exists, found is false and the path is the
// last one tried (the librarian is told; a stored copy may still exist).
QString ownReportFile(const QString& templateFolder, const QString& rowFolder, const QString& fileName,
                      bool* found = nullptr);
// The statement of the own reports' list.
QString ownReportsSql();
QString ownReportMissingText(const QString& path);

// --- follow-up updates ---
QString clearReaderMarksQuestion();
QString clearLabelMarksQuestion();
QString delistQuestion();
void clearReaderMarks(Connection& conn);
void clearLabelMarks(Connection& conn);
// Delists the printed media (BookId of each printed row).
void delistMedia(Connection& conn, const QList<qint64>& bookIds);

// --- simple labels ---
constexpr int kLabelsPerPage = 40;
constexpr qint64 kCounterWarnAbove = 90000;
// The value of BARCODE_GEN before new codes are made.
qint64 barcodeGenValue(Connection& conn);
// The warning for a counter above 90000; empty below.
QString counterWarning(qint64 value);
// pages x 40 new consecutive codes into PRINTCODES for the user.
void createBarcodeLabels(Connection& conn, int pages, int userId);
// Labels that were made but not printed are made again next time.
bool mustResetCounter(qint64 barcodeGenVal, bool printed);
void resetBarcodeCounter(Connection& conn, qint64 barcodeGenVal);

// --- book-data labels ---
// BookLabel_type of the settings row is 1.
bool usesBookDataLabels(Connection& conn);

} // namespace PrintData
