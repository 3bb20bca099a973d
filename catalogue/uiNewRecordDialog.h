#pragma once

#include "platform/DatasetModel.h"

#include <QDialog>
#include <optional>

class Dataset;
class QGroupBox;
class QLineEdit;
class QPushButton;
class QTableView;
class Tdmtamlo_sql;

namespace EditWindows {

// The new-author and new-publisher dialogs: two fields, the possible
// duplicates below them, create-and-use, use-from-list and cancel.
//
// The caller shows the dialog modally; chosenId() then holds the created or
// picked record's ID (none when the dialog was cancelled).
class TNewRecordDialog : public QDialog
{
    Q_OBJECT
public:
    // What the two dialogs differ in.
    struct Field
    {
        const char* objectName;
        QString label;
        QString param; // the column, also the SQL parameter's name
        // Leaving it reloads the duplicates.
        bool reloads;
    };
    struct Setup
    {
        const char* objectName;
        QString caption;
        Field first;
        Field second;
        QList<DatasetModel::Column> columns;
        // INFO is shown cut to its first 50 characters.
        bool cutInfo;
        QString newCaption;
        QString useCaption;
        // Both fields as "%text%" patterns, upper case, by their names.
        QString duplicatesSql;
        QString generator;
        // :ID and both fields by their names.
        QString insertSql;
    };

    // 1 = a record was created or picked, 0 = cancelled.
    int useThisRecord = 0;
    // The record created or picked; none unless useThisRecord is 1.
    std::optional<int> chosenId() const
    {
        return useThisRecord == 1 ? std::optional<int>(m_chosenId) : std::nullopt;
    }

    // The possible duplicates (open after a listed field was left).
    Dataset* duplicates() const { return qryDubletten; }

    void FormActivate();

public Q_SLOTS:
    void btnNewClick();
    void btnUseClick();
    void reject() override;

protected:
    TNewRecordDialog(Tdmtamlo_sql& dm, const Setup& setup, QWidget* parent);

    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

    Tdmtamlo_sql& m_dm;
    Dataset* qryDubletten = nullptr;
    DatasetModel* dsDubletten = nullptr;
    QLineEdit* edFirst = nullptr;
    QLineEdit* edSecond = nullptr;
    QGroupBox* gbDubletten = nullptr;
    QTableView* DBGrid1 = nullptr;
    QPushButton* btnNew = nullptr;
    QPushButton* btnUse = nullptr;
    QPushButton* btnCancel = nullptr;

private:
    void loadDuplicates();

    Setup m_setup;

    int m_chosenId = 0;
};

} // namespace EditWindows
