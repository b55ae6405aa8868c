#!/usr/bin/env bash
# Usage: launcher_test.sh LAUNCHER
# The ./imagestudio launcher: says how to build when the build is missing; otherwise runs
# java with the build's library path, passes stdout and the exit code through untouched
# and removes the library's log lines from stderr unless IMAGESTUDIO_NATIVE_LOG=1.
set -u
launcher=$1
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
failures=0
check() {  # description, expected, actual
  if [ "$2" != "$3" ]; then
    printf 'FAIL %s\n  expected: %q\n  actual:   %q\n' "$1" "$2" "$3"
    failures=$((failures + 1))
  fi
}

BMPJNI_BUILD_DIR=$tmp/none "$launcher" demo >"$tmp/out" 2>"$tmp/err"
check "missing build exit code" 1 $?
grep -q 'scripts/build.sh' "$tmp/err"
check "missing build names the build script" 0 $?

mkdir "$tmp/build"
touch "$tmp/build/imagestudio.jar" "$tmp/build/libBmpJniUtilDither.so"
cat >"$tmp/java" <<'FAKE'
#!/bin/sh
printf '%s\n' "$@" >"$(dirname "$0")/args"
echo "result line"
echo "JNI I 12-31 06:23:39  3875  3875 ImageEnhance1 3.000000" >&2
echo "imagestudio: a real message" >&2
echo "JNI I 12-31 06:23:39  3875  3875   doDither 3 2" >&2
echo "filtered=${IMAGESTUDIO_LOG_FILTERED:-0}"
exit 3
FAKE
chmod +x "$tmp/java"
export BMPJNI_BUILD_DIR=$tmp/build JAVA=$tmp/java

"$launcher" gray "a b.png" out.png >"$tmp/out" 2>"$tmp/err"
check "exit code passed through" 3 $?
check "stdout untouched" "$(printf 'result line\nfiltered=1')" "$(cat "$tmp/out")"
check "log lines removed from stderr" "imagestudio: a real message" "$(cat "$tmp/err")"
check "java arguments" "$(printf '%s\n' "-Djava.library.path=$tmp/build" -jar "$tmp/build/imagestudio.jar" gray "a b.png" out.png)" "$(cat "$tmp/args")"

IMAGESTUDIO_NATIVE_LOG=1 "$launcher" gray >"$tmp/out" 2>"$tmp/err"
check "exit code with the log kept" 3 $?
check "log lines kept on request" 3 "$(wc -l <"$tmp/err" | tr -d ' ')"
check "no filter announced when keeping the log" "$(printf 'result line\nfiltered=0')" "$(cat "$tmp/out")"

[ "$failures" -eq 0 ] && echo "launcher: all checks passed"
exit $((failures > 0))
