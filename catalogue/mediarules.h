#pragma once

#include <QDate>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <optional>

class Connection;

// The decisions of the media window that need no widgets: the quick-search
// rule, sort-order persistence, the internet-lookup key, the reading-programme
// match, the return date after a class-range change, the full label page and
// the loan-history colours. The cover pictures have mediacovers.h, the
// co-authors coauthors.h.
namespace MediaRules {

// --- quick search and sort order ---

// The sort combo's entries; the index is what setSortOrderBooks takes.
QStringList sortOrderItems();
constexpr int kSortNone = 11; // "-keine-": newest first

// Typing the first one or two characters does not search yet (every search
// re-runs the twenty-column query); an empty text or three and more do.
bool searchTextFilters(const QString& text);
// The index saved as "SortOrderBooks": a "-keine-" forced by a new medium
// gives way to the order the user had before.
int sortOrderToSave(int comboIndex, int lastSortOrder);

// --- barcodes and internet lookup ---

// Leaving the barcode field of a medium being inserted starts the lookup for
// a code that looks like an EAN/ISBN and is not one of the library's own.
bool barcodeStartsLookup(const QString& barcode, const QString& isbn, bool inserting);
// The key of the internet lookup: ISBN, else short ISBN (each at least 10
// characters), else a barcode of more than 9 characters that is not an
// internal code; empty when there is none.
QString internetLookupKey(const QString& isbn, const QString& isbnShort, const QString& barcode);

// --- labels ---

constexpr int kLabelsPerPage = 21;
// Book-data labels selected and the pending labels fill whole pages.
bool isFullLabelPage(int bookLabelType, int pendingLabels);
// The same read from the database (settings and books.PRINT_LABEL).
bool checkFullLabelPage(Connection& conn);

// --- school books ---

// The class the range ends with (class-to if filled, else class-from) is
// above the highest class of the school.
bool classAboveMax(const QString& classFrom, const QString& classTo, int maxClass);
// The return date of a lent medium by its (new) class range: the medium's
// DATE_BACK comes from P_GETBACKDATE, and the open loan's expected return
// date follows it. Returns the new date (null when the procedure has none).
QDate recalcReturnDate(Connection& conn, int bookId, int readerId);

// --- reading programmes ---

struct ProgrammeKeys
{
    QString isbn;    // 10 characters of the ISBN field from the third on when longer than 10
    QString isbnRaw; // the ISBN field as typed (the Lepion list keeps it so)
    QString barcode;
    QString title;
    QString author; // "Last, First" as the lists write it
};
ProgrammeKeys programmeKeys(const QString& isbnField, const QString& barcode, const QString& title,
                            const QString& authorText);

struct ProgrammeHit
{
    qint64 id = 0;
    QDate since;
    QVariant readCount;
    QString readersAge; // Antolin's class; Lepion gives none
    bool antolin = true;
};
// The Antolin list by ISBN / EAN, then by title and author. Empty keys never
// match (a list row without ISBN is not every medium's ISBN).
std::optional<ProgrammeHit> findAntolin(Connection& conn, const ProgrammeKeys& keys);
// The Lepion list by the ISBN field's text (only asked when the short ISBN is
// filled).
std::optional<ProgrammeHit> findLepion(Connection& conn, const ProgrammeKeys& keys);
// The Antolin title is now in stock.
void markAntolinInStock(Connection& conn, const ProgrammeKeys& keys);

// --- loan history ---

enum class DueColour
{
    None,
    Red,
    Yellow,
    Green
};
// The "Termin" cell: only a due date in the past is coloured; red while the
// medium is out, yellow when it came back late, green when in time.
DueColour historyDueColour(const QDate& expected, const QDate& returned, const QDate& today);

// The loan history page's statement (":ID" = the medium).
QString historySql();

// --- marked rows ---

// "markiert: <n>" from two marked rows on, else empty (the label is hidden).
QString markedCountText(int marked);

} // namespace MediaRules
