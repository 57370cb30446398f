#!/usr/bin/env python3
"""Runs a command once and prints its wall time in seconds and the peak
resident memory in MB of the process that does the work.

  measure.py [--process TOKEN] -- COMMAND...

Without --process the peak is that of COMMAND and its waited-for children
(getrusage). Under Wine the program runs in a process of its own that the
launcher does not wait for; --process TOKEN follows the Windows process
(its first argument names an .exe) whose command line holds TOKEN, which
should be a path no other run uses, reading its high-water mark (VmHWM)
every few milliseconds until it ends, so growth in its last moments may be
missed.
"""
import os
import resource
import subprocess
import sys
import time


def command_line(pid):
    try:
        with open(f"/proc/{pid}/cmdline", "rb") as f:
            return f.read().split(b"\0")
    except OSError:
        return []


def high_water_kb(pid):
    try:
        with open(f"/proc/{pid}/status") as f:
            for line in f:
                if line.startswith("VmHWM:"):
                    return int(line.split()[1])
    except OSError:
        pass
    return None


def main():
    args = sys.argv[1:]
    tag = None
    if args[:1] == ["--process"]:
        tag, args = args[1].encode(), args[2:]
    if args[:1] == ["--"]:
        args = args[1:]
    known = set(os.listdir("/proc"))
    start = time.monotonic()
    child = subprocess.Popen(args, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
    peak_kb, worker = 0, None
    while child.poll() is None:
        if tag is not None:
            if worker is None:
                for name in os.listdir("/proc"):
                    if name.isdigit() and name not in known:
                        argv = command_line(name)
                        if argv and b".exe" in argv[0] and any(tag in a for a in argv):
                            worker = name
                            break
            if worker is not None:
                peak_kb = max(peak_kb, high_water_kb(worker) or 0)
        time.sleep(0.003)
    elapsed = time.monotonic() - start
    errors = child.stderr.read().decode(errors="replace")
    if child.returncode != 0:
        sys.stderr.write(errors)
        sys.exit(f"exit code {child.returncode}: {' '.join(args)}")
    if tag is None:
        peak_kb = resource.getrusage(resource.RUSAGE_CHILDREN).ru_maxrss
    print(f"{elapsed:.2f} {peak_kb / 1024:.0f}")


main()
