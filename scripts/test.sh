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
#      contraction demonstration (scripts/cross-test.sh);
#   6. the limit run (tests/limits/limit_run.cpp) at element counts just under 2^31:
#      doDither at the heights of its last strips, built with UndefinedBehaviorSanitizer,
#      when the machine has 12 GiB available (MemAvailable; else a line says so); with
#      --huge also every method at every limit size in the release build.
# The README's "Vector targets" section says what runs on which target.
# Every build treats warnings in the library as errors. BMPJNI_JOBS limits the parallel
# compilers (default: every processor). Each step's time is printed at the end.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
huge=0
for arg in "$@"; do
  case $arg in
    --huge) huge=1 ;;
    *) echo "usage: scripts/test.sh [--huge]" >&2; exit 2 ;;
  esac
done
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

step "limit run at element counts just under 2^31"
available_gib=$(( $(awk '/^MemAvailable:/ {print $2}' /proc/meminfo) / 1024 / 1024 ))
# doDither one pixel wide at the heights of its last strips (CI: the largest only, about
# 10 minutes), built with UndefinedBehaviorSanitizer alone
# (AddressSanitizer's shadow of an 8 GiB picture makes it several times slower), so that
# an overflow whose write lands in mapped memory still stops the run.
sanitized_limits() {
  cmake -S "$root" -B "$root/build-ubsan" -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DBMPJNI_UBSAN=ON -DBMPJNI_WERROR=ON \
    -DBMPJNI_JVM_TESTS=OFF -DBMPJNI_TOOL=OFF -DBMPJNI_BENCHMARKS=OFF -DBMPJNI_GOLDEN=OFF >/dev/null
  cmake --build "$root/build-ubsan" -j "$jobs" --target limit_run
  UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 "$root/build-ubsan/tests/limit_run" "$@"
}
if (( huge )); then
  sanitized_limits "doDither 1x2147483647" "doDither 1x2147483640" "doDither 1x2147483632"
  "$root/build/tests/limit_run"
elif (( available_gib >= 12 )); then
  sanitized_limits --ci
else
  echo "limit run skipped: ${available_gib} GiB available, it needs 12 GiB (scripts/test.sh --huge runs all of it)"
fi

step ""
printf '\n==== all tests passed; time per step:\n'
printf '%s\n' "${times[@]}"
