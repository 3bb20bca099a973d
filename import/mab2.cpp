/*
 * Imports MAB2 files into books. TMab2Parser gathers field lines into a TMab2Record until a blank
 * line ends it. TMab2Import feeds the lines one by one, hands each finished record to TMab2Writer
 * and clears the parser. The writer binds the record's values, runs the chosen duplicate check,
 * finds or creates the publisher and author, and inserts or updates the book. It does this in one
 * transaction, opened when first needed and committed every batchSize records and at the end.
 * Counters, log lines and the run's cached publisher and author ids change only when a record was
 * written whole.
 */
#include "import/mab2.h"

#include "import/importvalues.h"
#include "platform/Clock.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace Mab2 {

QStringList freeFieldNames(Connection& conn)
{
    // The thirteen names come from the first row of settings: five free texts, then eight flags,
    // in the order the columns are listed.
    const ResultSet rs = conn.select(
        QStringLiteral("select ft1name, ft2name, ft3name, ft4name, ft5name, fb1name, fb2name, fb3name, "
                       "fb4name, fb5name, fb6name, fb7name, fb8name from settings"));
    QStringList names;
    for (int i = 0; i < 13; ++i)
        names << rs.value(0, i).toString();
    return names;
}

QString logFolder(const QString& chosen, const QString& importFile)
{
    // A folder chosen by the user wins; otherwise the log goes next to the import file.
    if (!chosen.isEmpty()) return chosen;
    return QFileInfo(importFile).absolutePath();
}

QString saveLog(const QStringList& lines, const QString& folder)
{
    const QString path = QDir(folder).filePath(kLogFileName);
    // QSaveFile writes to a temporary file and replaces the target only on commit, so a failed
    // write leaves an earlier log as it was.
    QSaveFile file(path);
    // The lines are joined with "\n", end with one more "\n", and are encoded as UTF-8.
    const QByteArray bytes = (lines.join(QLatin1Char('\n')) + QLatin1Char('\n')).toUtf8();
    // An empty path tells the caller that the log was not saved.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) return {};
    return path;
}

} // namespace Mab2

// ---------------------------------------------------------------- the record and its parser

bool TMab2Record::isEmpty() const
{
    // The line field is not checked, so a record whose only lines had unknown fields still counts
    // as empty.
    for (const QString* s : {&Title, &Subtitle1, &Subtitle2, &Subtitle3, &ISBN10, &ISBN13, &EAN, &Price,
                             &PublisherCity, &Publisher, &PublishingDate, &ImageURL, &Ausgabe, &Keywords})
        if (!s->isEmpty()) return false;
    for (const QString& a : Author)
        if (!a.isEmpty()) return false;
    return true;
}

namespace {

enum class FieldKind
{
    Author,
    Title,
    Ausgabe,
    Publisher,
    IsbnEan,
    Keywords
};

const QHash<QString, FieldKind>& fieldKinds()
{
    // ParseLine ignores any field number not listed here.
    static const QHash<QString, FieldKind> kinds{
        {QStringLiteral("100"), FieldKind::Author},    {QStringLiteral("104"), FieldKind::Author},
        {QStringLiteral("331"), FieldKind::Title},     {QStringLiteral("336"), FieldKind::Title},
        {QStringLiteral("370"), FieldKind::Title},     {QStringLiteral("403"), FieldKind::Ausgabe},
        {QStringLiteral("433"), FieldKind::Ausgabe},   {QStringLiteral("410"), FieldKind::Publisher},
        {QStringLiteral("412"), FieldKind::Publisher}, {QStringLiteral("425"), FieldKind::Publisher},
        {QStringLiteral("540"), FieldKind::IsbnEan},   {QStringLiteral("553"), FieldKind::IsbnEan},
        {QStringLiteral("902"), FieldKind::Keywords},  {QStringLiteral("907"), FieldKind::Keywords},
        {QStringLiteral("912"), FieldKind::Keywords},  {QStringLiteral("917"), FieldKind::Keywords}};
    return kinds;
}

} // namespace

TMab2Parser::TMab2Parser(const QString& countryCode) : m_countryCode(countryCode) {}

void TMab2Parser::clear()
{
    m_record = TMab2Record();
}

bool TMab2Parser::ParseLine(const QString& line, int lineNumber)
{
    // blanks alone end a record as an empty line does
    if (line.trimmed().isEmpty()) return true;
    // The number of the record's first non-blank line, kept for the refusal message. It is set
    // even when that line's field is unknown.
    if (m_record.line == 0) m_record.line = lineNumber;
    // A field line has a three-character field number, one more character, and the content from
    // index 4.
    const QString field = line.left(3);
    const auto kind = fieldKinds().constFind(field);
    // Unknown fields are skipped; only a blank line ends the record.
    if (kind == fieldKinds().constEnd()) return false;
    const QString content = line.mid(4);
    switch (*kind) {
    case FieldKind::Author:
        ParseAuthor(field, content);
        break;
    case FieldKind::Title:
        ParseTitle(field, content);
        break;
    case FieldKind::Ausgabe:
        ParseAusgabe(field, content);
        break;
    case FieldKind::Publisher:
        ParsePublisher(field, content);
        break;
    case FieldKind::IsbnEan:
        // The ISBN parser gets the whole line because its positions are counted from the start of
        // the line.
        ParseISBN_EAN(field, line);
        break;
    case FieldKind::Keywords:
        ParseKeywords(content);
        break;
    }
    return false;
}

void TMab2Parser::ParseAuthor(const QString& field, const QString& content)
{
    auto& a = m_record.Author;
    if (field == QLatin1String("100")) {
        // Field 100 always takes slot 0, the author that becomes the book's author row; a second
        // 100 overwrites it.
        a[0] = content;
        return;
    }
    // Each 104 fills the next empty slot from index 1 on; once all slots are full, further ones
    // are dropped.
    for (std::size_t i = 1; i < a.size(); ++i)
        if (a[i].isEmpty()) {
            a[i] = content;
            return;
        }
}

void TMab2Parser::ParseTitle(const QString& field, const QString& content)
{
    // Titles keep their blanks: the words of a title stay apart.
    if (field == QLatin1String("331")) {
        m_record.Title = content;
        return;
    }
    // the first subtitle that is still empty; a fourth is dropped
    for (QString* s : {&m_record.Subtitle1, &m_record.Subtitle2, &m_record.Subtitle3})
        if (s->isEmpty()) {
            *s = content;
            return;
        }
}

void TMab2Parser::ParseAusgabe(const QString& field, const QString& content)
{
    if (field == QLatin1String("403"))
        m_record.Ausgabe = content;
    else
        m_record.Ausgabe = m_record.Ausgabe + QStringLiteral(", ") + content;
}

void TMab2Parser::ParsePublisher(const QString& field, const QString& content)
{
    // Field 410 gives the city, 412 the publisher's name, and 425 the publishing date.
    if (field == QLatin1String("410"))
        m_record.PublisherCity = content;
    else if (field == QLatin1String("412"))
        m_record.Publisher = content;
    else
        m_record.PublishingDate = content;
}

void TMab2Parser::ParseISBN_EAN(const QString& field, const QString& line)
{
    if (field == QLatin1String("553")) {
        // This is the same text that ParseLine passes as content: everything from index 4.
        m_record.EAN = line.mid(4);
        return;
    }
    // "540aISBN 3-16-148410-X kart. : EUR 12.00 (DE)": the number from
    // character 10 to the first blank of the next 18 characters.
    const qsizetype blank = line.mid(9, 18).indexOf(QLatin1Char(' '));
    // Without a blank in that window, the rest of the line is taken.
    const QString isbn = blank < 0 ? line.mid(9) : line.mid(9, blank);
    const qsizetype length = isbn.size();
    // 13 characters are the hyphenated ISBN-10
    if (length == 13)
        m_record.ISBN10 = isbn;
    else
        m_record.ISBN13 = isbn;
    // The price comes from the first 540 line that yields one; later 540 lines set only the
    // numbers.
    if (!m_record.Price.isEmpty()) return;
    // The price stands before the country code: "12.00 (DE)". Positions
    // count from 1 here; the walk never enters the number.
    const qsizetype at = line.indexOf(m_countryCode);
    // With no country code configured, or none found in the line, there is no price.
    if (at < 0 || m_countryCode.isEmpty()) return;
    // With code "DE" in the example, pos starts at the index of "D" minus 2, so the first
    // character read (at pos - 1) is the last "0" of "12.00". Characters are prepended until a
    // blank, which gives "12.00". The bound pos > length + 10 keeps the walk to the right of the
    // ISBN and the blank after it.
    for (qsizetype pos = at + 1 - 3; pos > length + 10 && line.at(pos - 1) != QLatin1Char(' '); --pos)
        m_record.Price.prepend(line.at(pos - 1));
}

void TMab2Parser::ParseKeywords(const QString& content)
{
    // Each "|" is removed from a keyword, and the keywords are joined with ", " in the order of
    // their fields.
    const QString keyword = QString(content).remove(QLatin1Char('|'));
    m_record.Keywords =
        m_record.Keywords.isEmpty() ? keyword : m_record.Keywords + QStringLiteral(", ") + keyword;
}

// ---------------------------------------------------------------- the writer

namespace {

// One savepoint name serves each record in turn; it is released or rolled back before the next
// record sets it again.
const QString kSavepoint = QStringLiteral("SAVEPOINT MAB2_RECORD");
const QString kRelease = QStringLiteral("RELEASE SAVEPOINT MAB2_RECORD ONLY");
const QString kRollback = QStringLiteral("ROLLBACK TO SAVEPOINT MAB2_RECORD");

// File values are compared as long texts, so that a value longer than the
// column finds nothing instead of failing.
const QString kCount = QStringLiteral(
    "SELECT count (*) as anzahl from books where\n"
    "(ISBN is not null AND ISBN = cast(:ISBN13 as varchar(8000)))\n"
    "OR (ISBN_SHORT is not null AND ISBN_SHORT = cast(:ISBN10 as varchar(8000)))\n"
    "OR (barcode is not null AND substring(barcode from 1 for 2)!='20' AND barcode = cast(:EAN as "
    "varchar(8000)))");

// For an insert, empty texts are bound as null, and insertBook adds the flags as 0 or 1 and PMark
// as 1 only for a marked duplicate.
const QString kInsert = QStringLiteral(
    "INSERT INTO books (AuthorID, PublisherID, Title, Subtitle, Subtitle2, \n"
    "ISBN, ISBN_SHORT, BARCODE, Price, PublishingDate, Keywords, Edition,\n"
    "Freetext1, Freetext2, Freetext3, Freetext4, Freetext5,\n"
    "Freeboolean1, Freeboolean2, Freeboolean3, Freeboolean4, Freeboolean5, Freeboolean6, Freeboolean7, "
    "Freeboolean8, PMark)\n"
    "VALUES(:AUTHORID, :PUBLISHERID, :TITLE, :SUBTITLE, :SUBTITLE2, :ISBN13, :ISBN10, :EAN, :PRICE, "
    ":PUBLISHINGDATE, :KEYWORDS, :EDITION, :FT1, :FT2, :FT3, :FT4, :FT5, :FB1, :FB2, :FB3, :FB4, :FB5, :FB6, "
    ":FB7, :FB8, :PMARK)");

// A value that is not given keeps the column; so does a free text left empty
// and a flag not ticked (bound as null).
const QString kUpdate = QStringLiteral(
    "UPDATE books SET\n"
    "authorid = coalesce(:AUTHORID, AuthorID)\n,PublisherID = coalesce(:PUBLISHERID, PublisherID)\n"
    ",title = coalesce(:TITLE, Title)\n,subtitle = coalesce(:SUBTITLE, subTitle)\n"
    ",subtitle2 = coalesce(:SUBTITLE2, subTitle2)\n,ISBN = coalesce(:ISBN13, ISBN)\n"
    ",ISBN_SHORT = coalesce(:ISBN10, ISBN_SHORT)\n"
    // the library's own code (20...) is on the medium's label: it stays
    ",barcode = case when barcode starting with '20' then barcode else coalesce(:EAN, barcode) end\n"
    ",price = coalesce(:PRICE, price)\n,PublishingDate = coalesce(:PUBLISHINGDATE, PublishingDate)\n"
    ",keywords = coalesce(:KEYWORDS, Keywords)\n,edition = coalesce(:EDITION, edition)\n"
    ",Freetext1 = coalesce(:FT1, Freetext1), Freetext2 = coalesce(:FT2, Freetext2)"
    ", Freetext3 = coalesce(:FT3, Freetext3), Freetext4 = coalesce(:FT4, Freetext4)"
    ", Freetext5 = coalesce(:FT5, Freetext5)\n"
    ",Freeboolean1 = coalesce(:FB1, Freeboolean1), Freeboolean2 = coalesce(:FB2, Freeboolean2)"
    ", Freeboolean3 = coalesce(:FB3, Freeboolean3), Freeboolean4 = coalesce(:FB4, Freeboolean4)"
    ", Freeboolean5 = coalesce(:FB5, Freeboolean5), Freeboolean6 = coalesce(:FB6, Freeboolean6)"
    ", Freeboolean7 = coalesce(:FB7, Freeboolean7), Freeboolean8 = coalesce(:FB8, Freeboolean8)\n"
    "WHERE (ISBN is not null AND ISBN = cast(:ISBN13 as varchar(8000)))\n"
    "OR (ISBN_SHORT is not null AND ISBN_SHORT = cast(:ISBN10 as varchar(8000)))\n"
    "OR (barcode is not null AND substring(barcode from 1 for 2)!='20' AND barcode = cast(:EAN as "
    "varchar(8000)))");

// With a city, both name and city must match; when several publishers match, the lowest ID wins.
const QString kPublisherWithCity =
    QStringLiteral("select first 1 ID from PUBLISHERS where NAME = cast(:NAME as varchar(8000)) "
                   "AND CITY = cast(:CITY as varchar(8000)) order by ID");
// Used when the record has no city: any publisher with that name, the lowest ID first.
const QString kPublisherByName =
    QStringLiteral("select first 1 ID from PUBLISHERS where NAME = cast(:NAME as varchar(8000)) order by ID");
// Rows made by the imports carry -1 as their users.
const QString kInsertPublisher =
    QStringLiteral("insert into PUBLISHERS (NAME, CITY, CREATEDATE, CREATEUSER, UPDATEDATE, UPDATEUSER) "
                   "values (:NAME, :CITY, :TODAY, -1, :TODAY, -1) returning ID");

QVariant text(const QString& s)
{
    // Empty texts are bound as null, so the update's coalesce keeps the column and the insert
    // stores null.
    return s.isEmpty() ? QVariant() : QVariant(s);
}

// Field 100: "last name, first name"; without a comma all of it is the last name.
void splitAuthor(const QString& author, QString& lastName, QString& firstName)
{
    // "Last, First" gives last name "Last" and first name "First" (only one blank after the comma
    // is dropped); "Last" alone gives no first name.
    const qsizetype comma = author.indexOf(QLatin1Char(','));
    lastName = comma < 0 ? author : author.left(comma);
    firstName = comma < 0 ? QString() : author.mid(comma + 1);
    if (firstName.startsWith(QLatin1Char(' '))) firstName.remove(0, 1);
}

// The engine's message on one line, for the log.
QString oneLine(const QString& message)
{
    // Empty lines are dropped, the rest are joined with " / ", and runs of whitespace are
    // collapsed.
    return message.split(QLatin1Char('\n'), Qt::SkipEmptyParts).join(QStringLiteral(" / ")).simplified();
}

// What a publisher is remembered by in a run: name and city, or the name
// alone (any city).
QString publisherKey(const TMab2Record& r)
{
    // The prefixes keep a name-only key apart from a name-and-city key, so a book without a city
    // never reuses an id that was looked up with a city.
    return r.PublisherCity.isEmpty() ? QStringLiteral("N\x1f") + r.Publisher
                                     : QStringLiteral("C\x1f") + r.Publisher + QChar(0x1f) + r.PublisherCity;
}

// The connection is gone: nothing later can be written either.
bool connectionLost(const DbError& e)
{
    // Network and I/O errors are passed on instead of becoming a refused record.
    return e.hasCode(DbError::NetworkError) || e.hasCode(DbError::IoError);
}

} // namespace

// The record's values as they are bound.
struct TMab2Writer::Values
{
    SqlParams params;
    bool hasIdentifier = false; // ISBN-13, ISBN-10 or EAN
};

// What one record changes, applied only when it was written whole.
struct TMab2Writer::Outcome
{
    // Added to the writer's counters only after the record has succeeded.
    TMab2Counters delta;
    QStringList log;
    // Ids found or created for this record. They are merged into the run's caches only on success,
    // so the id of a rolled-back row is never reused.
    QHash<QString, QVariant> publishers, authors;
};

TMab2Writer::TMab2Writer(Connection& conn, const TMab2Options& options) : m_conn(conn), m_options(options) {}

TMab2Writer::~TMab2Writer() = default;

Transaction& TMab2Writer::transaction()
{
    // The transaction begins with the first statement of a batch and lives until commit().
    if (!m_tra) m_tra.emplace(m_conn.beginTransaction());
    return *m_tra;
}

void TMab2Writer::commit()
{
    if (m_tra) {
        m_tra->commit();
        // Resetting it lets the next record begin a fresh transaction.
        m_tra.reset();
    }
    // The batch count restarts even when no transaction was open.
    m_inBatch = 0;
}

void TMab2Writer::InsertRecord(const TMab2Record& r)
{
    if (r.isEmpty()) return; // two empty lines in a row
    // Every non-empty record counts as a title, whether it is written, skipped or refused.
    ++m_counters.anzTitel;
    Values v;
    QString problem;
    if (valuesOf(r, v, problem))
        writeWhole(r, v);
    else
        refuse(r, problem);
    // Written and refused records both count toward the batch. Example: a batch size of 50 commits
    // after records 50, 100 and so on, and ImportData commits the rest.
    if (++m_inBatch >= m_options.batchSize) commit();
}

bool TMab2Writer::valuesOf(const TMab2Record& r, Values& v, QString& problem) const
{
    bool priceOk = true;
    bool dateOk = true;
    // Text fields are bound as text or null; price and date go through the import converter, which
    // gives Money and QDate.
    v.params = {{QStringLiteral("TITLE"), text(r.Title)},
                {QStringLiteral("SUBTITLE"), text(r.Subtitle1)},
                {QStringLiteral("SUBTITLE2"), text(r.Subtitle2)},
                {QStringLiteral("ISBN13"), text(r.ISBN13)},
                {QStringLiteral("ISBN10"), text(r.ISBN10)},
                {QStringLiteral("EAN"), text(r.EAN)},
                {QStringLiteral("PRICE"), ImportValues::ConvertImportValue('P', r.Price.trimmed(), &priceOk)},
                {QStringLiteral("PUBLISHINGDATE"),
                 ImportValues::ConvertImportValue('D', r.PublishingDate.trimmed(), &dateOk)},
                {QStringLiteral("KEYWORDS"), text(r.Keywords)},
                {QStringLiteral("EDITION"), text(r.Ausgabe)}};
    // Without any identifier, no duplicate can be found and no update is possible.
    v.hasIdentifier = !r.ISBN13.isEmpty() || !r.ISBN10.isEmpty() || !r.EAN.isEmpty();
    // the database would refuse these literals
    if (!dateOk) problem = QStringLiteral("Erscheinungsjahr ist kein Datum: ") + r.PublishingDate;
    // When both are wrong, the price message replaces the date message.
    if (!priceOk) problem = QStringLiteral("Preis ist keine Zahl: ") + r.Price;
    return priceOk && dateOk;
}

void TMab2Writer::writeWhole(const TMab2Record& r, const Values& v)
{
    // A record that may make a publisher or an author writes several rows: a
    // savepoint keeps it whole. Otherwise its one statement is whole anyway.
    const bool several = (!r.Publisher.isEmpty() && !m_publishers.contains(publisherKey(r))) ||
                         (!r.Author[0].isEmpty() && !m_authors.contains(r.Author[0]));
    Transaction& tra = transaction();
    if (several) tra.execute(kSavepoint);
    Outcome out;
    try {
        write(r, v, out);
        if (several) tra.execute(kRelease);
    } catch (const DbError& e) {
        // Passed on, so the exception leaves InsertRecord and ImportData and the import stops.
        if (connectionLost(e)) throw;
        // Rolling back to the savepoint undoes any publisher or author already written for this
        // record, and the transaction stays usable for the next record.
        if (several) tra.execute(kRollback);
        // Without a savepoint, the failed statement is the record's only write, so only the
        // refusal is logged.
        refuse(r, oneLine(e.message()));
        return;
    }
    // Applied only here, after success; a refused record adds only to anzAbgelehnt.
    m_counters.anzDubletten += out.delta.anzDubletten;
    m_counters.anzMarkiert += out.delta.anzMarkiert;
    m_counters.anzUpdate += out.delta.anzUpdate;
    m_counters.anzIgnoriert += out.delta.anzIgnoriert;
    m_protokoll << out.log;
    // Inserting one QHash into another adds its entries to the run's caches.
    m_publishers.insert(out.publishers);
    m_authors.insert(out.authors);
}

void TMab2Writer::write(const TMab2Record& r, const Values& v, Outcome& out)
{
    const Mab2DuplicateCheck check = m_options.check;
    // With no check, the count query is not run and every record is inserted unmarked.
    const int found = check == Mab2DuplicateCheck::None ? 0 : duplicateCount(v);
    if (found >= 1) {
        ++out.delta.anzDubletten;
        // Skip: the duplicate is logged as first name, last name, ISBN-13 and title, and nothing
        // is written.
        if (check == Mab2DuplicateCheck::Skip) {
            // skipped records make no author or publisher
            ++out.delta.anzIgnoriert;
            QString lastName, firstName;
            splitAuthor(r.Author[0], lastName, firstName);
            out.log << firstName + QStringLiteral(" ") + lastName + QStringLiteral("; ") + r.ISBN13 +
                           QStringLiteral("; ") + r.Title;
            return;
        }
    }
    // A copy, so the values built by valuesOf stay unchanged.
    Values bound = v;
    // Looking up or creating the publisher and author can write rows, which is why writeWhole may
    // need a savepoint.
    bound.params.insert(QStringLiteral("PUBLISHERID"), publisherId(r, out));
    bound.params.insert(QStringLiteral("AUTHORID"), authorId(r, out));
    for (int i = 0; i < 5; ++i)
        bound.params.insert(QStringLiteral("FT%1").arg(i + 1), text(m_options.stamp.freeTexts[i]));
    // Every book matching any of the identifiers gets the given values. found > 0 implies an
    // identifier, so updateBooks runs its statement here.
    if (check == Mab2DuplicateCheck::Update && found > 0) {
        if (updateBooks(bound)) ++out.delta.anzUpdate;
        return;
    }
    // ImportAndMark inserts the duplicate with PMark 1. A count of 3 counts as one duplicate, just
    // like a count of 1.
    const bool marked = check == Mab2DuplicateCheck::ImportAndMark && found > 0;
    insertBook(bound, marked);
    if (marked) ++out.delta.anzMarkiert;
}

int TMab2Writer::duplicateCount(const Values& v)
{
    // A record with no ISBN or EAN is not queried and counts as new.
    if (!v.hasIdentifier) return 0;
    // Barcodes starting with "20" are never matched, because the query excludes them.
    return transaction().scalar(kCount, v.params).toInt();
}

QVariant TMab2Writer::publisherId(const TMab2Record& r, Outcome& out)
{
    if (r.Publisher.isEmpty()) return {};
    // Without a city any publisher of that name will do.
    const bool withCity = !r.PublisherCity.isEmpty();
    const QString key = publisherKey(r);
    // The run's cache is asked first, then this record's own outcome.
    if (const auto known = m_publishers.constFind(key); known != m_publishers.constEnd()) return *known;
    if (const auto known = out.publishers.constFind(key); known != out.publishers.constEnd()) return *known;
    const SqlParams params{{QStringLiteral("NAME"), r.Publisher},
                           {QStringLiteral("CITY"), text(r.PublisherCity)},
                           {QStringLiteral("TODAY"), Clock::today()}};
    Transaction& tra = transaction();
    // A null result from the lookup is taken to mean that no such publisher exists.
    QVariant id = tra.scalar(withCity ? kPublisherWithCity : kPublisherByName, params);
    // The insert returns the new ID through its returning clause.
    if (id.isNull()) id = tra.scalar(kInsertPublisher, params);
    // Remembered only in the outcome; the run's cache learns the id once the record is written
    // whole.
    out.publishers.insert(key, id);
    return id;
}

QVariant TMab2Writer::authorId(const TMab2Record& r, Outcome& out)
{
    const QString& author = r.Author[0];
    if (author.isEmpty()) return {};
    // Authors are cached by the field's full text, so "Last, First" and "Last,First" are looked up
    // separately.
    if (const auto known = m_authors.constFind(author); known != m_authors.constEnd()) return *known;
    QString lastName, firstName;
    splitAuthor(author, lastName, firstName);
    // The procedure's R_AUTHORID output is the id; the user id and mandant come from the import
    // options.
    const QVariantMap result = transaction().callProcedure(
        QStringLiteral("P_GET_AUTHOR_BY_NAME"), {{QStringLiteral("p_firstname"), firstName},
                                                 {QStringLiteral("p_lastname"), lastName},
                                                 {QStringLiteral("p_Userid"), m_options.userId},
                                                 {QStringLiteral("p_Mandant"), m_options.mandant}});
    const QVariant id = result.value(QStringLiteral("R_AUTHORID"));
    out.authors.insert(author, id);
    return id;
}

void TMab2Writer::insertBook(const Values& v, bool marked)
{
    SqlParams params = v.params;
    for (int i = 0; i < 8; ++i)
        params.insert(QStringLiteral("FB%1").arg(i + 1), m_options.stamp.flags[i] ? 1 : 0);
    params.insert(QStringLiteral("PMARK"), marked ? 1 : 0);
    transaction().execute(kInsert, params);
}

bool TMab2Writer::updateBooks(const Values& v)
{
    if (!v.hasIdentifier) return false;
    SqlParams params = v.params;
    for (int i = 0; i < 8; ++i)
        params.insert(QStringLiteral("FB%1").arg(i + 1), m_options.stamp.flags[i] ? QVariant(1) : QVariant());
    // This can change several books when different rows match the ISBN-13, the ISBN-10 or the EAN.
    transaction().execute(kUpdate, params);
    return true;
}

void TMab2Writer::refuse(const TMab2Record& r, const QString& reason)
{
    ++m_counters.anzAbgelehnt;
    QString lastName, firstName;
    splitAuthor(r.Author[0], lastName, firstName);
    // Example line: "Nicht importiert (Zeile 12): First Last; <ISBN-13>; <title> - Preis ist keine
    // Zahl: 12 EUR".
    m_protokoll << QStringLiteral("Nicht importiert (Zeile %1): ").arg(r.line) + firstName +
                       QStringLiteral(" ") + lastName + QStringLiteral("; ") + r.ISBN13 +
                       QStringLiteral("; ") + r.Title + QStringLiteral(" - ") + reason;
}

// ---------------------------------------------------------------- the whole import

TMab2Import::TMab2Import(Connection& conn, const TMab2Options& options)
    : m_parser(options.countryCode), m_writer(conn, options)
{
}

bool TMab2Import::ImportData(const QStringList& lines, const std::function<bool(int)>& progress)
{
    for (int i = 0; i < lines.size(); ++i) {
        // Line numbers count from 1 for the log. A true result means a blank line has ended the
        // record collected so far.
        if (m_parser.ParseLine(lines.at(i), i + 1)) {
            // An empty record, from several blank lines in a row, is ignored by InsertRecord.
            m_writer.InsertRecord(m_parser.record());
            m_parser.clear();
        }
        // progress receives the number of lines handled so far; a false answer cancels the import.
        if (progress && !progress(i + 1)) {
            // between two lines: the record being collected is not complete
            m_parser.clear();
            // Records already written in the open batch are committed, not rolled back.
            m_writer.commit();
            return false;
        }
    }
    // the last record of a file that does not end with an empty line
    m_writer.InsertRecord(m_parser.record());
    m_parser.clear();
    m_writer.commit();
    return true;
}
