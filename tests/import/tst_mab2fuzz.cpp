// The MAB2 import on damaged files: seeded mutations of the test's own
// sample files (bytes flipped, inserted, cut, lines doubled or swapped, field
// numbers changed, overlong values, stray country codes) read, parsed and
// imported into a real embedded database. Nothing may crash, hang or escape;
// the counters must add up to what the database holds. A few seconds in
// CTest; TAMLO_FUZZ_SECONDS=600 runs longer (and TAMLO_FUZZ_SEED picks the
// first seed).
#include "import/mab2.h"
#include "support/TestDatabase.h"

#include <QElapsedTimer>
#include <QMap>
#include <QProcess>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QtTest>
#include <memory>

namespace {

// Converts text to single-byte code page 1252 one UTF-16 unit at a time. The euro sign becomes
// byte 0x80, and anything below 0x100 keeps its value as one byte. Everything else becomes '?'.
// For example, "– € 9" turns into '?', ' ', 0x80, ' ', '9'.
QByteArray cp1252(const QString& text)
{
    QByteArray out;
    for (const QChar c : text)
        out += c.unicode() == 0x20AC ? char(0x80) : char(c.unicode() < 0x100 ? c.unicode() : '?');
    return out;
}

// The samples: records as the union catalogues send them, in the code
// pages and line endings a library meets.
QList<QByteArray> samples()
{
    // Four records separated by blank lines; the last is preceded by two blank lines and has
    // neither author nor place, so the parser meets an empty record and a thin one.
    const QString records = QStringLiteral("### 00012nM2.01200024      h\n"
                                           "001 BV012345678\n"
                                           "100 Lindgren, Astrid\n"
                                           "104 Kennedy, Richard\n"
                                           "331 Pippi Langstrumpf geht an Bord\n"
                                           "336 Roman für Kinder\n"
                                           "370 Pippi Långstrump går ombord\n"
                                           "403 3. Aufl.\n"
                                           "410 Hamburg\n"
                                           "412 Oetinger\n"
                                           "425a1999\n"
                                           "433 157 S.\n"
                                           "540aISBN 3-16-148410-X kart. : EUR 12.00 (DE)\n"
                                           "902 s|Mädchen\n"
                                           "907 s|Abenteuer|Seefahrt\n"
                                           "\n"
                                           "100 Ende, Michael\n"
                                           "331 Momo\n"
                                           "410 Stuttgart\n"
                                           "412 Thienemann\n"
                                           "425a05/1973\n"
                                           "540aISBN 978-3-522-20211-6 Gb. : EUR 16.00 (DE), EUR 16.50 (AT)\n"
                                           "553 9783522202116\n"
                                           "\n"
                                           "100 O'Brien, Flann\n"
                                           "331 Der dritte  Polizist\n"
                                           "412 Kiepenheuer & Witsch\n"
                                           "425a17/05/2019\n"
                                           "553 2000001000015\n"
                                           "912 Irland\n"
                                           "\n\n"
                                           "331 Größenwahn in Köln – ein Bilderbuch\n"
                                           "540aISBN 3-7891-4220-1 : € 9,95 (DE)\n");
    // The CRLF copy feeds the BOM and code-page variants, so the line splitter sees "\r\n" as well
    // as "\n".
    QString crlf = records;
    crlf.replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
    // The four starting points are: UTF-8 with LF; UTF-8 with BOM and CRLF; cp1252 with CRLF; and
    // cp1252 with LF cut by 7 bytes. The cut drops "5 (DE)\n" from the last line, so the file ends
    // mid-price at "€ 9,9" with no final newline.
    return {records.toUtf8(), QByteArray("\xEF\xBB\xBF") + crlf.toUtf8(), cp1252(crlf),
            cp1252(records).left(cp1252(records).size() - 7)};
}

class Mutator
{
public:
    // The generator is seeded, so a failing seed reported by the test replays the same mutations.
    explicit Mutator(quint32 seed) : m_rng(seed) {}

    QByteArray mutate(QByteArray bytes)
    {
        // bounded(6) yields 0..5, so each file gets between one and six mutation steps.
        const int rounds = 1 + int(m_rng.bounded(6));
        for (int i = 0; i < rounds; ++i)
            step(bytes);
        return bytes;
    }

private:
    // Returns a position from 0 to size inclusive, so inserts can land after the last byte. An
    // empty array gives 0 without drawing a random number.
    int pos(const QByteArray& b) { return b.isEmpty() ? 0 : int(m_rng.bounded(b.size() + 1)); }
    // Splitting on '\n' leaves any '\r' at the end of CRLF lines, and join('\n') puts the same
    // bytes back, so line mutations keep the original line endings.
    QList<QByteArray> lines(const QByteArray& b) { return b.split('\n'); }

    void step(QByteArray& b)
    {
        // The NUL piece is built with an explicit length because a string literal holding only
        // "\0" would give an empty array. 0xC3 is a lone UTF-8 lead byte and 0x80 the cp1252 euro
        // byte, both chosen to confuse encoding detection.
        static const QList<QByteArray> pieces{"\n",
                                              "\r\n",
                                              "\n\n",
                                              "DE",
                                              "(DE)",
                                              " ",
                                              "|",
                                              "'",
                                              "\"",
                                              "540aISBN ",
                                              "331 ",
                                              "425a",
                                              "100 ",
                                              ",",
                                              "\xC3",
                                              "\x80",
                                              QByteArray(1, '\0')};
        // bounded(9) gives 0..8, so the default branch takes value 8.
        switch (m_rng.bounded(9)) {
        case 0: // flip a byte
            // pos() can return size, hence the modulo. With 10 bytes and pos 10, byte 0 is
            // flipped.
            if (!b.isEmpty()) b[pos(b) % b.size()] = char(m_rng.bounded(256));
            break;
        case 1: // insert a piece the parsers look for
            b.insert(pos(b), pieces.at(int(m_rng.bounded(pieces.size()))));
            break;
        case 2: { // cut a range
            const int at = pos(b);
            // QByteArray::remove stops at the end when the range runs past it. A length of 0
            // leaves the bytes unchanged.
            b.remove(at, int(m_rng.bounded(40)));
            break;
        }
        case 3: // the file ends early
            // Cutting at pos == size leaves the file whole, so this step sometimes does nothing.
            b.truncate(pos(b));
            break;
        case 4: { // a line doubled
            QList<QByteArray> l = lines(b);
            // split() returns at least one element even for empty input, so bounded(l.size())
            // never gets 0.
            const int i = int(m_rng.bounded(l.size()));
            l.insert(i, l.at(i));
            b = l.join('\n');
            break;
        }
        case 5: { // two lines swapped
            QList<QByteArray> l = lines(b);
            // Both indices are drawn independently; when they match, the swap leaves the bytes
            // unchanged.
            l.swapItemsAt(int(m_rng.bounded(l.size())), int(m_rng.bounded(l.size())));
            b = l.join('\n');
            break;
        }
        case 6: { // another field number
            QList<QByteArray> l = lines(b);
            QByteArray& line = l[int(m_rng.bounded(l.size()))];
            // Overwrites up to the first three bytes with a number from 0 to 999 of one to three
            // digits. "331 Momo" with 7 becomes "7 Momo", which also shifts where the value
            // starts. A line shorter than three bytes is replaced entirely.
            line.replace(0, qMin<qsizetype>(3, line.size()), QByteArray::number(m_rng.bounded(1000)));
            b = l.join('\n');
            break;
        }
        case 7: { // a value longer than any column
            QList<QByteArray> l = lines(b);
            // Appends between 300 and 39,999 'x' bytes to one line.
            l[int(m_rng.bounded(l.size()))].append(QByteArray(int(m_rng.bounded(300, 40000)), 'x'));
            b = l.join('\n');
            break;
        }
        default: // random bytes
            // Inserts up to 19 random bytes, each at its own random position.
            for (int i = 0, n = int(m_rng.bounded(20)); i < n; ++i)
                b.insert(pos(b), char(m_rng.bounded(256)));
            break;
        }
    }

    QRandomGenerator m_rng;
};

// Forced writes off (gfix): a fuzz database holds nothing worth a disk sync
// per commit, and the run gets through more files. Left on when gfix fails.
void writeAsync(TestDatabase& db)
{
    // The connection is closed while gfix runs and reopened afterwards. gfix's exit status is not
    // read, so a failing gfix only leaves the database as it was.
    db.conn().close();
    QProcess gfix;
    gfix.start(QStringLiteral("gfix"), {QStringLiteral("-write"), QStringLiteral("async"),
                                        QStringLiteral("-user"), QStringLiteral("SYSDBA"), db.path()});
    gfix.waitForFinished(30000);
    db.reopen();
}

// The kind of a refusal for the summary: the value check's sentence, or the
// engine's last two message lines with the numbers left out.
QString reasonKind(const QString& logLine)
{
    static const QRegularExpression digits(QStringLiteral("\\d+"));
    // Keeps only the text after the last " - " of the protocol line, which holds the reason.
    const QString reason = logLine.section(QStringLiteral(" - "), -1);
    // Value-check sentences are grouped by their text before the first colon, so every bad price
    // counts under "Preis" whatever the value.
    if (reason.startsWith(QLatin1String("Erscheinungsjahr")) || reason.startsWith(QLatin1String("Preis")))
        return reason.section(QLatin1Char(':'), 0, 0);
    const QStringList parts = reason.split(QStringLiteral(" / "));
    return parts.mid(qMax<qsizetype>(0, parts.size() - 2)).join(QStringLiteral(" / ")).replace(digits, "n");
}

int fuzzSeconds()
{
    // An unset or non-numeric variable reads as 0, which falls back to three seconds.
    const int s = qEnvironmentVariableIntValue("TAMLO_FUZZ_SECONDS");
    return s > 0 ? s : 3;
}

// Books the records leave behind, from the counters.
int expectedNewBooks(const TMab2Counters& c, Mab2DuplicateCheck check)
{
    // Every record counted as a title and not refused should leave a book. Under Update, records
    // merged into existing books add none, and under Skip neither do ignored duplicates. The other
    // check values subtract nothing more.
    int n = c.anzTitel - c.anzAbgelehnt;
    if (check == Mab2DuplicateCheck::Update) n -= c.anzUpdate;
    if (check == Mab2DuplicateCheck::Skip) n -= c.anzIgnoriert;
    return n;
}

} // namespace

class TestMab2Fuzz : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void mutatedFiles()
    {
        TestEnvironment env;
        std::unique_ptr<TestDatabase> db;
        const QList<QByteArray> sources = samples();
        // Without the variable the first seed is 0, so a plain CTest run always fuzzes the same
        // files.
        const quint32 firstSeed = quint32(qEnvironmentVariableIntValue("TAMLO_FUZZ_SEED"));
        QElapsedTimer total;
        total.start();
        int runs = 0;
        qint64 records = 0;
        qint64 written = 0;
        qint64 slowest = 0;
        QMap<QString, int> refusals;
        // The deadline is checked only between files, so the file in progress when time runs out
        // still completes.
        for (quint32 seed = firstSeed; total.elapsed() < fuzzSeconds() * 1000LL; ++seed, ++runs) {
            // a fresh database now and then keeps the counts quick
            if (runs % 150 == 0) {
                db.reset();
                db = std::make_unique<TestDatabase>();
                writeAsync(*db);
            }
            Mutator m(seed);
            // The seed also picks the source, cycling through the four samples.
            const QByteArray bytes = m.mutate(sources.at(int(seed % sources.size())));
            // The bytes go through the same detect, decode and split steps that the import's own
            // file reading applies.
            const QStringList lines = Mab2::splitLines(Mab2::decode(bytes, Mab2::detectEncoding(bytes)));
            TMab2Options o;
            // seed % 4 walks through four duplicate-check values in turn, and the batch size runs
            // from 1 to 7, so commit boundaries fall at different records.
            o.check = Mab2DuplicateCheck(seed % 4);
            o.batchSize = 1 + int(seed % 7);
            o.stamp.freeTexts[0] = QStringLiteral("Fuzz %1").arg(seed);
            // The count is taken before the import so the books this file adds can be told apart
            // from earlier files in the same database.
            const int before = db->conn().scalar("select count(*) from books").toInt();
            QElapsedTimer one;
            one.start();
            TMab2Import import(db->conn(), o);
            // Any std::exception escaping ImportData fails the test with the seed, so the case can
            // be replayed with TAMLO_FUZZ_SEED.
            try {
                QVERIFY(import.ImportData(lines));
            } catch (const std::exception& e) {
                QFAIL(qPrintable(QStringLiteral("seed %1: %2").arg(seed).arg(QString::fromUtf8(e.what()))));
            }
            slowest = qMax(slowest, one.elapsed());
            // Thirty seconds for one file is taken as a hang.
            QVERIFY2(one.elapsed() < 30000,
                     qPrintable(QStringLiteral("seed %1 took %2 ms").arg(seed).arg(one.elapsed())));
            const TMab2Counters& c = import.counters();
            const int after = db->conn().scalar("select count(*) from books").toInt();
            // The books actually written must match what the counters promise.
            QVERIFY2(after - before == expectedNewBooks(c, o.check),
                     qPrintable(QStringLiteral("seed %1").arg(seed)));
            // Each refused or ignored record must leave exactly one protocol line.
            QCOMPARE(import.slProtokoll().size(), c.anzAbgelehnt + c.anzIgnoriert);
            QVERIFY(c.anzDubletten <= c.anzTitel);
            records += c.anzTitel;
            written += after - before;
            // Only lines starting "Nicht importiert" are tallied for the summary, grouped by
            // reasonKind.
            for (const QString& line : import.slProtokoll())
                if (line.startsWith(QLatin1String("Nicht importiert"))) ++refusals[reasonKind(line)];
        }
        qInfo("%d files from seed %u in %lld ms, %lld records, %lld books written, slowest file %lld ms",
              runs, firstSeed, total.elapsed(), records, written, slowest);
        for (auto it = refusals.begin(); it != refusals.end(); ++it)
            qInfo("  refused %5d x %s", it.value(), qPrintable(it.key()));
    }
};

int main(int argc, char** argv)
{
    // A long run needs more than QtTest's five minutes per function.
    if (qEnvironmentVariableIntValue("TAMLO_FUZZ_SECONDS") > 0 &&
        qEnvironmentVariableIsEmpty("QTEST_FUNCTION_TIMEOUT"))
        qputenv("QTEST_FUNCTION_TIMEOUT", QByteArray::number((fuzzSeconds() + 300) * 1000LL));
    QCoreApplication app(argc, argv);
    TestMab2Fuzz test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_mab2fuzz.moc"
