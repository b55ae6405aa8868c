#!/usr/bin/env bash
# Usage: on_target.sh PROBE TARGET COMMAND [ARGS...]
# Runs COMMAND with BMPJNI_TARGET=TARGET, saying so first; "default" runs it with the
# variable unset (the best target). A target that is not compiled in or that this
# processor does not run is a skipped test (exit 77), never a silent run on another one.
set -uo pipefail
probe=$1 target=$2
shift 2
if [ "$target" = default ]; then
  unset BMPJNI_TARGET
  echo "target: default ($("$probe" | head -1))"
else
  "$probe" --runs "$target" || exit $?
  export BMPJNI_TARGET=$target
  echo "target: $target"
fi
exec "$@"
