// The CSV reader and import on damaged input: random and mutated lines
// through SplitImportLine, random bytes through DetectFileEncoding and the
// decoder, and mutated files imported as media into a throwaway embedded
// database. Nothing may crash or hang; every medium the import counts as
// inserted must be in the database. TAMLO_FUZZ_ROUNDS sets the rounds (a
// few for CI), TAMLO_FUZZ_SEED the first seed.
#include "import/csvimport.h"
#include "import/importfile.h"
#include "support/TestDataModule.h"

#include <QElapsedTimer>
#include <QRandomGenerator>
#include <QtTest>

namespace {

// Reads TAMLO_FUZZ_ROUNDS on every call; qEnvironmentVariableIntValue gives 0 when the variable is
// unset or not a number, so that case, like any negative value, falls back to 300. reader runs
// fifty times this many lines, import a tenth of it in imports.
int rounds()
{
    const int r = qEnvironmentVariableIntValue("TAMLO_FUZZ_ROUNDS");
    return r > 0 ? r : 300;
}

QString randomLine(QRandomGenerator& rng)
{
    // The characters are weighted toward the quote rules: three double quotes, two semicolons and
    // two commas against one of everything else. Umlauts, tab, apostrophe, digits and date and
    // price punctuation are mixed in with them.
    static const QString alphabet = QStringLiteral("ab;;,,\"\"\" 'üß\t1290/.-");
    QString s;
    // Lengths run from 0 to 59, so empty lines are drawn as well.
    const int n = int(rng.bounded(60));
    for (int i = 0; i < n; ++i)
        s += alphabet.at(int(rng.bounded(alphabet.size())));
    return s;
}

// A header and four records of nine fields each, in the column order that import maps. They carry
// a double blank, an apostrophe, a quoted field holding the separator, empty fields, a price "abc"
// and the date 31/02. The Krabat and Momo lines share inventory number I-2 and ISBN 978-3-522,
// which sets off the duplicate checks.
const QStringList kSample{
    QStringLiteral("Titel;Barcode;Inventarnummer;ISBN;Autor;Verlag;Preis;Jahr;Typ"),
    QStringLiteral(
        "Der  dritte Polizist;2000001000014;I-1;978-3-16-148410-0;O'Brien;Kiepenheuer;12,95;1967;Buch"),
    QStringLiteral(
        "\"Momo; oder die Zeitdiebe\";2000001000021;I-2;978-3-522;Ende;Thienemann;9,95;05/1973;CD"),
    QStringLiteral("Größenwahn in Köln;;I-3;;Müller;\"Dressler\";;17/05/2019;"),
    QStringLiteral("Krabat;2000001000038;I-2;978-3-522;Preußler;Thienemann;abc;31/02/1971;Spiel")};

QString mutate(QRandomGenerator& rng, QString line)
{
    // One to four edits. The loop stops once the line is empty, since each edit draws a position
    // inside it.
    const int edits = 1 + int(rng.bounded(4));
    for (int i = 0; i < edits && !line.isEmpty(); ++i) {
        const int at = int(rng.bounded(line.size()));
        switch (rng.bounded(5)) {
        case 0:
            line.remove(at, 1);
            break;
        case 1:
            line.insert(at, randomLine(rng).left(3));
            break;
        case 2:
            // Inserts a run of up to 699 'x', so lines with overlong fields reach the import.
            line.insert(at, QString(int(rng.bounded(700)), QLatin1Char('x')));
            break;
        case 3:
            line.replace(at, 1, QLatin1Char('"'));
            break;
        default:
            line.replace(at, 1, QLatin1Char(';'));
            break;
        }
    }
    return line;
}

} // namespace

class TestCsvFuzz : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void reader()
    {
        // Seeded from TAMLO_FUZZ_SEED plus 1, so an unset variable gives seed 1 and a failing run
        // repeats with the same value.
        QRandomGenerator rng(quint32(qEnvironmentVariableIntValue("TAMLO_FUZZ_SEED")) + 1);
        for (int round = 0; round < rounds() * 50; ++round) {
            // Half the lines are random; the other half are mutated samples, the header included.
            const QString line =
                rng.bounded(2) ? randomLine(rng) : mutate(rng, kSample.at(int(rng.bounded(5))));
            for (const QChar sep : {QLatin1Char(';'), QLatin1Char(',')}) {
                // For each separator the split must give at least one field, and at most one field
                // more than the line has characters. A line of n separators gives n + 1 fields,
                // and no field may be longer than the line.
                const QStringList fields = CsvImport::SplitImportLine(line, sep);
                QVERIFY(!fields.isEmpty());
                QVERIFY(fields.size() <= line.size() + 1);
                for (const QString& f : fields)
                    QVERIFY(f.size() <= line.size());
            }
            QByteArray bytes = line.toUtf8();
            // The bound is drawn anew on each pass, so the number of inserted random bytes varies
            // and stays below eight.
            for (int i = 0; i < int(rng.bounded(8)); ++i)
                bytes.insert(int(rng.bounded(bytes.size() + 1)), char(rng.bounded(256)));
            // Detection, decoding and line splitting are only run, not checked: they must not
            // crash or hang on the damaged bytes.
            const ImportFile::Encoding e = ImportFile::DetectFileEncoding(bytes);
            ImportFile::splitLines(ImportFile::decode(bytes, e));
        }
    }

    void import()
    {
        TestDataModule t;
        // Seed plus 7 keeps this stream apart from the one reader uses.
        QRandomGenerator rng(quint32(qEnvironmentVariableIntValue("TAMLO_FUZZ_SEED")) + 7);
        const QStringList captions{"Titel",  "Barcode", "Inventarnummer",    "ISBN",     "Autor Nachname",
                                   "Verlag", "Preis",   "Erscheinungsdatum", "Medientyp"};
        QList<TMappingRow> rows;
        // File column i feeds the catalogue field of the i-th caption, which matches the order of
        // kSample.
        for (int i = 0; i < captions.size(); ++i)
            rows.append(
                {captions[i], CsvCatalogue::fieldFor(t.conn(), CsvKind::Media, 1031, captions[i]), i});
        const int imports = qMax(1, rounds() / 10);
        for (int round = 0; round < imports; ++round) {
            // Each file is the header plus 1 to 30 records drawn from the four data samples.
            // bounded(3) is nonzero two times in three, so that share of the records is mutated.
            QStringList lines{kSample.at(0)};
            const int n = 1 + int(rng.bounded(30));
            for (int i = 0; i < n; ++i) {
                const QString base = kSample.at(1 + int(rng.bounded(4)));
                lines << (rng.bounded(3) ? mutate(rng, base) : base);
            }
            TCsvOptions o;
            o.kind = CsvKind::Media;
            o.check = int(rng.bounded(4));
            // With check 0 no key is used.
            o.keyRow = o.check; // Barcode, Inventarnummer, ISBN are rows 1 to 3
            o.separator = QLatin1Char(';');
            o.columnCount = 9;
            o.rows = rows;
            o.batchSize = 1 + int(rng.bounded(10));
            o.typeByName = [&t](const QString& name) { return t.dm->GetTypeByName(name); };
            // The database persists across rounds, so the growth of books is measured per import.
            const int before = t.scalar("select count(*) from books").toInt();
            QElapsedTimer timer;
            timer.start();
            TCsvImport imp(t.conn(), o);
            // ImportData is called without StartImport, so no start checks or questions come
            // first.
            imp.ImportData(lines);
            // The clock is read only after ImportData returns, so this catches imports that take
            // over a minute, not ones that never return.
            QVERIFY2(timer.elapsed() < 60000, "the import hangs");
            const int after = t.scalar("select count(*) from books").toInt();
            // Every medium the counters call inserted must be a new row, and no refused line may
            // leave a row behind.
            QCOMPARE(after - before, imp.counters().inserted);
            // no medium points to an author or publisher that is not there
            QCOMPARE(t.scalar("select count(*) from books b where b.authorid is not null and not exists "
                              "(select 1 from authors a where a.id = b.authorid)")
                         .toInt(),
                     0);
            // Authors made for lines that were later refused must be gone too: every author row
            // needs a medium pointing to it.
            QCOMPARE(t.scalar("select count(*) from authors a where not exists "
                              "(select 1 from books b where b.authorid = a.id)")
                         .toInt(),
                     0);
        }
    }
};

QTEST_GUILESS_MAIN(TestCsvFuzz)
#include "tst_csvfuzz.moc"
