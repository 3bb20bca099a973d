/*
 * Lists the loans of the current medium in a read-only grid. HistoryPage owns qryHistory on the
 * data module's connection. refreshHistory closes it and reopens it with the ID of qryBooks'
 * current row, and close leaves it closed. HistoryModel adds a background to the "Termin" column,
 * chosen by MediaRules from the expected and the actual return date and today. A double click
 * hands the row's READERID to the showReader callback, which the owner has to set.
 */
#include "catalogue/uiMediaHistoryPage.h"

#include "catalogue/mediarules.h"
#include "catalogue/uiMediaWidgets.h"
#include "data/dmTamlo.h"
#include "platform/Clock.h"
#include "platform/Dataset.h"
#include "platform/uiGridBinding.h"

#include <QColor>
#include <QTableView>
#include <QVBoxLayout>

namespace MediaWindow {

QVariant HistoryModel::data(const QModelIndex& index, int role) const
{
    // Only the background of the DATE_BACK_EXPECTED column is coloured; every other role and
    // column falls through to the base model.
    if (role == Qt::BackgroundRole && index.isValid() &&
        fieldAt(index.column()) == QLatin1String("DATE_BACK_EXPECTED")) {
        const int back = dataset()->fieldIndex(QStringLiteral("DATE_BACK"));
        const QDate expected = DatasetModel::data(index, Qt::EditRole).toDate();
        // Without a DATE_BACK column the return date stays an invalid QDate, so the rule sees the
        // loan as not yet returned.
        const QDate returned = back < 0 ? QDate() : dataset()->valueAt(index.row(), back).toDate();
        switch (MediaRules::historyDueColour(expected, returned, Clock::today())) {
        case MediaRules::DueColour::Red:
            return QColor(Qt::red);
        case MediaRules::DueColour::Yellow:
            return QColor(Qt::yellow);
        case MediaRules::DueColour::Green:
            return QColor(Qt::green);
        case MediaRules::DueColour::None:
            // None gives no brush, so the view's own background shows through.
            return {};
        }
    }
    return DatasetModel::data(index, role);
}

HistoryPage::HistoryPage(Tdmtamlo_sql& dm, QWidget* parent) : QWidget(parent), m_books(dm.qryBooks)
{
    setObjectName(QStringLiteral("tsHistory"));
    qryHistory = new Dataset(dm.ZConnection1, this, QStringLiteral("qryHistory"));
    qryHistory->setSQL(MediaRules::historySql());
    qryHistory->setReadOnly(true);

    auto* layout = new QVBoxLayout(this);
    grdHistory = makeGrid("grdHistory", this);
    dsHistory = new HistoryModel(qryHistory, this);
    dsHistory->setColumns({{QStringLiteral("DATE_OUT"), QStringLiteral("Ausgabe")},
                           {QStringLiteral("DATE_BACK"), QStringLiteral("Rücknahme")},
                           {QStringLiteral("DATE_BACK_EXPECTED"), QStringLiteral("Termin")},
                           {QStringLiteral("FULLNAME"), QStringLiteral("Leser")},
                           {QStringLiteral("CLASSNAME"), QStringLiteral("Klasse")},
                           {QStringLiteral("INVENTORYNO"), QStringLiteral("Inv.-Nr.")},
                           {QStringLiteral("TITLE"), QStringLiteral("Titel")}});
    grdHistory->setModel(dsHistory);
    // Six widths for seven columns: the title column, the last one, keeps its default width.
    const int widths[] = {90, 90, 90, 200, 70, 110};
    for (int i = 0; i < int(std::size(widths)); ++i)
        grdHistory->setColumnWidth(i, widths[i]);
    GridBinding::followSelection(grdHistory, dsHistory, qryHistory);
    layout->addWidget(grdHistory);
    connect(grdHistory, &QTableView::doubleClicked, this, [this](const QModelIndex& index) {
        // Nothing happens while no callback is set or the history is closed, for instance when no
        // medium is current. A missing READERID column or a reader id of 0 or less is ignored too.
        if (!showReader || !qryHistory->isActive()) return;
        const int col = qryHistory->fieldIndex(QStringLiteral("READERID"));
        const int readerId = col < 0 ? 0 : qryHistory->valueAt(index.row(), col).toInt();
        if (readerId > 0) showReader(readerId);
    });
}

void HistoryPage::refreshHistory()
{
    qryHistory->close();
    // The close comes first, so a medium without a current row or ID leaves an empty grid rather
    // than the loans of the medium shown before.
    if (!m_books->hasCurrentRow() || m_books->isNull(QStringLiteral("ID"))) return;
    qryHistory->setParam(QStringLiteral("ID"), m_books->value(QStringLiteral("ID")));
    qryHistory->open();
}

void HistoryPage::close()
{
    qryHistory->close();
}

} // namespace MediaWindow
