/*
 * Turns a SeedRows table into one parameterised insert statement plus a parameter map per row,
 * then runs that statement once for each row on a connection or a transaction.
 */
#include "support/SeedRows.h"

#include <QtGlobal>

QString SeedRows::insertSql() const
{
    QStringList names;
    for (const QString& c : columns)
        names << QLatin1Char(':') + c;
    // Table t with columns ID and NAME gives insert into t (ID, NAME) values (:ID, :NAME).
    return QStringLiteral("insert into %1 (%2) values (%3)")
        .arg(table, columns.join(QStringLiteral(", ")), names.join(QStringLiteral(", ")));
}

SqlParams SeedRows::params(int i) const
{
    const QVariantList& row = rows.at(i);
    if (row.size() != columns.size())
        qFatal("seed row %d of %s has %d values for %d columns", i, qPrintable(table), int(row.size()),
               int(columns.size()));
    SqlParams p;
    for (int c = 0; c < columns.size(); ++c)
        p.insert(columns.at(c), row.at(c));
    return p;
}

void SeedRows::insertInto(Connection& conn) const
{
    const QString sql = insertSql();
    for (int i = 0; i < rows.size(); ++i)
        conn.execute(sql, params(i));
}

void SeedRows::insertInto(Transaction& tx) const
{
    const QString sql = insertSql();
    for (int i = 0; i < rows.size(); ++i)
        tx.execute(sql, params(i));
}
