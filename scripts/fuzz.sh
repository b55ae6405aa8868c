#!/usr/bin/env bash
# Builds the libFuzzer targets (clang, -fsanitize=fuzzer,address,undefined) and runs
# each for SECONDS (default 20, or $BMPJNI_FUZZ_SECONDS), all targets at once, starting from the seed corpus in
# tests/fuzz/corpus. Fails on any finding; a crashing input is kept in
# build-fuzz/artifacts/ (rerun it with: build-fuzz/tests/fuzz/TARGET FILE).
# The fuzzing runs on the default vector target; then the whole corpus (seeds and what
# the run added) is replayed once on every other target this processor runs, with
# BMPJNI_TARGET set (BMPJNI_FUZZ_TARGETS="AVX2 reference" names them instead).
#
# Usage: scripts/fuzz.sh [SECONDS]     (BMPJNI_FUZZ_WORKERS=N runs N workers per target)
set -uo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
seconds=${1:-${BMPJNI_FUZZ_SECONDS:-20}}
workers=${BMPJNI_FUZZ_WORKERS:-1}
build=${BMPJNI_FUZZ_BUILD_DIR:-$root/build-fuzz}
BMPJNI_SANITIZERS=1 bash "$root/scripts/setup.sh" || { echo "fuzz: setup failed"; exit 1; }

start=$(date +%s)
mkdir -p "$build"
echo "==== building the fuzz targets in $build"
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
  -DCMAKE_C_FLAGS=-fsanitize=fuzzer-no-link -DCMAKE_CXX_FLAGS=-fsanitize=fuzzer-no-link \
  -DBMPJNI_SANITIZE=ON -DBMPJNI_FUZZERS=ON -DBMPJNI_GOLDEN=OFF \
  -DBMPJNI_JVM_TESTS=OFF -DBMPJNI_TOOL=OFF -DBMPJNI_BENCHMARKS=OFF >"$build/configure.log" 2>&1 \
  || { cat "$build/configure.log"; echo "fuzz: configure failed"; exit 1; }
cmake --build "$build" -j "${BMPJNI_JOBS:-4}" --target fuzz_jni fuzz_plain target_probe >"$build/build.log" 2>&1 \
  || { tail -40 "$build/build.log"; echo "fuzz: build failed"; exit 1; }

targets=(jni plain)
mkdir -p "$build/artifacts"
parallel=()
[ "$workers" -gt 1 ] && parallel=(-jobs="$workers" -workers="$workers")
pids=()
for t in "${targets[@]}"; do
  work=$build/corpus/$t
  run=$build/run-$t  # libFuzzer's job logs (fuzz-N.log) land in the working folder
  rm -rf "$run"; mkdir -p "$work" "$run"
  (
    cd "$run" &&
    ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:allocator_may_return_null=1 \
    UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
    "$build/tests/fuzz/fuzz_$t" "$work" "$root/tests/fuzz/corpus/$t" \
      -max_total_time="$seconds" -timeout=20 -rss_limit_mb=4096 -max_len=8192 \
      "${parallel[@]}" -print_final_stats=1 \
      -artifact_prefix="$build/artifacts/$t-" >"$run/fuzz.log" 2>&1
  ) &
  pids+=($!)
done
failed=0
summary=()
for i in "${!targets[@]}"; do
  t=${targets[$i]}
  if wait "${pids[$i]}"; then status=ok; else status=FINDING; failed=1; fi
  logs=("$build/run-$t"/*.log)
  runs=$(cat "${logs[@]}" | grep -oE 'stat::number_of_executed_units: *[0-9]+' | grep -oE '[0-9]+$' |
         awk '{n += $1} END {print n+0}')
  cov=$(cat "${logs[@]}" | grep -oE 'cov: [0-9]+' | tail -1)
  summary+=("$(printf 'fuzz_%-6s %-8s %s s x %s worker(s), %s runs, %s, corpus %s files' "$t" "$status" \
    "$seconds" "$workers" "$runs" "${cov:-cov: ?}" "$(ls "$build/corpus/$t" | wc -l)")")
  if [ "$status" != ok ]; then
    echo "==== fuzz_$t found a problem:"
    cat "${logs[@]}" | grep -E 'FINDING|ERROR|SUMMARY|runtime error|Test unit written' -A3 | head -40
  fi
done

# The corpus on the other targets: every input once (-runs=0 runs the corpus, then stops).
replay_targets=${BMPJNI_FUZZ_TARGETS:-reference SCALAR EMU128 SSSE3 SSE4 AVX2 AVX3 NEON SVE SVE2}
default_target=$("$build/tests/target_probe" | sed -n 's/^active target \([^,]*\),.*/\1/p')
for target in $replay_targets; do
  [ "$target" = "$default_target" ] && continue
  "$build/tests/target_probe" --runs "$target" >/dev/null || continue
  for t in "${targets[@]}"; do
    log=$build/run-$t/replay-$target.log
    if BMPJNI_TARGET=$target ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:allocator_may_return_null=1 \
       UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
       "$build/tests/fuzz/fuzz_$t" -runs=0 -rss_limit_mb=4096 -max_len=8192 \
         "$build/corpus/$t" "$root/tests/fuzz/corpus/$t" >"$log" 2>&1; then
      status=ok
    else
      status=FINDING; failed=1
      grep -E 'FINDING|ERROR|SUMMARY|runtime error' -A3 "$log" | head -20
    fi
    summary+=("$(printf 'fuzz_%-6s %-8s corpus replayed on %s (%s files)' "$t" "$status" "$target" \
      "$(( $(ls "$build/corpus/$t" | wc -l) + $(ls "$root/tests/fuzz/corpus/$t" | wc -l) ))")")
  done
done
summary=("fuzzing on the default target, $default_target:" "${summary[@]}")

echo
echo "==== fuzz summary ($(( $(date +%s) - start )) s in all)"
printf '%s\n' "${summary[@]}"
[ $failed -eq 0 ] && echo "fuzz: no findings" || { echo "fuzz: FAILED"; exit 1; }
