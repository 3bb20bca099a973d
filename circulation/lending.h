#pragma once

#include "platform/Money.h"

#include <QByteArray>
#include <QDate>
#include <QList>
#include <QString>
#include <QVariant>
#include <functional>

class Connection;
class Dataset;

// What the lending window decides without widgets: its two searches, the
// lending checks in their fixed order, the maximum check and the bookings
// through P_PROTOCOL.
namespace Lending {

// --- the window's texts ---
extern const QString kNoReader;
extern const QString kSeveralMedia;
extern const QString kNoMedium;
extern const QString kStillLent;    // %s borrower
extern const QString kDelisted;     // %s date
extern const QString kGradeRange;   // %s from, %s to, %s grade
extern const QString kNoGradeRange; // %s grade
extern const QString kOneBeforeMax;
extern const QString kMaxReached;
extern const QString kMaxExceeded;
extern const QString kNoOpenLoan; // after the status number and "\n\r"
extern const QString kNotLent;
extern const QString kLoanBooked;
extern const QString kReturnBooked;
// The medium is no longer as the window showed it: nothing was booked.
extern const QString kChangedElsewhere;
// Shown while a booking runs (it may wait for another workstation's lock).
extern const QString kBookingRuns;

// The dummy key of an id search: no barcode, ISBN, inventory number or title holds it.
extern const QString kIdSearchKey;

// The reader search (qrySearchReader): active readers whose barcode equals
// the key or whose names contain it (%, _ as typed); :mandant is 1.
// readerSearchSql(SearchKind) and readerSearchOrder() below: a card first by
// its barcode alone.
QString readerSearchSql();
// Binds a typed key to a dataset built from readerSearchSql(): any text,
// an over-long one finds nobody.
void bindReaderSearch(Dataset& ds, const QString& key);
// The same values for a statement run on the connection.
QVariantMap readerSearchParams(const QString& key);
// The remark memo's update statement (updReader).
QString readerUpdateSql();

// What the scanner or the keyboard typed, without the blanks a scanner may add.
QString scannerText(const QString& typed);
// A reader card typed into the medium field: 13 characters beginning "2000002".
bool isReaderCard(const QString& text);

// The medium search: barcode, ISBN or inventory number equal to :KEY, title
// containing it (:PATTERN, case-insensitive) or id :ID; any text is taken. Codes: the indexed
// columns without the title (a title scan reads every medium). Id: the id alone.
enum class SearchKind
{
    Full,
    Codes,
    Id
};
QString mediumSearchSql(SearchKind kind);
// A scanned code (at least 8 digits; an ISBN-10 may end in X, an ISBN may
// carry hyphens). Such a key is looked up by the codes first and only goes
// through the titles when no code matches: no title holds a barcode.
bool isScannedCode(const QString& key);
struct SearchValues
{
    QString key; // upper-cased input or the dummy of an id search
    int id = -1;
};
// searchMode "ID": the id is fbookID in direct mode, else the typed text.
SearchValues mediumSearchValues(const QString& searchMode, bool directMode, int fbookID,
                                const QString& typed);
// Binds the values to a dataset built from mediumSearchSql().
void bindMediumSearch(Dataset& ds, const SearchValues& values);
QVariantMap mediumSearchParams(const SearchValues& values);
// The searches to run one after the other until one finds something: the id
// alone; a scanned code by the codes, then by the titles too; any other text
// at once by codes and titles.
QList<SearchKind> mediumSearchOrder(const SearchValues& values);

// The reader search by the barcode alone (Codes, which the barcode's index
// answers) or by barcode and names (Full, as readerSearchSql()).
QString readerSearchSql(SearchKind kind);
// The searches to run one after the other until one finds a reader: a scanned
// code (a card) by the barcode, then by the names too, as a reader with such
// a name would still be found; any other text at once by barcode and names.
QList<SearchKind> readerSearchOrder(const QString& key);

// The current row of the medium search, as the checks read it.
struct Medium
{
    int id = 0;
    QString title;
    int readerId = 0; // > 0: lent
    QString readerName;
    QDate delisted;
    int reservedReaderId = 0;
    QDate reservedFrom, reservedUntil;
    bool schoolbook = false;
    bool sbUseClass = false;
    int sbClassFrom = 0, sbClassTo = 0;
};
Medium mediumOf(const Dataset& ds);

// The reader being served.
struct Reader
{
    int id = 0;
    int grade = 0; // readers.CLASS
    int maxBooks = 0;
    int bookCount = 0;
    int schoolbookCount = 0;
};

// The maximum check (ChkBookCount).
enum class MaxColour
{
    Black,
    Yellow,
    Red
};
struct MaxCheck
{
    bool answer = true;
    MaxColour colour = MaxColour::Black;
    QString message; // empty: no warning
};
// vorher: the holdings as they are; otherwise as if one more were lent.
MaxCheck checkBookCount(int bookCount, int maxBooks, int showNearMaxCount, bool vorher,
                        bool mediumIsSchoolbook);

// Why a loan was not booked.
enum class Refusal
{
    None,
    StillLent,    // the medium stays with its borrower
    Delisted,     // withdrawn, and "Nein" to lending it all the same
    Reserved,     // a running reservation of another reader
    Maximum,      // the reader holds the maximum number of media
    GradeRange,   // a school book of other grades
    NoGradeRange, // a school book without grades, not lent for a year
    Status,       // P_PROTOCOL refused (negative R_STATUS)
    ChangedElsewhere
};

// The librarian's side of the lending checks: each answers false to stop.
struct LendSteps
{
    // "Ja" to a medium still lent: the return of the old loan is booked.
    std::function<bool()> returnFirst;
    std::function<bool(const Medium&)> handleReservation;
    // ChkBookCount(false)
    std::function<bool()> checkMaximum;
};
// The checks before a loan in their fixed order (still lent, withdrawn,
// reserved, maximum, grade range); questions and warnings through Dialogs and
// Sound. True when the loan may be booked.
// why: the check that stopped the loan.
bool runLendChecks(const Medium& medium, const Reader& reader, const LendSteps& steps,
                   Refusal* why = nullptr);

// The outputs of P_PROTOCOL.
struct Booking
{
    int status = 0;
    int protocolId = 0;
    int readerId = 0;
    int days = 0;
    Money fee;
    // The medium was no longer in the state the window showed: nothing was booked.
    bool outdated = false;
};
// A loan asked for in the lending window.
struct LoanResult
{
    bool booked = false;
    bool returnedFirst = false; // the old loan of the medium was returned first
    Refusal refusal = Refusal::None;
    Booking booking;
};
// shownReaderId of a booking that does not compare the medium's state.
inline constexpr int kAnyState = -1;
// P_PROTOCOL in one write transaction: "O" lends, "I" returns (reader 0).
// The medium's row is locked first; shownReaderId is the medium's reader as
// the window showed it (0: on the shelf), compared under that lock, so a
// booking made meanwhile at another workstation is never overwritten or
// returned. A booking that waited for another one of the same medium runs
// once more in a new transaction, which sees the other's result. Lock
// time-outs and other engine errors are thrown as DbError.
Booking book(Connection& conn, const QString& ioType, int readerId, int bookId, int userId, int mandant,
             int shownReaderId = kAnyState);
// deleteOpenProtocolRows when the medium has a reader by now.
inline constexpr int kMediumLent = -1;
// Removes the stray open protocol rows of a medium that has no reader, under
// the medium's row lock; returns how many, or kMediumLent (nothing removed).
int deleteOpenProtocolRows(Connection& conn, int bookId);

// The bytes of a stored cover picture; empty when there is none. Throws DbError.
QByteArray coverImage(Connection& conn, int imageId);

// "3 / 1"
QString countText(int bookCount, int schoolbookCount);
// The last payment is shown in red when it lies more than 365 days before now.
bool isPaymentOverdue(const QVariant& lastPayment, const QDateTime& now);

} // namespace Lending
