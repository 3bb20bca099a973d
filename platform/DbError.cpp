/*
 * Builds database errors whose what() carries the engine's text, looks up the arguments of one
 * status code, and puts a German explanation for the user ahead of that text for lock conflicts
 * and duplicate keys.
 */
#include "platform/DbError.h"

DbError::DbError(const QString& message, long gdsCode, int sqlCode, const QString& sqlState,
                 QList<long> codes, QList<Arguments> arguments)
    : std::runtime_error(message.toStdString()), m_message(message), m_gdsCode(gdsCode), m_sqlCode(sqlCode),
      m_sqlState(sqlState), m_codes(std::move(codes)), m_arguments(std::move(arguments))
{
}

QStringList DbError::argumentsOf(long code) const
{
    // The first entry with the code wins; a code that is absent gives an empty list.
    for (const Arguments& a : m_arguments)
        if (a.code == code) return a.values;
    return {};
}

QString DbError::germanMessage() const
{
    // Lock conflicts are checked first, so an error carrying both kinds of code gets the lock
    // sentence; the engine text always follows after a blank line.
    if (isLockConflict())
        return QStringLiteral("Der Datensatz wird gerade an einem anderen Arbeitsplatz bearbeitet.\n"
                              "Bitte versuchen Sie es in einigen Sekunden noch einmal.\n\n") +
               m_message;
    if (isUniqueViolation())
        return QStringLiteral("Diesen Eintrag gibt es schon: ein anderer Datensatz hat denselben Namen oder "
                              "Schlüssel.\n\n") +
               m_message;
    return m_message;
}
