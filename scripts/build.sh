#!/usr/bin/env bash
# Installs what is missing, then configures and builds the library, the Java tool, the
# tests and the benchmarks into build/ (or $BMPJNI_BUILD_DIR).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${BMPJNI_BUILD_DIR:-$root/build}
bash "$root/scripts/setup.sh"
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release "$@" >/dev/null
cmake --build "$build" -j "$(nproc)"
