/*
 * Fills the choice window with a five-column list of media, read from the data module's
 * qryGeneric. After OK, the ID of the row under the cursor is stored in selectedMedium.
 */
#include "readers/fmrSelectMedium.h"

#include "data/dmTamlo.h"
#include "platform/Dataset.h"

#include <QTableView>

TfmrSelectMedium::TfmrSelectMedium(Tdmtamlo_sql& dm, QWidget* parent)
    : TfrmSelectRow(
          dm, QStringLiteral("fmrSelectMedium"), QStringLiteral("Titel auswählen"),
          QStringLiteral("Es wurden mehrere Medien mit der angegebenen Nummer gefunden. Bitte wählen "
                         "Sie den gesuchten Titel aus."),
          {{QStringLiteral("TITLE"), QStringLiteral("Titel")},
           {QStringLiteral("INVENTORYNO"), QStringLiteral("Inv.-Nummer")},
           {QStringLiteral("BARCODE"), QStringLiteral("BARCODE")},
           {QStringLiteral("AUTHORNAME"), QStringLiteral("Autor")},
           {QStringLiteral("READERNAME"), QStringLiteral("ausgeliehen an")}},
          parent)
{
    // The grid keeps the focus whenever the window comes back.
    m_activationFocus = DBGrid1;
    setDataSet(dm.qryGeneric);
}

void TfmrSelectMedium::choiceMade(bool ok)
{
    TfrmSelectRow::choiceMade(ok);
    // On cancel selectedMedium keeps its old value; on OK it becomes 0 when there is no data set
    // or no current row.
    if (ok)
        selectedMedium = m_dataset && m_dataset->hasCurrentRow() ? m_dataset->toInt(QStringLiteral("ID")) : 0;
}
