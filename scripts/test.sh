#!/usr/bin/env bash
# Runs every test, doing its own set-up on a fresh Debian 12 machine:
#   1. the release build (g++), its C++ unit tests, the export and page-size checks and
#      the end-to-end tests in a real JVM (java -Xcheck:jni);
#   2. the C++ unit tests built with clang, AddressSanitizer and UndefinedBehaviorSanitizer;
# Both builds treat warnings in the library as errors.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
jobs=$(nproc)
bash "$root/scripts/setup.sh"

step() { printf '\n==== %s\n' "$*"; }

step "release build (g++) and all tests"
cmake -S "$root" -B "$root/build" -DCMAKE_BUILD_TYPE=Release -DBMPJNI_WERROR=ON >/dev/null
cmake --build "$root/build" -j "$jobs"
(cd "$root/build" && ctest --output-on-failure -j "$jobs")

step "clang build with AddressSanitizer and UndefinedBehaviorSanitizer: C++ unit tests"
cmake -S "$root" -B "$root/build-asan" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
  -DBMPJNI_SANITIZE=ON -DBMPJNI_WERROR=ON -DBMPJNI_JVM_TESTS=OFF -DBMPJNI_TOOL=OFF \
  -DBMPJNI_BENCHMARKS=OFF >/dev/null
cmake --build "$root/build-asan" -j "$jobs"
(cd "$root/build-asan" && ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 \
  UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 ctest --output-on-failure -j "$jobs" -L unit)
