/*
 * Reads outside text files by guessing their code page from the bytes and decoding them into
 * lines, and writes lines back in Windows-1252 with CR LF. fromAnsi and toAnsi both use kAnsiHigh,
 * so the 0x80–0x9F range maps the same way in both directions. readFile chains a detector, decode
 * and splitLines, and the Detector overload replaces only the guessing step.
 */
#include "tools/textfile.h"

#include <QFile>
#include <QSaveFile>
#include <QStringDecoder>

namespace TextFile {

namespace {

// 0x80..0x9F of Windows-1252; 0 where the code page has no character (the
// byte then stands for itself, as the system's conversion does).
const char16_t kAnsiHigh[32] = {0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017D, 0,
                                0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

QString fromAnsi(const QByteArray& bytes)
{
    // Each byte gives exactly one UTF-16 unit, so the output is as long as the input, and any byte
    // outside 0x80–0x9F keeps its own value as its code point.
    QString out(bytes.size(), Qt::Uninitialized);
    QChar* p = out.data();
    for (const char ch : bytes) {
        const uchar b = uchar(ch);
        const char16_t mapped = b >= 0x80 && b < 0xA0 ? kAnsiHigh[b - 0x80] : 0;
        *p++ = QChar(mapped ? mapped : char16_t(b));
    }
    return out;
}

bool hasNonAscii(const QByteArray& bytes)
{
    for (const char ch : bytes)
        if (uchar(ch) >= 0x80) return true;
    return false;
}

// Well-formed UTF-8: no stray continuation bytes, no overlong forms, no
// surrogates, nothing above U+10FFFF, no sequence cut off at the end.
bool isUtf8(const QByteArray& bytes)
{
    const auto* p = reinterpret_cast<const uchar*>(bytes.constData());
    const qsizetype n = bytes.size();
    for (qsizetype i = 0; i < n;) {
        const uchar b = p[i];
        if (b < 0x80) {
            ++i;
            continue;
        }
        int more = 0;
        char32_t min = 0;
        char32_t c = 0;
        // The lead byte sets how many continuation bytes follow, the smallest value that length
        // may encode, and the first payload bits. A stray continuation byte or a byte of 0xF8 or
        // above falls through to the else branch.
        if ((b & 0xE0) == 0xC0) {
            more = 1, min = 0x80, c = b & 0x1F;
        } else if ((b & 0xF0) == 0xE0) {
            more = 2, min = 0x800, c = b & 0x0F;
        } else if ((b & 0xF8) == 0xF0) {
            more = 3, min = 0x10000, c = b & 0x07;
        } else {
            return false;
        }
        // The last continuation byte sits at i + more, which must still lie inside the buffer.
        if (i + more >= n) return false;
        for (int k = 1; k <= more; ++k) {
            if ((p[i + k] & 0xC0) != 0x80) return false;
            c = (c << 6) | (p[i + k] & 0x3F);
        }
        // For example, C3 A9 gives 0xE9 and passes, while C0 80 (an overlong form), ED A0 80 (the
        // surrogate 0xD800) and F4 90 80 80 (0x110000) all fail.
        if (c < min || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return false;
        i += more + 1;
    }
    return true;
}

} // namespace

Encoding detectEncoding(const QByteArray& bytes)
{
    if (bytes.startsWith("\xEF\xBB\xBF")) return Encoding::Utf8;
    if (bytes.startsWith("\xFF\xFE")) return Encoding::Utf16LE;
    if (bytes.startsWith("\xFE\xFF")) return Encoding::Utf16BE;
    // Pure ASCII reads the same under either encoding, so Ansi is returned.
    if (!hasNonAscii(bytes)) return Encoding::Ansi;
    return isUtf8(bytes) ? Encoding::Utf8 : Encoding::Ansi;
}

namespace {
QString decodeWith(const QByteArray& bytes, QStringDecoder::Encoding encoding)
{
    QStringDecoder decoder(encoding);
    QString text = decoder.decode(bytes);
    // A leading U+FEFF is dropped here whether or not the decoder has already removed it.
    if (text.startsWith(QChar(0xFEFF))) text.remove(0, 1);
    return text;
}
} // namespace

QString decode(const QByteArray& bytes, Encoding encoding)
{
    switch (encoding) {
    case Encoding::Ansi:
    case Encoding::Utf7:
        return fromAnsi(bytes);
    case Encoding::Utf8:
        return QString::fromUtf8(bytes.startsWith("\xEF\xBB\xBF") ? bytes.mid(3) : bytes);
    case Encoding::Utf16LE:
        return decodeWith(bytes, QStringDecoder::Utf16LE);
    case Encoding::Utf16BE:
        return decodeWith(bytes, QStringDecoder::Utf16BE);
    case Encoding::Utf32BE:
        return decodeWith(bytes, QStringDecoder::Utf32BE);
    }
    return {};
}

QStringList splitLines(const QString& text)
{
    // For example, "a\r\nb\r\n" splits into a, b and an empty last part, which is dropped, and
    // then the CRs are chopped. An empty text gives an empty list.
    QStringList lines = text.split(QLatin1Char('\n'));
    // the ending of the last line is no line of its own
    if (!lines.isEmpty() && lines.constLast().isEmpty()) lines.removeLast();
    for (QString& line : lines)
        if (line.endsWith(QLatin1Char('\r'))) line.chop(1);
    return lines;
}

std::optional<QStringList> readFile(const QString& fileName, Encoding* encoding)
{
    return readFile(fileName, &detectEncoding, encoding);
}

std::optional<QStringList> readFile(const QString& fileName, Detector detect, Encoding* encoding)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError) return std::nullopt;
    const Encoding used = detect(bytes);
    if (encoding) *encoding = used;
    return splitLines(decode(bytes, used));
}

QByteArray toAnsi(const QString& text)
{
    QByteArray out;
    out.reserve(text.size());
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if (u < 0x80 || (u >= 0xA0 && u < 0x100)) {
            out += char(u);
            continue;
        }
        // bytes the code page leaves free stand for themselves (as when read)
        char mapped = u < 0xA0 && kAnsiHigh[u - 0x80] == 0 ? char(u) : '?';
        for (int i = 0; i < 32; ++i)
            if (kAnsiHigh[i] == u) mapped = char(0x80 + i);
        out += mapped;
    }
    return out;
}

bool writeAnsiLines(const QString& fileName, const QStringList& lines)
{
    QByteArray bytes;
    for (const QString& line : lines)
        bytes += toAnsi(line) + "\r\n";
    QSaveFile file(fileName);
    if (!file.open(QIODevice::WriteOnly)) return false;
    // After a short write, cancelWriting discards the temporary file and the old file stays as it
    // was; commit replaces the file only when every byte went out.
    if (file.write(bytes) != bytes.size()) {
        file.cancelWriting();
        return false;
    }
    return file.commit();
}

} // namespace TextFile
