// The CSV import of another program's media export: 100,000 rows (title,
// author, publisher, ISBN, barcode, year, price with a decimal comma; UTF-8,
// semicolons) read and written by the import's own logic into a copy of the
// empty database, in records per second; beside it the time isql-fb needs for
// the same books, authors and publishers from a prepared script of INSERTs on
// another copy, committing as often as the import does. Both copies must end
// with the same rows. Needs no library database.

#include "bench/figures.h"
#include "bench/importtools.h"
#include "bench/words.h"
#include "import/csvimport.h"
#include "import/importfile.h"
#include "platform/Connection.h"
#include "platform/Paths.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTextStream>
#include <sys/resource.h>

namespace {

// Every book with its author and publisher, in the order written.
const QString kRowsSql =
    QStringLiteral("select b.title, b.isbn, b.barcode, b.price, b.publishingdate, "
                   "a.lastname, a.firstname, p.name from books b "
                   "left join authors a on a.id = b.authorid left join publishers p on p.id "
                   "= b.publisherid order by b.id");

using namespace Bench;

// Sizes of the generated export. kBatch takes the import's default batch size, so the isql script
// commits at the same interval.
constexpr int kRows = 100000;
constexpr int kAuthors = 8000;
constexpr int kPublishers = 300;
const int kBatch = TCsvOptions().batchSize;

// One CSV row. author and publisher are indexes into the Export lists, and every other field is
// already text.
struct Medium
{
    int author, publisher;
    QString title, isbn, barcode, year, price;
};

struct Export
{
    QVector<QPair<QString, QString>> authors; // last, first
    QStringList publishers;
    QVector<Medium> rows;
};

QString pick(QRandomGenerator& rng, const QStringList& list)
{
    return list.at(int(rng.bounded(list.size())));
}

Export generate(quint32 seed)
{
    // The explicit seed makes the data the same on every call, so the CSV file and the script
    // describe the same rows.
    QRandomGenerator rng(seed);
    Export e;
    for (int i = 0; i < kAuthors; ++i)
        e.authors.append(
            {pick(rng, Words::lastNames()), pick(rng, Words::adultFirstNames(rng.bounded(2) == 0))});
    for (int i = 0; i < kPublishers; ++i)
        e.publishers << QStringLiteral("Edition %1 %2").arg(pick(rng, Words::publisherWords())).arg(i);
    for (int i = 0; i < kRows; ++i) {
        Medium r;
        // The product of two uniform numbers leans toward small indexes, which gives a few
        // frequent authors and many rare ones. For example, 8000 × 0.5 × 0.5 picks index 2000.
        r.author = int(e.authors.size() * rng.generateDouble() * rng.generateDouble());
        r.publisher = int(e.publishers.size() * rng.generateDouble() * rng.generateDouble());
        r.title = pick(rng, Words::lastNames()) + QStringLiteral(" und die  ") +
                  pick(rng, Words::publisherWords()) + QStringLiteral(" – Band %1").arg(rng.bounded(1, 20));
        // The row number as the last part keeps every ISBN distinct.
        r.isbn = QStringLiteral("978-3-%1-%2").arg(rng.bounded(10000, 99999)).arg(i);
        // Row 42 becomes 2000001900042. Five digits hold every row up to 99999.
        r.barcode = QStringLiteral("20000019%1").arg(i, 5, 10, QChar('0'));
        r.year = QString::number(rng.bounded(1960, 2025));
        // Uses a decimal comma, as the file carries it, for example "12,95" or "7,00".
        r.price = QStringLiteral("%1,%2").arg(rng.bounded(4, 40)).arg(rng.bounded(2) ? "95" : "00");
        e.rows << r;
    }
    // the same author twice under one name would be found as one
    return e;
}

QString csvText(const Export& e)
{
    // A header row, then one line per row. Fields are joined with ';' in header order, and the
    // author is split into last and first name.
    QString s = QStringLiteral("Titel;Nachname;Vorname;Verlag;ISBN;Barcode;Jahr;Preis\n");
    for (const Medium& r : e.rows)
        s += r.title + ';' + e.authors.at(r.author).first + ';' + e.authors.at(r.author).second + ';' +
             e.publishers.at(r.publisher) + ';' + r.isbn + ';' + r.barcode + ';' + r.year + ';' + r.price +
             '\n';
    return s;
}

// The rows the import makes, as isql would be given them.
QString isqlScript(const Export& e)
{
    QString sql;
    QTextStream out(&sql);
    // IDs count from 1 in order of first use, with separate counters for publishers and authors.
    // Each new one is inserted just before the first book that refers to it.
    QHash<QString, int> authorIds, publisherIds;
    int n = 0;
    for (const Medium& r : e.rows) {
        const auto& a = e.authors.at(r.author);
        // Authors are keyed by last and first name together, so two entries with the same names
        // share one row.
        const QString akey = a.first + '|' + a.second;
        const QString& p = e.publishers.at(r.publisher);
        if (!publisherIds.contains(p)) {
            publisherIds.insert(p, int(publisherIds.size()) + 1);
            out << "INSERT INTO PUBLISHERS (ID, NAME, CREATEDATE, CREATEUSER, UPDATEDATE, UPDATEUSER) VALUES "
                   "("
                << publisherIds.value(p) << ", " << quoteSqlString(p)
                << ", CURRENT_DATE, -1, CURRENT_DATE, -1);\n";
        }
        if (!authorIds.contains(akey)) {
            authorIds.insert(akey, int(authorIds.size()) + 1);
            out << "INSERT INTO AUTHORS (ID, LASTNAME, FIRSTNAME, CREATEDATE, CREATEUSER, UPDATEDATE, "
                   "UPDATEUSER) "
                   "VALUES ("
                << authorIds.value(akey) << ", " << quoteSqlString(a.first) << ", "
                << quoteSqlString(a.second) << ", CURRENT_DATE, -1, CURRENT_DATE, -1);\n";
        }
        out << "INSERT INTO BOOKS (TITLE, ISBN, BARCODE, PUBLISHINGDATE, PRICE, PUBLISHERID, AUTHORID, "
               "CREATEDATE, "
               "CREATEUSER, UPDATEDATE, UPDATEUSER) VALUES ("
            << quoteSqlString(r.title) << ", " << quoteSqlString(r.isbn) << ", " << quoteSqlString(r.barcode)
            << ", '01.01." << r.year << "', " << QString(r.price).replace(',', '.') << ", "
            << publisherIds.value(p) << ", " << authorIds.value(akey)
            << ", CURRENT_DATE, -1, CURRENT_DATE, -1);\n";
        // Adds a COMMIT after every kBatch-th book and one more at the end. With kBatch at 1000,
        // books 1000, 2000 … 100000 each close a transaction, and the final COMMIT then closes an
        // empty one.
        if (++n % kBatch == 0) out << "COMMIT;\n";
    }
    out << "COMMIT;\n";
    out.flush();
    return sql;
}

double importOnce(const QString& file, const QString& db, TCsvCounters& counters)
{
    QElapsedTimer t;
    // The time covers opening the connection, reading the file, importing and closing.
    t.start();
    Connection conn;
    conn.open(BenchImport::embedded(db));
    const std::optional<QStringList> lines = ImportFile::readFile(file, ImportFile::Rule::Csv);
    // An unreadable file gives -1 instead of a time.
    if (!lines) return -1;
    TCsvOptions o;
    o.kind = CsvKind::Media;
    o.separator = QLatin1Char(';');
    o.columnCount = 8;
    const QStringList captions{"Titel", "Autor Nachname", "Autor Vorname",     "Verlag",
                               "ISBN",  "Barcode",        "Erscheinungsdatum", "Preis"};
    // Each column gets its caption, the field CsvCatalogue::fieldFor finds for that caption, and
    // its column index, in file order.
    for (int i = 0; i < captions.size(); ++i)
        o.rows.append({captions[i], CsvCatalogue::fieldFor(conn, CsvKind::Media, 1031, captions[i]), i});
    TCsvImport import(conn, o);
    import.ImportData(*lines);
    // Only the last run's counters are kept for the report.
    counters = import.counters();
    conn.close();
    return msSince(t);
}

bool runImportCsv(const FigureContext& ctx)
{
    QTemporaryDir dir;
    // The data is generated once. The same CSV file and script serve every run.
    const Export e = generate(1);
    const QString file = QDir(dir.path()).filePath(QStringLiteral("medien.csv"));
    const QString script = QDir(dir.path()).filePath(QStringLiteral("medien.sql"));
    QFile f(file), s(script);
    // If either file cannot be created or written, the figure ends without a report.
    if (!f.open(QIODevice::WriteOnly) || f.write(csvText(e).toUtf8()) < 0 || !s.open(QIODevice::WriteOnly) ||
        s.write(isqlScript(e).toUtf8()) < 0)
        return false;
    f.close();
    s.close();
    TCsvCounters counters;
    BenchImport::Comparison c;
    // The import is passed as a callback that takes a database path. The script and kRowsSql go
    // along with it, and the timings and the rows read back from both sides come back in c.
    if (!BenchImport::compare(
            QStringLiteral("import-csv"), dir.path(), ctx.runs,
            [&](const QString& db) { return importOnce(file, db, counters); }, script, kRowsSql, 1200000, c))
        return false;
    const QStringList& a = c.ours;
    const QStringList& b = c.theirs;
    const Samples &import = c.import, &isql = c.isql, &importCpu = c.importCpu, &isqlCpu = c.isqlCpu;
    Report& rep = Report::instance();
    rep.detail(QStringLiteral("import-csv"),
               QStringLiteral("%1 rows, file %2 KB; %3 inserted, %4 refused; same rows as isql: %5")
                   .arg(kRows)
                   .arg(QFile(file).size() / 1024)
                   .arg(counters.inserted)
                   .arg(counters.refused)
                   .arg(a == b && a.size() == kRows ? QStringLiteral("yes") : QStringLiteral("NO")));
    rep.detail(QStringLiteral("import-csv"),
               QStringLiteral("processor time, median: import %1, isql-fb %2")
                   .arg(formatMs(importCpu.median()), formatMs(isqlCpu.median())));
    rep.add(QStringLiteral("import-csv"), QStringLiteral("100,000 media rows: CSV import"), import,
            QStringLiteral("%1 records/s").arg(kRows / (import.median() / 1000.0), 0, 'f', 0));
    rep.add(QStringLiteral("import-csv"), QStringLiteral("100,000 media rows: isql-fb script"), isql,
            QStringLiteral("import / isql %1x").arg(import.median() / isql.median(), 0, 'f', 2));
    return a == b;
}

const bool registered =
    registerFigure({QStringLiteral("import-csv"), 96,
                    QStringLiteral("CSV import of 100,000 media rows against isql-fb"), &runImportCsv});

} // namespace
