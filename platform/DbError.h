#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <stdexcept>

// A database error with Firebird's numbers and the engine's full message text.
class DbError : public std::runtime_error
{
public:
    // The ISC error codes the program reacts to.
    enum Code : long
    {
        UniqueKey = 335544665,       // isc_unique_key_violation
        NoDup = 335544349,           // isc_no_dup (unique index)
        ForeignKey = 335544466,      // isc_foreign_key
        LockConflict = 335544345,    // isc_lock_conflict
        Deadlock = 335544336,        // isc_deadlock
        UpdateConflict = 335544451,  // isc_update_conflict
        LockTimeout = 335544510,     // isc_lock_timeout
        BadOds = 335544379,          // isc_wrong_ods "unsupported on-disk structure"
        NetworkError = 335544721,    // isc_network_error
        IoError = 335544344,         // isc_io_error
        LoginFailed = 335544472,     // isc_login
        CheckConstraint = 335544558, // isc_check_constraint
        NotNull = 335544347,         // isc_not_valid (validation error, e.g. NOT NULL)
        UserException = 335544517,   // isc_except (exception raised by a procedure)
        AlreadyOpened = 335545107,   // isc_already_opened: the file is open in another engine instance
    };

    // The arguments that follow one code in the status vector (file names,
    // operation names, version numbers), in order, numbers as text.
    struct Arguments
    {
        long code = 0;
        QStringList values;
    };

    DbError(const QString& message, long gdsCode = 0, int sqlCode = 0, const QString& sqlState = {},
            QList<long> codes = {}, QList<Arguments> arguments = {});

    // The engine's full message text (all lines of the status vector).
    const QString& message() const { return m_message; }
    // The first significant ISC code of the status vector (0 when none).
    long gdsCode() const { return m_gdsCode; }
    // All ISC codes of the status vector, in order.
    const QList<long>& codes() const { return m_codes; }
    bool hasCode(long code) const { return m_codes.contains(code) || m_gdsCode == code; }
    // The arguments of the first occurrence of code (empty when it is absent).
    QStringList argumentsOf(long code) const;
    int sqlCode() const { return m_sqlCode; }
    const QString& sqlState() const { return m_sqlState; }

    bool isUniqueViolation() const { return hasCode(UniqueKey) || hasCode(NoDup); }
    bool isForeignKeyViolation() const { return hasCode(ForeignKey); }
    bool isLockConflict() const
    {
        return hasCode(LockConflict) || hasCode(Deadlock) || hasCode(UpdateConflict) || hasCode(LockTimeout);
    }

    // A German sentence for the librarian where the program knows one (lock
    // conflicts), else the engine's text.
    QString germanMessage() const;

private:
    QString m_message;
    long m_gdsCode = 0;
    int m_sqlCode = 0;
    QString m_sqlState;
    QList<long> m_codes;
    QList<Arguments> m_arguments;
};
