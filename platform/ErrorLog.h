#pragma once

#include <QString>
#include <QStringList>
#include <exception>

class QObject;

// "Error.log" in the common data folder: the application-wide exception hook
// appends an entry per error that no operation caught.
namespace ErrorLog {
// The path of the log (Paths::commonData() + "/Error.log").
QString path();
// Writes one entry in the log's format:
//   <dd.MM.yyyy hh:mm:ss> :--> <message>
//   Exception Classname: <class>
//   Mask: <active mask>
//   Object:<class of the control>:<component name or Unknown>
//   ################################################ (48)
void append(const QString& message, const QString& exceptionClass, const QString& activeMask,
            const QObject* sender);
// The entry as text (for tests and append()).
QString formatEntry(const QString& message, const QString& exceptionClass, const QString& activeMask,
                    const QObject* sender);
// Diagnostic entries of the profile store: date and time, a line per text,
// 48 "#" and an empty line, appended to the given file.
void appendDiagnostic(const QString& file, const QStringList& lines);
// "ApplicationCalls.log" in the common data folder: one line per call of an
// outside program or service (folder and file are made when missing; errors
// are ignored). Development traces write only while TAMLO_DEV_TRACE is set.
void appendApplicationCall(const QString& line, bool developmentTrace = false);
QString applicationCallsLog();
// Where the active window's name comes from (the data module's fActiveMask).
void setActiveMaskProvider(QString (*provider)());
// The provider's answer; empty without one.
QString activeMask();
} // namespace ErrorLog
