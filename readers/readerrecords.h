#pragma once

#include <QByteArray>
#include <QColor>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <functional>
#include <optional>

// The rules of the readers window that need no widgets: the loan lists and
// their colours, the photo checks, the sort list and the bulk delete count.
namespace ReaderRecords {

// --- loan lists of the current reader (parameter :ID = readers.ID) ---
QString booksOutSql();  // qryBooks2Readers_out: open loans, newest first
QString booksBackSql(); // qryBooks2Readers_Back: returned loans, newest first

// "Termin" of an open loan: light red once the due date lies before now
// (a date counts from its midnight); nullopt = the grid's own colour.
std::optional<QColor> dueDateColour(const QVariant& dueDate, const QDateTime& now);
// "Rückgabe" of a returned loan: light green back on or before the due date,
// light yellow later; nullopt when either date is missing.
std::optional<QColor> returnDateColour(const QVariant& dueDate, const QVariant& dateBack);

inline const QColor kOverdue{0xFF, 0x88, 0x88};
inline const QColor kInTime{0xC4, 0xFF, 0x88};
inline const QColor kLate{0xFC, 0xFF, 0x88};

// --- photo ---
// A photo file above this size is taken only after the librarian confirms.
constexpr qint64 kPictureWarnSize = 250000;
bool pictureNeedsConfirmation(qint64 fileSize);
QString pictureSizeQuestion();
QString notAPictureMessage(const QString& fileName);
// File-picker filter of the picture types that can be loaded.
QString pictureFileFilter();
// The picture of the file as the photo column keeps it (a bitmap, whatever
// the file's format); nullopt when the file is no picture that can be read.
std::optional<QByteArray> loadPictureAsBitmap(const QString& fileName);

// --- sort orders (index = setSortOrderReaders' index) ---
QStringList sortOrderItems();
inline const QString kSortOrderKey = QStringLiteral("SortOrderReaders");
inline const QString kGridName = QStringLiteral("ReadersGrid");
inline const QString kWindowName = QStringLiteral("Reader");

// --- rights ---
// Login name and password may be changed in the reader's own record (of a
// user logged in by name) or by an administrator.
bool mayEditLogin(const QVariant& readerId, int userId, bool adminRight);
// Only a super-administrator may put a reader into this group.
inline const QString kSuperAdminGroup = QStringLiteral("SUPERADMIN");
bool isSuperAdminGroupName(const QString& groupName);
QString superAdminRefusedMessage();

// --- class ---
// A class is a number; its letter belongs in the class suffix. The hint for a
// class typed with letters ("5a"), empty while the text has none.
QString classLetterHint(const QString& typed);

// --- deleting ---
struct DeleteCount
{
    int deleted = 0;
    int refused = 0;
};
// Deletes the readers one by one through deleteOne (false = refused, e.g.
// because the reader still has media) and counts both outcomes.
DeleteCount deleteEach(const QList<int>& ids, const std::function<bool(int id)>& deleteOne);
QString bulkDeleteQuestion();
QString bulkDeleteReport(const DeleteCount& count);
QString bulkDeleteCancelled();
QString noRowsMarkedMessage();
QString newBarcodeQuestion();

} // namespace ReaderRecords
