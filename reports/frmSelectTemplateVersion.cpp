/*
 * Lets the user choose which file of a template key is used from now on, and whether it is used as
 * a file or taken into the database. The caller fills ReportName, ReportFile and TemplateFolder
 * and shows the dialog. Each showing runs FormShow, which clears the outputs, shows the key's
 * status and location and lists the file's versions. Either use button writes the listed path back
 * into ReportFile, sets ReportType and accepts. Cancel or closing the window leaves cancel true
 * and ReportType empty.
 */
#include "reports/frmSelectTemplateVersion.h"

#include "data/dmTamlo.h"
#include "platform/DbError.h"
#include "platform/Dialogs.h"
#include "reports/templateversion.h"

#include <QComboBox>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

QPushButton* button(QWidget* parent, const QString& text, const char* name)
{
    auto* b = new QPushButton(text, parent);
    b->setObjectName(QString::fromLatin1(name));
    return b;
}

QLabel* label(QWidget* parent, const char* name)
{
    auto* l = new QLabel(parent);
    l->setObjectName(QString::fromLatin1(name));
    return l;
}

// "Inv_List.fr3_BAK (12.03.2026 14:05)"
QString versionCaption(const QString& path)
{
    const QFileInfo info(path);
    return info.fileName() + QStringLiteral("  (") +
           QLocale(QLocale::German, QLocale::Germany)
               .toString(info.lastModified(), QStringLiteral("dd.MM.yyyy HH:mm")) +
           QLatin1Char(')');
}

} // namespace

TfrmSelectTemplateVersion::TfrmSelectTemplateVersion(Tdmtamlo_sql& dm, QWidget* parent)
    : QDialog(parent), m_dm(dm)
{
    setObjectName(QStringLiteral("frmSelectTemplateVersion"));
    setWindowTitle(QStringLiteral("Einstellungen der Berichtvorlage"));

    lblReport = label(this, "lblReport");
    lblReport->setStyleSheet(QStringLiteral("font-weight: bold;"));
    lblStatus = label(this, "lblStatus");
    lblLocation = label(this, "lblLocation");
    lblLocation->setWordWrap(true);
    auto* prompt = label(this, "lblPrompt");
    prompt->setText(
        QStringLiteral("Bitte w hlen Sie die Datei aus, die als aktuelle Version verwendet werden soll"));
    prompt->setWordWrap(true);
    cbFile = new QComboBox(this);
    cbFile->setObjectName(QStringLiteral("cbFile"));
    cbFile->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    btnPick = button(this, QStringLiteral("…"), "btnPick");
    btnPick->setToolTip(QStringLiteral("Andere Datei auswählen"));

    btnUseFile = button(this, QStringLiteral("als Datei verwenden"), "btnUseFile");
    btnUseDB = button(this, QStringLiteral("in die Datenbank übernehmen"), "btnUseDB");
    btnCancel = button(this, QStringLiteral("Abbrechen"), "btnCancel");
    // Both use buttons end in choose, which differs only in the ReportType it records: "FILE" or
    // "DB".
    connect(btnUseFile, &QPushButton::clicked, this, [this] { choose(QStringLiteral("FILE")); });
    connect(btnUseDB, &QPushButton::clicked, this, [this] { choose(QStringLiteral("DB")); });
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(btnPick, &QPushButton::clicked, this, [this] { pickFile(); });

    auto* fileRow = new QHBoxLayout;
    fileRow->addWidget(cbFile, 1);
    fileRow->addWidget(btnPick);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(btnUseFile);
    buttons->addWidget(btnUseDB);
    buttons->addStretch();
    buttons->addWidget(btnCancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(lblReport);
    layout->addWidget(lblStatus);
    layout->addWidget(lblLocation);
    layout->addSpacing(8);
    layout->addWidget(prompt);
    layout->addLayout(fileRow);
    layout->addStretch();
    layout->addLayout(buttons);
    resize(620, 260);
}

void TfrmSelectTemplateVersion::FormShow()
{
    // Resetting the outputs on every showing means a reused dialog that is then cancelled reports
    // cancel and an empty type, not the answer from its last use.
    cancel = true;
    ReportType.clear();
    lblReport->setText(QStringLiteral("Berichtvorlage: ") + ReportName);
    // A database error while describing the state is only shown, so the version list below is
    // still filled and a choice can still be made.
    try {
        const TemplateVersion::State state =
            TemplateVersion::describe(*m_dm.ZConnection1, ReportName, ReportFile);
        lblStatus->setText(state.status);
        lblLocation->setText(state.location);
    } catch (const DbError& e) {
        Dialogs::instance().error(e.germanMessage());
    }
    cbFile->clear();
    for (const QString& path : TemplateVersion::versions(ReportFile))
        cbFile->addItem(versionCaption(path), path);
    // When no versions are found, the configured file itself is offered, so the box is never empty
    // when a use button reads it.
    if (cbFile->count() == 0) cbFile->addItem(QFileInfo(ReportFile).fileName(), ReportFile);
}

void TfrmSelectTemplateVersion::choose(const QString& type)
{
    // The item's data holds the full path; the caption with its date is only for display.
    ReportFile = cbFile->currentData().toString();
    ReportType = type;
    cancel = false;
    accept();
}

void TfrmSelectTemplateVersion::pickFile()
{
    // The picker starts in the template folder when one was given, else in the folder of the
    // current file.
    const QString dir = TemplateFolder.isEmpty() ? QFileInfo(ReportFile).path() : TemplateFolder;
    const QString path =
        Dialogs::instance().openFileName(QStringLiteral("Berichtvorlage auswählen"), dir,
                                         QStringLiteral("Berichtvorlagen (*.fr3*);;Alle Dateien (*)"));
    // An empty path means the file dialog was cancelled, and the list stays as it was.
    if (path.isEmpty()) return;
    // The picked file is appended and selected, so a use button takes it without another
    // selection.
    cbFile->addItem(versionCaption(path), path);
    cbFile->setCurrentIndex(cbFile->count() - 1);
}

void TfrmSelectTemplateVersion::showEvent(QShowEvent* event)
{
    // FormShow runs after the base handling on every show, so the labels and the list are rebuilt
    // each time the dialog opens.
    QDialog::showEvent(event);
    FormShow();
}
