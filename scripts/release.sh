#!/usr/bin/env bash
# Makes the archive a person downloads, Soblen-<version>.zip, from the win32
# and win64 builds: both modules, each in a folder named for its hosts, the
# install text, the licence and soblen-host for both widths. The version is
# the one in the modules' version resource.
#
#   scripts/release.sh [--no-build] [OUTDIR]
#
# Installs what is missing and builds both presets first (what is up to date
# is left as it is) unless --no-build is given; writes
# OUTDIR/Soblen-<version>.zip (OUTDIR defaults to build/release in the source
# tree) and prints its path.
set -euo pipefail

build=1
if [ "${1:-}" = "--no-build" ]; then
  build=0
  shift
fi
out=${1:-}
# OUTDIR as the caller meant it, before the move to the source tree.
if [ -n "$out" ] && [ "${out#/}" = "$out" ]; then out=$PWD/$out; fi
cd "$(dirname "${BASH_SOURCE[0]}")/.."
out=${out:-build/release}

fail() {
  echo "release.sh: $*" >&2
  exit 1
}

if [ "$build" = 1 ]; then
  scripts/setup.sh >&2
  for preset in win32 win64; do
    cmake --preset "$preset" >/dev/null
    cmake --build --preset "$preset" -j "$(nproc)" --target Soblen soblen-host >&2
  done
fi

module32=build/win32/Soblen.8bf
module64=build/win64/Soblen.8bf
host32=build/win32/testhost/soblen-host.exe
host64=build/win64/testhost/soblen-host.exe
for f in "$module32" "$module64" "$host32" "$host64"; do
  [ -f "$f" ] || fail "$f is missing: build the win32 and win64 presets (or leave out --no-build)"
done

# The ProductVersion string of the version resource, stored as UTF-16.
moduleVersion() {
  strings -e l "$1" | grep -A1 -x ProductVersion | sed -n 2p
}
version=$(moduleVersion "$module32")
[[ "$version" =~ ^[0-9]+(\.[0-9]+)*$ ]] || fail "$module32 has no readable product version (read '$version')"
[ "$(moduleVersion "$module64")" = "$version" ] ||
  fail "$module32 is version $version but $module64 is version $(moduleVersion "$module64")"

licence=LICENSE
[ -f "$licence" ] || fail "LICENSE is missing at the top of the source tree: no archive without its licence"

name=Soblen-$version
title="Soblen $version"
stage=$(mktemp -d)
trap 'rm -rf "$stage"' EXIT
root=$stage
mkdir -p "$root/Soblen (32-bit)" "$root/Soblen (64-bit)" "$root/soblen-host"
cp "$module32" "$root/Soblen (32-bit)/Soblen.8bf"
cp "$module64" "$root/Soblen (64-bit)/Soblen.8bf"
# Fixed times and a sorted file list: the same builds give the same archive.
epoch=$(git log -1 --format=%ct 2>/dev/null || date +%s)
# The build's programs keep their symbols for debugging; the shipped copies
# do not (strip stamps its output with this time).
export SOURCE_DATE_EPOCH=$epoch
i686-w64-mingw32-strip -o "$root/soblen-host/soblen-host-32.exe" "$host32"
x86_64-w64-mingw32-strip -o "$root/soblen-host/soblen-host-64.exe" "$host64"
sed 's/$/\r/' "$licence" >"$root/LICENSE.txt"
sed 's/$/\r/' >"$root/INSTALL.txt" <<EOF
Soblen $version
${title//?/=}

A filter plug-in for Photoshop-compatible image editors on Windows: a
thresholded, centre-weighted middle-rank (median) filter for Grayscale and
RGB images at 8 and 16 bits per channel. It appears in the filter menu as
TarkelPlug > Soblen...

Installing
----------

There is one module for each kind of host. Pick the one that matches your
editor, not your Windows:

  Soblen (64-bit)\\Soblen.8bf   for 64-bit editors (every current version
                               of the main editors)
  Soblen (32-bit)\\Soblen.8bf   for 32-bit editors

1. Close the editor.
2. Copy the Soblen.8bf from the matching folder into the editor's plug-in
   folder, for example "Plug-ins\\Filters" inside its installation folder
   (some editors let you choose further plug-in folders in their settings).
3. Start the editor: the filter is under TarkelPlug > Soblen...

An editor lists only modules of its own kind, so a wrong pick simply does
not show up: copy the other one instead. Put only one of the two files in a
plug-in folder. The module needs nothing else beside it.

To remove it, delete the Soblen.8bf you copied.

Filtering files without an editor
---------------------------------

The folder soblen-host holds a small command-line host that runs the
module on PNG files (8- and 16-bit Grayscale and RGB, with or without
alpha), a file or a folder of them at a time. For example, in a
command prompt in this folder:

  soblen-host\\soblen-host-64.exe apply --amount 2 --weight 30 --threshold 200 in.png out.png

Each host finds the module of its own width in this folder by itself
(soblen-host-32.exe the one in "Soblen (32-bit)"); --plugin PATH names
another. A folder of pictures goes in one run, each result under its own
name in the output folder:

  soblen-host\\soblen-host-64.exe apply --amount 2 photos --out-dir filtered

A file that fails is named with the reason and left as it was, and the run
goes on with the next. Run without arguments, it prints its usage, with
--help every option; "info MODULE" shows what a host sees of a
module.

Licence
-------

See LICENSE.txt.
EOF

find "$root" -mindepth 1 -exec touch -d "@$epoch" {} +
mkdir -p "$out"
archive=$(cd "$out" && pwd)/$name.zip
rm -f "$archive"
# The parts at the archive's top: extracting on Windows makes the folder.
(cd "$root" && find . -type f | sed 's|^\./||' | LC_ALL=C sort | TZ=UTC zip -q -X -D "$archive" -@)
echo "$archive"
