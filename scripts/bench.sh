#!/usr/bin/env bash
# Builds the benchmarks and runs them: natively the fast pass against the
# reference pass, the load-and-store floor and OpenCV's medianBlur, in one
# run with repetitions, summarised as ratios; then the 32-bit module's whole
# pass through our host under Wine. Arguments go to passBenchmark (for
# example --benchmark_filter=fast/RGB8).
#
# The native run is made twice, with glibc's allocator set two ways: every
# large block mapped afresh and given back when freed, so that each pass pays
# for first touching its pages as in a host that returns them; and every
# freed block kept, so that no pass does (OpenCV writes into a destination
# made once). Left to itself, glibc moves between the two as blocks come and
# go, and the figures would depend on the order the benchmarks run in.
# BENCH_BUILD names the build directories (default build/bench).
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
jobs=$(nproc)
build=${BENCH_BUILD:-build/bench}
out=$build-results
mkdir -p "$out"

cmake --preset native -B "$build" -DCMAKE_BUILD_TYPE=Release -DSOBLEN_BENCHMARKS=ON -DSOBLEN_TESTS=OFF >/dev/null
cmake --build "$build" -j "$jobs" --target passBenchmark
grep -m1 'model name' /proc/cpuinfo || true
for allocator in mapped kept; do
  tunables="glibc.malloc.mmap_threshold=131072"
  [ "$allocator" = kept ] && tunables="glibc.malloc.mmap_threshold=2147483647:glibc.malloc.trim_threshold=4294967295"
  GLIBC_TUNABLES=$tunables "$build/bench/passBenchmark" --benchmark_repetitions="${REPETITIONS:-3}" \
    --benchmark_out="$out/passBenchmark-$allocator.json" --benchmark_out_format=json "$@" >/dev/null
  echo "== pass buffers in pages the allocator has $allocator"
  python3 bench/summarize.py "$out/passBenchmark-$allocator.json" | tee "$out/summary-$allocator.txt"
done

export DISPLAY=${DISPLAY:-:99}
cmake --preset win32 -B "$build-win32" -DSOBLEN_BENCHMARKS=ON -DSOBLEN_TESTS=OFF >/dev/null
cmake --build "$build-win32" -j "$jobs" --target Soblen moduleTiming
echo "== the 32-bit module under Wine"
scripts/wine-run.sh "$build-win32/bench/moduleTiming.exe" "$build-win32/Soblen.8bf" | tee "$out/module.txt"
