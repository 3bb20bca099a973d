#pragma once

#include <QDialog>

class Dataset;
class DatasetModel;
class QGroupBox;
class QLineEdit;
class QPushButton;
class QTableView;
class Tdmtamlo_sql;

// "frmNewAuthor" (caption "neuer Autor"): creates an author, or picks one of
// the possible duplicates, for the media window.
//
// The caller sets dm.fAuthorID := 0 and shows the dialog modally; when
// useThisRecord is 1 afterwards, dm.fAuthorID holds the author's ID.
class TfrmNewAuthor : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmNewAuthor(Tdmtamlo_sql& dm, QWidget* parent = nullptr);

    // 1 = an author was created or picked, 0 = cancelled.
    int useThisRecord = 0;

    // The possible duplicates (open after a name field was left).
    Dataset* duplicates() const { return qryDubletten; }

    void FormActivate();

public Q_SLOTS:
    void btnNewClick();
    void btnUseClick();
    void reject() override;

protected:
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void loadDuplicates();

    Tdmtamlo_sql& m_dm;
    Dataset* qryDubletten = nullptr;
    DatasetModel* dsDubletten = nullptr;
    QLineEdit* edLastname = nullptr;
    QLineEdit* edFirstname = nullptr;
    QGroupBox* gbDubletten = nullptr;
    QTableView* DBGrid1 = nullptr;
    QPushButton* btnNew = nullptr;
    QPushButton* btnUse = nullptr;
    QPushButton* btnCancel = nullptr;
};
