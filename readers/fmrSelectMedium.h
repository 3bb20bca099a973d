#pragma once

#include "readers/frmSelectRow.h"

// "Titel auswählen": the librarian picks one medium out of several found by
// the same number. The list (the old dsMediaList) is the data module's
// qryGeneric unless setDataSet says otherwise; after OK the caller reads the
// data set's current row or selectedMedium.
class TfmrSelectMedium : public TfrmSelectRow
{
    Q_OBJECT
public:
    explicit TfmrSelectMedium(Tdmtamlo_sql& dm, QWidget* parent = nullptr);

    // ID of the chosen medium.
    int selectedMedium = 0;

protected:
    void choiceMade(bool ok) override;
};
