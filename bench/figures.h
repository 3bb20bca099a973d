#pragma once

#include <QElapsedTimer>
#include <QString>
#include <QVector>
#include <functional>

class Tdmtamlo_sql;
class Dataset;

// The figures of the hot paths. Each figure lives in its own file and
// registers itself; `tamlo_bench all` takes them in the order of their rank,
// `tamlo_bench <name>` takes one. Figures print what they measure; they are
// not tests and have no limits to pass.
namespace Bench {

// Timings of repeated runs, in milliseconds.
class Samples
{
public:
    void add(double ms) { m_ms.append(ms); }
    int count() const { return int(m_ms.size()); }
    bool isEmpty() const { return m_ms.isEmpty(); }
    double min() const;
    double median() const;
    double max() const;
    const QVector<double>& values() const { return m_ms; }

private:
    QVector<double> m_ms;
};

double msSince(const QElapsedTimer& timer);
// A list's query (with its parameters) read row by row to its last row, as
// lists were read before they read keys.
double wholeReadMs(const Dataset& list);

// Opens the data module on the embedded library file as the program does;
// false when the start failed (the reason was printed).
bool openLibrary(Tdmtamlo_sql& dm, const QString& file);
// "412.3 ms", "12.41 s"
QString formatMs(double ms);

// What every figure is given.
struct FigureContext
{
    QString database; // the library file
    int runs = 5;     // warm repetitions
    int coldRuns = 3; // cold repetitions, each in a fresh process
    // "host/port" of a Firebird server that holds the library under the same
    // path (figures that support it); empty: the embedded engine. The login
    // comes from TAMLO_BENCH_FB_USER (SYSDBA) and TAMLO_BENCH_FB_PASSWORD.
    QString server;
};

// Points the data module at the library: the embedded file, or with
// ctx.server a network profile on that server (the login of the data module,
// AdminUser/AdminPassword of the bench's own settings).
void useLibrary(Tdmtamlo_sql& dm, const FigureContext& ctx);
// Opens the data module as the program does; false when the start failed.
bool openLibrary(Tdmtamlo_sql& dm, const FigureContext& ctx);

// Lines of the figures, printed as they come and again as a summary at the
// end of `all`.
class Report
{
public:
    static Report& instance();
    void add(const QString& figure, const QString& label, const Samples& samples, const QString& note = {});
    // A line that is printed but not summarised (breakdowns, counts).
    void detail(const QString& figure, const QString& text);
    void printSummary() const;
    // The engine the following lines were taken on ("embedded", "TCP"); empty:
    // no tag. Lines taken on both are set side by side by printComparison().
    void setEngine(const QString& engine) { m_engine = engine; }
    void printComparison(const QString& first, const QString& second) const;

private:
    struct Line
    {
        QString figure, label, note;
        Samples samples;
        QString engine;
    };
    QVector<Line> m_lines;
    QString m_engine;
};

struct Figure
{
    QString name;
    int rank = 0; // order in `all`
    QString description;
    // false: the figure could not be taken (the reason is printed).
    std::function<bool(const FigureContext&)> run;
    bool hidden = false;  // helpers the figures start in child processes
    bool overTcp = false; // takes FigureContext::server (--own-server runs it again over TCP)
};

// Called from a static initialiser of the figure's file:
//   static const bool registered = Bench::registerFigure({...});
bool registerFigure(Figure figure);
// The visible figures by rank.
QVector<Figure> figures();
const Figure* findFigure(const QString& name);

} // namespace Bench
