#pragma once

#include "catalogue/multiedit.h"

#include <QDialog>
#include <QList>

class Dataset;
class QButtonGroup;
class QCheckBox;
class QLabel;
class QProgressBar;
class QPushButton;
class QTabWidget;
class Tdmtamlo_sql;

// "frmMultiEdit" (caption "Mehrfachänderungen durchführen"): writes the ticked
// fields into every marked row of the media table or the readers table.
//
// The caller sets Aufrufer ("Books" or "Readers"), Anzahl, the marked IDs
// (in marking order) and the dataset of its grid, calls FormShow() and shows
// the window modally; afterwards `saved` tells whether rows were changed (the
// caller then clears its marks and refreshes its list).
class TfrmMultiEdit : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmMultiEdit(Tdmtamlo_sql& dm, QWidget* parent = nullptr);

    QString Aufrufer = QStringLiteral("Books");
    int Anzahl = 0;
    QList<int> markedIds;
    Dataset* dataset = nullptr;
    bool changeBackDate = false;
    bool saved = false;

    // Opening: the page of the table, its lists, the first field focused.
    void FormShow();
    void btnSaveClick();

    QTabWidget* pcMain = nullptr;
    QProgressBar* pbProgress = nullptr;
    QPushButton* btnSave = nullptr;
    QPushButton* btnCancel = nullptr;

private:
    struct Line
    {
        MultiEdit::Table table;
        MultiEdit::Field field;
        QCheckBox* tick = nullptr;
        QWidget* value = nullptr;
        QButtonGroup* mode = nullptr; // "ersetzen" / "anhängen"
    };
    QWidget* buildPage(MultiEdit::Table table, const QString& name);
    QWidget* valueControl(const MultiEdit::Field& field, QWidget* parent);
    QWidget* modeChoice(Line& line, QWidget* parent);
    void fillLists();
    // The ticked lines of the table's page; false (after a message) when a
    // value cannot be used.
    bool collect(QList<MultiEdit::Entry>& entries);
    void runChanges(const QList<MultiEdit::Entry>& entries);

    Tdmtamlo_sql& m_dm;
    QLabel* lblInfo = nullptr;
    QWidget* tsMedia = nullptr;
    QWidget* tsReaders = nullptr;
    QList<Line> m_lines;
};
