#!/usr/bin/env python3
"""A 100 KB paste into the export prompt: how long until Tavix has taken it all in, and
what it draws meanwhile.

Usage: python3 bench/paste_bench.py build/tavix [--rounds N]

The paste is 100,000 letters and an Esc that closes the prompt. The time runs from the
first byte of the paste to the last byte of the picture with the prompt closed.
"""
import os
import select
import shutil
import sys
import tempfile
import time

from benchlib import SAMPLES, Session, arguments, median

PASTE = b"x" * 100_000 + b"\x1b"


def paste(tavix, cwd):
    with Session([tavix, "WELCOME.PCB"], cwd) as s:
        s.pump(0.8)
        os.write(s.fd, b"a")
        s.pump(0.5)
        drawn_before = len(s.out)
        start = time.monotonic()
        sent = 0
        while sent < len(PASTE):
            r, w, _ = select.select([s.fd], [s.fd], [], 1)
            if r:
                s.read(0)
            if w:
                sent += os.write(s.fd, PASTE[sent:sent + 4096])
        done = s.quiet(0.5)
        drawn = len(s.out) - drawn_before
        if s.out.rfind(b"x" * 20) < 0:
            raise RuntimeError("the paste did not reach the prompt")
        os.write(s.fd, b"x")
        s.wait_exit()
        return done - start, drawn


def main():
    args = arguments(__doc__, 5)
    tavix = args.tavix
    with tempfile.TemporaryDirectory(prefix="tavix-bench-") as d:
        shutil.copy(os.path.join(SAMPLES, "WELCOME.PCB"), os.path.join(d, "WELCOME.PCB"))
        runs = [paste(tavix, d) for _ in range(args.rounds)]
    took = median([r[0] for r in runs])
    print("100 KB paste into the export prompt, median of %d: drained in %.3f s, %d bytes drawn"
          % (args.rounds, took, median([r[1] for r in runs])))
    print("against the goal of 0.3 s: %.2fx" % (took / 0.3))
    return 0


if __name__ == "__main__":
    sys.exit(main())
