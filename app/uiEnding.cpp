#include "app/uiEnding.h"

#include "app/menu.h"
#include "data/dmTamlo.h"
#include "platform/Dataset.h"
#include "platform/Dialogs.h"
#include "platform/uiDataBinder.h"

#include <QApplication>
#include <QDialog>
#include <QPointer>
#include <QSet>
#include <QTimer>
#include <QWidget>

namespace Ending {

namespace {

template <typename T> QList<T*> allOf(Tdmtamlo_sql& dm)
{
    QList<T*> found = dm.findChildren<T*>();
    for (QWidget* w : QApplication::topLevelWidgets())
        found += w->findChildren<T*>();
    return found;
}

void closeModalWindows()
{
    // Each round closes the topmost; the bound keeps a window that refuses
    // to close from holding the ending up.
    for (int round = 0; round < 50; ++round) {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal) return;
        if (auto* dialog = qobject_cast<QDialog*>(modal))
            dialog->reject();
        else
            modal->close();
        if (modal->isVisible()) modal->hide();
    }
}

} // namespace

PendingEdits finishPendingEdits(Tdmtamlo_sql& dm)
{
    PendingEdits result;
    QSet<Dataset*> refused;
    for (DataBinder* binder : allOf<DataBinder>(dm)) {
        Dataset* ds = binder->dataset();
        // A date or number that is not one is not written: the record would
        // be saved without it, so it is dropped as a whole.
        if (ds && ds->isEditing() && !binder->commitPending()) refused.insert(ds);
    }
    QList<Dataset*> datasets;
    for (Dataset* ds : allOf<Dataset>(dm))
        if (!datasets.contains(ds)) datasets.append(ds);
    for (Dataset* ds : std::as_const(datasets)) {
        if (!ds->isEditing()) continue;
        bool posted = false;
        if (!refused.contains(ds)) {
            try {
                posted = ds->post();
            } catch (...) {
                posted = false; // a record rule or the engine refused it
            }
        }
        if (posted) {
            result.posted << ds->objectName();
            continue;
        }
        try {
            ds->cancel();
        } catch (...) {
        }
        result.cancelled << ds->objectName();
    }
    return result;
}

void endOnSignal(Tdmtamlo_sql& dm, TfrmMain* mainWindow)
{
    // No one to answer: from now on every question is answered No or Cancel.
    Dialogs::setInstance(nullptr);
    closeModalWindows();
    // The rest runs once the loops of the closed boxes have returned.
    QPointer<TfrmMain> main(mainWindow);
    QTimer::singleShot(0, QCoreApplication::instance(), [&dm, main] {
        closeModalWindows();
        finishPendingEdits(dm);
        if (main) main->dailyBackup = nullptr;
        QApplication::closeAllWindows();
        dm.CloseDB();
        QCoreApplication::exit(0);
    });
}

} // namespace Ending
