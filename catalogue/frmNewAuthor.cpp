/*
 * Defines the "new author" dialog purely as a Setup for the shared TNewRecordDialog, which does
 * all the work. The Setup names two required name fields, the columns and German headers of the
 * duplicate list, the two button captions and the SQL texts from ReferenceSql.
 */
#include "catalogue/frmNewAuthor.h"

#include "catalogue/referencesql.h"
#include "data/dmTamlo.h"

namespace {

// Leaving either name field reloads the duplicates; both conditions must
// hold, so an author without first name is never listed.
EditWindows::TNewRecordDialog::Setup authorSetup()
{
    // The braced values are assigned to Setup's members in declaration order, so they must stay in
    // the order that Setup declares them. The duplicate list shows the name, the remarks and the
    // four audit columns.
    return {
        "frmNewAuthor",
        QStringLiteral("neuer Autor"),
        {"edLastname", QStringLiteral("Nachname"), QStringLiteral("LASTNAME"), true},
        {"edFirstname", QStringLiteral("Vorname"), QStringLiteral("FIRSTNAME"), true},
        {{QStringLiteral("LASTNAME"), QStringLiteral("Nachname")},
         {QStringLiteral("FIRSTNAME"), QStringLiteral("Vorname")},
         {QStringLiteral("INFO"), QStringLiteral("Bemerkungen")},
         {QStringLiteral("CREATEDATE"), QStringLiteral("angelegt am")},
         {QStringLiteral("CREATEUSERNAME"), QStringLiteral("angelegt von")},
         {QStringLiteral("UPDATEDATE"), QStringLiteral("geändert am")},
         {QStringLiteral("UPDATEUSERNAME"), QStringLiteral("geändert von")}},
        true,
        QStringLiteral("Autor neu anlegen und verwenden"),
        QStringLiteral("Autor aus Liste verwenden"),
        ReferenceSql::authorDuplicatesSql(),
        QStringLiteral("AUTHORS_GEN"),
        ReferenceSql::authorInsertSql(),
    };
}

} // namespace

TfrmNewAuthor::TfrmNewAuthor(Tdmtamlo_sql& dm, QWidget* parent) : TNewRecordDialog(dm, authorSetup(), parent)
{
}
