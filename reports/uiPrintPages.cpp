/*
 * Builds the stacked option pages of the print dialog and reads the user's choices back as
 * PrintData option structs. The constructor creates ten pages in a fixed order and adds them to
 * the stack, so a page's stack index is its place in that list. Each build method stores its
 * controls in members that the getters later read, and radio group ids are item positions cast
 * straight to the option enums. The own-reports page edits the dataset passed in through a grid, a
 * navigator and bound line edits, with navigate carrying out the navigator's buttons.
 */
#include "reports/uiPrintPages.h"

#include "platform/Dataset.h"
#include "platform/DatasetModel.h"
#include "platform/DbError.h"
#include "platform/Dialogs.h"
#include "platform/uiDBNavigator.h"
#include "platform/uiDataBinder.h"
#include "platform/uiListGrid.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QDateEdit>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTableView>
#include <QVBoxLayout>

using namespace PrintData;

namespace {

// A page of the stack: a group box with the page's title around its controls.
QVBoxLayout* newPage(QStackedWidget* stack, const QString& name, const QString& title, QWidget** page)
{
    *page = new QWidget(stack);
    (*page)->setObjectName(name);
    // The group box carries the title, and the stretch below it keeps the controls at the top of a
    // taller page; the caller fills the returned layout of the box and gets the page through the
    // out-parameter.
    auto* outer = new QVBoxLayout(*page);
    auto* box = new QGroupBox(title, *page);
    outer->addWidget(box);
    outer->addStretch(1);
    return new QVBoxLayout(box);
}

struct Item
{
    // Object name as a Latin-1 literal; it is copied into a QString while the widget is built, so
    // string literals fit.
    const char* name;
    QString text;
};

// Radio buttons in a titled box; ids count from 0 in the order given.
QButtonGroup* radioGroup(QLayout* into, const QString& name, const QString& title, const QList<Item>& items,
                         int checked)
{
    // Created without parent; adding it to into reparents it, and the button group, a child of the
    // box, goes with it.
    auto* box = new QGroupBox(title);
    box->setObjectName(name);
    auto* layout = new QVBoxLayout(box);
    auto* group = new QButtonGroup(box);
    group->setObjectName(name + QStringLiteral("Group"));
    for (int i = 0; i < items.size(); ++i) {
        auto* rb = new QRadioButton(items[i].text, box);
        rb->setObjectName(QString::fromLatin1(items[i].name));
        // Only the item at index checked starts selected; an index outside the list leaves none
        // checked, and checkedId then returns -1.
        rb->setChecked(i == checked);
        // Ids equal list positions, and the option getters cast checkedId straight to enum values,
        // so reordering items changes what each choice means.
        group->addButton(rb, i);
        layout->addWidget(rb);
    }
    into->addWidget(box);
    return group;
}

// Unparented until added to the layout, which reparents it to the layout's widget.
QCheckBox* checkBox(QLayout* into, const char* name, const QString& text, bool checked)
{
    auto* cb = new QCheckBox(text);
    cb->setObjectName(QString::fromLatin1(name));
    cb->setChecked(checked);
    into->addWidget(cb);
    return cb;
}

QLineEdit* lineEdit(QFormLayout* into, const char* name, const QString& label)
{
    auto* ed = new QLineEdit;
    ed->setObjectName(QString::fromLatin1(name));
    into->addRow(label, ed);
    return ed;
}

} // namespace

TPrintPages::TPrintPages(QStackedWidget* stack, Dataset* ownReports) : m_stack(stack)
{
    // The order here sets each page's index in the stack, from the lend page at 0 to own reports
    // at 9; the pages already have the stack as parent, but only addWidget makes them stack pages.
    m_pages = {buildLend(),        buildInventory(),           buildReaders(),   buildIdCards(),
               buildLabels(),      buildStatistics(),          buildReminders(), buildReplacement(),
               buildSchoolbooks(), buildOwnReports(ownReports)};
    for (QWidget* p : m_pages)
        m_stack->addWidget(p);
}

QWidget* TPrintPages::buildLend()
{
    QWidget* page;
    QVBoxLayout* l = newPage(m_stack, QStringLiteral("pnlLend"), QStringLiteral("Ausleihliste:  "), &page);
    cbOverdue = checkBox(l, "cbOverdue", QStringLiteral("nur überfällige Titel"), true);
    cbClassOnly = checkBox(l, "cbClassOnly", QStringLiteral("nur für Klasse"), false);
    auto* form = new QFormLayout;
    edPrefix = lineEdit(form, "edPrefix", QStringLiteral("Prefix"));
    edClass = lineEdit(form, "edClass", QStringLiteral("Klasse"));
    edSuffix = lineEdit(form, "edSuffix", QStringLiteral("Suffix"));
    l->addLayout(form);
    // The prefix, class and suffix fields only matter for a class list, so they follow the check
    // box; they start disabled because cbClassOnly starts unchecked.
    auto enableClass = [this](bool on) {
        for (QLineEdit* e : {edPrefix, edClass, edSuffix})
            e->setEnabled(on);
    };
    enableClass(false);
    // cbClassOnly is the context object, so the connection ends when the check box is destroyed.
    QObject::connect(cbClassOnly, &QCheckBox::toggled, cbClassOnly, enableClass);
    // Starts on id 2, all media.
    rgMedia = radioGroup(l, QStringLiteral("rgMedia"), QStringLiteral("Medienart"),
                         {{"rbOnlySchoolbooks", QStringLiteral("nur Schulbücher")},
                          {"rbNoSchoolbooks", QStringLiteral("keine Schulbücher")},
                          {"rbAllMedia", QStringLiteral("alle Medien")}},
                         2);
    return page;
}

QWidget* TPrintPages::buildInventory()
{
    QWidget* page;
    QVBoxLayout* l = newPage(m_stack, QStringLiteral("pnlInventory"), QStringLiteral("Inventarliste"), &page);
    // inventoryOptions reads id 1 as the fill-in list.
    rgListType = radioGroup(l, QStringLiteral("rgListType"), QStringLiteral("Listen ausgeben als:"),
                            {{"rbResultList", QStringLiteral("Ergebnisliste")},
                             {"rbFillInList", QStringLiteral("Liste zum Ausfüllen")}},
                            0);
    rgInvSort = radioGroup(l, QStringLiteral("rgInvSort"), QStringLiteral("Liste ausgeben sortiert nach: "),
                           {{"rbSortInventoryNo", QStringLiteral("Inventar-Nr.")},
                            {"rbSortBarcode", QStringLiteral("Barcode")},
                            {"rbSortAuthor", QStringLiteral("Autor")},
                            {"rbSortTitle", QStringLiteral("Titel")},
                            {"rbSortAntolin", QStringLiteral("Antolin-Lesehäufigkeit")},
                            {"rbSortRLabel", QStringLiteral("Rückenlabel")}},
                           0);
    rgInvGroup = radioGroup(l, QStringLiteral("rgInvGroup"), QStringLiteral("Liste gruppieren nach:"),
                            {{"rbGroupSubject", QStringLiteral("eingetragenem Schulfach")},
                             {"rbGroupMediaType", QStringLiteral("Medientyp")},
                             {"rbGroupNone", QStringLiteral("keine Gruppierung")}},
                            0);
    cbAntolin = checkBox(l, "cbAntolin", QStringLiteral("nur Antolin-Bücher"), false);
    cbInvSchoolbooks = checkBox(l, "cbInvSchoolbooks", QStringLiteral("nur Schulbücher"), false);
    cbMarked = checkBox(l, "cbMarked", QStringLiteral("nur markierte Medien"), false);
    cbDuplicates = checkBox(l, "cbDuplicates", QStringLiteral("nur Dubletten"), false);
    cbNotLent = checkBox(l, "cbNotLent", QStringLiteral("nur Medien die nicht verliehen sind"), false);
    rgDelisted = radioGroup(l, QStringLiteral("rgDelisted"), QStringLiteral("ausgelistete Medien"),
                            {{"rbInStock", QStringLiteral("im Bestand")},
                             {"rbDelisted", QStringLiteral("ausgelistet")},
                             {"rbAllDelisted", QStringLiteral("alle Medien")}},
                            0);
    return page;
}

QWidget* TPrintPages::buildReaders()
{
    QWidget* page;
    QVBoxLayout* l = newPage(m_stack, QStringLiteral("pnlReaders"), QStringLiteral("Leserliste"), &page);
    // Starts on id 1, sorting by class then name; readerListOptions reads id 1 as byClass.
    rgReaderSort =
        radioGroup(l, QStringLiteral("rgReaderSort"), QStringLiteral("Sortierung auswählen"),
                   {{"rbAlphabetical", QStringLiteral("Alphabetisch")},
                    {"rbClassAlphabetical", QStringLiteral("Klasse/Altersgruppe, dann alphabetisch")}},
                   1);
    rgReaderFilter = radioGroup(l, QStringLiteral("rgReaderFilter"), QStringLiteral("Filter"),
                                {{"rbActiveReaders", QStringLiteral("aktive Leser")},
                                 {"rbDeletedReaders", QStringLiteral("gelöschte Leser")},
                                 {"rbAllReaders", QStringLiteral("alle Leser")}},
                                0);
    return page;
}

QWidget* TPrintPages::buildIdCards()
{
    QWidget* page;
    QVBoxLayout* l =
        newPage(m_stack, QStringLiteral("pnlIDCards"), QStringLiteral("Bibliothekskarten"), &page);
    cbOnlyMarkedReaders =
        checkBox(l, "cbOnlyMarkedReaders", QStringLiteral("nur Karten für markierte Leser drucken"), false);
    cbGroupByClass = checkBox(l, "cbGroupByClass", QStringLiteral("Ausgabe nach Klassen gruppieren"), true);
    cbPageBreak = checkBox(l, "cbPageBreak", QStringLiteral("Seitenumbruch nach jeder Klasse"), true);
    return page;
}

QWidget* TPrintPages::buildLabels()
{
    QWidget* page;
    QVBoxLayout* l = newPage(m_stack, QStringLiteral("pnlLabels"), QStringLiteral("Buchaufkleber"), &page);
    auto* form = new QFormLayout;
    seLabelPages = new QSpinBox;
    seLabelPages->setObjectName(QStringLiteral("seLabelPages"));
    seLabelPages->setRange(1, 99);
    seLabelPages->setValue(1);
    form->addRow(QStringLiteral("Anzahl Seiten"), seLabelPages);
    l->addLayout(form);
    lblLabelCount = new QLabel;
    lblLabelCount->setObjectName(QStringLiteral("lblLabelCount"));
    l->addWidget(lblLabelCount);
    // Recomputes the count on every change; the direct call after it fills the label before the
    // first change.
    QObject::connect(seLabelPages, &QSpinBox::valueChanged, lblLabelCount, [this] { updateLabelCount(); });
    updateLabelCount();
    return page;
}

QWidget* TPrintPages::buildStatistics()
{
    QWidget* page;
    QVBoxLayout* l = newPage(m_stack, QStringLiteral("pnlStatistics"), QStringLiteral("Statistik"), &page);
    auto* form = new QFormLayout;
    // The date edits keep their default date until prepareStatistics sets the range.
    deFrom = new QDateEdit;
    deFrom->setObjectName(QStringLiteral("deFrom"));
    deUntil = new QDateEdit;
    deUntil->setObjectName(QStringLiteral("deUntil"));
    for (QDateEdit* d : {deFrom, deUntil}) {
        d->setDisplayFormat(QStringLiteral("dd.MM.yyyy"));
        d->setCalendarPopup(true);
    }
    form->addRow(QStringLiteral("Statistik erstellen von "), deFrom);
    form->addRow(QStringLiteral("bis"), deUntil);
    l->addLayout(form);
    return page;
}

QWidget* TPrintPages::buildReminders()
{
    QWidget* page;
    QVBoxLayout* l = newPage(m_stack, QStringLiteral("pnlReminder"), QStringLiteral("Mahnungen"), &page);
    auto* text =
        new QLabel(QStringLiteral("Es werden Mahnschreiben für alle Leser mit überfälligen Medien "
                                  "gedruckt.\r\nDie Vorlage liest die Daten selbst aus der Datenbank."));
    text->setObjectName(QStringLiteral("lblReminder"));
    text->setWordWrap(true);
    l->addWidget(text);
    return page;
}

QWidget* TPrintPages::buildReplacement()
{
    QWidget* page;
    QVBoxLayout* l = newPage(m_stack, QStringLiteral("pnlReplacement"), QStringLiteral("Ersatz"), &page);
    // Eight check boxes named cbFB1 to cbFB8 with no text yet; setReplacementCaptions gives them
    // texts and replacementBoxes reads them by the same index.
    for (int n = 0; n < 8; ++n) {
        cbFB[n] = new QCheckBox;
        cbFB[n]->setObjectName(QStringLiteral("cbFB%1").arg(n + 1));
        l->addWidget(cbFB[n]);
    }
    return page;
}

QWidget* TPrintPages::buildSchoolbooks()
{
    QWidget* page;
    QVBoxLayout* l = newPage(m_stack, QStringLiteral("pnlSchoolbooks"), QStringLiteral("Schulbücher"), &page);
    auto* form = new QFormLayout;
    edSBPrefix = lineEdit(form, "edSBPrefix", QStringLiteral("Vorspann"));
    edSBClass = lineEdit(form, "edSBClass", QStringLiteral("Klasse"));
    edSBSuffix = lineEdit(form, "edSBSuffix", QStringLiteral("Nachspann"));
    l->addLayout(form);
    return page;
}

QWidget* TPrintPages::buildOwnReports(Dataset* ownReports)
{
    QWidget* page;
    QVBoxLayout* l =
        newPage(m_stack, QStringLiteral("pnlOwnReports"), QStringLiteral("eigene Berichte"), &page);
    // The grid, the navigator and the binder below all work on ownReports, the dataset passed in.
    reportsModel = new DatasetModel(ownReports, page);
    reportsModel->setColumns({{QStringLiteral("INTERNALNAME"), QStringLiteral("Name")},
                              {QStringLiteral("DESCRIPTION"), QStringLiteral("Beschreibung")},
                              {QStringLiteral("FILEPATH"), QStringLiteral("Pfad")},
                              {QStringLiteral("FILENAME"), QStringLiteral("Dateiname")}});
    ListGrid::Options options;
    options.stretchLastColumn = true;
    dbgReports = ListGrid::create(page, QStringLiteral("dbgReports"), reportsModel, ownReports, options);
    // Widths for the first three columns only; the file name column takes the remaining space
    // through stretchLastColumn.
    ListGrid::setColumnWidths(dbgReports, {140, 200, 200});
    l->addWidget(dbgReports, 1);
    navReports = new TDBNavigator(page);
    navReports->setObjectName(QStringLiteral("navReports"));
    l->addWidget(navReports);
    // Each button is turned into a dataset call by navigate.
    QObject::connect(navReports, &TDBNavigator::clicked, navReports,
                     [this, ownReports](TDBNavigator::Button b) { navigate(ownReports, b); });
    // The selected row's fields, to add and change rows.
    auto* form = new QFormLayout;
    reportsBinder = new DataBinder(ownReports, page);
    const QList<Item> fields = {{"edRepName", QStringLiteral("Name")},
                                {"edRepDescription", QStringLiteral("Beschreibung")},
                                {"edRepPath", QStringLiteral("Pfad")},
                                {"edRepFilename", QStringLiteral("Dateiname")}};
    // Column i is bound to the line edit of fields[i], so both lists must keep the same order and
    // length.
    const QStringList columns{"INTERNALNAME", "DESCRIPTION", "FILEPATH", "FILENAME"};
    for (int i = 0; i < fields.size(); ++i)
        reportsBinder->bindText(lineEdit(form, fields[i].name, fields[i].text), columns[i]);
    l->addLayout(form);
    return page;
}

// Uses reportsBinder and navReports, the own-reports controls, whatever dataset is passed.
void TPrintPages::navigate(Dataset* ds, int button)
{
    // Only DbError is caught and shown as a German message; other exceptions reach the caller.
    try {
        switch (button) {
        case TDBNavigator::nbFirst:
            ds->first();
            break;
        case TDBNavigator::nbPrior:
            ds->prior();
            break;
        case TDBNavigator::nbNext:
            ds->next();
            break;
        case TDBNavigator::nbLast:
            ds->last();
            break;
        case TDBNavigator::nbInsert:
            ds->append();
            break;
        case TDBNavigator::nbEdit:
            // Edit, and delete below, need a current row, so on an empty dataset they do nothing.
            if (ds->hasCurrentRow()) ds->edit();
            break;
        case TDBNavigator::nbPost:
            // Pending edits from the bound line edits are written first; checkBrowseMode runs only
            // when that commit succeeds.
            if (reportsBinder->commitPending()) ds->checkBrowseMode();
            break;
        case TDBNavigator::nbCancel:
            ds->cancel();
            break;
        case TDBNavigator::nbRefresh:
            ds->refresh();
            break;
        case TDBNavigator::nbDelete:
            // Deleting also asks the navigator for a confirmation first.
            if (ds->hasCurrentRow() && navReports->confirmDelete()) ds->remove();
            break;
        }
    } catch (const DbError& e) {
        Dialogs::instance().error(e.germanMessage());
    }
}

void TPrintPages::updateLabelCount()
{
    // The count is pages times PrintData::kLabelsPerPage; with 3 pages it shows three times that
    // constant.
    lblLabelCount->setText(QStringLiteral("Anzahl Aufkleber: ") +
                           QString::number(seLabelPages->value() * PrintData::kLabelsPerPage));
}

void TPrintPages::prepareStatistics(const QDate& today)
{
    // The range runs from 365 days before the caller's date up to that date.
    deFrom->setDate(today.addDays(-365));
    deUntil->setDate(today);
}

void TPrintPages::setReplacementCaptions(const QStringList& fbNames)
{
    // value(n) gives an empty text when fbNames has fewer than eight entries, so the remaining
    // boxes get no caption; entries past the eighth are ignored.
    for (int n = 0; n < 8; ++n)
        cbFB[n]->setText(fbNames.value(n));
}

LendOptions TPrintPages::lendOptions() const
{
    LendOptions o;
    o.onlyOverdue = cbOverdue->isChecked();
    o.onlyClass = cbClassOnly->isChecked();
    // The class fields are trimmed, so surrounding spaces never reach the options.
    o.prefix = edPrefix->text().trimmed();
    o.className = edClass->text().trimmed();
    o.suffix = edSuffix->text().trimmed();
    // The id is the button's position in buildLend's list: 0 only schoolbooks, 1 no schoolbooks, 2
    // all media.
    o.media = LendOptions::Media(rgMedia->checkedId());
    return o;
}

InventoryOptions TPrintPages::inventoryOptions() const
{
    InventoryOptions o;
    // Id 1 is the fill-in list; any other id gives a result list.
    o.fillInList = rgListType->checkedId() == 1;
    o.sort = InventoryOptions::Sort(rgInvSort->checkedId());
    o.group = InventoryOptions::Group(rgInvGroup->checkedId());
    o.onlyAntolin = cbAntolin->isChecked();
    o.onlySchoolbooks = cbInvSchoolbooks->isChecked();
    o.onlyMarked = cbMarked->isChecked();
    o.onlyDuplicates = cbDuplicates->isChecked();
    o.onlyNotLent = cbNotLent->isChecked();
    o.delisted = InventoryOptions::Delisted(rgDelisted->checkedId());
    return o;
}

ReaderListOptions TPrintPages::readerListOptions() const
{
    ReaderListOptions o;
    // Id 1 is the class-then-alphabetical sort.
    o.byClass = rgReaderSort->checkedId() == 1;
    o.filter = ReaderListOptions::Filter(rgReaderFilter->checkedId());
    return o;
}

IdCardOptions TPrintPages::idCardOptions() const
{
    IdCardOptions o;
    o.onlyMarked = cbOnlyMarkedReaders->isChecked();
    o.grouped = cbGroupByClass->isChecked();
    o.pageBreak = cbPageBreak->isChecked();
    return o;
}

int TPrintPages::labelPages() const
{
    return seLabelPages->value();
}

QDate TPrintPages::statisticsFrom() const
{
    return deFrom->date();
}

QDate TPrintPages::statisticsUntil() const
{
    return deUntil->date();
}

std::array<bool, 8> TPrintPages::replacementBoxes() const
{
    // Index n holds the state of cbFB(n+1).
    std::array<bool, 8> boxes{};
    for (int n = 0; n < 8; ++n)
        boxes[n] = cbFB[n]->isChecked();
    return boxes;
}

QString TPrintPages::sbPrefix() const
{
    // Trimmed like the lend page's class fields.
    return edSBPrefix->text().trimmed();
}

QString TPrintPages::sbClass() const
{
    return edSBClass->text().trimmed();
}

QString TPrintPages::sbSuffix() const
{
    return edSBSuffix->text().trimmed();
}
