#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test: the pure
# parts natively, again under the sanitizers and once more under valgrind's
# memcheck (the valgrind preset runs every test program through it), then the
# 32-bit and the 64-bit module with our host and their tests under Wine, and
# last a short run of every fuzz target.
#
#   scripts/test.sh           everything, as CI runs it
#   scripts/test.sh --quick   the loop to run while working: the native build
#                             and the pure parts' tests, without Wine
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
case "${1:-}" in
  "" | --quick) ;;
  *) echo "usage: scripts/test.sh [--quick]" >&2; exit 2 ;;
esac
scripts/setup.sh
jobs=$(nproc)

if [ "${1:-}" = "--quick" ]; then
  cmake --preset native >/dev/null
  cmake --build --preset native -j "$jobs"
  # The release archive's test runs the modules under Wine.
  ctest --preset native -j "$jobs" -LE wine
  exit 0
fi

presets=(native asan valgrind win32 win64)

for preset in "${presets[@]}"; do
  cmake --preset "$preset" >/dev/null
  cmake --build --preset "$preset" -j "$jobs"
done

source scripts/wine-session.sh
for preset in "${presets[@]}"; do
  # Wine itself now and then stalls a program for good; a test that ran out
  # of time (never one that failed) runs once more, and the log shows it.
  retry=()
  case "$preset" in win*) retry=(--repeat after-timeout:2) ;; esac
  ctest --preset "$preset" -j "$jobs" "${retry[@]}"
done

# Fuzzing, bounded: every libFuzzer target for 20 seconds from its seeds
# (scripts/fuzz.sh SECONDS runs them longer).
scripts/fuzz.sh 20
