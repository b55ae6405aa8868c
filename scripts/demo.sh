#!/usr/bin/env bash
# Builds everything (installing what is missing), then runs the imagestudio tool's demo
# on its built-in sample picture. Pictures go to out/demo (or the folder given).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bash "$root/scripts/build.sh"
exec "$root/imagestudio" demo "${1:-$root/out/demo}"
