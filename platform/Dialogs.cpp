/*
 * Provides the process-wide Dialogs object and two implementations of it. The first is a quiet
 * fallback that logs every request and declines it. The second, ScriptedDialogs, replays queued
 * answers, input texts, file names and modal handlers in order while logging each dialog as an
 * Entry. instance() returns the installed object or the quiet one, and setInstance replaces the
 * installed object. ScriptedDialogs throws UnexpectedDialog, after adding the text to
 * m_unexpected, when a dialog finds nothing queued or gets an answer its box does not offer.
 * qtFilter converts pipe-separated filter strings into Qt's form joined with ";;".
 */
#include "platform/Dialogs.h"

#include <QLoggingCategory>
#include <QRegularExpression>
// Only the QObject base of a window is used here (its object name): no link
// dependency on QtWidgets.
#include <QtWidgets/qwidget.h>

Q_LOGGING_CATEGORY(lcDialogs, "tamlo.dialogs")

namespace {

QString windowName(QWidget* window)
{
    // A null window gives an empty name; an unnamed window falls back to its class name.
    if (!window) return {};
    const QString name = window->objectName();
    return name.isEmpty() ? QString::fromLatin1(window->metaObject()->className()) : name;
}

// In use when nothing was installed (a tool without windows, a test that did
// not set up dialogs): nothing is shown, every text goes to the log and every
// question is answered No/Cancel.
class QuietDialogs : public Dialogs
{
public:
    void showMessage(const QString& text) override { qCInfo(lcDialogs) << "message:" << text; }
    Button message(const QString& text, Icon, Buttons buttons, const QString&) override
    {
        qCInfo(lcDialogs) << "message:" << text;
        // declining gives Ok for an Ok box, No for Yes/No, and Cancel otherwise.
        return declining(buttons);
    }
    QString inputText(const QString&, const QString& prompt, const QString& value, bool* ok, bool) override
    {
        qCInfo(lcDialogs) << "input:" << prompt;
        // The prompt counts as cancelled and its default value comes back unchanged.
        if (ok) *ok = false;
        return value;
    }
    QString openFileName(const QString& caption, const QString&, const QString&) override
    {
        qCInfo(lcDialogs) << "open:" << caption;
        return {};
    }
    QString saveFileName(const QString& caption, const QString&, const QString&) override
    {
        qCInfo(lcDialogs) << "save:" << caption;
        return {};
    }
    QString folderName(const QString& caption, const QString&) override
    {
        qCInfo(lcDialogs) << "folder:" << caption;
        return {};
    }
    int execModal(QWidget* window) override
    {
        qCInfo(lcDialogs) << "modal:" << windowName(window);
        return 0; // QDialog::Rejected
    }
};

std::unique_ptr<Dialogs>& installed()
{
    // The function-local static starts empty, so instance() falls back to the quiet dialogs until
    // something is installed.
    static std::unique_ptr<Dialogs> dialogs;
    return dialogs;
}

bool offers(Dialogs::Buttons buttons, Dialogs::Button answer)
{
    using B = Dialogs::Button;
    // True only when the answer is one of the box's own buttons; for example, Cancel is refused
    // for a Yes/No box.
    switch (buttons) {
    case Dialogs::Buttons::Ok:
        return answer == B::Ok;
    case Dialogs::Buttons::OkCancel:
        return answer == B::Ok || answer == B::Cancel;
    case Dialogs::Buttons::YesNo:
        return answer == B::Yes || answer == B::No;
    case Dialogs::Buttons::YesNoCancel:
        return answer == B::Yes || answer == B::No || answer == B::Cancel;
    }
    return false;
}

} // namespace

Dialogs& Dialogs::instance()
{
    if (installed()) return *installed();
    static QuietDialogs quiet;
    return quiet;
}

void Dialogs::setInstance(std::unique_ptr<Dialogs> dialogs)
{
    // Installing a null pointer brings back the quiet fallback.
    installed() = std::move(dialogs);
}

Dialogs::Button Dialogs::declining(Buttons buttons)
{
    switch (buttons) {
    case Buttons::Ok:
        return Button::Ok;
    case Buttons::YesNo:
        return Button::No;
    case Buttons::OkCancel:
    case Buttons::YesNoCancel:
        return Button::Cancel;
    }
    return Button::Cancel;
}

QString Dialogs::qtFilter(const QString& filter)
{
    // A filter without '|' is taken to be in Qt form already and is returned as it is.
    if (!filter.contains(QLatin1Char('|'))) return filter;
    const QStringList parts = filter.split(QLatin1Char('|'));
    static const QRegularExpression trailingPatterns(QStringLiteral("\\s*\\(([^()]*)\\)\\s*$"));
    QStringList result;
    // Parts are read as description/patterns pairs; a trailing description without patterns is
    // dropped. For example, "Text (*.txt)|*.txt;*.csv|All|*.*" becomes "Text (*.txt *.csv);;All
    // (*)".
    for (int i = 0; i + 1 < parts.size(); i += 2) {
        QString description = parts.at(i).trimmed();
        QStringList patterns;
        for (const QString& p : parts.at(i + 1).split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
            const QString pattern = p.trimmed();
            // "*.*" means every file; on this system many files have no dot.
            patterns << (pattern == QLatin1String("*.*") ? QStringLiteral("*") : pattern);
        }
        // An empty patterns part stands for every file.
        if (patterns.isEmpty()) patterns << QStringLiteral("*");
        // Descriptions often repeat their patterns ("Text (*.txt)|*.txt"):
        // Qt reads the last parenthesis as the patterns, so keep only ours.
        const QRegularExpressionMatch m = trailingPatterns.match(description);
        // Only a parenthesis that contains '*' is removed, so a description such as "Report (old)"
        // keeps its text.
        if (m.hasMatch() && m.captured(1).contains(QLatin1Char('*'))) description.truncate(m.capturedStart());
        result << QStringLiteral("%1 (%2)").arg(description, patterns.join(QLatin1Char(' ')));
    }
    return result.join(QStringLiteral(";;"));
}

// --- ScriptedDialogs ---

void ScriptedDialogs::showMessage(const QString& text)
{
    m_log.append({QStringLiteral("message"), text, {}, Icon::Information, Buttons::Ok, {}});
}

Dialogs::Button ScriptedDialogs::message(const QString& text, Icon icon, Buttons buttons,
                                         const QString& caption)
{
    // A plain Ok box is logged as a message and answered Ok without using a queued answer; boxes
    // with a choice are questions and take the next answer.
    if (buttons == Buttons::Ok) {
        m_log.append({QStringLiteral("message"), text, caption, icon, buttons, {}});
        return Button::Ok;
    }
    m_log.append({QStringLiteral("question"), text, caption, icon, buttons, {}});
    if (m_answers.isEmpty()) {
        m_unexpected.append(text);
        throw UnexpectedDialog{text};
    }
    const Button answer = m_answers.takeFirst();
    // An answer the box does not offer means the script expected another question.
    if (!offers(buttons, answer)) {
        m_unexpected.append(text);
        throw UnexpectedDialog{text};
    }
    return answer;
}

QString ScriptedDialogs::inputText(const QString& caption, const QString& prompt, const QString& value,
                                   bool* ok, bool password)
{
    // Password prompts log no value, so their default text never enters the log.
    m_log.append({QStringLiteral("input"), prompt, caption, Icon::Question, Buttons::OkCancel,
                  password ? QString() : value});
    if (m_inputs.isEmpty()) {
        m_unexpected.append(prompt);
        throw UnexpectedDialog{prompt};
    }
    // An accepted input returns the scripted text; a rejected one returns the default value with
    // ok set to false.
    const auto [text, accepted] = m_inputs.takeFirst();
    if (ok) *ok = accepted;
    return accepted ? text : value;
}

QString ScriptedDialogs::openFileName(const QString& caption, const QString& dir, const QString& filter)
{
    // Open, save and folder dialogs share the m_files queue, so a script lists file names in the
    // order these dialogs appear.
    m_log.append({QStringLiteral("open"), caption, caption, Icon::Question, Buttons::OkCancel, filter});
    if (m_files.isEmpty()) {
        m_unexpected.append(caption);
        throw UnexpectedDialog{caption};
    }
    return m_files.takeFirst();
}

QString ScriptedDialogs::saveFileName(const QString& caption, const QString& dir, const QString& filter)
{
    m_log.append({QStringLiteral("save"), caption, caption, Icon::Question, Buttons::OkCancel, filter});
    if (m_files.isEmpty()) {
        m_unexpected.append(caption);
        throw UnexpectedDialog{caption};
    }
    return m_files.takeFirst();
}

QString ScriptedDialogs::folderName(const QString& caption, const QString& dir)
{
    m_log.append({QStringLiteral("folder"), caption, caption, Icon::Question, Buttons::OkCancel, dir});
    if (m_files.isEmpty()) {
        m_unexpected.append(caption);
        throw UnexpectedDialog{caption};
    }
    return m_files.takeFirst();
}

int ScriptedDialogs::execModal(QWidget* window)
{
    const QString name = windowName(window);
    m_log.append({QStringLiteral("modal"), name, {}, Icon::Information, Buttons::OkCancel, {}});
    if (m_modals.isEmpty()) {
        m_unexpected.append(name);
        throw UnexpectedDialog{name};
    }
    const auto handler = m_modals.takeFirst();
    // A null handler counts as rejected (0); otherwise the handler gets the window and its return
    // value becomes the dialog's result.
    return handler ? handler(window) : 0;
}

QStringList ScriptedDialogs::messages() const
{
    QStringList texts;
    // Inputs, file dialogs and modals are left out; messages and questions appear in the order
    // they were shown.
    for (const Entry& e : m_log)
        if (e.kind == QLatin1String("message") || e.kind == QLatin1String("question")) texts << e.text;
    return texts;
}

void ScriptedDialogs::clear()
{
    // The queues, the log and the unexpected list are all emptied, so the next test starts with no
    // leftover script.
    m_answers.clear();
    m_inputs.clear();
    m_files.clear();
    m_modals.clear();
    m_log.clear();
    m_unexpected.clear();
}
