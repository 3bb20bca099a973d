/*
 * Defines the "new publisher" dialog purely as a Setup for the shared TNewRecordDialog. Unlike the
 * author dialog, its second field (the city) is marked false and its list has no remarks column.
 */
#include "catalogue/frmNewPublisher.h"

#include "catalogue/referencesql.h"
#include "data/dmTamlo.h"

namespace {

// Only leaving the name field reloads the duplicates; both conditions must
// hold, so a publisher without city is never listed.
EditWindows::TNewRecordDialog::Setup publisherSetup()
{
    // The values fill Setup's members in declaration order. The two flags differ from the author
    // Setup: false for the city field and false after the column list.
    return {
        "frmNewPublisher",
        QStringLiteral("neuer Verlag"),
        {"edName", QStringLiteral("Verlag"), QStringLiteral("NAME"), true},
        {"edCity", QStringLiteral("Ort"), QStringLiteral("CITY"), false},
        {{QStringLiteral("NAME"), QStringLiteral("Verlag")},
         {QStringLiteral("CITY"), QStringLiteral("Ort")},
         {QStringLiteral("CREATEDATE"), QStringLiteral("angelegt am")},
         {QStringLiteral("CREATEUSERNAME"), QStringLiteral("angelegt von")},
         {QStringLiteral("UPDATEDATE"), QStringLiteral("geändert am")},
         {QStringLiteral("UPDATEUSERNAME"), QStringLiteral("geändert von")}},
        false,
        QStringLiteral("Verlag neu anlegen und verwenden"),
        QStringLiteral("Verlagaus Liste verwenden"),
        ReferenceSql::publisherDuplicatesSql(),
        QStringLiteral("PUBLISHERS_GEN"),
        ReferenceSql::publisherInsertSql(),
    };
}

} // namespace

TfrmNewPublisher::TfrmNewPublisher(Tdmtamlo_sql& dm, QWidget* parent)
    : TNewRecordDialog(dm, publisherSetup(), parent)
{
}
