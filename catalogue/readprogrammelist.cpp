/*
 * Turns the lines of a programme's list file into insert parameters and keeps the protocol texts
 * of a run. prepareLine cuts a line with cutFields, then antolinLine or lepionLine converts the
 * fields into Skipped, Ready with the insert's parameters, or Faulty with a message. insertSql
 * gives the statement those parameters bind to, and faultyLineEntry cuts the line again for the
 * error log. Protocol keeps four lists of lines: started gives them their headings, append adds a
 * batch's entries and lines() joins them for the file.
 */
#include "catalogue/readprogrammelist.h"

#include "tools/textfile.h"

#include <QRegularExpression>

namespace ReadProgramme {

namespace {

const QString kRule = QStringLiteral("--------------");
// piece writes this in place of quotes, so no ' or " reaches the table.
const QChar kAcute(0x00B4);

QString piece(QStringView raw)
{
    // Only one quote goes at each end. These are the line's first and last quote, because
    // cutFields already cut the separator's quotes.
    if (raw.startsWith(u'"')) raw = raw.mid(1);
    if (raw.endsWith(u'"')) raw.chop(1);
    QString out = raw.toString();
    for (QChar& c : out)
        if (c == u'\'' || c == u'"') c = kAcute;
    // Trimming comes after the quotes are stripped, so blanks inside them are dropped too.
    return out.trimmed();
}

// The first count fields of a line (cut once for all of them).
QStringList cutFields(const QString& line, int count)
{
    static const QString separator = QStringLiteral("\";\"");
    QStringList fields;
    fields.reserve(count);
    qsizetype from = 0;
    while (fields.size() < count) {
        // from lies beyond the end once no separator is left, and every further field is empty.
        if (from > line.size()) {
            fields << QString();
            continue;
        }
        const qsizetype at = line.indexOf(separator, from);
        const qsizetype end = at < 0 ? line.size() : at;
        fields << piece(QStringView(line).mid(from, end - from));
        // For the line "a";"b" and a count of 3 this gives a, b and an empty field.
        from = at < 0 ? line.size() + 1 : at + separator.size();
    }
    return fields;
}

// Delphi's words for a value that does not convert, as the librarian knows them.
QString notAnInteger(const QString& text)
{
    return QStringLiteral("'%1' ist kein gültiger Integerwert").arg(text);
}

QString notADate(const QString& text)
{
    return QStringLiteral("'%1' ist kein gültiges Datum").arg(text);
}

std::optional<int> integerOf(const QString& text, int min = INT_MIN, int max = INT_MAX)
{
    bool ok = false;
    // Parsing to 64 bits first rejects a value beyond the bounds: "40000" against Lepion's age
    // bounds gives nullopt. An empty text gives nullopt as well.
    const qlonglong v = text.toLongLong(&ok);
    if (!ok || v < min || v > max) return std::nullopt;
    return int(v);
}

ListLine faulty(const QString& error)
{
    ListLine l;
    l.state = ListLine::State::Faulty;
    l.error = error;
    return l;
}

ListLine antolinLine(const QStringList& f)
{
    // A line with neither ISBN nor ISBN13 is skipped before any check, so bad values on it are
    // never reported.
    if (f[3].isEmpty() && f[7].isEmpty()) return {};
    // The read count is checked before the date, so only the first failure is reported.
    const std::optional<int> readCount = integerOf(f[6]);
    if (!readCount) return faulty(notAnInteger(f[6]));
    const std::optional<QDate> since = systemDate(f[4]);
    if (!since) return faulty(notADate(f[4]));
    ListLine l;
    l.state = ListLine::State::Ready;
    // ISBN and ISBN_DELIM both come from field 3, cut to 10 and 13 characters.
    l.params = {{QStringLiteral("ISBN"), f[3].left(10)},
                {QStringLiteral("ISBN_DELIM"), f[3].left(13)},
                {QStringLiteral("ISBN13"), f[7].left(13)},
                {QStringLiteral("ISBN13_DELIM"), f[8].left(17)},
                {QStringLiteral("AUTHOR"), f[0]},
                {QStringLiteral("TITLE"), f[1]},
                {QStringLiteral("PUBLISHER"), f[2]},
                {QStringLiteral("READCOUNT"), *readCount},
                {QStringLiteral("SINCE"), *since},
                {QStringLiteral("CLASS"), classOf(f[5])},
                {QStringLiteral("NEW_IN_STOCK"), QVariant()}};
    return l;
}

// Age and read value may be left empty (stored as null); a read count must be there.
ListLine lepionLine(const QStringList& f)
{
    if (f[4].isEmpty()) return {};
    const std::optional<int> readCount = integerOf(f[7]);
    if (!readCount) return faulty(notAnInteger(f[7]));
    // The age must fit in 16 bits. An empty age passes the check and is stored as null below.
    const std::optional<int> age = f[6].isEmpty() ? std::optional<int>(0) : integerOf(f[6], -32768, 32767);
    if (!age) return faulty(notAnInteger(f[6]));
    const std::optional<int> readValue = f[8].isEmpty() ? std::optional<int>(0) : integerOf(f[8]);
    if (!readValue) return faulty(notAnInteger(f[8]));
    // The date is checked last, so a line with a bad read count and a bad date reports the read
    // count.
    const std::optional<QDate> since = lepionSince(f[9]);
    if (!since) return faulty(notADate(f[9]));
    ListLine l;
    l.state = ListLine::State::Ready;
    l.params = {{QStringLiteral("ISBN"), f[4]},
                {QStringLiteral("AUTHORFIRSTNAME"), f[0]},
                {QStringLiteral("AUTHORLASTNAME"), f[1]},
                {QStringLiteral("TITLE"), f[2]},
                {QStringLiteral("CATEGORY"), f[3]},
                {QStringLiteral("THEME"), f[5]},
                {QStringLiteral("READCOUNT"), *readCount},
                {QStringLiteral("AGE"), f[6].isEmpty() ? QVariant() : QVariant(*age)},
                {QStringLiteral("READVALUE"), f[8].isEmpty() ? QVariant() : QVariant(*readValue)},
                {QStringLiteral("SINCE"), since->isValid() ? QVariant(*since) : QVariant()},
                {QStringLiteral("NEW_IN_STOCK"), QVariant()}};
    return l;
}

} // namespace

QString programmeName(Kind kind)
{
    return kind == Kind::Antolin ? QStringLiteral("Antolin") : QStringLiteral("Lepion");
}

QString tableName(Kind kind)
{
    return programmeName(kind).toUpper();
}

QString generatorName(Kind kind)
{
    return kind == Kind::Antolin ? QStringLiteral("ANTOLIN_GEN") : QStringLiteral("LEPION_GEN");
}

QString cutField(const QString& line, int k)
{
    return cutFields(line, k + 1).constLast();
}

QString classOf(const QString& field)
{
    // "3" or "3-4" stays whole; "Kl. 3" starts with 'K', which is above '9', so it gives "3".
    if (field.isEmpty() || field.at(0) <= u'9') return field;
    QString digits;
    for (const QChar c : field)
        if (c >= u'0' && c <= u'9') digits += c;
    return digits;
}

std::optional<QDate> systemDate(const QString& text)
{
    static const QRegularExpression form(QStringLiteral("^(\\d{1,2})\\.(\\d{1,2})\\.(\\d{4}|\\d{2})$"));
    const QRegularExpressionMatch m = form.match(text.trimmed());
    if (!m.hasMatch()) return std::nullopt;
    int year = m.captured(3).toInt();
    // A two-digit year of 49 gives 2049, and 50 gives 1950.
    if (m.captured(3).size() == 2) year += year < 50 ? 2000 : 1900;
    // QDate rejects impossible days such as the 31st of February, giving nullopt.
    const QDate date(year, m.captured(2).toInt(), m.captured(1).toInt());
    if (!date.isValid()) return std::nullopt;
    return date;
}

std::optional<QDate> lepionSince(const QString& field)
{
    // Reorders "yyyy-mm-dd" into "dd.mm.yyyy". A field too short leaves pieces that fail the
    // pattern.
    const QString german = field.mid(8, 2) + u'.' + field.mid(5, 2) + u'.' + field.left(4);
    if (german == QLatin1String("00.00.0000")) return QDate();
    return systemDate(german);
}

std::optional<QStringList> readListFile(const QString& fileName)
{
    return TextFile::readFile(fileName);
}

ListLine prepareLine(Kind kind, const QString& line)
{
    // Nine fields for Antolin and ten for Lepion, up to the highest index each line reader uses.
    return kind == Kind::Antolin ? antolinLine(cutFields(line, 9)) : lepionLine(cutFields(line, 10));
}

QString insertSql(Kind kind)
{
    if (kind == Kind::Antolin)
        return QStringLiteral(
            "INSERT INTO Antolin (ID, ISBN, ISBN_DELIM, ISBN13, ISBN13_DELIM, AUTHOR, TITLE, PUBLISHER, "
            "READCOUNT, SINCE, CLASS, NEW_IN_STOCK)\n"
            "VALUES (:ID, :ISBN, :ISBN_DELIM, :ISBN13, :ISBN13_DELIM, :AUTHOR, :TITLE, :PUBLISHER, "
            ":READCOUNT, :SINCE, :CLASS, :NEW_IN_STOCK)");
    return QStringLiteral(
        "INSERT INTO Lepion (ID, ISBN, AUTHORFIRSTNAME, AUTHORLASTNAME, TITLE, CATEGORY, THEME, READCOUNT, "
        "AGE, READVALUE, SINCE, NEW_IN_STOCK)\n"
        "VALUES (:ID, :ISBN, :AUTHORFIRSTNAME, :AUTHORLASTNAME, :TITLE, :CATEGORY, :THEME, :READCOUNT, :AGE, "
        ":READVALUE, :SINCE, :NEW_IN_STOCK)");
}

QStringList faultyLineEntry(Kind kind, int index, const QString& line, const QString& error)
{
    QStringList entry{QStringLiteral("-------------------")};
    if (kind == Kind::Antolin) {
        const QStringList f = cutFields(line, 9);
        entry << QStringLiteral("Fehlerhafte /defekte Zeile in der Datei ANTOLINGESAMT.CSV in Zeile %1:")
                     .arg(index + 1)
              << line << error << QStringLiteral("  Autor: ") + f[0] << QStringLiteral("  Titel: ") + f[1]
              << QStringLiteral("  Verlag: ") + f[2] << QStringLiteral("  Klasse: ") + classOf(f[5])
              << QStringLiteral("  ISBN: ") + f[3].left(10)
              << QStringLiteral("  ISBN_DELIM: ") + f[3].left(13)
              << QStringLiteral("  ISBN13: ") + f[7].left(13)
              << QStringLiteral("  ISBN13_DELIM: ") + f[8].left(17);
        return entry;
    }
    const QStringList f = cutFields(line, 10);
    entry << line << error << QStringLiteral("  Autor: ") + f[0] + u' ' + f[1]
          << QStringLiteral("  Titel: ") + f[2] << QStringLiteral("  Kategorie: ") + f[3]
          << QStringLiteral("  Alter: ") + f[6] << QStringLiteral("  ISBN: ") + f[4];
    return entry;
}

bool isCheckpoint(Kind kind, int i, int lineCount)
{
    // For a file of 5 lines every index is a checkpoint, since i > -5.
    if (i > lineCount - 10) return true;
    if (i >= 100) return i % 100 == 0;
    return kind == Kind::Antolin && i % 10 == 0;
}

QString remainingTime(qint64 elapsedMs, qint64 done, qint64 total)
{
    qint64 seconds = 0;
    if (done > 0 && total > done)
        seconds = qint64(double(elapsedMs) / double(done) * double(total - done) / 1000.0);
    return QStringLiteral("%1:%2").arg(seconds / 60).arg(seconds % 60, 2, 10, QLatin1Char('0'));
}

QString errorLogFile(Kind kind)
{
    return QStringLiteral("Import%1.txt").arg(programmeName(kind));
}

Protocol Protocol::started(Kind kind)
{
    Protocol p;
    p.updated = {kRule, QStringLiteral("Aktualisiert"), kRule};
    p.added = {kRule, QStringLiteral("Neu aufgenommen"), kRule};
    // Lepion's error log gets no import heading; its first heading comes from startMatching.
    if (kind == Kind::Antolin) p.errors = {kRule, QStringLiteral("Fehlerprotokoll Import Antolin"), kRule};
    return p;
}

void Protocol::startMatching(Kind kind)
{
    errors << kRule
           << (kind == Kind::Antolin ? QStringLiteral("Fehlerprotokoll Datenabgleich")
                                     : QStringLiteral("Datenabgleich"))
           << kRule;
}

QStringList Protocol::lines() const
{
    QStringList out = updated;
    for (const QStringList* block : {&added, &notFound, &errors})
        out << *block << QString();
    return out;
}

void Protocol::append(const Protocol& more)
{
    // Lists are appended whole; a batch Protocol built by default has no headings, so only its
    // entries arrive.
    updated << more.updated;
    added << more.added;
    notFound << more.notFound;
    errors << more.errors;
}

} // namespace ReadProgramme
