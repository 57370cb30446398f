#!/usr/bin/env bash
# Builds the benchmarks and runs them: natively the fast pass against the
# reference pass, the load-and-store floor and OpenCV's medianBlur (on one
# thread, on all, and on row bands in a pool of threads), the fast pass on 1,
# 2, 4, 8 and all threads, the pass that changes nothing, and the preview's
# filtered renders at every kind of zoom level, in one run with repetitions,
# summarised as ratios, each cell beside the limit of the memory (a
# streaming copy of the same bytes on as many threads); then the whole pass of the
# 32-bit and the 64-bit module through our host under Wine, against the
# native pass on all threads. Arguments go to passBenchmark (for example
# --benchmark_filter=fast/RGB8). The machine's load is printed with the
# figures: other work on it slows the threaded cells most.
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
# Builds take at most 8 jobs: the machine may be shared.
jobs=$(( $(nproc) < 8 ? $(nproc) : 8 ))
build=${BENCH_BUILD:-build/bench}
out=$build-results
mkdir -p "$out"

cmake --preset native -B "$build" -DCMAKE_BUILD_TYPE=Release -DSOBLEN_BENCHMARKS=ON -DSOBLEN_TESTS=OFF >/dev/null
cmake --build "$build" -j "$jobs" --target passBenchmark
grep -m1 'model name' /proc/cpuinfo || true
echo "load before: $(uptime)"
for allocator in mapped kept; do
  tunables="glibc.malloc.mmap_threshold=131072"
  [ "$allocator" = kept ] && tunables="glibc.malloc.mmap_threshold=2147483647:glibc.malloc.trim_threshold=4294967295"
  GLIBC_TUNABLES=$tunables "$build/bench/passBenchmark" --benchmark_repetitions="${REPETITIONS:-3}" \
    --benchmark_out="$out/passBenchmark-$allocator.json" --benchmark_out_format=json "$@" >/dev/null
  echo "== pass buffers in pages the allocator has $allocator"
  echo "load after: $(uptime)"
  python3 bench/summarize.py "$out/passBenchmark-$allocator.json" | tee "$out/summary-$allocator.txt"
done

source scripts/wine-session.sh >/dev/null
for width in 32 64; do
  cmake --preset "win$width" -B "$build-win$width" -DSOBLEN_BENCHMARKS=ON -DSOBLEN_TESTS=OFF >/dev/null
  cmake --build "$build-win$width" -j "$jobs" --target Soblen moduleTiming
  echo "== the $width-bit module under Wine (load: $(uptime))"
  scripts/wine-run.sh "$build-win$width/bench/moduleTiming.exe" "$build-win$width/Soblen.8bf" |
    tee "$out/module$width.txt"
done
echo "== the modules' whole pass against the native pass on all threads (pages kept)"
python3 bench/summarize.py "$out/passBenchmark-kept.json" "$out/module32.txt" "$out/module64.txt" --modules |
  tee "$out/summary-modules.txt"
