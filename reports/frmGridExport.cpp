/*
 * Runs the export dialog that writes a grid's visible columns to a CSV or XLSX file. The file
 * field and the format buttons keep each other in step through m_extension; OK calls exPortGrid,
 * which picks CreateCSVFile or CreateXLSFile on theGrid. Both take the columns from the grid's
 * header, read rows from the underlying Dataset or from the view's model, and hand the writing to
 * write, which shows a cancellable progress window on long runs and opens the finished file.
 */
#include "reports/frmGridExport.h"

#include "platform/DatasetModel.h"
#include "platform/Dialogs.h"
#include "platform/Shell.h"
#include "platform/uiApplication.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QProgressDialog>
#include <QPushButton>
#include <QRadioButton>
#include <QStandardPaths>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

#include <memory>

using namespace GridExport;

namespace {

// The grid's display is frozen while its whole list is read and written.
struct FrozenGrid
{
    // The destructor turns updates back on, so the grid paints again even when the export throws.
    explicit FrozenGrid(QTableView* grid) : m_grid(grid) { m_grid->setUpdatesEnabled(false); }
    ~FrozenGrid() { m_grid->setUpdatesEnabled(true); }
    QTableView* m_grid;
};

// A grid over some other model: what its cells show, as text.
class ModelRows : public RowSource
{
public:
    ModelRows(QAbstractItemModel* model, QList<int> sections)
        : m_model(model), m_sections(std::move(sections))
    {
    }
    // Advances one row, fetching from the model until that row exists or nothing more can be
    // fetched; the values are the display texts of the chosen sections.
    bool next(QVector<QVariant>& values) override
    {
        ++m_row;
        while (m_row >= m_model->rowCount() && m_model->canFetchMore({}))
            m_model->fetchMore({});
        if (m_row >= m_model->rowCount()) return false;
        values.resize(m_sections.size());
        for (int i = 0; i < m_sections.size(); ++i)
            values[i] = m_model->index(m_row, m_sections[i]).data(Qt::DisplayRole).toString();
        return true;
    }
    // -1 means the total is unknown while the model can still fetch rows.
    int total() const override { return m_model->canFetchMore({}) ? -1 : m_model->rowCount(); }

private:
    QAbstractItemModel* m_model;
    QList<int> m_sections;
    int m_row = -1;
};

// The visible sections of a grid in their order on screen.
QList<int> visibleSections(QTableView* grid)
{
    QList<int> sections;
    const QHeaderView* header = grid->horizontalHeader();
    for (int visual = 0; visual < header->count(); ++visual) {
        // Visual positions are mapped to logical sections, so moved columns export in their shown
        // order and hidden ones are skipped.
        const int logical = header->logicalIndex(visual);
        if (!header->isSectionHidden(logical)) sections << logical;
    }
    return sections;
}

std::unique_ptr<RowSource> rowsOf(QTableView* grid, const QList<Column>& columns)
{
    // A DatasetModel with a data set is read through DatasetRows over the data set itself by the
    // columns' fields; any other model falls back to display texts.
    if (auto* model = qobject_cast<DatasetModel*>(grid->model()); model && model->dataset())
        return std::make_unique<DatasetRows>(*model->dataset(), columns);
    return std::make_unique<ModelRows>(grid->model(), visibleSections(grid));
}

QString desktopFolder()
{
    const QString desktop = QStandardPaths::writableLocation(QStandardPaths::DesktopLocation);
    return !desktop.isEmpty() && QDir(desktop).exists() ? desktop : QDir::homePath();
}

} // namespace

TfrmGridExport::TfrmGridExport(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmGridExport"));
    setWindowTitle(QStringLiteral("frmGridExport"));
    setAttribute(Qt::WA_DeleteOnClose, false);

    auto* lblFile = new QLabel(QStringLiteral("Export speichern unter"), this);
    fnEdit = new QLineEdit(this);
    fnEdit->setObjectName(QStringLiteral("fnEdit"));
    fnEdit->setMinimumWidth(fontMetrics().averageCharWidth() * 60);
    lblFile->setBuddy(fnEdit);
    btnBrowse = new QToolButton(this);
    btnBrowse->setObjectName(QStringLiteral("btnBrowse"));
    btnBrowse->setText(QStringLiteral("…"));
    auto* fileRow = new QHBoxLayout;
    fileRow->addWidget(fnEdit, 1);
    fileRow->addWidget(btnBrowse);

    sRadioGroup1 = new QGroupBox(QStringLiteral("Ausgabeformat"), this);
    sRadioGroup1->setObjectName(QStringLiteral("sRadioGroup1"));
    rbCSV = new QRadioButton(QStringLiteral("CSV  (Textdatei, Semikolon als Trennzeichen)"), sRadioGroup1);
    rbCSV->setObjectName(QStringLiteral("rbCSV"));
    rbXLS = new QRadioButton(QStringLiteral("XLS  (Excel)"), sRadioGroup1);
    rbXLS->setObjectName(QStringLiteral("rbXLS"));
    rbCSV->setChecked(true);
    auto* formats = new QVBoxLayout(sRadioGroup1);
    formats->addWidget(rbCSV);
    formats->addWidget(rbXLS);

    btnOK = new QPushButton(QStringLiteral("OK"), this);
    btnOK->setObjectName(QStringLiteral("btnOK"));
    btnOK->setDefault(true);
    btnCancel = new QPushButton(QStringLiteral("abbrechen"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnOK);
    buttons->addWidget(btnCancel);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(lblFile);
    layout->addLayout(fileRow);
    layout->addWidget(sRadioGroup1);
    layout->addLayout(buttons);

    // Only rbXLS is connected: the two buttons exclude each other, so its toggle covers a change
    // in either direction.
    connect(rbXLS, &QRadioButton::toggled, this, [this] { sRadioGroup1Change(); });
    connect(fnEdit, &QLineEdit::editingFinished, this, [this] { fnEditChange(); });
    connect(btnBrowse, &QToolButton::clicked, this, [this] { btnBrowseClick(); });
    connect(btnOK, &QPushButton::clicked, this, [this] { btnOKClick(); });
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
}

int TfrmGridExport::itemIndex() const
{
    return rbXLS->isChecked() ? 1 : 0;
}

// Any index other than 1 selects CSV.
void TfrmGridExport::setItemIndex(int index)
{
    (index == 1 ? rbXLS : rbCSV)->setChecked(true);
}

void TfrmGridExport::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // FormActivate runs on the first showing only; later showings keep the field and format as
    // they were.
    if (!m_activated) {
        m_activated = true;
        FormActivate();
    }
}

void TfrmGridExport::FormActivate()
{
    // The default name has no extension; sRadioGroup1Change adds the one of the chosen format.
    if (fnEdit->text().isEmpty()) fnEdit->setText(desktopFolder() + QStringLiteral("/Tamlo_EXPORT"));
    sRadioGroup1Change();
}

void TfrmGridExport::sRadioGroup1Change()
{
    // The workbook is written by our own library: there is no Excel whose
    // version decides between .XLS and .XLSX.
    m_extension = itemIndex() == 1 ? QStringLiteral(".XLSX") : QStringLiteral(".CSV");
    // An empty field stays empty, so switching format never invents a name.
    if (!fnEdit->text().isEmpty()) fnEdit->setText(withExtension(fnEdit->text(), m_extension));
}

void TfrmGridExport::fnEditChange()
{
    // Only when editing ends: appending while the librarian types would put
    // the cursor behind the extension.
    const QString name = fnEdit->text();
    // Only a name without extension gets m_extension appended, so with CSV chosen "list" becomes
    // "list.CSV".
    if (!name.isEmpty() && extensionOf(name).isEmpty()) fnEdit->setText(name + m_extension);
}

void TfrmGridExport::btnBrowseClick()
{
    const QString filter = itemIndex() == 1 ? QStringLiteral("Excel-Arbeitsmappe (*.XLSX *.xlsx)")
                                            : QStringLiteral("Textdatei (*.CSV *.csv)");
    const QString name =
        Dialogs::instance().saveFileName(QStringLiteral("Export speichern unter"), fnEdit->text(), filter);
    if (name.isEmpty()) return;
    fnEdit->setText(name);
    // The picked name gets the format's extension if it has none.
    fnEditChange();
}

void TfrmGridExport::btnOKClick()
{
    try {
        exPortGrid();
    } catch (...) {
        // As any error no step caught: logged and shown.
        TamloApplication::handleException(std::current_exception(), this);
    }
    // accept runs after an error or a missing name too, so the dialog closes whatever the outcome.
    accept();
}

void TfrmGridExport::exPortGrid()
{
    // Completes the extension again before the name is read, so a name whose editing never
    // finished still gets one.
    fnEditChange();
    const QString name = fnEdit->text();
    if (name.isEmpty()) {
        Dialogs::instance().showMessage(QStringLiteral("Sie müssen zuerst eine Ausgabedatei angeben"));
        return;
    }
    // Without a grid nothing is written and no message is shown.
    if (!theGrid) return;
    if (itemIndex() == 1) {
        // An empty TabName is replaced for good, so later exports of this dialog keep the default
        // sheet name.
        if (TabName.isEmpty()) TabName = QStringLiteral("Tamlo-Export");
        CreateXLSFile(name, theGrid, TabName);
    } else {
        CreateCSVFile(name, theGrid);
    }
}

QList<Column> TfrmGridExport::gridColumns(QTableView* grid)
{
    QList<Column> columns;
    QAbstractItemModel* model = grid ? grid->model() : nullptr;
    if (!model) return columns;
    auto* datasetModel = qobject_cast<DatasetModel*>(model);
    const Dataset* ds = datasetModel ? datasetModel->dataset() : nullptr;
    for (const int logical : visibleSections(grid)) {
        const QString title = model->headerData(logical, Qt::Horizontal, Qt::DisplayRole).toString();
        // With a data set each column is built by column() from the field behind the section;
        // other models get a text column without a field.
        if (ds)
            columns << column(*ds, title, datasetModel->fieldAt(logical));
        else
            columns << Column{title, QString(), Kind::Text};
    }
    return columns;
}

bool TfrmGridExport::CreateCSVFile(const QString& filename, QTableView* myGrid)
{
    if (!myGrid || !myGrid->model()) return false;
    const QList<Column> columns = gridColumns(myGrid);
    // Created before the rows are read, so the grid stays frozen through the whole read and write
    // and is thawed when the function returns.
    const FrozenGrid frozen(myGrid);
    const auto rows = rowsOf(myGrid, columns);
    return write(filename,
                 [&](const Progress& progress) { return writeCsv(filename, columns, *rows, progress); });
}

bool TfrmGridExport::CreateXLSFile(const QString& filename, QTableView* myGrid, const QString& sHeader)
{
    // A workbook always gets its own extension, in the field too.
    const QString target = withExtension(filename, QStringLiteral(".XLSX"));
    // The field is updated before the grid checks, so it shows .XLSX even when nothing is written.
    if (!fnEdit->text().isEmpty()) fnEdit->setText(withExtension(fnEdit->text(), QStringLiteral(".XLSX")));
    if (!myGrid || !myGrid->model()) return false;
    const QList<Column> columns = gridColumns(myGrid);
    const FrozenGrid frozen(myGrid);
    const auto rows = rowsOf(myGrid, columns);
    return write(target, [&](const Progress& progress) {
        return writeXlsx(target, sHeader, columns, *rows, progress);
    });
}

bool TfrmGridExport::write(const QString& fileName, const std::function<Result(const Progress&)>& run)
{
    // A short export shows no progress window; a long one does, from half a
    // second on, with the number of records once the whole list is read.
    std::unique_ptr<QProgressDialog> bar;
    QElapsedTimer clock;
    clock.start();
    // The writer calls this with done and total; returning false asks it to stop. Nothing shows
    // during the first 500 ms, and while the total is unknown the bar's range stays 0 to 0, which
    // Qt draws as a busy indicator.
    const Progress progress = [&](int done, int total) {
        if (!bar) {
            if (clock.elapsed() < 500) return true;
            bar = std::make_unique<QProgressDialog>(QStringLiteral("Export läuft …"),
                                                    QStringLiteral("Abbrechen"), 0, 0, this);
            bar->setObjectName(QStringLiteral("pbExport"));
            bar->setWindowModality(Qt::WindowModal);
            bar->setMinimumDuration(0);
            bar->show();
        }
        // The maximum is set once a positive total arrives, for example 1200 after the last fetch.
        if (total > 0 && bar->maximum() != total) bar->setMaximum(total);
        bar->setValue(total > 0 ? done : 0);
        // Processing events keeps the window painted and lets its cancel button be clicked.
        QApplication::processEvents();
        return !bar->wasCanceled();
    };
    QApplication::setOverrideCursor(Qt::WaitCursor);
    Result result;
    try {
        result = run(progress);
    } catch (...) {
        // The wait cursor is restored before rethrowing, so an error does not leave it set.
        QApplication::restoreOverrideCursor();
        throw;
    }
    QApplication::restoreOverrideCursor();
    bar.reset();
    if (result != Result::Written) return false;
    // Any result other than Written returns false without opening anything; a written file is
    // opened with the system's program for it.
    if (QFileInfo::exists(fileName)) Shell::open(fileName);
    return true;
}
