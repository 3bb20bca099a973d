/*
 * Shows the start-up choice of a database profile and lets the user create or delete profiles
 * before starting one. Profiles come from ProfileStore. LoadProfiles refills the list and selects
 * the first row, and each selection change fills the detail labels from readProfileDetails. Start,
 * by button or by double-click, needs a selected profile; it sets fStart and fSelectDB to 1 and
 * accepts the dialog. installProfileSelectionWindow registers a selector that runs this dialog
 * modally and hands back the chosen profile only when Start was used.
 */
#include "data/fSelectDBProfile.h"

#include "data/dmTamlo.h"
#include "data/frmSetDBParams.h"
#include "data/profiles.h"
#include "platform/Dialogs.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

TfrmSelectDBProfile::TfrmSelectDBProfile(Tdmtamlo_sql& dm, QWidget* parent) : QDialog(parent), m_dm(dm)
{
    setObjectName(QStringLiteral("frmSelectDBProfile"));
    setWindowTitle(QStringLiteral("Datenbank auswählen"));
    // fSelectDB stays 0 unless btnStartClick sets it back to 1, so closing the window any other
    // way leaves it at 0.
    m_dm.fSelectDB = 0;
    fStart = false;

    lbProfiles = new QListWidget(this);
    lbProfiles->setObjectName(QStringLiteral("lbProfiles"));

    auto* details = new QGroupBox(QStringLiteral("Profil"), this);
    details->setObjectName(QStringLiteral("pnlDetails"));
    auto makeValue = [details](const char* name) {
        auto* label = new QLabel(details);
        label->setObjectName(QLatin1String(name));
        label->setTextInteractionFlags(Qt::TextSelectableByMouse);
        return label;
    };
    lblServertype = makeValue("lblServertype");
    lblHostname = makeValue("lblHostname");
    lblDBFile = makeValue("lblDBFile");
    lblDBFile->setWordWrap(true);
    lblPort = makeValue("lblPort");
    auto* form = new QFormLayout(details);
    form->addRow(QStringLiteral("Typ:"), lblServertype);
    form->addRow(QStringLiteral("Server:"), lblHostname);
    form->addRow(QStringLiteral("Datenbank:"), lblDBFile);
    form->addRow(QStringLiteral("Port:"), lblPort);

    auto* top = new QHBoxLayout;
    top->addWidget(lbProfiles, 1);
    top->addWidget(details, 2);

    // Kept from the old window but never shown.
    cbStartDefault =
        new QCheckBox(QStringLiteral("gewähltes Profil beim Start ohne Rückfrage verwenden"), this);
    cbStartDefault->setObjectName(QStringLiteral("cbStartDefault"));
    cbStartDefault->setVisible(false);

    btnCreateProfile = new QPushButton(QStringLiteral("Profil erstellen"), this);
    btnCreateProfile->setObjectName(QStringLiteral("btnCreateProfile"));
    btnDeleteProfile = new QPushButton(QStringLiteral("Profil löschen"), this);
    btnDeleteProfile->setObjectName(QStringLiteral("btnDeleteProfile"));
    btnStart = new QPushButton(QStringLiteral("Tamlo starten"), this);
    btnStart->setObjectName(QStringLiteral("btnStart"));
    btnStart->setDefault(true);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(btnCreateProfile);
    buttons->addWidget(btnDeleteProfile);
    buttons->addStretch();
    buttons->addWidget(btnStart);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(cbStartDefault);
    layout->addLayout(buttons);

    connect(lbProfiles, &QListWidget::currentRowChanged, this,
            &TfrmSelectDBProfile::lbProfilesSelectionChange);
    // A double-click on a profile starts it just as the Start button does, including the selection
    // check.
    connect(lbProfiles, &QListWidget::itemDoubleClicked, this, &TfrmSelectDBProfile::btnStartClick);
    connect(btnStart, &QPushButton::clicked, this, &TfrmSelectDBProfile::btnStartClick);
    connect(btnCreateProfile, &QPushButton::clicked, this, &TfrmSelectDBProfile::btnCreateProfileClick);
    connect(btnDeleteProfile, &QPushButton::clicked, this, &TfrmSelectDBProfile::btnDeleteProfileClick);

    LoadProfiles();
}

QString TfrmSelectDBProfile::selectedProfile() const
{
    const QListWidgetItem* item = lbProfiles->currentItem();
    // A current item that is not selected counts as no choice and gives an empty name, which
    // ensureSelection rejects.
    return item && item->isSelected() ? item->text() : QString();
}

void TfrmSelectDBProfile::LoadProfiles()
{
    const ProfileStore store;
    lbProfiles->clear();
    lbProfiles->addItems(store.profiles());
    // The first profile is selected at once, so Start works without a click; an empty store leaves
    // no row selected.
    if (lbProfiles->count() > 0) lbProfiles->setCurrentRow(0);
    // Called directly so the labels match the list even when it is empty and no row could be set.
    lbProfilesSelectionChange();
}

void TfrmSelectDBProfile::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Focus goes to Start, so Enter launches the highlighted profile.
    btnStart->setFocus();
}

void TfrmSelectDBProfile::lbProfilesSelectionChange()
{
    const QString profile = selectedProfile();
    // With no selection, all four labels are cleared instead of keeping the previous profile's
    // values.
    if (profile.isEmpty()) {
        for (QLabel* label : {lblServertype, lblHostname, lblDBFile, lblPort})
            label->clear();
        return;
    }
    const ProfileDetails d = readProfileDetails(profile);
    lblServertype->setText(d.servertype);
    lblHostname->setText(d.hostname);
    lblDBFile->setText(d.file);
    lblPort->setText(d.port);
}

bool TfrmSelectDBProfile::ensureSelection()
{
    if (!selectedProfile().isEmpty()) return true;
    Dialogs::instance().showMessage(
        QStringLiteral("Bitte markieren Sie zuerst das Profil, das verwendet werden soll."));
    return false;
}

void TfrmSelectDBProfile::btnStartClick()
{
    if (!ensureSelection()) return;
    fStart = true;
    m_dm.fSelectDB = 1;
    // The checkbox is hidden, so this branch runs only when code ticks it; if the store has no
    // access, its message is shown but the dialog still accepts.
    if (cbStartDefault->isChecked()) {
        ProfileStore store;
        if (!store.setStartDefault(selectedProfile()))
            Dialogs::instance().showMessage(store.noAccessMessage());
    }
    accept();
}

void TfrmSelectDBProfile::btnCreateProfileClick()
{
    TfSetDBParams window(m_dm, this);
    window.terminate = false;
    Dialogs::instance().execModal(&window);
    // Reloaded after the parameter window closes so that a profile it created appears; the first
    // row is selected again.
    LoadProfiles();
}

void TfrmSelectDBProfile::btnDeleteProfileClick()
{
    if (!ensureSelection()) return;
    ProfileStore store;
    // The list is reloaded whether or not the delete succeeded, so it always reflects the store.
    if (!store.deleteProfile(selectedProfile())) Dialogs::instance().showMessage(store.noAccessMessage());
    LoadProfiles();
}

void installProfileSelectionWindow()
{
    setProfileSelector([](Tdmtamlo_sql& dm, QString& chosen) {
        TfrmSelectDBProfile window(dm);
        Dialogs::instance().execModal(&window);
        // Closing the window without Start returns false and leaves chosen untouched.
        if (!window.fStart) return false;
        chosen = window.selectedProfile();
        return true;
    });
}
