#!/usr/bin/env bash
# Usage: check_jni_includes.sh [--report] [SOURCE_ROOT]
# Only the JNI methods (jni/methods/) and the frame (jni/binding.*) may include jni.h or
# the frame's binding.h, directly or through another of the library's headers: the
# kernels work on plain buffers. Lists every other source that does, with the chain of
# includes that gets there, and fails if there is one (--report: lists, never fails).
set -euo pipefail
report=0
[ "${1:-}" = --report ] && { report=1; shift; }
root=${1:-$(cd "$(dirname "$0")/../.." && pwd)}
cd "$root"

allowed() { [[ $1 == jni/methods/* || $1 == jni/binding.* ]]; }
# The library's files a source includes, as paths from the root: next to it, or under jni/.
includes_of() {
  local file=$1 dir name
  dir=$(dirname "$file")
  sed -nE 's/^[[:space:]]*#[[:space:]]*include[[:space:]]*"([^"]+)".*/\1/p' "$file" | while read -r name; do
    if [ -f "$dir/$name" ]; then realpath --relative-to=. "$dir/$name"
    elif [ -f "jni/$name" ]; then echo "jni/$name"
    fi
  done
}

mapfile -t files < <(find jni -type f \( -name '*.cpp' -o -name '*.h' -o -name '*.inc' \) | sort)
declare -A via  # file -> the include that leads to jni.h ("" where it does not)
for f in "${files[@]}"; do
  if grep -qE '^[[:space:]]*#[[:space:]]*include[[:space:]]*<jni\.h>' "$f"; then via[$f]="<jni.h>"; fi
done
# Whatever includes a file that reaches jni.h reaches it too; repeat until nothing changes.
changed=1
while [ $changed = 1 ]; do
  changed=0
  for f in "${files[@]}"; do
    [ -n "${via[$f]:-}" ] && continue
    while read -r inc; do
      [ -n "$inc" ] && [ -n "${via[$inc]:-}" ] && { via[$f]=$inc; changed=1; break; }
    done < <(includes_of "$f")
  done
done

offenders=()
for f in "${files[@]}"; do
  [ -n "${via[$f]:-}" ] || continue
  allowed "$f" && continue
  chain=$f next=${via[$f]}
  while [ -n "$next" ]; do
    chain="$chain -> $next"
    [ "$next" = "<jni.h>" ] && break
    next=${via[$next]:-}
  done
  offenders+=("$chain")
done
if [ ${#offenders[@]} -eq 0 ]; then
  echo "jni.h and the frame: included only by jni/methods/ and jni/binding.*"
  exit 0
fi
echo "${#offenders[@]} files outside jni/methods/ and jni/binding.* include jni.h or the frame:"
printf '  %s\n' "${offenders[@]}"
[ $report = 1 ] && exit 0
exit 1
