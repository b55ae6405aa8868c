#!/usr/bin/env bash
# The detailed benchmarks (scripts/bench.sh runs them after its own with BENCH_DETAIL=1;
# bench.sh alone times the whole calls against their floors and peers). Builds the
# benchmarks (Release), runs them and prints markdown tables of ratios:
#   1. the C++ benchmarks with the silent logger (bmpjni_bench_quiet): for every method and
#      size the straightforward form, the fastest optimised path, its speed-up, and for the
#      methods with a memcpy row the optimised time over memcpy of the same bytes;
#   2. the methods that log (ImageEnhance, wordEnhance) again through the real liblog
#      (bmpjni_bench, stderr to /dev/null);
#   3. the JNI vs pure Java benchmark in HotSpot (bench/jvm): java time over native time;
#   4. the whole JNI calls again, once per vector target (BMPJNI_TARGET set for the JVM),
#      as times and as ratios to the default target: which target makes what faster.
# The C++ benchmarks print the vector target the methods run on (BMPJNI_TARGET chooses
# it for those that go through the per-target tables; bench/support/bench_targets.h
# registers a table's kernels on every target in one run).
# Each C++ figure is the median of $BENCH_REPETITIONS runs (default 3), each run at least
# $BENCH_MIN_TIME seconds (default 0.1). The raw results stay in $build/bench-results/.
#
#   scripts/bench-detail.sh [regex]     only the C++ benchmarks whose names match (JVM: all)
#   BENCH_JVM=0 scripts/bench-detail.sh skips the JNI vs Java benchmark (part 3)
#   BENCH_TARGETS="default reference SSSE3 AVX2" scripts/bench-detail.sh   the targets of part 4
#                                (default: "all", every target this processor runs, the
#                                reference and the default; "none" skips part 4)
#   BENCH_CALL_RUNS=N            timed runs per whole call in part 4 (default 7, after 3 untimed)
#   BENCH_CALL_ROUNDS=N          rounds of part 4, every target once a round (default 3)
#   BENCH_CALL_METHODS="convertSketch doDither"   only these methods in part 4
#
# Naming convention of the C++ benchmarks (bench/*.cpp), which this script relies on:
#   <group>/<method>/<width>x<height>[/<parameter>...]/<path>
#     group      a family of methods, e.g. tone, print, effects, enhance;
#     method     the Java method name (convertGray, doDither, convertSketch, ...);
#     parameter  anything else the figure depends on, e.g. r5 for a radius of 5;
#     path       "reference" for the straightforward form, "memcpy" for the copy of the
#                same bytes, anything else is an optimised path (a target name in
#                lower case: scalar, sse4, avx2, avx3, neon, sve, ...; or linear, sse2,
#                avx2_chunked, ...): the table shows the fastest of them;
#   <group>/memcpy/<width>x<height> is the memory bound of every method of the group at that
#   size that has no memcpy row of its own. items/s are pixels (dots for the packing).
# The reader also accepts the forms "<group>/<method>/<path>/<width>x<height>", sizes
# written "<width>/<height>" or "w:<width>/h:<height>", "r:<radius>", the path in the
# benchmark's label, and short method names (relief, stroke, sketch, Dither, DotMap, Pack).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${BMPJNI_BUILD_DIR:-$root/build-bench}
filter=${1:-.}
reps=${BENCH_REPETITIONS:-3}
min_time=${BENCH_MIN_TIME:-0.1}
results=$build/bench-results
bash "$root/scripts/setup.sh" >/dev/null
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DBMPJNI_BENCHMARKS=ON >/dev/null
cmake --build "$build" -j 4 --target bmpjni_bench bmpjni_bench_quiet BmpJniUtilDither \
  jni_vs_java_bench target_probe >/dev/null
mkdir -p "$results"

run_cpp() {  # binary json filter
  "$build/bench/$1" --benchmark_filter="$3" --benchmark_repetitions="$reps" \
    --benchmark_report_aggregates_only=true --benchmark_min_time="$min_time" \
    --benchmark_out="$results/$2" --benchmark_out_format=json >/dev/null 2>&1
}
echo "running the C++ benchmarks (silent logger)..." >&2
run_cpp bmpjni_bench_quiet quiet.json "$filter"
echo "running the logging methods through liblog..." >&2
if "$build/bench/bmpjni_bench" --benchmark_list_tests --benchmark_filter="$filter" 2>/dev/null |
   grep -q Enhance; then
  log_filter="Enhance"
  [ "$filter" != . ] && log_filter="$filter"
  run_cpp bmpjni_bench liblog.json "$log_filter"
else
  echo '{"benchmarks": []}' >"$results/liblog.json"
fi
if [ "${BENCH_JVM:-1}" != 0 ]; then
  echo "running the JNI vs Java benchmark..." >&2
  java -Djava.library.path="$build" \
    -cp "$build/bench/jni_vs_java_bench.jar:$build/imagestudio.jar" \
    cn.velquarn.app.imageStudio.bench.JniVsJavaBench 2>/dev/null >"$results/jvm.txt"
else
  : >"$results/jvm.txt"
fi
rm -f "$results"/calls-*.txt
targets=${BENCH_TARGETS:-all}
if [ "$targets" = all ]; then
  targets="default reference"
  for t in SCALAR EMU128 SSSE3 SSE4 AVX2 AVX3 NEON SVE SVE2; do
    "$build/tests/target_probe" --runs "$t" >/dev/null && targets="$targets $t"
  done
fi
if [ "$targets" != none ]; then
  # In rounds, every target once per round, so that a change of the machine's load
  # during the run reaches every target alike; the table takes the median of the rounds.
  for round in $(seq "${BENCH_CALL_ROUNDS:-3}"); do
    for t in $targets; do
      if [ "$t" = default ]; then run_env=(env -u BMPJNI_TARGET)
      elif "$build/tests/target_probe" --runs "$t" >/dev/null; then run_env=(env BMPJNI_TARGET="$t")
      else echo "target $t does not run here: left out" >&2; continue; fi
      echo "running the whole JNI calls on target $t (round $round)..." >&2
      # shellcheck disable=SC2086  # BENCH_CALL_METHODS is a list of method names
      "${run_env[@]}" java -Dbench.nativeOnly=true -Djava.library.path="$build" \
        -cp "$build/bench/jni_vs_java_bench.jar:$build/imagestudio.jar" \
        cn.velquarn.app.imageStudio.bench.JniVsJavaBench "${BENCH_CALL_RUNS:-7}" 3 ${BENCH_CALL_METHODS:-} \
        2>/dev/null >"$results/calls-$t.$round.txt"
    done
  done
  "$build/tests/target_probe" | head -1 >"$results/calls-default-is.txt"
fi

python3 - "$results" <<'EOF'
import json, re, sys, os

results = sys.argv[1]
ALIASES = {
    "gray": "convertGray", "single": "convertSingle", "ink": "convertInk",
    "negative": "convertNegative", "relief": "convertRelief", "stroke": "convertStrokeByArr",
    "sketch": "convertSketch", "dither": "doDither", "dotmap": "convertArgbToGrayscale",
    "pack": "createRawMonochromeData", "wordenhance": "wordEnhance",
    "imageenhance": "ImageEnhance",
}
PER_PIXEL = {"convertGray", "convertSingle", "convertInk", "convertNegative", "convertRelief",
             "convertArgbToGrayscale", "createRawMonochromeData"}

def method_name(token):
    return ALIASES.get(token.lower(), token)

def parse(name, label):
    """(group, method, size, params, path) from a benchmark name, or None."""
    parts = name.split("/")
    size, params, rest = None, [], []
    i = 0
    while i < len(parts):
        p = parts[i]
        m = re.fullmatch(r"(\d+)x(\d+)", p)
        if m:
            size = p
        elif re.fullmatch(r"w:(\d+)", p) and i + 1 < len(parts) and re.fullmatch(r"h:(\d+)", parts[i + 1]):
            size = p[2:] + "x" + parts[i + 1][2:]
            i += 1
        elif re.fullmatch(r"\d+", p) and i + 1 < len(parts) and re.fullmatch(r"\d+", parts[i + 1]) and size is None:
            size = p + "x" + parts[i + 1]
            i += 1
        elif re.fullmatch(r"r:?\d+", p):
            params.append("r" + p.lstrip("r:"))
        elif re.fullmatch(r"path:\d+", p):
            pass  # the path is in the label
        else:
            rest.append(p)
        i += 1
    if size is None:
        return None
    path = None
    for j, p in enumerate(rest):
        if p.lower() in ("reference", "memcpy") or re.fullmatch(
                r"(scalar|linear|portable|sse2|ssse3|sse4|avx2|avx3|emu128|neon|sve|sve2|fast|optimised|blocked)\w*", p.lower()):
            path = rest.pop(j)
            break
    if path is None and label:
        path = label
    if path is None:
        return None
    if path.lower() in ("reference", "memcpy"):
        path = path.lower()
    if len(rest) >= 2:
        group, method = rest[0], method_name(rest[1])
    elif len(rest) == 1:
        group, method = rest[0], method_name(rest[0])
    else:
        return None
    if path == "memcpy" and len(rest) == 1:
        method = None  # the group's memory bound
    return group.lower(), method, size, "/".join(params), path

def load(file):
    rows = {}
    with open(os.path.join(results, file)) as f:
        data = json.load(f)
    for b in data.get("benchmarks", []):
        if b.get("aggregate_name", "median") != "median" or b.get("error_occurred"):
            continue
        name = b.get("run_name", b["name"])
        key = parse(name, b.get("label", ""))
        if key is None:
            continue
        scale = {"ns": 1e-6, "us": 1e-3, "ms": 1.0, "s": 1e3}[b.get("time_unit", "ns")]
        rows[key] = b["real_time"] * scale
    return rows

def table(rows, title, with_memcpy):
    memcpy = {(g, s): t for (g, m, s, p, path), t in rows.items() if m is None and path == "memcpy"}
    methods = {}
    for (g, m, s, p, path), t in rows.items():
        if m is None:
            continue
        methods.setdefault((m, s, p, g), {})[path] = t
    if not methods:
        return
    print(f"\n### {title}\n")
    head = "| method | size | reference ms | optimised ms (path) | speed-up |"
    if with_memcpy:
        head += " memcpy ms | optimised / memcpy |"
    print(head)
    print("|" + "---|" * (head.count("|") - 1))
    def order(k):
        m, s, p, g = k
        w, h = (int(x) for x in s.split("x"))
        return (g, m, w * h, p)
    for key in sorted(methods, key=order):
        m, s, p, g = key
        paths = methods[key]
        ref = paths.get("reference")
        opts = {k: v for k, v in paths.items() if k not in ("reference", "memcpy")}
        best = min(opts, key=opts.get) if opts else None
        size = s + (" " + p if p else "")
        cells = [m, size, f"{ref:.3f}" if ref else "-",
                 f"{opts[best]:.3f} ({best})" if best else "-",
                 f"{ref / opts[best]:.1f}x" if ref and best else "-"]
        if with_memcpy:
            mc = paths.get("memcpy", memcpy.get((g, s)))
            if mc and best and m in PER_PIXEL:
                cells += [f"{mc:.3f}", f"{opts[best] / mc:.2f}"]
            elif mc and best:
                cells += [f"{mc:.3f}", f"({opts[best] / mc:.1f})"]
            else:
                cells += ["-", "-"]
        print("| " + " | ".join(cells) + " |")

print("## Benchmark ratios\n")
try:
    ctx = json.load(open(os.path.join(results, "quiet.json"))).get("context", {})
    print(f"C++ benchmarks: active vector target {ctx.get('active vector target', '?')}, "
          f"BMPJNI_TARGET {ctx.get('BMPJNI_TARGET', '?')}.\n")
except (OSError, ValueError):
    pass
print("Medians of repeated runs on this machine; the machine may be shared, so small")
print("differences between runs are noise. Optimised / memcpy is the target of at most 2 for")
print("the per-pixel methods (in parentheses for the others, for scale).")
table(load("quiet.json"), "C++, log lines sent nowhere", True)
table(load("liblog.json"), "C++, log lines through liblog (stderr to /dev/null)", False)

jvm = open(os.path.join(results, "jvm.txt")).read().splitlines()
rows = []
for line in jvm:
    m = re.match(r"(\S+)\s+(\d+x\d+)\s+(.*?)\s+([\d.]+|\(missing\))\s+([\d.]+)\s+([\d.]+x|-)\s*$", line)
    if m:
        rows.append(m.groups())
if rows:
    print("\n### Whole JNI calls against the pure Java transcription (HotSpot, after warm-up)\n")
    print("| method | size | note | native ms | java ms | java / native |")
    print("|---|---|---|---|---|---|")
    for name, size, note, nat, java, ratio in rows:
        print(f"| {name} | {size} | {note.strip()} | {nat} | {java} | {ratio} |")
    if jvm:
        print("\n" + jvm[0])

# Part 4: the whole calls per target, and each target's time over the default's.
calls = {}
order = []
for f in sorted(os.listdir(results)):
    m = re.fullmatch(r"calls-(.+)\.(\d+)\.txt", f)
    if not m:
        continue
    t = m.group(1)
    if t not in order:
        order.append(t)
    for line in open(os.path.join(results, f)).read().splitlines():
        m2 = re.match(r"(\S+)\s+(\d+x\d+)\s+(.*?)\s+([\d.]+)\s+-\s+-\s*$", line)
        if m2:
            calls.setdefault((m2.group(1), m2.group(2)), {}).setdefault(t, []).append(float(m2.group(4)))
def median(v):
    v = sorted(v)
    return v[len(v) // 2] if len(v) % 2 else (v[len(v) // 2 - 1] + v[len(v) // 2]) / 2
calls = {k: {t: median(v) for t, v in per.items()} for k, per in calls.items()}
if calls:
    order.sort(key=lambda t: (t != "default", t != "reference", t))
    default_is = ""
    try:
        default_is = open(os.path.join(results, "calls-default-is.txt")).read().strip()
    except OSError:
        pass
    print("\n### Whole JNI calls per vector target (HotSpot, BMPJNI_TARGET set; ms, and time / default;"
          " medians of the rounds)\n")
    if default_is:
        print(f"default: {default_is}\n")
    print("| method | size | " + " | ".join(order) + " |")
    print("|---|---|" + "---|" * len(order))
    for (name, size), per in calls.items():
        base = per.get("default")
        cells = []
        for t in order:
            v = per.get(t)
            if v is None:
                cells.append("-")
            elif base and t != "default":
                cells.append(f"{v:.2f} ({v / base:.2f})")
            else:
                cells.append(f"{v:.2f}")
        print(f"| {name} | {size} | " + " | ".join(cells) + " |")
EOF
