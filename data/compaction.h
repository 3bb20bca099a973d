#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <functional>

class Connection;
class Tdmtamlo_sql;

// "Datenbank verkleinern": the stored cover pictures are brought down to the
// width the windows show, then a backup and restore writes the database anew.
namespace Compaction {

constexpr int kTargetWidth = 120;
constexpr int kMinBytes = 5000;

enum class Shrink
{
    Unchanged, // small enough, not wider than the target, or not a picture
    Shrunk,    // out holds the JPEG
    Failed     // loaded, but the reduction or the encoding failed
};
// A picture larger than kMinBytes and wider than kTargetWidth becomes a JPEG
// kTargetWidth pixels wide, the height in proportion (rounded).
Shrink shrinkPicture(const QByteArray& picture, QByteArray* out);

// Walks through every stored picture and stores the reduced ones through
// P_INSERT_IMAGE; progress gets the record number and the count. Returns the
// picture log (one line per picture that could not be reduced).
QStringList shrinkPictures(Connection& conn, const std::function<void(int row, int count)>& progress = {});

// The whole command: pictures, "Images.log", backup into the temporary folder
// and restore from it.
void compactDatabase(Tdmtamlo_sql& dm);

} // namespace Compaction
