#pragma once

#include "platform/DatasetModel.h"
#include "platform/uiDBNavigator.h"

#include <QDialog>
#include <QSet>
#include <functional>

class Dataset;
class DataBinder;
class QAction;
class QCheckBox;
class QGroupBox;
class QLineEdit;
class QMenu;
class QPlainTextEdit;
class QPushButton;
class QTabWidget;
class QTableView;
class Tdmtamlo_sql;

// The frame the authors and publishers windows share: a search field over a
// shared list dataset, a record navigator, details and table pages, the lists
// of the current row on further pages, save and cancel.
namespace EditWindows {

// The table page's grid: every field of the list, edited in place with the
// write right (the row goes into edit mode; moving to another row posts it).
class TDBGridModel : public DatasetModel
{
    Q_OBJECT
public:
    explicit TDBGridModel(Dataset* dataset, QObject* parent = nullptr);

    void setEditable(bool editable) { m_editable = editable; }
    bool isEditable() const { return m_editable; }
    // Fields that are shown but never typed into (keys, computed columns).
    QSet<QString> readOnlyFields;

    Qt::ItemFlags flags(const QModelIndex& index) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;

private:
    bool m_editable = false;
};

// A read-only list grid as the four windows show them: whole rows chosen,
// one line per row, columns as wide as their fields usually are.
void setupGrid(QTableView* grid);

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

    // Rights, focus and the active-mask field; runs whenever the window is activated.
    virtual void FormActivate();

public Q_SLOTS:
    void btnSaveClick();
    void btnCancelClick();
    void reject() override;

protected:
    // filterTable: the table name of SetzeFilter ("Author", "Publisher");
    // layoutKey: the window's name in WINDOWS.
    TRecordWindow(Tdmtamlo_sql& dm, Dataset* dataset, const QString& filterTable, const QString& layoutKey,
                  QWidget* parent);

    // Builds the frame around the details page and the table grid's columns.
    void buildFrame(QWidget* details, const QList<DatasetModel::Column>& tableColumns);
    // A page with a list of the current row; SQL with :ID.
    DetailList& addDetailList(const QString& pageName, const QString& caption, const QString& sql,
                              const QList<DatasetModel::Column>& columns);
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

    QString m_filterTable;
    QString m_layoutKey;
    bool m_closing = false;
    bool m_navWrite = true;
    bool m_navChange = true;
};

// The new-author and new-publisher dialogs: two fields, the possible
// duplicates below them, create-and-use, use-from-list and cancel.
//
// The caller sets the dialog's id field of the data module to 0 and shows the
// dialog modally; when useThisRecord is 1 afterwards, the id field holds the
// created or picked record's ID.
class TNewRecordDialog : public QDialog
{
    Q_OBJECT
public:
    // What the two dialogs differ in.
    struct Field
    {
        const char* objectName;
        QString label;
        QString param; // the column, also the SQL parameter's name
        // Leaving it reloads the duplicates.
        bool reloads;
    };
    struct Setup
    {
        const char* objectName;
        QString caption;
        Field first;
        Field second;
        QList<DatasetModel::Column> columns;
        // INFO is shown cut to its first 50 characters.
        bool cutInfo;
        QString newCaption;
        QString useCaption;
        // Both fields as "%text%" patterns, upper case, by their names.
        QString duplicatesSql;
        QString generator;
        // :ID and both fields by their names.
        QString insertSql;
        int Tdmtamlo_sql::*id;
    };

    // 1 = a record was created or picked, 0 = cancelled.
    int useThisRecord = 0;

    // The possible duplicates (open after a listed field was left).
    Dataset* duplicates() const { return qryDubletten; }

    void FormActivate();

public Q_SLOTS:
    void btnNewClick();
    void btnUseClick();
    void reject() override;

protected:
    TNewRecordDialog(Tdmtamlo_sql& dm, const Setup& setup, QWidget* parent);

    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

    Tdmtamlo_sql& m_dm;
    Dataset* qryDubletten = nullptr;
    DatasetModel* dsDubletten = nullptr;
    QLineEdit* edFirst = nullptr;
    QLineEdit* edSecond = nullptr;
    QGroupBox* gbDubletten = nullptr;
    QTableView* DBGrid1 = nullptr;
    QPushButton* btnNew = nullptr;
    QPushButton* btnUse = nullptr;
    QPushButton* btnCancel = nullptr;

private:
    void loadDuplicates();

    Setup m_setup;
};

} // namespace EditWindows

// "frmAuthors" (caption "Autoren bearbeiten"): browse, search, edit, create
// and delete authors, list an author's media; also the co-author picker.
//
// Picker use: set bSelectAuthor before showing the window modally; when
// bUseThisRecord is true afterwards, the picked author is the current row of
// dm.qryAuthors. bSelectAuthor is reset on every closing.
class TfrmAuthors : public EditWindows::TRecordWindow
{
    Q_OBJECT
public:
    explicit TfrmAuthors(Tdmtamlo_sql& dm, QWidget* parent = nullptr);

    // Set by the caller before showing: the window serves as picker.
    bool bSelectAuthor = false;
    // The librarian closed with the save button.
    bool bUseThisRecord = false;

    // Shows the media window on a medium (double click in the "Bücher" list);
    // empty = the double click does nothing. The lead wires it to the media window.
    std::function<void(int bookId)> showMedium;

    void FormActivate() override;

protected:
    QWidget* firstField() const override;
    void afterSave() override { bUseThisRecord = true; }
    void afterCancel() override { bUseThisRecord = false; }
    void afterClose() override { bSelectAuthor = false; }
    void showEvent(QShowEvent* event) override;

private:
    QLineEdit* edLastname = nullptr;
    QLineEdit* edFirstname = nullptr;
    QCheckBox* cbChecked = nullptr;
    QPlainTextEdit* mmInfo = nullptr;
};
