#pragma once

#include <QByteArray>
#include <QString>

// Text work on the answers of the book-data services: decoding, repair of
// mis-decoded umlauts and entities, HTML descriptions reduced to text, author
// names and publication dates.
namespace LookupText {

// Windows-1252, one byte per character (bytes without a character there keep
// their code point, so that the way back gives the same bytes).
QString fromAnsi(const QByteArray& bytes);
// The way back; characters outside the code page become "?".
QByteArray toAnsi(const QString& text);

// The text of an answer. With the charset flag the charset the server
// declares is trusted (UTF-8 when it declares none or one we do not know);
// without it the bytes are read as UTF-8 and, when they are not valid UTF-8,
// one byte per character in the Windows code page.
QString decodeAnswer(const QByteArray& bytes, bool charsetFlag, const QByteArray& declaredCharset);

// Mis-decoded umlauts, entities and typographic characters put right.
QString RepairText(const QString& text);

// The text part of HtmlToText: tags stripped (a tag with "br" in it gives a
// line break), entities and the publisher's boiler-plate removed, headings
// and empty lines dropped. Empty when the page is still a whole HTML page.
QString HtmlPageToText(const QString& html);

// Month names (German and English, long and short) turned into numbers.
QString MonthNamesToNumbers(const QString& text);
// A found publication date as day.month.year where it can be worked out
// ("2019" -> "01.01.2019", "2019-05-17" -> "17.05.2019", "05/17/2019" ->
// "17.05.2019"); other texts come back as they are.
QString NormalizeLookupDate(const QString& text);

struct AuthorName
{
    QString lastname;
    QString firstname;
};
// "Müller, Hans Peter" -> Müller / Hans; "Hans Müller" -> Müller / Hans;
// "Goethe" -> Goethe / "".
AuthorName SplitAuthorname(const QString& author);

} // namespace LookupText
