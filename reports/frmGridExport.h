#pragma once

#include "reports/gridexport.h"

#include <QDialog>
#include <QString>

class QGroupBox;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTableView;
class QToolButton;

// The grid export window: writes the rows of a list grid as a text file or an
// Excel workbook and opens the file with the program the desktop associates
// with it. A caller creates a new one per export, sets theGrid and TabName
// and shows it modally.
class TfrmGridExport : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmGridExport(QWidget* parent = nullptr);

    // --- set by the caller ---
    QTableView* theGrid = nullptr;
    // The workbook's sheet name; "Tamlo-Export" when empty.
    QString TabName;

    // The grid's visible columns in their order on screen, with their titles.
    static QList<GridExport::Column> gridColumns(QTableView* grid);

    // --- handlers (public so that tests drive them) ---
    // An empty file field gets the desktop folder + "/Tamlo_EXPORT".
    void FormActivate();
    // The format chosen: the extension follows it, also in the file field.
    void sRadioGroup1Change();
    // A file name without an extension gets the format's.
    void fnEditChange();
    void btnBrowseClick();
    void btnOKClick();
    // The export for the current settings.
    void exPortGrid();
    // Write the grid's records; false when nothing was written (cancelled).
    // Throw GridExport::WriteError.
    bool CreateCSVFile(const QString& filename, QTableView* myGrid);
    bool CreateXLSFile(const QString& filename, QTableView* myGrid, const QString& sHeader);

    // ".CSV" or ".XLSX"
    const QString& extension() const { return m_extension; }
    // The format: 0 text, 1 workbook.
    int itemIndex() const;
    void setItemIndex(int index);

    // --- controls ---
    QLineEdit* fnEdit = nullptr;
    QToolButton* btnBrowse = nullptr;
    QGroupBox* sRadioGroup1 = nullptr;
    QRadioButton* rbCSV = nullptr;
    QRadioButton* rbXLS = nullptr;
    QPushButton* btnOK = nullptr;
    QPushButton* btnCancel = nullptr;

protected:
    void showEvent(QShowEvent* event) override;

private:
    // Runs one writer with the hourglass and, for long lists, a progress
    // window with "Abbrechen".
    bool write(const QString& fileName,
               const std::function<GridExport::Result(const GridExport::Progress&)>& run);

    QString m_extension = QStringLiteral(".CSV");
    bool m_activated = false;
};
