#pragma once

#include <QDialog>

class QGridLayout;
class QLabel;
class Tdmtamlo_sql;

// "über Tamlo": the release, the build and where the database lives.
// Created at start and kept; shown modally, filled on every showing.
class TfrmAbout : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmAbout(Tdmtamlo_sql& dm, QWidget* parent = nullptr);

    void FormActivate();

protected:
    void showEvent(QShowEvent* event) override;

private:
    QLabel* addRow(const QString& caption, const QString& objectName);

    Tdmtamlo_sql& m_dm;
    QGridLayout* m_grid = nullptr;
    QLabel* lblRelease = nullptr;
    QLabel* lblBuild = nullptr;
    QLabel* lblDatabase = nullptr;
    QLabel* lblDBVersion = nullptr;
    QLabel* lblEngine = nullptr;
    QLabel* lblHost = nullptr;
    QLabel* lblPort = nullptr;
    QLabel* lblHomepage = nullptr;
    QLabel* lblOpenSSL = nullptr;
};
