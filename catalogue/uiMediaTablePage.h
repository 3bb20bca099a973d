#pragma once

#include "catalogue/uiEditableModel.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QWidget>
#include <functional>

class Dataset;
class QAction;
class QKeyEvent;
class QMenu;
class QTableView;
class Tdmtamlo_sql;

namespace MediaWindow {

// The table page: the media list with a row-number column ("Zeile"), red rows
// for delisted media, marked rows, flags as check boxes, in-place editing
// with the write right.
class MediaTableModel : public EditableDatasetModel
{
    Q_OBJECT
public:
    explicit MediaTableModel(Dataset* dataset, QObject* parent = nullptr);

    // Marked rows by the medium's ID, in marking order.
    const QList<int>& marked() const { return m_marked; }
    bool isMarked(int row) const;
    void toggleMark(int row);
    void mark(int row);
    void clearMarks();
    // Column titles that come from the settings (the free texts).
    void setCaption(const QString& field, const QString& caption);

    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

    static const QString kRowNumber; // the "Zeile" column's field

private:
    int idAt(int row) const;
    bool isFlag(const QString& field) const;
    bool isReadOnly(const QString& field) const;
    bool write(int row, const QString& field, const QVariant& value);

    QList<int> m_marked;
    QSet<int> m_markedSet;
    QHash<QString, QString> m_captions;
};

// "Tabelle": the media list (the data module's qryBooks) as a grid. Enter and
// Ctrl+click mark a row, Shift+Up/Down marks on the way (with the write
// right); the subject column offers the subjects in use.
class TablePage : public QWidget
{
    Q_OBJECT
public:
    explicit TablePage(Tdmtamlo_sql& dm, QWidget* parent = nullptr);

    // The subject column's pick list.
    std::function<QStringList()> subjects;

    // Editing and marking come with the write right; deleting marked rows
    // also needs the right to delete.
    void applyRights(bool write, bool change = true);
    // Entering the page: the free-text titles from the settings, the cursor
    // on the current medium.
    void tsTableShow();
    void syncRow();
    void mnResetColumnsClick();
    // "&Export": the grid export window on the media list.
    void mnExportClick();

    QTableView* grdBooks = nullptr;
    MediaTableModel* dsBooks = nullptr;
    QMenu* pmTable = nullptr;
    QAction* mnMultiEdit = nullptr;
    QAction* mnMultiLookup = nullptr;
    QAction* mnReturnMarked = nullptr;
    QAction* mnDeleteMarked = nullptr;
    QAction* mnExport = nullptr;
    QAction* mnResetColumns = nullptr;

Q_SIGNALS:
    // Rows were marked or unmarked (or may have been).
    void marksChanged();
    // A double click on a cell that has no editor: the medium's details.
    void detailsWanted();
    // "&Buchdatenabruf für markierte Zeilen".
    void multiLookupWanted();
    // "&Mehrfachänderung für markierte Zeilen".
    void multiEditWanted();
    // "&Zurückgeben der markierten Medien ".
    void returnMarkedWanted();
    // "&Löschen der markierten Zeilen".
    void deleteMarkedWanted();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildMenu();
    bool tableKey(QKeyEvent* event);

    Tdmtamlo_sql& m_dm;
    Dataset* m_books;
};

} // namespace MediaWindow
