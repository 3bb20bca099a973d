// tamlo_bench: builds a library of realistic size and prints the figures of
// the program's hot paths. See bench/README.md.

#include "bench/builder.h"
#include "bench/environment.h"
#include "bench/fbserver.h"
#include "bench/figures.h"
#include "bench/verify.h"
#include "platform/DbError.h"
#include "platform/RegistryStore.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QDir>
#include <QFile>
#include <QTextStream>

#include <sys/stat.h>

namespace {

using namespace Bench;

// One stream on stdout serves every message of the bench. It is a function-local static, so it is
// made on first use, and each message ends with Qt::endl, which flushes it.
QTextStream& out()
{
    static QTextStream s(stdout);
    return s;
}

// The same text is appended to the --help description and printed again after an unknown command.
const char* const kUsage = R"(commands:
  build     make the benchmark library (--media --readers --loans --seed --out
            --keep-indices --forced-writes)
  verify    check a library (--db)
  all       build the library unless it exists (--rebuild to force), then take every figure
  list      the figures
  <figure>  take one figure (--db --runs --cold)

--own-server: the figures that can (opendb, lending, lending-desks, protocol) are
taken a second time over TCP on a private Firebird server on 127.0.0.1 that the
bench starts and stops itself, on a copy of the library.
)";

// The negative field width left-aligns each figure name in 14 columns, so the descriptions line
// up. The function always returns 0.
int listFigures()
{
    for (const Figure& f : figures())
        out() << QStringLiteral("  %1  %2").arg(f.name, -14).arg(f.description) << Qt::endl;
    return 0;
}

// A figure that throws counts as failed. DbError is caught first so that its own message() is
// printed rather than the generic what().
bool runFigure(const Figure& figure, const FigureContext& ctx)
{
    out() << QStringLiteral("-- %1: %2").arg(figure.name, figure.description) << Qt::endl;
    bool ok = false;
    try {
        ok = figure.run(ctx);
    } catch (const DbError& e) {
        out() << QStringLiteral("%1: database error: %2").arg(figure.name, e.message()) << Qt::endl;
    } catch (const std::exception& e) {
        out() << QStringLiteral("%1: %2").arg(figure.name, QString::fromUtf8(e.what())) << Qt::endl;
    }
    // The FAILED line follows both a false return and a caught exception.
    if (!ok) out() << QStringLiteral("%1: FAILED").arg(figure.name) << Qt::endl;
    return ok;
}

// Declared ahead because runFigures calls it before its definition.
bool runOverOwnServer(const QVector<Figure>& list, FigureContext ctx);

// The figures on the embedded engine (with --server on that server); with
// ownServer a second time over TCP, then both side by side.
bool runFigures(const QVector<Figure>& list, const FigureContext& ctx, bool ownServer)
{
    // The engine label is only set when a TCP run follows, so the report can pair each embedded
    // figure with its TCP counterpart.
    Report& report = Report::instance();
    if (ownServer) report.setEngine(QStringLiteral("embedded"));
    bool ok = true;
    for (const Figure& f : list)
        ok = runFigure(f, ctx) && ok;
    // The own-server run is evaluated first for the same reason, so it is not skipped when an
    // embedded figure failed.
    if (ownServer) ok = runOverOwnServer(list, ctx) && ok;
    report.printSummary();
    if (ownServer) report.printComparison(QStringLiteral("embedded"), QStringLiteral("TCP"));
    return ok;
}

// The data module logs in with AdminUser/AdminPassword of the settings; the
// bench's own settings carry the private server's login while it runs (also
// for the child processes of the cold figure) and lose it afterwards.
class ServerLogin
{
public:
    // The order matters: first tighten an existing file, then narrow the umask so a newly created
    // file gets no group or other bits, write and sync, and only then restore the old mask.
    explicit ServerLogin(const FbServer& server)
    {
        // Only the owner reads the settings file while it holds the password
        // (a rewrite keeps the mode of the file it replaces).
        const QString file = RegistryStore::filePath(RegistryStore::Scope::User);
        if (QFile::exists(file)) QFile::setPermissions(file, QFile::ReadOwner | QFile::WriteOwner);
        const mode_t oldMask = ::umask(S_IRWXG | S_IRWXO);
        RegistryStore reg(RegistryStore::Scope::User);
        reg.writeString(RegistryStore::baseKey(), QStringLiteral("AdminUser"), server.user());
        reg.writeString(RegistryStore::baseKey(), QStringLiteral("AdminPassword"), server.password());
        reg.sync();
        ::umask(oldMask);
        qputenv("TAMLO_BENCH_FB_USER", server.user().toUtf8());
        qputenv("TAMLO_BENCH_FB_PASSWORD", server.password().toUtf8());
    }
    // This runs when runOverOwnServer returns, after the last TCP figure. It removes both values
    // and both environment variables, so no later run and no child process sees the private login.
    ~ServerLogin()
    {
        RegistryStore reg(RegistryStore::Scope::User);
        reg.deleteValue(RegistryStore::baseKey(), QStringLiteral("AdminUser"));
        reg.deleteValue(RegistryStore::baseKey(), QStringLiteral("AdminPassword"));
        reg.sync();
        qunsetenv("TAMLO_BENCH_FB_USER");
        qunsetenv("TAMLO_BENCH_FB_PASSWORD");
    }
};

// The figures that take a server, again over TCP on a private server that
// holds a copy of the library. False when one failed or the server did not
// start.
bool runOverOwnServer(const QVector<Figure>& list, FigureContext ctx)
{
    out() << QStringLiteral("-- own server: starting a private Firebird server on 127.0.0.1") << Qt::endl;
    // The server is declared before the login, so C++ destroys the login first: the credentials
    // are withdrawn while the server still exists.
    FbServer server;
    QString error;
    if (!server.start(&error)) {
        out() << QStringLiteral("own server: %1").arg(error) << Qt::endl;
        return false;
    }
    const QString copy = server.dataDir() + QStringLiteral("/library.fdb");
    // QFile::copy does not overwrite an existing file, so a library.fdb already in the server's
    // data directory makes this fail.
    if (!QFile::copy(ctx.database, copy)) {
        out() << QStringLiteral("own server: cannot copy %1 to %2").arg(ctx.database, copy) << Qt::endl;
        return false;
    }
    QFile::setPermissions(copy, QFile::ReadOwner | QFile::WriteOwner);
    out() << QStringLiteral("own server: %1, library copied to %2").arg(server.address(), copy) << Qt::endl;
    const ServerLogin login(server);
    // ctx is a copy taken by value, so pointing it at the private server and the copied file
    // leaves the caller's context on the embedded library.
    ctx.server = server.address();
    ctx.database = copy;
    Report::instance().setEngine(QStringLiteral("TCP"));
    bool ok = true;
    // Only figures marked overTcp run again; the rest have no TCP counterpart in the comparison.
    for (const Figure& f : list)
        if (f.overTcp) ok = runFigure(f, ctx) && ok;
    // The engine label is cleared so that later report entries are not filed under TCP.
    Report::instance().setEngine(QString());
    return ok;
}

} // namespace

int main(int argc, char* argv[])
{
    // Figures of windows need a QApplication; none is ever shown.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    // The fallback runtime directory under workDir() is made owner-only (rwx for the owner alone)
    // before it is exported.
    if (qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR")) {
        const QString runtime = workDir() + QStringLiteral("/runtime");
        QDir().mkpath(runtime);
        QFile::setPermissions(runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime));
    }
    // The QApplication is constructed only after both variables are set, because it reads them
    // when it starts.
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("tamlo_bench"));

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Benchmarks of Tamlo SQL.\n\n") +
                                     QString::fromLatin1(kUsage));
    parser.addHelpOption();
    parser.addPositionalArgument(QStringLiteral("command"),
                                 QStringLiteral("build, verify, all, list or a figure"));
    // A default BuildOptions supplies the default sizes and seed that --help shows and that are
    // used when an option is left out.
    const BuildOptions defaults;
    QCommandLineOption media(QStringLiteral("media"), QStringLiteral("media of the library"),
                             QStringLiteral("N"), QString::number(defaults.size.media));
    QCommandLineOption readers(QStringLiteral("readers"), QStringLiteral("readers of the library"),
                               QStringLiteral("N"), QString::number(defaults.size.readers));
    QCommandLineOption loans(QStringLiteral("loans"), QStringLiteral("loans in the protocol"),
                             QStringLiteral("N"), QString::number(defaults.size.loans));
    QCommandLineOption seed(QStringLiteral("seed"), QStringLiteral("seed of the generator"),
                            QStringLiteral("N"), QString::number(defaults.size.seed));
    // One option with two names: --out for build and --db for the other commands both land in
    // build.file.
    QCommandLineOption file({QStringLiteral("out"), QStringLiteral("db")},
                            QStringLiteral("the library file (default %1)").arg(defaultLibrary()),
                            QStringLiteral("FILE"), defaultLibrary());
    QCommandLineOption keepIndices(QStringLiteral("keep-indices"),
                                   QStringLiteral("build: leave the indices on during the load"));
    QCommandLineOption forcedWrites(QStringLiteral("forced-writes"),
                                    QStringLiteral("build: leave forced writes on during the load"));
    QCommandLineOption rebuild(QStringLiteral("rebuild"),
                               QStringLiteral("all: build even when the library exists"));
    QCommandLineOption runs(QStringLiteral("runs"), QStringLiteral("warm repetitions of a figure"),
                            QStringLiteral("N"), QStringLiteral("5"));
    QCommandLineOption cold(QStringLiteral("cold"), QStringLiteral("cold repetitions (new processes)"),
                            QStringLiteral("N"), QStringLiteral("3"));
    QCommandLineOption server(QStringLiteral("server"),
                              QStringLiteral("opendb, lending, lending-desks, protocol: the library on a "
                                             "Firebird server (host/port)"),
                              QStringLiteral("HOST/PORT"));
    QCommandLineOption ownServer(QStringLiteral("own-server"),
                                 QStringLiteral("take the figures that can a second time over TCP on a "
                                                "private Firebird server on 127.0.0.1"));
    parser.addOptions({media, readers, loans, seed, file, keepIndices, forcedWrites, rebuild, runs, cold,
                       server, ownServer});
    // process() handles --help and unknown options itself and ends the program in those cases.
    parser.process(app);

    const QStringList positional = parser.positionalArguments();
    // Exactly one command is required; anything else prints the help and exits with 2, the
    // usage-error code used throughout.
    if (positional.size() != 1) {
        out() << parser.helpText() << Qt::endl;
        return 2;
    }
    const QString command = positional.first();

    // The lambda rejects values that are not numbers or fall below min, exiting the whole process
    // with 2. Example: --media 500 prints "a number of at least 1000 is needed". These minimums
    // match the smallest library generateLibrary accepts.
    auto number = [&](const QCommandLineOption& o, qint64 min) {
        bool ok = false;
        const qint64 v = parser.value(o).toLongLong(&ok);
        if (!ok || v < min) {
            out() << QStringLiteral("--%1: a number of at least %2 is needed").arg(o.names().first()).arg(min)
                  << Qt::endl;
            ::exit(2);
        }
        return v;
    };

    prepareProcess();

    BuildOptions build;
    build.size.media = int(number(media, 1000));
    build.size.readers = int(number(readers, 50));
    build.size.loans = int(number(loans, 0));
    build.size.seed = quint64(number(seed, 0));
    build.file = parser.value(file);
    // Both flags are inverted: by default the load drops the indices and runs without forced
    // writes, and the options keep them on.
    build.toggleIndices = !parser.isSet(keepIndices);
    build.asyncLoad = !parser.isSet(forcedWrites);

    FigureContext ctx;
    ctx.database = build.file;
    ctx.runs = int(number(runs, 0));
    ctx.coldRuns = int(number(cold, 0));
    ctx.server = parser.value(server);

    // Exit codes: 0 on success, 1 when a build, a verification or a figure fails, and 2 for usage
    // errors.
    if (command == QLatin1String("build")) return buildLibrary(build) ? 0 : 1;
    if (command == QLatin1String("verify")) return verifyLibrary(build.file) ? 0 : 1;
    if (command == QLatin1String("list")) return listFigures();
    if (command == QLatin1String("all")) {
        // all builds only with --rebuild or when the file is missing; otherwise the existing
        // library is measured as it stands.
        if (parser.isSet(rebuild) || !QFile::exists(build.file)) {
            if (!buildLibrary(build)) return 1;
        } else {
            out() << QStringLiteral("build: %1 exists (--rebuild makes it anew)").arg(build.file) << Qt::endl;
        }
        return runFigures(figures(), ctx, parser.isSet(ownServer)) ? 0 : 1;
    }
    if (const Figure* f = findFigure(command)) {
        // A hidden figure is called directly, without runFigure's header line, exception handling
        // or FAILED line.
        if (f->hidden) return f->run(ctx) ? 0 : 1;
        if (!parser.isSet(ownServer)) return runFigure(*f, ctx) ? 0 : 1;
        // A single figure with --own-server goes through runFigures so that it also gets the TCP
        // run and the side-by-side comparison.
        return runFigures({*f}, ctx, true) ? 0 : 1;
    }
    out() << QStringLiteral("unknown command %1\n\n").arg(command) << QString::fromLatin1(kUsage) << Qt::endl;
    return 2;
}
