/*
 * Builds and appends plain-text log entries in the common data folder. formatEntry assembles an
 * error entry from a timestamp, message, exception class, mask name and a description of the
 * sending object; append writes it through appendText. Writes that fail only log a warning under
 * the tamlo.errorlog category and return false, which append and appendDiagnostic ignore. The
 * active mask comes from a function pointer set by setActiveMaskProvider. The application-calls
 * log is written separately, with its folder made first.
 */
#include "platform/ErrorLog.h"

#include "platform/Clock.h"
#include "platform/Paths.h"

#include <QDir>
#include <QFile>
#include <QLoggingCategory>
#include <QObject>

Q_LOGGING_CATEGORY(lcErrorLog, "tamlo.errorlog")

namespace {

// Stays null until setActiveMaskProvider is called; activeMask() then returns an empty string.
QString (*g_activeMask)() = nullptr;

const QString separator = QString(48, QLatin1Char('#'));

QString timestamp()
{
    return Clock::now().toString(QStringLiteral("dd.MM.yyyy hh:mm:ss"));
}

// The kinds of control whose name the log gives: buttons and check boxes,
// memos, grids, edits (also data-bound), navigators, combo boxes (also
// lookup), date edits and queries. Decided by class name so that this file
// needs no widget headers.
bool isNamedKind(const QObject* o)
{
    static const char* const kinds[] = {
        "QAbstractButton", "QPlainTextEdit", "QTextEdit", "QAbstractItemView", "QLineEdit",
        "QDateTimeEdit", // also QDateEdit
        "QComboBox",       "DBNavigator",    "Dataset",
    };
    for (const char* kind : kinds)
        if (o->inherits(kind)) return true;
    return false;
}

QString objectText(const QObject* sender)
{
    if (!sender) return QStringLiteral("Unknown");
    const QString cls = QString::fromLatin1(sender->metaObject()->className());
    // For example, a QPushButton named "okBtn" gives "QPushButton:okBtn", while a QLabel, which is
    // none of the listed kinds, gives "QLabel:Unknown"; a null sender gives just "Unknown".
    return cls + QLatin1Char(':') + (isNamedKind(sender) ? sender->objectName() : QStringLiteral("Unknown"));
}

bool appendText(const QString& file, const QString& text)
{
    QFile f(file);
    // Unlike appendApplicationCall, this does not create the folder, so a missing common data
    // folder makes the open fail and the entry is lost.
    if (!f.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Text)) {
        qCWarning(lcErrorLog) << "cannot write" << file << f.errorString();
        return false;
    }
    const QByteArray bytes = text.toUtf8();
    // A short write counts as a failure just like a failed open.
    if (f.write(bytes) != bytes.size()) {
        qCWarning(lcErrorLog) << "cannot write" << file << f.errorString();
        return false;
    }
    return true;
}

} // namespace

namespace ErrorLog {

QString path()
{
    return Paths::commonData() + QStringLiteral("/Error.log");
}

QString formatEntry(const QString& message, const QString& exceptionClass, const QString& activeMask,
                    const QObject* sender)
{
    QString entry;
    entry += timestamp() + QStringLiteral(" :--> ") + message + QLatin1Char('\n');
    entry += QStringLiteral("Exception Classname: ") + exceptionClass + QLatin1Char('\n');
    entry += QStringLiteral("Mask: ") + activeMask + QLatin1Char('\n');
    entry += QStringLiteral("Object:") + objectText(sender) + QLatin1Char('\n');
    entry += separator + QLatin1Char('\n');
    return entry;
}

void append(const QString& message, const QString& exceptionClass, const QString& activeMask,
            const QObject* sender)
{
    appendText(path(), formatEntry(message, exceptionClass, activeMask, sender));
}

void appendDiagnostic(const QString& file, const QStringList& lines)
{
    QString entry = timestamp() + QLatin1Char('\n');
    for (const QString& line : lines)
        entry += line + QLatin1Char('\n');
    entry += separator + QLatin1Char('\n') + QLatin1Char('\n');
    appendText(file, entry);
}

void setActiveMaskProvider(QString (*provider)())
{
    g_activeMask = provider;
}

QString activeMask()
{
    return g_activeMask ? g_activeMask() : QString();
}

QString applicationCallsLog()
{
    return QDir(Paths::commonData()).filePath(QStringLiteral("ApplicationCalls.log"));
}

void appendApplicationCall(const QString& line, bool developmentTrace)
{
    // An environment variable that is set but empty counts as unset here, so development traces
    // stay off.
    if (developmentTrace && qEnvironmentVariableIsEmpty("TAMLO_DEV_TRACE")) return;
    QDir().mkpath(Paths::commonData());
    QFile file(applicationCallsLog());
    // Failures are dropped without the warning that appendText gives.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Text)) return;
    file.write(line.toUtf8() + '\n');
}

} // namespace ErrorLog
