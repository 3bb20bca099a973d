#pragma once

#include <QString>
#include <QStringList>

// "Open with the associated program" (ShellExecute). Tests switch it to
// recording: nothing is started, every call is kept.
namespace Shell {
bool open(const QString& fileOrUrl);
// Starts a program with arguments, detached.
bool start(const QString& program, const QStringList& arguments);
void setRecording(bool on);
bool isRecording();
QStringList recorded(); // "open <x>" / "start <program> <args...>"
void clearRecorded();
} // namespace Shell
