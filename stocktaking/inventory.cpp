/*
 * Records stocktaking scans against the books table and exports the result. A scanned code is
 * looked up by barcode or inventory number, recordHits settles on one medium, returns a lent one
 * through the caller's hook and asks about a delisted one, and record then sets the inventory date
 * through write. Stocktaking keeps the counts in memory: readCounts reads them from the database,
 * and each write, removal or failed batch entry moves them by its own delta. Between beginBatch
 * and commitBatch, writes and lookups share one transaction, and writes the commit loses are
 * replayed one by one, their codes collected for the caller. exportTo streams three parts (found,
 * lent, missing) through a workbook or text sink into a ".part" file, which replaces the target
 * only once it is complete.
 */
#include "stocktaking/inventory.h"

#include "platform/Connection.h"
#include "platform/DbError.h"
#include "platform/Dialogs.h"
#include "platform/Sound.h"
#include "platform/Text.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <xlsxwriter.h>

#include <memory>
#include <utility>

namespace Inventory {

const QString kNotFound = QStringLiteral("Es wurde kein Medium mit dieser Nummer gefunden!");
const QString kRecorded = QStringLiteral("aufgenommen");
const QString kLentTo = QStringLiteral("ausgeliehen an: ");
const QString kWithdrawnQuestion =
    QStringLiteral("Dieses Buch ist als ausgelistet markiert. Soll das Buch nun inventarisiert und die "
                   "Auslistung zurückgenommen werden?");
const QString kNewQuestion =
    QStringLiteral("Sind Sie sicher, dass Sie ien neue Inventur beginnen und die bisherige Aufnahme löschen "
                   "möchten?\n\rDieser Vorgang kann nicht rückgängig gemacht werden!");
const QString kRemoveQuestion =
    QStringLiteral("Soll der Barcode %s Titel %s\n\rwirklich aus der Inventur entfernt werden?");

namespace {

const QString kLookupSelect = QStringLiteral(
    "select b.id, b.title, b.barcode, b.ReaderID, b.INVENTORYNO, b.INVRETURN, b.delisted, b.INVENTORYDATE, "
    "coalesce(r.firstname,'') || ' ' || coalesce(r.Lastname,'') as Readername, coalesce(a.firstname,'') || ' "
    "' "
    "|| coalesce(a.Lastname,'') as Authorname from books b\n"
    "LEFT OUTER JOIN Authors a on (a.id = b.authorid)\n"
    "LEFT OUTER JOIN READERS r on (r.id = b.READERID)\n");
// The one code parameter is compared with both the barcode and the inventory number, so a scan can
// hit several rows, even different media whose barcode and inventory number happen to be equal.
const QString kLookupSql = kLookupSelect + QStringLiteral("where b.barcode  = :CODE\n"
                                                          "OR b.InventoryNo = :CODE");

const QString kExportSelect = QStringLiteral(
    "select b.inventoryNo, b.inventoryDate, b.invreturn, b.BARCODE, b.TITLE, b.DATE_OUT, b.date_back, "
    "b.READERID, \n"
    "coalesce(a.LastName,'') || ',' || coalesce(a.firstname,'') as Author, coalesce(r.Lastname,'') ||','|| "
    "coalesce(r.firstname,'') as reader, r.city, r.street from books b\n"
    "LEFT OUTER JOIN authors a ON  (a.Id = b.Authorid)\n"
    "LEFT OUTER JOIN readers r ON  (r.Id = b.Readerid)\n");

// Reads a named column of one row as text.
QString str(const ResultSet& rs, int row, const char* column)
{
    return rs.value(row, QLatin1String(column)).toString();
}

Medium mediumOf(const ResultSet& rs, int row)
{
    Medium m;
    m.id = rs.value(row, QStringLiteral("ID")).toInt();
    m.title = str(rs, row, "TITLE");
    m.barcode = str(rs, row, "BARCODE");
    m.inventoryNo = str(rs, row, "INVENTORYNO");
    m.readerId = rs.value(row, QStringLiteral("READERID")).toInt();
    m.invReturn = rs.value(row, QStringLiteral("INVRETURN"));
    m.delisted = rs.value(row, QStringLiteral("DELISTED")).toDate();
    m.readerName = str(rs, row, "READERNAME");
    m.authorName = str(rs, row, "AUTHORNAME");
    // A medium counts as found when its inventory date is set; lookup overrides this for rows
    // already recorded in the uncommitted batch.
    m.found = !rs.value(row, QStringLiteral("INVENTORYDATE")).isNull();
    return m;
}

} // namespace

QString candidatesSql(const QList<int>& ids)
{
    // ids of our own rows: numbers, written as such
    QStringList list;
    for (const int id : ids)
        list << QString::number(id);
    // An empty id list becomes "in (0)", so the statement stays valid SQL.
    if (list.isEmpty()) list << QStringLiteral("0");
    return kLookupSelect + QStringLiteral("where b.id in (") + list.join(QLatin1Char(',')) +
           QStringLiteral(")\norder by b.title");
}

QString listSql()
{
    // Only media with an inventory date are listed, ordered by inventory number; the ID column
    // comes last.
    return QStringLiteral("select \n"
                          "    b.inventoryNo, \n"
                          "    b.invreturn, \n"
                          "    b.inventorydate,\n"
                          "    b.BARCODE, \n"
                          "    b.TITLE, \n"
                          "    b.DATE_OUT, \n"
                          "    b.date_back, \n"
                          "    b.READERID, \n"
                          "    a.LastName || ',' || a.firstname as Author, \n"
                          "    r.Lastname || ',' || r.firstname as reader, \n"
                          "    r.city, \n"
                          "    r.street, \n"
                          "    b.ID \n"
                          "from books b\n"
                          "    LEFT OUTER JOIN authors a ON  (a.Id = b.Authorid)\n"
                          "    LEFT OUTER JOIN readers r ON  (r.Id = b.Readerid)\n"
                          "where inventorydate is not null\n"
                          "order by inventoryno");
}

QString lentMessage(const QString& title, const QString& status)
{
    // The title fills the %s placeholder; the status, for example the borrower text, follows the
    // sentence start.
    return Text::fillPlaceholders(QStringLiteral("Das Medium\r\n%s ist"), {title}) + QLatin1Char(' ') +
           status + QStringLiteral("\n\r\n\r") +
           QStringLiteral(
               "Es erfolgt nun eine automatische Rückgabe und dann die Kennzeichnung als Inventarisiert.");
}

QString titleText(const Medium& medium)
{
    return medium.title + QLatin1Char('\n') + medium.authorName;
}

// ---------------------------------------------------------------- the stocktaking

Stocktaking::Stocktaking(Connection& conn) : m_conn(conn) {}

Stocktaking::~Stocktaking()
{
    // A pending batch is committed so that batched scans are kept; no exception may leave a
    // destructor.
    try {
        commitBatch();
    } catch (...) {
        // the connection is gone: nothing left to keep
    }
}

void Stocktaking::beginBatch()
{
    // Only the flag is set: the transaction is opened on the first write or lookup of the batch.
    m_batching = true;
}

// Commits what the batch holds and goes on batching.
void Stocktaking::flushBatch()
{
    if (!m_batch) return;
    // The transaction and the pending list are taken out first, so m_batch and m_pending are empty
    // whatever follows, and the next write opens a new transaction.
    std::unique_ptr<Transaction> batch = std::move(m_batch);
    const QList<PendingRecord> pending = std::exchange(m_pending, {});
    m_batchIds.clear();
    try {
        batch->commit();
        return;
    } catch (const DbError&) {
        if (batch->isActive()) batch->rollback();
    }
    // When the commit fails, each write is replayed alone on the connection; one that fails again
    // records its code and takes back the deltas write added. Example: a first find of a lent
    // medium added found +1 and lent -1, so a failure gives found -1 and lent +1.
    for (const PendingRecord& p : pending) {
        try {
            m_conn.execute(p.sql, p.params);
        } catch (const DbError&) {
            m_failed.insert(p.code);
            m_counts.found -= p.foundDelta;
            m_counts.lent -= p.lentDelta;
        }
    }
}

// Ends batching; the failed set is handed back and emptied, so each failure is reported once.
QSet<QString> Stocktaking::commitBatch()
{
    flushBatch();
    m_batching = false;
    return std::exchange(m_failed, {});
}

void Stocktaking::write(const QString& code, const QString& sql, const QVariantMap& params, int foundDelta,
                        int lentDelta)
{
    // Outside a batch a DbError from execute leaves before the counts move.
    if (!m_batching) {
        m_conn.execute(sql, params);
    } else {
        // In a batch the statement runs in the shared transaction and is also kept, with its
        // deltas, for the replay in flushBatch.
        if (!m_batch) m_batch = std::make_unique<Transaction>(m_conn.beginTransaction());
        m_batch->execute(sql, params);
        m_pending.append({code, sql, params, foundDelta, lentDelta});
    }
    // The counts move at once, before any commit, so the window can show them without reading them
    // again.
    m_counts.found += foundDelta;
    m_counts.lent += lentDelta;
}

void Stocktaking::readCounts()
{
    Counts c;
    // Lent here means not yet found and with a reader, the same condition as the export's second
    // part.
    c.total = m_conn.scalar(QStringLiteral("Select count(*) as anzahl from books")).toInt();
    c.found =
        m_conn.scalar(QStringLiteral("Select count(*) as anzahl from books where InventoryDate is not null"))
            .toInt();
    c.lent =
        m_conn
            .scalar(QStringLiteral(
                "Select count(*) as anzahl from books where InventoryDate is null and readerid is not null"))
            .toInt();
    m_counts = c;
}

QList<Medium> Stocktaking::lookup(const QString& code)
{
    // Read-only: a scan's reads end without a disk write. In a round of
    // phone scans the round's own transaction reads: one transaction for all.
    const SqlParams params{{QStringLiteral("CODE"), code}};
    // In a batch the lookup goes through the batch's transaction, opening it if needed, so it sees
    // the batch's own uncommitted updates.
    if (m_batching && !m_batch) m_batch = std::make_unique<Transaction>(m_conn.beginTransaction());
    const ResultSet rs =
        m_batching ? m_batch->select(kLookupSql, params) : m_conn.selectReadOnly(kLookupSql, params);
    QList<Medium> media;
    for (int row = 0; row < rs.size(); ++row) {
        media << mediumOf(rs, row);
        // recorded in the batch, not yet committed
        if (m_batchIds.contains(media.last().id)) media.last().found = true;
    }
    return media;
}

QString Stocktaking::borrowerText(int readerId)
{
    const ResultSet rs = m_conn.selectReadOnly(
        QStringLiteral("select firstname,lastname,street,city from readers where id = :ID"),
        {{QStringLiteral("ID"), readerId}});
    // An unknown reader id leaves only the "ausgeliehen an: " prefix.
    if (rs.isEmpty()) return kLentTo;
    return kLentTo + str(rs, 0, "FIRSTNAME") + QLatin1Char(' ') + str(rs, 0, "LASTNAME") +
           QStringLiteral(", ") + str(rs, 0, "CITY") + QLatin1Char(' ') + str(rs, 0, "STREET");
}

void Stocktaking::record(const Medium& medium, bool returned, bool takeBack)
{
    QString sql =
        QStringLiteral("Update Books\nset inventorydate=current_timestamp, Invreturn = :INVRETURN\n");
    if (takeBack) sql += QStringLiteral(", delisted=null\n");
    sql += QStringLiteral("WHERE ID = :ID");
    // Found again: the date moves on, the counts stay.
    const int found = medium.found ? 0 : 1;
    const int lent = !medium.found && medium.lent() ? -1 : 0;
    write(m_code, sql, {{QStringLiteral("INVRETURN"), returned ? 1 : 0}, {QStringLiteral("ID"), medium.id}},
          found, lent);
    // Later lookups in the same batch see this medium as found, so a second scan of it does not
    // count twice.
    if (m_batching) m_batchIds.insert(medium.id);
}

Recording Stocktaking::recordCode(const QString& code, Source source, const Hooks& hooks)
{
    const QString text = code.trimmed();
    if (text.isEmpty()) return {};
    // The trimmed text is looked up, but the untrimmed code is what a failed batch write reports.
    return recordHits(code, lookup(text), source, hooks);
}

Recording Stocktaking::recordHits(const QString& code, const QList<Medium>& hits, Source source,
                                  const Hooks& hooks)
{
    Recording r;
    // m_code carries the scan's code into write through record, so the replay in flushBatch can
    // name the code that failed.
    m_code = code;
    const bool fromApp = source == Source::App;
    if (hits.isEmpty()) {
        r.outcome = Outcome::NotFound;
        Sound::warning();
        if (!fromApp) Dialogs::instance().showMessage(kNotFound);
        return r;
    }
    // Several hits from the app cannot be chosen among. At the desk the hook gets the ids; 0, a
    // missing hook or an id not in the list gives NotChosen. Example: ids {12, 40} and chosen 40
    // gives at = 1.
    if (hits.size() > 1) {
        if (fromApp) {
            r.outcome = Outcome::SeveralFromApp;
            return r;
        }
        Sound::warning();
        QList<int> ids;
        for (const Medium& m : hits)
            ids << m.id;
        const int chosen = hooks.selectMedium ? hooks.selectMedium(ids) : 0;
        const int at = chosen > 0 ? int(ids.indexOf(chosen)) : -1;
        if (at < 0) {
            r.outcome = Outcome::NotChosen;
            return r;
        }
        r.medium = hits.at(at);
    } else {
        r.medium = hits.first();
    }

    r.status = kRecorded;
    if (r.medium.lent()) {
        Sound::warning();
        r.status = borrowerText(r.medium.readerId);
        if (!fromApp) Dialogs::instance().showMessage(lentMessage(r.medium.title, r.status));
        // Pending batched writes are committed before the return hook runs; batching goes on, the
        // next write opening a new transaction.
        flushBatch();
        // Without a hook the medium counts as not returned; it is still recorded below, with
        // INVRETURN 0 and the borrower text kept in status.
        r.returned = hooks.returnBook && hooks.returnBook(r.medium.id);
        // A return that did not go through leaves the borrower in the label.
        if (r.returned) r.status = kRecorded;
    }
    if (r.medium.delisted.isValid()) {
        // Nobody at the desk answers for the app: as "Nein".
        if (fromApp || !Dialogs::instance().ask(kWithdrawnQuestion)) {
            r.outcome = Outcome::Declined;
            r.status.clear();
            return r;
        }
        r.takenBack = true;
    }
    // The takeBack flag also clears the delisted date in the same update.
    record(r.medium, r.returned, r.takenBack);
    r.outcome = Outcome::Recorded;
    return r;
}

InventoryAppScan Stocktaking::appScan(const QString& barcode, const Hooks& hooks, Recording* recording)
{
    InventoryAppScan a;
    // The counts are copied before the scan is recorded, so the app is told the state before this
    // barcode.
    a.total = m_counts.total;
    a.found = m_counts.found;
    a.lent = m_counts.lent;
    a.rest = m_counts.rest();
    const QString text = barcode.trimmed();
    if (text.isEmpty()) return a;
    // One read serves both: the app is told about the media with this
    // barcode, the recording looks at barcodes and inventory numbers.
    const QList<Medium> hits = lookup(text);
    // Only exact barcode matches count for the app: a hit by inventory number alone gives no
    // title, and nothing is recorded.
    QList<Medium> byBarcode;
    for (const Medium& m : hits)
        if (m.barcode == text) byBarcode << m;
    if (byBarcode.isEmpty() || byBarcode.first().title.isEmpty()) return a;
    a.count = int(byBarcode.size());
    a.title = byBarcode.first().title;
    // recordHits gets every hit, so a code that is one medium's barcode and another's inventory
    // number ends as SeveralFromApp and is not recorded.
    const Recording r = recordHits(barcode, hits, Source::App, hooks);
    if (recording) *recording = r;
    return a;
}

bool Stocktaking::startNew()
{
    // After confirmation every medium's inventory date is cleared, then the counts are read again,
    // since the in-memory deltas no longer apply.
    if (!Dialogs::instance().ask(kNewQuestion)) return false;
    m_conn.execute(QStringLiteral("Update Books set inventorydate=null"));
    readCounts();
    return true;
}

bool Stocktaking::removeEntry(const QString& barcode, const QString& title, int bookId)
{
    if (!Dialogs::instance().ask(Text::fillPlaceholders(kRemoveQuestion, {barcode, title}))) return false;
    // A medium found by its inventory number may have no barcode to go by.
    const bool byBarcode = !barcode.isEmpty();
    const QString where =
        byBarcode ? QStringLiteral("WHERE Barcode = :KEY") : QStringLiteral("WHERE ID = :KEY");
    const SqlParams key{{QStringLiteral("KEY"), byBarcode ? QVariant(barcode) : QVariant(bookId)}};
    // The count and the update share a transaction, so the deltas match the rows cleared; all
    // found media sharing the barcode are cleared together.
    Transaction tx = m_conn.beginTransaction();
    const ResultSet moved =
        tx.select(QStringLiteral("select count(*) as anzahl, count(readerid) as lent from books ") + where +
                      QStringLiteral(" and inventorydate is not null"),
                  key);
    tx.execute(QStringLiteral("Update Books\nset inventorydate=null\n") + where, key);
    tx.commit();
    // count(readerid) counts the cleared media with a reader, which go back to lent. Example: two
    // found media with the barcode, one of them lent, give found -2 and lent +1.
    m_counts.found -= moved.value(0, 0).toInt();
    m_counts.lent += moved.value(0, 1).toInt();
    return true;
}

// ---------------------------------------------------------------- export pieces

const QList<ExportPart>& exportParts()
{
    // The three conditions put each book in exactly one part: found; not found and lent; not found
    // and not lent.
    static const QList<ExportPart> parts{
        {QStringLiteral("where inventorydate is not null"), QStringLiteral("Erfasst"),
         QStringLiteral("Erfasste Medien")},
        {QStringLiteral("where inventorydate is null AND readerid is not null"),
         QStringLiteral("Ausgeliehen"), QStringLiteral("verlíehene Medien")},
        {QStringLiteral("where inventorydate is null AND readerid is null"), QStringLiteral("Fehlend"),
         QStringLiteral("zu erfassende Medien")}};
    return parts;
}

QString exportSql(const ExportPart& part)
{
    return kExportSelect + part.condition + QStringLiteral("\nORDER BY inventoryNo");
}

// Line breaks are removed so that a title stays on one text line or in one cell.
QString singleLine(const QString& title)
{
    QString s = title;
    s.remove(QLatin1Char('\n'));
    s.remove(QLatin1Char('\r'));
    return s;
}

QStringList textValues(const ExportRow& row)
{
    // The column order matches textHeader and sheetHeader; the lending date is written as
    // dd.MM.yyyy and a found medium gets "X".
    return {row.inventoryNo,
            row.barcode,
            row.dateOut.isValid() ? row.dateOut.toString(QStringLiteral("dd.MM.yyyy")) : QString(),
            row.reader,
            row.present ? QStringLiteral("X") : QString(),
            row.author,
            row.title};
}

QString textLine(const QStringList& values)
{
    QStringList quoted;
    for (const QString& v : values)
        quoted << QLatin1Char('"') + v + QLatin1Char('"');
    return quoted.join(QLatin1Char('\t'));
}

QString textHeader()
{
    return QStringLiteral(
        "\"Inventarnr\"\t\"Barcode\"\t\"verl. seit\"\t\"verl. an\"\t\"vorhanden\"\t\"Autor\"\t\"Titel\"");
}

QStringList sheetHeader()
{
    return {QStringLiteral("Inventarnr."), QStringLiteral("Barcode"),   QStringLiteral("Ausleihe"),
            QStringLiteral("Leser"),       QStringLiteral("Vorhanden"), QStringLiteral("Autor"),
            QStringLiteral("Titel")};
}

QString exportFileName(const QString& chosen)
{
    // Only the last path segment is checked for a dot. Example: "C:/x/inventur" becomes
    // "C:/x/inventur.xlsx", while "inventur.csv" stays as it is.
    const QString base = chosen.section(QLatin1Char('/'), -1);
    return base.contains(QLatin1Char('.')) ? chosen : chosen + QStringLiteral(".xlsx");
}

ExportFormat formatOf(const QString& fileName)
{
    // Case does not matter: ".CSV" and ".txt" give text, anything else, including no extension, a
    // workbook.
    const QString lower = fileName.toLower();
    return lower.endsWith(QLatin1String(".csv")) || lower.endsWith(QLatin1String(".txt"))
               ? ExportFormat::Text
               : ExportFormat::Workbook;
}

// ---------------------------------------------------------------- writing

namespace {

QString cannotWrite(const QString& fileName, const QString& why)
{
    return QStringLiteral("Die Datei \"%1\" konnte nicht geschrieben werden:\n%2")
        .arg(QDir::toNativeSeparators(fileName), why);
}

// Excel's day number of a date from 1900 on (counting Excel's 29.02.1900).
double excelDay(const QDate& date)
{
    // Example: 1 March 1900 lies 61 days after 30 December 1899 and gives 61; 28 February 1900
    // lies 60 days after it and gives 59, because Excel counts a 29 February 1900 as day 60.
    const qint64 days = QDate(1899, 12, 30).daysTo(date);
    return double(date < QDate(1900, 3, 1) ? days - 1 : days);
}

// Where the rows go: a workbook with a sheet per part or the text lines.
class Sink
{
public:
    virtual ~Sink() = default;
    virtual void beginPart(const ExportPart& part) = 0;
    virtual void add(const ExportRow& row) = 0;
    // Writes what is collected to the ".part" file.
    virtual void close() = 0;
};

class WorkbookSink : public Sink
{
public:
    explicit WorkbookSink(const QString& temp, const QString& target);
    void beginPart(const ExportPart& part) override;
    void add(const ExportRow& row) override;
    void close() override;

private:
    void check(lxw_error error) const;
    void text(int col, const QString& value, lxw_format* format);

    QString m_target;
    // The deleter frees the workbook when construction or writing throws; close releases it
    // because workbook_close frees it itself.
    std::unique_ptr<lxw_workbook, void (*)(lxw_workbook*)> m_book{nullptr, &lxw_workbook_free};
    lxw_worksheet* m_sheet = nullptr;
    lxw_format *m_bold = nullptr, *m_text = nullptr, *m_number = nullptr, *m_date = nullptr;
    int m_row = 0;
};

WorkbookSink::WorkbookSink(const QString& temp, const QString& target) : m_target(target)
{
    // Rows go to temporary files as they are written: little memory for a
    // library of 100,000 media.
    lxw_workbook_options options{};
    // In constant memory mode rows must be written in order, each row finished before the next;
    // add writes one row per call and the row number only grows.
    options.constant_memory = LXW_TRUE;
    m_book.reset(workbook_new_opt(QFile::encodeName(temp).constData(), &options));
    if (!m_book) throw ExportError(cannotWrite(target, QStringLiteral("Arbeitsmappe nicht angelegt")));
    m_bold = workbook_add_format(m_book.get());
    format_set_bold(m_bold);
    m_text = workbook_add_format(m_book.get());
    format_set_num_format(m_text, "@");
    m_number = workbook_add_format(m_book.get());
    format_set_num_format(m_number, "0");
    m_date = workbook_add_format(m_book.get());
    format_set_num_format(m_date, "dd.mm.yyyy");
}

void WorkbookSink::check(lxw_error error) const
{
    if (error != LXW_NO_ERROR)
        throw ExportError(cannotWrite(m_target, QString::fromUtf8(lxw_strerror(error))));
}

void WorkbookSink::text(int col, const QString& value, lxw_format* format)
{
    if (value.isEmpty()) return;
    check(worksheet_write_string(m_sheet, lxw_row_t(m_row), lxw_col_t(col), value.toUtf8().constData(),
                                 format));
}

void WorkbookSink::beginPart(const ExportPart& part)
{
    // Each part gets its own sheet, named after the part.
    m_sheet = workbook_add_worksheet(m_book.get(), part.sheet.toUtf8().constData());
    if (!m_sheet) throw ExportError(cannotWrite(m_target, QStringLiteral("Tabellenblatt nicht angelegt")));
    // Inventory numbers stay text ("00042"), barcodes show all their digits.
    static const double widths[] = {12, 16, 11, 28, 10, 28, 60};
    // Column 0 is formatted as text, the barcode as a whole number and the lending date as a date;
    // the rest keep the default.
    lxw_format* formats[] = {m_text, m_number, m_date, nullptr, nullptr, nullptr, nullptr};
    for (int c = 0; c < 7; ++c)
        check(worksheet_set_column(m_sheet, lxw_col_t(c), lxw_col_t(c), widths[c], formats[c]));
    // The header's range A1:P1 is bold, beyond the seven titles too.
    check(worksheet_set_row(m_sheet, 0, LXW_DEF_ROW_HEIGHT, m_bold));
    m_row = 0;
    const QStringList header = sheetHeader();
    for (int c = 0; c < header.size(); ++c)
        text(c, header.at(c), m_bold);
}

void WorkbookSink::add(const ExportRow& row)
{
    // Row 0 holds the header, so the first medium goes to row 1.
    ++m_row;
    text(0, row.inventoryNo, m_text);
    // A barcode of digits is a number as the spreadsheet would make it;
    // one that would lose digits or leading zeros stays text.
    static const QRegularExpression digits(QStringLiteral("^[1-9][0-9]{0,14}$"));
    if (digits.match(row.barcode).hasMatch())
        check(worksheet_write_number(m_sheet, lxw_row_t(m_row), 1, row.barcode.toDouble(), m_number));
    else
        text(1, row.barcode, m_number);
    // Dates before 1900 stay empty, since they have no spreadsheet day number.
    if (row.dateOut.isValid() && row.dateOut >= QDate(1900, 1, 1))
        check(worksheet_write_number(m_sheet, lxw_row_t(m_row), 2, excelDay(row.dateOut), m_date));
    text(3, row.reader, nullptr);
    text(4, row.present ? QStringLiteral("X") : QString(), nullptr);
    text(5, row.author, nullptr);
    text(6, row.title, nullptr);
}

void WorkbookSink::close()
{
    // workbook_close frees the workbook, also when it fails.
    check(workbook_close(m_book.release()));
}

class TextSink : public Sink
{
public:
    TextSink(const QString& temp, const QString& target) : m_temp(temp), m_target(target)
    {
        m_lines << textHeader();
    }
    void beginPart(const ExportPart&) override {}
    void add(const ExportRow& row) override { m_lines << textLine(textValues(row)); }
    void close() override
    {
        // UTF-8 with a byte order mark: the spreadsheet programs read it, and
        // no title loses a character.
        const QByteArray bytes =
            "\xEF\xBB\xBF" + (m_lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n")).toUtf8();
        QFile file(m_temp);
        // A failed open, a short write or a failed flush throws with the file's own error text.
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size() ||
            !file.flush())
            throw ExportError(cannotWrite(m_target, file.errorString()));
    }

private:
    QString m_temp, m_target;
    QStringList m_lines;
};

ExportRow exportRow(const Row& values)
{
    // Columns of the export statement: inventoryNo, inventoryDate, invreturn,
    // BARCODE, TITLE, DATE_OUT, date_back, READERID, Author, reader, ...
    ExportRow row;
    // The inventory date is only tested for null; invreturn, date_back and READERID are not used.
    row.inventoryNo = values.value(0).toString();
    row.present = !values.value(1).isNull();
    row.barcode = values.value(3).toString();
    row.title = singleLine(values.value(4).toString());
    row.dateOut = values.value(5).toDate();
    row.author = values.value(8).toString();
    row.reader = values.value(9).toString();
    return row;
}

// Writes one part; false when cancelled.
bool writePart(Connection& conn, int index, Sink& sink, const ExportProgress& progress)
{
    const ExportPart& part = exportParts().at(index);
    // The total for the progress hook comes from a separate count with the part's condition.
    const int total = conn.scalar(QStringLiteral("select count(*) from books ") + part.condition).toInt();
    sink.beginPart(part);
    // Without a progress hook nothing is cancelled; a hook that returns false cancels the export.
    const auto tell = [&](int done) { return !progress || progress(index, done, total); };
    if (!tell(0)) return false;
    auto cursor = conn.openCursor(exportSql(part));
    QVector<Row> block;
    int done = 0;
    while (!cursor->atEnd()) {
        block.clear();
        // Rows come in blocks of kExportStep; a fetch that gives none ends the part even when
        // atEnd has not said so.
        if (cursor->fetch(block, kExportStep) == 0) break;
        for (const Row& values : block)
            sink.add(exportRow(values));
        done += int(block.size());
        if (!tell(done)) return false;
    }
    // A last call reports the finished part and can still cancel it.
    return tell(done);
}

} // namespace

ExportResult Stocktaking::exportTo(const QString& fileName, ExportFormat format,
                                   const ExportProgress& progress)
{
    const QString temp = fileName + QStringLiteral(".part");
    // Any old ".part" file is removed first; a sink constructor that throws does so before the try
    // below.
    QFile::remove(temp);
    std::unique_ptr<Sink> sink;
    if (format == ExportFormat::Workbook)
        sink = std::make_unique<WorkbookSink>(temp, fileName);
    else
        sink = std::make_unique<TextSink>(temp, fileName);
    try {
        for (int part = 0; part < exportParts().size(); ++part)
            if (!writePart(m_conn, part, *sink, progress)) {
                // The sink is destroyed before its temporary file is removed.
                sink.reset();
                QFile::remove(temp);
                return ExportResult::Cancelled;
            }
        sink->close();
        sink.reset();
    } catch (...) {
        sink.reset();
        QFile::remove(temp);
        throw;
    }
    // The target is replaced only once the whole file is written; it is removed first because
    // QFile::rename does not overwrite an existing file.
    QFile::remove(fileName);
    if (!QFile::rename(temp, fileName)) {
        QFile::remove(temp);
        throw ExportError(cannotWrite(fileName, QStringLiteral("Umbenennen fehlgeschlagen")));
    }
    return ExportResult::Written;
}

} // namespace Inventory
