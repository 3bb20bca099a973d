#pragma once

#include "app/skins.h"

#include <QHash>
#include <QMainWindow>
#include <QMap>
#include <functional>

class QAction;
class QCheckBox;
class QComboBox;
class QLabel;
class QMenu;
class QPushButton;
class QWidget;
class Tdmtamlo_sql;
class TfrmLogin;
struct LoginHooks;

// The main window: six large buttons for the daily work, the main menu, the
// skin selector and a status bar shown during long operations.
//
// Entries and buttons whose windows are built by other subsystems stay
// disabled until that subsystem registers the command with setCommand();
// ApplyRights then combines availability with the current user's rights.
class TfrmMain : public QMainWindow
{
    Q_OBJECT
public:
    explicit TfrmMain(Tdmtamlo_sql& dm, QWidget* parent = nullptr);
    ~TfrmMain() override;

    // --- commands ---
    // Makes an entry available and wires it. entryName is a menu entry's or a
    // button's caption ("&Medien", "Ausleihe") or component name ("mnMedien");
    // "&Medien" and "Medien" (and the other three pairs) are the same command.
    void setCommand(const QString& entryName, std::function<void()> action);
    bool isAvailable(const QString& entryName) const;
    // Menu and button states from availability, rights and settings.READPROMOTION.
    void ApplyRights();
    // The activation sequence: skin, skin selector, scale, position, rights.
    void FormActivate();
    // The start-up login check (run by the process entry after creation).
    void checkLogin();
    // Shows the login dialog modally (the window's own TfrmLogin unless
    // replaced); "L&ogin" runs it.
    void setLoginDialog(std::function<void()> show);
    // What the login operations need of this window.
    LoginHooks loginHooks();
    // Tip of the day at start, when settings.SHOWTIPS is 1.
    void showTips();
    void setTipsWindow(std::function<void()> open);
    // Update check; force shows "no update" too. Run unforced when the window
    // is first shown to an administrator.
    void checkForUpdates(bool force);
    void setUpdateCheck(std::function<void(bool force)> check);

    void ShowStatusBar(const QString& text);
    void HideStatusBar();

    // --- skins and scale (also used by the settings window) ---
    SkinManager& skinManager() { return m_skins; }
    // The skin combo's index (0 is "Skins directory...").
    int skinIndex() const;
    // Selects and applies the look at a combo index; 0 asks for a skins folder.
    void selectSkin(int index);
    // Makes folder the skins folder and rebuilds the list.
    void setSkinFolder(const QString& folder);
    // Shows or hides the skin selector by the per-user value "showSelectSkin".
    void showSelectSkin();
    // 0 automatic, 100, 125, 150: fScaleFactor and the application font.
    int scaleMode() const { return m_scaleMode; }
    void setScaleMode(int mode);

    // Buttons and menu entries by component name or caption.
    QPushButton* button(const QString& name) const;
    QAction* action(const QString& name) const;

    // --- hooks of other subsystems ---
    // The daily backup, first step of closing.
    std::function<void()> dailyBackup;
    // Shows the media window modally with a text in its search field.
    std::function<void(const QString& searchText)> showMediaWithSearch;
    // Opens the settings window's school section for this window (installed
    // before the window is created: the question comes while it is created).
    static std::function<void(TfrmMain&)> openSchoolSettings;

protected:
    bool event(QEvent* event) override;
    void changeEvent(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void FormCreate();
    void buildMenu();
    void buildButtons(QWidget* central);
    void wireOwnCommands();
    void fillSkinCombo(int selectIndex);
    void cbSkinsChange(int index);
    void cbShowSkinsClick(bool checked);
    void schoolYearChange();
    void resizeBigButtons();
    QString commandKey(const QString& entryName) const;
    void runGuarded(const std::function<void()>& step);
    void relayout();
    void updateStates();
    bool databaseOpen() const;

    Tdmtamlo_sql& m_dm;
    SkinManager m_skins;
    TfrmLogin* frmLogin = nullptr;
    QWidget* pnlTop = nullptr;
    QComboBox* cbSkins = nullptr;
    QCheckBox* cbShowSkins = nullptr;
    QWidget* pnlBottom = nullptr;
    QLabel* lbStatus = nullptr;
    QPushButton* btnClose = nullptr;
    QMap<QString, QPushButton*> m_buttons; // by object name
    QMap<QString, QAction*> m_actions;     // by object name
    QHash<QString, QString> m_names;       // caption or object name -> command key
    QHash<QString, std::function<void()>> m_commands;
    std::function<void()> m_tipsWindow;
    std::function<void(bool)> m_updateCheck;
    std::function<void()> m_loginDialog;
    bool m_fillingSkins = false;
    int m_chosenSkin = -1;     // picked in this session by the current user
    int m_chosenSkinUser = -1; // session.userId the pick belongs to
    int m_positionUser = -1;   // session.userId whose position was restored last
    bool m_shownOnce = false;
    int m_statusGrow = 0;
    int m_scaleMode = 0;
    int m_readPromotion = 0; // settings.READPROMOTION as ApplyRights read it last
};
