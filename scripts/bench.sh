#!/usr/bin/env bash
# Builds the benchmarks and runs them: natively the fast pass against the
# reference pass, the load-and-store floor and OpenCV's medianBlur, one run
# with repetitions, summarised as ratios; then the 32-bit module's whole pass
# through our host under Wine. Arguments go to passBenchmark (for example
# --benchmark_filter=fast/RGB8).
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
jobs=$(nproc)
out=build/bench-results
mkdir -p "$out"

cmake --preset native -B build/bench -DCMAKE_BUILD_TYPE=Release -DSOBLEN_BENCHMARKS=ON -DSOBLEN_TESTS=OFF >/dev/null
cmake --build build/bench -j "$jobs" --target passBenchmark
grep -m1 'model name' /proc/cpuinfo || true
build/bench/bench/passBenchmark --benchmark_repetitions="${REPETITIONS:-3}" \
  --benchmark_out="$out/passBenchmark.json" --benchmark_out_format=json "$@"
python3 bench/summarize.py "$out/passBenchmark.json" | tee "$out/summary.txt"

export DISPLAY=${DISPLAY:-:99}
cmake --preset win32 -B build/bench-win32 -DSOBLEN_BENCHMARKS=ON -DSOBLEN_TESTS=OFF >/dev/null
cmake --build build/bench-win32 -j "$jobs" --target Soblen moduleTiming
scripts/wine-run.sh build/bench-win32/bench/moduleTiming.exe build/bench-win32/Soblen.8bf | tee "$out/module.txt"
