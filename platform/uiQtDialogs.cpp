/*
 * Implements the Dialogs calls with Qt's standard dialogs, each parented to the active window and
 * given German captions and button texts. message turns the abstract icon and button set into a
 * QMessageBox and maps the clicked button back to Dialogs::Button. execModal runs a QDialog
 * through exec, and runs any other widget in a local event loop that ends when the window is
 * hidden or destroyed.
 */
#include "platform/Dialogs.h"

#include <QApplication>
#include <QDialog>
#include <QEventLoop>
#include <QFileDialog>
#include <QInputDialog>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>

namespace {

QWidget* parentWindow()
{
    // Null when no window of the application is active; the dialogs then open without a parent.
    return QApplication::activeWindow();
}

QString defaultCaption(Dialogs::Icon icon)
{
    switch (icon) {
    case Dialogs::Icon::Warning:
        return QStringLiteral("Warnung");
    case Dialogs::Icon::Error:
        return QStringLiteral("Fehler");
    case Dialogs::Icon::Information:
        return QStringLiteral("Information");
    case Dialogs::Icon::Question:
        return QStringLiteral("Bestätigen");
    }
    // Reached only for a value outside the enumeration: the box gets an empty caption.
    return {};
}

QMessageBox::Icon boxIcon(Dialogs::Icon icon)
{
    switch (icon) {
    case Dialogs::Icon::Warning:
        return QMessageBox::Warning;
    case Dialogs::Icon::Error:
        return QMessageBox::Critical;
    case Dialogs::Icon::Information:
        return QMessageBox::Information;
    case Dialogs::Icon::Question:
        return QMessageBox::Question;
    }
    return QMessageBox::NoIcon;
}

Dialogs::Button toButton(QMessageBox::StandardButton b)
{
    switch (b) {
    case QMessageBox::Ok:
        return Dialogs::Button::Ok;
    case QMessageBox::Yes:
        return Dialogs::Button::Yes;
    case QMessageBox::No:
        return Dialogs::Button::No;
    case QMessageBox::Abort:
        return Dialogs::Button::Abort;
    case QMessageBox::Retry:
        return Dialogs::Button::Retry;
    case QMessageBox::Ignore:
        return Dialogs::Button::Ignore;
    // Any other button counts as Cancel. This includes NoButton, when the box closed without a
    // button being clicked.
    default:
        return Dialogs::Button::Cancel;
    }
}

// Closes a local event loop when the watched window is hidden.
class HideWatcher : public QObject
{
public:
    explicit HideWatcher(QEventLoop* loop) : m_loop(loop) {}
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // Only observes the hide: ending the loop lets execModal return, and the event still goes
        // on to the window.
        if (event->type() == QEvent::Hide) m_loop->quit();
        return QObject::eventFilter(watched, event);
    }

private:
    QEventLoop* m_loop;
};

} // namespace

void QtDialogs::showMessage(const QString& text)
{
    // Caption is the application's display name. When that name is empty, message falls back to
    // "Information".
    message(text, Icon::Information, Buttons::Ok, QGuiApplication::applicationDisplayName());
}

Dialogs::Button QtDialogs::message(const QString& text, Icon icon, Buttons buttons, const QString& caption)
{
    // An empty caption takes the icon's German default; for example, Icon::Error gives "Fehler".
    QMessageBox box(boxIcon(icon), caption.isEmpty() ? defaultCaption(icon) : caption, text,
                    QMessageBox::NoButton, parentWindow());
    auto add = [&box](QMessageBox::StandardButton b, const char* german) {
        // The standard button keeps its role for standardButton(), and only its text is replaced
        // by the German label.
        box.addButton(b)->setText(QString::fromUtf8(german));
    };
    switch (buttons) {
    case Buttons::Ok:
        add(QMessageBox::Ok, "OK");
        box.setDefaultButton(QMessageBox::Ok);
        // With only OK, Escape also answers OK, so a box closed with Escape reports Button::Ok.
        box.setEscapeButton(QMessageBox::Ok);
        break;
    case Buttons::OkCancel:
        add(QMessageBox::Ok, "OK");
        add(QMessageBox::Cancel, "Abbrechen");
        box.setDefaultButton(QMessageBox::Ok);
        box.setEscapeButton(QMessageBox::Cancel);
        break;
    case Buttons::YesNo:
        add(QMessageBox::Yes, "Ja");
        add(QMessageBox::No, "Nein");
        box.setDefaultButton(QMessageBox::Yes);
        // Yes/No has no Cancel, so Escape answers No.
        box.setEscapeButton(QMessageBox::No);
        break;
    case Buttons::YesNoCancel:
        add(QMessageBox::Yes, "Ja");
        add(QMessageBox::No, "Nein");
        add(QMessageBox::Cancel, "Abbrechen");
        box.setDefaultButton(QMessageBox::Yes);
        box.setEscapeButton(QMessageBox::Cancel);
        break;
    }
    box.exec();
    // Maps the pressed button back to Dialogs::Button, e.g. "Abbrechen" gives Button::Cancel.
    return toButton(box.standardButton(box.clickedButton()));
}

QString QtDialogs::inputText(const QString& caption, const QString& prompt, const QString& value, bool* ok,
                             bool password)
{
    QInputDialog dialog(parentWindow());
    dialog.setInputMode(QInputDialog::TextInput);
    dialog.setWindowTitle(caption);
    dialog.setLabelText(prompt);
    dialog.setTextValue(value);
    dialog.setTextEchoMode(password ? QLineEdit::Password : QLineEdit::Normal);
    dialog.setOkButtonText(QStringLiteral("OK"));
    dialog.setCancelButtonText(QStringLiteral("Abbrechen"));
    const bool accepted = dialog.exec() == QDialog::Accepted;
    // ok may be null when the caller only needs the text.
    if (ok) *ok = accepted;
    // On cancel the caller gets its preset value back unchanged, not an empty string.
    return accepted ? dialog.textValue() : value;
}

QString QtDialogs::openFileName(const QString& caption, const QString& dir, const QString& filter)
{
    // Qt returns an empty string when the librarian cancels.
    return QFileDialog::getOpenFileName(parentWindow(), caption, dir, qtFilter(filter));
}

QString QtDialogs::saveFileName(const QString& caption, const QString& dir, const QString& filter)
{
    return QFileDialog::getSaveFileName(parentWindow(), caption, dir, qtFilter(filter));
}

QString QtDialogs::folderName(const QString& caption, const QString& dir)
{
    return QFileDialog::getExistingDirectory(parentWindow(), caption, dir);
}

int QtDialogs::execModal(QWidget* window)
{
    // Null window: nothing is shown and the answer is Rejected.
    if (!window) return QDialog::Rejected;
    // A QDialog answers with its own exec result, e.g. Accepted after accept().
    if (auto* dialog = qobject_cast<QDialog*>(window)) return dialog->exec();
    // A plain window shown modally: wait until it is hidden or gone.
    QPointer<QWidget> guard(window);
    QEventLoop loop;
    HideWatcher watcher(&loop);
    window->installEventFilter(&watcher);
    // The loop also ends if the window is deleted rather than hidden.
    QObject::connect(window, &QObject::destroyed, &loop, &QEventLoop::quit);
    // Set before show, because modality only takes effect when a window is shown.
    window->setWindowModality(Qt::ApplicationModal);
    window->show();
    loop.exec(QEventLoop::DialogExec);
    // The window may have been deleted while the loop ran; the guard then skips removing the
    // filter.
    if (guard) guard->removeEventFilter(&watcher);
    // A plain window carries no result code, so this path always answers Rejected; callers read
    // the outcome from the window's own fields.
    return QDialog::Rejected;
}
