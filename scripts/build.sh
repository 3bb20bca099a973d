#!/usr/bin/env bash
# Configures and builds into ${TAMLO_BUILD_DIR:-build}.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${TAMLO_BUILD_DIR:-$root/build}
launcher=()
# A compiler cache, where the machine has one, makes a rebuild in a second checkout cheap.
command -v ccache >/dev/null && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=${TAMLO_BUILD_TYPE:-RelWithDebInfo} "${launcher[@]}" >/dev/null
cmake --build "$build" -j "$(nproc)"
