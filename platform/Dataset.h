#pragma once

#include "platform/Connection.h"

#include <QObject>
#include <QSet>
#include <functional>
#include <memory>

class Dataset;

// Thrown by an event handler (before post, before delete ...) to stop the
// operation quietly, as the librarian has already been told why.
struct AbortOperation
{
};

// A query with a current row, as every window reads and edits rows:
// SQL text with named parameters, open/close/refresh, browse/edit/insert,
// post through update statements keyed by :OLD_ID, cancel, events. Rows are
// fetched lazily: opening a list of 100,000 media reads only the first block.
class Dataset : public QObject
{
    Q_OBJECT
public:
    enum State
    {
        Inactive,
        Browse,
        Edit,
        Insert
    };
    enum class DeleteErrorAction
    {
        Fail,
        Abort
    };

    explicit Dataset(Connection* connection, QObject* parent = nullptr, const QString& name = {});
    ~Dataset() override;

    Connection* connection() const { return m_connection; }

    // --- query ---
    void setSQL(const QString& sql);
    const QString& sql() const { return m_sql; }
    void setParam(const QString& name, const QVariant& value);
    QVariant param(const QString& name) const;
    const SqlParams& params() const { return m_params; }
    void clearParams();
    // Rows read per round trip while fetching lazily.
    void setFetchBlock(int rows) { m_fetchBlock = rows; }

    // Keyset reading for long lists: the list opens as any other, reading its
    // first rows; a jump far ahead (the last row, the whole count) reads the
    // keys of every row in their order instead of every row (keySql: one
    // integer column, with the parameters of the query), and the rows behind
    // them a page at a time when they are shown or asked for (pageSql: the
    // columns of the query for the keys :K0 .. :K<kPageRows - 1>, in any
    // order, unused ones null). sql() stays the whole query for those who read
    // the list elsewhere; setSQL ends keyset reading.
    // keysAtOnce: the list opens with its keys, where its first rows cost as
    // much as all keys (an order the engine must sort every row for).
    static constexpr int kPageRows = 100;
    void setKeyset(const QString& keySql, const QString& pageSql, bool keysAtOnce = false);
    bool hasKeyset() const { return !m_keySql.isEmpty(); }
    // Keys have been read: every row is counted, pages are read as needed.
    bool keysRead() const { return m_keysRead; }

    // --- update statements (like an update-SQL component) ---
    // :NAME is the row's current value of NAME, :OLD_NAME its value before the edit.
    void setInsertSQL(const QString& sql) { m_insertSql = sql; }
    void setModifySQL(const QString& sql) { m_modifySql = sql; }
    void setDeleteSQL(const QString& sql) { m_deleteSql = sql; }
    // Without explicit statements the dataset writes the columns that belong
    // to this table (modify: only the changed ones), keyed by keyField.
    void setUpdateTable(const QString& table, const QString& keyField = QStringLiteral("ID"));
    // Generator that fills keyField of a new row before it is posted (on insert).
    void setSequence(const QString& generator, const QString& keyField = QStringLiteral("ID"));
    const QString& keyField() const { return m_keyField; }
    void setReadOnly(bool readOnly) { m_readOnly = readOnly; }
    bool isReadOnly() const { return m_readOnly; }

    // --- lifecycle ---
    void open();
    void close();
    bool isActive() const { return m_state != Inactive; }
    // Re-reads the rows; stays on the row with the same key (or the same
    // position when there is no key).
    void refresh();
    // Re-reads the rows for a change made elsewhere. The current record stays
    // current even when it no longer belongs to the rows (a new record outside
    // the filter, or one another workstation deleted meanwhile): whatever the
    // user does next still means the record she chose. A refresh by hand lets
    // it go.
    void refreshKeepingCurrent();
    State state() const { return m_state; }
    bool isEditing() const { return m_state == Edit || m_state == Insert; }

    // --- columns ---
    const std::shared_ptr<const Columns>& columns() const { return m_columns; }
    int fieldIndex(const QString& name) const;
    bool hasField(const QString& name) const { return fieldIndex(name) >= 0; }
    QStringList fieldNames() const;

    // --- navigation ---
    // Rows read so far; isComplete() once the cursor reached the end.
    int fetchedCount() const { return int(m_rows.size()); }
    bool isComplete() const { return !m_cursor; }
    // Reads more rows; returns how many came.
    int fetchMore(int n = -1);
    void fetchAll();
    // All rows (reads them all).
    int recordCount();
    bool isEmpty();
    int currentRow() const { return m_current; } // -1 when empty
    // Open and standing on a row: there is a record to read or change.
    bool hasCurrentRow() const { return isActive() && m_current >= 0; }
    bool moveTo(int row); // fetches as needed
    void first();
    void last();
    bool next(); // false (and eof) when there is no next row
    bool prior();
    bool eof() const { return m_eof; }
    bool bof() const { return m_bof; }
    // Finds the first row whose column equals value (texts: case-insensitive
    // when caseInsensitive); becomes the current row.
    bool locate(const QString& field, const QVariant& value, bool caseInsensitive = false);

    // --- values ---
    QVariant value(const QString& field) const;
    QVariant value(int column) const;
    QVariant oldValue(const QString& field) const;
    QVariant valueAt(int row, int column) const; // row must be fetched
    QString text(const QString& field) const { return value(field).toString(); }
    int toInt(const QString& field) const { return value(field).toInt(); }
    bool isNull(const QString& field) const { return value(field).isNull(); }
    // Only in edit or insert state (else throws std::logic_error).
    void setValue(const QString& field, const QVariant& value);
    bool isModified(const QString& field) const;

    // --- editing ---
    void edit();
    // New empty row at the current position (append: at the end).
    void insert();
    void append();
    // Returns false when an event aborted it; throws DbError on database errors
    // (the row stays in edit then).
    bool post();
    void cancel();
    // Deletes the current row; false when aborted.
    bool remove();
    // Posts when editing; a no-op otherwise.
    bool checkBrowseMode();

    // --- events ---
    std::function<void(Dataset&)> afterOpen;
    std::function<void(Dataset&)> afterInsert;
    std::function<void(Dataset&)> beforePost;
    std::function<void(Dataset&)> afterPost;
    std::function<void(Dataset&)> beforeDelete;
    std::function<DeleteErrorAction(Dataset&, const DbError&)> onDeleteError;
    std::function<void(Dataset&)> afterScroll;
    std::function<void(Dataset&)> beforeRefresh;
    std::function<void(Dataset&)> afterRefresh;

Q_SIGNALS:
    void opened();
    void closed();
    // Rows were (re)read: models reset themselves.
    void rowsReset();
    // More rows arrived: first..last.
    void rowsFetched(int first, int last);
    void rowChanged(int row);
    void rowInserted(int row);
    void rowRemoved(int row);
    void currentRowChanged(int row);
    void stateChanged(Dataset::State state);
    // A value of the current row changed while editing.
    void fieldChanged(const QString& field);

private:
    void reread(bool keepCurrent);
    // Reads the keys of every row; the rows read so far stay where they agree.
    void readKeys();
    // Not while a row is typed into the list: it keeps its place until saved.
    bool mayReadKeys() const { return m_cursor && hasKeyset() && !isEditing(); }
    // A row of a keyset list not read yet holds only its key.
    bool isStub(const Row& row) const { return m_keysRead && row.size() == 1 && m_columns->count() > 1; }
    const Row& rowAt(int row) const;
    void readPage(int row) const; // also learns the columns when they are not known yet
    QVariant keyAt(int row) const;
    void fetchUntil(int row);
    void setCurrent(int row, bool fireScroll = true);
    void setState(State s);
    void ensureOpen() const;
    SqlParams rowParams(const Row& current, const Row& old) const;
    void writeRow();
    QString generatedInsert() const;
    QString generatedModify() const;
    QString generatedDelete() const;
    const QSet<QString>& tableColumns() const;

    Connection* m_connection;
    QString m_sql;
    SqlParams m_params;
    QString m_insertSql, m_modifySql, m_deleteSql;
    QString m_updateTable, m_keyField = QStringLiteral("ID"), m_sequence;
    bool m_readOnly = false;
    int m_fetchBlock = 100;

    mutable std::shared_ptr<const Columns> m_columns = std::make_shared<Columns>();
    std::unique_ptr<Cursor> m_cursor;
    QString m_keySql, m_pageSql;
    bool m_keysRead = false;
    bool m_keysAtOnce = false;
    mutable QVector<Row> m_rows; // a keyset list reads its pages when they are asked for
    int m_current = -1;
    bool m_eof = true, m_bof = true;
    State m_state = Inactive;
    Row m_editBuffer;    // values while editing
    Row m_oldValues;     // values before the edit
    QSet<int> m_changed; // columns changed in this edit
    int m_insertedAt = -1;
    mutable QSet<QString> m_tableColumns;
    mutable QString m_tableColumnsFor;
};
