#pragma once

#include "bench/library.h"

#include <QString>

namespace Bench {

struct BuildOptions
{
    LibrarySize size;
    QString file;
    // Switch the search indices off during the load and on afterwards (one
    // rebuild per index instead of an update per row).
    bool toggleIndices = true;
    // Forced writes off during the load, back on before the library is
    // handed over (the figures run with the engine's safe default).
    bool asyncLoad = true;
};

// Copies the empty database to options.file and fills it with the library,
// printing how long each part took; then checks the result (verify.h). The
// file appears under its name only when both succeeded. Returns false on
// failure (the reason is printed).
bool buildLibrary(const BuildOptions& options);

} // namespace Bench
