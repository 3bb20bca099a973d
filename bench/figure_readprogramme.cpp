// The reading-programme matching: a generated Antolin list of 100,000 titles
// (Windows-1252, CR LF, as the programme publishes it) of which a share names
// the library's media by ISBN-10, ISBN-13, EAN and by title and author, read
// into the list table and matched against every medium by the matching's own
// logic. Works on a copy of the library; the second and later runs find the
// marks of the first and write only what changes.

#include "bench/figures.h"
#include "catalogue/readprogramme.h"
#include "data/dmTamlo.h"
#include "tools/textfile.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTextStream>

namespace {

using namespace Bench;

// A positive TAMLO_BENCH_LIST sets the number of titles; otherwise it is 100000. It is read once,
// at static initialisation.
const int kTitles = qEnvironmentVariableIntValue("TAMLO_BENCH_LIST") > 0
                        ? qEnvironmentVariableIntValue("TAMLO_BENCH_LIST")
                        : 100000;

// Builds one record of nine quoted fields separated by semicolons, in the order of the header. The
// class is 3 + n % 4 (3..6) and the read count is n % 500. For n = 5 these give class 4 and a read
// count of 5.
QString line(const QString& author, const QString& title, const QString& isbn10, const QString& isbn13,
             const QString& delim, int n)
{
    return QStringLiteral("\"%1\";\"%2\";\"Verlag\";\"%3\";\"01.09.2012\";\"%4\";\"%5\";\"%6\";\"%7\"")
        .arg(author, title, isbn10, QString::number(3 + n % 4), QString::number(n % 500), isbn13, delim);
}

// Counts how many generated lines name a medium of the library by each key.
struct Shares
{
    int byIsbn10 = 0, byIsbn13 = 0, byEan = 0, byTitle = 0;
};

// The list: media picked at random named by one of their keys, the rest
// titles the library does not have.
QStringList generateList(Connection& conn, Shares& shares)
{
    const ResultSet media = conn.select(QStringLiteral(
        "select b.ISBN_SHORT, b.ISBN, b.BARCODE, b.TITLE, a.LASTNAME, a.FIRSTNAME from BOOKS b left join "
        "AUTHORS a on a.ID = b.AUTHORID"));
    // The fixed seed 7 gives the same list each time on the same library.
    QRandomGenerator rng(7);
    QStringList lines{
        QStringLiteral("\"Autor\";\"Titel\";\"Verlag\";\"ISBN\";\"seit\";\"Klasse\";\"gelesen\";"
                       "\"ISBN13\";\"ISBN13_DELIM\"")};
    for (int n = 0; n < kTitles; ++n) {
        const int pick = int(rng.bounded(media.size()));
        const QString isbnShort = media.value(pick, 0).toString(), isbn = media.value(pick, 1).toString();
        const QString barcode = media.value(pick, 2).toString(), title = media.value(pick, 3).toString();
        const QString author =
            media.value(pick, 4).toString() + QStringLiteral(", ") + media.value(pick, 5).toString();
        // kind 0..99 picks the key: below 15 ISBN-10, below 25 ISBN-13, below 28 EAN, below 35
        // title and author, else a title not in stock. A missing key falls through, so kind 10
        // with an empty ISBN_SHORT but an ISBN present becomes an ISBN-13 line.
        const int kind = int(rng.bounded(100));
        // "97899" followed by n padded to 8 digits gives a distinct 13-digit code for each line,
        // e.g. n = 42 gives 9789900000042.
        const QString own = QStringLiteral("97899%1").arg(n, 8, 10, QLatin1Char('0'));
        if (kind < 15 && !isbnShort.isEmpty()) {
            lines << line(author, title, isbnShort, {}, {}, n), ++shares.byIsbn10;
        } else if (kind < 25 && !isbn.isEmpty()) {
            // The ISBN13 field gets the ISBN without hyphens, and the delimited field gets it as
            // stored.
            lines << line(author, title, {}, QString(isbn).remove(u'-'), isbn, n), ++shares.byIsbn13;
        } else if (kind < 28 && !barcode.isEmpty() && !barcode.startsWith(QLatin1String("2000001"))) {
            lines << line(author, title, {}, barcode, {}, n), ++shares.byEan;
        } else if (kind < 35 && !title.contains(u'\'')) {
            lines << line(author, title, {}, own, {}, n), ++shares.byTitle;
        } else {
            lines << line(QStringLiteral("Niemand, Nie"), QStringLiteral("Nicht im Bestand %1").arg(n), {},
                          own, {}, n);
        }
    }
    return lines;
}

bool runReadProgramme(const FigureContext& ctx)
{
    // Works on a copy in the temp folder; an earlier copy is removed first because QFile::copy
    // does not overwrite.
    const QString copy = QDir::temp().filePath(QStringLiteral("tamlo_bench_readprogramme.fdb"));
    QFile::remove(copy);
    if (!QFile::copy(ctx.database, copy)) return false;
    QTemporaryDir folder;
    bool ok = true;
    {
        Tdmtamlo_sql dm;
        if (!openLibrary(dm, copy)) return false;
        Connection& conn = *dm.ZConnection1;
        Shares shares;
        const QString file = folder.filePath(QStringLiteral("antolin.csv"));
        if (!TextFile::writeAnsiLines(file, generateList(conn, shares))) return false;
        Samples load, import, matching, total;
        int matched = 0;
        // The run count is clamped to 1..3.
        const int runs = qBound(1, ctx.runs, 3);
        for (int r = 0; r < runs; ++r) {
            QElapsedTimer all;
            all.start();
            QElapsedTimer step;
            step.start();
            const std::optional<QStringList> lines = ReadProgramme::readListFile(file);
            if (!lines) return false;
            load.add(msSince(step));
            ReadProgramme::TReadProgrammeRun run(conn, ReadProgramme::Kind::Antolin);
            run.folder = folder.path();
            step.restart();
            // A run counts only if the import stored exactly kTitles lines.
            ok = ok && run.importList(*lines) && run.storedLines() == kTitles;
            import.add(msSince(step));
            step.restart();
            ok = ok && run.matchStock();
            matching.add(msSince(step));
            // Saving the protocol is part of the total but has no sample of its own.
            run.saveProtocol();
            total.add(msSince(all));
            // The marked count comes from the last run.
            matched = run.countMarked();
        }
        const QString figure = QStringLiteral("readprogramme");
        Report::instance().add(figure, QStringLiteral("list file read (%1 titles)").arg(kTitles), load);
        Report::instance().add(figure, QStringLiteral("list into the table"), import);
        Report::instance().add(figure,
                               QStringLiteral("matching, %1 media")
                                   .arg(conn.scalar(QStringLiteral("select count(*) from BOOKS")).toInt()),
                               matching);
        Report::instance().add(figure, QStringLiteral("total"), total, QStringLiteral("target < 30 s"));
        Report::instance().detail(figure,
                                  QStringLiteral("  list: %1 by ISBN-10, %2 by ISBN-13, %3 by EAN, %4 by "
                                                 "title and author; %5 media marked")
                                      .arg(shares.byIsbn10)
                                      .arg(shares.byIsbn13)
                                      .arg(shares.byEan)
                                      .arg(shares.byTitle)
                                      .arg(matched));
        ok = ok && matched > 0;
    }
    QFile::remove(copy);
    return ok;
}

const bool registered = registerFigure(
    {QStringLiteral("readprogramme"), 84,
     QStringLiteral("Antolin list of 100,000 titles matched against the library"), &runReadProgramme});

} // namespace
