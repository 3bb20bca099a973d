/*
 * Turns an SQL query on a Connection into a list of rows that can be moved through and edited,
 * reading rows only as they are needed. Rows come either from a Cursor on the main SQL, read in
 * blocks as navigation, lookups or counts need them, or in keyset mode from a key query whose
 * key-only rows are filled a page at a time by a page query bound with K0, K1 and so on. A state
 * of Inactive, Browse, Edit or Insert controls editing: edit and insert copy a row into an edit
 * buffer, setValue converts input to the column's type and records which columns changed, and post
 * writes the row with custom SQL or with statements built from the update table's stored columns.
 * Navigation posts a pending edit first and stops if that post is refused. Signals keep views in
 * step with the row list, and callback members such as beforePost or afterScroll let the owner
 * join in at fixed points.
 */
#include "platform/Dataset.h"

#include <QLocale>
#include <QMultiHash>
#include <stdexcept>

namespace {
// Doubles any embedded double quote and wraps the name in double quotes, so A"B becomes "A""B";
// the generated statements use it for column names, while the table name goes in unquoted.
QString quoteIdent(const QString& name)
{
    QString n = name;
    n.replace('"', QStringLiteral("\"\""));
    return '"' + n + '"';
}

// The error thrown wherever a field name is not among the current columns; its text names both the
// dataset and the field.
DbError fieldNotFound(const QString& name, const QString& dataset)
{
    return DbError(QStringLiteral("%1: Feld '%2' nicht gefunden").arg(dataset, name));
}
} // namespace

// The connection is not owned and may be null, in which case open throws. Closing on aboutToClose
// ends this dataset's cursor, and with it the cursor's transaction, before the connection
// detaches.
Dataset::Dataset(Connection* connection, QObject* parent, const QString& name)
    : QObject(parent), m_connection(connection)
{
    if (!name.isEmpty()) setObjectName(name);
    if (m_connection) connect(m_connection, &Connection::aboutToClose, this, [this] { close(); });
}

Dataset::~Dataset()
{
    // The cursor is ended explicitly, before the other members are destroyed.
    m_cursor.reset();
}

// Changing the SQL closes an open dataset and also clears the keyset setup, so setKeyset has to be
// called after setSQL and not before it.
void Dataset::setSQL(const QString& sql)
{
    if (isActive()) close();
    m_sql = sql;
    m_keySql.clear();
    m_pageSql.clear();
    m_keysAtOnce = false;
}

// keySql yields the keys in list order, and pageSql reads full rows for up to kPageRows keys bound
// as K0..Kn. With keysAtOnce, open reads every key at once instead of opening a cursor on the main
// SQL.
void Dataset::setKeyset(const QString& keySql, const QString& pageSql, bool keysAtOnce)
{
    if (isActive()) close();
    m_keySql = keySql;
    m_pageSql = pageSql;
    m_keysAtOnce = keysAtOnce;
}

void Dataset::setParam(const QString& name, const QVariant& value)
{
    // Names are stored upper-case without a leading colon, so ":id", "ID" and "id" all set the
    // same parameter. The new value only takes effect on the next open or refresh.
    QString key = name;
    if (key.startsWith(':')) key.remove(0, 1);
    m_params.insert(key.toUpper(), value);
}

QVariant Dataset::param(const QString& name) const
{
    QString key = name;
    if (key.startsWith(':')) key.remove(0, 1);
    return m_params.value(key.toUpper());
}

void Dataset::clearParams()
{
    m_params.clear();
}

void Dataset::setUpdateTable(const QString& table, const QString& keyField)
{
    // The key field is also set by setSequence, and whichever call comes last decides it.
    m_updateTable = table.toUpper();
    m_keyField = keyField.toUpper();
}

void Dataset::setSequence(const QString& generator, const QString& keyField)
{
    // The generator name is kept exactly as given. post draws a value from it only when an
    // inserted row's key is still null.
    m_sequence = generator;
    m_keyField = keyField.toUpper();
}

// ---------------------------------------------------------------- lifecycle

void Dataset::open()
{
    // An open dataset is left as it is; refresh is the way to read it again.
    if (isActive()) return;
    if (!m_connection || !m_connection->isOpen())
        throw DbError(QStringLiteral("%1: keine Verbindung zur Datenbank.").arg(objectName()));
    m_current = -1;
    m_changed.clear();
    m_keysRead = false;
    m_rows.clear();
    // The columns start out empty so that readPage takes them from the page query; readPage(0)
    // then fills the first page of key rows.
    if (hasKeyset() && m_keysAtOnce) {
        // the columns come with the first page
        m_columns = std::make_shared<Columns>();
        readKeys();
        readPage(0);
    } else {
        m_cursor = m_connection->openCursor(m_sql, m_params);
        m_columns = m_cursor->columns();
        // The first block is read here, so the emptiness test below and the choice of current row
        // already have rows to work with.
        fetchMore(m_fetchBlock);
    }
    // The order is rowsReset, opened, afterOpen, then currentRowChanged and afterScroll, so
    // afterOpen handlers already see the first row as current.
    setState(Browse);
    m_current = m_rows.isEmpty() ? -1 : 0;
    m_bof = true;
    m_eof = m_rows.isEmpty();
    Q_EMIT rowsReset();
    Q_EMIT opened();
    if (afterOpen) afterOpen(*this);
    Q_EMIT currentRowChanged(m_current);
    if (afterScroll) afterScroll(*this);
}

void Dataset::close()
{
    // A dataset that is inactive and holds no cursor has nothing to release. This method is also
    // reached through the aboutToClose signal.
    if (m_state == Inactive && !m_cursor) return;
    if (m_cursor) {
        try {
            // Errors from ending the cursor are swallowed so that close never throws, including
            // when it runs during the connection's own close.
            m_cursor->close();
        } catch (...) {
        }
        m_cursor.reset();
    }
    // Pending edits are dropped here, not posted.
    m_rows.clear();
    m_keysRead = false;
    m_current = -1;
    m_eof = m_bof = true;
    m_editBuffer.clear();
    m_oldValues.clear();
    m_changed.clear();
    m_insertedAt = -1;
    setState(Inactive);
    Q_EMIT rowsReset();
    Q_EMIT closed();
}

void Dataset::refresh()
{
    reread(false);
}

void Dataset::refreshKeepingCurrent()
{
    reread(true);
}

void Dataset::reread(bool keepCurrent)
{
    ensureOpen();
    // Posting may throw, or it may return false when beforePost aborts; in the second case the
    // check after beforeRefresh stops the reread.
    if (isEditing()) post(); // a refused post leaves the row in edit
    if (beforeRefresh) beforeRefresh(*this);
    if (isEditing()) return; // still not saved: keep it rather than read it away
    // The key, position and values of the current row are saved first, because they are needed to
    // find or restore that row after the reread.
    const QVariant key = m_current >= 0 ? keyAt(m_current) : QVariant();
    const int oldRow = m_current;
    const Row oldValues = m_current >= 0 ? rowAt(m_current) : Row();

    if (m_cursor) {
        m_cursor->close();
        m_cursor.reset();
    }
    // Once keys have been read, the list is rebuilt from a fresh key query; the rows are cleared
    // first, so every row becomes a key row again and pages are reloaded on demand.
    if (m_keysRead) {
        m_rows.clear();
        readKeys();
    } else {
        m_cursor = m_connection->openCursor(m_sql, m_params);
        m_columns = m_cursor->columns();
        m_rows.clear();
        fetchMore(m_fetchBlock);
    }
    m_current = m_rows.isEmpty() ? -1 : 0;
    Q_EMIT rowsReset();

    // Looks for the saved key, reading further blocks whenever the rows run out. Each block is at
    // least as large as the rows already read: with a block size of 100, the reads go 100, 100,
    // 200, 400, and so on.
    bool found = false;
    if (!key.isNull()) {
        for (int i = 0;; ++i) {
            if (i >= m_rows.size()) {
                if (isComplete() || fetchMore(qMax(m_fetchBlock, int(m_rows.size()))) == 0) break;
            }
            if (i < m_rows.size() && keyAt(i) == key) {
                m_current = i;
                found = true;
                break;
            }
        }
    }
    // The size check makes sure the saved values still match the column layout before they are put
    // back into the list.
    if (!found && oldRow >= 0 && keepCurrent && !key.isNull() && oldValues.size() == m_columns->count()) {
        // every row has been read without it: it goes back where it stood
        m_current = qMin(oldRow, int(m_rows.size()));
        m_rows.insert(m_current, oldValues);
        Q_EMIT rowInserted(m_current);
        found = true;
    }
    // If the row is not found and is not put back, the current row stays at the same index,
    // clamped to the last row that exists.
    if (!found && oldRow >= 0) {
        fetchUntil(oldRow);
        m_current = m_rows.isEmpty() ? -1 : qMin(oldRow, int(m_rows.size()) - 1);
    }
    // Begin-of-data is set when the current row is the first row or when the list is empty.
    m_bof = m_current <= 0;
    m_eof = m_rows.isEmpty();
    Q_EMIT currentRowChanged(m_current);
    if (afterScroll) afterScroll(*this);
    if (afterRefresh) afterRefresh(*this);
}

// ---------------------------------------------------------------- keyset

void Dataset::readKeys()
{
    // Every key is fetched in one call (n = -1) through a cursor that only lives inside this
    // block, so its transaction ends right away.
    QVector<Row> keys;
    {
        const std::unique_ptr<Cursor> cursor = m_connection->openCursor(m_keySql, m_params);
        keys.reserve(int(m_rows.size()));
        cursor->fetch(keys, -1);
    }
    // After the keys are read the main cursor is no longer needed; rows beyond those already read
    // are filled by readPage instead.
    if (m_cursor) {
        m_cursor->close();
        m_cursor.reset();
    }
    // the rows read so far stay where the keys agree (rows of equal sort
    // value may come in another order)
    const int keyCol = fieldIndex(m_keyField);
    // For example, suppose the rows read so far have keys 5, 7, 9 and the new keys are 5, 9, 7,
    // 11. Row 0 is kept, rows 1 and 2 become key rows, row 3 is appended, and rowsReset is
    // emitted. With keys 5, 7, 9, 11 only row 3 is new, and rowsFetched(3, 3) is emitted. While
    // the key column is unknown, every position takes its key row.
    const int before = int(m_rows.size());
    bool same = true;
    for (int i = 0; i < keys.size(); ++i) {
        if (i < before && keyCol >= 0 && m_rows[i].value(keyCol) == keys[i].value(0)) continue;
        if (i < before) same = false;
        m_rows.resize(qMax(int(m_rows.size()), i + 1));
        m_rows[i] = keys[i];
    }
    // If there are fewer keys than rows, the list is cut down to the number of keys.
    if (keys.size() < before) {
        same = false;
        m_rows.resize(keys.size());
    }
    m_keysRead = true;
    if (!same)
        Q_EMIT rowsReset();
    else if (m_rows.size() > before)
        Q_EMIT rowsFetched(before, int(m_rows.size()) - 1);
}

QVariant Dataset::keyAt(int row) const
{
    // For a stub the key is its first value. For a full row the key is read from the key field's
    // column, or a null QVariant comes back when there is no such column.
    const Row& r = m_rows[row];
    if (isStub(r)) return r.value(0);
    const int keyCol = fieldIndex(m_keyField);
    return keyCol >= 0 ? r.value(keyCol) : QVariant();
}

const Row& Dataset::rowAt(int row) const
{
    // A const read can still load the page that holds the row, because readPage writes into
    // m_rows.
    if (isStub(m_rows[row])) readPage(row);
    return m_rows[row];
}

void Dataset::readPage(int row) const
{
    // The page is the row's block of kPageRows rows; if kPageRows were 50, row 123 would read rows
    // 100 to 149, or fewer at the end of the list.
    const int start = row - row % kPageRows;
    const int end = qMin(start + kPageRows, int(m_rows.size()));
    SqlParams params;
    QMultiHash<qint64, int> wanted;
    int n = 0;
    // When the columns are still unknown, the one-column key rows are requested as well, and the
    // page query supplies the columns.
    const bool learnColumns = m_columns->count() == 0;
    for (int i = start; i < end; ++i) {
        const Row& r = m_rows[i];
        if (!isStub(r) && !(learnColumns && r.size() == 1)) continue;
        // Keys are bound in order as K0, K1, and so on. wanted maps each key to every row index
        // that holds it, so duplicate keys are all filled; keys are compared as 64-bit integers.
        params.insert(QStringLiteral("K%1").arg(n++), r.value(0));
        wanted.insert(r.value(0).toLongLong(), i);
    }
    // The unused slots are bound as null, so the page SQL always receives the full set of K
    // parameters.
    for (; n < kPageRows; ++n)
        params.insert(QStringLiteral("K%1").arg(n), QVariant());
    const std::unique_ptr<Cursor> page = m_connection->openCursor(m_pageSql, params);
    if (learnColumns) m_columns = page->columns();
    const int keyCol = fieldIndex(m_keyField);
    // The page must contain the key field and have as many columns as the list has, or the page
    // rows cannot be placed.
    if (keyCol < 0 || page->columns()->count() != m_columns->count())
        throw DbError(
            QStringLiteral("%1: Die Seiten der Liste passen nicht zu ihren Spalten.").arg(objectName()));
    QVector<Row> got;
    page->fetch(got, -1);
    // Each returned row is copied to every index waiting for its key, and that key is then struck
    // from wanted.
    for (Row& r : got) {
        const qint64 key = r.value(keyCol).toLongLong();
        for (const int i : wanted.values(key))
            m_rows[i] = r;
        wanted.remove(key);
    }
    // deleted since the keys were read: an empty row with its key
    for (auto it = wanted.cbegin(); it != wanted.cend(); ++it) {
        Row gone(m_columns->count());
        gone[keyCol] = it.key();
        m_rows[it.value()] = gone;
    }
}

void Dataset::ensureOpen() const
{
    // Every navigation and value-changing entry point begins with this check, which throws while
    // the dataset is inactive.
    if (m_state == Inactive)
        throw DbError(QStringLiteral("%1: Die Datenmenge ist nicht geöffnet.").arg(objectName()));
}

void Dataset::setState(State s)
{
    // stateChanged is emitted only when the state actually changes.
    if (m_state == s) return;
    m_state = s;
    Q_EMIT stateChanged(s);
}

// ---------------------------------------------------------------- columns

int Dataset::fieldIndex(const QString& name) const
{
    // Returns -1 while no columns are known yet.
    return m_columns ? m_columns->indexOf(name) : -1;
}

QStringList Dataset::fieldNames() const
{
    return m_columns ? m_columns->names() : QStringList();
}

// ---------------------------------------------------------------- fetching

int Dataset::fetchMore(int n)
{
    // A negative n reads everything, and 0 is raised to 1. Dropping the cursor once it reaches the
    // end makes a null m_cursor mean that all rows have been read. The rowsFetched range is
    // inclusive.
    if (!m_cursor) return 0;
    const int before = int(m_rows.size());
    const int got = m_cursor->fetch(m_rows, n < 0 ? -1 : qMax(n, 1));
    if (m_cursor->atEnd()) m_cursor.reset();
    if (got > 0) Q_EMIT rowsFetched(before, before + got - 1);
    return got;
}

void Dataset::fetchAll()
{
    // When allowed, the keys are read instead of fetching every full row; the loop then drains
    // whatever cursor is left in blocks of 4096.
    if (mayReadKeys()) readKeys();
    while (m_cursor)
        fetchMore(4096);
}

void Dataset::fetchUntil(int row)
{
    // a jump far beyond the rows read: the keys instead of every row between
    if (mayReadKeys() && row >= m_rows.size() + kPageRows * 4) readKeys();
    while (row >= m_rows.size() && m_cursor) {
        // Grow the blocks while the reader walks far into the list.
        const int need = row - int(m_rows.size()) + 1;
        // For example, with a block size of 50, 1000 rows read and a target of row 1010: need is
        // 11, and min(1000, 4096) is 1000, so 1000 rows are read. Block sizes double up to a cap
        // of 4096.
        fetchMore(qMax(need, qMax(m_fetchBlock, qMin(int(m_rows.size()), 4096))));
    }
}

int Dataset::recordCount()
{
    if (!isActive()) return 0;
    // Counting the rows forces all of them to be read.
    fetchAll();
    return int(m_rows.size());
}

bool Dataset::isEmpty()
{
    if (!isActive()) return true;
    // At most one row is read to answer this.
    if (m_rows.isEmpty()) fetchMore(1);
    return m_rows.isEmpty();
}

// ---------------------------------------------------------------- navigation

void Dataset::setCurrent(int row, bool fireScroll)
{
    // afterScroll fires whenever fireScroll is set, even if the current row did not change.
    const bool changed = row != m_current;
    m_current = row;
    if (changed) Q_EMIT currentRowChanged(row);
    if (fireScroll && afterScroll) afterScroll(*this);
}

bool Dataset::moveTo(int row)
{
    ensureOpen();
    // A refused post leaves the current row unchanged.
    if (!checkBrowseMode()) return false; // the row being edited was refused
    if (row < 0) return false;
    fetchUntil(row);
    // Returns false, without moving, when the row lies beyond the end even after fetching.
    if (row >= m_rows.size()) return false;
    m_bof = row == 0;
    m_eof = false;
    setCurrent(row);
    return true;
}

void Dataset::first()
{
    ensureOpen();
    if (!checkBrowseMode()) return;
    // Rows are only read here if none have been read yet.
    if (m_rows.isEmpty()) fetchMore(m_fetchBlock);
    m_bof = true;
    m_eof = m_rows.isEmpty();
    setCurrent(m_rows.isEmpty() ? -1 : 0);
}

void Dataset::last()
{
    ensureOpen();
    if (!checkBrowseMode()) return;
    // Going to the last row forces all rows to be read.
    fetchAll();
    m_eof = true;
    m_bof = m_rows.isEmpty();
    setCurrent(int(m_rows.size()) - 1);
}

bool Dataset::next()
{
    ensureOpen();
    if (!checkBrowseMode()) return false; // the row being edited was refused
    if (m_current < 0) {
        m_eof = true;
        return false;
    }
    fetchUntil(m_current + 1);
    // At the last row, end-of-data is set and the current row does not move.
    if (m_current + 1 >= m_rows.size()) {
        m_eof = true;
        return false;
    }
    m_bof = false;
    m_eof = false;
    setCurrent(m_current + 1);
    return true;
}

bool Dataset::prior()
{
    ensureOpen();
    if (!checkBrowseMode()) return false; // the row being edited was refused
    // Rows before the current one are always already read, so moving back needs no fetch.
    if (m_current <= 0) {
        m_bof = true;
        return false;
    }
    m_eof = false;
    m_bof = false;
    setCurrent(m_current - 1);
    return true;
}

bool Dataset::locate(const QString& field, const QVariant& value, bool caseInsensitive)
{
    ensureOpen();
    if (!checkBrowseMode()) return false; // the row being edited was refused
    const int col = fieldIndex(field);
    if (col < 0) throw fieldNotFound(field, objectName());
    // Nulls only match nulls. If either side is text, both are compared as text, so "42" finds 42
    // in a number column; otherwise QVariant equality decides.
    auto matches = [&](const QVariant& v) {
        if (v.isNull() || value.isNull()) return v.isNull() && value.isNull();
        if (caseInsensitive && (v.userType() == QMetaType::QString || value.userType() == QMetaType::QString))
            return v.toString().compare(value.toString(), Qt::CaseInsensitive) == 0;
        if (v.userType() == QMetaType::QString || value.userType() == QMetaType::QString)
            return v.toString() == value.toString();
        return v == value;
    };
    // A search on the key column uses keyAt, which reads no pages; the keys are read first when
    // allowed.
    const bool byKey = col == fieldIndex(m_keyField);
    if (byKey && mayReadKeys()) readKeys();
    for (int i = 0;; ++i) {
        if (i >= m_rows.size()) {
            // The search runs from row 0 and returns false once no cursor is left or a fetch
            // brings no more rows.
            if (!m_cursor || fetchMore(qMax(m_fetchBlock, qMin(int(m_rows.size()), 4096))) == 0) return false;
        }
        // Other columns are read through rowAt, which loads the page of any stub it reaches.
        if (matches(byKey ? keyAt(i) : rowAt(i).value(col))) {
            m_bof = i == 0;
            m_eof = false;
            setCurrent(i);
            return true;
        }
    }
}

// ---------------------------------------------------------------- values

QVariant Dataset::value(const QString& field) const
{
    const int col = fieldIndex(field);
    if (col < 0) throw fieldNotFound(field, objectName());
    return value(col);
}

QVariant Dataset::value(int column) const
{
    // While editing, values come from the edit buffer; outside the list's range a null QVariant is
    // returned.
    if (isEditing()) return m_editBuffer.value(column);
    if (m_current < 0 || m_current >= m_rows.size()) return {};
    return rowAt(m_current).value(column);
}

QVariant Dataset::oldValue(const QString& field) const
{
    const int col = fieldIndex(field);
    if (col < 0) throw fieldNotFound(field, objectName());
    // While editing this returns the values from when editing began, which are all null for an
    // inserted row.
    if (isEditing()) return m_oldValues.value(col);
    return value(col);
}

QVariant Dataset::valueAt(int row, int column) const
{
    // Only the current row shows the edit buffer; every other row shows its stored values.
    if (isEditing() && row == m_current) return m_editBuffer.value(column);
    if (row < 0 || row >= m_rows.size()) return {};
    return rowAt(row).value(column);
}

// Brings a value into the column's type, so that "12,50" becomes money in a
// DECIMAL column and an empty text becomes null in a number or date column.
static QVariant normalise(const ColumnInfo& c, const QVariant& v)
{
    // Invalid and null input both become a null QVariant, and for typed columns so does blank
    // text.
    if (!v.isValid() || v.isNull()) return {};
    const bool isText = v.userType() == QMetaType::QString;
    const QString text = isText ? v.toString().trimmed() : QString();
    auto bad = [&] {
        return DbError(
            QStringLiteral("'%1' ist kein gültiger Wert für das Feld %2.").arg(v.toString(), c.name));
    };
    switch (c.type) {
    case 500: // SQL_SHORT
    case 496: // SQL_LONG
    case 580: // SQL_INT64
        // Scale -2 columns hold Money: text goes through Money::fromString, and any other value
        // goes through a double.
        if (c.scale == -2) {
            if (v.userType() == qMetaTypeId<Money>()) return v;
            if (isText) {
                if (text.isEmpty()) return {};
                bool ok = false;
                const Money m = Money::fromString(text, &ok);
                if (!ok) throw bad();
                return QVariant::fromValue(m);
            }
            return QVariant::fromValue(Money::fromDouble(v.toDouble()));
        }
        // Other negative scales give a double. Text is tried in German form first ("12,5") and
        // then in C form ("12.5").
        if (c.scale < 0) {
            if (isText) {
                if (text.isEmpty()) return {};
                bool ok = false;
                double d = QLocale(QLocale::German).toDouble(text, &ok);
                if (!ok) d = text.toDouble(&ok);
                if (!ok) throw bad();
                return d;
            }
            return v.toDouble();
        }
        // Integer columns accept only whole-number text. A bool becomes 1 or 0, and 64-bit columns
        // keep a qlonglong.
        if (isText) {
            if (text.isEmpty()) return {};
            bool ok = false;
            const qlonglong n = text.toLongLong(&ok);
            if (!ok) throw bad();
            return c.type == 580 ? QVariant(n) : QVariant(int(n));
        }
        if (v.userType() == QMetaType::Bool) return v.toBool() ? 1 : 0;
        return c.type == 580 ? QVariant(v.toLongLong()) : QVariant(v.toInt());
    // Dates are tried as dd.MM.yyyy, then d.M.yyyy, then ISO; a date-time keeps only its date.
    case 570: // SQL_TYPE_DATE
        if (isText) {
            if (text.isEmpty()) return {};
            QDate d = QDate::fromString(text, QStringLiteral("dd.MM.yyyy"));
            if (!d.isValid()) d = QDate::fromString(text, QStringLiteral("d.M.yyyy"));
            if (!d.isValid()) d = QDate::fromString(text, Qt::ISODate);
            if (!d.isValid()) throw bad();
            return d;
        }
        if (v.userType() == QMetaType::QDateTime) return v.toDateTime().date();
        return v;
    default:
        return v;
    }
}

void Dataset::setValue(const QString& field, const QVariant& value)
{
    // Setting a value outside Edit or Insert is a usage error, so it throws std::logic_error
    // rather than DbError.
    if (!isEditing())
        throw std::logic_error(
            QStringLiteral("%1: nicht im Bearbeitungs- oder Einfügemodus").arg(objectName()).toStdString());
    const int col = fieldIndex(field);
    if (col < 0) throw fieldNotFound(field, objectName());
    const QVariant v = normalise(m_columns->at(col), value);
    const QVariant& cur = m_editBuffer[col];
    // An equal value leaves the column unmarked and emits nothing.
    if (cur.isNull() == v.isNull() && cur == v) return;
    m_editBuffer[col] = v;
    m_changed.insert(col);
    Q_EMIT fieldChanged(m_columns->at(col).name);
    if (m_current >= 0) Q_EMIT rowChanged(m_current);
}

bool Dataset::isModified(const QString& field) const
{
    const int col = fieldIndex(field);
    // True only for columns changed through setValue since edit or insert began.
    return col >= 0 && m_changed.contains(col);
}

// ---------------------------------------------------------------- editing

void Dataset::edit()
{
    ensureOpen();
    // Calling edit again while editing changes nothing. The current row, with its page loaded if
    // needed, is copied both as the edit buffer and as the old values.
    if (isEditing()) return;
    if (m_readOnly)
        throw DbError(QStringLiteral("%1: Die Datenmenge kann nicht bearbeitet werden.").arg(objectName()));
    if (m_current < 0) throw DbError(QStringLiteral("%1: Die Datenmenge ist leer.").arg(objectName()));
    m_editBuffer = rowAt(m_current);
    m_oldValues = m_editBuffer;
    m_changed.clear();
    setState(Edit);
}

void Dataset::insert()
{
    ensureOpen();
    // A pending edit is posted first; if that post is refused, insert returns without doing
    // anything.
    if (!checkBrowseMode()) return;
    if (m_readOnly)
        throw DbError(QStringLiteral("%1: Die Datenmenge kann nicht bearbeitet werden.").arg(objectName()));
    // The new row goes before the current row, or at 0 in an empty list. It is put into m_rows at
    // once so views show it, and m_insertedAt lets cancel take it out again.
    const int pos = m_current < 0 ? 0 : m_current;
    m_editBuffer = Row(m_columns->count());
    m_oldValues = Row(m_columns->count());
    m_changed.clear();
    m_rows.insert(pos, m_editBuffer);
    m_insertedAt = pos;
    m_current = pos;
    setState(Insert);
    Q_EMIT rowInserted(pos);
    Q_EMIT currentRowChanged(pos);
    if (afterInsert) afterInsert(*this);
}

void Dataset::append()
{
    ensureOpen();
    if (!checkBrowseMode()) return;
    // All rows are read first so that the new row lands at the real end of the list.
    fetchAll();
    m_current = int(m_rows.size()) - 1;
    if (m_readOnly)
        throw DbError(QStringLiteral("%1: Die Datenmenge kann nicht bearbeitet werden.").arg(objectName()));
    const int pos = int(m_rows.size());
    m_editBuffer = Row(m_columns->count());
    m_oldValues = Row(m_columns->count());
    m_changed.clear();
    m_rows.append(m_editBuffer);
    m_insertedAt = pos;
    m_current = pos;
    setState(Insert);
    Q_EMIT rowInserted(pos);
    Q_EMIT currentRowChanged(pos);
    if (afterInsert) afterInsert(*this);
}

SqlParams Dataset::rowParams(const Row& current, const Row& old) const
{
    // Each column is bound twice, as NAME with the current value and as OLD_NAME with the old
    // value (ID and OLD_ID), for custom and generated statements alike.
    SqlParams p;
    for (int i = 0; i < m_columns->count(); ++i) {
        const QString name = m_columns->at(i).name.toUpper();
        p.insert(name, current.value(i));
        p.insert(QStringLiteral("OLD_") + name, old.value(i));
    }
    return p;
}

// The stored (not computed) columns of the update table: a result column
// with the same name is written back, sub-selects and expressions are not.
const QSet<QString>& Dataset::tableColumns() const
{
    // The result is cached per update table and reread only when the table name changes.
    if (m_tableColumnsFor != m_updateTable) {
        m_tableColumns.clear();
        const ResultSet r = m_connection->select(
            QStringLiteral("select trim(rf.rdb$field_name) from rdb$relation_fields rf "
                           "join rdb$fields f on f.rdb$field_name = rf.rdb$field_source "
                           "where rf.rdb$relation_name = :T and f.rdb$computed_blr is null"),
            {{QStringLiteral("T"), m_updateTable}});
        for (const Row& row : r.rows)
            m_tableColumns.insert(row.value(0).toString().toUpper());
        m_tableColumnsFor = m_updateTable;
    }
    return m_tableColumns;
}

// Null columns are left out of the statement. For example, with ID null, NAME set and TOTAL
// computed, the result is insert into T ("NAME") values (:NAME); if no column is left, it is
// insert into T default values.
QString Dataset::generatedInsert() const
{
    QStringList cols, vals;
    for (int i = 0; i < m_columns->count(); ++i) {
        const ColumnInfo& c = m_columns->at(i);
        if (!tableColumns().contains(c.name.toUpper())) continue;
        if (m_editBuffer.value(i).isNull()) continue; // let the table's defaults and triggers fill it
        cols << quoteIdent(c.name.toUpper());
        vals << ':' + c.name.toUpper();
    }
    if (cols.isEmpty()) return QStringLiteral("insert into %1 default values").arg(m_updateTable);
    return QStringLiteral("insert into %1 (%2) values (%3)")
        .arg(m_updateTable, cols.join(QStringLiteral(", ")), vals.join(QStringLiteral(", ")));
}

// Only changed, stored columns are set. The row is found by OLD_ plus the key, so the key itself
// can be changed; when nothing changed, an empty text comes back.
QString Dataset::generatedModify() const
{
    QStringList sets;
    for (int i = 0; i < m_columns->count(); ++i) {
        if (!m_changed.contains(i)) continue;
        const ColumnInfo& c = m_columns->at(i);
        if (!tableColumns().contains(c.name.toUpper())) continue;
        sets << quoteIdent(c.name.toUpper()) + QStringLiteral(" = :") + c.name.toUpper();
    }
    if (sets.isEmpty()) return {};
    return QStringLiteral("update %1 set %2 where %3 = :OLD_%4")
        .arg(m_updateTable, sets.join(QStringLiteral(", ")), quoteIdent(m_keyField), m_keyField);
}

// The row is deleted by its old key value.
QString Dataset::generatedDelete() const
{
    return QStringLiteral("delete from %1 where %2 = :OLD_%3")
        .arg(m_updateTable, quoteIdent(m_keyField), m_keyField);
}

void Dataset::writeRow()
{
    QString sql;
    // Custom SQL takes precedence over generated SQL. The write runs through Connection::execute,
    // so it is committed on its own.
    if (m_state == Insert)
        sql =
            !m_insertSql.isEmpty() ? m_insertSql : (!m_updateTable.isEmpty() ? generatedInsert() : QString());
    else
        sql =
            !m_modifySql.isEmpty() ? m_modifySql : (!m_updateTable.isEmpty() ? generatedModify() : QString());
    if (sql.isEmpty()) {
        if (m_state == Edit && !m_updateTable.isEmpty()) return; // nothing changed
        throw DbError(
            QStringLiteral("%1: Für diese Datenmenge ist kein Speichern vorgesehen.").arg(objectName()));
    }
    const int written = m_connection->execute(sql, rowParams(m_editBuffer, m_oldValues));
    // If a generated update changed no rows, the row has been deleted elsewhere; custom update
    // statements are not checked this way.
    if (written == 0 && m_state == Edit && m_modifySql.isEmpty())
        throw DbError(QStringLiteral("Der Datensatz wurde inzwischen an einem anderen Arbeitsplatz gelöscht. "
                                     "Die Änderungen wurden nicht gespeichert."));
}

bool Dataset::post()
{
    // Returns true when there is nothing to post. beforePost can throw AbortOperation to return
    // false and leave the row in edit.
    if (!isEditing()) return true;
    try {
        if (beforePost) beforePost(*this);
    } catch (const AbortOperation&) {
        return false;
    }
    // A key is drawn from the sequence only if it is still null after beforePost; setValue marks
    // it changed, so the generated insert includes it.
    if (m_state == Insert && !m_sequence.isEmpty()) {
        const int keyCol = fieldIndex(m_keyField);
        if (keyCol >= 0 && m_editBuffer.value(keyCol).isNull()) {
            const qint64 id = m_connection->nextValue(m_sequence);
            setValue(m_columns->at(keyCol).name, id);
        }
    }
    // If writeRow throws, the state and the buffer stay as they are, so the user can correct the
    // row and post again.
    writeRow();
    // The stored row becomes the buffer as written; values that the database fills in (defaults,
    // triggers) are not read back.
    m_rows[m_current] = m_editBuffer;
    m_editBuffer.clear();
    m_oldValues.clear();
    m_changed.clear();
    m_insertedAt = -1;
    setState(Browse);
    m_eof = false;
    Q_EMIT rowChanged(m_current);
    if (afterPost) afterPost(*this);
    return true;
}

void Dataset::cancel()
{
    if (!isEditing()) return;
    const bool wasInsert = m_state == Insert;
    m_editBuffer.clear();
    m_oldValues.clear();
    m_changed.clear();
    setState(Browse);
    // A cancelled insert takes its row out of the list again, and the current row moves to the
    // nearest row that remains.
    if (wasInsert && m_insertedAt >= 0 && m_insertedAt < m_rows.size()) {
        const int pos = m_insertedAt;
        m_rows.remove(pos);
        m_insertedAt = -1;
        Q_EMIT rowRemoved(pos);
        const int cur = m_rows.isEmpty() ? -1 : qMin(pos, int(m_rows.size()) - 1);
        m_eof = m_rows.isEmpty();
        setCurrent(cur);
    } else if (m_current >= 0) {
        // A cancelled edit only emits rowChanged, so views repaint the stored values.
        Q_EMIT rowChanged(m_current);
    }
}

bool Dataset::remove()
{
    ensureOpen();
    // An unsaved inserted row is only cancelled; no delete is sent to the database.
    if (m_state == Insert) {
        cancel();
        return true;
    }
    // A pending edit is discarded, not saved, before the row is deleted.
    if (m_state == Edit) cancel();
    if (m_current < 0) throw DbError(QStringLiteral("%1: Die Datenmenge ist leer.").arg(objectName()));
    try {
        if (beforeDelete) beforeDelete(*this);
    } catch (const AbortOperation&) {
        return false;
    }
    QString sql =
        !m_deleteSql.isEmpty() ? m_deleteSql : (!m_updateTable.isEmpty() ? generatedDelete() : QString());
    if (sql.isEmpty())
        throw DbError(
            QStringLiteral("%1: Für diese Datenmenge ist kein Löschen vorgesehen.").arg(objectName()));
    try {
        // Current and old values are the same row, so a custom delete may use either :ID or
        // :OLD_ID.
        m_connection->execute(sql, rowParams(rowAt(m_current), rowAt(m_current)));
    } catch (const DbError& e) {
        // onDeleteError can answer Abort so that remove returns false and the row stays; otherwise
        // the error is rethrown.
        if (onDeleteError && onDeleteError(*this, e) == DeleteErrorAction::Abort) return false;
        throw;
    }
    const int pos = m_current;
    m_rows.remove(pos);
    Q_EMIT rowRemoved(pos);
    const int cur = m_rows.isEmpty() ? -1 : qMin(pos, int(m_rows.size()) - 1);
    // If the deleted row was the last one read, more rows are read so that the next row takes its
    // place.
    if (pos >= m_rows.size()) fetchUntil(pos);
    m_eof = m_rows.isEmpty();
    m_current = -2; // force the change notification
    setCurrent(m_rows.isEmpty() ? -1 : qMin(pos, int(m_rows.size()) - 1));
    Q_UNUSED(cur);
    return true;
}

bool Dataset::checkBrowseMode()
{
    // Used by navigation and insert: it posts a pending edit and returns false when that post is
    // refused.
    if (isEditing()) return post();
    return true;
}
