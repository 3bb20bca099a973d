#include "platform/Shell.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QProcess>
#include <QUrl>

namespace {

struct State
{
    bool recording = false;
    QStringList calls;
};

State& state()
{
    static State s;
    return s;
}

// A path (absolute, relative or with a Windows drive letter) opens as a local
// file; "https://...", "mailto:..." and the like as the URL they are.
QUrl toUrl(const QString& fileOrUrl)
{
    const QUrl url(fileOrUrl, QUrl::StrictMode);
    if (url.isValid() && url.scheme().size() > 1 && !QFileInfo::exists(fileOrUrl)) return url;
    return QUrl::fromLocalFile(QFileInfo(fileOrUrl).absoluteFilePath());
}

} // namespace

namespace Shell {

bool open(const QString& fileOrUrl)
{
    if (state().recording) {
        state().calls << QStringLiteral("open ") + fileOrUrl;
        return true;
    }
    const QUrl url = toUrl(fileOrUrl);
    // QDesktopServices needs the GUI application; tools without one ask xdg-open.
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance())) return QDesktopServices::openUrl(url);
    return QProcess::startDetached(QStringLiteral("xdg-open"), {url.toString(QUrl::FullyEncoded)});
}

bool start(const QString& program, const QStringList& arguments)
{
    if (state().recording) {
        QStringList call{QStringLiteral("start"), program};
        call << arguments;
        state().calls << call.join(QLatin1Char(' '));
        return true;
    }
    return QProcess::startDetached(program, arguments);
}

void setRecording(bool on)
{
    state().recording = on;
}

bool isRecording()
{
    return state().recording;
}

QStringList recorded()
{
    return state().calls;
}

void clearRecorded()
{
    state().calls.clear();
}

} // namespace Shell
