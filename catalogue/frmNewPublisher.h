#pragma once

#include "catalogue/uiNewRecordDialog.h"

// "frmNewPublisher" (caption "neuer Verlag"): creates a publisher, or picks
// one of the possible duplicates, for the media window.
//
// The caller shows the dialog modally; chosenId() then holds the publisher's ID.
class TfrmNewPublisher : public EditWindows::TNewRecordDialog
{
    Q_OBJECT
public:
    explicit TfrmNewPublisher(Tdmtamlo_sql& dm, QWidget* parent = nullptr);
};
