#!/usr/bin/env bash
# The first command to run: installs what is missing, builds Soblen.8bf and
# our host, makes sample images (8-bit and 16-bit, Grayscale and RGB) and
# filters them with the real plug-in under Wine. Set SOBLEN_BUILD_DIR to
# build somewhere other than build/win32.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
scripts/setup.sh
build=${SOBLEN_BUILD_DIR:-build/win32}
demo=build/demo
jobs=$(nproc)

# A display and a lingering wineserver, unless a session already has them.
if [ -z "${DISPLAY:-}" ]; then
  source scripts/wine-session.sh
fi

cmake --preset win32 -B "$build" >/dev/null
cmake --build "$build" -j "$jobs" --target soblen-host

# Textured images with salt-and-pepper noise, which the filter removes.
mkdir -p "$demo"
convert -size 240x160 -seed 3 plasma:grey30-grey80 -colorspace Gray -blur 0x1 \
  -attenuate 0.6 +noise Impulse -depth 8 "$demo/gray8.png"
convert -size 240x160 -seed 5 plasma:navy-orange -blur 0x1 \
  -attenuate 0.6 +noise Impulse -depth 8 "PNG24:$demo/rgb8.png"
# The 16-bit samples get detail below the 8-bit steps, so they stay 16-bit.
convert "$demo/gray8.png" -depth 16 -blur 0x0.4 -define png:bit-depth=16 -define png:color-type=0 \
  "$demo/gray16.png"
convert "$demo/rgb8.png" -depth 16 -blur 0x0.4 "PNG48:$demo/rgb16.png"
convert "$demo/rgb8.png" \( -size 240x160 gradient:white-grey20 \) -alpha off \
  -compose CopyOpacity -composite -depth 8 "PNG32:$demo/rgba8.png"

host="$build/testhost/soblen-host.exe"
apply() {
  scripts/wine-run.sh "$host" apply "$@"
}
echo "Filtering the samples in $demo:"
for name in gray8 rgb8 gray16 rgb16 rgba8; do
  apply --amount 1 --weight 20 --threshold 255 "$demo/$name.png" "$demo/$name-filtered.png"
done
# A wider window, only inside a rectangle.
apply --amount 3 --weight 0 --threshold 255 --rect 20,30,140,210 "$demo/rgb8.png" "$demo/rgb8-rect.png"

echo
echo "Samples and results: $(pwd)/$demo"
ls -1 "$demo"/*-filtered.png "$demo/rgb8-rect.png"
