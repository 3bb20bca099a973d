#include "catalogue/frmNewPublisher.h"

#include "data/dmTamlo.h"

namespace {

// Only leaving the name field reloads the duplicates; both conditions must
// hold, so a publisher without city is never listed.
EditWindows::TNewRecordDialog::Setup publisherSetup()
{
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
        QStringLiteral("Select p.id, p.Name, p.City, createdate, updatedate,\n"
                       "(select cu.lastname from readers cu where cu.id = p.createuser) as CreateUserName,\n"
                       "(select uu.lastname from readers uu where uu.id = p.updateuser) as UpdateUserName\n"
                       "FROM Publishers p\n"
                       "WHERE\n"
                       "UPPER(Name) LIKE cast(:NAME as varchar(8000)) escape '\\'\n"
                       "AND UPPER(City) LIKE cast(:CITY as varchar(8000)) escape '\\'"),
        QStringLiteral("PUBLISHERS_GEN"),
        QStringLiteral("INSERT into Publishers (ID, Name, City)\n"
                       "VALUES(:ID, :NAME, :CITY)"),
        &Tdmtamlo_sql::fPublisherID,
    };
}

} // namespace

TfrmNewPublisher::TfrmNewPublisher(Tdmtamlo_sql& dm, QWidget* parent)
    : TNewRecordDialog(dm, publisherSetup(), parent)
{
}
