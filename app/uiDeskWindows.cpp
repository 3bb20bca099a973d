/*
 * Creates the long-lived windows with the data module and wires them together through the hook
 * callbacks each window exposes, so that one window opens another without knowing it. connectTo
 * and connectMaintenance register the main window's menu commands. Windows that are used only now
 * and then are built on the stack inside a command and freed when their modal run ends. Hooks and
 * commands capture this and the main window by reference, so both must outlive those commands. The
 * settings window is reached through static functions, because one of its entry points is set
 * before the main window exists.
 */
#include "app/uiDeskWindows.h"

#include "admin/frmAbout.h"
#include "admin/frmCheckUpdates.h"
#include "admin/frmServerMove.h"
#include "admin/frmSettings.h"
#include "admin/frmSqlEditor.h"
#include "admin/frmTipps.h"
#include "admin/updates.h"
#include "app/commands.h"
#include "app/menu.h"
#include "catalogue/fReadProgramme.h"
#include "catalogue/frmAuthors.h"
#include "catalogue/frmMedia.h"
#include "catalogue/frmNewAuthor.h"
#include "catalogue/frmNewPublisher.h"
#include "catalogue/frmPublishers.h"
#include "catalogue/mediarules.h"
#include "circulation/frmLend.h"
#include "circulation/frmShowBooks.h"
#include "circulation/uiReservation.h"
#include "data/compaction.h"
#include "data/dmTamlo.h"
#include "data/maintenancecommands.h"
#include "import/frmImport.h"
#include "import/frmImportMAB2.h"
#include "import/frmMigrate.h"
#include "lookup/frmBookAPI.h"
#include "lookup/frmInternetLookup.h"
#include "platform/Dataset.h"
#include "platform/Dialogs.h"
#include "readers/fmrSelectMedium.h"
#include "readers/frmReaders.h"
#include "reports/frmNewLabel.h"
#include "reports/frmPrint.h"
#include "stocktaking/frmInventory.h"

#include <QPointer>

// Members are built in declaration order, which this list follows; every window gets the same data
// module.
DeskWindows::DeskWindows(Tdmtamlo_sql& dm)
    : m_dm(dm), m_media(std::make_unique<TfrmMedia>(dm)), m_authors(std::make_unique<TfrmAuthors>(dm)),
      m_publishers(std::make_unique<TfrmPublishers>(dm)), m_newAuthor(std::make_unique<TfrmNewAuthor>(dm)),
      m_newPublisher(std::make_unique<TfrmNewPublisher>(dm)), m_readers(std::make_unique<TfrmReaders>(dm)),
      m_lend(std::make_unique<TfrmLend>(dm)), m_showBooks(std::make_unique<TfrmShowBooks>(dm)),
      m_print(std::make_unique<TfrmPrint>(dm)), m_newLabel(std::make_unique<TfrmNewLabel>(dm)),
      m_sqlEditor(std::make_unique<TfrmSqlEditor>(dm)), m_about(std::make_unique<TfrmAbout>(dm)),
      m_lookup(std::make_unique<TfrmInternetLookup>(dm)), m_inventory(std::make_unique<TfrmInventory>(dm))
{
    // True when the authors window took an author.
    m_media->pickAuthor = [this] { return pickAuthor(); };
    m_media->editAuthors = [this] { showAuthors(); };
    m_media->editPublishers = [this] { showPublishers(); };
    m_media->newAuthor = [this] { return createAuthor(); };
    m_media->newPublisher = [this] { return createPublisher(); };
    m_media->showReader = [this](int readerId) { showReader(readerId); };
    m_media->lendBook = [this](int bookId) { m_lend->lendDirect(bookId); };
    m_media->returnBookHook = [this](int bookId, bool showMask) {
        return m_lend->returnDirect(bookId, showMask);
    };
    // Asks for a reader through the reservation helper, with the media window as parent.
    m_media->reserveBook = [this] { return Reservation::askReader(m_dm, m_media.get()); };
    m_media->printLabelPage = [this](bool askUser) { m_print->PrintLabelPage(askUser); };
    m_media->internetLookup = [this](const QString& key) {
        // The lookup gets the key and the media window's MultiAbruf before it is shown.
        m_lookup->prepare(key, m_media->MultiAbruf);
        Dialogs::instance().execModal(m_lookup.get());
    };
    // Asks the media rules, on the open connection, whether a label page is full.
    m_lookup->fullLabelPage = [this] { return MediaRules::checkFullLabelPage(*m_dm.ZConnection1); };
    m_lookup->printLabelPage = [this](bool askUser) { m_print->PrintLabelPage(askUser); };
    m_lookup->showSubject = [this](const QString& subject) { m_media->showSubject(subject); };
    // Stocktaking: a lent medium found is returned through the lending window,
    // shown for a scan at the desk, silent for the app's (the phone waits).
    m_inventory->returnBook = [this](int bookId) {
        return m_lend->returnDirect(bookId, !m_inventory->scanFromApp());
    };
    // A scan with several hits lets the user choose; see selectMedium.
    m_inventory->selectMedium = [this](const QList<int>& ids) { return selectMedium(ids); };
    // The relabel window passes its start position on to the print window.
    m_newLabel->printLabelPage = [this](bool askUser, int start) { m_print->PrintLabelPage(askUser, start); };

    // Authors, publishers and readers open a medium through the shared media window.
    m_authors->showMedium = [this](int bookId) { showMedium(bookId); };
    m_publishers->showMedium = [this](int bookId) { showMedium(bookId); };
    m_publishers->showAuthor = [this](int authorId) { showAuthor(authorId); };
    m_readers->showMedium = [this](int bookId) { showMedium(bookId); };
    m_readers->returnMedium = [this](int bookId) { return m_lend->returnById(bookId); };

    // The lending window edits or adds readers through the shared readers window and gets back
    // whether the reader was saved.
    m_lend->editReader = [this](bool insert) { return editReader(insert); };
    m_lend->showMedium = [this](int bookId) { showMedium(bookId); };
    m_lend->showLoans = [this](int readerId) { showLoans(readerId); };
}

DeskWindows::~DeskWindows() = default;

void DeskWindows::connectTo(TfrmMain& main)
{
    // Commands are registered by their menu caption, with the accelerator ampersand included.
    main.setCommand(QStringLiteral("&Medien"), [this] { showMedia(); });
    main.setCommand(QStringLiteral("&Autoren"), [this] { showAuthors(); });
    main.setCommand(QStringLiteral("&Verlage"), [this] { showPublishers(); });
    main.setCommand(QStringLiteral("&Leser"), [this] { showReaders(); });
    // Mode 0 opens the lending window for lending, 1 for returns.
    main.setCommand(QStringLiteral("Ausleihe"), [this] { m_lend->showMode(0); });
    main.setCommand(QStringLiteral("Rückgabe"), [this] { m_lend->showMode(1); });
    main.setCommand(QStringLiteral("&Drucken"), [this] { Dialogs::instance().execModal(m_print.get()); });
    main.setCommand(QStringLiteral("&Nachetikettierung"),
                    [this] { Dialogs::instance().execModal(m_newLabel.get()); });
    // Lets the main window pass a search text straight to the media window.
    main.showMediaWithSearch = [this](const QString& text) { m_media->showWithSearch(text); };

    // The SQL editor stays open beside the other windows.
    main.setCommand(QStringLiteral("SQL-&Editor"), [this] {
        m_sqlEditor->show();
        m_sqlEditor->raise();
        m_sqlEditor->activateWindow();
    });
    // The matching windows live only while they are shown; the menu offers
    // the one of the programme in use (settings.READPROMOTION).
    main.setCommand(QStringLiteral("&Antolinabgleich"), [this, &main] {
        // Built with the main window as parent and destroyed when the lambda returns.
        TfrmAntolin frmAntolin(m_dm, &main);
        Dialogs::instance().execModal(&frmAntolin);
    });
    main.setCommand(QStringLiteral("&Lepionabgleich"), [this, &main] {
        TfrmLepion frmLepion(m_dm, &main);
        Dialogs::instance().execModal(&frmLepion);
    });
    main.setCommand(QStringLiteral("&Inventurerfassung"),
                    [this] { Dialogs::instance().execModal(m_inventory.get()); });
    // A fresh CSV import window each time: its mapping starts empty.
    main.setCommand(QStringLiteral("Import aus &CSV-Datei"), [this, &main] {
        TfrmImport frmImport(m_dm, &main);
        Dialogs::instance().execModal(&frmImport);
    });
    main.setCommand(QStringLiteral("Import aus &MAB2-Datei"),
                    [this] { Dialogs::instance().execModal(m_importMAB2.get()); });
    // The takeover lives only while it is shown.
    main.setCommand(QStringLiteral("&Datenübernahme aus Tamlo 2.9"), [this, &main] {
        TfrmMigrate frmMigrate(m_dm, &main);
        Dialogs::instance().execModal(&frmMigrate);
    });
    main.setCommand(QStringLiteral("&Orvik Buchdaten-Community"),
                    [this, &main] { TBookAPI::execute(m_dm, &main); });
    // false: the settings window opens without the school section preselected.
    main.setCommand(QStringLiteral("&Einstellungen"), [this, &main] { showSettings(m_dm, main, false); });
    connectMaintenance(main);
    main.setCommand(QStringLiteral("über &Tamlo"), [this] { Dialogs::instance().execModal(m_about.get()); });
    // The tips and the update windows live only while they are shown.
    main.setTipsWindow([this, &main] {
        TfrmTipps frmTipps(m_dm, &main);
        Dialogs::instance().execModal(&frmTipps);
    });
    main.setUpdateCheck([this, &main](bool force) {
        // force is passed through; the callback builds the update window only when Updates calls
        // it.
        Updates::checkForUpdates(m_dm, force, [this, &main] {
            TfrmCheckUpdates frmCheckUpdates(m_dm, &main);
            Dialogs::instance().execModal(&frmCheckUpdates);
        });
    });
}

namespace {

SettingsShell shellOf(TfrmMain& main)
{
    SettingsShell s;
    // Every callback reaches the main window by reference, so the shell is valid only while that
    // window lives; showSettings rebuilds it on each call.
    s.skinNames = [&main] { return main.skinManager().names(); };
    s.skinIndex = [&main] { return main.skinIndex(); };
    s.selectSkin = [&main](int index) { main.selectSkin(index); };
    s.skinFolder = [&main] { return main.skinManager().folder(); };
    s.setSkinFolder = [&main](const QString& folder) { main.setSkinFolder(folder); };
    s.scaleMode = [&main] { return main.scaleMode(); };
    s.setScaleMode = [&main](int mode) { main.setScaleMode(mode); };
    s.readShowSelectSkin = [] { return Commands::readShowSelectSkin(); };
    // Both choices are stored through Commands in one step.
    s.writeUserChoices = [](bool show, int scaleMode) {
        Commands::writeShowSelectSkin(show);
        Commands::writeScaleMode(scaleMode);
    };
    s.showSelectSkin = [&main] { main.showSelectSkin(); };
    return s;
}

} // namespace

void DeskWindows::installSettingsWindow(Tdmtamlo_sql& dm)
{
    // A static hook, set before any main window exists; it captures the data module by reference
    // and opens the settings at the school section.
    TfrmMain::openSchoolSettings = [&dm](TfrmMain& main) { showSettings(dm, main, true); };
}

void DeskWindows::showSettings(Tdmtamlo_sql& dm, TfrmMain& main, bool schoolData)
{
    // A new window each time, freed after closing.
    TfrmSettings::shell = shellOf(main);
    // The static shell assigned just above is already in place when this window is constructed.
    TfrmSettings frmSettings(dm, &main);
    // With schoolData set, the school section is selected before the window is shown.
    if (schoolData) frmSettings.showSchoolData();
    Dialogs::instance().execModal(&frmSettings);
}

void DeskWindows::connectMaintenance(TfrmMain& main)
{
    // The status bar of the main window tells what a backup or restore does.
    const QPointer<TfrmMain> window(&main);
    // The data module may outlive the main window; the QPointer turns the status calls into no-ops
    // once that window is gone.
    m_dm.showStatus = [window](const QString& text) {
        if (window) window->ShowStatusBar(text);
    };
    m_dm.hideStatus = [window] {
        if (window) window->HideStatusBar();
    };
    main.dailyBackup = [this] {
        // The daily backup is skipped while the database connection is closed.
        if (m_dm.ZConnection1->isOpen()) m_dm.DailyBackup();
    };
    main.setCommand(QStringLiteral("Daten&sicherung"), [this] { MaintenanceCommands::Datensicherung(m_dm); });
    main.setCommand(QStringLiteral("&Wiederherstellung"),
                    [this] { MaintenanceCommands::Wiederherstellung(m_dm); });
    main.setCommand(QStringLiteral("&Reparatur der Datenbank"),
                    [this] { MaintenanceCommands::Reparatur(m_dm); });
    main.setCommand(QStringLiteral("Datenbank &verkleinern"), [this] { Compaction::compactDatabase(m_dm); });
    main.setCommand(QStringLiteral("&Änderung Datenbank (SQL-Datei ausführen)"),
                    [this] { MaintenanceCommands::SqlDateiAusfuehren(m_dm); });
    main.setCommand(QStringLiteral("Datenbank auf einen Se&rver übertragen"), [this, &main] {
        TfrmServerMove frmServerMove(m_dm, &main);
        Dialogs::instance().execModal(&frmServerMove);
        // The rights are applied again once the move window has closed.
        main.ApplyRights();
    });
}

int DeskWindows::selectMedium(const QList<int>& bookIds)
{
    // The candidates dataset lives on the stack and must outlive the selection dialog that shows
    // it, which it does here.
    Dataset candidates(m_dm.ZConnection1);
    candidates.setSQL(Inventory::candidatesSql(bookIds));
    candidates.setReadOnly(true);
    candidates.open();
    TfmrSelectMedium select(m_dm, m_inventory.get());
    select.setDataSet(&candidates);
    Dialogs::instance().execModal(&select);
    // For hits 12 and 40, picking 40 returns 40 and cancelling returns 0.
    return select.bCancelSelection ? 0 : select.selectedMedium;
}

void DeskWindows::showMedia()
{
    Dialogs::instance().execModal(m_media.get());
}

void DeskWindows::showMedium(int bookId)
{
    m_media->showMedium(bookId);
}

void DeskWindows::showAuthors()
{
    // Browsing mode, so an earlier pick does not leave the window acting as a picker.
    m_authors->bSelectAuthor = false;
    Dialogs::instance().execModal(m_authors.get());
}

bool DeskWindows::pickAuthor()
{
    m_authors->bSelectAuthor = true;
    // Cleared first so that a pick from an earlier run does not count again.
    m_authors->bUseThisRecord = false;
    Dialogs::instance().execModal(m_authors.get());
    return m_authors->bUseThisRecord;
}

void DeskWindows::showAuthor(int authorId)
{
    // Without an open authors query, the window opens at its current row.
    if (m_dm.qryAuthors && m_dm.qryAuthors->isActive())
        m_dm.qryAuthors->locate(QStringLiteral("ID"), authorId);
    showAuthors();
}

void DeskWindows::showPublishers()
{
    Dialogs::instance().execModal(m_publishers.get());
}

void DeskWindows::showReaders()
{
    // Both flags are reset so the window browses even after editReader left it in insert or edit
    // mode.
    m_readers->insert = false;
    m_readers->edit = false;
    Dialogs::instance().execModal(m_readers.get());
}

void DeskWindows::showReader(int readerId)
{
    if (m_dm.qryReaders && m_dm.qryReaders->isActive())
        m_dm.qryReaders->locate(QStringLiteral("ID"), readerId);
    showReaders();
}

std::optional<int> DeskWindows::createAuthor()
{
    // Reset before each run; the chosen id is read from the window afterwards.
    m_newAuthor->useThisRecord = 0;
    Dialogs::instance().execModal(m_newAuthor.get());
    return m_newAuthor->chosenId();
}

std::optional<int> DeskWindows::createPublisher()
{
    m_newPublisher->useThisRecord = 0;
    Dialogs::instance().execModal(m_newPublisher.get());
    return m_newPublisher->chosenId();
}

bool DeskWindows::editReader(bool insert)
{
    // Exactly one of insert and edit is set; saved is cleared so that only this run's save counts.
    m_readers->insert = insert;
    m_readers->edit = !insert;
    m_readers->saved = false;
    Dialogs::instance().execModal(m_readers.get());
    return m_readers->saved;
}

void DeskWindows::showLoans(int readerId)
{
    // Set before the window is shown so that it lists this reader's loans.
    m_showBooks->ReaderID = readerId;
    Dialogs::instance().execModal(m_showBooks.get());
}
