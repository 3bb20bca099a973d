#pragma once

#include "catalogue/readprogrammelist.h"

#include <QDialog>
#include <QElapsedTimer>
#include <QStringList>
#include <optional>

class QCheckBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QStackedWidget;
class QToolButton;
class Tdmtamlo_sql;

// The matching window of a reading-promotion programme: reads the
// programme's title list (downloaded or chosen), stores it in the
// programme's table, matches every medium against it and shows the result.
// Created for one use and shown modally; TfrmAntolin and TfrmLepion are its
// two faces.
class TfrmReadProgramme : public QDialog
{
    Q_OBJECT
public:
    TfrmReadProgramme(Tdmtamlo_sql& dm, ReadProgramme::Kind kind, QWidget* parent = nullptr);
    ~TfrmReadProgramme() override;

    void FormActivate();
    void btnContinueClick(); // "Start"
    void btnCancelClick();   // "beenden"
    void SetFilenameEdit_Enabled();
    void sFilenameEdit1ButtonClick();
    // The two stages and the result, on the lines in slImport.
    void Import();

    ReadProgramme::Kind kind() const { return m_kind; }
    // Set by "beenden"; the run stops at the next line or medium.
    bool cancel = false;
    bool running() const { return m_running; }

protected:
    void showEvent(QShowEvent* event) override;
    void reject() override;
    // Media marked before and after the run.
    int fVorher = 0;
    int fJetzt = 0;

private:
    QWidget* buildStartPage();
    QWidget* buildResultPage();
    QWidget* buildSteps();
    QWidget* buildProgress(QWidget* parent);
    // The list file to read, after the download when that is chosen; nothing
    // (the librarian was told) when there is none.
    std::optional<QString> listFile();
    void setStage(QLabel* current);
    void showStage(const QString& step, int total);
    void showProgress(int done, int total, const QString& remaining);
    void showResult(int total);

    Tdmtamlo_sql& m_dm;
    ReadProgramme::Kind m_kind;
    QString m_name; // "Antolin" / "Lepion"
    QStringList slImport;
    bool m_running = false;
    QElapsedTimer m_lastPaint;

    QLabel* lblStepDownload = nullptr;
    QLabel* lblStepRead = nullptr;
    QLabel* lblStepMatch = nullptr;
    QLabel* lblStepResult = nullptr;
    QStackedWidget* pcPages = nullptr;
    QLabel* lblFilename = nullptr;
    QLineEdit* sFilenameEdit1 = nullptr;
    QToolButton* sFilenameEdit1Button = nullptr;
    QCheckBox* cbInternet = nullptr;
    QCheckBox* cbUseReadersAge = nullptr;
    QLabel* lblStep = nullptr;
    QProgressBar* ProgressBar1 = nullptr;
    QLabel* lblRow = nullptr;
    QLabel* lblRowCount = nullptr;
    QLabel* lblRemaining = nullptr;
    QLabel* lblTotal = nullptr;
    QLabel* lblBefore = nullptr;
    QLabel* lblAfter = nullptr;
    QPushButton* btnContinue = nullptr;
    QPushButton* btnCancel = nullptr;
};

// "Antolin-Abgleich".
class TfrmAntolin : public TfrmReadProgramme
{
    Q_OBJECT
public:
    explicit TfrmAntolin(Tdmtamlo_sql& dm, QWidget* parent = nullptr);
    const int& AntolinVorher = fVorher;
    const int& AntolinJetzt = fJetzt;
};

// "Lepion-Abgleich".
class TfrmLepion : public TfrmReadProgramme
{
    Q_OBJECT
public:
    explicit TfrmLepion(Tdmtamlo_sql& dm, QWidget* parent = nullptr);
    const int& LepionVorher = fVorher;
    const int& LepionJetzt = fJetzt;
};
