#pragma once

#include "catalogue/uiRecordGrid.h"
#include "data/filters.h"
#include "platform/DatasetModel.h"
#include "platform/uiDBNavigator.h"

#include <QDialog>
#include <functional>

class Dataset;
class DataBinder;
class QAction;
class QHBoxLayout;
class QLineEdit;
class QMenu;
class QPushButton;
class QTabWidget;
class QTableView;
class Tdmtamlo_sql;

// The frame the authors and publishers windows share: a search field over a
// shared list dataset, a record navigator, details and table pages, the lists
// of the current row on further pages, save and cancel.
namespace EditWindows {

// A list of the current row on a page of its own: opened when its page is
// shown, closed otherwise.
struct DetailList
{
    QWidget* page = nullptr;
    Dataset* query = nullptr;
    QTableView* grid = nullptr;
    DatasetModel* model = nullptr;
    // The key of the double-clicked row goes here.
    std::function<void(int id)> open;
};

class TRecordWindow : public QDialog
{
    Q_OBJECT
public:
    QTabWidget* pages() const { return PageControl1; }
    TDBNavigator* navigator() const { return DBNavigator1; }

    // Shows the media window on a medium (double click in the "Bücher" list);
    // empty = the double click does nothing. The lead wires it.
    std::function<void(int bookId)> showMedium;

    // Rights, focus and the active-mask field; runs whenever the window is activated.
    virtual void FormActivate();

public Q_SLOTS:
    void btnSaveClick();
    void btnCancelClick();
    void reject() override;

protected:
    // filterTable: the list SetzeFilter searches (authors, publishers);
    // layoutKey: the window's name in WINDOWS.
    TRecordWindow(Tdmtamlo_sql& dm, Dataset* dataset, FilterKind filterTable, const QString& layoutKey,
                  QWidget* parent);

    // Builds the frame around the details page and the table grid's columns.
    void buildFrame(QWidget* details, const QList<DatasetModel::Column>& tableColumns);
    // A page with a list of the current row; SQL with :ID.
    DetailList& addDetailList(const QString& pageName, const QString& caption, const QString& sql,
                              const QList<DatasetModel::Column>& columns);
    // The "Bücher" page: the media of the current row (SQL with :ID) with
    // their codes, titles and numbers and one more column; a double click
    // shows the medium.
    void addMediaList(const QString& sql, const DatasetModel::Column& last);
    // Who created and changed a row when, and its client: the table page's
    // last columns.
    static QList<DatasetModel::Column> auditColumns();
    // The field the librarian types into after an insert.
    virtual QWidget* firstField() const = 0;
    // After save or cancel, before the window closes.
    virtual void afterSave() {}
    virtual void afterCancel() {}
    // On every closing, after the layout was saved and the filter removed.
    virtual void afterClose() {}

    void applyRights();
    void done(int r) override;
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

    Tdmtamlo_sql& m_dm;
    Dataset* m_dataset;
    DataBinder* binder = nullptr;

    QLineEdit* edSearch = nullptr;
    TDBNavigator* DBNavigator1 = nullptr;
    QPushButton* btnSave = nullptr;
    QPushButton* btnCancel = nullptr;
    QTabWidget* PageControl1 = nullptr;
    QWidget* tsDetails = nullptr;
    QWidget* tsTable = nullptr;
    QTableView* DBGrid1 = nullptr;
    TDBGridModel* dsTable = nullptr;
    QMenu* pmTable = nullptr;
    QAction* mnExport = nullptr;
    QList<DetailList> detailLists;

private:
    QHBoxLayout* buildSearchRow();
    void buildTablePage(const QList<DatasetModel::Column>& columns);
    QHBoxLayout* buildButtons();
    void edSearchChange(const QString& text);
    void PageControl1Change(int index);
    void reopenDetailList();
    // Runs the action of an enabled button (delete after the confirmation),
    // then the window's own steps after it. The keys come here too.
    void DBNavigator1Click(TDBNavigator::Button b);
    // Insert and delete need the write right; post and cancel the edit
    // right (and a row being edited or inserted).
    void updateNavigator();
    bool handleKey(int key, Qt::KeyboardModifiers modifiers);
    // Writes the focused field and posts; false when the row stays in edit.
    bool postPending();
    void discardPending();
    void rowChanged();

    FilterKind m_filterTable;
    QString m_layoutKey;
    bool m_closing = false;
    bool m_navWrite = true;
    bool m_navChange = true;
};

} // namespace EditWindows
