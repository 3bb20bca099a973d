#include "app/uiDeskWindows.h"

#include "app/menu.h"
#include "catalogue/frmAuthors.h"
#include "catalogue/frmMedia.h"
#include "catalogue/frmNewAuthor.h"
#include "catalogue/frmNewPublisher.h"
#include "catalogue/frmPublishers.h"
#include "data/dmTamlo.h"
#include "platform/Dialogs.h"
#include "readers/frmReaders.h"

DeskWindows::DeskWindows(Tdmtamlo_sql& dm)
    : m_dm(dm), m_media(std::make_unique<TfrmMedia>(dm)), m_authors(std::make_unique<TfrmAuthors>(dm)),
      m_publishers(std::make_unique<TfrmPublishers>(dm)), m_newAuthor(std::make_unique<TfrmNewAuthor>(dm)),
      m_newPublisher(std::make_unique<TfrmNewPublisher>(dm)), m_readers(std::make_unique<TfrmReaders>(dm))
{
    m_media->pickAuthor = [this] { return pickAuthor(); };
    m_media->editAuthors = [this] { showAuthors(); };
    m_media->editPublishers = [this] { showPublishers(); };
    m_media->newAuthor = [this] { return createAuthor(); };
    m_media->newPublisher = [this] { return createPublisher(); };
    m_media->showReader = [this](int readerId) { showReader(readerId); };

    m_authors->showMedium = [this](int bookId) { showMedium(bookId); };
    m_publishers->showMedium = [this](int bookId) { showMedium(bookId); };
    m_publishers->showAuthor = [this](int authorId) { showAuthor(authorId); };
    m_readers->showMedium = [this](int bookId) { showMedium(bookId); };
}

DeskWindows::~DeskWindows() = default;

void DeskWindows::connectTo(TfrmMain& main)
{
    main.setCommand(QStringLiteral("&Medien"), [this] { showMedia(); });
    main.setCommand(QStringLiteral("&Autoren"), [this] { showAuthors(); });
    main.setCommand(QStringLiteral("&Verlage"), [this] { showPublishers(); });
    main.setCommand(QStringLiteral("&Leser"), [this] { showReaders(); });
    main.showMediaWithSearch = [this](const QString& text) { m_media->showWithSearch(text); };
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
    m_authors->bSelectAuthor = false;
    Dialogs::instance().execModal(m_authors.get());
}

bool DeskWindows::pickAuthor()
{
    m_authors->bSelectAuthor = true;
    m_authors->bUseThisRecord = false;
    Dialogs::instance().execModal(m_authors.get());
    return m_authors->bUseThisRecord;
}

void DeskWindows::showAuthor(int authorId)
{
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

bool DeskWindows::createAuthor()
{
    m_dm.fAuthorID = 0;
    m_newAuthor->useThisRecord = 0;
    Dialogs::instance().execModal(m_newAuthor.get());
    return m_newAuthor->useThisRecord == 1;
}

bool DeskWindows::createPublisher()
{
    m_dm.fPublisherID = 0;
    m_newPublisher->useThisRecord = 0;
    Dialogs::instance().execModal(m_newPublisher.get());
    return m_newPublisher->useThisRecord == 1;
}
