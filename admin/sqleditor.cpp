/*
 * Runs an administrator's typed SQL through the data module's scratch query. A SELECT is opened so
 * its rows can be shown; any other statement needs a Yes to the confirmation and is then executed
 * on the connection itself. Every exception becomes a kind name plus a message, shown as one
 * error.
 */
#include "admin/sqleditor.h"

#include "data/dmTamlo.h"
#include "platform/DbError.h"
#include "platform/Dialogs.h"

#include <new>
#include <stdexcept>

namespace SqlEditor {

bool isSelect(const QString& text)
{
    // Texts shorter than six characters are compared whole, so "sel" is not a SELECT.
    return text.left(6).toUpper() == QLatin1String("SELECT");
}

// "select 1 ; ;" becomes "select 1": trimming is repeated after each chop so that blanks between
// terminators do not stop the loop.
QString statementOf(const QString& text)
{
    QString s = text.trimmed();
    while (s.endsWith(QLatin1Char(';'))) {
        s.chop(1);
        s = s.trimmed();
    }
    return s;
}

QString errorKind(const std::exception& error)
{
    // DbError is tested first, so a database error that also derives from another checked type
    // still reports as EDatabaseError.
    if (dynamic_cast<const DbError*>(&error)) return QStringLiteral("EDatabaseError");
    if (dynamic_cast<const std::bad_alloc*>(&error)) return QStringLiteral("EOutOfMemory");
    if (dynamic_cast<const std::logic_error*>(&error)) return QStringLiteral("EInvalidOperation");
    return QStringLiteral("Exception");
}

QString errorText(const QString& kind, const QString& message)
{
    return kind + QStringLiteral(" error raised, with message : ") + QStringLiteral("\n\r") + message;
}

namespace {

QString messageOf(const std::exception& error)
{
    // Database errors show their German text; any other error shows what() decoded as local 8-bit.
    if (const auto* db = dynamic_cast<const DbError*>(&error)) return db->germanMessage();
    return QString::fromLocal8Bit(error.what());
}

} // namespace

Result run(Tdmtamlo_sql& dm, const QString& text)
{
    Result result;
    Dataset* query = dm.qryGeneric;
    try {
        // The scratch query is closed and its parameters cleared before the new text is set, so
        // nothing from the previous statement carries over.
        query->close();
        query->clearParams();
        query->setSQL(statementOf(text));
        if (isSelect(text)) {
            query->open();
            result.outcome = Outcome::Rows;
            return result;
        }
        // Declining leaves the query closed with the new text set, and nothing runs.
        if (Dialogs::instance().message(kConfirmation, Dialogs::Icon::Question, Dialogs::Buttons::YesNo) !=
            Dialogs::Button::Yes) {
            result.outcome = Outcome::Declined;
            return result;
        }
        // A change runs on the connection, not on the query, and its row count becomes affected.
        result.affected = dm.ZConnection1->execute(statementOf(text));
        result.outcome = Outcome::Executed;
    } catch (const std::exception& e) {
        Dialogs::instance().error(errorText(errorKind(e), messageOf(e)));
        result.outcome = Outcome::Failed;
    }
    return result;
}

} // namespace SqlEditor
