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

# Whether Wine's desktop of this prefix is up (a session's, or another run's):
# then its own programs are too.
desktopIsUp() {
  local prefix pid value
  prefix=$(realpath -m "$WINEPREFIX")
  for pid in $(pgrep -f 'explorer\.exe /desktop' || true); do
    value=$({ tr '\0' '\n' <"/proc/$pid/environ"; } 2>/dev/null | sed -n 's/^WINEPREFIX=//p')
    if [ -n "$value" ] && [ "$(realpath -m "$value")" = "$prefix" ]; then return 0; fi
  done
  return 1
}

if desktopIsUp; then
  exec "$loader" "$@"
fi
# Wine's own programs are started first, away from the program's output,
# and kept up until it has ended.
source "$here/wine-desktop.sh"
soblen_hold_wine_desktop
status=0
"$loader" "$@" {soblen_anchor_fd}>&- || status=$?
exec {soblen_anchor_fd}>&-
exit "$status"
