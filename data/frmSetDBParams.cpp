/*
 * Builds the connection-parameters dialog and keeps its widgets and a DBParams value in step.
 * params() reads every field into a DBParams, and setParams() writes one back without firing the
 * network toggle. SetFieldStates() runs the current values through applyDBParamsStates, so the
 * values and enabled flags follow the chosen kind of installation. Every user edit goes through
 * FieldChange, which marks the settings as changed and untested before recomputing the fields. The
 * test-and-save button hands the current params to testAndSaveDBParams; on a saved result it
 * either ends the program or accepts the dialog, depending on terminate.
 */
#include "data/frmSetDBParams.h"

#include "data/dmTamlo.h"
#include "platform/Dialogs.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace {
// setText() would put the cursor to the end while the user types.
void setTextKeepCursor(QLineEdit* ed, const QString& text)
{
    // Comparing first makes setParams a no-op for every field whose value did not change, which is
    // the usual case when SetFieldStates writes the params back while the user types.
    if (ed->text() != text) ed->setText(text);
}
} // namespace

TfSetDBParams::TfSetDBParams(Tdmtamlo_sql& dm, QWidget* parent) : QDialog(parent), m_dm(dm)
{
    setObjectName(QStringLiteral("fSetDBParams"));
    setWindowTitle(QStringLiteral("Datenbank-Verbindung"));

    // Both radio buttons share an exclusive QButtonGroup, so checking one unchecks the other. Only
    // rbNetwork's toggled signal is connected, because any switch toggles both buttons.
    auto* kind = new QWidget(this);
    kind->setObjectName(QStringLiteral("rgServertype"));
    auto* kindLayout = new QHBoxLayout(kind);
    kindLayout->setContentsMargins(0, 0, 0, 0);
    rbEmbedded = new QRadioButton(QStringLiteral("Einzelplatzsystem"), kind);
    rbEmbedded->setObjectName(QStringLiteral("rbEmbedded"));
    rbNetwork = new QRadioButton(QStringLiteral("Merhrplatzsystem"), kind);
    rbNetwork->setObjectName(QStringLiteral("rbNetwork"));
    auto* kindGroup = new QButtonGroup(kind);
    kindGroup->addButton(rbEmbedded);
    kindGroup->addButton(rbNetwork);
    kindLayout->addWidget(rbEmbedded);
    kindLayout->addWidget(rbNetwork);
    kindLayout->addStretch();

    auto* fileRow = new QWidget(this);
    auto* fileLayout = new QHBoxLayout(fileRow);
    fileLayout->setContentsMargins(0, 0, 0, 0);
    edDBFile = new QLineEdit(fileRow);
    edDBFile->setObjectName(QStringLiteral("edDBFile"));
    edDBFile->setMaxLength(255);
    btnSelectDBFile = new QToolButton(fileRow);
    btnSelectDBFile->setObjectName(QStringLiteral("btnSelectDBFile"));
    btnSelectDBFile->setText(QStringLiteral("…"));
    fileLayout->addWidget(edDBFile, 1);
    fileLayout->addWidget(btnSelectDBFile);

    edAlias = new QLineEdit(this);
    edAlias->setObjectName(QStringLiteral("edAlias"));
    edServername = new QLineEdit(this);
    edServername->setObjectName(QStringLiteral("edServername"));
    edPort = new QLineEdit(this);
    edPort->setObjectName(QStringLiteral("edPort"));
    cbServerOS = new QComboBox(this);
    cbServerOS->setObjectName(QStringLiteral("cbServerOS"));
    cbServerOS->addItems({QStringLiteral("Windows"), QStringLiteral("Linux")});
    edProfileName = new QLineEdit(this);
    edProfileName->setObjectName(QStringLiteral("edProfileName"));

    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("Art der Installation"), kind);
    form->addRow(QStringLiteral("Datenbank-Datei"), fileRow);
    form->addRow(QStringLiteral("Datenbank-Alias (Server)"), edAlias);
    form->addRow(QStringLiteral("Name des Servers"), edServername);
    form->addRow(QStringLiteral("TCP/IP Port"), edPort);
    form->addRow(QStringLiteral("Server-Betriebssystem"), cbServerOS);
    form->addRow(QStringLiteral("Name des Datenbankprofils"), edProfileName);

    btnTestAndSave = new QPushButton(QStringLiteral("Verbindung testen und speichern"), this);
    btnTestAndSave->setObjectName(QStringLiteral("btnTestAndSave"));
    btnTestAndSave->setDefault(true);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnTestAndSave);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addLayout(buttons);

    // The stored or default params are shown first and SetFieldStates then adjusts and enables
    // them. Only afterwards are both flags cleared, so the prefill counts neither as an edit nor
    // as a tested setting. The signals are connected last, so none of this reaches FieldChange.
    setParams(prefillDBParams(dm));
    SetFieldStates();
    DBSettingsChanged = false;
    DBSettingsOK = false;

    connect(rbNetwork, &QRadioButton::toggled, this, &TfSetDBParams::FieldChange);
    // textEdited fires only for typing, not for setText, so SetFieldStates rewriting these fields
    // cannot loop back into FieldChange.
    for (QLineEdit* ed : {edDBFile, edAlias, edServername, edPort})
        connect(ed, &QLineEdit::textEdited, this, &TfSetDBParams::FieldChange);
    connect(btnSelectDBFile, &QToolButton::clicked, this, &TfSetDBParams::btnSelectDBFileClick);
    connect(btnTestAndSave, &QPushButton::clicked, this, &TfSetDBParams::btnTestAndSaveClick);
}

// Reads the widgets as they stand, disabled fields included; the server OS is taken as the combo's
// visible text.
DBParams TfSetDBParams::params() const
{
    DBParams p;
    p.network = rbNetwork->isChecked();
    p.dbFile = edDBFile->text();
    p.alias = edAlias->text();
    p.server = edServername->text();
    p.port = edPort->text();
    p.serverOS = cbServerOS->currentText();
    p.profileName = edProfileName->text();
    return p;
}

void TfSetDBParams::setParams(const DBParams& p)
{
    // Blocks the programmatic check of a radio button, and the toggle it causes on rbNetwork, from
    // running FieldChange, which would mark the settings as edited.
    const QSignalBlocker blockNetwork(rbNetwork);
    (p.network ? rbNetwork : rbEmbedded)->setChecked(true);
    setTextKeepCursor(edDBFile, p.dbFile);
    setTextKeepCursor(edAlias, p.alias);
    setTextKeepCursor(edServername, p.server);
    setTextKeepCursor(edPort, p.port);
    // MatchFixedString compares case-insensitively, so a stored "linux" selects "Linux"; a name
    // matching no item selects index 0.
    const int os = cbServerOS->findText(p.serverOS, Qt::MatchFixedString);
    cbServerOS->setCurrentIndex(os >= 0 ? os : 0);
    setTextKeepCursor(edProfileName, p.profileName);
}

void TfSetDBParams::SetFieldStates()
{
    // Round trip: the widget values are passed to applyDBParamsStates together with the data
    // module's default database file, and the possibly adjusted p is written back. The returned
    // states decide which fields are enabled, and the file button follows the file field's flag.
    DBParams p = params();
    const DBParamsStates s = applyDBParamsStates(p, defaultDBFile(m_dm));
    setParams(p);
    edDBFile->setEnabled(s.dbFileEnabled);
    btnSelectDBFile->setEnabled(s.dbFileEnabled);
    edAlias->setEnabled(s.aliasEnabled);
    edServername->setEnabled(s.serverEnabled);
    edPort->setEnabled(s.portEnabled);
    cbServerOS->setEnabled(s.serverOSEnabled);
}

void TfSetDBParams::FieldChange()
{
    // Any edit invalidates an earlier successful test, so DBSettingsOK stays false until the
    // button is pressed again.
    DBSettingsChanged = true;
    DBSettingsOK = false;
    SetFieldStates();
}

void TfSetDBParams::btnSelectDBFileClick()
{
    // The file dialog opens in the folder of the path currently typed.
    const QString file = Dialogs::instance().openFileName(
        QStringLiteral("Datenbank-Datei"), QFileInfo(edDBFile->text()).absolutePath(),
        QStringLiteral("Firebird-Datenbanken (*.fdb *.FDB);;Alle Dateien (*)"));
    // A cancelled dialog returns an empty name and leaves the field and the flags as they were.
    if (file.isEmpty()) return;
    edDBFile->setText(file);
    // setText does not emit textEdited, so FieldChange is called by hand to mark the change and
    // recompute the fields.
    FieldChange();
}

void TfSetDBParams::btnTestAndSaveClick()
{
    // The button stays off while the test runs. HostIP receives the address the diagnosis found.
    btnTestAndSave->setEnabled(false);
    const DBTestOutcome outcome = testAndSaveDBParams(m_dm, params(), &HostIP);
    btnTestAndSave->setEnabled(true);
    switch (outcome) {
    case DBTestOutcome::InvalidInput:
        // Invalid input only moves the focus to the port field; both flags keep their values.
        edPort->setFocus();
        return;
    case DBTestOutcome::Failed:
        // A failed test clears the OK flag and recomputes the fields, and the dialog stays open.
        DBSettingsOK = false;
        SetFieldStates();
        return;
    case DBTestOutcome::NotSaved:
        // The connection works, but nothing was stored: stay for another try.
        DBSettingsOK = true;
        return;
    case DBTestOutcome::Saved:
        // Only a saved result reaches the code after the switch.
        DBSettingsOK = true;
        break;
    }
    // With terminate set, the user is told to restart and the application quits; otherwise the
    // dialog returns Accepted to its caller.
    if (terminate) {
        Dialogs::instance().showMessage(QStringLiteral(
            "Ihre Einstellungen wurden gespeichert. Bitte starten Sie nun Tamlo_SQL neu.\n\r"));
        close();
        QCoreApplication::quit();
    } else {
        accept();
    }
}
