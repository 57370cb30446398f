#!/usr/bin/env bash
# The release archive as a person gets it: made by scripts/release.sh from the
# win32 and win64 builds, unpacked, and both modules run from the unpacked
# folders by the unpacked soblen-host programs under Wine, as the install text
# tells. Exits 77 (skipped) when either build is missing.
set -euo pipefail
source=$(cd "$1" && pwd)
wine=$source/scripts/wine-run.sh
for f in build/win32/Soblen.8bf build/win64/Soblen.8bf build/win32/testhost/soblen-host.exe \
         build/win64/testhost/soblen-host.exe; do
  if [ ! -f "$source/$f" ]; then
    echo "skipped: $f is missing (build the win32 and win64 presets first)"
    exit 77
  fi
done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
check() {
  local what=$1
  shift
  if "$@"; then
    echo "ok: $what"
  else
    echo "FAILED: $what"
    failures=$((failures + 1))
  fi
}

# info's view of a module from a host of the width: listed in the menu.
listsModule() {
  grep -A1 -x "As a $1-bit host sees it" "$2" | grep -qx '  Menu: *TarkelPlug > Soblen\.\.\.'
}

archive=$("$source/scripts/release.sh" --no-build "$work/out" 2>"$work/release.log") || {
  cat "$work/release.log"
  echo "FAILED: release.sh"
  exit 1
}
# Unpacked where a person might: a folder whose name has spaces and accents.
unpacked="$work/Téléchargements/Soblen release"
mkdir -p "$unpacked"
unzip -q "$archive" -d "$unpacked"
cd "$unpacked"

expected="INSTALL.txt
LICENSE.txt
Soblen (32-bit)/Soblen.8bf
Soblen (64-bit)/Soblen.8bf
soblen-host/soblen-host-32.exe
soblen-host/soblen-host-64.exe"
check "the archive holds the two modules, the install text, the licence and both hosts, nothing else" \
  test "$(find . -type f | sed 's|^\./||' | LC_ALL=C sort)" = "$expected"
check "the 32-bit module is the build's own" \
  cmp -s "Soblen (32-bit)/Soblen.8bf" "$source/build/win32/Soblen.8bf"
check "the 64-bit module is the build's own" \
  cmp -s "Soblen (64-bit)/Soblen.8bf" "$source/build/win64/Soblen.8bf"
check "LICENSE.txt is the source tree's licence text" \
  test "$(tr -d '\r' <LICENSE.txt)" = "$(cat "$source/LICENSE")"
# A tree without LICENSE makes no archive: the script itself in a copy of
# the tree that lacks only the licence.
bare=$work/without-licence
mkdir -p "$bare/scripts"
cp "$source/scripts/release.sh" "$bare/scripts/"
ln -s "$source/build" "$bare/build"
withoutLicence() {
  ! "$bare/scripts/release.sh" --no-build "$bare/out" 2>"$work/bare.log" && grep -q "LICENSE is missing" "$work/bare.log" &&
    [ ! -e "$bare/out" ]
}
check "release.sh fails without LICENSE and writes no archive" withoutLicence

for width in 32 64; do
  module="Soblen ($width-bit)\\Soblen.8bf"
  "$wine" "soblen-host/soblen-host-$width.exe" info "$module" >"$work/info$width.txt" 2>&1 || true
  tr -d '\r' <"$work/info$width.txt" >"$work/info$width"
  check "the $width-bit host lists the module in the $width-bit folder" listsModule "$width" "$work/info$width"
  version=$(sed -n 's/^ *ProductVersion: *//p' "$work/info$width")
  check "the archive's name carries the $width-bit module's version ($version)" \
    test "$(basename "$archive")" = "Soblen-$version.zip"
done

convert -size 48x32 -seed 5 plasma:navy-orange -attenuate 0.6 +noise Impulse -depth 8 "PNG24:$work/rgb8.png"
convert -size 48x32 -seed 3 plasma:grey30-grey80 -colorspace Gray -attenuate 0.6 +noise Impulse \
  -depth 16 -define png:bit-depth=16 -define png:color-type=0 "$work/gray16.png"
# The install text's own command, run as it stands (with the picture names
# put in) from the unpacked folder; forward slashes, as bash keeps no
# backslash, and Wine takes either.
command=$(tr -d '\r' <INSTALL.txt | sed -n 's/^ *\(soblen-host\\soblen-host-64\.exe apply .*\) in\.png out\.png$/\1/p')
check "the install text shows how to run the 64-bit host" test -n "$command"
for picture in rgb8 gray16; do
  cp "$work/$picture.png" in.png
  check "the install text's command filters $picture" eval "\"\$wine\" ${command//\\//} in.png out.png >/dev/null"
  mv out.png "$work/$picture-install.png"
  rm in.png
  # The values of the install text's example, so that all results compare;
  # each host finds the module of its own width without being told.
  for width in 32 64; do
    check "the unpacked $width-bit host finds its module and filters $picture" \
      "$wine" "soblen-host/soblen-host-$width.exe" apply \
      --amount 2 --weight 30 --threshold 200 "$work/$picture.png" "$work/$picture-$width.png"
  done
  "$wine" "$source/build/win64/testhost/soblen-host.exe" apply --plugin "$source/build/win64/Soblen.8bf" \
    --amount 2 --weight 30 --threshold 200 "$work/$picture.png" "$work/$picture-build.png"
  check "the $picture result differs from the picture" bash -c "! cmp -s '$work/$picture.png' '$work/$picture-64.png'"
  for other in 32 install; do
    check "the $picture results of the 64-bit and the $other run are the same" \
      cmp -s "$work/$picture-64.png" "$work/$picture-$other.png"
  done
  check "the unpacked programs give what the build's do for $picture" \
    cmp -s "$work/$picture-64.png" "$work/$picture-build.png"
done

if [ "$failures" -gt 0 ]; then
  echo "$failures failed"
  exit 1
fi
