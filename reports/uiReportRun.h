#pragma once

#include "reports/printdata.h"

#include <QByteArray>
#include <QString>
#include <functional>
#include <memory>

class QWidget;
class Tdmtamlo_sql;

namespace report {
class Report;
class Template;
} // namespace report

// Running a prepared report: on the printer (with Qt's print dialog, or
// straight to the default printer for a receipt-printer label), in the
// preview, or in the designer. Every printout of the program ends here.
namespace ReportRun {

enum class Mode
{
    Print,       // "Drucken": print dialog, then the printer
    PrintDirect, // the default printer without a dialog
    Preview,     // "Vorschau"
    Design       // "Bearbeiten"
};

// What the output tells its caller.
struct Events
{
    std::function<void()> printed;                  // printed from the preview
    std::function<void(const QString& path)> saved; // the designer saved the template
};

// Builds the report again from a changed template (the designer's preview).
using Rebind = std::function<std::unique_ptr<report::Report>(std::shared_ptr<const report::Template>)>;

// The real output. templateBytes/fileName are what the designer edits.
void output(report::Report& report, Mode mode, const QByteArray& templateBytes, const QString& fileName,
            const Rebind& rebind, QWidget* parent, const Events& events = {});

// Tests put a function here to receive each report instead of a printer or a
// window.
extern std::function<void(report::Report& report, Mode mode)> testOutput;

// A template of the store run with the program's connection, the Database
// variables and the given ones; errors are shown as "Exception-Anzeige: ".
// Returns false when the template could not be loaded or run.
bool runTemplate(Tdmtamlo_sql& dm, const QString& fileName, const PrintData::Variables& variables, Mode mode,
                 QWidget* parent);

// "Exception-Anzeige: " + the error.
void showException(const std::exception& e);

} // namespace ReportRun
