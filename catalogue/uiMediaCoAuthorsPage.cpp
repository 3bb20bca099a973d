/*
 * Shows and edits the co-authors of the medium that is current in the data module's qryBooks. A
 * read-only query, keyed by the book's ID, feeds the grid through a DatasetModel, and
 * refreshCoAuthors reopens it for the current medium and after each add or remove. Adding relies
 * on the owner-set pickAuthor callback, which must leave the chosen author as qryAuthors' current
 * row. Removing first asks the librarian. Both button handlers run inside guarded, and applyRights
 * enables or disables the buttons.
 */
#include "catalogue/uiMediaCoAuthorsPage.h"

#include "catalogue/coauthors.h"
#include "catalogue/uiMediaWidgets.h"
#include "data/dmTamlo.h"
#include "platform/Dataset.h"
#include "platform/DatasetModel.h"
#include "platform/Dialogs.h"
#include "platform/uiGridBinding.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

namespace MediaWindow {

CoAuthorsPage::CoAuthorsPage(Tdmtamlo_sql& dm, QWidget* parent)
    : QWidget(parent), m_dm(dm), m_books(dm.qryBooks)
{
    setObjectName(QStringLiteral("tsCoAuthors"));
    qryCoAuthors = new Dataset(dm.ZConnection1, this, QStringLiteral("qryCoAuthors"));
    qryCoAuthors->setSQL(CoAuthors::listSql());
    qryCoAuthors->setReadOnly(true);

    auto* layout = new QVBoxLayout(this);
    grdCoAuthors = makeGrid("grdCoAuthors", this);
    dsCoAuthors = new DatasetModel(qryCoAuthors, this);
    dsCoAuthors->setColumns({{QStringLiteral("LASTNAME"), QStringLiteral("Name")},
                             {QStringLiteral("FIRSTNAME"), QStringLiteral("Vorname")}});
    grdCoAuthors->setModel(dsCoAuthors);
    grdCoAuthors->setColumnWidth(0, 260);
    GridBinding::followSelection(grdCoAuthors, dsCoAuthors, qryCoAuthors);
    layout->addWidget(grdCoAuthors, 1);
    auto* buttons = new QHBoxLayout;
    btnAddCoAuthor = button(QStringLiteral("Autor hinzufügen"), "btnAddCoAuthor", this);
    btnDeleteCoAuthor = button(QStringLiteral("markieren Autor entfernen"), "btnDeleteCoAuthor", this);
    buttons->addWidget(btnAddCoAuthor);
    buttons->addWidget(btnDeleteCoAuthor);
    buttons->addStretch();
    layout->addLayout(buttons);
    connect(btnAddCoAuthor, &QPushButton::clicked, this,
            [this] { guarded([this] { btnAddCoAuthorClick(); }); });
    connect(btnDeleteCoAuthor, &QPushButton::clicked, this,
            [this] { guarded([this] { btnDeleteCoAuthorClick(); }); });
}

void CoAuthorsPage::applyRights(bool write, bool canPick)
{
    // Adding needs both the write right and an available picker; removing needs only the write
    // right.
    btnAddCoAuthor->setEnabled(write && canPick);
    btnDeleteCoAuthor->setEnabled(write);
}

void CoAuthorsPage::refreshCoAuthors()
{
    // The query is closed first, so a medium without a row or without an ID leaves the grid empty
    // instead of still showing the previous medium's co-authors.
    qryCoAuthors->close();
    if (!m_books->hasCurrentRow() || m_books->isNull(QStringLiteral("ID"))) return;
    qryCoAuthors->setParam(QStringLiteral("ID"), m_books->value(QStringLiteral("ID")));
    qryCoAuthors->open();
}

void CoAuthorsPage::close()
{
    qryCoAuthors->close();
}

void CoAuthorsPage::btnAddCoAuthorClick()
{
    // An unset picker counts the same as a cancelled pick, so nothing is added.
    if (!pickAuthor || !pickAuthor()) return;
    // The picked author's ID is read from qryAuthors' current row; without a row there is no
    // author to link.
    if (!m_dm.qryAuthors->hasCurrentRow()) return;
    CoAuthors::add(*m_dm.ZConnection1, m_books->value(QStringLiteral("ID")).toInt(),
                   m_dm.qryAuthors->value(QStringLiteral("ID")).toInt());
    refreshCoAuthors();
}

void CoAuthorsPage::btnDeleteCoAuthorClick()
{
    // With no co-author row selected there is nothing to remove and no question is asked.
    if (!qryCoAuthors->hasCurrentRow()) return;
    const QString question = CoAuthors::removeQuestion(qryCoAuthors->text(QStringLiteral("LASTNAME")),
                                                       qryCoAuthors->text(QStringLiteral("FIRSTNAME")));
    if (Dialogs::instance().message(question, Dialogs::Icon::Warning, Dialogs::Buttons::YesNo) ==
        Dialogs::Button::Yes)
        CoAuthors::remove(*m_dm.ZConnection1, qryCoAuthors->value(QStringLiteral("ID")).toInt());
    // The grid is reloaded whether the answer was Yes or No, so it matches the database either
    // way.
    refreshCoAuthors();
}

} // namespace MediaWindow
