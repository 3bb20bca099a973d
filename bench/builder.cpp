/*
 * Builds the benchmark library database by filling a copy of the empty database over one
 * connection, checking it, and only then renaming it to the requested name. buildLibrary runs the
 * stages in a fixed order and times each with Steps: copy, connect, read media types, generate in
 * memory, settings and optional index switch-off, six table writers, index switch-on, sequences,
 * close, verify. Each writer sends its rows through a BatchWriter, which opens a transaction on
 * demand and commits every kBatch rows. The helpers text, date and id turn empty strings, invalid
 * dates and non-positive ids into SQL null.
 */
#include "bench/builder.h"

#include "bench/codes.h"
#include "bench/dbheader.h"
#include "bench/figures.h"
#include "bench/verify.h"
#include "platform/Connection.h"
#include "platform/Money.h"
#include "platform/Paths.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTextStream>
#include <optional>
#include <stdexcept>

namespace Bench {

namespace {

// One stream on stdout, shared by every message; Qt::endl flushes, so each line shows as soon as
// its stage ends.
QTextStream& out()
{
    static QTextStream s(stdout);
    return s;
}

// Optional text columns get NULL instead of an empty string.
QVariant text(const QString& s)
{
    return s.isEmpty() ? QVariant() : QVariant(s);
}

// An invalid QDate binds NULL, so a default-constructed date stores no value.
QVariant date(const QDate& d)
{
    return d.isValid() ? QVariant(d) : QVariant();
}

// Ids of zero or below mean no reference and bind NULL; a publisherId of 0 is written as a missing
// publisher.
QVariant id(int value)
{
    return value > 0 ? QVariant(value) : QVariant();
}

// One write transaction, committed every batch rows: few commits, and no
// transaction grows without end.
class BatchWriter
{
public:
    // batch must be positive, since execute takes the row count modulo it.
    BatchWriter(Connection& connection, int batch) : m_conn(connection), m_batch(batch) {}
    // When the writer is left by an exception, rows since the last commit are rolled back; batches
    // already committed stay in the database.
    ~BatchWriter()
    {
        if (m_tra) m_tra->rollback();
    }
    void execute(const QString& sql, const SqlParams& params)
    {
        // The transaction is opened lazily, so a writer that gets no rows never starts one.
        if (!m_tra) m_tra.emplace(m_conn.beginTransaction());
        m_tra->execute(sql, params);
        // With batch 10000, rows 10000, 20000 and so on commit, and the next row opens a new
        // transaction; 25000 rows leave 5000 open for the final commit().
        if (++m_rows % m_batch == 0) commit();
    }
    // Does nothing when no transaction is open, as after a run whose size is a multiple of the
    // batch.
    void commit()
    {
        if (m_tra) {
            m_tra->commit();
            m_tra.reset();
        }
    }
    // Counts every executed statement, committed or not.
    int rows() const { return m_rows; }

private:
    Connection& m_conn;
    int m_batch;
    int m_rows = 0;
    // Empty between batches; holds the one open transaction otherwise.
    std::optional<Transaction> m_tra;
};

constexpr int kBatch = 10000;

// Prints one part of the build: name, rows, time, rate.
class Steps
{
public:
    void start() { m_timer.start(); }
    // Reports the time since start() or the previous done(), adds it to the total and restarts the
    // timer, so each line measures only its own stage. The name takes 26 columns and the row field
    // 15 (eight digits plus " rows  "), and a step without rows gets 15 spaces so the times line
    // up. The rate is rows times 1000 over ms: 20000 rows in 500 ms print 40000 rows/s.
    void done(const QString& what, int rows = -1)
    {
        const double ms = msSince(m_timer);
        m_total += ms;
        QString line = QStringLiteral("  %1").arg(what, -26);
        if (rows >= 0)
            line += QStringLiteral("%1 rows  ").arg(rows, 8);
        else
            line += QString(15, QChar(' '));
        line += QStringLiteral("%1").arg(formatMs(ms), 11);
        if (rows > 0 && ms > 0) line += QStringLiteral("  %1 rows/s").arg(qint64(rows * 1000.0 / ms), 8);
        out() << line << Qt::endl;
        m_timer.start();
    }
    double total() const { return m_total; }

private:
    QElapsedTimer m_timer;
    double m_total = 0;
};

// Looks each required key up among the MEDIATYPES rows by KEYNAME with a linear scan; a missing
// key throws std::runtime_error, which buildLibrary reports before deleting the work file. The
// library is generated with the ids and periods found here, not with fixed numbers.
MediaTypes readMediaTypes(Connection& conn)
{
    MediaTypes types;
    const ResultSet rs = conn.select(
        QStringLiteral("select ID, KEYNAME, MAXPERIOD, EXTENDPERIOD from MEDIATYPES order by ID"));
    auto find = [&](const QString& key) {
        for (int i = 0; i < rs.size(); ++i)
            if (rs.value(i, QStringLiteral("KEYNAME")).toString() == key)
                return MediaTypeInfo{rs.value(i, QStringLiteral("ID")).toInt(), key,
                                     rs.value(i, QStringLiteral("MAXPERIOD")).toInt(),
                                     rs.value(i, QStringLiteral("EXTENDPERIOD")).toInt()};
        throw std::runtime_error(("media type missing in the empty database: " + key).toStdString());
    };
    types.book = find(QStringLiteral("Buch"));
    types.cd = find(QStringLiteral("CD"));
    types.dvd = find(QStringLiteral("DVD"));
    types.magazine = find(QStringLiteral("Zeitschrift"));
    types.game = find(QStringLiteral("Spiel"));
    return types;
}

// The tables whose indices toggleIndices switches, one procedure call each.
const QStringList& loadedTables()
{
    static const QStringList t = {QStringLiteral("PUBLISHERS"), QStringLiteral("AUTHORS"),
                                  QStringLiteral("READERS"), QStringLiteral("BOOKS"),
                                  QStringLiteral("PROTOCOL")};
    return t;
}

// Switches the indices of every loaded table to state through P_TOGGLEINDICES: INACTIVE before the
// load, ACTIVE after it.
void toggleIndices(Connection& conn, const QString& state)
{
    // ALTER INDEX needs the tables free of prepared statements of ours.
    conn.clearStatementCache();
    for (const QString& table : loadedTables())
        conn.callProcedure(QStringLiteral("P_TOGGLEINDICES"),
                           {{QStringLiteral("P_TABLENAME"), table}, {QStringLiteral("P_TYPE"), state}});
    conn.clearStatementCache();
}

// Fills the single settings row with ID 1; the school-year dates and the inventory year come from
// the generated library, so they follow today's date.
void writeSettings(Connection& conn, const Library& lib)
{
    conn.execute(
        QStringLiteral("update SETTINGS set LIBRARYNAME = :NAME, ZIP = :ZIP, CITY = :CITY, STREET = :STREET, "
                       "PHONE = :PHONE, EMAIL = :EMAIL, MAXCLASS = :MAXCLASS, MAXBOOKS = :MAXBOOKS, "
                       "RES_TIME = :RES, SCHOOLPERIODSTART = :SYSTART, SCHOOLPERIODEND = :SYEND, "
                       "SCHOOLBOOKRETURNDATE = :SBRETURN, INV_YEAR = :YEAR where ID = 1"),
        {{QStringLiteral("NAME"), QStringLiteral("Schulbücherei Gymnasium am Lindenberg")},
         {QStringLiteral("ZIP"), QStringLiteral("79312")},
         {QStringLiteral("CITY"), QStringLiteral("Lindenau")},
         {QStringLiteral("STREET"), QStringLiteral("Schulstraße 12")},
         {QStringLiteral("PHONE"), QStringLiteral("07641 93310")},
         {QStringLiteral("EMAIL"), QStringLiteral("bibliothek@schule.example.org")},
         {QStringLiteral("MAXCLASS"), kMaxClass},
         {QStringLiteral("MAXBOOKS"), kMaxBooks},
         {QStringLiteral("RES"), kReservationDays},
         {QStringLiteral("SYSTART"), lib.schoolYear.start},
         {QStringLiteral("SYEND"), lib.schoolYear.end},
         {QStringLiteral("SBRETURN"), lib.schoolYear.bookReturn},
         {QStringLiteral("YEAR"), lib.today.year()}});
}

int writePublishers(Connection& conn, const Library& lib)
{
    const QString sql = QStringLiteral(
        "insert into PUBLISHERS (ID, MANDANT, NAME, ZIP, CITY, STREET, B_CHECKED, PHONE, EMAIL, CREATEDATE, "
        "CREATEUSER, UPDATEDATE, UPDATEUSER) values (:ID, 1, :NAME, :ZIP, :CITY, :STREET, 0, :PHONE, :EMAIL, "
        ":CD, 1, :CD, 1)");
    // Publishers are dated 18 years back, and creation and update share that date.
    const QDate created = lib.today.addYears(-18);
    BatchWriter w(conn, kBatch);
    for (const Publisher& p : lib.publishers)
        w.execute(sql, {{QStringLiteral("ID"), p.id},
                        {QStringLiteral("NAME"), p.name},
                        {QStringLiteral("ZIP"), p.zip},
                        {QStringLiteral("CITY"), p.city},
                        {QStringLiteral("STREET"), p.street},
                        {QStringLiteral("PHONE"), p.phone},
                        {QStringLiteral("EMAIL"), p.email},
                        {QStringLiteral("CD"), created}});
    // Commits the rows after the last full batch; the row count is returned for the Steps line.
    w.commit();
    return w.rows();
}

int writeAuthors(Connection& conn, const Library& lib)
{
    const QString sql = QStringLiteral(
        "insert into AUTHORS (ID, MANDANT, LASTNAME, FIRSTNAME, CHECKED, CREATEDATE, CREATEUSER, "
        "UPDATEDATE, UPDATEUSER) values (:ID, 1, :LN, :FN, 0, :CD, 1, :CD, 1)");
    const QDate created = lib.today.addYears(-18);
    BatchWriter w(conn, kBatch);
    for (const Author& a : lib.authors)
        w.execute(sql, {{QStringLiteral("ID"), a.id},
                        {QStringLiteral("LN"), a.lastname},
                        {QStringLiteral("FN"), a.firstname},
                        {QStringLiteral("CD"), created}});
    w.commit();
    return w.rows();
}

// Binds every optional column through text, date or id so missing values are NULL; create and
// update user are 0 for reader ids 1 to 6 and 1 for all others.
int writeReaders(Connection& conn, const Library& lib)
{
    const QString sql = QStringLiteral(
        "insert into READERS (ID, MANDANT, BARCODE, LASTNAME, FIRSTNAME, SALUTATION, SEX, BIRTHDATE, CLASS, "
        "CLASS_SUFFIX, STUDENT_NUMBER, ZIP, CITY, STREET, PHONE, EMAIL, B_CHECKED, B_MAXTITLES, USERGROUP, "
        "USERNAME, ACTIVE, CREATEDATE, CREATEUSER, UPDATEDATE, UPDATEUSER) values (:ID, 1, :BARCODE, :LN, "
        ":FN, "
        ":SAL, :SEX, :BIRTH, :CLASS, :SUFFIX, :STUDENTNO, :ZIP, :CITY, :STREET, :PHONE, :EMAIL, 0, 0, :GRP, "
        ":USERNAME, :ACTIVE, :CD, :CU, :CD, :CU)");
    BatchWriter w(conn, kBatch);
    for (const Reader& r : lib.readers)
        w.execute(sql, {{QStringLiteral("ID"), r.id},
                        {QStringLiteral("BARCODE"), r.barcode},
                        {QStringLiteral("LN"), r.lastname},
                        {QStringLiteral("FN"), r.firstname},
                        {QStringLiteral("SAL"), text(r.salutation)},
                        {QStringLiteral("SEX"), r.sex},
                        {QStringLiteral("BIRTH"), date(r.birthdate)},
                        {QStringLiteral("CLASS"), id(r.grade)},
                        {QStringLiteral("SUFFIX"), text(r.suffix)},
                        {QStringLiteral("STUDENTNO"), text(r.studentNumber)},
                        {QStringLiteral("ZIP"), r.zip},
                        {QStringLiteral("CITY"), r.city},
                        {QStringLiteral("STREET"), r.street},
                        {QStringLiteral("PHONE"), text(r.phone)},
                        {QStringLiteral("EMAIL"), text(r.email)},
                        {QStringLiteral("GRP"), r.group},
                        {QStringLiteral("USERNAME"), text(r.username)},
                        {QStringLiteral("ACTIVE"), r.active ? 1 : 0},
                        {QStringLiteral("CD"), r.joined},
                        {QStringLiteral("CU"), r.id <= 6 ? 0 : 1}});
    w.commit();
    return w.rows();
}

// Writes one BOOKS row per medium. The update date is the delisting date when one is set,
// otherwise the creation date; the price goes in as Money built from the integer cents. Several
// flag columns are fixed in the SQL text rather than bound.
int writeMedia(Connection& conn, const Library& lib)
{
    const QString sql = QStringLiteral(
        "insert into BOOKS (ID, MANDANT, AUTHORID, PUBLISHERID, READERID, TITLE, SUBTITLE, INVENTORYNO, "
        "BARCODE, "
        "ISBN, ISBN_SHORT, EDITION, PUBLISHINGDATE, CHECKED, KEYWORDS, SUBJECT, FLAGS, ISSCHOOLBOOK, "
        "SB_USECLASS, "
        "SB_CLASS_FROM, SB_CLASS_TO, READERSAGE, RLABEL, MEDIATYPE, REVIEW, DATE_OUT, DATE_BACK, "
        "RESERVED_READERID, RESERVED_FROM, RESERVED_UNTIL, RESERVED_MAILSENT, PMARK, ANTOLIN, DELISTED, "
        "PRINT_LABEL, BOOKAPI, PRICE, CREATEDATE, CREATEUSER, UPDATEDATE, UPDATEUSER) values (:ID, 1, "
        ":AUTHOR, "
        ":PUBLISHER, :READER, :TITLE, :SUBTITLE, :INVNO, :BARCODE, :ISBN, :ISBN_SHORT, :EDITION, :PUBDATE, "
        "0, "
        ":KEYWORDS, :SUBJECT, 0, :SB, :SBUSE, :SBFROM, :SBTO, :AGE, :RLABEL, :MTYPE, :REVIEW, :OUT, :BACK, "
        ":RESREADER, :RESFROM, :RESUNTIL, :RESMAIL, 0, 0, :DELISTED, 0, 0, :PRICE, :CD, :CU, :UD, :CU)");
    BatchWriter w(conn, kBatch);
    for (const Medium& m : lib.media)
        w.execute(sql, {{QStringLiteral("ID"), m.id},
                        {QStringLiteral("AUTHOR"), id(m.authorId)},
                        {QStringLiteral("PUBLISHER"), id(m.publisherId)},
                        {QStringLiteral("READER"), id(m.readerId)},
                        {QStringLiteral("TITLE"), m.title},
                        {QStringLiteral("SUBTITLE"), text(m.subtitle)},
                        {QStringLiteral("INVNO"), m.inventoryNo},
                        {QStringLiteral("BARCODE"), text(m.barcode)},
                        {QStringLiteral("ISBN"), text(m.isbn)},
                        {QStringLiteral("ISBN_SHORT"), text(m.isbnShort)},
                        {QStringLiteral("EDITION"), text(m.edition)},
                        {QStringLiteral("PUBDATE"), date(m.publishingDate)},
                        {QStringLiteral("KEYWORDS"), text(m.keywords)},
                        {QStringLiteral("SUBJECT"), text(m.subject)},
                        {QStringLiteral("SB"), m.schoolbook ? 1 : 0},
                        {QStringLiteral("SBUSE"), m.sbUseClass ? 1 : 0},
                        {QStringLiteral("SBFROM"), id(m.sbFrom)},
                        {QStringLiteral("SBTO"), id(m.sbTo)},
                        {QStringLiteral("AGE"), text(m.readersAge)},
                        {QStringLiteral("RLABEL"), text(m.rlabel)},
                        {QStringLiteral("MTYPE"), id(m.mediatype)},
                        {QStringLiteral("REVIEW"), text(m.review)},
                        {QStringLiteral("OUT"), date(m.dateOut)},
                        {QStringLiteral("BACK"), date(m.dateBack)},
                        {QStringLiteral("RESREADER"), id(m.reservedReaderId)},
                        {QStringLiteral("RESFROM"), date(m.reservedFrom)},
                        {QStringLiteral("RESUNTIL"), date(m.reservedUntil)},
                        {QStringLiteral("RESMAIL"), date(m.reservedMailSent)},
                        {QStringLiteral("DELISTED"), date(m.delisted)},
                        {QStringLiteral("PRICE"), QVariant::fromValue(Money::fromCents(m.priceCents))},
                        {QStringLiteral("CD"), m.created},
                        {QStringLiteral("UD"), m.delisted.isValid() ? m.delisted : m.created},
                        {QStringLiteral("CU"), m.createUser}});
    w.commit();
    return w.rows();
}

// Co-author links get their own running ids, counted across all media in generation order: two
// media with two and one co-authors give ids 1, 2 and 3.
int writeCoAuthors(Connection& conn, const Library& lib)
{
    const QString sql = QStringLiteral("insert into R_BO_AU (ID, MASTERID, SLAVEID) values (:ID, :M, :S)");
    BatchWriter w(conn, kBatch);
    int next = 0;
    for (const Medium& m : lib.media)
        for (int author : m.coAuthors)
            w.execute(
                sql,
                {{QStringLiteral("ID"), ++next}, {QStringLiteral("M"), m.id}, {QStringLiteral("S"), author}});
    w.commit();
    return w.rows();
}

// A loan with a valid return date gets status 2 and that date as update date; an open loan gets
// status 1 and its lending date. The lending date also serves as creation date, and one user is
// both creator and updater.
int writeLoans(Connection& conn, const Library& lib)
{
    const QString sql = QStringLiteral("insert into PROTOCOL (ID, BOOKID, READERID, DATE_OUT, "
                                       "DATE_BACK_EXPECTED, DATE_BACK, STATUS, MANDANT, "
                                       "CREATEDATE, CREATEUSER, UPDATEDATE, UPDATEUSER) values (:ID, :BOOK, "
                                       ":READER, :OUT, :DUE, :BACK, :STATUS, "
                                       "1, :OUT, :USER, :UD, :USER)");
    BatchWriter w(conn, kBatch);
    for (const Loan& l : lib.loans)
        w.execute(sql, {{QStringLiteral("ID"), l.id},
                        {QStringLiteral("BOOK"), l.bookId},
                        {QStringLiteral("READER"), l.readerId},
                        {QStringLiteral("OUT"), l.out},
                        {QStringLiteral("DUE"), l.expected},
                        {QStringLiteral("BACK"), date(l.back)},
                        {QStringLiteral("STATUS"), l.back.isValid() ? 2 : 1},
                        {QStringLiteral("UD"), l.back.isValid() ? l.back : l.out},
                        {QStringLiteral("USER"), l.user}});
    w.commit();
    return w.rows();
}

} // namespace

bool buildLibrary(const BuildOptions& options)
{
    // The work and failure files sit next to the target: library.fdb is built as
    // library.fdb.building and, if its checks fail, stays as library.fdb.failed.
    const QString file = QFileInfo(options.file).absoluteFilePath();
    const QString work = file + QStringLiteral(".building");
    const QString failed = file + QStringLiteral(".failed");
    out() << QStringLiteral("build: %1 (%2 media, %3 readers, %4 loans, seed %5, indices %6)")
                 .arg(file)
                 .arg(options.size.media)
                 .arg(options.size.readers)
                 .arg(options.size.loans)
                 .arg(options.size.seed)
                 .arg(options.toggleIndices ? QStringLiteral("off during the load")
                                            : QStringLiteral("kept on"))
          << Qt::endl;
    out() << QStringLiteral("  forced writes %1")
                 .arg(options.asyncLoad ? QStringLiteral("off during the load") : QStringLiteral("kept on"))
          << Qt::endl;

    const QString empty = Paths::emptyDatabase();
    // Without the empty database nothing is created and the target stays untouched.
    if (!QFile::exists(empty)) {
        out() << QStringLiteral("build: the empty database %1 is missing (build the target tamlo_empty_db)")
                     .arg(empty)
              << Qt::endl;
        return false;
    }
    // Creates the target's directory so the copy and the later rename can land there.
    QDir().mkpath(QFileInfo(file).absolutePath());

    Steps steps;
    QElapsedTimer total;
    total.start();
    bool verified = false;
    try {
        steps.start();
        // QFile::copy does not overwrite, so a work file left by an earlier run is removed first.
        QFile::remove(work);
        if (!QFile::copy(empty, work))
            throw std::runtime_error(("cannot copy the empty database to " + work).toStdString());
        // The copy takes over the source file's permissions; owner and group get read and write so
        // the engine can write to the copy.
        QFile::setPermissions(work, QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                        QFileDevice::ReadGroup | QFileDevice::WriteGroup);
        // The header flag is changed through its own attachment, before this connection opens.
        if (options.asyncLoad) setForcedWrites(work, false);
        steps.done(QStringLiteral("copy empty database"));

        Connection conn;
        ConnectParams params;
        params.database = work;
        conn.open(params);
        steps.done(QStringLiteral("connect"));

        // The media types come from the copy itself, because the generated media must carry the
        // ids stored there.
        const MediaTypes types = readMediaTypes(conn);
        const Library lib = generateLibrary(options.size, types, QDate::currentDate());
        steps.done(QStringLiteral("generate in memory"));

        writeSettings(conn, lib);
        // Indices go off after the settings update and before the first insert, so no loaded row
        // pays for index maintenance.
        if (options.toggleIndices) toggleIndices(conn, QStringLiteral("INACTIVE"));
        steps.done(options.toggleIndices ? QStringLiteral("settings, indices off")
                                         : QStringLiteral("settings"));

        // The writers run in this order so authors, publishers and readers are written before the
        // media that name them, and media before the co-author links and loans.
        steps.done(QStringLiteral("publishers"), writePublishers(conn, lib));
        steps.done(QStringLiteral("authors"), writeAuthors(conn, lib));
        steps.done(QStringLiteral("readers"), writeReaders(conn, lib));
        steps.done(QStringLiteral("media"), writeMedia(conn, lib));
        steps.done(QStringLiteral("co-authors"), writeCoAuthors(conn, lib));
        steps.done(QStringLiteral("loans"), writeLoans(conn, lib));

        if (options.toggleIndices) {
            toggleIndices(conn, QStringLiteral("ACTIVE"));
            steps.done(QStringLiteral("indices on"));
        }
        // Rows were inserted with explicit ids, so the generators are brought up to the data
        // afterwards; INVNO_GEN is set to the media count.
        conn.callProcedure(QStringLiteral("P_SYNC_GENERATORS"));
        conn.setGenerator(QStringLiteral("INVNO_GEN"), lib.media.size());
        steps.done(QStringLiteral("sequences"));
        out() << QStringLiteral(
                     "  %1 open loans, %2 titles with \"%3\", highest media code %4, %5 media with "
                     "another code")
                     .arg(lib.openLoans)
                     .arg(lib.searchHits)
                     .arg(searchWord())
                     .arg(BenchCodes::mediaBarcode(lib.lastMediaRunningNumber))
                     .arg(lib.media.size() - lib.lastMediaRunningNumber)
              << Qt::endl;
        // The generator may make fewer loans than asked for; the shortfall is reported, not
        // treated as failure.
        if (lib.loans.size() != options.size.loans)
            out() << QStringLiteral("  note: %1 loans made of %2 asked for (the media's histories are full)")
                         .arg(lib.loans.size())
                         .arg(options.size.loans)
                  << Qt::endl;

        // The connection is closed before the header change and the check, which work on the file
        // by path.
        conn.close();
        if (options.asyncLoad) setForcedWrites(work, true);
        steps.done(QStringLiteral("close"));
        verified = verifyLibrary(work);
        steps.done(QStringLiteral("verify"));
    } catch (const DbError& e) {
        out() << QStringLiteral("build: database error: %1").arg(e.message()) << Qt::endl;
        QFile::remove(work);
        return false;
    } catch (const std::exception& e) {
        out() << QStringLiteral("build: %1").arg(QString::fromUtf8(e.what())) << Qt::endl;
        QFile::remove(work);
        return false;
    }

    out() << QStringLiteral("  %1").arg(QStringLiteral("total"), -26) << QString(15, QChar(' '))
          << QStringLiteral("%1").arg(formatMs(msSince(total)), 11) << Qt::endl;
    // The old library and any old failure file go first, since QFile::rename does not replace an
    // existing file.
    QFile::remove(file);
    QFile::remove(failed);
    // A library that failed its checks is kept under the failure name for inspection, and the
    // target stays absent.
    if (!verified) {
        QFile::rename(work, failed);
        out() << QStringLiteral("build: the library failed its checks; kept as %1").arg(failed) << Qt::endl;
        return false;
    }
    if (!QFile::rename(work, file)) {
        out() << QStringLiteral("build: cannot rename %1 to %2").arg(work, file) << Qt::endl;
        return false;
    }
    QFileInfo info(file);
    // Size in MB with one decimal: 52428800 bytes print as 50.0.
    out()
        << QStringLiteral("build: %1 ready, %2 MB").arg(file).arg(info.size() / (1024.0 * 1024.0), 0, 'f', 1)
        << Qt::endl;
    return true;
}

} // namespace Bench
