/*
 * Lets the librarian choose among several readers. All behaviour lives in TfrmSelectRow; this
 * constructor only passes the window's names, the prompt shown when a search finds several
 * readers, and six grid columns, each a dataset field paired with a German heading.
 */
#include "readers/fSelectReader.h"

TfrmSelectReader::TfrmSelectReader(Tdmtamlo_sql& dm, QWidget* parent)
    : TfrmSelectRow(dm, QStringLiteral("frmSelectReader"), QStringLiteral("frmSelectReader"),
                    QStringLiteral("Es wurden mehrere Leser mit dem angegebenen Namen gefunden. Bitte wählen "
                                   "Sie den gesuchten Leser aus."),
                    {{QStringLiteral("FIRSTNAME"), QStringLiteral("Vorname")},
                     {QStringLiteral("LASTNAME"), QStringLiteral("Nachname")},
                     {QStringLiteral("CLASSNAME"), QStringLiteral("Klasse")},
                     {QStringLiteral("ZIP"), QStringLiteral("PLZ")},
                     {QStringLiteral("CITY"), QStringLiteral("Ort")},
                     {QStringLiteral("STREET"), QStringLiteral("Straße")}},
                    parent)
{
}
