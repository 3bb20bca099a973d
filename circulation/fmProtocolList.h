#pragma once

#include "platform/DatasetModel.h"

#include <QString>
#include <QWidget>
#include <functional>

class QAction;
class QCheckBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QMenu;
class QTableView;
class Tdmtamlo_sql;

// The protocol grid: only the "Limit" column is coloured, by the loan's due
// date against the current moment.
class ProtocolListModel : public DatasetModel
{
    Q_OBJECT
public:
    explicit ProtocolListModel(Dataset* dataset, QObject* parent = nullptr);
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
};

// The loan protocol of the lending window (its lower half): the filter
// controls and the list of loans over the data module's qryProtocol, newest
// first, with the popup commands of the list.
//
// The lending window embeds it, tells it its reader (setReaderID) and mode
// (setReturnMode), calls FilterProtocol() after a reader search and a
// booking, loadLayout() when it is created and saveLayout() when it closes.
// Creating the frame sets the date range and stores the designed column
// layout under "ProtocolGrid_RESET"; it does not read the list.
class TfmProtocolList : public QWidget
{
    Q_OBJECT
public:
    explicit TfmProtocolList(Tdmtamlo_sql& dm, QWidget* parent = nullptr);

    // Rebuilds and reopens qryProtocol from the filter controls.
    void FilterProtocol();
    // The lending window's reader (0 = none): in lending mode the current
    // reader, in return mode the reader of the last return booked. It narrows
    // the list when "akt. Leser" is ticked, and always in return mode.
    void setReaderID(int id);
    int readerID() const { return m_readerId; }
    void setReturnMode(bool on);
    bool returnMode() const { return m_returnMode; }
    // Puts the cursor on the loan's row (and scrolls to it) when it is listed.
    void showProtocolRow(int protocolId);
    // "Abbrechen" of the lending window: drops a pending edit of the list;
    // true when there was one.
    bool cancelPendingEdit();
    // The column layout under "ProtocolGrid" (the current user's).
    void saveLayout();
    void loadLayout();

    // --- hooks (empty = the entry is disabled) ---
    // "&Anzeigen": the media window on the loan's medium.
    std::function<void(int bookId)> showMedium;
    // After an individual due date the librarian goes on scanning readers.
    std::function<void()> focusReaderField;

    // --- handlers (public so that the lending window and tests drive them) ---
    void edSearchProtocolChange();
    void edDateFromChange();
    void edDateUntilChange();
    void cbTodayClick();
    void cbActReaderClick();
    void mnExtendClick();
    void mnIndividualDateClick();
    void mnShowClick();
    void mnExportClick();
    void mnStandardWidthClick();

    // --- controls ---
    QLineEdit* edSearchProtocol = nullptr;
    QDateEdit* edDateFrom = nullptr;
    QDateEdit* edDateUntil = nullptr;
    QCheckBox* cbToday = nullptr;
    QCheckBox* cbActReader = nullptr;
    QLabel* lblFilter = nullptr;
    QTableView* dbgProtocol = nullptr;
    QMenu* pmProtocol = nullptr;
    QAction* mnExtend = nullptr;
    QAction* mnIndividualDate = nullptr;
    QAction* mnShow = nullptr;
    QAction* mnExport = nullptr;
    QAction* mnStandardWidth = nullptr;
    ProtocolListModel* model() const { return m_model; }

private:
    void buildList();
    void connectControls();
    // The loan under the grid's cursor (0 = none).
    int currentProtocolId() const;
    void updateMenu();
    void setDatesQuietly(const QDate& from, const QDate& until);
    QString readerName(int id);
    void showDbError(const std::exception& e);

    Tdmtamlo_sql& m_dm;
    ProtocolListModel* m_model = nullptr;
    int m_readerId = 0;
    bool m_returnMode = false;
    bool m_settingDates = false;
    int m_historyStart = 0;
    int m_namedReader = 0;
    QString m_readerName;
};
