#!/usr/bin/env bash
# Files per second for a folder of photographs: FILES files (default 200)
# of 1200 x 800 RGB8 and of 6000 x 4000 RGB16, filtered at Amount 1 by
# `soblen-host apply FOLDER --out-dir` (64-bit and 32-bit, by default and
# with --jobs 1), by a shell loop calling soblen-host once a file in a Wine
# session, and by OpenCV's read + medianBlur 3 + write in a loop in one
# process. Each is run RUNS times (default 1) and every figure is printed,
# with the load average before each set. The results of soblen-host's run
# with jobs and with --jobs 1 are compared byte for byte.
#
#   scripts/bench-batch.sh [FILES] [RUNS]
#
# BENCH_BATCH_DIR is where images, builds and results go (default
# build/bench-batch); the 6000 x 4000 set takes about 125 MB a file.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
files=${1:-200}
runs=${2:-1}
work=${BENCH_BATCH_DIR:-build/bench-batch}
mkdir -p "$work"
work=$(cd "$work" && pwd)

for preset in win32 win64; do
  cmake --preset "$preset" >/dev/null
  cmake --build --preset "$preset" -j 5 --target soblen-host Soblen >/dev/null
done
g++ -O2 -std=c++17 bench/apply/openCvBatch.cpp -I/usr/include/opencv4 \
  -lopencv_core -lopencv_imgproc -lopencv_imgcodecs -o "$work/openCvBatch"

# FOLDER COUNT SIZE DEPTH: COUNT pictures made from four, shifted apart.
makeSet() {
  local folder=$1 count=$2 size=$3 depth=$4
  [ "$(ls "$folder" 2>/dev/null | wc -l)" = "$count" ] && return
  rm -rf "$folder"
  mkdir -p "$folder"
  for seed in 1 2 3 4; do
    convert -seed "$seed" -size "$size" plasma:fractal -depth "$depth" "PNG48:$work/base$seed.png" 2>/dev/null ||
      convert -seed "$seed" -size "$size" plasma:fractal -depth "$depth" "$work/base$seed.png"
    [ "$depth" = 8 ] && convert "$work/base$seed.png" -depth 8 "PNG24:$work/base$seed.png"
  done
  for i in $(seq "$count"); do cp "$work/base$(((i - 1) % 4 + 1)).png" "$folder/p$(printf %04d "$i").png"; done
}
makeSet "$work/small" "$files" 1200x800 8
makeSet "$work/large" "$files" 6000x4000 16
source scripts/wine-session.sh >/dev/null

# LABEL COMMAND...: RUNS timings of one command over a set, in files a second.
rate() {
  local label=$1 count=$2
  shift 2
  local figures=""
  for _ in $(seq "$runs"); do
    local start end
    start=$(date +%s.%N)
    "$@" >/dev/null
    end=$(date +%s.%N)
    figures+=$(awk -v n="$count" -v a="$start" -v b="$end" 'BEGIN { printf " %6.2f files/s (%.1f s)", n / (b - a), b - a }')
  done
  printf '%-44s%s\n' "$label" "$figures"
}

shellLoop() {
  local host=$1 in=$2 out=$3 f
  for f in "$in"/*.png; do scripts/wine-run.sh "$host" apply "$f" "$out/$(basename "$f")"; done
}

for set in small large; do
  in=$work/$set
  count=$(ls "$in" | wc -l)
  echo "== $set: $count files of $(identify -format '%w x %h, %z bits' "$in/p0001.png"), $(du -sm "$in" | cut -f1) MB;" \
    "load average $(cut -d' ' -f1-3 /proc/loadavg)"
  for width in 64 32; do
    host=build/win$width/testhost/soblen-host.exe
    for jobs in default 1; do
      out=$work/out-$set-$width-$jobs
      rm -rf "$out"
      option=()
      [ "$jobs" = 1 ] && option=(--jobs 1)
      rate "soblen-host $width-bit, jobs $jobs" "$count" \
        scripts/wine-run.sh "$host" apply --quiet "${option[@]}" "$in" --out-dir "$out"
    done
    echo "   $width-bit results with jobs and one at a time: $(diff -rq "$work/out-$set-$width-default" \
      "$work/out-$set-$width-1" >/dev/null && echo "the same bytes" || echo "DIFFERENT")"
  done
  out=$work/out-$set-loop
  rm -rf "$out"
  mkdir -p "$out"
  rate "shell loop over soblen-host 64-bit" "$count" shellLoop build/win64/testhost/soblen-host.exe "$in" "$out"
  out=$work/out-$set-opencv
  rm -rf "$out"
  mkdir -p "$out"
  rate "OpenCV read + medianBlur 3 + write, a loop" "$count" "$work/openCvBatch" "$out" "$in"/*.png
done
