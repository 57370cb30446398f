# Sourced by the scripts: a display for dialogs (Xvfb when there is none) and
# a persistent wineserver in the project's prefix, both ended on exit.
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
export WINEPREFIX=${WINEPREFIX:-$here/../build/wineprefix}
export WINEDEBUG=${WINEDEBUG:--all}
soblen_xvfb_pid=""
if [ -z "${DISPLAY:-}" ]; then
  for n in $(seq 90 120); do
    [ -e "/tmp/.X$n-lock" ] && continue
    Xvfb ":$n" -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
    soblen_xvfb_pid=$!
    sleep 1
    # Another session may have taken the same number a moment before.
    if ! kill -0 "$soblen_xvfb_pid" 2>/dev/null; then
      soblen_xvfb_pid=""
      continue
    fi
    export DISPLAY=":$n"
    break
  done
fi
# The server stays a minute after its last client, so each Wine start is fast
# and nothing is left running for long; a server already running (the last
# session's, in its minute) is kept as it is, and a prefix not made yet gets
# one when it is made.
wineserver -p60 2>/dev/null || true
"$here/setup-wine.sh"
source "$here/wine-desktop.sh"
soblen_hold_wine_desktop
# Wine's programs still on the display this session started (the desktop,
# mostly) end before it, so that none reports the lost connection ("X
# connection to :90 broken"); programs on other displays are left alone.
soblen_end_session() {
  exec {soblen_anchor_fd}>&-
  [ -n "$soblen_xvfb_pid" ] || return 0
  local pid ours=()
  for pid in $(pgrep -f '\.exe' || true); do
    if { tr '\0' '\n' <"/proc/$pid/environ"; } 2>/dev/null | grep -qx "DISPLAY=$DISPLAY"; then ours+=("$pid"); fi
  done
  if [ ${#ours[@]} -gt 0 ]; then
    kill "${ours[@]}" 2>/dev/null || true
    for _ in $(seq 50); do
      kill -0 "${ours[@]}" 2>/dev/null || break
      sleep 0.1
    done
  fi
  kill "$soblen_xvfb_pid" 2>/dev/null || true
}
trap soblen_end_session EXIT
