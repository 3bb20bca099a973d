/*
 * Runs one matching of a reading programme in two stages that share the connection, the clock, the
 * protocol and the counters. importList empties the programme's list table and fills it from the
 * list file's lines in one transaction. matchStock loads that table into a ListIndex in memory,
 * then walks every medium of BOOKS in batches. For each medium, keysOf builds the keys, lookUp
 * finds a list row by number or by title and author, writeMark updates the medium's columns when
 * they change, and flagNewInStock marks the matching list rows. Only committed batches reach
 * m_protocol.
 */
#include "catalogue/readprogramme.h"

#include "platform/Connection.h"
#include "platform/DbError.h"
#include "tools/textfile.h"

#include <QDir>
#include <QHash>
#include <QSet>

namespace ReadProgramme {

namespace {

const QString kStar = QStringLiteral("*");

// keysOf uses this for every Antolin key but the author, so "" gives "*" and "978" stays "978".
QString orStar(const QString& s)
{
    return s.isEmpty() ? kStar : s;
}

// The database compares texts as if padded with blanks: "Muster, " equals
// "Muster,". Keys drop the trailing blanks so that the maps agree.
QString padKey(const QString& s)
{
    qsizetype n = s.size();
    // Only the character ' ' counts. A text of blanks alone gives an empty key, which add and all
    // treat as no value.
    while (n > 0 && s.at(n - 1) == u' ')
        --n;
    return s.left(n);
}

QString withoutApostrophes(QString s)
{
    // The parameter is a copy, so the caller's text is unchanged; "O'Neil" gives "ONeil".
    return s.remove(u'\'');
}

QString titleKey(const QStringList& parts)
{
    QStringList keys;
    for (const QString& p : parts)
        keys << padKey(p);
    // Joining with U+001F keeps each part in its place. Empty parts still give a non-empty key,
    // such as one separator for two empty parts, so add stores rows without title and author too.
    return keys.join(QChar(0x1F));
}

QString str(const QVariant& v)
{
    // A null column and an empty one both become the empty text, which gives the same key.
    return v.isNull() ? QString() : v.toString();
}

qint64 idOrNull(const QVariant& v)
{
    // -1 marks a null column, as Mark's listId and numRead use it; a stored 0 stays 0.
    return v.isNull() ? -1 : v.toLongLong();
}

// The columns of the media query, in its order.
enum MediaColumn
{
    cId,
    cAntolin,
    cListId,
    cNumRead,
    cSince,
    cReadersAge,
    cIsbnShort,
    cIsbn,
    cBarcode,
    cTitle,
    cLastName,
    cFirstName
};

// The left outer join keeps media without an author. Their name columns come back null and str
// makes them empty, so an Antolin author key becomes ", " and a Lepion one ",".
const QString kMediaSql = QStringLiteral(
    "select b.ID, b.ANTOLIN, b.ANTOLIN_ID, b.ANTOLIN_NUMREAD, b.ANTOLIN_SINCE, b.READERSAGE, b.ISBN_SHORT, "
    "b.ISBN, b.BARCODE, b.TITLE, a.LASTNAME, a.FIRSTNAME\n"
    "from BOOKS b left outer join AUTHORS a on b.AUTHORID = a.ID\n"
    "order by b.ID");

} // namespace

MediumKeys keysOf(Kind kind, const QString& isbnShort, const QString& isbn, const QString& barcode,
                  const QString& title, const QString& lastName, const QString& firstName)
{
    MediumKeys k;
    k.lastName = lastName;
    k.firstName = firstName;
    // Lepion keeps empty values as they are, so an empty ISBN leaves isbn empty and matchMedium
    // skips the lookup. Its author has no blank after the comma.
    if (kind == Kind::Lepion) {
        k.isbn = isbn.left(10);
        k.title = title;
        k.author = lastName + u',' + firstName;
        return k;
    }
    k.isbn = orStar(isbnShort.left(10));
    // remove works on the copy: "978-3-12-345678-9" gives "9783123456789".
    k.isbn13 = orStar(QString(isbn).remove(u'-'));
    k.isbnDelim = orStar(isbn);
    k.ean = orStar(barcode);
    k.title = orStar(title);
    k.author = lastName + QStringLiteral(", ") + firstName;
    return k;
}

QString searchLine(Kind kind, const MediumKeys& k, bool found, bool byNumber)
{
    // The suffix goes only on found lines. A not-found line begins "Nicht gefunden" whatever
    // byNumber is.
    const QString suffix =
        byNumber ? QStringLiteral("   --> ISBN/EAN GEFUNDEN") : QStringLiteral("   --> Titel+Autor GEFUNDEN");
    if (kind == Kind::Lepion) {
        const QString rest = QStringLiteral(" -- Titel:") + k.title + QStringLiteral(" -- Autor:") + k.author;
        if (!found) return QStringLiteral("Nicht gefunden --> ISBN:") + k.isbn + rest;
        return QStringLiteral("Suche nach ISBN:") + k.isbn + rest + suffix;
    }
    const QString rest = QStringLiteral(" -- EAN:") + k.ean + QStringLiteral(" -- Titel:") + k.title +
                         QStringLiteral(" -- Autor:") + k.author;
    if (!found) return QStringLiteral("Nicht gefunden --> ISBN:") + k.isbn + rest;
    return QStringLiteral("Suche nach ISBN10/13:") + k.isbn + u'/' + k.isbn13 + rest + suffix;
}

// The list table in memory: its rows in the order of their ids and maps from
// each key column to the first row that carries the value.
struct TReadProgrammeRun::ListIndex
{
    // One list row as the matching writes it into a medium; readCount is -1 when the column is
    // null.
    struct Entry
    {
        qint64 id = 0;
        QDate since;
        qint64 readCount = -1;
        QString age; // Antolin's class, Lepion's age
    };
    using Map = QHash<QString, QVector<int>>; // every row with the value, the first first
    // Indexed by the row numbers the maps hold. Rows are appended in ID order, so a smaller row
    // number is an earlier list row.
    QVector<Entry> rows;
    // byIsbn13 and byDelim stay empty for Lepion. byTitle's key has two parts for Antolin (title,
    // author) and three for Lepion (title, last name, first name).
    Map byIsbn, byIsbn13, byDelim, byTitle;

    static void add(Map& map, const QString& value, int row)
    {
        const QString key = padKey(value);
        // Empty keys are never stored, so a medium without a value cannot match a list row without
        // one. Duplicates append, and load adds rows in increasing order, so each vector is
        // ascending.
        if (!key.isEmpty()) map[key].append(row);
    }
    static const QVector<int>* all(const Map& map, const QString& value)
    {
        const QString key = padKey(value);
        if (key.isEmpty()) return nullptr;
        const auto it = map.constFind(key);
        // Points into the map and stays valid while the map is not changed.
        return it == map.constEnd() ? nullptr : &*it;
    }
    static int find(const Map& map, const QString& value)
    {
        const QVector<int>* rows = all(map, value);
        // add creates a vector only by appending, so it is never empty and first() is its smallest
        // row.
        return rows ? rows->first() : -1;
    }
    // The first row among the candidates (-1 for none).
    static int first(std::initializer_list<int> candidates)
    {
        int best = -1;
        for (const int c : candidates)
            if (c >= 0 && (best < 0 || c < best)) best = c;
        return best;
    }
    void load(Connection& conn, Kind kind);
    // The row a medium is found by, and whether by number.
    int lookUp(Kind kind, const MediumKeys& k, bool* byNumber) const;
};

void TReadProgrammeRun::ListIndex::load(Connection& conn, Kind kind)
{
    const QString sql =
        kind == Kind::Antolin
            ? QStringLiteral("select ID, SINCE, READCOUNT, CLASS, ISBN, ISBN13, ISBN13_DELIM, TITLE, AUTHOR "
                             "from ANTOLIN order by ID")
            : QStringLiteral("select ID, SINCE, READCOUNT, AGE, ISBN, TITLE, AUTHORLASTNAME, AUTHORFIRSTNAME "
                             "from LEPION order by ID");
    std::unique_ptr<Cursor> cursor = conn.openCursor(sql);
    QVector<Row> chunk;
    while (cursor->fetch(chunk, 2000) > 0) {
        for (const Row& r : chunk) {
            // Taken before the append, so it is the new entry's index in rows.
            const int row = int(rows.size());
            // Columns follow the select: 0 ID, 1 SINCE, 2 READCOUNT (null becomes -1), 3 CLASS or
            // AGE.
            rows.append({r[0].toLongLong(), r[1].toDate(), idOrNull(r[2]), str(r[3])});
            add(byIsbn, str(r[4]), row);
            if (kind == Kind::Antolin) {
                add(byIsbn13, str(r[5]), row);
                add(byDelim, str(r[6]), row);
                // TITLE then AUTHOR, the order in which lookUp builds the key from the medium's
                // title and "Last, First" author.
                add(byTitle, titleKey({str(r[7]), str(r[8])}), row);
            } else {
                // The select puts AUTHORLASTNAME before AUTHORFIRSTNAME, matching lookUp's order
                // of last name, then first name.
                add(byTitle, titleKey({str(r[5]), str(r[6]), str(r[7])}), row);
            }
        }
        chunk.clear();
    }
}

int TReadProgrammeRun::ListIndex::lookUp(Kind kind, const MediumKeys& k, bool* byNumber) const
{
    int row = -1;
    if (kind == Kind::Antolin) {
        const QString isbn = k.isbn.left(10);
        // Each number key is cut to the length of its list column (10, 13, 13, 13, 17). first
        // takes the earliest list row among all hits, not the first key that hits: an ISBN hit on
        // row 40 and an EAN hit on row 7 give 7.
        row = first({find(byIsbn, isbn), find(byIsbn13, isbn), find(byIsbn13, k.ean.left(13)),
                     find(byIsbn13, k.isbn13.left(13)), find(byDelim, k.isbnDelim.left(17))});
    } else {
        row = find(byIsbn, k.isbn);
    }
    *byNumber = row >= 0;
    if (row >= 0) return row;
    // Apostrophes are removed before the cut at 300 characters.
    const QString title = withoutApostrophes(k.title).left(300);
    if (kind == Kind::Antolin) return find(byTitle, titleKey({title, withoutApostrophes(k.author)}));
    return find(byTitle, titleKey({title, withoutApostrophes(k.lastName), withoutApostrophes(k.firstName)}));
}

TReadProgrammeRun::TReadProgrammeRun(Connection& conn, Kind kind)
    : m_conn(conn), m_kind(kind), m_protocol(Protocol::started(kind))
{
}

int TReadProgrammeRun::countMarked()
{
    // Both kinds write their mark into ANTOLIN, so this counts the marked media of either
    // programme.
    return m_conn.scalar(QStringLiteral("select count(*) from BOOKS where ANTOLIN = 1")).toInt();
}

int TReadProgrammeRun::countMedia()
{
    return m_conn.scalar(QStringLiteral("select count(*) from BOOKS")).toInt();
}

void TReadProgrammeRun::progress(Stage stage, int done, int total)
{
    // The remaining time uses m_clock since its last restart, which importList and matchStock each
    // do first.
    if (onProgress) onProgress(stage, done, total, remainingTime(m_clock.elapsed(), done, total));
}

void TReadProgrammeRun::saveErrorLog()
{
    TextFile::writeAnsiLines(QDir(folder).filePath(errorLogFile(m_kind)), m_protocol.errors);
    m_errorsDirty = false;
}

QString TReadProgrammeRun::saveProtocol()
{
    const QString path = QDir(folder).filePath(kProtocolFile);
    return TextFile::writeAnsiLines(path, m_protocol.lines()) ? path : QString();
}

// Lepion's indices are off while its list is written and rebuilt afterwards.
// Another workstation that reads the table keeps them on: the import is then
// only slower.
void TReadProgrammeRun::switchIndices(bool active)
{
    try {
        m_conn.callProcedure(
            QStringLiteral("P_TOGGLEINDICES"),
            {{QStringLiteral("P_TABLENAME"), tableName(m_kind)},
             {QStringLiteral("P_TYPE"), active ? QStringLiteral("ACTIVE") : QStringLiteral("INACTIVE")}});
    } catch (const DbError&) {
    }
    // Also runs after a failed toggle, because the catch swallows the DbError.
    m_conn.clearStatementCache();
}

bool TReadProgrammeRun::importList(const QStringList& lines)
{
    // A second call starts again with fresh headings, a zero count and ID 1.
    m_protocol = Protocol::started(m_kind);
    m_stored = 0;
    m_clock.restart();
    progress(Stage::Import, 0, int(lines.size()));
    bool stopped = false;
    // Indices go off before the transaction and back on after it on every path; the catch turns
    // them on before rethrowing.
    if (m_kind == Kind::Lepion) switchIndices(false);
    try {
        Transaction tra = m_conn.beginTransaction();
        // The delete and all inserts share one transaction, so a rollback on cancel keeps the old
        // list.
        tra.execute(QStringLiteral("delete from %1").arg(tableName(m_kind)));
        importLines(tra, lines, stopped);
        if (stopped)
            tra.rollback();
        else
            tra.commit();
    } catch (...) {
        if (m_kind == Kind::Lepion) switchIndices(true);
        throw;
    }
    if (m_kind == Kind::Lepion) switchIndices(true);
    // After a rollback no row stayed, so m_stored drops to 0. Otherwise the generator gets the
    // highest ID given, which equals m_stored.
    if (stopped)
        m_stored = 0;
    else
        m_conn.setGenerator(generatorName(m_kind), m_stored);
    // Saves errors logged after the last checkpoint, as when the loop stopped on a cancel.
    if (m_errorsDirty) saveErrorLog();
    return !stopped;
}

void TReadProgrammeRun::importLines(Transaction& tra, const QStringList& lines, bool& stopped)
{
    const int n = int(lines.size());
    const QString sql = insertSql(m_kind);
    // Starts at 1, because index 0 is the header line.
    for (int i = 1; i < n; ++i) {
        if (isCancelled()) {
            stopped = true;
            return;
        }
        ListLine line = prepareLine(m_kind, lines[i]);
        if (line.state == ListLine::State::Ready) {
            // IDs count only stored lines. A skipped or faulty line takes none, so the IDs run 1,
            // 2, 3 without gaps.
            line.params.insert(QStringLiteral("ID"), m_stored + 1);
            try {
                tra.execute(sql, line.params);
                ++m_stored;
            } catch (const DbError& e) {
                // A database error makes a ready line faulty, so it reaches the error log like a
                // line that did not convert.
                line.state = ListLine::State::Faulty;
                line.error = e.message();
            }
        }
        if (line.state == ListLine::State::Faulty) {
            m_protocol.errors << faultyLineEntry(m_kind, i, lines[i], line.error);
            m_errorsDirty = true;
        }
        // With 1000 lines, Lepion reports at 100, 200, … 900 and at every index from 991 on.
        if (isCheckpoint(m_kind, i, n)) {
            if (m_errorsDirty) saveErrorLog();
            progress(Stage::Import, i, n);
        }
    }
}

bool TReadProgrammeRun::matchStock()
{
    m_protocol.startMatching(m_kind);
    ListIndex list;
    // The list is read once, before the media, and every lookup then runs against memory.
    list.load(m_conn, m_kind);
    const int total = countMedia();
    m_clock.restart();
    progress(Stage::Matching, 0, total);
    std::unique_ptr<Cursor> cursor = m_conn.openCursor(kMediaSql);
    QVector<Row> rows;
    int done = 0;
    bool stopped = false;
    while (!stopped) {
        rows.clear();
        if (cursor->fetch(rows, batchSize) == 0) break;
        // One transaction per batch: a cancel rolls back only the open batch, and earlier batches
        // stay committed.
        Transaction tra = m_conn.beginTransaction();
        // Entries collect here and join m_protocol only after the commit, so a rolled-back batch
        // leaves no protocol lines.
        Protocol batch;
        const int matchedBefore = m_matched;
        for (const Row& row : rows) {
            if (isCancelled()) {
                stopped = true;
                break;
            }
            matchMedium(list, row, batch, tra);
            // done counts across batches, so progress reports every 10th medium of the whole run.
            if (++done % 10 == 0) progress(Stage::Matching, done, total);
        }
        if (stopped) {
            tra.rollback();
            m_matched = matchedBefore;
            break;
        }
        tra.commit();
        m_protocol.append(batch);
        if (!batch.errors.isEmpty()) saveErrorLog();
    }
    cursor->close();
    return !stopped;
}

void TReadProgrammeRun::matchMedium(const ListIndex& list, const QVector<QVariant>& r, Protocol& batch,
                                    Transaction& tra)
{
    {
        const MediumKeys keys = keysOf(m_kind, str(r[cIsbnShort]), str(r[cIsbn]), str(r[cBarcode]),
                                       str(r[cTitle]), str(r[cLastName]), str(r[cFirstName]));
        const Mark now{r[cAntolin].toInt(), idOrNull(r[cListId]), r[cSince].toDate(), idOrNull(r[cNumRead]),
                       str(r[cReadersAge])};
        // Not found means the columns are cleared: mark 0, ids 0, no date. The readers' age stays
        // as it is.
        Mark wanted{0, 0, QDate(), 0, now.readersAge};
        // Lepion looks up only media with an ISBN; the others are just not on the list.
        const bool lookUp = m_kind == Kind::Antolin || !keys.isbn.isEmpty();
        bool byNumber = false;
        const int found = lookUp ? list.lookUp(m_kind, keys, &byNumber) : -1;
        MediumKeys writeKeys = keys;
        // keys carries no medium id, so this copy brings it to writeMark.
        writeKeys.id = r[cId].toLongLong();
        if (found < 0) {
            // A Lepion medium without an ISBN still gets the cleared mark, but no not-found line.
            if (lookUp) batch.notFound << searchLine(m_kind, keys, false, false);
            writeMark(tra, writeKeys, now, wanted, batch);
            return;
        }
        const ListIndex::Entry& e = list.rows[found];
        // With useReadersAge the list's class or age is taken; otherwise the medium keeps its own.
        wanted = {1, e.id, e.since, e.readCount, useReadersAge ? e.age : now.readersAge};
        const QString line = searchLine(m_kind, keys, true, byNumber);
        batch.added << line;
        ++m_matched;
        // A Lepion medium that already had a list id goes into the updated list as well and flags
        // no list rows. Every other hit flags its list rows as new in stock.
        if (m_kind == Kind::Lepion && now.listId > 0)
            batch.updated << line;
        else
            flagNewInStock(tra, list, keys, e.id, batch);
        writeMark(tra, writeKeys, now, wanted, batch);
    }
}

void TReadProgrammeRun::markError(const MediumKeys& keys, qint64 listId, const DbError& e, Protocol& batch)
{
    QString what =
        QStringLiteral("%1 - ID: %2;  ISBN: %3").arg(programmeName(m_kind)).arg(listId).arg(keys.isbn);
    if (m_kind == Kind::Antolin) what += QStringLiteral(";  EAN:") + keys.ean;
    // Each error takes three lines: a rule, the medium and the database message.
    batch.errors << QStringLiteral("--------------------") << what << e.message();
}

void TReadProgrammeRun::writeMark(Transaction& tra, const MediumKeys& keys, const Mark& now,
                                  const Mark& wanted, Protocol& batch)
{
    // Media whose columns already hold the wanted values get no statement, so a Lepion medium
    // keeps its UPDATEDATE.
    if (now == wanted) return;
    const bool found = wanted.antolin == 1;
    QString sql = QStringLiteral("update BOOKS set ANTOLIN = :ANTOLIN, ANTOLIN_ID = :ANTOLIN_ID, "
                                 "ANTOLIN_NUMREAD = :ANTOLIN_NUMREAD, ANTOLIN_SINCE = :ANTOLIN_SINCE");
    if (found && useReadersAge) sql += QStringLiteral(", READERSAGE = :READERSAGE");
    // Lepion saves a medium as the media list does: with the day and the user.
    if (found && m_kind == Kind::Lepion)
        sql += QStringLiteral(", UPDATEDATE = CURRENT_DATE, UPDATEUSER = :UPDATEUSER");
    sql += QStringLiteral(" where ID = :ID");
    const SqlParams params{
        {QStringLiteral("ANTOLIN"), wanted.antolin},
        {QStringLiteral("ANTOLIN_ID"), wanted.listId},
        {QStringLiteral("ANTOLIN_NUMREAD"), wanted.numRead},
        {QStringLiteral("ANTOLIN_SINCE"), wanted.since.isValid() ? QVariant(wanted.since) : QVariant()},
        {QStringLiteral("READERSAGE"), wanted.readersAge},
        {QStringLiteral("UPDATEUSER"), userId},
        {QStringLiteral("ID"), keys.id}};
    try {
        tra.execute(sql, params);
    } catch (const DbError& e) {
        // The error is logged and the batch goes on; the transaction is not rolled back.
        markError(keys, wanted.listId, e, batch);
    }
}

// The list rows a medium newly taken in stands for are flagged as in stock:
// Antolin's by the ISBN key or the EAN key, Lepion's by the ISBN key. The rows
// come from the list in memory; each is written once, by its key.
void TReadProgrammeRun::flagNewInStock(Transaction& tra, const ListIndex& list, const MediumKeys& keys,
                                       qint64 listId, Protocol& batch)
{
    QVector<int> rows;
    for (const QVector<int>* some :
         {ListIndex::all(list.byIsbn, keys.isbn),
          m_kind == Kind::Antolin ? ListIndex::all(list.byIsbn13, keys.ean) : nullptr})
        if (some) rows << *some;
    const QString sql =
        QStringLiteral("update %1 set NEW_IN_STOCK = 1 where ID = :ID").arg(tableName(m_kind));
    try {
        for (const int row : rows) {
            const qint64 id = list.rows[row].id;
            // m_flagged spans the whole run, so a list row that several media stand for is written
            // once.
            if (m_flagged.contains(id)) continue;
            tra.execute(sql, {{QStringLiteral("ID"), id}});
            m_flagged.insert(id);
        }
    } catch (const DbError& e) {
        // An error leaves this medium's remaining rows unflagged.
        markError(keys, listId, e, batch);
    }
}

} // namespace ReadProgramme
