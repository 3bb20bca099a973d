#pragma once

#include <QStringList>

class TfrmMain;
class Tdmtamlo_sql;

// Ending the program in order when the system asks it to (SIGTERM at logout
// or shutdown, SIGINT from a terminal). Nobody is there to answer questions.
namespace Ending {

struct PendingEdits
{
    QStringList posted;    // object names of the datasets whose edit was saved
    QStringList cancelled; // ... and of those whose edit was dropped
};

// Ends every edit or insert still open in the data module and the windows, as
// closing the main window would but without a question: what the bound
// controls still hold is written, a record whose values validate (controls
// and the record rules) is posted, any other is cancelled.
PendingEdits finishPendingEdits(Tdmtamlo_sql& dm);

// The whole ending: questions are answered No from now on, open message boxes
// and modal windows close, pending edits end as above, the windows close
// (the main window saves its look and position but makes no daily backup: a
// shutdown allows only seconds, and a backup cut off half-way would replace
// the day's good one), the database closes and the event loop ends with 0.
void endOnSignal(Tdmtamlo_sql& dm, TfrmMain* mainWindow);

} // namespace Ending
