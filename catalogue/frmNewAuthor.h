#pragma once

#include "catalogue/uiNewRecordDialog.h"

// "frmNewAuthor" (caption "neuer Autor"): creates an author, or picks one of
// the possible duplicates, for the media window.
//
// The caller sets dm.fAuthorID := 0 and shows the dialog modally; when
// useThisRecord is 1 afterwards, dm.fAuthorID holds the author's ID.
class TfrmNewAuthor : public EditWindows::TNewRecordDialog
{
    Q_OBJECT
public:
    explicit TfrmNewAuthor(Tdmtamlo_sql& dm, QWidget* parent = nullptr);
};
