/*
 * Text helpers for lookup answers: byte decoding, repair of mis-decoded characters, HTML-to-text
 * conversion, date normalization and splitting of author names. fromAnsi and toAnsi both rest on
 * the kAnsiHigh table. They treat bytes below 0x80 and from 0xA0 up as the same code point, and
 * only 0x80..0x9F go through the table. decodeAnswer picks the decoding; RepairText then fixes
 * what a wrong decoding left behind, and HtmlPageToText runs it both before and after tag
 * stripping and entity decoding. NormalizeLookupDate turns month names into numbers first, then
 * reorders the parts into the dd.MM.yyyy form the take-over parses.
 */
#include "lookup/lookuptext.h"

#include <QRegularExpression>
#include <QStringDecoder>
#include <QStringList>

namespace LookupText {

namespace {

// 0x80..0x9F of Windows-1252; 0 where the code page has no character.
const char16_t kAnsiHigh[32] = {0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017D, 0,
                                0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

void replaceAll(QString& text, const QString& from, const QString& to,
                Qt::CaseSensitivity cs = Qt::CaseSensitive)
{
    text.replace(from, to, cs);
}

// Builds a string from UTF-16 code units, so the rules can name characters that are awkward to
// write as literals.
QString chars(std::initializer_list<char16_t> codes)
{
    QString s;
    for (char16_t c : codes)
        s += QChar(c);
    return s;
}

} // namespace

QString fromAnsi(const QByteArray& bytes)
{
    QString out;
    out.reserve(bytes.size());
    for (char ch : bytes) {
        const uchar b = uchar(ch);
        // Bytes outside 0x80..0x9F, and table slots holding 0, keep their own value as the code
        // point, so the result is plain Latin-1 except in that range.
        const char16_t mapped = b >= 0x80 && b < 0xA0 ? kAnsiHigh[b - 0x80] : 0;
        out += QChar(mapped ? mapped : char16_t(b));
    }
    return out;
}

QByteArray toAnsi(const QString& text)
{
    QByteArray out;
    out.reserve(text.size());
    for (QChar c : text) {
        const char16_t u = c.unicode();
        // A character passes as one byte when it is below 0x100, unless it lies in 0x80..0x9F
        // where the table has a character, because that byte would decode back to the table's
        // character. Everything else is searched for in the table and becomes '?' when absent; for
        // example, U+4E00 gives '?'.
        if (u < 0x100 && !(u >= 0x80 && u < 0xA0 && kAnsiHigh[u - 0x80])) {
            out += char(u);
            continue;
        }
        char byte = '?';
        for (int i = 0; i < 32; ++i)
            if (kAnsiHigh[i] == u) byte = char(0x80 + i);
        out += byte;
    }
    return out;
}

QString decodeAnswer(const QByteArray& bytes, bool charsetFlag, const QByteArray& declaredCharset)
{
    // With the flag set, the declared charset is honoured after trimming and lower-casing. The
    // names listed here map directly, other names go through QStringDecoder, and an empty, UTF-8
    // or unknown name falls back to UTF-8.
    if (charsetFlag) {
        const QByteArray name = declaredCharset.trimmed().toLower();
        if (name == "windows-1252" || name == "cp1252") return fromAnsi(bytes);
        if (name == "iso-8859-1" || name == "latin1" || name == "iso-8859-15")
            return QString::fromLatin1(bytes);
        if (!name.isEmpty() && name != "utf-8" && name != "utf8") {
            QStringDecoder decoder(name.constData());
            if (decoder.isValid()) return decoder.decode(bytes);
        }
        return QString::fromUtf8(bytes);
    }
    // Without the flag, a strict stateless UTF-8 decode is tried; a single invalid sequence makes
    // the whole answer be read as Windows-1252 instead.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = utf8.decode(bytes);
    if (!utf8.hasError()) return text;
    return fromAnsi(bytes);
}

QString RepairText(const QString& text)
{
    // The order matters: entities first, then broken UTF-8 read as
    // Windows-1252, then decomposed umlauts.
    static const QList<QPair<QString, QString>> rules{
        {QStringLiteral("&amp;auml;"), QStringLiteral("ä")},
        {QStringLiteral("&amp;Auml;"), QStringLiteral("Ä")},
        {chars({0xC3, 0xA4}), QStringLiteral("ä")},
        {chars({'a', 0xCC, 0x2C6}), QStringLiteral("ä")},
        {chars({'a', 0xA8}), QStringLiteral("ä")},
        {chars({'A', 0xA8}), QStringLiteral("Ä")},
        {chars({0xC3, 0x201E}), QStringLiteral("Ä")},
        {QStringLiteral("&amp;ouml;"), QStringLiteral("ö")},
        {QStringLiteral("&amp;Ouml;"), QStringLiteral("Ö")},
        {chars({0xC3, 0xB6}), QStringLiteral("ö")},
        {chars({'o', 0xCC, 0x2C6}), QStringLiteral("ö")},
        {chars({'o', 0xA8}), QStringLiteral("ö")},
        {chars({'o', 0x308}), QStringLiteral("ö")},
        {chars({'O', 0xA8}), QStringLiteral("Ö")},
        {QStringLiteral("&amp;uuml;"), QStringLiteral("ü")},
        {QStringLiteral("&amp;Uuml;"), QStringLiteral("Ü")},
        {chars({0xC3, 0xBC}), QStringLiteral("ü")},
        {chars({'u', 0xCC, 0x2C6}), QStringLiteral("ü")},
        {chars({0xC3, 0x153}), QStringLiteral("Ü")},
        {chars({'u', 0xA8}), QStringLiteral("ü")},
        {chars({'u', 0x308}), QStringLiteral("ü")},
        {chars({'U', 0xA8}), QStringLiteral("Ü")},
        {chars({0xC3, 0x178}), QStringLiteral("ß")},
        {chars({0xE2, 0x20AC, 0xA2}), QStringLiteral("* ")},
        {chars({0xE2, 0x20AC, 0xA6}), QStringLiteral("...")},
        {chars({0xE2, 0x20AC, 0x17E}), QStringLiteral("\"")},
        {chars({0xC2, 0xB4}), QStringLiteral("'")},
        {chars({0x98}), QString()},
        {chars({0x9C}), QString()},
    };
    // Each rule is applied to the whole text in list order, replacing all occurrences at once;
    // rules with an empty replacement delete the character.
    QString t = text;
    for (const auto& r : rules)
        replaceAll(t, r.first, r.second);
    return t;
}

namespace {

// Tags out; a tag holding "br" becomes a line break; runs of blanks before
// blanks and tags shrink.
QString stripTags(const QString& t)
{
    QString out;
    out.reserve(t.size());
    bool inTag = false;
    // Works in one pass with no nesting: '<' opens a tag, '>' closes it, and everything between
    // them is dropped.
    for (qsizetype i = 0; i < t.size(); ++i) {
        const QChar c = t.at(i);
        if (c == QLatin1Char('<')) {
            inTag = true;
            continue;
        }
        if (c == QLatin1Char('>')) {
            inTag = false;
            continue;
        }
        const QChar next = i + 1 < t.size() ? t.at(i + 1) : QChar();
        // Inside a tag, any 'b' followed by 'r' in either case emits "\n\r", so <br>, <BR/> and
        // <br /> all become a line break.
        if (inTag) {
            if ((c == QLatin1Char('b') || c == QLatin1Char('B')) &&
                (next == QLatin1Char('r') || next == QLatin1Char('R')))
                out += QStringLiteral("\n\r");
            continue;
        }
        // A blank followed by a blank, a tab or '<' is dropped. Runs therefore shrink to their
        // last blank and blanks before a tag vanish: "a   b" gives "a b", and "a <i>" gives "a".
        const bool blank = c == QLatin1Char(' ') || c == QLatin1Char('\t');
        const bool nextBlank =
            next == QLatin1Char(' ') || next == QLatin1Char('\t') || next == QLatin1Char('<');
        if (blank && nextBlank) continue;
        out += c;
    }
    return out;
}

QString dropHeadingsAndEmptyLines(const QString& text)
{
    // Splits on any of the four break forms, so the "\n\r" written by stripTags counts as one
    // break.
    QStringList lines = text.split(QRegularExpression(QStringLiteral("\r\n|\n\r|\n|\r")));
    // Walks backwards so that removeAt does not shift lines not yet visited.
    for (qsizetype i = lines.size() - 1; i >= 0; --i) {
        QString& line = lines[i];
        // Only the first <h3> on a line is cut out, up to and including the 5 characters of its
        // </h3>; without a closing tag, the rest of the line goes.
        const qsizetype h = line.indexOf(QLatin1String("<h3>"));
        if (h >= 0) {
            const qsizetype end = line.indexOf(QLatin1String("</h3>"), h);
            line = end < 0 ? line.left(h) : line.left(h) + line.mid(end + 5);
        }
        // Lines that are then empty, a single blank or " n" are removed; the rest are joined with
        // a plain '\n'.
        if (line.isEmpty() || line == QLatin1String(" ") || line == QLatin1String(" n")) lines.removeAt(i);
    }
    return lines.join(QLatin1Char('\n'));
}

} // namespace

QString HtmlPageToText(const QString& html)
{
    // Repair runs before tag stripping so that broken characters in the raw page are fixed, and
    // runs again at the end because entity decoding can produce text the rules match.
    QString t = stripTags(RepairText(html));
    replaceAll(t, QStringLiteral("<BODY>"), QString(), Qt::CaseInsensitive);
    replaceAll(t, QStringLiteral("<br>"), QStringLiteral("\n\r"), Qt::CaseInsensitive);
    replaceAll(t, QStringLiteral("<p>"), QStringLiteral("\n\r"));
    for (const char* gone : {"</BODY>", "</HTML>", "<!DOCTYPE html>"})
        replaceAll(t, QString::fromLatin1(gone), QString(), Qt::CaseInsensitive);
    replaceAll(t, QStringLiteral("&quot;"), QStringLiteral("\""), Qt::CaseInsensitive);
    replaceAll(t, QStringLiteral("&apos;"), QStringLiteral("'"), Qt::CaseInsensitive);
    replaceAll(t, QStringLiteral("&gt;"), QStringLiteral(">"), Qt::CaseInsensitive);
    replaceAll(t, QStringLiteral("&lt;"), QStringLiteral("<"), Qt::CaseInsensitive);
    // &amp; is decoded last, so "&amp;lt;" becomes the literal "&lt;" rather than "<".
    replaceAll(t, QStringLiteral("&amp;"), QStringLiteral("&"), Qt::CaseInsensitive);
    replaceAll(t, QStringLiteral("Angaben aus der Verlagsmeldung"), QString());
    t = RepairText(t);
    // A page whose decoded text still holds a doctype gives an empty string instead of text.
    if (t.contains(QLatin1String("<!DOCTYPE html>"))) return {};
    return dropHeadingsAndEmptyLines(t);
}

QString MonthNamesToNumbers(const QString& text)
{
    // Short forms come before some long ones, so "january" becomes "01uary":
    // the number is what counts.
    static const QList<QPair<QStringList, QString>> months{
        {{"januar", "jan", "january"}, "01"},
        {{"februar", "feb", "february"}, "02"},
        {{QStringLiteral("märz"), "mar", "March"}, "03"},
        {{"april", "apr", "april"}, "04"},
        {{"mai", "may"}, "05"},
        {{"juni", "jun", "june"}, "06"},
        {{"juli", "jul", "july"}, "07"},
        {{"august", "aug"}, "08"},
        {{"september", "sept"}, "09"},
        {{"oktober", "okt", "oct", "october"}, "10"},
        {{"november", "nov"}, "11"},
        {{"dezember", "dez", "dec", "december"}, "12"},
    };
    QString t = text;
    // Every name is replaced case-insensitively wherever it occurs, even inside other words, in
    // list order. Example: "15 Mai 2019" becomes "15 05 2019".
    for (const auto& m : months)
        for (const QString& name : m.first)
            t.replace(name, m.second, Qt::CaseInsensitive);
    return t;
}

QString NormalizeLookupDate(const QString& text)
{
    QString s = MonthNamesToNumbers(text);
    s.replace(QLatin1Char('-'), QLatin1Char('/'));
    s.replace(QLatin1Char(' '), QLatin1Char('/'));
    for (QChar c : {QLatin1Char('@'), QLatin1Char('?'), QLatin1Char('('), QLatin1Char(')')})
        s.remove(c);
    // "2019" gives "01.01.2019"; a text that already holds a '.' is returned with only the
    // replacements and removals applied.
    if (s.size() == 4) return QStringLiteral("01.01.") + s;
    if (s.contains(QLatin1Char('.'))) return s;
    // With p > 4 the year comes first: "2019-03-15" becomes "2019/03/15", split into year "2019"
    // and rest "03/15", giving "15.03.2019"; "2019-03" gives "01.03.2019".
    const qsizetype p = s.indexOf(QLatin1Char('/')) + 1; // 1-based, 0 = none
    if (p > 4) {
        const QString year = s.left(4);
        const QString rest = s.mid(5);
        const qsizetype slash = rest.indexOf(QLatin1Char('/'));
        QString month = rest, day = QStringLiteral("01");
        if (slash >= 0) {
            month = rest.left(slash);
            day = rest.mid(slash + 1);
            if (day.isEmpty()) day = QStringLiteral("01");
        }
        return day + QLatin1Char('.') + month + QLatin1Char('.') + year;
    }
    // With p from 1 to 3 the month comes first: "March 2019" becomes "03/2019" with p 3, month
    // "03" and no second slash, so the day is "01" and the result "01.03.2019". A first slash at
    // position 4, or no slash, returns the cleaned text as it is.
    if (p > 0 && p < 4) {
        const QString month = s.left(p - 1);
        const QString rest = s.mid(p);
        const qsizetype slash = rest.indexOf(QLatin1Char('/'));
        QString day = slash >= 0 ? rest.left(slash) : QString();
        if (day.isEmpty()) day = QStringLiteral("01");
        const QString year = slash >= 0 ? rest.mid(slash + 1) : rest;
        return day + QLatin1Char('.') + month + QLatin1Char('.') + year;
    }
    return s;
}

AuthorName SplitAuthorname(const QString& author)
{
    AuthorName n;
    const qsizetype comma = author.indexOf(QLatin1Char(','));
    const qsizetype blank = author.indexOf(QLatin1Char(' '));
    if (comma >= 0) {
        n.lastname = author.left(comma);
        n.firstname = author.mid(comma + 1);
    } else if (blank >= 0) {
        n.firstname = author.left(blank + 1);
        n.lastname = author.mid(blank + 1);
    } else {
        n.lastname = author;
    }
    n.firstname = n.firstname.trimmed();
    // The first name is cut at its first '/', or else at its first blank, so only its first part
    // is kept: "Jane/John" gives "Jane".
    const qsizetype slash = n.firstname.indexOf(QLatin1Char('/'));
    const qsizetype space = n.firstname.indexOf(QLatin1Char(' '));
    if (slash >= 0)
        n.firstname = n.firstname.left(slash);
    else if (space >= 0)
        n.firstname = n.firstname.left(space);
    n.lastname = n.lastname.trimmed();
    n.firstname = n.firstname.trimmed();
    return n;
}

} // namespace LookupText
