#!/usr/bin/env bash
# Usage: check_library.sh LIBRARY.so EXPECTED_SYMBOLS
# Fails when the dynamic symbols defined by the library differ from the expected list,
# or when a LOAD segment is aligned for pages smaller than 16 KB.
set -euo pipefail
lib=$1 expected=$2
status=0

actual=$(nm -D --defined-only "$lib" | awk '{print $NF}' | sort -u)
wanted=$(grep -v '^#' "$expected" | sed '/^$/d' | sort -u)
if [ "$actual" != "$wanted" ]; then
  echo "exported symbols differ from $expected (< expected, > exported):"
  diff <(echo "$wanted") <(echo "$actual") || true
  status=1
else
  echo "exports: $(echo "$actual" | wc -l) symbols, as expected"
fi

while read -r align; do
  if [ $((align)) -lt 16384 ]; then
    echo "LOAD segment aligned to $align, less than 16 KB"
    status=1
  fi
done < <(readelf -lW "$lib" | awk '$1 == "LOAD" {print $NF}')
[ $status -eq 0 ] && echo "LOAD segments: aligned for 16 KB pages"
exit $status
