/*
 * Chooses the encoding rule for an import file and leaves reading and line splitting to
 * TextFile::readFile: MAB2 uses the shared detector, and CSV uses the rule implemented here
 * (byte-order mark first, then umlauts).
 */
#include "import/importfile.h"

namespace ImportFile {

namespace {

// The UTF-8 forms of Ä, Ö, Ü, ß, ä, ö, ü.
bool hasUtf8Umlaut(const QByteArray& bytes)
{
    const auto* p = reinterpret_cast<const uchar*>(bytes.constData());
    // The condition i + 1 < size keeps the second byte inside the array, so a lead byte in the
    // last position is not counted.
    for (qsizetype i = 0; i + 1 < bytes.size(); ++i) {
        if (p[i] != 0xC3) continue;
        switch (p[i + 1]) {
        case 0x84:
        case 0x96:
        case 0x9C:
        case 0x9F:
        case 0xA4:
        case 0xB6:
        case 0xBC:
            return true;
        default:
            break;
        }
    }
    return false;
}

} // namespace

Encoding DetectFileEncoding(const QByteArray& bytes)
{
    if (bytes.startsWith("\xEF\xBB\xBF")) return Encoding::Utf8;
    if (bytes.startsWith("\xFE\xFF")) return Encoding::Utf16BE;
    if (bytes.startsWith("\xFF\xFE")) return Encoding::Utf16LE;
    if (bytes.startsWith(QByteArray("\x00\x00\xFE\xFF", 4))) return Encoding::Utf32BE;
    if (bytes.startsWith("+/v")) return Encoding::Utf7;
    // Applied only when no byte-order mark matched; a file without these sequences counts as ANSI
    // even if it holds other UTF-8 text.
    return hasUtf8Umlaut(bytes) ? Encoding::Utf8 : Encoding::Ansi;
}

std::optional<QStringList> readFile(const QString& fileName, Rule rule, Encoding* encoding)
{
    return TextFile::readFile(fileName, rule == Rule::Mab2 ? &detectEncoding : &DetectFileEncoding, encoding);
}

} // namespace ImportFile
