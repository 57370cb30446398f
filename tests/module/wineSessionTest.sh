#!/usr/bin/env bash
# scripts/wine-session.sh in both of its ways: with its own Xvfb (no DISPLAY)
# and on a display that is already there, as at a person's desktop. Each
# session runs a program and ends with its shell; then none of the Windows
# programs the session started may be left running, and the next session in
# the same prefix must start and run a program. The sessions use a prefix of
# their own, so that the programs counted are theirs alone.
#
#   wineSessionTest.sh SOURCE_DIR PROGRAM.exe WORK_DIR
set -uo pipefail
source_dir=$(cd "$1" && pwd)
program=$2
work=$3
mkdir -p "$work"
export WINEPREFIX=$work/prefix
failures=0
fail() {
  echo "FAILED: $*"
  failures=$((failures + 1))
}

# Windows programs of the test's prefix (the wineserver is not one: it
# stays a minute after its last program by design, and Wine's own programs
# with it).
prefixPrograms() {
  local pid
  for pid in $(pgrep -f '\.exe' || true); do
    if { tr '\0' '\n' <"/proc/$pid/environ"; } 2>/dev/null | grep -qx "WINEPREFIX=$WINEPREFIX"; then echo "$pid"; fi
  done
}

# One session in a shell of its own that ends after running the program.
session() {
  timeout 120 bash -c 'source "$1/scripts/wine-session.sh" >/dev/null 2>&1 && "$1/scripts/wine-run.sh" "$2" --help' \
    session "$source_dir" "$program" >"$work/session.out" 2>&1
}

# A display of the test's own for the desktop way.
display=""
for n in $(seq 130 160); do
  [ -e "/tmp/.X$n-lock" ] && continue
  Xvfb ":$n" -screen 0 640x480x24 -nolisten tcp >/dev/null 2>&1 &
  xvfb=$!
  sleep 1
  if kill -0 "$xvfb" 2>/dev/null; then
    display=":$n"
    break
  fi
done
[ -n "$display" ] || { echo "FAILED: no display could be started"; exit 1; }
trap 'kill "$xvfb" 2>/dev/null' EXIT

for way in own-xvfb desktop; do
  if [ "$way" = desktop ]; then export DISPLAY=$display; else unset DISPLAY; fi
  for run in first next; do
    session || fail "$way: the $run session did not start and run a program within 120 s: $(tail -3 "$work/session.out")"
    grep -q "usage: soblen-host" "$work/session.out" || fail "$way: the $run session's program gave: $(tail -3 "$work/session.out")"
    # Wine ends its own programs when the server's minute after the last
    # program is over.
    left=""
    for _ in $(seq 450); do
      left=$(prefixPrograms)
      [ -z "$left" ] && break
      sleep 0.2
    done
    if [ -n "$left" ]; then
      fail "$way: the $run session left running: $(for p in $left; do tr '\0' ' ' <"/proc/$p/cmdline"; echo; done)"
    else
      echo "ok: $way: the $run session ran its program and left nothing running"
    fi
  done
done
[ "$failures" -eq 0 ] || { echo "$failures failed"; exit 1; }
