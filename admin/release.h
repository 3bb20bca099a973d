#pragma once

#include <QString>

// What this build is, from the project version of the build files.
namespace Release {
// The release text offered updates are compared with: "2024.09.1"
// (year, two-digit month, patch).
QString version();
// The program file's version: major.minor.release.build ("2024.9.1.0").
QString build();
} // namespace Release
