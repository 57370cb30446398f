#!/usr/bin/env bash
# Fuzzing: builds the libFuzzer targets (the fuzz preset: clang with the
# address and undefined-behaviour sanitizers) and runs each one for SECONDS
# (default 300), starting from its seeds in fuzz/corpus/<target>/. What a run
# finds goes into a working corpus in the build tree, never into the seeds.
# Runs of a minute or more mutate inputs up to 512 bytes from the start:
# libFuzzer would otherwise grow its length limit from the seeds' size so
# slowly that, at a few hundred runs a second, the pass fuzzer stays within
# 52 bytes for many minutes. The seeds are smaller than that limit.
# Prints the executions and the coverage (edges, features) of each target;
# a crash, a failed expectation, a hang or a leak stops the script, and the
# input that caused it is left in the build tree.
#
#   scripts/fuzz.sh [SECONDS]           run every target
#   scripts/fuzz.sh --seeds             fold the working corpora into the
#                                       seeds, keeping only inputs that add
#                                       coverage
#
# SOBLEN_FUZZ_BUILD_DIR builds somewhere other than build/fuzz.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
build=${SOBLEN_FUZZ_BUILD_DIR:-build/fuzz}
targets=(filterPass scriptReader renderer warningText pngReader applyOptions scriptText)

cmake --preset fuzz -B "$build" >/dev/null
cmake --build "$build" -j "$(nproc)" --target "${targets[@]/#/fuzz_}"

if [ "${1:-}" = "--seeds" ]; then
  for target in "${targets[@]}"; do
    seeds=fuzz/corpus/$target
    merged=$build/merged/$target
    rm -rf "$merged"
    mkdir -p "$merged" "$seeds"
    # Edges only, not hit counts or comparisons: a few seeds per target.
    "$build/fuzz/fuzz_$target" -merge=1 -use_counters=0 -use_cmp=0 "$merged" "$seeds" "$build/corpus/$target" \
      >"$build/merge-$target.log" 2>&1
    rm -f "$seeds"/*
    cp "$merged"/* "$seeds"/
    echo "$target: $(ls "$seeds" | wc -l) seeds"
  done
  exit 0
fi

seconds=${1:-300}
explore=()
[ "$seconds" -ge 60 ] && explore=(-len_control=0 -max_len=512)
printf '%-14s %12s %8s %10s\n' target executions edges features
for target in "${targets[@]}"; do
  work=$build/corpus/$target
  artifacts=$build/artifacts/$target
  log=$build/fuzz-$target.log
  mkdir -p "$work" "$artifacts"
  if ! "$build/fuzz/fuzz_$target" "$work" "fuzz/corpus/$target" -max_total_time="$seconds" -timeout=30 \
      "${explore[@]}" -print_final_stats=1 -artifact_prefix="$artifacts/" >"$log" 2>&1; then
    tail -n 40 "$log"
    echo "fuzz_$target failed; the input is in $artifacts/" >&2
    exit 1
  fi
  executions=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log")
  final=$(grep -E '(DONE|INITED) +cov' "$log" | tail -n 1)
  edges=$(sed -n 's/.*cov: \([0-9]*\).*/\1/p' <<<"$final")
  features=$(sed -n 's/.*ft: \([0-9]*\).*/\1/p' <<<"$final")
  printf '%-14s %12s %8s %10s\n' "$target" "$executions" "$edges" "$features"
done
