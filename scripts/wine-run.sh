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
exec wine "$@"
