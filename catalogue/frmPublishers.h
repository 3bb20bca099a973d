#pragma once

#include "catalogue/uiRecordWindow.h"

// "frmPublishers" (caption "Verlage bearbeiten"): browse, search, edit,
// create and delete publishers, with the lists of a publisher's media and of
// the authors published there. Shown modally; no result.
class TfrmPublishers : public EditWindows::TRecordWindow
{
    Q_OBJECT
public:
    explicit TfrmPublishers(Tdmtamlo_sql& dm, QWidget* parent = nullptr);

    // Double click in the "Autoren" list: locates the author in dm.qryAuthors
    // and shows the authors window. Empty = nothing. The lead wires it.
    std::function<void(int authorId)> showAuthor;

    void FormActivate() override;

protected:
    QWidget* firstField() const override;

private:
    QWidget* buildDetails();

    QLineEdit* edName = nullptr;
    QLineEdit* edZip = nullptr;
    QLineEdit* edCity = nullptr;
    QLineEdit* edStreet = nullptr;
    QLineEdit* edPostcode = nullptr;
    QLineEdit* edPhone = nullptr;
    QLineEdit* edFax = nullptr;
    QLineEdit* edEmail = nullptr;
};
