// TfrmPrint::Print(): the data, the template and the output of a printout,
// and what follows it.
#include "data/dmTamlo.h"
#include "data/settings.h"
#include "platform/Dataset.h"
#include "platform/DbError.h"
#include "platform/Dialogs.h"
#include "platform/report/Report.h"
#include "platform/report/ReportData.h"
#include "platform/report/ReportDocument.h"
#include "platform/report/ReportOutput.h"
#include "platform/report/ReportTemplate.h"
#include "reports/frmPrint.h"
#include "reports/uiPrintPages.h"
#include "reports/uiReportRun.h"

#include <QSpinBox>

using namespace PrintData;

namespace {

// Turns any caught exception into the text shown to the user: a DbError gives its German message,
// and any other exception gives its what() read as UTF-8.
QString messageOf(const std::exception& e)
{
    if (const auto* db = dynamic_cast<const DbError*>(&e)) return db->germanMessage();
    return QString::fromUtf8(e.what());
}

} // namespace

// Reads the barcode generator's value and warns when counterWarning returns a text for it, then
// creates the barcode labels for the label pages under the session's user. printed starts false
// for this run; Print later passes it along with barcode_gen_val to mustResetCounter. This always
// returns true, and failures arrive as exceptions that Print catches.
bool TfrmPrint::prepareSimpleLabels()
{
    Connection& conn = *m_dm.ZConnection1;
    barcode_gen_val = PrintData::barcodeGenValue(conn);
    const QString warning = PrintData::counterWarning(barcode_gen_val);
    if (!warning.isEmpty()) Dialogs::instance().showMessage(warning);
    PrintData::createBarcodeLabels(conn, m_pages->labelPages(), m_dm.session.userId);
    printed = false;
    return true;
}

// Fills job for the printout chosen on the pages. It returns false only when an own report is
// asked for but none is selected in the list.
bool TfrmPrint::buildJob(PrintJob& job)
{
    const QString& collation = m_dm.fCollation;
    TSettings settings(m_dm.qrySettings);
    const int start = seLabelStart->value();
    // Cleared here and set only on the simple-labels path, so Print's counter reset applies only
    // to runs that created barcodes.
    m_simpleLabels = false;
    switch (printout()) {
    case Printout::Lend:
        job = lendList(m_pages->lendOptions());
        break;
    case Printout::Inventory: {
        QStringList ft, fb;
        // The five ft names and the eight fb names from the settings are passed in order, from
        // number 1 upward.
        for (int n = 1; n <= 5; ++n)
            ft << settings.ftName(n);
        for (int n = 1; n <= 8; ++n)
            fb << settings.fbName(n);
        job = inventoryList(m_pages->inventoryOptions(), collation, ft, fb);
        break;
    }
    case Printout::Readers:
        job = readerList(m_pages->readerListOptions(), collation);
        break;
    case Printout::IdCards: {
        IdCardOptions o = m_pages->idCardOptions();
        // The label start from the spin box overrides whatever start the pages supplied.
        o.labelStart = start;
        job = idCards(o, settings.idcardPicture() == TSettings::IdCardReaderPicture, collation);
        break;
    }
    case Printout::Labels:
        // Zeroed first, so a run of book-data labels carries no earlier counter value into Print.
        barcode_gen_val = 0;
        if (PrintData::usesBookDataLabels(*m_dm.ZConnection1)) {
            job = mediaLabels(start);
            break;
        }
        job = simpleLabels(start);
        // Set before the labels are created, so an exception while creating them still reaches the
        // counter check in Print.
        m_simpleLabels = true;
        return prepareSimpleLabels();
    case Printout::Statistics:
        job = statistics(m_pages->statisticsFrom(), m_pages->statisticsUntil());
        break;
    case Printout::Reminders:
        job = reminders();
        break;
    case Printout::Replacement:
        job = replacement(m_pages->replacementBoxes(), collation);
        break;
    case Printout::Schoolbooks:
        job = schoolbooks(m_pages->sbPrefix(), m_pages->sbClass(), m_pages->sbSuffix(), collation);
        break;
    case Printout::OwnReports:
        // Any pending edit in the reports list is settled before its current row is read.
        qryReports->checkBrowseMode();
        if (!qryReports->hasCurrentRow()) {
            Dialogs::instance().showMessage(
                QStringLiteral("Bitte wählen Sie einen Bericht aus der Liste aus."));
            return false;
        }
        job = ownReport(qryReports->text(QStringLiteral("INTERNALNAME")));
        break;
    }
    return true;
}

QString TfrmPrint::templateFileFor(const PrintJob& job)
{
    // Built-in printouts look up their file by the job's key. Own reports build the path from the
    // template folder and the selected row's FILEPATH and FILENAME.
    if (printout() != Printout::OwnReports) return ReportStore::getReportFilename(m_dm, job.key);
    bool found = true;
    const QString path = PrintData::ownReportFile(ReportStore::templateFolder(TSettings(m_dm.qrySettings)),
                                                  qryReports->text(QStringLiteral("FILEPATH")),
                                                  qryReports->text(QStringLiteral("FILENAME")), &found);
    // A stored copy is still found by the file name.
    if (!found) Dialogs::instance().showMessage(PrintData::ownReportMissingText(path));
    // A missing file only brings a message: the path is returned anyway and loading goes on.
    return path;
}

// Builds a report over tmpl from the job's variables and binds ZQuery1 as "frxDBDataset1" only
// when the job has SQL. It then adds variables taken from the server data and the connection's
// database name. defaultOutput hands this method to the output as its factory, so each further
// report the preview or designer builds is set up the same way.
std::unique_ptr<report::Report> TfrmPrint::makeReport(std::shared_ptr<const report::Template> tmpl)
{
    auto rep = std::make_unique<report::Report>(std::move(tmpl));
    for (const auto& v : m_job.variables)
        rep->setVariable(v.first, v.second);
    if (!m_job.sql.isEmpty())
        rep->setDataset(QStringLiteral("frxDBDataset1"), report::datasetSource(*ZQuery1));
    // Templates read data of their own (the library's address, the media of
    // a label sheet) through the program's connection in read-only
    // transactions; the connection stays open.
    rep->setConnection(m_dm.ZConnection1);
    for (const auto& v : PrintData::databaseVariables(m_dm.serverData, m_dm.ZConnection1->params().database))
        rep->setVariable(v.first, v.second);
    return rep;
}

void TfrmPrint::Print()
{
    const Printout p = printout();
    const OutputMode mode = outputMode();
    // ZQuery1 is emptied before the job is built, so a job without SQL never sees the rows or
    // parameters of the previous printout.
    ZQuery1->close();
    ZQuery1->setSQL({});
    ZQuery1->clearParams();
    std::shared_ptr<const report::Template> tmpl;
    try {
        TSettings(m_dm.qrySettings).repPath(); // opens the settings
        m_job = {};
        if (!buildJob(m_job)) return;
        currentReport = m_job.key;
        m_template = ReportStore::LoadReport(m_dm, templateFileFor(m_job));
        // tmpl is set only once parsing succeeds. An error before this point skips the output, the
        // template save and the follow-up questions below, while an error opening the query
        // afterwards still lets the report run.
        tmpl = report::Template::parse(m_template.bytes, m_template.fileName);
        if (!m_job.sql.isEmpty()) {
            ZQuery1->setSQL(m_job.sql);
            for (auto it = m_job.params.cbegin(); it != m_job.params.cend(); ++it)
                ZQuery1->setParam(it.key(), it.value());
            ZQuery1->open();
        }
    } catch (const std::exception& e) {
        showException(messageOf(e));
    }
    if (tmpl) {
        try {
            std::unique_ptr<report::Report> rep = makeReport(tmpl);
            runReport(*rep, mode);
        } catch (const std::exception& e) {
            showException(messageOf(e));
        }
    }
    // Codes made for a preview or the designer that were never printed, or
    // for a template that could not be loaded, are made again next time.
    if (m_simpleLabels && (mode != OutputMode::Print || !tmpl) &&
        PrintData::mustResetCounter(barcode_gen_val, printed))
        PrintData::resetBarcodeCounter(*m_dm.ZConnection1, barcode_gen_val);
    m_simpleLabels = false;
    if (!tmpl) return;
    // The flag is cleared before the save is tried, so a failed save does not leave it set for the
    // next print; the key is the currentReport this job set.
    if (SaveReport) {
        SaveReport = false;
        try {
            ReportStore::saveReportToBLOB(m_dm, currentReport, currentRepFilename, QStringLiteral("DB"));
        } catch (const std::exception& e) {
            showException(messageOf(e));
        }
    }
    // Follow-ups run only when a template was loaded, and they read ZQuery1's rows before the
    // query is closed.
    askFollowUps(p, mode);
    // The printed rows are not needed any more (the replacement letters' media were delisted).
    ZQuery1->close();
}

// Asks the questions that follow some printouts, each acting only for its printout and only on a
// yes. Only DbError is caught and shown here; other exceptions pass to the caller.
void TfrmPrint::askFollowUps(Printout p, OutputMode mode)
{
    Dialogs& dlg = Dialogs::instance();
    Connection& conn = *m_dm.ZConnection1;
    try {
        if (p == Printout::IdCards && m_pages->idCardOptions().onlyMarked &&
            dlg.ask(PrintData::clearReaderMarksQuestion()))
            PrintData::clearReaderMarks(conn);
        // Comparing with the key of mediaLabels(1) tells the book-data label job from the simple
        // one, whatever start was used.
        if (p == Printout::Labels && m_job.key == PrintData::mediaLabels(1).key &&
            dlg.ask(PrintData::clearLabelMarksQuestion()))
            PrintData::clearLabelMarks(conn);
        if (p == Printout::Replacement && mode == OutputMode::Print && dlg.ask(PrintData::delistQuestion())) {
            QList<qint64> ids;
            // Collects every row's BOOKID from first to end; with an inactive query the list stays
            // empty and delistMedia is still called with it.
            if (ZQuery1->isActive())
                for (ZQuery1->first(); !ZQuery1->eof(); ZQuery1->next())
                    ids << ZQuery1->value(QStringLiteral("BOOKID")).toLongLong();
            PrintData::delistMedia(conn, ids);
        }
    } catch (const DbError& e) {
        dlg.error(e.germanMessage());
    }
}

void TfrmPrint::defaultOutput(report::Report& report, OutputMode mode)
{
    // Any mode other than Print or Preview opens the designer.
    const ReportRun::Mode runMode = mode == OutputMode::Print     ? ReportRun::Mode::Print
                                    : mode == OutputMode::Preview ? ReportRun::Mode::Preview
                                                                  : ReportRun::Mode::Design;
    ReportRun::Events events;
    events.printed = [this] { reportPrinted(); };
    events.saved = [this](const QString& path) { reportSaved(path); };
    // The template's bytes and file name go along so the designer starts from the loaded template;
    // the printed and saved events go to reportPrinted and reportSaved.
    ReportRun::output(
        report, runMode, m_template.bytes, m_template.fileName,
        [this](std::shared_ptr<const report::Template> t) { return makeReport(std::move(t)); }, this, events);
}
