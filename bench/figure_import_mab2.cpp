// The MAB2 import of a supplier's file: 10,000 generated records (Windows-1252,
// CR LF, as union catalogues send them) read and written by the import's own
// logic into a copy of the empty database, in records per second; beside it
// the time isql-fb needs for the same books, authors and publishers from a
// prepared script of INSERTs, run by the embedded engine on another copy with
// the same user and connection string. Both copies must end with the same
// rows. Needs no library database.

#include "bench/codes.h"
#include "bench/figures.h"
#include "bench/importtools.h"
#include "bench/words.h"
#include "import/mab2.h"
#include "platform/Connection.h"
#include "platform/Paths.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTextStream>
#include <stdexcept>
#include <sys/resource.h>

namespace {

// Every book with its author and publisher, in the order written.
const QString kRowsSql = QStringLiteral(
    "select b.title, b.subtitle, b.isbn, b.isbn_short, b.barcode, b.price, b.publishingdate, b.keywords, "
    "b.edition, a.lastname, a.firstname, p.name, p.city from books b left join authors a on a.id = "
    "b.authorid "
    "left join publishers p on p.id = b.publisherid order by b.id");

using namespace Bench;

// Generation sizes. Authors are drawn 3000 times, but duplicates are removed later, so fewer may
// remain.
constexpr int kRecords = 10000;
constexpr int kAuthors = 3000;
constexpr int kPublishers = 240;
// isql commits as often as the import does
const int kBatch = TMab2Options().batchSize;

struct Publisher
{
    QString name, city;
};

// One generated title. Only one of isbn10 and isbn13 is filled, and ean is set only next to
// isbn13.
struct Record
{
    int author = 0; // index into the authors; -1: none
    int publisher = 0;
    QString title, subtitle, edition, extent, year, isbn10, isbn13, ean, price, keyword;
};

struct Delivery
{
    QStringList authors; // "Last, First"
    // Publishers count as the same only when both name and city match (see isqlScript).
    QVector<Publisher> publishers;
    QVector<Record> records;
};

// Windows-1252; what it lacks becomes "?".
QByteArray windows1252(const QString& text)
{
    QByteArray out;
    out.reserve(text.size());
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        // One byte per character. The en dash and the euro sign get their Windows-1252 bytes,
        // other characters below U+0100 keep their code, and anything else becomes '?'. For
        // example, ü (U+00FC) stays the single byte 0xFC.
        out += u == 0x2013 ? char(0x96) : u == 0x20AC ? char(0x80) : u < 0x100 ? char(u) : '?';
    }
    return out;
}

// Words as the supplier's code page carries them.
QString pick(QRandomGenerator& rng, const QStringList& list)
{
    // Every word goes through the same encoding and decoding as the file the import reads. The
    // script then holds the same text the import stores, even for characters Windows-1252 lacks.
    return Mab2::decode(windows1252(list.at(int(rng.bounded(list.size())))), Mab2::Encoding::Ansi);
}

QString digits(QRandomGenerator& rng, int n)
{
    QString s;
    // n random decimal digits. Leading zeros are allowed.
    for (int i = 0; i < n; ++i)
        s += QChar(u'0' + rng.bounded(10));
    return s;
}

QString title(QRandomGenerator& rng)
{
    const auto& nouns = Words::nouns();
    const Words::Noun& n = nouns.at(int(rng.bounded(nouns.size())));
    // Three title shapes with equal odds: a genitive phrase whose article follows the noun's
    // gender, a place phrase, or a series volume numbered 1 to 11.
    switch (rng.bounded(3)) {
    case 0:
        return pick(rng, Words::genitiveHeads()) + ' ' + (n.gender == 'f' ? "der " : "des ") + n.gen;
    case 1:
        return pick(rng, Words::placeHeads()) + ' ' + pick(rng, Words::places());
    default:
        return QStringLiteral("%1 %2 – Band %3")
            .arg(pick(rng, Words::seriesNames()), n.nom)
            .arg(rng.bounded(1, 12));
    }
}

void fillIdentifiers(QRandomGenerator& rng, Record& r)
{
    // Half the records get an ISBN-10 built from "3" and the two four-digit groups, with its check
    // character from BenchCodes. The others get an ISBN-13 ending in the last character of
    // BenchCodes::ean13 over "9783" + group + item, and a third of those also carry that full EAN.
    // For example, group 1234 and item 5678 give the body "978312345678".
    const QString group = digits(rng, 4);
    const QString item = digits(rng, 4);
    const QString body13 = QStringLiteral("9783") + group + item;
    if (rng.bounded(2) == 0) {
        r.isbn10 =
            QStringLiteral("3-%1-%2-%3").arg(group, item, BenchCodes::isbn10CheckChar("3" + group + item));
    } else {
        r.isbn13 = QStringLiteral("978-3-%1-%2-%3").arg(group, item, BenchCodes::ean13(body13).right(1));
        if (rng.bounded(3) == 0) r.ean = BenchCodes::ean13(body13);
    }
}

Delivery generate(quint32 seed)
{
    QRandomGenerator rng(seed);
    Delivery d;
    for (int i = 0; i < kAuthors; ++i)
        d.authors << pick(rng, Words::lastNames()) + QStringLiteral(", ") +
                         pick(rng, Words::adultFirstNames(rng.bounded(2) == 0));
    // Removing duplicates makes every entry a distinct name. Record indexes below are drawn from
    // this possibly shorter list.
    d.authors.removeDuplicates();
    for (int i = 0; i < kPublishers; ++i) {
        const QString name = rng.bounded(2) ? QStringLiteral("Edition ") + pick(rng, Words::publisherWords())
                                            : pick(rng, Words::lastNames()) + QStringLiteral(" Verlag");
        d.publishers.append({name, pick(rng, Words::publisherCities())});
    }
    for (int i = 0; i < kRecords; ++i) {
        Record r;
        // a few big authors and publishers, many small ones
        r.author = rng.bounded(20) == 0 ? -1 : int(rng.bounded(d.authors.size()) * rng.generateDouble());
        r.publisher = int(d.publishers.size() * rng.generateDouble() * rng.generateDouble());
        r.title = title(rng);
        if (rng.bounded(2)) r.subtitle = pick(rng, Words::youthSubtitles());
        if (rng.bounded(2)) r.edition = QStringLiteral("%1. Aufl.").arg(rng.bounded(1, 9));
        r.extent = QStringLiteral("%1 S.").arg(rng.bounded(24, 480));
        r.year = QString::number(rng.bounded(1960, 2025));
        fillIdentifiers(rng, r);
        // Uses a decimal point, unlike the CSV figure, for example "12.95".
        r.price = QStringLiteral("%1.%2").arg(rng.bounded(4, 40)).arg(rng.bounded(2) ? "95" : "00");
        if (rng.bounded(3) == 0) r.keyword = pick(rng, Words::keywords());
        d.records << r;
    }
    return d;
}

QString mabRecord(const Delivery& d, const Record& r)
{
    QString s;
    // Each line is the tag with its indicator, the content and CR LF. The author line appears only
    // when there is an author, optional lines only when they are filled, and an empty line closes
    // the record.
    if (r.author >= 0) s += QStringLiteral("100 ") + d.authors.at(r.author) + QStringLiteral("\r\n");
    s += QStringLiteral("331 ") + r.title + QStringLiteral("\r\n");
    if (!r.subtitle.isEmpty()) s += QStringLiteral("336 ") + r.subtitle + QStringLiteral("\r\n");
    if (!r.edition.isEmpty()) s += QStringLiteral("403 ") + r.edition + QStringLiteral("\r\n");
    s += QStringLiteral("410 ") + d.publishers.at(r.publisher).city + QStringLiteral("\r\n");
    s += QStringLiteral("412 ") + d.publishers.at(r.publisher).name + QStringLiteral("\r\n");
    s += QStringLiteral("425a") + r.year + QStringLiteral("\r\n");
    s += QStringLiteral("433 ") + r.extent + QStringLiteral("\r\n");
    // One line carries the ISBN, the ISBN-10 when there is one, together with the price.
    s += QStringLiteral("540aISBN ") + (r.isbn10.isEmpty() ? r.isbn13 : r.isbn10) +
         QStringLiteral(" kart. : EUR ") + r.price + QStringLiteral(" (DE)\r\n");
    if (!r.ean.isEmpty()) s += QStringLiteral("553 ") + r.ean + QStringLiteral("\r\n");
    if (!r.keyword.isEmpty()) s += QStringLiteral("902 s|") + r.keyword + QStringLiteral("\r\n");
    return s + QStringLiteral("\r\n");
}

QString literal(const QString& s)
{
    // Empty text becomes NULL in the script.
    return s.isEmpty() ? QStringLiteral("NULL") : quoteSqlString(s);
}

// The rows the import makes, as isql would be given them.
QString isqlScript(const Delivery& d)
{
    QString sql;
    QTextStream out(&sql);
    // Authors are keyed by their index into the deduplicated list, publishers by name and city.
    // Each gets the next ID on first use.
    QHash<int, int> authorIds;
    QHash<QString, int> publisherIds;
    int statements = 0;
    // Counts books and adds a COMMIT after every kBatch-th one.
    auto commitNow = [&] {
        if (++statements % kBatch == 0) out << "COMMIT;\n";
    };
    for (const Record& r : d.records) {
        const Publisher& p = d.publishers.at(r.publisher);
        const QString pkey = p.name + '|' + p.city;
        if (!publisherIds.contains(pkey)) {
            publisherIds.insert(pkey, int(publisherIds.size()) + 1);
            out << "INSERT INTO PUBLISHERS (ID, NAME, CITY, CREATEDATE, CREATEUSER, UPDATEDATE, UPDATEUSER) "
                   "VALUES ("
                << publisherIds.value(pkey) << ", " << literal(p.name) << ", " << literal(p.city)
                << ", CURRENT_DATE, -1, CURRENT_DATE, -1);\n";
        }
        if (r.author >= 0 && !authorIds.contains(r.author)) {
            authorIds.insert(r.author, int(authorIds.size()) + 1);
            const QString& name = d.authors.at(r.author);
            out << "INSERT INTO AUTHORS (ID, LASTNAME, FIRSTNAME, CHECKED, MANDANT, CREATEDATE, CREATEUSER, "
                   "UPDATEDATE, "
                   "UPDATEUSER) VALUES ("
                << authorIds.value(r.author) << ", " << literal(name.section(", ", 0, 0)) << ", "
                << literal(name.section(", ", 1)) << ", 0, 1, CURRENT_DATE, 0, CURRENT_DATE, 0);\n";
        }
        // Joins edition and extent, for example "3. Aufl., 212 S.". Without an edition the text
        // starts with ", ".
        const QString edition = r.edition.isEmpty() ? ", " + r.extent : r.edition + ", " + r.extent;
        out << "INSERT INTO BOOKS (AuthorID, PublisherID, Title, Subtitle, Subtitle2, ISBN, ISBN_SHORT, "
               "BARCODE, "
               "Price, PublishingDate, Keywords, Edition, Freetext1, Freetext2, Freetext3, Freetext4, "
               "Freetext5, "
               "Freeboolean1, Freeboolean2, Freeboolean3, Freeboolean4, Freeboolean5, Freeboolean6, "
               "Freeboolean7, "
               "Freeboolean8, PMark) VALUES ("
            << (r.author >= 0 ? QString::number(authorIds.value(r.author)) : QStringLiteral("NULL")) << ", "
            << publisherIds.value(pkey) << ", " << literal(r.title) << ", " << literal(r.subtitle)
            << ", NULL, " << literal(r.isbn13) << ", " << literal(r.isbn10) << ", " << literal(r.ean) << ", "
            << r.price << ", '01.01." << r.year << "', "
            << literal(r.keyword.isEmpty() ? QString() : "s" + r.keyword) << ", " << literal(edition)
            << ", NULL, NULL, NULL, NULL, NULL, 0, 0, 0, 0, 0, 0, 0, 0, 0);\n";
        commitNow();
    }
    out << "COMMIT;\n";
    out.flush();
    return sql;
}

// The import as the window runs it, from the file to the last commit.
double importOnce(const QString& file, const QString& db, TMab2Counters& counters)
{
    QElapsedTimer t;
    t.start();
    Connection conn;
    conn.open(BenchImport::embedded(db));
    const std::optional<QStringList> lines = Mab2::readFile(file);
    // Unlike the CSV figure, an unreadable file throws here instead of returning -1.
    if (!lines) throw std::runtime_error("cannot read the MAB2 file");
    // Default options, the same ones kBatch is read from.
    TMab2Import import(conn, TMab2Options());
    import.ImportData(*lines);
    counters = import.counters();
    conn.close();
    return msSince(t);
}

bool runImportMab2(const FigureContext& ctx)
{
    QTemporaryDir dir;
    const Delivery d = generate(1);
    const QString file = QDir(dir.path()).filePath(QStringLiteral("lieferung.mab"));
    const QString script = QDir(dir.path()).filePath(QStringLiteral("lieferung.sql"));
    // The whole delivery is built as one string and encoded to Windows-1252 when written. The
    // script stays UTF-8.
    QString text;
    for (const Record& r : d.records)
        text += mabRecord(d, r);
    QFile f(file);
    QFile s(script);
    if (!f.open(QIODevice::WriteOnly) || f.write(windows1252(text)) < 0 || !s.open(QIODevice::WriteOnly) ||
        s.write(isqlScript(d).toUtf8()) < 0)
        return false;
    f.close();
    s.close();
    TMab2Counters counters;
    BenchImport::Comparison c;
    // The import is passed as a callback that takes a database path, next to the script and
    // kRowsSql. Timings and rows read back come back in c.
    if (!BenchImport::compare(
            QStringLiteral("import-mab2"), dir.path(), ctx.runs,
            [&](const QString& db) { return importOnce(file, db, counters); }, script, kRowsSql, 600000, c))
        return false;
    const QStringList& a = c.ours;
    const QStringList& b = c.theirs;
    const Samples &import = c.import, &isql = c.isql, &importCpu = c.importCpu, &isqlCpu = c.isqlCpu;
    Report& rep = Report::instance();
    // The counters are from the last run. yes needs equal rows and exactly kRecords books, while
    // the return value checks only that the rows are equal.
    rep.detail(QStringLiteral("import-mab2"),
               QStringLiteral("%1 records, file %2 KB; %3 titles, %4 refused; same rows as isql: %5")
                   .arg(kRecords)
                   .arg(QFile(file).size() / 1024)
                   .arg(counters.anzTitel)
                   .arg(counters.anzAbgelehnt)
                   .arg(a == b && a.size() == kRecords ? QStringLiteral("yes") : QStringLiteral("NO")));
    rep.detail(QStringLiteral("import-mab2"),
               QStringLiteral("processor time, median: import %1, isql-fb %2")
                   .arg(formatMs(importCpu.median()), formatMs(isqlCpu.median())));
    // For example, a median of 4000 ms gives 10000 / 4 = 2500 records/s.
    rep.add(QStringLiteral("import-mab2"), QStringLiteral("10,000 records: MAB2 import"), import,
            QStringLiteral("%1 records/s").arg(kRecords / (import.median() / 1000.0), 0, 'f', 0));
    rep.add(QStringLiteral("import-mab2"), QStringLiteral("10,000 records: isql-fb script"), isql,
            QStringLiteral("import / isql %1x").arg(import.median() / isql.median(), 0, 'f', 2));
    return a == b;
}

const bool registered =
    registerFigure({QStringLiteral("import-mab2"), 95,
                    QStringLiteral("MAB2 import of 10,000 records against isql-fb"), &runImportMab2});

} // namespace
