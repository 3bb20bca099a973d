/*
 * Builds and drives the CSV import dialog for readers, media or loans. The constructor lays out
 * three steps from top to bottom. Any change of file, separator, kind or header option ends in
 * RefreshImportSetup, which rebuilds the duplicate-check radios and rereads the file through
 * LoadImportFile; that shows the first two lines and creates one mapping row per file column, up
 * to a limit. Each mapping row pairs a target-field combo with a column combo and a sample label,
 * held in three parallel lists indexed by row. Starting packs the widgets into options and runs
 * TCsvImport with a progress callback that handles pending events so "abbrechen" can stop it, then
 * saves and opens the log. m_importing and m_done gate the start button, so once an import has run
 * the dialog cannot start another.
 */
#include "import/frmImport.h"

#include "data/dmTamlo.h"
#include "import/importfile.h"
#include "import/importvalues.h"
#include "platform/Dialogs.h"
#include "platform/Shell.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QFont>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QTableWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Shown in a row's sample label while no column is chosen; showClassMessageIf compares against it
// so that an unmapped row gives no class warning.
const QString kNoData = QStringLiteral("-- keine Daten ausgewählt --");
const QString kChoose = QStringLiteral("-- bitte auswählen --");
// Shown by both the field handler and the column handler whenever a row mapped to CLASS would take
// a sample value that is not an integer.
const QString kClassMessage = QStringLiteral(
    "Die Klassenangabe darf nur eine ganze Zahl sein. Ihre Klassenangabe enthält nicht-numerische "
    "Bestandteile.\n\rBitte teilen Sie die Spalte auf und importieren die Daten in die folgenden "
    "Import-Felder:\n\r  - Klasse-Suffix: Zeichen vor der Klassen-Nummer\n\r  - Klasse:        nur die "
    "Nummer der Klasse, darf nur Ziffern enthalten\n\r  - Klasse-Prefix: Zeichen nach der Klassen-Nummer");

// Pending window messages are handled at most this often (ms) while the
// import runs: often enough to stay responsive, rarely enough not to slow it.
constexpr int kEventInterval = 30;

// Returns a bold label owned by parent; used for the step headings and for the column headings of
// the mapping grid.
QLabel* stepLabel(const QString& text, const QString& name, QWidget* parent)
{
    auto* l = new QLabel(text, parent);
    l->setObjectName(name);
    QFont f = l->font();
    f.setBold(true);
    l->setFont(f);
    return l;
}

} // namespace

// The order matters: fillIdentifier reads the import-type group built in buildFileStep and fills
// rgIdentifierGroup built in buildMapping. So both must exist before the duplicate checks for the
// first import type are shown, which happens before any file is chosen.
TfrmImport::TfrmImport(Tdmtamlo_sql& dm, QWidget* parent) : QDialog(parent), m_dm(dm)
{
    setObjectName(QStringLiteral("frmImport"));
    setWindowTitle(QStringLiteral("Daten importieren"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(buildFileStep());
    layout->addWidget(buildPreview());
    layout->addWidget(buildMapping(), 1);
    layout->addWidget(buildRun());
    fillIdentifier();
    resize(900, 720);
}

TfrmImport::~TfrmImport() = default;

// Button ids equal the item index, so checkedId() maps straight onto the item list, and the first
// item starts checked. The new QButtonGroup is handed back through the reference parameter and is
// owned by the box.
QGroupBox* TfrmImport::radioGroup(const QString& name, const QString& title, const QStringList& items,
                                  QButtonGroup*& group)
{
    auto* box = new QGroupBox(title, this);
    box->setObjectName(name);
    auto* l = new QVBoxLayout(box);
    group = new QButtonGroup(box);
    for (int i = 0; i < items.size(); ++i) {
        auto* rb = new QRadioButton(items[i], box);
        rb->setObjectName(name + QString::number(i));
        rb->setChecked(i == 0);
        group->addButton(rb, i);
        l->addWidget(rb);
    }
    l->addStretch();
    return box;
}

QWidget* TfrmImport::buildFileStep()
{
    auto* w = new QWidget(this);
    auto* l = new QVBoxLayout(w);
    l->setContentsMargins(0, 0, 0, 0);
    l->addWidget(stepLabel(QStringLiteral("Schritt 1: Import-Datei auswählen und das verwendete Trennzeichen "
                                          "einstellen"),
                           QStringLiteral("lblStep1"), w));
    auto* row = new QHBoxLayout;
    sfneImportFile = new QLineEdit(w);
    sfneImportFile->setObjectName(QStringLiteral("sfneImportFile"));
    sfneImportFile->setToolTip(QStringLiteral(
        "Bitte wählen Sie eine CSV-Datei (Textdatei). \r\nDie Datei sollte als Zeichenkodierung "
        "ANSI oder UTF-8 verwednen, damit alle Umlaute korrekt übernommen werden können. "));
    sfneImportFileButton = new QToolButton(w);
    sfneImportFileButton->setObjectName(QStringLiteral("sfneImportFileButton"));
    sfneImportFileButton->setText(QStringLiteral("…"));
    connect(sfneImportFileButton, &QToolButton::clicked, this, &TfrmImport::sfneImportFileButtonClick);
    // a name typed into the field counts as chosen when the field is left
    connect(sfneImportFile, &QLineEdit::editingFinished, this, [this] {
        // Skipped while an import runs, because a reread clears slImport and the mapping rows that
        // the run works with.
        if (!m_importing) sfneImportFileAfterDialog(sfneImportFile->text().trimmed());
    });
    row->addWidget(sfneImportFile, 1);
    row->addWidget(sfneImportFileButton);
    l->addLayout(row);
    l->addWidget(buildOptions());
    return w;
}

QWidget* TfrmImport::buildOptions()
{
    auto* w = new QWidget(this);
    auto* row = new QHBoxLayout(w);
    row->setContentsMargins(0, 0, 0, 0);
    rgImportType = radioGroup(QStringLiteral("rgImportType"), QStringLiteral("Importdaten:"),
                              {QStringLiteral("Leser"), QStringLiteral("Medien"), QStringLiteral("Ausleihe")},
                              rgImportTypeGroup);
    rgSeparator = radioGroup(QStringLiteral("rgSeparator"), QStringLiteral("Trennzeichen:"),
                             {QStringLiteral("Komma ,"), QStringLiteral("Semikolon ;")}, rgSeparatorGroup);
    rgEncode = radioGroup(QStringLiteral("rgEncode"), QStringLiteral("Zeichen-Kodierung (Umlaute)"),
                          {QStringLiteral("UTF-8"), QStringLiteral("ANSI")}, rgEncodeGroup);
    // it shows what the file was read as
    for (QAbstractButton* b : rgEncodeGroup->buttons())
        b->setAttribute(Qt::WA_TransparentForMouseEvents);
    // With mouse input ignored and no focus, the encoding radios only report what LoadImportFile
    // detected; the user cannot change them.
    rgEncode->setFocusPolicy(Qt::NoFocus);
    cbHeaders =
        new QCheckBox(QStringLiteral("Erste Zeile nicht importieren - enthält nur Spaltenüberschriften "), w);
    cbHeaders->setObjectName(QStringLiteral("cbHeaders"));
    cbHeaders->setChecked(true);
    // Changing either the import type or the separator rebuilds the whole setup. The field
    // captions depend on the kind, and the column split depends on the separator.
    connect(rgImportTypeGroup, &QButtonGroup::idClicked, this, [this] { rgSeparatorClick(); });
    connect(rgSeparatorGroup, &QButtonGroup::idClicked, this, [this] { rgSeparatorClick(); });
    // Toggling the header option also rebuilds the setup, which throws away every mapping chosen
    // so far.
    connect(cbHeaders, &QCheckBox::clicked, this, [this] { sfneImportFileExit(); });
    row->addWidget(rgImportType);
    row->addWidget(rgSeparator);
    row->addWidget(rgEncode);
    row->addWidget(cbHeaders, 1, Qt::AlignTop);
    return w;
}

QWidget* TfrmImport::buildPreview()
{
    auto* w = new QWidget(this);
    auto* l = new QVBoxLayout(w);
    l->setContentsMargins(0, 0, 0, 0);
    sMemoImport = new QPlainTextEdit(w);
    sMemoImport->setObjectName(QStringLiteral("sMemoImport"));
    sMemoImport->setReadOnly(true);
    sMemoImport->setLineWrapMode(QPlainTextEdit::NoWrap);
    // Tall enough for three text lines plus a margin; LoadImportFile puts at most two file lines
    // here.
    sMemoImport->setFixedHeight(sMemoImport->fontMetrics().lineSpacing() * 3 + 12);
    // Two rows by six columns, matching LoadImportFile, which copies at most the first six fields
    // of the first two lines.
    ImportGrid = new QTableWidget(2, 6, w);
    ImportGrid->setObjectName(QStringLiteral("ImportGrid"));
    ImportGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    ImportGrid->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    ImportGrid->verticalHeader()->setDefaultSectionSize(ImportGrid->fontMetrics().height() + 8);
    // Fixed to the header plus exactly two rows, so the preview grid never needs to scroll.
    ImportGrid->setFixedHeight(ImportGrid->horizontalHeader()->sizeHint().height() +
                               2 * ImportGrid->verticalHeader()->defaultSectionSize() + 6);
    l->addWidget(sMemoImport);
    l->addWidget(ImportGrid);
    return w;
}

QWidget* TfrmImport::buildMapping()
{
    auto* w = new QWidget(this);
    auto* l = new QVBoxLayout(w);
    l->setContentsMargins(0, 0, 0, 0);
    l->addWidget(
        stepLabel(QStringLiteral("Schritt 2: Daten für den Import zuordnen"), QStringLiteral("lblStep2"), w));
    auto* row = new QHBoxLayout;
    rgIdentifier = new QGroupBox(QStringLiteral("Dublettenprüfung"), w);
    rgIdentifier->setObjectName(QStringLiteral("rgIdentifier"));
    rgIdentifierLayout = new QVBoxLayout(rgIdentifier);
    rgIdentifierGroup = new QButtonGroup(rgIdentifier);
    // Choosing a duplicate check only re-enables the start button; the checked id is read later in
    // options().
    connect(rgIdentifierGroup, &QButtonGroup::idClicked, this, [this] { rgIdentifierClick(); });
    sScrollBox1 = new QScrollArea(w);
    sScrollBox1->setObjectName(QStringLiteral("sScrollBox1"));
    sScrollBox1->setWidgetResizable(true);
    auto* inner = new QWidget(sScrollBox1);
    auto* innerLayout = new QVBoxLayout(inner);
    // Grid row 0 holds the headings; buildRows puts mapping row n in grid row n, with field,
    // column and sample in columns 0 to 2.
    mappingGrid = new QGridLayout;
    innerLayout->addLayout(mappingGrid);
    innerLayout->addStretch(1);
    const QStringList headings{QStringLiteral("Tamlo-Datenfeld"), QStringLiteral("Import-Spalte"),
                               QStringLiteral("Datenprüfung")};
    for (int i = 0; i < headings.size(); ++i)
        mappingGrid->addWidget(stepLabel(headings[i], QStringLiteral("lblHeading%1").arg(i + 1), inner), 0,
                               i);
    mappingGrid->setColumnStretch(0, 2);
    mappingGrid->setColumnStretch(1, 2);
    mappingGrid->setColumnStretch(2, 3);
    sScrollBox1->setWidget(inner);
    row->addWidget(rgIdentifier, 0, Qt::AlignTop);
    row->addWidget(sScrollBox1, 1);
    l->addLayout(row, 1);
    // Hidden until a file has more columns than there are mapping rows; clearRows hides it again.
    lblColumnLimit = new QLabel(w);
    lblColumnLimit->setObjectName(QStringLiteral("lblColumnLimit"));
    lblColumnLimit->setWordWrap(true);
    lblColumnLimit->hide();
    l->addWidget(lblColumnLimit);
    return w;
}

QWidget* TfrmImport::buildRun()
{
    auto* w = new QWidget(this);
    auto* l = new QVBoxLayout(w);
    l->setContentsMargins(0, 0, 0, 0);
    l->addWidget(stepLabel(QStringLiteral("Schritt 3: Import durchführen"), QStringLiteral("lblStep3"), w));
    sProgressBar1 = new QProgressBar(w);
    sProgressBar1->setObjectName(QStringLiteral("sProgressBar1"));
    sProgressBar1->setRange(0, 100);
    sProgressBar1->setValue(0);
    l->addWidget(sProgressBar1);
    btnOK = new QPushButton(QStringLiteral("Import starten"), w);
    btnOK->setObjectName(QStringLiteral("btnOK"));
    btnOK->setEnabled(false);
    btnCancel = new QPushButton(QStringLiteral("abbrechen"), w);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    // No auto-default, so pressing Enter in the file name field triggers neither the start nor the
    // cancel button.
    for (QPushButton* b : {btnOK, btnCancel})
        b->setAutoDefault(false);
    connect(btnOK, &QPushButton::clicked, this, &TfrmImport::btnOKClick);
    connect(btnCancel, &QPushButton::clicked, this, &TfrmImport::btnCancelClick);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnOK);
    buttons->addWidget(btnCancel);
    l->addLayout(buttons);
    return w;
}

void TfrmImport::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Each time the dialog is shown, the data module is told that this window is the active one.
    FormActivate();
}

void TfrmImport::FormActivate()
{
    m_dm.fActiveMask = objectName();
}

CsvKind TfrmImport::kind() const
{
    // Ids 0, 1 and 2 follow the radio order Leser, Medien, Ausleihe. The clamp turns -1 (nothing
    // checked) into the first kind.
    return CsvKind(qBound(0, rgImportTypeGroup->checkedId(), 2));
}

void TfrmImport::sfneImportFileButtonClick()
{
    // The file dialog opens in the folder of the name currently in the field.
    const QString start = QFileInfo(sfneImportFile->text()).absolutePath();
    const QString file = Dialogs::instance().openFileName(
        QStringLiteral("Import-Datei"), start, QStringLiteral("CSV-Dateien|*.csv;*.txt|Alle Dateien|*.*"));
    // A cancelled file dialog gives an empty name and leaves the setup untouched.
    if (!file.isEmpty()) sfneImportFileAfterDialog(file);
}

void TfrmImport::sfneImportFileAfterDialog(const QString& fileName)
{
    sfneImportFile->setText(fileName);
    RefreshImportSetup();
    // The start button needs a non-empty name, a file that LoadImportFile read without setting
    // cancelImport, and no finished import.
    btnOK->setEnabled(!fileName.isEmpty() && !cancelImport && !m_done);
}

void TfrmImport::rgSeparatorClick()
{
    RefreshImportSetup();
}

void TfrmImport::sfneImportFileExit()
{
    RefreshImportSetup();
}

void TfrmImport::rgIdentifierClick()
{
    // Checks neither the file nor cancelImport; btnOKClick checks those again before it starts
    // anything.
    btnOK->setEnabled(!m_done && !m_importing);
}

void TfrmImport::fillIdentifier()
{
    // Old radios are taken out of the group before being deleted. Then one radio is added per
    // duplicate check of the current kind, with ids equal to list positions and the first one
    // checked.
    for (QAbstractButton* b : rgIdentifierGroup->buttons()) {
        rgIdentifierGroup->removeButton(b);
        delete b;
    }
    const QStringList items = CsvCatalogue::duplicateChecks(kind());
    for (int i = 0; i < items.size(); ++i) {
        auto* rb = new QRadioButton(items[i], rgIdentifier);
        rb->setObjectName(QStringLiteral("rgIdentifier%1").arg(i));
        rb->setChecked(i == 0);
        rgIdentifierGroup->addButton(rb, i);
        rgIdentifierLayout->addWidget(rb);
    }
    // loans have one way only
    rgIdentifier->setEnabled(kind() != CsvKind::Loans);
}

// Discards all mappings. fillIdentifier resets the duplicate check and LoadImportFile rebuilds the
// rows; each field combo then gets the captions for the current kind with nothing selected. If the
// file failed to load or had too many columns, cancelImport is set and the combos are not
// refilled.
void TfrmImport::RefreshImportSetup()
{
    fillIdentifier();
    LoadImportFile();
    if (cancelImport) return;
    const QStringList captions = CsvCatalogue::captions(*m_dm.ZConnection1, kind());
    for (TTamloFieldCombo& c : dataComboArray) {
        // Signals are blocked while the combo is refilled. The stored table, field and type are
        // cleared by hand because no handler runs to do it.
        const QSignalBlocker block(c.Combobox);
        c.Combobox->clear();
        c.Combobox->addItems(captions);
        // Index -1 shows the placeholder; mappingRows reports such a row with an empty caption.
        c.Combobox->setCurrentIndex(-1);
        c.Tablename.clear();
        c.Fieldname.clear();
        c.FieldType.clear();
    }
}

// Deletes the widgets of every mapping row, then empties the three parallel lists together so
// their indexes stay in step.
void TfrmImport::clearRows()
{
    for (QLabel* l : std::as_const(labelArray))
        delete l;
    for (QComboBox* c : std::as_const(importComboArray))
        delete c;
    for (const TTamloFieldCombo& c : std::as_const(dataComboArray))
        delete c.Combobox;
    labelArray.clear();
    importComboArray.clear();
    dataComboArray.clear();
    lblColumnLimit->hide();
}

// Resets all state taken from the file first, so an empty name or a failed read leaves an empty
// preview and no mapping rows. The first line fixes the column count: with headers that is the
// heading row, otherwise the first data line.
void TfrmImport::LoadImportFile()
{
    slImportFields.clear();
    // Separator id 0 means comma and anything else semicolon; callers split on the first character
    // only.
    strSeparator = rgSeparatorGroup->checkedId() == 0 ? QStringLiteral(",") : QStringLiteral(";");
    sMemoImport->clear();
    ImportGrid->clearContents();
    clearRows();
    slImport.clear();
    impColCount = 0;
    const QString file = sfneImportFile->text().trimmed();
    if (file.isEmpty()) return;
    cancelImport = false;
    // Starts as Ansi and is passed to readFile, which sets it to the encoding it read the file as.
    ImportFile::Encoding encoding = ImportFile::Encoding::Ansi;
    const std::optional<QStringList> lines = ImportFile::readFile(file, ImportFile::Rule::Csv, &encoding);
    if (!lines) {
        cancelImport = true;
        Dialogs::instance().error(QStringLiteral("Die Importdatei %1 kann nicht gelesen werden.").arg(file));
        return;
    }
    slImport = *lines;
    // Radio 1 is ANSI and radio 0 is UTF-8, the order built in buildOptions.
    rgEncodeGroup->button(encoding == ImportFile::Encoding::Ansi ? 1 : 0)->setChecked(true);
    // value(0) avoids an out-of-range access when the file has no lines.
    slImportFields = CsvImport::SplitImportLine(slImport.value(0), strSeparator.at(0));
    impColCount = int(slImportFields.size());
    // Too many columns stops here with cancelImport set and no mapping rows; both the button state
    // and btnOKClick then refuse to start.
    if (impColCount > CsvImport::kMaxColumns) {
        Dialogs::instance().showMessage(
            QStringLiteral(
                "Ihre Importdatei enthält %1 Spalten bzw. Trennzeichen %2 . Bei mehr als 80 Spalten "
                "kann es zu Problemen beim Einlesen der Daten kommen.\n\rBitte entfernen Sie einige "
                "nicht benötigte Spalten aus der Datei.")
                .arg(impColCount)
                .arg(strSeparator));
        cancelImport = true;
        return;
    }
    // Up to two lines go into the text preview. A line is copied into the grid only if it has at
    // least five fields, and then only its first six. Example: a 4-field line appears in the text
    // but leaves its grid row empty.
    for (int i = 0; i < qMin(2, int(slImport.size())); ++i) {
        sMemoImport->appendPlainText(slImport.at(i));
        const QStringList fields = CsvImport::SplitImportLine(slImport.at(i), strSeparator.at(0));
        if (fields.size() <= 4) continue;
        for (int c = 0; c < qMin(6, int(fields.size())); ++c)
            ImportGrid->setItem(i, c, new QTableWidgetItem(fields.at(c)));
    }
    sMemoImport->moveCursor(QTextCursor::Start);
    buildRows();
}

void TfrmImport::buildRows()
{
    QWidget* inner = sScrollBox1->widget();
    // One row per file column, capped at kMappingRows. Each row's column combo lists every
    // first-line field, so with 7 columns and a cap of at least 7 there are 7 rows, each offering
    // all 7 columns.
    const int rows = qMin(impColCount, CsvImport::kMappingRows);
    for (int n = 1; n <= rows; ++n) {
        auto* data = new QComboBox(inner);
        data->setObjectName(QStringLiteral("dataCombo%1").arg(n));
        data->setPlaceholderText(kChoose);
        auto* column = new QComboBox(inner);
        column->setObjectName(QStringLiteral("importCombo%1").arg(n));
        column->setPlaceholderText(kChoose);
        // the item index is the column of the file
        column->addItems(slImportFields);
        column->setCurrentIndex(-1);
        auto* label = new QLabel(kNoData, inner);
        label->setObjectName(QStringLiteral("importLabel%1").arg(n));
        QFont f = label->font();
        f.setBold(true);
        label->setFont(f);
        mappingGrid->addWidget(data, n, 0);
        mappingGrid->addWidget(column, n, 1);
        mappingGrid->addWidget(label, n, 2);
        // row is zero-based, while n and the object names are one-based; the handlers index the
        // three lists with row.
        const int row = n - 1;
        // activated fires only on a user choice, not on index changes made in code, so refilling
        // the combos in RefreshImportSetup does not run these handlers.
        connect(data, &QComboBox::activated, this, [this, row] { scbImport2Change(row); });
        connect(column, &QComboBox::activated, this, [this, row] { scbImport1Change(row); });
        // Table, field and type stay empty until scbImport2Change looks them up.
        dataComboArray.append({data, {}, {}, {}});
        importComboArray.append(column);
        labelArray.append(label);
    }
    if (impColCount > CsvImport::kMappingRows) {
        lblColumnLimit->setText(
            QStringLiteral("Die Datei enthält %1 Spalten. Es können höchstens %2 davon "
                           "zugeordnet werden; jede Zeile bietet alle Spalten zur Auswahl.")
                .arg(impColCount)
                .arg(CsvImport::kMappingRows));
        lblColumnLimit->show();
    }
}

// Warns when the row's target field is CLASS (in any case) and its sample label holds text that is
// not an integer; the kNoData placeholder is skipped.
void TfrmImport::showClassMessageIf(int row)
{
    const TTamloFieldCombo& c = dataComboArray.at(row);
    const QString value = labelArray.at(row)->text();
    if (c.Fieldname.compare(QLatin1String("CLASS"), Qt::CaseInsensitive) == 0 && value != kNoData &&
        !ImportValues::isIntegerText(value))
        Dialogs::instance().showMessage(kClassMessage);
}

// Looks up the chosen caption in the catalogue for the current kind and language and stores its
// table, field and type in the row. It then runs the class check against the sample already shown.
void TfrmImport::scbImport2Change(int row)
{
    TTamloFieldCombo& c = dataComboArray[row];
    const TTamloField f =
        CsvCatalogue::fieldFor(*m_dm.ZConnection1, kind(), m_dm.fLanguage, c.Combobox->currentText());
    c.Tablename = f.Tablename;
    c.Fieldname = f.Fieldname;
    c.FieldType = f.FieldType;
    showClassMessageIf(row);
    btnOK->setEnabled(!m_done && !m_importing);
}

void TfrmImport::scbImport1Change(int row)
{
    // The sample always comes from the second file line, whatever the header option; a column past
    // the end of that line shows as empty. Example: picking column 2 with the second line "a;b;c"
    // and separator ";" shows "c".
    const int column = importComboArray.at(row)->currentIndex();
    const QStringList line2 = CsvImport::SplitImportLine(slImport.value(1), strSeparator.at(0));
    labelArray.at(row)->setText(column < 0 ? kNoData : line2.value(column));
    const TTamloFieldCombo& c = dataComboArray.at(row);
    if (column >= 0 && c.Fieldname.compare(QLatin1String("CLASS"), Qt::CaseInsensitive) == 0 &&
        !ImportValues::isIntegerText(line2.value(column)))
        Dialogs::instance().showMessage(kClassMessage);
    btnOK->setEnabled(!m_done && !m_importing);
}

// One entry per mapping row, in row order: the caption (empty if none is chosen), the stored
// table, field and type, and the column index (-1 if none is chosen).
QList<TMappingRow> TfrmImport::mappingRows() const
{
    QList<TMappingRow> rows;
    for (int i = 0; i < dataComboArray.size(); ++i) {
        const TTamloFieldCombo& c = dataComboArray.at(i);
        rows.append({c.Combobox->currentIndex() < 0 ? QString() : c.Combobox->currentText(),
                     {c.Tablename, c.Fieldname, c.FieldType},
                     importComboArray.at(i)->currentIndex()});
    }
    return rows;
}

TCsvOptions TfrmImport::options() const
{
    TCsvOptions o;
    o.kind = kind();
    // An unchecked group gives -1, which is clamped to the first check.
    o.check = qMax(0, rgIdentifierGroup->checkedId());
    o.separator = strSeparator.at(0);
    o.headers = cbHeaders->isChecked();
    o.columnCount = impColCount;
    o.rows = mappingRows();
    // The lambda keeps a raw pointer to the data module, so the options must not be used after the
    // module is gone.
    Tdmtamlo_sql* dm = &m_dm;
    o.typeByName = [dm](const QString& name) { return dm->GetTypeByName(name); };
    return o;
}

void TfrmImport::btnOKClick()
{
    // Rechecks every condition instead of relying on the enabled state of the start button.
    if (m_importing || m_done || sfneImportFile->text().trimmed().isEmpty() || cancelImport) return;
    StartImport();
}

void TfrmImport::StartImport()
{
    // The free function ::StartImport may return no options, and then nothing changes and the user
    // can adjust the setup and try again. Otherwise the options it returns, not the local ones,
    // drive the run.
    const std::optional<TCsvOptions> o = ::StartImport(options(), slImport);
    if (!o) return;
    // m_done is set before the run, so the start button stays off for good, even after a cancelled
    // or failed import.
    m_done = true;
    btnOK->setEnabled(false);
    runImport(*o);
    // After the run this button only closes the dialog, so it is relabelled.
    btnCancel->setText(QStringLiteral("Beenden"));
}

void TfrmImport::runImport(const TCsvOptions& o)
{
    // The range is the line count minus one, at least 1, and the callback's line number fills it.
    // Example: 101 lines give 0..100, and an empty list still gets 0..1.
    sProgressBar1->setRange(0, qMax(1, int(slImport.size()) - 1));
    sProgressBar1->setValue(0);
    cancel = false;
    TCsvImport import(*m_dm.ZConnection1, o);
    QElapsedTimer events;
    events.start();
    // the window stays responsive; "abbrechen" sets cancel
    const auto progress = [&](int line) {
        sProgressBar1->setValue(line);
        if (events.elapsed() >= kEventInterval) {
            QApplication::processEvents();
            events.restart();
        }
        return !cancel;
    };
    QString failure;
    TCsvOutcome outcome = TCsvOutcome::Done;
    setRunning(true);
    // A DbError is kept and shown after the widgets are enabled again. Any other exception first
    // restores the widgets and the override cursor, then propagates.
    try {
        outcome = import.ImportData(slImport, progress);
    } catch (const DbError& e) {
        failure = e.germanMessage();
    } catch (...) {
        setRunning(false);
        throw;
    }
    setRunning(false);
    // Kept for the counters() accessor after the local import object is gone.
    m_counters = import.counters();
    if (outcome == TCsvOutcome::WrongColumns)
        Dialogs::instance().showMessage(TCsvImport::wrongColumnsMessage(import.wrongLine()));
    if (!failure.isEmpty()) Dialogs::instance().error(failure);
    // The log is saved even after a cancel or a database error.
    finishImport(import.slProtokoll());
}

void TfrmImport::finishImport(const QStringList& log)
{
    const QString file = sfneImportFile->text().trimmed();
    // Returns the saved path, or an empty string on failure. On failure the message names the log
    // file beside the import file; on success the path is shown and opened with the system shell.
    const QString path = TCsvImport::saveLog(log, file);
    if (path.isEmpty()) {
        Dialogs::instance().error(QStringLiteral("Das Protokoll %1 kann nicht gespeichert werden.")
                                      .arg(QFileInfo(file).absoluteDir().filePath(CsvImport::kLogFileName)));
    } else {
        Dialogs::instance().showMessage(
            QStringLiteral("Meldungen zum Import finden Sie in folgender Datei:\n\r") + path);
        Shell::open(path);
    }
    sProgressBar1->setValue(0);
}

// Disables the inputs and the mapping area while running and enables them again afterwards.
// rgIdentifier comes back only for kinds other than loans, as in fillIdentifier. Calls must come
// in pairs, since true pushes an override cursor and false pops one.
void TfrmImport::setRunning(bool running)
{
    m_importing = running;
    for (QWidget* w : {static_cast<QWidget*>(sfneImportFile), static_cast<QWidget*>(sfneImportFileButton),
                       static_cast<QWidget*>(rgImportType), static_cast<QWidget*>(rgSeparator),
                       static_cast<QWidget*>(cbHeaders), static_cast<QWidget*>(sScrollBox1)})
        w->setEnabled(!running);
    rgIdentifier->setEnabled(!running && kind() != CsvKind::Loans);
    if (running)
        QApplication::setOverrideCursor(Qt::BusyCursor);
    else
        QApplication::restoreOverrideCursor();
}

// During an import the click only requests a stop and the dialog stays open; otherwise it closes
// the dialog.
void TfrmImport::btnCancelClick()
{
    if (m_importing) {
        // the import stops after the line in work; what was written stays
        cancel = true;
        return;
    }
    // Calls QDialog::reject directly, because this class's reject leads back here.
    QDialog::reject();
}

// Escape and the window's close button go through reject, so during an import they too only
// request a stop instead of closing.
void TfrmImport::reject()
{
    btnCancelClick();
}
