#!/usr/bin/env bash
# Builds the C++ unit tests with clang and ThreadSanitizer and runs them: the
# concurrency test calls every entry point from many threads at once, and any data race
# fails the run.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${BMPJNI_TSAN_BUILD_DIR:-$root/build-tsan}
BMPJNI_SANITIZERS=1 bash "$root/scripts/setup.sh"
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
  -DBMPJNI_TSAN=ON -DBMPJNI_WERROR=ON -DBMPJNI_JVM_TESTS=OFF -DBMPJNI_TOOL=OFF \
  -DBMPJNI_BENCHMARKS=OFF >/dev/null
cmake --build "$build" -j "${BMPJNI_JOBS:-4}" --target unit_tests
TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1 "$build/tests/unit_tests" --gtest_brief=1
