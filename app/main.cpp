// Process entry of Tamlo SQL.
#include "app/menu.h"
#include "app/splash.h"
#include "app/startup.h"
#include "app/termsignals.h"
#include "app/uiDeskWindows.h"
#include "app/uiEnding.h"
#include "data/dmTamlo.h"
#include "data/fSelectDBProfile.h"
#include "data/frmSetDBParams.h"
#include "data/profiles.h"
#include "platform/Dialogs.h"
#include "platform/uiApplication.h"

#include <QLibraryInfo>
#include <QLocale>
#include <QScreen>
#include <QTranslator>
#include <cstdio>

namespace {

bool hasDisplay()
{
    if (!qEnvironmentVariableIsEmpty("DISPLAY") || !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY") ||
        !qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        return true;
    std::fputs("Tamlo SQL: Kein Bildschirm gefunden (DISPLAY ist nicht gesetzt). Bitte in einer grafischen "
               "Sitzung starten oder QT_QPA_PLATFORM=offscreen setzen.\n",
               stderr);
    return false;
}

// Names, German locale and Qt's own German texts, the real message boxes.
void setUpApplication(QTranslator& qtGerman)
{
    QApplication::setApplicationName(QStringLiteral("Tamlo_SQL"));
    QApplication::setOrganizationName(QStringLiteral("Orvik"));
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    if (qtGerman.load(QLocale(QLocale::German), QStringLiteral("qtbase"), QStringLiteral("_"),
                      QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QApplication::installTranslator(&qtGerman);
    Dialogs::setInstance(std::make_unique<QtDialogs>());
}

} // namespace

int main(int argc, char* argv[])
{
    if (!hasDisplay()) return 1;

    // 1. the application
    TamloApplication app(argc, argv);
    QTranslator qtGerman;
    setUpApplication(qtGerman);

    // 2. splash
    auto* splash = new TfrmSplash;
    splash->showAndPaint();
    // 3.
    QApplication::setApplicationDisplayName(Startup::startTitle());

    // SIGTERM and SIGINT end the program in order (see Ending). After a
    // signal during the start-up the event loop is not entered at all.
    TermSignals termSignals;
    bool signalled = false;

    // 4. the data module; its creation connects
    Tdmtamlo_sql dm;
    std::unique_ptr<TfrmMain> mainWindow;
    QObject::connect(&termSignals, &TermSignals::received, &app, [&](int) {
        if (signalled) return;
        signalled = true;
        Ending::endOnSignal(dm, mainWindow.get());
    });
    dm.arguments = QApplication::arguments().mid(1);
    dm.readServerData = [&dm](TDBServerData& data) { return ReadServerData(data, dm); };
    installProfileSelectionWindow();
    dm.DataModuleCreate();
    // The database engine puts its own handlers in place when it is first
    // used (they stop the engine but not the program): ours come back on top.
    termSignals.install();

    std::unique_ptr<DeskWindows> desk;
    std::unique_ptr<TfSetDBParams> params;
    if (!dm.fTermination) {
        // 5.1 the long-lived windows that exist so far
        DeskWindows::installSettingsWindow(dm);
        mainWindow = std::make_unique<TfrmMain>(dm);
        desk = std::make_unique<DeskWindows>(dm);
        desk->connectTo(*mainWindow);
        // 5.2
        splash->hide();
        delete splash;
        splash = nullptr;
        if (dm.fTermination) return 0;
        if (QScreen* screen = QGuiApplication::primaryScreen())
            mainWindow->move(screen->availableGeometry().center() - mainWindow->rect().center());
        mainWindow->show();
        // 5.3 login and tips
        mainWindow->checkLogin();
        if (dm.fTermination) return 0;
        mainWindow->showTips();
    } else if (dm.fSelectDB == 1) {
        // 6. only the connection parameters
        params = std::make_unique<TfSetDBParams>(dm);
        params->terminate = true;
        splash->hide();
        delete splash;
        splash = nullptr;
        params->show();
    } else {
        delete splash;
        return 0;
    }
    // 8. A signal that came while a start-up window (login, tips) was open
    // closed it; its ending steps are still queued: run them before leaving.
    if (signalled) {
        QCoreApplication::sendPostedEvents();
        return 0;
    }
    return QApplication::exec();
}
