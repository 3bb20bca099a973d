/*
 * Starts a private Xvfb server with the openbox window manager for tests that drive the program
 * through real key events, and runs X tools against that display. start() must come first: it
 * reads the display number Xvfb reports, waits until openbox has claimed the screen, then switches
 * the keyboard to German. Every later tool call goes through run(), which hands the child the
 * environment() carrying that display, so input helpers (type, key, scan) and queries
 * (waitForActive, activeTitle) all act on this server. The destructor stops the window manager
 * before the server.
 */
#include "support/XDisplay.h"

#include <QElapsedTimer>
#include <QStandardPaths>
#include <QTest>

namespace {

// Full path of a program found on PATH, or an empty string when there is none; callers treat empty
// as not installed.
QString tool(const char* name)
{
    return QStandardPaths::findExecutable(QLatin1String(name));
}

} // namespace

XDisplay::~XDisplay()
{
    stop(m_wm);
    stop(m_server);
}

QString XDisplay::missingTools()
{
    // Only these four are required; setxkbmap and import are checked where they are used and only
    // warn or return false. The first missing tool is the one reported.
    for (const char* name : {"Xvfb", "openbox", "xdotool", "xprop"})
        if (tool(name).isEmpty()) return QStringLiteral("%1 is not installed").arg(QLatin1String(name));
    return {};
}

bool XDisplay::start(QString* why)
{
    m_server.setProgram(tool("Xvfb"));
    // -displayfd 1 lets Xvfb choose a free display number and print it, newline-terminated, on its
    // standard output, so several test processes do not compete for one display; -nolisten tcp
    // keeps the server to local connections.
    m_server.setArguments({QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"),
                           QStringLiteral("0"), QStringLiteral("1280x1024x24"), QStringLiteral("-nolisten"),
                           QStringLiteral("tcp")});
    m_server.start();
    QByteArray number;
    QElapsedTimer t;
    t.start();
    // The number may arrive in pieces, so output is gathered in 200 ms slices until a newline
    // appears, 20 s pass, or Xvfb exits.
    while (!number.contains('\n') && t.elapsed() < 20000 && m_server.state() != QProcess::NotRunning) {
        m_server.waitForReadyRead(200);
        number += m_server.readAllStandardOutput();
    }
    // Without the newline the number is absent or incomplete; Xvfb's error output is passed on as
    // the reason.
    if (!number.contains('\n')) {
        *why =
            QStringLiteral("Xvfb did not start: ") + QString::fromLocal8Bit(m_server.readAllStandardError());
        return false;
    }
    // For example Xvfb prints "99\n", which becomes the display ":99".
    m_display = QLatin1Char(':') + QString::fromLatin1(number.trimmed());
    // The window manager is up when it owns the screen's selection. On a
    // loaded machine it may be slow, or end before it got the screen: it is
    // started once more then.
    for (int attempt = 0; attempt < 2; ++attempt) {
        // Ends a window manager left running by the first attempt; on the first pass nothing runs
        // and stop() returns at once.
        stop(m_wm);
        // m_display is already set here, so openbox attaches to this Xvfb and not to the desktop
        // of the machine.
        m_wm.setProcessEnvironment(environment());
        m_wm.setProgram(tool("openbox"));
        m_wm.setArguments({QStringLiteral("--sm-disable")});
        m_wm.start();
        QElapsedTimer waited;
        waited.start();
        // The wait ends early when openbox exits, which leads to the second attempt; after both
        // have failed, openbox's error output becomes the reason.
        while (waited.elapsed() < 30000 && m_wm.state() != QProcess::NotRunning) {
            QString wm;
            run(tool("xprop"), {QStringLiteral("-root"), QStringLiteral("_NET_SUPPORTING_WM_CHECK")}, &wm,
                5000);
            // xprop prints "window id" only once the window manager has set this property on the
            // root window; the keyboard is set only after that, and its result is the result of
            // start().
            if (wm.contains(QStringLiteral("window id"))) return germanKeyboard(why);
            QTest::qWait(100);
        }
    }
    *why = QStringLiteral("openbox did not start: ") + QString::fromLocal8Bit(m_wm.readAllStandardError());
    return false;
}

// The keyboard of a German desk: umlauts and ß have keys of their own. On
// the default US keyboard xdotool binds a spare key for each of them while
// it types; a program that reads its keys late (a loaded machine) may then
// meet a chord typed after the umlauts with the keyboard map of a moment
// later, and lose the chord's Alt.
bool XDisplay::germanKeyboard(QString* why) const
{
    const QString setxkbmap = tool("setxkbmap");
    if (setxkbmap.isEmpty()) {
        qWarning("setxkbmap is not installed: umlauts are typed on the US keyboard");
        return true;
    }
    // setxkbmap runs with run()'s environment, so only this display gets the German layout; a
    // missing setxkbmap is only a warning, a failing one fails start().
    if (run(setxkbmap, {QStringLiteral("-layout"), QStringLiteral("de")}, nullptr, 10000)) return true;
    *why = QStringLiteral("setxkbmap could not set the German keyboard");
    return false;
}

QProcessEnvironment XDisplay::environment() const
{
    // Starts from the test process's own environment so PATH and the program's folder variables
    // carry over; DISPLAY and QT_QPA_PLATFORM replace any values already there.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DISPLAY"), m_display);
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    return env;
}

bool XDisplay::run(const QString& program, const QStringList& args, QString* out, int timeoutMs) const
{
    QProcess p;
    p.setProcessEnvironment(environment());
    p.start(program, args);
    // A program that does not finish in time is killed and counts as failed; its output is not
    // read then, so out keeps its old value.
    if (!p.waitForFinished(timeoutMs)) {
        p.kill();
        p.waitForFinished(2000);
        return false;
    }
    // out receives the trimmed standard output even when the exit code is nonzero.
    if (out) *out = QString::fromUtf8(p.readAllStandardOutput()).trimmed();
    // True only for a normal exit with code 0.
    return p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

bool XDisplay::xdotool(const QStringList& args, QString* out, int timeoutMs) const
{
    return run(tool("xdotool"), args, out, timeoutMs);
}

bool XDisplay::waitForActive(const QString& prefix, int timeoutMs) const
{
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < timeoutMs) {
        QString active, focused;
        // The active window and the focused window must both carry the same title starting with
        // prefix; the chain stops at the first failing query and the loop tries again 100 ms later
        // until timeoutMs.
        if (xdotool({QStringLiteral("getactivewindow"), QStringLiteral("getwindowname")}, &active, 2000) &&
            xdotool({QStringLiteral("getwindowfocus"), QStringLiteral("-f"), QStringLiteral("getwindowname")},
                    &focused, 2000) &&
            active.startsWith(prefix) && focused == active) {
            // the program handles the activation before it reads keys
            QTest::qWait(500);
            return true;
        }
        QTest::qWait(100);
    }
    return false;
}

QString XDisplay::activeTitle() const
{
    QString name, ids;
    // Return values are ignored: a failed query leaves its string empty, and the message shows it
    // empty.
    xdotool({QStringLiteral("getactivewindow"), QStringLiteral("getwindowname")}, &name, 2000);
    // A name search for "." matches every visible window with a non-empty title; xdotool prints
    // one window id per line.
    xdotool({QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--name"),
             QStringLiteral(".")},
            &ids, 5000);
    QStringList all;
    for (const QString& id : ids.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        QString title;
        xdotool({QStringLiteral("getwindowname"), id}, &title, 2000);
        all << title;
    }
    return QStringLiteral("active: \"%1\", visible: \"%2\"").arg(name, all.join(QStringLiteral("\", \"")));
}

bool XDisplay::scan(const QString& code) const
{
    // Characters go out 20 ms apart; Return is sent only when typing succeeded.
    return xdotool({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("20"), code}) &&
           key(QStringLiteral("Return"));
}

bool XDisplay::type(const QString& text) const
{
    return xdotool({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("20"), text});
}

bool XDisplay::key(const QString& keys) const
{
    // Each blank-separated word becomes one argument of xdotool key, so "alt+d m" sends the chord
    // and then m; repeated blanks are dropped.
    return xdotool(QStringList{QStringLiteral("key")} + keys.split(QLatin1Char(' '), Qt::SkipEmptyParts));
}

bool XDisplay::screenshot(const QString& pngFile) const
{
    const QString import = tool("import");
    if (import.isEmpty()) {
        qWarning("ImageMagick's import is not installed: no screenshot %s", qPrintable(pngFile));
        return false;
    }
    // -window root captures the whole screen of the display in environment().
    if (!run(import, {QStringLiteral("-window"), QStringLiteral("root"), pngFile}, nullptr, 20000)) {
        qWarning("import could not take the screenshot %s", qPrintable(pngFile));
        return false;
    }
    return true;
}

void XDisplay::stop(QProcess& p)
{
    // A process that never started or has already ended is left alone, which lets the destructor
    // call stop() on both processes unconditionally.
    if (p.state() == QProcess::NotRunning) return;
    p.terminate();
    // Asks the process to end and allows 5 s, then kills it and waits another 5 s.
    if (!p.waitForFinished(5000)) {
        p.kill();
        p.waitForFinished(5000);
    }
}
