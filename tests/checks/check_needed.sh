#!/usr/bin/env bash
# Usage: check_needed.sh LIBRARY.so [ALSO...]
# The shared object needs exactly the C library, the maths library, liblog and the C++
# runtime (libstdc++ or libc++, shared); anything else (libhwy, libpthread, a sanitizer's
# runtime) would have to ship with the application or would not be there. ALSO names
# entries a toolchain adds on its own and that are allowed, not required (Debian's clang
# cross builds and its armhf g++ link the unwinder from libgcc_s.so.1, as they did before
# the library had vector code of its own).
set -euo pipefail
lib=$1
shift
also=$(printf '%s\n' "$@")
needed=$(readelf -dW "$lib" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p' | sort)
status=0
for want in 'libc\.so(\.6)?' 'libm\.so(\.6)?' 'liblog\.so(\.0)?' '(libstdc\+\+\.so\.6|libc\+\+(_shared)?\.so(\.1)?)'; do
  grep -qxE "$want" <<<"$needed" || { echo "not needed but expected: $want"; status=1; }
done
others=$(grep -vxE 'libc\.so(\.6)?|libm\.so(\.6)?|liblog\.so(\.0)?|libstdc\+\+\.so\.6|libc\+\+(_shared)?\.so(\.1)?' <<<"$needed" |
         grep -vxF -e "${also:-libc.so.6}" || true)
[ -z "$others" ] || { echo "needs more than libc, libm, liblog and the C++ runtime: $others"; status=1; }
echo "NEEDED: $(paste -sd' ' - <<<"$needed")"
exit $status
