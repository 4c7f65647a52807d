#!/usr/bin/env python3
"""The dissolve that closes the file dialog: its length on a real terminal against the
quarter of a second it takes on the PC.

Usage: python3 bench/dissolve_bench.py build/tavix [--rounds N]

The dialog opens for a pattern that names nothing; Esc cancels it, which dissolves the
screen and ends the program. The time runs from the Esc to the program's end.
"""
import os
import sys
import tempfile
import time

from benchlib import Session, arguments, median

PC_SECONDS = 0.25


def dissolve(tavix, cwd):
    with Session([tavix, "*.NOPE"], cwd) as s:
        s.wait_for(b"[-C-]")
        s.quiet(0.3)
        start = time.monotonic()
        os.write(s.fd, b"\x1b")
        s.wait_exit()
        return time.monotonic() - start


def main():
    args = arguments(__doc__, 5)
    tavix = args.tavix
    with tempfile.TemporaryDirectory(prefix="tavix-bench-") as d:
        took = median([dissolve(tavix, d) for _ in range(args.rounds)])
    print("dialog cancelled to program end, median of %d: %.3f s; against the PC's %.2f s: %.2fx"
          % (args.rounds, took, PC_SECONDS, took / PC_SECONDS))
    return 0


if __name__ == "__main__":
    sys.exit(main())
