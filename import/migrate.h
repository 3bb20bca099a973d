#pragma once

#include "import/paradox.h"

#include <QDate>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <functional>

class Connection;
class DbError;
class Transaction;
class Tdmtamlo_sql;

// The takeover of the data of the previous program generation (version 2.9,
// Paradox tables in one folder) into the database: the check of the old
// data, the copy table by table with the old ids, and the logs.
namespace Migrate {

// --- where the old data lies and how its passwords are read ---
// The machine settings under RegistryStore::baseKey().
inline const QString kFolderSetting = QStringLiteral("MigrationFolder");
inline const QString kPasswordKeySetting = QStringLiteral("MigrationPasswordKey");
// The old data folder offered first: the machine setting, else the user's
// documents folder.
QString defaultFolder();
// The key text the old program scrambled passwords with; empty = passwords
// are not taken over.
QString passwordKey();

// --- conversions of old values ---
// Doubled apostrophes of the old texts made single.
QString singleApostrophes(const QString& text);
QVariant singleApostrophes(const QVariant& text);
// The publishing date from the old year text ("1999", "2001-05",
// "2003-07-15"); null when it does not make one.
QVariant publishingDate(const QString& jahr);
// The birth date from the old birth year: "01.01." + a 4-character year.
QVariant birthDate(const QVariant& gebjahr);
// The class text split: characters before the first digit, all digits, the
// non-digits after the first digit ("Kl.7b" -> "Kl.", 7, "b").
struct ClassParts
{
    QString prefix;
    QVariant grade; // null without digits
    QString suffix;
};
ClassParts splitClass(const QString& klasse);
// The new user group of an old one (1 -> 3, 2 -> 4, 3 -> 2, 4 -> 1); null
// for other values.
QVariant userGroup(const QVariant& old);
// The old password: each character combined by exclusive-or with the
// character at the same position of the key (characters past the key's end
// stay as they are).
QString unscramble(const QString& scrambled, const QString& key);
// The digits of an inventory number joined into a number; -1 without digits
// (or too many for a 64-bit number).
qint64 inventoryNumber(const QVariant& inventarnummer);
// FREEBOOLEAN1 .. FREEBOOLEAN8 of the old flags.
QList<int> flagBits(int flags);
// A value of a reference: null when below 1.
QVariant reference(const QVariant& id);

// --- the check when the window opens ---
struct OldDataCheck
{
    bool found = false;
    QString error; // why the old data cannot be read
    int authorsWithoutName = 0;
    int publishersWithoutName = 0;
    int mediaWithoutTitle = 0;
    int mediaWithBrokenBarcode = 0;
    qint64 largestInventoryNo = 0;
    bool hasProblems() const;
};
OldDataCheck checkOldData(const QString& folder);
QString foundText();
QString notFoundText();
// The lines of the check that apply, as shown and as written to the log.
QStringList problemLines(const OldDataCheck& check);
QString problemMessage(const OldDataCheck& check);
// Writes "ErrorLog.txt" (common data folder) and returns its path.
QString writeErrorLog(const OldDataCheck& check);
// The check's message, the error log written and opened; nothing when the
// old data has none of the known problems.
void reportProblems(const OldDataCheck& check);

// --- the run ---
enum class Step
{
    Prepare,
    Authors,
    Publishers,
    Readers,
    Mediatypes,
    Media,
    Images,
    Protocol,
    Settings,
    Finish
};
// The name shown for a step ("Autoren", ... "Abschlussarbeiten").
QString stepName(Step step);

inline const QString kLogFile = QStringLiteral("Migrate.txt");
inline const QString kErrorLogFile = QStringLiteral("ErrorLog.txt");

class Migration : public QObject
{
    Q_OBJECT
public:
    Migration(Tdmtamlo_sql& dm, const QString& folder, QObject* parent = nullptr);

    // The whole takeover with its question, messages and log file; false
    // when the librarian declined and nothing was changed.
    bool run();

    int readerErrors() const { return m_readerErrors; }
    int mediaErrors() const { return m_mediaErrors; }
    int otherErrors() const { return m_otherErrors; }
    qint64 largestInventoryNo() const { return m_largestInvNo; }
    const QStringList& log() const { return m_log; }
    // Where the log was saved (after run()).
    QString logPath() const;

Q_SIGNALS:
    void stepStarted(Migrate::Step step, int rows);
    // After every record, so that the window stays responsive.
    void rowDone(int row);
    void stepFinished(Migrate::Step step, int taken);

private:
    bool confirmOverwrite();
    void copyAll();
    using Row = ParadoxTable::Row;
    using Rows = QVector<Row>;
    using RowFilter = std::function<bool(const Row&)>;
    using RowParams = std::function<QVariantMap(const Row&)>;
    using RowRefused = std::function<void(const Row&, const DbError&)>;
    Rows oldRows(const QString& table);
    // Inserts the wanted rows one by one; a refused one goes to refused and
    // the table goes on.
    int copyRows(Transaction& t, const Rows& rows, const RowFilter& wanted, const QString& sql,
                 const RowParams& params, const RowRefused& refused);
    int copyAuthors(Transaction& t, const Rows& rows);
    int copyPublishers(Transaction& t, const Rows& rows);
    int copyReaders(Transaction& t, const Rows& rows);
    int copyMediatypes(Transaction& t, const Rows& rows);
    int copyMedia(Transaction& t, const Rows& rows);
    int copyImages(Transaction& t, const Rows& unused);
    int copyProtocol(Transaction& t, const Rows& rows);
    int copySettings(Transaction& t, const Rows& rows);
    void setInventoryGenerator();
    void runTable(Step step, const QString& table);
    void finish();
    void logRecord(const QString& separator, const QString& error, const QString& label,
                   const QList<QPair<QString, QString>>& values);
    QString passwordDigestOf(const QVariant& scrambled) const;

    Tdmtamlo_sql& m_dm;
    QString m_folder;
    QString m_passwordKey;
    QStringList m_log;
    int m_readerErrors = 0;
    int m_mediaErrors = 0;
    int m_otherErrors = 0;
    qint64 m_largestInvNo = 0;
    int m_userId = 0;
};

} // namespace Migrate
