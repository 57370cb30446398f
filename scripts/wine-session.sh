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
    export DISPLAY=":$n"
    sleep 1
    break
  done
fi
"$here/setup-wine.sh"
# The server stays a minute after its last client, so each Wine start is fast
# and nothing is left running for long.
wineserver -p60
soblen_end_session() {
  if [ -n "$soblen_xvfb_pid" ]; then kill "$soblen_xvfb_pid" 2>/dev/null || true; fi
}
trap soblen_end_session EXIT
