#pragma once

#include "platform/DbError.h"
#include "platform/Money.h"

#include <QDate>
#include <QDateTime>
#include <QHash>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVector>
#include <functional>
#include <memory>

// Named parameters of a statement, written ":NAME" in the SQL text. Names are
// matched case-insensitively; a parameter that is not given is bound as null.
// Values: null QVariant, QString, int/qint64, double, Money, QDate, QDateTime,
// QTime, bool, QByteArray (BLOBs).
using SqlParams = QVariantMap;

struct ConnectParams
{
    QString hostname; // empty = embedded engine opens the file in this process
    int port = 0;     // 0 = the default port 3050
    QString database; // file path (embedded) or alias / server-side path
    QString user = QStringLiteral("SYSDBA");
    QString password;
    QString role;
    int lockTimeout = 10; // seconds a write waits for a locked row

    // What fbclient is given: "/path/x.fdb", "inet://host:port/alias".
    QString connectionString() const;
};

struct ColumnInfo
{
    QString name;     // the alias as the statement names it
    QString relation; // table of the column, empty for expressions
    QString field;    // column name in that table
    unsigned type = 0;
    int subType = 0;
    int scale = 0;
    unsigned length = 0;
    bool nullable = true;
    // Where the value lies in a fetched row's buffer (read once at prepare;
    // asking the metadata per value costs a lock each time).
    unsigned offset = 0;
    unsigned nullOffset = 0;
    unsigned charSet = 0;
};

// Column list of a result, looked up by name case-insensitively.
class Columns
{
public:
    Columns() = default;
    explicit Columns(QVector<ColumnInfo> columns);
    int count() const { return int(m_columns.size()); }
    int indexOf(const QString& name) const; // -1 when unknown
    const ColumnInfo& at(int i) const { return m_columns[i]; }
    QStringList names() const;

private:
    QVector<ColumnInfo> m_columns;
    QHash<QString, int> m_index;
};

using Row = QVector<QVariant>;

// A fully fetched result.
struct ResultSet
{
    std::shared_ptr<const Columns> columns = std::make_shared<Columns>();
    QVector<Row> rows;

    int size() const { return int(rows.size()); }
    bool isEmpty() const { return rows.isEmpty(); }
    QVariant value(int row, const QString& column) const;
    QVariant value(int row, int column) const { return rows.value(row).value(column); }
};

class Connection;

// A lazily read result: rows come from the server as they are asked for. It
// reads in its own READ ONLY READ COMMITTED transaction, which the engine does
// not count against garbage collection; the transaction ends with the cursor.
class Cursor
{
public:
    virtual ~Cursor() = default;
    virtual const std::shared_ptr<const Columns>& columns() const = 0;
    // Appends up to n rows to out; returns how many came. At the end the cursor
    // closes itself.
    virtual int fetch(QVector<Row>& out, int n) = 0;
    virtual bool atEnd() const = 0;
    virtual void close() = 0;
};

// A write transaction for work that must be all or nothing (a loan, an import
// batch). READ COMMITTED RECORD_VERSION, WAIT with the connection's lock
// time-out. Rolled back when destroyed without commit.
class Transaction
{
public:
    Transaction(Transaction&&) noexcept;
    Transaction& operator=(Transaction&&) noexcept;
    ~Transaction();

    int execute(const QString& sql, const SqlParams& params = {});
    QVariant scalar(const QString& sql, const SqlParams& params = {});
    ResultSet select(const QString& sql, const SqlParams& params = {});
    // EXECUTE PROCEDURE with inputs by name; returns the output row (may be empty).
    QVariantMap callProcedure(const QString& name, const SqlParams& inputs = {});
    // All rows of a selectable procedure.
    ResultSet selectProcedure(const QString& name, const SqlParams& inputs = {});
    void commit();
    void commitRetaining();
    void rollback();
    bool isActive() const;

    struct Impl;

private:
    friend class Connection;
    explicit Transaction(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> d;
};

// The one database connection of the data module (and of the tests and
// tools). Statements without an explicit transaction run auto-committed:
// writes in a short READ COMMITTED transaction, reads read-only.
class Connection : public QObject
{
    Q_OBJECT
public:
    explicit Connection(QObject* parent = nullptr);
    ~Connection() override;

    // Sets FIREBIRD_LOCK (when not set) to a folder of ours; call before the
    // first attachment. Connection::open calls it too.
    static void prepareEnvironment();

    void open(const ConnectParams& params); // throws DbError
    void close();                           // never throws
    // Deletes the open database's file; afterwards the connection is closed.
    // Throws DbError (and stays open) when the engine refuses, e.g. while
    // another attachment uses the database.
    void dropDatabase();
    bool isOpen() const;
    const ConnectParams& params() const { return m_params; }
    void setLockTimeout(int seconds);

    // Creates a new database (UTF8) and leaves this connection attached to it.
    void createDatabase(const ConnectParams& params, int pageSize = 16384);

    int execute(const QString& sql, const SqlParams& params = {});
    QVariant scalar(const QString& sql, const SqlParams& params = {});
    ResultSet select(const QString& sql, const SqlParams& params = {});
    // A select that only reads (no procedure that writes) in a read-only
    // transaction: the engine ends it without writing anything, where the
    // end of a writing one costs a page written to disk.
    ResultSet selectReadOnly(const QString& sql, const SqlParams& params = {});
    // The first column of the first row of such a select (null without one).
    QVariant scalarReadOnly(const QString& sql, const SqlParams& params = {});
    std::unique_ptr<Cursor> openCursor(const QString& sql, const SqlParams& params = {});
    QVariantMap callProcedure(const QString& name, const SqlParams& inputs = {});
    ResultSet selectProcedure(const QString& name, const SqlParams& inputs = {});

    qint64 nextValue(const QString& generator);
    qint64 generatorValue(const QString& generator);
    void setGenerator(const QString& generator, qint64 value);

    Transaction beginTransaction();

    // Runs an isql-style script: ";" ends a statement, "SET TERM x ;" changes
    // the terminator, COMMIT/ROLLBACK are honoured, other SET commands and
    // CREATE DATABASE/CONNECT are skipped. Each statement is committed on its
    // own unless singleTransaction is set. Returns the number of statements.
    int executeScript(const QString& script, bool singleTransaction = false);
    static QStringList splitScript(const QString& script);

    // Input parameter names of a procedure in declaration order (cached).
    QStringList procedureInputs(const QString& name);

    // Drops prepared statements (after DDL).
    void clearStatementCache();

    // CURRENT_CONNECTION of this attachment.
    qint64 attachmentId();

    // Internal access for Transaction/Cursor.
    struct Impl;
    Impl* impl() const { return d.get(); }

Q_SIGNALS:
    void connected();
    // Before detaching: lazy lists end their cursors.
    void aboutToClose();
    void disconnected();

private:
    ConnectParams m_params;
    std::unique_ptr<Impl> d;
};

// SQL with ":NAME" parameters turned into "?" plus the names in order. Text in
// quotes, comments and PSQL blocks is left alone.
struct ParsedSql
{
    QString sql;
    QStringList names;
};
ParsedSql parseNamedParameters(const QString& sql);

// A text as an SQL string literal: 'O''Brien'. Null QVariant -> null.
QString quoteSqlString(const QString& text);
// A search text for LIKE with "\" as escape: "50%" -> "50\%".
QString escapeLike(const QString& text);
