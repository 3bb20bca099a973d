#pragma once

#include <QDialog>

class DatasetModel;
class QAction;
class QPlainTextEdit;
class QPushButton;
class QTableView;
class Tdmtamlo_sql;

// "SQL Editor": an administrator's own statement against the library
// database, its rows in a grid that can be exported. Created at start and
// kept; shown without blocking the other windows. Releasing F9 anywhere in
// the window runs the statement.
class TfrmSqlEditor : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmSqlEditor(Tdmtamlo_sql& dm, QWidget* parent = nullptr);
    ~TfrmSqlEditor() override;

    // "Ausführen".
    void Ausfuehren();
    QTableView* grid() const { return dbgResult; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void exportGrid();

    Tdmtamlo_sql& m_dm;
    QPlainTextEdit* memSQL = nullptr;
    QPushButton* btnAusfuehren = nullptr;
    QTableView* dbgResult = nullptr;
    DatasetModel* m_model = nullptr;
    QAction* mnExport = nullptr;
    bool m_watching = false;
};
