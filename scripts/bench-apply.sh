#!/usr/bin/env bash
# A whole `soblen-host apply` against its peers, on 4000 x 3000 Gray and RGB
# PNGs of 8 and 16 bits: wall time and peak memory of the 32-bit and 64-bit
# hosts under Wine (Amount 1, and a 1-pixel area, which is the file reading
# and writing and the host's copies alone, and a 1 x 1 image, which is Wine's
# start and end), of OpenCV's read + 3 x 3 median + write, and of
# ImageMagick's plain `convert in.png out.png`; then each step of the 64-bit
# host's apply timed alone inside the process (applyPhases), and the sizes
# of the files written. Each is run RUNS times (default 3); every figure is
# printed, with the load average before each set, since the machine may be
# shared. Peak memory under Wine is the high-water mark of the host's own
# process.
#
#   scripts/bench-apply.sh [RUNS]
#
# BENCH_APPLY_DIR is where images, builds and results go (default build/bench-apply).
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
runs=${1:-3}
work=${BENCH_APPLY_DIR:-build/bench-apply}
mkdir -p "$work"
# Absolute, so that the host's process is told apart from others by its output path.
work=$(cd "$work" && pwd)
measure=bench/apply/measure.py

for preset in win32 win64; do
  cmake --preset "$preset" >/dev/null
  cmake --build --preset "$preset" -j 5 --target soblen-host Soblen >/dev/null
done
cmake --preset win64 -B "$work/build-win64" -DSOBLEN_BENCHMARKS=ON -DSOBLEN_TESTS=OFF >/dev/null
cmake --build "$work/build-win64" -j 5 --target applyPhases Soblen >/dev/null
g++ -O2 -std=c++17 bench/apply/openCvApply.cpp -I/usr/include/opencv4 \
  -lopencv_core -lopencv_imgproc -lopencv_imgcodecs -o "$work/openCvApply"

for depth in 8 16; do
  [ -f "$work/rgb$depth.png" ] ||
    convert -seed 7 -size 4000x3000 plasma:fractal -depth "$depth" "$work/rgb$depth.png"
  [ -f "$work/gray$depth.png" ] || convert "$work/rgb$depth.png" -colorspace gray -depth "$depth" "$work/gray$depth.png"
done
source scripts/wine-session.sh >/dev/null

# run LABEL [--process TAG] -- COMMAND...: RUNS timings of one command.
run() {
  local label=$1
  shift
  local figures=""
  for _ in $(seq "$runs"); do
    figures+=" $(python3 "$measure" "$@" | awk '{printf "%5.2f s %5d MB,", $1, $2}')"
  done
  printf '%-34s%s\n' "$label" "${figures%,}"
}

echo "samples: Gray8 12 MB, RGB8 36 MB, Gray16 24 MB, RGB16 72 MB (4000 x 3000)"
for image in gray8 rgb8 gray16 rgb16; do
  in=$work/$image.png
  echo "== $image, $(du -m "$in" | cut -f1) MB file; load average $(cut -d' ' -f1-3 /proc/loadavg)"
  for width in 32 64; do
    host=build/win$width/testhost/soblen-host.exe
    run "soblen-host $width-bit, Amount 1" --process "$work/out-$width-$image.png" -- \
      scripts/wine-run.sh "$host" apply "$in" "$work/out-$width-$image.png"
    run "soblen-host $width-bit, 1 pixel" --process "$work/out-$width-$image-pixel.png" -- \
      scripts/wine-run.sh "$host" apply --rect 0,0,1,1 "$in" "$work/out-$width-$image-pixel.png"
  done
  run "OpenCV read + median 3 + write" -- "$work/openCvApply" "$in" "$work/out-opencv-$image.png"
  run "ImageMagick convert in out" -- convert "$in" "$work/out-convert-$image.png"
  echo "   inside the 64-bit host: $(scripts/wine-run.sh "$work/build-win64/bench/applyPhases.exe" \
    "$work/build-win64/Soblen.8bf" "$in" "$runs")"
  echo "   files written: soblen-host $(stat -c %s "$work/out-64-$image.png"), OpenCV" \
    "$(stat -c %s "$work/out-opencv-$image.png"), ImageMagick $(stat -c %s "$work/out-convert-$image.png") bytes"
  # Both hosts wrote the same samples, and OpenCV reads them as ImageMagick
  # does (OpenCV's reading of our file against ImageMagick's rewrite of it).
  convert "$work/out-64-$image.png" "$work/out-64-$image-rewritten.png"
  echo "   32-bit against 64-bit output: $(compare -metric AE "$work/out-32-$image.png" "$work/out-64-$image.png" null: 2>&1 || true) samples differ;" \
    "OpenCV against ImageMagick: $("$work/openCvApply" --same "$work/out-64-$image.png" "$work/out-64-$image-rewritten.png" || true)"
done
convert -size 1x1 xc:gray "$work/one.png"
for width in 32 64; do
  run "Wine's start and end: $width-bit, 1 x 1" --process "$work/one-out-$width.png" -- \
    scripts/wine-run.sh "build/win$width/testhost/soblen-host.exe" apply "$work/one.png" "$work/one-out-$width.png"
done
