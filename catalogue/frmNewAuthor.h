#pragma once

#include "catalogue/uiNewRecordDialog.h"

// "frmNewAuthor" (caption "neuer Autor"): creates an author, or picks one of
// the possible duplicates, for the media window.
//
// The caller shows the dialog modally; chosenId() then holds the author's ID.
class TfrmNewAuthor : public EditWindows::TNewRecordDialog
{
    Q_OBJECT
public:
    explicit TfrmNewAuthor(Tdmtamlo_sql& dm, QWidget* parent = nullptr);
};
