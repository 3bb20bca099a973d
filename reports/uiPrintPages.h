#pragma once

#include "reports/printdata.h"

#include <QStringList>
#include <array>

class DataBinder;
class Dataset;
class DatasetModel;
class QButtonGroup;
class QCheckBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QSpinBox;
class QStackedWidget;
class QTableView;
class QWidget;
class TDBNavigator;

// The option pages of the print window's second step, one per printout, and
// what the librarian chose on them as print data options.
class TPrintPages
{
public:
    // Builds the pages into stack, in the order of PrintData::Printout.
    // ownReports is the dataset of the own reports' list.
    TPrintPages(QStackedWidget* stack, Dataset* ownReports);

    QWidget* page(PrintData::Printout p) const { return m_pages[int(p)]; }

    PrintData::LendOptions lendOptions() const;
    PrintData::InventoryOptions inventoryOptions() const;
    PrintData::ReaderListOptions readerListOptions() const;
    PrintData::IdCardOptions idCardOptions() const;
    int labelPages() const;
    QDate statisticsFrom() const;
    QDate statisticsUntil() const;
    std::array<bool, 8> replacementBoxes() const;
    QString sbPrefix() const;
    QString sbClass() const;
    QString sbSuffix() const;

    // Refreshes what a page shows each time it is shown: the statistics
    // dates, the captions of the free yes/no fields.
    void prepareStatistics(const QDate& today);
    void setReplacementCaptions(const QStringList& fbNames);
    void updateLabelCount();

    // --- the controls (object names as the members) ---
    QCheckBox *cbOverdue = nullptr, *cbClassOnly = nullptr;
    QLineEdit *edPrefix = nullptr, *edClass = nullptr, *edSuffix = nullptr;
    QButtonGroup* rgMedia = nullptr;
    QButtonGroup *rgListType = nullptr, *rgInvSort = nullptr, *rgInvGroup = nullptr, *rgDelisted = nullptr;
    QCheckBox *cbAntolin = nullptr, *cbInvSchoolbooks = nullptr, *cbMarked = nullptr, *cbDuplicates = nullptr,
              *cbNotLent = nullptr;
    QButtonGroup *rgReaderSort = nullptr, *rgReaderFilter = nullptr;
    QCheckBox *cbOnlyMarkedReaders = nullptr, *cbGroupByClass = nullptr, *cbPageBreak = nullptr;
    QSpinBox* seLabelPages = nullptr;
    QLabel* lblLabelCount = nullptr;
    QDateEdit *deFrom = nullptr, *deUntil = nullptr;
    std::array<QCheckBox*, 8> cbFB{};
    QLineEdit *edSBPrefix = nullptr, *edSBClass = nullptr, *edSBSuffix = nullptr;
    QTableView* dbgReports = nullptr;
    DatasetModel* reportsModel = nullptr;
    TDBNavigator* navReports = nullptr;
    DataBinder* reportsBinder = nullptr;

private:
    QWidget* buildLend();
    QWidget* buildInventory();
    QWidget* buildReaders();
    QWidget* buildIdCards();
    QWidget* buildLabels();
    QWidget* buildStatistics();
    QWidget* buildReminders();
    QWidget* buildReplacement();
    QWidget* buildSchoolbooks();
    QWidget* buildOwnReports(Dataset* ownReports);
    void navigate(Dataset* ds, int button);

    QStackedWidget* m_stack;
    std::array<QWidget*, 10> m_pages{};
};
