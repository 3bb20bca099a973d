/*
 * Builds and runs the settings dialog over the data module's settings, media-type and group
 * queries. The constructor reads the settings row, calls every page builder and restores the
 * window's place and scale. The first showEvent runs FormActivate, which fills the controls that
 * no DataBinder covers and opens the media-type and group queries. Saving runs the steps that
 * SettingsLogic::saveSteps returns, in order, and ends at the first step that sets stop or throws.
 * Closing runs FormClose once, from done or from the destructor, guarded by m_closed; TFoldGroup
 * sections make up the pages, and adjustHeight sizes the window from the groups on the current
 * page.
 */
#include "admin/frmSettings.h"

#include "data/dmTamlo.h"
#include "data/profiles.h"
#include "data/settings.h"
#include "platform/Dataset.h"
#include "platform/DbError.h"
#include "platform/Dialogs.h"
#include "platform/Paths.h"
#include "platform/uiDataBinder.h"
#include "tools/windowpos.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QSpinBox>
#include <QStyle>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

// The hooks into the main window may each be empty, and every use in this file checks a hook
// before calling it.
SettingsShell TfrmSettings::shell;

namespace {
// Every catch in this file reports through here, so a failing database call shows its what() text
// instead of leaving the Qt handler.
void showError(const std::exception& e)
{
    Dialogs::instance().error(QString::fromStdString(e.what()));
}
} // namespace

// ------------------------------------------------------------ fold groups

TFoldGroup::TFoldGroup(const QString& caption, const QString& name, QWidget* parent) : QWidget(parent)
{
    setObjectName(name);
    m_header = new QToolButton(this);
    m_header->setObjectName(name + QStringLiteral("Header"));
    m_header->setText(caption);
    m_header->setCheckable(true);
    m_header->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    m_header->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    m_header->setStyleSheet(QStringLiteral("QToolButton { font-weight: bold; text-align: left; }"));
    m_content = new QWidget(this);
    m_content->setObjectName(name + QStringLiteral("Content"));
    auto* l = new QVBoxLayout(this);
    l->setContentsMargins(0, 0, 0, 0);
    l->setSpacing(2);
    l->addWidget(m_header);
    l->addWidget(m_content);
    // Every group starts folded; the toggled connection does not exist yet, so no folded() is
    // emitted for this.
    setOpen(false);
    // Only a click on the header reaches this lambda, because setOpen blocks the button's signals
    // when it changes the check state from code; so folded() means a user fold.
    connect(m_header, &QToolButton::toggled, this, [this](bool open) {
        setOpen(open);
        Q_EMIT folded();
    });
}

bool TFoldGroup::isOpen() const
{
    // The header's check state is the only record of openness; setOpen keeps the arrow and the
    // content's visibility in step with it.
    return m_header->isChecked();
}

void TFoldGroup::setOpen(bool open)
{
    // Changing the state from code under a blocker keeps toggled from re-entering setOpen and
    // emitting folded().
    if (m_header->isChecked() != open) {
        const QSignalBlocker block(m_header);
        m_header->setChecked(open);
    }
    m_header->setArrowType(open ? Qt::DownArrow : Qt::RightArrow);
    m_content->setVisible(open);
}

// ------------------------------------------------------------ creation

TfrmSettings::TfrmSettings(Tdmtamlo_sql& dm, QWidget* parent) : QDialog(parent), m_dm(dm)
{
    setObjectName(QStringLiteral("frmSettings"));
    setWindowTitle(QStringLiteral("Einstellungen"));
    // Closing does not delete the dialog; the creator frees it, and the destructor still calls
    // FormClose in case done never ran.
    setAttribute(Qt::WA_DeleteOnClose, false);

    PageControl1 = new QTabWidget(this);
    PageControl1->setObjectName(QStringLiteral("PageControl1"));
    // The binders exist before the page builders run, so the builders can attach controls to them.
    m_binder = new DataBinder(m_dm.qrySettings, this);
    m_typeBinder = new DataBinder(m_dm.qryMediatypes, this);
    m_groupBinder = new DataBinder(m_dm.qryGroups, this);

    // Opening step 3: the row afresh, so that what direct statements wrote
    // since (INV_YEAR, SHOWTIPS, HISTORYSTART, ITEMDATASERVICE) is kept.
    const bool rowRead = openSettingsRow();
    // These create every control that connectControls, fillUnboundFields and the handlers
    // dereference, so they must run before connectControls and before any activation.
    buildGeneralPage();
    buildMediaPage();
    buildFreeFieldsPage();
    buildTemplatesPage();
    buildUsersPage();
    buildReservationsPage();
    buildDatabasePage();
    buildButtons();
    connectControls();

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(PageControl1, 1);
    layout->addWidget(pnlButtons);

    // Opening steps 1 and 2: the saved place, then the scale.
    RestoreWindowPos(this, QStringLiteral("Settings"));
    // Without the scaleMode hook the mode is 0; the combo is set under a blocker so cbScaleChange
    // does not send the same mode back to the main window.
    const int mode = shell.scaleMode ? shell.scaleMode() : 0;
    {
        const QSignalBlocker block(cbScale);
        cbScale->setCurrentIndex(SettingsLogic::scaleIndexOfMode(mode));
    }
    // The restored size is scaled by the mode but never falls below minimumSizeHint.
    resize(SettingsLogic::scaledWindowSize(size(), mode).expandedTo(minimumSizeHint()));
    // Without a settings row the window opens on the database page; FormActivate later keeps that
    // page for the same reason.
    if (!rowRead)
        PageControl1->setCurrentWidget(PageControl1->findChild<QWidget*>(QStringLiteral("tsDatabase")));
    // Opening step 4.
    edProfileName->setText(m_dm.serverData.ProfileName);
    // The data module calls this when the media-type cursor moves; it is ignored while the window
    // is hidden and cleared in the destructor so the module never calls into a freed window.
    m_dm.onMediatypeScrolled = [this] {
        if (isVisible()) mediatypeScrolled();
    };
}

TfrmSettings::~TfrmSettings()
{
    m_dm.onMediatypeScrolled = nullptr;
    // After done has run, m_closed turns this into a no-op.
    FormClose();
}

// Returns whether the query ends on a row: an open query has any pending edit dropped and is
// refreshed, a closed one is opened. An exception is shown and counts as no row.
bool TfrmSettings::openSettingsRow()
{
    try {
        Dataset* s = m_dm.qrySettings;
        if (s->isActive()) {
            if (s->isEditing()) s->cancel();
            s->refresh();
        } else {
            s->open();
        }
        s->first();
        return s->hasCurrentRow();
    } catch (const std::exception& e) {
        showError(e);
        return false;
    }
}

TFoldGroup* TfrmSettings::group(const QString& name) const
{
    return findChild<TFoldGroup*>(name);
}

// Page 0 holds gbSchuldaten. The focus target is only stored here; FormActivate applies it after
// filling the controls, and its presence also keeps FormActivate from switching pages.
void TfrmSettings::showSchoolData()
{
    PageControl1->setCurrentIndex(0);
    if (TFoldGroup* g = group(QStringLiteral("gbSchuldaten"))) g->setOpen(true);
    focusAfterActivation = edSchoolPeriodEnd;
}

void TfrmSettings::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Activation runs on the first show only; FormActivate sets activated at its end.
    if (!activated) FormActivate();
}

// ------------------------------------------------------------ activation

void TfrmSettings::FormActivate()
{
    m_dm.fActiveMask = QStringLiteral("frmSettings");
    // While m_filling is true, change handlers such as cbSkinChange ignore the values set from
    // code.
    m_filling = true;
    // Opened again only when not active, for example after the constructor's read failed.
    if (!m_dm.qrySettings->isActive()) openSettingsRow();
    fillSkins();
    changeMark = false;
    DBSettingsChanged = false;
    DBSettingsOK = true;
    setSaveIcon(false);
    fillUnboundFields();
    try {
        if (m_dm.qrySettings->hasCurrentRow()) TSettings(m_dm.qrySettings).ensureInvAppPort();
    } catch (const std::exception& e) {
        showError(e);
    }
    try {
        // Each query is opened only if not yet active and moved to its first row; a failure is
        // shown and activation goes on.
        if (!m_dm.qryMediatypes->isActive()) m_dm.qryMediatypes->open();
        m_dm.qryMediatypes->first();
        if (!m_dm.qryGroups->isActive()) m_dm.qryGroups->open();
        m_dm.qryGroups->first();
    } catch (const std::exception& e) {
        showError(e);
    }
    mediatypeScrolled();
    // Example: with no settings row, or after showSchoolData set a focus target, the current page
    // stays; otherwise page 0 is shown.
    const bool keepPage = focusAfterActivation || !m_dm.qrySettings->hasCurrentRow();
    if (!keepPage) PageControl1->setCurrentIndex(0);
    {
        const QSignalBlocker block(cbShowSelectSkin);
        // An absent hook reads as unchecked; the blocker keeps this from counting as a user
        // change.
        cbShowSelectSkin->setChecked(shell.readShowSelectSkin && shell.readShowSelectSkin());
    }
    fillConnectionFields();
    fillTemplateRows();
    // The bound controls are refreshed last, after the unbound fields, connection fields and
    // template rows.
    m_binder->refresh();
    m_filling = false;
    activated = true;
    // adjustHeight returns early until activated is true, so it must follow that assignment.
    adjustHeight();
    if (focusAfterActivation) focusAfterActivation->setFocus();
}

void TfrmSettings::fillSkins()
{
    const QSignalBlocker block(cbSkin);
    cbSkin->clear();
    // Entry 0 is always the directory command and skin names start at index 1, which is why stored
    // indices are checked against 0 below.
    cbSkin->addItem(QStringLiteral("Skins directory..."));
    if (shell.skinNames) cbSkin->addItems(shell.skinNames());
}

void TfrmSettings::fillUnboundFields()
{
    // Without a current row every unbound control keeps what it had.
    if (!m_dm.qrySettings->hasCurrentRow()) return;
    const TSettings s(m_dm.qrySettings);
    {
        const QSignalBlocker block(seInvLength);
        seInvLength->setValue(SettingsLogic::clampInvLength(s.invLenght()));
    }
    edRepPath->setText(s.repPath());
    {
        const QSignalBlocker block(cbSkin);
        const int skin = s.skin();
        // Example: stored skin 3 in a list of 5 selects entry 3; 0, a negative value, or 5 and
        // above fall back to entry 0.
        cbSkin->setCurrentIndex(skin > 0 && skin < cbSkin->count() ? skin : 0);
    }
    for (TemplateRow& row : m_templates)
        row.file->setText(s.reportSetting(row.key));
    {
        const QSignalBlocker block(cbShowNearMaxCount);
        // Stored values outside the item range are clamped: 7 shows item 2 and -1 shows item 0;
        // the mail handling below is clamped to 0..3 the same way.
        cbShowNearMaxCount->setCurrentIndex(std::clamp(s.showNearMaxCount(), 0, 2));
    }
    {
        const QSignalBlocker block(cbResMailHandling);
        cbResMailHandling->setCurrentIndex(std::clamp(s.resMailHandling(), 0, 3));
    }
    {
        const QSignalBlocker a(cbAntolin), l(cbLepion);
        cbAntolin->setChecked(SettingsLogic::antolinTicked(s.readPromotion()));
        // Lepion is always the opposite of Antolin, so exactly one of the two is ticked.
        cbLepion->setChecked(!cbAntolin->isChecked());
    }
    edProxyPassword->setText(TSettings::storedProxyPassword());
    edSimplePassword->setText(s.simplePassword());
    pwChange = false;
    showIdCardAndLibraryType();
    QPixmap logo;
    logo.loadFromData(s.logo());
    // A logo that does not decode shows an empty picture; one that does is scaled to the label,
    // keeping its aspect ratio.
    imgLogo->setPixmap(logo.isNull() ? QPixmap() : logo.scaled(imgLogo->size(), Qt::KeepAspectRatio));
    invChange();
    // Whatever the loading and invChange set is cleared, so filling alone never counts as a
    // change.
    changeMark = false;
}

// ------------------------------------------------------------ height

void TfrmSettings::adjustHeight()
{
    // Only groups on the current page count: a folded one adds SettingsLogic::kFoldedHeight, an
    // open one its size hint; the total is capped at the screen's available height.
    if (!activated) return;
    QWidget* page = PageControl1->currentWidget();
    QList<int> heights;
    for (TFoldGroup* g : std::as_const(m_groups)) {
        if (!page || !page->isAncestorOf(g)) continue;
        g->adjustSize();
        heights << (g->isOpen() ? g->sizeHint().height() : SettingsLogic::kFoldedHeight);
    }
    // The layout is activated before minimumSizeHint is read, so the hint reflects the groups just
    // resized.
    if (QLayout* l = layout()) l->activate();
    int h = SettingsLogic::windowHeight(heights, pnlButtons->sizeHint().height(), minimumSizeHint().height());
    if (const QScreen* screen = this->screen()) h = std::min(h, screen->availableGeometry().height());
    int w = width();
    // The templates page is widened to at least kTemplatesMinWidth; other pages keep their width
    // unless it is below the minimum hint.
    if (page && page->objectName() == QLatin1String("tsTemplates"))
        w = std::max(w, SettingsLogic::kTemplatesMinWidth);
    w = std::max(w, minimumSizeHint().width());
    resize(w, h);
}

// ------------------------------------------------------------ appearance

void TfrmSettings::cbSkinChange(int index)
{
    // Values set from code are ignored, and so is the -1 sent when the combo is cleared.
    if (m_filling || index < 0) return;
    // Entry 0 is the directory command, not a skin: after picking a folder the list is refilled
    // and the main window's current skin reselected (1 without the hook); m_filling keeps that
    // reselection from re-entering here.
    if (index == 0) {
        const QString folder =
            Dialogs::instance().folderName(QStringLiteral("Select directory with skins :"),
                                           shell.skinFolder ? shell.skinFolder() : QString());
        if (!folder.isEmpty() && shell.setSkinFolder) shell.setSkinFolder(folder);
        m_filling = true;
        fillSkins();
        const int current = shell.skinIndex ? shell.skinIndex() : 1;
        cbSkin->setCurrentIndex(current > 0 && current < cbSkin->count() ? current : 0);
        m_filling = false;
        return;
    }
    if (shell.selectSkin) shell.selectSkin(index);
    // Only a real skin choice marks a change; writeChangedValues later stores the index.
    changeMark = true;
}

void TfrmSettings::cbScaleChange(int index)
{
    // The scale applies to the main window at once; the WriteUserChoices step stores it on save.
    if (shell.setScaleMode) shell.setScaleMode(SettingsLogic::scaleModeOfIndex(index));
}

// ------------------------------------------------------------ saving

void TfrmSettings::btnSaveClick()
{
    // When the binder cannot commit a pending control value, nothing is saved.
    if (!m_binder->commitPending()) return;
    // A typed simple password gets its confirmation first; if pwChange is still set afterwards,
    // the window stays open and nothing is written.
    if (pwChange) edSimplePasswordExit();
    if (pwChange) return; // not confirmed: typed again first
    bool stop = false;
    // saveSteps(changeMark) decides which steps run and in what order; the first step that sets
    // stop ends the save without accept.
    for (SettingsLogic::SaveStep step : SettingsLogic::saveSteps(changeMark)) {
        runSaveStep(step, stop);
        if (stop) return;
    }
    accept();
}

void TfrmSettings::runSaveStep(SettingsLogic::SaveStep step, bool& stop)
{
    using SettingsLogic::SaveStep;
    TSettings s(m_dm.qrySettings);
    try {
        switch (step) {
        case SaveStep::WriteChangedValues:
            writeChangedValues();
            break;
        case SaveStep::CheckServerPaths:
            // A blank in either backup path shows a warning and stops the remaining steps.
            if (SettingsLogic::hasBlankInServerPaths(edBackupDir->text(), edBackupDirShare->text())) {
                Dialogs::instance().warning(SettingsLogic::serverPathBlankMessage());
                stop = true;
            }
            break;
        case SaveStep::WriteHintChoice:
            // Written only when the combo differs from the stored value.
            if (s.showNearMaxCount() != cbShowNearMaxCount->currentIndex())
                s.setShowNearMaxCount(cbShowNearMaxCount->currentIndex());
            break;
        case SaveStep::PostRow:
            // The proxy password has its home in the machine settings; a
            // copy left in the row by an earlier version is removed.
            if (!m_dm.qrySettings->isNull(QStringLiteral("PROXYPASSWORD"))) {
                if (!m_dm.qrySettings->isEditing()) m_dm.qrySettings->edit();
                m_dm.qrySettings->setValue(QStringLiteral("PROXYPASSWORD"), QVariant());
            }
            // A failed post stops the save. The proxy password goes to the machine settings only
            // after a successful post, and a failure there only warns.
            if (m_dm.qrySettings->isEditing() && !m_dm.qrySettings->post()) stop = true;
            if (!stop && !TSettings::storeProxyPassword(edProxyPassword->text()))
                Dialogs::instance().warning(QStringLiteral(
                    "Das Proxy-Passwort konnte nicht gespeichert werden: die Einstellungen des Rechners "
                    "lassen sich nur mit Administrator-Rechten ändern."));
            break;
        case SaveStep::SaveMediaType:
            // Only a media type in Edit state is saved.
            if (m_dm.qryMediatypes->state() == Dataset::Edit) saveMediatype();
            break;
        case SaveStep::RebuildCollation:
            // The collation clause is rebuilt from the row just saved.
            m_dm.fCollation = TSettings::collationClause(s.useCollation());
            break;
        case SaveStep::WriteUserChoices:
            if (shell.writeUserChoices)
                shell.writeUserChoices(cbShowSelectSkin->isChecked(),
                                       SettingsLogic::scaleModeOfIndex(cbScale->currentIndex()));
            break;
        case SaveStep::SaveProfile: {
            const ProfileValues v = SettingsLogic::profileValues(connectionFields());
            SaveServerData(v.network, v.profileName, v.hostname, v.port, v.useICS, v.serverOS, v.alias,
                           v.dbFile);
            break;
        }
        case SaveStep::ApplySkinSelector:
            if (shell.showSelectSkin) shell.showSelectSkin();
            break;
        }
    } catch (const std::exception& e) {
        showError(e);
        stop = true;
    }
}

void TfrmSettings::writeChangedValues()
{
    // Writes the values that no binder covers: inventory length, report path, skin index and the
    // template rows.
    TSettings s(m_dm.qrySettings);
    s.setInvLenght(seInvLength->value());
    s.setRepPath(edRepPath->text());
    s.setSkin(cbSkin->currentIndex());
    storeTemplateRows();
}

void TfrmSettings::btnCancelClick()
{
    reject();
}

// ------------------------------------------------------------ closing

void TfrmSettings::done(int r)
{
    // FormClose runs before the dialog closes, so the cleanup happens on accept and reject alike.
    FormClose();
    QDialog::done(r);
}

void TfrmSettings::FormClose()
{
    if (m_closed) return;
    m_closed = true;
    SaveWindowPos(this, QStringLiteral("Settings"), 0);
    try {
        // A pending settings edit is dropped, and the query is closed so the next window reads it
        // again.
        if (m_dm.qrySettings->isEditing()) m_dm.qrySettings->cancel();
        m_dm.qrySettings->close();
        // A media type or group left half-edited is dropped, not half-saved.
        if (m_dm.qryMediatypes->isEditing()) m_dm.qryMediatypes->cancel();
        if (m_dm.qryGroups->isEditing()) m_dm.qryGroups->cancel();
    } catch (const std::exception& e) {
        showError(e);
    }
    // The response file is deleted on every close; QFile::remove only returns false when it is
    // absent.
    QFile::remove(Paths::commonData() + QStringLiteral("/HtmlResponse.html"));
}
