#!/usr/bin/env bash
# Times every native method's whole JNI call on each vector target and prints, per target,
# a table of: the time, the time over the frame floor of the call's shape, over memcpy of
# the input, over the fastest peer library (libyuv, OpenCV), and the straightforward
# form's time over it; then the ARM estimate beside it. It writes (under
# $BMPJNI_BUILD_DIR/bench-results, default build-bench/bench-results):
#   bench.csv   one line per target, method and size: target, path, method, size, params,
#               ms, cv_pct (the spread of the repetitions, %), floor_ms, over_floor,
#               memcpy_ms, over_memcpy, peer, peer_ms, over_peer, reference_ms, speedup
#               (empty where there is none)
#   arm.csv     the ARM figures shown: method, size, compiler, core, ns_per_pixel,
#               bound_ns_per_pixel
#   report.md   the tables as markdown, between the README's markers
#   chart.png   each method's time over its floor per target, x86 measured beside ARM
#               estimated (gnuplot; chart.dat and chart.gp beside it)
# and the raw Google Benchmark JSON files (calls-<TARGET>.json, peers.json, reference.json).
#
#   scripts/bench.sh [--readme] [regex]
#     regex      only the methods whose rows match, e.g. 'convertGray|doDither'
#     --readme   also replaces the block between "<!-- bench.sh:begin -->" and
#                "<!-- bench.sh:end -->" in README.md with report.md, draws the chart into
#                docs/bench-chart.png, and (with BMPJNI_ARM_SUMMARY) rewrites
#                bench/arm-estimate.csv
#   BENCH_TARGETS="AVX3 AVX2"   the targets, each a BMPJNI_TARGET value (default: AVX3 and
#                AVX2 where they run, else the best target; BMPJNI_TARGET=X alone means X)
#   BENCH_REFERENCE=0           leaves out the straightforward forms (about a minute)
#   BMPJNI_ARM_SUMMARY=path     the ARM figures from that summary.md of
#                ../shared/tools/arm-estimate/run.sh --clang --arm64-cpu cortex-a76
#                (default: the checked-in bench/arm-estimate.csv, the last estimate, with its date)
#   BENCH_REPETITIONS (5), BENCH_MIN_TIME (0.1 s)   each figure is the fastest of that many
#                runs (each the mean of at least that long): on the shared machine single runs
#                vary by 15-40%, always upwards, as other work only adds time
#   BENCH_DETAIL=1              then runs scripts/bench-detail.sh (the kernels one by one,
#                               and the JNI vs pure Java benchmark in HotSpot)
#
# About two minutes once built (1 min 45 s measured on the shared development machine, 15
# cores, AVX-512, for the two default targets, the peers and the straightforward forms). The peers are installed
# for the benchmark only (BMPJNI_BENCH=1 scripts/setup.sh, which this script runs); without
# them the tables have no peer columns and the script says so.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${BMPJNI_BUILD_DIR:-$root/build-bench}
results=$build/bench-results
readme=0
if [ "${1:-}" = --readme ]; then readme=1; shift; fi
filter=${1:-}
reps=${BENCH_REPETITIONS:-5}
min_time=${BENCH_MIN_TIME:-0.1}

BMPJNI_BENCH=1 bash "$root/scripts/setup.sh" >/dev/null
mkdir -p "$results"
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DBMPJNI_BENCHMARKS=ON >"$results/cmake.log"
grep -h "Benchmark peers" "$results/cmake.log" | sed 's/^-- //' >&2 || true
cmake --build "$build" -j 4 --target bmpjni_calls target_probe >/dev/null
rm -f "$results"/calls-*.json "$results"/peers.json "$results"/reference.json

if [ -n "${BENCH_TARGETS:-}" ]; then targets=$BENCH_TARGETS
elif [ -n "${BMPJNI_TARGET:-}" ]; then targets=$BMPJNI_TARGET
else
  targets=""
  for t in AVX3 AVX2; do
    "$build/tests/target_probe" --runs "$t" >/dev/null && targets="$targets $t"
  done
  [ -n "$targets" ] || targets=$("$build/tests/target_probe" | sed -n 's/^active target \([^,]*\),.*/\1/p')
fi
calls="^call/"
[ -n "$filter" ] && calls="^call/.*($filter)"

run() {  # json target filter repetitions min_time
  local env_args=(env -u BMPJNI_TARGET)
  [ "$2" != default ] && env_args=(env BMPJNI_TARGET="$2")
  "${env_args[@]}" "$build/bench/bmpjni_calls" --benchmark_filter="$3" \
    --benchmark_repetitions="$4" --benchmark_report_aggregates_only=true \
    --benchmark_enable_random_interleaving=true \
    --benchmark_min_time="$5" --benchmark_out="$results/$1" --benchmark_out_format=json \
    >/dev/null 2>"$results/${1%.json}.log"
}
for t in $targets; do
  if ! "$build/tests/target_probe" --runs "$t" >/dev/null; then
    echo "target $t does not run here: left out" >&2
    continue
  fi
  echo "timing the calls on $t..." >&2
  # The floors and copies in the same process, their repetitions shuffled among the
  # calls': the ratios compare figures taken under the same load of the machine.
  run "calls-$t.json" "$t" "$calls|^floor/|^memcpy/" "$reps" "$min_time"
done
echo "timing the peers..." >&2
run peers.json default "^peer/${filter:+.*($filter)}" "$reps" "$min_time"
if [ "${BENCH_REFERENCE:-1}" != 0 ]; then
  echo "timing the straightforward forms (BMPJNI_TARGET=reference, one run each)..." >&2
  run reference.json reference "$calls" 1 0.01
fi

machine="$(grep -m1 'model name' /proc/cpuinfo | sed 's/.*: //'), $(nproc) cores"
arm=${BMPJNI_ARM_SUMMARY:-$root/bench/arm-estimate.csv}
report_args=("$results" --arm "$arm" --machine "$machine")
if [ $readme = 1 ]; then
  report_args+=(--readme "$root/README.md" --chart "$root/docs/bench-chart.png" --chart-link docs/bench-chart.png)
  [ -n "${BMPJNI_ARM_SUMMARY:-}" ] && report_args+=(--arm-csv "$root/bench/arm-estimate.csv")
else
  report_args+=(--chart "$results/chart.png" --chart-link "$results/chart.png")
fi
python3 "$root/bench/report.py" "${report_args[@]}"
if command -v gnuplot >/dev/null; then
  gnuplot "$results/chart.gp"
else
  echo "gnuplot missing: no chart (BMPJNI_BENCH=1 scripts/setup.sh installs it)" >&2
fi
echo "written: $results/bench.csv, report.md, chart.png$([ $readme = 1 ] && echo ', README.md, docs/bench-chart.png')" >&2

if [ "${BENCH_DETAIL:-0}" = 1 ]; then
  bash "$root/scripts/bench-detail.sh" "${filter:-.}"
fi
