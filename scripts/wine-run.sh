#!/usr/bin/env bash
# Runs a Windows program under Wine in the project's own prefix.
# Used by CTest as the cross-compiling emulator and by the scripts.
set -e
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
export WINEPREFIX=${WINEPREFIX:-$here/../build/wineprefix}
export WINEDEBUG=${WINEDEBUG:--all}
# No crash debugger: a crashing program ends at once with its exit code
# instead of waiting in winedbg.
export WINEDLLOVERRIDES=${WINEDLLOVERRIDES:-mscoree,mshtml=;winedbg.exe=d}
if [ ! -f "$WINEPREFIX/system.reg" ]; then
  "$here/setup-wine.sh" >&2
fi
# Wine's 32-bit loader starts a 64-bit program through a 32-bit launcher
# process of its own, which costs about a tenth of a second a start; the
# 64-bit loader starts it directly.
loader=wine
wine64=/usr/lib/wine/wine64
if [ -x "$wine64" ] && [ -f "${1:-}" ]; then
  header=$(od -An -tu4 -j60 -N4 "$1" 2>/dev/null | tr -d ' ')
  if [ -n "$header" ] && [ "$(od -An -tx1 -j"$header" -N6 "$1" 2>/dev/null | tr -d ' ')" = "504500006486" ]; then
    loader=$wine64
  fi
fi
exec "$loader" "$@"
