#!/usr/bin/env bash
# Usage: check_instructions.sh LIBRARY.so [EXPECT]
# Disassembles a shared object (with the GNU objdump of its architecture, which knows
# SVE and SVE2) and counts the instructions the library must not hold:
#   fused      fused multiply-adds, whose single rounding gives other bits than the
#              product rounded before the sum:
#                x86    vfmadd*, vfmsub*, vfnmadd*, vfnmsub*, vfmaddsub*, vfmsubadd*,
#                       v4fmadd*, v4fnmadd*
#                arm64  fmadd, fmsub, fnmadd, fnmsub, fmla, fmls, fmlal(2/b/t), fmlsl(2/b/t),
#                       bfmla*, fmmla, frecps, frsqrts (the Newton steps are fused), and
#                       SVE's fmad, fmsb, fnmad, fnmsb, fnmla, fnmls
#                armv7  vfma, vfms, vfnma, vfnms (VFPv4), vrecps, vrsqrts
#              armv7's vmla/vmls/vnmla/vnmls are not in the list: they round the product
#              before the accumulation, as a separate multiply and add would (NEON's also
#              flush subnormals, as every NEON float operation does);
#   estimate   approximate reciprocals and square roots: rcp*, rsqrt*, vrcp14/28*,
#              vrsqrt14/28*, frecpe, frsqrte, frecpx, vrecpe, vrsqrte (float forms);
#   crypto     cryptography extensions the target detection does not ask for: aes*,
#              pclmul*, sha*, sm3*, sm4*, the 64-bit polynomial multiplies, eor3, bcax,
#              rax1, xar.
# EXPECT "clean" (default) fails when any is found; "fused" fails unless fused
# multiply-adds are found (a check that the check sees them).
set -euo pipefail
lib=$1 expect=${2:-clean}
machine=$(readelf -h "$lib" | awk -F: '/Machine:/ {sub(/^ +/, "", $2); print $2}')
case $machine in
  AArch64) objdump=aarch64-linux-gnu-objdump
    fused='^(fn?madd|fn?msub|fn?ml[as]|fml[as]l[bt2]?|bfml[a-z]*|fmmla|bfmmla|frecps|frsqrts|fn?mad|fn?msb)$'
    estimate='^(frecpe|frsqrte|frecpx)$'
    crypto='^(aes[a-z]*|sha[0-9a-z]*|sm3[a-z0-9]*|sm4[a-z]*|eor3|bcax|rax1|xar|pmull[bt]?2?:q)$' ;;
  ARM) objdump=arm-linux-gnueabihf-objdump
    fused='^(vfn?m[as])(\.[a-z0-9.]*)?$|^(vrecps|vrsqrts)(\.[a-z0-9.]*)?$'
    estimate='^(vrecpe|vrsqrte)\.f[0-9]*$'
    crypto='^(aes[a-z]*|sha[0-9a-z]*)(\.[a-z0-9.]*)?$|^vmull\.p64$' ;;
  *) objdump=objdump
    fused='^v4?fn?m(add|sub)[a-z0-9]*$'
    estimate='^v?(rcp|rsqrt)(14|28)?(ps|ss|pd|sd|ph|sh)$'
    crypto='^v?(aes[a-z]*|pclmul[a-z]*|sha[0-9a-z]*|gf2p8[a-z]*)$' ;;
esac
command -v "$objdump" >/dev/null || objdump=objdump
# One "mnemonic" per line; the 64-bit polynomial multiplies of arm64 are marked ":q"
# (pmull with a .1q result, SVE's pmullb/pmullt with .q), the 8-bit ones are plain NEON.
mnemonics=$("$objdump" -d --no-show-raw-insn "$lib" | awk -F'\t' 'NF >= 2 && $1 ~ /:$/ {
    split($2, w, " "); m = w[1]
    if (m ~ /^pmull/ && ($2 ~ /\.1q/ || $2 ~ /\.q/)) m = m ":q"
    print m }')
count() { grep -cE "$1" <<<"$mnemonics" || true; }
listed() { grep -E "$1" <<<"$mnemonics" | sort | uniq -c | sort -rn | head -5 | awk '{printf " %s x%s", $2, $1}'; }
total=$(wc -l <<<"$mnemonics")
n_fused=$(count "$fused") n_estimate=$(count "$estimate") n_crypto=$(count "$crypto")
echo "$lib ($machine, $objdump): $total instructions, $n_fused fused multiply-adds$(listed "$fused"), $n_estimate estimates$(listed "$estimate"), $n_crypto cryptography$(listed "$crypto")"
case $expect in
  clean)
    [ "$total" -gt 1000 ] || { echo "too few instructions disassembled: is $objdump right for this file?"; exit 1; }
    [ "$n_fused" -eq 0 ] && [ "$n_estimate" -eq 0 ] && [ "$n_crypto" -eq 0 ] ;;
  fused) [ "$n_fused" -gt 0 ] ;;
  *) echo "EXPECT is clean or fused"; exit 2 ;;
esac
