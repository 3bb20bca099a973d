#pragma once

#include <QDialog>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QSpinBox;
class Tdmtamlo_sql;

// "Datenbank auf einen Server übertragen": the server, the database name on
// it and the new profile; "Übertragen" moves the library and shows each step.
// Created for the occasion and freed when closed.
class TfrmServerMove : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmServerMove(Tdmtamlo_sql& dm, QWidget* parent = nullptr);

    // "Übertragen": true when the library now works on the server.
    bool btnStartClick();

private:
    Tdmtamlo_sql& m_dm;
    QLineEdit* edHostname = nullptr;
    QSpinBox* edPort = nullptr;
    QLineEdit* edDatabase = nullptr;
    QComboBox* cbServerOS = nullptr;
    QLineEdit* edProfileName = nullptr;
    QCheckBox* cbReplace = nullptr;
    QPlainTextEdit* mmProtocol = nullptr;
    QPushButton* btnStart = nullptr;
    QPushButton* btnClose = nullptr;
};
