#pragma once

#include <QMainWindow>
#include <QMap>
#include <functional>

class QLabel;
class QPushButton;
class QAction;
class Tdmtamlo_sql;

// The main window: six large buttons for the daily work, the main menu and a
// status bar shown during long operations.
class TfrmMain : public QMainWindow
{
    Q_OBJECT
public:
    explicit TfrmMain(Tdmtamlo_sql& dm, QWidget* parent = nullptr);

    void ShowStatusBar(const QString& text);
    void HideStatusBar();

    // Buttons and menu entries by component name, for the subsystems that
    // wire their windows and for tests.
    QPushButton* button(const QString& name) const { return m_buttons.value(name); }
    QAction* action(const QString& name) const { return m_actions.value(name); }

    // Opens the settings window's school section (installed by the settings window).
    static std::function<void()> openSchoolSettings;

protected:
    void changeEvent(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void FormCreate();
    void FormActivate();
    QPushButton* makeButton(const QString& name, const QString& caption, const QString& hint, int kind);
    QAction* addEntry(QMenu* menu, const QString& name, const QString& caption);

    Tdmtamlo_sql& m_dm;
    QLabel* lbStatus = nullptr;
    QMap<QString, QPushButton*> m_buttons;
    QMap<QString, QAction*> m_actions;
};
