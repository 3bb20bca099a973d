#pragma once

#include <QDialog>

class QCheckBox;
class QLabel;
class QListWidget;
class QPushButton;
class Tdmtamlo_sql;

// "Datenbank auswählen": the profile choice at start-up when no profile is
// set to start without asking (or the program was started with
// PROFILEMANAGER). Exists only while the start-up chooses.
class TfrmSelectDBProfile : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmSelectDBProfile(Tdmtamlo_sql& dm, QWidget* parent = nullptr);

    bool fStart = false; // the user started a profile
    QString selectedProfile() const;

    void LoadProfiles();

public Q_SLOTS:
    void btnStartClick();
    void btnCreateProfileClick();
    void btnDeleteProfileClick();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void lbProfilesSelectionChange();
    bool ensureSelection();

    Tdmtamlo_sql& m_dm;
    QListWidget* lbProfiles = nullptr;
    QLabel* lblServertype = nullptr;
    QLabel* lblHostname = nullptr;
    QLabel* lblDBFile = nullptr;
    QLabel* lblPort = nullptr;
    QPushButton* btnCreateProfile = nullptr;
    QPushButton* btnDeleteProfile = nullptr;
    QPushButton* btnStart = nullptr;
    QCheckBox* cbStartDefault = nullptr;
};

// Makes ReadServerData show this window when it has to ask (call once at start).
void installProfileSelectionWindow();
