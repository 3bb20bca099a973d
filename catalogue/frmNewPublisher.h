#pragma once

#include "catalogue/uiNewRecordDialog.h"

// "frmNewPublisher" (caption "neuer Verlag"): creates a publisher, or picks
// one of the possible duplicates, for the media window.
//
// The caller sets dm.fPublisherID := 0 and shows the dialog modally; when
// useThisRecord is 1 afterwards, dm.fPublisherID holds the publisher's ID.
class TfrmNewPublisher : public EditWindows::TNewRecordDialog
{
    Q_OBJECT
public:
    explicit TfrmNewPublisher(Tdmtamlo_sql& dm, QWidget* parent = nullptr);
};
