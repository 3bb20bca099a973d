#pragma once

#include <QString>
#include <QStringList>

// "Open with the associated program" (ShellExecute). Tests switch it to
// recording: nothing is started, every call is kept.
namespace Shell {
// Hands a file or link to the program the desktop associates with it. When
// that cannot be done the librarian is told in German, with the path: at
// once (a missing file, no way to open anything) with false as the result,
// or as soon as the desktop's opener reports that it failed (no program is
// set up for this kind of file), which it does only after it was started.
bool open(const QString& fileOrUrl);
// Starts a program with arguments, detached.
bool start(const QString& program, const QStringList& arguments);
void setRecording(bool on);
bool isRecording();
QStringList recorded(); // "open <x>" / "start <program> <args...>"
void clearRecorded();
// While recording: open() acts as on a system with no program for the file
// or link (it tells and returns false). Cleared by clearRecorded().
void setRecordedOpenFails(bool fails);

// Why a file or link could not be opened.
enum class OpenFailure
{
    NotFound,  // the file does not exist
    NoProgram, // nothing is set up to open this kind of file or link
    Failed     // the program that was to open it reported an error
};
// The German message for the librarian.
QString cannotOpenMessage(const QString& fileOrUrl, OpenFailure failure);
} // namespace Shell
