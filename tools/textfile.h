#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <optional>

// Text files that come from outside (import files, title lists) and the
// protocol files written for the librarian: the code page of a file read is
// told by its bytes, files written go out in the Windows code page with CR LF,
// as the other programs of a school office expect them.
namespace TextFile {

enum class Encoding
{
    Ansi, // Windows-1252
    Utf8,
    Utf16LE,
    Utf16BE,
    Utf32BE,
    Utf7 // recognised by its mark only; read as ANSI (its text is 7-bit)
};

// A byte-order mark decides; without one, bytes that are valid UTF-8 and
// contain a non-ASCII character are UTF-8, everything else Windows-1252.
Encoding detectEncoding(const QByteArray& bytes);
// The text of the file's bytes (a byte-order mark is dropped).
QString decode(const QByteArray& bytes, Encoding encoding);
// Lines ended by CR LF or LF; a last line without an ending counts too.
QStringList splitLines(const QString& text);
// The lines of a file; nullopt when it cannot be read.
std::optional<QStringList> readFile(const QString& fileName, Encoding* encoding = nullptr);
// The same with another rule for the code page.
using Detector = Encoding (*)(const QByteArray& bytes);
std::optional<QStringList> readFile(const QString& fileName, Detector detect, Encoding* encoding = nullptr);

// Windows-1252 bytes of a text; a character the code page lacks becomes "?".
QByteArray toAnsi(const QString& text);
// Writes the lines in Windows-1252, each ended by CR LF, replacing the file
// as a whole; false when it cannot be written.
bool writeAnsiLines(const QString& fileName, const QStringList& lines);

} // namespace TextFile
