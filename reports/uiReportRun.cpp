/*
 * Turns a report into output. Every request goes through output(), which prints (with or without
 * Qt's print dialog), opens the preview or opens the designer, unless a test hook has taken over.
 * runTemplate() is the usual entry: it loads a template from the store, builds a report bound to
 * the program's connection, the database variables and then the caller's variables, and hands it
 * to output() together with that same binding as the rebind function. Laying out the report runs
 * under a busy cursor that is restored when its scope ends. Exceptions from loading, binding or
 * output end in one message through showException().
 */
#include "reports/uiReportRun.h"

#include "data/dmTamlo.h"
#include "platform/DbError.h"
#include "platform/Dialogs.h"
#include "platform/report/Report.h"
#include "platform/report/ReportDocument.h"
#include "platform/report/ReportOutput.h"
#include "platform/report/ReportTemplate.h"
#include "platform/report/uiReportDesigner.h"
#include "platform/report/uiReportPreview.h"
#include "reports/reportstore.h"

#include <QApplication>
#include <QPrintDialog>
#include <QPrinter>

namespace ReportRun {

// Empty outside tests; once set, output() hands every report to it and opens no dialog, printer or
// window.
std::function<void(report::Report& report, Mode mode)> testOutput;

namespace {

// The busy cursor while the engine reads and lays out.
struct BusyCursor
{
    BusyCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    // Restoring in the destructor also undoes the override when prepare() throws, so the cursor
    // never stays busy after an exception.
    ~BusyCursor() { QApplication::restoreOverrideCursor(); }
};

std::shared_ptr<report::Document> prepared(report::Report& report)
{
    BusyCursor busy;
    // The cursor is busy only for the prepare step; the document comes back as a shared pointer
    // that the preview can be given.
    return report.prepare();
}

void print(report::Report& report, bool withDialog, QWidget* parent)
{
    // The report is laid out before the dialog is shown; a cancelled dialog returns after that
    // without printing.
    std::shared_ptr<report::Document> doc = prepared(report);
    QPrinter printer(QPrinter::HighResolution);
    if (withDialog) {
        QPrintDialog dialog(&printer, parent);
        dialog.setObjectName(QStringLiteral("dlgPrint"));
        // Cancelling the dialog ends here with nothing printed and no error shown.
        if (Dialogs::instance().execModal(&dialog) != QDialog::Accepted) return;
    }
    BusyCursor busy;
    report::printDocument(*doc, printer);
}

} // namespace

void output(report::Report& report, Mode mode, const QByteArray& templateBytes, const QString& fileName,
            const Rebind& rebind, QWidget* parent, const Events& events)
{
    if (testOutput) {
        testOutput(report, mode);
        return;
    }
    switch (mode) {
    case Mode::Print:
    case Mode::PrintDirect:
        // Print and PrintDirect share one path; only Print asks through the dialog, PrintDirect
        // goes to the printer a new QPrinter starts with.
        print(report, mode == Mode::Print, parent);
        return;
    case Mode::Preview: {
        report::TfrmReportPreview preview(prepared(report), parent);
        // Connected only when the caller gave a function; calling an empty std::function would
        // throw.
        if (events.printed) QObject::connect(&preview, &report::TfrmReportPreview::printed, events.printed);
        Dialogs::instance().execModal(&preview);
        return;
    }
    case Mode::Design: {
        // The designer's preview binds the same data and variables as the print.
        report::TfrmReportDesigner designer(templateBytes, fileName, rebind, parent);
        if (events.saved) QObject::connect(&designer, &report::TfrmReportDesigner::saved, events.saved);
        Dialogs::instance().execModal(&designer);
        return;
    }
    }
}

void showException(const std::exception& e)
{
    // A DbError carries its own German text, which is shown instead of what().
    const auto* db = dynamic_cast<const DbError*>(&e);
    Dialogs::instance().showMessage(QStringLiteral("Exception-Anzeige: ") +
                                    (db ? db->germanMessage() : QString::fromUtf8(e.what())));
}

bool runTemplate(Tdmtamlo_sql& dm, const QString& fileName, const PrintData::Variables& variables, Mode mode,
                 QWidget* parent)
{
    try {
        const ReportStore::LoadedTemplate loaded = ReportStore::LoadReport(dm, fileName);
        // The same lambda is the designer's rebind, so a changed template is bound the same way:
        // the connection, the database variables, then the caller's variables.
        const auto bind = [&dm, &variables](std::shared_ptr<const report::Template> tmpl) {
            auto rep = std::make_unique<report::Report>(std::move(tmpl));
            rep->setConnection(dm.ZConnection1);
            for (const auto& v :
                 PrintData::databaseVariables(dm.serverData, dm.ZConnection1->params().database))
                rep->setVariable(v.first, v.second);
            for (const auto& v : variables)
                rep->setVariable(v.first, v.second);
            return rep;
        };
        std::unique_ptr<report::Report> rep = bind(report::Template::parse(loaded.bytes, loaded.fileName));
        // The rebind captures dm and variables by reference; they stay valid because output()
        // returns only after the modal window has closed.
        output(*rep, mode, loaded.bytes, loaded.fileName, bind, parent);
        return true;
    } catch (const std::exception& e) {
        // Any std::exception, including a failed load, is shown and turns into false.
        showException(e);
        return false;
    }
}

} // namespace ReportRun
