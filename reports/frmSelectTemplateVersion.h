#pragma once

#include <QDialog>

class QComboBox;
class QLabel;
class QPushButton;
class Tdmtamlo_sql;

// "Einstellungen der Berichtvorlage": which file of a template key is to be
// used from now on, and whether as file or as the stored copy in the database.
class TfrmSelectTemplateVersion : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmSelectTemplateVersion(Tdmtamlo_sql& dm, QWidget* parent = nullptr);

    // In: the key and the file the settings name for it; the template folder
    // where the file picker starts.
    QString ReportName;
    QString ReportFile;
    QString TemplateFolder;
    // Out: the chosen file, "FILE" or "DB", or cancel.
    QString ReportType;
    bool cancel = true;

    void FormShow();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void choose(const QString& type);
    void pickFile();

    Tdmtamlo_sql& m_dm;
    QLabel* lblReport = nullptr;
    QLabel* lblStatus = nullptr;
    QLabel* lblLocation = nullptr;
    QComboBox* cbFile = nullptr;
    QPushButton* btnPick = nullptr;
    QPushButton* btnUseFile = nullptr;
    QPushButton* btnUseDB = nullptr;
    QPushButton* btnCancel = nullptr;
};
