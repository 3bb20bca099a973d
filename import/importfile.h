#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <optional>

// Reading the text files of the imports: the code page a file was written in,
// its text and its lines. Both imports read through here; each has its own
// rule for recognising UTF-8 without a byte-order mark.
namespace ImportFile {

enum class Encoding
{
    Ansi, // Windows-1252
    Utf8,
    Utf16LE,
    Utf16BE,
    Utf32BE,
    Utf7 // recognised by its mark only; read as ANSI (its text is 7-bit)
};

// The MAB2 rule: a byte-order mark decides; without one, bytes that are valid
// UTF-8 and contain a non-ASCII character are UTF-8, everything else
// Windows-1252.
Encoding detectEncoding(const QByteArray& bytes);
// The CSV rule: a byte-order mark (UTF-8, UTF-16 big or little endian, UTF-32
// big endian, "+/v" for UTF-7) decides; without one, the UTF-8 form of one of
// the umlauts Ä Ö Ü ß ä ö ü anywhere in the file makes it UTF-8, else ANSI.
Encoding DetectFileEncoding(const QByteArray& bytes);

// The text of the file's bytes (a byte-order mark is dropped).
QString decode(const QByteArray& bytes, Encoding encoding);
// Lines ended by CR LF or LF; a last line without an ending counts too.
QStringList splitLines(const QString& text);

enum class Rule
{
    Mab2,
    Csv
};
// The lines of a file, read by the given rule; nullopt when it cannot be read.
std::optional<QStringList> readFile(const QString& fileName, Rule rule, Encoding* encoding = nullptr);

} // namespace ImportFile
