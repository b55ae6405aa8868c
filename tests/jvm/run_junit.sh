#!/usr/bin/env bash
# Usage: run_junit.sh JAVA LIBRARY_DIR JUNIT_CONSOLE_JAR CLASSPATH
# Runs every JUnit test on CLASSPATH in a JVM that checks each JNI call, and fails when
# the JVM reports a JNI warning even though the tests passed.
#
# The JDK's own font rasteriser (drawing text for the tool's pictures) trips -Xcheck:jni
# in JDK 17; a warning whose native frame belongs to a JDK module, printed as
# "(java.desktop@17.0.15/Native Method)", is the JDK's and is reported but not failed on.
# Any other warning, and every fatal error, fails the run.
#
# ImageEnhance logs every gain it uses (Debian's liblog prints them to stderr), hundreds
# of thousands of lines for the tool's sample picture; they are counted, not shown.
set -uo pipefail
java=$1 libdir=$2 console=$3 classpath=$4
log=$(mktemp)
trap 'rm -f "$log"' EXIT
"$java" -Xcheck:jni -Djava.library.path="$libdir" -jar "$console" \
  --class-path "$classpath" --scan-class-path --fail-if-no-tests \
  --disable-banner --details=tree --disable-ansi-colors 2>&1 |
  awk '/^JNI I .* ImageEnhance[123] / { gains++; next }
       skipping && /^\t(at |- )/ { next }
       { skipping = 0 }
       /WARNING in native method/ { held = $0; next }
       held != "" { jdkFrame = $0 ~ /@[0-9][^\/]*\/Native Method\)/; if (!jdkFrame) print held
                    held = ""; if (jdkFrame) { jdk++; skipping = 1; next } }
       { print }
       END { if (held != "") print held
             if (gains) printf "(%d ImageEnhance gain log lines not shown)\n", gains
             if (jdk) printf "(%d JNI warnings from the JDK'"'"'s own native code, not checked)\n", jdk }' |
  tee "$log"
status=${PIPESTATUS[0]}
if grep -E -q 'WARNING in native method|FATAL ERROR in native method' "$log"; then
  echo "the JVM reported JNI warnings (above): failing"
  exit 1
fi
exit "$status"
