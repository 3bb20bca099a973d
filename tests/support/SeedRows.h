#pragma once

#include "platform/Connection.h"

#include <QList>
#include <QStringList>
#include <QVariant>

// The rows a test library starts with, written as a table: the columns named
// once, then one list of values per row (QVariant() stands for NULL).
struct SeedRows
{
    QString table;
    QStringList columns;
    QList<QVariantList> rows;

    // The insert statement with one named parameter per column.
    QString insertSql() const;
    // The parameters of row i.
    SqlParams params(int i) const;
    // Inserts every row; a row with another number of values than columns stops the test run.
    void insertInto(Connection& conn) const;
    void insertInto(Transaction& tx) const;
};
