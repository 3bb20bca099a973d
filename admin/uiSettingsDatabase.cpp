// The pages "Benutzer und Berechtigungen" and "Datenbank und Server" of the
// settings window: user groups, the simple password, the connection profile
// with its test, the server backup paths and the internet access; and the
// wiring of the window's controls.
#include "admin/frmSettings.h"

#include "data/dmTamlo.h"
#include "data/login.h"
#include "data/profiles.h"
#include "data/settings.h"
#include "lookup/httptransport.h"
#include "lookup/lookupproxy.h"
#include "platform/Dataset.h"
#include "platform/DatasetModel.h"
#include "platform/DbError.h"
#include "platform/Dialogs.h"
#include "platform/uiDataBinder.h"
#include "platform/uiGridBinding.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

void showError(const std::exception& e)
{
    // The message comes from what(), decoded as UTF-8 by fromStdString.
    Dialogs::instance().error(QString::fromStdString(e.what()));
}

void setTextKeepCursor(QLineEdit* ed, const QString& text)
{
    // Only a different text is written, so a field the user is typing in keeps its cursor.
    if (ed->text() != text) ed->setText(text);
}

} // namespace

// ------------------------------------------------------------ Benutzer und Berechtigungen

void TfrmSettings::buildUsersPage()
{
    QVBoxLayout* page = nullptr;
    // addPage hands back the page's layout through the pointer.
    addPage(QStringLiteral("Benutzer und Berechtigungen"), QStringLiteral("tsUsers"), &page);
    QWidget* box =
        addGroup(page, QStringLiteral("Benutzergruppen"), QStringLiteral("gbBenutzergruppen"))->content();
    auto* l = new QVBoxLayout(box);
    grdGroups = new QTableView(box);
    grdGroups->setObjectName(QStringLiteral("grdGroups"));
    // The grid shows qryGroups with German column titles and is read-only; editing happens in the
    // bound fields below it.
    auto* model = new DatasetModel(m_dm.qryGroups, grdGroups);
    model->setColumns({{QStringLiteral("GROUPNAME"), QStringLiteral("Gruppenname")},
                       {QStringLiteral("AD_GROUP"), QStringLiteral("Active Directory Gruppe")},
                       {QStringLiteral("DESCRIPTION"), QStringLiteral("Gruppenbeschreibung")}});
    grdGroups->setModel(model);
    grdGroups->setSelectionBehavior(QAbstractItemView::SelectRows);
    grdGroups->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grdGroups->horizontalHeader()->setStretchLastSection(true);
    grdGroups->setMinimumHeight(120);
    GridBinding::followSelection(grdGroups, model, m_dm.qryGroups);
    navGroups = new TDBNavigator(box);
    navGroups->setObjectName(QStringLiteral("navGroups"));
    // Edit and Refresh are hidden; the remaining buttons go through groupNavigate.
    navGroups->button(TDBNavigator::nbEdit)->setVisible(false);
    navGroups->button(TDBNavigator::nbRefresh)->setVisible(false);
    connect(navGroups, &TDBNavigator::clicked, this, &TfrmSettings::groupNavigate);
    l->addWidget(grdGroups, 1);
    l->addWidget(navGroups, 0, Qt::AlignLeft);

    auto* form = new QFormLayout;
    form->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
    const QList<std::pair<QString, QString>> texts{
        {QStringLiteral("GROUPNAME"), QStringLiteral("Gruppenname")},
        {QStringLiteral("AD_GROUP"), QStringLiteral("Active Directory Gruppe")},
        {QStringLiteral("DESCRIPTION"), QStringLiteral("Gruppenbeschreibung")}};
    const QStringList names{QStringLiteral("edGroupName"), QStringLiteral("edADGroup"),
                            QStringLiteral("edGroupDescription")};
    // The three line edits are bound to the same columns the grid shows, through m_groupBinder
    // rather than the settings binder.
    for (int i = 0; i < texts.size(); ++i) {
        auto* ed = new QLineEdit(box);
        ed->setObjectName(names.at(i));
        m_groupBinder->bindText(ed, texts.at(i).first);
        form->addRow(texts.at(i).second, ed);
    }
    auto* rights = new QGridLayout;
    const QList<std::pair<QString, QString>> checks{
        {QStringLiteral("R_READ"), QStringLiteral("vorhandene Daten lesen")},
        {QStringLiteral("R_RENTAL"), QStringLiteral("Ausleihe und Rückgabe")},
        {QStringLiteral("R_ADMIN"), QStringLiteral("Einstellungen ändern")},
        {QStringLiteral("R_WRITE"), QStringLiteral("vorhandene Daten ändern")},
        {QStringLiteral("R_EDIT"), QStringLiteral("Daten anlegen und löschen")},
        {QStringLiteral("R_SUPERADMIN"), QStringLiteral("Administrator")}};
    for (int i = 0; i < checks.size(); ++i) {
        auto* cb = new QCheckBox(checks.at(i).second, box);
        cb->setObjectName(QStringLiteral("cb") + checks.at(i).first);
        m_groupBinder->bindCheck(cb, checks.at(i).first);
        // i%3 selects the row and i/3 the column: two columns of three, with R_READ, R_RENTAL and
        // R_ADMIN in the first.
        rights->addWidget(cb, i % 3, i / 3);
    }
    form->addRow(rights);
    l->addLayout(form);

    QFormLayout* pw = new QFormLayout(
        addGroup(page, QStringLiteral("einfacher Passwortschutz"), QStringLiteral("gbPasswort"))->content());
    // The password field is not bound; it is stored only through edSimplePasswordExit.
    edSimplePassword = new QLineEdit(this);
    edSimplePassword->setObjectName(QStringLiteral("edSimplePassword"));
    edSimplePassword->setEchoMode(QLineEdit::Password);
    pw->addRow(QStringLiteral("Passwort"), edSimplePassword);
    page->addStretch();
}

// Runs the group navigator's buttons against qryGroups. Exceptions are shown, never passed on.
void TfrmSettings::groupNavigate(TDBNavigator::Button b)
{
    Dataset* g = m_dm.qryGroups;
    try {
        switch (b) {
        case TDBNavigator::nbFirst:
            // Moving only happens when checkBrowseMode agrees, so a pending edit is dealt with
            // before the row changes.
            if (g->checkBrowseMode()) g->first();
            break;
        case TDBNavigator::nbPrior:
            if (g->checkBrowseMode()) g->prior();
            break;
        case TDBNavigator::nbNext:
            if (g->checkBrowseMode()) g->next();
            break;
        case TDBNavigator::nbLast:
            if (g->checkBrowseMode()) g->last();
            break;
        case TDBNavigator::nbInsert:
            g->append();
            break;
        case TDBNavigator::nbDelete:
            // Deleting needs a current row and the navigator's confirmation.
            if (g->hasCurrentRow() && navGroups->confirmDelete()) g->remove();
            break;
        case TDBNavigator::nbPost:
            // Posting needs edit mode and the binder's pending edits committed; if the commit
            // fails, nothing is posted.
            if (g->isEditing() && m_groupBinder->commitPending()) g->post();
            break;
        case TDBNavigator::nbCancel:
            if (g->isEditing()) g->cancel();
            break;
        default:
            break;
        }
    } catch (const std::exception& e) {
        showError(e);
    }
}

void TfrmSettings::edSimplePasswordExit()
{
    // pwChange is set only by user edits (textEdited), so leaving the field without typing does
    // nothing, and neither does a settings query without a row.
    if (!pwChange || !m_dm.qrySettings->hasCurrentRow()) return;
    const QString typed = edSimplePassword->text();
    bool stored = false;
    try {
        stored = askAndSetPassword(m_dm.qrySettings, typed, QStringLiteral("SIMPLEPASSWORD"), false);
    } catch (const std::exception& e) {
        showError(e);
        return;
    }
    // An empty entry, or a stored one, ends the change; the field then shows what the row holds,
    // and pwChange is reset before that setText.
    if (typed.isEmpty() || stored) {
        pwChange = false;
        edSimplePassword->setText(m_dm.qrySettings->text(QStringLiteral("SIMPLEPASSWORD")));
        return;
    }
    // Not confirmed: the field keeps what was typed and is asked again.
    edSimplePassword->setFocus();
}

// ------------------------------------------------------------ Datenbank und Server

void TfrmSettings::buildDatabasePage()
{
    QVBoxLayout* page = nullptr;
    addPage(QStringLiteral("Datenbank und Server"), QStringLiteral("tsDatabase"), &page);
    buildConnectionGroup(
        addGroup(page, QStringLiteral("Datenbank-Einstellungen"), QStringLiteral("gbDatenbank"))->content());

    QFormLayout* backup = new QFormLayout(
        addGroup(page, QStringLiteral("Datensicherung bei Einsatz als Mehrplatz-System mit Datenbankserver"),
                 QStringLiteral("gbDatensicherung"))
            ->content());
    backup->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
    // boundEdit ties each field to its settings column; the backup paths are also read by
    // connectionFields.
    edBackupDir = boundEdit(QStringLiteral("BACKUPDIR"), QStringLiteral("edBackupDir"));
    edBackupDirShare = boundEdit(QStringLiteral("BACKUPDIR_SHARE"), QStringLiteral("edBackupDirShare"));
    backup->addRow(QStringLiteral("Backup-Verzeichnis Server"), edBackupDir);
    backup->addRow(QStringLiteral("Client-Sicht auf den Ordner"), edBackupDirShare);
    backup->addRow(QStringLiteral("Backup-Verzeichnis Client"),
                   boundEdit(QStringLiteral("BACKUPDIR_LOCAL"), QStringLiteral("edBackupDirLocal")));

    QWidget* net =
        addGroup(page, QStringLiteral("Einstellungen für den Internetzugriff"), QStringLiteral("gbInternet"))
            ->content();
    auto* form = new QFormLayout(net);
    form->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
    edProxyName = boundEdit(QStringLiteral("PROXYNAME"), QStringLiteral("edProxyName"));
    edProxyPort = new QLineEdit(this);
    edProxyPort->setObjectName(QStringLiteral("edProxyPort"));
    // The proxy port and the app port are bound as integer columns.
    m_binder->bindInteger(edProxyPort, QStringLiteral("PROXYPORT"));
    edProxyUser = boundEdit(QStringLiteral("PROXYUSER"), QStringLiteral("edProxyUser"));
    // A secret: a password field, kept in the machine settings.
    edProxyPassword = new QLineEdit(this);
    edProxyPassword->setObjectName(QStringLiteral("edProxyPassword"));
    edProxyPassword->setEchoMode(QLineEdit::Password);
    // The app port field lives only in the binder; no member points to it.
    auto* appPort = new QLineEdit(this);
    appPort->setObjectName(QStringLiteral("edInvAppPort"));
    m_binder->bindInteger(appPort, QStringLiteral("INVAPPPORT"));
    form->addRow(QStringLiteral("Proxy-Server"), edProxyName);
    form->addRow(QStringLiteral("Proxy-Port"), edProxyPort);
    form->addRow(QStringLiteral("Proxy-Username"), edProxyUser);
    form->addRow(QStringLiteral("Proxy-Passwort"), edProxyPassword);
    form->addRow(QStringLiteral("Port für die Inventur-APP"), appPort);
    auto* buttons = new QHBoxLayout;
    auto* detect = new QPushButton(QStringLiteral("Proxy ermitteln"), net);
    detect->setObjectName(QStringLiteral("btnDetectProxy"));
    auto* test = new QPushButton(QStringLiteral("Internetzugriff testen"), net);
    test->setObjectName(QStringLiteral("btnTestInternet"));
    connect(detect, &QPushButton::clicked, this, &TfrmSettings::btnDetectProxyClick);
    connect(test, &QPushButton::clicked, this, &TfrmSettings::btnTestInternetClick);
    buttons->addWidget(detect);
    buttons->addWidget(test);
    buttons->addStretch();
    form->addRow(buttons);
    page->addStretch();
}

void TfrmSettings::buildConnectionGroup(QWidget* box)
{
    auto* form = new QFormLayout(box);
    form->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
    auto* kind = new QWidget(box);
    kind->setObjectName(QStringLiteral("rgServertype"));
    auto* kl = new QHBoxLayout(kind);
    kl->setContentsMargins(0, 0, 0, 0);
    rbEmbedded = new QRadioButton(QStringLiteral("Einzelplatzsystem"), kind);
    rbEmbedded->setObjectName(QStringLiteral("rbEmbedded"));
    rbNetwork = new QRadioButton(QStringLiteral("Merhrplatzsystem"), kind);
    rbNetwork->setObjectName(QStringLiteral("rbNetwork"));
    // The button group keeps the two installation kinds mutually exclusive.
    auto* group = new QButtonGroup(kind);
    group->addButton(rbEmbedded);
    group->addButton(rbNetwork);
    kl->addWidget(rbEmbedded);
    kl->addWidget(rbNetwork);
    kl->addStretch();
    const auto line = [box](const QString& name) {
        auto* ed = new QLineEdit(box);
        ed->setObjectName(name);
        return ed;
    };
    edDBFile = line(QStringLiteral("edDBFile"));
    edDBFile->setPlaceholderText(SettingsLogic::kDefaultDBFile);
    edDBFile->setMaxLength(255);
    edProfileName = line(QStringLiteral("edProfileName"));
    edServername = line(QStringLiteral("edServername"));
    cbServerOS = new QComboBox(box);
    cbServerOS->setObjectName(QStringLiteral("cbServerOS"));
    cbServerOS->addItems({QStringLiteral("WINDOWS"), QStringLiteral("LINUX")});
    edAlias = line(QStringLiteral("edAlias"));
    edAlias->setPlaceholderText(SettingsLogic::kDefaultAlias);
    edPort = line(QStringLiteral("edPort"));
    form->addRow(QStringLiteral("Art der Installation"), kind);
    form->addRow(QStringLiteral("Datenbank-Datei"), edDBFile);
    form->addRow(QStringLiteral("Name der Installation"), edProfileName);
    form->addRow(QStringLiteral("Name des Servers"), edServername);
    form->addRow(QStringLiteral("Server-Betriebssystem"), cbServerOS);
    form->addRow(QStringLiteral("Datenbank-Alias (Server)"), edAlias);
    form->addRow(QStringLiteral("TCP/IP-Port"), edPort);
    btnTestConnection = new QPushButton(QStringLiteral("Verbindung testen"), box);
    btnTestConnection->setObjectName(QStringLiteral("btnTestConnection"));
    btnSaveDBSettings = new QPushButton(QStringLiteral("Datenbankeinstellung speichern"), box);
    btnSaveDBSettings->setObjectName(QStringLiteral("btnSaveDBSettings"));
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(btnTestConnection);
    buttons->addWidget(btnSaveDBSettings);
    buttons->addStretch();
    form->addRow(buttons);
    connect(btnTestConnection, &QPushButton::clicked, this, &TfrmSettings::btnTestConnectionClick);
    connect(btnSaveDBSettings, &QPushButton::clicked, this, &TfrmSettings::btnSaveDBSettingsClick);
}

// Reads the widgets as they stand. With neither radio checked the kind is Einzelplatz.
SettingsLogic::ConnectionFields TfrmSettings::connectionFields() const
{
    SettingsLogic::ConnectionFields f;
    f.kind = rbNetwork->isChecked() ? SettingsLogic::InstallKind::Mehrplatz
                                    : SettingsLogic::InstallKind::Einzelplatz;
    f.dbFile = edDBFile->text();
    f.profileName = edProfileName->text();
    f.server = edServername->text();
    f.serverOS = cbServerOS->currentText();
    f.alias = edAlias->text();
    f.port = edPort->text();
    f.backupDir = edBackupDir->text();
    f.backupDirShare = edBackupDirShare->text();
    return f;
}

void TfrmSettings::setConnectionFields(const SettingsLogic::ConnectionFields& f)
{
    {
        // The blocker keeps the programmatic check from sending toggled to other receivers;
        // clicked, which drives rgInstallKindClick, is not emitted by setChecked anyway.
        const QSignalBlocker a(rbNetwork), b(rbEmbedded);
        (f.kind == SettingsLogic::InstallKind::Mehrplatz ? rbNetwork : rbEmbedded)->setChecked(true);
    }
    setTextKeepCursor(edDBFile, f.dbFile);
    setTextKeepCursor(edProfileName, f.profileName);
    setTextKeepCursor(edServername, f.server);
    // Only "LINUX" selects the second item; any other text shows WINDOWS.
    cbServerOS->setCurrentIndex(f.serverOS == QLatin1String("LINUX") ? 1 : 0);
    setTextKeepCursor(edAlias, f.alias);
    setTextKeepCursor(edPort, f.port);
    // The backup paths are columns of the row: emptied through it.
    TSettings s(m_dm.qrySettings);
    // Without a settings row the backup paths are left alone; otherwise only changed paths are
    // written and the binder is refreshed so the edits show the row.
    if (m_dm.qrySettings->hasCurrentRow()) {
        if (s.backupDir() != f.backupDir) s.setBackupDir(f.backupDir);
        if (s.backupDirShare() != f.backupDirShare) s.setBackupDirShare(f.backupDirShare);
        m_binder->refresh();
    }
}

// Starts from the current widgets so the backup paths survive, then overlays the stored profile
// named by the current profile name. If reading fails or throws, the data module's own serverData
// is used instead.
void TfrmSettings::fillConnectionFields()
{
    SettingsLogic::ConnectionFields f = connectionFields();
    TDBServerData profile = m_dm.serverData;
    try {
        TDBServerData read;
        read.ProfileName = m_dm.serverData.ProfileName;
        // A readServerData hook on the data module takes precedence over ReadServerData.
        const bool ok = m_dm.readServerData ? m_dm.readServerData(read) : ReadServerData(read, m_dm);
        if (ok) profile = read;
    } catch (const std::exception& e) {
        showError(e);
    }
    SettingsLogic::fillFromProfile(f, profile);
    // The name shown is always the data module's current profile name, whatever the read returned.
    f.profileName = m_dm.serverData.ProfileName;
    setConnectionFields(f);
    // SetFieldStates then clears and defaults the fields for the kind just loaded.
    SetFieldStates();
}

// A round trip: widgets into fields, the kind's rules applied, fields back into the widgets, then
// the enabled states. Switching to Einzelplatz therefore also empties the backup paths in the
// settings row.
void TfrmSettings::SetFieldStates()
{
    SettingsLogic::ConnectionFields f = connectionFields();
    const SettingsLogic::ConnectionStates s =
        SettingsLogic::applyConnectionStates(f, defaultDBFile(m_dm), DBSettingsOK);
    setConnectionFields(f);
    edDBFile->setEnabled(s.dbFile);
    edServername->setEnabled(s.server);
    cbServerOS->setEnabled(s.serverOS);
    edAlias->setEnabled(s.alias);
    edPort->setEnabled(s.port);
    edBackupDir->setEnabled(s.backupPaths);
    edBackupDirShare->setEnabled(s.backupPaths);
    btnSaveDBSettings->setEnabled(s.saveDBSettings);
}

void TfrmSettings::connectionFieldClicked()
{
    // Any touch on a connection field marks the settings as changed and untested, so the save
    // button stays disabled until a test succeeds.
    DBSettingsChanged = true;
    DBSettingsOK = false;
    SetFieldStates();
    setSaveIcon(true);
}

void TfrmSettings::rgInstallKindClick()
{
    // Clicks caused while the window is filling itself are not user changes.
    if (m_filling) return;
    connectionFieldClicked();
}

void TfrmSettings::btnTestConnectionClick()
{
    const SettingsLogic::ConnectionFields f = connectionFields();
    DBParams p;
    p.network = f.kind == SettingsLogic::InstallKind::Mehrplatz;
    p.dbFile = f.dbFile;
    p.alias = f.alias;
    p.server = f.server;
    p.port = f.port;
    p.serverOS = f.serverOS;
    p.profileName = f.profileName;
    // A port that is no number stops before the program's connection closes.
    QString message;
    // Only a network installation parses the port field; a single-user one tests with 3050.
    const std::optional<int> port = p.network ? parsePortField(p.port, &message) : std::optional<int>(3050);
    if (!port) {
        Dialogs::instance().warning(message);
        edPort->setFocus();
        return;
    }
    // Starts with an empty text and receives the failure from connectWithDBParams.
    DbError error{QString()};
    if (connectWithDBParams(m_dm, p, *port, &error)) {
        // On success the save button is enabled first; then the test connection is closed and the
        // program's own database reopened, so the settings row and the bound fields read from it
        // again.
        DBSettingsOK = true;
        Dialogs::instance().showMessage(
            QStringLiteral("Die Datenbank konnte mit den gew hlten Einstellungen geöffnet werden."));
        SetFieldStates();
        m_dm.ZConnection1->close();
        m_dm.OpenDB();
        openSettingsRow();
        m_binder->refresh();
        return;
    }
    DBSettingsOK = false;
    // The failure is explained using the server, port and alias that were tried.
    diagnoseConnectionFailure(error, p.server, p.port, p.alias);
    SetFieldStates();
}

void TfrmSettings::btnSaveDBSettingsClick()
{
    const ProfileValues v = SettingsLogic::profileValues(connectionFields());
    try {
        // Saves the profile, then reopens the database with it and reloads the settings row into
        // the binder; any exception is shown and the window stays as it was.
        SaveServerData(v.network, v.profileName, v.hostname, v.port, v.useICS, v.serverOS, v.alias, v.dbFile);
        m_dm.OpenDB();
        openSettingsRow();
        m_binder->refresh();
    } catch (const std::exception& e) {
        showError(e);
    }
}

// ------------------------------------------------------------ internet

void TfrmSettings::btnDetectProxyClick()
{
    // If no proxy is found, only the message is shown; otherwise host and port go into the
    // settings row and the binder refresh puts them into the fields.
    const LookupProxy::ProxyDetection d = LookupProxy::detectProxy();
    if (!d.found) {
        Dialogs::instance().showMessage(d.message);
        return;
    }
    TSettings s(m_dm.qrySettings);
    s.setProxyName(d.host);
    s.setProxyPort(d.port);
    m_binder->refresh();
}

void TfrmSettings::btnTestInternetClick()
{
    const LookupContext ctx = LookupContext::load(m_dm.ZConnection1);
    // The test uses the proxy fields as typed, including the unbound password, not the stored row.
    const LookupProxy::ProxyColumns fields{edProxyName->text(), edProxyPort->text(), edProxyUser->text(),
                                           edProxyPassword->text()};
    const LookupProxy::ConnectionTest t = LookupProxy::testInternetAccess(ctx, fields);
    LookupProxy::showConnectionTest(t);
    // Only a test that reports proxy values writes them into the row.
    if (!t.setFields) return;
    TSettings s(m_dm.qrySettings);
    s.setProxyName(t.host);
    s.setProxyPort(t.port);
    m_binder->refresh();
}

// ------------------------------------------------------------ wiring

void TfrmSettings::connectControls()
{
    connect(PageControl1, &QTabWidget::currentChanged, this, &TfrmSettings::adjustHeight);
    connect(cbSkin, &QComboBox::currentIndexChanged, this, &TfrmSettings::cbSkinChange);
    connect(cbScale, &QComboBox::currentIndexChanged, this, &TfrmSettings::cbScaleChange);
    connect(cbInvAuto, &QCheckBox::toggled, this, &TfrmSettings::invChange);
    connect(edInvPrefix, &QLineEdit::textChanged, this, &TfrmSettings::invChange);
    connect(seInvLength, &QSpinBox::valueChanged, this, &TfrmSettings::invChange);
    // The year choice is written into its code column before invChange rebuilds the example.
    connect(cbInvAddYear, &QComboBox::currentIndexChanged, this, [this](int i) {
        writeCodeColumn(QStringLiteral("INV_ADDYEAR"), i);
        invChange();
    });
    connect(edMaxBooks, &QLineEdit::textChanged, this, &TfrmSettings::checkNearMax);
    connect(cbShowNearMaxCount, &QComboBox::currentIndexChanged, this, &TfrmSettings::checkNearMax);
    // Both boxes share one handler, which is told whether Antolin was the one clicked.
    connect(cbAntolin, &QCheckBox::clicked, this, [this] { cbReadPromotionClick(true); });
    connect(cbLepion, &QCheckBox::clicked, this, [this] { cbReadPromotionClick(false); });
    connect(cbResMailHandling, &QComboBox::currentIndexChanged, this, &TfrmSettings::cbResMailHandlingChange);
    // Each radio pair writes 0 or 1 into its code column.
    connect(rbLogo, &QRadioButton::clicked, this,
            [this] { writeCodeColumn(QStringLiteral("IDCARD_PICTURE"), 0); });
    connect(rbReaderPicture, &QRadioButton::clicked, this,
            [this] { writeCodeColumn(QStringLiteral("IDCARD_PICTURE"), 1); });
    connect(rbSchoolLibrary, &QRadioButton::clicked, this,
            [this] { writeCodeColumn(QStringLiteral("LIBRARYTYPE"), 0); });
    connect(rbPublicLibrary, &QRadioButton::clicked, this,
            [this] { writeCodeColumn(QStringLiteral("LIBRARYTYPE"), 1); });
    connect(rbSimpleLabels, &QRadioButton::clicked, this,
            [this] { writeCodeColumn(QStringLiteral("BOOKLABEL_TYPE"), 0); });
    connect(rbBookDataLabels, &QRadioButton::clicked, this,
            [this] { writeCodeColumn(QStringLiteral("BOOKLABEL_TYPE"), 1); });
    // textEdited fires only for user input, so the setText in edSimplePasswordExit does not start
    // a new change.
    connect(edSimplePassword, &QLineEdit::textEdited, this, [this] { pwChange = true; });
    connect(edSimplePassword, &QLineEdit::editingFinished, this, &TfrmSettings::edSimplePasswordExit);
    connect(rbEmbedded, &QRadioButton::clicked, this, &TfrmSettings::rgInstallKindClick);
    connect(rbNetwork, &QRadioButton::clicked, this, &TfrmSettings::rgInstallKindClick);
    // The six connection fields are watched by eventFilter, so a mouse press counts as a change
    // before anything is typed.
    for (QWidget* w :
         std::initializer_list<QWidget*>{edDBFile, edProfileName, edServername, cbServerOS, edAlias, edPort})
        w->installEventFilter(this);
}

bool TfrmSettings::eventFilter(QObject* watched, QEvent* event)
{
    // Only presses on enabled fields count. The event still goes to the base filter, so the widget
    // gets its press.
    if (event->type() == QEvent::MouseButtonPress && qobject_cast<QWidget*>(watched) &&
        static_cast<QWidget*>(watched)->isEnabled())
        connectionFieldClicked();
    return QDialog::eventFilter(watched, event);
}
