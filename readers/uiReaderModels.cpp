// The two kinds of grid model of the readers window.
#include "readers/uiReaderModels.h"

#include "platform/Clock.h"
#include "platform/Dataset.h"
#include "platform/DbError.h"
#include "platform/Dialogs.h"
#include "platform/uiDataBinder.h"
#include "readers/readerrecords.h"

// ---------------------------------------------------------------- loan lists

ReaderLoansModel::ReaderLoansModel(Dataset* dataset, Kind kind, QObject* parent)
    : DatasetModel(dataset, parent), m_kind(kind)
{
}

// Only the background role differs from DatasetModel. Each cell reads its row's
// DATE_BACK_EXPECTED, and only the loan's own date column gets a colour: DATE_BACK_EXPECTED in the
// Out list, DATE_BACK in the Back list.
QVariant ReaderLoansModel::data(const QModelIndex& index, int role) const
{
    if (role != Qt::BackgroundRole) return DatasetModel::data(index, role);
    Dataset* ds = dataset();
    if (!ds || !index.isValid() || index.row() >= rowCount()) return {};
    // Field names are compared upper-cased, so a data set's names match in any case.
    const QString field = fieldAt(index.column()).toUpper();
    const QVariant due = ds->valueAt(index.row(), ds->fieldIndex(QStringLiteral("DATE_BACK_EXPECTED")));
    std::optional<QColor> colour;
    // Clock::now() is read on each call, so a due date turns red once its midnight has passed
    // without reloading the list.
    if (m_kind == Kind::Out && field == QLatin1String("DATE_BACK_EXPECTED"))
        colour = ReaderRecords::dueDateColour(due, Clock::now());
    else if (m_kind == Kind::Back && field == QLatin1String("DATE_BACK"))
        colour = ReaderRecords::returnDateColour(
            due, ds->valueAt(index.row(), ds->fieldIndex(QStringLiteral("DATE_BACK"))));
    if (colour) return *colour;
    return {};
}

// ---------------------------------------------------------------- readers table

namespace {
// Columns typed into in the table, and how their text is read.
enum class CellKind
{
    None,
    Text,
    Integer,
    Date
};
// Decides which columns can be typed into and how setData parses them: the listed text columns,
// CLASS as an integer, BIRTHDATE as a date; any other field, ID among them, stays read-only.
CellKind cellKind(const QString& field)
{
    static const QStringList texts{
        QStringLiteral("LASTNAME"),     QStringLiteral("FIRSTNAME"),   QStringLiteral("CLASS_PREFIX"),
        QStringLiteral("CLASS_SUFFIX"), QStringLiteral("BARCODE"),     QStringLiteral("STUDENT_NUMBER"),
        QStringLiteral("ZIP"),          QStringLiteral("CITY"),        QStringLiteral("STREET"),
        QStringLiteral("PHONE"),        QStringLiteral("MOBILEPHONE"), QStringLiteral("EMAIL"),
        QStringLiteral("SALUTATION")};
    const QString f = field.toUpper();
    if (texts.contains(f)) return CellKind::Text;
    if (f == QLatin1String("CLASS")) return CellKind::Integer;
    if (f == QLatin1String("BIRTHDATE")) return CellKind::Date;
    return CellKind::None;
}

const QColor kMarkedRow(0xB5, 0xD3, 0xF3);
} // namespace

ReadersTableModel::ReadersTableModel(Dataset* dataset, QObject* parent) : DatasetModel(dataset, parent)
{
    // A reopened list (other search, sort or filter) starts without marks.
    connect(dataset, &Dataset::opened, this, &ReadersTableModel::clearMarks);
    connect(dataset, &Dataset::closed, this, &ReadersTableModel::clearMarks);
}

// Marks are kept by reader id rather than row number, so they stay with their reader when rows
// move; a row outside the fetched range or a missing data set gives null.
QVariant ReadersTableModel::idAt(int row) const
{
    Dataset* ds = dataset();
    if (!ds || row < 0 || row >= ds->fetchedCount()) return {};
    return ds->valueAt(row, ds->fieldIndex(QStringLiteral("ID")));
}

bool ReadersTableModel::isMarked(int row) const
{
    const QVariant id = idAt(row);
    return !id.isNull() && m_marked.contains(id.toInt());
}

void ReadersTableModel::setMarked(int row, bool marked)
{
    const QVariant id = idAt(row);
    // Does nothing when the row has no id or already has the wanted state, so no signal fires
    // without a change.
    if (id.isNull() || isMarked(row) == marked) return;
    if (marked)
        m_marked.insert(id.toInt());
    else
        m_marked.remove(id.toInt());
    // The whole row is repainted for its background, the vertical header for the tick, and
    // listeners get the new count.
    Q_EMIT dataChanged(index(row, 0), index(row, columnCount() - 1));
    Q_EMIT headerDataChanged(Qt::Vertical, row, row);
    Q_EMIT marksChanged(markedCount());
}

void ReadersTableModel::toggleMarked(int row)
{
    setMarked(row, !isMarked(row));
}

void ReadersTableModel::clearMarks()
{
    if (m_marked.isEmpty()) return;
    m_marked.clear();
    // Every row is repainted, since any of them could have carried a mark.
    if (rowCount() > 0) Q_EMIT dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1));
    Q_EMIT marksChanged(0);
}

QList<int> ReadersTableModel::markedIds() const
{
    // In the order the list shows them.
    QList<int> ids;
    Dataset* ds = dataset();
    if (!ds) return ids;
    // Walks the fetched rows only, so ids come out in list order.
    for (int row = 0; row < ds->fetchedCount(); ++row) {
        const QVariant id = idAt(row);
        if (!id.isNull() && m_marked.contains(id.toInt())) ids << id.toInt();
    }
    return ids;
}

QVariant ReadersTableModel::data(const QModelIndex& index, int role) const
{
    if (role == Qt::BackgroundRole && index.isValid() && isMarked(index.row())) return kMarkedRow;
    return DatasetModel::data(index, role);
}

QVariant ReadersTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    // Marked rows show a tick in the vertical header, others an empty cell.
    if (orientation == Qt::Vertical && role == Qt::DisplayRole)
        return isMarked(section) ? QStringLiteral("✔") : QString();
    return DatasetModel::headerData(section, orientation, role);
}

Qt::ItemFlags ReadersTableModel::flags(const QModelIndex& index) const
{
    Qt::ItemFlags f = DatasetModel::flags(index);
    // Editable only while m_editable is set and the column is one cellKind accepts.
    if (m_editable && index.isValid() && cellKind(fieldAt(index.column())) != CellKind::None)
        f |= Qt::ItemIsEditable;
    return f;
}

bool ReadersTableModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    Dataset* ds = dataset();
    if (role != Qt::EditRole || !ds || !m_editable || !index.isValid()) return false;
    const QString field = fieldAt(index.column());
    const QString text = value.toString();
    QVariant v;
    bool ok = true;
    switch (cellKind(field)) {
    case CellKind::None:
        return false;
    case CellKind::Text:
        // Blank or whitespace-only text stores null; any other text is kept untrimmed.
        v = text.trimmed().isEmpty() ? QVariant() : QVariant(text);
        break;
    case CellKind::Integer:
        v = DataBinder::parseInteger(text, &ok);
        if (!ok) Dialogs::instance().warning(DataBinder::invalidNumberMessage(text));
        break;
    case CellKind::Date:
        v = DataBinder::parseDate(text, &ok);
        if (!ok) Dialogs::instance().warning(DataBinder::invalidDateMessage(text));
        break;
    }
    // A parse failure leaves the data set untouched; the warning has already been shown.
    if (!ok) return false;
    try {
        // The data set's cursor moves to the edited row first, since edit, setValue and post act
        // on the current row.
        if (!ds->moveTo(index.row())) return false;
        ds->edit();
        ds->setValue(field, v);
        return ds->post(); // a refused row stays in edit, the librarian was told why
    } catch (const DbError& e) {
        Dialogs::instance().error(e.germanMessage());
    } catch (const std::exception& e) {
        Dialogs::instance().error(QString::fromLocal8Bit(e.what()));
    }
    // After an exception an open edit is cancelled, so the row does not stay half changed.
    if (ds->isEditing()) ds->cancel();
    return false;
}
