#!/usr/bin/env bash
# The long form of the soak test: in one host process, 1,000 filter runs and
# 200 dialogs on the 32-bit and on the 64-bit module, with the process's
# figures (private memory, handles, GDI and USER objects, threads, windows,
# host handles and the module's blocks) printed after the first round and
# after 1, 10, 100 and 1,000 runs. SOBLEN_SOAK_RUNS changes the count.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
runs=${SOBLEN_SOAK_RUNS:-1000}
for preset in win32 win64; do
  cmake --preset "$preset" >/dev/null
  cmake --build --preset "$preset" -j "$(nproc)" --target soakTest >/dev/null
done
source scripts/wine-session.sh
for preset in win32 win64; do
  echo "== $preset, $runs runs"
  SOBLEN_SOAK_RUNS=$runs wine "build/$preset/tests/reliability/soakTest.exe" | grep -E "^soak|OK|FAILED|Failure|Expected|Which"
done
