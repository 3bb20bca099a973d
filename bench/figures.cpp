/*
 * Shared helpers of the bench figures: timing statistics, opening the data module on an embedded
 * file or on a server, a report that prints each line as it is added and keeps it for the summary
 * and the engine comparison, and the registry the figures join from their static initialisers.
 * Report::add stamps every line with the engine set last by setEngine, and printComparison pairs
 * lines of two engines by figure and label. The registry, the report and the output stream are
 * function-local statics, built on first use, so registerFigure works from another file's static
 * initialiser whatever order the files are initialised in.
 */
#include "bench/figures.h"

#include "data/dmTamlo.h"
#include "platform/Dataset.h"

#include <QTextStream>
#include <algorithm>
#include <cstdio>

namespace Bench {

double Samples::min() const
{
    // An empty set gives 0, so a figure without samples prints "0.0 ms" rather than failing.
    return m_ms.isEmpty() ? 0 : *std::min_element(m_ms.begin(), m_ms.end());
}

double Samples::median() const
{
    if (m_ms.isEmpty()) return 0;
    // Sorts a copy, so values() still returns the timings in the order they were added; an even
    // count averages the two middle values, e.g. {1, 3, 4, 9} gives (3 + 4) / 2 = 3.5.
    QVector<double> s = m_ms;
    std::sort(s.begin(), s.end());
    const int n = int(s.size());
    return n % 2 ? s[n / 2] : (s[n / 2 - 1] + s[n / 2]) / 2;
}

double Samples::max() const
{
    return m_ms.isEmpty() ? 0 : *std::max_element(m_ms.begin(), m_ms.end());
}

bool openLibrary(Tdmtamlo_sql& dm, const QString& file)
{
    // The file is captured by value, so the path stays valid whenever the data module calls
    // readServerData after this function has returned.
    dm.readServerData = [file](TDBServerData& data) {
        data.Servertype = QStringLiteral("embedded");
        data.DBName = file;
        data.ServerOS = QStringLiteral("LINUX");
        return true;
    };
    // The start reports failure only through fTermination, which is read right after it.
    dm.DataModuleCreate();
    return !dm.fTermination;
}

void useLibrary(Tdmtamlo_sql& dm, const FigureContext& ctx)
{
    const QString file = ctx.database;
    const QString server = ctx.server;
    // Only sets how the data module will connect; openLibrary does the start. A server
    // "localhost/3050" gives Hostname "localhost" and Port 3050; without a '/', the second section
    // is empty and the port becomes 0.
    dm.readServerData = [file, server](TDBServerData& data) {
        data.ServerOS = QStringLiteral("LINUX");
        data.DBName = file;
        if (server.isEmpty()) {
            data.Servertype = QStringLiteral("embedded");
        } else {
            data.Servertype = QStringLiteral("network");
            data.Hostname = server.section(QLatin1Char('/'), 0, 0);
            data.Port = server.section(QLatin1Char('/'), 1, 1).toInt();
            data.Alias = file;
        }
        return true;
    };
}

bool openLibrary(Tdmtamlo_sql& dm, const FigureContext& ctx)
{
    useLibrary(dm, ctx);
    dm.DataModuleCreate();
    return !dm.fTermination;
}

double msSince(const QElapsedTimer& timer)
{
    // nsecsElapsed keeps fractions of a millisecond, which matter for the short per-answer
    // timings.
    return double(timer.nsecsElapsed()) / 1e6;
}

// The list's query read row by row to its last row, without keys.
double wholeReadMs(const Dataset& list)
{
    // A separate Dataset on the same connection with the list's SQL and every parameter, so the
    // list itself is neither moved nor reopened; last() reads every row and value(0) reads a field
    // of the last one.
    Dataset whole(list.connection());
    whole.setSQL(list.sql());
    for (auto it = list.params().cbegin(); it != list.params().cend(); ++it)
        whole.setParam(it.key(), it.value());
    QElapsedTimer t;
    t.start();
    whole.open();
    whole.last();
    (void)whole.value(0);
    return msSince(t);
}

QString formatMs(double ms)
{
    // From 10000 ms on, seconds with two decimals; below that, milliseconds with one, so 9999.9
    // still prints as "9999.9 ms".
    if (ms >= 10000) return QStringLiteral("%1 s").arg(ms / 1000, 0, 'f', 2);
    return QStringLiteral("%1 ms").arg(ms, 0, 'f', 1);
}

namespace {
QTextStream& out()
{
    // One stream on stdout for all report output, so lines and details come out in the order they
    // were written.
    static QTextStream s(stdout);
    return s;
}

QString samplesText(const Samples& s)
{
    // A single sample prints only its time; more print min, median, max and the count.
    if (s.count() == 1) return formatMs(s.min());
    return QStringLiteral("min %1  median %2  max %3  (n=%4)")
        .arg(formatMs(s.min()), formatMs(s.median()), formatMs(s.max()))
        .arg(s.count());
}

QVector<Figure>& registry()
{
    // Holds hidden figures too: figures() leaves them out, findFigure does not, so helpers run in
    // child processes can still be found by name.
    static QVector<Figure> r;
    return r;
}
} // namespace

Report& Report::instance()
{
    static Report r;
    return r;
}

void Report::add(const QString& figure, const QString& label, const Samples& samples, const QString& note)
{
    // The line keeps the engine current at this moment; later setEngine calls do not change it.
    m_lines.append({figure, label, note, samples, m_engine});
    const QString tagged = m_engine.isEmpty() ? label : QStringLiteral("[%1] %2").arg(m_engine, label);
    // A negative width pads on the right, so the figure name takes 14 columns and the label 34,
    // left-aligned.
    out() << QStringLiteral("%1  %2  %3").arg(figure, -14).arg(tagged, -34).arg(samplesText(samples));
    if (!note.isEmpty()) out() << QStringLiteral("  ") << note;
    out() << Qt::endl;
}

void Report::detail(const QString& figure, const QString& text)
{
    out() << QStringLiteral("%1    %2").arg(figure, -14).arg(text) << Qt::endl;
}

void Report::printSummary() const
{
    out() << Qt::endl << QStringLiteral("Summary") << Qt::endl;
    out() << QStringLiteral("%1  %2  %3  %4")
                 .arg(QStringLiteral("figure"), -14)
                 .arg(QStringLiteral("what"), -34)
                 .arg(QStringLiteral("min"), 12)
                 .arg(QStringLiteral("median"), 12)
          << Qt::endl;
    for (const Line& l : m_lines)
        out() << QStringLiteral("%1  %2  %3  %4")
                     .arg(l.figure, -14)
                     .arg(l.engine.isEmpty() ? l.label : QStringLiteral("[%1] %2").arg(l.engine, l.label),
                          -34)
                     .arg(formatMs(l.samples.min()), 12)
                     .arg(formatMs(l.samples.median()), 12)
              << Qt::endl;
}

void Report::printComparison(const QString& first, const QString& second) const
{
    out() << Qt::endl
          << QStringLiteral("%1  %2  %3  %4")
                 .arg(QStringLiteral("figure"), -14)
                 .arg(QStringLiteral("what (median)"), -40)
                 .arg(first, 12)
                 .arg(second, 12)
          << Qt::endl;
    // For each line of the first engine, only the first matching line of the second engine is
    // printed; a line with no partner on the other engine is left out.
    for (const Line& l : m_lines) {
        if (l.engine != first) continue;
        for (const Line& o : m_lines) {
            if (o.engine != second || o.figure != l.figure || o.label != l.label) continue;
            out() << QStringLiteral("%1  %2  %3  %4")
                         .arg(l.figure, -14)
                         .arg(l.label, -40)
                         .arg(formatMs(l.samples.median()), 12)
                         .arg(formatMs(o.samples.median()), 12)
                  << Qt::endl;
            break;
        }
    }
}

bool registerFigure(Figure figure)
{
    // Returns true so that the call can initialise a static const bool in the figure's file.
    registry().append(std::move(figure));
    return true;
}

QVector<Figure> figures()
{
    QVector<Figure> visible;
    for (const Figure& f : registry())
        if (!f.hidden) visible.append(f);
    // Rank first, then name; the sort is stable, so figures equal in both keep their registration
    // order.
    std::stable_sort(visible.begin(), visible.end(), [](const Figure& a, const Figure& b) {
        return a.rank != b.rank ? a.rank < b.rank : a.name < b.name;
    });
    return visible;
}

const Figure* findFigure(const QString& name)
{
    // The pointer points into the registry vector, which a later append can reallocate, so it is
    // taken after all figures have registered.
    for (const Figure& f : registry())
        if (f.name == name) return &f;
    return nullptr;
}

} // namespace Bench
