#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test: the pure
# parts natively, again under the sanitizers, and the 32-bit module with our
# host and its tests under Wine.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
scripts/setup.sh
jobs=$(nproc)

for preset in native asan; do
  cmake --preset "$preset" >/dev/null
  cmake --build --preset "$preset" -j "$jobs"
  ctest --preset "$preset" -j "$jobs"
done

source scripts/wine-session.sh
cmake --preset win32 >/dev/null
cmake --build --preset win32 -j "$jobs"
ctest --preset win32 -j "$jobs"
