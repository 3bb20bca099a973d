#pragma once

#include "readers/frmSelectRow.h"

// "frmSelectReader": the librarian picks one reader out of a search result
// (the old DataSource1 is the list handed with setDataSet).
class TfrmSelectReader : public TfrmSelectRow
{
    Q_OBJECT
public:
    explicit TfrmSelectReader(Tdmtamlo_sql& dm, QWidget* parent = nullptr);
};
