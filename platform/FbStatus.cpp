/*
 * Turns a Firebird status vector into a DbError that carries the engine's formatted text, every
 * ISC code with the string and number arguments that follow it, the SQLSTATE and SQL code, and one
 * main code. The master interface is fetched once and then kept for the whole process. rethrow
 * converts a caught FbException in the same way.
 */
#include "platform/FbStatus.h"

#include <QList>
#include <ibase.h>

using namespace Firebird;

namespace FbStatus {

IMaster* master()
{
    static IMaster* m = fb_get_master_interface();
    return m;
}

DbError toDbError(IStatus* status)
{
    char buf[8192];
    master()->getUtilInterface()->formatStatus(buf, sizeof buf, status);
    const intptr_t* v = status->getErrors();
    QList<long> codes;
    QList<DbError::Arguments> arguments;
    // The vector holds pairs of type and value, and isc_arg_cstring takes three slots (type,
    // length, pointer). Arguments are added to the code most recently read, so any that come
    // before the first code are dropped. Interpreted strings are stepped over without being
    // recorded.
    for (const intptr_t* p = v; p && *p != isc_arg_end;) {
        const intptr_t type = *p++;
        switch (type) {
        case isc_arg_gds:
            codes.append(long(*p));
            arguments.append(DbError::Arguments{long(*p++), {}});
            break;
        case isc_arg_string:
        case isc_arg_interpreted:
            if (!arguments.isEmpty() && type == isc_arg_string)
                arguments.last().values << QString::fromUtf8(reinterpret_cast<const char*>(*p));
            ++p;
            break;
        case isc_arg_number:
            if (!arguments.isEmpty()) arguments.last().values << QString::number(long(*p));
            ++p;
            break;
        case isc_arg_cstring:
            if (!arguments.isEmpty())
                arguments.last().values << QString::fromUtf8(reinterpret_cast<const char*>(p[1]), int(p[0]));
            p += 2;
            break;
        default:
            ++p;
            break;
        }
    }
    char state[6] = {0};
    fb_sqlstate(state, const_cast<ISC_STATUS*>(reinterpret_cast<const ISC_STATUS*>(v)));
    const int sqlCode = int(isc_sqlcode(reinterpret_cast<const ISC_STATUS*>(v)));
    // Example: codes {isc_dsql_error, isc_random, X} give X. If the codes are only
    // {isc_dsql_error}, the fallback below takes that one, and with no codes at all the value
    // stays 0.
    long gds = 0;
    for (long c : codes) {
        // Skip the generic wrappers to reach the code that says what happened.
        if (c == isc_dsql_error || c == isc_random) continue;
        gds = c;
        break;
    }
    if (!gds && !codes.isEmpty()) gds = codes.first();
    return DbError(QString::fromUtf8(buf).trimmed(), gds, sqlCode, QString::fromLatin1(state), codes,
                   arguments);
}

void rethrow(const FbException& e)
{
    throw toDbError(e.getStatus());
}

} // namespace FbStatus
