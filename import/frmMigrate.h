#pragma once

#include "import/migrate.h"

#include <QDialog>
#include <QHash>

class QGroupBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class Tdmtamlo_sql;

// "Datenmigration aus Tamlo-Version 2.9": checks the old data folder when
// opened and takes its data over with "Daten übertragen", one label per step
// with its progress. Created for one use and shown modally.
class TfrmMigrate : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmMigrate(Tdmtamlo_sql& dm, QWidget* parent = nullptr);

    // Checks the old data in the chosen folder (as opening the window does).
    void FormShow();
    void btnSelectFolderClick();
    void btnMigrateClick(); // "Daten übertragen"

    QString folder() const;
    void setFolder(const QString& folder);
    const Migrate::OldDataCheck& lastCheck() const { return m_check; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    void stepStarted(Migrate::Step step, int rows);
    void rowDone(int row);
    void stepFinished(Migrate::Step step, int taken);
    void setBold(QLabel* label, bool bold);

    Tdmtamlo_sql& m_dm;
    Migrate::OldDataCheck m_check;
    QLabel* lblInfo = nullptr;
    QLineEdit* edOldFolder = nullptr;
    QPushButton* btnSelectFolder = nullptr;
    QGroupBox* gbTable = nullptr;
    QProgressBar* pbTable = nullptr;
    QHash<int, QLabel*> m_stepLabels; // by Migrate::Step
    QPushButton* btnMigrate = nullptr;
    QPushButton* btnClose = nullptr;
    bool m_shown = false;
};
