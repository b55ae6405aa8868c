#!/usr/bin/env bash
# Usage: launcher_test.sh LAUNCHER
# The ./imagestudio launcher: says how to build when the build is missing; otherwise runs
# java with IMAGESTUDIO_JAVA_OPTS and the build's library path, and passes the arguments,
# standard input, standard output, standard error and the exit code through untouched.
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
BMPJNI_BUILD_DIR=$tmp/build "$launcher" demo >"$tmp/out" 2>"$tmp/err"
check "a build without the log helper is incomplete" 1 $?
touch "$tmp/build/libimagestudio_helper.so"

cat >"$tmp/java" <<'FAKE'
#!/bin/sh
printf '%s\n' "$@" >"$(dirname "$0")/args"
cat
echo "JNI I 12-31 06:23:39  3875  3875 ImageEnhance1 3.000000" >&2
echo "imagestudio: a real message" >&2
echo "tty=${IMAGESTUDIO_STDERR_TTY:-0}"
exit 3
FAKE
chmod +x "$tmp/java"
export BMPJNI_BUILD_DIR=$tmp/build JAVA=$tmp/java

echo "picture bytes" | IMAGESTUDIO_JAVA_OPTS="-Xmx8g -Xss4m" "$launcher" gray - "a b.png" >"$tmp/out" 2>"$tmp/err"
check "exit code passed through" 3 $?
check "stdin and stdout untouched, no terminal announced" "$(printf 'picture bytes\ntty=0')" "$(cat "$tmp/out")"
check "stderr untouched" "$(printf 'JNI I 12-31 06:23:39  3875  3875 ImageEnhance1 3.000000\nimagestudio: a real message')" \
  "$(cat "$tmp/err")"
check "java arguments" "$(printf '%s\n' -Xmx8g -Xss4m "-Djava.library.path=$tmp/build" -jar "$tmp/build/imagestudio.jar" gray - "a b.png")" \
  "$(cat "$tmp/args")"

"$launcher" --version </dev/null >/dev/null 2>&1
check "no JVM options by default" "$(printf '%s\n' "-Djava.library.path=$tmp/build" -jar "$tmp/build/imagestudio.jar" --version)" \
  "$(cat "$tmp/args")"

[ "$failures" -eq 0 ] && echo "launcher: all checks passed"
exit $((failures > 0))
