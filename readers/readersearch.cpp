/*
 * Turns the search dialog's filled fields into one parameterised select on readers, and formats a
 * found reader as the dialog's text block. searchParam supplies each placeholder and searchValue
 * or containsValue the value bound to it; the SQL and its parameters travel together in
 * ReaderSearchQuery.
 */
#include "readers/readersearch.h"

#include "data/sqltext.h"

#include <QStringList>

ReaderSearchQuery buildReaderSearch(const ReaderSearchCriteria& criteria)
{
    ReaderSearchQuery q;
    QStringList conditions;
    // The database upper-cases both sides, so letters like ß compare the same
    // way; the casts let a typed text be longer than the column, and an
    // over-long one is bound as null: it finds nobody.
    if (!criteria.barcode.isEmpty()) {
        // Barcode and e-mail are compared whole, the two names through containsValue with LIKE and
        // a backslash as escape character.
        conditions << QStringLiteral("barcode = ") + searchParam(QStringLiteral("BARCODE"));
        q.params.insert(QStringLiteral("BARCODE"), searchValue(criteria.barcode));
    }
    if (!criteria.lastName.isEmpty()) {
        conditions << QStringLiteral("upper(lastname) LIKE upper(%1) ESCAPE '\\'")
                          .arg(searchParam(QStringLiteral("LASTNAME")));
        q.params.insert(QStringLiteral("LASTNAME"), containsValue(criteria.lastName));
    }
    if (!criteria.firstName.isEmpty()) {
        conditions << QStringLiteral("upper(Firstname) LIKE upper(%1) ESCAPE '\\'")
                          .arg(searchParam(QStringLiteral("FIRSTNAME")));
        q.params.insert(QStringLiteral("FIRSTNAME"), containsValue(criteria.firstName));
    }
    if (!criteria.email.isEmpty()) {
        conditions << QStringLiteral("upper(EMail)=upper(%1)").arg(searchParam(QStringLiteral("EMAIL")));
        q.params.insert(QStringLiteral("EMAIL"), searchValue(criteria.email));
    }
    // Without a filled field the where clause still needs a condition, so 1=1 keeps the SQL valid
    // and selects every reader.
    if (conditions.isEmpty()) conditions << QStringLiteral("1=1");
    q.sql = QStringLiteral(
                "select id, Barcode, LastName, Firstname, Email, Street, zip, city from readers where\n") +
            conditions.join(QStringLiteral("\nAND "));
    return q;
}

QString readerInfoText(const QString& barcode, const QString& lastName, const QString& firstName,
                       const QString& zip, const QString& city, const QString& street, const QString& email)
{
    // Empty values still give all five lines, each with just its caption.
    return QStringList{QStringLiteral("Barcode: ") + barcode,
                       QStringLiteral("Name:    ") + lastName + QStringLiteral(",") + firstName,
                       QStringLiteral("Ort:     ") + zip + QStringLiteral(" ") + city,
                       QStringLiteral("Straße:  ") + street, QStringLiteral("EMail:   ") + email}
        .join(QStringLiteral("\n\r"));
}
