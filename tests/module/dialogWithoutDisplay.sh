#!/usr/bin/env bash
# soblen-host apply --dialog with no display: it must say so, exit 1 and
# write nothing. Arguments: the host program, the module, a work folder.
set -u
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
host=$1 module=$2 work=$3
rm -rf "$work" && mkdir -p "$work" && cd "$work"
printf '\x89PNG\r\n\x1a\n' >in.png
output=$(env -u DISPLAY timeout 120 "$here/../../scripts/wine-run.sh" "$host" apply --dialog --plugin "$module" \
  in.png out.png 2>&1)
status=$?
echo "$output"
expected="soblen-host: --dialog: there is no display to show the dialog on"
if [ "$status" -ne 1 ] || [[ "$output" != *"$expected"* ]] || [ -e out.png ]; then
  echo "FAILED: exit $status, wanted 1 and \"$expected\" with no out.png"
  exit 1
fi
cd / && rm -rf "$work"
echo "passed"
