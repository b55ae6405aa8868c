#!/usr/bin/env bash
# Runs every test, doing its own set-up on a fresh Debian 12 machine:
#   1. the release build (g++), its C++ unit tests (the kernel tests on every vector
#      target), the golden hashes, fuzz corpus replay and end-to-end tests in a real JVM
#      (java -Xcheck:jni) once per vector target (<test>.<target>, BMPJNI_TARGET set),
#      the export, page-size, NEEDED and instruction checks of the shared object;
#   2. the C++ unit tests built with clang, AddressSanitizer, LeakSanitizer and
#      UndefinedBehaviorSanitizer;
#   3. the C++ unit tests built with clang and ThreadSanitizer (scripts/tsan-test.sh);
#   4. the libFuzzer targets, each for a bounded time on the default target, then their
#      corpus on every other target (scripts/fuzz.sh; BMPJNI_FUZZ_SECONDS, default 20);
#   5. the unit tests, golden hashes and corpus replay for arm64-v8a, armeabi-v7a and x86
#      with gcc and clang under qemu-user, once per vector target of each, and the
#      contraction demonstration (scripts/cross-test.sh).
# The README's "Vector targets" section says what runs on which target.
# Every build treats warnings in the library as errors. BMPJNI_JOBS limits the parallel
# compilers (default: every processor). Each step's time is printed at the end.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
export BMPJNI_JOBS=${BMPJNI_JOBS:-$(nproc)}
jobs=$BMPJNI_JOBS
BMPJNI_CROSS=1 BMPJNI_SANITIZERS=1 bash "$root/scripts/setup.sh"

times=()
step_name="" step_start=0
step() {
  [ -n "$step_name" ] && times+=("$(printf '%5d s  %s' $(( $(date +%s) - step_start )) "$step_name")")
  step_name=$1 step_start=$(date +%s)
  [ -n "$step_name" ] && printf '\n==== %s\n' "$step_name"
  return 0
}

step "release build (g++) and all tests"
cmake -S "$root" -B "$root/build" -DCMAKE_BUILD_TYPE=Release -DBMPJNI_WERROR=ON >/dev/null
cmake --build "$root/build" -j "$jobs"
(cd "$root/build" && ctest --output-on-failure -j "$jobs")

step "clang build with AddressSanitizer, LeakSanitizer and UBSan: C++ unit tests"
cmake -S "$root" -B "$root/build-asan" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
  -DBMPJNI_SANITIZE=ON -DBMPJNI_WERROR=ON -DBMPJNI_JVM_TESTS=OFF -DBMPJNI_TOOL=OFF \
  -DBMPJNI_BENCHMARKS=OFF >/dev/null
cmake --build "$root/build-asan" -j "$jobs"
(cd "$root/build-asan" && ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 \
  UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 ctest --output-on-failure -j "$jobs" -L unit)

step "clang build with ThreadSanitizer: C++ unit tests"
bash "$root/scripts/tsan-test.sh"

step "fuzzing, ${BMPJNI_FUZZ_SECONDS:-20} s a target"
bash "$root/scripts/fuzz.sh"

step "cross-architecture tests: arm64-v8a, armeabi-v7a, x86 with gcc and clang"
bash "$root/scripts/cross-test.sh"

step ""
printf '\n==== all tests passed; time per step:\n'
printf '%s\n' "${times[@]}"
