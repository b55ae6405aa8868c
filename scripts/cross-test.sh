#!/usr/bin/env bash
# Builds the library, the C++ unit tests and golden_hashes for the Android ABIs with
# Debian's cross compilers and with clang, runs them (qemu-user for arm, natively for
# 32-bit x86), and checks that every ABI computes the same bits as x86-64 on every
# vector target it has:
#   - the whole C++ unit test suite passes on each (its kernel tests cover every target
#     in one run; on arm64 the SVE kernels again at 128- and 2048-bit vectors);
#   - with BMPJNI_TARGET set to each target the ABI's build has (the list below; all
#     must run here) and unset: golden_hashes agrees with tests/golden/hashes.txt and
#     with x86-64's own golden_hashes over 512 seeds (32 times the pinned set), and the
#     fuzz corpus replays without a finding;
#   - the shared object exports the same symbols as the host's, with 16 KB aligned
#     pages, needs only libc, libm, liblog and the C++ runtime (plus the unwinder's
#     libgcc_s where the toolchain has always added it) and holds no fused multiply-add,
#     estimate or cryptography instruction (tests/checks/).
# Then demonstration builds for arm64 with the compiler's default contraction
# (-ffp-contract=fast), of the library as it is and of its straightforward reference
# paths alone, list the entry points whose results fused multiply-adds change; the
# reference paths built with contraction off must agree everywhere; the instruction
# check must find the fused multiply-adds in the contracted library.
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

# name | toolchain file | ABI | runner (array name) | vector targets | NEEDED beyond the four
# The targets each compiler builds with Highway 1.0.3: GCC compiles SVE and SVE2 through
# target attributes; clang 14 does not (its arm_sve.h needs SVE in the baseline, and
# Highway dispatches at run time on Arm only with GCC), so its arm64 build has NEON
# only. 32-bit x86 stops at SSE4 (Highway marks AVX2 and AVX3 broken there). The
# portable target is SCALAR with GCC 12 (its EMU128 is marked broken), EMU128 with clang.
configs=(
  "aarch64-gcc|aarch64-linux-gnu.cmake|arm64-v8a|qemu_a64|SCALAR NEON SVE SVE2|"
  "aarch64-clang|aarch64-linux-gnu-clang.cmake|arm64-v8a|qemu_a64|EMU128 NEON|libgcc_s.so.1"
  "armv7-gcc|arm-linux-gnueabihf.cmake|armeabi-v7a|qemu_arm|SCALAR NEON|libgcc_s.so.1"
  "armv7-clang|arm-linux-gnueabihf-clang.cmake|armeabi-v7a|qemu_arm|EMU128 NEON|libgcc_s.so.1"
  "x86-gcc|i686-linux-gnu.cmake|x86|native_x86|SCALAR SSSE3 SSE4|"
  "x86-clang|i686-linux-gnu-clang.cmake|x86|native_x86|EMU128 SSSE3 SSE4|libgcc_s.so.1"
)
checks=$root/tests/checks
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
  IFS='|' read -r name toolchain abi runner _ <<<"$c"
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
    (build "aarch64-gcc-$dname" aarch64-linux-gnu.cmake $dargs -- golden_hashes BmpJniUtilDither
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
  IFS='|' read -r name toolchain abi runner vector_targets also_needed <<<"$c"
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
  unit="$passed passed, $unit_failed failed, $skipped skipped (targets this ABI lacks)"
  # qemu's SVE vectors are 512 bits unless told otherwise; the kernels again at the
  # shortest (128, as on phones) and the longest (2048) length.
  if [[ " $vector_targets " == *" SVE "* ]]; then
    for sve in "sve128=on" "sve-default-vector-length=256"; do
      "${run[0]}" -cpu "max,$sve" "${run[@]:1}" "$dir/tests/unit_tests" --gtest_brief=1 \
        --gtest_filter='*/SVE:*/SVE2' >"$logs/$name.unit-$sve.log" 2>&1
      st=$?
      n=$(grep -oE '\[  PASSED  \] [0-9]+' "$logs/$name.unit-$sve.log" | grep -oE '[0-9]+$' || echo 0)
      if [ $st -ne 0 ]; then unit="$unit, SVE kernels with $sve FAILED"; unit_status=1
        grep -E '^\[  FAILED' "$logs/$name.unit-$sve.log" | head -5
      else unit="$unit, SVE kernels with $sve: $n passed"; fi
    done
  fi

  # Every target end to end: the pinned hashes, the wide hashes against x86-64's, the
  # fuzz corpus. A target of the list that does not run here fails the ABI.
  golden="" golden_status=0
  for target in default reference $vector_targets; do
    if [ "$target" = default ]; then env_target=(env -u BMPJNI_TARGET)
    else
      env_target=(env BMPJNI_TARGET="$target")
      if ! "${run[@]}" "$dir/tests/target_probe" --runs "$target" >"$logs/$name.$target.probe.log" 2>&1; then
        golden="$golden $target DOES NOT RUN ($(paste -sd' ' "$logs/$name.$target.probe.log"));"; golden_status=1
        continue
      fi
    fi
    echo "==== $name ($abi): golden hashes and fuzz corpus, target $target"
    "${env_target[@]}" "${run[@]}" "$dir/tests/golden_hashes" --check "$pinned" >"$logs/$name.$target.golden.log" 2>&1
    st=$?
    grep -vE '^(ok|skip) ' "$logs/$name.$target.golden.log"
    ran=$(awk '$1 == "target" {print $2}' "$logs/$name.$target.golden.log")
    "${env_target[@]}" "${run[@]}" "$dir/tests/golden_hashes" --seeds $wide >"$logs/$name.$target.wide.txt" 2>&1
    wdiff=$(wide_differ "$logs/$name.$target.wide.txt")
    fuzz=ok
    for f in jni plain; do
      "${env_target[@]}" "${run[@]}" "$dir/tests/fuzz_replay_$f" "$root/tests/fuzz/corpus/$f" \
        >"$logs/$name.$target.fuzz-$f.log" 2>&1 || { fuzz="FINDING ($f, see $logs/$name.$target.fuzz-$f.log)"; st=1; }
    done
    if [ $st -ne 0 ]; then verdict="FAILED"
    elif [ ! -s "$host_wide" ]; then verdict="pinned ok, wide: no x86-64 reference"; st=1
    elif [ -n "$wdiff" ]; then verdict="wide DIFFER: $wdiff"; st=1
    else verdict="ok"; fi
    [ "$target" = default ] && verdict="$verdict (ran $ran)"
    [ "$fuzz" = ok ] || verdict="$verdict, fuzz $fuzz"
    golden="$golden $target $verdict;"
    [ $st -eq 0 ] || golden_status=1
  done

  exports="same exports as x86-64"
  if [ -n "$host_exports" ] && [ "$(exports_of "$dir/libBmpJniUtilDither.so")" != "$host_exports" ]; then
    exports="EXPORTS DIFFER from x86-64"; failed=1
    diff <(echo "$host_exports") <(exports_of "$dir/libBmpJniUtilDither.so")
  fi
  if readelf -lW "$dir/libBmpJniUtilDither.so" | awk '$1 == "LOAD" {print $NF}' |
     while read -r a; do [ $((a)) -ge 16384 ] || exit 1; done; then :; else
    exports="$exports, LOAD SEGMENTS BELOW 16 KB"; failed=1
  fi
  # shellcheck disable=SC2086  # also_needed is a list of names
  if "$checks/check_needed.sh" "$dir/libBmpJniUtilDither.so" $also_needed >"$logs/$name.needed.log" 2>&1; then
    exports="$exports, $(cat "$logs/$name.needed.log")"
  else exports="$exports, $(paste -sd' ' "$logs/$name.needed.log")"; failed=1; fi
  if "$checks/check_instructions.sh" "$dir/libBmpJniUtilDither.so" >"$logs/$name.instructions.log" 2>&1; then
    exports="$exports, no fused multiply-add, estimate or cryptography instruction"
  else exports="$exports, INSTRUCTION CHECK FAILED: $(cat "$logs/$name.instructions.log")"; failed=1; fi
  [ $unit_status -eq 0 ] || failed=1
  [ $golden_status -eq 0 ] || failed=1
  summary+=("$(printf '%-14s %-12s unit tests: %s | per target:%s | %s | %d s' \
    "$name" "$abi" "$unit" "$golden" "$exports" $(( $(date +%s) - t0 )))")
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
      contract-fast)
        if "$checks/check_instructions.sh" "$out/build-cross-aarch64-gcc-$dname/libBmpJniUtilDither.so" fused \
             >"$logs/$dname.instructions.log" 2>&1; then
          summary+=("contraction    arm64-v8a    the instruction check finds them:$(cut -d: -f2- "$logs/$dname.instructions.log")")
        else
          echo "the instruction check finds no fused multiply-add in the contracted library"; failed=1
        fi ;;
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
