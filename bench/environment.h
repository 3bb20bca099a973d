#pragma once

#include <QString>

namespace Bench {

// The bench's own folder: /tmp/tamlo_bench (TAMLO_BENCH_DIR when set).
QString workDir();
// The library the commands use by default: workDir() + "/library.fdb".
QString defaultLibrary();

// Before anything touches the database or the settings: configuration and
// data folders of the bench's own (so the librarian's profiles and settings
// stay untouched, unless the caller set them), and dialogs that print to
// stderr and answer every question with No/Cancel, so a message of the data
// module never blocks a run.
void prepareProcess();

} // namespace Bench
