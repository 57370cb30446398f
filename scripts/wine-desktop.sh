# Sourced by wine-session.sh and wine-run.sh: starts Wine's own programs (its
# services and the desktop) with no output of ours, and keeps them up while
# the file descriptor soblen_anchor_fd stays open.
#
# The program that starts them hands them its standard error, and they
# outlive the last program by about two seconds: whoever reads its output
# (CTest, a caller capturing it) waits that long after it has ended. They
# would also end a moment after each program, and a program started while
# they end can hang for good; a console that waits on a pipe held by the
# caller keeps them up until the caller closes it. The Wine programs started
# here do not get its writing end: one that kept it would keep them up for good.
soblen_hold_wine_desktop() {
  local anchor
  anchor=$(mktemp -u "${TMPDIR:-/tmp}/soblen-anchor.XXXXXX")
  mkfifo "$anchor"
  wine cmd.exe <"$anchor" >/dev/null 2>&1 &
  exec {soblen_anchor_fd}>"$anchor"
  rm -f "$anchor"
  wine rundll32.exe user32.dll,GetDesktopWindow </dev/null >/dev/null 2>&1 {soblen_anchor_fd}>&- || true
}
