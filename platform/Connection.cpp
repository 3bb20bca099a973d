/*
 * Wraps the Firebird OO API. Connection owns a provider and an attachment in Impl, Transaction
 * wraps one ITransaction, and FbCursor streams rows from an open result set. Every statement goes
 * through Impl::prepare, which keeps up to 100 prepared statements keyed by SQL text, most
 * recently used first. It then goes through Impl::run, which binds named parameters through
 * SqlValues and either fetches all rows or executes once. Each convenience method on Connection
 * opens its own transaction, runs and commits. A cursor owns its read-only transaction and marks
 * its statement in use, so the cache neither hands it out nor releases it until the cursor closes.
 */
#include "platform/Connection.h"
#include "platform/ConnectionAttachment.h"
#include "platform/FbStatus.h"
#include "platform/Paths.h"
#include "platform/SqlSyntax.h"
#include "platform/SqlValues.h"

#include <QDir>
#include <QHash>
#include <QRegularExpression>
#include <firebird/Interface.h>
#include <ibase.h>

#include <list>
#include <optional>

using namespace Firebird;
using FbStatus::master;
using FbStatus::rethrow;
using FbStatus::Status;
using FbStatus::toDbError;

// ---------------------------------------------------------------- helpers

QString ConnectParams::connectionString() const
{
    if (hostname.trimmed().isEmpty()) return database;
    const int p = port > 0 ? port : 3050;
    return QStringLiteral("inet://%1:%2/%3").arg(hostname.trimmed()).arg(p).arg(database);
}

Columns::Columns(QVector<ColumnInfo> columns) : m_columns(std::move(columns))
{
    for (int i = 0; i < m_columns.size(); ++i) {
        // Keys are upper-cased so that indexOf ignores case. With duplicate names, such as two
        // columns given the same alias, the first column keeps the key.
        const QString key = m_columns[i].name.toUpper();
        if (!m_index.contains(key)) m_index.insert(key, i);
    }
}

int Columns::indexOf(const QString& name) const
{
    return m_index.value(name.toUpper(), -1);
}

QStringList Columns::names() const
{
    QStringList r;
    for (const auto& c : m_columns)
        r << c.name;
    return r;
}

QVariant ResultSet::value(int row, const QString& column) const
{
    const int c = columns->indexOf(column);
    // An unknown column or a row out of range gives an invalid QVariant instead of throwing.
    if (c < 0 || row < 0 || row >= rows.size()) return {};
    return rows[row].value(c);
}

// ---------------------------------------------------------------- Impl

struct PreparedStatement
{
    IStatement* stmt = nullptr;
    IMessageMetadata* inMeta = nullptr;
    IMessageMetadata* outMeta = nullptr;
    // The named parameters in the order parseNamedParameters found them; buildInput matches the
    // caller's values to placeholders through this list.
    QStringList names;
    std::shared_ptr<const Columns> columns;
    // The statement type from getType, which run compares with the isc_info_sql_stmt_* codes to
    // choose between a cursor and execute.
    unsigned type = 0;
    // A lazy cursor reads through it: it runs nothing else until that cursor closes.
    bool inUse = false;
    // Its cursor could not be closed cleanly: it is prepared anew before it runs again.
    bool broken = false;
    // Kept in the connection's cache, which releases it. One that leaves the
    // cache while a cursor still reads through it is released by that cursor.
    bool cached = false;

    void release()
    {
        // Pointers are nulled after release, so a second call does nothing.
        if (outMeta) outMeta->release();
        if (inMeta) inMeta->release();
        if (stmt) stmt->release();
        stmt = nullptr;
        inMeta = outMeta = nullptr;
    }
};

struct Connection::Impl
{
    IProvider* provider = nullptr;
    IAttachment* att = nullptr;
    // Seconds a write transaction waits on a lock; values of zero or less become 10 in
    // startTransaction.
    int lockTimeout = 10;
    // Prepared statements by SQL text, most recently used first: those of
    // single statements and those the lazy lists read through, which open the
    // same few statements again and again (a search, a list after each booking).
    std::list<std::pair<QString, std::shared_ptr<PreparedStatement>>> cache;
    // Input parameter names by upper-cased procedure name, filled by procedureInputs and emptied
    // together with the statement cache.
    QHash<QString, QStringList> procInputs;

    ~Impl() { detach(); }

    void detach()
    {
        // The cached statements are released first, while the attachment they were prepared on
        // still exists.
        clearCache();
        if (att) {
            try {
                Status st;
                att->detach(&st);
                att = nullptr;
            } catch (const FbException&) {
                // When detach fails, the interface is only released, so att ends up null either
                // way and the error is not passed on.
                att->release();
                att = nullptr;
            }
        }
        if (provider) {
            provider->release();
            provider = nullptr;
        }
    }

    void clearCache()
    {
        for (auto& e : cache)
            uncache(*e.second);
        cache.clear();
        procInputs.clear();
    }

    // The statement leaves the cache; a cursor still reading through it
    // releases it when it closes.
    static void uncache(PreparedStatement& ps)
    {
        ps.cached = false;
        // A statement that a cursor still reads through only loses its cached flag;
        // FbCursor::close releases it later.
        if (!ps.inUse) ps.release();
    }

    void requireOpen() const
    {
        if (!att) throw DbError(QStringLiteral("Keine Verbindung zur Datenbank."));
    }

    ITransaction* startTransaction(bool readOnly)
    {
        requireOpen();
        Status st;
        IXpbBuilder* tpb = master()->getUtilInterface()->getXpbBuilder(&st, IXpbBuilder::TPB, nullptr, 0);
        try {
            // Both kinds are read committed with record versions. Read-only transactions fail at
            // once on a lock conflict, and write transactions wait up to lockTimeout seconds.
            tpb->insertTag(&st, readOnly ? isc_tpb_read : isc_tpb_write);
            tpb->insertTag(&st, isc_tpb_read_committed);
            tpb->insertTag(&st, isc_tpb_rec_version);
            if (readOnly) {
                tpb->insertTag(&st, isc_tpb_nowait);
            } else {
                tpb->insertTag(&st, isc_tpb_wait);
                tpb->insertInt(&st, isc_tpb_lock_timeout, lockTimeout > 0 ? lockTimeout : 10);
            }
            ITransaction* tra = att->startTransaction(&st, tpb->getBufferLength(&st), tpb->getBuffer(&st));
            tpb->dispose();
            return tra;
        } catch (const FbException& e) {
            // The builder is disposed on both paths before the Firebird error goes on to rethrow.
            tpb->dispose();
            rethrow(e);
        }
    }

    std::shared_ptr<PreparedStatement> prepare(ITransaction* tra, const QString& sql, bool useCache = true)
    {
        requireOpen();
        if (useCache) {
            // A linear search over at most 100 entries. A hit that is in use gets a fresh,
            // uncached statement. A broken hit is dropped and prepared anew, and the new one is
            // cached. Any other hit moves to the front and is shared.
            for (auto it = cache.begin(); it != cache.end(); ++it) {
                if (it->first == sql) {
                    // A list still reads through it (the same list twice, a
                    // select of a list's text): a second one, not kept.
                    if (it->second->inUse) {
                        useCache = false;
                        break;
                    }
                    if (it->second->broken) {
                        uncache(*it->second);
                        cache.erase(it);
                        break;
                    }
                    if (it != cache.begin()) cache.splice(cache.begin(), cache, it);
                    return cache.front().second;
                }
            }
        }
        // The named parameters become positional placeholders here. The cache key stays the
        // original text with its names.
        ParsedSql parsed = parseNamedParameters(sql);
        auto ps = std::make_shared<PreparedStatement>();
        ps->names = parsed.names;
        const QByteArray text = parsed.sql.toUtf8();
        try {
            Status st;
            // Prepared in SQL dialect 3, with metadata fetched along with the prepare.
            ps->stmt = att->prepare(&st, tra, unsigned(text.size()), text.constData(), 3,
                                    IStatement::PREPARE_PREFETCH_METADATA);
            ps->type = ps->stmt->getType(&st);
            ps->inMeta = ps->stmt->getInputMetadata(&st);
            ps->outMeta = ps->stmt->getOutputMetadata(&st);
            QVector<ColumnInfo> cols;
            const unsigned n = ps->outMeta->getCount(&st);
            cols.reserve(int(n));
            for (unsigned i = 0; i < n; ++i) {
                ColumnInfo c;
                c.name = QString::fromUtf8(ps->outMeta->getAlias(&st, i)).trimmed();
                c.relation = QString::fromUtf8(ps->outMeta->getRelation(&st, i)).trimmed();
                c.field = QString::fromUtf8(ps->outMeta->getField(&st, i)).trimmed();
                // Columns without an alias take the underlying field name.
                if (c.name.isEmpty()) c.name = c.field;
                // Firebird's type codes mark nullable columns with the low bit; clearing it leaves
                // the base type.
                c.type = ps->outMeta->getType(&st, i) & ~1u;
                c.subType = ps->outMeta->getSubType(&st, i);
                c.scale = ps->outMeta->getScale(&st, i);
                c.length = ps->outMeta->getLength(&st, i);
                c.nullable = ps->outMeta->isNullable(&st, i);
                // Offsets into the output message buffer, which readRow uses to find each value
                // and its null flag.
                c.offset = ps->outMeta->getOffset(&st, i);
                c.nullOffset = ps->outMeta->getNullOffset(&st, i);
                c.charSet = ps->outMeta->getCharSet(&st, i);
                cols.append(c);
            }
            ps->columns = std::make_shared<Columns>(std::move(cols));
        } catch (const FbException& e) {
            // On failure, whatever interfaces were already obtained are released, and nothing is
            // cached.
            ps->release();
            rethrow(e);
        }
        if (useCache) {
            ps->cached = true;
            cache.emplace_front(sql, ps);
            // The least recently used entries at the back are dropped once there are more than
            // 100; one still in use by a cursor is only marked uncached.
            while (cache.size() > 100) {
                uncache(*cache.back().second);
                cache.pop_back();
            }
        }
        return ps;
    }

    // Executes a statement; for SELECTs fetches every row into result.
    int run(ITransaction* tra, const QString& sql, const SqlParams& params, ResultSet* result)
    {
        auto ps = prepare(tra, sql);
        SqlValues::InMessage in;
        try {
            SqlValues::buildInput(att, tra, ps->inMeta, ps->names, params, in);
            Status st;
            // Selects fetch every row. Without a result object the rows are fetched and discarded,
            // and 0 is returned.
            if (ps->type == isc_info_sql_stmt_select || ps->type == isc_info_sql_stmt_select_for_upd) {
                IResultSet* rs = ps->stmt->openCursor(&st, tra, in.meta, in.meta ? in.buffer.data() : nullptr,
                                                      ps->outMeta, 0);
                // A single buffer sized to the output message is reused for every fetched row.
                QByteArray out(int(ps->outMeta->getMessageLength(&st)), '\0');
                try {
                    while (rs->fetchNext(&st, out.data()) == IStatus::RESULT_OK) {
                        if (result)
                            result->rows.append(SqlValues::readRow(
                                att, tra, *ps->columns, reinterpret_cast<const uchar*>(out.constData())));
                    }
                    rs->close(&st);
                } catch (...) {
                    // On any error the result set is released without a close and the error goes
                    // on unchanged.
                    rs->release();
                    throw;
                }
                if (result) result->columns = ps->columns;
                return result ? result->size() : 0;
            }
            // Non-selects run once. If the statement has outputs, such as an executed procedure,
            // those outputs form one row.
            const bool hasOutput = ps->outMeta->getCount(&st) > 0;
            QByteArray out(hasOutput ? int(ps->outMeta->getMessageLength(&st)) : 0, '\0');
            ps->stmt->execute(&st, tra, in.meta, in.meta ? in.buffer.data() : nullptr,
                              hasOutput ? ps->outMeta : nullptr, hasOutput ? out.data() : nullptr);
            if (hasOutput && result) {
                result->columns = ps->columns;
                result->rows.append(SqlValues::readRow(att, tra, *ps->columns,
                                                       reinterpret_cast<const uchar*>(out.constData())));
            }
            // Asking for the count is one more round trip to a server: only
            // execute() returns it (a procedure's caller reads its outputs).
            const int affected = result ? result->size() : int(ps->stmt->getAffectedRecords(&st));
            if (ps->type == isc_info_sql_stmt_ddl) {
                // Metadata changed: prepared statements may be stale.
                clearCache();
            }
            return affected;
        } catch (const FbException& e) {
            rethrow(e);
        }
    }

    QString procedureCall(Connection* conn, const QString& name, bool selectable)
    {
        // Every input gets a placeholder named after it, in declaration order. For procedure P
        // with inputs A and B this gives "select * from P(:A, :B)", or "execute procedure P" when
        // P has no inputs.
        const QStringList inputs = conn->procedureInputs(name);
        QStringList ph;
        for (const QString& p : inputs)
            ph << ':' + p;
        const QString args = ph.isEmpty() ? QString() : '(' + ph.join(QStringLiteral(", ")) + ')';
        if (selectable) return QStringLiteral("select * from %1%2").arg(name, args);
        return QStringLiteral("execute procedure %1%2").arg(name, args);
    }
};

// ---------------------------------------------------------------- Cursor

namespace {
class FbCursor : public Cursor
{
public:
    // ps is marked in use by the caller before the cursor is opened.
    FbCursor(Connection::Impl* impl, ITransaction* tra, std::shared_ptr<PreparedStatement> ps, IResultSet* rs)
        : m_impl(impl), m_tra(tra), m_ps(std::move(ps)), m_rs(rs)
    {
        Status st;
        // The buffer is sized once to the output message and refilled by each fetchNext.
        m_buffer = QByteArray(int(m_ps->outMeta->getMessageLength(&st)), '\0');
    }
    ~FbCursor() override { close(); }

    const std::shared_ptr<const Columns>& columns() const override { return m_ps->columns; }

    int fetch(QVector<Row>& out, int n) override
    {
        // A closed cursor returns 0 and appends nothing.
        if (!m_rs) return 0;
        int got = 0;
        try {
            Status st;
            // A negative n reads to the end. Reaching the end closes the cursor, which commits its
            // transaction and makes atEnd true.
            while (n < 0 || got < n) {
                if (m_rs->fetchNext(&st, m_buffer.data()) != IStatus::RESULT_OK) {
                    close();
                    break;
                }
                out.append(SqlValues::readRow(m_impl->att, m_tra, *m_ps->columns,
                                              reinterpret_cast<const uchar*>(m_buffer.constData())));
                ++got;
            }
        } catch (const FbException& e) {
            // The error is converted first and the cursor is then closed, so a failed cursor keeps
            // no transaction or statement in use.
            DbError err = toDbError(e.getStatus());
            close();
            throw err;
        }
        return got;
    }

    bool atEnd() const override { return !m_rs; }

    void close() override
    {
        // The steps are idempotent and run in order: result set, then the read-only transaction is
        // committed, then the statement is handed back. A result set that could not be closed
        // marks the statement broken.
        bool clean = true;
        if (m_rs) {
            try {
                Status st;
                m_rs->close(&st);
            } catch (const FbException&) {
                m_rs->release();
                clean = false;
            }
            m_rs = nullptr;
        }
        if (m_tra) {
            try {
                Status st;
                m_tra->commit(&st);
            } catch (const FbException&) {
                // A failed commit only releases the handle; the error is not passed on from close.
                m_tra->release();
            }
            m_tra = nullptr;
        }
        if (m_ps) {
            m_ps->inUse = false; // a kept one is ready for the next cursor
            if (!clean) m_ps->broken = true;
            // A statement that left the cache while this cursor read through it is released here,
            // as uncache expects.
            if (!m_ps->cached) m_ps->release();
            m_ps.reset();
        }
    }

private:
    Connection::Impl* m_impl;
    ITransaction* m_tra;
    std::shared_ptr<PreparedStatement> m_ps;
    IResultSet* m_rs;
    QByteArray m_buffer;
};
} // namespace

// ---------------------------------------------------------------- Transaction

struct Transaction::Impl
{
    Connection* conn = nullptr;
    ITransaction* tra = nullptr;
};

Transaction::Transaction(std::unique_ptr<Impl> impl) : d(std::move(impl)) {}
Transaction::Transaction(Transaction&&) noexcept = default;
Transaction& Transaction::operator=(Transaction&&) noexcept = default;

Transaction::~Transaction()
{
    // A moved-from Transaction has no d. An uncommitted one is rolled back, and any error from
    // that is swallowed.
    if (d && d->tra) {
        try {
            rollback();
        } catch (...) {
        }
    }
}

bool Transaction::isActive() const
{
    return d && d->tra;
}

static ITransaction* activeTra(const std::unique_ptr<Transaction::Impl>& d)
{
    // After commit or rollback, tra is null, so every further call through the transaction throws.
    if (!d || !d->tra) throw DbError(QStringLiteral("Die Transaktion ist nicht aktiv."));
    return d->tra;
}

int Transaction::execute(const QString& sql, const SqlParams& params)
{
    return d->conn->impl()->run(activeTra(d), sql, params, nullptr);
}

QVariant Transaction::scalar(const QString& sql, const SqlParams& params)
{
    ResultSet r;
    d->conn->impl()->run(activeTra(d), sql, params, &r);
    // Gives the first column of the first row, or an invalid QVariant when there are no rows.
    return r.isEmpty() ? QVariant() : r.rows.first().value(0);
}

ResultSet Transaction::select(const QString& sql, const SqlParams& params)
{
    ResultSet r;
    d->conn->impl()->run(activeTra(d), sql, params, &r);
    return r;
}

QVariantMap Transaction::callProcedure(const QString& name, const SqlParams& inputs)
{
    ResultSet r;
    d->conn->impl()->run(activeTra(d), d->conn->impl()->procedureCall(d->conn, name, false), inputs, &r);
    QVariantMap out;
    // The single output row is mapped by column name; a procedure without outputs gives an empty
    // map.
    if (!r.isEmpty())
        for (int i = 0; i < r.columns->count(); ++i)
            out.insert(r.columns->at(i).name, r.rows.first().value(i));
    return out;
}

ResultSet Transaction::selectProcedure(const QString& name, const SqlParams& inputs)
{
    ResultSet r;
    d->conn->impl()->run(activeTra(d), d->conn->impl()->procedureCall(d->conn, name, true), inputs, &r);
    return r;
}

void Transaction::commit()
{
    ITransaction* t = activeTra(d);
    try {
        Status st;
        t->commit(&st);
        // tra is cleared only after a successful commit, so after a failed commit the destructor
        // still rolls back.
        d->tra = nullptr;
    } catch (const FbException& e) {
        rethrow(e);
    }
}

void Transaction::commitRetaining()
{
    try {
        Status st;
        // commitRetaining keeps the same transaction active for further statements.
        activeTra(d)->commitRetaining(&st);
    } catch (const FbException& e) {
        rethrow(e);
    }
}

void Transaction::rollback()
{
    if (!d || !d->tra) return;
    ITransaction* t = d->tra;
    // tra is cleared before the call, so a failed rollback is not tried again by the destructor.
    // The handle is released and the error rethrown.
    d->tra = nullptr;
    try {
        Status st;
        t->rollback(&st);
    } catch (const FbException& e) {
        t->release();
        rethrow(e);
    }
}

// ---------------------------------------------------------------- Connection

Connection::Connection(QObject* parent) : QObject(parent), d(std::make_unique<Impl>())
{
    registerMoneyType();
}

Connection::~Connection()
{
    close();
}

void Connection::prepareEnvironment()
{
    // FIREBIRD_LOCK is set only when it is unset or empty, to the directory from Paths, which is
    // created first. open and createDatabase call this before getDispatcher.
    if (qEnvironmentVariableIsEmpty("FIREBIRD_LOCK")) {
        const QString dir = Paths::firebirdLockDir();
        QDir().mkpath(dir);
        qputenv("FIREBIRD_LOCK", QFile::encodeName(dir));
    }
}

static IXpbBuilder* makeDpb(ThrowStatusWrapper* st, const ConnectParams& params, bool create, int pageSize)
{
    IXpbBuilder* dpb = master()->getUtilInterface()->getXpbBuilder(st, IXpbBuilder::DPB, nullptr, 0);
    // The user name is always sent, and password and role only when they are non-empty. The
    // connection character set and the file name are both UTF-8.
    dpb->insertString(st, isc_dpb_user_name, params.user.toUtf8().constData());
    if (!params.password.isEmpty())
        dpb->insertString(st, isc_dpb_password, params.password.toUtf8().constData());
    if (!params.role.isEmpty())
        dpb->insertString(st, isc_dpb_sql_role_name, params.role.toUtf8().constData());
    dpb->insertString(st, isc_dpb_lc_ctype, "UTF8");
    dpb->insertTag(st, isc_dpb_utf8_filename);
    if (create) {
        // Only when creating: the page size, UTF-8 as the database character set, and dialect 3.
        // The caller disposes of the builder.
        dpb->insertInt(st, isc_dpb_page_size, pageSize);
        dpb->insertString(st, isc_dpb_set_db_charset, "UTF8");
        dpb->insertInt(st, isc_dpb_sql_dialect, 3);
    }
    return dpb;
}

void Connection::open(const ConnectParams& params)
{
    // Any earlier connection is closed first, with its aboutToClose and disconnected signals.
    close();
    prepareEnvironment();
    m_params = params;
    d->lockTimeout = params.lockTimeout;
    Status st;
    IXpbBuilder* dpb = nullptr;
    try {
        d->provider = master()->getDispatcher();
        dpb = makeDpb(&st, params, false, 0);
        const QByteArray cs = params.connectionString().toUtf8();
        d->att =
            d->provider->attachDatabase(&st, cs.constData(), dpb->getBufferLength(&st), dpb->getBuffer(&st));
        dpb->dispose();
    } catch (const FbException& e) {
        if (dpb) dpb->dispose();
        // The error is converted before detach clears the partial state; connected is emitted only
        // on success.
        DbError err = toDbError(e.getStatus());
        d->detach();
        throw err;
    }
    Q_EMIT connected();
}

void Connection::createDatabase(const ConnectParams& params, int pageSize)
{
    close();
    prepareEnvironment();
    m_params = params;
    d->lockTimeout = params.lockTimeout;
    Status st;
    IXpbBuilder* dpb = nullptr;
    try {
        d->provider = master()->getDispatcher();
        dpb = makeDpb(&st, params, true, pageSize);
        const QByteArray cs = params.connectionString().toUtf8();
        d->att =
            d->provider->createDatabase(&st, cs.constData(), dpb->getBufferLength(&st), dpb->getBuffer(&st));
        dpb->dispose();
    } catch (const FbException& e) {
        if (dpb) dpb->dispose();
        DbError err = toDbError(e.getStatus());
        d->detach();
        throw err;
    }
    Q_EMIT connected();
}

void Connection::close()
{
    const bool was = d && d->att;
    // aboutToClose comes only when an attachment exists and before detach, while listeners can
    // still use the connection; disconnected follows it.
    if (was) Q_EMIT aboutToClose();
    if (d) d->detach();
    if (was) Q_EMIT disconnected();
}

void Connection::dropDatabase()
{
    if (!isOpen()) throw DbError(QStringLiteral("Keine Verbindung zur Datenbank."));
    Q_EMIT aboutToClose();
    // The cached statements are released before the drop.
    d->clearCache();
    Status st;
    try {
        d->att->dropDatabase(&st);
        d->att = nullptr; // a successful drop releases the attachment
    } catch (const FbException& e) {
        // When the drop fails, the DbError is thrown with the attachment still set and the cache
        // already empty.
        throw toDbError(e.getStatus());
    }
    // Only the provider is still held here, since att was cleared after the drop.
    d->detach();
    Q_EMIT disconnected();
}

void Connection::setLockTimeout(int seconds)
{
    // Applies to write transactions started after this call.
    m_params.lockTimeout = seconds;
    d->lockTimeout = seconds;
}

bool Connection::isOpen() const
{
    return d && d->att;
}

IAttachment* connectionAttachment(const Connection& conn)
{
    const Connection::Impl* d = conn.impl();
    return d ? d->att : nullptr;
}

int Connection::execute(const QString& sql, const SqlParams& params)
{
    // If the statement throws, the destructor of t rolls the transaction back.
    Transaction t = beginTransaction();
    const int n = t.execute(sql, params);
    t.commit();
    return n;
}

QVariant Connection::scalar(const QString& sql, const SqlParams& params)
{
    const ResultSet r = select(sql, params);
    return r.isEmpty() ? QVariant() : r.rows.first().value(0);
}

ResultSet Connection::select(const QString& sql, const SqlParams& params)
{
    // Selects may call procedures that write (selectable procedures):
    // run them in a write transaction so that both kinds work.
    Transaction t = beginTransaction();
    ResultSet r = t.select(sql, params);
    t.commit();
    return r;
}

ResultSet Connection::selectReadOnly(const QString& sql, const SqlParams& params)
{
    auto impl = std::make_unique<Transaction::Impl>();
    impl->conn = this;
    // A read-only transaction that does not wait on locks, so a conflict fails at once instead of
    // after lockTimeout.
    impl->tra = d->startTransaction(true);
    Transaction t(std::move(impl));
    ResultSet r = t.select(sql, params);
    t.commit();
    return r;
}

QVariant Connection::scalarReadOnly(const QString& sql, const SqlParams& params)
{
    const ResultSet r = selectReadOnly(sql, params);
    return r.isEmpty() ? QVariant() : r.rows.first().value(0);
}

std::unique_ptr<Cursor> Connection::openCursor(const QString& sql, const SqlParams& params)
{
    // The transaction belongs to the cursor from here on, or is rolled back below if no cursor is
    // made.
    ITransaction* tra = d->startTransaction(true);
    std::shared_ptr<PreparedStatement> ps;
    // A statement that did not become a cursor: back to the cache, or away.
    const auto unused = [&ps] {
        if (!ps) return;
        ps->inUse = false;
        if (!ps->cached) ps->release();
    };
    try {
        ps = d->prepare(tra, sql);
        // The statement is marked in use before parameters are bound, so the error paths must undo
        // it through unused.
        ps->inUse = true;
        SqlValues::InMessage in;
        SqlValues::buildInput(d->att, tra, ps->inMeta, ps->names, params, in);
        Status st;
        IResultSet* rs =
            ps->stmt->openCursor(&st, tra, in.meta, in.meta ? in.buffer.data() : nullptr, ps->outMeta, 0);
        return std::make_unique<FbCursor>(d.get(), tra, ps, rs);
    } catch (const FbException& e) {
        // Firebird errors become DbError before cleanup. Any other exception, such as a DbError
        // from buildInput, goes on as it is. A failed rollback only releases the transaction.
        DbError err = toDbError(e.getStatus());
        unused();
        try {
            Status st;
            tra->rollback(&st);
        } catch (...) {
            tra->release();
        }
        throw err;
    } catch (...) {
        unused();
        try {
            Status st;
            tra->rollback(&st);
        } catch (...) {
            tra->release();
        }
        throw;
    }
}

QVariantMap Connection::callProcedure(const QString& name, const SqlParams& inputs)
{
    Transaction t = beginTransaction();
    QVariantMap r = t.callProcedure(name, inputs);
    t.commit();
    return r;
}

ResultSet Connection::selectProcedure(const QString& name, const SqlParams& inputs)
{
    Transaction t = beginTransaction();
    ResultSet r = t.selectProcedure(name, inputs);
    t.commit();
    return r;
}

static QString checkedIdentifier(const QString& name)
{
    // The name is pasted into the SQL text rather than bound, so only a letter followed by
    // letters, digits, "_" or "$" is accepted; quoted or spaced names throw.
    static const QRegularExpression re(QStringLiteral("^[A-Za-z][A-Za-z0-9_$]*$"));
    if (!re.match(name).hasMatch()) throw DbError(QStringLiteral("Ungültiger Name: %1").arg(name));
    return name;
}

qint64 Connection::nextValue(const QString& generator)
{
    // next value for advances the generator; generatorValue reads it with gen_id(…, 0), which
    // leaves it unchanged.
    return scalar(
               QStringLiteral("select next value for %1 from rdb$database").arg(checkedIdentifier(generator)))
        .toLongLong();
}

qint64 Connection::generatorValue(const QString& generator)
{
    return scalar(QStringLiteral("select gen_id(%1, 0) from rdb$database").arg(checkedIdentifier(generator)))
        .toLongLong();
}

void Connection::setGenerator(const QString& generator, qint64 value)
{
    execute(QStringLiteral("set generator %1 to %2").arg(checkedIdentifier(generator)).arg(value));
}

Transaction Connection::beginTransaction()
{
    auto impl = std::make_unique<Transaction::Impl>();
    impl->conn = this;
    impl->tra = d->startTransaction(false);
    return Transaction(std::move(impl));
}

QStringList Connection::procedureInputs(const QString& name)
{
    // Names are upper-cased by SqlSyntax::upperName, both as the cache key and for the catalog
    // search.
    const QString key = SqlSyntax::upperName(name);
    auto it = d->procInputs.find(key);
    if (it != d->procInputs.end()) return *it;
    // A parameter type of 0 selects the input parameters, ordered as declared so that
    // procedureCall binds them in sequence. An unknown procedure gives an empty list, which is
    // cached too.
    const ResultSet r = select(QStringLiteral("select trim(rdb$parameter_name) from rdb$procedure_parameters "
                                              "where rdb$procedure_name = :NAME and rdb$parameter_type = 0 "
                                              "order by rdb$parameter_number"),
                               {{QStringLiteral("NAME"), key}});
    QStringList names;
    for (const Row& row : r.rows)
        names << row.value(0).toString();
    d->procInputs.insert(key, names);
    return names;
}

void Connection::clearStatementCache()
{
    d->clearCache();
}

qint64 Connection::attachmentId()
{
    return scalar(QStringLiteral("select current_connection from rdb$database")).toLongLong();
}

QStringList Connection::splitScript(const QString& script)
{
    return SqlSyntax::splitScript(script);
}

int Connection::executeScript(const QString& script, bool singleTransaction)
{
    // isql client commands that the server would not accept are skipped and not counted.
    static const QRegularExpression skip(
        QStringLiteral(
            "^\\s*(SET\\s+(SQL\\s+DIALECT|NAMES|AUTODDL|ECHO|BAIL|LIST|STATS|HEADING|PLAN|COUNT|WARNINGS|"
            "AUTO|BLOB|TIME|ROWCOUNT)|CREATE\\s+DATABASE|CONNECT|INPUT|SHOW|QUIT|EXIT)\\b"),
        QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression commit(QStringLiteral("^\\s*COMMIT(\\s+WORK)?\\s*$"),
                                           QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression rollback(QStringLiteral("^\\s*ROLLBACK(\\s+WORK)?\\s*$"),
                                             QRegularExpression::CaseInsensitiveOption);
    const QStringList statements = splitScript(script);
    int count = 0;
    // Used only when singleTransaction is true. COMMIT and ROLLBACK end it, and the next statement
    // starts a new one; otherwise they are skipped.
    std::optional<Transaction> tx;
    for (const QString& s : statements) {
        const QString bare = SqlSyntax::stripLeadingComments(s);
        if (skip.match(bare).hasMatch()) continue;
        if (commit.match(bare).hasMatch()) {
            if (tx) {
                tx->commit();
                tx.reset();
            }
            continue;
        }
        if (rollback.match(bare).hasMatch()) {
            if (tx) {
                tx->rollback();
                tx.reset();
            }
            continue;
        }
        if (singleTransaction) {
            if (!tx) tx.emplace(beginTransaction());
            // Without singleTransaction, each statement commits on its own. An error leaves the
            // open tx to be rolled back by its destructor, while statements committed earlier
            // stay.
            d->run(tx->d->tra, s, {}, nullptr);
        } else {
            Transaction t = beginTransaction();
            d->run(t.d->tra, s, {}, nullptr);
            t.commit();
        }
        // Only executed statements count. "SET NAMES UTF8; create table …; commit; insert …;"
        // returns 2.
        ++count;
    }
    if (tx) tx->commit();
    // The script may have changed metadata, so cached statements and procedure inputs are dropped.
    clearStatementCache();
    return count;
}
