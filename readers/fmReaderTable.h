#pragma once

#include <QWidget>

class QAction;
class QLabel;
class QMenu;
class QTableView;
class ReadersTableModel;
class Tdmtamlo_sql;

// The readers window's page "Tabelle": all readers of the list in a table,
// typed into in place while the write right allows it, rows marked for the
// bulk commands of its popup menu. The window says what the commands do.
class TfmReaderTable : public QWidget
{
    Q_OBJECT
public:
    explicit TfmReaderTable(Tdmtamlo_sql& dm, QWidget* parent = nullptr);

    ReadersTableModel* model() const { return m_model; }
    // Typing into cells and marking rows need the write right.
    void setWritable(bool write);
    bool isWritable() const { return m_writable; }
    // Enter marks or unmarks the row under the cursor; Shift with an arrow
    // marks where the cursor was and where it goes.
    void markKey(int key);

    QTableView* dbgReaders = nullptr;
    QLabel* lblMarked = nullptr;
    QMenu* pmReaders = nullptr;
    QAction* mnMultiEdit = nullptr;
    QAction* mnDeleteMarked = nullptr;
    QAction* mnExport = nullptr;
    QAction* mnResetLayout = nullptr;

private:
    void buildMenu();
    void updateMarkedLabel(int count);

    Tdmtamlo_sql& m_dm;
    ReadersTableModel* m_model = nullptr;
    bool m_writable = true;
};
