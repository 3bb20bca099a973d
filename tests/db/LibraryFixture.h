/*
 * Wraps one Connection, owned by the caller, with helpers that seed readers, media and settings
 * rows and call the lending, return and due-date procedures, so the tests read as steps instead of
 * SQL. Inserts hand back the new id through "returning id", updates address rows by id, and the
 * procedure helpers return the output parameters as a map. The EAN-13 helpers compute expected
 * barcodes on the client, so tests can compare them with what the database writes.
 */
#pragma once

#include "platform/Connection.h"

#include <QDate>
#include <QStringList>
#include <QVariantMap>

// The rows and calls the database tests build on: readers, media, settings
// and the booking procedure, on a fresh copy of the empty database.
class Library
{
public:
    // Holds a reference only: the Connection must outlive the fixture, and every helper runs on
    // it.
    explicit Library(Connection& conn) : m_conn(conn) {}

    // Procedures work with the server's date.
    QDate today() { return m_conn.scalar(QStringLiteral("select current_date from rdb$database")).toDate(); }

    // A grade of 0 or below stores a null class; the first name is always 'Max'.
    int reader(int grade = 0, const QString& lastName = QStringLiteral("Muster"))
    {
        return m_conn
            .scalar(QStringLiteral("insert into readers (lastname, firstname, class) values (:L, 'Max', :C) "
                                   "returning id"),
                    {{"L", lastName}, {"C", grade > 0 ? QVariant(grade) : QVariant()}})
            .toInt();
    }

    // A medium of media type 1 titled "Testbuch" unless the columns say otherwise.
    int book(SqlParams columns = {})
    {
        // Defaults fill only missing keys, so a caller's TITLE or MEDIATYPE wins; book({{"ISBN",
        // x}}) still gets TITLE 'Testbuch' and MEDIATYPE 1.
        if (!columns.contains(QStringLiteral("TITLE")))
            columns.insert(QStringLiteral("TITLE"), QStringLiteral("Testbuch"));
        if (!columns.contains(QStringLiteral("MEDIATYPE"))) columns.insert(QStringLiteral("MEDIATYPE"), 1);
        const QStringList names = columns.keys();
        QStringList params;
        // Placeholders are built from the same key list as the column names, so each column pairs
        // with its own :name whatever order keys() yields.
        for (const QString& n : names)
            params << ':' + n;
        return m_conn
            .scalar(QStringLiteral("insert into books (%1) values (%2) returning id")
                        .arg(names.join(QStringLiteral(", ")), params.join(QStringLiteral(", "))),
                    columns)
            .toInt();
    }

    // Table and column names are pasted into the SQL text while values are bound:
    // update("mediatypes", 1, {{"MAXPERIOD", 21}}) runs "update mediatypes set MAXPERIOD =
    // :MAXPERIOD where id = :KEY_ID".
    void update(const QString& table, int id, const SqlParams& values)
    {
        QStringList sets;
        for (auto it = values.begin(); it != values.end(); ++it)
            sets << it.key() + QStringLiteral(" = :") + it.key();
        SqlParams p = values;
        // The row id goes under KEY_ID so it cannot clash with a column named ID among the values
        // being set.
        p.insert(QStringLiteral("KEY_ID"), id);
        m_conn.execute(
            QStringLiteral("update %1 set %2 where id = :KEY_ID").arg(table, sets.join(QStringLiteral(", "))),
            p);
    }
    // Settings are kept in the row with id 1.
    void setSettings(const SqlParams& values) { update(QStringLiteral("settings"), 1, values); }

    QVariantMap lend(int bookId, int readerId, int userId = 7)
    {
        return m_conn.callProcedure(QStringLiteral("P_PROTOCOL"), {{"P_IOTYPE", QStringLiteral("O")},
                                                                   {"P_READERID", readerId},
                                                                   {"P_BOOKID", bookId},
                                                                   {"P_USERID", userId},
                                                                   {"P_MANDANT", 1}});
    }
    // The reader is passed as 0; the tests still expect R_READERID to name the borrower.
    QVariantMap giveBack(int bookId, int userId = 7)
    {
        return m_conn.callProcedure(QStringLiteral("P_PROTOCOL"), {{"P_IOTYPE", QStringLiteral("I")},
                                                                   {"P_READERID", 0},
                                                                   {"P_BOOKID", bookId},
                                                                   {"P_USERID", userId},
                                                                   {"P_MANDANT", 1}});
    }
    QDate backDate(int bookId, int readerId, int extend = 0)
    {
        return m_conn
            .callProcedure(QStringLiteral("P_GETBACKDATE"),
                           {{"P_EXTEND", extend}, {"P_BOOKID", bookId}, {"P_READERID", readerId}})
            .value(QStringLiteral("P_BACKDATE"))
            .toDate();
    }

    // Also used to read one integer column of one row; a null result reads as 0.
    int count(const QString& sql, const SqlParams& params = {}) { return m_conn.scalar(sql, params).toInt(); }

    // EAN-13 computed here, independently of the database's own function.
    static QString ean13(const QString& body)
    {
        // EAN-13 check digit over the first twelve characters, weighted 1,3,1,3…: mediaCode(1) has
        // body 200000100001, sum 2+1+3 = 6, check (10 − 6) % 10 = 4, giving 2000001000014.
        int sum = 0;
        for (int i = 0; i < 12; ++i)
            sum += body.at(i).digitValue() * (i % 2 == 0 ? 1 : 3);
        return body + QString::number((10 - sum % 10) % 10);
    }
    static QString mediaCode(int runningNumber)
    {
        // The running number is zero-padded to five digits after 2000001, so 42 becomes the body
        // 200000100042.
        return ean13(QStringLiteral("2000001") +
                     QStringLiteral("%1").arg(runningNumber, 5, 10, QLatin1Char('0')));
    }

private:
    Connection& m_conn;
};
