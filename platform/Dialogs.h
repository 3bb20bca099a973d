#pragma once

#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

class QWidget;

// Message boxes, input boxes, file and folder pickers and modal windows behind
// one interface. The Qt implementation shows real boxes; the scripted one
// (tests) records every text and answers from a queue.
class Dialogs
{
public:
    enum class Icon
    {
        Information,
        Warning,
        Error,
        Question
    };
    enum class Button
    {
        Ok,
        Cancel,
        Yes,
        No,
        Abort,
        Retry,
        Ignore
    };
    enum class Buttons
    {
        Ok,
        OkCancel,
        YesNo,
        YesNoCancel
    };

    virtual ~Dialogs() = default;

    // The instance in use. The program installs QtDialogs at start, tests a
    // ScriptedDialogs; without either a quiet fallback records the texts and
    // answers No/Cancel.
    static Dialogs& instance();
    static void setInstance(std::unique_ptr<Dialogs> dialogs);

    // ShowMessage: an information box with OK.
    virtual void showMessage(const QString& text) = 0;
    // MessageDlg: text, icon and buttons; returns the button chosen.
    virtual Button message(const QString& text, Icon icon, Buttons buttons, const QString& caption = {}) = 0;
    // Yes/No question; true for Yes.
    bool ask(const QString& text, const QString& caption = {})
    {
        return message(text, Icon::Question, Buttons::YesNo, caption) == Button::Yes;
    }
    void warning(const QString& text) { message(text, Icon::Warning, Buttons::Ok); }
    void error(const QString& text) { message(text, Icon::Error, Buttons::Ok); }
    // InputBox/InputQuery: ok=false when cancelled (the text returned is then
    // value, unchanged). password hides the input.
    virtual QString inputText(const QString& caption, const QString& prompt, const QString& value, bool* ok,
                              bool password = false) = 0;
    // File and folder pickers; empty when cancelled. filter in Qt syntax
    // "Tamlo-Datensicherungen (*.fbk)" or as the system writes it,
    // "Tamlo-Datensicherungen|*.fbk" (see qtFilter).
    virtual QString openFileName(const QString& caption, const QString& dir, const QString& filter) = 0;
    virtual QString saveFileName(const QString& caption, const QString& dir, const QString& filter) = 0;
    virtual QString folderName(const QString& caption, const QString& dir) = 0;
    // Runs a modal window (QDialog::exec for Qt); the scripted implementation
    // hands the window to a test callback instead. Returns the dialog's result.
    virtual int execModal(QWidget* window) = 0;

    // "Text|*.a;*.b|Alle|*.*" -> "Text (*.a *.b);;Alle (*)"; a filter already
    // in Qt syntax is returned as it is.
    static QString qtFilter(const QString& filter);
    // The answer of a box nobody can see: OK where that is all it offers,
    // else No or Cancel.
    static Button declining(Buttons buttons);
};

// Shows real Qt boxes, parented to the active window (in tamlo_ui:
// platform/uiQtDialogs.cpp).
class QtDialogs : public Dialogs
{
public:
    void showMessage(const QString& text) override;
    Button message(const QString& text, Icon icon, Buttons buttons, const QString& caption = {}) override;
    QString inputText(const QString& caption, const QString& prompt, const QString& value, bool* ok,
                      bool password = false) override;
    QString openFileName(const QString& caption, const QString& dir, const QString& filter) override;
    QString saveFileName(const QString& caption, const QString& dir, const QString& filter) override;
    QString folderName(const QString& caption, const QString& dir) override;
    int execModal(QWidget* window) override;
};

// Records every text; answers come from queues. A question (anything that
// offers a choice) with no queued answer fails the test: it throws
// UnexpectedDialog and records the text in unexpected().
class ScriptedDialogs : public Dialogs
{
public:
    struct UnexpectedDialog
    {
        QString text;
    };
    struct Entry
    {
        QString kind; // "message", "question", "input", "open", "save", "folder", "modal"
        QString text; // message, prompt, picker caption or the window's object name
        QString caption;
        Icon icon = Icon::Information;
        Buttons buttons = Buttons::Ok;
        QString detail; // input: the offered value (never for a password); open/save: filter; folder: dir
    };

    void showMessage(const QString& text) override;
    Button message(const QString& text, Icon icon, Buttons buttons, const QString& caption = {}) override;
    QString inputText(const QString& caption, const QString& prompt, const QString& value, bool* ok,
                      bool password = false) override;
    QString openFileName(const QString& caption, const QString& dir, const QString& filter) override;
    QString saveFileName(const QString& caption, const QString& dir, const QString& filter) override;
    QString folderName(const QString& caption, const QString& dir) override;
    int execModal(QWidget* window) override;

    // Answers, consumed in order.
    void queueAnswer(Button b) { m_answers.append(b); }
    void queueInput(const QString& text, bool ok = true) { m_inputs.append({text, ok}); }
    void queueFile(const QString& path) { m_files.append(path); }
    // Called with the window instead of exec(); returns the dialog result.
    void queueModal(std::function<int(QWidget*)> handler) { m_modals.append(std::move(handler)); }

    // Texts of messages and questions, in order.
    QStringList messages() const;
    const QList<Entry>& log() const { return m_log; }
    const QStringList& unexpected() const { return m_unexpected; }
    bool allAnswersUsed() const
    {
        return m_answers.isEmpty() && m_inputs.isEmpty() && m_files.isEmpty() && m_modals.isEmpty();
    }
    void clear();

private:
    QList<Button> m_answers;
    QList<QPair<QString, bool>> m_inputs;
    QStringList m_files;
    QList<std::function<int(QWidget*)>> m_modals;
    QList<Entry> m_log;
    QStringList m_unexpected;
};
