// The page "Druckvorlagen" of the settings window: one row per template key
// with its file, its location ("DB"/"Datei"), the version choice and the
// standard template. Storing goes through the report-template store.
#include "admin/frmSettings.h"

#include "admin/updates.h"
#include "data/dmTamlo.h"
#include "data/settings.h"
#include "platform/Dataset.h"
#include "platform/Dialogs.h"
#include "platform/Shell.h"
#include "reports/frmSelectTemplateVersion.h"
#include "reports/reportstore.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {
// Shows an exception's message in an error dialog; fromStdString reads what() as UTF-8.
void showError(const std::exception& e)
{
    Dialogs::instance().error(QString::fromStdString(e.what()));
}
} // namespace

// Builds the template page: the folder row, then a grid with a header row and one row per settings
// report column, then the button that moves all templates into the database. Each grid row's
// widgets are recorded in a TemplateRow appended to m_templates, and their object names end with
// the row's key.
void TfrmSettings::buildTemplatesPage()
{
    QVBoxLayout* page = nullptr;
    addPage(QStringLiteral("Druckvorlagen"), QStringLiteral("tsTemplates"), &page);
    QWidget* box =
        addGroup(page, QStringLiteral("Druckvorlagen"), QStringLiteral("gbDruckvorlagen"))->content();
    auto* l = new QVBoxLayout(box);

    auto* folderRow = new QHBoxLayout;
    edRepPath = new QLineEdit(box);
    edRepPath->setObjectName(QStringLiteral("edRepPath"));
    auto* btnOpen = new QPushButton(QStringLiteral("in Explorer öffnen"), box);
    btnOpen->setObjectName(QStringLiteral("btnOpenRepPath"));
    connect(btnOpen, &QPushButton::clicked, this, &TfrmSettings::btnOpenRepPathClick);
    folderRow->addWidget(new QLabel(QStringLiteral("Ordner für die Druckvorlagen"), box));
    folderRow->addWidget(edRepPath, 1);
    folderRow->addWidget(btnOpen);
    l->addLayout(folderRow);

    auto* grid = new QGridLayout;
    const QStringList headers{QStringLiteral("Vorlage"), QStringLiteral("Ordner und Dateiname"),
                              QStringLiteral("Speicherort"), QStringLiteral("Aktionen")};
    for (int c = 0; c < headers.size(); ++c) {
        auto* h = new QLabel(headers.at(c), box);
        h->setStyleSheet(QStringLiteral("font-weight: bold;"));
        // The "Aktionen" header spans columns 3 and 4, above each row's version and standard
        // buttons.
        grid->addWidget(h, 0, c, 1, c == 3 ? 2 : 1);
    }
    int r = 1;
    for (const QString& key : TSettings::reportColumns()) {
        const ReportStore::TemplateKey* k = ReportStore::findKey(key);
        TemplateRow row;
        // A column known to ReportStore takes the store's spelling of the key and its label; an
        // unknown one falls back to the column name for both.
        row.key = k ? k->key : key;
        row.file = new QLineEdit(box);
        row.file->setObjectName(QStringLiteral("ed") + row.key);
        row.file->setMinimumWidth(260);
        row.location = new QComboBox(box);
        row.location->setObjectName(QStringLiteral("cb") + row.key);
        row.location->addItems({QStringLiteral("DB"), QStringLiteral("Datei")});
        row.version = new QPushButton(QStringLiteral("Backup-Version auswählen"), box);
        row.version->setObjectName(QStringLiteral("btnVersion") + row.key);
        row.standard = new QPushButton(QStringLiteral("Standard"), box);
        row.standard->setObjectName(QStringLiteral("btnStandard") + row.key);
        grid->addWidget(new QLabel(k ? k->label : key, box), r, 0);
        grid->addWidget(row.file, r, 1);
        grid->addWidget(row.location, r, 2);
        grid->addWidget(row.version, r, 3);
        grid->addWidget(row.standard, r, 4);
        // Handlers capture the key by value and look the row up when they run, so none of them
        // holds a reference into m_templates, which is still growing in this loop.
        const QString rowKey = row.key;
        connect(row.location, &QComboBox::currentIndexChanged, this,
                [this, rowKey] { templateLocationChange(rowKey); });
        connect(row.version, &QPushButton::clicked, this, [this, rowKey] { templateVersionClick(rowKey); });
        connect(row.standard, &QPushButton::clicked, this, [this, rowKey] { templateStandardClick(rowKey); });
        // Only user typing marks the settings changed here; code that calls setText sets
        // changeMark itself where needed.
        connect(row.file, &QLineEdit::textEdited, this, [this] { changeMark = true; });
        m_templates << row;
        ++r;
    }
    grid->setColumnStretch(1, 1);
    l->addLayout(grid);

    auto* bottom = new QHBoxLayout;
    auto* btnAll = new QPushButton(QStringLiteral("alle Vorlagen in die Datenbank übernehmen"), box);
    btnAll->setObjectName(QStringLiteral("btnAllTemplatesToDB"));
    connect(btnAll, &QPushButton::clicked, this, &TfrmSettings::btnAllTemplatesToDBClick);
    auto* hint =
        new QLabel(QStringLiteral("Bei Netzwerk-Installationen (Mehrplatz) wird empfohlen, die Vorlagen in "
                                  "die Datenbank zu übernehmen."),
                   box);
    hint->setWordWrap(true);
    bottom->addWidget(btnAll);
    bottom->addWidget(hint, 1);
    l->addLayout(bottom);
    connect(edRepPath, &QLineEdit::textEdited, this, [this] { changeMark = true; });
    page->addStretch();
}

// Linear search with a case-insensitive key match. The first matching row wins, and an unknown key
// yields nullptr, which each caller checks.
TfrmSettings::TemplateRow* TfrmSettings::templateRow(const QString& key)
{
    for (TemplateRow& row : m_templates)
        if (row.key.compare(key, Qt::CaseInsensitive) == 0) return &row;
    return nullptr;
}

void TfrmSettings::fillTemplateRows()
{
    for (TemplateRow& row : m_templates) {
        try {
            // Blocking the combo box keeps templateLocationChange from running, so loading a
            // location neither marks the settings changed nor stores a file. On a non-editable
            // combo box, a text other than "DB" or "Datei" leaves the selection as it was.
            const QSignalBlocker block(row.location);
            row.location->setCurrentText(ReportStore::locationText(m_dm, row.key));
        } catch (const std::exception& e) {
            showError(e);
            // The first error stops the whole refresh after one message; later rows keep their
            // previous location and version button.
            return;
        }
        setTemplateVersionButton(row);
    }
}

void TfrmSettings::setTemplateVersionButton(TemplateRow& row)
{
    const QString folder = ReportStore::templateFolder(TSettings(m_dm.qrySettings));
    ReportStore::VersionButton b;
    try {
        b = ReportStore::templateVersionButton(m_dm, row.key, folder, row.file->text());
    } catch (const std::exception& e) {
        showError(e);
    }
    // After an exception, b keeps its default-constructed state and is still applied. The file
    // field is enabled only when the location is "Datei".
    row.version->setVisible(b.visible);
    if (b.visible) row.version->setText(b.caption);
    row.file->setEnabled(row.location->currentText() == QLatin1String("Datei"));
}

void TfrmSettings::templateLocationChange(const QString& key)
{
    TemplateRow* row = templateRow(key);
    // Ignored for unknown keys and while the page is being filled.
    if (!row || m_filling) return;
    const bool file = row->location->currentText() == QLatin1String("Datei");
    row->file->setEnabled(file);
    changeMark = true; // the location is stored with the settings
    if (file) return;
    // "DB": the file named in the field becomes the stored copy at once; a
    // bare name waits for the settings to be saved.
    const QString field = ReportStore::normalizePath(row->file->text().trimmed());
    // For example, a field "vorlagen/etikett" is stored now, while "etikett" returns here.
    if (!field.contains(QLatin1Char('/'))) return;
    try {
        ReportStore::saveReportToBLOB(m_dm, row->key, field, QStringLiteral("DB"));
    } catch (const std::exception& e) {
        showError(e);
    }
}

// Lets the user pick a saved version of the template. A file version only sets the field to that
// file and the location to "Datei" and marks the settings changed, so it is stored with them. Any
// other choice switches to "DB", stores the chosen file in the database at once and then refreshes
// the version buttons of every row. Location changes are made with signals blocked, so
// templateLocationChange does not store as well.
void TfrmSettings::templateVersionClick(const QString& key)
{
    TemplateRow* row = templateRow(key);
    if (!row) return;
    TfrmSelectTemplateVersion dlg(m_dm, this);
    dlg.ReportName = row->key;
    dlg.ReportFile = row->file->text();
    dlg.TemplateFolder = ReportStore::templateFolder(TSettings(m_dm.qrySettings));
    Dialogs::instance().execModal(&dlg);
    if (dlg.cancel) return;
    if (dlg.ReportType == QLatin1String("FILE")) {
        row->file->setText(dlg.ReportFile);
        const QSignalBlocker block(row->location);
        row->location->setCurrentText(QStringLiteral("Datei"));
        row->file->setEnabled(true);
        changeMark = true;
        return;
    }
    {
        const QSignalBlocker block(row->location);
        row->location->setCurrentText(QStringLiteral("DB"));
    }
    row->file->setEnabled(false);
    try {
        ReportStore::saveReportToBLOB(m_dm, row->key, dlg.ReportFile, QStringLiteral("DB"));
    } catch (const std::exception& e) {
        showError(e);
    }
    for (TemplateRow& r : m_templates)
        setTemplateVersionButton(r);
}

// Fetches the standard template from the update server and switches the row to that file under
// "Datei". An empty file name leaves the row unchanged. The location is switched with signals
// blocked, so nothing is stored until the settings are saved.
void TfrmSettings::templateStandardClick(const QString& key)
{
    TemplateRow* row = templateRow(key);
    if (!row) return;
    try {
        const QString file =
            ReportStore::downloadStandardTemplate(m_dm, row->key, Updates::serverBase().toString());
        if (file.isEmpty()) return;
        const QSignalBlocker block(row->location);
        row->location->setCurrentText(QStringLiteral("Datei"));
        row->file->setText(file);
        row->file->setEnabled(true);
        changeMark = true;
    } catch (const std::exception& e) {
        showError(e);
    }
}

// Stores every template key in the database, in the order from SettingsLogic, each with an empty
// file name. One failure does not stop the rest: all messages are shown together in one warning,
// then the rows are reloaded to show the new locations.
void TfrmSettings::btnAllTemplatesToDBClick()
{
    QStringList failed;
    for (const QString& key : SettingsLogic::allTemplatesToDatabaseOrder()) {
        try {
            ReportStore::saveReportToBLOB(m_dm, key, QString(), QStringLiteral("DB"));
        } catch (const std::exception& e) {
            failed << QString::fromStdString(e.what());
        }
    }
    if (!failed.isEmpty()) Dialogs::instance().warning(failed.join(QStringLiteral("\n\r")));
    fillTemplateRows();
}

void TfrmSettings::btnOpenRepPathClick()
{
    // Opens the folder stored in the settings, not the unsaved text in edRepPath.
    Shell::open(ReportStore::templateFolder(TSettings(m_dm.qrySettings)));
}

void TfrmSettings::storeTemplateRows()
{
    // Every row, also when one file cannot be read: the others are stored
    // and the settings columns written; the failures are named together.
    QStringList failed;
    // Keys without a row are skipped; each row passes its current file text and location to the
    // store.
    for (const QString& key : TSettings::reportColumns()) {
        TemplateRow* row = templateRow(key);
        if (!row) continue;
        try {
            ReportStore::storeTemplateSetting(m_dm, row->file->text(), row->key,
                                              row->location->currentText());
        } catch (const std::exception& e) {
            failed << QString::fromStdString(e.what());
        }
    }
    if (!failed.isEmpty()) Dialogs::instance().warning(failed.join(QStringLiteral("\n\r")));
}
