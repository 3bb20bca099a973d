// The shape of the source tree: which folder may include which, no SQL text
// in a window, and files and functions small enough to read. Reads the
// sources named by TAMLO_SOURCE_DIR.
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
#include <QtTest>

namespace {

// Empty when TAMLO_SOURCE_DIR is not set; initTestCase stops the run in that case.
QString sourceDir()
{
    return qEnvironmentVariable("TAMLO_SOURCE_DIR");
}

// Lower layers first; the subsystems share one rank and do not include each
// other's logic.
int rankOf(const QString& folder)
{
    // platform is the lowest rank and app the highest; all subsystems share rank 3.
    static const QHash<QString, int> ranks{{"platform", 0},    {"data", 1},    {"tools", 2},
                                           {"catalogue", 3},   {"readers", 3}, {"circulation", 3},
                                           {"lookup", 3},      {"import", 3},  {"reports", 3},
                                           {"stocktaking", 3}, {"admin", 3},   {"app", 4}};
    // Folders not listed get -1: programSources skips them, and includeFault accepts any include
    // into them.
    return ranks.value(folder, -1);
}

bool isWindowUnit(const QString& fileName)
{
    // A window is a file whose name starts with one of the prefixes followed by an uppercase
    // letter, or is menu, splash or main. Example: frmLend.cpp and fSelectReader.h match;
    // lending.cpp and frmlend.cpp do not.
    static const QRegularExpression window(
        QStringLiteral("^((f|frm|fmr|fm|om|ui)[A-Z]\\w*|menu|splash|main)\\.(h|cpp)$"));
    return window.match(fileName).hasMatch();
}

struct Source
{
    QString folder; // first path part
    QString path;   // relative to the source folder
    QStringList lines;
    bool window = false;
};

QList<Source> programSources()
{
    QList<Source> out;
    const QDir root(sourceDir());
    // Only top-level folders that have a rank are read, each down through all its subfolders.
    for (const QString& folder : root.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        if (rankOf(folder) < 0) continue;
        QDirIterator it(root.filePath(folder), {QStringLiteral("*.h"), QStringLiteral("*.cpp")}, QDir::Files,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString file = it.next();
            QFile f(file);
            // An unreadable file aborts the whole run instead of being skipped silently.
            if (!f.open(QIODevice::ReadOnly)) qFatal("cannot read %s", qPrintable(file));
            Source s;
            s.folder = folder;
            s.path = root.relativeFilePath(file);
            // Split on newline only, so CRLF files keep a trailing carriage return; the patterns
            // that read these lines allow whitespace at the end.
            s.lines = QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'));
            s.window = isWindowUnit(QFileInfo(file).fileName());
            out << s;
        }
    }
    return out;
}

// Why an include of `target` (folder/file.h) from `from` points the wrong
// way; empty when it is fine.
QString includeFault(const Source& from, const QString& target)
{
    // The folder is the first part of the include path, e.g. circulation for
    // circulation/lending.h.
    const QString folder = target.section(QLatin1Char('/'), 0, 0);
    const int to = rankOf(folder);
    if (to < 0) return {};
    const bool targetWindow = isWindowUnit(target.section(QLatin1Char('/'), -1));
    const int at = rankOf(from.folder);
    // Logic may include neither windows, nor a higher rank, nor another folder of the same rank;
    // its own folder and lower ranks are allowed. Windows may include windows and any logic, only
    // never upward: catalogue/frmMedia.cpp including app/menu.h fails because 4 > 3.
    if (!from.window) {
        if (targetWindow) return QStringLiteral("logic includes a window");
        if (to > at) return QStringLiteral("points to a higher layer");
        if (to == at && folder != from.folder) return QStringLiteral("logic of another subsystem");
        return {};
    }
    if (to > at) return QStringLiteral("points to a higher layer");
    return {};
}

// Function bodies, also of member functions written inside a class: from the
// line that opens the body to the line that closes it. Our formatting puts a
// definition's brace on a line of its own ("{") or at the end of a one-line
// signature. What lies inside a body counts to that body.
struct FunctionSpan
{
    // One-based line of the opening brace; lines counts from that brace to the closing one, both
    // included.
    int firstLine;
    int lines;
    // The signature line: the line above a lone brace, or the line holding both signature and
    // brace.
    QString signature;
};

QList<FunctionSpan> functionSpans(const QStringList& lines)
{
    // A line starting with a letter, underscore or tilde and ending in a closing parenthesis,
    // optional const and override, then the opening brace.
    static const QRegularExpression signature(
        QStringLiteral("^\\s*[A-Za-z_~].*\\)\\s*(const)?\\s*(override)?\\s*\\{\\s*$"));
    // Heads of namespaces, types and control statements also end in a brace and must not count as
    // functions.
    static const QRegularExpression notFunction(QStringLiteral(
        "^\\s*(namespace|struct|class|enum|union|extern|if|else|for|while|switch|do|try|catch)\\b"));
    QList<FunctionSpan> spans;
    for (int i = 0; i < lines.size(); ++i) {
        const QString& l = lines.at(i);
        // A lone brace opens a body only when the line above has a parenthesis and is not a
        // keyword head, so struct S followed by a brace is not taken.
        const bool opens = l.trimmed() == QLatin1String("{") && i > 0 &&
                           !notFunction.match(lines.at(i - 1)).hasMatch() &&
                           lines.at(i - 1).contains(QLatin1Char(')'));
        if (!opens && !(signature.match(l).hasMatch() && !notFunction.match(l).hasMatch())) continue;
        int depth = 0;
        int j = i;
        for (; j < lines.size(); ++j) {
            // Braces are counted on every line, also inside strings and comments; the span ends
            // where the count returns to zero.
            depth += lines.at(j).count(QLatin1Char('{')) - lines.at(j).count(QLatin1Char('}'));
            if (depth <= 0) break;
        }
        spans << FunctionSpan{i + 1, j - i + 1, (opens ? lines.at(i - 1) : l).trimmed()};
        // The scan continues after the closing line, so anything nested counts to the outer body
        // rather than being found again.
        i = j;
    }
    return spans;
}

// Every fault on a line of its own (a long list does not fit one message).
void report(const QStringList& faults)
{
    // Each fault is logged before the single verdict, so every place shows up in the output.
    for (const QString& f : faults)
        qWarning().noquote() << f;
    QVERIFY2(faults.isEmpty(), qPrintable(QStringLiteral("%1 places, listed above").arg(faults.size())));
}

} // namespace

class TestLayers : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase()
    {
        // Fails the whole run when the variable is empty or the folder lacks data/dmTamlo.h.
        if (sourceDir().isEmpty() || !QDir(sourceDir()).exists(QStringLiteral("data/dmTamlo.h")))
            QFAIL("TAMLO_SOURCE_DIR does not name the source tree");
    }

    // The rules themselves, on made-up includes.
    void includeRules_data()
    {
        QTest::addColumn<QString>("from");
        QTest::addColumn<QString>("target");
        QTest::addColumn<bool>("fine");
        QTest::newRow("data uses platform") << "data/settings.cpp"
                                            << "platform/Connection.h" << true;
        QTest::newRow("data uses tools") << "data/reservations.cpp"
                                         << "tools/allgemein.h" << false;
        QTest::newRow("logic uses a window") << "circulation/lending.cpp"
                                             << "readers/fSelectReader.h" << false;
        QTest::newRow("logic of two subsystems") << "readers/readersearch.cpp"
                                                 << "circulation/lending.h" << false;
        QTest::newRow("window uses other logic") << "readers/frmReaders.cpp"
                                                 << "circulation/protocol.h" << true;
        QTest::newRow("window uses another window") << "circulation/frmLend.cpp"
                                                    << "readers/fSelectReader.h" << true;
        QTest::newRow("window uses the main window") << "catalogue/frmMedia.cpp"
                                                     << "app/menu.h" << false;
        QTest::newRow("main window uses a window") << "app/menu.cpp"
                                                   << "catalogue/frmMedia.h" << true;
    }
    void includeRules()
    {
        QFETCH(QString, from);
        QFETCH(QString, target);
        QFETCH(bool, fine);
        Source s;
        // The Source is built from the path string as programSources would build it from a real
        // file.
        s.folder = from.section(QLatin1Char('/'), 0, 0);
        s.path = from;
        s.window = isWindowUnit(from.section(QLatin1Char('/'), -1));
        QCOMPARE(includeFault(s, target).isEmpty(), fine);
    }

    void functionSpansFound()
    {
        const QStringList code{"namespace {",
                               "int f(int a)",
                               "{",
                               "    if (a) {",
                               "        return 1;",
                               "    }",
                               "    return 0;",
                               "}",
                               "}",
                               "void T::g() const {",
                               "    h();",
                               "}",
                               "struct S",
                               "{",
                               "    int x;",
                               "    int m(int a)",
                               "    {",
                               "        for (int i = 0; i < a; ++i)",
                               "        {",
                               "            x += i;",
                               "        }",
                               "        return x;",
                               "    }",
                               "    void n() const override {",
                               "        m(1);",
                               "    }",
                               "};"};
        QList<QPair<int, int>> found;
        for (const FunctionSpan& s : functionSpans(code))
            found << qMakePair(s.firstLine, s.lines);
        const QList<QPair<int, int>> expected{{3, 6}, {10, 3}, {17, 7}, {24, 3}};
        QCOMPARE(found, expected);
    }

    void includesPointDownward()
    {
        // Only quoted includes of a lowercase folder and one file name are checked; angle-bracket
        // includes and deeper paths do not match.
        static const QRegularExpression include(QStringLiteral("^#include \"([a-z]+/[A-Za-z0-9_]+\\.h)\""));
        QStringList faults;
        for (const Source& s : programSources())
            for (const QString& line : s.lines) {
                const auto m = include.match(line);
                if (!m.hasMatch()) continue;
                const QString why = includeFault(s, m.captured(1));
                if (!why.isEmpty())
                    faults << s.path + QStringLiteral(" -> ") + m.captured(1) + QStringLiteral(": ") + why;
            }
        report(faults);
    }

    void noSqlInWindows()
    {
        // A quote followed by SQL words before the next quote on the same line, in any letter
        // case, e.g. "select ID from books"; select and from must stand on one line.
        static const QRegularExpression sql(
            QStringLiteral(
                "\"[^\"]*\\b(select\\s.+\\sfrom|update\\s+\\w+\\s+set|insert\\s+into|delete\\s+from)\\b"),
            QRegularExpression::CaseInsensitiveOption);
        QStringList faults;
        for (const Source& s : programSources()) {
            if (!s.window) continue;
            // Reported line numbers are one-based.
            for (int i = 0; i < s.lines.size(); ++i)
                if (sql.match(s.lines.at(i)).hasMatch())
                    faults << QStringLiteral("%1:%2").arg(s.path).arg(i + 1);
        }
        report(faults);
    }

    void filesAndFunctionsStayReadable()
    {
        QStringList faults;
        for (const Source& s : programSources()) {
            // Files may have at most 900 lines and each function span at most 80.
            if (s.lines.size() > 900)
                faults << QStringLiteral("%1: %2 lines").arg(s.path).arg(s.lines.size());
            for (const FunctionSpan& f : functionSpans(s.lines))
                if (f.lines > 80)
                    faults << QStringLiteral("%1:%2: %3 lines in %4")
                                  .arg(s.path)
                                  .arg(f.firstLine)
                                  .arg(f.lines)
                                  .arg(f.signature);
        }
        report(faults);
    }
};

QTEST_GUILESS_MAIN(TestLayers)
#include "tst_layers.moc"
