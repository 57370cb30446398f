#!/usr/bin/env bash
# Ctrl+C during a run of many files, as a person presses it: the host is
# sent SIGINT (what the terminal sends, and what Wine hands the program as
# Ctrl+C) once some results are written. It must exit 130 saying so, every
# result it wrote must be the one an uninterrupted run writes, and nothing
# else may be in the output folder: no part of a file, no staged file.
#
#   interruptedBatchTest.sh SOURCE_DIR HOST.exe MODULE.8bf WORK_DIR
set -uo pipefail
wine=$(cd "$1" && pwd)/scripts/wine-run.sh
host=$2
module=$3
work=$4
rm -rf "$work"
mkdir -p "$work/photos"
convert -seed 4 -size 1600x1200 plasma:navy-orange -attenuate 0.4 +noise Gaussian -depth 8 "PNG24:$work/base.png"
for i in $(seq 10 49); do convert "$work/base.png" -roll "+$((i * 7))+$i" "PNG24:$work/photos/p$i.png"; done

"$wine" "$host" apply --plugin "$module" --quiet --amount 2 "$work/photos" --out-dir "$work/reference" ||
  { echo "FAILED: the uninterrupted run"; exit 1; }

"$wine" "$host" apply --plugin "$module" --amount 2 --jobs 2 "$work/photos" --out-dir "$work/out" \
  >"$work/out.log" 2>"$work/err.log" &
pid=$!
for _ in $(seq 600); do
  [ "$(find "$work/out" -name '*.png' 2>/dev/null | wc -l)" -ge 3 ] && break
  sleep 0.05
done
kill -INT "$pid"
wait "$pid"
status=$?
failures=0
check() {
  local what=$1
  shift
  if "$@"; then echo "ok: $what"; else echo "FAILED: $what"; failures=$((failures + 1)); fi
}
check "the run exits 130 (it exited $status)" test "$status" = 130
check "it says it was stopped: $(tail -1 "$work/err.log")" grep -q "stopped by Ctrl+C: 40 files: .* done, 0 failed, .* skipped" "$work/err.log"
written=$(ls "$work/out" | wc -l)
check "it stopped before the end ($written of 40 written)" test "$written" -lt 40
whole() {
  local f
  for f in "$work/out"/*; do
    cmp -s "$f" "$work/reference/$(basename "$f")" || { echo "  not as the uninterrupted run: $f"; return 1; }
  done
}
check "every file in the output folder is a whole result, the same as the uninterrupted run's" whole
[ "$failures" -eq 0 ] || { echo "$failures failed"; exit 1; }
