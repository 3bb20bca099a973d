#include "platform/Shell.h"

#include "platform/Dialogs.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QProcess>
#include <QStandardPaths>
#include <QUrl>

namespace {

struct State
{
    bool recording = false;
    bool recordedOpenFails = false;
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

bool tell(const QString& fileOrUrl, Shell::OpenFailure failure)
{
    Dialogs::instance().warning(Shell::cannotOpenMessage(fileOrUrl, failure));
    return false;
}

// xdg-open's exit codes: 2 file not found, 3 no program for it, others failed.
Shell::OpenFailure failureOf(int exitCode)
{
    if (exitCode == 2) return Shell::OpenFailure::NotFound;
    if (exitCode == 3) return Shell::OpenFailure::NoProgram;
    return Shell::OpenFailure::Failed;
}

// Runs the desktop's opener and watches how it ends: it reports a missing
// program only through its exit code. It may run as long as the opened
// program does; its output goes where ours goes, so that nothing the opened
// program writes hits a closed pipe.
bool openWith(const QString& opener, const QUrl& url, const QString& fileOrUrl)
{
    auto* process = new QProcess(QCoreApplication::instance());
    process->setProgram(opener);
    process->setArguments({url.isLocalFile() ? url.toLocalFile() : url.toString(QUrl::FullyEncoded)});
    process->setProcessChannelMode(QProcess::ForwardedChannels);
    process->setStandardInputFile(QProcess::nullDevice());
    QObject::connect(process, &QProcess::finished, process,
                     [process, fileOrUrl](int exitCode, QProcess::ExitStatus status) {
                         process->deleteLater();
                         if (status == QProcess::NormalExit && exitCode != 0)
                             tell(fileOrUrl, failureOf(exitCode));
                     });
    process->start();
    if (!process->waitForStarted()) {
        delete process;
        return tell(fileOrUrl, Shell::OpenFailure::NoProgram);
    }
    return true;
}

} // namespace

namespace Shell {

bool open(const QString& fileOrUrl)
{
    if (state().recording) {
        state().calls << QStringLiteral("open ") + fileOrUrl;
        if (state().recordedOpenFails) return tell(fileOrUrl, OpenFailure::NoProgram);
        return true;
    }
    const QUrl url = toUrl(fileOrUrl);
    if (url.isLocalFile() && !QFileInfo::exists(url.toLocalFile()))
        return tell(fileOrUrl, OpenFailure::NotFound);
    const QString opener = QStandardPaths::findExecutable(QStringLiteral("xdg-open"));
    if (!opener.isEmpty() && QCoreApplication::instance()) return openWith(opener, url, fileOrUrl);
    // Without xdg-open: Qt's own search for a launcher (desktop tools, browsers).
    const bool started =
        qobject_cast<QGuiApplication*>(QCoreApplication::instance()) ? QDesktopServices::openUrl(url) : false;
    return started || tell(fileOrUrl, OpenFailure::NoProgram);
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
    state().recordedOpenFails = false;
}

void setRecordedOpenFails(bool fails)
{
    state().recordedOpenFails = fails;
}

QString cannotOpenMessage(const QString& fileOrUrl, OpenFailure failure)
{
    const bool file = toUrl(fileOrUrl).isLocalFile();
    const QString head = file ? QStringLiteral("Die Datei „%1“ konnte nicht geöffnet werden.").arg(fileOrUrl)
                              : QStringLiteral("Der Link „%1“ konnte nicht geöffnet werden.").arg(fileOrUrl);
    switch (failure) {
    case OpenFailure::NotFound:
        return head + QStringLiteral(" Die Datei wurde nicht gefunden.");
    case OpenFailure::NoProgram:
        return head +
               (file ? QStringLiteral(" Es ist kein Programm zum Öffnen dieser Art von Dateien eingerichtet.")
                     : QStringLiteral(" Es ist kein Programm zum Öffnen dieser Art von Links eingerichtet."));
    case OpenFailure::Failed:
        break;
    }
    return head + QStringLiteral(" Das Programm, das dafür eingerichtet ist, hat einen Fehler gemeldet.");
}

} // namespace Shell
