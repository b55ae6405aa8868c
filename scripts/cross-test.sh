#!/usr/bin/env bash
# Builds the library, the C++ unit tests and golden_hashes for the Android ABIs with
# Debian's cross compilers and with clang, runs them (qemu-user for arm, natively for
# 32-bit x86), and checks that every ABI computes the same bits as x86-64:
#   - the whole C++ unit test suite passes on each;
#   - golden_hashes agrees with tests/golden/hashes.txt on each, and with x86-64's own
#     golden_hashes over 512 seeds (32 times the pinned set);
#   - the shared object exports the same symbols as the host's, with 16 KB aligned pages.
# Then demonstration builds for arm64 with the compiler's default contraction
# (-ffp-contract=fast), of the library as it is and of its straightforward reference
# paths alone, list the entry points whose results fused multiply-adds change; the
# reference paths built with contraction off must agree everywhere.
#
# Usage: scripts/cross-test.sh [--skip-contraction]
# Build folders: build-cross-<name> (or under $BMPJNI_CROSS_BUILD_ROOT).
set -uo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
out=${BMPJNI_CROSS_BUILD_ROOT:-$root}
contraction=1
[ "${1:-}" = "--skip-contraction" ] && contraction=0
BMPJNI_CROSS=1 bash "$root/scripts/setup.sh" || { echo "cross-test: setup failed"; exit 1; }

start=$(date +%s)
jobs=${BMPJNI_JOBS:-4}  # compilers at once, all builds together
pinned=$root/tests/golden/hashes.txt
tc=$root/cmake/toolchains
qemu_a64=(qemu-aarch64 -L /usr/aarch64-linux-gnu -E LD_LIBRARY_PATH=/usr/aarch64-linux-gnu/lib)
qemu_arm=(qemu-arm -L /usr/arm-linux-gnueabihf -E LD_LIBRARY_PATH=/usr/arm-linux-gnueabihf/lib)
native_x86=(/usr/i686-linux-gnu/lib/ld-linux.so.2 --library-path /usr/i686-linux-gnu/lib)

# name | toolchain file | ABI | runner (array name)
configs=(
  "aarch64-gcc|aarch64-linux-gnu.cmake|arm64-v8a|qemu_a64"
  "aarch64-clang|aarch64-linux-gnu-clang.cmake|arm64-v8a|qemu_a64"
  "armv7-gcc|arm-linux-gnueabihf.cmake|armeabi-v7a|qemu_arm"
  "armv7-clang|arm-linux-gnueabihf-clang.cmake|armeabi-v7a|qemu_arm"
  "x86-gcc|i686-linux-gnu.cmake|x86|native_x86"
  "x86-clang|i686-linux-gnu-clang.cmake|x86|native_x86"
)
common=(-DCMAKE_BUILD_TYPE=Release -DBMPJNI_JVM_TESTS=OFF -DBMPJNI_TOOL=OFF -DBMPJNI_BENCHMARKS=OFF
        -DBMPJNI_WERROR=ON)
logs=$out/build-cross-logs
mkdir -p "$logs"
rm -f "$logs"/*.status

build() {  # name toolchain [extra cmake args...] -- [targets...]
  local name=$1 toolchain=$2; shift 2
  local dir=$out/build-cross-$name args=() targets=()
  while [ $# -gt 0 ] && [ "$1" != -- ]; do args+=("$1"); shift; done
  [ $# -gt 0 ] && shift
  targets=("$@")
  {
    cmake -S "$root" -B "$dir" -DCMAKE_TOOLCHAIN_FILE="$tc/$toolchain" "${common[@]}" "${args[@]}" &&
    if [ ${#targets[@]} -gt 0 ]; then cmake --build "$dir" -j 1 --target "${targets[@]}"
    else cmake --build "$dir" -j 1; fi
  } >"$logs/$name.log" 2>&1
}
# Starts a build in the background once fewer than $jobs are running.
throttle() { while [ "$(jobs -rp | wc -l)" -ge "$jobs" ]; do wait -n || true; done; }

echo "==== cross builds (logs in $logs)"
# The host's own build gives the reference export list.
(cmake -S "$root" -B "$out/build-cross-host" "${common[@]}" >"$logs/host.log" 2>&1 &&
 cmake --build "$out/build-cross-host" -j 1 --target BmpJniUtilDither golden_hashes >>"$logs/host.log" 2>&1
 echo $? >"$logs/host.status") &
names=(host)
for c in "${configs[@]}"; do
  IFS='|' read -r name toolchain abi runner <<<"$c"
  throttle
  (build "$name" "$toolchain"; echo $? >"$logs/$name.status") &
  names+=("$name")
done
# The demonstration: golden_hashes for arm64 with the compiler's default contraction,
# with the library's own paths and with the straightforward reference paths only, and
# the reference paths with contraction off as the control.
demos=(
  "contract-fast|optimised paths, -ffp-contract=fast|-DCMAKE_CXX_COMPILER_LAUNCHER=$tc/fp-contract-fast.sh"
  "contract-fast-reference|reference paths, -ffp-contract=fast|-DCMAKE_CXX_COMPILER_LAUNCHER=$tc/fp-contract-fast.sh -DBMPJNI_REFERENCE_ONLY=ON"
  "contract-off-reference|reference paths, -ffp-contract=off|-DBMPJNI_REFERENCE_ONLY=ON"
)
if [ $contraction = 1 ]; then
  for d in "${demos[@]}"; do
    IFS='|' read -r dname what dargs <<<"$d"
    throttle
    # shellcheck disable=SC2086  # dargs is a list of cmake arguments
    (build "aarch64-gcc-$dname" aarch64-linux-gnu.cmake $dargs -- golden_hashes
     echo $? >"$logs/aarch64-gcc-$dname.status") &
    names+=("aarch64-gcc-$dname")
  done
fi
wait
failed=0
declare -A built
for n in "${names[@]}"; do
  if [ "$(cat "$logs/$n.status" 2>/dev/null)" = 0 ]; then built[$n]=1
  else echo "BUILD FAILED: $n (see $logs/$n.log)"; tail -20 "$logs/$n.log"; failed=1; fi
done
echo "builds done in $(( $(date +%s) - start )) s"

exports_of() { nm -D --defined-only "$1" | awk '{print $NF}' | sort -u; }
# Beyond the pinned set: the hashes over many more seeds, compared with x86-64's own.
wide=512
host_wide=$logs/host.wide.txt
rm -f "$host_wide"
[ -n "${built[host]:-}" ] && "$out/build-cross-host/tests/golden_hashes" --seeds $wide >"$host_wide"
# Names of the entry points whose wide hashes differ from x86-64's (FILE).
wide_differ() { [ -s "$host_wide" ] && comm -13 <(sort "$host_wide") <(sort "$1") | awk '{print $1}' | paste -sd' ' -; }
host_exports=""
[ -n "${built[host]:-}" ] && host_exports=$(exports_of "$out/build-cross-host/libBmpJniUtilDither.so")

summary=()
for c in "${configs[@]}"; do
  IFS='|' read -r name toolchain abi runner <<<"$c"
  [ -n "${built[$name]:-}" ] || { summary+=("$(printf '%-14s %-12s build failed' "$name" "$abi")"); continue; }
  dir=$out/build-cross-$name
  declare -n run="$runner"
  echo "==== $name ($abi): unit tests"
  t0=$(date +%s)
  "${run[@]}" "$dir/tests/unit_tests" --gtest_brief=1 >"$logs/$name.unit.log" 2>&1
  unit_status=$?
  tail -n 30 "$logs/$name.unit.log" | grep -E 'FAILED|PASSED|tests ran' || true
  passed=$(grep -oE '\[  PASSED  \] [0-9]+' "$logs/$name.unit.log" | grep -oE '[0-9]+$' || echo 0)
  unit_failed=$(grep -oE '\[  FAILED  \] [0-9]+ test' "$logs/$name.unit.log" | grep -oE '[0-9]+' || echo 0)
  skipped=$(grep -oE '\[  SKIPPED \] [0-9]+' "$logs/$name.unit.log" | grep -oE '[0-9]+$' || echo 0)
  echo "==== $name ($abi): golden hashes"
  "${run[@]}" "$dir/tests/golden_hashes" --check "$pinned" >"$logs/$name.golden.log" 2>&1
  golden_status=$?
  grep -vE '^(ok|skip) ' "$logs/$name.golden.log"
  golden=$(grep -oE '^golden hashes: .*' "$logs/$name.golden.log" | sed 's/golden hashes: //')
  "${run[@]}" "$dir/tests/golden_hashes" --seeds $wide >"$logs/$name.wide.txt" 2>&1
  wdiff=$(wide_differ "$logs/$name.wide.txt")
  if [ ! -s "$host_wide" ]; then golden="$golden, wide: no x86-64 reference"; failed=1
  elif [ -n "$wdiff" ]; then golden="$golden, over $wide seeds DIFFER: $wdiff"; failed=1
  else golden="$golden, over $wide seeds: all agree"; fi
  exports="same exports as x86-64"
  if [ -n "$host_exports" ] && [ "$(exports_of "$dir/libBmpJniUtilDither.so")" != "$host_exports" ]; then
    exports="EXPORTS DIFFER from x86-64"; failed=1
    diff <(echo "$host_exports") <(exports_of "$dir/libBmpJniUtilDither.so")
  fi
  if readelf -lW "$dir/libBmpJniUtilDither.so" | awk '$1 == "LOAD" {print $NF}' |
     while read -r a; do [ $((a)) -ge 16384 ] || exit 1; done; then :; else
    exports="$exports, LOAD SEGMENTS BELOW 16 KB"; failed=1
  fi
  [ $unit_status -eq 0 ] || failed=1
  [ $golden_status -eq 0 ] || failed=1
  summary+=("$(printf '%-14s %-12s unit tests: %s passed, %s failed, %s skipped (paths this ABI lacks) | golden: %s | %s | %d s' \
    "$name" "$abi" "$passed" "$unit_failed" "$skipped" "$golden" "$exports" $(( $(date +%s) - t0 )))")
  unset -n run
done

if [ $contraction = 1 ]; then
  echo "==== contraction demonstration: arm64 builds against x86-64 over $wide seeds"
  for d in "${demos[@]}"; do
    IFS='|' read -r dname what dargs <<<"$d"
    [ -n "${built[aarch64-gcc-$dname]:-}" ] || continue
    dlog=$logs/$dname.wide.txt
    "${qemu_a64[@]}" "$out/build-cross-aarch64-gcc-$dname/tests/golden_hashes" --seeds $wide >"$dlog" 2>&1
    differ=$(wide_differ "$dlog")
    ndiffer=$(echo "$differ" | wc -w)
    agree=$(( $(wc -l <"$dlog") - ndiffer ))
    summary+=("$(printf 'contraction    arm64-v8a    %-37s %2d differ from x86-64 (%s), %d agree' \
      "$what:" "$ndiffer" "${differ:-none}" "$agree")")
    case $dname in
      contract-fast-reference)
        if [ "$ndiffer" -eq 0 ]; then
          echo "the contracted build agrees everywhere: the golden inputs no longer detect fused multiply-adds"
          failed=1
        fi ;;
      contract-off-reference)
        [ "$ndiffer" -eq 0 ] || { echo "the reference paths differ from x86-64 even without contraction"; failed=1; } ;;
    esac
  done
fi

echo
echo "==== cross-test summary ($(( $(date +%s) - start )) s)"
printf '%s\n' "${summary[@]}"
if [ $failed -ne 0 ]; then echo "cross-test: FAILED"; exit 1; fi
echo "cross-test: all ABIs agree with x86-64"
