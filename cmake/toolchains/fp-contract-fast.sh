#!/bin/sh
# Compiler launcher for the demonstration build of scripts/cross-test.sh: appends
# -ffp-contract=fast after the project's -ffp-contract=off (the last one counts), which
# is what the compiler would do by default, to show which results fused multiply-adds
# change. Never use it for a real build.
exec "$@" -ffp-contract=fast
