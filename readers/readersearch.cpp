#include "readers/readersearch.h"

#include <QStringList>

ReaderSearchQuery buildReaderSearch(const ReaderSearchCriteria& criteria)
{
    ReaderSearchQuery q;
    QStringList conditions;
    // The database upper-cases both sides, so letters like ß compare the same
    // way; the casts let a typed text be longer than the column.
    if (!criteria.barcode.isEmpty()) {
        conditions << QStringLiteral("barcode = cast(:BARCODE as varchar(254))");
        q.params.insert(QStringLiteral("BARCODE"), criteria.barcode);
    }
    if (!criteria.lastName.isEmpty()) {
        conditions << QStringLiteral(
            "upper(lastname) LIKE upper(cast(:LASTNAME as varchar(254))) ESCAPE '\\'");
        q.params.insert(QStringLiteral("LASTNAME"),
                        QStringLiteral("%") + escapeLike(criteria.lastName) + QStringLiteral("%"));
    }
    if (!criteria.firstName.isEmpty()) {
        conditions << QStringLiteral(
            "upper(Firstname) LIKE upper(cast(:FIRSTNAME as varchar(254))) ESCAPE '\\'");
        q.params.insert(QStringLiteral("FIRSTNAME"),
                        QStringLiteral("%") + escapeLike(criteria.firstName) + QStringLiteral("%"));
    }
    if (!criteria.email.isEmpty()) {
        conditions << QStringLiteral("upper(EMail)=upper(cast(:EMAIL as varchar(254)))");
        q.params.insert(QStringLiteral("EMAIL"), criteria.email);
    }
    if (conditions.isEmpty()) conditions << QStringLiteral("1=1");
    q.sql = QStringLiteral(
                "select id, Barcode, LastName, Firstname, Email, Street, zip, city from readers where\n") +
            conditions.join(QStringLiteral("\nAND "));
    return q;
}

QString readerInfoText(const QString& barcode, const QString& lastName, const QString& firstName,
                       const QString& zip, const QString& city, const QString& street, const QString& email)
{
    return QStringList{QStringLiteral("Barcode: ") + barcode,
                       QStringLiteral("Name:    ") + lastName + QStringLiteral(",") + firstName,
                       QStringLiteral("Ort:     ") + zip + QStringLiteral(" ") + city,
                       QStringLiteral("Straße:  ") + street, QStringLiteral("EMail:   ") + email}
        .join(QStringLiteral("\n\r"));
}
