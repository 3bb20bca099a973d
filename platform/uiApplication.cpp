/*
 * Catches exceptions that escape event handling in notify, writes them to the error log with the
 * exception's class name, and shows them in an error dialog. handleException rethrows the stored
 * exception to sort it by type. AbortOperation is dropped, and the unexpected-dialog exception
 * only goes to a warning. A DbError logs one message and shows its German one, while other
 * std::exceptions and unknown types use the same text for both.
 */
#include "platform/uiApplication.h"

#include "platform/Dataset.h"
#include "platform/DbError.h"
#include "platform/Dialogs.h"
#include "platform/ErrorLog.h"

#include <QLoggingCategory>
#include <cstdlib>
#include <cxxabi.h>
#include <memory>
#include <typeinfo>

Q_LOGGING_CATEGORY(lcApplication, "tamlo.application")

namespace {

QString demangle(const char* name)
{
    if (!name) return QStringLiteral("unknown");
    int status = 0;
    // __cxa_demangle returns malloc'd memory, which std::free releases. If demangling fails, the
    // raw mangled name is used.
    std::unique_ptr<char, void (*)(void*)> readable(abi::__cxa_demangle(name, nullptr, nullptr, &status),
                                                    std::free);
    return QString::fromLatin1(status == 0 && readable ? readable.get() : name);
}

void report(const QString& logMessage, const QString& shownMessage, const QString& exceptionClass,
            QObject* receiver)
{
    ErrorLog::append(logMessage, exceptionClass, ErrorLog::activeMask(), receiver);
    // Showing the dialog can itself throw, and catching that here keeps it from escaping the
    // exception handler.
    try {
        Dialogs::instance().error(shownMessage);
    } catch (...) {
        // Nothing may escape the hook; the entry is in the log already.
        qCWarning(lcApplication) << "could not show the error:" << shownMessage;
    }
}

} // namespace

TamloApplication::TamloApplication(int& argc, char** argv) : QApplication(argc, argv) {}

bool TamloApplication::notify(QObject* receiver, QEvent* event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (abi::__forced_unwind&) {
        throw; // thread cancellation must go on unwinding
    } catch (...) {
        handleException(std::current_exception(), receiver);
        // Reports the event as not handled, and the application keeps running.
        return false;
    }
}

void TamloApplication::handleException(std::exception_ptr error, QObject* receiver)
{
    if (!error) return;
    try {
        std::rethrow_exception(error);
    } catch (const AbortOperation&) {
        // The librarian has been told already.
    } catch (const ScriptedDialogs::UnexpectedDialog& e) {
        // Only tests get here; the text waits in ScriptedDialogs::unexpected().
        qCWarning(lcApplication) << "unexpected dialog:" << e.text;
    } catch (const DbError& e) {
        report(e.message(), e.germanMessage(), QStringLiteral("DbError"), receiver);
    } catch (const std::exception& e) {
        const QString message = QString::fromUtf8(e.what());
        report(message, message, demangle(typeid(e).name()), receiver);
    } catch (...) {
        // For a non-std exception only the type's name is known, and it may be null.
        const std::type_info* type = abi::__cxa_current_exception_type();
        report(QStringLiteral("Unbekannter Fehler"), QStringLiteral("Unbekannter Fehler"),
               demangle(type ? type->name() : nullptr), receiver);
    }
}
