#pragma once

#include "data/profiles.h"

#include <QDialog>

class QComboBox;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QToolButton;
class Tdmtamlo_sql;

// The connection-parameters window: at start-up, when the database could not
// be opened, it is the only window (terminate: a successful save ends the
// program); the profile selection opens it to create a profile.
class TfSetDBParams : public QDialog
{
    Q_OBJECT
public:
    explicit TfSetDBParams(Tdmtamlo_sql& dm, QWidget* parent = nullptr);

    bool DBSettingsChanged = false; // a field was edited
    bool DBSettingsOK = false;      // the last test succeeded
    QString HostIP;                 // the server's address found by the last diagnosis
    bool terminate = true;          // end the program after a successful save

    DBParams params() const;
    void setParams(const DBParams& params);
    // Empties, fills and enables the fields for the kind of installation.
    void SetFieldStates();

public Q_SLOTS:
    void btnTestAndSaveClick();

private:
    void FieldChange();
    void btnSelectDBFileClick();

    Tdmtamlo_sql& m_dm;
    QRadioButton* rbEmbedded = nullptr;
    QRadioButton* rbNetwork = nullptr;
    QLineEdit* edDBFile = nullptr;
    QToolButton* btnSelectDBFile = nullptr;
    QLineEdit* edAlias = nullptr;
    QLineEdit* edServername = nullptr;
    QLineEdit* edPort = nullptr;
    QComboBox* cbServerOS = nullptr;
    QLineEdit* edProfileName = nullptr;
    QPushButton* btnTestAndSave = nullptr;
};
