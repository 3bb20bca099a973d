#pragma once

#include <QList>
#include <memory>
#include <optional>

class TfrmAbout;
class TfrmAuthors;
class TfrmImportMAB2;
class TfrmInternetLookup;
class TfrmInventory;
class TfrmLend;
class TfrmMain;
class TfrmMedia;
class TfrmNewAuthor;
class TfrmNewLabel;
class TfrmNewPublisher;
class TfrmPrint;
class TfrmPublishers;
class TfrmReaders;
class TfrmShowBooks;
class TfrmSqlEditor;
class Tdmtamlo_sql;

// The desk windows of the catalogue, the readers, circulation and printing,
// and the SQL editor and about window of the administration. They are created once at
// start and live for the whole run; each is shown modally from the main
// window and from the others (an author's media, a loan's reader, the picker
// for co-authors ...). This is where they learn about each other.
class DeskWindows
{
public:
    explicit DeskWindows(Tdmtamlo_sql& dm);
    ~DeskWindows();
    DeskWindows(const DeskWindows&) = delete;
    DeskWindows& operator=(const DeskWindows&) = delete;

    // Registers "&Medien", "&Autoren", "&Verlage", "&Leser", "Ausleihe",
    // "Rückgabe", "&Drucken", "&Nachetikettierung", the class-overflow
    // list of the school-year change, "SQL-&Editor", "über &Tamlo", the tips
    // window and the update check with the main window.
    void connectTo(TfrmMain& main);
    // The settings window from "&Einstellungen" and from the start-up question
    // about outdated school data (asked while the main window is created, so
    // installed before it exists).
    static void installSettingsWindow(Tdmtamlo_sql& dm);
    static void showSettings(Tdmtamlo_sql& dm, TfrmMain& main, bool schoolData);
    // Backup, restore, repair, compaction, SQL file and the move to a server.
    void connectMaintenance(TfrmMain& main);

    TfrmMedia* media() const { return m_media.get(); }
    TfrmAuthors* authors() const { return m_authors.get(); }
    TfrmPublishers* publishers() const { return m_publishers.get(); }
    TfrmNewAuthor* newAuthor() const { return m_newAuthor.get(); }
    TfrmNewPublisher* newPublisher() const { return m_newPublisher.get(); }
    TfrmReaders* readers() const { return m_readers.get(); }
    TfrmLend* lend() const { return m_lend.get(); }
    TfrmShowBooks* showBooks() const { return m_showBooks.get(); }
    TfrmPrint* print() const { return m_print.get(); }
    TfrmNewLabel* newLabel() const { return m_newLabel.get(); }
    TfrmSqlEditor* sqlEditor() const { return m_sqlEditor.get(); }
    TfrmAbout* about() const { return m_about.get(); }

    // The windows' own steps, as the hooks run them.
    void showMedia();
    void showMedium(int bookId);
    void showAuthors();
    // The authors window as picker; true when an author was taken (the
    // current row of the authors list).
    bool pickAuthor();
    // The title selection for a stocktaking scan with several hits; 0 = none chosen.
    int selectMedium(const QList<int>& bookIds);
    void showAuthor(int authorId);
    void showPublishers();
    void showReaders();
    void showReader(int readerId);
    std::optional<int> createAuthor();
    std::optional<int> createPublisher();
    // The readers window for the lending window: a new reader (insert) or the
    // current one of the readers list; true when it was saved.
    bool editReader(bool insert);
    void showLoans(int readerId);

private:
    Tdmtamlo_sql& m_dm;
    std::unique_ptr<TfrmMedia> m_media;
    std::unique_ptr<TfrmAuthors> m_authors;
    std::unique_ptr<TfrmPublishers> m_publishers;
    std::unique_ptr<TfrmNewAuthor> m_newAuthor;
    std::unique_ptr<TfrmNewPublisher> m_newPublisher;
    std::unique_ptr<TfrmReaders> m_readers;
    std::unique_ptr<TfrmLend> m_lend;
    std::unique_ptr<TfrmShowBooks> m_showBooks;
    std::unique_ptr<TfrmPrint> m_print;
    std::unique_ptr<TfrmNewLabel> m_newLabel;
    std::unique_ptr<TfrmSqlEditor> m_sqlEditor;
    std::unique_ptr<TfrmAbout> m_about;
    std::unique_ptr<TfrmInternetLookup> m_lookup;
    std::unique_ptr<TfrmInventory> m_inventory;
    std::unique_ptr<TfrmImportMAB2> m_importMAB2;
};
