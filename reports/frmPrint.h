#pragma once

#include "reports/printdata.h"
#include "reports/reportstore.h"

#include <QDialog>
#include <functional>
#include <memory>

class Dataset;
class QAbstractButton;
class QButtonGroup;
class QLabel;
class QPushButton;
class QSpinBox;
class QStackedWidget;
class TPrintPages;
class Tdmtamlo_sql;

namespace report {
class Report;
class Template;
} // namespace report

// "Drucken": the three-step wizard through which the librarian prints the
// lists and forms of the library. Step 1 chooses the printout, step 2 its
// data options, step 3 the output (print, preview, or the template in the
// designer). Print() prepares the data and variables, loads the template
// from the store and runs the report engine, then asks the follow-up
// questions of the printout.
class TfrmPrint : public QDialog
{
    Q_OBJECT
public:
    enum class Status
    {
        Template, // step 1
        Data,     // step 2
        Confirm   // step 3
    };
    enum class OutputMode
    {
        Print,  // "Drucken"
        Design, // "Bearbeiten"
        Preview // "Vorschau"
    };

    explicit TfrmPrint(Tdmtamlo_sql& dm, QWidget* parent = nullptr);
    ~TfrmPrint() override;

    // --- state (as the Parts name it) ---
    Status status = Status::Template;
    QString currentReport;
    QString currentRepFilename;
    bool SaveReport = false;
    qint64 barcode_gen_val = 0;
    bool printed = false;

    // Runs the prepared report in the chosen mode. Defaults to the real
    // output (printer dialog, preview, designer); tests capture the report
    // instead. The template's bytes and path are in currentTemplate().
    std::function<void(report::Report& report, OutputMode mode)> runReport;

    // --- operations ---
    // On activation: step 1.
    void FormActivate();
    void Print();
    // Prints the pending book-data labels with preview, asking first when
    // askUser is true.
    // startLabel: the first free label of a started sheet.
    void PrintLabelPage(bool askUser, int startLabel = 1);
    // The template last loaded by Print().
    const ReportStore::LoadedTemplate& currentTemplate() const { return m_template; }
    // What the last Print() handed the template.
    const PrintData::PrintJob& currentJob() const { return m_job; }
    // The chosen printout and output (step 1 and 3 controls).
    PrintData::Printout printout() const;
    void setPrintout(PrintData::Printout p);
    OutputMode outputMode() const;
    void setOutputMode(OutputMode m);
    TPrintPages& pages() const { return *m_pages; }
    Dataset* query() const { return ZQuery1; }
    Dataset* ownReports() const { return qryReports; }

    // --- handlers (public so that tests drive the window) ---
    void btnNextClick();
    void btnBackClick();
    // The report was printed from the preview.
    void reportPrinted();
    // The designer saved the template to path.
    void reportSaved(const QString& path);

protected:
    void showEvent(QShowEvent* event) override;

private:
    QWidget* buildStartPage();
    QWidget* buildConfirmPage();
    void setStep(Status s);
    void showDataPanel();
    bool skipsDataStep() const;
    // Step 2 of Print(): the data, variables and template key of the printout.
    bool buildJob(PrintData::PrintJob& job);
    bool prepareSimpleLabels();
    QString templateFileFor(const PrintData::PrintJob& job);
    // The report with the job's variables and data bound (also what the
    // designer's preview shows).
    std::unique_ptr<report::Report> makeReport(std::shared_ptr<const report::Template> tmpl);
    void defaultOutput(report::Report& report, OutputMode mode);
    void askFollowUps(PrintData::Printout p, OutputMode mode);
    void showException(const QString& message);

    Tdmtamlo_sql& m_dm;
    Dataset* ZQuery1 = nullptr;
    Dataset* qryReports = nullptr;
    QLabel* lblStep = nullptr;
    QStackedWidget* m_stack = nullptr;
    QWidget* pnlStart = nullptr;
    QWidget* pnlConfirm = nullptr;
    std::unique_ptr<TPrintPages> m_pages;
    QButtonGroup* rgTemplates = nullptr;
    QButtonGroup* rgOutput = nullptr;
    QSpinBox* seLabelStart = nullptr;
    QLabel* lblLabelStart = nullptr;
    QPushButton* btnBack = nullptr;
    QPushButton* btnNext = nullptr;
    QPushButton* btnCancel = nullptr;
    ReportStore::LoadedTemplate m_template;
    PrintData::PrintJob m_job;
    bool m_simpleLabels = false;
};
