/*
 * Copies the tables of an old Paradox data folder into the SQL database, and checks the old data
 * before that. checkOldData and reportProblems count the old rows that cannot be taken over and
 * point the user to an error log before anything is written. Migration::run asks before
 * overwriting, then copyAll brackets the table copies between P_BEFORE_MIG and P_AFTER_MIG and
 * runs them in a fixed order through runTable, one transaction per table; most tables go through
 * copyRows with a row filter, a parameter builder and a refusal handler. Refused rows do not stop
 * the run: they go into m_log and three error counters, which finish writes to the log file and
 * reports. The free conversion functions turn old field values into new column values.
 */
#include "import/migrate.h"

#include "data/dmTamlo.h"
#include "data/login.h"
#include "data/settings.h"
#include "platform/Clock.h"
#include "platform/Dialogs.h"
#include "platform/Paths.h"
#include "platform/RegistryStore.h"
#include "platform/Shell.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QStandardPaths>
#include <QTextStream>
#include <algorithm>

namespace Migrate {

namespace {

// kSeparator starts each logged refusal; reader refusals use the longer kReaderSeparator so their
// entries stand apart in the log.
const QString kSeparator = QStringLiteral("#########################");
const QString kReaderSeparator = QStringLiteral("#############################");
// The largest inventory number with six digits; anything above it is reported both by the check
// and after the media copy.
constexpr qint64 kLargestShortInvNo = 999999;
constexpr qint64 kSmallestCover = 1000; // smaller files are placeholders, not covers
// Up to this many books already in the target, confirmOverwrite goes on without asking.
constexpr int kConfirmAbove = 100;

// Two-digit day and month and four-digit year, separated by dots; an empty string when dateValue
// yields null, so a log line keeps its label with nothing after it.
QString dateText(const QVariant& v)
{
    const QVariant d = ParadoxTable::dateValue(v);
    return d.isNull() ? QString() : d.toDate().toString(QStringLiteral("dd.MM.yyyy"));
}

// Empty old texts are null in the new tables.
QVariant textOrNull(const QVariant& v)
{
    // Any value is read as text first, so a number 0 becomes "0" and is kept; only an empty text
    // becomes null.
    const QString s = v.toString();
    return s.isEmpty() ? QVariant() : QVariant(s);
}

bool isEmptyText(const ParadoxTable::Row& row, const QString& field)
{
    return row.text(field).isEmpty();
}

// One space, dollar sign, ampersand or closing parenthesis anywhere in the barcode is enough to
// count the medium in the check.
bool hasBrokenBarcode(const QString& barcode)
{
    return std::any_of(barcode.begin(), barcode.end(),
                       [](QChar c) { return QStringLiteral(" $&)").contains(c); });
}

QString logHeader()
{
    return QStringLiteral(
        "########## mögliche Fehler im alten Tamlo-Programm und deren Korrektur ###############\n"
        "Die folgenden Datensätze hat die Datenbank abgelehnt; sie wurden nicht übernommen.\n"
        "Häufige Ursachen:\n"
        " - zu lange Texte (z. B. Namen über 30 Zeichen bei Lesern): in Tamlo 2.9 kürzen\n"
        " - doppelte Barcodes oder Nummern: in Tamlo 2.9 korrigieren\n"
        " - Verweise auf gelöschte Leser, Autoren oder Verlage: in Tamlo 2.9 Extras -> Reorganisation\n"
        "Nach der Korrektur kann die Datenübernahme wiederholt werden; sie beginnt dann von vorn.\n");
}

QString errorLogHeader()
{
    return QStringLiteral(
        "########## Bitte beheben Sie zunächst in Tamlo 2.9 folgende Fehler ###############\n"
        "Autoren oder Verlage ohne Name: in Tamlo 2.9 einen Namen eintragen oder den Datensatz löschen.\n"
        "Bücher ohne Titel: in Tamlo 2.9 einen Titel eintragen oder das Buch löschen.\n"
        "Bücher mit defektem Barcode (Leerzeichen, $, &, ')'): den Barcode in Tamlo 2.9 neu einscannen.\n"
        "Inventarnummern mit mehr als 6 Ziffern: in Tamlo 2.9 kürzen.\n"
        "Führen Sie danach in Tamlo 2.9 Extras -> Reorganisation aus.\n");
}

// Truncates an existing file; in text mode each '\n' is written as the platform's line end.
// Returns false only when the file cannot be opened; errors while writing go unreported.
bool writeText(const QString& path, const QString& text)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Text)) return false;
    QTextStream out(&f);
    out << text;
    return true;
}

// Old values where there are some, else those of a new record.
SqlParams stamps(const ParadoxTable::Row& row, int userId)
{
    const auto orElse = [](const QVariant& v, const QVariant& other) { return v.isNull() ? other : v; };
    // Each of the four columns falls back on its own: a row with only createdate keeps it and gets
    // Clock::today() for UPDATEDATE, and null users become userId.
    return {{"CREATEDATE", orElse(row.date("createdate"), Clock::today())},
            {"UPDATEDATE", orElse(row.date("updatedate"), Clock::today())},
            {"CREATEUSER", orElse(row.integer("createuser"), userId)},
            {"UPDATEUSER", orElse(row.integer("updateuser"), userId)}};
}

} // namespace

// ------------------------------------------------------------- settings

QString defaultFolder()
{
    // The folder from the machine-wide setting kFolderSetting; when that is empty or absent, the
    // user's documents folder.
    const RegistryStore machine(RegistryStore::Scope::Machine);
    const QString folder = machine.readString(RegistryStore::baseKey(), kFolderSetting);
    if (!folder.isEmpty()) return folder;
    return QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
}

QString passwordKey()
{
    // Read anew on each call; Migration reads it once in its constructor. Empty when the setting
    // is absent, and then passwordDigestOf drops every reader password.
    return RegistryStore(RegistryStore::Scope::Machine)
        .readString(RegistryStore::baseKey(), kPasswordKeySetting);
}

// ---------------------------------------------------------- conversions

QString singleApostrophes(const QString& text)
{
    // Each doubled apostrophe becomes one, e.g. "O''Neil" gives "O'Neil"; all other text is
    // unchanged.
    QString s = text;
    return s.replace(QStringLiteral("''"), QStringLiteral("'"));
}

QVariant singleApostrophes(const QVariant& text)
{
    // Null and empty values come back as null; any other value is turned into text and its doubled
    // apostrophes are collapsed.
    const QVariant v = textOrNull(text);
    return v.isNull() ? v : QVariant(singleApostrophes(v.toString()));
}

QVariant publishingDate(const QString& jahr)
{
    // The year is the first four characters; a non-numeric start or a text of three characters or
    // fewer gives null.
    const QString text = jahr.trimmed();
    bool ok = false;
    const int year = text.left(4).toInt(&ok);
    if (!ok || text.size() <= 3) return {};
    QDate d;
    // Only lengths 4, 7 and 10 make a date: "yyyy" gives the first of January, "yyyy-mm" the first
    // of month mm, "yyyy-mm-dd" that day. The characters between the parts are not checked, and
    // any other length leaves d invalid.
    if (text.size() == 4)
        d = QDate(year, 1, 1);
    else if (text.size() == 7)
        d = QDate(year, text.mid(5, 2).toInt(), 1);
    else if (text.size() == 10)
        d = QDate(year, text.mid(5, 2).toInt(), text.mid(8, 2).toInt());
    // A month or day out of range, such as month 13, makes an invalid QDate, which is returned as
    // null.
    return d.isValid() ? QVariant(d) : QVariant();
}

QVariant birthDate(const QVariant& gebjahr)
{
    // Only exactly four characters that parse as a whole number give a date, the first of January
    // of that year; "85" or "1985a" give null.
    const QString text = gebjahr.toString().trimmed();
    bool ok = false;
    const int year = text.toInt(&ok);
    if (text.size() != 4 || !ok) return {};
    const QDate d(year, 1, 1);
    return d.isValid() ? QVariant(d) : QVariant();
}

ClassParts splitClass(const QString& klasse)
{
    ClassParts parts;
    QString digits;
    bool seenDigit = false;
    for (const QChar c : klasse) {
        if (c.isDigit()) {
            seenDigit = true;
            digits.append(c);
        } else if (seenDigit) {
            parts.suffix.append(c);
        } else {
            parts.prefix.append(c);
        }
    }
    bool ok = false;
    const int grade = digits.toInt(&ok);
    // A digit run too long for int fails toInt, so its text is stored as the grade instead of a
    // number.
    if (ok)
        parts.grade = grade;
    else if (!digits.isEmpty())
        parts.grade = digits; // the database refuses it
    return parts;
}

QVariant userGroup(const QVariant& old)
{
    // Old group numbers 1 to 4 map to new ones, e.g. old 1 becomes 3; any other or null value
    // gives null, which readerParams replaces with 1.
    static const QHash<int, int> groups{{1, 3}, {2, 4}, {3, 2}, {4, 1}};
    const QVariant i = ParadoxTable::integerValue(old);
    if (i.isNull() || !groups.contains(i.toInt())) return {};
    return groups.value(i.toInt());
}

QString unscramble(const QString& scrambled, const QString& key)
{
    // XORs each character with the key character at the same position; characters beyond the key's
    // length are left as they are.
    QString out = scrambled;
    for (int i = 0; i < out.size() && i < key.size(); ++i)
        out[i] = QChar(out.at(i).unicode() ^ key.at(i).unicode());
    return out;
}

qint64 inventoryNumber(const QVariant& inventarnummer)
{
    QString digits;
    // A Double is cut to a whole number before printing so it comes out as plain digits, not in
    // exponent form.
    const QString text = inventarnummer.typeId() == QMetaType::Double
                             ? QString::number(qint64(inventarnummer.toDouble()))
                             : inventarnummer.toString();
    // Keeps only the digits: "A-0012/3" gives 123. No digits, or more than fit in qint64, give -1,
    // which never raises a maximum that starts at 0.
    for (const QChar c : text)
        if (c.isDigit()) digits.append(c);
    bool ok = false;
    const qint64 n = digits.toLongLong(&ok);
    return ok ? n : -1;
}

QList<int> flagBits(int flags)
{
    // Eight entries: bits 0 to 6 give one entry each, and the eighth is 1 when any higher bit is
    // set. For flags 133 (128+4+1) the result is 1,0,1,0,0,0,0,1.
    QList<int> bits;
    for (int i = 0; i < 7; ++i)
        bits << ((flags >> i) & 1);
    bits << ((flags >> 7) != 0 ? 1 : 0);
    return bits;
}

QVariant reference(const QVariant& id)
{
    // Null and ids below 1 give null, so an old 0 means no reference rather than a link to id 0.
    const QVariant i = ParadoxTable::integerValue(id);
    return i.isNull() || i.toInt() < 1 ? QVariant() : i;
}

// --------------------------------------------------------------- the check

bool OldDataCheck::hasProblems() const
{
    // One nameless author or publisher, one medium without title or with a broken barcode, or an
    // inventory number above six digits is enough.
    return authorsWithoutName > 0 || publishersWithoutName > 0 || mediaWithoutTitle > 0 ||
           mediaWithBrokenBarcode > 0 || largestInventoryNo > kLargestShortInvNo;
}

QString foundText()
{
    return QStringLiteral(
        "Es wurde eine Vorgängerversion von Tamlo gefunden.\n\rDatenübernahme ist "
        "möglich.\n\rBitte führen Sie vor der Datenübernahme in Tamlo 2.9 folgende Schritte "
        "aus:\n\r  - Extras -> Reorganisation\n\r  - Extras -> Protokoll-/Buch Ausleihabgleich");
}

QString notFoundText()
{
    return QStringLiteral(
        "Es wurde keine Vorgängerversion gefunden.\n\rEine Datenmigration ist nicht "
        "möglich.\n\rBitte beachten Sie, dass Tamlo_SQL zur Datenübernahme mit\n\rder Option "
        "\"als Administrator ausführen\" gestartet werden muss.");
}

OldDataCheck checkOldData(const QString& folder)
{
    OldDataCheck c;
    try {
        // The author table is read first: if reading it throws, found stays false and error holds
        // the message.
        for (const auto& row : readParadoxTable(folder, QStringLiteral("autor")))
            if (isEmptyText(row, QStringLiteral("name")) && isEmptyText(row, QStringLiteral("vorname")))
                ++c.authorsWithoutName;
        // Set only after the author table has been read; an error in a later table leaves found
        // true, with error set and the counts made so far.
        c.found = true;
        for (const auto& row : readParadoxTable(folder, QStringLiteral("verlag")))
            if (isEmptyText(row, QStringLiteral("name"))) ++c.publishersWithoutName;
        for (const auto& row : readParadoxTable(folder, QStringLiteral("buch"))) {
            if (isEmptyText(row, QStringLiteral("titel"))) ++c.mediaWithoutTitle;
            if (hasBrokenBarcode(row.text(QStringLiteral("barcode")))) ++c.mediaWithBrokenBarcode;
            // Rows whose inventory number has no digits give -1 and leave the maximum unchanged.
            c.largestInventoryNo =
                std::max(c.largestInventoryNo, inventoryNumber(row.value(QStringLiteral("inventarnummer"))));
        }
    } catch (const ParadoxError& e) {
        c.error = e.message;
    }
    return c;
}

QStringList problemLines(const OldDataCheck& c)
{
    QStringList lines;
    // Authors and publishers share one entry that ends in "\n\r"; problemMessage and writeErrorLog
    // strip that ending again.
    if (c.authorsWithoutName > 0 || c.publishersWithoutName > 0)
        lines << QStringLiteral("Autoren ohne Name: %1\n\rVerlage ohne Name: %2\n\r")
                     .arg(c.authorsWithoutName)
                     .arg(c.publishersWithoutName);
    if (c.largestInventoryNo > kLargestShortInvNo)
        lines << QStringLiteral("Größte Inventarnummer länger als 6 Zeichen: %1").arg(c.largestInventoryNo);
    if (c.mediaWithoutTitle > 0) lines << QStringLiteral("Bücher ohne Titel: %1").arg(c.mediaWithoutTitle);
    if (c.mediaWithBrokenBarcode > 0)
        lines << QStringLiteral("Bücher mit defektem Barcode: %1").arg(c.mediaWithBrokenBarcode);
    return lines;
}

QString problemMessage(const OldDataCheck& check)
{
    QString text = QStringLiteral(
        "Fehlerhafte Daten in Tamlo 2.9:\n\rBitte beheben Sie zunächst die nachfolgend angezeigten "
        "Fehler.\n\rNach Klick auf OK werden Ihnen in einer Protokolldatei diese Fehler nochmals "
        "angezeigt.\n\rSie können dann Tamlo SQL zunächst schließen, Tamlo 2.9 öffnen und nach Anleitung in "
        "der Protokolldatei die Datenfehler beheben.");
    // Each problem goes on its own message line; the trailing "\n\r" of the combined entry is cut
    // so no blank line appears.
    for (const QString& line : problemLines(check))
        text += QStringLiteral("\n\r") + (line.endsWith(QStringLiteral("\n\r")) ? line.chopped(2) : line);
    return text;
}

QString writeErrorLog(const OldDataCheck& check)
{
    QString text = errorLogHeader() + QLatin1Char('\n');
    // Dialog line breaks become plain '\n' and the surrounding blanks are trimmed for the file.
    for (QString line : problemLines(check))
        text += line.replace(QStringLiteral("\n\r"), QStringLiteral("\n")).trimmed() + QLatin1Char('\n');
    // The path is returned whether or not writeText could open the file.
    const QString path = QDir(Paths::commonData()).filePath(kErrorLogFile);
    writeText(path, text);
    return path;
}

void reportProblems(const OldDataCheck& check)
{
    // Nothing is shown when no old data was found or it has no problem; otherwise the message
    // comes first and then the error log opens in the shell.
    if (!check.found || !check.hasProblems()) return;
    Dialogs::instance().showMessage(problemMessage(check));
    Shell::open(writeErrorLog(check));
}

QString stepName(Step step)
{
    // Indexed by the Step value, so this order has to follow Step's declaration: ten names, from
    // Prepare to Finish.
    static const QString names[] = {"Vorbereitung",  "Autoren",          "Verlage",     "Leser",
                                    "Medientypen",   "Medien",           "Titelbilder", "Protokoll",
                                    "Einstellungen", "Abschlussarbeiten"};
    return names[int(step)];
}

// ------------------------------------------------------------------ the run

Migration::Migration(Tdmtamlo_sql& dm, const QString& folder, QObject* parent)
    : QObject(parent), m_dm(dm), m_folder(folder), m_passwordKey(passwordKey())
{
}

QString Migration::logPath() const
{
    // In the common data folder, beside the error log of the check.
    return QDir(Paths::commonData()).filePath(kLogFile);
}

bool Migration::confirmOverwrite()
{
    const int media = m_dm.ZConnection1->scalar(QStringLiteral("select count(*) from books")).toInt();
    // Up to kConfirmAbove books the run goes on without asking; above that only an explicit Yes
    // lets it continue.
    if (media <= kConfirmAbove) return true;
    return Dialogs::instance().message(QStringLiteral("Es liegen bereits zahlreiche Daten vor. Sind Sie "
                                                      "sicher dass diese unwiederbringlich gelöscht werden "
                                                      "sollen?"),
                                       Dialogs::Icon::Warning,
                                       Dialogs::Buttons::YesNo) == Dialogs::Button::Yes;
}

bool Migration::run()
{
    // Declining is the only way run returns false, and nothing has been changed then.
    if (!confirmOverwrite()) return false;
    // Each run starts a fresh log and fresh counters, so a repeated migration reports only its own
    // refusals.
    m_log = QStringList{logHeader()};
    m_readerErrors = m_mediaErrors = m_otherErrors = 0;
    m_largestInvNo = 0;
    // Without the key every reader is inserted with a null PASSWORD; the log says so once at its
    // top.
    if (m_passwordKey.isEmpty())
        m_log << QStringLiteral("Passwörter der Leser wurden nicht übernommen (kein Schlüssel in der "
                                "Einstellung %1): die Leser haben kein Passwort.")
                     .arg(kPasswordKeySetting);
    copyAll();
    finish();
    return true;
}

void Migration::copyAll()
{
    Connection& conn = *m_dm.ZConnection1;
    Q_EMIT stepStarted(Step::Prepare, 0);
    // Switches the media triggers to migration mode for this attachment until
    // P_AFTER_MIG: the old ids and inventory numbers are kept as they are.
    conn.execute(QStringLiteral("EXECUTE PROCEDURE P_BEFORE_MIG"));
    Q_EMIT stepFinished(Step::Prepare, 0);
    // When the readers query has a current row, its ID becomes the session user; m_userId takes
    // the session user either way and fills in missing users in stamps and protocol rows.
    if (m_dm.qryReaders && m_dm.qryReaders->hasCurrentRow())
        m_dm.session.userId = m_dm.qryReaders->toInt(QStringLiteral("ID"));
    m_userId = m_dm.session.userId;

    // The order matters: books refer to authors, publishers, readers and media types by id, so
    // those come first; the inventory generator needs the maximum gathered while copying media;
    // covers are looked up through the books already written; protocol rows point at books and
    // readers.
    runTable(Step::Authors, QStringLiteral("autor"));
    runTable(Step::Publishers, QStringLiteral("verlag"));
    runTable(Step::Readers, QStringLiteral("kind"));
    runTable(Step::Mediatypes, QStringLiteral("medientyp"));
    runTable(Step::Media, QStringLiteral("buch"));
    setInventoryGenerator();
    // The empty table name skips reading old rows; copyImages works from the books table instead.
    runTable(Step::Images, {});
    runTable(Step::Protocol, QStringLiteral("protokoll"));
    runTable(Step::Settings, QStringLiteral("vorgaben"));

    Q_EMIT stepStarted(Step::Finish, 0);
    // Ends the migration mode started by P_BEFORE_MIG before the tables were copied.
    conn.execute(QStringLiteral("EXECUTE PROCEDURE P_AFTER_MIG"));
    Q_EMIT stepFinished(Step::Finish, 0);
}

Migration::Rows Migration::oldRows(const QString& table)
{
    try {
        return readParadoxTable(m_folder, table);
    } catch (const ParadoxError& e) {
        // A table that cannot be read counts as one other error and yields no rows, so its step
        // runs with nothing to copy and the later tables still go on.
        m_log << kSeparator << e.message;
        ++m_otherErrors;
        return {};
    }
}

// One table in one transaction, committed at its end.
void Migration::runTable(Step step, const QString& table)
{
    const Rows rows = table.isEmpty() ? Rows{} : oldRows(table);
    // Images announces its own start once it has counted the books, so runTable leaves that step
    // out here.
    if (step != Step::Images) Q_EMIT stepStarted(step, int(rows.size()));
    using Copy = int (Migration::*)(Transaction&, const Rows&);
    // Maps each copying step to its member; runTable is only called with these eight steps.
    static const QHash<Step, Copy> copies{
        {Step::Authors, &Migration::copyAuthors},   {Step::Publishers, &Migration::copyPublishers},
        {Step::Readers, &Migration::copyReaders},   {Step::Mediatypes, &Migration::copyMediatypes},
        {Step::Media, &Migration::copyMedia},       {Step::Images, &Migration::copyImages},
        {Step::Protocol, &Migration::copyProtocol}, {Step::Settings, &Migration::copySettings}};
    // Refused rows are handled inside the copy function, so the commit takes every row that went
    // in; the next step opens a new transaction.
    Transaction t = m_dm.ZConnection1->beginTransaction();
    const int taken = (this->*copies.value(step))(t, rows);
    t.commit();
    Q_EMIT stepFinished(step, taken);
}

void Migration::logRecord(const QString& separator, const QString& error, const QString& label,
                          const QList<QPair<QString, QString>>& values)
{
    // A refusal is logged as separator, the database message and the record label, then one line
    // per value, each its label directly followed by the value.
    m_log << separator << error << label;
    for (const auto& [name, value] : values)
        m_log << name + value;
}

QString Migration::passwordDigestOf(const QVariant& scrambled) const
{
    const QString text = scrambled.toString();
    // Empty when there is no key or no scrambled text; copyReaders turns that into a null PASSWORD
    // through textOrNull.
    if (m_passwordKey.isEmpty() || text.isEmpty()) return {};
    return passwordDigest(unscramble(text, m_passwordKey));
}

void Migration::setInventoryGenerator()
{
    // m_largestInvNo comes from copyMedia, which raises it for every row, refused ones included,
    // before trying the insert.
    if (m_largestInvNo > kLargestShortInvNo) {
        m_log << kSeparator
              << QStringLiteral("Größte Inventarnummer länger als 6 Zeichen:   ") +
                     QString::number(m_largestInvNo)
              << kSeparator;
        ++m_mediaErrors;
    }
    try {
        // A checked 64-bit integer, not text from the old data.
        m_dm.ZConnection1->setGenerator(QStringLiteral("INVNO_GEN"), std::max<qint64>(m_largestInvNo, 0));
    } catch (const DbError& e) {
        // A failure to set the generator is shown to the user, and the run goes on with the
        // remaining steps.
        Dialogs::instance().showMessage(e.message());
    }
}

void Migration::finish()
{
    // The log is written on every run, even when nothing was refused; then it holds only the
    // header and perhaps the password note.
    writeText(logPath(), m_log.join(QLatin1Char('\n')) + QLatin1Char('\n'));
    // Only datasets that exist and are open are refreshed, so the screens show the migrated rows.
    for (Dataset* ds : {m_dm.qryAuthors, m_dm.qryPublishers, m_dm.qryReaders, m_dm.qryMediatypes,
                        m_dm.qryBooks, m_dm.qrySettings})
        if (ds && ds->isActive()) ds->refresh();
    // The summary and the opened log appear only when at least one counter is above zero; the
    // closing message follows in every case.
    if (m_readerErrors + m_mediaErrors + m_otherErrors > 0) {
        Dialogs::instance().showMessage(
            QStringLiteral("Beim Import wurden Probleme mit den Altdaten festgestellt. Details finden Sie im "
                           "nachfolgend angezeigten Protokoll:\n\r%1")
                .arg(Paths::commonData()) +
            QLatin1Char('\\') +
            QStringLiteral("migrate.txt\n\rLeser-Fehler:    %1\n\rMedien-Fehler:   %2\n\rsonstige Fehler: %3")
                .arg(m_readerErrors)
                .arg(m_mediaErrors)
                .arg(m_otherErrors));
        Shell::open(logPath());
    }
    Dialogs::instance().showMessage(QStringLiteral("Datenübernahme abgeschlossen"));
}

// ------------------------------------------------------------ the tables

int Migration::copyRows(Transaction& t, const Rows& rows, const RowFilter& wanted, const QString& sql,
                        const RowParams& params, const RowRefused& refused)
{
    int taken = 0;
    for (int i = 0; i < rows.size(); ++i) {
        const auto& r = rows.at(i);
        // rowDone fires for every row, filtered ones too, so progress reaches the count announced
        // by stepStarted.
        Q_EMIT rowDone(i + 1);
        // An empty filter takes every row.
        if (wanted && !wanted(r)) continue;
        try {
            // Each row is its own statement with its own parameters; a DbError goes to refused and
            // the loop carries on, and only rows that went in are counted.
            t.execute(sql, params(r));
            ++taken;
        } catch (const DbError& e) {
            refused(r, e);
        }
    }
    return taken;
}

int Migration::copyAuthors(Transaction& t, const Rows& rows)
{
    // An author needs a last or a first name; rows with neither are skipped without a log entry,
    // since checkOldData already counted them.
    const auto wanted = [](const Row& r) { return !isEmptyText(r, "name") || !isEmptyText(r, "vorname"); };
    const auto params = [this](const Row& r) {
        SqlParams p = stamps(r, m_userId);
        // Old ids are kept so that the books' autor_id still points at the right author.
        p.insert({{"ID", r.integer("ID")},
                  {"MANDANT", m_dm.fMandant},
                  {"LASTNAME", singleApostrophes(r.value("Name"))},
                  {"FIRSTNAME", singleApostrophes(r.value("Vorname"))},
                  {"CHECKED", r.flag("markiert")},
                  {"INFO", r.nonEmpty("Info")}});
        return p;
    };
    const auto refused = [this](const Row& r, const DbError& e) {
        ++m_otherErrors;
        logRecord(
            kSeparator, e.message(), "Autor:",
            {{"Firstname: ", r.text("Vorname")}, {"Lastname: ", r.text("Name")}, {"Info: ", r.text("Info")}});
    };
    return copyRows(
        t, rows, wanted,
        "INSERT INTO authors(        ID,  MANDANT,  LASTNAME,  FIRSTNAME,  CHECKED,  INFO,  CREATEDATE,  "
        "CREATEUSER,  UPDATEDATE,  UPDATEUSER)VALUES (:ID, :MANDANT, :LASTNAME, :FIRSTNAME, :CHECKED, "
        ":INFO, :CREATEDATE, :CREATEUSER, :UPDATEDATE, :UPDATEUSER)",
        params, refused);
}

int Migration::copyPublishers(Transaction& t, const Rows& rows)
{
    // Publishers without a name are skipped without a log entry, as the check counted them.
    const auto wanted = [](const Row& r) { return !isEmptyText(r, "Name"); };
    const auto params = [this](const Row& r) {
        SqlParams p = stamps(r, m_userId);
        p.insert({{"ID", r.integer("ID")},
                  {"MANDANT", m_dm.fMandant},
                  {"NAME", singleApostrophes(r.value("Name"))},
                  {"ZIP", r.nonEmpty("plz")},
                  {"CITY", singleApostrophes(r.value("ort"))},
                  {"PHONE", r.nonEmpty("tel")},
                  {"FAX", r.nonEmpty("fax")},
                  {"STREET", singleApostrophes(r.value("strasse"))},
                  {"B_CHECKED", r.flag("markiert")}});
        return p;
    };
    const auto refused = [this](const Row& r, const DbError& e) {
        ++m_otherErrors;
        logRecord(kSeparator, e.message(), "Verlag",
                  {{"Name: ", r.text("Name")},
                   {"zip: ", r.text("plz")},
                   {"city: ", r.text("ort")},
                   {"phone: ", r.text("tel")},
                   {"fax: ", r.text("fax")},
                   {"street: ", r.text("strasse")}});
    };
    return copyRows(
        t, rows, wanted,
        "INSERT INTO publishers (ID, MANDANT, NAME, ZIP, CITY, PHONE, FAX, STREET, B_CHECKED, "
        "CREATEDATE, CREATEUSER, UPDATEDATE, UPDATEUSER) VALUES (:ID, :MANDANT, :NAME, :ZIP, :CITY, "
        ":PHONE, :FAX, :STREET, :B_CHECKED, :CREATEDATE, :CREATEUSER, :UPDATEDATE, :UPDATEUSER)",
        params, refused);
}

namespace {

SqlParams readerParams(const ParadoxTable::Row& r, int userId, int mandant)
{
    SqlParams p = stamps(r, userId);
    const ClassParts cls = splitClass(r.text("klasse"));
    const QVariant group = userGroup(r.value("usergruppe"));
    // Old ids are kept for the books' kind_id. CLASS takes the grade exactly as splitClass left
    // it: an int, digit text the database refuses, or unset when the class had no digits.
    p.insert({{"ID", r.integer("ID")},
              {"MANDANT", mandant},
              {"FIRSTNAME", singleApostrophes(r.value("vorName"))},
              {"LASTNAME", singleApostrophes(r.value("Name"))},
              {"INFO", singleApostrophes(r.value("bemerkungen"))},
              {"STREET", singleApostrophes(r.value("strasse"))},
              {"CITY", singleApostrophes(r.value("ort"))},
              {"ZIP", r.nonEmpty("plz")},
              {"PHONE", r.nonEmpty("telefon")},
              {"BARCODE", r.nonEmpty("barcode")},
              {"SEX", r.nonEmpty("geschlecht")},
              {"MAXTITLES", r.integer("maxbuecher")},
              {"B_MAXTITLES", r.flag("maxbuecherind")},
              {"BIRTHDATE", birthDate(r.value("gebjahr"))},
              // other old groups get the group of a new reader
              {"USERGROUP", group.isNull() ? QVariant(1) : group},
              {"EMAIL", r.nonEmpty("email")},
              {"SALUTATION", singleApostrophes(r.value("anrede"))},
              {"CLASS_PREFIX", textOrNull(cls.prefix)},
              {"CLASS", cls.grade},
              {"CLASS_SUFFIX", textOrNull(cls.suffix)},
              {"B_CHECKED", r.flag("markiert")},
              {"ACTIVE", r.flag("aktiv")}});
    return p;
}

using Labelled = QList<QPair<QString, QString>>;

// The values of an old record after their labels: label, field, label, field ...
Labelled labelled(const ParadoxTable::Row& r, std::initializer_list<const char*> labelsAndFields)
{
    Labelled out;
    // Entries are taken two at a time; a trailing label without a field is dropped, so {"A", "a",
    // "B"} gives one pair.
    for (auto it = labelsAndFields.begin(); it != labelsAndFields.end() && it + 1 != labelsAndFields.end();
         it += 2)
        out.append({QString::fromUtf8(*it), r.text(QString::fromUtf8(*(it + 1)))});
    return out;
}

Labelled readerLogValues(const ParadoxTable::Row& r)
{
    const ClassParts cls = splitClass(r.text("klasse"));
    // The birth year label ends in "01.01.", so the line reads as a full date with the old year
    // after it.
    Labelled out = labelled(
        r, {"Vornam :     ",       "vorName", "Nachname:    ", "Name",       "Bemerkung:   ", "bemerkungen",
            "Ort:         ",       "ort",     "PLZ:         ", "plz",        "Telefon:     ", "telefon",
            "Barcode:     ",       "barcode", "Geschlecht:  ", "geschlecht", "MaxBuecher:  ", "maxbuecher",
            "Geburtsjahr: 01.01.", "gebjahr", "Usergruppe:  ", "usergruppe"});
    // The scrambled password is a secret all the same: only whether there was one.
    out.append({"Passwort:    ", r.text("passwort").isEmpty() ? QString() : QStringLiteral("***")});
    out += labelled(r, {"EMail:       ", "email", "Anrede:      ", "anrede"});
    // The stamps are printed as dd.MM.yyyy rather than as their raw text.
    out.append({{"CreateDate:  ", dateText(r.value("createdate"))},
                {"UpdateDate:  ", dateText(r.value("updatedate"))}});
    out += labelled(
        r, {"CreateUser:  ", "createuser", "UpdateUser:  ", "updateuser", "Klasse:      ", "klasse"});
    // The class also appears as split, so a refused grade can be seen next to the old text.
    out.append({{" -Vorspann:  ", cls.prefix},
                {" -Stufe:     ", cls.grade.toString()},
                {" -Nachspann: ", cls.suffix}});
    return out;
}

} // namespace

int Migration::copyReaders(Transaction& t, const Rows& rows)
{
    const auto wanted = [](const Row& r) { return !isEmptyText(r, "Name"); };
    const auto params = [this](const Row& r) {
        SqlParams p = readerParams(r, m_userId, m_dm.fMandant);
        // The digest of the unscrambled password, or null; the scrambled text itself never goes
        // into the table.
        p.insert("PASSWORD", textOrNull(passwordDigestOf(r.value("passwort"))));
        return p;
    };
    const auto refused = [this](const Row& r, const DbError& e) {
        // Reader refusals have a counter of their own and the longer separator.
        ++m_readerErrors;
        logRecord(kReaderSeparator, e.message(), "Leser:", readerLogValues(r));
    };
    return copyRows(
        t, rows, wanted,
        "INSERT INTO readers (ID, MANDANT, FIRSTNAME, LASTNAME, INFO, STREET, CITY, ZIP, PHONE, "
        "BARCODE, SEX, MAXTITLES, B_MAXTITLES, BIRTHDATE, USERGROUP, PASSWORD, EMAIL, SALUTATION, "
        "CLASS_PREFIX, CLASS, CLASS_SUFFIX, B_CHECKED, ACTIVE, CREATEDATE, CREATEUSER, UPDATEDATE, "
        "UPDATEUSER) VALUES (:ID, :MANDANT, :FIRSTNAME, :LASTNAME, :INFO, :STREET, :CITY, :ZIP, "
        ":PHONE, :BARCODE, :SEX, :MAXTITLES, :B_MAXTITLES, :BIRTHDATE, :USERGROUP, :PASSWORD, "
        ":EMAIL, :SALUTATION, :CLASS_PREFIX, :CLASS, :CLASS_SUFFIX, :B_CHECKED, :ACTIVE, "
        ":CREATEDATE, :CREATEUSER, :UPDATEDATE, :UPDATEUSER)",
        params, refused);
}

int Migration::copyMediatypes(Transaction& t, const Rows& rows)
{
    const auto params = [this](const Row& r) {
        SqlParams p = stamps(r, m_userId);
        // KEYNAME keeps the old type name; ISDEFAULT is 1 for each row whose name is "BUCH" in any
        // letter case, so more than one row can be default.
        p.insert({{"ID", r.integer("ID")},
                  {"MANDANT", m_dm.fMandant},
                  {"KEYNAME", r.nonEmpty("Typs")},
                  {"ISDEFAULT", r.text("Typs").toUpper() == QLatin1String("BUCH") ? 1 : 0},
                  {"DESCRIPTION", singleApostrophes(r.value("Bezeichnung"))},
                  {"MAXPERIOD", r.integer("ausleihfrist")},
                  {"COLOR", ParadoxTable::colourValue(r.text("COLOUR"))},
                  {"COUNTED", r.flag("zaehlen")}});
        return p;
    };
    const auto refused = [this](const Row& r, const DbError& e) {
        ++m_otherErrors;
        logRecord(kSeparator, e.message(), "Medientyp",
                  {{"ID:          ", r.text("ID")},
                   {"Keyname:     ", r.text("Typs")},
                   {"Description: ", r.text("Bezeichnung")},
                   {"MAXPERIOD:   ", r.text("ausleihfrist")},
                   {"Color:       ", r.text("COLOUR")},
                   {"Counted:     ", QString::number(r.flag("zaehlen"))}});
    };
    // No filter: every media type row is tried.
    const int taken =
        copyRows(t, rows, {},
                 "INSERT INTO mediatypes (ID, MANDANT, KEYNAME, ISDEFAULT, DESCRIPTION, MAXPERIOD, "
                 "COLOR, COUNTED, CREATEDATE, CREATEUSER, UPDATEDATE, UPDATEUSER) VALUES (:ID, "
                 ":MANDANT, :KEYNAME, :ISDEFAULT, :DESCRIPTION, :MAXPERIOD, :COLOR, :COUNTED, "
                 ":CREATEDATE, :CREATEUSER, :UPDATEDATE, :UPDATEUSER)",
                 params, refused);
    // When no inserted row is default, the update marks the types named "BUCH" as default; when
    // there is none, no type is default.
    if (t.scalar("select count (*) as anzahl from mediatypes where isdefault=1").toInt() == 0)
        t.execute("update mediatypes set isdefault=1 where upper(keyname)='BUCH'");
    return taken;
}

namespace {

const char* const kMediaInsert =
    "INSERT INTO books (ID, MANDANT, AUTHORID, PUBLISHERID, READERID, TITLE, INVENTORYNO, BARCODE, ISBN, "
    "PUBLISHINGDATE, CHECKED, KEYWORDS, FLAGS, ISSCHOOLBOOK, READERSAGE, RLABEL, MEDIATYPE, IMAGE, REVIEW, "
    "FREETEXT1, FREETEXT2, FREETEXT3, FREETEXT4, FREETEXT5, FREEBOOLEAN1, FREEBOOLEAN2, FREEBOOLEAN3, "
    "FREEBOOLEAN4, FREEBOOLEAN5, FREEBOOLEAN6, FREEBOOLEAN7, FREEBOOLEAN8, DATE_OUT, DATE_BACK, PMARK, "
    "ANTOLIN, "
    "ANTOLIN_SINCE, ANTOLIN_NUMREAD, ANTOLIN_ID, PRICE, SUBJECT, RESERVED_FROM, RESERVED_UNTIL, "
    "RESERVED_READERID, RESERVED_MAILSENT, INVENTORYDATE, DELISTED, CREATEDATE, CREATEUSER, UPDATEDATE, "
    "UPDATEUSER) VALUES (:ID, :MANDANT, :AUTHORID, :PUBLISHERID, :READERID, :TITLE, :INVENTORYNO, :BARCODE, "
    ":ISBN, :PUBLISHINGDATE, :CHECKED, :KEYWORDS, :FLAGS, :ISSCHOOLBOOK, :READERSAGE, :RLABEL, :MEDIATYPE, "
    ":IMAGE, :REVIEW, :FREETEXT1, :FREETEXT2, :FREETEXT3, :FREETEXT4, :FREETEXT5, :FREEBOOLEAN1, "
    ":FREEBOOLEAN2, :FREEBOOLEAN3, :FREEBOOLEAN4, :FREEBOOLEAN5, :FREEBOOLEAN6, :FREEBOOLEAN7, "
    ":FREEBOOLEAN8, "
    ":DATE_OUT, :DATE_BACK, :PMARK, :ANTOLIN, :ANTOLIN_SINCE, :ANTOLIN_NUMREAD, :ANTOLIN_ID, :PRICE, "
    ":SUBJECT, "
    ":RESERVED_FROM, :RESERVED_UNTIL, :RESERVED_READERID, :RESERVED_MAILSENT, :INVENTORYDATE, :DELISTED, "
    ":CREATEDATE, :CREATEUSER, :UPDATEDATE, :UPDATEUSER)";

SqlParams mediaParams(const ParadoxTable::Row& r, int userId, int mandant)
{
    SqlParams p = stamps(r, userId);
    const QVariant flags = r.integer("flags");
    // Null flags count as 0, so all eight FREEBOOLEAN values become 0.
    const QList<int> bits = flagBits(flags.toInt());
    for (int i = 0; i < bits.size(); ++i)
        p.insert(QStringLiteral("FREEBOOLEAN%1").arg(i + 1), bits.at(i));
    // Freitext1 to Freitext5 fill FREETEXT1 to FREETEXT5 one to one, empty ones as null.
    for (int i = 1; i <= 5; ++i)
        p.insert(QStringLiteral("FREETEXT%1").arg(i),
                 textOrNull(r.value(QStringLiteral("Freitext%1").arg(i))));
    const QVariant price = r.value("preis");
    // INVENTORYNO takes the old text as it is; the digits-only number serves just the generator.
    // FLAGS keeps the whole old number beside its split into the FREEBOOLEAN columns. A set
    // delisting flag is stamped with Clock::now() at migration time, a clear one stays null.
    p.insert({{"ID", r.integer("ID")},
              {"MANDANT", mandant},
              {"AUTHORID", reference(r.value("autor_id"))},
              {"PUBLISHERID", reference(r.value("verlag_id"))},
              {"READERID", reference(r.value("kind_id"))},
              {"TITLE", singleApostrophes(r.value("titel"))},
              {"INVENTORYNO", r.nonEmpty("inventarnummer")},
              {"BARCODE", r.nonEmpty("barcode")},
              {"ISBN", r.nonEmpty("isbn")},
              {"PUBLISHINGDATE", publishingDate(r.text("jahr"))},
              {"CHECKED", r.flag("markiert")},
              {"KEYWORDS", r.nonEmpty("stichwort")},
              {"FLAGS", flags.isNull() ? QVariant(0) : flags},
              {"ISSCHOOLBOOK", r.flag("istSchulbuch")},
              {"READERSAGE", r.nonEmpty("lesealter")},
              {"RLABEL", r.nonEmpty("rlabel")},
              {"MEDIATYPE", reference(r.value("medientyp"))},
              {"DATE_OUT", r.date("datum")},
              {"PMARK", r.flag("pmark")},
              {"ANTOLIN", r.flag("antolin")},
              {"ANTOLIN_SINCE", r.date("antolin_seit")},
              {"ANTOLIN_NUMREAD", r.integer("antolingelesen")},
              {"PRICE", price.isNull() ? QVariant() : QVariant(price.toDouble())},
              {"SUBJECT", r.nonEmpty("Schulfach")},
              {"RESERVED_FROM", r.date("reserviert_von")},
              {"RESERVED_UNTIL", r.date("reserviert_bis")},
              {"RESERVED_READERID", reference(r.value("reserviertid"))},
              {"INVENTORYDATE", r.date("invdatum")},
              {"DELISTED", r.flag("ausgelistet") ? QVariant(Clock::now()) : QVariant()}});
    return p;
}

Labelled mediaLogValues(const ParadoxTable::Row& r)
{
    return labelled(r, {"Autor-ID:          ", "autor_id",       "Verlag-ID:         ", "verlag_id",
                        "Leser-ID:          ", "kind_id",        "Titel:             ", "titel",
                        "Inventarnummer:    ", "inventarnummer", "Barcode:           ", "barcode",
                        "ISBN:              ", "isbn",           "Jahr:              ", "jahr",
                        "Medientyp:         ", "medientyp",      "keywords:          ", "stichwort"});
}

} // namespace

int Migration::copyMedia(Transaction& t, const Rows& rows)
{
    Rows sorted = rows;
    // Books are ordered by kind_id from high to low, ties keeping file order, so rows with kind_id
    // 0 or null come last.
    std::stable_sort(sorted.begin(), sorted.end(), [](const Row& a, const Row& b) {
        return a.value("kind_id").toInt() > b.value("kind_id").toInt();
    });
    const auto params = [this](const Row& r) {
        // Taken before the insert, so a refused book still raises the maximum.
        m_largestInvNo = std::max(m_largestInvNo, inventoryNumber(r.value("inventarnummer")));
        return mediaParams(r, m_userId, m_dm.fMandant);
    };
    const auto refused = [this](const Row& r, const DbError& e) {
        ++m_mediaErrors;
        logRecord(kSeparator, e.message(), "Bücher", mediaLogValues(r));
    };
    return copyRows(t, sorted, {}, kMediaInsert, params, refused);
}

int Migration::copyImages(Transaction& t, const Rows&)
{
    // Reads the books committed by the media step; runTable passes no old rows for this step.
    const ResultSet books = t.select("select id, isbn, barcode, image from books");
    Q_EMIT stepStarted(Step::Images, books.size());
    // The jpg folder inside the old data folder; each cover is looked up there by ISBN first, then
    // by barcode.
    const QString jpg = ParadoxTable::findFile(m_folder, "jpg");
    int taken = 0;
    for (int i = 0; i < books.size(); ++i) {
        Q_EMIT rowDone(i + 1);
        const QString isbn = books.value(i, 1).toString();
        const QString barcode = books.value(i, 2).toString();
        QString file = isbn.isEmpty() ? QString() : ParadoxTable::findFile(jpg, isbn + ".jpg");
        if (file.isEmpty() && !barcode.isEmpty()) file = ParadoxTable::findFile(jpg, barcode + ".jpg");
        // Absent files and files of kSmallestCover bytes or fewer are skipped without a message.
        if (file.isEmpty() || QFileInfo(file).size() <= kSmallestCover) continue;
        QFile f(file);
        // An unreadable file yields empty bytes; otherwise the image reader decides from the
        // content in the buffer whether it can be decoded.
        QByteArray bytes = f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::ReadOnly);
        QImageReader reader(&buffer);
        // Each bad file gets its own dialog with the reason and its path; that book gets no image
        // and the loop goes on.
        if (bytes.isEmpty() || !reader.canRead()) {
            const QString why = bytes.isEmpty() ? f.errorString() : reader.errorString();
            Dialogs::instance().showMessage(why + "\n\rFehlerhafte JPG-Datei " +
                                            QDir::toNativeSeparators(file));
            continue;
        }
        try {
            // The procedure gets ISBN and barcode as null when empty, the book id, the file bytes,
            // and 0 for P_REPLACEIMAGE.
            t.callProcedure("P_INSERT_IMAGE", {{"P_ISBN", textOrNull(isbn)},
                                               {"P_EAN", textOrNull(barcode)},
                                               {"P_BOOKID", books.value(i, 0)},
                                               {"P_IMAGE", bytes},
                                               {"P_REPLACEIMAGE", 0}});
            ++taken;
        } catch (const DbError& e) {
            // A refused image is logged but adds to none of the error counters, so on its own it
            // does not bring up the summary in finish.
            m_log << kSeparator << e.message() << "Fehlerhafte JPG-Datei " + QDir::toNativeSeparators(file);
        }
    }
    return taken;
}

// Each old row is an event: a loan starts a protocol row, a return closes
// the newest row of the medium.
int Migration::copyProtocol(Transaction& t, const Rows& rows)
{
    Rows sorted = rows;
    // Rows are replayed by ascending old ID, so a return comes after the loan it closes; ties keep
    // file order.
    std::stable_sort(sorted.begin(), sorted.end(), [](const Row& a, const Row& b) {
        return a.value("ID").toInt() < b.value("ID").toInt();
    });
    int taken = 0;
    for (int i = 0; i < sorted.size(); ++i) {
        const auto& r = sorted.at(i);
        Q_EMIT rowDone(i + 1);
        const QVariant day = r.date("Datum");
        const QVariant book = reference(r.value("Buch_ID"));
        try {
            // Only the action text "Ausleihe" starts a loan; every other action is treated as a
            // return.
            if (r.text("aktion") == QLatin1String("Ausleihe")) {
                // A book without a maxperiod row gives 0 as well; below 1 the due date is 14 days
                // after the loan, otherwise the period, e.g. 28 gives 28 days later. A null loan
                // day gives a null due date.
                const int period =
                    t.scalar("select maxperiod from V_Maxperiod where id = :bookid", {{"bookid", book}})
                        .toInt();
                const QVariant due =
                    day.isNull() ? QVariant() : QVariant(day.toDate().addDays(period < 1 ? 14 : period));
                SqlParams p{
                    {"ID", r.integer("ID")}, {"BOOKID", book}, {"READERID", reference(r.value("Kind_ID"))}};
                // The loan day serves as creation, update and out date alike.
                for (const char* column : {"CREATEDATE", "UPDATEDATE", "DATE_OUT"})
                    p.insert(column, day);
                p.insert({{"CREATEUSER", m_userId},
                          {"UPDATEUSER", m_userId},
                          {"DATE_BACK_EXPECTED", due},
                          {"STATUS", 1}});
                t.execute(
                    "INSERT INTO protocol(ID, BOOKID, READERID, CREATEDATE, UPDATEDATE, CREATEUSER, "
                    "UPDATEUSER, DATE_OUT, DATE_BACK, DATE_BACK_EXPECTED, STATUS)\n"
                    "VALUES (:ID, :BOOKID, :READERID, :CREATEDATE, :UPDATEDATE, :CREATEUSER, :UPDATEUSER, "
                    ":DATE_OUT, :DATE_BACK, :DATE_BACK_EXPECTED, :STATUS)",
                    p);
                ++taken;
            } else {
                // Closes the newest protocol row of the book with status 2; it counts one when a
                // row changed, and a return with no earlier loan row changes nothing and is not
                // counted.
                taken +=
                    t.execute("update \n  protocol\nset \n  date_back = :date_back,\n  updateDate = "
                              ":updatedate,\n  status = :status\nwhere \n  ID = (select max(id) from "
                              "protocol where bookid=:bookid)",
                              {{"date_back", day}, {"updatedate", day}, {"status", 2}, {"bookid", book}}) > 0;
            }
        } catch (const DbError& e) {
            // a loan of a medium or reader that did not arrive: skipped
            m_log << kSeparator << e.message()
                  << QStringLiteral("Protokoll: ID %1, Buch %2, Leser %3, %4")
                         .arg(r.text("ID"), r.text("Buch_ID"), r.text("Kind_ID"), r.text("aktion"));
        }
    }
    return taken;
}

int Migration::copySettings(Transaction& t, const Rows& rows)
{
    // Only the first old row is used; no rows leave the settings as they are.
    if (rows.isEmpty()) return 0;
    const Row& r = rows.first();
    QList<QPair<QString, QString>> columns; // old -> new
    // Old names map to new columns; flag names are numbered from 0 but columns from 1, so
    // FlagName0 fills FB1NAME.
    for (int i = 1; i <= 5; ++i)
        columns.append({QStringLiteral("Freitext%1Bez").arg(i), QStringLiteral("FT%1NAME").arg(i)});
    for (int i = 0; i <= 7; ++i)
        columns.append({QStringLiteral("FlagName%1").arg(i), QStringLiteral("FB%1NAME").arg(i + 1)});
    columns.append({{"MaxKlasse", "MAXCLASS"},
                    {"MaxBuecher", "MAXBOOKS"},
                    {"Proxy", "PROXYNAME"},
                    {"ProxyPort", "PROXYPORT"},
                    {"ProxyUserName", "PROXYUSER"}});
    // The proxy password is a secret of the machine settings, not of the row.
    if (r.has(QStringLiteral("ProxyPassword")) && !r.nonEmpty(QStringLiteral("ProxyPassword")).isNull())
        TSettings::storeProxyPassword(r.nonEmpty(QStringLiteral("ProxyPassword")).toString());
    QStringList assignments;
    SqlParams p{{"MANDANT", m_dm.fMandant}};
    for (const auto& [old, column] : columns) {
        if (!r.has(old)) continue; // a column the old table lacks keeps its value
        // Column names come only from the fixed list above; the values are bound parameters.
        assignments << column + " = :" + column;
        // Class, book count and proxy port go in as integers, the rest as text or null.
        const bool number = column == "MAXCLASS" || column == "MAXBOOKS" || column == "PROXYPORT";
        p.insert(column, number ? r.integer(old) : r.nonEmpty(old));
    }
    // One progress step for the one row read.
    Q_EMIT rowDone(1);
    if (assignments.isEmpty()) return 0;
    try {
        // Updates the settings row of this MANDANT; success counts as one row taken.
        t.execute("update settings set " + assignments.join(", ") + " where MANDANT = :MANDANT", p);
        return 1;
    } catch (const DbError& e) {
        ++m_otherErrors;
        // A refused update is logged once under "Vorgaben" and counts as one other error.
        m_log << kSeparator << e.message() << "Vorgaben";
        return 0;
    }
}

} // namespace Migrate
