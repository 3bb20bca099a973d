/*
 * Builds the main window from the menu entries and buttons that Commands lists, and lets other
 * subsystems bring them to life later with setCommand. A menu entry and a button that share a
 * caption map through m_names to the same command key, which is the menu entry's caption. Every
 * click looks the key up in m_commands at that moment. updateStates enables an entry only when a
 * command is registered for it and the user's rights allow it. Each activation runs FormActivate,
 * which refreshes skin, scale, saved position and rights. closeEvent saves these settings in
 * independent, guarded steps.
 */
#include "app/menu.h"

#include "app/commands.h"
#include "app/startup.h"
#include "app/uiIcons.h"
#include "app/uiSkins.h"
#include "data/dmTamlo.h"
#include "data/fChangePW.h"
#include "data/login.h"
#include "data/omLogin.h"
#include "data/osaccount.h"
#include "platform/Dialogs.h"
#include "platform/uiApplication.h"
#include "tools/windowpos.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenuBar>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

// Installed from outside before construction, because FormCreate may call it while the window is
// still being built; when it is unset, the school-settings callback does nothing.
std::function<void(TfrmMain&)> TfrmMain::openSchoolSettings;

namespace {

// Used both as the bottom panel's spacing and in the height the window grows by when the status
// bar appears, so the two stay equal.
constexpr int kBottomSpacing = 6;

// Looks up a button's HTML hint by its plain caption; a caption not listed yields an empty
// QString.
QString hintOf(const QString& caption)
{
    static const QHash<QString, QString> hints{
        {QStringLiteral("Medien"),
         QStringLiteral("Öffnet das Pflegefenster für <b>Medien</b><br>Sie können hier "
                        "neue Bücher, CDs, etc. anlegen und bearbeiten.")},
        {QStringLiteral("Autoren"),
         QStringLiteral("Öffnet das Pflegefenster für <b>Autoren</b><br>Sie können hier "
                        "neue Autoren anlegen und bearbeiten.")},
        {QStringLiteral("Ausleihe"),
         QStringLiteral(
             "Öffnet das Fenster für die <b>Ausleihe</b> von Medien.<br>Sie können hier die Ausleihe "
             "durchführen und sehen das Protokoll der heutigen Vorgänge.")},
        {QStringLiteral("Leser"),
         QStringLiteral("Öffnet das Pflegefenster für <b>Leser</b><br>Sie können hier neue "
                        "Leser anlegen und bearbeiten.")},
        {QStringLiteral("Verlage"),
         QStringLiteral("Öffnet das Pflegefenster für <b>Verlage</b><br>Sie können hier "
                        "neue Verlage anlegen und bearbeiten.")},
        {QStringLiteral("Rückgabe"),
         QStringLiteral(
             "Öffnet das Fenster für die <b>Rückgabe</b> von Medien.<br>Sie können hier die Rückgabe "
             "durchführen und sehen das Protokoll der heutigen Vorgänge.")},
    };
    return hints.value(caption);
}

// Object names not listed fall back to the logo icon.
Icons::Kind iconOf(const QString& objectName)
{
    static const QHash<QString, Icons::Kind> kinds{
        {QStringLiteral("btnMedien"), Icons::Kind::Media},
        {QStringLiteral("btnAutoren"), Icons::Kind::Authors},
        {QStringLiteral("btnAusleihe"), Icons::Kind::Lend},
        {QStringLiteral("btnLeser"), Icons::Kind::Readers},
        {QStringLiteral("btnVerlage"), Icons::Kind::Publishers},
        {QStringLiteral("btnRueckgabe"), Icons::Kind::Return},
    };
    return kinds.value(objectName, Icons::Kind::Logo);
}

} // namespace

TfrmMain::TfrmMain(Tdmtamlo_sql& dm, QWidget* parent) : QMainWindow(parent), m_dm(dm)
{
    setObjectName(QStringLiteral("frmMain"));
    setWindowTitle(Startup::mainTitle());
    setWindowIcon(Icons::icon(Icons::Kind::Logo));

    // An empty stored value keeps the SkinManager's default folder.
    const QString stored = Commands::readSkinFolder();
    if (!stored.isEmpty()) m_skins.setFolder(stored);

    // The menu must be built before the buttons and before wireOwnCommands, because setCommand can
    // only resolve names that buildMenu and buildButtons have already put into m_names.
    buildMenu();

    auto* central = new QWidget(this);
    auto* outer = new QVBoxLayout(central);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);

    // Top panel: the skin selector.
    pnlTop = new QFrame(central);
    pnlTop->setObjectName(QStringLiteral("pnlTop"));
    auto* top = new QHBoxLayout(pnlTop);
    top->setContentsMargins(12, 4, 12, 4);
    auto* lbLayout = new QLabel(QStringLiteral("Layout:"), pnlTop);
    lbLayout->setObjectName(QStringLiteral("lbLayout"));
    cbSkins = new QComboBox(pnlTop);
    cbSkins->setObjectName(QStringLiteral("cbSkins"));
    cbSkins->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    lbLayout->setBuddy(cbSkins);
    cbShowSkins = new QCheckBox(QStringLiteral("Auswahl anzeigen"), pnlTop);
    cbShowSkins->setObjectName(QStringLiteral("cbShowSkins"));
    top->addWidget(lbLayout);
    top->addWidget(cbSkins);
    top->addStretch();
    top->addWidget(cbShowSkins);
    outer->addWidget(pnlTop);
    // The combo signals are guarded by m_fillingSkins in cbSkinsChange, so refilling the list here
    // and in fillSkinCombo never counts as a user pick.
    connect(cbSkins, &QComboBox::currentIndexChanged, this, &TfrmMain::cbSkinsChange);
    connect(cbShowSkins, &QCheckBox::clicked, this, &TfrmMain::cbShowSkinsClick);

    // Needs the outer QVBoxLayout set on central already, because buildButtons casts
    // central->layout() to it; adding it here places the buttons between the top and bottom
    // panels.
    buildButtons(central);

    // Bottom panel: status bar (hidden until a long operation runs) and "Beenden".
    pnlBottom = new QWidget(central);
    pnlBottom->setObjectName(QStringLiteral("pnlBottom"));
    auto* bottom = new QVBoxLayout(pnlBottom);
    bottom->setContentsMargins(12, 0, 12, 10);
    bottom->setSpacing(kBottomSpacing);
    lbStatus = new QLabel(pnlBottom);
    lbStatus->setObjectName(QStringLiteral("StatusBar1"));
    lbStatus->setFrameShape(QFrame::StyledPanel);
    lbStatus->setFrameShadow(QFrame::Sunken);
    lbStatus->hide();
    bottom->addWidget(lbStatus);
    btnClose = new QPushButton(QStringLiteral("Beenden"), pnlBottom);
    btnClose->setObjectName(QStringLiteral("btnClose"));
    // Goes through close(), so closeEvent's save steps run as they do for the menu's "&Beenden".
    connect(btnClose, &QPushButton::clicked, this, &QWidget::close);
    bottom->addWidget(btnClose, 0, Qt::AlignHCenter);
    outer->addWidget(pnlBottom);

    setCentralWidget(central);
    // FormCreate comes last because ApplyRights dereferences every action and button entry, and
    // all of them exist only at this point.
    wireOwnCommands();
    FormCreate();
}

TfrmMain::~TfrmMain() = default;

// Creates one menu per distinct menu title, in the order its entries first appear. Every action
// starts out disabled and is registered under its object name, with its caption as the command
// key.
void TfrmMain::buildMenu()
{
    QHash<QString, QMenu*> menus;
    for (const Commands::MenuEntry& e : Commands::menuEntries()) {
        QMenu*& menu = menus[e.menu];
        if (!menu) {
            menu = menuBar()->addMenu(e.menu);
            // Datei1, Extras1, Info1
            menu->setObjectName(QString(e.menu).remove(QLatin1Char('&')) + QLatin1Char('1'));
        } else if (e.separatorBefore) {
            menu->addSeparator();
        }
        QAction* a = menu->addAction(e.caption);
        a->setObjectName(e.objectName);
        a->setEnabled(false);
        m_actions.insert(e.objectName, a);
        m_names.insert(e.caption, e.caption);
        m_names.insert(e.objectName, e.caption);
        const QString key = e.caption;
        // The command is looked up on each trigger rather than bound now, so a command registered
        // or replaced later takes effect without rewiring; with none registered, the click does
        // nothing.
        connect(a, &QAction::triggered, this, [this, key] {
            if (const auto command = m_commands.value(key)) command();
        });
    }
}

// Lays the buttons out three per row: for example, the fifth button (i = 4) lands in row 1, column
// 1. Each button's command key is its menuCaption when one is given, so it shares the menu entry's
// command.
void TfrmMain::buildButtons(QWidget* central)
{
    auto* pnlButtons = new QWidget(central);
    pnlButtons->setObjectName(QStringLiteral("pnlButtons"));
    auto* grid = new QGridLayout(pnlButtons);
    grid->setContentsMargins(12, 10, 12, 10);
    grid->setSpacing(10);
    int i = 0;
    for (const Commands::ButtonEntry& d : Commands::buttons()) {
        auto* b = new QPushButton(Icons::icon(iconOf(d.objectName)), d.caption, pnlButtons);
        b->setObjectName(d.objectName);
        b->setProperty("tamloRole", QStringLiteral("bigButton"));
        b->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
        // HTML hints at most 400 pixels wide.
        b->setToolTip(QStringLiteral("<table width=\"400\"><tr><td>") + hintOf(d.caption) +
                      QStringLiteral("</td></tr></table>"));
        b->setEnabled(false);
        m_buttons.insert(d.objectName, b);
        const QString key = d.menuCaption.isEmpty() ? d.caption : d.menuCaption;
        m_names.insert(d.caption, key);
        m_names.insert(d.objectName, key);
        connect(b, &QPushButton::clicked, this, [this, key] {
            if (const auto command = m_commands.value(key)) command();
        });
        grid->addWidget(b, i / 3, i % 3);
        ++i;
    }
    // Runs only after every button is in m_buttons, since it sizes whatever is there.
    resizeBigButtons();
    // Stretch 1 gives the button grid all the height the fixed top and bottom panels leave over.
    static_cast<QVBoxLayout*>(central->layout())->addWidget(pnlButtons, 1);
}

// Sizes the big buttons relative to the application font's line height. For example, h = 16 gives
// 48×48 icons and a minimum height of 80. The font is rebuilt from QApplication::font() on every
// call, so repeated calls do not compound the 1.25 factor.
void TfrmMain::resizeBigButtons()
{
    const int h = QFontMetrics(QApplication::font()).height();
    for (QPushButton* b : std::as_const(m_buttons)) {
        QFont f = QApplication::font();
        f.setPointSizeF(f.pointSizeF() * 1.25);
        f.setBold(true);
        b->setFont(f);
        b->setIconSize(QSize(h * 3, h * 3));
        // The width follows caption and look (each look pads differently).
        b->setMinimumHeight(h * 5);
    }
}

// Registers the commands this window carries out itself; each setCommand also refreshes the
// enabled states.
void TfrmMain::wireOwnCommands()
{
    setCommand(QStringLiteral("&Beenden"), [this] { close(); });
    setCommand(QStringLiteral("&Hilfe"), [] { Commands::Hilfe(); });
    setCommand(QStringLiteral("&Schuljahreswechsel"), [this] { schoolYearChange(); });
    setCommand(QStringLiteral("D&ubletten kennzeichnen"), [this] { Commands::DublettenKennzeichnen(m_dm); });
    setCommand(QStringLiteral("Pro&tokoll / Buch Abgleich"), [this] { Commands::BuchAbgleich(m_dm); });
    setCommand(QStringLiteral("H&andbuch anzeigen"), [] { Commands::HandbuchAnzeigen(); });
    // The login window lives as long as this window; the password window
    // only while it is open.
    frmLogin = new TfrmLogin(m_dm, nullptr, this);
    setLoginDialog([this] { Dialogs::instance().execModal(frmLogin); });
    setCommand(QStringLiteral("&Passwort ändern"), [this] {
        // The dialog is a local object, so a fresh one is built for each use and destroyed when
        // execModal returns.
        TfrmChangePW frmChangePW(m_dm, this);
        Dialogs::instance().execModal(&frmChangePW);
    });
}

// The follow-up callback does nothing when no media window hook is installed.
void TfrmMain::schoolYearChange()
{
    Commands::Schuljahreswechsel(m_dm, [this] {
        if (showMediaWithSearch) showMediaWithSearch(QStringLiteral("#CLASSOVERFLOW#"));
    });
}

QString TfrmMain::commandKey(const QString& entryName) const
{
    // Unknown names yield an empty key, which setCommand rejects; because of that, m_commands
    // never holds an empty key.
    return m_names.value(entryName);
}

// A second call for the same command replaces the earlier action, since QHash::insert overwrites.
void TfrmMain::setCommand(const QString& entryName, std::function<void()> action)
{
    const QString key = commandKey(entryName);
    if (key.isEmpty()) {
        qWarning("TfrmMain::setCommand: no entry %s", qPrintable(entryName));
        return;
    }
    // A null action becomes a no-op, so the entry still counts as available and the stored value
    // is always callable.
    if (!action) action = [] {};
    m_commands.insert(key, std::move(action));
    updateStates();
}

bool TfrmMain::isAvailable(const QString& entryName) const
{
    // An unknown name maps to the empty key, which is never registered, so the result is false.
    return m_commands.contains(commandKey(entryName));
}

// Tries the object name first, then falls back to matching a button caption; returns null when
// neither matches.
QPushButton* TfrmMain::button(const QString& name) const
{
    if (QPushButton* b = m_buttons.value(name)) return b;
    for (const Commands::ButtonEntry& d : Commands::buttons())
        if (d.caption == name) return m_buttons.value(d.objectName);
    return nullptr;
}

// Same lookup order as button(), applied to menu actions.
QAction* TfrmMain::action(const QString& name) const
{
    if (QAction* a = m_actions.value(name)) return a;
    for (const Commands::MenuEntry& e : Commands::menuEntries())
        if (e.caption == name) return m_actions.value(e.objectName);
    return nullptr;
}

void TfrmMain::FormCreate()
{
    // Startup checks run during construction; the callback forwards to the static hook only when
    // one is installed.
    Startup::runCreationChecks(m_dm, [this] {
        if (openSchoolSettings) openSchoolSettings(*this);
    });
    setWindowTitle(Startup::mainTitle());
    QApplication::setApplicationDisplayName(Startup::mainTitle());
    ApplyRights();
}

void TfrmMain::ApplyRights()
{
    // With the database closed or no settings query, the last READPROMOTION value stays in use.
    if (databaseOpen() && m_dm.qrySettings) {
        Dataset* settings = m_dm.qrySettings;
        // The query is reopened only when not in edit mode, so pending edits are not discarded;
        // reopening picks up values changed elsewhere.
        if (!settings->isEditing()) {
            settings->close();
            settings->open();
            settings->first();
        }
        // A null flag counts as 0: Lepion.
        m_readPromotion = settings->value(QStringLiteral("READPROMOTION")).toInt();
    }
    updateStates();
}

// An entry is enabled only when its command is registered and Commands allows its required right
// for the current rights and m_readPromotion.
void TfrmMain::updateStates()
{
    const Commands::Rights rights = Commands::Rights::of(m_dm);
    const auto enabled = [&](const QString& caption, const QString& key) {
        return m_commands.contains(key) &&
               Commands::allowed(Commands::requiredRight(caption), rights, m_readPromotion);
    };
    for (const Commands::MenuEntry& e : Commands::menuEntries())
        m_actions.value(e.objectName)->setEnabled(enabled(e.caption, e.caption));
    for (const Commands::ButtonEntry& d : Commands::buttons())
        m_buttons.value(d.objectName)
            ->setEnabled(enabled(d.caption, d.menuCaption.isEmpty() ? d.caption : d.menuCaption));
}

bool TfrmMain::databaseOpen() const
{
    return m_dm.ZConnection1 && m_dm.ZConnection1->isOpen();
}

void TfrmMain::FormActivate()
{
    // Runs on every activation, including each time a dialog closes and this window becomes active
    // again.
    m_dm.fActiveMask = objectName();
    // Set by the update installer: end without the close handler.
    if (m_dm.fTermination) {
        // Deferred by a zero timer so the exit happens once the event loop runs again.
        QTimer::singleShot(0, qApp, [] { QCoreApplication::exit(0); });
        return;
    }
    // A backup or restore has the database closed: leave everything as it is.
    if (!databaseOpen()) return;

    // The skin list and the look of the current user; a pick made in this
    // session stays until another user logs in.
    m_skins.reload();
    int index = Commands::storedSkinIndex(m_dm);
    // The session pick wins only for the user who made it; after a login as someone else, that
    // user's stored index is used.
    if (m_chosenSkin >= 0 && m_chosenSkinUser == m_dm.session.userId) index = m_chosenSkin;
    fillSkinCombo(index);
    showSelectSkin();
    setScaleMode(Commands::readScaleMode());
    // The saved position, once per user: restoring it on every activation
    // would pull the window back whenever a dialog closes.
    if (m_positionUser != m_dm.session.userId) {
        m_positionUser = m_dm.session.userId;
        RestoreWindowPos(this, QStringLiteral("Menu"));
    }
    // Rights are applied after the scale change, once the user's settings are in place.
    ApplyRights();
    QPushButton* lend = m_buttons.value(QStringLiteral("btnAusleihe"));
    // The lend button gets focus only when it is enabled, i.e. the command exists and the user may
    // use it.
    if (lend->isEnabled()) lend->setFocus();
}

// Combo index 0 is the folder entry, and skins occupy indexes 1 to n. The flag silences
// cbSkinsChange during clear, add and select, so only the final apply takes effect.
void TfrmMain::fillSkinCombo(int selectIndex)
{
    m_fillingSkins = true;
    cbSkins->clear();
    cbSkins->addItem(QStringLiteral("Skins directory..."));
    const QStringList names = m_skins.names();
    if (names.isEmpty()) {
        cbSkins->addItem(QStringLiteral("No skins available"));
        // The placeholder entry is selected without applying any look.
        cbSkins->setCurrentIndex(1);
        m_fillingSkins = false;
        return;
    }
    cbSkins->addItems(names);
    // An index from another skins folder (or 0) falls back to the default look.
    if (!m_skins.skinAt(selectIndex)) selectIndex = SkinManager::defaultIndex();
    cbSkins->setCurrentIndex(selectIndex);
    m_fillingSkins = false;
    UiSkins::apply(*m_skins.skinAt(selectIndex));
}

int TfrmMain::skinIndex() const
{
    return cbSkins->currentIndex();
}

void TfrmMain::cbSkinsChange(int index)
{
    // Index -1 comes from clearing the combo; both it and programmatic refills are ignored.
    if (m_fillingSkins || index < 0) return;
    selectSkin(index);
}

void TfrmMain::selectSkin(int index)
{
    // Index 0 is the folder entry. Even when the dialog is cancelled, the list is refilled, which
    // moves the selection back off the folder entry.
    if (index == 0) {
        const QString folder =
            Dialogs::instance().folderName(QStringLiteral("Select directory with skins :"), m_skins.folder());
        const QString current = UiSkins::current();
        if (!folder.isEmpty()) {
            m_skins.setFolder(folder);
            Commands::writeSkinFolder(folder);
        }
        // Keep the look in use when the new list has it.
        const int keep = m_skins.names().indexOf(current);
        // names() is zero-based while the combo is offset by one: a current look at names position
        // 2 becomes combo index 3.
        fillSkinCombo(keep >= 0 ? keep + 1 : SkinManager::defaultIndex());
        return;
    }
    const Skin* skin = m_skins.skinAt(index);
    if (!skin) return;
    // The combo is synced under the flag so that calling this from the settings window does not
    // re-enter via cbSkinsChange.
    if (cbSkins->currentIndex() != index) {
        m_fillingSkins = true;
        cbSkins->setCurrentIndex(index);
        m_fillingSkins = false;
    }
    // Remembered together with the user so that FormActivate can restore this pick for the same
    // user only.
    m_chosenSkin = index;
    m_chosenSkinUser = m_dm.session.userId;
    UiSkins::apply(*skin);
}

// The same refill as selectSkin's folder branch, but without a dialog; the current look is kept
// when the new list contains it.
void TfrmMain::setSkinFolder(const QString& folder)
{
    const QString current = UiSkins::current();
    m_skins.setFolder(folder);
    Commands::writeSkinFolder(folder);
    const int keep = m_skins.names().indexOf(current);
    fillSkinCombo(keep >= 0 ? keep + 1 : SkinManager::defaultIndex());
}

void TfrmMain::showSelectSkin()
{
    const bool show = Commands::readShowSelectSkin();
    cbShowSkins->setChecked(show);
    cbSkins->setEnabled(show);
    // The flag both enables the combo and hides the whole top panel, checkbox included.
    pnlTop->setVisible(show);
}

void TfrmMain::cbShowSkinsClick(bool checked)
{
    // The value is saved before showSelectSkin reads it back, so widgets and setting cannot
    // disagree.
    Commands::writeShowSelectSkin(checked);
    showSelectSkin();
}

void TfrmMain::setScaleMode(int mode)
{
    // Any other value means automatic: for example, 110 becomes 0.
    if (mode != 100 && mode != 125 && mode != 150) mode = 0;
    m_scaleMode = mode;
    m_dm.fScaleFactor = Commands::scaleFactor(mode);
    UiSkins::applyFontScale(Commands::fontFactor(mode));
    // The big buttons carry fonts and pictures of their own: scale them too,
    // and let the window grow so that nothing is cut off.
    resizeBigButtons();
    if (QLayout* l = layout()) l->activate();
    // expandedTo only grows the window, so a smaller scale never shrinks it.
    resize(size().expandedTo(minimumSizeHint()));
}

// The lambdas capture this, so the hooks must not outlive the window. showLoginDialog receives a
// copy of the current m_loginDialog, so hooks built before a replacement keep the old dialog.
LoginHooks TfrmMain::loginHooks()
{
    LoginHooks hooks;
    hooks.applyRights = [this] { ApplyRights(); };
    hooks.activate = [this] { FormActivate(); };
    hooks.showStatus = [this](const QString& text) { ShowStatusBar(text); };
    hooks.hideStatus = [this] { HideStatusBar(); };
    hooks.showLoginDialog = m_loginDialog;
    return hooks;
}

void TfrmMain::setLoginDialog(std::function<void()> show)
{
    m_loginDialog = std::move(show);
    // loginHooks() is evaluated on each trigger, so "L&ogin" always uses the latest dialog.
    setCommand(QStringLiteral("L&ogin"), [this] { loginAgain(loginHooks()); });
}

void TfrmMain::checkLogin()
{
    ::checkLogin(m_dm, OsAccount::instance(), loginHooks());
}

void TfrmMain::showTips()
{
    // Shows nothing when no tips hook is installed or the settings query is missing or closed;
    // only a SHOWTIPS value of exactly 1 opens the window.
    if (!m_tipsWindow || !m_dm.qrySettings || !m_dm.qrySettings->isActive()) return;
    if (m_dm.qrySettings->value(QStringLiteral("SHOWTIPS")).toInt() == 1) m_tipsWindow();
}

void TfrmMain::setTipsWindow(std::function<void()> open)
{
    m_tipsWindow = std::move(open);
    // With a null open, the command becomes a no-op while m_tipsWindow stays null, so showTips
    // does nothing.
    setCommand(QStringLiteral("&Tips anzeigen"), m_tipsWindow);
}

void TfrmMain::checkForUpdates(bool force)
{
    if (m_updateCheck) m_updateCheck(force);
}

void TfrmMain::setUpdateCheck(std::function<void(bool)> check)
{
    m_updateCheck = std::move(check);
    // The menu command always forces, so "no update" is reported too.
    setCommand(QStringLiteral("nach &Updates suchen"), [this] { checkForUpdates(true); });
}

// Only the first call after hiding grows the window; later calls just replace the text.
void TfrmMain::ShowStatusBar(const QString& text)
{
    lbStatus->setText(text);
    if (lbStatus->isHidden()) {
        // The window grows by the bar instead of squeezing the buttons.
        const int before = height();
        // For example, a bar height hint of 22 gives a growth of 28 pixels, which HideStatusBar
        // subtracts again.
        m_statusGrow = lbStatus->sizeHint().height() + kBottomSpacing;
        lbStatus->show();
        relayout();
        resize(width(), before + m_statusGrow);
    }
    // Lets the new text paint during a long operation while holding back clicks and key presses.
    QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

void TfrmMain::HideStatusBar()
{
    // Shrinks by exactly the amount added, then resets it, so repeated hide calls change nothing.
    if (!lbStatus->isHidden()) {
        const int before = height();
        lbStatus->hide();
        relayout();
        resize(width(), before - m_statusGrow);
        m_statusGrow = 0;
    }
    lbStatus->clear();
}

// Activates the layouts from the inside out, so each outer minimum size already includes the inner
// change before the caller resizes.
void TfrmMain::relayout()
{
    // Minimum sizes follow at once, not when the event loop gets to it.
    pnlBottom->layout()->activate();
    centralWidget()->layout()->activate();
    layout()->activate();
}

void TfrmMain::runGuarded(const std::function<void()>& step)
{
    try {
        step();
    } catch (...) {
        // Closing must go on: the error is logged and shown, the next step runs.
        TamloApplication::handleException(std::current_exception(), this);
    }
}

// Each step is guarded separately, so a failing backup does not stop the skin, position and scale
// from being saved; the close is always accepted.
void TfrmMain::closeEvent(QCloseEvent* event)
{
    runGuarded([this] {
        if (dailyBackup) dailyBackup();
    });
    runGuarded([this] { Commands::SaveSkin(m_dm, skinIndex()); });
    runGuarded([this] { SaveWindowPos(this, QStringLiteral("Menu"), 0); });
    runGuarded([this] { Commands::writeScaleMode(m_scaleMode); });
    event->accept();
}

void TfrmMain::showEvent(QShowEvent* event)
{
    QMainWindow::showEvent(event);
    // Later show events, for example after minimising, run no update check.
    if (m_shownOnce) return;
    m_shownOnce = true;
    // After the window is on screen: the check may show a window of its own.
    QTimer::singleShot(0, this, [this] {
        // Only administrators get the unforced check at start.
        if (m_updateCheck && OsAccount::instance().isAdministrator()) checkForUpdates(false);
    });
}

void TfrmMain::resizeEvent(QResizeEvent* event)
{
    QMainWindow::resizeEvent(event);
    // "Beenden" is 300 pixels narrower than the window, centred.
    btnClose->setFixedWidth(qMax(btnClose->minimumSizeHint().width(), width() - 300));
}

void TfrmMain::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::ActivationChange && isActiveWindow()) FormActivate();
    QMainWindow::changeEvent(event);
}

bool TfrmMain::event(QEvent* event)
{
    // The big buttons have fonts set on them explicitly, so they no longer follow the application
    // font and must be rebuilt when it changes.
    if (event->type() == QEvent::ApplicationFontChange) resizeBigButtons();
    return QMainWindow::event(event);
}
