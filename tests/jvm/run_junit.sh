#!/usr/bin/env bash
# Usage: run_junit.sh JAVA LIBRARY_DIR JUNIT_CONSOLE_JAR CLASSPATH
# Runs every JUnit test on CLASSPATH in a JVM that checks each JNI call, and fails when
# the JVM reports a JNI warning even though the tests passed.
set -uo pipefail
java=$1 libdir=$2 console=$3 classpath=$4
log=$(mktemp)
trap 'rm -f "$log"' EXIT
"$java" -Xcheck:jni -Djava.library.path="$libdir" -jar "$console" \
  --class-path "$classpath" --scan-class-path --fail-if-no-tests \
  --disable-banner --details=tree --disable-ansi-colors 2>&1 | tee "$log"
status=${PIPESTATUS[0]}
if grep -E -q 'WARNING in native method|FATAL ERROR in native method' "$log"; then
  echo "the JVM reported JNI warnings (above): failing"
  exit 1
fi
exit "$status"
