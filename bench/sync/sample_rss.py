#!/usr/bin/env python3
"""Runs a command under /usr/bin/time -v and samples the resident memory of the command itself
every 20 ms, writing "seconds_since_start rss_kb" lines to the file named first.

    sample_rss.py SAMPLES_FILE COMMAND [ARG ...]   (stdout and stderr are the command's)
"""
import os
import subprocess
import sys
import time


def child_of(pid):
    try:
        with open(f"/proc/{pid}/task/{pid}/children") as f:
            children = f.read().split()
        return int(children[0]) if children else None
    except OSError:
        return None


def rss_kb(pid):
    try:
        with open(f"/proc/{pid}/status") as f:
            for line in f:
                if line.startswith("VmRSS:"):
                    return int(line.split()[1])
    except OSError:
        pass
    return None


def main():
    samples_path, command = sys.argv[1], sys.argv[2:]
    start = time.monotonic()
    timer = subprocess.Popen(["/usr/bin/time", "-v"] + command)
    target = None
    with open(samples_path, "w") as samples:
        while timer.poll() is None:
            target = target or child_of(timer.pid)
            if target:
                rss = rss_kb(target)
                if rss is not None:
                    samples.write(f"{time.monotonic() - start:.3f} {rss}\n")
            time.sleep(0.02)
    sys.exit(timer.returncode)


if __name__ == "__main__":
    main()
