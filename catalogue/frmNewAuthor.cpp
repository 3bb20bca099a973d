#include "catalogue/frmNewAuthor.h"

#include "data/dmTamlo.h"

namespace {

// Leaving either name field reloads the duplicates; both conditions must
// hold, so an author without first name is never listed.
EditWindows::TNewRecordDialog::Setup authorSetup()
{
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
        QStringLiteral("Select a.id, a.Lastname, a.firstname, a.info, createdate, updatedate,\n"
                       "(select cu.lastname from readers cu where cu.id = a.createuser) as CreateUserName,\n"
                       "(select uu.lastname from readers uu where uu.id = a.updateuser) as UpdateUserName\n"
                       "FROM Authors a\n"
                       "WHERE\n"
                       "UPPER(Lastname) LIKE cast(:LASTNAME as varchar(8000)) escape '\\'\n"
                       "AND UPPER(Firstname) LIKE cast(:FIRSTNAME as varchar(8000)) escape '\\'"),
        QStringLiteral("AUTHORS_GEN"),
        QStringLiteral("INSERT into Authors (ID, Lastname, Firstname)\n"
                       "VALUES(:ID, :LASTNAME, :FIRSTNAME)"),
        &Tdmtamlo_sql::fAuthorID,
    };
}

} // namespace

TfrmNewAuthor::TfrmNewAuthor(Tdmtamlo_sql& dm, QWidget* parent) : TNewRecordDialog(dm, authorSetup(), parent)
{
}
