#pragma once

#include "catalogue/uiRecordWindow.h"

class QCheckBox;
class QLineEdit;
class QPlainTextEdit;

// "frmAuthors" (caption "Autoren bearbeiten"): browse, search, edit, create
// and delete authors, list an author's media; also the co-author picker.
//
// Picker use: set bSelectAuthor before showing the window modally; when
// bUseThisRecord is true afterwards, the picked author is the current row of
// dm.qryAuthors. bSelectAuthor is reset on every closing.
class TfrmAuthors : public EditWindows::TRecordWindow
{
    Q_OBJECT
public:
    explicit TfrmAuthors(Tdmtamlo_sql& dm, QWidget* parent = nullptr);

    // Set by the caller before showing: the window serves as picker.
    bool bSelectAuthor = false;
    // The librarian closed with the save button.
    bool bUseThisRecord = false;

    void FormActivate() override;

protected:
    QWidget* firstField() const override;
    void afterSave() override { bUseThisRecord = true; }
    void afterCancel() override { bUseThisRecord = false; }
    void afterClose() override { bSelectAuthor = false; }
    void showEvent(QShowEvent* event) override;

private:
    QLineEdit* edLastname = nullptr;
    QLineEdit* edFirstname = nullptr;
    QCheckBox* cbChecked = nullptr;
    QPlainTextEdit* mmInfo = nullptr;
};
