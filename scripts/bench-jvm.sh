#!/usr/bin/env bash
# Builds the library and the JVM benchmark (Release) and runs it: every native method's
# whole JNI call against its pure Java transcription, median of several runs.
#   scripts/bench-jvm.sh [runs] [warmup] [method ...]
# ImageEnhance writes about a million log lines through liblog to stderr, so the JVM's
# stderr goes to /dev/null; the table is on stdout.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${BMPJNI_BUILD_DIR:-$root/build-bench}
bash "$root/scripts/setup.sh"
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" -j "$(nproc)" --target BmpJniUtilDither jni_vs_java_bench >/dev/null
java -Djava.library.path="$build" \
  -cp "$build/bench/jni_vs_java_bench.jar:$build/imagestudio.jar" \
  cn.velquarn.app.imageStudio.bench.JniVsJavaBench "$@" 2>/dev/null
