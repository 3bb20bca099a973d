#include "admin/release.h"

// Both come from the build files (the project version); only this file knows them.
#ifndef TAMLO_RELEASE
#error "TAMLO_RELEASE is set by the build files"
#endif
#ifndef TAMLO_BUILD
#error "TAMLO_BUILD is set by the build files"
#endif

namespace Release {

QString version()
{
    return QStringLiteral(TAMLO_RELEASE);
}

QString build()
{
    return QStringLiteral(TAMLO_BUILD);
}

} // namespace Release
