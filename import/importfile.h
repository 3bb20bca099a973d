#pragma once

#include "tools/textfile.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <optional>

// Reading the text files of the imports: the code page and the lines come
// from the shared text-file reader; the CSV import has its own rule for
// recognising UTF-8 without a byte-order mark.
namespace ImportFile {

using TextFile::decode;
using TextFile::detectEncoding; // the MAB2 rule
using TextFile::Encoding;
using TextFile::splitLines;

// The CSV rule: a byte-order mark (UTF-8, UTF-16 big or little endian, UTF-32
// big endian, "+/v" for UTF-7) decides; without one, the UTF-8 form of one of
// the umlauts Ä Ö Ü ß ä ö ü anywhere in the file makes it UTF-8, else ANSI.
Encoding DetectFileEncoding(const QByteArray& bytes);

enum class Rule
{
    Mab2,
    Csv
};
// The lines of a file, read by the given rule; nullopt when it cannot be read.
std::optional<QStringList> readFile(const QString& fileName, Rule rule, Encoding* encoding = nullptr);

} // namespace ImportFile
