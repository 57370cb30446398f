#!/usr/bin/env bash
# Runs a test program under Wine with a small filesystem (a 64 KB tmpfs)
# mounted for it and named in SOBLEN_SMALL_DISK. When it cannot be mounted
# (mounting needs root), SOBLEN_SMALL_DISK_REASON says why, and the
# program's cases that need it skip with that reason.
set -u
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
disk=$(mktemp -d "${TMPDIR:-/tmp}/soblen-small-disk.XXXXXX")
if reason=$(mount -t tmpfs -o size=64k,mode=0777 tmpfs "$disk" 2>&1); then
  export SOBLEN_SMALL_DISK=$disk
  trap 'umount "$disk" && rmdir "$disk"' EXIT
else
  export SOBLEN_SMALL_DISK_REASON="cannot mount a tmpfs on $disk: $reason"
  trap 'rmdir "$disk"' EXIT
fi
"$here/../../scripts/wine-run.sh" "$@"
