#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>

// A real X server for tests that drive the program as a person does: Xvfb on
// a display it picks itself with a German keyboard, the window manager
// openbox on it, and the X tools (xdotool, xprop, ImageMagick's import) run
// against that display.
// Keys reach the program as real key events through XTest.
class XDisplay
{
public:
    ~XDisplay();

    // Why the tools that a test on a real display needs are not there; empty
    // when they are (Xvfb, openbox, xdotool, xprop).
    static QString missingTools();

    bool start(QString* why);
    const QString& display() const { return m_display; }

    // The system environment with DISPLAY set to this server and Qt on xcb.
    QProcessEnvironment environment() const;

    bool run(const QString& program, const QStringList& args, QString* out, int timeoutMs) const;
    bool xdotool(const QStringList& args, QString* out = nullptr, int timeoutMs = 10000) const;

    // Waits until the active window, which also holds the keyboard focus,
    // has a title that starts with prefix (Qt adds the program's name behind
    // a window's own title).
    bool waitForActive(const QString& prefix, int timeoutMs = 30000) const;
    // For a failure message: the visible windows, the active one first.
    QString activeTitle() const;

    // What a scanner sends: the digits, then Enter, as key events.
    bool scan(const QString& code) const;
    // Text as typed on the keyboard, umlauts included.
    bool type(const QString& text) const;
    // Keys and chords in xdotool's names, one after the other, separated by
    // blanks ("Tab Tab", "alt+d m", "ctrl+Insert").
    bool key(const QString& keys) const;

    // The whole screen as a PNG file (ImageMagick's import); false with a
    // warning when import is missing or fails.
    bool screenshot(const QString& pngFile) const;

    // Ends a process: terminate, then kill when it does not end.
    static void stop(QProcess& p);

private:
    bool germanKeyboard(QString* why) const;

    QProcess m_server;
    QProcess m_wm;
    QString m_display;
};
