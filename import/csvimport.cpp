/*
 * Imports readers, media or loans from separated text lines, each file column mapped to a
 * catalogue field. SplitImportLine cuts lines into fields, CsvCatalogue reads captions and fields,
 * and StartImport makes sure the chosen duplicate check has its key column mapped, asking before
 * an import without one. A TCsvImport built from those options prepares its statements once.
 * ImportData then feeds the lines through one lazily begun transaction per batch, and each line is
 * counted by its key, then inserted or updated. A refused line is logged and counted while the run
 * goes on; a line with the wrong column count ends it.
 */
#include "import/csvimport.h"

#include "data/dmTamlo.h"
#include "import/importvalues.h"
#include "platform/Clock.h"
#include "platform/Dialogs.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSaveFile>
#include <climits>

// ---------------------------------------------------------------- the reader

namespace CsvImport {

// Cuts one line at the separator. A field that begins with a quote runs to the next quote that is
// directly followed by the separator, and its quotes are dropped with no unescaping. Example with
// ';': the line "a";b;"c" gives a, then b (unquoted, up to the next ';'), then c, whose closing
// quote has no separator after it and is cut off as the last character.
QStringList SplitImportLine(const QString& line, QChar separator)
{
    const QChar quote = QLatin1Char('"');
    const QString closing = QString(quote) + separator;
    // how many fields the line announces
    const qsizetype separators = line.startsWith(quote) ? line.count(closing + quote) : line.count(separator);
    QStringList fields;
    QString rest = line;
    while (!rest.isEmpty()) {
        // A rest of just one quote, as in a;", is one empty field.
        if (rest == QString(quote)) {
            fields << QString();
            rest.clear();
        } else if (rest.startsWith(quote)) {
            const qsizetype end = rest.indexOf(closing);
            // With no closing quote-separator, the rest is the last field: its first character and
            // its last one (taken as the closing quote) are dropped.
            if (end < 0) {
                fields << rest.mid(1, rest.size() - 2);
                rest.clear();
            } else {
                // end is 0 when the rest starts with quote-separator, as in ";x. The field is then
                // empty and the scan goes on after those two characters.
                fields << (end < 1 ? QString() : rest.mid(1, end - 1));
                rest = rest.mid(end + 2);
            }
        } else {
            const qsizetype end = rest.indexOf(separator);
            if (end < 0) {
                fields << rest;
                rest.clear();
            } else {
                fields << rest.left(end);
                rest = rest.mid(end + 1);
            }
        }
    }
    // The loop stops as soon as the rest is empty, so a trailing separator leaves its last, empty
    // field out. Example: a;b; counts 2 separators but gives only a and b, and this adds the
    // third, empty field. At most one field is added.
    if (fields.size() < separators + 1) fields << QString();
    return fields;
}

// Counts each field as its length plus 2, as if it were quoted, and calls the line empty up to 4.
// That means no fields, one field of up to 2 characters, or two empty fields. Three fields make at
// least 6, so a line of only separators with three or more columns is not empty.
bool isEmptyLine(const QStringList& fields)
{
    qsizetype length = 0;
    for (const QString& f : fields)
        length += f.size() + 2;
    return length <= 4;
}

} // namespace CsvImport

// ---------------------------------------------------------------- the catalogue

namespace {

// The statements of the catalogue per kind; only the name column varies.
QString catalogueSelect(CsvKind kind)
{
    // Each statement ends inside its where clause, so callers can append " order by orderno" or "
    // and <column> = :CAPTION". Loans fall through to the PROTOCOL rows.
    switch (kind) {
    case CsvKind::Readers:
        return QStringLiteral("Select * from fieldnames where Tablename = 'READERS'");
    case CsvKind::Media:
        return QStringLiteral(
            "Select * from fieldnames where Tablename in ('BOOKS', 'AUTHORS', 'PUBLISHERS')");
    case CsvKind::Loans:
        break;
    }
    return QStringLiteral("Select * from fieldnames where Tablename = 'PROTOCOL'");
}

// Field and table names go into statements as they stand: only plain names.
bool isPlainName(const QString& name)
{
    // A letter, then up to 30 letters, digits, '_' or '$', so at most 31 characters and no spaces,
    // quotes or dots.
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z][A-Za-z0-9_$]{0,30}$"));
    return plain.match(name).hasMatch();
}

QChar letterOf(const TTamloField& f)
{
    // Upper case of the type's first character. An empty type gives a null character, which is not
    // 'K', so such a field goes through ConvertImportValue.
    return f.FieldType.isEmpty() ? QChar() : f.FieldType.at(0).toUpper();
}

// The engine's message on one line, for the log.
QString oneLine(const QString& message)
{
    // Splits at line breaks, drops empty pieces and joins the rest with " / ". simplified() then
    // folds remaining whitespace such as '\r' into single spaces. Example: "first\n\nsecond" gives
    // "first / second".
    return message.split(QLatin1Char('\n'), Qt::SkipEmptyParts).join(QStringLiteral(" / ")).simplified();
}

bool connectionLost(const DbError& e)
{
    // These are rethrown by the line handlers instead of being counted as one refused line,
    // because every later line would fail the same way.
    return e.hasCode(DbError::NetworkError) || e.hasCode(DbError::IoError);
}

// A value the database would refuse (a date or price that is none).
struct ValueRefused
{
    // Thrown by convert when a file value does not convert. importLine counts and logs it like a
    // database refusal.
    QString message;
};

// One savepoint name serves every line. findOrInsert sets it at most once per line, and when it is
// set InsertBook releases it or rolls back to it before the line ends.
const QString kSavepoint = QStringLiteral("SAVEPOINT CSV_LINE");
const QString kRelease = QStringLiteral("RELEASE SAVEPOINT CSV_LINE ONLY");
const QString kRollback = QStringLiteral("ROLLBACK TO SAVEPOINT CSV_LINE");

// File values are compared as long texts, so that a value longer than the
// column finds nothing instead of failing.
QString asText(const QString& param)
{
    // Same cast as searchParam. The parameter name is given without its colon: asText("KEY") gives
    // cast(:KEY as varchar(8000)).
    return QStringLiteral("cast(:%1 as varchar(8000))").arg(param);
}

// Upper-cased concatenation of the five columns, with nulls read as empty. ImportReaders builds
// its key from the same five file columns in the same order with no separator, so the two meet
// only when all five parts match after upper-casing.
const QString kReaderAddress = QStringLiteral(
    "upper(coalesce(LastName,'')||Coalesce(FirstName,'')||coalesce(ZIP,'')||coalesce(CITY,'')||"
    "coalesce(STREET,''))");

} // namespace

namespace CsvCatalogue {

QStringList captions(Connection& conn, CsvKind kind)
{
    // Always the GERMAN captions in orderno order, whatever language fieldFor is later asked with.
    const ResultSet rs = conn.select(catalogueSelect(kind) + QStringLiteral(" order by orderno"));
    QStringList names;
    for (int i = 0; i < rs.size(); ++i)
        names << rs.value(i, QStringLiteral("GERMAN")).toString();
    return names;
}

TTamloField fieldFor(Connection& conn, CsvKind kind, int language, const QString& caption)
{
    // 1033 selects the ENGLISH caption column; any other value selects the GERMAN one. Only the
    // first matching row is used, and an empty TTamloField comes back when none matches.
    const QString column = language == 1033 ? QStringLiteral("ENGLISH") : QStringLiteral("GERMAN");
    const ResultSet rs =
        conn.select(catalogueSelect(kind) + QStringLiteral(" and ") + column + QStringLiteral(" = :CAPTION"),
                    {{QStringLiteral("CAPTION"), caption}});
    if (rs.isEmpty()) return {};
    TTamloField f{rs.value(0, QStringLiteral("TABLENAME")).toString().trimmed(),
                  rs.value(0, QStringLiteral("FIELDNAME")).toString().trimmed(),
                  rs.value(0, QStringLiteral("FIELDTYPE")).toString().trimmed()};
    // Table and field names are later joined into INSERT, UPDATE and find statements. A catalogue
    // row with any other name therefore yields an empty field, which convert and buildStatements
    // leave out.
    if (!isPlainName(f.Tablename) || !isPlainName(f.Fieldname)) return {};
    return f;
}

QStringList duplicateChecks(CsvKind kind)
{
    // The index in each list is the check number StartImport reads: 0 none, 1 barcode, 2 reader
    // number or inventory number, 3 address or ISBN. Loans have a single entry, and StartImport
    // matches them by both numbers whatever the check.
    switch (kind) {
    case CsvKind::Readers:
        return {QStringLiteral("ohne Vergleich importieren"), QStringLiteral("Barcode"),
                QStringLiteral("Lesernummer"), QStringLiteral("Name und Adresse")};
    case CsvKind::Media:
        return {QStringLiteral("ohne Vergleich importieren"), QStringLiteral("Barcode"),
                QStringLiteral("Inventarnummer"), QStringLiteral("ISBN")};
    case CsvKind::Loans:
        break;
    }
    return {QStringLiteral("Buch-ID und Leser-ID")};
}

} // namespace CsvCatalogue

int FindMappedField(const QList<TMappingRow>& rows, const QString& name)
{
    // Compares the upper-cased caption with name, which callers pass in upper case. The last
    // matching row wins, except for BARCODE, whose first row returns at once. Returns -1 when no
    // row matches.
    int found = -1;
    for (int i = 0; i < rows.size(); ++i) {
        if (rows.at(i).caption.toUpper() != name) continue;
        if (name == QLatin1String("BARCODE")) return i;
        found = i;
    }
    return found;
}

TAddressColumns addressColumns(const QList<TMappingRow>& rows)
{
    // Matched by catalogue field name, not caption. When two rows map the same field, the later
    // row's column wins; fields without a row keep the values TAddressColumns starts with.
    TAddressColumns c;
    for (const TMappingRow& r : rows) {
        const QString f = r.field.Fieldname.toUpper();
        if (f == QLatin1String("LASTNAME")) c.LastNameCol = r.column;
        if (f == QLatin1String("FIRSTNAME")) c.FirstNameCol = r.column;
        if (f == QLatin1String("ZIP")) c.ZipCol = r.column;
        if (f == QLatin1String("CITY")) c.CityCol = r.column;
        if (f == QLatin1String("STREET")) c.StreetCol = r.column;
    }
    return c;
}

namespace {
bool hasAddress(const QStringList& fields, const TAddressColumns& c)
{
    // Postcode, city and street must all be non-empty; the names are not needed.
    // QStringList::value gives an empty text for an index outside the line, so such a column
    // counts as missing.
    return !fields.value(c.ZipCol).isEmpty() && !fields.value(c.CityCol).isEmpty() &&
           !fields.value(c.StreetCol).isEmpty();
}
} // namespace

bool CheckAddressColumns(const QStringList& lines, int firstLine, QChar separator,
                         const TAddressColumns& cols)
{
    // Stops at the first line, from firstLine on, that lacks a full address. Lines that
    // isEmptyLine calls empty are skipped.
    for (int i = firstLine; i < lines.size(); ++i) {
        const QStringList fields = CsvImport::SplitImportLine(lines.at(i), separator);
        if (CsvImport::isEmptyLine(fields)) continue;
        if (!hasAddress(fields, cols)) return false;
    }
    return true;
}

// ---------------------------------------------------------------- the checks before the import

namespace {

const QString kNoCheck = QStringLiteral(
    "Sie haben keine Dublettenprüfung aktiviert.\n\r\n\rOhne Dublettenprüfung ist nur der Import neuer "
    "Datensätze möglich.\n\rEs dürfen in der Importdatei dann nur neue Daten vorhanden sein!\n\r\n\rMöchten "
    "Sie den Import trotzdem fortsetzen?");
const QString kNoBarcode = QStringLiteral(
    "Sie haben das Feld BARCODE zur Dublettenprüfung ausgewählt, aber kein Barcode-Feld in\n\rder "
    "Feldauswahl zugeordnet.\n\r\n\rBitte entfernen Sie entweder die Markierung in der Dublettenprüfung "
    "\n\roder wählen Sie das Barcode-Feld aus dem Feldvorrat Ihrer Importdatei aus.");
const QString kNoStudentNumber = QStringLiteral(
    "Sie haben das Feld Lesernummer zur Dublettenprüfung ausgewählt, aber keine Lesernummer\n\rder "
    "Feldauswahl zugeordnet.\n\r\n\rBitte entfernen Sie entweder die Markierung in der Dublettenprüfung "
    "\n\roder wählen Sie das Feld für die Lesernummer aus dem Feldvorrat Ihrer Importdatei aus.");
const QString kNoAddressFields = QStringLiteral(
    "Sie haben die Adresse zur Dublettenprüfung ausgewählt, aber nicht alle drei\n\rAdress-Felder (PLZ, Ort, "
    "Straße) der Feldauswahl zugeordnet.\n\r\n\rBitte entfernen Sie entweder die Markierung in der "
    "Dublettenprüfung \n\roder wählen Sie die Adress-Felder aus dem Feldvorrat Ihrer Importdatei aus.");
const QString kLinesWithoutAddress = QStringLiteral(
    "Sie haben die Adresse zur Dublettenprüfung ausgewählt, in Ihren Daten ist aber mindestens \n\rein "
    "Datensatz vorhanden, der keine Adresse hat.\n\rOhne Adresse werden diese Datensätze neu angelegt, auch "
    "wenn bereits ein Leser mit\n\rdem gleichen Namen und Vornamen und beliebiger oder leerer Adresse "
    "vorhanden ist.\n\r\n\rMöchten Sie den Import trotzdem fortsetzen?");
const QString kNoInventoryNo = QStringLiteral(
    "Sie haben das Feld Inventarnummer zur Dublettenprüfung ausgewählt, aber kein Inventarnummer-Feld "
    "in\n\rder Feldauswahl zugeordnet.\n\r\n\rBitte entfernen Sie entweder die Markierung in der "
    "Dublettenprüfung \n\roder wählen Sie das Inventarnummer-Feld aus dem Feldvorrat Ihrer Importdatei aus.");
const QString kNoIsbn = QStringLiteral(
    "Sie haben das Feld ISBN zur Dublettenprüfung ausgewählt, aber kein IISBN-Feld in\n\rder Feldauswahl "
    "zugeordnet.\n\r\n\rBitte entfernen Sie entweder die Markierung in der Dublettenprüfung \n\roder wählen "
    "Sie das ISBN-Feld aus dem Feldvorrat Ihrer Importdatei aus.");
const QString kNoBookNumber = QStringLiteral(
    "Für den Import der Ausleihdaten muss das Feld angegeben werden, in dem in der Import-Datei die "
    "Buchnummer steht.\n\rBitte wählen Sie das Buchnummern-Feld aus dem Feldvorrat Ihrer Importdatei aus.");
const QString kNoReaderNumber = QStringLiteral(
    "Für den Import der Ausleihdaten muss das Feld angegeben werden, in dem in der Import-Datei die "
    "Lesernummer steht.\n\rBitte wählen Sie das Lesernummern-Feld aus dem Feldvorrat Ihrer Importdatei aus.");

// The first of two names that is mapped (the last row of it).
int mappedEither(const QList<TMappingRow>& rows, const QString& a, const QString& b)
{
    // Tries the first name, then the second, for example a German caption before its English one.
    // Each lookup follows FindMappedField's last-row rule.
    const int first = FindMappedField(rows, a);
    return first >= 0 ? first : FindMappedField(rows, b);
}

// A missing key field: the message, and no import.
std::optional<TCsvOptions> missing(const QString& message)
{
    // Returns nullopt after the message, so a caller can write return missing(text).
    Dialogs::instance().showMessage(message);
    return std::nullopt;
}

std::optional<TCsvOptions> checkReaders(TCsvOptions o, const QStringList& lines)
{
    // Check 1 keys on the barcode row and 2 on the reader number row under either caption; 3 uses
    // the address, and any other value means no check. Only checks 1 and 2 keep a key row; address
    // and no-check leave keyRow at -1.
    switch (o.check) {
    case 1:
        o.keyRow = FindMappedField(o.rows, QStringLiteral("BARCODE"));
        if (o.keyRow < 0) return missing(kNoBarcode);
        return o;
    case 2:
        o.keyRow = mappedEither(o.rows, QStringLiteral("LESERNUMMER"), QStringLiteral("STUDENT_NUMBER"));
        if (o.keyRow < 0) return missing(kNoStudentNumber);
        return o;
    case 3: {
        // The three address fields are found by caption here, while CheckAddressColumns and
        // ImportReaders take their columns from addressColumns, which goes by field name.
        if (mappedEither(o.rows, QStringLiteral("PLZ"), QStringLiteral("ZIP")) < 0 ||
            mappedEither(o.rows, QStringLiteral("ORT"), QStringLiteral("CITY")) < 0 ||
            mappedEither(o.rows, QStringLiteral("STRASSE"), QStringLiteral("STREET")) < 0)
            return missing(kNoAddressFields);
        // With a header line the data starts at index 1. Lines without a full address would be
        // inserted as new readers, so the user is asked once for the whole file.
        const int first = o.headers ? 1 : 0;
        if (!CheckAddressColumns(lines, first, o.separator, addressColumns(o.rows)) &&
            !Dialogs::instance().ask(kLinesWithoutAddress))
            return std::nullopt;
        o.keyRow = -1;
        return o;
    }
    default:
        // Without a check every line is inserted, so the user confirms first; declining stops the
        // import.
        if (!Dialogs::instance().ask(kNoCheck)) return std::nullopt;
        o.keyRow = -1;
        return o;
    }
}

std::optional<TCsvOptions> checkMedia(TCsvOptions o)
{
    // Same scheme as for readers, with inventory number at 2 and ISBN at 3 as key rows. The lines
    // are not scanned here.
    switch (o.check) {
    case 1:
        o.keyRow = FindMappedField(o.rows, QStringLiteral("BARCODE"));
        if (o.keyRow < 0) return missing(kNoBarcode);
        return o;
    case 2:
        o.keyRow = mappedEither(o.rows, QStringLiteral("INVENTARNUMMER"), QStringLiteral("INVENTORYNO"));
        if (o.keyRow < 0) return missing(kNoInventoryNo);
        return o;
    case 3:
        o.keyRow = FindMappedField(o.rows, QStringLiteral("ISBN"));
        if (o.keyRow < 0) return missing(kNoIsbn);
        return o;
    default:
        if (!Dialogs::instance().ask(kNoCheck)) return std::nullopt;
        o.keyRow = -1;
        return o;
    }
}

} // namespace

std::optional<TCsvOptions> StartImport(TCsvOptions o, const QStringList& lines)
{
    // Takes the options by value and returns them with keyRow, and for loans readerRow, filled in.
    // nullopt means the import must not start, after a message or a declined question.
    switch (o.kind) {
    case CsvKind::Readers:
        return checkReaders(std::move(o), lines);
    case CsvKind::Media:
        return checkMedia(std::move(o));
    case CsvKind::Loans:
        break;
    }
    // Loans ignore the check number. Both the book number and the reader number column must be
    // mapped, and they become keyRow and readerRow.
    o.keyRow = mappedEither(o.rows, QStringLiteral("BUCH-NUMMER"), QStringLiteral("BOOK-NO"));
    if (o.keyRow < 0) return missing(kNoBookNumber);
    o.readerRow = mappedEither(o.rows, QStringLiteral("LESER-NUMMER"), QStringLiteral("READER-NO"));
    if (o.readerRow < 0) return missing(kNoReaderNumber);
    return o;
}

// ---------------------------------------------------------------- the import

// The line in work and what its statements collect.
struct TCsvImport::Line
{
    // Index into the lines given to ImportData, header included, so with headers the first data
    // line is 1. logError prints it.
    int index = 0;
    QString text;
    QStringList fields;
    QString step;
    // the values of the table in work: names, bound values, their literals
    QStringList names;
    // convert keeps these parallel: names[i], values[i] and literals[i] describe one mapped row,
    // bound as :P<i>.
    QVariantList values;
    QStringList literals;
    QString statement;            // the text of the statement in work
    // Filled by findOrInsert with found and new ids. They are merged into the run's cache only
    // after the book insert succeeds, since a rollback to the savepoint undoes the new rows.
    QHash<QString, QVariant> ids; // authors and publishers learned by this line
    bool savepoint = false;       // set before the line's first author or publisher is made
};

TCsvImport::TCsvImport(Connection& conn, TCsvOptions options)
    : m_conn(conn), m_o(std::move(options)),
      m_today(quoteSqlString(Clock::today().toString(QStringLiteral("dd.MM.yyyy"))))
{
    // Both depend only on the options, so they are computed once for the whole run.
    m_address = addressColumns(m_o.rows);
    buildStatements();
}

TCsvImport::~TCsvImport() = default;

Transaction& TCsvImport::transaction()
{
    // Begun on first use, so a batch of only empty lines opens no transaction. commit() ends it,
    // and the next line begins a new one.
    if (!m_tra) m_tra.emplace(m_conn.beginTransaction());
    return *m_tra;
}

void TCsvImport::commit()
{
    // Resets the batch count even when no transaction was begun, so empty lines also start a fresh
    // batch.
    if (m_tra) {
        m_tra->commit();
        m_tra.reset();
    }
    m_inBatch = 0;
}

QString TCsvImport::wrongColumnsMessage(const QString& line)
{
    return QStringLiteral(
               "Die Importzeile enthält nicht die richtige Anzahl Spalten. Möglicherweise befindet "
               "sich ein Zeilenumbruch innerhalb eines Feldes.\n\rBitte entfernen Sie vor dem "
               "Import alle Zeilenumbrüche in Feldern.\n\rBetroffene Zeile:\n\r") +
           line;
}

QString TCsvImport::saveLog(const QStringList& lines, const QString& importFile)
{
    // The log goes beside the import file under kLogFileName. QSaveFile replaces an old log only
    // when every byte was written and committed, and an empty path tells the caller that writing
    // failed.
    const QString path = QFileInfo(importFile).absoluteDir().filePath(CsvImport::kLogFileName);
    QSaveFile file(path);
    const QByteArray bytes = (lines.join(QLatin1Char('\n')) + QLatin1Char('\n')).toUtf8();
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) return {};
    return path;
}

TCsvOutcome TCsvImport::ImportData(const QStringList& lines, const std::function<bool(int)>& progress)
{
    m_log << QStringLiteral("Import Start ") + Clock::today().toString(QStringLiteral("dd.MM.yyyy"))
          << QStringLiteral("--------------------------------------------");
    // The header line is skipped when the options say so. Every later line, empty or not, counts
    // towards the batch size.
    for (int i = m_o.headers ? 1 : 0; i < lines.size(); ++i) {
        Line line;
        line.index = i;
        line.text = lines.at(i);
        line.fields = CsvImport::SplitImportLine(line.text, m_o.separator);
        // Stops the whole run at the first line whose field count differs from the mapping's. The
        // commit keeps all earlier lines, and m_wrongLine holds the text for the caller.
        if (line.fields.size() != m_o.columnCount) {
            // a line break inside a field: what came before stays
            m_wrongLine = line.text;
            m_log << wrongColumnsMessage(line.text);
            commit();
            return TCsvOutcome::WrongColumns;
        }
        if (!CsvImport::isEmptyLine(line.fields)) importLine(line);
        // Example with batchSize 50: commits after the 50th, 100th, and so on, counted line. A
        // batch size of 0 or less commits after every line.
        if (++m_inBatch >= m_o.batchSize) commit();
        // Asked after the line is done, with its index. false cancels, and the lines so far, this
        // one included, are committed.
        if (progress && !progress(i)) {
            commit();
            return TCsvOutcome::Cancelled;
        }
    }
    commit();
    return TCsvOutcome::Done;
}

void TCsvImport::importLine(Line& line)
{
    // line.step names the stage in work. The handlers move it through Columns, Values, INSERT or
    // UPDATE, and the catch blocks read it to tell where the line failed.
    line.step = QStringLiteral("Init");
    try {
        switch (m_o.kind) {
        case CsvKind::Readers:
            ImportReaders(line);
            break;
        case CsvKind::Media:
            ImportMedia(line);
            break;
        case CsvKind::Loans:
            ImportLoans(line);
            break;
        }
    } catch (const ValueRefused& e) {
        ++m_counters.refused;
        logError(line, e.message, line.step + QStringLiteral(": ") + line.fields.join(m_o.separator));
    } catch (const DbError& e) {
        // Rethrown past ImportData, which then commits nothing more.
        if (connectionLost(e)) throw;
        ++m_counters.refused;
        // Only an INSERT or UPDATE failure logs the statement text; earlier steps log the step and
        // the fields joined by the separator.
        const bool final = line.step == QLatin1String("INSERT") || line.step == QLatin1String("UPDATE");
        logError(line, oneLine(e.message()),
                 final ? line.statement : line.step + QStringLiteral(": ") + line.fields.join(m_o.separator));
    }
    // Kept for ImportLoans, which reports a line whose book or reader is not found under the step
    // the previous line ended in.
    if (m_o.kind == CsvKind::Loans) m_lastLoanStep = line.step;
}

void TCsvImport::logError(const Line& line, const QString& message, const QString& detail)
{
    // Each entry is "Error (step) :message", then the detail if any, then the line index and text,
    // then an empty line as a divider.
    m_log << QStringLiteral("Error (") + line.step + QStringLiteral(") :") + message;
    if (!detail.isEmpty()) m_log << detail;
    m_log << QStringLiteral("Line %1, Text: ").arg(line.index) + line.text << QString();
}

// The values of the rows of one table, converted by their type letters.
void TCsvImport::convert(Line& line, const QString& table)
{
    // Two passes with the same filter, so names and values line up. A row counts when it has a
    // file column, a catalogue field and the given table, compared without case.
    line.step = QStringLiteral("Columns");
    line.names.clear();
    line.values.clear();
    line.literals.clear();
    for (const TMappingRow& r : std::as_const(m_o.rows))
        if (r.column >= 0 && !r.field.isEmpty() && r.field.Tablename.compare(table, Qt::CaseInsensitive) == 0)
            line.names << r.field.Fieldname;
    line.step = QStringLiteral("Values");
    for (const TMappingRow& r : std::as_const(m_o.rows)) {
        if (r.column < 0 || r.field.isEmpty() || r.field.Tablename.compare(table, Qt::CaseInsensitive) != 0)
            continue;
        const QString text = line.fields.value(r.column);
        const QChar letter = letterOf(r.field);
        // Type letter K: the text is a name resolved to a number through m_o.typeByName. Each
        // distinct name is asked once and cached in m_types for the run, and without a callback
        // every name maps to 0. An empty name binds null.
        if (letter == QLatin1Char('K')) {
            const QString name = ImportValues::unquoted(text);
            if (name.isEmpty()) {
                line.values << QVariant();
                line.literals << QStringLiteral("null");
                continue;
            }
            auto known = m_types.constFind(name);
            if (known == m_types.constEnd())
                known = m_types.insert(name, m_o.typeByName ? m_o.typeByName(name) : 0);
            line.values << QVariant(*known);
            line.literals << QString::number(*known);
            continue;
        }
        bool ok = true;
        line.values << ImportValues::ConvertImportValue(letter, text, &ok);
        // A refused value stops the line before any statement runs. The message names the caption
        // and says date for letter D, number for any other letter.
        if (!ok)
            throw ValueRefused{QStringLiteral("Der Wert %1 im Feld %2 ist kein gültiger %3.")
                                   .arg(text, r.caption,
                                        letter == QLatin1Char('D') ? QStringLiteral("Datumswert")
                                                                   : QStringLiteral("Zahlenwert"))};
        line.literals << ImportValues::literalText(letter, text);
    }
}

int TCsvImport::duplicateCount(const QString& sql, const QVariant& key)
{
    // Runs in the batch's transaction, so readers or books inserted by earlier lines of the same
    // batch are counted too.
    return transaction().scalar(sql, {{QStringLiteral("KEY"), key}}).toInt();
}

namespace {
SqlParams positional(const QVariantList& values, SqlParams params = {})
{
    // Binds values[i] as P<i>, matching the :P<i> placeholders of insertSql, updateSql and
    // findSql. params brings the extra names such as TODAY or KEY.
    for (int i = 0; i < values.size(); ++i)
        params.insert(QStringLiteral("P%1").arg(i), values.at(i));
    return params;
}

// "FIELD = literal, ..." as the log shows an update.
QString setList(const QStringList& names, const QStringList& literals)
{
    // Example: names CITY and ZIP with literals 'X' and '1' give CITY = 'X', ZIP = '1'.
    QStringList pairs;
    for (int i = 0; i < names.size(); ++i)
        pairs << names.at(i) + QStringLiteral(" = ") + literals.value(i);
    return pairs.join(QStringLiteral(", "));
}
} // namespace

namespace {

QStringList placeholders(int n)
{
    QStringList p;
    for (int i = 0; i < n; ++i)
        p << QStringLiteral(":P%1").arg(i);
    return p;
}

QString insertSql(const QString& table, const QStringList& names, const QString& moreFields,
                  const QString& moreValues)
{
    QStringList fields = names;
    QStringList values = placeholders(int(names.size()));
    // Example: table READERS, names LASTNAME and CITY, moreFields "Createdate, Createuser" and
    // moreValues ":TODAY, -1" give INSERT INTO READERS (LASTNAME, CITY, Createdate, Createuser)
    // VALUES (:P0, :P1, :TODAY, -1), with line breaks before the field list and before VALUES.
    return QStringLiteral("INSERT INTO ") + table + QStringLiteral("\n(") +
           (fields << moreFields).join(", ") + QStringLiteral(")\nVALUES (") +
           (values << moreValues).join(", ") + QStringLiteral(")");
}

QString updateSql(const QString& table, const QStringList& names, const QString& where)
{
    QStringList pairs;
    for (int i = 0; i < names.size(); ++i)
        pairs << names.at(i) + QStringLiteral(" = :P%1").arg(i);
    // Gives UPDATE T SET A = :P0, B = :P1 with the where text on its own line. With no names the
    // SET list is empty, and the update callers skip the statement in that case.
    return QStringLiteral("UPDATE ") + table + QStringLiteral(" SET\n") + pairs.join(", ") +
           QStringLiteral("\n") + where;
}

// Find a row by all of its given values (a value not given matches an empty
// column), or insert it; the statements of find-or-insert for authors and
// publishers, with bound values.
QString findSql(const QString& table, const QStringList& names, const QList<QChar>& letters)
{
    QStringList conditions;
    for (int i = 0; i < names.size(); ++i) {
        // is not distinct from lets a null value match a null column. Text columns (S or M) go
        // through asText, and "order by ID" with "first 1" picks the lowest id when several rows
        // match.
        const bool text = letters.value(i) == QLatin1Char('S') || letters.value(i) == QLatin1Char('M');
        conditions << names.at(i) + QStringLiteral(" is not distinct from ") +
                          (text ? asText(QStringLiteral("P%1").arg(i)) : QStringLiteral(":P%1").arg(i));
    }
    return QStringLiteral("select first 1 ID from ") + table + QStringLiteral(" where ") +
           conditions.join(QStringLiteral(" and ")) + QStringLiteral(" order by ID");
}

} // namespace

void TCsvImport::buildStatements()
{
    // Uses the same row filter as convert, so the placeholders built here match the values a line
    // binds. letters collects the type letters for findSql.
    auto namesOf = [this](const QString& table, QList<QChar>* letters = nullptr) {
        QStringList names;
        for (const TMappingRow& r : std::as_const(m_o.rows))
            if (r.column >= 0 && !r.field.isEmpty() &&
                r.field.Tablename.compare(table, Qt::CaseInsensitive) == 0) {
                names << r.field.Fieldname;
                if (letters) *letters << letterOf(r.field);
            }
        return names;
    };
    // Created and updated date are both :TODAY and both users are -1 on every inserted row. The
    // log literals in the insert methods repeat this order.
    const QString stamp = QStringLiteral("Createdate, Createuser, UpdateDate, UpdateUser");
    const QString stampValues = QStringLiteral(":TODAY, -1, :TODAY, -1");
    if (m_o.kind == CsvKind::Readers) {
        const QStringList names = namesOf(QStringLiteral("READERS"));
        // When the file maps no barcode, the insert gets a BARCODE column of its own, and the
        // "barcode" entry tells InsertReader to generate one.
        const bool hasBarcode = names.contains(QStringLiteral("BARCODE"), Qt::CaseInsensitive);
        m_sql[QStringLiteral("insert")] = insertSql(
            QStringLiteral("READERS"), names,
            stamp + QStringLiteral(", b_Checked") + (hasBarcode ? QString() : QStringLiteral(", BARCODE")),
            stampValues + QStringLiteral(", 1") + (hasBarcode ? QString() : QStringLiteral(", :BARCODE")));
        // Indexed by the check number. The empty entry for 0 is never run, since ImportReaders
        // counts only for checks 1 to 3. For the address, the key is upper-cased here too and
        // compared with kReaderAddress.
        const QStringList where{QString(), QStringLiteral("Barcode = ") + asText(QStringLiteral("KEY")),
                                QStringLiteral("STUDENT_NUMBER = ") + asText(QStringLiteral("KEY")),
                                kReaderAddress + QStringLiteral(" = upper(") + asText(QStringLiteral("KEY")) +
                                    ")"};
        const QString w = where.value(m_o.check);
        m_sql[QStringLiteral("count")] = QStringLiteral("select count(*) from readers where ") + w;
        m_sql[QStringLiteral("update")] =
            updateSql(QStringLiteral("READERS"), names, QStringLiteral("WHERE ") + w);
        m_sql[QStringLiteral("barcode")] = hasBarcode ? QString() : QStringLiteral("new");
    } else if (m_o.kind == CsvKind::Media) {
        const QStringList names = namesOf(QStringLiteral("BOOKS"));
        const QStringList where{QString(), QStringLiteral("Barcode = ") + asText(QStringLiteral("KEY")),
                                QStringLiteral("inventoryno = ") + asText(QStringLiteral("KEY")),
                                QStringLiteral("ISBN = ") + asText(QStringLiteral("KEY"))};
        const QString w = where.value(m_o.check);
        m_sql[QStringLiteral("count")] = QStringLiteral("select count(*) from BOOKS where ") + w;
        m_sql[QStringLiteral("update")] =
            updateSql(QStringLiteral("BOOKS"), names, QStringLiteral("where ") + w);
        QString fields, values;
        // Publishers come before authors: the ID columns are added to the book insert in this
        // order, and InsertBook's log literals follow it. A table with no mapped field gets no
        // statements and no ID column.
        for (const QString& table : {QStringLiteral("PUBLISHERS"), QStringLiteral("AUTHORS")}) {
            QList<QChar> letters;
            const QStringList own = namesOf(table, &letters);
            if (own.isEmpty()) continue;
            const QString id = table == QLatin1String("AUTHORS") ? QStringLiteral("AUTHORID")
                                                                 : QStringLiteral("PUBLISHERID");
            fields += id + QStringLiteral(", ");
            values += QStringLiteral(":") + id + QStringLiteral(", ");
            m_sql[table + QStringLiteral(".find")] = findSql(table, own, letters);
            m_sql[table + QStringLiteral(".insert")] =
                insertSql(table, own, stamp, stampValues) + QStringLiteral(" returning ID");
        }
        m_sql[QStringLiteral("insert")] =
            insertSql(QStringLiteral("BOOKS"), names, fields + stamp, values + stampValues);
    } else {
        // Loans only insert. InsertLoan puts the looked-up book and reader ids into the mapped
        // values.
        m_sql[QStringLiteral("insert")] =
            insertSql(QStringLiteral("PROTOCOL"), namesOf(QStringLiteral("PROTOCOL")), stamp, stampValues);
    }
}

// ---------------------------------------------------------------- readers

void TCsvImport::ImportReaders(Line& line)
{
    // Counts existing readers by the chosen key, then inserts when there are none, updates when
    // there is exactly one, and skips and logs when there are several. Without a check, count
    // stays 0 and every line is inserted.
    QVariant key;
    QString keyText;
    int count = 0;
    if (m_o.check == 3) {
        const TAddressColumns& c = m_address;
        // without an address the reader is new
        if (hasAddress(line.fields, c)) {
            // The key is the raw file fields, unconverted and joined without separators, then
            // upper-cased. Example: fields A, B, 1, C, D give AB1CD, compared with the same
            // concatenation of the table columns.
            keyText =
                (line.fields.value(c.LastNameCol) + line.fields.value(c.FirstNameCol) +
                 line.fields.value(c.ZipCol) + line.fields.value(c.CityCol) + line.fields.value(c.StreetCol))
                    .toUpper();
            key = keyText;
            count = duplicateCount(m_sql.value(QStringLiteral("count")), key);
        }
    } else if (m_o.check == 1 || m_o.check == 2) {
        // The key row's column is converted as text (letter S), and keyText is its literal for the
        // log.
        const QString text = line.fields.value(m_o.rows.value(m_o.keyRow).column);
        key = ImportValues::ConvertImportValue(QLatin1Char('S'), text);
        keyText = ImportValues::literalText(QLatin1Char('S'), text);
        count = duplicateCount(m_sql.value(QStringLiteral("count")), key);
    }
    if (count == 0) {
        InsertReader(line);
    } else if (count == 1) {
        UpdateReader(line, key, keyText);
    } else {
        ++m_counters.skipped;
        m_log << QStringLiteral("kein Update wegen Dublette: %1 Treffer bei Suche nach ").arg(count) +
                     keyText;
    }
}

QString TCsvImport::nextReaderBarcode()
{
    // After the first failure, every later reader of the run gets no code, and the database is not
    // asked again.
    if (m_barcodeFailed) return {};
    try {
        // the transaction sees the readers of this run's batch
        m_lastBarcode = m_lastBarcode.isEmpty() ? Tdmtamlo_sql::NextReaderBarcode([this](const QString& sql) {
            return transaction().scalar(sql);
        })
                                                : Tdmtamlo_sql::ReaderBarcodeAfter(m_lastBarcode);
    } catch (const DbError& e) {
        if (connectionLost(e)) throw;
        // told once; the readers come in without a code
        m_barcodeFailed = true;
        Tdmtamlo_sql::ShowReaderBarcodeFailure();
        return {};
    }
    return m_lastBarcode;
}

void TCsvImport::InsertReader(Line& line)
{
    convert(line, QStringLiteral("READERS"));
    SqlParams params = positional(line.values, {{QStringLiteral("TODAY"), Clock::today()}});
    // Log literals follow the statement's column order: mapped values, the dates and users of the
    // stamp, 1 for b_Checked, then the generated barcode when one is added.
    QString literals = line.literals.join(QStringLiteral(", ")) + QStringLiteral(", ") + m_today +
                       QStringLiteral(", -1, ") + m_today + QStringLiteral(", -1, 1");
    if (!m_sql.value(QStringLiteral("barcode")).isEmpty()) {
        const QString code = nextReaderBarcode();
        // An empty code binds null, so the reader is still inserted without a barcode.
        params.insert(QStringLiteral("BARCODE"), code.isEmpty() ? QVariant() : QVariant(code));
        literals += QStringLiteral(", ") + (code.isEmpty() ? QStringLiteral("null") : quoteSqlString(code));
    }
    // Set only after convert and the barcode, so only a failure of the insert itself logs the
    // statement text.
    line.step = QStringLiteral("INSERT");
    line.statement = m_sql.value(QStringLiteral("insert"));
    transaction().execute(line.statement, params);
    ++m_counters.inserted;
    m_log << QStringLiteral("Insert: ") + literals;
}

void TCsvImport::UpdateReader(Line& line, const QVariant& key, const QString& keyText)
{
    convert(line, QStringLiteral("READERS"));
    line.step = QStringLiteral("UPDATE");
    line.statement = m_sql.value(QStringLiteral("update"));
    // With no READERS field mapped nothing is written, yet the line counts as updated and is
    // logged.
    if (!line.names.isEmpty()) transaction().execute(line.statement, positional(line.values, {{"KEY", key}}));
    ++m_counters.updated;
    m_log << QStringLiteral("Update: ") + keyText + QStringLiteral(" -> ") +
                 setList(line.names, line.literals);
}

// ---------------------------------------------------------------- media

void TCsvImport::ImportMedia(Line& line)
{
    int count = 0;
    QVariant key;
    QString keyText;
    // Checks 1 to 3 each have a key row for books; any other check leaves count at 0, and the line
    // is inserted.
    if (m_o.check >= 1 && m_o.check <= 3) {
        const QString text = line.fields.value(m_o.rows.value(m_o.keyRow).column);
        key = ImportValues::ConvertImportValue(QLatin1Char('S'), text);
        keyText = ImportValues::literalText(QLatin1Char('S'), text);
        count = duplicateCount(m_sql.value(QStringLiteral("count")), key);
    }
    // Unlike readers, any count above 0 updates, and the update's where clause reaches every book
    // with that key.
    if (count > 0)
        UpdateBook(line, key, keyText);
    else
        InsertBook(line);
}

QVariant TCsvImport::findOrInsert(Line& line, const QString& table)
{
    const QString find = m_sql.value(table + QStringLiteral(".find"));
    // No find statement means the table has no mapped field, so the book gets a null id.
    if (find.isEmpty()) return {};
    convert(line, table);
    bool any = false;
    for (const QVariant& v : std::as_const(line.values))
        any = any || !v.isNull();
    // a line without any of the fields has no author (publisher)
    if (!any) return {};
    // Lines with the same literal values for this table share one cache entry. 0x1f separates the
    // parts, so values AB and C differ from A and BC. m_ids holds only ids from lines whose book
    // was inserted.
    const QString cacheKey = table + QChar(0x1f) + line.literals.join(QChar(0x1f));
    if (const auto known = m_ids.constFind(cacheKey); known != m_ids.constEnd()) return *known;
    const SqlParams params = positional(line.values, {{QStringLiteral("TODAY"), Clock::today()}});
    line.statement = find;
    QVariant id = transaction().scalar(find, params);
    // Not found: the savepoint is set before the line's first new row, and the insert returns the
    // new ID.
    if (id.isNull()) {
        if (!line.savepoint) transaction().execute(kSavepoint);
        line.savepoint = true;
        line.statement = m_sql.value(table + QStringLiteral(".insert"));
        id = transaction().scalar(line.statement, params);
    }
    line.ids.insert(cacheKey, id);
    return id;
}

void TCsvImport::InsertBook(Line& line)
{
    // Publisher, author and book go together: the savepoint set before a new
    // author or publisher takes it back when the book is refused.
    Transaction& tra = transaction();
    try {
        const QVariant publisher = findOrInsert(line, QStringLiteral("PUBLISHERS"));
        const QVariant author = findOrInsert(line, QStringLiteral("AUTHORS"));
        convert(line, QStringLiteral("BOOKS"));
        SqlParams params = positional(line.values, {{QStringLiteral("TODAY"), Clock::today()},
                                                    {QStringLiteral("PUBLISHERID"), publisher},
                                                    {QStringLiteral("AUTHORID"), author}});
        QString literals = line.literals.join(QStringLiteral(", "));
        // Adds one literal per table that has a find statement, in the order buildStatements added
        // the ID columns.
        for (const auto& [table, id] : {std::pair{QStringLiteral("PUBLISHERS"), publisher},
                                        std::pair{QStringLiteral("AUTHORS"), author}})
            if (m_sql.contains(table + QStringLiteral(".find")))
                literals += QStringLiteral(", ") + (id.isNull() ? QStringLiteral("null") : id.toString());
        literals +=
            QStringLiteral(", ") + m_today + QStringLiteral(", -1, ") + m_today + QStringLiteral(", -1");
        line.step = QStringLiteral("INSERT");
        line.statement = m_sql.value(QStringLiteral("insert"));
        tra.execute(line.statement, params);
        // On success the savepoint is released, and the ids learned by this line become usable for
        // later lines.
        if (line.savepoint) tra.execute(kRelease);
        m_ids.insert(line.ids);
        ++m_counters.inserted;
        m_log << QStringLiteral("Insert: ") + literals;
    } catch (...) {
        // Any failure, a refused value included, takes back the line's new authors and publishers
        // before importLine logs it. The line's ids never reach the cache.
        if (line.savepoint) tra.execute(kRollback);
        throw;
    }
}

void TCsvImport::UpdateBook(Line& line, const QVariant& key, const QString& keyText)
{
    // author and publisher rows stay as they are
    convert(line, QStringLiteral("BOOKS"));
    line.step = QStringLiteral("UPDATE");
    line.statement = m_sql.value(QStringLiteral("update"));
    // As for readers, nothing runs without mapped BOOKS fields, and the line still counts as
    // updated.
    if (!line.names.isEmpty()) transaction().execute(line.statement, positional(line.values, {{"KEY", key}}));
    ++m_counters.updated;
    m_log << QStringLiteral("Update: ") + keyText + QStringLiteral(" -> ") +
                 setList(line.names, line.literals);
}

// ---------------------------------------------------------------- loans

int TCsvImport::lookupId(Line& line, bool book, const QString& number)
{
    // The literal text "null" finds nothing. Otherwise the number is matched against the id only
    // when it is a whole number from 1 to INT_MAX, and always against the barcode (books) or
    // student number (readers) as text.
    if (number == QLatin1String("null")) return 0;
    bool whole = false;
    const qint64 n = number.toLongLong(&whole);
    whole = whole && n >= 1 && n <= INT_MAX;
    const QString table = book ? QStringLiteral("books") : QStringLiteral("readers");
    const QString other = book ? QStringLiteral("barcode") : QStringLiteral("student_number");
    const QString sql = QStringLiteral("Select id from ") + table + QStringLiteral(" where ") +
                        (whole ? QStringLiteral("id = cast(:ID as bigint) or ") : QString()) + other +
                        QStringLiteral(" = ") + asText(QStringLiteral("T"));
    line.statement = sql;
    const ResultSet rs =
        transaction().select(sql, {{QStringLiteral("ID"), n}, {QStringLiteral("T"), number}});
    // Exactly one row wins. Example: number 42, with book id 42 and another book whose barcode is
    // 42, gives two rows, and the loop returns 42. Two rows without id 42 give 0.
    if (rs.size() == 1) return rs.value(0, 0).toInt();
    // the number as an id wins over a code that reads the same
    for (int i = 0; whole && i < rs.size(); ++i)
        if (rs.value(i, 0).toLongLong() == n) return int(n);
    return 0;
}

void TCsvImport::ImportLoans(Line& line)
{
    // Both numbers are turned into literal texts with no type letter before the lookups.
    const QString bookText =
        ImportValues::literalText(QChar(), line.fields.value(m_o.rows.value(m_o.keyRow).column));
    const QString readerText =
        ImportValues::literalText(QChar(), line.fields.value(m_o.rows.value(m_o.readerRow).column));
    const int bookId = lookupId(line, true, bookText);
    const int readerId = lookupId(line, false, readerText);
    // A lookup that found nothing gives 0. The line is then skipped and logged, and no statement
    // runs.
    if (bookId < 1 || readerId < 1) {
        ++m_counters.skipped;
        m_log << QStringLiteral("Error (") + m_lastLoanStep + QStringLiteral(") :") +
                     QStringLiteral("Für die importierte Zuordnung Buch-ID %1 zu Schüler-ID %2 konnten keine "
                                    "passenden Daten in der Schüler- oder Buch-Tabelle gefunden werden.")
                         .arg(bookText, readerText)
              << QStringLiteral("Line %1, Text: ").arg(line.index) + line.text << QString();
        // Keeps the step unchanged, so importLine stores the same step again for the next line.
        line.step = m_lastLoanStep;
        return;
    }
    InsertLoan(line, bookId, readerId);
}

void TCsvImport::InsertLoan(Line& line, int bookId, int readerId)
{
    convert(line, QStringLiteral("PROTOCOL"));
    // The looked-up ids replace the file values of mapped READERID and BOOKID fields. A mapping
    // without those fields inserts the loan without them.
    for (int i = 0; i < line.names.size(); ++i) {
        const QString name = line.names.at(i).toUpper();
        if (name == QLatin1String("READERID") || name == QLatin1String("BOOKID")) {
            const int id = name == QLatin1String("READERID") ? readerId : bookId;
            line.values[i] = id;
            line.literals[i] = QString::number(id);
        }
    }
    const QString literals = line.literals.join(QStringLiteral(", ")) + QStringLiteral(", ") + m_today +
                             QStringLiteral(", -1, ") + m_today + QStringLiteral(", -1");
    line.step = QStringLiteral("INSERT");
    line.statement = m_sql.value(QStringLiteral("insert"));
    transaction().execute(line.statement,
                          positional(line.values, {{QStringLiteral("TODAY"), Clock::today()}}));
    ++m_counters.inserted;
    m_log << QStringLiteral("Insert: ") + literals;
}
