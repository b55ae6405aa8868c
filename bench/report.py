#!/usr/bin/env python3
"""The whole-call report of scripts/bench.sh: tables, CSV, chart data, README block.

    report.py RESULTS [--arm FILE] [--readme README.md] [--chart PNG]

RESULTS holds the Google Benchmark JSON files of bmpjni_calls that scripts/bench.sh wrote:
calls-<TARGET>.json (one per vector target, BMPJNI_TARGET set: call/, floor/, memcpy/ rows),
peers.json (peer/ rows, run once) and reference.json (the call/ rows with
BMPJNI_TARGET=reference). --arm names the ARM estimate: a summary.md of
../shared/tools/arm-estimate/run.sh --clang, or the CSV this script writes from one
(bench/arm-estimate.csv). It writes RESULTS/bench.csv, RESULTS/arm.csv, RESULTS/report.md
(README-ready), RESULTS/chart.dat and RESULTS/chart.gp (gnuplot, drawing --chart), and with
--readme replaces the block between the markers below in that file.
"""
import argparse
import csv
import json
import os
import re
import sys
import time

ARM_COMMAND = "arm-estimate --clang --arm64-cpu cortex-a76"
BEGIN, END = "<!-- bench.sh:begin -->", "<!-- bench.sh:end -->"

# Each method's frame shape (bench/calls/calls_bench.cpp), whose floor row it is held to,
# in the order of the tables.
SHAPE = {
    "convertGray": "in-place", "convertSingle": "in-place", "convertInk": "in-place",
    "convertNegative": "in-place", "convertRelief": "in-place",
    "convertStrokeByArr": "both-out", "convertSketch": "both-out", "wordEnhance": "into-out",
    "ImageEnhance": "into-out", "doDither": "in-place", "convertArgbToGrayscale": "to-bytes",
    "createRawMonochromeData": "pack-bytes",
}
ORDER = list(SHAPE)
# The bytes whose memcpy a method is compared with: its input's.
MEMCPY_OF = {"createRawMonochromeData": "dots"}
TARGET_NOTES = {"AVX3": "AVX-512, this machine's default", "AVX2": "AVX2, forced: an AVX2-only machine"}


def median_times(path):
    """{benchmark name: milliseconds} from a Google Benchmark JSON file: the fastest
    repetition where the file has it (bench::timedInMs), else the median, else the single
    run."""
    if not os.path.exists(path):
        return {}, {}
    with open(path) as f:
        data = json.load(f)
    scale = {"ns": 1e-6, "us": 1e-3, "ms": 1.0, "s": 1e3}
    fastest = set()
    times, has_aggregates = {}, any(b.get("run_type") == "aggregate" for b in data.get("benchmarks", []))
    for b in data.get("benchmarks", []):
        if b.get("error_occurred"):
            continue
        kind = b.get("aggregate_name")
        if has_aggregates and kind not in ("median", "fastest"):
            continue
        name = b.get("run_name", b["name"])
        if kind == "median" and name in fastest:
            continue
        if kind == "fastest":
            fastest.add(name)
        times[name] = b["real_time"] * scale[b.get("time_unit", "ns")]
    return times, data.get("context", {})


def spreads(path):
    """{benchmark name: coefficient of variation in %} of the repetitions, where recorded."""
    if not os.path.exists(path):
        return {}
    with open(path) as f:
        data = json.load(f)
    return {b.get("run_name", b["name"]): 100.0 * b["real_time"] for b in data.get("benchmarks", [])
            if b.get("aggregate_name") == "cv"}


def split_call(name):
    """("convertGray", "1920x1080", "r5" or "", path) from call/<method>/<size>[/<p>]/<path>."""
    parts = name.split("/")
    if parts[0] != "call" or len(parts) < 4:
        return None
    return parts[1], parts[2], "/".join(parts[3:-1]), parts[-1]


def x86_rows(results):
    """One dict per target, method and size (the columns of bench.csv)."""
    peers, _ = median_times(os.path.join(results, "peers.json"))
    reference, _ = median_times(os.path.join(results, "reference.json"))
    ref_by_key = {}
    for name, ms in reference.items():
        c = split_call(name)
        if c:
            ref_by_key[c[:3]] = ms
    best_peer = {}
    for name, ms in peers.items():
        parts = name.split("/")
        if len(parts) == 4 and parts[0] == "peer":
            key = (parts[1], parts[2])
            if key not in best_peer or ms < best_peer[key][1]:
                best_peer[key] = (parts[3], ms)
    rows, contexts = [], {}
    for f in sorted(os.listdir(results)):
        m = re.fullmatch(r"calls-(.+)\.json", f)
        if not m:
            continue
        target = m.group(1)
        times, contexts[target] = median_times(os.path.join(results, f))
        cv = spreads(os.path.join(results, f))
        for name, ms in times.items():
            c = split_call(name)
            if not c or c[0] not in SHAPE:
                continue
            method, size, params, path = c
            floor = times.get(f"floor/{SHAPE[method]}/{size}")
            copy = times.get(f"memcpy/{size}/{MEMCPY_OF.get(method, 'argb')}")
            peer = best_peer.get((method, size))
            ref = ref_by_key.get((method, size, params))
            rows.append({
                "target": target, "path": path, "method": method, "size": size, "params": params,
                "ms": ms, "cv_pct": cv.get(name), "floor_ms": floor, "over_floor": ms / floor if floor else None,
                "memcpy_ms": copy, "over_memcpy": ms / copy if copy else None,
                "peer": peer[0] if peer else "", "peer_ms": peer[1] if peer else None,
                "over_peer": ms / peer[1] if peer else None,
                "reference_ms": ref, "speedup": ref / ms if ref else None,
            })
    rows.sort(key=lambda r: (target_rank(r["target"]), ORDER.index(r["method"]), pixels(r["size"])))
    return rows, contexts


def target_rank(t):
    known = ["AVX3", "AVX2", "SSE4", "SSSE3", "SVE2", "SVE", "NEON", "EMU128", "SCALAR"]
    return (known.index(t) if t in known else len(known), t)


def pixels(size):
    w, h = size.split("x")
    return int(w) * int(h)


def number(text):
    """The figure of a summary cell such as "1.29*", "0.62†" or "12.2 (SVE)"; None if none."""
    m = re.match(r"\s*([\d.]+)", text or "")
    return float(m.group(1)) if m else None


def arm_from_summary(path):
    """[(method, size, compiler, core, ns per pixel, bound)] from arm-estimate's summary.md:
    the default target's columns, the bound of the core's ABI."""
    lines = open(path).read().splitlines()
    head = next(i for i, l in enumerate(lines) if l.startswith("| method |"))
    cols = [c.strip() for c in lines[head].strip("|").split("|")]
    out = []
    for line in lines[head + 2:]:
        if not line.startswith("|"):
            break
        cells = dict(zip(cols, [c.strip() for c in line.strip("|").split("|")]))
        bound = cells.get("mem bound arm64 / armv7", "")
        b64, b32 = (number(x) for x in bound.split("/")) if "/" in bound else (None, None)
        for col, text in cells.items():
            m = re.fullmatch(r"(A55|A76|A7) default (gcc|clang)", col)
            if m and number(text) is not None:
                core, compiler = m.groups()
                out.append((cells["method"], cells["size"], compiler, core, number(text),
                            b32 if core == "A7" else b64))
    return out


def load_arm(path):
    """(rows, note): rows as arm_from_summary's, note "date, machine" of the estimate."""
    if not path or not os.path.exists(path):
        return [], ""
    if path.endswith(".md"):
        stamp = time.strftime("%Y-%m-%d", time.gmtime(os.path.getmtime(path)))
        return arm_from_summary(path), f"estimated {stamp}"
    rows, note = [], ""
    with open(path) as f:
        for line in f:
            if line.startswith("#"):
                note = note or line[1:].strip().replace(ARM_COMMAND + ", ", "")
                continue
            r = next(csv.reader([line]))
            if r and r[0] != "method":
                rows.append((r[0], r[1], r[2], r[3], float(r[4]), float(r[5]) if r[5] else None))
    return rows, note


def write_arm_csv(rows, note, path):
    with open(path, "w", newline="") as f:
        f.write(f"# {note}\n")
        w = csv.writer(f)
        w.writerow(["method", "size", "compiler", "core", "ns_per_pixel", "bound_ns_per_pixel"])
        for r in rows:
            w.writerow(list(r[:4]) + [f"{r[4]:g}", "" if r[5] is None else f"{r[5]:g}"])


def fmt(v, digits=3, suffix=""):
    if v is None:
        return "-"
    if v >= 100:
        return f"{v:.0f}{suffix}"
    if v >= 10:
        return f"{v:.1f}{suffix}"
    return f"{v:.{digits - 1}f}{suffix}" if v >= 1 else f"{v:.{digits}f}{suffix}"


def size_label(r):
    return r["size"] + (" " + r["params"] if r["params"] else "")


def x86_tables(rows, contexts, machine, date):
    out = []
    for target in sorted({r["target"] for r in rows}, key=target_rank):
        ctx = contexts.get(target, {})
        note = TARGET_NOTES.get(target, "BMPJNI_TARGET=" + target)
        out.append(f"**x86-64 {target}** ({note}; {machine}, {date}; "
                   f"active target {ctx.get('active vector target', '?')})\n")
        out.append("| method | size | ms | ÷ floor | ÷ memcpy | best peer | ÷ peer | reference ms | speed-up |")
        out.append("|---|---|---|---|---|---|---|---|---|")
        for r in (r for r in rows if r["target"] == target):
            out.append("| " + " | ".join([
                r["method"], size_label(r), fmt(r["ms"]), fmt(r["over_floor"], 2),
                fmt(r["over_memcpy"], 2), r["peer"] or "-", fmt(r["over_peer"], 2),
                fmt(r["reference_ms"]), fmt(r["speedup"], 2, "×")]) + " |")
        out.append("")
    return out


def side_by_side(rows, arm, machine, date, arm_note):
    """One line per method: each x86 target's time over its floor at the method's first
    size, beside the ARM cores' clang estimate over the memory bound."""
    targets = sorted({r["target"] for r in rows}, key=target_rank)
    first = {}
    for r in rows:
        first.setdefault((r["target"], r["method"]), r)
    est = {(m.split()[0], core): (ns, bound) for m, size, compiler, core, ns, bound in arm if compiler == "clang"}
    head = ["method", "size"] + [f"x86 {t} ms (÷ floor)" for t in targets] + \
           [f"{c} ns/px (÷ bound)" for c in ("A55", "A76", "A7")]
    out = [f"**Side by side**: x86-64 measured ({machine}, {date}), ARM estimated with clang"
           f" ({arm_note or 'no estimate'})\n",
           "| " + " | ".join(head) + " |", "|" + "---|" * len(head)]
    for m in ORDER:
        any_row = next((first[(t, m)] for t in targets if (t, m) in first), None)
        if any_row is None:
            continue
        cells = [m, size_label(any_row)]
        for t in targets:
            r = first.get((t, m))
            cells.append(f"{fmt(r['ms'])} ({fmt(r['over_floor'], 2)})" if r else "-")
        for core in ("A55", "A76", "A7"):
            v = est.get((m, core))
            cells.append(f"{fmt(v[0])} ({fmt(v[0] / v[1], 2)})" if v and v[1] else "-")
        out.append("| " + " | ".join(cells) + " |")
    out.append("")
    return out


def peer_table(results, rows):
    """Every peer row beside the call it stands for, per target."""
    peers, _ = median_times(os.path.join(results, "peers.json"))
    targets = sorted({r["target"] for r in rows}, key=target_rank)
    ours = {(r["target"], r["method"], r["size"]): r["ms"] for r in rows}
    lines = []
    for name in sorted(peers, key=lambda n: (arm_order(n.split("/")[1]), pixels(n.split("/")[2]), n)):
        _, method, size, peer = name.split("/")
        cells = [fmt(ours[(t, method, size)] / peers[name], 2) if (t, method, size) in ours else "-"
                 for t in targets]
        lines.append(f"| {method} | {size} | {peer} | {fmt(peers[name])} | " + " | ".join(cells) + " |")
    if not lines:
        return []
    return ["**Peers** (each library call alone on the same picture; the call ÷ the peer per target)\n",
            "| method | size | peer | peer ms | " + " | ".join(f"÷ peer {t}" for t in targets) + " |",
            "|---|---|---|---|" + "---|" * len(targets), *lines, ""]


def arm_table(arm, note):
    if not arm:
        return ["(no ARM estimate: set BMPJNI_ARM_SUMMARY to an arm-estimate summary.md)", ""]
    by = {}
    for method, size, compiler, core, ns, bound in arm:
        by.setdefault((method, size), {})[(compiler, core)] = (ns, bound)
    out = [f"**ARM, estimated** (`{ARM_COMMAND}`, default target, ns per pixel on models"
           f" of Cortex-A55 and A76 (arm64) and A7 (armv7), about 1.9x optimistic; {note})\n",
           "| method | size | gcc A55 / A76 / A7 | clang A55 / A76 / A7 | memory bound arm64 / armv7 | clang ÷ bound A55 / A76 / A7 |",
           "|---|---|---|---|---|---|"]
    for (method, size), cells in sorted(by.items(), key=lambda kv: arm_order(kv[0][0])):
        def trio(compiler, ratio=False):
            vals = []
            for core in ("A55", "A76", "A7"):
                v = cells.get((compiler, core))
                vals.append(fmt(v[0] / v[1] if ratio and v and v[1] else (None if ratio else v and v[0]),
                                2 if ratio else 3))
            return " / ".join(vals)
        b = cells.get(("clang", "A55")) or cells.get(("gcc", "A55"))
        b7 = cells.get(("clang", "A7")) or cells.get(("gcc", "A7"))
        bound = f"{fmt(b and b[1], 3)} / {fmt(b7 and b7[1], 3)}"
        out.append(f"| {method} | {size} | {trio('gcc')} | {trio('clang')} | {bound} | {trio('clang', True)} |")
    out.append("")
    return out


def arm_order(method):
    base = method.split()[0]
    return ORDER.index(base) if base in ORDER else len(ORDER)


def chart_data(rows, arm, path):
    """One line per method: its time over its floor on each x86 target (the first size),
    and each ARM core's clang estimate over the memory bound."""
    targets = sorted({r["target"] for r in rows}, key=target_rank)
    first = {}
    for r in rows:
        first.setdefault((r["target"], r["method"]), r)
    arm_ratio = {}
    for method, size, compiler, core, ns, bound in arm:
        if compiler == "clang" and bound:
            arm_ratio[(method.split()[0], core)] = ns / bound
    cols = [f"x86 {t}" for t in targets] + ["A55 (est.)", "A76 (est.)", "A7 (est.)"]
    with open(path, "w") as f:
        f.write("method\t" + "\t".join(f'"{c}"' for c in cols) + "\n")
        for m in ORDER:
            vals = []
            for t in targets:
                r = first.get((t, m))
                vals.append(f"{r['over_floor']:.3f}" if r and r["over_floor"] else "NaN")
            for core in ("A55", "A76", "A7"):
                v = arm_ratio.get((m, core))
                vals.append(f"{v:.3f}" if v else "NaN")
            f.write(m + "\t" + "\t".join(vals) + "\n")
    return len(cols)


def chart_script(data, columns, png, title):
    return f"""set terminal pngcairo size 1400,620 font ",10"
set output "{png}"
set title "{title}"
set style data histograms
set style histogram clustered gap 1
set style fill solid 0.85 border -1
set logscale y
set yrange [0.1:*]
set bmargin 6
set rmargin 20
set ylabel "time / floor (x86: frame floor measured; ARM: memory bound, estimate)"
set grid ytics
set xtics rotate by -30 nomirror
set key top left
set arrow from graph 0, first 1 to graph 1, first 1 nohead dt 2 lw 1.5
plot for [i=2:{columns + 1}] "{data}" using i:xtic(1) title columnheader(i)
"""


def readme_block(report_lines, chart_rel):
    body = [BEGIN, "", *report_lines]
    if chart_rel:
        body += [f"![each method's time over its floor, x86 measured and ARM estimated]({chart_rel})", ""]
    body.append(END)
    return "\n".join(body)


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("results")
    ap.add_argument("--arm")
    ap.add_argument("--arm-csv", help="write the ARM figures read to this CSV as well")
    ap.add_argument("--readme")
    ap.add_argument("--chart", help="PNG path gnuplot draws (chart.gp is written either way)")
    ap.add_argument("--chart-link", help="the chart's path as the README links it")
    ap.add_argument("--machine", default="this machine")
    args = ap.parse_args()

    rows, contexts = x86_rows(args.results)
    arm, arm_note = load_arm(args.arm)
    if args.arm_csv and args.arm and args.arm.endswith(".md"):
        write_arm_csv(arm, f"{ARM_COMMAND}, {arm_note}", args.arm_csv)
    fields = ["target", "path", "method", "size", "params", "ms", "cv_pct", "floor_ms", "over_floor", "memcpy_ms",
              "over_memcpy", "peer", "peer_ms", "over_peer", "reference_ms", "speedup"]
    with open(os.path.join(args.results, "bench.csv"), "w", newline="") as f:
        w = csv.DictWriter(f, fieldnames=fields)
        w.writeheader()
        for r in rows:
            w.writerow({k: (f"{v:.6g}" if isinstance(v, float) else v) for k, v in r.items()})
    write_arm_csv(arm, arm_note, os.path.join(args.results, "arm.csv"))

    # The day the benchmarks ran (their context says), not the day of this report.
    dates = sorted(c.get("date", "")[:10] for c in contexts.values() if c.get("date"))
    date = dates[0] if dates else time.strftime("%Y-%m-%d", time.gmtime())
    peers_ctx = median_times(os.path.join(args.results, "peers.json"))[1]
    lines = ["Whole JNI calls (result copy included) on x86-64, measured by `scripts/bench.sh` through",
             "a benchmark VM that hands out the arrays in place as ART does; ÷ floor: over the same",
             "frame around one memory-speed pass (the floor of the call's shape); ÷ memcpy: over a",
             "memcpy of the input; ÷ peer: over the fastest general library doing the nearest thing",
             f"({peers_ctx.get('peers', 'none')}{'; missing: ' + peers_ctx['peers missing'] if peers_ctx.get('peers missing') else ''};"
             " one thread, no JNI frame); speed-up: the straightforward form (`BMPJNI_TARGET=reference`)",
             "over the call. Each figure is the fastest of repeated runs (each run the mean of its",
             "calls): the machine is shared, and other work only ever adds time.", ""]
    lines += side_by_side(rows, arm, args.machine, date, arm_note)
    lines += x86_tables(rows, contexts, args.machine, date)
    lines += peer_table(args.results, rows)
    lines += arm_table(arm, arm_note)
    report = "\n".join(lines)
    with open(os.path.join(args.results, "report.md"), "w") as f:
        f.write(readme_block(lines, args.chart_link) + "\n")

    data = os.path.join(args.results, "chart.dat")
    columns = chart_data(rows, arm, data)
    with open(os.path.join(args.results, "chart.gp"), "w") as f:
        f.write(chart_script(data, columns, args.chart or os.path.join(args.results, "chart.png"),
                             f"Each method's time over its floor: x86-64 measured (smallest size), ARM estimated ({date})"))

    if args.readme:
        text = open(args.readme).read()
        if BEGIN not in text or END not in text:
            sys.exit(f"{args.readme} has no {BEGIN} ... {END} block")
        start, stop = text.index(BEGIN), text.index(END) + len(END)
        text = text[:start] + readme_block(lines, args.chart_link) + text[stop:]
        with open(args.readme, "w") as f:
            f.write(text)
    print(report)


if __name__ == "__main__":
    main()
