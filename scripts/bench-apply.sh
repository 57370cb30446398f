#!/usr/bin/env bash
# A whole `soblen-host apply` against its peers, on 4000 x 3000 RGB PNGs of
# 8 and 16 bits: wall time and peak memory of the 32-bit and 64-bit hosts
# under Wine (Amount 1, and a 1-pixel area, which is the file reading and
# writing and the host's copies alone, and a 1 x 1 image, which is Wine's
# start and end), of OpenCV's read + 3 x 3 median +
# write, and of ImageMagick's plain `convert in.png out.png`. Each is run
# RUNS times (default 3); every figure is printed, with the load average
# before each set, since the machine may be shared. Peak memory under Wine
# is the high-water mark of the host's own process.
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
  cmake --build --preset "$preset" -j 8 --target soblen-host Soblen >/dev/null
done
g++ -O2 -std=c++17 bench/apply/openCvApply.cpp -I/usr/include/opencv4 \
  -lopencv_core -lopencv_imgproc -lopencv_imgcodecs -o "$work/openCvApply"

for depth in 8 16; do
  [ -f "$work/rgb$depth.png" ] ||
    convert -seed 7 -size 4000x3000 plasma:fractal -depth "$depth" "$work/rgb$depth.png"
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

echo "samples: RGB8 36 MB, RGB16 72 MB (4000 x 3000 x 3 channels)"
for depth in 8 16; do
  in=$work/rgb$depth.png
  echo "== RGB$depth, $(du -m "$in" | cut -f1) MB file; load average $(cut -d' ' -f1-3 /proc/loadavg)"
  for width in 32 64; do
    host=build/win$width/testhost/soblen-host.exe
    run "soblen-host $width-bit, Amount 1" --process "$work/out-$width-$depth.png" -- \
      scripts/wine-run.sh "$host" apply "$in" "$work/out-$width-$depth.png"
    run "soblen-host $width-bit, 1 pixel" --process "$work/out-$width-$depth-pixel.png" -- \
      scripts/wine-run.sh "$host" apply --rect 0,0,1,1 "$in" "$work/out-$width-$depth-pixel.png"
  done
  run "OpenCV read + median 3 + write" -- "$work/openCvApply" "$in" "$work/out-opencv-$depth.png"
  run "ImageMagick convert in out" -- convert "$in" "$work/out-convert-$depth.png"
  # Both hosts wrote the same samples, and OpenCV reads them as ImageMagick
  # does (OpenCV's reading of our file against ImageMagick's rewrite of it).
  convert "$work/out-64-$depth.png" "$work/out-64-$depth-rewritten.png"
  echo "   32-bit against 64-bit output: $(compare -metric AE "$work/out-32-$depth.png" "$work/out-64-$depth.png" null: 2>&1 || true) samples differ;" \
    "OpenCV against ImageMagick: $("$work/openCvApply" --same "$work/out-64-$depth.png" "$work/out-64-$depth-rewritten.png" || true)"
done
convert -size 1x1 xc:gray "$work/one.png"
for width in 32 64; do
  run "Wine's start and end: $width-bit, 1 x 1" --process "$work/one-out-$width.png" -- \
    scripts/wine-run.sh "build/win$width/testhost/soblen-host.exe" apply "$work/one.png" "$work/one-out-$width.png"
done
