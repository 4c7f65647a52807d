#!/usr/bin/env python3
"""Tavix waiting for a key, beside less doing the same: wake-ups a second and CPU, from
/proc, in the view, Quick Help, the file dialog and the view with soft blink.

Usage: python3 bench/idle_bench.py build/tavix [--rounds N] [--seconds S]
"""
import os
import shutil
import subprocess
import sys
import tempfile

from benchlib import SAMPLES, Session, arguments, cpu_and_wakeups, interleaved, median


def idle(argv, cwd, keys, seconds):
    """Wake-ups a second and percent of a core while the program waits, once it has settled."""
    with Session(argv, cwd) as s:
        s.pump(0.8)
        for k in keys:
            os.write(s.fd, k)
            s.pump(0.5)
        s.pump(0.3)
        cpu0, wake0 = cpu_and_wakeups(s.pid)
        s.pump(seconds)
        cpu1, wake1 = cpu_and_wakeups(s.pid)
    return (wake1 - wake0) / seconds, 100.0 * (cpu1 - cpu0) / seconds


def main():
    args = arguments(__doc__, 3, seconds=3.0)
    tavix = args.tavix
    less = shutil.which("less")
    with tempfile.TemporaryDirectory(prefix="tavix-bench-") as d:
        shutil.copy(os.path.join(SAMPLES, "WELCOME.PCB"), os.path.join(d, "WELCOME.PCB"))
        with open(os.path.join(d, "STEADY.PCB"), "wb") as f:  # no blinking cell anywhere
            f.write(b"".join(b"@X1FLine %d in white on blue\r\n" % n for n in range(60)))
        with open(os.path.join(d, "WELCOME.ANS"), "wb") as f:
            subprocess.run([tavix, "--cat", "WELCOME.PCB"], cwd=d, stdout=f, check=True)
        t = args.seconds
        contenders = [
            ("tavix view", lambda: idle([tavix, "STEADY.PCB"], d, [], t)),
            ("tavix Quick Help", lambda: idle([tavix, "STEADY.PCB"], d, [b"h"], t)),
            ("tavix dialog", lambda: idle([tavix, "STEADY.PCB"], d, [b"d"], t)),
            ("tavix --blink=soft", lambda: idle([tavix, "--blink=soft", "STEADY.PCB"], d, [], t)),
        ]
        if less:
            contenders.append(("less -R", lambda: idle([less, "-R", "WELCOME.ANS"], d, [], t)))
        results = interleaved(contenders, args.rounds)
    print("idle for %.0f s after settling; medians of %d interleaved rounds" % (args.seconds, args.rounds))
    print("%-22s %14s %12s" % ("", "wake-ups/s", "% of a core"))
    for name, _ in contenders:
        wake = median([r[0] for r in results[name]])
        cpu = median([r[1] for r in results[name]])
        print("%-22s %14.1f %12.3f" % (name, wake, cpu))
    print("goal: at most 1 wake-up a second and under 0.05% of a core; with --blink=soft the view's"
          " command box blinks, and each turn of the blink is a wake-up")
    return 0


if __name__ == "__main__":
    sys.exit(main())
