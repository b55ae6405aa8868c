#!/usr/bin/env python3
"""report.py on made-up results: the ratios, the CSV, the ARM figures read from a
summary.md and back from their CSV, and the README block replaced in place. Needs neither
the benchmarks nor the peers."""
import csv
import json
import os
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
sys.dont_write_bytecode = True  # no __pycache__ in the source tree
import report  # noqa: E402


def bench_json(path, rows, target="AVX3"):
    benchmarks = []
    for name, ms in rows.items():
        for agg, t in (("mean", ms * 2), ("median", ms * 1.5), ("fastest", ms)):
            benchmarks.append({"name": f"{name}_{agg}", "run_name": name, "run_type": "aggregate",
                               "aggregate_name": agg, "real_time": t * 1e3, "time_unit": "us"})
    with open(path, "w") as f:
        json.dump({"context": {"active vector target": target, "peers": "libyuv"},
                   "benchmarks": benchmarks}, f)


SUMMARY = """# heading

| method | size | A55 default gcc | A76 default gcc | A7 default gcc | A55 default clang | A76 default clang | A7 default clang | mem bound arm64 / armv7 |
|---|---|---|---|---|---|---|---|---|
| convertGray | 1920x1080 | 8.06 | 2.10 | 15.5 | 7.24 | 2.07* | 14.2† | 2.00 / 6.67 |
| wordEnhance r5 | 640x480 | 287 | 198 | 991 | 255 | 190 | 916 | 2.40 / 8.00 |

- *: below the memory bound
"""


def main():
    with tempfile.TemporaryDirectory() as d:
        bench_json(os.path.join(d, "calls-AVX3.json"), {
            "call/convertGray/1920x1080/avx3": 2.0, "floor/in-place/1920x1080": 1.0,
            "memcpy/1920x1080/argb": 0.5, "call/wordEnhance/640x480/r5/avx3": 8.0,
            "floor/into-out/640x480": 0.1})
        bench_json(os.path.join(d, "peers.json"), {
            "peer/convertGray/1920x1080/libyuv-ARGBGray": 4.0,
            "peer/convertGray/1920x1080/opencv-cvtColor": 1.0})
        bench_json(os.path.join(d, "reference.json"), {
            "call/convertGray/1920x1080/reference": 10.0,
            "call/wordEnhance/640x480/r5/reference": 160.0}, "reference")
        summary = os.path.join(d, "summary.md")
        with open(summary, "w") as f:
            f.write(SUMMARY)
        readme = os.path.join(d, "README.md")
        with open(readme, "w") as f:
            f.write(f"before\n{report.BEGIN}\nold\n{report.END}\nafter\n")
        arm_csv = os.path.join(d, "arm-estimate.csv")
        subprocess.run([sys.executable, os.path.join(HERE, "report.py"), d, "--arm", summary,
                        "--arm-csv", arm_csv, "--readme", readme], check=True, stdout=subprocess.DEVNULL)

        rows = {(r["method"], r["size"]): r for r in csv.DictReader(open(os.path.join(d, "bench.csv")))}
        gray = rows[("convertGray", "1920x1080")]
        assert float(gray["over_floor"]) == 2.0 and float(gray["over_memcpy"]) == 4.0, gray
        assert gray["peer"] == "opencv-cvtColor" and float(gray["over_peer"]) == 2.0, gray
        assert float(gray["speedup"]) == 5.0, gray
        word = rows[("wordEnhance", "640x480")]
        assert word["params"] == "r5" and float(word["speedup"]) == 20.0 and word["peer"] == "", word

        arm, note = report.load_arm(arm_csv)
        assert arm == report.arm_from_summary(summary), (arm, note)
        assert ("convertGray", "1920x1080", "clang", "A76", 2.07, 2.0) in arm
        assert ("wordEnhance r5", "640x480", "gcc", "A7", 991.0, 8.0) in arm

        text = open(readme).read()
        assert text.startswith("before\n" + report.BEGIN) and text.endswith(report.END + "\nafter\n")
        assert "old" not in text and "| convertGray | 1920x1080 | 2.00 | 2.0 |" in text, text
    print("report.py: ok")


if __name__ == "__main__":
    main()
