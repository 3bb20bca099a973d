#pragma once

#include "admin/settingslogic.h"
#include "platform/uiDBNavigator.h"

#include <QDialog>
#include <QList>
#include <QPointer>
#include <functional>

class DataBinder;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QScrollArea;
class QSpinBox;
class QTabWidget;
class QTableView;
class QToolButton;
class QVBoxLayout;
class Tdmtamlo_sql;

// A group that folds open and shut: a header button above its content.
class TFoldGroup : public QWidget
{
    Q_OBJECT
public:
    TFoldGroup(const QString& caption, const QString& name, QWidget* parent);
    QWidget* content() const { return m_content; }
    bool isOpen() const;
    void setOpen(bool open);
    QToolButton* header() const { return m_header; }

Q_SIGNALS:
    void folded();

private:
    QToolButton* m_header;
    QWidget* m_content;
};

// What the settings window needs of the main window (which lies above it):
// the skin manager, the scale, the skin selector and the per-user choices.
struct SettingsShell
{
    std::function<QStringList()> skinNames; // the looks after "Skins directory..."
    std::function<int()> skinIndex;         // the main window's combo index
    std::function<void(int index)> selectSkin;
    std::function<QString()> skinFolder;
    std::function<void(const QString& folder)> setSkinFolder;
    std::function<int()> scaleMode; // 0, 100, 125, 150
    std::function<void(int mode)> setScaleMode;
    std::function<bool()> readShowSelectSkin;
    std::function<void(bool show, int scaleMode)> writeUserChoices;
    std::function<void()> showSelectSkin; // the main window applies "showSelectSkin"
};

// "Einstellungen": the settings row, media types, user groups, the simple
// password and the connection profile. Created on demand, shown modally and
// freed after closing.
class TfrmSettings : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmSettings(Tdmtamlo_sql& dm, QWidget* parent = nullptr);
    ~TfrmSettings() override;

    // The main window installs it; tests install their own.
    static SettingsShell shell;

    // Opened from the question about outdated school data: the group
    // "Schuldaten" open and the school-year end focused after activation.
    void showSchoolData();

    // --- state ---
    bool changeMark = false;
    bool DBSettingsChanged = false;
    bool DBSettingsOK = true;
    bool pwChange = false;
    bool activated = false;
    QPointer<QWidget> focusAfterActivation;

    // --- handlers (public so that tests drive the window as a user would) ---
    void FormActivate();
    void btnSaveClick();
    void btnCancelClick();
    void cbSkinChange(int index);
    void cbScaleChange(int index);
    void invChange();
    void checkNearMax();
    void cbReadPromotionClick(bool antolin);
    void btnLogoClick();
    void mediatypeScrolled();
    void mediatypeFieldChange();
    void btnSaveMediatypeClick();
    void mediatypeNavigate(TDBNavigator::Button b);
    void groupNavigate(TDBNavigator::Button b);
    void edSimplePasswordExit();
    void cbResMailHandlingChange(int index);
    void connectionFieldClicked();
    void rgInstallKindClick();
    void btnTestConnectionClick();
    void btnSaveDBSettingsClick();
    void btnDetectProxyClick();
    void btnTestInternetClick();
    void btnEditLabelTemplateClick();
    void templateLocationChange(const QString& key);
    void templateVersionClick(const QString& key);
    void templateStandardClick(const QString& key);
    void btnAllTemplatesToDBClick();
    void btnOpenRepPathClick();
    // The height rule of the current page.
    void adjustHeight();

    QTabWidget* pages() const { return PageControl1; }
    TFoldGroup* group(const QString& name) const;

public Q_SLOTS:
    void done(int r) override;

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct TemplateRow
    {
        QString key;
        QLineEdit* file = nullptr;
        QComboBox* location = nullptr;
        QPushButton* version = nullptr;
        QPushButton* standard = nullptr;
    };

    // page builders (uiSettings*.cpp)
    QWidget* addPage(const QString& caption, const QString& name, QVBoxLayout** groups);
    TFoldGroup* addGroup(QVBoxLayout* page, const QString& caption, const QString& name);
    QLineEdit* boundEdit(const QString& field, const QString& name);
    QCheckBox* boundCheck(const QString& caption, const QString& field, const QString& name);
    void buildGeneralPage();
    void buildLibraryGroup(QWidget* box);
    void buildSchoolGroup(QWidget* box);
    void buildAppearanceGroup(QWidget* box);
    void buildMediaPage();
    void buildInventoryGroup(QWidget* box);
    void buildMediatypesGroup(QWidget* box);
    void buildFreeFieldsPage();
    void buildTemplatesPage();
    void buildUsersPage();
    void buildReservationsPage();
    void buildDatabasePage();
    void buildConnectionGroup(QWidget* box);
    void buildButtons();
    void connectControls();

    // activation and saving (frmSettings.cpp)
    bool openSettingsRow();
    void fillUnboundFields();
    void fillSkins();
    void runSaveStep(SettingsLogic::SaveStep step, bool& stop);
    void writeChangedValues();
    void saveMediatype();
    void FormClose();
    void showIdCardAndLibraryType();
    void writeCodeColumn(const QString& field, int value);

    // connection fields (uiSettingsDatabase.cpp)
    SettingsLogic::ConnectionFields connectionFields() const;
    void setConnectionFields(const SettingsLogic::ConnectionFields& f);
    void fillConnectionFields();
    void SetFieldStates();
    void setSaveIcon(bool warning);

    // templates (uiSettingsTemplates.cpp)
    TemplateRow* templateRow(const QString& key);
    void fillTemplateRows();
    void setTemplateVersionButton(TemplateRow& row);
    void storeTemplateRows();

    Tdmtamlo_sql& m_dm;
    DataBinder* m_binder = nullptr;      // the settings row
    DataBinder* m_typeBinder = nullptr;  // the media type's fees
    DataBinder* m_groupBinder = nullptr; // the user groups
    QTabWidget* PageControl1 = nullptr;
    QList<TFoldGroup*> m_groups;
    QWidget* pnlButtons = nullptr;
    QPushButton* btnSave = nullptr;
    QPushButton* btnCancel = nullptr;
    bool m_filling = false;
    bool m_closed = false;

    // allgemeine Einstellungen
    QRadioButton* rbLogo = nullptr;
    QRadioButton* rbReaderPicture = nullptr;
    QRadioButton* rbSchoolLibrary = nullptr;
    QRadioButton* rbPublicLibrary = nullptr;
    QLabel* imgLogo = nullptr;
    QLineEdit* edSchoolPeriodEnd = nullptr;
    QLineEdit* edMaxBooks = nullptr;
    QComboBox* cbShowNearMaxCount = nullptr;
    QCheckBox* cbAntolin = nullptr;
    QCheckBox* cbLepion = nullptr;
    QComboBox* cbSkin = nullptr;
    QComboBox* cbScale = nullptr;
    QCheckBox* cbShowSelectSkin = nullptr;

    // Medienerfassung
    QCheckBox* cbInvAuto = nullptr;
    QLineEdit* edInvPrefix = nullptr;
    QSpinBox* seInvLength = nullptr;
    QComboBox* cbInvAddYear = nullptr;
    QCheckBox* cbInvResetYear = nullptr;
    QLabel* lblInvExample = nullptr;
    QRadioButton* rbSimpleLabels = nullptr;
    QRadioButton* rbBookDataLabels = nullptr;
    QTableView* grdMediatypes = nullptr;
    TDBNavigator* navMediatypes = nullptr;
    QLineEdit* edKeyname = nullptr;
    QLineEdit* edDescription = nullptr;
    QLineEdit* edMaxPeriod = nullptr;
    QLineEdit* edExtendPeriod = nullptr;
    QCheckBox* cbCounted = nullptr;
    QCheckBox* cbIsDefault = nullptr;
    QLineEdit* edColor = nullptr;

    // Druckvorlagen
    QLineEdit* edRepPath = nullptr;
    QList<TemplateRow> m_templates;

    // Benutzer und Berechtigungen
    QTableView* grdGroups = nullptr;
    TDBNavigator* navGroups = nullptr;
    QLineEdit* edSimplePassword = nullptr;

    // Reservierungen
    QComboBox* cbResMailHandling = nullptr;

    // Datenbank und Server
    QRadioButton* rbEmbedded = nullptr;
    QRadioButton* rbNetwork = nullptr;
    QLineEdit* edDBFile = nullptr;
    QLineEdit* edProfileName = nullptr;
    QLineEdit* edServername = nullptr;
    QComboBox* cbServerOS = nullptr;
    QLineEdit* edAlias = nullptr;
    QLineEdit* edPort = nullptr;
    QPushButton* btnTestConnection = nullptr;
    QPushButton* btnSaveDBSettings = nullptr;
    QLineEdit* edBackupDir = nullptr;
    QLineEdit* edBackupDirShare = nullptr;
    QLineEdit* edProxyName = nullptr;
    QLineEdit* edProxyPort = nullptr;
    QLineEdit* edProxyUser = nullptr;
    QLineEdit* edProxyPassword = nullptr;
};
